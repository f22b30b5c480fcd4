// The READ command's front end: its qualifiers, the file name and record range, the choice
// of reader and the warnings about settings that reader ignores; and orvanda_close, with which
// every reader closes its unit. Called by the dispatcher's READ front end.
#include <array>
#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>

#include "datafiles/datafile_commands.h"
#include "datafiles/read_settings.h"
#include "interp/commands_support.h"
#include "interp/dispatch.h"
#include "interp/messages.h"
#include "interp/numconv.h"
#include "interp/parsed_line.h"
#include "interp/qualifier_registry.h"
#include "interp/settings.h"
#include "platform/int_conv.h"
#include "platform/io_error.h"
#include "platform/recio.h"
#include "store/fetch.h"
#include "store/pool.h"

namespace {

// Turns a typed READ command into a filled ReadSettings block and hands it to one of four readers.
// The qualifiers come first, since they choose the reader and its flags; then the file name, the
// record range, and last the warnings about settings the chosen reader has no use for. FrontState
// holds what matters only until the reader is chosen. The APPEND flag is the exception: it travels
// in the shared miscellaneous block and is cleared at both ends of the command. Each step returns
// 0 to go on or 1 to give up, and the line is written to the stack only after the reader succeeds.
enum class Kind { Vectors, Scalars, Matrix, Text };
// What to do with a bad field. Fill has no flag of its own in set_mode: it shows as estop and
// eskip both false.
enum class ErrorMode { Stop, Skip, Fill };

// The qualifiers in the order in which a typed leading part picks the first that fits.
constexpr std::string_view qualifier_keywords[] = {
    "BINARY",  "UNFORMATTED", "ASCII",      "CONTINUE",  "NOCONTINUE", "FORMAT",    "NOFORMAT", "FLIPPED",
    "NOFLIPPED", "ERRSTOP",   "NOERRSTOP",  "ERRSKIP",   "NOERRSKIP",  "ERRFILL",   "NOERRFILL", "CLOSE",
    "NOCLOSE", "SCALARS",     "MATRIX",     "VECTORS",   "TEXT",       "MESSAGES",  "NOMESSAGES", "APPEND",
    "NOAPPEND", "OVERLAY",    "NOOVERLAY",  "LENGTH",    "EXTEND",     "NOEXTEND",  "FAST",     "NOFAST",
};
// Registers the same table that match_qualifier searches, so the two cannot differ.
const QualifierRegistration read_registered{"READ", qualifier_keywords};

// The index returned is the case number in apply_qualifier, so the table and that switch must
// change together. The first fit wins: ERR picks ERRSTOP, not ERRSKIP or ERRFILL. Returns -1 when
// nothing fits.
int match_qualifier(std::string_view bare) {
    int index = 0;
    for (const std::string_view keyword : qualifier_keywords) {
        if (dispcmd::leading_part_of(bare, keyword)) return index;
        ++index;
    }
    return -1;
}

// Several kinds can be selected at once after a negated qualifier; chosen_kind settles which one
// is read.
struct FrontState {
    std::array<bool, 4> selected{true, false, false, false};  // by Kind
    ErrorMode mode = ErrorMode::Stop;
};

// Keeps the mode and the two flags in step. Setting f.mode alone would change the warnings but not
// what the reader is told.
void set_mode(ReadSettings& s, FrontState& f, ErrorMode mode) {
    f.mode = mode;
    s.estop = mode == ErrorMode::Stop;
    s.eskip = mode == ErrorMode::Skip;
}

// A plain kind selects itself alone; a negated one clears only its own flag and sets the
// one that stands in for it.
void set_kind(FrontState& f, Kind kind, bool on, Kind otherwise) {
    // \TEXT after \MATRIX leaves only Text. \MATRIX\-TEXT clears Text and sets Vectors but leaves
    // Matrix set, so a matrix is read. \-VECTORS alone reads a matrix.
    if (on) {
        f.selected = {};
        f.selected[static_cast<std::size_t>(kind)] = true;
        return;
    }
    f.selected[static_cast<std::size_t>(kind)] = false;
    f.selected[static_cast<std::size_t>(otherwise)] = true;
}

// Scalars before text before a matrix; vectors when none of those is selected.
Kind chosen_kind(const FrontState& f) {
    for (const Kind k : {Kind::Scalars, Kind::Text, Kind::Matrix})
        if (f.selected[static_cast<std::size_t>(k)]) return k;
    // The Vectors flag is never tested: vectors are what remains when the other three are off.
    return Kind::Vectors;
}

// Applies keyword number k; on is false for the negated form.
void apply_qualifier(ReadSettings& s, FrontState& f, int k, bool on) {
    // The numbers are positions in qualifier_keywords, counted from 0. A NO word does the opposite
    // of its plain word, so a negated NO word turns the setting on again.
    switch (k) {
    case 0: case 1: s.binary = on; break;
    case 2: s.binary = !on; break;
    case 3: s.continue_ = on; break;
    case 4: s.continue_ = !on; break;
    case 5: s.frmtin = on; break;
    case 6: s.frmtin = !on; break;
    case 7: s.flipped = on; break;
    case 8: s.flipped = !on; break;
    // ERRSTOP and NOERRSKIP mean the same, and negating either gives Skip.
    case 9: case 12: set_mode(s, f, on ? ErrorMode::Stop : ErrorMode::Skip); break;
    case 10: case 11: set_mode(s, f, on ? ErrorMode::Skip : ErrorMode::Stop); break;
    // -ERRFILL falls back to Stop, while -NOERRFILL in the next case gives Fill.
    case 13: set_mode(s, f, on ? ErrorMode::Fill : ErrorMode::Stop); break;
    case 14: set_mode(s, f, on ? ErrorMode::Stop : ErrorMode::Fill); break;
    case 15: s.fclose = on; break;
    case 16: s.fclose = !on; break;
    case 17: set_kind(f, Kind::Scalars, on, Kind::Vectors); break;
    case 18: set_kind(f, Kind::Matrix, on, Kind::Vectors); break;
    case 19: set_kind(f, Kind::Vectors, on, Kind::Matrix); break;
    case 20: set_kind(f, Kind::Text, on, Kind::Vectors); break;
    case 21: s.messages = on; break;
    case 22: s.messages = !on; break;
    // Goes to the shared block, not to s, because that is where put_variable looks for it.
    case 23: miscellaneous.append = on; break;
    case 24: miscellaneous.append = !on; break;
    case 25: s.overlay = on; break;
    case 26: s.overlay = !on; break;
    // LENGTH is another way to say NOEXTEND: both turn extend off.
    case 27: s.extend = !on; break;
    case 28: s.extend = on; break;
    case 29: s.extend = !on; break;
    case 30: s.fast = on; break;
    // This is number 31, NOFAST. An unknown word never gets here, as read_qualifiers drops the
    // index -1 first.
    default: s.fast = !on; break;
    }
}

void read_qualifiers(ReadSettings& s, FrontState& f) {
    // Only qualifiers on the command word are taken here; the one on the file name is the record
    // range. They are applied in the order typed, so a later one overrides an earlier one.
    for (int j = 0; j < dispcmd::qualifier_count(0); ++j) {
        const dispcmd::QualifierWord q = dispcmd::qualifier_word(0, j);
        const int k = match_qualifier(q.bare);
        if (k < 0) {
            warning_message("READ", "unknown qualifier: " + q.typed);
            continue;
        }
        apply_qualifier(s, f, k, !q.negated);
        // Only recognised qualifiers join the line that is written to the stack at the end.
        s.line2 += '\\' + q.typed;
    }
}

int front_error(std::string_view text) {
    error_message("READ", text);
    return 1;
}

// A first record number from a number or a scalar; 0, or 1 after the report.
int first_record(ReadSettings& s, double value) {
    // nrng is left at the 0 set by record_range, which marks a single starting record rather than
    // a list.
    s.irow1 = saturated_int(value);
    if (s.irow1 < 1) return front_error("record number < 1");
    return 0;
}

// The record list: its first element must be 1 or more, and every element, truncated,
// must be greater than the one before.
int record_list(ReadSettings& s, std::int32_t address, int length) {
    // An empty vector gives 0 here and so is refused by the same test, before any element is
    // fetched.
    const int first = length > 0 ? saturated_int(r8d(std::int64_t{address} + 1)) : 0;
    if (first < 1) return front_error("initial record number < 1");
    for (int i = 2; i <= length; ++i) {
        // The values are compared as whole numbers: 2.1 followed by 2.9 is refused, since both are
        // record 2.
        if (saturated_int(r8d(std::int64_t{address} + i)) <= saturated_int(r8d(std::int64_t{address} + i - 1)))
            return front_error(s.srng + " is not monotonically increasing");
    }
    // Stored only after the whole list has passed. The list is not copied: element i is at iadr +
    // i, counted from 1.
    s.irow1 = first;
    s.nrng = length;
    s.iadr = address;
    return 0;
}

// nrng tells the reader which form was given: -1 for no range, 0 for a first record only, and a
// positive number for a list of that length. With no range, reading starts at record 1.
int record_range(ReadSettings& s) {
    const ParseInputLine& p = parseinputline;
    s.irow1 = 1;
    s.nrng = -1;
    if (p.nqual[1] < 1) return 0;
    s.srng = std::string(dispcmd::qualifier_text(1, 0));
    s.nrng = 0;
    double value = 0;
    // A plain number is tried first; anything else is evaluated as an expression, which may be a
    // scalar or a vector of record numbers.
    if (ch_real8(s.srng, value) == 0) return first_record(s, value);
    int ndim = 0;
    std::int32_t address = 0;
    int n1 = 0, n2 = 0, n3 = 0;
    if (get_variable(s.srng, ndim, value, address, n1, n2, n3) != 0) return 1;
    if (ndim == 0) return first_record(s, value);
    if (ndim == 1) return record_list(s, address, n1);
    return front_error(s.srng + (ndim == 2 ? " is a matrix" : " is a tensor"));
}

int file_name(ReadSettings& s) {
    const ParseInputLine& p = parseinputline;
    // The type is tested as well as the count, so a number in the place of the name is refused
    // too.
    if (p.nfld < 2 || p.itype[1] != field_text) return front_error("filename not entered");
    int length = 0;
    // Only the first lenst characters belong to the field; the rest of the stored string must not
    // reach the file name.
    const std::string typed(p.strings[1].view().substr(0, static_cast<std::size_t>(p.lenst[1])));
    return get_text_variable(typed, -p.lenst[1], s.fname, length);
}

// Puts the backslash in front of the text, so each message has to begin with the qualifier it is
// about.
void warn(std::string_view routine, std::string_view text) { warning_message(routine, "\\" + std::string(text)); }

// Unlike the other two warning functions this one also changes settings, so it must run before
// read_scalars gets s.
void warn_scalars(ReadSettings& s, FrontState& f) {
    const std::string_view r = "READ\\SCALARS";
    if (f.mode == ErrorMode::Skip) {
        warn(r, "ERRSKIP is meaningless when reading one record");
        // The mode is Stop from here on, so the Fill test below cannot also apply.
        set_mode(s, f, ErrorMode::Stop);
    }
    if (f.mode == ErrorMode::Fill && s.frmtin) {
        warn("READ\\SCALARS\\FORMAT", "ERRFILL cannot be used with a format");
        // Makes the reader stop at an error although the mode stays Fill.
        s.estop = true;
    }
    if (s.overlay) warn(r, "OVERLAY is meaningless when reading scalars");
    if (miscellaneous.append) warn(r, "APPEND is meaningless when reading scalars");
    if (!s.extend) warn(r, "LENGTH is meaningless when reading scalars");
    if (!s.flipped) warn(r, "-FLIPPED is meaningless when reading scalars");
}

// TEXT and MATRIX warn alike; what names the kind differs.
void warn_text_or_matrix(const ReadSettings& s, const FrontState& f, std::string_view routine,
                         std::string_view what) {
    const std::string w(what);
    if (f.mode == ErrorMode::Fill) warn(routine, "ERRFILL is meaningless when reading " + w);
    if (f.mode == ErrorMode::Skip) warn(routine, "ERRSKIP is meaningless when reading " + w);
    if (s.overlay) warn(routine, "OVERLAY is meaningless when reading " + w);
    if (miscellaneous.append) warn(routine, "APPEND is meaningless when reading " + w);
    if (!s.extend) warn(routine, "LENGTH is meaningless when reading " + w);
    // Tested for text only: with a matrix the setting has a use and earns no warning.
    if (!s.flipped && chosen_kind(f) == Kind::Text) warn(routine, "-FLIPPED is meaningless when reading text");
}

// Warns only and changes nothing, so the reader still gets the conflicting settings as typed.
void warn_vectors(const ReadSettings& s, const FrontState& f) {
    const std::string_view r = "READ\\VECTORS";
    if (s.binary && f.mode == ErrorMode::Fill) warn(r, "ERRFILL cannot be used with \\UNFORMATTED");
    if (s.binary && f.mode == ErrorMode::Skip) warn(r, "ERRSKIP cannot be used with \\UNFORMATTED");
    if (!s.extend && s.overlay) warn(r, "-EXTEND cannot be used with \\OVERLAY");
    if (!s.extend && miscellaneous.append) warn(r, "-EXTEND cannot be used with \\APPEND");
    if (!s.flipped) warn(r, "-FLIPPED is meaningless when reading vectors");
}

// The warnings come before the reader is called, so they appear even when reading then fails.
int run_reader(ReadSettings& s, FrontState& f) {
    switch (chosen_kind(f)) {
    case Kind::Scalars:
        warn_scalars(s, f);
        return read_scalars(s);
    case Kind::Text:
        warn_text_or_matrix(s, f, "READ\\TEXT", "text");
        return read_text(s);
    case Kind::Matrix:
        warn_text_or_matrix(s, f, "READ\\MATRIX", "a matrix");
        return read_matrix(s);
    case Kind::Vectors:
        // Leaves the switch for the vector reader below, which also gives the function a return on
        // every path.
        break;
    }
    warn_vectors(s, f);
    return read_vectors(s);
}

// READ's APPEND flag reaches put_variable through the settings block; it must never
// outlive the command, whichever way the command ends.
struct AppendOff {
    // Clears a flag left set by anything before this command.
    AppendOff() { miscellaneous.append = false; }
    ~AppendOff() { miscellaneous.append = false; }
    // Copying is ruled out because the copy's destructor would clear the flag while the command
    // still needs it.
    AppendOff(const AppendOff&) = delete;
    AppendOff& operator=(const AppendOff&) = delete;
};

}  // namespace

int read_orvanda() {
    // Must stand before read_qualifiers: built after it, the constructor would wipe out an APPEND
    // just typed.
    const AppendOff append_off;
    ReadSettings s;
    FrontState f;
    read_qualifiers(s, f);
    // Copied only now, when MESSAGES and NOMESSAGES have had their effect.
    s.output = s.messages;
    if (file_name(s) != 0) return 1;
    if (record_range(s) != 0) return 1;
    if (run_reader(s, f) != 0) return 1;
    write_stack_line(s.line2);
    return 0;
}

// Can be called for a unit that is not open, and then does nothing. A close that ends in EBADF is
// passed over; other errors are reported.
void orvanda_close(int unit) {
    if (!recio::unit_is_open(unit)) return;
    recio::close_unit(unit);
    if (recio::last_error() != 0 && recio::last_error() != EBADF) put_formsg();
}
