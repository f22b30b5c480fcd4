// The kirn drawing layer: the drawing file (".dwg") that records the page for the kirn graph
// editor, frame by frame. Called by the interpreter's KIRN, CLEAR and DEVICE branches and by
// the dispatcher at the start of every command line (dwg_mx).
#pragma once

#include <string_view>

// Drawing-file recording state: dwgon recording is on; dwgtxt the caller records what is
// being drawn (a text, a dashed segment), so the pen primitive records nothing itself;
// stroke every pen move, texts included, is recorded by the pen primitive.
struct CDwg {
    bool dwgon = false;
    bool dwgtxt = false;
    bool stroke = false;
};
inline CDwg cdwg;

struct DwgMx {
    bool dwg_mx = true;  // raised at the start of every command line
};
inline DwgMx dwg_mx;

// Opens a drawing, asking for its name at the terminal.
void dwg();
// Opens the named drawing without asking; status 0 on success, non-zero on failure.
void dwg_batch(std::string_view name, int& status);
// Closes the open drawing; nothing when none is open.
void dwg_close();
// Rewrites the header of the current frame from the page orientation and page count.
void dwg_format(std::string_view mode, int ipages);
// Starts a new frame in the open drawing.
void dwg_next();
// With a drawing open, "ON" switches recording on and "OFF" off (first three characters,
// upper-cased); without a drawing nothing happens.
void dwg_output(std::string_view action);
// Records one pen move (ipen 2 appends a record, after a move record when the last
// remembered pen was not a draw); returns 0 or the I/O status.
int put_dwg(float x, float y, int ipen, int ltype);
