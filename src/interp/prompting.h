// Completing a command typed without its parameters: the template is shown, the user is
// asked for the fields, and the reply becomes fields 2 onward of the parsed line.
// Called by the command front ends and by the dispatcher's own branches (USE, WAIT).
#pragma once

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

// One reply to prompt. At a terminal the line editor asks; otherwise the prompt is written,
// one record is read from standard input and echoed, so a piped session reads as a
// transcript. False at end of input. Used here and by SET and GET for their own prompts.
[[nodiscard]] bool read_reply(const std::string& prompt, std::string& reply);
