// Script levels: execute (the start-up script, EXECUTE and "@") opens a script, stores its
// parameters and has it loaded into a new level; read_exec_file gives the level's lines
// to the command fetch; remake_input_line substitutes the parameters; close_script_level
// frees a level. Called by the dispatcher, the start-up, the line input and the question.
#include "interp/scripts.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "devices/text_mode.h"
#include "interp/kept_lines.h"
#include "interp/messages.h"
#include "interp/numconv.h"
#include "interp/parsed_line.h"
#include "interp/parser.h"
#include "interp/script_state.h"
#include "interp/scripts_load.h"
#include "interp/settings.h"
#include "platform/io_error.h"
#include "platform/recio.h"
#include "store/fetch.h"
#include "store/pool.h"

namespace {

constexpr std::size_t max_line = 1024;
constexpr std::string_view execute_routine = "EXECUTE";

std::size_t at(int index) { return static_cast<std::size_t>(index); }

ScriptLevelParams& params_of(int level) { return params.level[at(level)]; }

std::string parameter_text(int level, int number) {
    const ScriptLevelParams& p = params_of(level);
    const int length = std::clamp(p.parmclen[at(number)], 0, 1024);
    return std::string(p.parmchar[at(number)].view().substr(0, at(length)));
}

std::string trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

std::string environment_value(const std::string& name) {
    if (name.empty()) return {};
    const char* value = std::getenv(name.c_str());
    return value != nullptr ? trimmed(value) : std::string();
}

// Reports an EXECUTE failure at the caller's level, so that a script shows its own
// EXECUTE line and file; at the terminal the header is written here, as it would be inside
// a script.
void report_failure(std::string_view text) {
    if (text.empty()) return;
    if (miscellaneous.nunit == 1 && !miscellaneous.batch_mode) rite("*** ERROR in EXECUTE");
    error_message(execute_routine, text);
}

// The failure ending: every script level is closed and the terminal becomes current.
int abandon_all_levels() {
    for (int level = std::min(miscellaneous.nunit, max_script_levels); level >= 2; --level)
        (void)close_script_level(level);
    miscellaneous.nunit = 1;
    miscellaneous.stack = miscellaneous.stack1;
    miscellaneous.echo = echo2.echos[1];
    return 1;
}

// A directory of the same name as a script is passed over.
bool is_file(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

// Leaves the caller's state as it was when no script is started after all.
void drop_new_level(bool from_terminal) {
    if (from_terminal) miscellaneous.stack = miscellaneous.stack1;
}

}  // namespace

std::string command_file_name(std::string_view text) {
    const std::string translated = environment_value(trimmed(text));
    return trimmed(translated.empty() ? text : std::string_view(translated));
}

std::string find_command_file(const std::string& name) {
    const std::string ext = "." + miscellaneous.defext.str();
    std::vector<std::string> candidates{name, name + ext};
    const std::string lib = environment_value("ORVANDA_LIB");
    if (name.find('/') == std::string::npos && !lib.empty()) {
        candidates.push_back(lib + "/" + name);
        candidates.push_back(lib + "/" + name + ext);
    }
    for (const std::string& path : candidates)
        if (is_file(path)) return path;
    return {};
}

namespace {

// The start-up script's name: $ORVANDA_INIT (used as given), else ./.orvandarc when it may
// run, else $HOME/.orvandarc; empty when there is none.
std::string startup_script_name() {
    const std::string init = environment_value("ORVANDA_INIT");
    if (!init.empty()) return init;
    const std::string local = ".orvandarc";
    if (is_file(local)) {
        if (startup_file_trusted(local)) return local;
        rite("*** .orvandarc in the current directory not run: it must belong to you");
        rite("    and must not be writable by others");
    }
    const std::string home = environment_value("HOME");
    if (home.empty()) return {};
    const std::string path = home + "/.orvandarc";
    return is_file(path) ? path : std::string();
}

// One field of the EXECUTE line, kept apart from the parsed-line record, which the file
// name's evaluation and the parameter questions use again.
struct CallField {
    int type = 0;
    double value = 0.0;
    std::string text;
};

std::vector<CallField> call_fields() {
    const ParseInputLine& p = parseinputline;
    std::vector<CallField> fields;
    for (int i = 0; i < p.nfld; ++i) {
        const auto len = at(std::clamp(p.lenst[at(i)], 0, field_width));
        fields.push_back({p.itype[at(i)], p.reals[at(i)], std::string(p.strings[at(i)].view().substr(0, len))});
    }
    return fields;
}

// The stack file's record of the call: "@", the file and each parameter.
std::string stack_record_of(const std::vector<CallField>& fields) {
    std::string record = "@" + fields[1].text;
    for (std::size_t i = 2; i < fields.size(); ++i) {
        const CallField& f = fields[i];
        if (f.type == field_number) record += " " + real8_to_char(f.value);
        else if (f.type == field_text) record += " " + f.text;
        else if (f.type == field_equal) record += " =";
        else record += ",,";
    }
    return record;
}

// The file named in field 2 of line, after the text-variable and environment look-ups.
// 0 with the name, or 1 after a message.
int script_file_name(const std::vector<CallField>& fields, std::string& name) {
    if (fields.size() < 2 || fields[1].type != field_text) {
        report_failure("expecting macro filename");
        return 1;
    }
    std::string value;
    int length = 0;
    if (get_text_variable(fields[1].text, -static_cast<int>(fields[1].text.size()), value, length) != 0) return 1;
    value.resize(at(std::clamp(length, 0, static_cast<int>(value.size()))));
    name = command_file_name(value);
    if (name.empty()) {
        report_failure("macro filename is blank");
        return 1;
    }
    return 0;
}

// The new level's parameters: all cleared, then parameter 0 the file and 1.. the fields.
void set_call_parameters(int level, const std::string& file, const std::vector<CallField>& fields) {
    ScriptLevelParams& p = params_of(level);
    for (int k = 0; k <= std::min(p.parmmax, max_script_params); ++k) set_script_parameter(level, k, field_empty, 0.0, {});
    p.parmmax = 0;
    p.parmcount = 0;
    set_script_parameter(level, 0, field_text, 0.0, file);
    for (std::size_t i = 2; i < fields.size() && i - 1 <= static_cast<std::size_t>(max_script_params); ++i)
        set_script_parameter(level, static_cast<int>(i - 1), fields[i].type, fields[i].value, fields[i].text);
    p.parmmax = static_cast<std::int32_t>(std::min<std::size_t>(fields.size() > 2 ? fields.size() - 2 : 0,
                                                                 max_script_params));
}

// Opens path on a free unit; -1 when no unit is free or the open fails.
int open_script(const std::string& path) {
    const int unit = recio::find_unit();
    if (unit < 0) return -1;
    if (recio::open_unit(unit, path, recio::Status::Input, recio::Form::Formatted) != 0) return -1;
    return unit;
}

// Loads the open file into level and makes it current; on failure every level is closed.
int load_and_start(int unit, int level, const std::string& file, std::string* stack_record) {
    (void)close_script_level(level);  // a level left behind (a TERMINAL pause) gives way
    std::string failure;
    const int status = load_script(unit, level, file, stack_record, failure);
    recio::close_unit(unit);
    if (status != 0) {
        report_failure(failure);
        return abandon_all_levels();
    }
    miscellaneous.nunit = level;
    ScriptLevelParams& p = params_of(level);
    p.parmcount = 0;
    unit_line2.level[at(level)].line_num = 0;
    if (stack_record != nullptr && recio::write_record(miscellaneous.iout_unit, " " + *stack_record) != 0)
        stack_file_write_failed(recio::last_error());
    return 0;
}

int execute_startup(int level, bool from_terminal) {
    const std::string name = startup_script_name();
    const int unit = name.empty() ? -1 : open_script(name);
    if (unit < 0) {
        drop_new_level(from_terminal);
        return 0;
    }
    set_call_parameters(level, name, {});
    rite("executing initialization file: " + name);
    return load_and_start(unit, level, name, nullptr);
}

int execute_named(std::string_view line, int level, bool from_terminal) {
    std::string text(line.substr(0, std::min(line.size(), max_line)));
    ParseInputLine& p = parseinputline;
    p.nfld = max_fields;
    p.nfld_start = 0;
    if (parse_input_line(text) != 0) return abandon_all_levels();
    const std::vector<CallField> fields = call_fields();
    std::string name;
    if (script_file_name(fields, name) != 0) return abandon_all_levels();
    const std::string path = find_command_file(name);
    const int unit = path.empty() ? -1 : open_script(path);
    if (unit < 0) {
        report_failure("opening file " + name);
        return abandon_all_levels();
    }
    set_call_parameters(level, path, fields);
    // Only a call typed at the terminal is recorded: a nested call runs again with its caller.
    std::string record = stack_record_of(fields);
    const bool recording = from_terminal && miscellaneous.stack1;
    return load_and_start(unit, level, path, recording ? &record : nullptr);
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

int execute(std::string_view line, int mode) {
    transparent_mode(0);
    transparent_mode2(0);
    const bool from_terminal = miscellaneous.nunit <= 1;
    if (from_terminal) {
        miscellaneous.stack1 = miscellaneous.stack;
        miscellaneous.stack = false;
    }
    const int caller = std::clamp(miscellaneous.nunit, 1, max_script_levels);
    if (caller >= max_script_levels) {
        report_failure("file: " + parameter_text(caller, 0) + ", max. # of nested files = " +
                       integer_to_char(max_script_levels));
        return abandon_all_levels();
    }
    echo2.echos[at(caller)] = miscellaneous.echo;
    const int level = caller + 1;
    if (mode == -1) return execute_startup(level, from_terminal);
    return execute_named(line, level, from_terminal);
}

int execute_command(std::string& line) {
    if (miscellaneous.pause_flag) {
        error_message(execute_routine, "cannot EXECUTE a file from within TERMINAL mode");
        do_loops.ido[at(std::clamp(miscellaneous.nunit, 1, max_script_levels))] = 0;
        return 0;
    }
    const bool typed = miscellaneous.nunit <= 1;
    const int status = execute(line, 0);
    do_loops.ido[at(std::clamp(miscellaneous.nunit, 1, max_script_levels))] = 0;
    if (status != 0) return 1;
    // POP at the terminal runs this line again: only the call typed there starts the nest.
    if (typed) {
        miscellaneous.save_line = line;
        miscellaneous.save_nline = static_cast<std::int32_t>(std::min(line.size(), max_line));
    }
    return 0;
}

int release_range(DoRecord& record) {
    const std::int32_t length = record.range_length;
    record.range_length = 0;
    if (length <= 0 || record.range == 0) return 0;
    return chsize(record.range, length, 0, 8) != 0 ? 1 : 0;
}

int close_script_level(int level) {
    if (level < 2 || level > max_script_levels) return 0;
    int status = 0;
    if (ScriptLevelStore* s = unit_line2.level.find(at(level));
        s != nullptr && s->exec_alloc > 0 && chsize(s->exec_init, s->exec_alloc, 0, 1) != 0)
        status = 1;
    if (auto* records = do_records.level.find(at(level))) {
        for (DoRecord& record : *records)
            if (release_range(record) != 0) status = 1;
    }
    do_loops.in_a_do[at(level)].fill(false);
    do_loops.ido[at(level)] = 0;
    release_kept_lines(level);
    // The level's line store and DO records are big: they are made afresh when it is next used.
    unit_line2.level.release(at(level));
    do_records.level.release(at(level));
    return status;
}

int read_exec_file(std::string& line) {
    const int level = miscellaneous.nunit;
    if (level <= 1 || level > max_script_levels) return 1;
    ScriptLevelStore& s = unit_line2.level[at(level)];
    while (s.line_num < s.line_count) {
        const int n = ++s.line_num;
        std::string text = stored_line(level, n);
        const bool comment = !text.empty() && text[0] == comentc.coment;
        const bool label = std::find(s.linlab.begin() + 1, s.linlab.begin() + 1 + s.nlab, n) !=
                           s.linlab.begin() + 1 + s.nlab;
        if (comment || label) {
            if (miscellaneous.echo) rite(text);
            continue;
        }
        line = std::move(text);
        return 0;
    }
    if (close_script_level(level) != 0)
        error_message("READ_EXEC_FILE routine", "de-allocating dynamic array space");
    miscellaneous.nunit = level - 1;
    miscellaneous.echo = echo2.echos[at(level - 1)];
    if (miscellaneous.nunit == 1) miscellaneous.stack = miscellaneous.stack1;
    line.clear();
    return 1;
}

int remake_input_line(std::string& line) {
    const int level = miscellaneous.nunit;
    if (line.find(params.ppar) == std::string::npos || level < 2 || level > max_script_levels) return 0;
    ScriptLevelParams& p = params_of(level);
    const int line_num = unit_line2.level[at(level)].line_num;
    const std::string routine = "in line number =" + integer_to_char(line_num);
    std::string result;
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            result += c;
            if (c == '\'') {
                if (i + 1 < line.size() && line[i + 1] == '\'') result += line[++i];
                else quoted = false;
            }
        } else if (c == '`') {
            quoted = true;
            result += c;
        } else if (c != params.ppar) {
            result += c;
        } else {
            std::size_t end = i + 1;
            int number = 0;
            while (end < line.size() && is_digit(line[end])) {
                if (number <= max_script_params) number = number * 10 + (line[end] - '0');
                ++end;
            }
            if (end == i + 1) number = ++p.parmcount;
            if (number > max_script_params) {
                error_message(routine, "parameter number above " + integer_to_char(max_script_params));
                return 1;
            }
            const auto k = at(number);
            if (number <= p.parmmax || number == 0) {
                if (p.parmtype[k] == field_number) result += real8_to_char(p.parmreal[k]);
                else if (p.parmtype[k] == field_text) result += parameter_text(level, number);
                else if (p.parmtype[k] == field_equal) result += '=';
            }
            i = end - 1;
        }
        if (result.size() > max_line) {
            error_message(routine, "line longer than 1024 characters");
            return 1;
        }
    }
    line = std::move(result);
    return 0;
}

bool startup_file_trusted(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return false;
    return info.st_uid == ::getuid() && (info.st_mode & S_IWOTH) == 0;
}
