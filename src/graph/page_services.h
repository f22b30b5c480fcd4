// Page operations of the graph layer: erasing a rectangle of the page, mirroring the page
// and the dashed guide rectangle. Called by ERASEWINDOW, MIRROR, DEVICE, WINDOW, the
// legends and the curve renderer (draw_border is declared with the window table).
#pragma once

// Erases the rectangle with corners (x1, y1), (x2, y2) on every output path; with percent
// the corners are in percent of the page, else in plot units. On return the four hold the
// rectangle in plot units ordered low to high.
void erase_rectangle(float& x1, float& y1, float& x2, float& y2, bool percent);
// Mirrors the page left to right for every output path.
void mirror();
// The output switches (bitmap flag, both monitor codes, drawing-file recording) as the user
// set them, put back when the object goes: guide drawing and erasing switch paths off for
// a while and must leave them as they were on every return. Colours set while only the
// screen was drawn on never reached the other paths: when they come back on here, they are
// given the current COLOUR if it is not the one they last received.
class OutputSwitches {
public:
    OutputSwitches();
    ~OutputSwitches();
    OutputSwitches(const OutputSwitches&) = delete;
    OutputSwitches& operator=(const OutputSwitches&) = delete;
    // Only the screen is drawn on from now: bitmap, monitor 2 and recording off.
    void screen_only() const;
    bool bitmap() const { return well_; }
    int monitor1() const { return m1_; }
    int monitor2() const { return m2_; }
    bool recording() const { return recording_; }

private:
    bool well_;
    int m1_, m2_;
    bool recording_;
    mutable bool narrowed_ = false;  // screen_only was called
    mutable int received_ = 0;       // the colour the second output had then
};

// The dashed outline of a rectangle in plot units, drawn, or erased when erase is true.
void draw_guide_rectangle(float x1, float y1, float x2, float y2, bool erase);
