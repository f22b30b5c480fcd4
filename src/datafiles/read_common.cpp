// The pieces the READ readers share (see read_common.h): one field scanner, one binary
// item decoder, one open. Called by every reader.
#include "datafiles/read_common.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "interp/commands_support.h"
#include "interp/messages.h"
#include "interp/parsed_line.h"
#include "store/fetch.h"
#include "interp/numconv.h"
#include "interp/settings.h"
#include "interp/startup.h"
#include "datafiles/bindec.h"
#include "platform/interrupt.h"
#include "platform/io_error.h"
#include "platform/recio.h"
#include "platform/record_file.h"

namespace {

// Classes of the field scanner: 1 blank or TAB, 2 comma, 3 anything else (bytes above 127
// included).
int scan_class(unsigned char c) {
    // The class is the column of scan_next, which is why the numbers start at 1 and column 0 is
    // unused.
    if (c == ' ' || c == '\t') return 1;
    return c == ',' ? 2 : 3;
}

// Next state by state (1..7) and class (1..3).
constexpr int scan_next[8][4] = {
    {}, {0, 1, 2, 3}, {0, 1, 2, 3}, {0, 4, 6, 3}, {0, 5, 7, 3}, {0, 5, 7, 3}, {0, 1, 2, 3}, {0, 1, 2, 3},
};

// Type 1 is a number and type 2 is text that is not one. The value is set to 0 for text so that
// nothing from a failed conversion is left in it.
Field complete(std::string_view text) {
    Field f;
    f.type = ch_real8(text, f.value) == 0 ? 1 : 2;
    if (f.type == 2) f.value = 0;
    return f;
}

// A little-endian item (never read through a cast of the buffer).
template <class T>
T item_at(const std::byte* p) {
    // Copying works at any address, while a cast would need p to be aligned for T.
    T value{};
    std::memcpy(&value, p, sizeof(T));
    return value;
}

// The journal and the stack file are written while commands run; reading from their units
// (and closing them afterwards) would end their records.
bool held_by_the_program(int unit) {
    // A unit number counts only while it is in use: the journal's when journalling is on, the
    // stack's when it is above 0.
    return (journal.journal && unit == journal.ijrnl) || (miscellaneous.iout_unit > 0 && unit == miscellaneous.iout_unit);
}

}  // namespace

// Splits a record at blanks, TABs and commas, one character at a time through scan_next. State 3
// is inside a field; entering 4 or 6 ends one at a blank or comma; entering 2 means a comma with
// nothing before it, an empty field. States 5 and 7 take up blanks and a comma after a finished
// field. "12, ,7 8" gives 12, empty, 7 and 8. A comma at the very end adds no empty field.
void scan_fields(std::string_view record, int maxcol, std::vector<Field>& fields) {
    fields.clear();
    const char comment = comentc.coment;
    int state = 1;
    std::size_t start = 0;
    const auto wanted = static_cast<std::size_t>(maxcol);
    for (std::size_t pos = 0; pos < record.size(); ++pos) {
        const char c = record[pos];
        // The comment character also ends a field it touches: the state stays 3 and the code after
        // the loop stores that field.
        if (c == comment) break;
        const int next = scan_next[state][scan_class(static_cast<unsigned char>(c))];
        // Set only on entering a field, so later characters of it do not move its start.
        if (next == 3 && state != 3) start = pos;
        if (next == 2) fields.push_back(Field{});
        else if (next == 4 || next == 6) fields.push_back(complete(record.substr(start, pos - start)));
        state = next;
        // Stops as soon as maxcol fields are found; the rest of the record is not looked at.
        if (fields.size() >= wanted) return;
        if (next == 3) {
            // The rest of the field in one step: the common case of a long number.
            std::size_t end = pos + 1;
            while (end < record.size() && record[end] != comment && scan_class(static_cast<unsigned char>(record[end])) == 3)
                ++end;
            // One short of the end, because the loop adds 1; the character that ends the field
            // then goes through the table from state 3.
            pos = end - 1;
        }
    }
    // A field that runs to the end of the record or to a comment has met no separator, so it is
    // still to be stored.
    if (state == 3) {
        std::size_t end = start;
        while (end < record.size() && record[end] != comment && scan_class(static_cast<unsigned char>(record[end])) == 3)
            ++end;
        fields.push_back(complete(record.substr(start, end - start)));
    }
}

// p must have as many bytes behind it as the type needs; no length is checked here.
double decode_field(const std::byte* p, int type) {
    switch (type) {
    case binary_i1: return item_at<std::int8_t>(p);
    case binary_i2: return item_at<std::int16_t>(p);
    case binary_i4: return item_at<std::int32_t>(p);
    case binary_r4: return item_at<float>(p);
    case binary_r8: return item_at<double>(p);
    case binary_l1: return item_at<std::int8_t>(p);
    // Any nonzero pattern counts as 1, so a stored 256 gives 1; the one-byte kind above keeps its
    // value.
    case binary_l4: return item_at<std::uint32_t>(p) != 0 ? 1 : 0;
    default: break;
    }
    return 0;  // characters carry no number
}

// Needs the exact text in capitals, as inner_part leaves it: "(4B)" becomes "4B" and gives 4. 0
// means it is not a width.
int width_code(std::string_view inner) {
    if (inner == "1B") return 1;
    if (inner == "2B") return 2;
    if (inner == "4B") return 4;
    if (inner == "8B") return 8;
    return 0;
}

// Widths 1 and 2 are integers, 4 and 8 are reals. Everything else is read as 8 bytes, so a 0 from
// width_code has to be caught before this call.
double decode_width(const std::byte* p, int width) {
    switch (width) {
    case 1: return item_at<std::int8_t>(p);
    case 2: return item_at<std::int16_t>(p);
    case 4: return item_at<float>(p);
    default: break;
    }
    return item_at<double>(p);
}

std::string inner_part(std::string_view text) {
    std::size_t n = text.size();
    while (n > 0 && text[n - 1] == ' ') --n;
    // Takes off the first and last characters whatever they are; text shorter than two gives an
    // empty result.
    return n >= 2 ? std::string(text.substr(1, n - 2)) : std::string();
}

int fetch_format_field(const ReadSettings& s, std::string_view routine, std::string_view routine_binary,
                       std::string& frmt) {
    // The format is the field after the file name. For a binary read the same field holds the
    // prescription, and only the message differs.
    if (dispcmd::field_type(2) != field_text) {
        error_message(s.binary ? routine_binary : routine, s.binary ? "expecting a prescription" : "expecting a format");
        return 1;
    }
    const std::string typed = dispcmd::typed_field(2);
    int length = 0;
    return get_text_variable(typed, -static_cast<int>(typed.size()), frmt, length) != 0 ? 1 : 0;
}

// Returns 0 with an open unit, or 1 with unit at -1 and the reason left as the last error of
// recio.
int open_read_unit(const ReadSettings& s, int& unit) {
    unit = recio::unit_of_file(s.fname);
    // Has to come before the fclose branch, which would otherwise close the journal or the stack
    // file.
    if (unit >= 0 && held_by_the_program(unit)) {
        unit = -1;
        recio::set_last_error(EBUSY);
        return 1;
    }
    // With CLOSE a file that is already open is closed and opened afresh; without it the open unit
    // is used again.
    if (unit >= 0 && s.fclose) {
        orvanda_close(unit);
        unit = -1;
    }
    if (unit >= 0) return 0;
    unit = recio::find_unit();
    if (unit < 0) {
        recio::set_last_error(EMFILE);
        return 1;
    }
    const recio::Form form = s.binary ? recio::Form::Unformatted : recio::Form::Formatted;
    if (recio::open_unit(unit, s.fname, recio::Status::Input, form) == 0) return 0;
    unit = -1;
    return 1;
}

int skip_record(int unit, bool binary) {
    if (binary) return static_cast<int>(recio::skip_unformatted(unit));
    std::string record;
    const recio::Read status = recio::read_record(unit, record, 1);
    // Character 26 (Ctrl-Z) at the start of a formatted record counts as the end of the file.
    if (status == recio::Read::Ok && !record.empty() && record[0] == 26) return static_cast<int>(recio::Read::EndOfFile);
    return static_cast<int>(status);
}

// Once set, interrupted stays set, so later calls give true even when no new interrupt is pending.
bool stopped_by_key(ReadInterrupt& key) {
    if (interrupt_pending()) key.interrupted = true;
    return key.interrupted;
}

bool read_stopped_by_key(ReadInterrupt& key) {
    // Records that the stop came in the middle of reading, which stopped_by_key alone does not.
    key.part_way = stopped_by_key(key);
    return key.part_way;
}

void warn_read_interrupted(std::int64_t records) {
    warning_message("READ", "reading interrupted after " + std::to_string(records) + " records");
}
