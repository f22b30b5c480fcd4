// Per-level state of running scripts that the script loader and runner, the control
// statements, the line input, the messages and the dispatcher's unwinding share: the loaded
// lines, the parameters (parameter 0 is the script's file name), the echo flags saved per
// level, the DO-loop flags and records. Indexing: levels are 1..20 and index the arrays
// directly (slot 0 unused); lines, DO depths and parameter numbers 0..100 likewise.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "interp/settings.h"
#include "platform/fixed_text.h"
#include "store/pool.h"

inline constexpr int max_script_params = 100;  // parameters 1..100 of one level
inline constexpr int max_do_depth = 500;       // DO blocks of one level

// Per-level records of script levels 1..20 (slot 0 unused), each made on its first use: a
// program that runs no script builds none of them before its first prompt. `release` drops
// a level's record when the level ends; the next use makes it afresh, in its initial state.
template <class T>
class ScriptLevels {
public:
    T& operator[](std::size_t level) {
        std::unique_ptr<T>& slot = levels_.at(level);
        if (!slot) slot = std::make_unique<T>();
        return *slot;
    }
    // The level's record when it has been made, else nullptr.
    T* find(std::size_t level) const { return levels_.at(level).get(); }
    void release(std::size_t level) { levels_.at(level).reset(); }

private:
    std::array<std::unique_ptr<T>, max_script_levels + 1> levels_;
};

// The parameters of one script level.
struct ScriptLevelParams {
    std::array<double, max_script_params + 1> parmreal{};        // value of a number parameter
    std::array<std::int32_t, max_script_params + 1> parmclen{};  // length of a text parameter
    std::array<std::int32_t, max_script_params + 1> parmtype{};  // 0 none, 1 number, 2 text, 3 "="
    std::array<FixedText<1024>, max_script_params + 1> parmchar;  // text of a text parameter
    std::int32_t parmcount = 0;                                  // bare "?" references used so far
    std::int32_t parmmax = 0;                                    // number of parameters
};

struct Params {
    ScriptLevels<ScriptLevelParams> level;                       // by script level 1..20
    char ppar = '?';                                             // the parameter character
};
constinit inline Params params;

// The echo flag of the calling level, saved when a new level starts.
struct Echo2 {
    std::array<bool, max_script_levels + 1> echos{};
};
constinit inline Echo2 echo2;

// DO depth now active at each level, and whether the loop at [level][depth] is running.
struct DoLoops {
    std::array<std::int32_t, max_script_levels + 1> ido{};
    std::array<std::array<bool, max_do_depth + 1>, max_script_levels + 1> in_a_do{};
};
constinit inline DoLoops do_loops;

// Limits of one loaded script (one level).
inline constexpr int max_script_lines = 10000;  // stored lines
inline constexpr int max_script_labels = 1000;  // label lines
inline constexpr int max_if_blocks = 1000;      // block IFs
inline constexpr int store_step = 512;          // the line store grows in steps of this many bytes

// The loaded form of one script level: its lines in a pool character store and where its
// labels, block IFs and DO blocks stand. Lines, labels, IF and DO blocks count from 1.
struct ScriptLevelStore {
    std::int32_t line_num = 0;    // number of the line last read (0 before the first)
    std::int32_t exec_init = 0;   // pool address of the character store (1-byte elements)
    std::int32_t exec_alloc = 0;  // size of the character store in bytes; 0: no store
    std::int32_t line_count = 0;  // stored lines
    std::array<std::array<std::int32_t, 2>, max_script_lines + 1> lch{};  // first, last position
    std::int32_t nlab = 0;                                   // labels
    std::array<std::int32_t, max_script_labels + 1> linlab{};  // line of each label
    std::array<std::string, max_script_labels + 1> exelab;     // label names, upper case, no colon
    std::int32_t ndos = 0;                                     // DO blocks
    std::array<std::int32_t, max_do_depth + 1> docnt{};        // nesting depth (1 = outermost)
    std::array<std::int32_t, max_do_depth + 1> doline{};       // line of each DO
    std::array<std::int32_t, max_do_depth + 1> ldoend{};       // line of its ENDDO
    std::int32_t nifs = 0;                                     // block IFs
    std::array<std::int32_t, max_if_blocks + 1> ifline{};      // line of each block IF
    std::array<std::int32_t, max_if_blocks + 1> lifend{};      // line of its ENDIF
};

struct UnitLine2 {
    ScriptLevels<ScriptLevelStore> level;  // by script level 2..20
};
constinit inline UnitLine2 unit_line2;

// The running loop of one level at one DO depth: the loop variable, a private copy of the
// range (so changing the vector inside the loop does not change the values taken), the
// element in use and where the loop's DO and ENDDO stand. A bare range start:end:step is held
// as its start and increment, its elements computed as the range code computes them.
struct DoRecord {
    FixedText<32> name;               // loop variable, upper case
    std::int32_t name_length = 0;
    std::int32_t range = 0;           // pool address of the copy (8-byte reals); 0 for a bare range
    std::int32_t range_length = 0;    // elements of the range; 0: no range, the loop is not running
    double range_start = 0.0;         // a bare range: its first element
    double range_step = 0.0;          // and its increment
    std::int32_t count = 0;           // element in use (1-based)
    std::int32_t begin = 0;           // line of the DO
    std::int32_t end = 0;             // line of the ENDDO
    std::string line;                 // the DO line: the loop variable's history line
};

// Element k (from 1) of a running loop's range.
inline double range_element(const DoRecord& record, std::int32_t k) {
    if (record.range == 0) return static_cast<double>(std::int64_t{k} - 1) * record.range_step + record.range_start;
    return r8d(std::int64_t{record.range} + k);
}

// Gives a loop's copy of its range back to the pool (a bare range holds none). 0, or 1 when
// the pool refuses (nothing reported).
int release_range(DoRecord& record);

struct DoRecords {
    ScriptLevels<std::array<DoRecord, max_do_depth + 1>> level;
};
constinit inline DoRecords do_records;
