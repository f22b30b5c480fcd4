// Temporary work arrays: the list of the current command's arrays, its 500-array limit,
// early frees and resizes, freeing them all together, and adoption by a new owner.
#include "store/temp_space.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/pool.h"
#include "store_test_support.h"

using store_test::output_of;

namespace {

// Exercises the bookkeeping that sits between callers and the pool: get_temp_space obtains an
// array through chsize and records it in the global orvanda_temp_space, where isave counts the
// entries and iad and nalloc hold their addresses and element counts. Resizes, single frees and
// adoptions must keep that record in step with the pool's own table, so the tests look at both
// sides: the list's fields directly, the pool through chsize's status and messages. The list
// outlives each test, so the fixture empties it before and after.
class TempSpace : public ::testing::Test {
protected:
    // The tests compare isave and slot 0 with absolute values, so one entry left by earlier code
    // would shift them.
    void SetUp() override { delete_temp_space(); }
    void TearDown() override { delete_temp_space(); }
};

TEST_F(TempSpace, ListsUpTo500ArraysAndFreesThemTogether) {
    std::vector<std::int32_t> addresses;
    for (int i = 0; i < max_temp_arrays; ++i) {
        std::int32_t a = 0;
        ASSERT_EQ(get_temp_space(a, 3, 4), 0);
        addresses.push_back(a);
    }
    EXPECT_EQ(orvanda_temp_space.isave, 500);
    std::int32_t extra = -7;
    // The list is full at 500, so request 501 fails with status 1 and leaves both the caller's
    // address and the count as they were.
    const std::string out = output_of([&] { EXPECT_EQ(get_temp_space(extra, 3, 4), 1); });
    EXPECT_NE(out.find("maximum number of concurrent temporary space allocations = 500"), std::string::npos);
    EXPECT_EQ(extra, -7);
    EXPECT_EQ(orvanda_temp_space.isave, 500);
    delete_temp_space();
    EXPECT_EQ(orvanda_temp_space.isave, 0);
    // Every array really went back to the pool.
    std::int32_t probe = addresses[0];
    // An emptied list alone would not prove the arrays were freed; the pool refusing to delete the
    // first address again does.
    const std::string again = output_of([&] { EXPECT_EQ(chsize(probe, 3, 0, 4), 1); });
    EXPECT_NE(again.find("attempt to delete an array that is not in the table"), std::string::npos);
    delete_temp_space();  // an empty list: nothing happens
    EXPECT_EQ(orvanda_temp_space.isave, 0);
}

// The size reaches chsize as old 0 and new 0, so two messages appear, the pool's reason and the
// list's own, and no entry is added.
TEST_F(TempSpace, RefusesAZeroSizeRequestThroughThePool) {
    std::int32_t a = 0;
    const std::string out = output_of([&] { EXPECT_EQ(get_temp_space(a, 0, 8), 1); });
    EXPECT_NE(out.find("OLD=0 and NEW=0"), std::string::npos);
    EXPECT_NE(out.find("allocating dynamic array space"), std::string::npos);
    EXPECT_EQ(orvanda_temp_space.isave, 0);
}

TEST_F(TempSpace, ResizesAndFreesSingleArrays) {
    const std::int32_t first = store_test::temp_reals({1, 2, 3});
    const std::int32_t second = store_test::temp_reals({9});
    std::int32_t grown = first;
    ASSERT_EQ(get_more_space(grown, 3, 6, 8), 0);
    EXPECT_EQ(r8d(grown + 3), 3.0);
    // The resize rewrites the entry in its slot: slot 0 now holds the new address, and nalloc
    // counts elements, 6 here, not the 48 bytes.
    EXPECT_EQ(orvanda_temp_space.iad[0], grown);
    EXPECT_EQ(orvanda_temp_space.nalloc[0], 6);

    std::int32_t unknown = first;  // moved away by the resize
    std::string out = output_of([&] { EXPECT_EQ(get_more_space(unknown, 3, 4, 8), 1); });
    EXPECT_NE(out.find("could not find dynamic array address"), std::string::npos);
    // This refusal is checked by its message and by the count staying at 2.
    out = output_of([&] { delete_one_temp_array(first); });
    EXPECT_NE(out.find("could not find dynamic array address"), std::string::npos);
    EXPECT_EQ(orvanda_temp_space.isave, 2);

    delete_one_temp_array(grown);
    ASSERT_EQ(orvanda_temp_space.isave, 1);
    EXPECT_EQ(orvanda_temp_space.iad[0], second);  // the list closes up

    std::int32_t fresh = 0;
    ASSERT_EQ(get_more_space(fresh, 0, 2, 1), 0);  // old size 0: a new listed array
    EXPECT_EQ(orvanda_temp_space.isave, 2);
}

TEST_F(TempSpace, ReportsAWrongElementSizeOnResize) {
    std::int32_t a = store_test::temp_reals({1, 2});
    const std::string out = output_of([&] { EXPECT_EQ(get_more_space(a, 2, 3, 4), 1); });
    EXPECT_NE(out.find("inconsistent types: old=  8, new=  4"), std::string::npos) << out;
    EXPECT_NE(out.find("allocating dynamic array space"), std::string::npos);
    // The refused resize leaves the array where it was, its second value still readable through
    // the old address.
    EXPECT_EQ(r8d(a + 2), 2.0);
}

TEST_F(TempSpace, AnAdoptedArrayLeavesTheListAndSurvivesTheFree) {
    const std::int32_t a = store_test::temp_reals({4, 5, 6});
    // The mismatches come first because a successful take removes the entry, after which there
    // would be nothing to compare with.
    EXPECT_FALSE(take_temp_array(a, 2, 8));  // only with the exact size
    EXPECT_FALSE(take_temp_array(a, 3, 4));
    ASSERT_TRUE(take_temp_array(a, 3, 8));
    EXPECT_EQ(orvanda_temp_space.isave, 0);
    delete_temp_space();
    // Reading here is valid only because the array is still live in the pool; from now on the pool
    // needs the exact count and size, 3 and 8, to free it.
    EXPECT_EQ(r8d(a + 3), 6.0);
    std::int32_t owned = a;
    ASSERT_EQ(chsize(owned, 3, 0, 8), 0);  // the new owner frees it
}

TEST_F(TempSpace, ARefusedFreeDoesNotKeepTheListFull) {
    const std::int32_t a = store_test::temp_reals({1});
    store_test::temp_reals({2});
    std::int32_t stolen = a;
    // The list still names this address, so delete_temp_space meets a refusal on its first entry;
    // it must report that and still bring isave to 0, or the stale entry would remain for later
    // commands.
    ASSERT_EQ(chsize(stolen, 1, 0, 8), 0);  // freed behind the list's back
    const std::string out = output_of([] { delete_temp_space(); });
    EXPECT_NE(out.find("de-allocating dynamic array space"), std::string::npos);
    EXPECT_EQ(orvanda_temp_space.isave, 0);
}

}  // namespace
