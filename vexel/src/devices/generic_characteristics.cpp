// Reading the generic terminal's characteristics file: opening it (KELVOR_GENTERM, else a
// name asked for), the keywords and their value lines, the checks and their messages, and
// the scanner of the "<name>" / "<decimal>" escape notation. Called by set_plot_devices
// whenever the screen becomes device code 17.
#include "devices/generic_characteristics.h"

#include "core/sysutil.h"
#include "devices/device_interface.h"
#include "devices/generic_terminal.h"
#include "interp/messages.h"
#include "platform/list_directed.h"
#include "platform/recio.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <vector>

namespace {

// ---- scanner ------------------------------------------------------------------------------

constexpr std::size_t control_max = 6;

// The position in the table is the ASCII code: "ESC" stands at 27 and "SP" at 32. An entry must
// not be moved or left out.
constexpr std::array<std::string_view, 33> ascii_names{
    "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT",  "LF",
    "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
    "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US",  "SP"};
// 12, 15 and 18 are spelt with "LR": files written for the terminals use these names.
constexpr std::array<std::string_view, 33> ctrl_names{
    "CTRLSP", "CTRLA", "CTRLB", "CTRLC", "CTRLD", "CTRLE", "CTRLF", "CTRLG", "CTRLH", "CTRLI", "CTRLJ",
    "CTRLK",  "CTLRL", "CTRLM", "CTRLN", "CTLRO", "CTRLP", "CTRLQ", "CTLRR", "CTRLS", "CTRLT", "CTRLU",
    "CTRLV",  "CTRLW", "CTRLX", "CTRLY", "CTRLZ", "CTRL[", "CTRL\\", "CTRL]", "CTRL`", "CTRL/", "SP"};

// States: 1 start, 2 text, 3 after "<", 4 decimal code, 5 after its ">", 6 name, 7 after
// its ">". Classes: blank, "<", ">", letter, digit, other, "!".
constexpr int undefined = 0, comment = 8;
// Rows are the current state and columns the class from class_of, both counted from 1. For
// "<ESC>[" the states run 1, 3, 6, 6, 6, 7, 2. A "!" opens a comment only in state 1, so after
// leading blanks; later in the line it is plain text. A ">" that closes nothing is undefined.
constexpr int transitions[7][7] = {
    {1, 3, undefined, 2, 2, 2, comment},
    {2, 3, undefined, 2, 2, 2, 2},
    {undefined, undefined, undefined, 6, 4, undefined, undefined},
    {undefined, undefined, 5, undefined, 4, undefined, undefined},
    {2, 3, undefined, 2, 2, 2, 2},
    {undefined, undefined, 7, 6, 6, 6, 6},
    {2, 3, undefined, 2, 2, 2, 2},
};

// The results are column numbers of transitions, so the two must change together.
int class_of(unsigned char c) {
    if (c == ' ' || c == '\t') return 1;
    if (c == '<') return 2;
    if (c == '>') return 3;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return 4;
    if (c >= '0' && c <= '9') return 5;
    if (c == '!') return 7;
    return 6;
}

// Returns the scanner's error status so that a caller can report and leave in one statement.
int scanner_error(std::string_view what) {
    rite("*** ERROR in GENERIC_SCANNER");
    rite("   " + std::string(what));
    return -1;
}

// ---- file errors ----------------------------------------------------------------------------

int file_error(int line_number, std::initializer_list<std::string_view> details = {}) {
    rite("*** ERROR in terminal characteristics file");
    rite(" ");
    char number[16];
    std::snprintf(number, sizeof number, "%5d", line_number);
    rite("KELVOR_GENTERM on line " + std::string(number));
    for (std::string_view d : details) rite(d);
    return 1;
}

// ---- opening ----------------------------------------------------------------------------------

// The file KELVOR_GENTERM names, else names asked for until one opens; false at end of input.
bool open_characteristics(int unit) {
    // Without the variable the name is empty, and the open is still tried before the user is
    // asked.
    const char* env = std::getenv("KELVOR_GENTERM");
    std::string name = env != nullptr ? std::string(env).substr(0, 132) : std::string();
    name.resize(static_cast<std::size_t>(lensig(name)));
    if (recio::open_unit(unit, name, recio::Status::Input, recio::Form::Formatted) == 0) return true;
    rite("*** Unable to open terminal characteristics file");
    rite("*** associated with logical name KELVOR_GENTERM");
    // Ends when a file opens or when the input gives no further record.
    for (;;) {
        put_formsg();
        (void)recio::write_no_advance(recio::kStdout, " Enter filename (CTRL-Z ends) >> ");
        // A read error would come back at once for ever: it ends the asking like end of input.
        if (recio::read_record(recio::kStdin, name, 1024) != recio::Read::Ok) return false;
        name.resize(static_cast<std::size_t>(lensig(name)));
        if (recio::open_unit(unit, name, recio::Status::Input, recio::Form::Formatted) == 0) return true;
        rite("*** Unable to open file: " + name);
    }
}

// ---- reading ----------------------------------------------------------------------------------

// How reading one keyword's values ended.
enum class Values { Read, EndOfFile, Failed };

// Owns the open unit: the destructor closes it on whatever path the reading ends. Copying is
// deleted because two objects would close the same unit.
class CharacteristicsFile {
public:
    explicit CharacteristicsFile(int unit) : unit_(unit) {}
    ~CharacteristicsFile() { recio::close_unit(unit_); }
    CharacteristicsFile(const CharacteristicsFile&) = delete;
    CharacteristicsFile& operator=(const CharacteristicsFile&) = delete;

    // The next line; nullopt at its end (a read error is reported on its line).
    std::optional<std::string> next_line() {
        // Counted before the read, so that a message names the line that failed.
        ++line_number_;
        std::string line;
        const recio::Read r = recio::read_record(unit_, line, 255);
        if (r == recio::Read::EndOfFile) return std::nullopt;
        if (r != recio::Read::Ok) {
            // The result is nullopt here as at the end of the file, and this flag is what tells
            // the two apart.
            read_failed_ = true;
            return std::nullopt;
        }
        return line;
    }
    int line_number() const { return line_number_; }
    bool read_failed() const { return read_failed_; }

private:
    int unit_;
    int line_number_ = 0;
    bool read_failed_ = false;
};

// To be called after next_line gave nothing. A read error is reported here, so callers that get
// Failed must not report it again.
Values end_of_values(const CharacteristicsFile& file) {
    if (file.read_failed()) {
        (void)file_error(file.line_number());
        return Values::Failed;
    }
    return Values::EndOfFile;
}

// One sequence line; a comment line leaves the sequence empty.
Values read_sequence(CharacteristicsFile& file, std::string& sequence) {
    const std::optional<std::string> line = file.next_line();
    if (!line) return end_of_values(file);
    std::string decoded;
    // A blank line is an error here, since the scanner returns -1 when nothing was decoded. A
    // sequence is left empty by a comment line instead.
    const int status = generic_scanner(*line, decoded);
    if (status < 0) {
        (void)file_error(file.line_number());
        return Values::Failed;
    }
    sequence = status == 1 ? std::string() : decoded;
    return Values::Read;
}

// One line of finite numbers in free form.
Values read_numbers(CharacteristicsFile& file, std::initializer_list<float*> targets, std::string_view detail) {
    const std::optional<std::string> line = file.next_line();
    if (!line) return end_of_values(file);
    // The numbers are read into a scratch vector and copied to the targets only when the whole
    // line is good, so a bad line leaves the targets as they were. The items point into this
    // vector, which must not change size after they are made.
    std::vector<float> values(targets.size(), 0.0f);
    std::vector<recio::InItem> items;
    for (float& v : values) items.emplace_back(&v);
    std::string error;
    bool ok = recio::list_from_text(*line, items, error) == recio::Read::Ok;
    // A value that was read but is infinite or not a number fails the line too.
    for (float v : values) ok = ok && std::isfinite(v);
    if (!ok) {
        if (detail.empty()) (void)file_error(file.line_number());
        else (void)file_error(file.line_number(), {detail});
        return Values::Failed;
    }
    std::size_t i = 0;
    for (float* t : targets) *t = values[i++];
    return Values::Read;
}

Values read_range(CharacteristicsFile& file, GenericTerminal& g) {
    float x0 = g.xmin, x1 = g.xmax, y0 = g.ymin, y1 = g.ymax;
    const Values v = read_numbers(file, {&x0, &x1, &y0, &y1}, {});
    if (v != Values::Read) return v;
    // Written as a negated test of strict order, so an empty range such as 0 to 0 is refused. g is
    // changed only after all four limits have passed.
    if (!(x0 < x1 && y0 < y1)) {
        (void)file_error(file.line_number());
        return Values::Failed;
    }
    g.xmin = x0;
    g.xmax = x1;
    g.ymin = y0;
    g.ymax = y1;
    return Values::Read;
}

constexpr std::string_view conversion_detail = "*** crosshair conversion numbers";

// Takes six lines in a fixed order: two load sequences, then four lines with a fraction and an
// offset each. Values go straight into g, so those read before a failing line stay there.
Values read_crosshairs(CharacteristicsFile& file, GenericTerminal& g) {
    for (std::string* s : {&g.xhair_load1, &g.xhair_load2}) {
        const Values v = read_sequence(file, *s);
        if (v != Values::Read) return v;
    }
    const std::initializer_list<float*> pairs[4] = {{&g.xhair_xfrac_1, &g.xhair_xoff_1},
                                                    {&g.xhair_yfrac_1, &g.xhair_yoff_1},
                                                    {&g.xhair_xfrac_2, &g.xhair_xoff_2},
                                                    {&g.xhair_yfrac_2, &g.xhair_yoff_2}};
    for (const auto& pair : pairs) {
        const Values v = read_numbers(file, pair, conversion_detail);
        if (v != Values::Read) return v;
    }
    return Values::Read;
}

// Two lines, x before y. The end of the file after the first keeps the x pair and is passed on as
// EndOfFile.
Values read_scalefactors(CharacteristicsFile& file, GenericTerminal& g) {
    const Values v = read_numbers(file, {&g.pmon_xfrac, &g.pmon_xoff}, conversion_detail);
    if (v != Values::Read) return v;
    return read_numbers(file, {&g.pmon_yfrac, &g.pmon_yoff}, conversion_detail);
}

// The first line gives the first and last index, and then one sequence line follows for each: "0
// 7" is followed by eight lines, for colours 0 to 7.
Values read_colours(CharacteristicsFile& file, GenericTerminal& g) {
    const std::optional<std::string> line = file.next_line();
    if (!line) return end_of_values(file);
    int first = 0, last = 0;
    std::string error;
    if (recio::list_from_text(*line, {&first, &last}, error) != recio::Read::Ok) {
        (void)file_error(file.line_number());
        return Values::Failed;
    }
    std::string_view detail;
    // The checks run in this order so that one message is given, for the first rule broken.
    // Together they keep the loop's indexes between 0 and 20. Equal first and last are allowed and
    // mean one colour.
    if (first < 0) detail = "*** initial colour < 0";
    else if (last < first) detail = "*** initial colour > number of colours";
    else if (last > 20) detail = "*** last colour > 20";
    if (!detail.empty()) {
        (void)file_error(file.line_number(), {detail});
        return Values::Failed;
    }
    g.initclr = first;
    // Holds the last index, not a count: "0 7" stores 7.
    g.numclr = last;
    for (int index = first; index <= last; ++index) {
        const Values v = read_sequence(file, g.colours[static_cast<std::size_t>(index)]);
        // The file may end quietly within the values of other keywords, but here the promised
        // lines are missing, so the end is turned into a failure.
        if (v == Values::EndOfFile) {
            (void)file_error(file.line_number(), {"*** end of file reached while reading colours"});
            return Values::Failed;
        }
        if (v != Values::Read) return v;
    }
    return Values::Read;
}

// The type goes through the scanner like any sequence and is compared as written. It is not
// changed to upper case as the keywords are, so "regis" is refused.
Values read_terminal_type(CharacteristicsFile& file, GenericTerminal& g) {
    std::string type;
    const Values v = read_sequence(file, type);
    if (v != Values::Read) return v;
    if (type == "TEK4010") {
        g.termtype = 1;
    } else if (type == "TEK4014") {
        g.termtype = 2;
        // From here on twelve_bit also answers true for monitor 1 with code 1, so its points are
        // scaled and sent in wide form.
        tek_precision.tek_precision = true;
    } else if (type == "REGIS") {
        g.termtype = 3;
    } else {
        (void)file_error(file.line_number(), {"*** invalid terminal type", "*** choices are: TK4010, TK4014, or REGIS"});
        return Values::Failed;
    }
    return Values::Read;
}

// SPECIAL sets the terminal up while the file is read.
Values send_special(CharacteristicsFile& file) {
    std::string sequence;
    const Values v = read_sequence(file, sequence);
    // Written at once and not stored in the terminal's description. An error later in the file
    // does not take it back.
    if (v == Values::Read) write_slot_record(monitor_slot(1), sequence, false);
    return v;
}

// Gives a pointer into g, so the caller stores the decoded line directly and the pointer lasts as
// long as g. The plot_mode places follow the drawing levels: 0 draw, 1 erase, 2 complement. A new
// keyword with a single sequence needs only an entry here.
std::string* sequence_of(std::string_view keyword, GenericTerminal& g) {
    struct Entry {
        std::string_view keyword;
        std::string* sequence;
    };
    const Entry entries[] = {
        {"GRAPHICS_CLEAR", &g.graphics_clear},     {"TRANSPARENT_CLEAR", &g.transparent_clear},
        {"ENTER_TRANS_MODE", &g.enter_trans_mode}, {"ENTER_GRAPH_MODE", &g.enter_graph_mode},
        {"DOTS_ON", &g.plot_mode[0]},              {"DOTS_OFF", &g.plot_mode[1]},
        {"DOTS_COMPLEMENT", &g.plot_mode[2]},      {"VIDEO_OFF", &g.video_off},
        {"VIDEO_ON", &g.video_on},                 {"VECTOR_INIT_MODE", &g.vector_init_mode},
        {"VECTOR_MODE", &g.vector_mode},           {"ALPHA_MODE", &g.alpha_mode},
        {"POINT_MODE", &g.point_mode},
    };
    for (const Entry& e : entries)
        if (e.keyword == keyword) return e.sequence;
    return nullptr;
}

// The values of the keyword; nullopt when the line holds no keyword.
std::optional<Values> read_keyword(std::string_view keyword, CharacteristicsFile& file, GenericTerminal& g) {
    if (std::string* sequence = sequence_of(keyword, g)) return read_sequence(file, *sequence);
    if (keyword == "RANGE") return read_range(file, g);
    if (keyword == "CROSSHAIRS") return read_crosshairs(file, g);
    if (keyword == "SPECIAL") return send_special(file);
    if (keyword == "COLOURS") return read_colours(file, g);
    if (keyword == "TERMINAL_TYPE") return read_terminal_type(file, g);
    if (keyword == "SCALEFACTORS") return read_scalefactors(file, g);
    // An unknown word is kept apart from a failed value because nothing has been reported for it
    // yet; read_characteristics does that.
    return std::nullopt;
}

// Returns 0 when the file was read to its end and 1 after an error. The first error stops the
// reading, and what was stored before it stays in g.
int read_characteristics(CharacteristicsFile& file, GenericTerminal& g) {
    for (;;) {
        const std::optional<std::string> line = file.next_line();
        if (!line) return file.read_failed() ? file_error(file.line_number()) : 0;
        std::string keyword;
        const int status = generic_scanner(*line, keyword);
        if (status == 1) continue;
        // A blank line ends up here as well, so lines between keywords must be comments starting
        // with "!".
        if (status < 0) return file_error(file.line_number());
        // Keywords may be written in either case; sequence_of and read_keyword compare upper case.
        uprcase_in_place(keyword);
        const std::optional<Values> values = read_keyword(keyword, file, g);
        if (!values) return file_error(file.line_number());
        // The end of the file in the middle of a keyword's values is taken as a normal end.
        if (*values == Values::EndOfFile) return 0;
        // The message was written where the value failed, so there is none here.
        if (*values == Values::Failed) return 1;
    }
}

// Every reading starts from the defaults; the colour sequences and the first colour index
// stay from the last reading (unused while no colours are defined).
void set_defaults(GenericTerminal& g) {
    GenericTerminal fresh;
    // The colours must be moved out before g is overwritten below, or they would be lost with the
    // old contents.
    fresh.colours = std::move(g.colours);
    fresh.initclr = g.initclr;
    g = std::move(fresh);
}

}  // namespace

// Looks the name up in both tables and gives its position as the code: "ESC" gives 27 and "CTRLC"
// gives 3. The match is exact, so "esc" is not found. On -1 the code is left unchanged.
int generic_table(std::string_view name, char& code) {
    if (name.empty() || name.size() > control_max) return -1;
    for (const auto* table : {&ascii_names, &ctrl_names}) {
        for (std::size_t i = 0; i < table->size(); ++i) {
            if ((*table)[i] == name) {
                code = static_cast<char>(i);
                return 0;
            }
        }
    }
    return -1;
}

// Returns 0 with the decoded bytes, 1 for a comment line and -1 for an error, when decoded may
// hold the part read so far. "<27>[2J" gives four bytes: ESC, "[", "2" and "J".
int generic_scanner(std::string_view line, std::string& decoded) {
    decoded.clear();
    // Spaces at the end of the line are not part of the sequence. One that is meant must be
    // written "<SP>" or "<32>". A tab at the end stays.
    std::size_t end = line.size();
    while (end > 0 && line[end - 1] == ' ') --end;
    std::string control;
    int state = 1;
    for (std::size_t i = 0; i < end; ++i) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        const int next = transitions[state - 1][class_of(c) - 1];
        if (next == comment) return 1;
        if (next == undefined) return scanner_error("Invalid control sequence");
        state = next;
        char out = static_cast<char>(c);
        switch (state) {
        // States that produce no byte leave by continue; those that break reach the push below
        // with out set.
        case 3: control.clear(); continue;
        case 4:
        case 6:
            // The limit fits the longest names in the tables, such as "CTRLSP", and keeps a
            // decimal code to six digits, so atoi cannot overflow.
            if (control.size() == control_max) return scanner_error("Maximum length of control sequence exceeded");
            control.push_back(static_cast<char>(c));
            continue;
        case 5: {
            const int value = std::atoi(control.c_str());
            // Codes are seven-bit: "<127>" is accepted and "<128>" is refused.
            if (value > 127) return scanner_error("ASCII decimal > 127");
            out = static_cast<char>(value);
            break;
        }
        case 7:
            if (generic_table(control, out) != 0) return scanner_error("Invalid control sequence");
            break;
        // Blanks before the first other character are dropped; later ones are kept as text.
        case 1: continue;
        default: break;
        }
        if (decoded.size() == generic_sequence_max) return scanner_error("Maximum line length exceeded");
        decoded.push_back(out);
    }
    // A line that ends inside "<...", such as "<ESC", is an error even when bytes were decoded
    // before it. No scanner message is written for it; callers add the file error.
    const bool control_open = state == 3 || state == 4 || state == 6;
    return decoded.empty() || control_open ? -1 : 0;
}

// Returns 0 on success and 1 on failure.
int generic_terminal_setup() {
    const int unit = recio::find_unit();
    if (unit < 0 || !open_characteristics(unit)) return 1;
    CharacteristicsFile file(unit);
    // Done only after a file has opened, so a failed open leaves the present description in force.
    // A reading that fails later leaves the defaults plus the values stored up to then.
    set_defaults(generic_terminal);
    return read_characteristics(file, generic_terminal);
}

void generic_terminal_size(float& xmin, float& xmax, float& ymin, float& ymax) {
    const GenericTerminal& g = generic_terminal;
    xmin = g.xmin;
    xmax = g.xmax;
    ymin = g.ymin;
    ymax = g.ymax;
}
