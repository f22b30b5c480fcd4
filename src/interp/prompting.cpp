// read_command_line: asks for the parameters of a command typed bare and appends the
// parsed reply to the parsed line. Called by the front ends of the dispatched commands
// and by the dispatcher's branches that take parameters.
#include "interp/prompting.h"

#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "core/sysutil.h"
#include "interp/dispatch.h"
#include "interp/line_input.h"
#include "interp/messages.h"
#include "interp/parsed_line.h"
#include "interp/parser.h"
#include "interp/settings.h"
#include "interp/startup.h"
#include "platform/io_error.h"
#include "platform/recio.h"

namespace {

std::string typed_field(int field) {
    const ParseInputLine& p = parseinputline;
    const auto f = static_cast<std::size_t>(field);
    return std::string(p.strings[f].view().substr(0, static_cast<std::size_t>(p.lenst[f])));
}

// Field 1 as typed followed by "\" and each of its qualifiers.
std::string command_with_qualifiers() {
    const ParseInputLine& p = parseinputline;
    std::string text = typed_field(0);
    for (int j = 0; j < p.nqual[0] && j < max_qualifiers; ++j) {
        const auto q = static_cast<std::size_t>(j);
        text += '\\';
        text += p.qualifiers[0][q].view().substr(0, static_cast<std::size_t>(p.lenql[0][q]));
    }
    return text;
}

// The name failures are reported under: the command the word stands for.
std::string command_name() {
    std::string word = upper_case(typed_field(0));
    const int index = match_command(word);
    if (index >= 0) return std::string(command_keyword(index));
    return word;
}

void trim_trailing_blanks(std::string& text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
}

}  // namespace

bool read_reply(const std::string& prompt, std::string& reply, std::size_t limit) {
    reply.clear();
    if (::isatty(STDIN_FILENO) != 0 && ::isatty(STDOUT_FILENO) != 0)
        return readline_wrapper(prompt, reply) == 0;
    (void)recio::flush_unit(recio::kStdout);
    std::fputs(prompt.c_str(), stdout);
    std::fflush(stdout);
    if (recio::read_record(recio::kStdin, reply, limit) != recio::Read::Ok) {
        std::fputs("\n", stdout);
        std::fflush(stdout);
        reply.clear();
        return false;
    }
    std::fputs((reply + "\n").c_str(), stdout);
    std::fflush(stdout);
    return true;
}

namespace {

void copy_reply_to_journal(const std::string& reply) {
    if (!journal.journal) return;
    if (recio::write_list_text(journal.ijrnl, "ORVANDA: " + reply) != 0) journal_write_failed(recio::last_error());
}

}  // namespace

int read_command_line(std::string& line) {
    ParseInputLine& p = parseinputline;
    if (miscellaneous.nunit != 1) {
        // A script supplies no replies: the routine asks for what it still lacks.
        p.nfld = 1;
        return 0;
    }
    std::string template_text = line;
    trim_trailing_blanks(template_text);
    if (miscellaneous.batch_mode || miscellaneous.no_prompt) {
        // Nobody can answer here; asking would take the next line of the USE file.
        error_message(command_name(), template_text + " not entered");
        return 1;
    }
    rite(template_text);
    const int wanted = p.nfld;
    line = command_with_qualifiers();
    std::string reply;
    if (!read_reply(" ORVANDA: " + line + " ", reply)) return 1;
    std::string cleaned = reply;
    (void)pre_parse_line(cleaned);
    trim_trailing_blanks(cleaned);
    if (cleaned.empty()) return 1;
    p.nfld = wanted;
    p.nfld_start = 1;
    if (parse_input_line(cleaned) != 0) return 1;
    copy_reply_to_journal(reply);
    return 0;
}
