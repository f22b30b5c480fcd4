// Measuring legend labels: the drawn length of a label with embedded text commands at a
// trial height, and the automatic label height that fills the label column of a legend
// frame. Called by the legend entries (legend_draw.cpp) and the unit tests.
#pragma once

#include <functional>
#include <string>
#include <string_view>

// The drawn length (plot units) of the first 255 characters of label at height (plot
// units), embedded commands applied to the measurement, nothing drawn. hitmax receives the
// largest height met. A label of length 0 is not measured (length left as it was). The
// text state of the graphics library (font, hexadecimal input, italics, slant, command
// brackets) is the same afterwards. 1 when the interrupt flag is set at the start or end.
[[nodiscard]] int legend_label_length(float& length, float height, float& hitmax, std::string_view label,
                                      int label_length);

// The measuring state that one embedded command changes.
struct LegendMeasure {
    float height = 0.0f;  // current height, plot units
    float length = 0.0f;  // measured so far
    float hitmax = 0.0f;  // largest height met
    int down = 0;         // open subscripts
    int up = 0;           // open superscripts
    std::string font;     // current font name
    float slant_before = 0.0f;  // the font's slant when the measurement began
};

// Applies one embedded command (the text between the brackets) to the measurement.
// 0, or 1 after reporting a malformed command under "GRAPH legend".
[[nodiscard]] int legend_do_command(std::string_view command, LegendMeasure& m);

// The label length at a trial height: 0 with length set, or 1 when interrupted.
using LegendLengthAt = std::function<int(float height, float& length)>;

// The AUTOHEIGHT search: the height at which a label fills a column of the given width,
// starting from txthit. An empty label or a column of no width keeps txthit; so does a
// label still too short after the trial height has grown 60 times. 0 with height set, or 1
// when a measurement was interrupted.
[[nodiscard]] int legend_fit_height(float width, float txthit, bool empty_label, const LegendLengthAt& length_at,
                                    float& height);
