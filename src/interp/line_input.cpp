// Command-line input: get_cmnd (the main loop's fetch: scripts, USE files, the terminal,
// continuation lines, the journal copy, the failed-read limit) and readline_wrapper.
// At a terminal lines come from the line editor; otherwise from plain reads, echoed after
// the prompt so a piped session reads as a transcript.
#include "interp/line_input.h"

#include "core/plot_units.h"
#include "core/sysutil.h"
#include "platform/interrupt.h"
#include "devices/plot_devices.h"
#include "devices/text_mode.h"
#include "devices/x11_window.h"
#include "interp/dispatch.h"
#include "interp/history_file.h"
#include "interp/kept_lines.h"
#include "interp/key_wait.h"
#include "interp/messages.h"
#include "interp/parser.h"
#include "interp/script_state.h"
#include "interp/scripts.h"
#include "interp/settings.h"
#include "interp/startup.h"
#include "interp/use_files.h"
#include "platform/io_error.h"
#include "platform/recio.h"
#include "store/temp_space.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include <readline/history.h>
#include <readline/readline.h>

namespace {

constexpr std::size_t max_line = 1024;       // longest command line
constexpr std::size_t read_limit = 1 << 16;  // longer records are refused below, not cut
constexpr int max_failed_reads = 10;         // the eleventh failure in a row stops
constexpr int x11_window_code = 18;

int failed_reads = 0;  // consecutive failed terminal or USE-file reads

// What reading one piece of a command line gave.
enum class Piece { Read, Failed, Interrupted };

// The prompt field: 15 characters, "ORVANDA:" (8 significant) or " continuation: " (14).
struct Prompt {
    FixedText<15> field;
    std::size_t length = 0;
    std::string significant() const { return std::string(field.view().substr(0, length)); }
};

Prompt first_prompt() { return {FixedText<15>("ORVANDA:"), 8}; }
Prompt continuation_prompt() { return {FixedText<15>(" continuation: "), 14}; }

// Whether standard input or output (fd 0 or 1) is a terminal. Neither is ever opened again,
// so one that is not a terminal never becomes one: a pipe or a file is asked once, not for
// every line. A terminal is asked every time: one that hangs up is no longer one.
bool is_terminal(int fd) {
    static bool not_terminal[2] = {false, false};
    const bool known = fd == STDIN_FILENO || fd == STDOUT_FILENO;
    if (known && not_terminal[fd]) return false;
    if (::isatty(fd) != 0) return true;
    if (known) not_terminal[fd] = true;
    return false;
}

// A buffer for the texts put together for every line (prompt, echo, journal copy), kept so
// that a line costs no allocation for them. Each use fills it afresh and is done with it
// before the next.
std::string& line_scratch() {
    static std::string text;
    return text;
}

void trim_trailing_blanks(std::string& text) { text.resize(static_cast<std::size_t>(lensig(text))); }

void write_partial(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
}

// A prompt before a record read from unit: shown at once when the read will wait, else left
// in the buffer to go out with the line's echo (one write a line from a pipe or a file).
void write_prompt(const std::string& text, bool line_ready) {
    std::fputs(text.c_str(), stdout);
    if (!line_ready) std::fflush(stdout);
}

// While a typed line is awaited the X11 window is kept drawn: its events are served until
// standard input has something to read.
void serve_window_while_waiting(int unit) {
    if (unit != recio::kStdin || plotmonitor.imonitor != x11_window_code) return;
    xvst_wait_for_input(STDIN_FILENO);
}

// Whether the interrupt key was pressed: a signal the line editor caught is passed on to
// our handler first.
bool interrupt_pressed() {
    rl_check_signals();
    return ctrlc.ctrlc_called != 0;
}

// Set when the interrupt key abandons the line being edited; the editor then ends its line.
bool edited_line_abandoned = false;
// The reader of the line being edited (set while readline_wrapper runs).
const KeyReader* key_reader = nullptr;

// The line editor's key reader. The interrupt key abandons the line being typed, whole or in
// part, as a shell does: the editor is told the input has ended (a read error while it waits
// for a command key), and the caller learns from edited_line_abandoned that it was the key.
int line_editor_getc(std::FILE* stream) {
    std::optional<KeyReader> own;
    if (key_reader == nullptr) own.emplace(fileno(stream));
    const KeyReader& reader = key_reader != nullptr ? *key_reader : *own;
    while (!edited_line_abandoned) {
        if (interrupt_pressed()) {
            edited_line_abandoned = true;
            break;
        }
        unsigned char key = 0;
        switch (await_key(reader, key, plotmonitor.imonitor == x11_window_code)) {
            case KeyRead::Key: return key;
            case KeyRead::Signal: continue;  // looked at above
            case KeyRead::End: return EOF;
            case KeyRead::Failed: return RL_ISSTATE(RL_STATE_READCMD) ? READERR : EOF;
        }
    }
    return RL_ISSTATE(RL_STATE_READCMD) ? READERR : EOF;
}

// Reads one record of a command line; line_ready when its buffer holds it already (see
// recio::record_buffered). Before a read that waits everything written so far is shown.
// Standard input gives up when the interrupt key comes before the line has begun.
Piece read_record_from(int unit, std::string& piece, bool line_ready) {
    if (!line_ready) {
        std::fflush(stdout);
        serve_window_while_waiting(unit);
    }
    if (recio::read_record_unflushed(unit, piece, read_limit) == recio::Read::Ok) return Piece::Read;
    return unit == recio::kStdin && errno == EINTR && interrupt_pending() ? Piece::Interrupted : Piece::Failed;
}

// A USE file supplies the line: the prompt after a blank, then one record.
Piece read_use_piece(const Prompt& prompt, std::string& piece) {
    write_partial(" " + prompt.significant());
    if (recio::read_record(plot_input_unit.iins, piece, read_limit) != recio::Read::Ok) return Piece::Failed;
    trim_trailing_blanks(piece);
    return Piece::Read;
}

// Line editing on: the line editor when both ends are terminals; otherwise the same prompt,
// a plain read, and the line echoed as the editor would show it. End of input at a
// terminal is an empty line; anywhere else it is a failed read.
Piece read_edited_piece(const Prompt& prompt, std::string& piece) {
    if (is_terminal(STDIN_FILENO) && is_terminal(STDOUT_FILENO)) {
        if (readline_wrapper(prompt.significant(), piece) > 0) return Piece::Interrupted;
        history_file::note(piece);  // command lines only: answers to prompts are not kept
        return Piece::Read;
    }
    const bool line_ready = recio::record_buffered(recio::kStdin);
    write_prompt(prompt.significant(), line_ready);
    const Piece got = read_record_from(recio::kStdin, piece, line_ready);
    if (got == Piece::Failed && is_terminal(STDIN_FILENO)) {
        std::clearerr(stdin);  // end of input stays set on the stream; the terminal goes on
        write_partial("\n");
        piece.clear();
        return Piece::Read;
    }
    write_partial(got == Piece::Read ? piece + "\n" : "\n");
    return got;
}

// Line editing off: a blank and the whole prompt field, then one record. A terminal echoes
// what is typed; from a pipe the line is echoed so every output line starts afresh.
Piece read_plain_piece(const Prompt& prompt, std::string& piece) {
    const int unit = plot_input_unit.iins;
    const bool line_ready = recio::record_buffered(unit);
    std::string& text = line_scratch();
    text.assign(1, ' ');
    text += prompt.field.view();
    write_prompt(text, line_ready);
    const bool echo = !is_terminal(STDIN_FILENO);
    const Piece got = read_record_from(unit, piece, line_ready);
    if (got != Piece::Read) {
        if (echo || got == Piece::Interrupted) write_partial("\n");
        else std::fflush(stdout);
        return got;
    }
    // The prompt left in the buffer for a line already there goes out now, before it runs.
    if (echo) {
        std::string& text = line_scratch();
        text.assign(piece);
        text += '\n';
        write_partial(text);
    }
    else std::fflush(stdout);
    trim_trailing_blanks(piece);
    return Piece::Read;
}

Piece read_piece(const Prompt& prompt, std::string& piece) {
    piece.clear();
    if (miscellaneous.batch_mode && use_common.use_mode) return read_use_piece(prompt, piece);
    if (tt_active.active) return read_edited_piece(prompt, piece);
    return read_plain_piece(prompt, piece);
}

// A failed read: the eleventh in a row stops the program; otherwise USE mode ends, or
// every running script is abandoned.
int failed_read() {
    if (failed_reads >= max_failed_reads) orvanda_stop("*** MAX NUMBER OF EOF'S REACHED");
    ++failed_reads;
    delete_temp_space();
    if (miscellaneous.batch_mode && use_common.use_mode) {
        end_use_mode();
        return -1;
    }
    // At the terminal there is nothing to unwind, and unwinding would reset the stack flag.
    if (miscellaneous.nunit > 1) (void)unwind_script_levels();  // it reports its own failure
    return -1;
}

void copy_to_journal(const Prompt& prompt, const std::string& piece) {
    if (!journal.journal || piece.empty()) return;
    std::string& text = line_scratch();
    text.assign(prompt.field.view().substr(0, prompt.length));
    text += ' ';
    text += piece;
    if (recio::write_list_text(journal.ijrnl, text) != 0) journal_write_failed(recio::last_error());
}

// The next line of the running script, its parameters put in. The end of the script gives
// an empty line; a line that cannot take its parameters is a failed read.
int fetch_script_line(std::string& line) {
    if (read_exec_file(line) != 0) {
        line.clear();
        return 0;
    }
    if (journal.journal && journal.journal_macro &&
        recio::write_list_text(journal.ijrnl, "macro: " + line) != 0)
        journal_write_failed(recio::last_error());
    const bool as_stored = line.find(params.ppar) == std::string::npos;
    if (line.find_first_not_of(' ') != std::string::npos && remake_input_line(line) != 0) return failed_read();
    if (miscellaneous.echo) (void)recio::write_list_text(recio::kStdout, "ORVANDA:" + line);
    macro_line.macroline = line;
    macro_line.lenmacroline = static_cast<std::int32_t>(std::min(line.size(), max_line));
    macro_line.pending = nullptr;
    const int level = miscellaneous.nunit;
    if (const ScriptLevelStore* store = unit_line2.level.find(static_cast<std::size_t>(level)))
        note_fetched_line(level, store->line_num, as_stored, line);
    return 0;
}

// An empty line at the terminal: resumes a script paused by TERMINAL; while commands are
// only recorded, a blank line shows that nothing ran.
int deliver_empty_line(std::string& line) {
    line.clear();
    if (miscellaneous.pause_flag) {
        miscellaneous.nunit = miscellaneous.nunit_save;
        miscellaneous.pause_flag = false;
    }
    if (!miscellaneous.execomm) rite(" ");
    return 0;
}

// The interrupt key while a line was awaited: the line typed so far is abandoned, the flag
// cleared, and the next line runs as usual. Not a failed read.
int abandon_typed_line() {
    ctrlc_trap();
    return -1;
}

// Reads pieces until a line is complete, joining those that end in "-".
int fetch_terminal_line(std::string& line) {
    Prompt prompt = first_prompt();
    std::string assembled;
    std::string piece;
    for (;;) {
        const Piece got = read_piece(prompt, piece);
        if (got == Piece::Interrupted) return abandon_typed_line();
        if (got == Piece::Failed) return failed_read();
        // An interrupt that came while the line itself was arriving belongs to the wait,
        // not to the command the line gives.
        if (!(miscellaneous.batch_mode && use_common.use_mode)) ctrlc_trap();
        failed_reads = 0;
        copy_to_journal(prompt, piece);
        if (piece.empty() || piece.back() != '-') break;
        piece.pop_back();
        if (assembled.size() + piece.size() > max_line) {
            rite("input line length more than 1024 characters");
            return failed_read();
        }
        if (piece.empty()) {
            rite("continuation line is empty");
            return failed_read();
        }
        assembled += piece;
        prompt = continuation_prompt();
    }
    if (assembled.size() + piece.size() > max_line) {
        rite("exceeded maximum line length (1024)");
        return failed_read();
    }
    assembled += piece;
    if (assembled.empty()) return deliver_empty_line(line);
    (void)pre_parse_line(assembled);
    line = std::move(assembled);
    return 0;
}

// Hands what the journal was given to the kernel. Flushing is no input/output of a
// command: put_formsg still shows what the last one failed.
void flush_journal() {
    const int reported = recio::last_error();
    if (journal.journal && recio::flush_unit(journal.ijrnl) != 0) journal_write_failed(recio::last_error());
    recio::set_last_error(reported);
}

// The journal and the stack file hold everything written to them before the next command
// line is read: a session that ends badly (killed, a crash) keeps its lines up to there.
// Costs one write per command line that had output.
void flush_session_files() {
    flush_journal();
    const int reported = recio::last_error();
    const int stack_unit = miscellaneous.iout_unit;
    if ((miscellaneous.stack || miscellaneous.stack1) && recio::unit_is_open(stack_unit) &&
        recio::flush_unit(stack_unit) != 0)
        stack_file_write_failed(recio::last_error());
    recio::set_last_error(reported);
}

}  // namespace

int readline_wrapper(const std::string& prompt, std::string& line) {
    static bool history_started = false;
    if (!history_started) {
        using_history();
        history_started = true;
    }
    std::fflush(stdout);
    rl_getc_function = line_editor_getc;
    edited_line_abandoned = false;
    const KeyReader reader(fileno(rl_instream != nullptr ? rl_instream : stdin));
    key_reader = &reader;
    const std::unique_ptr<char, decltype(&std::free)> raw(readline(prompt.c_str()), &std::free);
    key_reader = nullptr;
    interrupt_handler_may_have_changed();  // the editor sets its own while it reads
    if (edited_line_abandoned) {  // the editor has ended the screen line itself
        line.clear();
        return 1;
    }
    if (!raw) {
        write_partial("\n");
        line.clear();
        return -1;
    }
    line = raw.get();
    if (!line.empty()) add_history(raw.get());
    return 0;
}

int fetch_without_reading() {
    flush_session_files();
    delete_temp_space();
    // A key pressed while the files were flushed is left standing for the fetch, which ends
    // the script with it; cleared only when none came.
    if (ctrlc.ctrlc_called != 0) return 1;
    ctrlc_trap();
    return 0;
}

int get_cmnd(std::string& line) {
    line.clear();
    forget_fetched_line();
    if (plotmonitor.imonitor == x11_window_code) sig_on();
    if (miscellaneous.transflag) {
        transparent_mode(0);
        transparent_mode2(0);
        miscellaneous.transflag = false;
    }
    if (fetch_without_reading() != 0) {
        // The interrupt key ends a running script; at the terminal it is spent.
        ctrlc_trap();
        if (miscellaneous.nunit > 1) {
            (void)unwind_script_levels();
            return -1;
        }
    }
    const int status = miscellaneous.nunit > 1 ? fetch_script_line(line) : fetch_terminal_line(line);
    // The line is in the journal before it runs: a session killed during the command keeps
    // it. Nothing is written when the line was not journaled.
    flush_journal();
    return status;
}
