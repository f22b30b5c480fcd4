// A pen run: a stretch of a plain solid line taken through the pen primitive's moves and
// draws (page clipping, the PostScript file on monitor 2, the PNG page) on a state of its
// own instead of the pen's globals, its output gathered apart. A long curve is drawn in
// stretches on several threads this way, and the stretches' outputs are then written in
// order: each stretch starts from a guess of the state the one before leaves, kept only
// where the guess proves right. Only for the paths it serves (see pen_run_possible); the
// pen primitive (pen.h) remains the one way for everything else.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "core/pen.h"
#include "devices/bitmap.h"
#include "devices/postscript.h"

// What a move or draw changes. Compared between a stretch's guess and the state the stretch
// before it left: the pen's previous point and last point sent, the PostScript page's path
// count, box start and last point, the PNG run's last line. The rest is joined in order: the
// PostScript bounding box and widest line width, the last pen sent to monitor 2 and where
// the dash pattern stands.
struct PenRunState {
    PlotPrevious previous;
    float xlast = 0.0f, ylast = 0.0f;
    PostscriptPenState postscript;
    PngLineState png;
    int monitor2_pen = 0;  // the last pen code sent to monitor 2; 0 none
    bool dashed = false;   // a segment went through the dash generator: its last as dline got it
    float dash_x = 0.0f, dash_y = 0.0f;
    int dash_type = 0, dash_end = 0;
};

// The output of a stretch: the PostScript records and the PNG page lines (image pixels).
struct PenRunOutput {
    PostscriptBytes postscript;
    std::vector<std::array<int, 4>> lines;
    void clear() {
        postscript.used = 0;
        lines.clear();
    }
};

// Whether a run can take a plain line of line type ltype now: no page start pending, the
// screen (monitor 1), the drawing file and the test recorder off, monitor 2 off or the
// PostScript file, the page bitmap off or the PNG page with a one-pixel pen, and the line
// type solid. Reads the paths' settings for the run's calls.
bool pen_run_possible(int ltype);
// The state of the pen's globals now.
PenRunState pen_run_now();
// A guess at a later state than known: its joined parts emptied.
PenRunState pen_run_guess(const PenRunState& known);
// The guess refined for a stretch that follows known after moves moves and draws draws
// through the page (a plain line's usual course): the PostScript path count they leave.
void pen_run_guess_course(PenRunState& guess, const PenRunState& known, std::int64_t moves, std::int64_t draws);
// A move and a draw (dline's iend) as plot_r(x, y, 3) and dline(x, y, ltype, iend) give
// them; out nullptr keeps nothing but the state. Thread-safe on states of their own.
void pen_run_move(PenRunState& s, PenRunOutput* out, float x, float y);
void pen_run_draw(PenRunState& s, PenRunOutput* out, float x, float y, int ltype, int iend);
// Whether a stretch that started from guess continues the state known exactly.
bool pen_run_continues(const PenRunState& known, const PenRunState& guess);
// known followed by a stretch that started from entry (pen_run_continues) and ended at exit.
void pen_run_join(PenRunState& known, const PenRunState& entry, const PenRunState& exit);
// Writes the outputs of stretches, in order, where the per-point pen would have written them
// (main thread).
void pen_run_write(std::span<const PenRunOutput* const> outs);
// The pen's globals from the state at the run's end.
void pen_run_end(const PenRunState& s);
