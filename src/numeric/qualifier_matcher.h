// The qualifier matcher of the analysis commands (FIT, BIN, SORT, STATISTICS, FMIN, ...):
// reads the qualifiers of the command word against an ordered keyword table, passes each
// recognised one on, extends the echo line with it as typed and warns about the rest.
#pragma once

#include <array>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace numeric {

// The first keyword of which bare (a qualifier without its leading "-") is a leading part,
// as an index into keywords; -1 when none. The empty text is a leading part of every
// keyword, so "\-" alone selects the first keyword. A text longer than a keyword never
// matches it.
[[nodiscard]] int match_qualifier(std::string_view bare, std::span<const std::string_view> keywords);

// Reads the qualifiers of the command word in the order typed. A recognised qualifier calls
// apply(keyword index, negated by a leading "-") and appends "\" and the qualifier as typed
// to echo, so later qualifiers override earlier ones; any other gives the warning
// "unknown qualifier: " and the qualifier as typed under routine, and is ignored.
void read_qualifiers(std::string_view routine, std::span<const std::string_view> keywords, std::string& echo,
                     const std::function<void(int keyword, bool negated)>& apply);

// One keyword of an on/off table over the flags of one options record: the keyword sets
// options.*flag to value, a leading "-" to !value. Tables are constants at namespace scope,
// so that the help check reads the same table (interp/qualifier_registry.h).
template <class Options>
struct SwitchKeyword {
    std::string_view keyword;
    bool Options::*flag = nullptr;
    bool value = true;
};

// read_qualifiers over a table of switches, in table order.
template <class Options, std::size_t N>
void read_switch_qualifiers(std::string_view routine, const std::array<SwitchKeyword<Options>, N>& table,
                            Options& options, std::string& echo) {
    std::array<std::string_view, N> keywords;
    for (std::size_t i = 0; i < N; ++i) keywords[i] = table[i].keyword;
    read_qualifiers(routine, keywords, echo, [&](int k, bool negated) {
        const SwitchKeyword<Options>& s = table[static_cast<std::size_t>(k)];
        options.*s.flag = negated ? !s.value : s.value;
    });
}

}  // namespace numeric
