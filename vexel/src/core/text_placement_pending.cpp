// Stand-in for the interactive text placement until the cursor-driven version exists: the
// TEXT and HEZ labels are drawn without interaction at XLOC, YLOC with the justification
// |CURSOR|, in the current font, height TXTHIT and angle TXTANG.
#include "core/attributes.h"
#include "core/fonts.h"
#include "core/stroke_text.h"
#include "core/sysutil.h"
#include "core/text_commands.h"
#include "core/text_placement.h"
#include "platform/int_conv.h"

void vexel_txt(bool asis, std::span<char> text) {
    float height = getnam("TXTHIT");
    float angle = getnam("TXTANG");
    FixedText<60> font_name(palpha_fonts.libfont.trimmed());
    int lenfont = static_cast<int>(font_name.lensig());
    const bool old_asis = mode.asis;
    mode.asis = asis;
    const std::string_view line(text.data(), text.size());
    (void)vexel_line(getnam("XLOC"), getnam("YLOC"), height, angle, line, lensig(line),
                     std::abs(saturated_int(getnam("CURSOR"))), font_name, lenfont);
    mode.asis = old_asis;
}
