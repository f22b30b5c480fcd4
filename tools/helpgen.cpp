// Build-time generator of the help library and the keyword file from the project's own
// help sources: docs/help/orvanda.help (topics "<level> <NAME>" and their text lines, each
// starting with a blank or empty) becomes orvanda.hlp (text) and orvanda.hli (index, topics
// in pre-order, "level, name in columns 3-22, two I6 record numbers", a final "E"), and
// docs/help/orvanda.keywords ("keyword description" lines) becomes orvanda.key (sorted
// lower-case keywords, records of at most 80 characters continued with " &").
// Usage: helpgen HELP_SOURCE KEYWORD_SOURCE OUTPUT_DIR. Any fault in a source fails the build.
// The text is copied as it stands; two conventions of it are read by the help check
// (tests/unit/help_completeness_test.cpp): "Example:" starts an example that must run as
// typed at the terminal, "Script example:" one that only works in a script (it is run from
// a script only); and a keyword line of an everyday word starts its description with "see"
// and the keywords it leads to, then a colon.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr std::size_t max_name = 20;
constexpr std::size_t max_line = 80;
constexpr std::size_t max_keyword = 20;
constexpr std::size_t max_keywords = 2000;  // the browser's table holds no more

struct Topic {
    int level = 0;
    std::string name;
    int first = 0;  // text record just before the topic's text
    int last = 0;   // last text record of the topic
};

[[noreturn]] void fail(const std::string& file, int line, const std::string& what) {
    std::cerr << file << ":" << line << ": " << what << "\n";
    std::exit(1);
}

std::string rtrim(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\r')) s.pop_back();
    return s;
}

std::string i6(int v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%6d", v);
    return buf;
}

void read_help(const std::string& path, std::vector<Topic>& topics, std::vector<std::string>& text) {
    std::ifstream in(path);
    if (!in) fail(path, 0, "cannot open");
    std::string line;
    int n = 0;
    int previous_level = 0;
    while (std::getline(in, line)) {
        ++n;
        line = rtrim(line);
        if (!line.empty() && line[0] == '#') continue;  // a comment of the source
        if (line.empty() || line[0] == ' ') {
            if (topics.empty()) fail(path, n, "text before the first topic");
            if (line.size() > max_line) fail(path, n, "text line longer than 80 characters");
            text.push_back(line);
            topics.back().last = static_cast<int>(text.size());
            continue;
        }
        if (line.size() < 3 || line[0] < '1' || line[0] > '9' || line[1] != ' ')
            fail(path, n, "a topic line is \"<level 1-9> <NAME>\"");
        Topic t;
        t.level = line[0] - '0';
        t.name = line.substr(2);
        if (t.name.size() > max_name) fail(path, n, "topic name longer than 20 characters");
        if (t.level > previous_level + 1) fail(path, n, "topic level jumps over one");
        previous_level = t.level;
        t.first = t.last = static_cast<int>(text.size());
        topics.push_back(t);
    }
    if (topics.empty()) fail(path, n, "no topics");
}

// Sibling names must differ, or HELP could never reach the second.
void check_siblings(const std::string& path, const std::vector<Topic>& topics) {
    std::vector<std::set<std::string>> seen(10);
    for (const Topic& t : topics) {
        for (int l = t.level + 1; l < 10; ++l) seen[static_cast<std::size_t>(l)].clear();
        if (!seen[static_cast<std::size_t>(t.level)].insert(t.name).second) fail(path, 0, "duplicate topic " + t.name);
    }
}

void write_help(const std::string& dir, const std::vector<Topic>& topics, const std::vector<std::string>& text) {
    std::ofstream hlp(dir + "/orvanda.hlp");
    for (const std::string& l : text) hlp << l << "\n";
    std::ofstream hli(dir + "/orvanda.hli");
    for (const Topic& t : topics) {
        std::string name = t.name;
        name.resize(max_name, ' ');
        hli << t.level << ' ' << name << i6(t.first) << i6(t.last) << "\n";
    }
    hli << "E\n";
    if (!hlp || !hli) fail(dir, 0, "cannot write the help library");
}

// One keyword entry as records of at most 80 characters: break at a blank, end every
// record but the last with " &".
std::vector<std::string> wrap_entry(const std::string& entry) {
    std::vector<std::string> records;
    std::string rest = entry;
    while (rest.size() > max_line) {
        std::size_t cut = rest.rfind(' ', max_line - 2);
        if (cut == std::string::npos || cut == 0) cut = max_line - 2;
        records.push_back(rest.substr(0, cut) + " &");
        rest = rest.substr(cut);  // the blank starts the next record, so words stay apart
    }
    records.push_back(rest);
    return records;
}

void write_keywords(const std::string& path, const std::string& dir) {
    std::ifstream in(path);
    if (!in) fail(path, 0, "cannot open");
    std::vector<std::pair<std::string, std::string>> entries;
    std::set<std::string> names;
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        ++n;
        line = rtrim(line);
        if (line.empty() || line[0] == '#') continue;
        const std::size_t blank = line.find(' ');
        if (blank == std::string::npos) fail(path, n, "keyword without description");
        std::string name = line.substr(0, blank);
        if (name.size() > max_keyword) fail(path, n, "keyword longer than 20 characters");
        if (std::any_of(name.begin(), name.end(), [](char c) { return c >= 'A' && c <= 'Z'; }))
            fail(path, n, "keywords are lower case");
        if (!names.insert(name).second) fail(path, n, "duplicate keyword " + name);
        const std::size_t text = line.find_first_not_of(' ', blank);
        entries.emplace_back(name, " " + line.substr(text));
    }
    if (entries.size() > max_keywords)
        fail(path, n, std::to_string(entries.size()) + " keywords: the browser holds at most " +
                          std::to_string(max_keywords));
    std::sort(entries.begin(), entries.end());
    std::ofstream out(dir + "/orvanda.key");
    for (const auto& [name, description] : entries)
        for (const std::string& r : wrap_entry(name + description)) out << r << "\n";
    if (!out) fail(dir, 0, "cannot write the keyword file");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: helpgen HELP_SOURCE KEYWORD_SOURCE OUTPUT_DIR\n";
        return 2;
    }
    std::vector<Topic> topics;
    std::vector<std::string> text;
    read_help(argv[1], topics, text);
    check_siblings(argv[1], topics);
    write_help(argv[3], topics, text);
    write_keywords(argv[2], argv[3]);
    return 0;
}
