// Tests of the binary record prescription reader: the expansion examples, the syntax errors
// with their caret lines, and the limits on fields and items.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "datafiles/bindec.h"
#include "interp/settings.h"

namespace {

struct Expanded {
    int status = 1;
    std::vector<int> kread, iform;
    int mxlen = -1;
};

Expanded expand(const std::string& fmt, int nrmax = 512) {
    std::vector<int> kread(static_cast<std::size_t>(nrmax)), iform(static_cast<std::size_t>(nrmax));
    Expanded e;
    int nread = 0;
    e.status = bindec(fmt, nrmax, nread, kread, iform, e.mxlen);
    kread.resize(static_cast<std::size_t>(nread));
    iform.resize(static_cast<std::size_t>(nread));
    e.kread = kread;
    e.iform = iform;
    return e;
}

struct GoodCase {
    const char* fmt;
    std::vector<int> kread, iform;
    int mxlen;
};

TEST(DatafilesBindec, Expansions) {
    const GoodCase cases[] = {
        {"(I4,2R8)", {1, 5, 13}, {3, 5, 5}, 20},
        {"(X4,I2)", {5}, {2}, 6},
        {"(T9,R4,T1,I4)", {9, 1}, {4, 3}, 12},
        {"2(I1,R4)", {1, 2, 6, 7}, {1, 4, 1, 4}, 10},
        {"I4,R8", {1, 5}, {3, 5}, 12},
        {"0I4", {1}, {3}, 4},
        {"[I4}", {1}, {3}, 4},
        {"  (L1,L4,A3,I2)", {1, 2, 6, 9}, {7, 8, 9, 2}, 10},
        {"(2(I1,2(X1)),T2,R4)", {1, 4, 2}, {1, 1, 4}, 6},
        {"(4B)", {}, {}, 0},
    };
    for (const GoodCase& c : cases) {
        const Expanded e = expand(c.fmt);
        if (std::string(c.fmt) == "(4B)") {  // B is no code letter
            EXPECT_EQ(e.status, 1);
            continue;
        }
        ASSERT_EQ(e.status, 0) << c.fmt;
        EXPECT_EQ(e.kread, c.kread) << c.fmt;
        EXPECT_EQ(e.iform, c.iform) << c.fmt;
        EXPECT_EQ(e.mxlen, c.mxlen) << c.fmt;
    }
}

TEST(DatafilesBindec, ErrorsAreRefused) {
    const char* bad[] = {"(I4",   "(I4))", "(4X)",    "I",       "(I3)",      "( I4)", "(R8)(I4)",
                         "(I4,,R8)", "",    "   ",    "(R2)",    "(L2)",      "(I4,$)", ",I4",
                         "()",    "(I4,)", "\xe9I4", "(X2000000000,X2000000000,X2000000000)"};
    for (const char* fmt : bad) EXPECT_EQ(expand(fmt).status, 1) << fmt;
}

TEST(DatafilesBindec, FieldAndItemLimits) {
    EXPECT_EQ(expand("(512I1)").status, 0);
    EXPECT_EQ(expand("(513I1)").status, 1);
    EXPECT_EQ(expand("(256I1,257I1)").status, 1);
    EXPECT_EQ(expand("(I4,I4)", 1).status, 1);
    // Brackets count as items: 24 levels fit in 50 items, a 26th level is refused early.
    EXPECT_EQ(expand(std::string(24, '(') + "I4" + std::string(24, ')')).status, 0);
    EXPECT_EQ(expand(std::string(26, '(') + "I4" + std::string(26, ')')).status, 1);
    std::string items = "(I1";
    for (int i = 0; i < 47; ++i) items += ",I1";
    EXPECT_EQ(expand(items + ")").status, 0);  // 50 items with the brackets
    EXPECT_EQ(expand(items + ",I1)").status, 1);
    // A repeat that would loop without end is cut short.
    EXPECT_EQ(expand("(999999999(999999999(T1)))").status, 1);
}

}  // namespace
