// Output targets: the parsers that turn the name a command stores its result under (X, X[3],
// M[1,2], T[4][1:3]) into the table slot, the index groups and an error code. Called by the
// assignment statement and every command that creates or changes a variable, before it
// computes; the result goes unchanged to put_variable or put_text_variable.
#pragma once

#include <string_view>

#include "store/index_spec.h"

// Longest target text the parsers take (typed or produced by name expansion); a longer
// typed target is refused with code 11.
inline constexpr int max_target_length = 255;

// A numeric target. index: slot of the existing numeric variable, 0 for a new one; ngroups
// 0, 1 or 2 with spec1 (and spec2) describing each group; spec3 always zeros. ier 0 or a
// reference-error code for get_variable_error: -100 when the message has been written
// already, -200 when the name is an existing text variable with one index group (nothing
// evaluated). bare name and whole target are in getvariableerror (nameg, namev).
void get_output_variable(std::string_view text, int& index, int& ngroups, IndexSpec& spec1, IndexSpec& spec2,
                         IndexSpec& spec3, int& ier);

// A text target: index is the text table entry (0 for a new one); with two groups spec1
// addresses elements of a text array and spec2 character positions.
void get_output_text_variable(std::string_view text, int& index, int& ngroups, IndexSpec& spec1, IndexSpec& spec2,
                              int& ier);

// A plain name of the given length (not trimmed): it ends at a blank, an opening bracket or
// the end. Fills nameg and namev; no look-up, no indices, no name expansion. ier 0 or a code.
void get_output_variable_name(std::string_view text, int length, int& ier);
