// Shared steps of the command front ends: the qualifiers of field 1, keyword matching by
// leading part, asking for the parameters of a bare command, and the settings a command
// updates after it ran. Used only by the frontends*.cpp files.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

// A parameter template and N, the largest number of fields the reply may hold.
struct ParameterTemplate {
    std::string text;
    int n = 1;
};

// The command word stands alone on the line (qualifiers aside).
bool typed_bare();
// Number of qualifiers of field 1, and qualifier j (0-based) as stored: upper case, with a
// leading "-" kept.
int qualifier_count();
std::string_view qualifier_text(int j);

// Index of the first keyword of which text is a leading part, or -1. An empty text is a
// leading part of every keyword.
int first_keyword(std::string_view text, std::span<const std::string_view> keywords);
int first_keyword(std::string_view text, std::initializer_list<std::string_view> keywords);

// A qualifier compared after taking off a leading "-", which negates it.
struct KeywordMatch {
    int keyword = -1;  // -1: no keyword
    bool negated = false;
};
KeywordMatch match_negatable(std::string_view qualifier, std::span<const std::string_view> keywords);
KeywordMatch match_negatable(std::string_view qualifier, std::initializer_list<std::string_view> keywords);
// A qualifier compared only when it is not negated ("plain"): a "-" one matches nothing.
int match_plain(std::string_view qualifier, std::initializer_list<std::string_view> keywords);

// Shows the template and reads the parameters (interp/prompting.h). 0: go on with the
// command; 1: nothing was given, so the command ends quietly.
[[nodiscard]] int ask_parameters(std::string& line, const ParameterTemplate& parameters);
// As ask_parameters, but only when the command was typed bare.
[[nodiscard]] int ask_if_bare(std::string& line, const ParameterTemplate& parameters);

// After a successful command: the screen was drawn on, so the terminals go back to text
// mode before the next line; the curve count follows the REPLOT store.
void note_screen_drawn();
void note_replot_count();
