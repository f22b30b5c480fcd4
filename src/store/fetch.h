// Argument fetch: turns one field of the parsed command line into a scalar, a vector, a
// matrix, any numeric value or a text, prompting at the terminal for what is missing, and
// get_variable_error, which words the variable-reference error codes. Called by every
// command that takes operands, and by the output-target parsers (their error record).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "interp/parsed_line.h"
#include "platform/fixed_text.h"

// The reference that the last failing parse or evaluation concerned; get_variable_error
// quotes it. nameg is the bare name, namev the whole reference (upper case), namet the
// index operand an error is about. Each is used with its length.
struct GetVariableError {
    FixedText<32> nameg;
    std::int32_t lng = 0;
    FixedText<256> namev;
    std::int32_t lnv = 0;
    FixedText<256> namet;
    std::int32_t lnt = 0;
};
constinit inline GetVariableError getvariableerror;

// True after get_text_variable took a field literally because it could not be evaluated;
// callers that accept literal labels read it right after the call.
struct GetTextVar {
    bool getxtvarerr = false;
};
constinit inline GetTextVar gettextvar;

// Evaluates name as a numeric reference or expression. ndim 0 scalar (r8), 1 vector, 2
// matrix, 3 three-dimensional; iadr the pool address of the 8-byte reals (a temporary array
// of the current command), idm1..idm3 the extents (0 where unused). 0, or 1 after a message
// under "GET_VARIABLE routine".
[[nodiscard]] int get_variable(std::string_view name, int& ndim, double& r8, std::int32_t& iadr, int& idm1,
                               int& idm2, int& idm3);
// The same for a DO loop's range: a bare range start:end:step makes no array; it comes back
// with iadr 0 and idm1 its length, its start and step in excalx_range (eval/engine.h).
[[nodiscard]] int get_range_variable(std::string_view name, int& ndim, double& r8, std::int32_t& iadr, int& idm1,
                                     int& idm2, int& idm3);

// A scalar operand from a field (string, lens: in/out; real: the parsed number for type 1,
// the value on return). An empty field takes default_value when is_a_default, else is
// asked for with the prompt " what >> ". value_given is false for an empty field. On success
// the field holds the shortest text of the value. 0, or 1 after a message under command.
[[nodiscard]] int get_scalar(FixedText<field_width>& string, int& lens, double& real, int itype,
                             std::string_view command, std::string_view what, bool& value_given, bool is_a_default,
                             double default_value);

// A vector operand: iadr and npt the pool address and length of a temporary copy of its data.
// A field of the wrong kind is reported and asked for again. 0, or 1 after a message.
[[nodiscard]] int get_vector(FixedText<field_width>& string, int& lenst, int itype, std::string_view command,
                             std::string_view what, std::int32_t& iadr, int& npt);

// A matrix operand (data by columns), as get_vector.
[[nodiscard]] int get_matrix(FixedText<field_width>& string, int& lens, int itype, std::string_view command,
                             std::string_view what, std::int32_t& iadr, int& nrow, int& ncol);

// The text of a field: the first |lname| characters of name. A reserved word is returned
// upper-cased; otherwise the field is evaluated as a text expression. A negative lname
// allows "$NAME..." (an environment variable's value followed by the rest of the field) and
// the field as typed when it cannot be evaluated (gettextvar.getxtvarerr is then true).
// string receives at most capacity characters and lens their count. 0, or 1 after a message.
[[nodiscard]] int get_text_variable(std::string_view name, int lname, std::string& string, int& lens,
                                    std::size_t capacity = field_width);

// One answer from the terminal after the prompt " what >> " (trailing blanks removed): the
// line editor when both ends are terminals, else a plain read with the answer echoed. False
// at the end of input. Callers check batch and no-prompt mode themselves.
bool read_answer(std::string_view what, std::string& answer);
// Writes the message of a reference-error code under routine; 0, -100 and -200 write nothing.
void get_variable_error(std::string_view routine, int code);
// The message of a code as get_variable_error writes it (empty for the silent codes).
std::string variable_error_text(int code);

