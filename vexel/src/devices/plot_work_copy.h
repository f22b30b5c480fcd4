// What the plotter and printer drivers share about a page's work file: its health (a failed
// driver write makes it unusable until the next page start) and the writers' copy of it,
// between their header and trailer lines, into the hardcopy file. Used by pen_plotters.cpp
// and page_printers.cpp; its failure line also by the raster printer writers.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string_view>

// The driver's page start has a fresh work file on unit.
void work_file_started(int unit);
bool work_file_bad(int unit);
// One driver line onto the work file: 0 when written (or skipped, the file being bad
// already), 1 when this write failed and made the file bad.
[[nodiscard]] int write_work_line(int unit, std::string_view text);

// The messages and record handling of one writer.
struct WorkFileCopy {
    const char* not_found;    // the work file cannot be rewound: "<kind> not found on unit"
    bool not_found_system_text;  // the system's text follows that line
    const char* read_error;   // a record cannot be read
    const char* write_error;  // a record of the output file cannot be written
    std::size_t max_len;      // records are read up to this length, trailing blanks removed;
                              // 0: every line is copied whole, byte for byte
};

// The writers' whole run: the head records, every work-file record, the tail records, and
// the output flushed so that a failed write is seen here. 0, or 1 after the message.
[[nodiscard]] int write_work_file(int work_unit, int out_unit, const WorkFileCopy& copy,
                                  std::initializer_list<std::string_view> head,
                                  std::initializer_list<std::string_view> tail);

// A list-directed message line: the text and the unit number.
void unit_message(std::string_view text, int unit);
// A writer's failure: that line, then the system's text; returns 1.
int unit_failure(std::string_view text, int unit);
