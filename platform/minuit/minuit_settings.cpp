// The minimiser's SET and SHOW keywords beyond the minimisation's own (the page, warnings,
// title, random seed, input and output, debug options), what each SHOW prints, the warnings
// held back by SET NOWARNINGS, the command files of SET INPUT and the HELP list. Called by the
// command loop (minuit_commands.cpp) and the printout (minuit_print.cpp).
#include "platform/minuit/minuit_internal.h"

#include "platform/int_conv.h"
#include "platform/recio.h"

#include <algorithm>
#include <cctype>
#include <limits>

namespace minuit {

namespace {

// SET INPUT reads at most this many lines from a file, and files within files this deep.
constexpr std::size_t max_input_lines = 100000;
constexpr std::size_t max_input_depth = 10;
// SET NOWARNINGS keeps this many of the latest warnings to list.
constexpr std::size_t max_held = 10;

// Every SET and SHOW keyword in the classic library's order, with what its list of them
// says (the debug options are not in it).
constexpr SettingWord setting_words[] = {
    {"FCN", Setting::Fcn, "FCN value"},
    {"PARAMETERS", Setting::Parameters, "PARameters"},
    {"LIMITS", Setting::Limits, "LIMits"},
    {"COVARIANCE", Setting::Covariance, "COVariance"},
    {"CORRELATIONS", Setting::Correlations, "CORrelatio"},
    {"PRINTOUT", Setting::Printout, "PRInt levl"},
    {"NOGRADIENT", Setting::Nogradient, "NOGradient"},
    {"GRADIENT", Setting::Gradient, "GRAdient"},
    {"ERRORDEF", Setting::Errordef, "ERRor def"},
    {"INPUT", Setting::Input, "INPut file"},
    {"WIDTH", Setting::Width, "WIDth page"},
    {"LINES", Setting::Lines, "LINes page"},
    {"NOWARNINGS", Setting::Nowarnings, "NOWarnings"},
    {"WARNINGS", Setting::Warnings, "WARnings"},
    {"RANDOM", Setting::Random, "RANdom gen"},
    {"TITLE", Setting::Title, "TITle"},
    {"STRATEGY", Setting::Strategy, "STRategy"},
    {"EIGENVALUES", Setting::Eigenvalues, "EIGenvalue"},
    {"PAGE", Setting::Page, "PAGe throw"},
    {"MINOS", Setting::Minos, "MINos errs"},
    {"EPSMACHINE", Setting::Eps, "EPSmachine"},
    {"OUTPUTFILE", Setting::Output, "OUTputfile"},
    {"BATCH", Setting::Batch, "BATch"},
    {"INTERACTIVE", Setting::Interactive, "INTeractiv"},
    {"VERSION", Setting::Version, "VERsion"},
    {"NODEBUG", Setting::Nodebug, ""},
    {"DEBUG", Setting::Debug, ""},
    {"SHOW", Setting::Show, ""},
    {"SET", Setting::Set, ""},
};

std::string padded(std::string_view text, std::size_t w) {
    std::string s(text.substr(0, w));
    s.resize(w, ' ');
    return s;
}

// A file name as the input lines print it: in a field of 64 characters, a longer one whole.
std::string file_name_field(const std::string& name) { return padded(name, std::max<std::size_t>(name.size(), 64)); }

// ---- SHOW

void show_print_levels() {
    constexpr std::string_view levels[] = {
        "NO OUTPUT EXCEPT FROM \"SHOW\"  ", "REDUCED OUTPUT                ", "NORMAL OUTPUT                 ",
        "EXTRA OUTPUT FOR PROBLEM CASES", "MAXIMUM OUTPUT                ",
    };
    write(" ALLOWED PRINT LEVELS ARE:");
    for (int level = -1; level <= 3; ++level)
        write(std::string(26, ' ') + integer_field(level, 3) + ": " + std::string(levels[level + 1]));
    write("");
    // Showing the level puts it within the levels there are.
    const int now = minuit_state.printout = std::clamp(minuit_state.printout, -1, 3);
    write(" CURRENT PRINTOUT LEVEL IS" + integer_field(now, 3) + ": " +
          std::string(levels[now + 1]));
}

// The unit and name of the input being read: the innermost SET INPUT file, or the primary
// input.
int reading_unit() {
    const MinuitPage& page = minuit_state.page;
    return page.reading.empty() ? page.dialogue.input_unit : page.units[page.reading.back()].unit;
}

std::string reading_name() {
    const MinuitPage& page = minuit_state.page;
    if (!page.reading.empty()) return page.units[page.reading.back()].name;
    return page.dialogue.input_name.empty() ? std::string("(standard input)") : page.dialogue.input_name;
}

std::string input_mode() {
    const MinuitPage& page = minuit_state.page;
    if (page.mode != MinuitPage::Mode::Unset) return page.mode == MinuitPage::Mode::Batch ? "BATCH MODE      " : "INTERACTIVE MODE";
    const bool batch = !page.reading.empty() || !page.dialogue.interactive;
    return batch ? "BATCH MODE      " : "INTERACTIVE MODE";
}

void show_input() {
    write(" INPUT NOW BEING READ IN " + input_mode() + " FROM UNIT NO." + integer_field(reading_unit(), 3));
    const std::string name = reading_name();
    write(" FILENAME: " + file_name_field(name));
}

// Back from a SET INPUT file to the input before it (the file stays open where it stopped).
void back_to_previous_input() {
    MinuitPage& page = minuit_state.page;
    if (!page.reading.empty()) page.reading.pop_back();
    say(0, " INPUT WILL NOW BE READ IN " + input_mode() + " FROM UNIT NO." + integer_field(reading_unit(), 3));
    const std::string name = reading_name();
    say(0, " FILENAME: " + file_name_field(name));
}

// SET PAGE and SHOW PAGE, at every printout level.
void show_page() {
    const int throw_control = minuit_state.page.page_throw;
    write(" PAGE THROW CARRIAGE CONTROL =" + integer_field(throw_control, 3));
    if (throw_control == 0) write(" NO PAGE THROWS IN MINUIT OUTPUT");
}

bool end_of_file_mark(std::string_view line) {
    return line.size() >= 4 && upper_word(line.substr(0, 4)) == "*EOF";
}

// Each debug option, on or off, with what it would report (this minimiser reports none of it).
void show_debug() {
    constexpr std::string_view options[] = {
        "EVERY UNUSUAL CONDITION", "LINE SEARCHES", "FIRST DERIVATIVES", "SECOND DERIVATIVES",
        "ERROR MATRIX UPDATES", "DERIVATIVE STEP SIZES", "CONTOUR POINT SEARCHES",
    };
    const std::vector<int>& debug = minuit_state.page.debug;
    for (int d = 0; d <= 6; ++d) {
        const bool on = std::find(debug.begin(), debug.end(), d) != debug.end();
        write("          DEBUG OPTION" + integer_field(d, 3) + (on ? " IS ON  :" : " IS OFF :") +
              std::string(options[d]));
    }
}

// Before the function's value is known (no command has called it at this point yet), SHOW
// FCN, PARAMETERS and LIMITS call it once; its status counts the call.
void fmin_for_show() {
    MinuitState& st = minuit_state;
    if (st.fmin_known || st.npar == 0) return;
    ensure_fmin();
    if (st.last_calls != calls_never_set) ++st.last_calls;
}

// A side counts as found as MINOS counts it: a negative error below 0 (at a limit too, whose
// marker is negative), a positive one above 0 (not at a limit).
bool any_minos_error() {
    for (const MinuitParameter& p : minuit_state.par)
        if (p.defined && (p.minos_plus > 0.0 || p.minos_minus < 0.0 || p.minus_at_limit)) return true;
    return false;
}

// ---- SET

// SET GRADIENT's check: the function's own derivatives (never computed here) beside ours,
// and why they are not taken (refus, obsol2).
void check_gradient() {
    MinuitState& st = minuit_state;
    if (st.npar == 0) return;
    const int calls_before = st.total_calls;
    // The function at a new start point is taken first, as every command needing it does.
    ensure_fmin();
    const double f = call_fcn(current_point(), 2);
    const Subspace s = free_subspace();
    const Derivatives d = measured_derivatives(s, f);
    if (st.last_calls != calls_never_set) st.last_calls += st.total_calls - calls_before;
    write("");
    write(" CHECK OF GRADIENT CALCULATION IN FCN");
    write("            PARAMETER      G(IN FCN)   G(MINUIT)  DG(MINUIT)   AGREEMENT");
    for (std::size_t i = 0; i < s.index.size(); ++i) {
        // The rounding error of the two values a central difference takes.
        const double step = std::abs(d.step[i]);
        const double spread = step > 0.0 ? 2.0 * st.eps * (std::abs(f) + st.up) / step : 0.0;
        write(integer_field(s.index[i] + 1, 12) + "  " + parameter(s.index[i]).name + real_field(0.0, 'E', 12, 4) +
              real_field(d.first[i], 'E', 12, 4) + real_field(spread, 'E', 12, 4) + "    NONE");
    }
    write("  AGREEMENT=NONE  MEANS FCN DID NOT CALCULATE THE DERIVATIVE");
    write("");
    write(" MINUIT DOES NOT ACCEPT DERIVATIVE CALCULATIONS BY FCN");
    write(" TO FORCE ACCEPTANCE, ENTER \"SET GRAD    1\"");
    write("");
}

// The first number, its fraction dropped, within [low, high] into value; false after a refusal (value
// unchanged).
bool one_count(std::span<const std::string> args, int low, int high, int& value) {
    int v = 0;
    if (args.size() < 2 || !to_whole(args[1], v) || v < low || v > high) {
        (void)refuse("expected: SET " + upper_word(args[0]) + " n, n from " + std::to_string(low) + " to " +
                     std::to_string(high));
        return false;
    }
    value = v;
    return true;
}

// Reads file name whole as a new input unit; false when it cannot be opened or read.
bool open_input_file(int unit, const std::string& name) {
    MinuitPage& page = minuit_state.page;
    const int u = recio::find_unit();
    if (u < 0 || recio::open_unit(u, name, recio::Status::Input, recio::Form::Formatted) != 0) return false;
    MinuitPage::InputFile file;
    file.unit = unit;
    file.name = name;
    std::string record;
    recio::Read got = recio::Read::Ok;
    while (file.lines.size() < max_input_lines && (got = recio::read_record(u, record, 1024)) == recio::Read::Ok)
        file.lines.push_back(record);
    recio::close_unit(u);
    if (got == recio::Read::Error || file.lines.size() >= max_input_lines) return false;
    page.units.push_back(std::move(file));
    return true;
}

// The unit a file named without one is read on: the first from 31 that no file has.
int free_input_unit() {
    const MinuitPage& page = minuit_state.page;
    int unit = 31;
    while (std::any_of(page.units.begin(), page.units.end(), [unit](const MinuitPage::InputFile& f) { return f.unit == unit; }))
        ++unit;
    return unit;
}

}  // namespace

// SET INPUT, read from the line by columns: the command word ends at the first blank or
// comma from column 8, then come the unit and the file name (the rest of the line, blanks
// inside kept). REW glued to the command word (SET INPUTREW 17) reads the unit again from
// its top. Unit 0 (or none) goes back to the input before; a unit already open is read on
// from where it stopped, a new one is opened on the file named (a file named alone, on a
// unit of its own). Where the classic reader
// would end all input (a unit that is not a number, no file or one it cannot open, files
// stacked too deep) the line is refused and the input goes on.
bool set_title_line(std::string_view text) {
    const std::size_t lead = text.find_first_not_of(' ');
    if (lead == std::string_view::npos || text.size() < lead + 7) return false;
    // The reader puts letters in capitals only within the line's first 20 columns.
    std::string word(text.substr(lead, 7));
    for (std::size_t i = 0; i < word.size() && lead + i < 20; ++i)
        word[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[i])));
    return word == "SET TIT";
}

int set_input_blanks(std::string_view text) {
    const std::size_t lead = text.find_first_not_of(' ');
    if (lead == std::string_view::npos || text.size() < lead + 7 || upper_word(text.substr(lead, 7)) != "SET INP") return -1;
    return static_cast<int>(std::min<std::size_t>(lead, 80));
}

bool set_input_line(std::string_view text) {
    MinuitPage& page = minuit_state.page;
    const std::string line(text.substr(0, std::min<std::size_t>(text.size(), 80)));
    const auto separator = [&](std::size_t i) { return line[i] == ' ' || line[i] == ',' || line[i] == '\t'; };
    std::size_t i = std::min<std::size_t>(7, line.size());
    while (i < line.size() && !separator(i)) ++i;
    while (i < line.size() && separator(i)) ++i;
    const std::size_t unit_at = i;
    while (i < line.size() && !separator(i)) ++i;
    const std::string field = line.substr(unit_at, i - unit_at);
    while (i < line.size() && separator(i)) ++i;
    std::string name = line.substr(i);
    name.erase(name.find_last_not_of(" \t") + 1);
    const bool rewind = unit_at > 5 && upper_word(line.substr(5, unit_at - 5)).find("REW") != std::string::npos;
    int unit = 0;
    if (!field.empty() && name.empty() && !to_whole(field, unit)) {
        // A file named alone is read on a unit of its own.
        name = field;
        unit = free_input_unit();
    } else if (!field.empty()) {
        write(" UNIT NO. :" + padded(field, std::max<std::size_t>(field.size(), 10)));
        if (!to_whole(field, unit)) {
            write(" CANNOT READ FOLLOWING AS INTEGER:" + field);
            return true;
        }
    }
    if (!name.empty()) write(" FILE NAME IS:" + file_name_field(name));
    if (unit == 0 || unit == page.dialogue.input_unit) {
        if (page.reading.empty()) {
            std::string typed = line;
            typed.erase(typed.find_last_not_of(" \t") + 1);
            write(" COMMAND IGNORED:" + typed);
            write(" ALREADY READING FROM PRIMARY INPUT");
            return true;
        }
        if (unit != 0) page.reading.erase(page.reading.begin() + 1, page.reading.end());
        back_to_previous_input();
        return true;
    }
    if (page.reading.size() >= max_input_depth) {
        write(" INPUT FILE STACK SIZE EXCEEDED.");
        return true;
    }
    auto open = std::find_if(page.units.begin(), page.units.end(),
                             [unit](const MinuitPage::InputFile& f) { return f.unit == unit; });
    if (open != page.units.end()) {
        if (!name.empty()) {
            write(" UNIT" + integer_field(unit, 3) + " ALREADY OPENED WITH NAME:" + file_name_field(open->name));
            write(std::string(17, ' ') + "NEW NAME IGNORED:" + file_name_field(name));
        }
    } else {
        write(" UNIT" + integer_field(unit, 3) + " IS NOT OPENED.");
        if (name.empty()) {
            write(" NO FILE NAME GIVEN IN COMMAND.");
            return true;
        }
        if (!open_input_file(unit, name)) {
            write(" SYSTEM IS UNABLE TO OPEN FILE:" + name);
            return true;
        }
        write(" FILE OPENED SUCCESSFULLY.");
        open = page.units.end() - 1;
    }
    if (rewind) open->next = 0;
    // A unit already read to its end ends all command input at once (round9 longin4: the
    // same file a second time on the same unit).
    if (open->next >= open->lines.size()) return false;
    const auto index = static_cast<std::size_t>(open - page.units.begin());
    if (page.reading.empty() || page.reading.back() != index) page.reading.push_back(index);
    return true;
}

namespace {

}  // namespace

std::string upper_word(std::string_view text) {
    std::string s(text);
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool same_three_letters(std::string_view typed, std::string_view keyword) {
    return typed.size() >= 3 && keyword.size() >= 3 && upper_word(typed.substr(0, 3)) == keyword.substr(0, 3);
}

const SettingWord* find_setting(std::string_view command) {
    const std::string window = upper_word(command.substr(std::min<std::size_t>(3, command.size()), 7));
    for (const SettingWord& w : setting_words)
        if (window.find(w.name.substr(0, 3)) != std::string::npos) return &w;
    return nullptr;
}

void unknown_setting(std::string_view command) {
    write(" THE COMMAND:" + padded(command, 10) + " IS UNKNOWN.");
    write("");
    setting_forms(command.starts_with("SHO"));
}

void setting_forms(bool show) {
    // The command in full, however it was typed (SHO XYZ).
    const std::string_view form = show ? "SHOW" : "SET ";
    write(" THE FORMAT OF THE " + std::string(form) + " COMMAND IS:");
    write("");
    write(" " + std::string(form) + " xxx    [numerical arguments if any]");
    write("");
    write(" WHERE xxx MAY BE ONE OF THE FOLLOWING:");
    std::string row;
    int in_row = 0;
    for (const SettingWord& w : setting_words) {
        if (w.listed.empty()) continue;
        row += (in_row == 0 ? std::string(9, ' ') : std::string(2, ' ')) + padded(w.listed, 10);
        if (++in_row == 6) {
            write(row);
            row.clear();
            in_row = 0;
        }
    }
    if (in_row > 0) write(row);
}

std::string strategy_line() {
    constexpr std::string_view aims[] = {
        "MINIMIZE THE NUMBER OF CALLS TO FUNCTION",
        "TRY TO BALANCE SPEED AGAINST RELIABILITY",
        "MAKE SURE MINIMUM TRUE, ERRORS CORRECT  ",
    };
    const int s = minuit_state.strategy;
    return " NOW USING STRATEGY" + integer_field(s, 3) + ": " + std::string(aims[std::clamp(s, 0, 2)]);
}

namespace {

// With no parameter defined (after CLEAR) the status block and the table are one line.
bool say_no_parameters() {
    const MinuitState& st = minuit_state;
    for (int k = 0; k < st.npar; ++k)
        if (st.par[static_cast<std::size_t>(k)].defined) return false;
    write(" THERE ARE CURRENTLY NO PARAMETERS DEFINED");
    return true;
}

}  // namespace

void show_setting(Setting what) {
    MinuitState& st = minuit_state;
    const MinuitPage& page = st.page;
    if ((what == Setting::Fcn || what == Setting::Parameters || what == Setting::Limits) && say_no_parameters()) return;
    switch (what) {
        case Setting::Fcn:
            fmin_for_show();
            print_last_status();
            break;
        case Setting::Parameters:
            fmin_for_show();
            print_last_status();
            print_parameters(0);
            break;
        case Setting::Limits:
            fmin_for_show();
            print_last_status();
            print_parameters(6);
            break;
        case Setting::Covariance: print_matrices(); break;
        case Setting::Correlations: print_correlations(); break;
        case Setting::Printout: show_print_levels(); break;
        case Setting::Nogradient:
        case Setting::Gradient: write(" NOGRAD IS SET.  DERIVATIVES NOT COMPUTED IN FCN."); break;
        case Setting::Errordef: write(" ERRORS CORRESPOND TO FUNCTION CHANGE OF" + real_field(st.up, 'G', 13, 5)); break;
        case Setting::Input:
        case Setting::Batch:
        case Setting::Interactive: show_input(); break;
        case Setting::Width: write("          PAGE WIDTH IS SET TO" + integer_field(page.width, 4) + " COLUMNS"); break;
        case Setting::Lines: write("          PAGE LENGTH IS SET TO" + integer_field(page.length, 4) + " LINES"); break;
        case Setting::Nowarnings:
        case Setting::Warnings:
            write(std::string(" MINUIT WARNING MESSAGES ARE ") + (page.warnings ? "REPORTED  " : "SUPPRESSED"));
            if (!page.warnings) list_held_warnings();
            break;
        case Setting::Random:
            write(" MINUIT RNDM SEED IS CURRENTLY=" + integer_field(saturated_narrow<int>(st.random_state), 10));
            write("");
            break;
        case Setting::Title: write(" TITLE OF CURRENT TASK IS:" + padded(page.title, 50)); break;
        case Setting::Strategy:
            write(" ALLOWED STRATEGIES ARE:");
            for (int s = 0; s <= 2; ++s) {
                const int now = st.strategy;
                st.strategy = s;
                write(std::string(19, ' ') + strategy_line().substr(19));
                st.strategy = now;
            }
            write("");
            write(strategy_line());
            write("");
            break;
        case Setting::Eigenvalues: print_eigenvalues(); break;
        case Setting::Page: show_page(); break;
        case Setting::Minos:
            if (!any_minos_error()) {
                write("       THERE ARE NO MINOS ERRORS CURRENTLY VALID.");
                break;
            }
            print_task_title();
            print_last_status();
            print_parameters(2);
            break;
        case Setting::Eps: write(" FLOATING-POINT NUMBERS ASSUMED ACCURATE TO" + real_field(st.eps, 'E', 12, 3)); break;
        case Setting::Output: write("  MINUIT PRIMARY OUTPUT TO UNIT" + integer_field(page.dialogue.output_unit, 4)); break;
        // The release whose commands and printout the minimiser follows.
        case Setting::Version: write(" THIS IS MINUIT VERSION:96.03 "); break;
        case Setting::Nodebug:
        case Setting::Debug: show_debug(); break;
        // Named by SHOW SHOW and SHOW SET, which list the keywords instead.
        case Setting::Show:
        case Setting::Set: break;
    }
}

int set_setting(Setting what, std::span<const std::string> args) {
    MinuitState& st = minuit_state;
    MinuitPage& page = st.page;
    const std::string keyword = upper_word(args[0]);
    switch (what) {
        case Setting::Nogradient: return 0;
        case Setting::Gradient: {
            int forced = 0;
            if (args.size() >= 2 && !to_whole(args[1], forced)) return refuse("expected: SET GRADIENT [n]");
            // The function never computes derivatives: taking its zeros would be wrong.
            if (forced > 0) return refuse("THE FUNCTION COMPUTES NO DERIVATIVES: NOGRAD REMAINS SET.");
            check_gradient();
            return 0;
        }
        // Only a mistyped form reaches here: the reader takes SET INPUT lines itself.
        case Setting::Input: write(" ABOVE COMMAND IS ILLEGAL.   IGNORED"); return 0;
        // WIDTH at least 50 (and, here, at most 9999, what its line shows); LINES as given.
        case Setting::Width:
        case Setting::Lines: {
            int v = 0;
            if (args.size() >= 2 && !to_whole(args[1], v)) return refuse("expected: SET " + keyword + " n");
            if (what == Setting::Width) page.width = std::clamp(v, 50, 9999);
            else page.length = v;
            return 0;
        }
        case Setting::Nowarnings:
            page.warnings = false;
            return 0;
        case Setting::Warnings:
            page.warnings = true;
            list_held_warnings();
            return 0;
        case Setting::Random: {
            int v = 0;
            if (!one_count(args, 1, 2147483562, v)) return 0;
            st.random_state = static_cast<std::uint64_t>(v);
            say(1, " MINUIT RANDOM NUMBER SEED SET TO " + integer_field(v, 10));
            return 0;
        }
        // Only a mistyped form reaches here: the reader takes SET TITLE lines itself.
        case Setting::Title: write(" ABOVE COMMAND IS ILLEGAL.   IGNORED"); return 0;
        // Any whole number: the carriage control before a plot's heading, in one column (a star
        // when it needs more).
        case Setting::Page: {
            int v = 0;
            if (args.size() >= 2 && !to_whole(args[1], v)) return refuse("expected: SET PAGE n");
            page.page_throw = v;
            show_page();
            return 0;
        }
        case Setting::Eps: {
            // A value outside (0, 0.1) keeps the one in force; either way the steps' relative
            // size becomes its square root (twice that before any SET EPS) (epsx).
            double eps = 0.0;
            if (args.size() >= 2 && !to_number(args[1], eps)) return refuse("expected: SET EPSMACHINE accuracy");
            if (eps > 0.0 && eps < 0.1) st.eps = eps;
            st.root_eps = std::sqrt(st.eps);
            write( " FLOATING-POINT NUMBERS ASSUMED ACCURATE TO" + real_field(st.eps, 'E', 12, 3));
            return 0;
        }
        case Setting::Batch:
        case Setting::Interactive:
            page.mode = what == Setting::Batch ? MinuitPage::Mode::Batch : MinuitPage::Mode::Interactive;
            if (st.printout >= 0) show_input();
            return 0;
        case Setting::Debug:
        case Setting::Nodebug: {
            std::vector<int> options;
            // One option, the first number (a negative one every option).
            for (std::size_t i = 1; i < std::min<std::size_t>(args.size(), 2); ++i) {
                int d = 0;
                if (!to_whole(args[i], d)) return refuse("expected: SET " + keyword + " [n]");
                if (d > 6) {
                    write(" UNKNOWN DEBUG OPTION" + integer_field(d, 6) + " REQUESTED. IGNORED");
                    continue;
                }
                // A negative option is every one.
                if (d < 0)
                    for (int all = 0; all <= 6; ++all) options.push_back(all);
                else
                    options.push_back(d);
            }
            std::vector<int>& debug = page.debug;
            // No option named is option 0.
            if (args.size() <= 1) options.push_back(0);
            if (what == Setting::Nodebug) {
                for (const int d : options) std::erase(debug, d);
            } else {
                // Any option on turns option 0 on too.
                if (!options.empty()) options.push_back(0);
                for (const int d : options)
                    if (std::find(debug.begin(), debug.end(), d) == debug.end()) debug.push_back(d);
                std::sort(debug.begin(), debug.end());
            }
            return 0;
        }
        // The printout stays where the MINUIT command sent it: only its own unit is taken.
        case Setting::Output: {
            int v = 0;
            if (args.size() >= 2 && !to_whole(args[1], v)) return refuse("expected: SET OUTPUTFILE unit");
            if (v != page.dialogue.output_unit)
                return refuse("SET OUTPUTFILE: the printout stays on unit " + std::to_string(page.dialogue.output_unit) +
                              ", where the MINUIT command sent it");
            say(0, "  MINUIT PRIMARY OUTPUT TO UNIT" + integer_field(v, 4));
            return 0;
        }
        // FCN, CORRELATIONS, EIGENVALUES, MINOS, VERSION: nothing to set.
        default:
            write(" ABOVE COMMAND IS ILLEGAL.   IGNORED");
            return 0;
    }
}

void hold_warning(std::string_view routine, std::string_view message) {
    MinuitPage& page = minuit_state.page;
    if (page.held_count < std::numeric_limits<int>::max()) ++page.held_count;
    std::string name(routine);
    name.erase(name.find_last_not_of(' ') + 1);
    page.held.push_back({minuit_state.total_calls, name, std::string(message)});
    if (page.held.size() > max_held) page.held.erase(page.held.begin());
}

void list_held_warnings() {
    MinuitPage& page = minuit_state.page;
    if (page.held_count == 0) return;
    write("");
    write(integer_field(page.held_count, 6) +
          (page.held_count == 1 ? " MINUIT WARNING MESSAGE WAS SUPPRESSED.    " : " MINUIT WARNING MESSAGES WERE SUPPRESSED.  "));
    write("");
    const int kept = saturated_narrow<int>(page.held.size());
    if (page.held_count > kept) write(" ONLY THE MOST RECENT" + integer_field(kept, 3) + " WILL BE LISTED BELOW.");
    write("  CALLS  ORIGIN         MESSAGE");
    for (const HeldWarning& w : page.held)
        write(integer_field(w.calls, 7) + " " + padded(w.routine, 10) + " " + padded(w.message, 60));
    write(" ");
    page.held.clear();
    page.held_count = 0;
}

bool set_title() {
    std::string title;
    if (!next_command_line(title)) return false;
    MinuitPage& page = minuit_state.page;
    page.title = padded(title, 50);
    say(0, " " + page.title);
    say(0, " " + std::string(78, '*'));
    return true;
}

bool next_command_line(std::string& line) {
    MinuitState& st = minuit_state;
    MinuitPage& page = st.page;
    for (;;) {
        if (!page.reading.empty()) {
            MinuitPage::InputFile& file = page.units[page.reading.back()];
            if (file.next < file.lines.size()) {
                line = file.lines[file.next++];
                if (!end_of_file_mark(line)) {
                    st.line_from_file = true;
                    return true;
                }
                write(" *EOF ENCOUNTERED ON UNIT NO." + integer_field(file.unit, 3));
            } else {
                write(" END OF DATA ON UNIT NO." + integer_field(file.unit, 3));
            }
            back_to_previous_input();
            continue;
        }
        // The end of the primary input (the terminal, or the minimiser's command file) ends
        // the loop as RETURN does, its closing call handing the point back.
        st.line_from_file = false;
        if (!st.reader || st.reader(line) != 0) return false;
        if (!end_of_file_mark(line)) return true;
        const int primary = page.dialogue.input_unit;
        write(" *EOF ENCOUNTERED ON UNIT NO." + integer_field(primary, 3));
        write(" TWO CONSECUTIVE EOFs ON PRIMARY INPUT FILE WILL TERMINATE EXECUTION.");
        write("");
    }
}

// HELP lists every command, one line each, in the order of their names, and then the old
// forms on lines of their own; HELP word gives the lines of the command whose topic the word
// names (MINI for MINIMIZE, MINO for MINOS, else three letters, an old form's too), and for any
// other word says there is none. No line is wider than 80 columns.
void help(std::string_view topic) {
    struct Topic {
        std::string_view key;
        std::string_view line;
        std::vector<std::string_view> more;
        bool listed = true;  // an old form is listed with the others at the end
    };
    static const std::vector<Topic> topics = {
        {"CAL", " CALl       one call of the function at the present point", {" CALL FCN [iflag]: shown when no value is known yet or it is below the lowest."}},
        {"CLE", " CLEar      forget every parameter", {" Define new ones with PARAMETERS and lines k 'name' value step [low high]."}},
        {"CON", " CONtour    a character map of the function around the minimum",
         {" CONTOUR k1 k2 [devs [n]]: devs errors either way (2), n cells a side (25);",
          " n below 11 gives 11 x 11."}},
        {"END", " END        leave the minimiser", {" END [n]: with n other than 0 no closing call of the function."}},
        {"EXI", " EXIt       leave the minimiser", {" EXIT [n]: as END."}},
        {"FIX", " FIX        hold parameters still", {" FIX k ...: each parameter number in turn."}},
        {"HEL", " HELP       this list; HELP word, the lines of one command", {" HELP [word]"}},
        {"HES", " HESse      the error matrix from second derivatives", {" HESSE [calls]"}},
        {"IMP", " IMProve    looks for another minimum around this one", {" IMPROVE [calls [attempts]]"}},
        {"JUM", " JUMp       move the free parameters to a random point near this one",
         {" JUMP [step]: each by up to step (2) errors either way; STATUS=RESET."}},
        {"MIG", " MIGrad     variable metric minimisation, verified by HESSE",
         {" MIGRAD [calls [tolerance]]: the calls are counted between steps."}},
        {"MINI", " MINImize   MIGRAD, and SIMPLEX then MIGRAD when it fails", {" MINIMIZE [calls [tolerance]]"}},
        {"MINO", " MINOs      the errors where the profile rises by ERRDEF", {" MINOS [calls [k ...]]: every free parameter when none is named."}},
        {"MNC", " MNContour  points where the profile of two rises by ERRDEF", {" MNCONTOUR k1 k2 [n]: n points (20)."}},
        {"PAR", " PARameters the definitions follow, one a line", {" k 'name' value step [low high]; a blank line ends them."}},
        {"REL", " RELease    let fixed parameters vary again", {" RELEASE k ..."}},
        {"RES", " REStore    release every fixed parameter, or the last fixed", {" RESTORE [0|1]"}},
        {"RET", " RETurn     leave the minimiser", {" RETURN [n]: as END."}},
        {"SAV", " SAVe       the commands that set up this point again, to a file",
         {" SAVE file: written to a new file. Without a file it writes nothing and says",
          " twice that the save unit IS NOT OPENED."}},
        {"SCA", " SCAn       the function along a parameter, plotted", {" SCAN [k [n [from to]]]"}},
        {"SEE", " SEEk       a random walk (Metropolis) within some errors", {" SEEK [fails [devs]]"}},
        {"SET", " SET        a setting: SET keyword [numbers]",
         {" PARAMETER k value, LIMITS [k [low high]], ERRDEF up, STRATEGY 0-2,",
          " PRINTOUT -1-3, EPSMACHINE eps, WIDTH n, LINES n, WARNINGS, NOWARNINGS,",
          " RANDOM seed, TITLE (the next line is the title), PAGE n, INPUT [unit] file,",
          " BATCH, INTERACTIVE, GRADIENT, NOGRADIENT, DEBUG [n], NODEBUG [n]"}},
        {"SHO", " SHOw       a setting or a result: SHOW keyword",
         {" FCN, PARAMETERS, LIMITS, COVARIANCE, CORRELATIONS, EIGENVALUES, MINOS, ERRDEF,",
          " STRATEGY, PRINTOUT, EPS, WIDTH, LINES, WARNINGS, RANDOM, TITLE, PAGE, INPUT,",
          " OUTPUTFILE, GRADIENT, DEBUG, VERSION"}},
        {"SIM", " SIMplex    the simplex method (no derivatives, no error matrix)", {" SIMPLEX [calls [tolerance]]"}},
        {"STA", " STAndard   the calling program's own set-up (nothing to do here)", {}},
        {"STO", " STOp       leave the minimiser", {" STOP [n]: as END."}},
        {"TOP", " TOP        a new page", {}},
        {"COV", " COVariance old: says it is obsolete and shows no matrix (SHOW COVARIANCE does)", {}, false},
        {"ERR", " ERRor      old: SET ERRDEF", {" ERROR [DEF] up"}, false},
        {"GRA", " GRAdient   old: SET GRADIENT", {}, false},
        {"LIM", " LIMits     old: SET LIMITS", {" LIMITS [k [low high]]"}, false},
        {"MAT", " MATout     old: SHOW COVARIANCE", {}, false},
        {"PRI", " PRIntout   old: SET PRINTOUT", {" PRINTOUT level"}, false},
        {"PUN", " PUNch      old: SAVE", {" PUNCH [file]"}, false},
    };
    const std::string word = upper_word(topic.substr(0, std::min<std::size_t>(topic.size(), 4)));
    if (word.empty()) {
        write("   ==>List of MINUIT Interactive commands:");
        for (const Topic& t : topics)
            if (t.listed) write(t.line);
        write("   ==>Old forms, each said to be obsolete:");
        for (const Topic& t : topics)
            if (!t.listed) write(t.line);
        return;
    }
    const auto named = [&](const Topic& t) {
        if (word.starts_with("MIN")) return word.size() >= 4 && t.key == word.substr(0, 4);
        return t.key.size() == 3 && word.size() >= 3 && t.key == word.substr(0, 3);
    };
    const auto t = std::find_if(topics.begin(), topics.end(), named);
    if (t == topics.end()) {
        write(" Unknown MINUIT command. Type HELP for list of commands.");
        return;
    }
    write(t->line);
    for (const std::string_view l : t->more) write(l);
}

}  // namespace minuit
