// SET: changes one program setting or graph attribute, asking for a missing value (at the
// terminal, from the USE file or from the script's next line), or, typed alone, runs a
// loop of name/value pairs. Keywords with machinery of their own are in set_keywords.cpp.
// Called by the dispatcher's SET front end.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/attributes.h"
#include "core/sysutil.h"
#include "graph/graph_commands.h"
#include "graph/replot_store.h"
#include "graph/scalers.h"
#include "graph/set_keywords.h"
#include "graph/settings_dialogue.h"
#include "interp/commands_support.h"
#include "interp/dispatch.h"
#include "interp/messages.h"
#include "interp/numconv.h"
#include "interp/parsed_line.h"
#include "interp/settings.h"
#include "store/fetch.h"
#include "store/temp_space.h"

namespace {

constexpr std::string_view routine = "SET";
constexpr float unknown_attribute = 9.99e-37f;

// SET's temporary arrays are freed and the comment character is in force on every return.
struct SetGuard {
    SetGuard() = default;
    SetGuard(const SetGuard&) = delete;
    SetGuard& operator=(const SetGuard&) = delete;
    ~SetGuard() {
        comentc.ignore_coment = false;
        delete_temp_space();
    }
};

enum class KeywordKind { Numeric, Own, Version, VersionDate, Attribute };

// The REPLOT store's default entry follows six attributes, so that clearing the store
// brings back the user's choice.
void update_replot_default(const std::string& name, float v) {
    ReplotCommon& r = replot_common;
    if (name == "MASK") r.mask[0] = v;
    if (name == "PMODE") r.pmode[0] = v;
    if (name == "LINTYP") r.lintyp[0] = v;
    if (name == "LINTHK") r.linthk[0] = v;
    if (name == "HISTYP") r.histyp[0] = v;
    if (name == "COLOR" || name == "COLOUR") {
        miscellaneous.colour = v;
        r.colrs[0] = miscellaneous.colour;
    }
}

// Field 4 when field 3 is "=", else field 3 (0-based 3 or 2). A field beyond the line is
// made empty, so that the fetch asks for it.
int numeric_value_field() {
    ParseInputLine& p = parseinputline;
    const int f = dispcmd::field_type(2) == field_equal ? 3 : 2;
    if (f >= p.nfld) {
        p.itype[static_cast<std::size_t>(f)] = field_empty;
        p.lenst[static_cast<std::size_t>(f)] = 0;
    }
    return f;
}

// The axis limits as last typed to SET, in 8-byte reals: XMIN, XMAX, YMIN, YMAX.
std::array<double, 4> typed_limits{};
constexpr std::array<std::string_view, 4> limit_names{"XMIN", "XMAX", "YMIN", "YMAX"};

// A limit that with its partner makes no axis (set apart as typed but onto the same 4-byte
// real, or beyond the 4-byte range, or too far from it for one) leaves the next plot to scale
// from the data: said, as SCALES says it. The partner is taken as typed while what is kept
// still is that value.
void warn_unusable_limit(const std::string& keyword, double v) {
    const auto it = std::find(limit_names.begin(), limit_names.end(), keyword);
    if (it == limit_names.end()) return;
    const auto i = static_cast<std::size_t>(it - limit_names.begin());
    typed_limits[i] = v;
    const std::size_t other = i ^ 1U;
    const float kept = getnam(limit_names[other]);
    const double partner = static_cast<float>(typed_limits[other]) == kept ? typed_limits[other] : double{kept};
    const bool low = i % 2 == 0;
    warn_unusable_limits(routine, i < 2 ? "x" : "y", low ? v : partner, low ? partner : v);
}

// Stores a numeric keyword or attribute. 0 when SET ends normally, 1 after an error.
int set_number(const std::string& keyword, const std::string& typed, const NumericSetting* setting, bool in_loop) {
    ParseInputLine& p = parseinputline;
    const int f = numeric_value_field();
    const auto k = static_cast<std::size_t>(f);
    std::string value_text = p.itype[k] == field_empty ? std::string() : dispcmd::typed_field(f);
    bool given = false;
    if (get_scalar(p.strings[k], p.lenst[k], p.reals[k], p.itype[k], routine, typed, given, false, 0.0) != 0) return 0;
    if (value_text.empty()) value_text = dispcmd::typed_field(f);
    const double v = p.reals[k];
    if (setting != nullptr) {
        const float height = window_height();
        if (setting->window_relative && height == 0.0f) {
            warning_message(routine, "window height = 0");
            return 0;
        }
        setting->store(v, height);
    } else {
        if (setnam(keyword, static_cast<float>(v)) != 0) {
            warning_message(routine, "SETNAM (VEXEL) error return");
            return 0;
        }
        update_replot_default(keyword, static_cast<float>(v));
        warn_unusable_limit(keyword, v);
    }
    write_stack_line((in_loop ? "" : "SET ") + keyword + " " + value_text);
    return 0;
}

// The prompt for a missing value (and, for the own keywords, the lines shown before it).
std::string value_prompt(KeywordKind kind, const std::string& keyword, const NumericSetting* setting) {
    if (kind == KeywordKind::Own) return own_prompt(keyword);
    const float current = setting != nullptr ? static_cast<float>(setting->value(window_height())) : getnam(keyword);
    return " " + keyword + ": current value = " + real4_to_char(current) + ", new value >> ";
}

// Step 4 of SET: asks until the line has a value field. 0 with the line complete, 1 when SET
// ends here; status is then SET's result.
int complete_line(KeywordKind kind, const std::string& keyword, const NumericSetting* setting, int& status) {
    while (parseinputline.nfld < 3) {
        const SettingsReply reply = fetch_settings_reply(value_prompt(kind, keyword, setting), false);
        if (reply.kind == SettingsReply::Line) {
            (void)split_reply(reply.text, 2, 6, keyword == "COMMENT");
            continue;
        }
        status = reply.kind == SettingsReply::Empty ? 0 : 1;
        if (reply.kind == SettingsReply::Empty) write_stack_line("");
        return 1;
    }
    return 0;
}

// After "=" the scanner takes the rest of the line as field 4, the blanks that follow the
// "=" included; they are no part of the value. The keywords that read fields 3 on as they
// stand keep their fields.
void strip_moved_value(const std::string& keyword) {
    if (keyword == "HATCH" || keyword == "LINES" || keyword == "PCHAR" || keyword == "PNG") return;
    ParseInputLine& p = parseinputline;
    if (dispcmd::field_type(2) != field_equal || p.nfld < 4) return;
    const std::size_t length = static_cast<std::size_t>(std::clamp(p.lenst[3], 0, field_width));
    const std::string_view value = p.strings[3].view().substr(0, length);
    const std::size_t first = value.find_first_not_of(" \t");
    if (first == 0) return;
    const std::string kept(first == std::string_view::npos ? std::string_view() : value.substr(first));
    p.strings[3] = kept;
    p.lenst[3] = static_cast<int>(kept.size());
    if (kept.empty()) p.itype[3] = field_empty;
}

KeywordKind classify(const std::string& keyword, const NumericSetting*& setting) {
    setting = find_numeric_setting(keyword);
    if (setting != nullptr) return KeywordKind::Numeric;
    if (has_own_handling(keyword)) return KeywordKind::Own;
    if (keyword == shown_only_keywords[0]) return KeywordKind::Version;
    if (keyword == shown_only_keywords[1]) return KeywordKind::VersionDate;
    return KeywordKind::Attribute;
}

// One name and its value (steps 3 to 7). 0 when SET ends normally or its name loop goes
// on, 1 for SET's failure.
int set_one(bool in_loop, bool& png_changed) {
    if (dispcmd::field_type(1) != field_text) {
        error_message(routine, "expecting keyword parameter");
        return 1;
    }
    const std::string typed = dispcmd::typed_field(1);
    const std::string keyword = upper_case(typed);
    const NumericSetting* setting = nullptr;
    const KeywordKind kind = classify(keyword, setting);
    if (kind == KeywordKind::Attribute && getnam(keyword) == unknown_attribute) {
        const std::string text = keyword + " is an unknown keyword";
        if (at_terminal()) {
            warning_message(routine, text);
            return 0;
        }
        error_message(routine, text);
        return 1;
    }
    const bool shown_only = kind == KeywordKind::Version || kind == KeywordKind::VersionDate;
    if (shown_only && parseinputline.nfld < 3 && at_terminal()) {
        if (kind == KeywordKind::Version) rite("program version number: " + std::string(miscellaneous.version.view()));
        else rite("program version date: " + std::string(miscellaneous.version_date.view()));
        write_stack_line("");
        return 0;
    }
    int status = 0;
    if (complete_line(kind, keyword, setting, status) != 0) return status;
    strip_moved_value(keyword);
    if (kind == KeywordKind::Own) {
        SetRequest request{keyword, in_loop, &png_changed};
        return set_own_keyword(request);
    }
    return set_number(keyword, typed, setting, in_loop);
}

bool names_comment(const std::string& reply) {
    const std::size_t start = reply.find_first_not_of(' ');
    if (start == std::string::npos) return false;
    const std::size_t end = reply.find_first_of(" ,", start);
    return upper_case(reply.substr(start, end == std::string::npos ? std::string::npos : end - start)) == "COMMENT";
}

// SET typed alone: name/value pairs until an empty answer.
int name_loop(bool& png_changed) {
    for (;;) {
        const SettingsReply reply = fetch_settings_reply(" name { value(s) } >> ", true);
        if (reply.kind == SettingsReply::TypedEmpty || reply.kind == SettingsReply::Failed) return 1;
        if (reply.kind == SettingsReply::Empty) {
            write_stack_line("");
            return 0;
        }
        if (split_reply(reply.text, 1, 5, names_comment(reply.text)) != 0) continue;
        if (parseinputline.nfld < 2) {
            write_stack_line("");
            return 0;
        }
        if (set_one(true, png_changed) != 0) return 1;
    }
}

}  // namespace

int orvanda_set(bool& png_size_changed) {
    png_size_changed = false;
    const SetGuard guard;
    if (parseinputline.nfld <= 1) {
        write_stack_line("SET");
        return name_loop(png_size_changed);
    }
    return set_one(false, png_size_changed);
}
