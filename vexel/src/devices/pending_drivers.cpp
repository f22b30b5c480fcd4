// Device drivers that come later: the pen
// plotters, imPRESS and GKS. Each
// stands in here under its own name, drawing nothing, until its real routine replaces it.
#include "devices/plotters.h"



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
