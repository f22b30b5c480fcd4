// The kept lines of running scripts (kept_lines.h): what the dispatcher keeps of each script
// line it runs, whether a kept line still stands, and the run of kept lines that takes the
// place of the command fetch and the dispatcher while they stand.
#include "interp/kept_lines.h"

#include <cstdint>
#include <memory>
#include <vector>

#include "devices/kirn_drawing.h"
#include "eval/assignment.h"
#include "interp/aliases.h"
#include "interp/dispatch.h"
#include "interp/line_input.h"
#include "interp/script_control.h"
#include "interp/script_state.h"
#include "interp/settings.h"
#include "interp/startup.h"
#include "platform/interrupt.h"
#include "platform/plain_path.h"
#include "store/numeric_table.h"

namespace {

std::size_t at(int index) { return static_cast<std::size_t>(index); }

// One line of a script level as it was last run.
struct KeptLine {
    enum class Kind : std::uint8_t { none, label, blank, assignment, enddo };
    Kind kind = Kind::none;
    char coment = 0;  // the comment and shell characters it was read with
    char shellc = 0;
    std::string text;  // the line, for the error reports that quote it
    std::unique_ptr<KeptAssignment> assignment;
    std::uint64_t run = 0;  // the run of kept lines in which it was last found to stand
    int loop_slot = 0;      // ENDDO: the slot of the loop variable, in that run
};

struct KeptLevel {
    std::vector<KeptLine> lines;  // by line number, 1..line_count
};

struct KeptLevels {
    ScriptLevels<KeptLevel> level;  // by script level 2..20
    std::uint64_t releases = 0;     // levels released so far: a level's line numbers change meaning
    std::uint64_t runs = 0;         // runs of kept lines so far
};
KeptLevels kept_levels;

// The script line the command fetch took last, until the dispatcher takes it.
struct FetchedLine {
    int level = 0;  // 0: none
    int n = 0;
    std::string line;
};
FetchedLine fetched;

// The line being kept by the dispatcher.
struct Keeping {
    int level = 0;
    int n = 0;
    std::uint64_t releases = 0;
    std::string line;
    KeptAssignment assignment;
};
Keeping keeping;

// The lines of level, made on first use with its label lines marked.
KeptLevel* lines_of(int level) {
    const ScriptLevelStore* store = unit_line2.level.find(at(level));
    if (store == nullptr) return nullptr;
    KeptLevel* kept = kept_levels.level.find(at(level));
    if (kept != nullptr) return kept;
    kept = &kept_levels.level[at(level)];
    kept->lines.resize(at(store->line_count) + 1);
    for (int k = 1; k <= store->nlab; ++k) {
        const int n = store->linlab[at(k)];
        if (n >= 1 && n <= store->line_count) kept->lines[at(n)].kind = KeptLine::Kind::label;
    }
    return kept;
}

// The settings under which no line can be kept: each line then shows, records or reads
// something of its own (echo, the journal's copies of script lines, the stack file,
// recording without running, the terminal's return to text mode, a pause), or a blank would
// begin a comment or a shell line.
bool lines_may_run_kept() {
    const Miscellaneous& m = miscellaneous;
    return !m.echo && m.execomm && !m.stack && !m.transflag && !m.pause_flag &&
           !(journal.journal && journal.journal_macro) && !comentc.ignore_coment && comentc.coment != ' ' &&
           shellc.shellchar != ' ';
}

// Whether a kept line still means what it meant when it was kept.
bool stands(KeptLine& line, int level) {
    if (line.coment != comentc.coment || line.shellc != shellc.shellchar) return line.kind == KeptLine::Kind::label;
    switch (line.kind) {
        case KeptLine::Kind::label:
        case KeptLine::Kind::blank: return true;
        case KeptLine::Kind::assignment: return kept_assignment_stands(*line.assignment);
        case KeptLine::Kind::enddo:
            if (find_alias("ENDDO") >= 0) return false;
            line.loop_slot = running_loop_variable(level);
            return line.loop_slot > 0;
        case KeptLine::Kind::none: break;
    }
    return false;
}

// The line the fetch would have delivered: error reports quote it, dwg_mx marks a new line.
void begin_line(const KeptLine& line) {
    macro_line.pending = &line.text;
    dwg_mx.dwg_mx = true;
}

}  // namespace

void run_kept_lines() {
    if (plain_path()) return;
    const int level = miscellaneous.nunit;
    if (level < 2 || level > max_script_levels || ctrlc.ctrlc_called != 0 || !lines_may_run_kept()) return;
    KeptLevel* kept = kept_levels.level.find(at(level));
    ScriptLevelStore* store = unit_line2.level.find(at(level));
    if (kept == nullptr || store == nullptr) return;
    const std::uint64_t run = ++kept_levels.runs;
    bool begun = false;
    for (;;) {
        if (ctrlc.ctrlc_called != 0) return;
        const int n = store->line_num + 1;
        if (n > store->line_count || at(n) >= kept->lines.size()) return;
        KeptLine& line = kept->lines[at(n)];
        if (line.run != run) {
            if (!stands(line, level)) return;
            line.run = run;
        }
        if (!begun) {
            // What the command fetch does before it reads a line, once before the first.
            if (fetch_without_reading() != 0) return;
            begun = true;
        }
        switch (line.kind) {
            case KeptLine::Kind::label: store->line_num = n; break;
            case KeptLine::Kind::blank:
                store->line_num = n;
                begin_line(line);
                break;
            case KeptLine::Kind::assignment:
                store->line_num = n;
                begin_line(line);
                if (run_kept_assignment(*line.assignment) != 0) {
                    command_error_exit();
                    return;
                }
                break;
            case KeptLine::Kind::enddo:
                if (!start_next_pass(level, n, line.loop_slot)) return;
                begin_line(line);
                break;
            case KeptLine::Kind::none: return;
        }
    }
}

void note_fetched_line(int level, int n, bool keepable, const std::string& line) {
    fetched.level = 0;
    if (level < 2 || !keepable || plain_path()) return;
    fetched.level = level;
    fetched.n = n;
    fetched.line = line;
}

void forget_fetched_line() { fetched.level = 0; }

LineKeeper::LineKeeper(const std::string& line) {
    if (fetched.level == 0) return;
    const int level = fetched.level;
    fetched.level = 0;
    const ScriptLevelStore* store = unit_line2.level.find(at(level));
    if (level != miscellaneous.nunit || store == nullptr || store->line_num != fetched.n || line != fetched.line) return;
    active_ = true;
    keeping.level = level;
    keeping.n = fetched.n;
    keeping.releases = kept_levels.releases;
    keeping.line = fetched.line;
}

KeptAssignment* LineKeeper::assignment() { return active_ ? &keeping.assignment : nullptr; }

void LineKeeper::blank() { outcome_ = Outcome::blank; }
void LineKeeper::assigned() { outcome_ = Outcome::assigned; }
void LineKeeper::enddo() { outcome_ = Outcome::enddo; }

LineKeeper::~LineKeeper() {
    if (!active_ || keeping.releases != kept_levels.releases) return;
    KeptLevel* kept = lines_of(keeping.level);
    if (kept == nullptr || keeping.n < 1 || at(keeping.n) >= kept->lines.size()) return;
    KeptLine& line = kept->lines[at(keeping.n)];
    if (line.kind == KeptLine::Kind::label) return;
    line = KeptLine{};
    line.coment = comentc.coment;
    line.shellc = shellc.shellchar;
    line.text = std::move(keeping.line);
    switch (outcome_) {
        case Outcome::blank: line.kind = KeptLine::Kind::blank; break;
        case Outcome::enddo: line.kind = KeptLine::Kind::enddo; break;
        case Outcome::assigned:
            if (keeping.assignment.slot > 0) {
                line.kind = KeptLine::Kind::assignment;
                line.assignment = std::make_unique<KeptAssignment>(std::move(keeping.assignment));
            }
            break;
        case Outcome::other: break;
    }
    keeping.assignment = KeptAssignment{};
}

void release_kept_lines(int level) {
    settle_macro_line();
    ++kept_levels.releases;
    if (level >= 2 && level <= max_script_levels) kept_levels.level.release(at(level));
}
