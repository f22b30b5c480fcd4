// Start-up of the program (version, journal, news date, banner, screen device, defaults,
// start-up script), the main loop, and the one way the program stops.
// Called by main() (orvanda_main) and by EXIT/STOP/QUIT and the fatal failures (orvanda_stop).
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/fixed_text.h"

// The journal: a transcript of typed lines and of everything rite writes.
struct Journal {
    std::int32_t ijrnl = 0;       // unit of the journal file
    std::int32_t lnj = 0;         // length of jfile
    bool journal = false;         // the journal is open: lines and messages are copied to it
    bool journal_macro = false;   // script lines are copied too (prefixed "macro: ")
    FixedText<1024> jfile;        // journal file name
};
constinit inline Journal journal;

// Writes the "User: ...   Date: ..." line that begins a new journal file (nothing when no
// journal is open). Used at start-up and by JOURNAL.
void write_journal_header();

// Writes "STOP " + text + " statement executed" to standard error (nothing for an empty
// text), closes every open file, the journal included, and ends with the exit status (0
// unless a fatal failure, such as a display that cannot be opened, says otherwise).
[[noreturn]] void orvanda_stop(std::string_view text, int status = 0);

// Runs the start-up and then the main loop; never returns.
[[noreturn]] void orvanda_main();

// The pieces of the start-up, for tests.
// Date of the latest news: columns 3..22 of the last of at most five lines of
// $ORVANDA_DIR/orvanda.new; 20 asterisks (after a message) when that cannot be read.
FixedText<20> read_news_date();
// Screen device code chosen by a terminal-type answer: a number 0..9 picks that row of the
// table, a text the first row whose name begins with it, an empty answer the X11 window (18).
// Returns -1 (after writing "invalid monitor type" or "invalid monitor type number") when
// the answer chooses nothing.
int monitor_code_from_answer(int field_type, double number, std::string_view text);
