// The dynamic array space: chsize's creates, resizes and deletes of every element size, its
// refusals and their messages, and arrays large enough to need the whole region.
#include "store/pool.h"
#include "store/pool_region.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "store_test_support.h"

using store_test::output_of;

namespace {

// Writes a recognisable pattern into element k of an array of type bytes at address a.
void put_element(int type, std::int32_t a, std::int64_t k, std::int64_t value) {
    switch (type) {
        case 1: l1d(a + k) = static_cast<char>(value); break;
        case 2: i2d(a + k) = static_cast<std::int16_t>(value); break;
        case 4: i4d(a + k) = static_cast<std::int32_t>(value); break;
        default: r8d(a + k) = static_cast<double>(value); break;
    }
}

std::int64_t get_element(int type, std::int32_t a, std::int64_t k) {
    switch (type) {
        case 1: return l1d(a + k);
        case 2: return i2d(a + k);
        case 4: return i4d(a + k);
        default: return static_cast<std::int64_t>(r8d(a + k));
    }
}

TEST(PoolChsize, CreatesGrowsShrinksAndDeletesEveryElementSize) {
    for (const int type : {1, 2, 4, 8}) {
        SCOPED_TRACE(type);
        std::int32_t a = 0;
        ASSERT_EQ(chsize(a, 0, 3, type), 0);
        EXPECT_GT(a, 0);
        for (int k = 1; k <= 3; ++k) put_element(type, a, k, 10 * k);
        const std::int32_t before = a;
        ASSERT_EQ(chsize(a, 3, 5, type), 0);  // grow: moves, keeps 1 to 3
        EXPECT_NE(a, before);
        for (int k = 1; k <= 3; ++k) EXPECT_EQ(get_element(type, a, k), 10 * k);
        put_element(type, a, 5, 55);
        const std::int32_t same = a;
        EXPECT_EQ(chsize(a, 5, 5, type), 0);  // nothing to do
        EXPECT_EQ(a, same);
        ASSERT_EQ(chsize(a, 5, 2, type), 0);  // shrink keeps the first two
        EXPECT_EQ(get_element(type, a, 1), 10);
        EXPECT_EQ(get_element(type, a, 2), 20);
        const std::int32_t kept = a;
        ASSERT_EQ(chsize(a, 2, 0, type), 0);
        EXPECT_EQ(a, kept);  // a delete leaves the address alone
    }
}

TEST(PoolChsize, RefusesBadRequestsWithTheirMessagesAndChangesNothing) {
    std::int32_t a = 0;
    ASSERT_EQ(chsize(a, 0, 4, 8), 0);
    r8d(a + 1) = 1.5;
    r8d(a + 4) = 4.5;
    struct Case {
        std::int64_t old_count, new_count;
        int type;
        const char* message;
    };
    const Case cases[] = {
        {4, 5, 3, "invalid TYPE"},
        {4, -1, 8, "NEW < 0"},
        {-1, 2, 8, "OLD < 0"},
        {0, 0, 8, "OLD=0 and NEW=0"},
        // The same address named with another element size, or another count.
        {16, 0, 2, "th table entry=  2, specified type=  8, bytes=      32"},
        {3, 5, 8, "th table entry=      24, specified size=      32, type=  8, address="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::int32_t off = a;
        int status = 0;
        std::string out = output_of([&] { status = chsize(off, c.old_count, c.new_count, c.type); });
        EXPECT_EQ(status, 1);
        // A message longer than the screen line is broken at a blank: put the blank back.
        for (std::size_t at = out.find("\n "); at != std::string::npos; at = out.find("\n ", at)) out.replace(at, 2, " ");
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        EXPECT_EQ(off, a);
    }
    EXPECT_EQ(r8d(a + 1), 1.5);
    EXPECT_EQ(r8d(a + 4), 4.5);
    std::int32_t inside = a + 1;  // no array starts there
    std::string out = output_of([&] { EXPECT_EQ(chsize(inside, 3, 0, 8), 1); });
    EXPECT_NE(out.find("attempt to delete an array that is not in the table"), std::string::npos);
    ASSERT_EQ(chsize(a, 4, 0, 8), 0);
    std::int32_t again = a;
    out = output_of([&] { EXPECT_EQ(chsize(again, 4, 0, 8), 1); });
    EXPECT_NE(out.find("attempt to delete an array that is not in the table"), std::string::npos);
}

TEST(PoolChsize, KeepsManyArraysAddressableAndReusesTheLowestFreeEntry) {
    std::vector<std::int32_t> arrays(250);
    for (std::size_t i = 0; i < arrays.size(); ++i) {
        ASSERT_EQ(chsize(arrays[i], 0, 2, 4), 0);
        i4d(arrays[i] + 1) = static_cast<std::int32_t>(i);
        i4d(arrays[i] + 2) = -static_cast<std::int32_t>(i);
    }
    for (std::size_t i = 0; i < arrays.size(); ++i) {
        EXPECT_EQ(i4d(arrays[i] + 1), static_cast<std::int32_t>(i));
        EXPECT_EQ(i4d(arrays[i] + 2), -static_cast<std::int32_t>(i));
    }
    // Free two, make one: it takes the lower freed entry, as a wrong-size resize shows.
    const std::string before = output_of([&] {
        std::int32_t probe = arrays[10];
        EXPECT_EQ(chsize(probe, 3, 0, 4), 1);
    });
    const std::size_t at = before.find("th table entry");
    ASSERT_NE(at, std::string::npos);
    const std::string entry10 = before.substr(at - 6, 6);
    ASSERT_EQ(chsize(arrays[20], 2, 0, 4), 0);
    ASSERT_EQ(chsize(arrays[10], 2, 0, 4), 0);
    std::int32_t fresh = 0;
    ASSERT_EQ(chsize(fresh, 0, 7, 2), 0);
    const std::string after = output_of([&] {
        std::int32_t probe = fresh;
        EXPECT_EQ(chsize(probe, 3, 0, 2), 1);
    });
    EXPECT_NE(after.find(entry10 + "th table entry"), std::string::npos) << entry10 << after;
    ASSERT_EQ(chsize(fresh, 7, 0, 2), 0);
    for (std::size_t i = 0; i < arrays.size(); ++i)
        if (i != 10 && i != 20) {
            ASSERT_EQ(chsize(arrays[i], 2, 0, 4), 0);
        }
}

TEST(PoolChsize, RefusesSizesBeyondTheRegionWithTheAllocationMessage) {
    struct Case {
        std::int64_t count;
        int type;
        const char* nbytes;
    };
    const Case cases[] = {
        {std::int64_t{3} << 30, 1, "NBYTES=3221225472, ADDR=         0"},  // beyond 32-bit byte addresses
        {std::int64_t{1} << 40, 8, "NBYTES=8796093022208, ADDR=         0"},
    };
    for (const Case& c : cases) {
        std::int32_t a = 12345;
        int status = 0;
        const std::string out = output_of([&] { status = chsize(a, 0, c.count, c.type); });
        EXPECT_EQ(status, 1);
        EXPECT_NE(out.find(c.nbytes), std::string::npos) << out;
        EXPECT_EQ(a, 12345);
    }
}

TEST(PoolChsize, EveryElementOfAnArrayHasA32BitViewIndex) {
    for (const int type : {1, 2, 4, 8}) {
        std::int32_t a = 0;
        ASSERT_EQ(chsize(a, 0, 1000, type), 0);
        EXPECT_GT(a, 0);
        EXPECT_LE(std::int64_t{a} + 1000, INT_MAX);
        ASSERT_EQ(chsize(a, 1000, 0, type), 0);
    }
}

TEST(PoolChsize, HoldsAHundredMillionReals) {
    constexpr std::int64_t n = 100'000'000;
    std::int32_t a = 0;
    ASSERT_EQ(chsize(a, 0, n, 8), 0);
    EXPECT_LE(std::int64_t{a} + n, INT_MAX);
    r8d(a + 1) = 1.0;
    r8d(a + n / 2) = 2.0;
    r8d(a + n) = 3.0;
    EXPECT_EQ(r8d(a + 1) + r8d(a + n / 2) + r8d(a + n), 6.0);
    ASSERT_EQ(chsize(a, n, 0, 8), 0);
    // The space comes back: the same size can be had again at once.
    ASSERT_EQ(chsize(a, 0, n, 8), 0);
    ASSERT_EQ(chsize(a, n, 0, 8), 0);
}

TEST(PoolChsize, ReusesFreedBlocksOverMillionsOfSmallArrays) {
    std::vector<std::int32_t> live(1000);
    for (int round = 0; round < 1000; ++round) {
        for (std::size_t i = 0; i < live.size(); ++i)
            ASSERT_EQ(chsize(live[i], 0, static_cast<std::int64_t>(1 + (i + round) % 40), 8), 0);
        for (std::size_t i = 0; i < live.size(); ++i)
            ASSERT_EQ(chsize(live[i], static_cast<std::int64_t>(1 + (i + round) % 40), 0, 8), 0);
    }
}

// Freed small blocks are merged with their neighbours once the lists hold enough of them, so
// their space serves a large array instead of fresh pages: a long session's memory follows
// what is live. A small size without blocks of its own borrows from a larger freed one.
TEST(PoolChsize, FreedSmallBlocksServeOtherSizes) {
    constexpr int count = 20000;  // 80 MB of 4,000-byte arrays, beyond the merge threshold
    std::vector<std::int32_t> small(count);
    for (auto& a : small) ASSERT_EQ(chsize(a, 0, 4000, 1), 0);
    std::int32_t guard = 0;
    ASSERT_EQ(chsize(guard, 0, 16, 1), 0);
    const std::int32_t last = *std::max_element(small.begin(), small.end());
    for (auto& a : small) ASSERT_EQ(chsize(a, 4000, 0, 1), 0);
    std::int32_t large = 0;
    ASSERT_EQ(chsize(large, 0, std::int64_t{32} << 20, 1), 0);
    EXPECT_LE(large, last);  // within the freed space, not above the guard
    ASSERT_EQ(chsize(large, std::int64_t{32} << 20, 0, 1), 0);

    std::int32_t wide = 0;
    ASSERT_EQ(chsize(wide, 0, 4000, 1), 0);
    std::int32_t narrow = 0;
    ASSERT_EQ(chsize(narrow, 0, 4000, 1), 0);
    ASSERT_EQ(chsize(wide, 4000, 0, 1), 0);
    std::int32_t reused = 0;
    ASSERT_EQ(chsize(reused, 0, 24, 1), 0);  // no freed block of its own size is left
    EXPECT_EQ(reused, wide);
    for (std::int32_t* a : {&narrow, &reused, &guard}) {
        const std::int64_t n = a == &narrow ? 4000 : a == &reused ? 24 : 16;
        ASSERT_EQ(chsize(*a, n, 0, 1), 0);
    }
}

// chsize_zeros leaves fresh pages unwritten: every block it hands out must still read as
// zeros, the reused ones (small lists, the coalesced store, a lowered top) as well.
TEST(PoolChsize, ZeroedArraysAreZerosWhetherFreshOrReused) {
    for (const std::int64_t n : {std::int64_t{3}, std::int64_t{5000}, std::int64_t{3} << 20}) {
        SCOPED_TRACE(n);
        std::int32_t dirty = 0;
        ASSERT_EQ(chsize(dirty, 0, n, 8), 0);
        std::fill(r8_ptr(dirty), r8_ptr(dirty) + n, 7.0);
        ASSERT_EQ(chsize(dirty, n, 0, 8), 0);
        std::int32_t reused = 0;
        ASSERT_EQ(chsize_zeros(reused, n, 8), 0);
        std::int32_t fresh = 0;
        ASSERT_EQ(chsize_zeros(fresh, n, 8), 0);
        for (const std::int32_t a : {reused, fresh}) {
            EXPECT_TRUE(std::all_of(r8_ptr(a), r8_ptr(a) + n, [](double v) { return v == 0.0; }));
            std::fill(r8_ptr(a), r8_ptr(a) + n, 9.0);
        }
        ASSERT_EQ(chsize(fresh, n, 0, 8), 0);
        ASSERT_EQ(chsize(reused, n, 0, 8), 0);
    }
    std::int32_t a = 0;
    EXPECT_NE(output_of([&] { EXPECT_EQ(chsize_zeros(a, 0, 8), 1); }), "");
}

// An array made with room is laid out anew within its block: lengthened into the room after
// it, moved on and back into the room in front; the pool finds it at its new address, with the
// shape its owner recorded, and refuses a layout that would leave the block. The room is zeros,
// in fresh and in reused space. A resize copies the array from where it lies; a delete gives
// the whole block back. Room that cannot be had gives an array of its own size, without a
// message.
TEST(PoolChsize, ArraysWithRoomAreLaidOutAnewWithinTheirBlock) {
    for (const std::int64_t n : {std::int64_t{3}, std::int64_t{5000}, std::int64_t{3} << 20}) {
        SCOPED_TRACE(n);
        std::int32_t dirty = 0;
        ASSERT_EQ(chsize(dirty, 0, 3 * n, 8), 0);
        std::fill(r8_ptr(dirty), r8_ptr(dirty) + 3 * n, 7.0);
        ASSERT_EQ(chsize(dirty, 3 * n, 0, 8), 0);
        std::int32_t a = 0;
        ASSERT_EQ(chsize_zeros_with_room(a, n, 3 * n, 8), 0);
        ArrayRoom room;
        ASSERT_TRUE(array_room(a, n, 8, room));
        EXPECT_EQ(room.before, 0);
        ASSERT_GE(room.from_first, 3 * n);
        EXPECT_EQ(room.shape.lead, 0);
        const std::int32_t at = a;
        double* const p = r8_ptr(a);
        EXPECT_TRUE(std::all_of(p, p + 3 * n, [](double v) { return v == 0.0; }));
        std::iota(p, p + n, 1.0);
        ASSERT_TRUE(place_in_block(a, n, 2 * n, 0, 2 * n, {0, 1}, 8));
        EXPECT_EQ(a, at);
        ASSERT_TRUE(place_in_block(a, 2 * n, n, n, n, {5, 2}, 8));
        EXPECT_EQ(a, at + n);
        ASSERT_TRUE(array_room(a, n, 8, room));
        EXPECT_EQ(room.before, n);
        EXPECT_EQ(room.shape.lead, 5);
        EXPECT_EQ(room.shape.grows, 2);
        EXPECT_FALSE(array_room(at, 2 * n, 8, room));  // no array starts there now
        EXPECT_FALSE(place_in_block(a, n, n, -n - 1, n, {}, 8));                // before the block
        EXPECT_FALSE(place_in_block(a, n, n, 0, room.from_first + 1, {}, 8));   // past its end
        EXPECT_FALSE(place_in_block(a, n + 1, n, 0, n, {}, 8));                 // not its size
        std::fill(p + n, p + 2 * n, 4.0);
        zero_elements(a, -n, n, 8);  // the room in front, from the array's first element
        EXPECT_TRUE(std::all_of(p, p + n, [](double v) { return v == 0.0; }));
        ASSERT_EQ(chsize(a, n, n + 1, 8), 0);
        for (std::int64_t k = 0; k < n; ++k) ASSERT_EQ(r8_ptr(a)[k], 4.0) << k;
        ASSERT_EQ(chsize(a, n + 1, 0, 8), 0);
        std::int32_t b = 0;
        ASSERT_EQ(chsize_zeros_with_room(b, n, 3 * n, 8), 0);
        ASSERT_TRUE(place_in_block(b, n, n, 2 * n, n, {}, 8));
        ASSERT_EQ(chsize(b, n, 0, 8), 0);  // the whole block goes back
    }
    std::int32_t b = 0;
    EXPECT_EQ(output_of([&] { EXPECT_EQ(chsize_zeros_with_room(b, 10, std::int64_t{1} << 40, 8), 0); }), "");
    ArrayRoom room;
    ASSERT_TRUE(array_room(b, 10, 8, room));
    EXPECT_EQ(room.from_first, 10);
    EXPECT_FALSE(place_in_block(b, 10, 11, 0, 11, {}, 8));
    ASSERT_EQ(chsize(b, 10, 0, 8), 0);
}

// Zeroing a range gives its whole pages back to the system and writes the partial pages at
// its ends: the bytes beside it, on those pages, keep their values.
TEST(PoolRegion, ZeroingARangeLeavesTheBytesBesideItAlone) {
    constexpr std::int64_t n = std::int64_t{3} << 20;
    std::int32_t block = 0;
    ASSERT_EQ(chsize(block, 0, n, 1), 0);
    struct Case { std::int64_t from, count; };
    const Case cases[] = {{100, (std::int64_t{1} << 20) + 777}, {4096, 65536}, {4095, 65538}, {10, 5000}, {0, n}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        char* const p = l1_ptr(block);
        std::fill_n(p, n, 'X');
        pool_region::zero(std::int64_t{block} + c.from, c.count);
        EXPECT_TRUE(std::all_of(p, p + c.from, [](char v) { return v == 'X'; }));
        EXPECT_TRUE(std::all_of(p + c.from, p + c.from + c.count, [](char v) { return v == 0; }));
        EXPECT_TRUE(std::all_of(p + c.from + c.count, p + n, [](char v) { return v == 'X'; }));
    }
    ASSERT_EQ(chsize(block, n, 0, 1), 0);
}

}  // namespace

TEST(PoolChsize, ShrinksInPlaceOnlyWhereTheRestIsABlockOfItsOwn) {
    struct Case { std::int64_t from, to; bool in_place; };
    const Case cases[] = {
        {128, 65, true},         // small blocks: the rest is a whole granule
        {4096, 1000, true},      // pages kept, pages given back
        {1024, 1000, true},      // the same block: nothing to give back
        {600, 400, false},       // a page block would leave a small rest
        {100, 0, false},         {100, 101, false},
    };
    for (const Case& c : cases) {
        std::int32_t a = 0;
        ASSERT_EQ(chsize(a, 0, c.from, 8), 0);
        for (std::int64_t k = 0; k < c.from; ++k) r8_ptr(a)[k] = static_cast<double>(k);
        const std::int32_t before = a;
        EXPECT_EQ(shrink_in_place(a, c.from, c.to, 8), c.in_place) << c.from << " -> " << c.to;
        EXPECT_EQ(a, before);
        const std::int64_t now = c.in_place ? c.to : c.from;
        for (std::int64_t k = 0; k < now; ++k) ASSERT_EQ(r8_ptr(a)[k], static_cast<double>(k));
        // The table knows the new size: a delete with it is accepted, with the old one it was not.
        EXPECT_EQ(chsize(a, now, 0, 8), 0) << c.from << " -> " << c.to;
    }
    EXPECT_FALSE(shrink_in_place(12345, 10, 5, 8));  // no such array
}
