// Formatted input and output with format texts in the classic FORMAT-descriptor notation,
// such as "(1PE10.3)" or "(8I8,4F16.6,4I8,4X,16A1)", on units and on texts. A format text
// (also one a user typed) is parsed once into a FormatProgram and then run over a list of
// items; a bad format or a value that does not suit its descriptor is an error with a
// message, never undefined behaviour. Used by READ, WRITE, LIST, RCHAR, legends and fonts.
#pragma once

#include "platform/recio.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace recio {

// A value for an output statement: an INTEGER, a 4- or 8-byte REAL, a text or a LOGICAL.
using OutItem = std::variant<int, float, double, std::string_view, bool>;
// Where an input statement puts a value. A text target is a fixed-width field (it is
// filled completely, blank-padded), as a CHARACTER*N variable is.
using InItem = std::variant<int*, float*, double*, std::span<char>, bool*>;

// Supplies the next record to an input statement: Read::Ok with the record, or the end of
// file, or a read error.
using RecordSource = std::function<Read(std::string& record)>;

// The next record from source into record (cleared first); a read error that brings no
// message of its own is reported as "Error reading a record". For readers of many records.
Read next_record(const RecordSource& source, std::string& record, std::string& error);

// A source of one record (an internal read of a text); the text must outlive the source.
RecordSource text_source(std::string_view text);

// The longest record a formatted statement reads or builds; longer output is refused.
constexpr std::size_t kMaxFormattedRecord = std::size_t{1} << 20;

enum class EditKind : std::uint8_t { I, F, E, D, ES, G, Z, A, L };
enum class OpKind : std::uint8_t {
    Data,          // a data edit descriptor, repeated `repeat` times
    Literal,       // 'text' or "text"
    X,             // nX and TRn: move right n positions
    T,             // Tn: to position n
    TL,            // TLn: move left n positions
    Slash,         // '/', repeated `repeat` times
    Colon,         // ':' stops when no items are left
    Scale,         // kP
    SignPlus,      // SP
    SignSuppress,  // SS and S
    BlankNull,     // BN
    BlankZero,     // BZ
    GroupBegin,    // '(' with its repeat count; n is the index of its GroupEnd
    GroupEnd,      // ')'; n is the index of its GroupBegin
    End,           // the closing parenthesis of the whole format
};

struct FormatOp {
    OpKind kind = OpKind::End;
    EditKind edit = EditKind::I;
    int repeat = 1;
    int w = -1;  // -1: not given (A without a width, G0 is w 0)
    int d = -1;  // digits after the point, or the minimum digits m of I and Z; -1: not given
    int e = -1;  // exponent digits of E, ES and G; -1: not given
    int n = 0;   // the count of X, T, TL, the factor of P, the partner of a group parenthesis
    std::size_t column = 0;  // position in the format text, for messages
    std::string text;        // the literal
};

struct FormatProgram {
    std::vector<FormatOp> ops;
    std::size_t reversion = 0;  // where the format starts again when items are left at its end
    bool has_data = false;      // a data descriptor lies between the reversion point and the end
};

// Parses text (from its opening parenthesis; what follows the closing one is ignored).
// Returns 0, or 1 with a message naming the fault and its column ("Unexpected element 'Q'
// in format: (Q5), column 2").
[[nodiscard]] int parse_format(std::string_view text, FormatProgram& program, std::string& error);

// Runs the program over items, appending the records it makes. Returns 0, or 1 with a
// message (a descriptor that does not suit its item, output beyond the limits).
[[nodiscard]] int format_output(const FormatProgram& program, std::span<const OutItem> items,
                                std::vector<std::string>& records, std::string& error);
// Fills items from the records that source supplies, starting with a fresh record.
// Read::Error comes with a message (a field that is not a value, a source error). taken,
// when given, receives the number of items passed, also when the input fails part-way.
Read format_input(const FormatProgram& program, const RecordSource& source, std::span<const InItem> items,
                  std::string& error, std::size_t* taken = nullptr);

// --- conveniences over a format text
// Writes the records on a formatted sequential unit. Returns 0 or 1 with a message.
[[nodiscard]] int write_formatted(int unit, std::string_view format, std::span<const OutItem> items,
                                  std::string& error);
[[nodiscard]] int write_formatted(int unit, std::string_view format, std::initializer_list<OutItem> items,
                                  std::string& error);
// Reads items from the records of a formatted sequential unit.
Read read_formatted(int unit, std::string_view format, std::span<const InItem> items, std::string& error);
// Internal write: the items edited into one record of at most max_len characters (text is
// the record without the blanks that would fill the rest of the field). A format that
// needs a second record or more than max_len characters is an error.
[[nodiscard]] int format_to_text(std::string_view format, std::span<const OutItem> items, std::size_t max_len,
                                 std::string& text, std::string& error);
[[nodiscard]] int format_to_text(std::string_view format, std::initializer_list<OutItem> items,
                                 std::size_t max_len, std::string& text, std::string& error);
// Internal read from one record; needing another record is the end of file.
Read format_from_text(std::string_view format, std::string_view text, std::span<const InItem> items,
                      std::string& error);
Read format_from_text(std::string_view format, std::string_view text, std::initializer_list<InItem> items,
                      std::string& error);

}  // namespace recio
