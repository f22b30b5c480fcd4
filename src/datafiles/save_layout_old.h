// The record layouts of save files older than version 2.3 (read only) and the codecs of the
// current layout that they share. Called by the file layout in save_layout.cpp.
#pragma once

#include "datafiles/save_channel.h"
#include "datafiles/save_state.h"

// Shared with the current layout (save_layout.cpp).
template <class Io>
void curve_reals(Io& io, ReplotCommon& r, int i);
template <class Io>
void curve_flags(Io& io, ReplotCommon& r, int i);
template <class Io>
void curve_record_92(Io& io, ReplotCommon& r, int i);
template <class Ch>
void curve_data_23(Ch& ch, ReplotCommon& r, SavedCurve& c, int i);
// Group 19 (after the count of group 18): the current layout leads with the numbers and
// keeps the window; the layout before 2.0 leads with the text and has no window.
template <class Ch>
void legend_label_records(Ch& ch, SaveState& s, bool current_layout);

// Older layouts; v is the file's version. Each reads its groups into s and checks them.
void old_numeric_variables(SaveIn& ch, SaveState& s, float v);  // N-A, N-B
void old_text_variables(SaveIn& ch, SaveState& s, float v);     // T-A, T-B, T-C
void old_stored_curves(SaveIn& ch, SaveState& s, float v);      // R-A to R-D
void old_legends(SaveIn& ch, SaveState& s, float v);            // L-A
void move_old_attribute_sections(SaveIn& ch, SaveState& s);     // files before 1.04
void old_windows(SaveIn& ch, SaveState& s);                     // W-A
void old_autoscale(SaveIn& ch, SaveState& s, float v);
void old_device_record(SaveIn& ch, SaveState& s, float v);      // D-A, D-B
void old_recall_buffers(SaveIn& ch, SaveState& s);              // B-A
