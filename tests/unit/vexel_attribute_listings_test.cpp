// The F9.3 value field of the attribute listings: rounding, the leading zero, the sign of
// values that round to zero, and the stars of values that do not fit.
#include "core/attribute_listings.h"

#include <gtest/gtest.h>

namespace {

TEST(AttributeListings, ValueFieldFollowsF93) {
    struct Case {
        double value;
        const char* field;
    };
    const Case cases[] = {
        {0.5, "    0.500"},       {5.0, "    5.000"},       {-2.25, "   -2.250"},   {-0.0001, "    0.000"},
        {99999.999, "99999.999"}, {100000.0, "*********"}, {-9999.999, "-9999.999"}, {-10000.0, "*********"},
        {12.3456, "   12.346"},
    };
    for (const Case& c : cases) EXPECT_EQ(f93(c.value), c.field) << c.value;
}

}  // namespace
