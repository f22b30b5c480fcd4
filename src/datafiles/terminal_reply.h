// Replies typed at the terminal (or read from the USE file) for the commands that hold a
// dialogue of their own: INPUT, INPUT\MATRIX and INQUIRE. The prompt goes straight to the
// output unit, the reply is one record of the command input unit.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "interp/parsed_line.h"

// What asking for a reply gave.
enum class ReplyStatus { Line, Ended, Interrupted };

// Writes prompt without a line end and reads one reply of at most 1024 characters. A read
// error asks again; a second one in a row counts as the end of input, so that a hung-up
// terminal cannot spin. A reply from piped standard input is echoed after the prompt, so
// the output reads as a transcript. Ended at the end of input; Interrupted when the
// interrupt key abandoned the reply (pressed before it began), which is then not read.
[[nodiscard]] ReplyStatus prompt_and_read(std::string_view prompt, std::string& reply);

// Writes record to the journal when one is open.
void journal_record(std::string_view record);

// Keeps the command's parsed line while a reply is split into fields with the same parser,
// and puts it back when it goes out of scope.
class ParsedLineKeeper {
public:
    ParsedLineKeeper() : saved_(std::make_unique<ParseInputLine>(parseinputline)) {}
    ~ParsedLineKeeper() { parseinputline = *saved_; }
    ParsedLineKeeper(const ParsedLineKeeper&) = delete;
    ParsedLineKeeper& operator=(const ParsedLineKeeper&) = delete;

private:
    std::unique_ptr<ParseInputLine> saved_;
};

// Splits reply into at most max_fields_wanted fields of parseinputline (as typed, case
// kept). 0, or 1 after the parser's report.
[[nodiscard]] int split_reply(const std::string& reply, int max_fields_wanted);
