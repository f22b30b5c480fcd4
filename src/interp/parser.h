// Line cleaning and the field parser: turn a typed line into the parsed-line record
// (interp/parsed_line.h). Called by line input, the dispatcher, the prompting code and
// every routine that parses a reply.
#pragma once

#include <string>

// Cleans a raw terminal line in place: leading blanks dropped, TABs made blanks, a comment
// outside backquote quotes cut together with the blanks before it. Always returns 0.
int pre_parse_line(std::string& line);

// Splits text into fields of parseinputline. Before the call set parseinputline.nfld to the
// number of fields wanted and parseinputline.nfld_start to the number of fields kept.
// TABs in text become blanks; a comment that ends a rest-of-line field is blanked in text.
// Returns 0, or 1 after a syntax error (reported with the line and a caret).
[[nodiscard]] int parse_input_line(std::string& text);
