// Replies, numeric settings and table cells shared by SET, GET and DISPLAY (see the header).
#include "graph/settings_dialogue.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "core/attributes.h"
#include "core/dashed_lines.h"
#include "core/hatching.h"
#include "core/pen.h"
#include "core/plot_units.h"
#include "core/sysutil.h"
#include "interp/numconv.h"
#include "interp/parsed_line.h"
#include "interp/parser.h"
#include "interp/prompting.h"
#include "interp/scripts.h"
#include "interp/settings.h"
#include "interp/startup.h"
#include "platform/format_edit.h"
#include "platform/int_conv.h"
#include "platform/recio.h"

namespace {

// Does nothing while the journal is off. The write status is ignored, so a failed journal write
// does not stop the command.
void to_journal(std::string_view text) {
    if (journal.journal) (void)recio::write_list_text(journal.ijrnl, text);
}

SettingsReply from_terminal(const std::string& prompt) {
    std::string answer;
    const bool got = read_reply(prompt, answer);
    // The prompt must have at least one character: substr(1) drops the leading blank and would
    // throw on an empty string. The line is journalled even when the read failed.
    to_journal(prompt.substr(1) + answer);
    // A failed read counts as an empty answer. TypedEmpty keeps both apart from the Empty that a
    // script or a use file gives.
    if (!got || lensig(answer) == 0) return {SettingsReply::TypedEmpty, {}};
    return {SettingsReply::Line, answer};
}

SettingsReply from_use_file(const std::string& prompt, bool journal_prompt) {
    std::string record;
    if (recio::read_record(plot_input_unit.iins, record, line_width) != recio::Read::Ok)
        return {SettingsReply::Failed, {}};
    // Trailing blanks are cut first, so that a record of nothing but blanks counts as Empty.
    record.resize(static_cast<std::size_t>(lensig(record)));
    to_journal(journal_prompt ? prompt.substr(1) + record : record);
    if (record.empty()) return {SettingsReply::Empty, {}};
    return {SettingsReply::Line, record};
}

SettingsReply from_script() {
    std::string line;
    if (read_exec_file(line) != 0) return {SettingsReply::Empty, {}};
    if (journal.journal_macro) to_journal("macro: " + line);
    if (lensig(line) == 0) {
        if (miscellaneous.echo) (void)recio::write_record(plot_output_unit.iouts, " ");
        return {SettingsReply::Empty, {}};
    }
    // The journal has the line as read, while the echo and the reply carry it as it stands after
    // this call. A failure here returns with nothing echoed.
    if (remake_input_line(line) != 0) return {SettingsReply::Failed, {}};
    if (miscellaneous.echo) (void)recio::write_record(plot_output_unit.iouts, " " + line);
    return {SettingsReply::Line, line};
}

// ---- the numeric settings ----

Miscellaneous& m() { return miscellaneous; }

double as_real4(float v) { return static_cast<double>(v); }
// Passes through float just as integer_setting does on the way in, so 16777217 reads as 16777216.
double as_integer(std::int32_t v) { return static_cast<double>(static_cast<float>(v)); }

// Percent of the window height held, plot units shown. A zero height is refused by SET
// before the store is reached, so the division below never meets it.
float percent_to_plot(float held, float height) { return held / 100.0f * height; }
// The inverse of percent_to_plot: in a window 20 units high, 0.5 is held as 2.5 percent, and 2.5 /
// 100 * 20 shows 0.5 again.
float plot_to_percent(double v, float height) { return static_cast<float>(v) * 100.0f / height; }

void reseed(std::int32_t seed) {
    // 0 leaves the generator alone; 1 would repeat the start-up sequence of srand(1).
    if (seed == 0) return;
    // A negative seed is converted to a large unsigned value, which srand accepts like any other.
    std::srand(static_cast<unsigned>(seed == 1 ? 0 : seed));
    (void)std::rand();
}

// Each row holds the keyword, a reader, a writer and a flag that is true for the forms working in
// plot units, which need a nonzero window height. CNTSEP and %CNTSEP share one member, as do the
// LABSIZ and LEGSIZ pairs, so setting one form changes the other. The array size must grow with
// the rows.
const std::array<NumericSetting, 24> numeric_settings{{
    {"CNTSEP", [](float h) { return as_real4(percent_to_plot(m().cntsep, h)); },
     [](double v, float h) { m().cntsep = plot_to_percent(v, h); }, true},
    {"%CNTSEP", [](float) { return as_real4(m().cntsep); }, [](double v, float) { m().cntsep = static_cast<float>(v); },
     false},
    {"LABSIZ", [](float h) { return as_real4(percent_to_plot(m().labsiz, h)); },
     [](double v, float h) { m().labsiz = plot_to_percent(v, h); }, true},
    {"%LABSIZ", [](float) { return as_real4(m().labsiz); }, [](double v, float) { m().labsiz = static_cast<float>(v); },
     false},
    {"LEGSIZ", [](float h) { return as_real4(percent_to_plot(m().legsiz, h)); },
     [](double v, float h) { m().legsiz = plot_to_percent(v, h); }, true},
    {"%LEGSIZ", [](float) { return as_real4(m().legsiz); }, [](double v, float) { m().legsiz = static_cast<float>(v); },
     false},
    {"ERRFILL", [](float) { return as_real4(m().errfill); },
     [](double v, float) { m().errfill = static_cast<float>(v); }, false},
    {"ARROWID", [](float) { return as_real4(m().arrowid); },
     [](double v, float) { m().arrowid = static_cast<float>(v); }, false},
    {"ARROLEN", [](float) { return as_real4(m().arrolen); },
     [](double v, float) { m().arrolen = static_cast<float>(v); }, false},
    {"ARROTYP", [](float) { return as_real4(m().arrotyp); },
     [](double v, float) { m().arrotyp = static_cast<float>(v); }, false},
    {"NHISTORY", [](float) { return as_integer(m().history_show); },
     [](double v, float) { m().history_show = integer_setting(v); }, false},
    {"SHOWHISTORY", [](float) { return as_integer(m().history_show); },
     [](double v, float) { m().history_show = integer_setting(v); }, false},
    {"MAXHISTORY", [](float) { return as_integer(m().history_max); },
     [](double v, float) { m().history_max = std::max(integer_setting(v), 1); }, false},
    {"WRAP", [](float) { return as_integer(m().history_wrap); },
     [](double v, float) { m().history_wrap = integer_setting(v) != 0 ? 1 : 0; }, false},
    {"FILL", [](float) { return as_integer(m().ipfill); }, [](double v, float) { m().ipfill = integer_setting(v); },
     false},
    {"SEED", [](float) { return as_integer(m().plseed); },
     [](double v, float) {
         // The value is stored even when it is 0, though reseed then leaves the generator alone.
         m().plseed = integer_setting(v);
         reseed(m().plseed);
     },
     false},
    {"TENSION", [](float) { return as_real4(static_cast<float>(m().sptens)); }, [](double v, float) { m().sptens = v; },
     false},
    {"SPEED", [](float) { return as_integer(m().ipspd); }, [](double v, float) { m().ipspd = integer_setting(v); },
     false},
    {"POSTRES", [](float) { return as_integer(m().postres); }, [](double v, float) { m().postres = integer_setting(v); },
     false},
    // rite cuts messages into pieces of width - 1: a width the terminal refuses is not kept.
    {"WIDTH", [](float) { return as_integer(m().iwidth); },
     [](double v, float) {
         const int width = integer_setting(v);
         if (term_width(width) == 0) m().iwidth = width;
     },
     false},
    {"XPREV", [](float) { return as_real4(plot_previous.xp); },
     [](double v, float) { plot_previous.xp = static_cast<float>(v); }, false},
    {"YPREV", [](float) { return as_real4(plot_previous.yp); },
     [](double v, float) { plot_previous.yp = static_cast<float>(v); }, false},
    {"NCURVES", [](float) { return as_integer(m().ncurves); }, [](double v, float) { m().ncurves = integer_setting(v); },
     false},
    {"EXPANDNAMES", [](float) { return (m().replace_name || m().replace_text_name) ? 1.0 : 0.0; },
     [](double v, float) { m().replace_name = m().replace_text_name = integer_setting(v) == 1; }, false},
}};

// Cuts to chars without rounding, then pads to width: "123.456" with chars 5 and width 9 gives
// "123.4" and four blanks.
std::string fitted(std::string text, std::size_t chars, std::size_t width) {
    if (text.size() > chars) text.resize(chars);
    text.resize(std::max(width, text.size()), ' ');
    return text;
}

}  // namespace

// True in just the case where fetch_settings_reply reads from the terminal; the two tests must be
// changed together.
bool at_terminal() { return miscellaneous.nunit <= 1 && !miscellaneous.batch_mode; }

SettingsReply fetch_settings_reply(const std::string& prompt, bool journal_prompt) {
    // Tested before batch mode, so a script run in batch still answers from its own lines.
    if (miscellaneous.nunit > 1) return from_script();
    if (miscellaneous.batch_mode) return from_use_file(prompt, journal_prompt);
    return from_terminal(prompt);
}

int split_reply(std::string reply, int kept, int room, bool comment_off) {
    ParseInputLine& p = parseinputline;
    // The limits reach the parser through parseinputline rather than as arguments, so they must be
    // set before the call. The comment switch is put back to false whatever the status, otherwise
    // later lines would be read with comments ignored.
    p.nfld_start = kept;
    p.nfld = room;
    comentc.ignore_coment = comment_off;
    const int status = parse_input_line(reply);
    comentc.ignore_coment = false;
    return status;
}

std::span<const NumericSetting> numeric_setting_table() { return numeric_settings; }

const NumericSetting* find_numeric_setting(std::string_view keyword) {
    // The match is exact, percent sign included. The pointer refers to the constant table and
    // stays valid; an unknown keyword gives nullptr.
    for (const NumericSetting& s : numeric_settings)
        if (s.keyword == keyword) return &s;
    return nullptr;
}

// The absolute value makes a window with its limits reversed count as positive. Equal limits give
// 0, which must be refused before a plot-unit setting is stored.
float window_height() { return std::fabs(getnam("YUWIND") - getnam("YLWIND")); }

// Rounding to float comes before the conversion to int, so 2.99999999 becomes 3 rather than 2.
int integer_setting(double v) { return saturated_int(static_cast<double>(static_cast<float>(v))); }

std::string autoscale_name(int iauto) {
    // The codes are those set_autoscale stores, with 4 to 6 the virtual forms of 1 to 3. An
    // unknown code gives an empty name.
    switch (iauto) {
    case 0: return "OFF";
    case -1: return "COMMENSURATE";
    case 1: return "ON";
    case 2: return "XAXIS";
    case 3: return "YAXIS";
    case 4: return "ON\\VIRTUAL";
    case 5: return "XAXIS\\VIRTUAL";
    case 6: return "YAXIS\\VIRTUAL";
    default: return "";
    }
}

std::string_view cursor_units_name(int crsrdout) {
    if (crsrdout == 0) return "GRAPH";
    if (crsrdout == 1) return "PERCENT";
    return "WORLD";
}

std::string number_cell(float v, std::size_t chars, std::size_t width) { return fitted(real4_to_char(v), chars, width); }

std::string pattern_number(int n, std::size_t digits, std::size_t width) {
    return fitted(recio::edit::write_integer(n, static_cast<int>(digits), -1, false), width, width);
}

std::string hatch_spacing_columns(int n) {
    std::array<float, 10> space{};
    int count = 0;
    float angle = 0.0f;
    hatch_get(n, space.data(), count, angle);
    std::string text;
    // Always 60 characters, ten columns of 6: unused spacings are filled with blanks, so the angle
    // that show_hatch_table adds stays in its column.
    for (int i = 0; i < 10; ++i)
        text += i < count ? number_cell(space[static_cast<std::size_t>(i)], 5, 5) + " " : std::string(6, ' ');
    return text;
}

std::string dash_length_columns(int n) {
    float a = 0.0f, b = 0.0f, c = 0.0f;
    // The minus sign asks dlineset to fill a, b and c instead of storing them. n must be at least
    // 1, since 0 has no negative form.
    dlineset(-n, a, b, c);
    return number_cell(a, 5, 5) + " " + number_cell(b, 5, 5) + " " + number_cell(c, 5, 5) + " ";
}
