// Completing a command typed without its parameters: the template is shown, the user is
// asked for the fields, and the reply becomes fields 2 onward of the parsed line.
// Called by the command front ends and by the dispatcher's own branches (USE, WAIT).
#pragma once

#include <cstddef>
#include <string>

// line holds the parameter template on entry; the caller has set parseinputline.nfld to
// the largest number of fields the reply may add. At the terminal the template is shown,
// the user is asked with " ORVANDA: ", the command word and its qualifiers, and the reply
// is parsed into fields 2 onward; line then holds the command word and qualifiers.
// Inside a script nothing is asked: only the command word stays (nfld 1) and the result
// is 0. Inside a USE file or with prompting disabled nothing can be asked: the template
// and " not entered" are reported and the result is 1.
// Returns 1 also for an empty reply, end of input, a syntax error or too many fields; the
// caller then ends the command quietly.
[[nodiscard]] int read_command_line(std::string& line);

// Longest reply record taken from a plain read; longer ones are refused by the parser.
constexpr std::size_t reply_limit = std::size_t{1} << 16;

// One reply to prompt: the next line of standard input, whatever it is. At a terminal the
// line editor asks; otherwise (a pipe, a file) the prompt is written, one record is read
// (cut to limit characters) and echoed, so that a piped session reads as a transcript.
// False at end of input and when the interrupt key abandoned the reply. The one reader of
// every command's own prompts (the operand fetch, SET, GET, HARDCOPY, TEXT, script
// parameters, STATISTICS, GENERATE, TRANSFORM ...).
[[nodiscard]] bool read_reply(const std::string& prompt, std::string& reply, std::size_t limit = reply_limit);
