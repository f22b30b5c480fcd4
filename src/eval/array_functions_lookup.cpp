// FIRST and LAST (index range of a named vector), ICLOSE and IEQUAL (index of the nearest or
// an equal element), AREA (polygon area), SSUM (sum of all elements), EXIST (is there a
// variable of this name) and PFACTORS (prime factors). Called by the engine through
// size_array_function / run_array_function.
#include "eval/array_functions.h"

#include "eval/function_table.h"
#include "mathlib/mathlib.h"
#include "platform/int_conv.h"
#include "store/numeric_table.h"
#include "store/text_table.h"

#include <cmath>
#include <string>

namespace {

// Answers questions about vectors, names and numbers, leaving a scalar in item.works except for
// PFACTORS. size_lookup sets the result's shape and run_lookup then picks the handler by call.fn.
// FIRST, LAST and EXIST read the argument's code directly, because they need index bounds or a
// name rather than element values; the others go through argument_view, some by way of
// vector_argument. PFACTORS returns a vector: it gets storage for the largest count and shortens
// its shape once the factors are known.
constexpr int max_prime_factors = 100;
constexpr std::size_t max_exist_name = 32;

int run_first_last(const FunctionCall& call, EngineItem& item) {
    const ExprCode& code = call.args[0];
    const std::string message = "argument of " + array_function_name(call.fn) + " function must be a ORVANDA vector";
    if (code.kind != TOKEN_NUMVAR || code.value < 1 || code.value > numeric_variables.varmax) return engine_fail(message);
    const numeric_variable_entry& e = numeric_entry(code.value);
    if (e.name_length == 0 || e.kind != kind_vector) return engine_fail(message);
    item.works = call.fn == FN_FIRST ? e.low1 : e.high1;
    return 0;
}

// The first argument of ICLOSE, IEQUAL and AREA: a vector variable or work-item result; origin
// is the index of its first element.
int vector_argument(const FunctionCall& call, int position, OperandView& v, std::int64_t& origin) {
    const std::string name = array_function_name(call.fn);
    const std::string ordinal = position == 1 ? "first" : "second";
    const ExprCode& code = call.args[position - 1];
    if (code.kind != TOKEN_NUMVAR && code.kind != TOKEN_WORKITEM)
        return engine_fail("invalid " + ordinal + " argument of " + name + " function");
    if (argument_view(call, position, v) != 0) return 1;
    if (v.nd != 1) return engine_fail(ordinal + " argument of " + name + " function must be a vector");
    // A variable's own lower bound makes results usable as subscripts: with low1 = 5, a hit at
    // offset 2 is reported as 7. Work-item results count from 1.
    origin = code.kind == TOKEN_NUMVAR ? numeric_entry(code.value).low1 : 1;
    return 0;
}

int run_index_search(const FunctionCall& call, EngineItem& item) {
    OperandView v, x;
    std::int64_t origin = 1;
    if (vector_argument(call, 1, v, origin) != 0) return 1;
    const int kind = call.args[1].kind;
    // Text arguments are turned away before argument_view is tried, and each way of failing gives
    // the same message.
    if (kind == TOKEN_QUOTE || kind == TOKEN_CHARSUB || argument_view(call, 2, x) != 0 || x.nd != 0)
        return engine_fail("invalid second argument of " + array_function_name(call.fn) + " function");
    const std::int64_t n = v.count();
    if (call.fn == FN_IEQUAL) {
        // Zero stands for no match; with several equal elements the first one wins.
        item.works = 0.0;
        for (std::int64_t k = 0; k < n; ++k) {
            if (v.data[k] == x.scalar) {
                item.works = static_cast<double>(origin + k);
                break;
            }
        }
        return 0;
    }
    std::int64_t p = 0;
    double d = n > 0 ? std::fabs(v.data[0] - x.scalar) : 0.0;
    for (std::int64_t k = 0; k < n; ++k) {
        const double dk = std::fabs(v.data[k] - x.scalar);
        // The strict comparison keeps the earliest element on a tie: for {1, 3} and the target 2
        // both distances are 1, so the first is chosen.
        if (dk < d) {
            p = k;
            d = dk;
        }
    }
    item.works = static_cast<double>(origin + p);
    return 0;
}

int run_area(const FunctionCall& call, EngineItem& item) {
    OperandView x, y;
    std::int64_t origin = 1;
    if (vector_argument(call, 1, x, origin) != 0 || vector_argument(call, 2, y, origin) != 0) return 1;
    const std::int64_t n = x.count();
    if (y.count() != n) return engine_fail("both arguments of AREA function must have the same length");
    // This is the closing edge, from the last vertex back to the first; the loop adds the others.
    // For the unit square x = {0, 1, 1, 0}, y = {0, 0, 1, 1} the sum is 2 and the area 1. The sign
    // depends on the direction of travel, hence fabs.
    double d = x.data[n - 1] * y.data[0] - x.data[0] * y.data[n - 1];
    for (std::int64_t k = 0; k < n - 1; ++k) d += x.data[k] * y.data[k + 1] - x.data[k + 1] * y.data[k];
    item.works = 0.5 * std::fabs(d);
    return 0;
}

int run_ssum(const FunctionCall& call, EngineItem& item) {
    OperandView a;
    if (argument_view(call, 1, a) != 0) return 1;
    if (a.nd == 0) {
        item.works = a.scalar;
        return 0;
    }
    double sum = 0.0;
    const std::int64_t n = a.count();
    for (std::int64_t k = 0; k < n; ++k) sum += a.data[k];
    item.works = sum;
    return 0;
}

int run_exist(const FunctionCall& call, EngineItem& item) {
    const ExprCode& code = call.args[0];
    if (code.kind != TOKEN_CHARSUB || code.value < 1 || code.value > subchr.nchsub)
        return engine_fail("argument of EXIST function must be character");
    const auto j = static_cast<std::size_t>(code.value);
    // A negative stored length is treated as zero, and the address is then not used at all.
    const auto length = static_cast<std::size_t>(std::max(subchr.chsubl[j], 0));
    if (length > max_exist_name) return engine_fail("argument of EXIST function is too long");
    std::string name(length > 0 ? l1_ptr(subchr.chsuba[j]) : "", length);
    // Letters are folded to capitals before the lookup, so abc and ABC get the same answer.
    for (char& c : name)
        if (static_cast<unsigned char>(c) >= 97 && static_cast<unsigned char>(c) <= 127) c = static_cast<char>(c - 32);
    // An empty name would match a free slot of the table: it names no variable.
    item.works = !name.empty() && (find_numeric_variable(name) != 0 || find_text_variable(name) != 0) ? 1.0 : 0.0;
    return 0;
}

int run_pfactors(const FunctionCall& call, int w, EngineItem& item) {
    OperandView a;
    if (argument_view(call, 1, a) != 0) return 1;
    // Only the first element of an array argument is factored.
    const double v = a.nd == 0 || a.data == nullptr ? a.scalar : a.data[0];
    std::int64_t n = 0;
    // The bound keeps every trial divisor within the int that nextprime takes. It also means at
    // most 30 factors, as 2 to the power 31 is already out of range.
    if (checked_int64(v, n) != 0 || n > 2147483647 || n < -2147483647)
        return engine_fail("argument of PFACTORS function is too large");
    if (n == 0) return engine_fail("zero has no prime factors");
    double* out = result_array(w, max_prime_factors);
    if (out == nullptr) return 1;
    int count = 0;
    if (prime_factors(n, out, max_prime_factors, count) != 0)
        return engine_fail("maximum number of prime factors (100) exceeded");
    // The shape shrinks from the reserved 100 to the factors found; 1 and -1 have none, which
    // gives a count of 0.
    item.idwork = {0, count, 0, 0};
    item.iloop = item.idwork;
    item.lnwork = count;
    return 0;
}

}  // namespace

// Writes the factors of |n| in ascending order, repeats included, and returns 1 if more than limit
// are needed. No prime below p divides rest at any time. For 12: 2 leaves 6, 2 leaves 3, then 2 *
// 2 > 3 makes p = 3, giving 2, 2, 3.
int prime_factors(std::int64_t n, double* factors, int limit, int& count) {
    count = 0;
    std::int64_t rest = n < 0 ? -n : n;
    std::int64_t p = 2;
    while (rest > 1) {
        // Past the square root the rest is itself prime: no walk through every smaller prime.
        if (p * p > rest) p = rest;
        if (rest % p == 0) {
            if (count == limit) return 1;
            factors[count++] = static_cast<double>(p);
            rest /= p;
            // p is kept, because it may divide the rest again.
            continue;
        }
        p = mathlib::nextprime(static_cast<int>(p + 1));
    }
    return 0;
}

int size_lookup(const FunctionCall& call, EngineItem& item) {
    // The number of factors is unknown until the run, so the full limit is reserved.
    if (call.fn == FN_PFACTORS) set_item_shape(item, {0, max_prime_factors, 0, 0}, 1);
    else set_item_shape(item, {}, 0);
    return 0;
}

int run_lookup(const FunctionCall& call, int w, EngineItem& item) {
    switch (call.fn) {
        case FN_FIRST:
        case FN_LAST: return run_first_last(call, item);
        case FN_ICLOSE:
        case FN_IEQUAL: return run_index_search(call, item);
        case FN_AREA: return run_area(call, item);
        case FN_SSUM: return run_ssum(call, item);
        case FN_EXIST: return run_exist(call, item);
        // Any code without a case of its own is treated as PFACTORS, so a new function needs a
        // case here and its shape in size_lookup.
        default: return run_pfactors(call, w, item);
    }
}
