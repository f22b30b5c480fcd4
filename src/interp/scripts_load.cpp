// The script loader: each record of a script file is cleaned (blanks, TABs, comment,
// continuation), stored in the level's pool character store, and checked for labels, block
// IF / ENDIF, DO / ENDDO and parameter references; a missing parameter is asked for.
// Called by execute (scripts.cpp); find_then_field is shared with the IF statement.
#include "interp/scripts_load.h"


#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/sysutil.h"
#include "interp/prompting.h"
#include "interp/messages.h"
#include "interp/numconv.h"
#include "interp/parsed_line.h"
#include "interp/parser.h"
#include "interp/script_state.h"
#include "interp/scripts.h"
#include "interp/settings.h"
#include "platform/recio.h"
#include "store/pool.h"

namespace {

// Turns a script file into stored lines that can be fetched by number. load_script builds a Loader
// for one level, and its run method reads record after record, cleans each, joins continuations
// and passes the finished line to add_line, check_structure and, where it applies,
// check_parameters, in that order. The text goes into a growing character store; labels and block
// positions go into tables of the same level in the global unit_line2. Parameters live in the
// global params and must be set before the load. The first failure ends the load, and load_script
// then releases the store and clears its counters.
constexpr std::size_t max_line = 1024;
constexpr std::size_t record_limit = 1 << 16;  // longer records are refused, never cut

ScriptLevelStore& store_of(int level) { return unit_line2.level[static_cast<std::size_t>(level)]; }

void trim_trailing_blanks(std::string& text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
}

// Step one of every record: TABs become blanks, outer blanks go; an empty record is one blank.
void clean_record(std::string& record) {
    // TABs are replaced before trimming, so that a TAB at either end is removed like a blank. TABs
    // inside quotes become blanks too.
    std::replace(record.begin(), record.end(), '\t', ' ');
    trim_trailing_blanks(record);
    record.erase(0, std::min(record.find_first_not_of(' '), record.size()));
    if (record.empty()) record = " ";
}

// Cuts the comment that starts outside quotes, and the blanks before it.
void cut_comment(std::string& line) {
    // A backquote opens a quote and an apostrophe closes it, so quotes can nest. An apostrophe at
    // depth 0 is plain text and does not make the depth negative.
    int depth = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '`') ++depth;
        else if (c == '\'' && depth > 0) --depth;
        else if (c == comentc.coment && depth == 0) {
            line.resize(i);
            trim_trailing_blanks(line);
            return;
        }
    }
}

bool is_separator(char c) { return c == ' ' || c == ','; }


// One script file being read into the store of its level.
class Loader {
public:
    Loader(int level, std::string_view file, std::string* stack_record)
        : level_(level), store_(store_of(level)), file_(file), stack_record_(stack_record) {}

    int run(int unit);
    const std::string& failure() const { return failure_; }

private:
    // Returns 1 so that a check can end with "return fail(...)". The text follows the file name
    // directly and therefore brings its own comma.
    int fail(std::string_view text) {
        failure_ = "file: " + std::string(file_) + std::string(text);
        return 1;
    }
    int create_store();
    int add_line(const std::string& line);
    int check_structure(const std::string& line, bool& check_parameters);
    int check_parameters(const std::string& line);
    int ask_parameter(const std::string& line, std::size_t position, int number);

    int level_;
    ScriptLevelStore& store_;
    std::string_view file_;
    // May be null, when no record of the answers is wanted; the string belongs to the caller.
    std::string* stack_record_;
    std::string failure_;
    std::int32_t used_ = 0;         // bytes of the store holding lines
    std::vector<int> open_ifs_;     // block IFs without their ENDIF yet (indices)
    std::vector<int> open_dos_;     // DO blocks without their ENDDO yet (indices)
    int bare_references_ = 0;       // bare "?" seen so far in the file
};

int Loader::create_store() {
    // Zeroed first: if chsize fails, load_script sees no allocation and does not try to release
    // one.
    store_.exec_alloc = 0;
    if (chsize(store_.exec_init, 0, store_step, 1) != 0) {
        failure_ = "creating dynamic array space";
        return 1;
    }
    store_.exec_alloc = store_step;
    store_.line_count = 0;
    store_.nlab = 0;
    store_.ndos = 0;
    store_.nifs = 0;
    store_.line_num = 0;
    return 0;
}

int Loader::add_line(const std::string& text) {
    // An empty line is kept as one blank, so every stored span covers at least one character.
    const std::string line = text.empty() ? std::string(" ") : text;
    if (store_.line_count >= max_script_lines)
        return fail(", maximum number of lines in a macro file = " + integer_to_char(max_script_lines));
    const auto length = static_cast<std::int32_t>(line.size());
    if (used_ + length > store_.exec_alloc) {
        // Rounds the need up to whole steps. If the step were 1000, with 1000 characters used and
        // 5 to add, wanted would be 2004 / 1000 * 1000 = 2000.
        const std::int32_t wanted = (used_ + length + store_step - 1) / store_step * store_step;
        if (chsize(store_.exec_init, store_.exec_alloc, wanted, 1) != 0) {
            failure_ = "creating dynamic array space";
            return 1;
        }
        store_.exec_alloc = wanted;
    }
    // The pointer is worked out from exec_init after any growth, not kept from one line to the
    // next.
    std::memcpy(l1_ptr(store_.exec_init) + used_, line.data(), line.size());
    const auto n = static_cast<std::size_t>(++store_.line_count);
    // Spans are 1-based and include both ends: a first line of 5 characters gets {1, 5} and a
    // following one of 3 gets {6, 8}. stored_line relies on this.
    store_.lch[n] = {used_ + 1, used_ + length};
    used_ += length;
    return 0;
}

// Labels, block IFs, ENDIF, DO and ENDDO of stored line n; check_parameters tells whether
// the line is one whose parameter references are checked.
int Loader::check_structure(const std::string& line, bool& check_parameters) {
    check_parameters = false;
    if (line.find_first_not_of(' ') == std::string::npos) return 0;
    const std::string upper = upper_case(line);
    // add_line has already counted this line, so line_count is its number. Calling the check
    // before add_line would record every label and block one line too early.
    const int n = store_.line_count;
    // Any line ending in a colon is taken as a label, ahead of the other tests; "start:" is stored
    // as "START". Labels, ENDIF and ENDDO return with check_parameters still false.
    if (upper.back() == ':') {
        if (store_.nlab >= max_script_labels)
            return fail(", maximum number of labels in a macro file =" + integer_to_char(max_script_labels));
        const std::string label = upper.substr(0, upper.size() - 1);
        if (label.find(' ') != std::string::npos) return fail(", blanks are not allowed in a label: " + label);
        const auto k = static_cast<std::size_t>(++store_.nlab);
        store_.linlab[k] = n;
        store_.exelab[k] = label;
        return 0;
    }
    if (upper == "ENDIF") {
        if (open_ifs_.empty()) return fail(", ENDIF without a preceeding IF");
        // The innermost open IF gets this ENDIF. The stack holds table indices, because finished
        // blocks stay in ifline and lifend.
        store_.lifend[static_cast<std::size_t>(open_ifs_.back())] = n;
        open_ifs_.pop_back();
        return 0;
    }
    if (upper == "ENDDO") {
        if (open_dos_.empty()) return fail(", ENDDO without a preceeding DO");
        store_.ldoend[static_cast<std::size_t>(open_dos_.back())] = n;
        open_dos_.pop_back();
        return 0;
    }
    check_parameters = true;
    if (upper.starts_with("IF ")) {
        const std::size_t then = find_then_field(upper);
        if (then == std::string::npos) return fail(", missing THEN following an IF");
        // With text after THEN the statement is complete on its line and needs no ENDIF. In "IF A
        // THEN" THEN is at 5 and nothing follows position 9, so a block opens.
        if (upper.find_first_not_of(' ', then + 4) != std::string::npos) return 0;  // one-line IF
        if (store_.nifs >= max_if_blocks)
            return fail(", maximum number of IF THEN blocks = " + integer_to_char(max_if_blocks));
        const int k = ++store_.nifs;
        store_.ifline[static_cast<std::size_t>(k)] = n;
        store_.lifend[static_cast<std::size_t>(k)] = 0;
        open_ifs_.push_back(k);
        return 0;
    }
    if (upper.starts_with("DO ")) {
        // ndos is not lowered at ENDDO, so the limit applies to all DO blocks of the file and not
        // to how deeply they nest.
        if (store_.ndos >= max_do_depth)
            return fail(", maximum number of DO blocks in a macro file = " + integer_to_char(max_do_depth));
        const int k = ++store_.ndos;
        store_.doline[static_cast<std::size_t>(k)] = n;
        store_.ldoend[static_cast<std::size_t>(k)] = 0;
        // Nesting depth, counted from 1: an outer DO gets 1, a DO inside it 2, and a DO that
        // follows after both have ended gets 1 again.
        store_.docnt[static_cast<std::size_t>(k)] = static_cast<std::int32_t>(open_dos_.size()) + 1;
        open_dos_.push_back(k);
    }
    return 0;
}

// Every "?" outside quotes refers to a parameter: "?" and digits to that number, a bare "?"
// to the next one in file order. A reference beyond the parameters given is asked for.
int Loader::check_parameters(const std::string& line) {
    // A reference to the live record, so an answer stored by ask_parameter is seen at once and a
    // second reference to the same parameter is not asked for again.
    const ScriptLevelParams& p = params.level[static_cast<std::size_t>(level_)];
    int depth = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '`') ++depth;
        else if (c == '\'' && depth > 0) --depth;
        if (c != params.ppar || depth > 0) continue;
        std::size_t end = i + 1;
        int number = 0;
        while (end < line.size() && line[end] >= '0' && line[end] <= '9') {
            // Digits stop being added once the number is above the limit, which prevents overflow:
            // with a limit of 100, "?99999" stops growing at 999 and is refused below. The
            // remaining digits are still skipped.
            if (number <= max_script_params) number = number * 10 + (line[end] - '0');
            ++end;
        }
        // Numbered references do not move this count: "? ?5 ?" refers to parameters 1, 5 and 2.
        // The count runs on from line to line in file order, whatever order the lines are later
        // executed in.
        if (end == i + 1) number = ++bare_references_;
        if (number > max_script_params)
            return fail(", parameter number above " + integer_to_char(max_script_params));
        if (number > p.parmmax && ask_parameter(line, i, number) != 0) return 1;
        // Leaves i on the last character of the reference, so the loop's increment goes on just
        // after it.
        i = end - 1;
    }
    return 0;
}

// Asks for a parameter the call did not give; the answer becomes that parameter.
int Loader::ask_parameter(const std::string& line, std::size_t position, int number) {
    // Without a user to ask, the missing parameter is an ordinary failure with a message.
    if (miscellaneous.batch_mode || miscellaneous.no_prompt) return fail(", parameter missing");
    rite(line);
    // Puts a "$" under the reference in the line just shown: for "LIST ?1" the position is 5, so
    // five blanks come before it.
    rite(std::string(position, ' ') + "$");
    rite(" ");
    ParseInputLine& parsed = parseinputline;
    for (;;) {
        std::string reply;
        if (!read_reply(" parameter number " + integer_to_char(number) + " >> ", reply, max_line) ||
            reply.find_first_not_of(' ') == std::string::npos) {
            failure_.clear();  // abandoned: nothing more to report
            return 1;
        }
        // The shared parse record is prepared afresh for each reply and is overwritten by the
        // parse. A reply that cannot be parsed or has no field leads to the same question again.
        parsed.nfld = 1;
        parsed.nfld_start = 0;
        if (parse_input_line(reply) != 0 || parsed.nfld == 0) continue;
        const auto len = static_cast<std::size_t>(std::clamp(parsed.lenst[0], 0, field_width));
        // Only the first field of the reply becomes the parameter, with its text cut to the parsed
        // length.
        set_script_parameter(level_, number, parsed.itype[0], parsed.reals[0], parsed.strings[0].view().substr(0, len));
        ScriptLevelParams& p = params.level[static_cast<std::size_t>(level_)];
        // set_script_parameter leaves parmmax alone, so it is raised here; otherwise the next
        // reference to this number would ask again.
        p.parmmax = std::max(p.parmmax, number);
        // The whole reply is appended after a blank, as if it had been typed as a further field of
        // the call.
        if (stack_record_ != nullptr) *stack_record_ += " " + reply;
        return 0;
    }
}

int Loader::run(int unit) {
    if (create_store() != 0) return 1;
    std::string pending;       // a line continued on the next record
    bool continued = false;
    for (;;) {
        std::string record;
        const recio::Read status = recio::read_record(unit, record, record_limit);
        if (status == recio::Read::Error) {
            failure_ = "reading macro file";
            return 1;
        }
        if (status == recio::Read::EndOfFile) break;
        clean_record(record);
        cut_comment(record);
        // Tested after the comment is cut, so "A B - ! note" still continues. Removing the "-"
        // leaves "A B ", and a next record "C" makes "A B C"; a record "A-" followed by "B" makes
        // "AB".
        const bool continues = !record.empty() && record.back() == '-';
        if (continues) record.pop_back();
        if (continues && record.empty()) record = " ";
        std::string line = continued ? pending + record : record;
        // Checked at every join, so a long run of continuations fails as soon as it passes the
        // limit and pending stays within it.
        if (line.size() > max_line) return fail(", exceeded maximum line length (1024)");
        if (continues) {
            pending = std::move(line);
            continued = true;
            continue;
        }
        continued = false;
        pending.clear();
        // A record holding just a comment is empty by now but still takes a stored line.
        if (line.empty()) line = " ";
        if (add_line(line) != 0) return 1;
        bool parameters = false;
        if (check_structure(line, parameters) != 0) return 1;
        if (parameters && check_parameters(line) != 0) return 1;
    }
    if (continued) {  // the last record ended with "-": keep what it holds rather than lose it
        if (add_line(pending) != 0) return 1;
        bool parameters = false;
        if (check_structure(pending, parameters) != 0) return 1;
        if (parameters && check_parameters(pending) != 0) return 1;
    }
    if (!open_ifs_.empty()) return fail(", missing ENDIF");
    if (!open_dos_.empty()) return fail(", missing ENDDO");
    return 0;
}

}  // namespace

void set_script_parameter(int level, int number, int type, double value, std::string_view text) {
    // A level or number out of range is ignored without a report.
    if (level < 1 || level > max_script_levels || number < 0 || number > max_script_params) return;
    ScriptLevelParams& p = params.level[static_cast<std::size_t>(level)];
    const auto k = static_cast<std::size_t>(number);
    p.parmtype[k] = type;
    // The numeric value is kept for number fields alone; other types store 0. An empty field also
    // loses its text.
    p.parmreal[k] = type == field_number ? value : 0.0;
    const std::string_view kept = type == field_empty ? std::string_view() : text.substr(0, std::min<std::size_t>(text.size(), 1024));
    p.parmchar[k] = kept;
    p.parmclen[k] = static_cast<std::int32_t>(kept.size());
}

int load_script(int unit, int level, std::string_view file_name, std::string* stack_record, std::string& failure) {
    Loader loader(level, file_name, stack_record);
    const int status = loader.run(unit);
    failure = loader.failure();
    if (status != 0) {
        ScriptLevelStore& s = store_of(level);
        // exec_alloc is 0 when the store was not created, and then there is nothing to release. A
        // failed release replaces the message of the load, even an empty one.
        if (s.exec_alloc > 0 && chsize(s.exec_init, s.exec_alloc, 0, 1) != 0) failure = "deleting dynamic array space";
        s.exec_alloc = 0;
        s.line_count = 0;
        s.nlab = 0;
        s.ndos = 0;
        s.nifs = 0;
        s.line_num = 0;
    }
    return status;
}

std::string stored_line(int level, int n) {
    const ScriptLevelStore& s = store_of(level);
    // An unknown line number or a released store gives an empty string, which cannot be mistaken
    // for a stored line, since those hold at least one character.
    if (n < 1 || n > s.line_count || s.exec_alloc == 0) return {};
    const auto& span = s.lch[static_cast<std::size_t>(n)];
    // Turns the 1-based span into offset and length: {6, 8} starts at offset 5 and has 3
    // characters.
    return {l1_ptr(s.exec_init) + span[0] - 1, static_cast<std::size_t>(span[1] - span[0] + 1)};
}

std::size_t find_then_field(std::string_view upper_line) {
    int quotes = 0;
    int brackets = 0;
    const std::size_t n = upper_line.size();
    for (std::size_t i = 0; i < n; ++i) {
        const char c = upper_line[i];
        if (c == '`') ++quotes;
        else if (c == '\'' && quotes > 0) --quotes;
        // Brackets inside quotes are not counted. Outside them one counter serves all three kinds,
        // and a closing bracket without an opening one is ignored.
        if (quotes > 0) continue;
        if (c == '(' || c == '[' || c == '{') ++brackets;
        else if ((c == ')' || c == ']' || c == '}') && brackets > 0) --brackets;
        if (brackets > 0 || upper_line.substr(i, 4) != "THEN") continue;
        // In "IF ATHENS THEN" the match at 4 follows an "A" and is passed over; the one at 10
        // follows a blank and ends the line, so 10 is returned.
        const bool starts_field = i > 0 && is_separator(upper_line[i - 1]);
        const bool ends_field = i + 4 == n || is_separator(upper_line[i + 4]);
        if (starts_field && ends_field) return i;
    }
    return std::string_view::npos;
}
