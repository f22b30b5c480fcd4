// GENERATE: a vector of evenly spaced values from a minimum and two of increment, maximum
// and number of points, or (\RANDOM) of uniform random values drawn from the program's one
// random sequence. Called by the dispatcher's front end.
#include "interp/qualifier_registry.h"
#include "numeric/numeric_commands.h"

#include "interp/dispatch.h"
#include "interp/messages.h"
#include "interp/parsed_line.h"
#include "interp/settings.h"
#include "numeric/qualifier_matcher.h"
#include "numeric/reduction_support.h"
#include "platform/format_edit.h"
#include "platform/int_conv.h"
#include "store/command_line.h"
#include "store/fetch.h"
#include "store/pool.h"
#include "store/temp_space.h"

#include <array>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

using namespace numeric::reduce;

// Reads the command's fields in order, settles how many values are wanted, fills a temporary array
// and stores it as the output vector. generate_vector takes the switches, the output name and the
// minimum, then random_form or spaced_form takes the remaining fields. Both forms extend one echo
// string, which store_values passes on with the data and writes to the stack only after the store
// succeeds. A nonzero return stops the command; an interrupt returns 0 but skips the store.
constexpr std::string_view routine = "GENERATE";
constexpr std::string_view random_routine = "GENERATE\\RANDOM";

void set_field(int k, const std::string& text) {
    const std::string cut = text.substr(0, std::min<std::size_t>(text.size(), field_width));
    parseinputline.strings[static_cast<std::size_t>(k - 1)] = cut;
    parseinputline.lenst[static_cast<std::size_t>(k - 1)] = static_cast<int>(cut.size());
    parseinputline.itype[static_cast<std::size_t>(k - 1)] = field_text;
    if (parseinputline.nfld < k) parseinputline.nfld = k;
}

// The output name of field 2, asked for at the terminal until a good one is given.
int read_output(Target& t) {
    const bool can_prompt = !miscellaneous.batch_mode && !miscellaneous.no_prompt;
    bool have = field_kind(2) == field_text;
    // A refused name is asked for again only where prompting is allowed; otherwise the first
    // refusal ends the command. An empty answer or a failed read gives up with 1.
    for (;;) {
        if (!have) {
            if (!can_prompt) return fail(routine, "no output vector was entered");
            std::string answer;
            if (!read_answer("output variable", answer) || answer.empty()) return 1;
            set_field(2, answer);
        }
        if (parse_target(routine, 2, t) == 0) return 0;
        if (!can_prompt) return 1;
        have = false;
    }
}

std::string d15_8(double x) {
    recio::edit::RealSpec spec;
    spec.letter = 'D';
    spec.w = 15;
    spec.d = 8;
    std::string out;
    std::string error;
    if (recio::edit::write_real(x, false, spec, out, error) != 0) return error;
    return out;
}

// A number of points read as given: truncated toward zero, refused when not positive.
int check_points(std::string_view name, double v, double& n) {
    // 2.9 becomes 2, while -0.5 becomes -0.0 and is reported as 0 points, not as a negative count.
    // NaN passes both tests and is stopped in take_values.
    n = std::trunc(v);
    if (n < 0.0) return fail(name, "number of points < 0");
    if (n == 0.0) return fail(name, "number of points = 0");
    return 0;
}

// The work array of n values; a count beyond 32 bits cannot be had.
int take_values(double n, std::int32_t& addr) {
    // The range is tested in negated form so that NaN fails too, and before the cast, because
    // converting an out-of-range double is undefined. After success the count is at least 1, which
    // x[count - 1] relies on.
    if (!(n >= 1.0 && n <= INT_MAX) || get_temp_space(addr, static_cast<std::int64_t>(n), 8) != 0)
        return fail(routine, "allocating dynamic array space");
    return 0;
}

int store_values(const Target& t, std::int32_t addr, int n, const std::string& echo) {
    if (store_vector(routine, t, addr, n, 0, echo) != 0) return 1;
    write_stack_line(echo);
    return 0;
}

int random_form(const Target& t, double m, std::string& echo) {
    if (field_kind(4) == field_empty) return fail(random_routine, "maximum value must be given");
    double big = 0.0;
    bool given = false;
    if (fetch_scalar(random_routine, 4, "maximum value", big, given, false, 0.0, echo) != 0) return 1;
    if (field_kind(5) == field_empty) return fail(random_routine, "number of points must be given");
    double v = 0.0;
    if (fetch_scalar(random_routine, 5, "number of points", v, given, false, 0.0, echo) != 0) return 1;
    double n = 0.0;
    if (check_points(random_routine, v, n) != 0) return 1;
    store_cmd::set_echo_line(echo);
    std::int32_t addr = 0;
    if (take_values(n, addr) != 0) return 1;
    double* x = r8_ptr(addr);
    const int count = saturated_int(n);
    for (int i = 0; i < count; ++i) {
        if (interrupted()) return 0;
        // Narrowing to float leaves u at most 24 significant bits. A draw of 1073741824 gives 0.5;
        // one of 2147483647 gives 0.9999999995, which rounds to 1.0f, so the maximum itself can
        // occur.
        const double u = static_cast<float>(static_cast<double>(std::rand()) * 0x1p-31);
        x[i] = u * (big - m) + m;
    }
    return store_values(t, addr, count, echo);
}

// The has_ flags tell an omitted field from an entered one, since 0.0 is a legal maximum.
struct Spacing {
    double m = 0.0;
    double d = 0.0;
    double big = 0.0;
    double n = 0.0;
    bool has_d = false;
    bool has_max = false;
    bool has_n = false;
};

int read_spacing(Spacing& s, std::string& echo) {
    bool given = false;
    if (field_kind(4) != field_empty) {
        s.has_d = true;
        if (fetch_scalar(routine, 4, "increment", s.d, given, false, 0.0, echo) != 0) return 1;
        if (s.d == 0.0) return fail(routine, "increment = 0");
    } else {
        echo += ",,";
    }
    if (field_kind(5) != field_empty) {
        s.has_max = true;
        if (fetch_scalar(routine, 5, "maximum value", s.big, given, false, 0.0, echo) != 0) return 1;
    } else {
        echo += ",,";
    }
    if (field_kind(6) != field_empty) {
        s.has_n = true;
        double v = 0.0;
        if (fetch_scalar(routine, 6, "number of points", v, given, false, 0.0, echo) != 0) return 1;
        // Checked even when spaced_form will ignore the count, so an entered 0 is refused although
        // increment and maximum are given.
        if (check_points(routine, v, s.n) != 0) return 1;
    }
    return 0;
}

int spaced_form(const Target& t, double m, std::string& echo) {
    Spacing s;
    s.m = m;
    if (read_spacing(s, echo) != 0) return 1;
    store_cmd::set_echo_line(echo);
    bool exact_last = false;
    double n = s.n;
    if (s.has_d && s.has_max) {
        // Whole steps that fit, plus the starting point: 0 to 1 by 0.3 gives trunc(3.33) + 1 = 4
        // points, ending at 0.9. An increment pointing away from the maximum is refused: 0 to 10
        // by -3 gives -3 + 1 = -2.
        n = std::trunc((s.big - s.m) / s.d) + 1.0;
        if (n < 0.0) return fail(routine, "number of points < 0");
        if (n == 0.0) return fail(routine, "number of points = 0");
    } else if (s.has_d && !s.has_n) {
        return fail(routine, "expecting either the number of points or the maximum");
    } else if (!s.has_d) {
        if (!s.has_max || !s.has_n) return fail(routine, "expecting the number of points and the maximum");
        // n points have n - 1 gaps: 0 to 10 in 5 points gives 2.5. A single point has no gap to
        // divide by, and exact_last then makes it the maximum, not the minimum.
        s.d = n < 2.0 ? 0.0 : (s.big - s.m) / (n - 1.0);
        exact_last = true;
    }
    std::int32_t addr = 0;
    if (take_values(n, addr) != 0) return 1;
    double* x = r8_ptr(addr);
    const int count = saturated_int(n);
    for (int i = 0; i < count; ++i) {
        if (interrupted()) return 0;
        // Computed from the index, not by repeated addition, so rounding errors do not build up
        // along the vector.
        x[i] = static_cast<double>(static_cast<long double>(i) * s.d + static_cast<long double>(s.m));
    }
    // Rounding can leave the computed last point slightly off the maximum, so the entered value
    // replaces it.
    if (exact_last) x[count - 1] = s.big;
    if (s.has_d && s.has_max) {
        // The tolerance is relative: 0.9 against a maximum of 1 warns, and with a maximum of 0 any
        // other last value does.
        if (std::fabs(x[count - 1] - s.big) > std::fabs(s.big * 1e-6))
            warning_message(routine, "calculated maximum = " + d15_8(x[count - 1]) + ", given maximum = " + d15_8(s.big));
        if (s.has_n) warning_message(routine, "number of points will be ignored");
    }
    return store_values(t, addr, count, echo);
}

struct GenerateOptions {
    bool random = false;
};
constexpr std::array<numeric::SwitchKeyword<GenerateOptions>, 2> generate_switches{
    {{"RANDOM", &GenerateOptions::random, true}, {"NORANDOM", &GenerateOptions::random, false}}};
const QualifierRegistration generate_registered{"GENERATE", generate_switches};

}  // namespace

int generate_vector() {
    TempSpaceGuard guard;
    std::string echo = "GENERATE";
    GenerateOptions options;
    numeric::read_switch_qualifiers(routine, generate_switches, options, echo);
    const bool random = options.random;
    store_cmd::set_echo_line(echo);
    Target t;
    if (read_output(t) != 0) return 1;
    // Read back only after read_output, because a prompted answer may have replaced the field.
    echo += " " + field_string(2);
    double m = 0.0;
    bool given = false;
    if (fetch_scalar(routine, 3, "minimum value", m, given, false, 0.0, echo) != 0) return 1;
    return random ? random_form(t, m, echo) : spaced_form(t, m, echo);
}
