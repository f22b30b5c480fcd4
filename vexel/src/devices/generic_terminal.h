// The generic terminal (code 17, monitor 1) as the device layer calls it: set-up from its
// characteristics file, its extent, pen output, page start, buffer check, colour, level,
// exit to text, text clear and graphics display switch.
#pragma once

// Reads the characteristics file; 0, or 1 when it cannot be used.
int generic_terminal_setup();
void generic_terminal_size(float& xmin, float& xmax, float& ymin, float& ymax);
void generic_plot_monitor(float xm, float ym, int ipen);
void generic_clear();
// The buffer check (flush false) or flush (true) of the generic terminal.
void generic_check(bool flush);
void generic_color(int colour);
void generic_plot_mode(int level);
void generic_transparent();
void generic_cltrans();
void generic_video_off(bool off);
// The terminal's cross-hair: starts at (x0, y0) in device units; gives the point picked in
// device units and the key pressed ("Q" when the wait failed or the report was unreadable).
void generic_crosshair(float& x, float& y, char& key, float x0, float y0);
