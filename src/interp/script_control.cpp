// The control statements of scripts: GOTO, CONTINUE, RETURN, POP, IF, ENDIF, DO and ENDDO.
// They move the current level's line through the labels, IF blocks and DO blocks that the
// loader recorded. Called by the dispatcher (process_cmnd) for the exact command words.
#include "interp/script_control.h"

#include <algorithm>
#include <cstring>

#include "core/sysutil.h"
#include "eval/engine.h"
#include "interp/dispatch.h"
#include "interp/messages.h"
#include "interp/parsed_line.h"
#include "interp/script_state.h"
#include "interp/scripts.h"
#include "interp/settings.h"
#include "store/fetch.h"
#include "store/index_spec.h"
#include "store/numeric_table.h"
#include "store/output_target.h"
#include "store/pool.h"
#include "store/temp_space.h"

namespace {

std::size_t at(int index) { return static_cast<std::size_t>(index); }

bool at_terminal() { return miscellaneous.nunit <= 1 || miscellaneous.nunit > max_script_levels; }

ScriptLevelStore& current_store() { return unit_line2.level[at(miscellaneous.nunit)]; }

std::string_view field(int i) {
    const ParseInputLine& p = parseinputline;
    return p.strings[at(i)].view().substr(0, at(std::clamp(p.lenst[at(i)], 0, field_width)));
}

int field_type(int i) { return i < parseinputline.nfld ? parseinputline.itype[at(i)] : field_empty; }

// A script paused by TERMINAL becomes current again.
void resume_paused() {
    if (!miscellaneous.pause_flag) return;
    miscellaneous.nunit = miscellaneous.nunit_save;
    miscellaneous.pause_flag = false;
}

// Ends the loop of the current level at depth: its copy of the range is released.
int end_loop(int level, int depth, std::string_view routine) {
    do_loops.in_a_do[at(level)][at(depth)] = false;
    if (release_range(do_records.level[at(level)][at(depth)]) != 0) {
        error_message(routine, "deallocating dynamic array space");
        return 1;
    }
    return 0;
}

// Closes the current level (RETURN and POP); the level below becomes current.
int leave_level(std::string_view routine) {
    const int level = miscellaneous.nunit;
    if (close_script_level(level) != 0) {
        error_message(routine, "deallocating dynamic array space");
        return 1;
    }
    miscellaneous.nunit = level - 1;
    miscellaneous.echo = echo2.echos[at(level - 1)];
    for (auto& flags : do_loops.in_a_do) flags.fill(false);
    return 0;
}

// Stores value in the loop variable, with the DO line as its history line.
int set_loop_variable(const DoRecord& record, double value) {
    const IndexSpec none;
    const std::string_view name = record.name.view().substr(0, at(record.name_length));
    return put_variable(name, 0, none, none, none, 0, value, 0, 0, 0, 0, record.line, "macro");
}

// Starts the loop of a DO line whose loop is not running yet.
int start_loop(std::string& line, int level, int depth) {
    DoRecord& record = do_records.level[at(level)][at(depth)];
    if (field_type(1) != field_text || field_type(2) != field_equal || field_type(3) != field_text) {
        error_message(line, "correct syntax: DO i = vector");
        return 1;
    }
    do_loops.in_a_do[at(level)][at(depth)] = true;
    int index = 0, groups = 0, ier = 0;
    IndexSpec spec1, spec2, spec3;
    get_output_variable(upper_case(field(1)), index, groups, spec1, spec2, spec3, ier);
    if (ier != 0 && ier != -200) {
        get_variable_error(line, ier);
        return 1;
    }
    if (ier == -200 || groups > 0) {
        error_message(line, "DO loop variable must be a scalar");
        return 1;
    }
    const auto name_length = at(std::clamp(getvariableerror.lng, 0, max_name_length));
    const std::string name(getvariableerror.nameg.view().substr(0, name_length));
    int ndim = 0, idm1 = 0, idm2 = 0, idm3 = 0;
    double value = 0.0;
    std::int32_t address = 0;
    if (get_range_variable(field(3), ndim, value, address, idm1, idm2, idm3) != 0) return 1;
    const bool bare = excalx_range.given && address == 0;
    const double start = excalx_range.start;
    const double step = excalx_range.step;
    excalx_range.given = false;
    if (ndim != 1 || idm1 < 1) {
        error_message(line, "DO loop range must be a vector");
        return 1;
    }
    if (end_loop(level, depth, "DO statement") != 0) return 1;  // a copy left by an abandoned run
    do_loops.in_a_do[at(level)][at(depth)] = true;
    // A bare range is held as its start and increment. Any other range computed for this
    // line is the loop's own already: it is taken, not copied, so that a long range is not
    // held twice.
    if (bare) {
        record.range = 0;
        record.range_start = start;
        record.range_step = step;
    } else if ((void)shorten_temp_array(address, idm1, 8), take_temp_array(address, idm1, 8)) {
        record.range = address;
    } else {
        // Without its copy the loop cannot run: the failure stops the script.
        if (chsize(record.range, 0, idm1, 8) != 0) {
            error_message("DO statement", "allocating dynamic array space");
            return 1;
        }
        std::memcpy(r8_ptr(record.range), r8_ptr(address), at(idm1) * sizeof(double));
    }
    record.range_length = idm1;
    record.name = name;
    record.name_length = static_cast<std::int32_t>(name.size());
    record.line = line.substr(0, std::min<std::size_t>(line.size(), line_width));
    record.count = 1;
    const int status = set_loop_variable(record, range_element(record, 1));
    delete_temp_space();
    return status;
}

}  // namespace

int goto_command(std::string& line) {
    if (at_terminal()) {
        error_message("GOTO", "GOTO's are only allowed in executable script files");
        return 0;
    }
    if (field_type(1) != field_text) {
        error_message("GOTO", "invalid GOTO label: " + line);
        return 1;
    }
    const std::string label = upper_case(field(1));
    const int level = miscellaneous.nunit;
    ScriptLevelStore& s = current_store();
    for (int k = 1; k <= s.nlab; ++k) {
        if (s.exelab[at(k)] != label) continue;
        const int target = s.linlab[at(k)];
        s.line_num = target;
        // Loops that the jump leaves are ended, innermost first.
        std::int32_t& depth = do_loops.ido[at(level)];
        while (depth > 0) {
            const DoRecord& record = do_records.level[at(level)][at(depth)];
            if (target >= record.begin && target <= record.end) break;
            if (end_loop(level, depth, "GOTO statement") != 0) return 0;
            --depth;
        }
        return 0;
    }
    error_message(line, "GOTO label not found");
    return 1;
}

int continue_command(std::string&) {
    resume_paused();
    return 0;
}

int return_command(std::string&) {
    resume_paused();
    if (at_terminal()) {
        warning_message("RETURN", "only valid in executable script files");
        return 0;
    }
    if (leave_level("RETURN statement") != 0) return 0;
    if (miscellaneous.nunit == 1) {
        miscellaneous.stack = miscellaneous.stack1;
        miscellaneous.save_line.clear();
        miscellaneous.save_nline = 0;
    }
    return 0;
}

int pop_command(std::string&) {
    resume_paused();
    if (at_terminal()) {
        warning_message("POP", "only valid in executable script files");
        return 0;
    }
    if (leave_level("POP statement") != 0) return 0;
    if (miscellaneous.nunit > 1) {
        // The caller runs its EXECUTE line again, which starts the script afresh.
        ScriptLevelStore& s = current_store();
        s.line_num = std::max(s.line_num - 1, 0);
        return 0;
    }
    miscellaneous.stack = miscellaneous.stack1;
    const std::string again(miscellaneous.save_line.view().substr(
        0, at(std::clamp(miscellaneous.save_nline, 0, line_width))));
    if (execute(again, 0) != 0) return 1;
    do_loops.ido[at(miscellaneous.nunit)] = 0;
    return 0;
}

int if_command(std::string& line) {
    if (at_terminal()) {
        error_message("IF", "IF's are only allowed in executable script files");
        return 0;
    }
    if (field_type(1) != field_text) {
        error_message(line, "invalid IF syntax, expecting an expression");
        return 1;
    }
    if (field_type(2) != field_text || upper_case(field(2)) != "THEN") {
        error_message(line, "invalid IF syntax: expecting THEN");
        return 1;
    }
    const bool block = parseinputline.nfld == 3;
    int ndim = 0, idm1 = 0, idm2 = 0, idm3 = 0;
    double value = 0.0;
    std::int32_t address = 0;
    if (get_variable(field(1), ndim, value, address, idm1, idm2, idm3) != 0) return 1;
    if (ndim != 0) {
        error_message(line, "IF expression must have scalar result");
        return 1;
    }
    const bool holds = value == 1.0;
    if (block) {
        if (holds) return 0;
        ScriptLevelStore& s = current_store();
        for (int k = 1; k <= s.nifs; ++k) {
            if (s.ifline[at(k)] != s.line_num) continue;
            s.line_num = s.lifend[at(k)];  // execution goes on after the ENDIF
            break;
        }
        return 0;
    }
    if (!holds) return 0;
    const std::size_t then = find_then_field(upper_case(line));
    if (then == std::string::npos) {
        error_message(line, "invalid IF syntax: expecting THEN");
        return 1;
    }
    std::string command = line.substr(std::min(then + 5, line.size()));
    command.erase(0, std::min(command.find_first_not_of(' '), command.size()));
    process_cmnd(command);  // reports and takes its own error exit
    return 0;
}

int endif_command(std::string&) {
    if (at_terminal()) error_message("ENDIF", "ENDIF's are only allowed in executable script files");
    return 0;
}

int do_command(std::string& line) {
    if (at_terminal()) {
        error_message("DO", "DO's are only allowed in executable script files");
        return 0;
    }
    const int level = miscellaneous.nunit;
    const ScriptLevelStore& s = current_store();
    int block = 0;
    for (int k = 1; k <= s.ndos && block == 0; ++k)
        if (s.doline[at(k)] == s.line_num) block = k;
    if (block == 0) {
        error_message(line, "something is wrong with the DO loop");
        return 1;
    }
    const int depth = s.docnt[at(block)];
    do_loops.ido[at(level)] = depth;
    DoRecord& record = do_records.level[at(level)][at(depth)];
    record.begin = s.doline[at(block)];
    record.end = s.ldoend[at(block)];
    if (do_loops.in_a_do[at(level)][at(depth)] && record.range_length > 0) return 0;  // running
    return start_loop(line, level, depth);
}

int enddo_command(std::string& line) {
    if (at_terminal()) {
        error_message("ENDDO", "ENDDO's are only allowed in executable script files");
        return 0;
    }
    const int level = miscellaneous.nunit;
    ScriptLevelStore& s = current_store();
    std::int32_t& depth = do_loops.ido[at(level)];
    DoRecord* record = depth > 0 ? &do_records.level[at(level)][at(depth)] : nullptr;
    if (record == nullptr || record->range_length == 0 || record->end != s.line_num) {
        error_message(line, "ENDDO without a running DO loop");
        return 1;
    }
    // The count is tested before it grows: a range may hold the largest count there is.
    if (record->count >= record->range_length) {
        s.line_num = record->end;
        if (end_loop(level, depth, "ENDDO statement") != 0) return 0;
        --depth;
        return 0;
    }
    ++record->count;
    s.line_num = record->begin;
    const bool history = miscellaneous.history_flag;
    miscellaneous.history_flag = false;
    const int status = set_loop_variable(*record, range_element(*record, record->count));
    miscellaneous.history_flag = history;
    return status;
}

namespace {

// The loop running at level's current DO depth, nullptr when none runs.
DoRecord* running_loop(int level) {
    if (level < 2 || level > max_script_levels) return nullptr;
    const int depth = do_loops.ido[at(level)];
    auto* records = do_records.level.find(at(level));
    if (depth < 1 || depth > max_do_depth || records == nullptr) return nullptr;
    DoRecord& record = (*records)[at(depth)];
    return record.range_length > 0 ? &record : nullptr;
}

}  // namespace

int running_loop_variable(int level) {
    const DoRecord* record = running_loop(level);
    if (record == nullptr) return 0;
    const int slot = find_numeric_variable(record->name.view().substr(0, at(record->name_length)));
    return slot > 0 && numeric_entry(slot).kind == kind_scalar ? slot : 0;
}

bool start_next_pass(int level, int n, int slot) {
    DoRecord* record = running_loop(level);
    ScriptLevelStore* s = unit_line2.level.find(at(level));
    if (record == nullptr || s == nullptr || record->end != n || record->count >= record->range_length ||
        slot < 1 || slot > numeric_variables.varmax)
        return false;
    if (numeric_entry(slot).kind != kind_scalar) return false;
    ++record->count;
    s->line_num = record->begin;
    // The history is not recorded, as enddo_command switches it off for the store.
    const bool history = miscellaneous.history_flag;
    miscellaneous.history_flag = false;
    KeptHistory none;
    (void)store_kept_scalar(slot, range_element(*record, record->count), record->line, "macro", none);
    miscellaneous.history_flag = history;
    return true;
}
