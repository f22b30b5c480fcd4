// Prompting and reading the replies of INPUT and INQUIRE (see terminal_reply.h).
#include "datafiles/terminal_reply.h"

#include <unistd.h>

#include "core/plot_units.h"
#include "interp/parser.h"
#include "interp/startup.h"
#include "platform/interrupt.h"
#include "platform/recio.h"

namespace {
constexpr std::size_t max_reply = 1024;
}

ReplyStatus prompt_and_read(std::string_view prompt, std::string& reply) {
    const int in = plot_input_unit.iins;
    const int out = plot_output_unit.iouts;
    // Only standard input that is not a terminal is echoed; replies read from any other unit are
    // not.
    const bool piped = in == recio::kStdin && ::isatty(STDIN_FILENO) == 0;
    // Only a read error comes round again, with the prompt rewritten; the count starts afresh at
    // each call.
    for (int errors = 0; errors < 2;) {
        (void)recio::write_no_advance(out, prompt);
        const recio::Read status = recio::read_record(in, reply, max_reply);
        if (status == recio::Read::Ok) {
            if (piped) (void)recio::write_record(out, reply);
            return ReplyStatus::Line;
        }
        (void)recio::write_record(out, "");
        // Tested before the end of input, so a failed read with an interrupt pending gives
        // Interrupted, whatever its status.
        if (interrupt_pending()) return ReplyStatus::Interrupted;
        if (status == recio::Read::EndOfFile) return ReplyStatus::Ended;
        ++errors;
    }
    return ReplyStatus::Ended;
}

void journal_record(std::string_view record) {
    if (journal.journal) (void)recio::write_record(journal.ijrnl, record);
}

int split_reply(const std::string& reply, int max_fields_wanted) {
    ParseInputLine& p = parseinputline;
    // The limit goes to the parser in the shared nfld, overwriting the command's own count; a
    // caller that still needs its fields holds a ParsedLineKeeper first.
    p.nfld = max_fields_wanted;
    p.nfld_start = 0;
    std::string text = reply;
    return parse_input_line(text);
}
