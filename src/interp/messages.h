// The one output path for user-facing messages: rite, error_message, warning_message.
// Every subsystem reports through these; they copy what they write to the journal.
#pragma once

#include <string_view>

// Writes text (at most 256 characters) in lines of at most the terminal width minus one,
// each after one blank, to standard output and the journal. A long text is broken at blanks,
// so that no word or number is split; only a word longer than a line is cut.
void rite(std::string_view text);
// Reports a failure of the routine: at the terminal only the text, indented by four blanks;
// inside a script or USE file with a header naming the routine (and the failing script line).
void error_message(std::string_view routine, std::string_view text);
// Reports a warning in the same places; never quotes the script line.
void warning_message(std::string_view routine, std::string_view text);
// On standard error: " : " and the system's text for the last failed input or output call
// (recio::last_error, platform/io_error.h), or " :" alone when the last call succeeded.
void put_formsg();
// A blank line through rite, then put_formsg.
void put_sysmsg(int status);
// The journal refused a write (a full disk, a file-size limit; error is the system's code):
// said once, with the system's text and what the file holds; the journal is closed, nothing
// more is copied to it and the session goes on.
void journal_write_failed(int error);
// The same for the stack file: said once; stacking ends and the file is closed.
void stack_file_write_failed(int error);
