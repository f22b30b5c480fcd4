// process_cmnd: the preamble of a command line (shell escape, comment, "@", parsing,
// assignment, recording, alias expansion), the ordered command table with its prefix
// matcher, and the common error exit. Called by the main loop for every fetched line.
#include "interp/dispatch.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/sysutil.h"
#include "devices/kirn_drawing.h"
#include "eval/assignment.h"
#include "interp/aliases.h"
#include "interp/commands_dispatcher.h"
#include "interp/commands_interp.h"
#include "interp/frontends.h"
#include "interp/kept_lines.h"
#include "interp/messages.h"
#include "interp/parsed_line.h"
#include "interp/parser.h"
#include "interp/pause.h"
#include "interp/script_control.h"
#include "interp/script_state.h"
#include "interp/scripts.h"
#include "interp/settings.h"
#include "interp/use_files.h"
#include "platform/io_error.h"
#include "platform/recio.h"
#include "store/temp_space.h"

namespace {

constexpr std::size_t command_word_width = 20;

struct CommandEntry {
    std::string_view keyword;
    bool exact;              // only the whole word is accepted
    CommandRoutine routine;  // nullptr: the command is not available yet
};

// The command table in test order: the first entry that accepts a word wins, so the order
// decides every abbreviation (DEVICE stands before DEALIAS so that D and DE are DEVICE).
// Commands still to be built have no routine; they answer "not available yet".
constexpr std::array<CommandEntry, 109> command_table{{
    {"GOTO", true, goto_command},
    {"CONTINUE", true, continue_command},
    {"RETURN", true, return_command},
    {"POP", true, pop_command},
    {"IF", true, if_command},
    {"ENDIF", true, endif_command},
    {"DO", true, do_command},
    {"ENDDO", true, enddo_command},
    {"3DPLOT", false, three_d_plot_front_end},
    {"ALIAS", false, alias_command},
    {"DEVICE", false, device_command},
    {"DEALIAS", false, dealias_command},
    {"ASSIGN", false, assign_command},
    {"AUTOSCALE", false, autoscale_front_end},
    {"BELL", false, bell_command},
    {"BESTFIT", false, bestfit_front_end},
    {"BIN", false, bin_front_end},
    {"BIN2D", false, bin2d_front_end},
    {"BUFFER", false, buffer_command},
    {"COLOUR", false, colour_command},
    {"COLOR", false, colour_command},
    {"CALL", false, call_front_end},
    {"CLEAR", false, clear_command},
    {"CONTOUR", false, contour_front_end},
    {"COPY", false, copy_front_end},
    {"DCL", false, dcl_command},
    {"DEFAULTS", false, defaults_command},
    {"DENSITY", false, density_front_end},
    {"DESTROY", false, destroy_front_end},
    {"DIGITIZE", false, digitize_front_end},
    {"DISPLAY", false, display_front_end},
    {"KIRN", false, kirn_command},
    {"DISABLE", false, disable_command},
    {"ENABLE", false, enable_command},
    {"ELLIPSE", false, ellipse_front_end},
    {"ERASEWINDOW", false, erasewindow_command},
    {"EXECUTE", false, execute_command},
    {"EXIT", true, exit_command},
    {"STOP", true, exit_command},
    {"QUIT", true, exit_command},
    {"EXTENSION", false, extension_command},
    {"FILTER", false, filter_front_end},
    {"FIGURE", false, figure_front_end},
    {"FIT", false, fit_front_end},
    {"FMIN", false, fmin_front_end},
    {"FZERO", false, fzero_front_end},
    {"GRAPH", false, graph_front_end},
    {"GENERATE", false, generate_front_end},
    {"GET", false, get_front_end},
    {"GLOBALS", false, globals_command},
    {"GRID", false, grid_front_end},
    {"HELP", false, help_command},
    {"KEYWORD", false, keyword_command},
    {"HARDCOPY", false, hardcopy_front_end},
    {"INPUT", false, input_front_end},
    {"INQUIRE", false, inquire_front_end},
    {"JOURNAL", false, journal_command},
    {"LABEL", false, label_front_end},
    {"ORIENTATION", false, orientation_command},
    {"LEGEND", false, legend_front_end},
    {"LINE", false, line_front_end},
    {"LIST", false, list_front_end},
    {"LOAD", false, load_command},
    {"MAP", false, map_command},
    {"MINUIT", false, minuit_front_end},
    {"MIRROR", false, mirror_command},
    {"MONITOR", false, monitor_command},
    {"NEWS", false, news_command},
    {"SHOW", false, show_front_end},
    {"PEAK", false, peak_front_end},
    {"PLOTTEXT", false, plottext_front_end},
    {"PNG", false, png_command},
    {"POLYGON", false, polygon_front_end},
    {"PICK", false, pick_front_end},
    {"PIEGRAPH", false, piegraph_front_end},
    {"READ", false, read_front_end},
    {"REBIN", false, rebin_front_end},
    {"RENAME", false, rename_front_end},
    {"REFRESH", false, refresh_command},
    {"REPLOT", false, replot_command},
    {"RESIZE", false, resize_front_end},
    {"RESTORE", false, restore_front_end},
    {"SAVE", false, save_front_end},
    {"SCALES", false, scales_front_end},
    {"SET", false, set_front_end},
    {"SLICES", false, slices_front_end},
    {"SORT", false, sort_front_end},
    {"STACK", false, stack_command},
    {"STATISTICS", false, statistics_front_end},
    {"STATUS", false, status_command},
    {"SURFACE", false, surface_front_end},
    {"TEXT", false, text_front_end},
    {"TERMINAL", false, terminal_command},
    {"TILE", false, tile_front_end},
    {"TLEN", false, tlen_front_end},
    {"TEQS", false, teqs_front_end},
    {"TRANSFORM", false, transform_front_end},
    {"UNIQUE", false, unique_front_end},
    {"USE", false, use_command},
    {"VOLUME", false, volume_front_end},
    {"WRITE", false, write_front_end},
    {"WAIT", false, wait_command},
    {"WINDOW", false, window_front_end},
    {"SCALAR", false, scalar_front_end},
    {"VECTOR", false, vector_front_end},
    {"MATRIX", false, matrix_front_end},
    {"WORLD", false, world_front_end},
    {"ZEROLINES", false, zerolines_front_end},
    {"TRAP", false, trap_command},
}};

bool accepts(const CommandEntry& entry, std::string_view word) {
    if (entry.exact) return word == entry.keyword;
    return word.size() <= entry.keyword.size() && entry.keyword.substr(0, word.size()) == word;
}

// The table's entries grouped by the first character of their keyword, in table order within
// a group: only the entries of the word's first character can accept it, and the first of
// them that does is the first of the whole table.
struct FirstCharacterIndex {
    std::array<std::uint8_t, 257> start{};  // group c: entries[start[c]] to entries[start[c + 1] - 1]
    std::array<std::uint8_t, command_table.size()> entries{};
};

constexpr FirstCharacterIndex make_first_character_index() {
    static_assert(command_table.size() < 256);
    FirstCharacterIndex index;
    std::array<int, 256> count{};
    for (const CommandEntry& entry : command_table) ++count[static_cast<unsigned char>(entry.keyword[0])];
    int at = 0;
    for (std::size_t c = 0; c < 256; ++c) {
        index.start[c] = static_cast<std::uint8_t>(at);
        at += count[c];
    }
    index.start[256] = static_cast<std::uint8_t>(at);
    std::array<int, 256> next{};
    for (std::size_t c = 0; c < 256; ++c) next[c] = index.start[c];
    for (std::size_t i = 0; i < command_table.size(); ++i) {
        const auto c = static_cast<unsigned char>(command_table[i].keyword[0]);
        index.entries[static_cast<std::size_t>(next[c]++)] = static_cast<std::uint8_t>(i);
    }
    return index;
}

constexpr FirstCharacterIndex first_character_index = make_first_character_index();

// The command word: the first 20 characters of field 1, upper case, without trailing blanks.
std::string command_word() {
    const ParseInputLine& p = parseinputline;
    std::string word = upper_case(p.strings[0].view().substr(0, command_word_width));
    while (!word.empty() && word.back() == ' ') word.pop_back();
    return word;
}

// The assignment statement (a name, "=" and an expression) goes to the expression
// evaluator, which keeps what it can of a script line for the next pass of a loop.
int run_assignment(std::string& line, LineKeeper* keeper) {
    KeptAssignment* keep = keeper != nullptr ? keeper->assignment() : nullptr;
    const int status = evaluate_expression(line, keep);
    if (status == 0 && keep != nullptr) keeper->assigned();
    return status;
}

// The rest of the line after the shell character runs in the system shell; the
// dispatcher waits for it. Standard output is flushed first so that the shell's output
// comes after everything written so far.
void shell_escape(const std::string& line) {
    if (miscellaneous.nunit > 1 && miscellaneous.echo)
        (void)recio::write_record(recio::kStdout, " " + line);
    write_stack_line(line);
    if (!miscellaneous.execomm) return;
    std::fflush(nullptr);
    const std::string command = line.substr(1);
    const int status = std::system(command.c_str());
    (void)status;  // the shell reports its own failures
}

enum class Step { Go, Done, Failed };

// Shell escape, "@" and parsing: the steps that run again on an expanded alias.
// With first set the comment check runs too (it is not repeated after an alias), and the
// keeper learns what the line was.
Step prepare_line(std::string& line, bool first, LineKeeper* keeper) {
    if (!line.empty() && line[0] == shellc.shellchar) {
        shell_escape(line);
        return Step::Done;
    }
    if (first && !line.empty() && line[0] == comentc.coment) {
        write_stack_line(line);
        return Step::Done;
    }
    if (!line.empty() && line[0] == '@') {
        if (line.size() + 7 > line_width) {
            error_message("EXECUTE", "input line length > 1024 characters");
            return Step::Failed;
        }
        line = "EXECUTE " + line.substr(1);
    }
    ParseInputLine& p = parseinputline;
    p.nfld = max_fields;
    p.nfld_start = 0;
    if (parse_input_line(line) != 0) return Step::Failed;
    if (p.nfld == 0) {
        if (keeper != nullptr) keeper->blank();
        return Step::Done;
    }
    if (p.nfld >= 2 && p.itype[1] == field_equal) {
        // While the stack file only records, an assignment is recorded like any other line.
        if (!miscellaneous.execomm) {
            write_stack_line(line);
            return Step::Done;
        }
        return run_assignment(line, keeper) == 0 ? Step::Done : Step::Failed;
    }
    return Step::Go;
}

// Replaces the command word by the alias text once. Returns true when an alias matched.
bool expand_alias(std::string& line, const std::string& word) {
    const int index = find_alias(word);
    if (index < 0) return false;
    const auto i = static_cast<std::size_t>(index);
    const std::string text(aliases.alias_string[i].view().substr(0, static_cast<std::size_t>(aliases.lals[i])));
    // The command word starts at the first non-blank character of the line.
    const std::size_t start = std::min(line.find_first_not_of(' '), line.size());
    const std::size_t rest = start + word.size();
    if (line.size() > rest) line = text + ' ' + line.substr(rest);
    else line = text;
    if (line.size() > line_width) line.resize(line_width);
    return true;
}

int run_command(std::string& line, const std::string& word) {
    const int index = match_command(word);
    if (index < 0) {
        error_message(line, "invalid command");
        return 1;
    }
    const CommandEntry& entry = command_table[static_cast<std::size_t>(index)];
    if (entry.routine == nullptr) {
        error_message(entry.keyword, "not available yet");
        return 1;
    }
    return entry.routine(line);
}

}  // namespace

int match_command(std::string_view word) {
    if (word.empty()) {  // a leading part of every name: the first entry that takes abbreviations
        for (std::size_t i = 0; i < command_table.size(); ++i)
            if (accepts(command_table[i], word)) return static_cast<int>(i);
        return -1;
    }
    const auto c = static_cast<unsigned char>(word[0]);
    const FirstCharacterIndex& index = first_character_index;
    for (std::size_t k = index.start[c]; k < index.start[c + 1u]; ++k) {
        const std::size_t i = index.entries[k];
        if (accepts(command_table[i], word)) return static_cast<int>(i);
    }
    return -1;
}

std::string_view command_keyword(int index) {
    if (index < 0 || index >= command_count()) return {};
    return command_table[static_cast<std::size_t>(index)].keyword;
}

int command_count() { return static_cast<int>(command_table.size()); }

void write_stack_line(std::string_view line) {
    if (!miscellaneous.stack) return;
    if (recio::write_record(miscellaneous.iout_unit, " " + std::string(line)) != 0)
        stack_file_write_failed(recio::last_error());
}

int unwind_script_levels() {
    for (int level = std::min(miscellaneous.nunit, max_script_levels); level >= 2; --level) {
        if (close_script_level(level) == 0) continue;
        error_message("PROCESS_CMND routine", "deallocating dynamic array space used for macro execution");
        return 1;
    }
    miscellaneous.nunit = 1;
    miscellaneous.stack = miscellaneous.stack1;
    miscellaneous.echo = echo2.echos[1];
    miscellaneous.save_line.clear();
    miscellaneous.save_nline = 0;
    for (auto& level : do_loops.in_a_do) level.fill(false);
    return 0;
}

void command_error_exit() {
    // At the terminal only the failed command's work arrays go; a running script nest is
    // abandoned as well.
    delete_temp_space();
    if (miscellaneous.nunit > 1) (void)unwind_script_levels();
}

void process_cmnd(std::string& line) {
    LineKeeper keeper(line);
    if (line.size() > line_width) line.resize(line_width);
    dwg_mx.dwg_mx = true;
    Step step = prepare_line(line, true, &keeper);
    if (step == Step::Failed) return command_error_exit();
    if (step == Step::Done) return;

    std::string word = command_word();
    if (!miscellaneous.execomm && std::string_view("STACK").substr(0, word.size()) != word) {
        write_stack_line(line);
        return;
    }
    if (expand_alias(line, word)) {
        step = prepare_line(line, false, nullptr);
        if (step == Step::Failed) return command_error_exit();
        if (step == Step::Done) return;
        if (run_command(line, command_word()) != 0) command_error_exit();
        return;
    }
    if (run_command(line, word) != 0) return command_error_exit();
    if (word == "ENDDO") keeper.enddo();
}
