// Coordinate maps of the legends: graph (data) units, plot units and percent of the current
// window, from the axis attributes and the window table, and a window's legend frame in
// plot units. Called by LEGEND, the legend entries and the legend redraw.
#pragma once

// The axis box, limits and bases and the current window's corners, read once per use.
struct LegendAxes {
    float xlaxis = 0, xuaxis = 0, ylaxis = 0, yuaxis = 0;  // plot units
    float xmin = 0, xmax = 0, ymin = 0, ymax = 0;          // exponents on a logarithmic axis
    float xbase = 0, ybase = 0;                            // |XLOG|, |YLOG|: logarithmic above 1
    float xlw = 0, ylw = 0, xuw = 0, yuw = 0;              // the window, plot units
};
LegendAxes read_legend_axes();

// graph <-> plot (the base's logarithm taken or raised to on a logarithmic axis);
// a zero axis range or box maps to the lower end.
float legend_graph_to_plot(const LegendAxes& a, float v, bool x_axis);
float legend_plot_to_graph(const LegendAxes& a, float p, bool x_axis);
// window percent <-> plot; a window of no extent maps to its lower corner (percent 0).
float legend_percent_to_plot(const LegendAxes& a, float pct, bool x_axis);
float legend_plot_to_percent(const LegendAxes& a, float p, bool x_axis);

// A value in the legend units (0 graph, 1 window percent, 2 plot) to plot units and back.
float legend_units_to_plot(const LegendAxes& a, int units, float v, bool x_axis);
float legend_plot_to_units(const LegendAxes& a, int units, float p, bool x_axis);

// Window nw's frame in plot units; while no frame was given, it is first set from the axis
// box (50 % to 90 % of the box across, 10 % to 40 % up, in window percent).
void legend_frame_plot(int nw, const LegendAxes& a, float& xlow, float& ylow, float& xupw, float& yupw);

// The common label height and the gap between labels of a redrawn legend of count labels in
// a frame frame_height high: TXTHIT, or with AUTOHEIGHT the smaller of the smallest label
// height drawn (plot units) and 2 e / (3 count + 1).
void legend_redraw_spacing(float frame_height, int count, bool autoheight, float smallest, float txthit,
                           float& height, float& gap);

// Draws the outline of the rectangle with corners (x1, y1) and (x2, y2), plot units.
void legend_outline(float x1, float y1, float x2, float y2);
