// Loading libpng on first use (png_library.h). The soname comes from the build.
#include "platform/png_library.h"

#include "platform/shared_library.h"

#include <optional>

namespace {

// Fills the table entry by entry and hands it over only when the whole load succeeded, so a caller
// never gets one with some pointers missing.
std::optional<PngLibrary> load_png() {
    SharedLibrary library = open_shared_library(ORVANDA_PNG_LIBRARY);
    PngLibrary p;
    // The compiler cannot check the quoted names: a misspelt one still builds and shows only at
    // load time. A new entry point needs both its field in PngLibrary and a line here, or its
    // pointer stays nullptr.
    take_entry(library, "png_create_info_struct", p.png_create_info_struct);
    take_entry(library, "png_create_read_struct", p.png_create_read_struct);
    take_entry(library, "png_destroy_read_struct", p.png_destroy_read_struct);
    take_entry(library, "png_get_bKGD", p.png_get_bKGD);
    take_entry(library, "png_get_bit_depth", p.png_get_bit_depth);
    take_entry(library, "png_get_channels", p.png_get_channels);
    take_entry(library, "png_get_color_type", p.png_get_color_type);
    take_entry(library, "png_get_gAMA", p.png_get_gAMA);
    take_entry(library, "png_get_image_height", p.png_get_image_height);
    take_entry(library, "png_get_image_width", p.png_get_image_width);
    take_entry(library, "png_get_rowbytes", p.png_get_rowbytes);
    take_entry(library, "png_get_valid", p.png_get_valid);
    take_entry(library, "png_init_io", p.png_init_io);
    take_entry(library, "png_read_end", p.png_read_end);
    take_entry(library, "png_read_image", p.png_read_image);
    take_entry(library, "png_read_info", p.png_read_info);
    take_entry(library, "png_read_update_info", p.png_read_update_info);
    take_entry(library, "png_set_expand", p.png_set_expand);
    take_entry(library, "png_set_expand_gray_1_2_4_to_8", p.png_set_expand_gray_1_2_4_to_8);
    take_entry(library, "png_set_gamma", p.png_set_gamma);
    take_entry(library, "png_set_gray_to_rgb", p.png_set_gray_to_rgb);
    take_entry(library, "png_set_interlace_handling", p.png_set_interlace_handling);
    take_entry(library, "png_set_longjmp_fn", p.png_set_longjmp_fn);
    take_entry(library, "png_set_sig_bytes", p.png_set_sig_bytes);
    take_entry(library, "png_set_strip_16", p.png_set_strip_16);
    take_entry(library, "png_set_user_limits", p.png_set_user_limits);
    take_entry(library, "png_sig_cmp", p.png_sig_cmp);
    // Tested after the last take_entry, so that one check covers the opening and the lookups
    // together.
    if (!shared_library_usable(library, "PNG files cannot be read")) return std::nullopt;
    return p;
}

}  // namespace

const PngLibrary* png_library() {
    // A failed load is kept too: the empty optional is not filled by a later call. If threads
    // arrive together, one loads while the others wait.
    static const std::optional<PngLibrary> library = load_png();
    // Points into the static optional, so callers share one table and must not delete it.
    return library ? &*library : nullptr;
}
