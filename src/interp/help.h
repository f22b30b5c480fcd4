// HELP: the reader of the help library, a text file of help lines (".hlp") and an index
// (".hli") that arranges its topics in a tree of up to nine levels, and the column buffer
// that lists topic names. Called by the dispatcher's HELP branch.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Shows the topic (blank: lists the top-level topics and converses) from the library at
// path (without extension); with subtopics, the topic found by following their names one
// level down each, instead. Every failure is reported here; HELP always ends normally.
void vhelp(std::string_view path, std::string_view topic, const std::vector<std::string>& subtopics = {});

// The column buffer of topic lists: start, add a name (two columns when it is longer than
// 10 characters), finish.
void vbuff_init();
void vbuff(std::string_view name);
void vbuff_end();

// The library path the HELP command uses: $ORVANDA_DIR/orvanda, else the installed one.
std::string help_library_path();
