// The command lines typed at a terminal, kept from one session to the next in the file
// ".orvanda_history" of the home folder: read into the line editor's history at start, the
// session's own command lines appended at the stop (the file keeps the newest 1000 and is
// made readable by its owner only). Answers to prompts are not kept; on pipes nothing is
// read or written.
#pragma once

#include <string>

namespace history_file {

// At start: when standard input and output are terminals, the kept lines join the line
// editor's history and the session's command lines are noted from then on.
void load();
// A command line read by the line editor (pieces of continued lines one by one).
void note(const std::string& line);
// At the stop: appends the noted lines. Nothing is said when the file cannot be written.
void save();

}  // namespace history_file
