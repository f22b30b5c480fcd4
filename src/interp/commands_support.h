// Shared pieces of the commands the dispatcher carries out itself: reading fields and
// qualifiers of the parsed line, keyword matching, rebuilding the echo line that the stack
// file records, fetching operands, and starting an outside program. Used by commands_*.cpp.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dispcmd {

// Field i (0-based) as typed, and its type (field_empty beyond the last field).
std::string typed_field(int field);
int field_type(int field);
// Qualifier j (0-based) of field i (0-based) as stored (upper case, without the "\").
std::string_view qualifier_text(int field, int j);
int qualifier_count(int field);

// True when part is a leading part of keyword (the empty text is a leading part of any).
bool leading_part_of(std::string_view part, std::string_view keyword);
// Index of the first keyword of which word is a leading part, or -1.
int match_keyword(std::string_view word, std::span<const std::string_view> keywords);
int match_keyword(std::string_view word, std::initializer_list<std::string_view> keywords);

// One qualifier as the qualifier loops see it: the text as typed, the text without a
// leading "-" and whether that "-" was there.
struct QualifierWord {
    std::string typed;
    std::string bare;
    bool negated = false;
};
QualifierWord qualifier_word(int field, int j);

// Makes text field 1 of the parsed line (the echo line), cut to the field width.
void set_echo_line(std::string_view text);
// Sets field 1 to text and writes it to the stack file when stacking is on.
void record_echo_line(std::string_view text);

// A scalar operand from field i through the variable store's fetch (prompting when it is
// missing). 0 with value, or 1 after the store's message.
[[nodiscard]] int fetch_scalar(int field, std::string_view routine, std::string_view what, double& value);
// The text of field i; a literal text is accepted. 0 with text, or 1 after a message.
[[nodiscard]] int fetch_text(int field, std::string& text);

// Shows the parameter template of a bare command and reads its parameters (at most slots
// fields). line receives the command word and qualifiers. 0 when the parsed line has been
// completed (or, in a script, left as it was); 1 when the command must end quietly.
[[nodiscard]] int prompt_parameters(std::string& line, std::string_view template_text, int slots);

// Starts program with its arguments (no shell) and waits for it to finish. A program that
// cannot be started is reported under routine. 0, or 1 after the report.
[[nodiscard]] int run_program(std::string_view routine, const std::vector<std::string>& argv);
// The same without a report: 1 with the system's text in failure when the program cannot be
// started; otherwise 0 with its exit status (128 + signal number when a signal ended it).
[[nodiscard]] int spawn_and_wait(const std::vector<std::string>& argv, int& exit_status, std::string& failure);

}  // namespace dispcmd
