// JOURNAL and STACK: the transcript file and the file that records every command's echo
// line (optionally without running the commands), and the reopen/close operations that
// ENABLE and DISABLE share. Run by process_cmnd through the command table.
#include <array>
#include <span>
#include <unistd.h>

#include <string>
#include <string_view>

#include "interp/commands_dispatcher.h"
#include "interp/commands_support.h"
#include "interp/dispatch.h"
#include "interp/messages.h"
#include "interp/parsed_line.h"
#include "interp/qualifier_registry.h"
#include "interp/settings.h"
#include "interp/startup.h"
#include "platform/recio.h"

using namespace dispcmd;

namespace {

// Without append the file must not exist yet (nothing is overwritten); with append it must
// exist and be writable, and writing continues at its end. 0, or 1 when it cannot be opened.
int open_record_file(int unit, const std::string& name, bool append) {
    if (unit < 0) return 1;
    if (!append) return recio::open_unit(unit, name, recio::Status::New, recio::Form::Formatted);
    // An append that would create the file, or open it read-only, is refused here: both
    // would lose what the user meant to record.
    if (!recio::file_exists(name) || ::access(name.c_str(), W_OK) != 0) return 1;
    return recio::open_unit(unit, name, recio::Status::Append, recio::Form::Formatted);
}

std::string open_failure(bool append, const std::string& name) {
    return (append ? "error opening file for append: " : "error opening file: ") + name;
}

// A record file opened on a free unit: 0 with the unit, or 1 after routine's message.
int open_on_free_unit(std::string_view routine, const std::string& name, bool append, int& unit) {
    unit = recio::find_unit();
    if (open_record_file(unit, name, append) == 0) return 0;
    error_message(routine, open_failure(append, name));
    return 1;
}

// The shared head of JOURNAL and STACK: the qualifier loop (keywords APPEND, NOAPPEND and a
// pair of the command's own), the file-name field, the prompt for a bare command and the
// name fetch. Returns 0 with the name, 1 for the error exit, 2 when the command ends quietly.
// APPEND, NOAPPEND, then the command's own switch and its negation.
constexpr std::array<std::string_view, 4> journal_qualifiers{"APPEND", "NOAPPEND", "MACRO", "NOMACRO"};
constexpr std::array<std::string_view, 4> stack_qualifiers{"APPEND", "NOAPPEND", "EXECUTE", "NOEXECUTE"};
const QualifierRegistration journal_registered{"JOURNAL", journal_qualifiers};
const QualifierRegistration stack_registered{"STACK", stack_qualifiers};

struct FileCommand {
    std::string_view routine;                    // "JOURNAL" or "STACK"
    std::span<const std::string_view> keywords;  // journal_qualifiers or stack_qualifiers
    bool append = false;
    bool flag = false;  // macro or execute
    std::string echo;
    std::string name;
};

int file_command_head(FileCommand& c, std::string& line) {
    c.echo = std::string(c.routine);
    for (int j = 0; j < qualifier_count(0); ++j) {
        const QualifierWord q = qualifier_word(0, j);
        switch (match_keyword(q.bare, c.keywords)) {
            case 0: c.append = !q.negated; break;
            case 1: c.append = q.negated; break;
            case 2: c.flag = !q.negated; break;
            case 3: c.flag = q.negated; break;
            default:
                warning_message(c.routine, "unknown qualifier: " + q.typed);
                return 2;
        }
        c.echo += "\\" + q.typed;
    }
    if (parseinputline.nfld <= 1 && prompt_parameters(line, "filename", 1) != 0) return 2;
    if (field_type(1) != field_text) {
        error_message(c.routine, "expecting filename");
        return 1;
    }
    c.echo += " " + typed_field(1);
    set_echo_line(c.echo);
    return fetch_text(1, c.name) == 0 ? 0 : 1;
}

}  // namespace

void close_journal() {
    journal.journal = false;
    recio::close_unit(journal.ijrnl);
}

int reopen_journal() {
    int unit = -1;
    if (open_on_free_unit("ENABLE JOURNAL", journal.jfile.str(), true, unit) != 0) return 1;
    journal.ijrnl = unit;
    journal.journal = true;
    return 0;
}

void close_stack_file() {
    miscellaneous.stack = false;
    // Recording without a file to record into would leave no command able to run.
    miscellaneous.execomm = true;
    recio::close_unit(miscellaneous.iout_unit);
}

int reopen_stack_file() {
    int unit = -1;
    if (open_on_free_unit("ENABLE STACK", dispatcher_files.sfile.str(), true, unit) != 0) return 1;
    miscellaneous.iout_unit = unit;
    miscellaneous.stack = true;
    return 0;
}

int journal_command(std::string& line) {
    FileCommand c{"JOURNAL", journal_qualifiers, false, false, {}, {}};
    switch (file_command_head(c, line)) {
        case 1: return 1;
        case 2: return 0;
        default: break;
    }
    if (journal.journal) close_journal();
    int unit = -1;
    if (open_on_free_unit("JOURNAL", c.name, c.append, unit) != 0) return 1;
    journal.ijrnl = unit;
    journal.journal = true;
    if (!c.append) write_journal_header();
    journal.jfile = c.name;
    journal.lnj = static_cast<std::int32_t>(journal.jfile.lensig());
    journal.journal_macro = c.flag;
    write_stack_line(c.echo);
    return 0;
}

int stack_command(std::string& line) {
    FileCommand c{"STACK", stack_qualifiers, false, true, {}, {}};
    switch (file_command_head(c, line)) {
        case 1: return 1;
        case 2: return 0;
        default: break;
    }
    // The old file ends with the command that replaced it.
    if (miscellaneous.stack) {
        write_stack_line(c.echo);
        close_stack_file();
    }
    int unit = -1;
    if (open_on_free_unit("STACK", c.name, c.append, unit) != 0) return 1;
    miscellaneous.iout_unit = unit;
    miscellaneous.execomm = c.flag;
    miscellaneous.stack = true;
    dispatcher_files.sfile = c.name;
    dispatcher_files.lns = static_cast<std::int32_t>(dispatcher_files.sfile.lensig());
    return 0;
}
