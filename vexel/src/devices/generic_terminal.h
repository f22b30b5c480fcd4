// The generic terminal (code 17, monitor 1) as the device layer calls it: set-up from its
// characteristics file, its extent, pen output, page start, buffer check, colour, level,
// exit to text, text clear, graphics display switch and cross-hair.
#pragma once

#include <cstdint>

// Driver state kept between calls: the terminal starts in text mode and needs
// VECTOR_INIT_MODE before its first vector.
struct GenericModes {
    bool graphics = false;   // ENTER_GRAPH_MODE has been sent since the last switch to text
    bool text = true;        // the next vector first sends VECTOR_INIT_MODE
    bool point = false;      // 4014 point mode, from a dot to the next draw or move
    std::int32_t regis_prev_pen = 0;
};
constinit inline GenericModes generic_modes;

// The colour index last selected; the draw level selects it again.
struct GenericColour {
    std::int32_t icode_save = 0;
};
constinit inline GenericColour generic_colour;

// Reads the characteristics file; 0, or 1 when it cannot be used.
int generic_terminal_setup();
void generic_terminal_size(float& xmin, float& xmax, float& ymin, float& ymax);
// ipen 2 draw, 3 move, 20 dot; device units.
void generic_plot_monitor(float xm, float ym, int ipen);
void generic_clear();
// Empties the output buffer and re-establishes the current position (the check entry
// (flush false) comes here only when the buffer must be emptied).
void generic_check(bool flush);
// Writes the buffer's bytes as one record and empties it.
void generic_print_buffer();
void generic_color(int colour);
void generic_plot_mode(int level);
void generic_transparent();
void generic_cltrans();
void generic_video_off(bool off);
// The terminal's cross-hair: starts at (x0, y0) in device units; gives the point picked in
// device units and the key pressed ("Q" when the wait failed or the report was unreadable).
void generic_crosshair(float& x, float& y, char& key, float x0, float y0);
