// Shared pieces of the dispatcher's own commands: field and qualifier access, keyword
// matching, the echo line, operand fetch, parameter prompting and starting outside
// programs without a shell. Called by the commands_*.cpp branches of the dispatcher.
#include "interp/commands_support.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "interp/dispatch.h"
#include "interp/messages.h"
#include "interp/parsed_line.h"
#include "interp/prompting.h"
#include "store/fetch.h"

// POSIX leaves this declaration to the program; passing it on gives the started program the same
// environment.
extern char** environ;

namespace dispcmd {

// Only the array bound is checked, not nfld; a caller that must know whether the field was given
// asks field_type.
std::string typed_field(int field) {
    const ParseInputLine& p = parseinputline;
    if (field < 0 || field >= max_fields) return {};
    const auto f = static_cast<std::size_t>(field);
    // Clamped while still signed, because a negative length would become a huge size_t.
    const auto length = static_cast<std::size_t>(std::max(0, std::min(p.lenst[f], field_width)));
    return std::string(p.strings[f].view().substr(0, length));
}

int field_type(int field) {
    const ParseInputLine& p = parseinputline;
    if (field < 0 || field >= p.nfld || field >= max_fields) return field_empty;
    return p.itype[static_cast<std::size_t>(field)];
}

int qualifier_count(int field) {
    if (field < 0 || field >= max_fields) return 0;
    return std::max(0, std::min(parseinputline.nqual[static_cast<std::size_t>(field)], max_qualifiers));
}

// Returns a view into the parsed line, not a copy, so it must not be kept across the next parse;
// qualifier_word makes copies.
std::string_view qualifier_text(int field, int j) {
    const ParseInputLine& p = parseinputline;
    if (j < 0 || j >= qualifier_count(field)) return {};
    const auto f = static_cast<std::size_t>(field);
    const auto q = static_cast<std::size_t>(j);
    const auto length = static_cast<std::size_t>(std::max(0, std::min(p.lenql[f][q], qualifier_width)));
    return p.qualifiers[f][q].view().substr(0, length);
}

// The comparison is case-sensitive, so callers pass upper-case text. REP fits REPLAY, REPLAYS does
// not.
bool leading_part_of(std::string_view part, std::string_view keyword) {
    return part.size() <= keyword.size() && keyword.substr(0, part.size()) == part;
}

// The first fit wins, so list order decides ambiguous abbreviations; an empty word gives 0 for any
// non-empty list.
int match_keyword(std::string_view word, std::span<const std::string_view> keywords) {
    int index = 0;
    for (const std::string_view keyword : keywords) {
        if (leading_part_of(word, keyword)) return index;
        ++index;
    }
    return -1;
}

int match_keyword(std::string_view word, std::initializer_list<std::string_view> keywords) {
    return match_keyword(word, std::span<const std::string_view>(keywords.begin(), keywords.size()));
}

QualifierWord qualifier_word(int field, int j) {
    QualifierWord q;
    q.typed = std::string(qualifier_text(field, j));
    // For -MACRO this gives negated true and bare MACRO. A lone "-" leaves bare empty, which
    // match_keyword accepts as the first keyword.
    q.negated = !q.typed.empty() && q.typed.front() == '-';
    q.bare = q.negated ? q.typed.substr(1) : q.typed;
    return q;
}

// Overwrites the command word, so a caller that still needs it must read it first. The field count
// and types stay as they were.
void set_echo_line(std::string_view text) {
    const std::string_view cut = text.substr(0, std::min<std::size_t>(text.size(), field_width));
    parseinputline.strings[0] = cut;
    parseinputline.lenst[0] = static_cast<int>(cut.size());
}

void record_echo_line(std::string_view text) {
    set_echo_line(text);
    // Reads the text back from the field, so the stack file gets the same cut version that the
    // parsed line holds.
    write_stack_line(typed_field(0));
}

// Field 0 is the command word and never an operand, so it is refused, without a message. value is
// written only on success.
int fetch_scalar(int field, std::string_view routine, std::string_view what, double& value) {
    ParseInputLine& p = parseinputline;
    if (field < 1 || field >= max_fields) return 1;
    const auto f = static_cast<std::size_t>(field);
    // A field beyond the last one is empty: the fetch then asks for it.
    if (field >= p.nfld) {
        p.itype[f] = field_empty;
        p.lenst[f] = 0;
        p.strings[f].clear();
    }
    // The fetch works on a copy, so the number in the parsed line is not replaced by the result.
    double real = p.reals[f];
    bool given = false;
    if (get_scalar(p.strings[f], p.lenst[f], real, p.itype[f], routine, what, given, false, 0.0) != 0) return 1;
    value = real;
    return 0;
}

int fetch_text(int field, std::string& text) {
    const std::string typed = field_type(field) == field_empty ? std::string() : typed_field(field);
    int length = 0;
    // The negative length lets a name that is no text expression stand for itself.
    if (get_text_variable(typed, -static_cast<int>(typed.size()), text, length) != 0) return 1;
    // The reported length may only shorten the text: it is held between 0 and the current size, so
    // resize never adds characters.
    text.resize(static_cast<std::size_t>(std::max(0, std::min<int>(length, static_cast<int>(text.size())))));
    return 0;
}

int prompt_parameters(std::string& line, std::string_view template_text, int slots) {
    line = std::string(template_text);
    // nfld carries the field limit in, just as process_cmnd sets it to max_fields before parsing.
    parseinputline.nfld = slots;
    return read_command_line(line);
}

int spawn_and_wait(const std::vector<std::string>& argv, int& exit_status, std::string& failure) {
    exit_status = 0;
    failure.clear();
    if (argv.empty()) {
        failure = std::strerror(EINVAL);
        return 1;
    }
    // The pointers borrow the strings in argv, which must stay unchanged until the spawn. The list
    // needs the closing null, and the cast is there only because posix_spawnp takes non-const
    // pointers.
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // What was written so far must come before the program's own output.
    std::fflush(nullptr);
    pid_t pid = 0;
    // Looks the program up in PATH when its name has no slash. The error number is the return
    // value, not errno, hence strerror(status).
    const int status = ::posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
    if (status != 0) {
        failure = std::strerror(status);
        return 1;
    }
    int wstatus = 0;
    // A signal arriving in this process can interrupt the wait, which is then simply repeated.
    while (::waitpid(pid, &wstatus, 0) < 0) {
        if (errno != EINTR) return 0;
    }
    // An exit code of 3 is passed on as 3; a program ended by signal 9 gives 137.
    if (WIFEXITED(wstatus)) exit_status = WEXITSTATUS(wstatus);
    else if (WIFSIGNALED(wstatus)) exit_status = 128 + WTERMSIG(wstatus);
    return 0;
}

// Only a failed start counts as an error; a program that ran and ended with a non-zero status
// still gives 0.
int run_program(std::string_view routine, const std::vector<std::string>& argv) {
    int exit_status = 0;
    std::string failure;
    if (spawn_and_wait(argv, exit_status, failure) != 0) {
        error_message(routine, "cannot start " + (argv.empty() ? std::string() : argv[0]) + ": " + failure);
        return 1;
    }
    return 0;
}

}  // namespace dispcmd
