// KEYWORD: a browser of short keyword descriptions with its own one-line editor on the raw
// terminal (completion with TAB, descriptions with Return, the keywords a word begins listed
// with either, "*" wildcards at either end). A line of several words (parted by blanks,
// hyphens or slashes) is looked up as a phrase, whose words the file joins with "_" (each
// word of three letters or more also in its plural, -ed or -ing form: chi squared fit finds
// chi_square_fit; power spectra finds power_spectrum), and failing that by the longest phrases within it and word by word: a
// word outside those phrases of three letters or more, not one of the small words, answers
// only under a keyword that is the word itself or one of its plural, -ed or -ing forms. After a list of keywords (TAB's or Return's candidates, a "*" listing) the word
// stays on the line without its "*", the cursor after it: Return looks it up and typing
// goes on from it.
// The keyword file is loaded into the dynamic array space on the first KEYWORD of a run.
// Called by the dispatcher's KEYWORD branch.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/sysutil.h"
#include "interp/commands_dispatcher.h"
#include "interp/messages.h"
#include "interp/read_key.h"
#include "interp/settings.h"
#include "platform/recio.h"
#include "store/pool.h"

namespace {

constexpr std::string_view routine = "KEY";
constexpr int max_keywords = 2000;
constexpr std::size_t keyword_width = 20;
constexpr std::size_t max_word = 19;   // one word of the typed line
constexpr std::size_t max_line = 40;   // the typed line, a phrase of several words
constexpr char esc = 27;
constexpr char bell = 7;

// The loaded file: names in memory, and in the pool an index of (first, last, length)
// per keyword into a byte pool of all descriptions.
struct KeywordTables {
    bool loaded = false;  // set at the first KEYWORD, whether loading succeeds or not
    std::vector<std::string> names;
    std::vector<std::string> keys;  // the names as a typed line is compared with them
    std::int32_t index = 0;       // pool address of the 4-byte index
    std::int64_t index_size = 0;  // integers
    std::int32_t text = 0;        // pool address of the description bytes
    std::int64_t text_size = 0;
    std::int64_t text_used = 0;
    bool insert = true;           // insert mode, kept between commands
};
KeywordTables tables;

void put(std::string_view s) { std::fwrite(s.data(), 1, s.size(), stdout); }
void put_char(char c) { std::fputc(c, stdout); }
// One line of a listing: a leading blank, the text, the line end.
void put_line(std::string_view text) {
    put_char(' ');
    put(text);
    put_char('\n');
}
void flush() { std::fflush(stdout); }

std::string keyword_file_name() {
    const char* dir = std::getenv("ORVANDA_DIR");
    if (dir != nullptr && lensig(dir) > 0) return std::string(dir, static_cast<std::size_t>(lensig(dir))) + "/orvanda.key";
    return "/usr/local/bin/orvanda.key";
}

void reset_terminal() {
    char alt = 0;
    (void)read_key("RESET", "", alt, 0);
}

void free_tables() {
    KeywordTables& t = tables;
    if (t.index_size > 0 && chsize(t.index, t.index_size, 0, 4) != 0)
        warning_message(routine, "error de-allocating dynamic array space");
    if (t.text_size > 0 && chsize(t.text, t.text_size, 0, 1) != 0)
        warning_message(routine, "error de-allocating dynamic array space");
    t.index_size = t.text_size = t.text_used = 0;
    t.names.clear();
    t.keys.clear();
}

bool grow_index() {
    KeywordTables& t = tables;
    if (chsize(t.index, t.index_size, t.index_size + 192, 4) != 0) return false;
    t.index_size += 192;
    return true;
}

// Appends bytes to the description pool, growing it by step bytes while it is short.
bool append_text(std::string_view bytes, std::int64_t step) {
    KeywordTables& t = tables;
    while (t.text_used + static_cast<std::int64_t>(bytes.size()) > t.text_size) {
        if (chsize(t.text, t.text_size, t.text_size + step, 1) != 0) return false;
        t.text_size += step;
    }
    std::copy(bytes.begin(), bytes.end(), l1_ptr(t.text) + t.text_used);
    t.text_used += static_cast<std::int64_t>(bytes.size());
    return true;
}

std::int32_t& index_entry(std::size_t keyword, int member) {
    return i4d(std::int64_t{tables.index} + static_cast<std::int64_t>(keyword) * 3 + member + 1);
}

std::string significant(const std::string& record) { return record.substr(0, static_cast<std::size_t>(lensig(record))); }

// Blanks, hyphens, slashes and underscores alike part the words of a phrase.
bool is_separator(char c) { return c == ' ' || c == '-' || c == '/' || c == '_'; }

// A keyword as typed lines are compared with it: its separators as "_", its length kept, so
// that what a typed key lacks of it is its own tail.
std::string name_key(std::string name) {
    for (char& c : name)
        if (is_separator(c)) c = '_';
    return name;
}

bool ends_continued(const std::string& sig) { return !sig.empty() && sig.back() == '&'; }

// Adds one record's text to the current entry; the continuation mark is dropped.
bool add_piece(std::string piece, bool& continued, std::int64_t step) {
    continued = ends_continued(piece);
    if (continued) piece.resize(piece.size() >= 2 ? piece.size() - 2 : 0);
    return append_text(piece, step);
}

// Reads the file into the tables; false after the warning.
bool load_file(int unit) {
    KeywordTables& t = tables;
    bool continued = false;
    bool dropping = false;  // past the table's limit: the entry's text is not kept
    bool warned = false;
    std::string record;
    for (;;) {
        const recio::Read r = recio::read_record(unit, record, 80);
        if (r == recio::Read::EndOfFile) break;
        if (r == recio::Read::Error) {
            warning_message(routine, "error while reading from keyword file");
            return false;
        }
        const std::string sig = significant(record);
        if (continued) {
            if (dropping) {
                continued = ends_continued(sig);
                continue;
            }
            if (!add_piece(sig, continued, 128)) {
                warning_message(routine, "error allocating dynamic array space");
                return false;
            }
            index_entry(t.names.size() - 1, 1) = static_cast<std::int32_t>(t.text_used);
            continue;
        }
        if (sig.empty()) continue;
        if (static_cast<int>(t.names.size()) >= max_keywords) {
            if (!warned)
                warning_message(routine, "more than " + std::to_string(max_keywords) + " keywords: the rest are ignored");
            warned = true;
            dropping = true;
            continued = ends_continued(sig);
            continue;
        }
        const std::size_t blank = sig.find(' ');
        std::string name = sig.substr(0, std::min(blank, keyword_width));
        std::transform(name.begin(), name.end(), name.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
        const std::string description = blank == std::string::npos ? std::string() : sig.substr(blank);
        if (static_cast<std::int64_t>(t.names.size() + 1) * 3 > t.index_size && !grow_index()) {
            warning_message(routine, "error allocating dynamic array space");
            return false;
        }
        t.names.push_back(name);
        t.keys.push_back(name_key(name));
        const std::size_t k = t.names.size() - 1;
        index_entry(k, 0) = static_cast<std::int32_t>(t.text_used + 1);
        index_entry(k, 2) = static_cast<std::int32_t>(name.size());
        if (!add_piece(description, continued, 256)) {
            warning_message(routine, "error allocating dynamic array space");
            return false;
        }
        index_entry(k, 1) = static_cast<std::int32_t>(t.text_used);
    }
    return true;
}

// false when loading failed (after the warning); later commands then find no keywords.
bool load_keywords(const std::string& file) {
    KeywordTables& t = tables;
    t.loaded = true;
    if (chsize(t.index, 0, 960, 4) != 0) {
        warning_message(routine, "error allocating dynamic array space");
        reset_terminal();
        return false;
    }
    t.index_size = 960;
    if (chsize(t.text, 0, 163840, 1) != 0) {
        warning_message(routine, "error allocating dynamic array space");
        free_tables();
        reset_terminal();
        return false;
    }
    t.text_size = 163840;
    const int unit = recio::find_unit();
    if (unit < 0 || recio::open_unit(unit, file, recio::Status::Input, recio::Form::Formatted) != 0) {
        warning_message(routine, "unable to open keyword file");
        free_tables();
        reset_terminal();
        return false;
    }
    const bool ok = load_file(unit);
    recio::close_unit(unit);
    if (!ok) {
        free_tables();
        reset_terminal();
    }
    return ok;
}

std::string description_of(std::size_t k) {
    const std::int32_t first = index_entry(k, 0);
    const std::int32_t last = index_entry(k, 1);
    if (last < first) return {};
    return std::string(l1_ptr(tables.text) + first - 1, static_cast<std::size_t>(last - first + 1));
}

// ---- the editor -----------------------------------------------------------------------

struct Editor {
    std::string word;
    std::size_t cursor = 1;  // 1 .. length + 1
    bool leading = false;
    bool trailing = false;
};

void three_digit_move(std::size_t count, char direction) {
    if (count == 0) return;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%c[%03zu%c", esc, count, direction);
    put(buf);
}

void recompute_wildcards(Editor& e) {
    e.leading = !e.word.empty() && e.word.front() == '*';
    e.trailing = !e.word.empty() && e.word.back() == '*';
}

void refuse() { put_char(bell); }

void write_word_list(const std::vector<std::string>& words) {
    std::string line;
    for (const std::string& w : words) {
        if (!line.empty() && line.size() + 1 + w.size() > 79) {
            put_line(line);
            line.clear();
        }
        if (!line.empty()) line += ' ';
        line += w;
    }
    if (!line.empty()) put_line(line);
}

void new_prompt(Editor& e, std::string_view word) {
    put(" keyword > ");
    put(word);
    e.word = std::string(word);
    e.cursor = e.word.size() + 1;
    e.leading = e.trailing = false;
}

// A text filled into lines under 79 characters, breaking at blanks; each line after one
// blank, so that it shows two blanks before its first word.
void write_filled(const std::string& text) {
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != ' ') {
            line += text[i];
            continue;
        }
        std::size_t next = text.find(' ', i + 1);
        if (next == std::string::npos) next = text.size();
        const std::size_t word_length = next - i - 1;
        if (line.size() + 1 + word_length < 79) {
            line += ' ';
        } else {
            put_line(line);
            line.assign(1, ' ');
        }
    }
    if (!line.empty()) put_line(line);
}

void show_description(std::size_t k) {
    put("\n");
    write_filled(description_of(k));
}

// The key a typed line is looked up by: the separators at either end dropped and its words
// joined with "_", as the file joins the words of a phrase. With keep_gap a separator typed
// at the end stays (as "_"), so that TAB goes on to the next word of a phrase.
std::string lookup_key(const std::string& typed, bool keep_gap) {
    std::string key;
    bool gap = false;
    for (const char c : typed) {
        if (is_separator(c)) {
            gap = !key.empty();
            continue;
        }
        if (gap) key += '_';
        gap = false;
        key += c;
    }
    if (gap && keep_gap) key += '_';
    return key;
}

std::vector<std::string> words_of(const std::string& typed) {
    std::vector<std::string> words;
    std::string word;
    for (const char c : typed + ' ') {
        if (!is_separator(c)) {
            word += c;
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    return words;
}

bool wildcard_match(const std::string& name, const std::string& word, bool leading, bool trailing) {
    if (leading && trailing) return name.find(word) != std::string::npos;
    if (trailing) return name.compare(0, word.size(), word) == 0 && name.size() >= word.size();
    return name.size() >= word.size() && name.compare(name.size() - word.size(), word.size(), word) == 0;
}

void wildcard_lookup(Editor& e) {
    std::string bare;
    for (char c : e.word)
        if (c != '*') bare += c;
    const std::string key = lookup_key(bare, false);
    std::vector<std::string> found;
    for (std::size_t k = 0; k < tables.names.size(); ++k)
        if (wildcard_match(tables.keys[k], key, e.leading, e.trailing)) found.push_back(tables.names[k]);
    if (found.empty()) {
        refuse();
        put("\r\x1b[2K");
    } else {
        write_word_list(found);
    }
    new_prompt(e, bare);
}

// The keywords that begin with a key, in file order (one run of the sorted file); none for
// an empty key (a line of separators alone).
std::vector<std::size_t> beginning_with(const std::string& key) {
    std::vector<std::size_t> found;
    if (key.empty()) return found;
    for (std::size_t k = 0; k < tables.keys.size(); ++k)
        if (tables.keys[k].compare(0, key.size(), key) == 0 && tables.keys[k].size() >= key.size()) found.push_back(k);
    return found;
}

// True when plural is singular's plural of the Latin and Greek kind: spectrum and spectra,
// axis and axes, matrix and matrices, index and indices. The stem keeps two letters at
// least, so that a short word (sum, sa) is not taken for one.
bool irregular_plural(std::string_view singular, std::string_view plural) {
    static constexpr std::pair<std::string_view, std::string_view> endings[] = {
        {"um", "a"}, {"is", "es"}, {"ix", "ices"}, {"ex", "ices"}};
    for (const auto& [one, many] : endings) {
        if (!singular.ends_with(one) || !plural.ends_with(many)) continue;
        const std::string_view stem = singular.substr(0, singular.size() - one.size());
        if (stem.size() >= 2 && plural.size() == stem.size() + many.size() && plural.starts_with(stem)) return true;
    }
    return false;
}

// True when one word is the other or its plural, -ed or -ing form: line and lines, box and
// boxes, entry and entries, square and squared, fit and fitted, scale and scaling, and the
// irregular plurals above.
bool same_word(std::string_view a, std::string_view b) {
    if (a.size() > b.size()) std::swap(a, b);
    if (a == b) return true;
    if (irregular_plural(a, b) || irregular_plural(b, a)) return true;
    if (a.empty()) return false;
    const std::string_view stem = a.substr(0, a.size() - 1);
    const char last = a.back();
    if (b.compare(0, a.size(), a) != 0) {
        const std::string_view end = b.compare(0, stem.size(), stem) == 0 ? b.substr(stem.size()) : std::string_view();
        return (last == 'y' && end == "ies") || (last == 'e' && end == "ing");
    }
    const std::string_view end = b.substr(a.size());
    if (end == "s" || end == "es" || end == "ed" || end == "ing") return true;
    if (end == "d") return last == 'e';
    return end.size() > 2 && end[0] == last && (end.substr(1) == "ed" || end.substr(1) == "ing");
}

// True when two keys are one word in two forms, or phrases of as many words, word for word
// the same or (from three letters on) two forms of one word: chi_squared_fit and
// chi_square_fit, x_error and x_errors.
bool same_phrase(std::string_view a, std::string_view b) {
    if (a.find('_') == std::string_view::npos && b.find('_') == std::string_view::npos) return same_word(a, b);
    for (;;) {
        const std::size_t end_a = a.find('_');
        const std::size_t end_b = b.find('_');
        const std::string_view word_a = a.substr(0, end_a);
        const std::string_view word_b = b.substr(0, end_b);
        if (word_a != word_b && (std::min(word_a.size(), word_b.size()) < 3 || !same_word(word_a, word_b))) return false;
        if (end_a == std::string_view::npos || end_b == std::string_view::npos) return end_a == end_b;
        a.remove_prefix(end_a + 1);
        b.remove_prefix(end_b + 1);
    }
}

// The first keyword that is the key in another form (chi squared finds chi_square).
std::optional<std::size_t> form_of(const std::string& key) {
    for (std::size_t k = 0; k < tables.keys.size(); ++k)
        if (same_phrase(key, tables.keys[k])) return k;
    return std::nullopt;
}

// The keyword a phrase is, as it stands or in another form.
std::optional<std::size_t> phrase_keyword(const std::string& key) {
    for (std::size_t k = 0; k < tables.keys.size(); ++k)
        if (tables.keys[k] == key) return k;
    return form_of(key);
}

// A word of a phrase is looked up alone unless it is short or one of the small words.
bool looked_up_alone(const std::string& word) {
    static constexpr std::string_view small[] = {"the", "for", "with", "and"};
    return word.size() > 2 && std::find(std::begin(small), std::end(small), word) == std::end(small);
}

// The keywords a word of a phrase names: the word itself, else its other forms.
std::vector<std::size_t> named_by(const std::string& word) {
    std::vector<std::size_t> found;
    for (std::size_t k = 0; k < tables.keys.size(); ++k)
        if (tables.keys[k] == word) return {k};
    for (std::size_t k = 0; k < tables.keys.size(); ++k)
        if (same_word(word, tables.keys[k])) found.push_back(k);
    return found;
}

// A phrase that no keyword has: from its first word on, the longest run of two words or
// more that is a keyword (chi squared in chi squared minimization), else the keywords the
// word alone names; each shown with its name. False when they name none.
bool show_entries_of_words(const std::string& typed) {
    const std::vector<std::string> words = words_of(typed);
    std::vector<std::size_t> found;
    const auto add = [&](std::size_t k) {
        if (std::find(found.begin(), found.end(), k) == found.end()) found.push_back(k);
    };
    for (std::size_t i = 0; i < words.size();) {
        std::optional<std::size_t> phrase;
        std::size_t end = words.size();
        for (; end >= i + 2; --end) {
            std::string key = words[i];
            for (std::size_t w = i + 1; w < end; ++w) key += "_" + words[w];
            if ((phrase = phrase_keyword(key))) break;
        }
        if (phrase) {
            add(*phrase);
            i = end;
            continue;
        }
        if (looked_up_alone(words[i]))
            for (const std::size_t k : named_by(words[i])) add(k);
        ++i;
    }
    if (found.empty()) return false;
    put("\n");
    for (const std::size_t k : found) write_filled(" " + tables.names[k] + description_of(k));
    return true;
}

// The keywords a word begins, listed on the lines below it; the word stays on a new
// prompt line, the cursor after it, to be typed on.
void list_candidates(Editor& e, const std::vector<std::size_t>& run) {
    std::vector<std::string> names;
    for (const std::size_t k : run) names.push_back(tables.names[k]);
    put("\n");
    write_word_list(names);
    new_prompt(e, e.word);
}

// Return: the keyword the whole line is, or the one it begins, or else a form of it; a
// line that begins several keywords lists them, as TAB does; a phrase found none of these
// ways is looked up word by word.
void return_lookup(Editor& e) {
    const std::string key = lookup_key(e.word, false);
    const std::vector<std::size_t> run = beginning_with(key);
    const auto exact = std::find_if(run.begin(), run.end(), [&](std::size_t k) { return tables.keys[k] == key; });
    if (exact == run.end() && run.size() > 1) {
        // A Latin or Greek plural typed whole is its singular's, not a beginning: spectra
        // finds spectrum rather than listing spectral and spectral_density.
        const auto singular = std::find_if(tables.keys.begin(), tables.keys.end(), [&](const std::string& k) { return irregular_plural(k, key); });
        if (singular == tables.keys.end()) return list_candidates(e, run);
        show_description(static_cast<std::size_t>(singular - tables.keys.begin()));
        return new_prompt(e, "");
    }
    if (exact != run.end() || run.size() == 1) {
        show_description(exact != run.end() ? *exact : run.front());
    } else if (const std::optional<std::size_t> form = form_of(key)) {
        show_description(*form);
    } else if (words_of(e.word).size() < 2 || !show_entries_of_words(e.word)) {
        put("  keyword not found\n");
    }
    new_prompt(e, "");
}

// TAB: the word completed to the one keyword it begins, or the keywords it begins listed.
void tab_lookup(Editor& e) {
    const std::string key = lookup_key(e.word, true);
    const std::vector<std::size_t> run = beginning_with(key);
    if (run.empty()) return refuse();
    if (run.size() > 1) return list_candidates(e, run);
    // Completed to the keyword: what the typed key lacks is written after the word.
    three_digit_move(e.word.size() + 1 - e.cursor, 'C');
    const std::string rest = tables.names[run.front()].substr(key.size());
    put(rest);
    e.word += rest;
    e.cursor = e.word.size() + 1;
}

// Look-up on TAB or Return; false when KEYWORD ends (Return or TAB on an empty word).
bool lookup(Editor& e, bool with_return) {
    if (e.word.empty()) {
        put("\n");
        return false;
    }
    for (char& c : e.word)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (e.leading || e.trailing) wildcard_lookup(e);
    else if (with_return) return_lookup(e);
    else tab_lookup(e);
    return true;
}

// A typed line the editor takes: at most max_line characters, no word longer than max_word.
bool fits(const std::string& line) {
    if (line.size() > max_line) return false;
    std::size_t run = 0;
    for (const char c : line) {
        run = is_separator(c) ? 0 : run + 1;
        if (run > max_word) return false;
    }
    return true;
}

void type_character(Editor& e, char c) {
    const std::size_t len = e.word.size();
    const bool at_start = e.cursor == 1;
    const bool at_end = e.cursor == len + 1;
    if (c == ' ' && at_start) return refuse();  // words are typed from the first column
    if (tables.insert) {
        std::string longer = e.word;
        longer.insert(e.cursor - 1, 1, c);
        if (!fits(longer)) return refuse();
        if (c == '*') {
            if (at_start && !e.leading) e.leading = true;
            else if (at_end && !e.trailing) e.trailing = true;
            else return refuse();
        } else if ((at_start && e.leading) || (at_end && e.trailing)) {
            return refuse();
        }
        put_char(c);
        e.word.insert(e.cursor - 1, 1, c);
        if (!at_end) {
            put("\x1b" "7");
            put(e.word.substr(e.cursor));
            put("\x1b" "8");
        }
        ++e.cursor;
        return;
    }
    std::string changed = e.word;
    if (at_end) changed += c;
    else changed[e.cursor - 1] = c;
    if (!fits(changed)) return refuse();
    if (c == '*') {
        if (at_start) e.leading = true;
        else if (at_end || e.cursor == len) e.trailing = true;
        else return refuse();
    }
    put_char(c);
    if (at_end) e.word += c;
    else e.word[e.cursor - 1] = c;
    ++e.cursor;
}

void kill_before_cursor(Editor& e) {
    const bool moved = e.cursor > 1;
    e.word.erase(0, e.cursor - 1);
    recompute_wildcards(e);
    if (moved) {
        put("\x1b[2K\rkeyword > \x1b" "7");
        put(e.word);
        put("\x1b" "8");
    }
    e.cursor = 1;
}

void delete_before_cursor(Editor& e) {
    if (e.cursor <= 1) return refuse();
    put("\x1b[1D\x1b" "7");
    put(e.word.substr(e.cursor - 1));
    put(" \x1b" "8");
    e.word.erase(e.cursor - 2, 1);
    --e.cursor;
    recompute_wildcards(e);
}

void run_editor() {
    Editor e;
    new_prompt(e, "");
    for (;;) {
        flush();
        char alt = 0;
        const char key = read_key("PURGE FAST ", "", alt, 0);
        // End of input ends the browser as a Return on an empty word would.
        if (read_key_ioctl.end_of_input) {
            put("\n");
            return;
        }
        if (key == '\0') {
            if (alt == '<' && e.cursor > 1) {
                --e.cursor;
                put("\x1b[1D");
            } else if (alt == '>' && e.cursor <= e.word.size()) {
                ++e.cursor;
                put("\x1b[1C");
            }
            continue;
        }
        switch (key) {
            case 1: tables.insert = !tables.insert; break;
            case 5: three_digit_move(e.word.size() + 1 - e.cursor, 'C'); e.cursor = e.word.size() + 1; break;
            case 8: three_digit_move(e.cursor - 1, 'D'); e.cursor = 1; break;
            case 21:
            case 24: kill_before_cursor(e); break;
            case 127: delete_before_cursor(e); break;
            case '\t':
                if (!lookup(e, false)) return;
                break;
            case '\n':
            case '\r':
                if (!lookup(e, true)) return;
                break;
            default:
                if ((key >= '!' && key <= '}') || key == ' ') type_character(e, key);
                else refuse();
        }
    }
}

}  // namespace

void keysearch(const std::string& file) {
    if (!tables.loaded && !load_keywords(file)) return;
    run_editor();
    flush();
    reset_terminal();
}

int keyword_command(std::string& /*line*/) {
    if (miscellaneous.batch_mode) {
        warning_message("KEYWORD", "cannot be used in batch mode");
        return 0;
    }
    keysearch(keyword_file_name());
    return 0;
}
