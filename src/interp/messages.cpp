// Messages: rite cuts a text into screen-width pieces and copies each to the journal;
// error_message and warning_message add a header naming the routine (and quote the failing
// script line) when a script or USE file is running. Called by every subsystem.
#include "interp/messages.h"

#include "interp/commands_dispatcher.h"

#include "interp/line_input.h"
#include "interp/script_state.h"
#include "interp/settings.h"
#include "interp/startup.h"
#include "platform/io_error.h"
#include "platform/recio.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr std::size_t rite_max = 256;  // longest text rite writes; the rest is cut

// Writes one record to standard output and the journal. Returns 1 after reporting a
// failed write, so the caller drops the rest of its message.
int write_piece(const std::string& record) {
    if (recio::write_record(recio::kStdout, record) != 0) {
        (void)recio::write_list_text(recio::kStdout, " ERROR writing to monitor screen");
        return 1;
    }
    // The copy in the journal is no input/output of the command: put_formsg still shows the
    // failure the command reports.
    const int reported = recio::last_error();
    const int copied = journal.journal ? recio::write_record(journal.ijrnl, record) : 0;
    if (copied != 0) journal_write_failed(recio::last_error());
    recio::set_last_error(reported);
    return 0;
}

// One screen line of a message: the characters from start to end, and where the next begins.
struct Piece {
    std::size_t end;
    std::size_t next;
};

// The piece of message that starts at `start`, for lines of `width` characters: the next
// `width` characters, unless the cut would fall inside a word or a number; then the piece ends
// at its last blank that follows a word of it (the blanks there are dropped), and the next
// starts with the word after it. A line with no such blank is cut at the width.
Piece piece_at(std::string_view message, std::size_t start, std::size_t width) {
    const std::size_t cut = start + width;
    if (message.size() <= cut) return {message.size(), message.size()};
    if (message[cut - 1] == ' ' || message[cut] == ' ') return {cut, cut};
    const std::size_t word = message.find_first_not_of(' ', start);
    for (std::size_t at = cut - 1; at > word; --at) {
        if (message[at] != ' ') continue;
        std::size_t end = at;
        while (message[end - 1] == ' ') --end;
        return {end, at + 1};
    }
    return {cut, cut};
}

bool in_script() { return miscellaneous.nunit > 1; }
bool in_script_or_use() { return in_script() || miscellaneous.batch_mode; }

// Quotes the running script's line the first time it is reported.
void quote_script_line() {
    const int level = miscellaneous.nunit;
    if (level < 2 || level > max_script_levels) return;
    settle_macro_line();
    const ScriptLevelParams& p = params.level[static_cast<std::size_t>(level)];
    const int name_len = std::clamp(p.parmclen[0], 0, 1024);
    const std::string_view file = p.parmchar[0].view().substr(0, static_cast<std::size_t>(name_len));
    const int line_len = std::clamp(macro_line.lenmacroline, 0, 1024);
    if (file.empty() || line_len == 0) return;
    rite(" ");
    rite(macro_line.macroline.view().substr(0, static_cast<std::size_t>(line_len)));
    rite("the above line in " + std::string(file) + " caused the error");
    rite(" ");
    macro_line.lenmacroline = 0;
}

}  // namespace

void rite(std::string_view text) {
    const std::string_view message = text.substr(0, std::min(text.size(), rite_max));
    // A width below 2 would give pieces of no characters.
    const std::size_t width = static_cast<std::size_t>(std::max(miscellaneous.iwidth, 2) - 1);
    for (std::size_t start = 0; start < message.size();) {
        const Piece piece = piece_at(message, start, width);
        std::string record = " ";
        record.append(message.substr(start, piece.end - start));
        if (write_piece(record) != 0) return;
        start = piece.next;
    }
}

void error_message(std::string_view routine, std::string_view text) {
    if (in_script_or_use()) {
        rite("*** ERROR in " + std::string(routine));
        if (in_script()) quote_script_line();
    }
    rite("    " + std::string(text));
}

void warning_message(std::string_view routine, std::string_view text) {
    if (in_script_or_use()) rite("*** WARNING from " + std::string(routine));
    rite("    " + std::string(text));
}

void put_formsg() {
    const int err = recio::last_error();
    std::fflush(stdout);  // keep the order of the two streams on a terminal
    if (err == 0)
        std::fputs(" :\n", stderr);  // the failure was no input/output call's
    else
        std::fprintf(stderr, " : %s\n", std::strerror(err));
}

namespace {

// The system's text of a failed write, leaving what the command itself reports untouched.
void put_formsg_of(int error) {
    const int reported = recio::last_error();
    recio::set_last_error(error);
    put_formsg();
    recio::set_last_error(reported);
}

}  // namespace

void journal_write_failed(int error) {
    if (!journal.journal) return;
    close_journal();  // what follows is not copied to it
    put_formsg_of(error);
    const std::string name = journal.jfile.str();
    warning_message("JOURNAL", "error writing to " + name);
    warning_message("JOURNAL", name + " holds the session up to here; nothing more is copied to it");
}

void stack_file_write_failed(int error) {
    if (!miscellaneous.stack && !miscellaneous.stack1) return;
    miscellaneous.stack1 = false;
    close_stack_file();
    put_formsg_of(error);
    warning_message("STACK", "error writing to the stack file");
    warning_message("STACK", "the stack file holds the commands up to here; nothing more is copied to it");
}

void put_sysmsg(int) {
    rite(" ");
    put_formsg();
}
