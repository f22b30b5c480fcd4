// The alias table: command words that stand for other command texts, and the ALIAS and
// DEALIAS commands that keep it. The dispatcher expands a command word once through it;
// the save file keeps it with the working state.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "platform/fixed_text.h"

inline constexpr int max_aliases = 100;
inline constexpr int alias_name_width = 15;

struct Aliases {
    int nalias = 0;                                      // aliases in use, entries 0..nalias-1
    std::array<int, max_aliases> lal{};                  // length of each name
    std::array<int, max_aliases> lals{};                 // length of each text
    std::array<FixedText<alias_name_width>, max_aliases> alias;  // names, upper case
    std::array<FixedText<1024>, max_aliases> alias_string;      // replacement texts as typed
};

constinit inline Aliases aliases;

// Index of the alias named exactly word (upper case), or -1.
int find_alias(std::string_view word);

// The ALIAS and DEALIAS commands; they read parseinputline and the typed line.
[[nodiscard]] int alias_command(std::string& line);
[[nodiscard]] int dealias_command(std::string& line);
