// Numbers that are not finite are spelled NaN, Inf and -Inf in every printf-built text.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "platform/number_spelling.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

TEST(NumberSpelling, NonFiniteValuesInAConversionsWidth) {
    const double nan = std::nan("");
    struct Case {
        const char* conversion;
        double value;
        const char* text;
    };
    const Case cases[] = {
        {"%.9g", nan, "NaN"},         {"%.9g", -nan, "NaN"},          {"%.9g", inf, "Inf"},
        {"%.9g", -inf, "-Inf"},       {"%6.2f", nan, "   NaN"},       {"%6.2f", -inf, "  -Inf"},
        {"%-13.6g", inf, "Inf          "}, {"%+8.3e", inf, "    +Inf"}, {"%lf", -nan, "NaN"},
        {"%2.1f", -inf, "-Inf"},      // wider than the field: whole, as a finite value would be
        {"%6.2f", 1.5, "  1.50"},     {"%-13.6g", -2.5e-7, "-2.5e-07     "}, {"%.9g", 0.1, "0.1"},
    };
    for (const Case& c : cases) EXPECT_EQ(format_number(c.conversion, c.value), c.text) << c.conversion;
}

}  // namespace
