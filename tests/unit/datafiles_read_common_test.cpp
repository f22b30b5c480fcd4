// Tests of what the READ readers share: the free-format field scanner (separators, empty
// fields, the comment character, the column limit) and the width codes and item decoding.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "datafiles/read_common.h"

namespace {

// The fields of a record as "n:value", "e" (empty) or "t" (text), joined by blanks.
std::string fields_of(const std::string& record, int maxcol = 50) {
    std::vector<Field> fields;
    scan_fields(record, maxcol, fields);
    std::string out;
    for (const Field& f : fields) {
        if (!out.empty()) out += ' ';
        if (f.type == 0) out += 'e';
        else if (f.type == 2) out += 't';
        else out += "n:" + std::to_string(static_cast<int>(f.value));
    }
    return out;
}

TEST(ReadScanner, SeparatorsEmptyFieldsAndComments) {
    const struct {
        const char* record;
        const char* fields;
    } cases[] = {
        {"1 2", "n:1 n:2"},      {"1,2", "n:1 n:2"},       {"1 , 2", "n:1 n:2"},  {"1,,2", "n:1 e n:2"},
        {",5", "e n:5"},         {"\t3\t 4 ", "n:3 n:4"},  {"7 ! 8", "n:7"},      {"a 2e1", "t n:20"},
        {"", ""},                {"5,,6", "n:5 e n:6"},
    };
    for (const auto& c : cases) EXPECT_EQ(fields_of(c.record), c.fields) << c.record;
}

TEST(ReadScanner, StopsAtTheHighestColumn) {
    EXPECT_EQ(fields_of("1 2 3 4", 2), "n:1 n:2");
    EXPECT_EQ(fields_of("1,,x,4", 3), "n:1 e t");
}

TEST(ReadWidths, CodesAndItems) {
    EXPECT_EQ(width_code("1B"), 1);
    EXPECT_EQ(width_code("2B"), 2);
    EXPECT_EQ(width_code("4B"), 4);
    EXPECT_EQ(width_code("8B"), 8);
    EXPECT_EQ(width_code("I4"), 0);
    EXPECT_EQ(inner_part("(4B)  "), "4B");
    EXPECT_EQ(inner_part("("), "");
    std::byte item[8]{};
    const float r4 = -2.5F;
    std::memcpy(item, &r4, 4);
    EXPECT_EQ(decode_width(item, 4), -2.5);
    item[0] = std::byte{0xFE};
    item[1] = std::byte{0xFF};
    EXPECT_EQ(decode_width(item, 1), -2);
    EXPECT_EQ(decode_width(item, 2), -2);
}

}  // namespace
