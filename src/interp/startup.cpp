// Start-up and the main loop: version, journal, news date, banner, choice of the screen
// device (environment or menu), device set-up, defaults, start-up script; then fetch and
// dispatch for ever. orvanda_stop is the one way out. Called by main().
#include "interp/startup.h"

#include "core/plot_units.h"
#include "core/sysutil.h"
#include "platform/interrupt.h"
#include "devices/page.h"
#include "devices/plot_devices.h"
#include "devices/x11_window.h"
#include "interp/dispatch.h"
#include "interp/history_file.h"
#include "interp/line_input.h"
#include "interp/kept_lines.h"
#include "interp/messages.h"
#include "interp/parsed_line.h"
#include "interp/parser.h"
#include "interp/read_key.h"
#include "interp/scripts.h"
#include "interp/settings.h"
#include "platform/int_conv.h"
#include "platform/recio.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr int banner_width = 80;
constexpr int x11_window_code = 18;

// Terminal types of the start-up menu: name (11 characters) and screen device code.
struct TerminalType {
    const char* name;
    int code;
};
constexpr std::array<TerminalType, 11> terminal_types{{
    {"NONGRAPHICS", 0}, {"VT640", 1}, {"VT241", 8}, {"CIT467", 6}, {"TK4010", 2}, {"TK4107", 7},
    {"PT100G", 9}, {"SEIKO", 12}, {"XWINDOWS", 18}, {"GENERIC", 17}, {"DECWINDOWS", 18},
}};
constexpr int numbered_rows = 10;  // rows 0..9 can be chosen by number; DECWINDOWS only by name

constexpr std::array<const char*, 7> menu_lines{
    "",
    " nongraphics  0  |",
    " VT640        1  |  PT100G   6",
    " VT241        2  |  SEIKO    7",
    " CIT467       3  |  X        8 (default)",
    " TK4010       4  |  generic  9",
    " TK4107       5  |",
};

void say(std::string_view text) { (void)recio::write_list_text(recio::kStdout, text); }

// ---- banner ----------------------------------------------------------------------------

std::string framed(std::string_view text) {
    std::string line = "***" + std::string(text);
    line.resize(banner_width - 3, ' ');
    return line + "***";
}

std::string centred(std::string_view text) {
    const std::size_t inner = banner_width - 6;
    const std::size_t left = text.size() < inner ? (inner - text.size()) / 2 : 0;
    return framed(std::string(left, ' ') + std::string(text));
}

std::vector<std::string> banner_lines(const FixedText<20>& news_date) {
    const std::string stars(banner_width, '*');
    const std::string empty = framed("");
    const FixedText<9> month("October");
    std::string journal_line = "***  Journal file: " + journal.jfile.str();
    journal_line.resize(banner_width, ' ');
    journal_line.replace(banner_width - 3, 3, "***");
    return {
        stars,
        empty,
        "*** ORVANDA" + std::string(22, ' ') + "VERSION #" + std::string(miscellaneous.version.view()) +
            std::string(15, ' ') + std::string(month.view()) + " 2007 ***",
        centred("Interactive analysis and plotting of scientific data:"),
        centred("variables, expressions, fits, graphs, contours and surfaces"),
        empty,
        "***  Enter NEWS to get the latest information on new commands and features   ***",
        "***  Latest news added on " + std::string(news_date.view()) + std::string(31, ' ') + "***",
        journal_line,
        empty,
        centred("Type HELP for the list of commands and how to use them"),
        empty,
        centred("Commands come from the keyboard or from script files;"),
        centred("each line typed is kept in the journal file above"),
        empty,
        stars,
    };
}

void write_banner(const FixedText<20>& news_date) {
    for (const std::string& line : banner_lines(news_date)) {
        (void)recio::write_record(recio::kStdout, line);
        if (journal.journal) (void)recio::write_record(journal.ijrnl, line);
    }
}

// ---- journal ---------------------------------------------------------------------------

bool is_regular_file(const std::string& name) {
    struct stat st {};
    return ::lstat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The journals of earlier sessions are kept: the journal becomes version 1, version 1
// becomes 2, and so on up to the oldest kept, which is dropped. Only regular files move, and
// only by renaming: a link under any of the names is never followed, just replaced. A rename
// that fails is told in one line and the versions before it stay where they are.
void keep_earlier_journals(const std::string& name) {
    constexpr int versions_kept = 9;
    if (!is_regular_file(name)) return;
    const auto version = [&](int k) { return k == 0 ? name : name + "." + std::to_string(k); };
    for (int k = versions_kept - 1; k >= 0; --k) {
        const std::string from = version(k);
        if (!is_regular_file(from)) continue;
        const std::string to = version(k + 1);
        if (std::rename(from.c_str(), to.c_str()) != 0) {
            say("*** Unable to keep the earlier journal " + from + " as " + to + ": " + std::strerror(errno));
            return;
        }
    }
}

void open_journal() {
    journal.jfile = "orvanda.journal";
    journal.lnj = 15;
    journal.ijrnl = recio::find_unit();
    const std::string name = journal.jfile.str();
    keep_earlier_journals(name);
    // The current folder may belong to someone else: a link planted under the journal's name
    // must not make start-up overwrite the file it points to.
    if (journal.ijrnl < 0 || recio::open_unit_no_links(journal.ijrnl, name) != 0) {
        if (errno == ELOOP || errno == EINVAL)
            say("*** Journal file is a link or not a regular file; running without a journal: " + name);
        else
            say("*** Unable to open journal file: " + name);
        journal.journal = false;
        return;
    }
    journal.journal = true;
}

// ---- screen device -----------------------------------------------------------------------

// Index of the first row whose name begins with text, or -1.
int row_for_name(std::string_view text) {
    for (std::size_t row = 0; row < terminal_types.size(); ++row) {
        const FixedText<11> name(terminal_types[row].name);
        if (!text.empty() && text.size() <= 11 && name.view().substr(0, text.size()) == text)
            return static_cast<int>(row);
    }
    return -1;
}

void show_menu() {
    for (const char* line : menu_lines) say(FixedText<40>(line).view());
    say(FixedText<40>().view());
}

// An answer that chooses nothing is asked again at a terminal. Read from a pipe or a file,
// asking again would take the session's next line for an answer: the run ends, with a
// failure status.
void refused_unless_at_terminal() {
    if (::isatty(STDIN_FILENO) != 0) return;
    say("no screen device chosen; from a pipe or a file, set KELVOR_TERMINAL_TYPE");
    orvanda_stop("no screen device chosen", 1);
}

// Asks until an answer chooses a device; end of input stops the program. Returns the code,
// or -1 when the menu must be shown again.
int ask_menu_once() {
    for (;;) {
        say("Enter: monitor name or number, type <RETURN> key for default");
        std::fflush(stdout);
        std::string answer;
        if (recio::read_record(recio::kStdin, answer, 1024) != recio::Read::Ok) {
            // The interrupt key (pressed now or while the banner was written) asks again.
            if (!interrupt_pending()) orvanda_stop("");
            ctrlc_trap();
            return -1;
        }
        answer.resize(static_cast<std::size_t>(lensig(answer)));
        uprcase_in_place(answer);
        parseinputline.nfld = 1;
        parseinputline.nfld_start = 0;
        if (parse_input_line(answer) != 0) {
            refused_unless_at_terminal();
            continue;
        }
        const ParseInputLine& p = parseinputline;
        const int type = p.nfld >= 1 ? p.itype[0] : field_empty;
        const auto len = static_cast<std::size_t>(p.lenst[0]);
        const int code = monitor_code_from_answer(type, p.reals[0], p.strings[0].view().substr(0, len));
        if (code < 0) refused_unless_at_terminal();
        return code;
    }
}

int choose_from_menu() {
    for (;;) {
        show_menu();
        const int code = ask_menu_once();
        if (code >= 0) return code;
    }
}

// The screen device: KELVOR_TERMINAL_TYPE when it names one, else the menu; again the menu
// while the devices refuse the choice.
void choose_screen_device() {
    FixedText<20> termtype;
    get_termtype(termtype);
    int code = -1;
    if (termtype.lensig() > 0) code = monitor_code_from_answer(field_text, 0.0, termtype.trimmed());
    for (;;) {
        if (code < 0) code = choose_from_menu();
        const int status = set_plot_devices(code, 6, 14, 7, 0, "CM", "L", 1);
        if (status < 1 || status > 3) return;
        code = -1;
    }
}

// The start-up script: ORVANDA_INIT, else ./.orvandarc, else $HOME/.orvandarc. Its
// failures are reported by execute; the program goes on at the terminal.
void run_startup_script() { (void)execute("", -1); }

// Runs work, a command or the kept lines of a loop; memory running out ends it as an error.
template <typename Work>
void as_a_command(Work work) {
    try {
        work();
    } catch (const std::bad_alloc&) {
        error_message("ORVANDA", "not enough memory for this command");
        command_error_exit();
    }
}

void run_one_command(std::string& line) {
    as_a_command([&line] { process_cmnd(line); });
}

// The lines of a running loop kept from its last pass run in place of the fetch while they
// stand.
void run_kept() { as_a_command(run_kept_lines); }

}  // namespace

FixedText<20> read_news_date() {
    const char* dir = std::getenv("ORVANDA_DIR");
    const std::string value = dir != nullptr ? std::string(dir) : std::string();
    const FixedText<20> unknown(std::string(20, '*'));
    if (lensig(value) == 0) {
        say("*** Unknown environment variable: ORVANDA_DIR");
        return unknown;
    }
    const std::string path = value.substr(0, static_cast<std::size_t>(lensig(value))) + "/orvanda.new";
    const int unit = recio::find_unit();
    if (unit < 0 || recio::open_unit(unit, path, recio::Status::Input, recio::Form::Formatted) != 0) {
        say("*** Unable to open " + path);
        return unknown;
    }
    FixedText<20> date("*** unknown ***");
    std::string record;
    for (int i = 0; i < 5 && recio::read_record(unit, record, 80) == recio::Read::Ok; ++i) {
        const FixedText<80> line(record);
        date = line.view().substr(2, 20);
    }
    recio::close_unit(unit);
    return date;
}

void write_journal_header() {
    if (!journal.journal) return;
    FixedText<12> user;
    int length = 0;
    get_username(user, length);
    const std::string record = "User: " + std::string(user.view().substr(0, static_cast<std::size_t>(length))) +
                               "   Date: " + datetime();
    (void)recio::write_record(journal.ijrnl, record);
}

int monitor_code_from_answer(int field_type, double number, std::string_view text) {
    if (field_type == field_number) {
        int row = -1;
        if (checked_int(number, row) != 0 || row < 0 || row >= numbered_rows) {
            say("invalid monitor type number");
            return -1;
        }
        return terminal_types[static_cast<std::size_t>(row)].code;
    }
    if (field_type == field_empty) return x11_window_code;
    const int row = row_for_name(text);
    if (row < 0) {
        say("invalid monitor type");
        return -1;
    }
    return terminal_types[static_cast<std::size_t>(row)].code;
}

void orvanda_stop(std::string_view text, int status) {
    std::fflush(stdout);
    restore_terminal_modes();
    history_file::save();
    if (!text.empty()) std::fprintf(stderr, "STOP %.*s statement executed\n", static_cast<int>(text.size()), text.data());
    recio::close_all_units();
    std::fflush(nullptr);
    std::exit(status);
}

void orvanda_main() {
    set_up_signals();
    miscellaneous.version = " 2.92";
    miscellaneous.version_date = "October 23, 2007";
    plot_input_unit.iins = 5;
    plot_output_unit.iouts = 6;
    recio::set_interrupt_flag(&ctrlc.ctrlc_called);
    open_journal();
    const FixedText<20> news_date = read_news_date();
    write_banner(news_date);
    write_journal_header();
    choose_screen_device();
    // The X11 window opens here; without a display the run cannot start on it.
    xvst_open_policy.stop_on_failure = true;
    clear_plot();
    xvst_open_policy.stop_on_failure = false;
    initialize_orvanda(0);
    history_file::load();
    run_startup_script();
    for (;;) {
        run_kept();
        std::string line;
        if (get_cmnd(line) == 0) run_one_command(line);
    }
}
