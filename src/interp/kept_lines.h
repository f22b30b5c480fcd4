// The lines of a running script kept from one pass of a loop to the next in the form they
// were run in, so that the next pass need not read, parse and compile them again: blank
// lines, label lines, assignments of a scalar expression to a scalar, and ENDDO. Each kept
// line does what the command fetch and the dispatcher would do with it; a line whose meaning
// may have changed (a name gained or lost, a variable of another kind, an alias, the comment
// character, echo, the journal's record of script lines, the stack file, a pending interrupt)
// goes the ordinary way, which keeps it afresh. Off under ORVANDA_PLAIN.
// Called by the main loop (run_kept_lines), the command fetch and the dispatcher (what to
// keep), and close_script_level (a level's lines go with it).
#pragma once

#include <string>

struct KeptAssignment;

// Runs, one after the other, the lines of the current script level that follow its current
// line while each is kept and still stands; returns at the first that is not (the ordinary
// fetch then takes it), at an interrupt and after a failure (the error exit has run).
void run_kept_lines();

// The command fetch has taken line n of level (keepable: as stored, no parameter put in).
// Called for every fetch; level 0 for a line that is not a script's.
void note_fetched_line(int level, int n, bool keepable, const std::string& line);
// The fetch takes a line that is not a script's (or none).
void forget_fetched_line();

// What the dispatcher keeps of the line it runs. Made by process_cmnd for every line: it
// is active only for the script line just fetched, unchanged. Whatever the line turns out to
// be replaces what was kept of it.
class LineKeeper {
public:
    explicit LineKeeper(const std::string& line);
    ~LineKeeper();
    LineKeeper(const LineKeeper&) = delete;
    LineKeeper& operator=(const LineKeeper&) = delete;

    // Where an assignment is to be kept, nullptr when this line is not to be kept.
    KeptAssignment* assignment();
    // The line gave no field / its assignment ran and was kept / it ran the ENDDO command.
    void blank();
    void assigned();
    void enddo();

private:
    enum class Outcome { other, blank, assigned, enddo };
    bool active_ = false;
    Outcome outcome_ = Outcome::other;
};

// Drops the kept lines of level (the level ends); the line error reports quote is settled.
void release_kept_lines(int level);
