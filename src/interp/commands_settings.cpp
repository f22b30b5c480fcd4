// The dispatcher's own commands that change interpreter settings or only answer with a
// message: ASSIGN, GLOBALS, DCL, LOAD, COLOUR/COLOR, EXTENSION, DEFAULTS, ENABLE, DISABLE.
// Run by process_cmnd through the command table.
#include <array>
#include <string>
#include <string_view>

#include "core/attributes.h"
#include "core/sysutil.h"
#include "devices/page.h"
#include "devices/x11_window.h"
#include "graph/replot_store.h"
#include "graph/windows.h"
#include "interp/commands_dispatcher.h"
#include "interp/commands_support.h"
#include "interp/messages.h"
#include "interp/numconv.h"
#include "interp/parsed_line.h"
#include "interp/qualifier_registry.h"
#include "interp/script_state.h"
#include "interp/scripts.h"
#include "interp/settings.h"
#include "interp/startup.h"
#include "platform/int_conv.h"

using namespace dispcmd;

namespace {

// Index 8 repeats WHITE: it is reached only by number.
constexpr std::array<std::string_view, 9> colour_names{"BLACK  ", "WHITE  ", "RED    ", "GREEN  ", "BLUE   ",
                                                       "YELLOW ", "CYAN   ", "MAGENTA", "WHITE  "};
// Last valid index of colour_names, used both as the upper limit for numbers and as the end of the
// name search. The search stops before it, so a name never yields 8.
constexpr int highest_colour = 8;

// The pen is shown twice: as a name, looked up through a saturated integer so that a huge stored
// value cannot give a bad index, and as the real number actually stored.
void list_colours() {
    const int current = saturated_int(miscellaneous.colour);
    // Other commands may choose pens beyond the named colours.
    const std::string_view name =
        current >= 0 && current <= highest_colour ? colour_names[static_cast<std::size_t>(current)] : "unnamed";
    rite("Current colour = " + std::string(name));
    rite("Current pen number = " + real4_to_char(miscellaneous.colour));
    rite(" ");
    rite("The colour choices are:");
    rite(" ");
    // This heading and the number row below are fixed text; a change to colour_names or
    // highest_colour has to be repeated here by hand.
    rite("Black White  Red  Green  Blue Yellow  Cyan  Magenta  White");
    rite("  0     1     2     3     4     5       6      7       8");
    rite(" ");
}

// A whole colour number from a value; 1 after the error when it is not 0..8.
int colour_number(double value, int& n) {
    // The range tests come after the conversion on purpose: n is looked at only when checked_int
    // has returned 0.
    if (checked_int(value, n) != 0 || n < 0 || n > highest_colour) {
        error_message("COLOUR", "colour number must be between 0 and 8");
        return 1;
    }
    return 0;
}

// Field 2 as a colour name (upper-cased in place) or, failing that, as a scalar.
int colour_from_text(int& n, std::string& echo) {
    std::string word = upper_case(typed_field(1));
    // The upper-case word goes back into the parsed line because fetch_scalar and the echo text
    // below read field 2 from there, not from the local copy.
    parseinputline.strings[1] = word;
    // The first name that fits wins: B and BL give BLACK (0), BLU gives BLUE (4). The blanks that
    // pad the names do no harm, since BLUE is still a leading part of its padded entry.
    for (int i = 0; i < highest_colour; ++i) {
        const std::string_view name = colour_names[static_cast<std::size_t>(i)];
        if (leading_part_of(word, name)) {
            n = i;
            echo = "COLOUR " + std::string(name);
            return 0;
        }
    }
    double value = 0.0;
    // Reached only when no colour name fits, so a variable called R cannot be used here: R is
    // taken as RED first.
    if (fetch_scalar(1, "COLOUR", "colour number", value) != 0) return 1;
    if (colour_number(value, n) != 0) return 1;
    echo = "COLOUR " + typed_field(1);
    return 0;
}

// The keywords of ENABLE and DISABLE, in matching order.
enum Switch { Prompting, Shell, Confirm, Broadcast, Border, Echoing, History, Replay, Replot, Journal, Stack };

void expecting_keywords(bool with_history) {
    rite(with_history ? "    expecting  PROMPTING | SHELL | CONFIRM | BORDER | STACK | HISTORY"
                      : "    expecting  PROMPTING | SHELL | CONFIRM | BORDER | STACK");
    rite("               BROADCAST | ECHO  | REPLAY  | REPLOT | JOURNAL");
}

// Does nothing when the border is already in the wanted state. When switching off, draw_border(0)
// runs while w.border is still true; draw_border(4) follows in both directions, after the flag has
// changed.
void set_border(bool on) {
    OrvandaWindow& w = orvanda_window;
    if (w.border == on) return;
    if (!on) draw_border(0);
    w.border = on;
    draw_border(4);
    miscellaneous.transflag = true;
}

constexpr std::array<std::string_view, 1> disable_journal_qualifiers{"MACRO"};
// Exists only for what its constructor does; no other code uses the object. It shares its array
// with disable_journal, so the registered and the accepted qualifiers cannot drift apart.
const QualifierRegistration disable_journal_registered{"DISABLE", disable_journal_qualifiers};

// DISABLE JOURNAL: closes the journal, or with \MACRO only stops journaling script lines.
// Returns false when an unknown qualifier ended the command.
bool disable_journal(std::string& echo) {
    // A closed journal counts as success: the qualifiers are not examined and the caller still
    // records the echo line.
    if (!journal.journal) return true;
    const int count = qualifier_count(1);
    if (count == 0) {
        journal.journal_macro = false;
        close_journal();
        journal.ijrnl = 6;
        return true;
    }
    // With any qualifier the journal itself stays open. The raw text is compared, so a negated
    // form such as -MACRO is reported as unknown.
    for (int j = 0; j < count; ++j) {
        const std::string q(qualifier_text(1, j));
        if (!leading_part_of(q, disable_journal_qualifiers[0])) {
            warning_message("DISABLE JOURNAL", "unknown qualifier: " + q);
            return false;
        }
        journal.journal_macro = false;
        echo += "\\" + q;
    }
    return true;
}

constexpr std::array<std::string_view, 2> enable_journal_qualifiers{"MACRO", "NOMACRO"};
const QualifierRegistration enable_journal_qualifiers_registered{"ENABLE", enable_journal_qualifiers};

// ENABLE JOURNAL: chooses whether script lines are journaled and reopens a closed journal.
// 0, 1 after an open failure (error exit), 2 when an unknown qualifier ended the command.
int enable_journal(std::string& echo) {
    // Collected in a local so that an unknown qualifier leaves the journal setting untouched.
    // Without qualifiers script lines are not journaled; with several, the last one decides, and
    // -NOMACRO means the same as MACRO.
    bool macro = false;
    for (int j = 0; j < qualifier_count(1); ++j) {
        const QualifierWord q = qualifier_word(1, j);
        switch (match_keyword(q.bare, enable_journal_qualifiers)) {
            case 0: macro = !q.negated; break;
            case 1: macro = q.negated; break;
            default:
                warning_message("ENABLE JOURNAL", "unknown qualifier: " + q.typed);
                return 2;
        }
        echo += "\\" + q.typed;
    }
    journal.journal_macro = macro;
    if (journal.journal) return 0;
    // The result is passed on unchanged, and the caller gives 1 and 2 meanings of their own, so
    // reopen_journal must not return 2 for a failure.
    return reopen_journal();
}

// ENABLE STACK: 0, 1 after an error, 2 when the stack file was reopened (no echo line).
int enable_stack() {
    if (miscellaneous.stack) return 0;
    if (dispatcher_files.lns == 0) {
        error_message("ENABLE STACK", "no stack file was previously opened");
        return 1;
    }
    return reopen_stack_file() == 0 ? 2 : 1;
}

// Each case changes its own setting and then breaks to the shared recording at the end; an early
// return skips that recording. Returning 1 makes process_cmnd take its error exit, which also
// abandons running scripts, while 0 after a mere warning lets a script go on.
int enable_or_disable(bool enable) {
    if (field_type(1) == field_empty) {
        expecting_keywords(true);
        return 0;
    }
    // Built before record_echo_line overwrites field 1. The journal branches append their
    // qualifiers, which are stored in upper case, so "ena jour\macro" is recorded as "ena
    // jour\MACRO".
    std::string echo = typed_field(0) + " " + typed_field(1);
    const std::string keyword = upper_case(typed_field(1));
    Miscellaneous& m = miscellaneous;
    // The position in this list is used directly as a Switch value, so both orders must agree.
    // Order also settles abbreviations: B is BROADCAST and BORDER needs BO; REPL is REPLAY and
    // REPLOT needs REPLO.
    const int which = match_keyword(keyword, {"PROMPTING", "SHELL", "CONFIRM", "BROADCAST", "BORDER", "ECHOING",
                                              "HISTORY", "REPLAY", "REPLOT", "JOURNAL", "STACK"});
    switch (which) {
        // The stored flag has the opposite sense, hence the negation.
        case Prompting: m.no_prompt = !enable; break;
        case Shell: tt_active.active = enable; break;
        case Confirm: m.confirm = enable; break;
        case Broadcast: warning_message("BROADCAST", "not implemented under UNIX"); break;
        case Border: set_border(enable); break;
        case Echoing: m.echo = enable; break;
        case History: m.history_flag = enable; break;
        case Replay:
            // The replay state is held in two places, a flag here and an integer in xvst_rep; both
            // must change together.
            m.xvst_replay = enable;
            xvst_rep.istorex = enable ? 1 : 0;
            break;
        case Replot: m.replot = enable; break;
        case Journal:
            if (!enable) {
                // False means the unknown qualifier has already been reported, so the command ends
                // without an echo line but not as an error.
                if (!disable_journal(echo)) return 0;
                break;
            }
            switch (enable_journal(echo)) {
                case 1: return 1;
                case 2: return 0;
                default: break;
            }
            break;
        case Stack:
            if (!enable) {
                if (m.stack) close_stack_file();
                break;
            }
            switch (enable_stack()) {
                case 1: return 1;
                case 2: return 0;
                default: break;
            }
            break;
        default:
            warning_message(enable ? "ENABLE" : "DISABLE", "invalid keyword");
            expecting_keywords(false);
            return 0;
    }
    record_echo_line(echo);
    return 0;
}

}  // namespace

int assign_command(std::string& /*line*/) {
    // Answers with a warning and 0 rather than an error, so a script containing this command
    // continues with its next line.
    warning_message("ASSIGN", "not implemented under UNIX");
    return 0;
}

int globals_command(std::string& /*line*/) {
    warning_message("GLOBALS", "not implemented under UNIX");
    return 0;
}

int dcl_command(std::string& /*line*/) {
    // The hint is put together from the current shell character, so it stays right if that setting
    // changes.
    warning_message("DCL", std::string("use  ") + shellc.shellchar + "csh  to enter the shell");
    return 0;
}

int load_command(std::string& /*line*/) {
    warning_message("LOAD", "implemented only under VMS");
    return 0;
}

// The number is fully checked before any state changes, so a bad name or number leaves the current
// colour as it was. A qualifier only draws a warning; the command still runs.
int colour_command(std::string& /*line*/) {
    if (qualifier_count(0) > 0) warning_message("COLOUR", "there are no valid qualifiers");
    if (parseinputline.nfld <= 1) {
        list_colours();
        return 0;
    }
    int n = 0;
    std::string echo;
    switch (field_type(1)) {
        case field_number:
            if (colour_number(parseinputline.reals[1], n) != 0) return 1;
            echo = "COLOUR " + integer_to_char(n);
            break;
        case field_text:
            if (colour_from_text(n, echo) != 0) return 1;
            break;
        default:
            error_message("COLOUR", "expecting colour name or number");
            return 1;
    }
    record_echo_line(echo);
    miscellaneous.colour = static_cast<float>(n);
    (void)setnam("COLOUR", miscellaneous.colour);
    flush_plot();
    // Keeps the replot store's first colour equal to the current pen after each successful change.
    replot_common.colrs[0] = miscellaneous.colour;
    miscellaneous.transflag = true;
    return 0;
}

int extension_command(std::string& /*line*/) {
    Miscellaneous& m = miscellaneous;
    switch (field_type(1)) {
        case field_text:
            // The view refers to a temporary string that lives only until the end of this
            // statement; splitting the expression into a named view would leave it dangling. Text
            // beyond the width of defext is cut off.
            m.defext = std::string_view(typed_field(1)).substr(0, m.defext.width());
            m.ldefext = static_cast<std::int32_t>(m.defext.lensig());
            return 0;
        case field_number:
            error_message("EXTENSION", "file extension cannot be a constant");
            return 1;
        default:
            // Any field that is neither text nor number, including a missing one, shows the
            // current extension. The lower limit of 0 keeps a negative length from turning into a
            // huge unsigned one.
            rite("Default file extension: " +
                 std::string(m.defext.view().substr(0, static_cast<std::size_t>(std::max(0, m.ldefext)))));
            return 0;
    }
}

constexpr std::array<std::string_view, 2> defaults_qualifiers{"INITIALIZE", "WINDOWS"};
const QualifierRegistration defaults_qualifiers_registered{"DEFAULTS", defaults_qualifiers};

int defaults_command(std::string& /*line*/) {
    std::string echo = "DEFAULTS";
    // Option 2 holds unless WINDOWS is negated: "DEFAULTS\-WIN" gives option 1 and the same text
    // as echo line.
    int option = 2;
    bool initialize = false;
    for (int j = 0; j < qualifier_count(0); ++j) {
        const QualifierWord q = qualifier_word(0, j);
        switch (match_keyword(q.bare, defaults_qualifiers)) {
            case 0: initialize = !q.negated; break;
            case 1: option = q.negated ? 1 : 2; break;
            default:
                warning_message("DEFAULTS", "unknown qualifier " + q.typed);
                // Continues the for loop, not the switch: the unknown qualifier is left out of the
                // echo line and the command goes on, unlike in ENABLE JOURNAL.
                continue;
        }
        echo += "\\" + q.typed;
    }
    set_echo_line(echo);
    initialize_orvanda(option);
    set_window();
    if (initialize) {
        // Saved after initialize_orvanda, so the value put back is the one the reset left. Both
        // ways out of this block must restore it.
        const bool echo_flag = miscellaneous.echo;
        miscellaneous.echo = false;
        // The start-up script becomes a new script level whose lines are the next commands.
        if (execute("", -1) != 0) {
            miscellaneous.echo = echo_flag;
            return 1;
        }
        // Reads nunit only after execute has returned, so the entry cleared belongs to the level
        // that is current now.
        do_loops.ido[static_cast<std::size_t>(miscellaneous.nunit)] = 0;
        miscellaneous.echo = echo_flag;
    }
    // Sets field 1 again from the local text, whatever execute has left in the parsed line.
    record_echo_line(echo);
    miscellaneous.transflag = true;
    return 0;
}

int enable_command(std::string& /*line*/) { return enable_or_disable(true); }

int disable_command(std::string& /*line*/) { return enable_or_disable(false); }
