// The qualifier matcher of the analysis commands: keyword matching by leading part over an
// ordered table, negation by a leading "-", echo-line building and the warning for a
// qualifier that matches nothing. Called by FIT and the other commands of this folder.
#include "numeric/qualifier_matcher.h"

#include "interp/messages.h"
#include "store/command_line.h"


namespace numeric {

int match_qualifier(std::string_view bare, std::span<const std::string_view> keywords) {
    for (std::size_t k = 0; k < keywords.size(); ++k) {
        const std::string_view keyword = keywords[k];
        if (bare.size() <= keyword.size() && keyword.substr(0, bare.size()) == bare) return static_cast<int>(k);
    }
    return -1;
}

void read_qualifiers(std::string_view routine, std::span<const std::string_view> keywords, std::string& echo,
                     const std::function<void(int keyword, bool negated)>& apply) {
    for (int j = 0; j < store_cmd::qualifier_count(); ++j) {
        const store_cmd::Qualifier q = store_cmd::qualifier(j);
        const int k = match_qualifier(q.bare, keywords);
        if (k < 0) {
            warning_message(routine, "unknown qualifier: " + q.typed);
            continue;
        }
        apply(k, q.negated);
        echo += "\\" + q.typed;
    }
}

}  // namespace numeric
