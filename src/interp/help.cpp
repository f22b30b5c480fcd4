// The help library reader behind HELP. The two files are opened once, on units 1 (index)
// and 2 (text), and stay open and positioned for the rest of the run, so that reading on
// through the text needs no rewind. Output goes to standard output, not the journal.
#include "interp/help.h"

#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/sysutil.h"
#include "interp/commands_dispatcher.h"
#include "interp/commands_support.h"
#include "interp/parsed_line.h"
#include "platform/recio.h"

namespace {

constexpr int index_unit = 1;
constexpr int text_unit = 2;
constexpr int max_level = 9;
constexpr std::size_t name_width = 20;

struct HelpState {
    bool files_open = false;
    int last_text_record = 0;   // text records read so far since the last rewind
    int level = 1;
    std::array<std::string, max_level + 1> names;     // chosen topic of each level (1-based)
    std::array<int, max_level + 1> index_record{};    // its index record number
    std::string request;                              // 20 characters; "?" lists
    int listed = 0;
    bool one_topic = false;
    bool scanning = false;   // looking for the subtopics of the topic just shown
    // The subtopics still to be found of a request of several fields, next first; while
    // they are found, the topics on the way are passed without their text.
    std::vector<std::string> pending;
    bool by_path = false;    // the topic asked for is named by its path of fields
};
HelpState help_state;

struct ColumnBuffer {
    std::string line = std::string(80, ' ');
    int used = 0;
};
ColumnBuffer column_buffer;

void out(std::string_view text) { (void)recio::write_record(recio::kStdout, text); }
void out_list(std::string_view text) { out(" " + std::string(text)); }

std::string padded(std::string_view text, std::size_t width) {
    std::string s(text.substr(0, std::min(text.size(), width)));
    s.resize(width, ' ');
    return s;
}

std::string trimmed(std::string_view text) { return std::string(text.substr(0, static_cast<std::size_t>(lensig(text)))); }

std::string drop_leading_blanks(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    return first == std::string_view::npos ? std::string() : std::string(text.substr(first));
}

int open_library(std::string_view path) {
    const std::string index = std::string(path) + ".hli";
    if (recio::open_unit(index_unit, index, recio::Status::Input, recio::Form::Formatted) != 0) {
        out(" Error opening help library index file " + index);
        formsg();
        return 1;
    }
    const std::string text = std::string(path) + ".hlp";
    if (recio::open_unit(text_unit, text, recio::Status::Input, recio::Form::Formatted) != 0) {
        out(" Error opening help library file " + text);
        formsg();
        recio::close_unit(index_unit);
        return 1;
    }
    help_state.files_open = true;
    return 0;
}

// One index record: level character, name (columns 3-22) and the text record range.
struct IndexRecord {
    char level = 'E';
    std::string name;
    int first = 0;
    int last = 0;
};

int field_number(std::string_view rec, std::size_t from, std::size_t width) {
    if (rec.size() <= from) return 0;
    const std::string digits = drop_leading_blanks(trimmed(rec.substr(from, width)));
    return digits.empty() ? 0 : std::atoi(digits.c_str());
}

IndexRecord parse_index(std::string_view rec) {
    IndexRecord r;
    r.level = rec.empty() ? ' ' : rec[0];
    if (rec.size() > 2) r.name = trimmed(drop_leading_blanks(rec.substr(2, std::min<std::size_t>(name_width, rec.size() - 2))));
    r.first = field_number(rec, 22, 6);
    r.last = field_number(rec, 28, 6);
    return r;
}

enum class Next { Prompt, Return };

// The next record of the text file (at most 80 characters), counted; false after the
// end-of-file or error message.
bool read_text_record(std::string& rec) {
    const recio::Read r = recio::read_record(text_unit, rec, 80);
    if (r == recio::Read::EndOfFile) {
        out(" Unexpected end of file reading help file");
        return false;
    }
    if (r == recio::Read::Error) {
        out(" Error reading help file");
        formsg();
        return false;
    }
    ++help_state.last_text_record;
    return true;
}

// Reads text records up to and including record n, from the current position or after a
// rewind. false after the end-of-file or error message.
bool skip_text_to(int n) {
    HelpState& s = help_state;
    if (n <= s.last_text_record) {
        (void)recio::rewind_unit(text_unit);
        s.last_text_record = 0;
    }
    std::string rec;
    while (s.last_text_record < n)
        if (!read_text_record(rec)) return false;
    return true;
}

bool show_text(int first, int last) {
    if (!skip_text_to(first)) return false;
    std::string rec;
    for (int k = first + 1; k <= last; ++k) {
        if (!read_text_record(rec)) return false;
        out(trimmed(rec));
    }
    return true;
}

Next search();

// The names chosen at levels 1 to L-1, each followed by one blank.
std::string parent_names(int L) {
    std::string text;
    for (int k = 1; k < L; ++k) text += trimmed(help_state.names[static_cast<std::size_t>(k)]) + " ";
    return text;
}

Next show(const IndexRecord& topic, int record_number) {
    HelpState& s = help_state;
    if (!show_text(topic.first, topic.last)) return Next::Return;
    if (s.one_topic) return Next::Return;
    if (s.level < max_level) {
        s.index_record[static_cast<std::size_t>(s.level)] = record_number;
        ++s.level;
        s.request = padded("?", name_width);
        s.scanning = true;
        return search();
    }
    return Next::Prompt;
}

bool is_list_request() { return trimmed(help_state.request) == "?"; }

Next close_scope() {
    HelpState& s = help_state;
    if (is_list_request() && s.listed > 0) {
        vbuff_end();
        s.scanning = false;
    } else if (!s.scanning) {
        out_list("Sorry, no documentation on " + (s.by_path ? parent_names(s.level) : std::string()) + s.request);
        s.pending.clear();
        s.by_path = false;
    } else {
        --s.level;
        s.scanning = false;
    }
    return Next::Prompt;
}

Next search() {
    HelpState& s = help_state;
    const int L = s.level;
    const bool listing = is_list_request();
    if (listing) {
        s.listed = 0;
        vbuff_init();
        s.pending.clear();  // "?" lists this level; nothing is looked for below it
    }
    (void)recio::rewind_unit(index_unit);
    int record_number = 0;
    const int parent = L > 1 ? s.index_record[static_cast<std::size_t>(L - 1)] : 0;
    const std::string wanted = trimmed(s.request);
    std::string rec;
    for (;;) {
        const recio::Read r = recio::read_record(index_unit, rec, 1024);
        if (r == recio::Read::EndOfFile) {
            out(" Unexpected end of file reading index file");
            out(" EOF record not found");
            return Next::Return;
        }
        if (r == recio::Read::Error) {
            out(" Error reading index file");
            formsg();
            return Next::Return;
        }
        ++record_number;
        if (record_number <= parent) continue;
        const IndexRecord entry = parse_index(rec);
        if (entry.level == 'E' || entry.level < '1' || entry.level > '9') return close_scope();
        const int level = entry.level - '0';
        if (level > L) continue;
        if (level < L) return close_scope();
        if (listing) {
            if (s.listed++ == 0) {
                out("");
                out_list(L == 1 ? "Information available:" : "Additional information available:");
                out("");
            }
            vbuff(entry.name);
            continue;
        }
        const std::string name = upper_case(entry.name);
        if (name.compare(0, wanted.size(), wanted) != 0 || wanted.size() > name.size()) continue;
        s.names[static_cast<std::size_t>(L)] = name;
        if (!s.pending.empty() && L < max_level) {
            // One level down to the next field's subtopic, without this topic's text.
            s.index_record[static_cast<std::size_t>(L)] = record_number;
            s.level = L + 1;
            s.request = padded(upper_case(s.pending.front()), name_width);
            s.pending.erase(s.pending.begin());
            return search();
        }
        s.pending.clear();
        out("");
        out_list((s.by_path ? parent_names(L) : std::string()) + entry.name);
        out("");
        s.by_path = false;
        return show(entry, record_number);
    }
}

// The prompt of the conversation: false when HELP ends.
bool prompt() {
    HelpState& s = help_state;
    for (;;) {
        if (s.one_topic) return false;
        out("");
        const std::string text = s.level == 1 ? " Topic? " : parent_names(s.level) + " Subtopic? ";
        (void)recio::write_no_advance(recio::kStdout, text);
        std::string reply;
        const recio::Read r = recio::read_record(recio::kStdin, reply, name_width);
        if (r != recio::Read::Ok) {
            // End of input leaves HELP; so does a read error (asking again would spin on
            // a terminal that has gone away) and the interrupt key, which abandons the
            // reply: the next line is a command again.
            out("");
            return false;
        }
        if (::isatty(0) == 0) out(reply);  // from a pipe the reply shows as if typed
        reply = drop_leading_blanks(trimmed(reply));
        if (reply.empty()) {
            if (s.level == 1) return false;
            --s.level;
            continue;
        }
        s.request = padded(upper_case(reply), name_width);
        s.names[static_cast<std::size_t>(s.level)] = trimmed(s.request);
        return true;
    }
}

}  // namespace

void vbuff_init() {
    column_buffer.used = 0;
    column_buffer.line.assign(80, ' ');
}

void vbuff(std::string_view name) {
    ColumnBuffer& b = column_buffer;
    const bool wide = name.size() > 10;
    if (wide && b.used == 6) {
        out(b.line);
        b.used = 0;
    }
    const std::size_t at = static_cast<std::size_t>(b.used) * 11;
    b.line.replace(at, std::string::npos, padded(name, wide ? 20 : 10));
    b.line.resize(80, ' ');
    b.used += wide ? 2 : 1;
    if (b.used >= 7) {
        out(b.line);
        b.used = 0;
    }
}

void vbuff_end() {
    if (column_buffer.used > 0) out(column_buffer.line);
    column_buffer.used = 0;
    out("");
}

std::string help_library_path() {
    const char* dir = std::getenv("ORVANDA_DIR");
    if (dir != nullptr && lensig(dir) > 0) return std::string(dir, static_cast<std::size_t>(lensig(dir))) + "/orvanda";
    return "/usr/local/bin/orvanda";
}

void vhelp(std::string_view path, std::string_view topic, const std::vector<std::string>& subtopics) {
    HelpState& s = help_state;
    if (!s.files_open && open_library(path) != 0) return;
    s.pending = subtopics;
    s.by_path = !subtopics.empty();
    (void)recio::rewind_unit(text_unit);
    s.last_text_record = 0;
    s.level = 1;
    s.scanning = false;
    std::string wanted = drop_leading_blanks(trimmed(topic));
    if (!wanted.empty()) {
        s.one_topic = true;
        if (wanted.size() >= 3 && wanted.compare(wanted.size() - 2, 2, " &") == 0) {
            wanted.resize(wanted.size() - 2);
            wanted = trimmed(wanted);
            s.one_topic = false;
        }
        s.request = padded(upper_case(wanted), name_width);
    } else {
        s.one_topic = false;
        s.request = padded("?", name_width);
        s.pending.clear();  // no topic to find them under
        s.by_path = false;
    }
    s.names[1] = trimmed(s.request);
    for (;;) {
        if (search() == Next::Return) return;
        if (!prompt()) return;
    }
}

int help_command(std::string& /*line*/) {
    // Field 2 is the topic; each further field names a subtopic one level down. A last
    // field "&" keeps the conversation going after the topic is shown.
    std::vector<std::string> fields;
    for (int f = 1; f < parseinputline.nfld; ++f) fields.push_back(dispcmd::typed_field(f));
    const bool converse = fields.size() > 1 && fields.back() == "&";
    if (converse) fields.pop_back();
    std::string topic = fields.empty() ? std::string() : fields.front();
    if (converse) topic += " &";
    const std::vector<std::string> subtopics(fields.begin() + (fields.empty() ? 0 : 1), fields.end());
    vhelp(help_library_path(), topic, subtopics);
    return 0;
}
