// The text variable table: strings and text arrays stored whole, by element and by
// character positions, the two forms replacing each other, deletion with renumbering, and
// the numeric variable of the same name giving way.
#include "store/text_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "interp/settings.h"
#include "store/numeric_table.h"
#include "store/store_init.h"
#include "store/temp_space.h"
#include "store_test_support.h"

using store_test::output_of;

namespace {

using Texts = std::vector<std::string>;

class TextTable : public store_test::StoreTest {
protected:
    static std::int32_t source(const std::string& text) { return text.empty() ? 0 : store_test::temp_text(text); }
    // The whole string (idxa 0) or element idxa.
    static int put(std::string_view name, int idxa, const std::string& text) {
        return store_test::put_text(name, idxa, text);
    }
    static int put_at(std::string_view name, int idxa, IndexSpec& positions, const std::string& text) {
        return put_text_variable(name, idxa, 1, positions, source(text), static_cast<std::int32_t>(text.size()), "TEST");
    }
    // The string, or the elements of the array. The elements lie within the character
    // array without overlapping, and the characters none of them holds are counted.
    static Texts contents(std::string_view name) {
        const int k = find_text_variable(name);
        EXPECT_GT(k, 0) << name;
        const text_variable_entry& e = text_entry(k);
        const char* chars = e.char_count > 0 ? l1_ptr(e.chars) : "";
        if (e.array_flag == 0) return {std::string(chars, static_cast<std::size_t>(e.char_count))};
        Texts out;
        std::vector<std::pair<std::int32_t, std::int32_t>> held;
        std::int64_t total = 0;
        for (int i = 1; i <= e.element_count; ++i) {
            const std::int32_t start = i4d(std::int64_t{e.starts} + i);
            const std::int32_t length = i4d(std::int64_t{e.lengths} + i);
            EXPECT_TRUE(start >= 0 && length >= 0 && std::int64_t{start} + length <= e.char_count) << name << " " << i;
            if (length > 0) held.emplace_back(start, length);
            total += length;
            out.emplace_back(chars + start, static_cast<std::size_t>(length));
        }
        std::sort(held.begin(), held.end());
        for (std::size_t j = 1; j < held.size(); ++j)
            EXPECT_LE(held[j - 1].first + held[j - 1].second, held[j].first) << name << " elements overlap";
        EXPECT_EQ(total + e.unused_chars, e.char_count) << name;
        return out;
    }

};

TEST_F(TextTable, ElementStoresBuildAndReshapeTextArrays) {
    ASSERT_EQ(put("A", 3, "ab"), 0);
    EXPECT_EQ(contents("A"), (Texts{" ", " ", "ab"}));
    EXPECT_EQ(text_entry(find_text_variable("A")).char_count, 4);

    struct Case {
        int k;
        std::string text;
        Texts expected;
    };
    const Case cases[] = {
        {2, "xy", {"a", "xy", "e"}},          // shorter: in its place
        {2, "wxyz", {"a", "wxyz", "e"}},      // longer: moved to the end
        {2, "bcd", {"a", "bcd", "e"}},        // same length: in place
        {3, "last", {"a", "bcd", "last"}},    // the last element
        {5, "far", {"a", "bcd", "e", " ", "far"}},  // beyond the end: single blanks between
        {1, "", {"", "bcd", "e"}},            // an element may become empty
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_EQ(put("T", 1, "a"), 0);
        ASSERT_EQ(put("T", 2, "bcd"), 0);
        ASSERT_EQ(put("T", 3, "e"), 0);
        ASSERT_EQ(put("T", c.k, c.text), 0);
        EXPECT_EQ(contents("T"), c.expected);
        ASSERT_EQ(delete_text_variable(find_text_variable("T")), 0);
    }
}

TEST_F(TextTable, CharacterPositionsWidenWithBlanksAndNeverShrink) {
    ASSERT_EQ(put("S", 0, "ab"), 0);
    IndexSpec fifth{0, 5, 0, 0};
    ASSERT_EQ(put_at("S", 0, fifth, "cde"), 0);  // one position takes the first character
    EXPECT_EQ(contents("S"), Texts{"ab  c"});
    IndexSpec second{0, 2, 0, 0};
    ASSERT_EQ(put_at("S", 0, second, "Z"), 0);
    EXPECT_EQ(contents("S"), Texts{"aZ  c"});

    // A list longer than the source writes only as many positions as there are characters.
    IndexSpec positions{1, 0, store_test::temp_ints({5, 1, 3}), 3};
    ASSERT_EQ(put_at("S", 0, positions, "XY"), 0);
    EXPECT_EQ(positions.count, 2);
    EXPECT_EQ(contents("S"), Texts{"YZ  X"});

    IndexSpec third{0, 3, 0, 0};
    ASSERT_EQ(put_at("NEW", 0, third, "q"), 0);
    EXPECT_EQ(contents("NEW"), Texts{"  q"});

    ASSERT_EQ(put("T", 1, "a"), 0);
    ASSERT_EQ(put("T", 2, "bcd"), 0);
    ASSERT_EQ(put("T", 3, "e"), 0);
    ASSERT_EQ(put_at("T", 2, fifth, "z"), 0);
    EXPECT_EQ(contents("T"), (Texts{"a", "bcd z", "e"}));
    ASSERT_EQ(put_at("T", 4, second, "w"), 0);
    EXPECT_EQ(contents("T"), (Texts{"a", "bcd z", "e", " w"}));
}

TEST_F(TextTable, PositionsBelowOneAreRefusedAndNothingChanges) {
    ASSERT_EQ(put_variable("N", 0, IndexSpec{}, IndexSpec{}, IndexSpec{}, 0, 1.0, 0, 0, 0, 0, "l", "TEST"), 0);
    ASSERT_EQ(put("S", 0, "abc"), 0);
    IndexSpec zero{0, 0, 0, 0};
    IndexSpec negative_in_list{1, 0, store_test::temp_ints({2, -1}), 2};
    for (IndexSpec* spec : {&zero, &negative_in_list}) {
        for (std::string_view name : {"S", "N"}) {
            int status = 0;
            const std::string out = output_of([&] { status = put_at(name, 0, *spec, "xy"); });
            EXPECT_EQ(status, 1);
            EXPECT_NE(out.find("character index <= 0"), std::string::npos);
        }
    }
    EXPECT_EQ(contents("S"), Texts{"abc"});
    EXPECT_GT(find_numeric_variable("N"), 0);
    EXPECT_EQ(text_variables.tvarnum, 1);
}

TEST_F(TextTable, StringsAndArraysReplaceEachOther) {
    ASSERT_EQ(put("A", 2, "x"), 0);
    ASSERT_EQ(put("B", 0, "keep"), 0);
    ASSERT_EQ(put("A", 0, "now a string"), 0);
    EXPECT_EQ(contents("A"), Texts{"now a string"});
    EXPECT_EQ(text_entry(find_text_variable("A")).array_flag, 0);
    EXPECT_EQ(find_text_variable("B"), 1);  // the replaced variable went to the end
    EXPECT_EQ(find_text_variable("A"), 2);
    ASSERT_EQ(put("B", 1, "now an array"), 0);
    EXPECT_EQ(contents("B"), Texts{"now an array"});
    EXPECT_EQ(text_entry(find_text_variable("B")).array_flag, 1);
    EXPECT_EQ(text_variables.tvarnum, 2);
}

TEST_F(TextTable, EmptyTextsAreStrings) {
    ASSERT_EQ(put("E0", 0, ""), 0);
    EXPECT_EQ(contents("E0"), Texts{""});
    ASSERT_EQ(put("S", 0, "abc"), 0);
    ASSERT_EQ(put("S", 0, ""), 0);
    EXPECT_EQ(contents("S"), Texts{""});
    ASSERT_EQ(put("S", 0, "back"), 0);
    EXPECT_EQ(contents("S"), Texts{"back"});
    ASSERT_EQ(put("ONE", 1, ""), 0);
    EXPECT_EQ(contents("ONE"), Texts{""});
}

TEST_F(TextTable, DeletionRenumbersAndTheTableGrows) {
    for (int i = 0; i < 20; ++i) ASSERT_EQ(put("T" + std::to_string(i), 0, std::string(static_cast<std::size_t>(i + 1), 'x')), 0);
    EXPECT_EQ(text_variables.tvaralc % 512, 0);
    EXPECT_GE(text_variables.tvaralc, 20 * text_variables.tvarlen);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(contents("T" + std::to_string(i))[0].size(), static_cast<std::size_t>(i + 1));
    ASSERT_EQ(delete_text_variable(1), 0);
    EXPECT_EQ(find_text_variable("T0"), 0);
    EXPECT_EQ(find_text_variable("T1"), 1);
    EXPECT_EQ(text_variables.tvarnum, 19);
    EXPECT_EQ(delete_text_variable(0), 0);  // nothing happens
    EXPECT_EQ(delete_text_variable(99), 0);
    EXPECT_EQ(text_variables.tvarnum, 19);
    ASSERT_EQ(delete_text_variable(-1), 0);
    EXPECT_EQ(text_variables.tvarnum, 0);
    ASSERT_EQ(put("AFTER", 0, "ok"), 0);
    EXPECT_EQ(find_text_variable("AFTER"), 1);
}

TEST_F(TextTable, ATextStoreReplacesANumericVariableOfTheSameName) {
    ASSERT_EQ(put("PI", 0, "pie"), 0);
    EXPECT_EQ(find_numeric_variable("PI"), 0);
    EXPECT_EQ(numeric_variables.varnum, 1);
    EXPECT_EQ(numeric_variables.nscal, 1);
    EXPECT_EQ(contents("PI"), Texts{"pie"});
}

// The pool's counts of a variable's arrays are the variable's own: the room kept for growing
// shows in no length.
void expect_pool_counts(std::string_view name) {
    const text_variable_entry& e = text_entry(find_text_variable(name));
    ArrayRoom room;
    if (e.char_count > 0) {
        EXPECT_TRUE(array_room(e.chars, e.char_count, 1, room)) << name;
    }
    if (e.array_flag == 0) return;
    EXPECT_TRUE(array_room(e.starts, e.element_count, 4, room)) << name;
    EXPECT_TRUE(array_room(e.lengths, e.element_count, 4, room)) << name;
}

// Grown an element at a time, with earlier elements made longer, shorter and empty and
// characters placed in them on the way, an array holds exactly what a plain list holds.
TEST_F(TextTable, ArraysGrownElementByElementHoldExactlyTheirElements) {
    Texts model;
    for (int i = 1; i <= 3000; ++i) {
        const std::string text = i % 97 == 0 ? "" : std::to_string(i * 7919 % 1000) + std::string(static_cast<std::size_t>(i % 5), '.');
        ASSERT_EQ(put("G", i, text), 0);
        model.push_back(text);
        if (i % 10 == 0) {
            const std::string longer(static_cast<std::size_t>(i % 37 + 3), 'L');
            ASSERT_EQ(put("G", i / 2, longer), 0);
            model[static_cast<std::size_t>(i / 2 - 1)] = longer;
        }
        if (i % 15 == 0) {
            ASSERT_EQ(put("G", i / 3, "s"), 0);
            model[static_cast<std::size_t>(i / 3 - 1)] = "s";
        }
        if (i % 40 == 0) {
            IndexSpec third{0, 3, 0, 0};
            ASSERT_EQ(put_at("G", i - 1, third, "P"), 0);
            std::string& element = model[static_cast<std::size_t>(i - 2)];
            if (element.size() < 3) element.resize(3, ' ');
            element[2] = 'P';
        }
        if (i % 250 == 0) {
            ASSERT_EQ(contents("G"), model) << i;
            expect_pool_counts("G");
            delete_temp_space();
        }
    }
    ASSERT_EQ(put("G", 3004, "far"), 0);
    model.insert(model.end(), {" ", " ", " ", "far"});
    EXPECT_EQ(contents("G"), model);
    expect_pool_counts("G");
}

// The gaps of a big array filled from the top down, from the bottom up and from both ends,
// some left unset, then elements written again and again: every store leaves exactly the
// elements a plain list holds, and the characters no element holds stay bounded.
TEST_F(TextTable, GapsFilledInAnyOrderHoldExactlyTheirElements) {
    constexpr int n = 3000;
    const auto item = [](int i) { return std::to_string(i * 37 % 1000) + std::string(static_cast<std::size_t>(i % 4), '+'); };
    std::vector<int> down, up, ends;
    for (int i = n - 1; i >= 1; --i) down.push_back(i);
    for (int i = 1; i < n; i += 3) up.push_back(i);  // two in three left unset
    for (int i = 1; i < n - i; ++i) ends.insert(ends.end(), {n - i, i});
    for (const std::vector<int>* order : {&down, &up, &ends}) {
        SCOPED_TRACE(order->size());
        ASSERT_EQ(put("F", n, "top"), 0);
        Texts model(n, " ");
        model.back() = "top";
        for (const int i : *order) {
            ASSERT_EQ(put("F", i, item(i)), 0);
            model[static_cast<std::size_t>(i - 1)] = item(i);
            if (i % 100 == 0) delete_temp_space();
        }
        EXPECT_EQ(contents("F"), model);
        for (int round = 0; round < 2000; ++round) {
            // Any element, or one of the first fifty with long texts that move it again and again.
            const bool spread = round % 2 == 0;
            const int i = spread ? round * 7919 % n + 1 : round % 50 + 1;
            const std::string text(static_cast<std::size_t>(spread ? round % 50 : round * 13 % 400),
                                   static_cast<char>('a' + round % 26));
            ASSERT_EQ(put("F", i, text), 0);
            model[static_cast<std::size_t>(i - 1)] = text;
            if (round % 100 == 0) delete_temp_space();
        }
        EXPECT_EQ(contents("F"), model);
        const text_variable_entry& e = text_entry(find_text_variable("F"));
        EXPECT_LE(e.unused_chars, e.char_count - e.unused_chars + n + 4096);
        expect_pool_counts("F");
        ASSERT_EQ(delete_text_variable(find_text_variable("F")), 0);
        delete_temp_space();
    }
}

// A string grown by appending holds exactly its text, whether the text comes from elsewhere,
// lies in the string's own characters, or was appended in the room beyond them (as the
// evaluator leaves T//...), and a much shorter text gives the big block back.
TEST_F(TextTable, StringsGrownByAppendingHoldExactlyTheirText) {
    std::string model = "s";
    ASSERT_EQ(put("S", 0, model), 0);
    for (int i = 1; i <= 5000; ++i) {
        model += std::to_string(i) + ",";
        ASSERT_EQ(put("S", 0, model), 0);
        if (i % 400 == 0) delete_temp_space();
    }
    EXPECT_EQ(contents("S"), Texts{model});
    expect_pool_counts("S");

    IndexSpec none;
    const auto own_text = [](std::int64_t from) {
        const text_variable_entry& e = text_entry(find_text_variable("S"));
        return std::pair{static_cast<std::int32_t>(e.chars + from), static_cast<std::int32_t>(e.char_count - from)};
    };
    const auto [later, rest] = own_text(7);
    ASSERT_EQ(put_text_variable("S", 0, 0, none, later, rest, "TEST"), 0);
    model.erase(0, 7);
    EXPECT_EQ(contents("S"), Texts{model});

    const text_variable_entry& e = text_entry(find_text_variable("S"));
    ArrayRoom room;
    ASSERT_TRUE(array_room(e.chars, e.char_count, 1, room));
    const std::int32_t where = e.chars;
    const std::string tail = "appended";
    ASSERT_GE(room.from_first, e.char_count + static_cast<std::int64_t>(tail.size()));
    std::memcpy(l1_ptr(e.chars) + e.char_count, tail.data(), tail.size());
    ASSERT_EQ(put_text_variable("S", 0, 0, none, where, e.char_count + static_cast<std::int32_t>(tail.size()), "TEST"), 0);
    model += tail;
    EXPECT_EQ(contents("S"), Texts{model});
    EXPECT_EQ(text_entry(find_text_variable("S")).chars, where);
    expect_pool_counts("S");

    ASSERT_EQ(put("S", 0, "short"), 0);
    EXPECT_EQ(contents("S"), Texts{"short"});
    ASSERT_TRUE(array_room(text_entry(find_text_variable("S")).chars, 5, 1, room));
    EXPECT_LT(room.from_first, 4096);
    ASSERT_EQ(put("S", 0, "short and longer"), 0);
    EXPECT_EQ(contents("S"), Texts{"short and longer"});
}

// An element taken from the array's own characters is read before the array's characters
// move, however the store shifts them.
TEST_F(TextTable, AnElementStoredFromTheArraysOwnCharacters) {
    const Texts start{"one", "two", "three", "four", "five"};
    struct Case {
        int target;
        int from;
        Texts expected;
    };
    const Case cases[] = {
        {2, 5, {"one", "five", "three", "four", "five"}},
        {1, 3, {"three", "two", "three", "four", "five"}},  // longer: moved to the end
        {3, 1, {"one", "two", "one", "four", "five"}},      // shorter
        {7, 4, {"one", "two", "three", "four", "five", " ", "four"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        // Grown element by element: the arrays have room, and the store writes where they lie.
        for (std::size_t i = 0; i < start.size(); ++i) ASSERT_EQ(put("O", static_cast<int>(i) + 1, start[i]), 0);
        const text_variable_entry& e = text_entry(find_text_variable("O"));
        const std::int32_t at = e.chars + i4d(std::int64_t{e.starts} + c.from);
        const std::int32_t length = i4d(std::int64_t{e.lengths} + c.from);
        IndexSpec none;
        ASSERT_EQ(put_text_variable("O", c.target, 0, none, at, length, "TEST"), 0);
        EXPECT_EQ(contents("O"), c.expected);
        expect_pool_counts("O");
        ASSERT_EQ(delete_text_variable(find_text_variable("O")), 0);
    }
}

TEST_F(TextTable, HugeElementNumbersAreRefused) {
    const std::string out = output_of([] { EXPECT_EQ(put("BIG", 2'100'000'000, "a"), 1); });
    EXPECT_NE(out.find("altering dynamic array space in PUT_TEXT_VARIABLE routine"), std::string::npos) << out;
    EXPECT_EQ(find_text_variable("BIG"), 0);
}

}  // namespace
