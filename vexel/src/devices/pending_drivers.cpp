// Device drivers that come later: the pen
// plotters, imPRESS and GKS, the SEIKO and generic terminals. Each
// stands in here under its own name, drawing nothing, until its real routine replaces it.
// The generic terminal cannot be set up yet, so code 17 is refused.
#include "devices/generic_terminal.h"
#include "devices/plotters.h"
#include "devices/seiko.h"



void hp_plot(float, float, int) {}
void houston_plot(float, float, int) {}
void rdgl_plot(float, float, int) {}
void impress_plot(float, float, int) {}
void gks_plot(float, float, int) {}
void hp_plots(int) {}
void houston_plots(int) {}
void rdgl_plots(int) {}
void impress_plot_init(int) {}
void gks_open(int) {}
void gks_close() {}
void hp_newpen(int) {}
void houston_newpen(int) {}
void rdgl_newpen(int) {}
void gks_colour(int) {}
void gks_flush() {}


int generic_terminal_setup() { return 1; }
void generic_terminal_size(float&, float&, float&, float&) {}
void generic_plot_monitor(float, float, int) {}
void generic_clear() {}
void generic_check(bool) {}
void generic_color(int) {}
void generic_plot_mode(int) {}
void generic_transparent() {}
void generic_cltrans() {}
void generic_video_off(bool) {}
