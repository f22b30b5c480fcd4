// The TEXT command: one string drawn with the text attributes (placed with the cross-hair
// when CURSOR is above 0), recorded in the REPLOT store's text list and in the erasable-text
// list, optionally confirmed, and written to the stack file as lines that draw it again
// without a pick. TEXT\ERASE rubs out the latest (or a chosen) listed string. Called by the
// dispatcher.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>


#include "core/attributes.h"
#include "platform/interrupt.h"
#include "core/text_placement.h"
#include "core/world_coords.h"
#include "devices/colour_level.h"
#include "devices/device_interface.h"
#include "devices/kirn_drawing.h"
#include "devices/page.h"
#include "devices/plot_devices.h"
#include "devices/text_mode.h"
#include "draw/delete_text.h"
#include "draw/draw_commands.h"
#include "graph/attribute_guard.h"
#include "graph/page_services.h"
#include "graph/replot_store.h"
#include "graph/windows.h"
#include "interp/commands_support.h"
#include "interp/dispatch.h"
#include "interp/prompting.h"
#include "interp/messages.h"
#include "interp/numconv.h"
#include "interp/parsed_line.h"
#include "interp/qualifier_registry.h"
#include "interp/question.h"
#include "interp/settings.h"
#include "numeric/reduction_support.h"
#include "platform/recio.h"
#include "store/fetch.h"

namespace {

constexpr std::string_view routine = "TEXT";
constexpr std::size_t text_width = 1024;

// The string drawn last, drawn again by a TEXT without one.
std::string old_string;
// The serial number given to the next kept string.
std::uint32_t next_serial = 1;

struct TextRequest {
    std::string line = "TEXT";
    bool graph = false, erase = false, confirm = false;
};

constexpr std::array<std::string_view, 5> text_qualifiers{"GRAPH", "NOGRAPH", "ERASE", "CONFIRM", "NOCONFIRM"};
const QualifierRegistration text_qualifiers_registered{"TEXT", text_qualifiers};

void read_qualifiers(TextRequest& t) {
    for (int j = 0; j < dispcmd::qualifier_count(0); ++j) {
        const dispcmd::QualifierWord q = dispcmd::qualifier_word(0, j);
        switch (dispcmd::match_keyword(q.bare, text_qualifiers)) {
        case 0: t.graph = !q.negated; break;
        case 1: t.graph = q.negated; break;
        case 2: t.erase = !q.negated; break;
        case 3: t.confirm = !q.negated; break;
        case 4: t.confirm = q.negated; break;
        default: warning_message(routine, "unknown qualifier: " + q.typed); continue;
        }
        t.line += "\\" + q.typed;
    }
    const Miscellaneous& m = miscellaneous;
    if (m.nunit > 1 || m.batch_mode) t.confirm = false;
}

std::size_t at(int k) { return static_cast<std::size_t>(k); }

// The FONT label, put back when the object goes.
class FontGuard {
public:
    FontGuard() : font_(getlab("FONT")) {}
    ~FontGuard() { (void)setlab("FONT", font_); }
    FontGuard(const FontGuard&) = delete;
    FontGuard& operator=(const FontGuard&) = delete;

private:
    std::string font_;
};

// ----- the erasable list and the REPLOT text list

// Removes entry k of the erasable list; later entries move down.
void remove_erasable(int k) {
    DeleteText& d = delete_text;
    for (int i = k; i < d.ndtxt; ++i) {
        const std::size_t to = at(i), from = at(i + 1);
        d.dtext[to] = d.dtext[from];
        d.dtextlen[to] = d.dtextlen[from];
        d.dfont[to] = d.dfont[from];
        d.dcursor[to] = d.dcursor[from];
        d.dxloc[to] = d.dxloc[from];
        d.dyloc[to] = d.dyloc[from];
        d.dtxthit[to] = d.dtxthit[from];
        d.dtxtang[to] = d.dtxtang[from];
        d.dtxtcolr[to] = d.dtxtcolr[from];
        d.dlinthk[to] = d.dlinthk[from];
        d.dserial[to] = d.dserial[from];
    }
    --d.ndtxt;
}

// Removes entry k of the REPLOT text list; later entries move down.
void remove_replot_text(int k) {
    ReplotText& r = replot_text;
    for (int i = k; i < r.ireplotxt; ++i) {
        const std::size_t to = at(i), from = at(i + 1);
        r.txtcolr_save[to] = r.txtcolr_save[from];
        r.cursor_save[to] = r.cursor_save[from];
        r.xloc_save[to] = r.xloc_save[from];
        r.yloc_save[to] = r.yloc_save[from];
        r.txthit_save[to] = r.txthit_save[from];
        r.txtang_save[to] = r.txtang_save[from];
        r.ymin_save[to] = r.ymin_save[from];
        r.ymax_save[to] = r.ymax_save[from];
        r.linthk_save[to] = r.linthk_save[from];
        r.lentext_save[to] = r.lentext_save[from];
        r.txtwind[to] = r.txtwind[from];
        r.txtgr_save[to] = r.txtgr_save[from];
        r.text_save[to] = r.text_save[from];
        r.txtserial[to] = r.txtserial[from];
    }
    --r.ireplotxt;
}

// The REPLOT entry of an erased string: the one with its serial number, or (for a string
// without one) the latest with the same characters; 0 for none.
int replot_entry_of(const FixedText<1024>& text, std::uint32_t serial) {
    const ReplotText& r = replot_text;
    for (int k = std::min(r.ireplotxt, max_replot); k >= 1; --k) {
        if (serial != 0 ? r.txtserial[at(k)] == serial && r.text_save[at(k)] == text : r.text_save[at(k)] == text)
            return k;
    }
    return 0;
}

// Draws the text of erasable entry k at the erase level, with its own attributes and
// without recording it in the drawing file, then takes it out of both lists.
void erase_entry(int k) {
    const DeleteText& d = delete_text;
    const std::size_t e = at(k);
    {
        const FontGuard font;
        const AttributeGuard saved({"%XLOC", "%YLOC", "%TXTHIT", "TXTANG", "CURSOR", "LINTHK", "COLOUR"});
        (void)setnam("XLOC", d.dxloc[e]);
        (void)setnam("YLOC", d.dyloc[e]);
        (void)setnam("CURSOR", d.dcursor[e]);
        (void)setnam("TXTHIT", d.dtxthit[e]);
        (void)setnam("TXTANG", d.dtxtang[e]);
        (void)setnam("COLOUR", d.dtxtcolr[e]);
        (void)setnam("LINTHK", d.dlinthk[e]);
        (void)setlab("FONT", d.dfont[e].trimmed());
        const bool recording = cdwg.dwgon;
        cdwg.dwgon = false;
        plot_data_level(1);
        const auto length = static_cast<std::size_t>(std::clamp(d.dtextlen[e], 0, static_cast<int>(text_width)));
        (void)setlab("TEXT", d.dtext[e].view().substr(0, length));
        flush_plot();
        plot_data_level(0);
        cdwg.dwgon = recording;
    }
    const FixedText<1024> text = d.dtext[e];
    const std::uint32_t serial = d.dserial[e];
    remove_erasable(k);
    const int r = replot_entry_of(text, serial);
    if (r != 0) remove_replot_text(r);
}

int erase_text(const TextRequest& t) {
    if (parseinputline.nfld > 1) warning_message(routine, "parameters will be ignored");
    DeleteText& d = delete_text;
    if (d.ndtxt <= 0) {
        warning_message(routine, "no text strings to erase");
        return 0;
    }
    if (!t.confirm) {
        erase_entry(d.ndtxt);
        return 0;
    }
    transparent_mode(0);
    transparent_mode2(0);
    for (int k = d.ndtxt; k >= 1; --k) {
        const auto length = static_cast<std::size_t>(std::clamp(d.dtextlen[at(k)], 0, static_cast<int>(text_width)));
        rite("string= \"" + std::string(d.dtext[at(k)].view().substr(0, length)) + "\"");
        const int answer = question("Erase this text string ", "YES", "NO");
        if (answer == 1) {
            erase_entry(k);
            return 0;
        }
        if (answer != 2) return 0;
    }
    warning_message(routine, "all text strings have been rejected");
    return 0;
}

}  // namespace

namespace {

// ----- drawing a string

// Where and how a string was drawn, as both lists and the stack file keep it.
struct Drawn {
    float cursor = 0;  // made negative: a redraw needs no pick
    float xloc = 0, yloc = 0, txthit = 0, txtang = 0;  // plot units
    float xpercent = 0, ypercent = 0, hpercent = 0;     // of the current window
    bool erasable = false, replot = false;              // the entries made
};

// The string of field 2, or the last one, or one asked for. 0 with the text (empty: nothing
// to do), 1 when the command fails.
int string_to_draw(TextRequest& t, std::string& text) {
    ParseInputLine& p = parseinputline;
    const bool missing = p.nfld < 2 || p.itype[1] == field_empty;
    if (missing && !old_string.empty()) {
        text = old_string;
        return 0;
    }
    std::string typed;
    if (!missing && p.itype[1] == field_number) error_message(routine, "expecting text string");
    if (!missing && p.itype[1] != field_number) {
        typed = dispcmd::typed_field(1);
    } else {
        if (miscellaneous.batch_mode || miscellaneous.no_prompt) {
            error_message(routine, "no text string");
            return 1;
        }
        rite("Enter text string");
        if (!read_reply(" >> ", typed, text_width) || typed.empty()) return 1;
        p.strings[1] = typed;
        p.lenst[1] = static_cast<int>(std::min(typed.size(), text_width));
        p.itype[1] = field_text;
        p.nfld = std::max(p.nfld, 2);
        typed = dispcmd::typed_field(1);
    }
    t.line += " " + typed;
    int length = 0;
    if (get_text_variable(typed, -static_cast<int>(typed.size()), text, length, text_width) != 0) return 1;
    text.resize(static_cast<std::size_t>(std::clamp(length, 0, static_cast<int>(text.size()))));
    if (!text.empty()) old_string = text;
    return 0;
}

float percent(float v, float lo, float hi) { return (v - lo) * 100.0f / (hi - lo); }

// After a drawing: where the string went, XLOC and YLOC set in percent form (TXTHIT stays in
// the unit it was set in).
Drawn where_drawn() {
    flush_plot();
    Drawn w;
    w.cursor = -std::fabs(getnam("CURSOR"));
    w.xloc = getnam("XLOC");
    w.yloc = getnam("YLOC");
    w.txthit = getnam("TXTHIT");
    w.txtang = getnam("TXTANG");
    const float xl = getnam("XLWIND"), xu = getnam("XUWIND"), yl = getnam("YLWIND"), yu = getnam("YUWIND");
    w.xpercent = percent(w.xloc, xl, xu);
    w.ypercent = percent(w.yloc, yl, yu);
    w.hpercent = w.txthit * 100.0f / (yu - yl);
    (void)setnam("%XLOC", w.xpercent);
    (void)setnam("%YLOC", w.ypercent);
    return w;
}

void add_erasable(const std::string& text, Drawn& w, std::uint32_t serial) {
    DeleteText& d = delete_text;
    if (d.ndtxt >= max_delete_texts) return;
    const std::size_t e = at(++d.ndtxt);
    d.dtext[e] = text;
    d.dtextlen[e] = static_cast<std::int32_t>(text.size());
    d.dfont[e] = getlab("FONT");
    d.dcursor[e] = w.cursor;
    d.dxloc[e] = w.xloc;
    d.dyloc[e] = w.yloc;
    d.dtxthit[e] = w.txthit;
    d.dtxtang[e] = w.txtang;
    d.dtxtcolr[e] = getnam("COLOUR");
    d.dlinthk[e] = getnam("LINTHK");
    d.dserial[e] = serial;
    w.erasable = true;
}

void add_replot(const std::string& text, bool graph, Drawn& w, std::uint32_t serial) {
    ReplotText& r = replot_text;
    if (r.ireplotxt >= max_replot) return;
    const std::size_t e = at(++r.ireplotxt);
    r.text_save[e] = text;
    r.lentext_save[e] = static_cast<std::int32_t>(text.size());
    r.txtwind[e] = orvanda_window.numwindow;
    r.cursor_save[e] = w.cursor;
    float gx = 0, gy = 0;
    // Axes that cannot map the point keep it in percent of the window.
    r.txtgr_save[e] = graph && vexel_convert(w.xloc, w.yloc, gx, gy, 2) == 0;
    if (r.txtgr_save[e]) {
        r.xloc_save[e] = gx;
        r.yloc_save[e] = gy;
        r.txthit_save[e] = w.txthit;
        const float base = getnam("YLOG"), ymin = getnam("YMIN"), ymax = getnam("YMAX");
        const bool log_axis = std::fabs(base) > 1.0f;
        r.ymin_save[e] = log_axis ? std::pow(base, ymin) : ymin;
        r.ymax_save[e] = log_axis ? std::pow(base, ymax) : ymax;
    } else {
        r.xloc_save[e] = w.xpercent;
        r.yloc_save[e] = w.ypercent;
        r.txthit_save[e] = w.hpercent;
    }
    r.txtang_save[e] = getnam("TXTANG");
    r.txtcolr_save[e] = getnam("COLOUR");
    r.linthk_save[e] = getnam("LINTHK");
    r.txtserial[e] = serial;
    w.replot = true;
}

// Takes back the entries a rejected string made.
void remove_added(const Drawn& w) {
    if (w.erasable) remove_erasable(delete_text.ndtxt);
    if (w.replot) remove_replot_text(replot_text.ireplotxt);
}

void write_stack_block(const TextRequest& t, const Drawn& w, float cursor_before) {
    if (!miscellaneous.stack) return;
    write_stack_line("SET");
    write_stack_line(" %XLOC   " + real4_to_char(w.xpercent));
    write_stack_line(" %YLOC   " + real4_to_char(w.ypercent));
    write_stack_line(" %TXTHIT " + real4_to_char(w.hpercent));
    write_stack_line("  TXTANG " + real4_to_char(w.txtang));
    write_stack_line("  CURSOR " + real4_to_char(w.cursor));
    write_stack_line("");
    write_stack_line(std::string_view(t.line).substr(0, std::min(t.line.size(), text_width)));
    write_stack_line("SET CURSOR " + real4_to_char(cursor_before));
}

// Everything a drawing switches for a while: the output paths (plot file, bitmap, drawing
// file; the screen for the confirmed redraw), the drawing level and, with confirmation,
// CURSOR and COLOUR.
class DrawGuard {
public:
    DrawGuard() : cursor_(getnam("CURSOR")) {}
    ~DrawGuard() {
        if (plot_level.ilev != 0) plot_data_level(0);
        if (restore_) {
            (void)setnam("CURSOR", cursor_);
            (void)setnam("COLOUR", miscellaneous.colour);
        }
    }
    DrawGuard(const DrawGuard&) = delete;
    DrawGuard& operator=(const DrawGuard&) = delete;
    void confirming() {
        restore_ = true;
        outputs_.screen_only();
    }
    // An abandoned string puts CURSOR and COLOUR back as a rejected one does.
    void abandoned() { restore_ = true; }
    void all_paths() const {
        to_bit_or_not.well = outputs_.bitmap();
        plotmonitor2.imonitor2 = outputs_.monitor2();
        cdwg.dwgon = outputs_.recording();
    }
    float cursor_before() const { return cursor_; }
    int screen() const { return outputs_.monitor1(); }

private:
    OutputSwitches outputs_;
    float cursor_;
    bool restore_ = false;
};

// Draws the string; with confirmation asks whether it stays. A kept string is recorded in
// both lists and written to the stack file.
void draw_string(TextRequest& t, const std::string& text) {
    DrawGuard guard;
    if (t.confirm) guard.confirming();
    (void)setlab("TEXT", text);
    if (text_q_typed.q_typed || ctrlc.ctrlc_called != 0) {
        guard.abandoned();
        return;
    }
    Drawn w = where_drawn();
    const std::uint32_t serial = next_serial++;
    add_erasable(text, w, serial);
    add_replot(text, t.graph, w, serial);
    if (t.confirm) {
        transparent_mode(0);
        transparent_mode2(0);
        if (question("Text OK ", "YES", "NO") != 1) {
            plot_data_level(1);
            (void)setnam("CURSOR", w.cursor);
            (void)setlab("TEXT", text);
            flush_plot();
            remove_added(w);
            return;
        }
        guard.all_paths();
        (void)setnam("COLOUR", miscellaneous.colour);
        plotmonitor.imonitor = 0;
        (void)setnam("CURSOR", w.cursor);
        (void)setlab("TEXT", text);
        flush_plot();
        plotmonitor.imonitor = guard.screen();
    }
    dispcmd::set_echo_line(t.line);
    write_stack_block(t, w, guard.cursor_before());
}

}  // namespace

int text() {
    const numeric::reduce::TempSpaceGuard temp;
    TextRequest t;
    t.confirm = miscellaneous.confirm;
    read_qualifiers(t);
    if (t.erase) return erase_text(t);
    std::string string;
    if (string_to_draw(t, string) != 0) return 1;
    if (string.empty()) return 0;
    draw_string(t, string);
    return 0;
}
