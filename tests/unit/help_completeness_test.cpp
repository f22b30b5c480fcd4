// The help library and the keyword file against the program's own tables: every command of
// the command table has a topic; a command with qualifiers has a "Qualifiers" subtopic that
// names each one as "\NAME", and the topic of a command without says it takes "no
// qualifiers"; every function has a subtopic under FUNCTIONS and every SET keyword one under
// SET; each of them has a keyword line (and so has each word a command takes in a field from
// a registered table, as "figure-arrow"); and nothing in the help names a qualifier, function
// or keyword the program does not have. A keyword line for an everyday
// word ("fourier see fft and ifft: ...") leads with "see" to keyword lines of what the program
// has. Every SET keyword typed alone at KEYWORD leads to the setting, also where a command
// or function of that name answers; the qualifiers whose meaning was once described wrongly
// are held to a table of what they do. Every command topic has an example, and the example of every topic is run on its own by
// the program (NONGRAPHICS, with the lines typed in answer and a scripted cross-hair) twice:
// from a script, where it must give no error and no warning but one its topic quotes, and as
// typed at the terminal, where every command line must be read as a command, and the run must
// show what the script run showed and no message the script run did not give. A topic whose
// example only works in a script says so with "Script example:" in place of "Example:", and
// its example is run from a script only. Every default a SET subtopic states is what GET
// shows at start-up.
//
// ORVANDA_HELP_TOPICS restricts the checks to some top-level topics: a list of names and
// ranges separated by commas, e.g. "LABEL-ZEROLINES" or "FUNCTIONS,SET" (a range takes every
// name between its ends in alphabetical order). Unset, everything is checked.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/attributes.h"
#include "eval/function_table.h"
#include "graph/set_keywords.h"
#include "interp/dispatch.h"
#include "interp/qualifier_registry.h"

namespace {

const std::string source_dir = ORVANDA_SOURCE_DIR;
const std::string build_dir = ORVANDA_BINARY_DIR;

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}
std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

struct Topic {
    int level = 0;
    std::string name;  // upper case
    std::vector<std::string> text;
    std::vector<std::size_t> children;  // indices into the topic list
    int source_line = 0;
};

// The help source as a tree; topic 0 is a root above the level-1 topics.
std::vector<Topic> read_help() {
    std::vector<Topic> topics(1);
    std::vector<std::size_t> open{0};  // open[l] is the last topic of level l
    std::ifstream in(source_dir + "/docs/help/orvanda.help");
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        ++n;
        if (!line.empty() && line[0] == '#') continue;
        if (!line.empty() && line[0] >= '1' && line[0] <= '9') {
            Topic t;
            t.level = line[0] - '0';
            t.name = upper(line.substr(2));
            while (!t.name.empty() && t.name.back() == ' ') t.name.pop_back();
            t.source_line = n;
            open.resize(static_cast<std::size_t>(t.level));
            topics[open.back()].children.push_back(topics.size());
            open.push_back(topics.size());
            topics.push_back(t);
            continue;
        }
        topics.back().text.push_back(line);
    }
    return topics;
}

const Topic* child(const std::vector<Topic>& topics, const Topic& parent, const std::string& name) {
    for (const std::size_t c : parent.children)
        if (topics[c].name == name) return &topics[c];
    return nullptr;
}

// The text of a topic and of every topic below it.
std::string subtree_text(const std::vector<Topic>& topics, const Topic& t) {
    std::string all;
    for (const std::string& l : t.text) all += l + "\n";
    for (const std::size_t c : t.children) all += subtree_text(topics, topics[c]);
    return all;
}

// The top-level topics the checks are restricted to.
class Scope {
public:
    Scope() {
        const char* env = std::getenv("ORVANDA_HELP_TOPICS");
        if (env == nullptr || *env == '\0') return;
        restricted_ = true;
        std::stringstream items(upper(env));
        std::string item;
        while (std::getline(items, item, ',')) {
            item.erase(0, item.find_first_not_of(' '));
            item.erase(item.find_last_not_of(' ') + 1);
            const std::size_t dash = item.find('-', 1);
            if (dash == std::string::npos) ranges_.emplace_back(item, item);
            else ranges_.emplace_back(item.substr(0, dash), item.substr(dash + 1));
        }
    }
    bool covers(const std::string& topic) const {
        if (!restricted_) return true;
        return std::any_of(ranges_.begin(), ranges_.end(),
                           [&](const auto& r) { return topic >= r.first && topic <= r.second; });
    }

private:
    bool restricted_ = false;
    std::vector<std::pair<std::string, std::string>> ranges_;
};

// Registered qualifiers (or field words) by command word (or topic path, "SET AUTOSCALE").
std::map<std::string, std::set<std::string>> registered(TableKind kind = TableKind::qualifiers) {
    std::map<std::string, std::set<std::string>> r;
    for (const QualifierTable& t : qualifier_tables())
        if (t.kind == kind)
            for (const std::string_view name : t.names) r[t.command].emplace(name);
    return r;
}

std::vector<std::string> command_words() {
    std::vector<std::string> words;
    for (int i = 0; i < command_count(); ++i) words.emplace_back(command_keyword(i));
    return words;
}

std::vector<std::string> function_names() {
    ensure_expression_tables();
    std::vector<std::string> names;
    for (int i = 1; i <= expfun.nfun; ++i) {
        std::string name(expfun.functn[static_cast<std::size_t>(i)].view());
        name.erase(name.find_last_not_of(' ') + 1);
        names.push_back(name);
    }
    return names;
}

std::vector<std::string> set_keywords() {
    if (gnames.nnames == 0) vexeli();
    return set_keyword_names();
}

// Every "\NAME" of a text: upper-case letters, digits, "_" and "-" after a backslash.
// With prefixes, the words directly before the backslash chain are returned too:
// "READ\MATRIX\-FLIPPED" gives {"READ", "MATRIX"}, {"READ", "-FLIPPED"}.
struct QualifierUse {
    std::string before;  // the word before the chain ("" at the start of a line)
    std::string name;
};
std::vector<QualifierUse> qualifier_uses(const std::string& text) {
    std::vector<QualifierUse> uses;
    const auto word_char = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; };
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') continue;
        std::size_t j = i + 1;
        while (j < text.size() && (std::isupper(static_cast<unsigned char>(text[j])) ||
                                   std::isdigit(static_cast<unsigned char>(text[j])) || text[j] == '_' ||
                                   (text[j] == '-' && j == i + 1)))
            ++j;
        if (j == i + 1 || (j < text.size() && word_char(text[j]))) continue;  // "\qualifiers", "\x"
        // The word the chain hangs on.
        std::size_t start = i;
        while (start > 0) {
            std::size_t k = start;
            while (k > 0 && (word_char(text[k - 1]) || text[k - 1] == '-')) --k;
            if (k > 0 && text[k - 1] == '\\') start = k - 1;
            else {
                start = k;
                break;
            }
        }
        std::size_t end = start;
        while (end < text.size() && word_char(text[end])) ++end;
        uses.push_back({text.substr(start, end - start), text.substr(i + 1, j - i - 1)});
    }
    return uses;
}

bool known_qualifier(const std::set<std::string>& names, std::string name, bool leading_part) {
    if (name.size() > 1 && name[0] == '-' && names.count(name) == 0) name.erase(0, 1);
    if (names.count(name) != 0) return true;
    if (!leading_part) return false;
    return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return n.rfind(name, 0) == 0; });
}

TEST(HelpCheck, EveryCommandHasATopicAndItsQualifiersASubtopic) {
    const std::vector<Topic> topics = read_help();
    const Scope scope;
    const auto tables = registered();
    for (const std::string& command : command_words()) {
        if (!scope.covers(command)) continue;
        const Topic* topic = child(topics, topics[0], command);
        if (topic == nullptr) {
            ADD_FAILURE() << "no topic " << command;
            continue;
        }
        const Topic* qualifiers = child(topics, *topic, "QUALIFIERS");
        const auto table = tables.find(command);
        if (table == tables.end()) {
            EXPECT_EQ(qualifiers, nullptr) << command << " takes no qualifiers but has a Qualifiers subtopic";
            std::string own;
            for (const std::string& l : topic->text) own += l.substr(std::min(l.find_first_not_of(' '), l.size())) + " ";
            EXPECT_NE(own.find("no qualifiers"), std::string::npos)
                << "topic " << command << " does not say that " << command << " takes no qualifiers";
            continue;
        }
        if (qualifiers == nullptr) {
            ADD_FAILURE() << command << " has no Qualifiers subtopic";
            continue;
        }
        std::set<std::string> named;
        for (const QualifierUse& u : qualifier_uses(subtree_text(topics, *qualifiers))) named.insert(u.name);
        for (const std::string& q : table->second)
            EXPECT_TRUE(named.count(q) != 0) << command << "'s Qualifiers subtopic does not name \\" << q;
        for (const std::string& q : named)
            EXPECT_TRUE(known_qualifier(table->second, q, false))
                << command << "'s Qualifiers subtopic names \\" << q << ", which " << command << " does not take";
    }
    // Qualifiers of a keyword's value ("SET AUTOSCALE") are named in that keyword's subtopic.
    for (const auto& [path, names] : tables) {
        const std::size_t blank = path.find(' ');
        if (blank == std::string::npos || !scope.covers(path.substr(0, blank))) continue;
        const Topic* top = child(topics, topics[0], path.substr(0, blank));
        const Topic* sub = top != nullptr ? child(topics, *top, path.substr(blank + 1)) : nullptr;
        if (sub == nullptr) {
            ADD_FAILURE() << "no topic " << path;
            continue;
        }
        std::set<std::string> named;
        for (const QualifierUse& u : qualifier_uses(subtree_text(topics, *sub))) named.insert(u.name);
        for (const std::string& q : names) EXPECT_TRUE(named.count(q) != 0) << path << " does not name \\" << q;
    }
}

// "COMMAND\QUALIFIER" anywhere in the help: the command must take the qualifier (or a
// qualifier it leads, as typed abbreviations are).
TEST(HelpCheck, TopicsNameOnlyQualifiersTheCommandsTake) {
    const std::vector<Topic> topics = read_help();
    const Scope scope;
    const auto tables = registered();
    const std::vector<std::string> words = command_words();
    for (const std::size_t t : topics[0].children) {
        if (!scope.covers(topics[t].name)) continue;
        for (const QualifierUse& u : qualifier_uses(subtree_text(topics, topics[t]))) {
            if (std::find(words.begin(), words.end(), u.before) == words.end()) continue;
            const auto table = tables.find(u.before);
            EXPECT_TRUE(table != tables.end() && known_qualifier(table->second, u.name, true))
                << "topic " << topics[t].name << " names " << u.before << "\\" << u.name << ", which "
                << u.before << " does not take";
        }
    }
}

TEST(HelpCheck, EveryFunctionAndSetKeywordHasASubtopic) {
    const std::vector<Topic> topics = read_help();
    const Scope scope;
    const std::vector<std::string> functions = function_names();
    const std::vector<std::string> keywords = set_keywords();
    const struct {
        std::string topic;
        const std::vector<std::string>& names;
    } groups[] = {{"FUNCTIONS", functions}, {"SET", keywords}};
    for (const auto& g : groups) {
        if (!scope.covers(g.topic)) continue;
        const Topic* top = child(topics, topics[0], g.topic);
        ASSERT_NE(top, nullptr) << "no topic " << g.topic;
        for (const std::string& name : g.names)
            EXPECT_NE(child(topics, *top, name), nullptr) << g.topic << " has no subtopic " << name;
        for (const std::size_t c : top->children) {
            const std::string& name = topics[c].name;
            EXPECT_TRUE(std::find(g.names.begin(), g.names.end(), name) != g.names.end())
                << g.topic << " has a subtopic " << name << ", which the program does not have";
        }
    }
}

// A keyword of the keyword file is at most 20 characters: a longer "command\qualifier" is
// given as its first 20, a leading part the command accepts as the qualifier.
std::string keyword_form(const std::string& s) { return lower(s.substr(0, 20)); }

// The keywords an everyday word's line leads to: "fourier see fft and ifft: ..." gives
// {"fft", "ifft"}; a line that does not start with "see" gives none.
std::vector<std::string> see_targets(const std::string& description) {
    std::vector<std::string> targets;
    if (description.rfind("see ", 0) != 0) return targets;
    const std::size_t colon = description.find(':');
    std::string list = description.substr(4, colon == std::string::npos ? std::string::npos : colon - 4);
    for (std::size_t at; (at = list.find(" and ")) != std::string::npos;) list.replace(at, 5, ",");
    std::stringstream items(list);
    std::string item;
    while (std::getline(items, item, ',')) {
        item.erase(0, item.find_first_not_of(' '));
        item.erase(item.find_last_not_of(' ') + 1);
        targets.push_back(item);
    }
    return targets;
}

// The keyword file's lines: keyword, description.
std::map<std::string, std::string> keyword_lines() {
    std::map<std::string, std::string> lines;
    std::ifstream in(source_dir + "/docs/help/orvanda.keywords");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const std::size_t blank = line.find(' ');
        lines[line.substr(0, blank)] = blank == std::string::npos ? "" : line.substr(line.find_first_not_of(' ', blank));
    }
    return lines;
}

TEST(HelpCheck, KeywordFileHasALineForEverythingAndNothingElse) {
    const std::map<std::string, std::string> lines = keyword_lines();
    const Scope scope;
    std::set<std::string> wanted;   // in scope: each must have a line
    std::set<std::string> allowed;  // anything the program has
    const auto want = [&](const std::string& topic, const std::string& keyword) {
        allowed.insert(keyword);
        if (scope.covers(topic)) wanted.insert(keyword);
    };
    for (const std::string& c : command_words()) want(c, keyword_form(c));
    for (const auto& [command, names] : registered()) {
        if (command.find(' ') != std::string::npos) continue;
        for (const std::string& q : names) want(command, keyword_form(command + "\\" + q));
    }
    // The words a command takes in a field, as "command-word" (figure-arrow).
    for (const auto& [command, names] : registered(TableKind::field_words))
        for (const std::string& w : names) want(command, keyword_form(command + "-" + w));
    for (const std::string& f : function_names()) want("FUNCTIONS", keyword_form(f));
    for (const std::string& k : set_keywords()) {
        allowed.insert(keyword_form("SET\\" + k));
        if (lines.count(keyword_form("SET\\" + k)) != 0) continue;  // either form will do
        want("SET", keyword_form(k));
    }
    for (const std::string& k : wanted) EXPECT_TRUE(lines.count(k) != 0) << "no keyword line " << k;
    for (const auto& [k, description] : lines) {
        if (allowed.count(k) != 0) continue;
        // An everyday word: it leads with "see" to keyword lines of what the program has.
        const std::vector<std::string> targets = see_targets(description);
        EXPECT_FALSE(targets.empty()) << "keyword line " << k
                                      << " names nothing the program has and leads nowhere (\"see ...:\")";
        for (const std::string& t : targets)
            EXPECT_TRUE(allowed.count(t) != 0 && lines.count(t) != 0)
                << "keyword line " << k << " leads to " << t << ", which has no keyword line of its own";
    }
}

// What the browser shows for a word typed alone with Return: the description of the keyword
// that is the word, or of the only keyword that begins with it; empty when the word finds a
// list of keywords or none.
std::string first_answer(const std::map<std::string, std::string>& lines, const std::string& word) {
    const auto exact = lines.find(word);
    if (exact != lines.end()) return exact->second;
    auto it = lines.lower_bound(word);
    if (it == lines.end() || it->first.rfind(word, 0) != 0) return "";
    const auto next = std::next(it);
    if (next != lines.end() && next->first.rfind(word, 0) == 0) return "";
    return it->second;
}

// Every SET keyword typed by its own name leads to the setting: the answer names "SET NAME"
// or the keyword line "set\name", also where a command or function of that name answers.
TEST(HelpCheck, EverySetKeywordIsFoundByItsOwnName) {
    if (!Scope().covers("SET")) GTEST_SKIP() << "SET is not among the topics checked";
    const std::map<std::string, std::string> lines = keyword_lines();
    for (const std::string& k : set_keywords()) {
        const std::string word = keyword_form(k);
        const std::string answer = first_answer(lines, word);
        const bool names_it = answer.find("SET " + upper(word)) != std::string::npos ||
                              answer.find("set\\" + word) != std::string::npos;
        EXPECT_TRUE(names_it) << "KEYWORD " << word << " does not lead to SET " << k << ": \"" << answer << "\"";
    }
}

// What a command's qualifier does, in words its description must hold, in the Qualifiers
// subtopic and in its keyword line alike: the meanings that were once described wrongly.
struct QualifierFact {
    const char* command;
    const char* qualifier;
    const char* words;
};
constexpr QualifierFact qualifier_facts[] = {
    {"GRAPH", "HISTOGRAM", "HISTYP 2"},     // whatever SET HISTYP says
    {"GRAPH", "NOHISTOGRAM", "HISTYP 0"},
    {"GRAPH", "POLAR", "degrees"},
    {"SHOW", "VARY", "keep"},               // the kind is listed anyway; only -VARY leaves it out
    {"SHOW", "FIXED", "keep"},
    {"SHOW", "DUMMY", "keep"},
    {"FIGURE", "GRAPH", "graph units"},
    {"FIGURE", "WORLD", "plot units"},
    {"LINE", "WORLD", "plot units"},
    {"JOURNAL", "APPEND", "existing"},
    {"MINUIT", "INFILE", "file"},
    {"MINUIT", "NOINFILE", "terminal"},
    {"READ", "ERRSKIP", "ERRFILL"},         // the columns can fall out of step: \ERRFILL keeps them
    {"READ", "OVERLAY", "b[2:5]"},          // only elements named are kept: READ\OVERLAY f b makes b anew
    {"FIGURE", "CONFIRM", "default at the terminal"},  // asked even with every point given
    {"FZERO", "MESSAGES", "ENABLE ECHO"},   // a script writes the roots only while echoing
};

// The description of \NAME in a Qualifiers subtopic: its line and the lines under it that
// are indented further, joined by blanks.
std::string qualifier_description(const Topic& qualifiers, const std::string& name) {
    std::string text;
    std::size_t column = std::string::npos;
    for (const std::string& line : qualifiers.text) {
        const std::size_t first = line.find_first_not_of(' ');
        if (first == std::string::npos) {
            if (column != std::string::npos) break;
            continue;
        }
        if (column != std::string::npos) {
            if (first <= column) break;
            text += " " + line.substr(first);
            continue;
        }
        const std::string head = "\\" + name;
        if (line.compare(first, head.size(), head) == 0 &&
            (line.size() == first + head.size() || line[first + head.size()] == ' ')) {
            column = first;
            const std::size_t rest = line.find_first_not_of(' ', first + head.size());
            text = rest == std::string::npos ? "" : line.substr(rest);
        }
    }
    return text;
}

TEST(HelpCheck, QualifiersAreDescribedAsTheyWork) {
    const std::vector<Topic> topics = read_help();
    const std::map<std::string, std::string> lines = keyword_lines();
    const Scope scope;
    for (const QualifierFact& f : qualifier_facts) {
        if (!scope.covers(f.command)) continue;
        const Topic* top = child(topics, topics[0], f.command);
        const Topic* qualifiers = top != nullptr ? child(topics, *top, "QUALIFIERS") : nullptr;
        ASSERT_NE(qualifiers, nullptr) << f.command << " has no Qualifiers subtopic";
        const std::string described = qualifier_description(*qualifiers, f.qualifier);
        EXPECT_NE(described.find(f.words), std::string::npos)
            << f.command << "\\" << f.qualifier << " is described as \"" << described << "\", without \"" << f.words << "\"";
        const auto line = lines.find(keyword_form(std::string(f.command) + "\\" + f.qualifier));
        ASSERT_NE(line, lines.end()) << "no keyword line " << f.command << "\\" << f.qualifier;
        EXPECT_NE(line->second.find(f.words), std::string::npos)
            << "keyword line " << line->first << " says \"" << line->second << "\", without \"" << f.words << "\"";
    }
}

// One line of an example: a command, or (indented further under it) a line typed in answer
// to the command before it, as INPUT and INQUIRE read them.
struct ExampleLine {
    std::string text;
    bool typed = false;
};

// A topic's example: its lines, and whether the topic marks it as one that only works in a
// script ("Script example:").
struct Example {
    std::vector<ExampleLine> lines;
    bool script = false;
};

// The length of the example label a text starts with ("Example:", "Examples:", "Script
// example:", "Script examples:"), 0 when it starts with none; script tells which kind.
std::size_t example_label(const std::string& text, bool& script) {
    for (const char* label : {"Example:", "Examples:", "Script example:", "Script examples:"}) {
        const std::string l(label);
        if (text.compare(0, l.size(), l) == 0) {
            script = l[0] == 'S';
            return l.size();
        }
    }
    return 0;
}

// The example of a topic's text: the label followed by a command on the same line, the lines
// after it that start in the same column, and the answers typed to them, indented further.
Example examples(const std::vector<std::string>& text) {
    Example example;
    std::size_t column = std::string::npos;
    for (const std::string& line : text) {
        const std::size_t first = line.find_first_not_of(' ');
        bool script = false;
        const std::size_t label = first == std::string::npos ? 0 : example_label(line.substr(first), script);
        if (label != 0) {
            example.script = example.script || script;
            column = line.find_first_not_of(' ', first + label);
            if (column != std::string::npos) example.lines.push_back({line.substr(column), false});
            continue;
        }
        if (column != std::string::npos && first != std::string::npos && first >= column && !example.lines.empty()) {
            example.lines.push_back({line.substr(first), first > column});
            continue;
        }
        column = std::string::npos;
    }
    return example;
}

// The topics with an example: the topic itself and every topic below it.
void topics_with_examples(const std::vector<Topic>& topics, std::size_t t, std::vector<std::size_t>& out) {
    if (!examples(topics[t].text).lines.empty()) out.push_back(t);
    for (const std::size_t c : topics[t].children) topics_with_examples(topics, c, out);
}

bool starts_with_word(const std::string& line, const std::string& word) {
    return upper(line.substr(0, word.size())) == word && (line.size() == word.size() || line[word.size()] == ' ');
}

// Runs the program in a fresh folder on the NONGRAPHICS screen: the script lines (when there
// are any) from a script, then the typed lines from the terminal; the cross-hair is scripted
// to record two points and quit. The program's output.
std::string run_program(const std::vector<std::string>& script_lines, const std::vector<std::string>& typed) {
    namespace fs = std::filesystem;
    static std::atomic<int> runs{0};
    const fs::path dir = fs::temp_directory_path() /
                         ("help_examples." + std::to_string(::getpid()) + "." + std::to_string(runs++));
    fs::remove_all(dir);
    fs::create_directories(dir / "home");
    {
        std::ofstream script(dir / "examples.orv");
        for (const std::string& l : script_lines) script << l << "\n";
        std::ofstream input(dir / "input.txt");
        if (!script_lines.empty()) input << "EXECUTE examples.orv\n";
        // An empty line ends what still reads the terminal (KEYWORD, a TERMINAL pause).
        for (const std::string& l : typed) input << l << "\n";
        input << "\nQUIT\n";
        std::ofstream cursor(dir / "cursor.txt");
        cursor << "12 10 R\n14 12 R\n0 0 Q\n";
    }
    const std::string command = "cd '" + dir.string() + "' && env -i HOME='" + (dir / "home").string() +
                                "' USER=tester KELVOR_TERMINAL_TYPE=NONGRAPHICS TERM=dumb LANG=C LC_ALL=C TZ=UTC"
                                " ORVANDA_CURSOR_SCRIPT=cursor.txt ORVANDA_DIR='" + build_dir +
                                "' PATH=\"$PATH\" timeout 60 '" + build_dir + "/orvanda' < input.txt > output.txt 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream out(dir / "output.txt");
    std::stringstream all;
    all << out.rdbuf();
    fs::remove_all(dir);
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return all.str() + "\n*** ERROR the program ended with status " + std::to_string(status);
    return all.str();
}

// Runs an example from a script, as the program's user would: the commands from the script,
// the typed answers and USE (which only the terminal may give) at the terminal after it.
std::string run_in_script(const std::vector<ExampleLine>& lines) {
    std::vector<std::string> script;
    std::vector<std::string> typed;
    for (const ExampleLine& l : lines) (l.typed || starts_with_word(l.text, "USE") ? typed : script).push_back(l.text);
    return run_program(script, typed);
}

// Runs an example as typed at the terminal, every line in its place.
std::string run_at_terminal(const std::vector<ExampleLine>& lines) {
    std::vector<std::string> typed;
    for (const ExampleLine& l : lines) typed.push_back(l.text);
    return run_program({}, typed);
}

// The output's errors, and its warnings that the topic does not announce: a command that
// only warns (ASSIGN) or cannot work here (DIGITIZE without an image) quotes its warning.
std::vector<std::string> faults(const std::string& output, const std::string& topic_text) {
    std::vector<std::string> found;
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line)) {
        if (line.find("*** ERROR") != std::string::npos) found.push_back(line);
        if (line.find("*** WARNING") == std::string::npos) continue;
        std::string message;
        std::getline(in, message);
        message.erase(0, message.find_first_not_of(' '));
        if (message.empty() || topic_text.find('"' + message + '"') == std::string::npos)
            found.push_back(line + ": " + message);
    }
    return found;
}

// What a run shows besides the command lines it read: the prompt lines ("ORVANDA:...") and
// the headers a script puts above a warning are left out, so that a run from a script and one
// at the terminal can be compared.
std::vector<std::string> shown_lines(const std::string& output) {
    std::vector<std::string> shown;
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("ORVANDA:", 0) != 0 && line.find("*** WARNING from ") == std::string::npos) shown.push_back(line);
    return shown;
}

// A message line as the terminal shows it, without the script's header: five blanks, then
// the text.
bool message_line(const std::string& line) {
    return line.size() > 5 && line.compare(0, 5, "     ") == 0 && line[5] != ' ';
}

// Why an example that runs from a script does not run at the terminal: a command line taken
// as an answer (or never read), something the script run showed missing, or a message the
// script run did not give ("IF's are only allowed in executable script files"). Commands
// may tell more at the terminal than in a script (RENAME's count, STATISTICS' table). Empty
// when it runs.
std::string terminal_difference(const std::vector<ExampleLine>& lines, const std::string& in_script,
                                const std::string& at_terminal) {
    std::size_t at = 0;
    for (const ExampleLine& l : lines) {
        if (l.typed) continue;
        const std::size_t found = at_terminal.find("ORVANDA:" + l.text + "\n", at);
        if (found == std::string::npos) return "the line \"" + l.text + "\" is not read as a command";
        at = found + l.text.size();
    }
    const std::vector<std::string> script = shown_lines(in_script);
    const std::vector<std::string> terminal = shown_lines(at_terminal);
    auto s = script.begin();
    for (const std::string& line : terminal) {
        if (s != script.end() && line == *s) ++s;
        else if (message_line(line)) return "a message the script run does not give: \"" + line + "\"";
    }
    if (s != script.end()) return "the terminal run does not show \"" + *s + "\"";
    return "";
}

// Every command topic shows the command at work: its own text has an example.
TEST(HelpCheck, EveryCommandTopicHasAnExample) {
    const std::vector<Topic> topics = read_help();
    const Scope scope;
    for (const std::string& command : command_words()) {
        if (!scope.covers(command)) continue;
        const Topic* topic = child(topics, topics[0], command);
        if (topic == nullptr) continue;
        EXPECT_FALSE(examples(topic->text).lines.empty()) << "topic " << command << " has no example";
    }
}

// One topic's example and what its runs gave.
struct ExampleRun {
    std::string name;         // "FUNCTIONS SUM"
    std::string topic_text;   // the text of its top-level topic, where warnings are quoted
    Example example;
    std::vector<std::string> found;  // errors and unannounced warnings from a script
    std::string in_script;
    std::string at_terminal;  // empty when not run there
};

void run_example(ExampleRun& r) {
    r.in_script = run_in_script(r.example.lines);
    r.found = faults(r.in_script, r.topic_text);
    if (r.found.empty() && !r.example.script) r.at_terminal = run_at_terminal(r.example.lines);
}

// Runs the examples a few at a time: each run is a program of its own.
void run_examples(std::vector<ExampleRun>& runs) {
    std::atomic<std::size_t> next{0};
    const unsigned workers = std::clamp(std::thread::hardware_concurrency() / 2, 1U, 4U);
    std::vector<std::thread> threads;
    for (unsigned w = 0; w < workers; ++w)
        threads.emplace_back([&] {
            for (std::size_t i = next++; i < runs.size(); i = next++) run_example(runs[i]);
        });
    for (std::thread& t : threads) t.join();
}

// Each topic's example on its own: from a script without error or warning, and (unless the
// topic marks it as a script example) at the terminal as it runs from the script. The topics
// are dealt out to a few tests, so that each stays well inside a test's time on a busy
// machine under the sanitizers.
constexpr int example_shards = 4;
class EveryExampleRuns : public ::testing::TestWithParam<int> {};

TEST_P(EveryExampleRuns, FromAScriptAndAtTheTerminal) {
    const std::vector<Topic> topics = read_help();
    const Scope scope;
    std::vector<ExampleRun> runs;
    int dealt = 0;
    for (const std::size_t top : topics[0].children) {
        if (!scope.covers(topics[top].name)) continue;
        std::vector<std::size_t> with_examples;
        topics_with_examples(topics, top, with_examples);
        for (const std::size_t t : with_examples) {
            if (dealt++ % example_shards != GetParam()) continue;
            ExampleRun r;
            r.name = t == top ? topics[t].name : topics[top].name + " " + topics[t].name;
            r.topic_text = subtree_text(topics, topics[top]);
            r.example = examples(topics[t].text);
            runs.push_back(std::move(r));
        }
    }
    run_examples(runs);
    for (const ExampleRun& r : runs) {
        EXPECT_TRUE(r.found.empty()) << "the example of " << r.name << " fails:\n"
                                     << r.in_script.substr(std::min(r.in_script.find("ORVANDA:EXECUTE"), r.in_script.size()));
        if (r.at_terminal.empty()) continue;
        const std::string difference = terminal_difference(r.example.lines, r.in_script, r.at_terminal);
        EXPECT_EQ(difference, "") << "the example of " << r.name
                                  << " only runs in a script (mark it \"Script example:\" or make it run at the"
                                     " terminal); at the terminal:\n"
                                  << r.at_terminal.substr(std::min(r.at_terminal.find("ORVANDA:"), r.at_terminal.size()));
    }
}
INSTANTIATE_TEST_SUITE_P(HelpCheck, EveryExampleRuns, ::testing::Range(0, example_shards));

// A SET keyword's stated default ("Default 0.2.", "Default 3 percent of the window height.")
// and the values GET shows for it at start-up: the numbers are compared as numbers, a word
// (ON, CM, KLAR) as it stands; a default in percent against GET %NAME.
struct StatedDefault {
    std::vector<std::string> values;
    bool percent = false;
};

bool stated_default(const std::string& text, StatedDefault& d) {
    const std::size_t at = text.find(" Default ");
    if (at == std::string::npos) return false;
    std::istringstream words(text.substr(at + 9));
    std::string w;
    while (words >> w) {
        const bool last = w.back() == '.' || w.back() == ',' || w.back() == ';';
        if (last) w.pop_back();
        if (w == "percent") {
            d.percent = true;
            break;
        }
        if (w.front() == '(') break;
        char* end = nullptr;
        (void)std::strtod(w.c_str(), &end);
        const bool number = !w.empty() && *end == '\0';
        if (!number && !d.values.empty()) break;
        d.values.push_back(w);
        if (last || !number) break;
    }
    return !d.values.empty();
}

// The values of a GET answer: each text after " = " or ": ", up to a comma.
std::vector<std::string> shown_values(const std::string& answer) {
    std::vector<std::string> values;
    for (std::size_t at = 0; (at = answer.find_first_of("=:", at)) != std::string::npos; ++at) {
        std::size_t from = answer.find_first_not_of(' ', at + 1);
        if (from == std::string::npos) break;
        std::size_t to = answer.find_first_of(",\n", from);
        std::string v = answer.substr(from, to == std::string::npos ? std::string::npos : to - from);
        v.erase(v.find_last_not_of(' ') + 1);
        values.push_back(v);
    }
    return values;
}

bool same_value(const std::string& stated, const std::string& shown) {
    char* e1 = nullptr;
    char* e2 = nullptr;
    const double a = std::strtod(stated.c_str(), &e1);
    const double b = std::strtod(shown.c_str(), &e2);
    if (*e1 == '\0' && *e2 == '\0') return std::abs(a - b) <= 1e-6 * std::max(1.0, std::abs(a));
    return upper(stated) == upper(shown);
}

TEST(HelpCheck, SetDefaultsAreWhatGetShowsAtStartUp) {
    const std::vector<Topic> topics = read_help();
    if (!Scope().covers("SET")) GTEST_SKIP() << "SET is not among the topics checked";
    const Topic* set = child(topics, topics[0], "SET");
    ASSERT_NE(set, nullptr);
    std::vector<std::pair<std::string, StatedDefault>> stated;
    std::vector<std::string> typed;
    for (const std::size_t c : set->children) {
        std::string text;
        for (const std::string& l : topics[c].text) text += " " + l.substr(std::min(l.find_first_not_of(' '), l.size()));
        StatedDefault d;
        if (text.find("GET " + topics[c].name) == std::string::npos || !stated_default(text, d)) continue;
        stated.emplace_back(topics[c].name, d);
        typed.push_back("GET " + std::string(d.percent ? "%" : "") + topics[c].name);
    }
    ASSERT_FALSE(stated.empty());
    const std::string output = run_program({}, typed);
    for (std::size_t k = 0; k < stated.size(); ++k) {
        const std::string prompt = "ORVANDA:" + typed[k] + "\n";
        const std::size_t from = output.find(prompt);
        ASSERT_NE(from, std::string::npos) << typed[k] << " was not answered:\n" << output;
        const std::size_t to = output.find("ORVANDA:", from + prompt.size());
        const std::vector<std::string> shown = shown_values(output.substr(from + prompt.size(), to - from - prompt.size()));
        const std::vector<std::string>& values = stated[k].second.values;
        bool same = shown.size() >= values.size();
        for (std::size_t i = 0; same && i < values.size(); ++i) same = same_value(values[i], shown[i]);
        std::string said;
        for (const std::string& v : values) said += v + " ";
        EXPECT_TRUE(same) << "SET " << stated[k].first << " states the default " << said
                          << (stated[k].second.percent ? "percent " : "") << "but " << typed[k] << " shows "
                          << output.substr(from + prompt.size(), to - from - prompt.size());
    }
}

}  // namespace
