// The two-way question: the answer comes from the running script's next line when that is
// a valid answer, otherwise from the terminal (or USE file), asked again until valid.
// Called by commands that ask for confirmation.
#include "interp/question.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "core/plot_units.h"
#include "core/sysutil.h"
#include "interp/line_input.h"
#include "interp/parsed_line.h"
#include "interp/parser.h"
#include "interp/scripts.h"
#include "interp/settings.h"
#include "interp/startup.h"
#include "platform/recio.h"

namespace {

constexpr std::size_t max_reply = 1024;
constexpr std::size_t option_width = 10;

enum class Source { Script, Terminal };
enum class Reply { Line, Empty, Ended };

void to_journal(const std::string& record) {
    if (journal.journal) (void)recio::write_record(journal.ijrnl, record);
}

void to_output(const std::string& record) { (void)recio::write_record(plot_output_unit.iouts, record); }

std::string padded(std::string_view option) {
    std::string text(option.substr(0, std::min(option.size(), option_width)));
    text.resize(option_width, ' ');
    return text;
}

bool blank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

// The script's next line as the reply. Ended when the script has none or its parameters
// cannot be put in (the question then goes to the terminal).
Reply reply_from_script(std::string& reply) {
    std::string line;
    if (read_exec_file(line) != 0) return Reply::Ended;
    if (blank(line)) {
        if (journal.journal_macro) to_journal(" macro: ");
        return Reply::Empty;
    }
    if (journal.journal_macro) to_journal(" macro: " + line);
    if (remake_input_line(line) != 0) return Reply::Ended;
    reply = line;
    return Reply::Line;
}

// Asks at the terminal (or the USE file). A piped reply is echoed so that the output reads
// as a transcript. Ended at end of input and after a read error: nothing is waited for.
Reply reply_from_terminal(const std::string& text, std::string& reply) {
    const std::string prompt = " " + text;
    const int unit = plot_input_unit.iins;
    const bool editor = unit == recio::kStdin && ::isatty(STDIN_FILENO) != 0 && ::isatty(STDOUT_FILENO) != 0;
    if (editor) {
        if (readline_wrapper(prompt, reply) != 0) return Reply::Ended;
    } else {
        std::fputs(prompt.c_str(), stdout);
        std::fflush(stdout);
        if (recio::read_record(unit, reply, max_reply) != recio::Read::Ok) {
            std::fputs("\n", stdout);
            std::fflush(stdout);
            return Reply::Ended;
        }
        if (unit == recio::kStdin && ::isatty(STDIN_FILENO) == 0) {
            std::fputs((reply + "\n").c_str(), stdout);
            std::fflush(stdout);
        }
    }
    if (blank(reply)) {
        to_journal(prompt);
        return Reply::Empty;
    }
    to_journal(prompt + reply);
    return Reply::Line;
}

// The first field of the reply, upper case: 0 with the field (empty when there is none),
// 1 when the reply does not parse, 2 when the field is not a text. The command that asks
// keeps its parsed line: it is restored after the reply's parse.
int first_field(const std::string& reply, std::string& field) {
    const auto saved = std::make_unique<ParseInputLine>(parseinputline);
    ParseInputLine& p = parseinputline;
    std::string upper = upper_case(reply);
    p.nfld = 1;
    p.nfld_start = 0;
    int status = parse_input_line(upper) != 0 ? 1 : 0;
    field.clear();
    if (status == 0 && p.nfld > 0) {
        if (p.itype[0] != field_text) status = 2;
        else field = p.strings[0].view().substr(0, static_cast<std::size_t>(std::clamp(p.lenst[0], 0, field_width)));
    }
    parseinputline = *saved;
    return status;
}

bool leading_part(const std::string& field, const std::string& option) {
    return !field.empty() && field.size() <= option.size() && option.compare(0, field.size(), field) == 0;
}

}  // namespace

int question(std::string_view message, std::string_view option1, std::string_view option2) {
    const std::string text = std::string(message) + " (" + std::string(option1) + " or " + std::string(option2) + ") ";
    const std::string first = upper_case(option1.substr(0, std::min(option1.size(), option_width)));
    const std::string second = upper_case(option2.substr(0, std::min(option2.size(), option_width)));
    Source source = miscellaneous.nunit > 1 ? Source::Script : Source::Terminal;
    for (;;) {
        const bool scripted = source == Source::Script;
        std::string reply;
        const Reply got = scripted ? reply_from_script(reply) : reply_from_terminal(text, reply);
        if (got == Reply::Ended) {
            if (!scripted) return 3;
            source = Source::Terminal;
            continue;
        }
        const bool echo = scripted && miscellaneous.echo;
        if (got == Reply::Empty) return 1;
        std::string field;
        const int status = first_field(reply, field);
        if (status == 1) {
            source = Source::Terminal;
            continue;
        }
        if (status == 0 && field.empty()) {
            if (echo) to_output(" " + text + padded(first));
            return 1;
        }
        if (status == 0 && leading_part(field, first)) {
            if (echo) to_output(" " + text + padded(first));
            return 1;
        }
        if (status == 0 && leading_part(field, second)) {
            if (echo) to_output(" " + text + padded(second));
            return 2;
        }
        if (scripted && echo && status == 0) to_output(" " + text + field);
        if (miscellaneous.batch_mode) return 3;
        source = Source::Terminal;
    }
}
