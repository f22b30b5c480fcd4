// Conversion between world units (the data values along the axes of the current graph)
// and plot units through the axis attributes: axis ends, ranges, logarithmic and oblique
// axes. Called by the text placement, the cursor read-outs, the contour and drawing
// commands.
#pragma once

// The axis attributes the conversion reads (plot units; angles in degrees).
struct AxisAttributes {
    float xmin, xmax, ymin, ymax;
    float xlog, ylog;
    float xaxisa, yaxisa;
    float xlaxis, ylaxis, xuaxis, yuaxis;
};
// Derives the kept parameters from the attributes; a reload reads them with getnam first.
void load_axis_parameters(const AxisAttributes& attributes);

// |mode| 1 world to plot, 2 plot to world; mode > 0 first reloads the axis attributes,
// mode <= 0 uses those of the last reload. Returns 0, or 1 (outputs untouched) when the
// loaded axes have an empty range or are parallel, or |mode| is neither 1 nor 2.
int vexel_convert(float x, float y, float& xout, float& yout, int mode);
