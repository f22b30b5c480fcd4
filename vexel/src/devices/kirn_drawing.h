// The kirn drawing layer: the pair of files (name.dwg: pen moves, name.dwt: texts and the
// line-type table) that record the page for the kirn graph editor, frame by frame. Called by
// the interpreter's KIRN, CLEAR, REPLOT and DEVICE branches, by the pen primitive, dashed
// lines and texts of the graphics core, and by commands that keep guide drawing out of it.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/fixed_text.h"

// Drawing-file recording state: dwgon recording is on; dwgtxt the caller records what is
// being drawn (a text, a dashed segment), so the pen primitive records nothing itself;
// stroke every pen move, texts included, is recorded by the pen primitive. ldwg and ldwt are
// the units of the two files, irecg and irect their next record numbers.
struct CDwg {
    bool dwgon = false;
    bool dwgtxt = false;
    bool stroke = false;
    int ldwg = 0;
    int ldwt = 0;
    std::int32_t irecg = 0;
    std::int32_t irect = 0;
    bool texts_full_told = false;  // the text-limit message has been written for this drawing
};
constinit inline CDwg cdwg;

// Whether a drawing is open, and its name without extension.
struct CDwgNam {
    bool dwgopen = false;
    FixedText<80> dwgnam;
};
constinit inline CDwgNam cdwgnam;

// nframe: 0 for a drawing of one frame, else the number of frames; ireci: record number of
// the current frame's first header record.
struct DwgMulti {
    std::int32_t nframe = 0;
    std::int32_t ireci = 1;
};
constinit inline DwgMulti dwg_multi;

// The last pen move offered to put_dwg.
struct DwgPrevious {
    float xp = 0.0f;
    float yp = 0.0f;
    std::int32_t ipenp = 0;
};
constinit inline DwgPrevious dwg_previous;

struct DwgMx {
    bool dwg_mx = true;  // raised at the start of every command line
};
constinit inline DwgMx dwg_mx;

// Record lengths of the two files and the limits the editor's formats set.
constexpr int kDwgRecordBytes = 12;
constexpr int kDwtRecordBytes = 148;
constexpr int kDwgMaxFrames = 500;
constexpr int kDwtMaxText = 132;
constexpr int kDwtMaxRecord = 32767;  // its number must fit the pen record's 2-byte code
constexpr std::size_t kDwgNameLength = 80;

// Opens a drawing, asking for its name at the terminal.
void dwg();
// Opens the named drawing without asking; status 0 on success, 1 when it was not opened.
void dwg_batch(std::string_view name, int& status);
// Creates name.dwg and name.dwt (moving existing ones to their "~" backups) and starts
// recording; 0, or 1 after the message when they cannot be made.
[[nodiscard]] int dwg_open(std::string_view name);
// Writes the heading and the names of the drawings matching spec, without extension.
void dwg_list(std::string_view spec);
// Closes the open drawing with its message; recording stops even when none is open.
void dwg_close();
// The same, silently.
void dwg_batch_close();
// Rewrites the header of the current frame from the page orientation and page count.
void dwg_format(std::string_view mode, int ipages);
// Starts a new frame in the open drawing.
void dwg_next();
// With a drawing open, "ON" switches recording on and "OFF" off (first three characters,
// upper-cased); without a drawing nothing happens.
void dwg_output(std::string_view action);
// Records one pen move (ipen 2 appends a record, after a move record when the last
// remembered pen was not a draw); returns 0 or 1 when a write failed.
int put_dwg(float x, float y, int ipen, int ltype);
// Records a text placed at x, y as a text record and a pen record pointing at it.
void psym_dwg(float x, float y, float height, std::string_view text, float angle, int length);
