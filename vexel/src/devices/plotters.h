// Pen-plotter and page-printer drivers on monitor 2 (HP-GL, Houston, RD-GL, imPRESS, GKS)
// as the pen output, the page start and the colour change call them.
#pragma once

void hp_plot(float xm, float ym, int ipen);
void houston_plot(float xm, float ym, int ipen);
void rdgl_plot(float xm, float ym, int ipen);
void impress_plot(float xm, float ym, int ipen);
void gks_plot(float xm, float ym, int ipen);
// Page starts, each writing on the work file's unit.
void hp_plots(int unit);
void houston_plots(int unit);
void rdgl_plots(int unit);
void impress_plot_init(int unit);
void gks_open(int unit);
void gks_close();
// Colour (pen) changes.
void hp_newpen(int colour);
void houston_newpen(int colour);
void rdgl_newpen(int colour);
void gks_colour(int colour);
void gks_flush();
