// The argument fetch (get_variable, get_scalar, get_vector, get_matrix, get_text_variable),
// its terminal prompt, and the wording of the variable-reference error codes. Called by every
// command routine that reads operands from the parsed line.
#include "store/fetch.h"

#include <array>
#include <cstdio>
#include <cstdlib>

#include "core/sysutil.h"
#include "eval/expr_records.h"
#include "interp/prompting.h"
#include "interp/messages.h"
#include "interp/numconv.h"
#include "interp/settings.h"
#include "platform/recio.h"
#include "store/evaluate.h"
#include "store/names.h"
#include "store/target_range.h"

namespace {

// Turns a command's operand fields into values. A numeric operand goes from get_scalar, get_vector
// or get_matrix through get_variable to evaluate_numeric, and one of the wrong kind or that fails
// to evaluate is reported and asked for again until the terminal gives no answer. Texts take their
// own path through get_text_variable, which tries environment names, keywords and evaluation in
// turn and never prompts. The field and its length are updated together, so the caller's parsed
// line shows what was finally used. Failures are reported here before 1 is returned.
constexpr std::string_view variable_routine = "GET_VARIABLE routine";
constexpr std::string_view text_routine = "GET_TEXT_VARIABLE routine";
constexpr std::array<std::string_view, 4> kind_words{"scalar", "vector", "matrix", "tensor"};

// Maps a dimension count to its word for messages: 0 gives "scalar", 2 gives "matrix". A count
// outside the table, such as 4 or -1, falls back to "tensor", so the index below stays in range.
std::string_view kind_word(int ndim) {
    if (ndim < 0 || ndim >= static_cast<int>(kind_words.size())) return "tensor";
    return kind_words[static_cast<std::size_t>(ndim)];
}

// The arithmetic-exception guard around one evaluation, armed only when trapping is on and
// released on every return.
class ExceptionGuard {
public:
    // The setting is read once and remembered in armed_, so the destructor undoes what this
    // constructor did even if the setting changes during the evaluation. With trapping off,
    // raised_ stays false and the guard does nothing.
    ExceptionGuard() : armed_(miscellaneous.trap) {
        if (armed_) raised_ = lok_e_trap();
    }
    ~ExceptionGuard() {
        if (armed_) lok_e_untrap();
    }
    // A copy would release the same trap a second time when it went out of scope.
    ExceptionGuard(const ExceptionGuard&) = delete;
    ExceptionGuard& operator=(const ExceptionGuard&) = delete;
    bool raised() const { return raised_; }

private:
    bool armed_ = false;
    bool raised_ = false;
};

void report_exception(std::string_view routine, std::string_view text) {
    error_message(routine, "arithmetic exception occured in " + std::string(text));
    put_sysmsg(0);
}

// Callers test this up front to word the failure as "not entered". ask_into_field tests it again,
// because a field that was present but unusable reaches the prompt without that earlier test.
bool prompting_possible() { return !miscellaneous.batch_mode && !miscellaneous.no_prompt; }

// Tabs count as blanks here, so a reply of nothing but spaces and tabs becomes empty and
// ask_into_field treats it as no answer.
void trim_trailing_blanks(std::string& text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
}

// Asks for the operand and puts a non-empty answer into the field. False when prompting is
// not possible, at end of input and for an empty answer.
bool ask_into_field(std::string_view what, FixedText<field_width>& string, int& lens) {
    if (!prompting_possible()) return false;
    std::string answer;
    if (!read_answer(what, answer) || answer.empty()) return false;
    // The answer is cut to the field width before both assignments, so lens never exceeds what the
    // field can hold.
    if (answer.size() > static_cast<std::size_t>(field_width)) answer.resize(field_width);
    string = answer;
    lens = static_cast<int>(answer.size());
    return true;
}

// The part of the field in use. The clamp turns a negative length into an empty view and an
// oversized one into the full width, so the substr stays within the field.
std::string_view field_view(const FixedText<field_width>& string, int lens) {
    const int n = std::clamp(lens, 0, field_width);
    return string.view().substr(0, static_cast<std::size_t>(n));
}

// Rewrites the field as the number's own text, so that a default or a typed number appears in the
// parsed line in one uniform format.
void store_number_text(double real, FixedText<field_width>& string, int& lens) {
    const std::string text = real8_to_char(real);
    string = text;
    lens = static_cast<int>(text.size());
}

// get_vector and get_matrix: an operand of the one kind `wanted`.
int get_array(FixedText<field_width>& string, int& lens, int itype, std::string_view command, std::string_view what,
              int wanted, NumericValue& result) {
    // True when the field holds something to evaluate. The number and equal-sign cases leave it
    // false after their message, so the loop starts by asking for a replacement; without a
    // terminal that request fails and the result is 1.
    bool have_text = false;
    if (itype == field_empty) {
        if (!prompting_possible()) {
            error_message(command, std::string(what) + " not entered");
            return 1;
        }
    } else if (itype == field_number) {
        error_message(command, std::string(what) + " is constant");
    } else if (itype == field_equal) {
        error_message(command, "equal sign encountered; expecting " + std::string(what));
    } else {
        have_text = true;
    }
    for (;;) {
        // The field as typed gets one attempt. Clearing the flag makes each later pass ask first;
        // otherwise a bad field would be evaluated again forever.
        if (!have_text && !ask_into_field(what, string, lens)) return 1;
        have_text = false;
        NumericValue v;
        // get_variable has already reported the reason for a failure, so the loop just moves on to
        // the next prompt.
        if (get_variable(field_view(string, lens), v.ndim, v.value, v.address, v.idm1, v.idm2, v.idm3) != 0)
            continue;
        // The kind must match exactly. With wanted 1, a field naming a matrix comes back with ndim
        // 2, gives the warning "... is a matrix" and leads to another prompt; result is untouched
        // until a match.
        if (v.ndim == wanted) {
            result = v;
            return 0;
        }
        warning_message(command, std::string(field_view(string, lens)) + " is a " + std::string(kind_word(v.ndim)));
    }
}

// An unset variable and one holding only blanks both come back empty, so the caller treats them
// alike.
std::string environment_value(std::string_view name) {
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) return {};
    std::string text(value);
    trim_trailing_blanks(text);
    return text;
}

bool is_alphanumeric(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Text beyond capacity is dropped silently and lens reports the stored length: 14 characters with
// capacity 10 leave the first 10 and lens 10.
void set_text(std::string& string, int& lens, std::string_view text, std::size_t capacity) {
    string.assign(text.substr(0, std::min(text.size(), capacity)));
    lens = static_cast<int>(string.size());
}

// "$NAME" and what follows it in the field: the variable's value and the rest appended.
int translate_environment(std::string_view field, std::string& string, int& lens, std::size_t capacity) {
    // Scanning starts after the "$" and stops at the first character that is not a letter or
    // digit. For "$HOME/data" end is 5, so "HOME" is looked up and "/data" is appended to its
    // value.
    std::size_t end = 1;
    while (end < field.size() && is_alphanumeric(field[end])) ++end;
    const std::string value = environment_value(field.substr(1, end - 1));
    if (value.empty()) {
        error_message(text_routine, "environment variable could not be translated");
        return 1;
    }
    set_text(string, lens, value + std::string(field.substr(end)), capacity);
    return 0;
}

}  // namespace

// False means that no reply could be read, while an empty reply returns true with an empty answer.
// Callers that treat the two differently must test both.
bool read_answer(std::string_view what, std::string& answer) {
    if (!read_reply(" " + std::string(what) + " >> ", answer, field_width)) return false;
    trim_trailing_blanks(answer);
    return true;
}

namespace {

// Shared body of get_variable and get_range_variable, which differ in the last argument alone. The
// outputs are written after a successful evaluation, so on failure the caller's variables keep
// their old values.
int get_numeric(std::string_view name, int& ndim, double& r8, std::int32_t& iadr, int& idm1, int& idm2, int& idm3,
                bool range_unstored) {
    if (name.find_first_not_of(' ') == std::string_view::npos) {
        error_message(variable_routine, "variable name is blank");
        return 1;
    }
    // The guard must be a named local: it then lives to the end of the function and covers the
    // evaluation below. The blank check comes first, so that return needs no trap.
    const ExceptionGuard guard;
    if (guard.raised()) {
        report_exception(variable_routine, name);
        return 1;
    }
    NumericValue v;
    if (evaluate_numeric(name, false, v, range_unstored) != 0) {
        // The evaluator leaves its reason in the shared error record, so it is printed at once,
        // before another evaluation can replace it.
        error_message(variable_routine, experr.errmes.trimmed());
        return 1;
    }
    ndim = v.ndim;
    r8 = v.value;
    iadr = v.address;
    idm1 = v.idm1;
    idm2 = v.idm2;
    idm3 = v.idm3;
    return 0;
}

}  // namespace

// An array result is a temporary belonging to the current command, so its address must not be kept
// after delete_temp_space.
int get_variable(std::string_view name, int& ndim, double& r8, std::int32_t& iadr, int& idm1, int& idm2, int& idm3) {
    return get_numeric(name, ndim, r8, iadr, idm1, idm2, idm3, false);
}

// A bare range may come back without an array: 1:9:2 gives address 0 and idm1 5. Callers must
// check excalx_range.given before reading from the address.
int get_range_variable(std::string_view name, int& ndim, double& r8, std::int32_t& iadr, int& idm1, int& idm2,
                       int& idm3) {
    return get_numeric(name, ndim, r8, iadr, idm1, idm2, idm3, true);
}

// For a number field, real is an input that already holds the parsed value. Otherwise it is set
// from the default, a typed reply or an evaluated expression, in that order of preference when the
// field holds no text.
int get_scalar(FixedText<field_width>& string, int& lens, double& real, int itype, std::string_view command,
               std::string_view what, bool& value_given, bool is_a_default, double default_value) {
    value_given = true;
    if (itype == field_number) {
        store_number_text(real, string, lens);
        return 0;
    }
    bool evaluate = itype == field_text;
    if (!evaluate) {
        // Stays false even if the user then types a value at the prompt: it tells whether the
        // command line supplied the operand. A text field that fails and is replaced by a reply
        // still counts as given.
        value_given = false;
        // The default is taken without prompting, so an operand that has one never stops an
        // interactive session.
        if (is_a_default) {
            real = default_value;
            store_number_text(real, string, lens);
            return 0;
        }
        if (!prompting_possible()) {
            error_message(command, std::string(what) + " not entered");
            return 1;
        }
    }
    for (;;) {
        if (!evaluate) {
            if (!ask_into_field(what, string, lens)) return 1;
            double number = 0.0;
            // A reply that reads as a number is taken directly; anything else goes on to the
            // evaluator as an expression.
            if (ch_real8(field_view(string, lens), number) == 0) {
                real = number;
                store_number_text(real, string, lens);
                return 0;
            }
        }
        // From here on a failed evaluation or a non-scalar result leads back to the prompt instead
        // of repeating the same field.
        evaluate = false;
        NumericValue v;
        if (get_variable(field_view(string, lens), v.ndim, v.value, v.address, v.idm1, v.idm2, v.idm3) != 0)
            continue;
        // The field keeps the expression as typed here, unlike the number paths, which rewrite it.
        if (v.ndim == 0) {
            real = v.value;
            return 0;
        }
        error_message(command, std::string(field_view(string, lens)) + " is a " + std::string(kind_word(v.ndim)));
    }
}

// npt is the vector's length, taken from the first extent. Both outputs are left alone on failure.
int get_vector(FixedText<field_width>& string, int& lenst, int itype, std::string_view command, std::string_view what,
               std::int32_t& iadr, int& npt) {
    NumericValue v;
    if (get_array(string, lenst, itype, command, what, 1, v) != 0) return 1;
    iadr = v.address;
    npt = v.idm1;
    return 0;
}

int get_matrix(FixedText<field_width>& string, int& lens, int itype, std::string_view command, std::string_view what,
               std::int32_t& iadr, int& nrow, int& ncol) {
    NumericValue v;
    if (get_array(string, lens, itype, command, what, 2, v) != 0) return 1;
    iadr = v.address;
    nrow = v.idm1;
    ncol = v.idm2;
    return 0;
}

// The sign of lname selects the mode. A positive length demands a text expression and fails
// otherwise; a negative one, with its magnitude as the length, also accepts "$NAME" and falls back
// to the field's own characters. So -5 with "hello" yields "hello" when no text can be evaluated
// from it.
int get_text_variable(std::string_view name, int lname, std::string& string, int& lens, std::size_t capacity) {
    lens = lname;
    gettextvar.getxtvarerr = false;
    if (lname == 0) {
        error_message(text_routine, "name is blank");
        return 1;
    }
    const bool literal_allowed = lname < 0;
    // The smaller of the stated length and the real size is used, so a length larger than the view
    // cannot reach past its end.
    const std::size_t n = std::min(name.size(), static_cast<std::size_t>(literal_allowed ? -lname : lname));
    const std::string_view field = name.substr(0, n);
    if (literal_allowed) {
        // Set in advance for the literal mode and cleared once evaluation succeeds, so it remains
        // true for environment values, keywords and literals. The caller can thus tell a plain
        // text from an evaluated one.
        gettextvar.getxtvarerr = true;
        if (!field.empty() && field[0] == '$') return translate_environment(field, string, lens, capacity);
    }
    const std::string upper = upper_case(field);
    // Keywords are tested before evaluation, so they win over a text variable of the same name,
    // and they are returned in upper case.
    if (is_keyword(upper)) {
        set_text(string, lens, upper, capacity);
        return 0;
    }
    const ExceptionGuard guard;
    if (guard.raised()) {
        report_exception(text_routine, field);
        return 1;
    }
    std::string text;
    if (evaluate_text(field, 1, text) == 0) {
        set_text(string, lens, text, capacity);
        gettextvar.getxtvarerr = false;
        return 0;
    }
    if (literal_allowed) {
        // The original characters are stored rather than the upper-cased copy, so a literal keeps
        // its case. The evaluator's error is not printed, since failing to evaluate is a normal
        // outcome in this mode.
        set_text(string, lens, field, capacity);
        return 0;
    }
    error_message(text_routine, experr.errmes.trimmed());
    return 1;
}

std::string variable_error_text(int code) {
    const GetVariableError& g = getvariableerror;
    // Limits each recorded length to between 0 and the width of its text, so a stale or negative
    // length gives a shorter or empty name instead of an out-of-range substr.
    const auto cut = [](const auto& text, std::int32_t length) {
        const auto n = static_cast<std::size_t>(std::clamp<std::int32_t>(length, 0, static_cast<int>(text.width())));
        return std::string(text.view().substr(0, n));
    };
    const std::string nameg = cut(g.nameg, g.lng);
    const std::string namev = cut(g.namev, g.lnv);
    const std::string namet = cut(g.namet, g.lnt);
    const std::string in_v = "in " + namev + ": ";
    switch (code) {
        case 0:
        // These codes have no wording, and the empty text makes variable_error_get print nothing.
        // A caller that receives -200 supplies its own message, as the output parsing of TLEN and
        // TEQS does.
        case -100:
        case -200: return {};
        case -1: return "variable " + nameg + " does not exist";
        case 1: return nameg + " is a scalar and scalars may not have indices";
        case 3: return namev + " has a negative initial index";
        case 4: return in_v + namet + " is a matrix used for an index";
        case 5: return in_v + "a vector index was used so other indices cannot be specified";
        case 6: return in_v + namet + " is a non-positive initial index";
        case 7: return in_v + "scalar " + namet + " does not exist";
        case 8: return in_v + "negative final index";
        case 9: return in_v + "scalar " + namet + " is a non-positive final index";
        case 10: return nameg + " is not a matrix and only matrices may have a second set of indices";
        case 11: return in_v + "invalid variable name or indices";
        case 12: return "unmatched parenthesis in " + namev;
        case 13: return in_v + "invalid character in name or indices";
        case 14: return "variable name is blank";
        case 15: return in_v + "# is not allowed as index increment";
        case 16: return in_v + "index > vector length";
        case 17: return in_v + "index <= 0";
        case 18: return in_v + "increment = 0";
        case 19: return in_v + "indices indicate a null vector";
        case 20: return in_v + "index > matrix row length";
        case 21: return in_v + "indices indicate a null matrix";
        case 22: return in_v + "index > matrix column length";
        case 23: return in_v + "matrix requires column indices when row indices are given";
        case 24: return nameg + " is a reserved name";
        case 25: return "in " + nameg + ": a text vector must have an array index";
        case 26: return "in " + nameg + ": only one array element may be requested at a time";
        case 27: return "in " + nameg + ": text scalars may not have array indices";
        case 28: return nameg + " does not have closing }";
        case 29: return "invalid syntax in " + nameg;
        case 30: return "qualifiers not allowed in " + nameg;
        case 31: return "only scalars are allowed in " + nameg;
        case 32: return "undefined scalar in " + nameg;
        case 33: return namev + " exceeds maximum variable name length of 32";
        case 34: return "invalid initial character in variable name: " + namev;
        case 35: return "invalid character in variable name: " + namev;
        case 36: return "internal blank in variable name: " + namev;
        case 37: return "non-vector or scalar index in variable: " + namev;
        case 38: return "invalid comma in index in variable: " + namev;
        case 39: return in_v + "text array index <= 0";
        case nonfinite_index_error: return in_v + "index is not a finite number";
        default: {
            std::array<char, 16> number{};
            // The number is padded to five places, so code 42 is printed with three blanks before
            // it. Sixteen characters hold the longest 32-bit value with its sign and terminator.
            std::snprintf(number.data(), number.size(), "%5d", code);
            return "??? error number = " + std::string(number.data());
        }
    }
}

void get_variable_error(std::string_view routine, int code) {
    const std::string text = variable_error_text(code);
    if (!text.empty()) error_message(routine, text);
}
