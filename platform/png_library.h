// The libpng entry points the PNG decoder calls, taken from the library when the first
// PNG file is read: linked, it would bring zlib with it into every session, most of which
// read no PNG file. Called by vexel/src/devices/png_decoder.cpp.
#pragma once

#include <png.h>

struct PngLibrary {
    decltype(&::png_create_info_struct) png_create_info_struct = nullptr;
    decltype(&::png_create_read_struct) png_create_read_struct = nullptr;
    decltype(&::png_destroy_read_struct) png_destroy_read_struct = nullptr;
    decltype(&::png_get_bKGD) png_get_bKGD = nullptr;
    decltype(&::png_get_bit_depth) png_get_bit_depth = nullptr;
    decltype(&::png_get_channels) png_get_channels = nullptr;
    decltype(&::png_get_color_type) png_get_color_type = nullptr;
    decltype(&::png_get_gAMA) png_get_gAMA = nullptr;
    decltype(&::png_get_image_height) png_get_image_height = nullptr;
    decltype(&::png_get_image_width) png_get_image_width = nullptr;
    decltype(&::png_get_rowbytes) png_get_rowbytes = nullptr;
    decltype(&::png_get_valid) png_get_valid = nullptr;
    decltype(&::png_init_io) png_init_io = nullptr;
    decltype(&::png_read_end) png_read_end = nullptr;
    decltype(&::png_read_image) png_read_image = nullptr;
    decltype(&::png_read_info) png_read_info = nullptr;
    decltype(&::png_read_update_info) png_read_update_info = nullptr;
    decltype(&::png_set_expand) png_set_expand = nullptr;
    decltype(&::png_set_expand_gray_1_2_4_to_8) png_set_expand_gray_1_2_4_to_8 = nullptr;
    decltype(&::png_set_gamma) png_set_gamma = nullptr;
    decltype(&::png_set_gray_to_rgb) png_set_gray_to_rgb = nullptr;
    decltype(&::png_set_interlace_handling) png_set_interlace_handling = nullptr;
    decltype(&::png_set_longjmp_fn) png_set_longjmp_fn = nullptr;
    decltype(&::png_set_sig_bytes) png_set_sig_bytes = nullptr;
    decltype(&::png_set_strip_16) png_set_strip_16 = nullptr;
    decltype(&::png_set_user_limits) png_set_user_limits = nullptr;
    decltype(&::png_sig_cmp) png_sig_cmp = nullptr;
};

// The entry points, loaded on the first call; nullptr when the library or one of them is
// missing (said once on stderr).
const PngLibrary* png_library();
