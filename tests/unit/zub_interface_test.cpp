// Tests of the zub file interface: a hand-built general file read through the getters, files
// written through creators and setters and read back field by field (general and TI), the
// slot rules, and damaged files (cut, overwritten, bit-flipped, extreme lengths) that must
// give -1 or a slot and getters that give 0 or a value.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "zub.h"
#include "zub_test_support.h"

namespace {

using zubtest::Bytes;

// The buffer starts as "unchanged", so a getter that returns 1 without writing shows up as that
// word. A result of 0 becomes "<0>", which keeps a refused field apart from one that is present
// but empty: the round trip expects "" for the lab that was not set and "<0>" for the subtitle.
std::string text_of(int (*getter)(int, char*, std::size_t), int slot) {
    char buf[256] = "unchanged";
    return getter(slot, buf, sizeof buf) ? std::string(buf) : std::string("<0>");
}

// Same scheme as text_of for the numbered items of a group. Items count from 1, so k is passed on
// unchanged.
std::string item_text(int (*getter)(int, int, char*, std::size_t), int slot, int k) {
    char buf[256] = "unchanged";
    return getter(slot, k, buf, sizeof buf) ? std::string(buf) : std::string("<0>");
}

// A refused call and a call that returns 1 without storing both give 0xDEADBEEF. One comparison
// with the expected number therefore checks the return value and the output together.
std::uint32_t item_uint(int (*getter)(int, int, std::uint32_t*), int slot, int k) {
    std::uint32_t v = 0xDEADBEEF;
    return getter(slot, k, &v) ? v : 0xDEADBEEF;
}

// Returns the slot, or -1 when the bytes cannot be opened. The caller has to close the slot,
// because the slot table is shared by all the tests in the process.
int open_bytes(const std::string& name, const Bytes& bytes, std::uint32_t* type) {
    const std::string path = zubtest::temp_path(name);
    zubtest::write_file(path, bytes.b);
    return ZUB_openRead(path.c_str(), type);
}

// The view borrows the container's memory in host byte order. A temporary is acceptable as an
// argument inside one call expression, since it lives until the full expression ends; storing the
// returned span would leave it dangling.
std::span<const std::uint8_t> bytes_of(const auto& container) {
    return {reinterpret_cast<const std::uint8_t*>(container.data()), container.size() * sizeof(container[0])};
}
std::span<std::uint8_t> writable_bytes_of(auto& container) {
    return {reinterpret_cast<std::uint8_t*>(container.data()), container.size() * sizeof(container[0])};
}

// Because the fixture is spelled out by hand, this test checks the decoder without help from the
// library's own writer. The variables type, count and v are reused from call to call, so each
// group of expectations has to stay directly after the call that filled them.
TEST(ZubInterface, HandBuiltGeneralFileReadsThroughTheGetters) {
    std::uint32_t type = 0;
    const int slot = open_bytes("general", zubtest::general_file(), &type);
    ASSERT_GE(slot, 0);
    EXPECT_EQ(type, 0x01010000u);
    std::uint32_t kind = 0, v = 0, count = 0;
    EXPECT_EQ(ZUB_getRunDesc(slot, &kind), 1);
    EXPECT_EQ(kind, ZUB_ID_GEN_RUN_DESC);
    EXPECT_EQ(ZUB_getExptNumber(slot, &v), 1);
    EXPECT_EQ(v, 7u);
    EXPECT_EQ(ZUB_getElapsedSec(slot, &v), 1);
    EXPECT_EQ(v, 1000u);
    EXPECT_EQ(text_of(ZUB_getTitle, slot), "Title");
    EXPECT_EQ(text_of(ZUB_getExperimenter, slot), "Me");
    EXPECT_EQ(text_of(ZUB_getField, slot), "1T");
    // A general run description has no subtitle, so the getter gives 0 here, not an empty string.
    EXPECT_EQ(text_of(ZUB_getSubtitle, slot), "<0>");

    EXPECT_EQ(ZUB_getHists(slot, &type, &count), 1);
    EXPECT_EQ(type, 0x02010002u);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(item_uint(ZUB_getHistNumBins, slot, 1), 4u);
    EXPECT_EQ(item_uint(ZUB_getHistNumEvents, slot, 1), 99u);
    EXPECT_EQ(item_text(ZUB_getHistTitle, slot, 1), "H1");
    std::array<std::uint32_t, 4> bins{};
    EXPECT_EQ(ZUB_getHistData(slot, 1, writable_bytes_of(bins)), 1);
    // The 12 packed bytes are three runs, each with a 16-bit count and a size byte. 1,0,1 then 07
    // is one 1-byte bin, 7; 1,0,2 then 02,01 is one 2-byte bin, 0x102; 2,0,0 is two zero bins with
    // no data bytes.
    EXPECT_EQ(bins, (std::array<std::uint32_t, 4>{7, 0x102, 0, 0}));

    double d = 0;
    EXPECT_EQ(ZUB_getIndVars(slot, &type, &count), 1);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(ZUB_getIndVarLow(slot, 1, &d), 1);
    // In VAX D the first two bytes, 0x80 0x40, form the word 0x4080: exponent 129 with bias 128
    // and a fraction of 0.5, so 0.5 x 2 = 1.0.
    EXPECT_EQ(d, 1.0);
    EXPECT_EQ(ZUB_getIndVarHigh(slot, 1, &d), 1);
    // The word is 0xC120: sign set, exponent 130, fraction 0.625, which gives -(0.625 x 4) = -2.5.
    EXPECT_EQ(d, -2.5);
    EXPECT_EQ(item_text(ZUB_getIndVarUnits, slot, 1), "K");

    EXPECT_EQ(ZUB_getComments(slot, &type, &count), 1);
    // The comment group in the fixture has the type 0x99, and the tests write others with 0x55 and
    // 1. The getter has to find the group and hand its type back without expecting one fixed
    // value.
    EXPECT_EQ(type, 0x99u);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(item_uint(ZUB_getCommentNext, slot, 1), 3u);
    EXPECT_EQ(item_text(ZUB_getCommentBody, slot, 1), "body");
    // The group holds one comment, so number 2 is past its end and is refused.
    EXPECT_EQ(item_text(ZUB_getCommentBody, slot, 2), "<0>");

    // Strings are cut to the caller's buffer.
    char small[4] = "xxx";
    // Four bytes hold three characters and the terminating zero. Cutting still counts as success,
    // so a result of 1 does not prove that the whole string fitted.
    EXPECT_EQ(ZUB_getTitle(slot, small, sizeof small), 1);
    EXPECT_STREQ(small, "Tit");
    EXPECT_EQ(ZUB_closeRead(slot), 1);
}

// Packs to 32 bytes: three 1-byte bins (3+3), 300 (3+2), eleven 1-byte bins including the five
// zeros (3+11) and 70000 (3+4). The round trip checks that length.
const std::vector<std::uint32_t> kPackedBins = {5, 5, 5, 300, 5, 5, 5, 5, 5, 5, 0, 0, 0, 0, 0, 70000};
// Includes 65535, the largest value a 2-byte bin holds, and 0. Stored unpacked at 2 bytes per bin,
// the four bins take 8 bytes.
const std::vector<std::uint16_t> kShortBins = {1, 65535, 300, 0};

// Also supplies a fixture to the damaged-file test. A failed ASSERT leaves just this function, so
// the caller goes on with whatever file is there.
void write_general(const std::string& path) {
    const int slot = ZUB_openWrite(path.c_str(), 0x01010000);
    ASSERT_GE(slot, 0);
    EXPECT_EQ(ZUB_setRunDesc(slot, 0), 1);
    EXPECT_EQ(ZUB_setRunNumber(slot, 42), 1);
    EXPECT_EQ(ZUB_setTimeEnd(slot, 123456), 1);
    EXPECT_EQ(ZUB_setTitle(slot, "run title"), 1);
    EXPECT_EQ(ZUB_setTemperature(slot, "4.2 K"), 1);
    // The subtitle is a field of the TI run description, so a general file refuses it.
    EXPECT_EQ(ZUB_setSubtitle(slot, "nope"), 0);
    EXPECT_EQ(ZUB_setComments(slot, 0x55, 2), 1);
    // Comment 1 is left at its defaults and number 2 is filled, so a setter that counted items
    // from 0 would not pass unnoticed.
    EXPECT_EQ(ZUB_setCommentAuthor(slot, 2, "ann"), 1);
    EXPECT_EQ(ZUB_setCommentTime(slot, 2, 77), 1);
    EXPECT_EQ(ZUB_setHists(slot, ZUB_GRP_HISTS_GEN, 2), 1);
    // The bin count and width go in before the data, because the data call gets bare bytes and
    // needs both to judge the input length and choose the storage. A width of 0 means packed, with
    // the input given as 4-byte bins.
    EXPECT_EQ(ZUB_setHistNumBins(slot, 1, 16), 1);
    EXPECT_EQ(ZUB_setHistBytesPerBin(slot, 1, 0), 1);
    EXPECT_EQ(ZUB_setHistData(slot, 1, bytes_of(kPackedBins)), 1);
    EXPECT_EQ(ZUB_setHistNumBins(slot, 2, 4), 1);
    EXPECT_EQ(ZUB_setHistBytesPerBin(slot, 2, 2), 1);
    EXPECT_EQ(ZUB_setHistData(slot, 2, bytes_of(kShortBins)), 1);
    EXPECT_EQ(ZUB_setHistTitle(slot, 2, "second"), 1);
    EXPECT_EQ(ZUB_setHistT0_Bin(slot, 2, 17), 1);
    EXPECT_EQ(ZUB_setScalers(slot, ZUB_GRP_SCALERS, 2), 1);
    const std::uint32_t counts[2] = {10, 20};
    EXPECT_EQ(ZUB_setScalerCounts(slot, 2, counts), 1);
    EXPECT_EQ(ZUB_setScalerLabel(slot, 1, "clock"), 1);
    EXPECT_EQ(ZUB_setIndVars(slot, ZUB_GRP_IND_VARS_GEN, 1), 1);
    EXPECT_EQ(ZUB_setIndVarMean(slot, 1, 0.1), 1);
    EXPECT_EQ(ZUB_setIndVarName(slot, 1, "T"), 1);
    // Over the 16-bit length: refused, the old string kept.
    EXPECT_EQ(ZUB_setTitle(slot, std::string(65536, 'x').c_str()), 0);
    EXPECT_EQ(ZUB_closeWrite(slot), 1);
}

TEST(ZubInterface, GeneralFileRoundTrip) {
    const std::string path = zubtest::temp_path("roundtrip_general");
    write_general(path);
    std::uint32_t type = 0, v = 0, count = 0;
    const int slot = ZUB_openRead(path.c_str(), &type);
    ASSERT_GE(slot, 0);
    EXPECT_EQ(type, 0x01010000u);
    EXPECT_EQ(ZUB_getRunNumber(slot, &v), 1);
    EXPECT_EQ(v, 42u);
    EXPECT_EQ(ZUB_getTimeEnd(slot, &v), 1);
    EXPECT_EQ(v, 123456u);
    // This also shows that the refused 65536-character title at the end of write_general left the
    // earlier one in place.
    EXPECT_EQ(text_of(ZUB_getTitle, slot), "run title");
    EXPECT_EQ(text_of(ZUB_getTemperature, slot), "4.2 K");
    // The lab was not set, so it is stored as an empty string and still reads with a result of 1.
    EXPECT_EQ(text_of(ZUB_getLab, slot), "");
    EXPECT_EQ(ZUB_getComments(slot, &type, &count), 1);
    EXPECT_EQ(type, 0x55u);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(item_text(ZUB_getCommentAuthor, slot, 2), "ann");
    EXPECT_EQ(item_uint(ZUB_getCommentTime, slot, 2), 77u);
    EXPECT_EQ(ZUB_getHists(slot, &type, &count), 1);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(item_uint(ZUB_getHistNumBytes, slot, 1), 32u);
    std::vector<std::uint32_t> packed(16);
    EXPECT_EQ(ZUB_getHistData(slot, 1, writable_bytes_of(packed)), 1);
    EXPECT_EQ(packed, kPackedBins);
    std::vector<std::uint16_t> shorts(4);
    EXPECT_EQ(ZUB_getHistData(slot, 2, writable_bytes_of(shorts)), 1);
    EXPECT_EQ(shorts, kShortBins);
    EXPECT_EQ(item_uint(ZUB_getHistNumBytes, slot, 2), 8u);
    EXPECT_EQ(item_uint(ZUB_getHistT0_Bin, slot, 2), 17u);
    EXPECT_EQ(item_text(ZUB_getHistTitle, slot, 2), "second");
    // Fifteen 4-byte bins give 60 bytes of room where 16 bins need 64. The call is refused
    // outright; it does not deliver a shortened result as the string getters do.
    std::vector<std::uint32_t> tooFew(15);
    EXPECT_EQ(ZUB_getHistData(slot, 1, writable_bytes_of(tooFew)), 0);
    EXPECT_EQ(ZUB_getScalers(slot, &type, &count), 1);
    EXPECT_EQ(count, 2u);
    std::uint32_t counts[2] = {0, 0};
    EXPECT_EQ(ZUB_getScalerCounts(slot, 2, counts), 1);
    EXPECT_EQ(counts[1], 20u);
    EXPECT_EQ(item_text(ZUB_getScalerLabel, slot, 1), "clock");
    double d = 0;
    EXPECT_EQ(ZUB_getIndVarMean(slot, 1, &d), 1);
    // Exact equality is justified: a VAX D significand has 56 bits and an IEEE double has 53, so a
    // value within the VAX exponent range comes back unchanged.
    EXPECT_EQ(d, 0.1);
    EXPECT_EQ(item_text(ZUB_getIndVarName, slot, 1), "T");
    EXPECT_EQ(text_of(ZUB_getSubtitle, slot), "<0>");
    EXPECT_EQ(ZUB_getIndVarNumData(slot, 1, &v), 0);  // no arrays in this group type

    // The written indexes lead a stream search to the sections.
    ZUB_STREAM f = ZUB_openInput(path.c_str());
    // The path names one section per level: the top group, the histogram group in it, then header
    // number 2. Asking for the second header means the seek has to use an offset other than that
    // of the first member.
    const SEEK_ENTRY toHeader[] = {{ZUB_ID_GRP, 0x01010000}, {ZUB_ID_GRP, ZUB_GRP_HISTS_GEN}, {ZUB_ID_GEN_HIST_HDR, 2}};
    ASSERT_GT(ZUB_fseek(f.get(), toHeader), 0);
    ZUB_CORE* core = ZUB_peekCore(f.get());
    ASSERT_NE(core, nullptr);
    EXPECT_EQ(core->secID, ZUB_ID_GEN_HIST_HDR);
    EXPECT_EQ(core->instanceID, 2u);
    EXPECT_EQ(ZUB_closeRead(slot), 1);
}

// Covers what the general file lacks: the TI run description with its own fields, and independent
// variables that carry arrays of values and times.
TEST(ZubInterface, TiFileRoundTripWithArrays) {
    const std::string path = zubtest::temp_path("roundtrip_ti");
    const std::vector<std::uint32_t> ints = {0, 1, 70000, 300, 300, 0};
    const std::vector<double> doubles = {1.0, -2.5, 1e10};
    const std::vector<float> floats = {0.5f, -3.0f};
    const std::vector<std::uint8_t> raw = {9, 8, 7};
    const std::vector<std::uint32_t> times = {100, 200, 300, 400, 500, 600};
    {
        const int slot = ZUB_openWrite(path.c_str(), ZUB_FILE_KVR_TI);
        ASSERT_GE(slot, 0);
        EXPECT_EQ(ZUB_setRunDesc(slot, 0), 1);
        EXPECT_EQ(ZUB_setSubtitle(slot, "sub"), 1);
        EXPECT_EQ(ZUB_setComment3(slot, "c3"), 1);
        // The reverse of the general case: the TI run description has a subtitle but no
        // temperature.
        EXPECT_EQ(ZUB_setTemperature(slot, "nope"), 0);
        EXPECT_EQ(ZUB_setHists(slot, ZUB_GRP_HISTS_TI, 1), 1);
        EXPECT_EQ(ZUB_setHistNumBins(slot, 1, 0), 1);
        EXPECT_EQ(ZUB_setIndVars(slot, ZUB_GRP_IND_VARS_TI, 4), 1);
        // One row per independent variable. The span borrows from the vectors declared at the top
        // of the test, which have to outlive the writing loop.
        struct Array {
            std::uint32_t type, elemSize, num;
            std::span<const std::uint8_t> data;
            bool timed;
        };
        // The rows are packed integers (element size 0), 8-byte reals, 4-byte reals and single raw
        // bytes. The second has no times, so that the missing time array can be checked after
        // reading.
        const Array arrays[] = {
            {1, 0, 6, bytes_of(ints), true},
            {2, 8, 3, bytes_of(doubles), false},
            {2, 4, 2, bytes_of(floats), true},
            {3, 1, 3, bytes_of(raw), true},
        };
        for (int k = 1; k <= 4; ++k) {
            const Array& a = arrays[k - 1];
            // Type, element size and count come before the array, because the array is handed over
            // as plain bytes that say nothing about their layout.
            EXPECT_EQ(ZUB_setIndVarDataType(slot, k, a.type), 1);
            EXPECT_EQ(ZUB_setIndVarElemSize(slot, k, a.elemSize), 1);
            EXPECT_EQ(ZUB_setIndVarNumData(slot, k, a.num), 1);
            EXPECT_EQ(ZUB_setIndVarData(slot, k, a.data), 1);
            if (a.timed) {
                // The list has six times, and first() trims it to one per element: 6, 2 and 3 for
                // the timed rows.
                EXPECT_EQ(ZUB_setIndVarTimeData(slot, k, std::span(times).first(a.num)), 1);
            }
        }
        EXPECT_EQ(ZUB_closeWrite(slot), 1);
    }
    std::uint32_t type = 0, v = 0, count = 0, kind = 0;
    const int slot = ZUB_openRead(path.c_str(), &type);
    ASSERT_GE(slot, 0);
    EXPECT_EQ(type, ZUB_FILE_KVR_TI);
    EXPECT_EQ(ZUB_getRunDesc(slot, &kind), 1);
    EXPECT_EQ(kind, ZUB_ID_KVR_TI_RUN_DESC);
    EXPECT_EQ(text_of(ZUB_getSubtitle, slot), "sub");
    EXPECT_EQ(text_of(ZUB_getComment3, slot), "c3");
    EXPECT_EQ(text_of(ZUB_getTemperature, slot), "<0>");
    EXPECT_EQ(ZUB_getHists(slot, &type, &count), 1);
    EXPECT_EQ(type, ZUB_GRP_HISTS_TI);
    EXPECT_EQ(ZUB_getIndVars(slot, &type, &count), 1);
    EXPECT_EQ(count, 4u);

    std::vector<std::uint32_t> gotInts(6), gotTimes(6);
    std::vector<double> gotDoubles(3);
    std::vector<float> gotFloats(2);
    std::vector<std::uint8_t> gotRaw(3);
    EXPECT_EQ(ZUB_getIndVarData(slot, 1, writable_bytes_of(gotInts)), 1);
    EXPECT_EQ(gotInts, ints);
    EXPECT_EQ(ZUB_getIndVarTimeData(slot, 1, gotTimes), 1);
    EXPECT_EQ(gotTimes, times);
    EXPECT_EQ(ZUB_getIndVarData(slot, 2, writable_bytes_of(gotDoubles)), 1);
    EXPECT_EQ(gotDoubles, doubles);
    EXPECT_EQ(ZUB_getIndVarHasTime(slot, 2, &v), 1);
    EXPECT_EQ(v, 0u);
    // Having no times is reported as 0, in agreement with the has-time flag of 0 just read. The
    // buffer has room for six times, so its size is not the cause.
    EXPECT_EQ(ZUB_getIndVarTimeData(slot, 2, gotTimes), 0);
    EXPECT_EQ(ZUB_getIndVarData(slot, 3, writable_bytes_of(gotFloats)), 1);
    EXPECT_EQ(gotFloats, floats);
    EXPECT_EQ(ZUB_getIndVarData(slot, 4, writable_bytes_of(gotRaw)), 1);
    EXPECT_EQ(gotRaw, raw);
    EXPECT_EQ(ZUB_getIndVarElemSize(slot, 2, &v), 1);
    EXPECT_EQ(v, 8u);
    EXPECT_EQ(ZUB_closeRead(slot), 1);
}

// Slots run from 0 to 15 and are shared between reading and writing. An open that fails must not
// use one up.
TEST(ZubInterface, SlotRules) {
    const std::string path = zubtest::temp_path("slots");
    zubtest::write_file(path, zubtest::scaler_file(1, 2).b);
    std::uint32_t type = 0, v = 0;
    const std::string missing = zubtest::temp_path("does_not_exist");
    EXPECT_EQ(ZUB_openRead(missing.c_str(), &type), -1);
    std::vector<int> open;
    for (int i = 0; i < ZUB_NUM_SLOTS; ++i) open.push_back(ZUB_openRead(path.c_str(), &type));
    // Getting 0 first and 15 last also depends on the earlier tests in the same process having
    // closed their slots.
    EXPECT_EQ(open.front(), 0);  // the missing file left slot 0 free
    EXPECT_EQ(open.back(), 15);
    EXPECT_EQ(ZUB_openRead(path.c_str(), &type), -1);
    // The table is full of readers, and a writer is refused just as a seventeenth reader is.
    EXPECT_EQ(ZUB_openWrite(zubtest::temp_path("slots_w").c_str(), 1), -1);
    for (int slot : open) EXPECT_EQ(ZUB_closeRead(slot), 1);
    // Slot 0 was closed in the loop above, so closing it again reports 0.
    EXPECT_EQ(ZUB_closeRead(0), 0);
    // These are the values just outside the valid range 0 to 15, one at each end.
    for (int bad : {-1, 16}) {
        char buf[8];
        EXPECT_EQ(ZUB_closeRead(bad), 0);
        EXPECT_EQ(ZUB_closeWrite(bad), 0);
        EXPECT_EQ(ZUB_getRunNumber(bad, &v), 0);
        EXPECT_EQ(ZUB_getTitle(bad, buf, sizeof buf), 0);
        EXPECT_EQ(ZUB_getHistNumBins(bad, 1, &v), 0);
        EXPECT_EQ(ZUB_setHists(bad, 1, 1), 0);
        // The expected result is 1 even for a slot number out of range, so a 1 from this call does
        // not show that a slot is open.
        EXPECT_EQ(ZUB_getHistTimeData(bad, 1, {}), 1);
    }
}

TEST(ZubInterface, StoredDataIsMeasuredAndChecked) {
    const int slot = ZUB_openWrite(zubtest::temp_path("measured").c_str(), 0x01010000);
    ASSERT_GE(slot, 0);
    ASSERT_EQ(ZUB_setHists(slot, ZUB_GRP_HISTS_GEN, 1), 1);
    std::vector<std::uint32_t> awkward;
    // 29 repeats of six values give 174 bins. The widths keep changing, so the run headers cost
    // more than narrow bins save: the packed block is longer than the 696 bytes of plain 4-byte
    // bins.
    for (int i = 0; i < 29; ++i) awkward.insert(awkward.end(), {256, 65536, 1, 1, 256, 65536});
    EXPECT_EQ(ZUB_setHistNumBins(slot, 1, 174), 1);
    EXPECT_EQ(ZUB_setHistBytesPerBin(slot, 1, 0), 1);
    EXPECT_EQ(ZUB_setHistData(slot, 1, bytes_of(awkward)), 1);
    std::uint32_t v = 0;
    // The getters also work on a slot opened for writing, which lets the test inspect the stored
    // block without closing and reopening the file.
    EXPECT_EQ(ZUB_getHistNumBytes(slot, 1, &v), 1);
    EXPECT_EQ(v, 729u);
    std::vector<std::uint32_t> back(174);
    EXPECT_EQ(ZUB_getHistData(slot, 1, writable_bytes_of(back)), 1);
    EXPECT_EQ(back, awkward);
    std::uint64_t held = 0;
    EXPECT_EQ(ZUB_getHistStoredBins(slot, 1, &held), 1);
    EXPECT_EQ(held, 174u);
    // Input shorter than nBins: refused, the stored data kept.
    EXPECT_EQ(ZUB_setHistData(slot, 1, bytes_of(std::vector<std::uint32_t>(173, 1))), 0);
    EXPECT_EQ(ZUB_getHistData(slot, 1, writable_bytes_of(back)), 1);
    EXPECT_EQ(back, awkward);
    // Stored bytes fewer than the bins need.
    std::vector<std::uint32_t> wide(200);
    // Changing the width or the bin count does not convert the stored block. The same 729 bytes
    // are just interpreted differently from here on.
    EXPECT_EQ(ZUB_setHistBytesPerBin(slot, 1, 4), 1);
    EXPECT_EQ(ZUB_setHistNumBins(slot, 1, 200), 1);
    EXPECT_EQ(ZUB_getHistData(slot, 1, writable_bytes_of(wide)), 0);  // 729 bytes, 800 needed
    // This setter stores the bytes as they are, with no packing or check. The header 1,0,1
    // announces one 1-byte bin, but no data byte follows, so no whole run is held.
    EXPECT_EQ(ZUB_setHistpData(slot, 1, {1, 0, 1}), 1);
    EXPECT_EQ(ZUB_setHistBytesPerBin(slot, 1, 0), 1);
    EXPECT_EQ(ZUB_getHistData(slot, 1, writable_bytes_of(wide)), 0);  // a run cut short
    EXPECT_EQ(ZUB_getHistStoredBins(slot, 1, &held), 1);
    EXPECT_EQ(held, 0u);
    EXPECT_EQ(ZUB_setHistpData(slot, 1, {0xFF, 0xFF, 0, 2, 0, 1, 7, 8, 1, 0, 4, 9}), 1);  // 65535 zeros, 2 bins, a cut run
    EXPECT_EQ(ZUB_getHistStoredBins(slot, 1, &held), 1);
    EXPECT_EQ(held, 65537u);
    // The bins the block holds, at most nBins: a run reaching past nBins is cut there; the
    // whole runs before one cut short are delivered.
    std::uint32_t delivered = 0;
    // Unlike the full read, the front read accepts a block that ends in a cut run and reports how
    // many bins it delivered. The first run alone has 65535 zeros, so nBins stops it at 200.
    EXPECT_EQ(ZUB_getHistFrontData(slot, 1, writable_bytes_of(wide), &delivered), 1);  // nBins 200
    EXPECT_EQ(delivered, 200u);
    EXPECT_EQ(ZUB_setHistNumBins(slot, 1, 65540), 1);
    // Filled with 5, a value the block does not deliver, so that written zeros can be told from
    // untouched elements.
    std::vector<std::uint32_t> front(65540, 5);
    EXPECT_EQ(ZUB_getHistFrontData(slot, 1, writable_bytes_of(front), &delivered), 1);
    EXPECT_EQ(delivered, 65537u);
    EXPECT_EQ(std::count(front.begin(), front.begin() + 65535, 0u), 65535);
    EXPECT_EQ(front[65535], 7u);
    EXPECT_EQ(front[65536], 8u);
    EXPECT_EQ(front[65537], 5u);  // nothing written past what was delivered
    // nBins is now 65540, and the limit is the 800-byte buffer. The front read shortens its result
    // to fit, where ZUB_getHistData refuses a buffer that is too small.
    EXPECT_EQ(ZUB_getHistFrontData(slot, 1, writable_bytes_of(wide), &delivered), 1);  // room for 200 only
    EXPECT_EQ(delivered, 200u);
    EXPECT_EQ(ZUB_closeWrite(slot), 1);
}

// On Linux /dev/full opens normally and fails writes with a no-space error, so it tests reporting
// without filling a disk.
TEST(ZubInterface, FailedWritesAreReported) {
    std::FILE* probe = std::fopen("/dev/full", "wb");
    if (!probe) GTEST_SKIP() << "no /dev/full";
    std::fclose(probe);
    const int slot = ZUB_openWrite("/dev/full", 0x01010000);
    ASSERT_GE(slot, 0);
    EXPECT_EQ(ZUB_setComments(slot, 1, 2), 1);
    // Small output can stay in the stdio buffer until the stream is flushed or closed, so closing
    // is where this failure has to be noticed and returned.
    EXPECT_EQ(ZUB_closeWrite(slot), 0);
    EXPECT_EQ(ZUB_closeRead(slot), 0);  // the slot was freed all the same

    ZUB_STREAM full = ZUB_openOutput("/dev/full");
    ASSERT_TRUE(full);
    std::unique_ptr<ZUB_CORE> big = ZUB_new(ZUB_ID_GEN_HIST_DAT, 1);
    // Sets a length of 1 MiB. A tiny section could sit in the stdio buffer with no error showing
    // yet.
    static_cast<ZUB_SEC_GEN_HIST_DAT*>(big.get())->nBytes = 1 << 20;
    EXPECT_EQ(ZUB_write(full.get(), big.get(), ZUB_ONE), 0);
}

// ---- Damaged files ---------------------------------------------------------------------------

// Every getter on items 1..2; the results only have to be 0 or 1.
void exercise(int slot) {
    std::uint32_t v = 0, t = 0, c = 0, counts[2];
    double d = 0;
    char text[80];
    EXPECT_GE(ZUB_getRunDesc(slot, &v), 0);
    // The list is deduced from the function pointers, so the getters in one loop must share a
    // signature. One with other parameters needs its own call.
    for (auto g : {ZUB_getExptNumber, ZUB_getRunNumber, ZUB_getElapsedSec, ZUB_getTimeBegin, ZUB_getTimeEnd})
        EXPECT_LE(g(slot, &v), 1);
    for (auto g : {ZUB_getTitle, ZUB_getLab, ZUB_getTemperature, ZUB_getField, ZUB_getSubtitle, ZUB_getComment3})
        EXPECT_LE(g(slot, text, sizeof text), 1);
    for (auto g : {ZUB_getComments, ZUB_getHists, ZUB_getScalers, ZUB_getIndVars}) EXPECT_LE(g(slot, &t, &c), 1);
    for (int k = 1; k <= 2; ++k) {
        for (auto g : {ZUB_getCommentPrev, ZUB_getHistNumBins, ZUB_getHistBytesPerBin, ZUB_getIndVarNumData,
                       ZUB_getIndVarHasTime})
            EXPECT_LE(g(slot, k, &v), 1);
        for (auto g : {ZUB_getCommentBody, ZUB_getHistTitle, ZUB_getScalerLabel, ZUB_getIndVarName})
            EXPECT_LE(g(slot, k, text, sizeof text), 1);
        EXPECT_LE(ZUB_getScalerCounts(slot, k, counts), 1);
        EXPECT_LE(ZUB_getIndVarLow(slot, k, &d), 1);
        std::vector<std::uint8_t> out(256);
        EXPECT_LE(ZUB_getHistData(slot, k, out), 1);
        EXPECT_LE(ZUB_getIndVarData(slot, k, out), 1);
        std::vector<std::uint32_t> times(16);
        EXPECT_LE(ZUB_getIndVarTimeData(slot, k, times), 1);
    }
}

// Seconds of CPU time used by the whole process, all threads together; 2 s and 500000000 ns give
// 2.5.
double process_cpu() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// The most CPU time one damaged file took, for the record of a run on a busy machine.
double most_cpu = 0.0;

// A damaged file is read within a bound of CPU time (no count taken from it runs a long
// loop): judged by the CPU time, which a busy machine does not stretch as it does the clock,
// and bounded at far more than the most one file took there under the sanitizers (0.07 s).
void read_damaged(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    // Taken before the file is written, so the measured time includes writing, opening, reading
    // and closing it.
    const double start = process_cpu();
    zubtest::write_file(path, bytes);
    std::uint32_t type = 0;
    const int slot = ZUB_openRead(path.c_str(), &type);
    // Refusing the file with -1 is as acceptable as opening it; any other answer must be a valid
    // slot number.
    ASSERT_GE(slot, -1);
    ASSERT_LT(slot, ZUB_NUM_SLOTS);
    if (slot >= 0) {
        exercise(slot);
        // Without this close the sixteen slots would run out, and later files would get -1 without
        // being exercised.
        EXPECT_EQ(ZUB_closeRead(slot), 1);
    }
    const double spent = process_cpu() - start;
    // Recorded before the bound is checked, so the printed maximum includes a file that exceeds
    // it.
    most_cpu = std::max(most_cpu, spent);
    EXPECT_LT(spent, 2.0);
}

// For the 101-byte scaler file this makes 101 cuts, 2 overwrites and 8 bit flips per byte (1010),
// and 4 values for each of its 7 length fields (28): 1139 files in all.
TEST(ZubInterface, DamagedFilesNeverCrash) {
    const std::string written = zubtest::temp_path("fuzz_written");
    write_general(written);
    Bytes writtenFile;
    writtenFile.b = zubtest::read_file(written);
    // The file written by the library is read back as bare bytes, so its list of length fields is
    // empty and the last loop below does nothing for it.
    const Bytes fixtures[] = {zubtest::scaler_file(7, 8), zubtest::general_file(), writtenFile};
    const std::string path = zubtest::temp_path("fuzz");
    for (const Bytes& fixture : fixtures) {
        const std::vector<std::uint8_t>& good = fixture.b;
        for (std::size_t cut = 0; cut < good.size(); ++cut)
            read_damaged(path, std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut)));
        for (std::size_t i = 0; i < good.size(); ++i) {
            std::vector<std::uint8_t> bad = good;
            for (std::uint8_t value : {0x00, 0xFF}) {
                bad[i] = value;
                read_damaged(path, bad);
            }
            for (int bit = 0; bit < 8; ++bit) {
                // Starts again from the good bytes; otherwise the flip would act on the 0xFF left
                // by the overwrites, or on the previous flip.
                bad = good;
                bad[i] ^= static_cast<std::uint8_t>(1 << bit);
                read_damaged(path, bad);
            }
        }
        for (auto [at, width] : fixture.fields) {
            // 11 is one less than the 12-byte core that starts a section, so as a section size it
            // is just too small.
            for (std::uint32_t value : {0u, 11u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
                std::vector<std::uint8_t> bad = good;
                // Writes the value low byte first and keeps as many bytes as the field has. In a
                // 2-byte string length both 0x7FFFFFFF and 0xFFFFFFFF therefore become 0xFFFF.
                for (int j = 0; j < width; ++j) bad[at + static_cast<std::size_t>(j)] = static_cast<std::uint8_t>(value >> (8 * j));
                read_damaged(path, bad);
            }
        }
    }
    std::printf("CPU seconds at most for one damaged file: %.4f\n", most_cpu);
}

}  // namespace
