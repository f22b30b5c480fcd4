// Small readers of the parsed command line shared by the variable commands in this folder:
// a field or qualifier as typed, prefix matching of keywords, the name a target parse left,
// evaluator failure reports and the echo line in field 1. Used by the commands_*.cpp here.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "eval/expr_records.h"
#include "interp/messages.h"
#include "interp/parsed_line.h"
#include "store/fetch.h"

namespace store_cmd {

// Field i (1-based, as in messages) as typed; empty beyond the last field.
inline std::string field(int i) {
    const ParseInputLine& p = parseinputline;
    if (i < 1 || i > p.nfld || i > max_fields) return {};
    const auto k = static_cast<std::size_t>(i - 1);
    const int n = std::clamp(p.lenst[k], 0, field_width);
    return std::string(p.strings[k].view().substr(0, static_cast<std::size_t>(n)));
}

inline int field_type(int i) {
    if (i < 1 || i > parseinputline.nfld || i > max_fields) return field_empty;
    return parseinputline.itype[static_cast<std::size_t>(i - 1)];
}

// One qualifier of the command word: as typed, without its leading "-", and the "-".
struct Qualifier {
    std::string typed;
    std::string bare;
    bool negated = false;
};

inline int qualifier_count() { return std::clamp(parseinputline.nqual[0], 0, max_qualifiers); }

inline Qualifier qualifier(int j) {
    const ParseInputLine& p = parseinputline;
    const auto k = static_cast<std::size_t>(j);
    const int n = std::clamp(p.lenql[0][k], 0, qualifier_width);
    Qualifier q;
    q.typed = std::string(p.qualifiers[0][k].view().substr(0, static_cast<std::size_t>(n)));
    q.negated = !q.typed.empty() && q.typed[0] == '-';
    q.bare = q.negated ? q.typed.substr(1) : q.typed;
    return q;
}

// True when word is a non-empty leading part of keyword.
inline bool leading_part(std::string_view word, std::string_view keyword) {
    return !word.empty() && word.size() <= keyword.size() && keyword.substr(0, word.size()) == word;
}

// An on/off pair of qualifier words (INDEX and NOINDEX): true when q is either, with flag
// set as it says; a leading "-" reverses it. The on word is tried first, so an abbreviation
// both share means the on word.
inline bool switch_qualifier(const Qualifier& q, std::string_view on, std::string_view off, bool& flag) {
    if (leading_part(q.bare, on)) {
        flag = !q.negated;
        return true;
    }
    if (!leading_part(q.bare, off)) return false;
    flag = q.negated;
    return true;
}

// The name the last get_output_variable or get_output_text_variable parsed.
inline std::string parsed_name() {
    return std::string(getvariableerror.nameg.view().substr(0, static_cast<std::size_t>(getvariableerror.lng)));
}

// Reports a failure of the expression evaluator at `stage` (EXVALX, EXCALC...): the
// evaluator's message, then the expression and the part read up to the fault.
inline void report_evaluator(std::string_view routine, std::string_view stage) {
    error_message(routine, std::string(stage) + " expression evaluator return");
    rite(experr.errmes.trimmed());
    if (experr.errptr <= 0) return;
    rite(experr.expbuf.view().substr(0, static_cast<std::size_t>(std::max(experr.lexpbuf, 0))));
    rite(experr.errbuf.view().substr(0, static_cast<std::size_t>(experr.errptr)));
}

// Field 1 becomes the echo line (cut to the field width).
inline void set_echo_line(std::string_view text) {
    const std::string_view cut = text.substr(0, std::min<std::size_t>(text.size(), field_width));
    parseinputline.strings[0] = cut;
    parseinputline.lenst[0] = static_cast<int>(cut.size());
}

}  // namespace store_cmd
