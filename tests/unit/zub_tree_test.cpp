// Tests of the zub library's section tree: the scaler file example read into its tree and
// written back byte for byte, damaged and unusual files (no end section, short groups,
// unknown sections, trailing bytes), search in memory and in the stream, the sequential
// group writer, and the bin packing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "zub.h"
#include "zub_test_support.h"

namespace {

using zubtest::Bytes;

// The stream starts at the first byte of the file and closes itself when the returned owner goes
// out of scope.
ZUB_STREAM open_bytes(const std::string& name, const Bytes& bytes) {
    const std::string path = zubtest::temp_path(name);
    zubtest::write_file(path, bytes.b);
    return ZUB_openInput(path.c_str());
}

// Null means either that the file did not open or that no section could be read. The stream closes
// on return, while the tree stays with the caller.
std::unique_ptr<ZUB_CORE> read_bytes(const std::string& name, const Bytes& bytes) {
    ZUB_STREAM f = open_bytes(name, bytes);
    return f ? ZUB_readFile(f.get()) : nullptr;
}

// Follows pNext alone, so it counts the siblings at one level; members hanging below a group are
// not included.
std::size_t list_length(const ZUB_CORE* rec) {
    std::size_t n = 0;
    for (; rec; rec = rec->pNext.get()) ++n;
    return n;
}

TEST(ZubTree, ScalerExampleReadsToItsTreeAndWritesBackTheSameBytes) {
    const Bytes file = zubtest::scaler_file(0x01020304, 5);
    // The 101 bytes are two groups of 32 (20 plus one 12-byte index entry), the scaler of 25 and
    // the end section of 12. The scaler's 25 are 12 of core, 8 of counts, 2 of string length and 3
    // characters.
    ASSERT_EQ(file.size(), 101u);
    std::unique_ptr<ZUB_CORE> tree = read_bytes("example", file);
    ZUB_SEC_GRP* top = zub_as_group(tree.get());
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->instanceID, 0x02020000u);
    EXPECT_EQ(top->num, 1u);
    // memSize counts the members and everything nested in them, but not the group's own section:
    // 32 + 25 = 57.
    EXPECT_EQ(top->memSize, 57u);
    EXPECT_EQ(top->pNext, nullptr);  // the end section is not kept
    ZUB_SEC_GRP* scalers = zub_as_group(top->pMem.get());
    ASSERT_NE(scalers, nullptr);
    EXPECT_EQ(scalers->instanceID, 0x02010004u);
    EXPECT_EQ(scalers->pNext, nullptr);
    ASSERT_NE(scalers->pMem, nullptr);
    // The ID has to be established before the cast below, since static_cast does not check the
    // real type of the section.
    ASSERT_EQ(scalers->pMem->secID, ZUB_ID_GEN_SCALER);
    auto* scaler = static_cast<ZUB_SEC_GEN_SCALER*>(scalers->pMem.get());
    EXPECT_EQ(scaler->size, 25u);
    EXPECT_EQ(scaler->counts[0], 0x01020304u);
    EXPECT_EQ(scaler->counts[1], 5u);
    EXPECT_EQ(scaler->label, std::string("abc"));

    const std::string out = zubtest::temp_path("example_out");
    {
        ZUB_STREAM f = ZUB_openOutput(out.c_str());
        ASSERT_TRUE(f);
        // The tree has no end section, yet the output must match all 101 bytes, so the writer has
        // to add those last 12 itself.
        EXPECT_EQ(ZUB_writeFile(f.get(), tree.get()), 1);
    }
    EXPECT_EQ(zubtest::read_file(out), file.b);
}

TEST(ZubTree, DamagedAndUnusualFilesKeepWhatWasRead) {
    const Bytes example = zubtest::scaler_file(1, 2);
    Bytes noEnd;
    // Removes exactly the 12-byte end section.
    noEnd.b.assign(example.b.begin(), example.b.end() - 12);

    // Top group indexing 3 members of which only the scaler group is present.
    Bytes shortGroup;
    // The size is 20 + 3 x 12 = 56 and memSize is 57 + 12 + 12 = 81, which puts the members at
    // offsets 0, 57 and 69.
    shortGroup.core(56, 0x01010003, 0x02020000).u32(3).u32(81);
    shortGroup.u32(0).u32(0x01010003).u32(0x02010004).u32(57).u32(0x01010001).u32(1).u32(69).u32(0x01010001).u32(2);
    // Skipping the example's first 32 bytes drops its top group section. The end section then
    // stands at offset 57, where the index promises the second member.
    shortGroup.b.insert(shortGroup.b.end(), example.b.begin() + 32, example.b.end());

    // Second top member of unknown type, then a plain section that must not be read.
    Bytes unknown;
    // Size 20 + 2 x 12 = 44, with two 12-byte members at offsets 0 and 12.
    unknown.core(44, 0x01010003, 0x01010000).u32(2).u32(24).u32(0).u32(0x01010001).u32(1).u32(12).u32(0x0BAD0001).u32(1);
    unknown.core(12, 0x01010001, 1).core(12, 0x0BAD0001, 1).core(12, 0x01010001, 2).append(zubtest::eof_section());

    // Scaler with three bytes it does not read: the next section starts at its size.
    Bytes trailing;
    // The size 28 is the 25 bytes the scaler uses plus 3 more. A reader that advanced by what it
    // had decoded would look for the next core 3 bytes too early.
    trailing.core(28, 0x01020004, 1).u32(9).u32(8).str("abc").raw({0xEE, 0xEE, 0xEE});
    trailing.core(12, 0x01010001, 5).append(zubtest::eof_section());

    {
        std::unique_ptr<ZUB_CORE> tree = read_bytes("noend", noEnd);
        ZUB_SEC_GRP* top = zub_as_group(tree.get());
        ASSERT_NE(top, nullptr);
        ASSERT_NE(zub_as_group(top->pMem.get()), nullptr);
        EXPECT_EQ(list_length(zub_as_group(top->pMem.get())->pMem.get()), 1u);
    }
    {
        std::unique_ptr<ZUB_CORE> tree = read_bytes("shortgroup", shortGroup);
        ZUB_SEC_GRP* top = zub_as_group(tree.get());
        ASSERT_NE(top, nullptr);
        EXPECT_EQ(list_length(top->pMem.get()), 1u);
        EXPECT_EQ(top->pNext, nullptr);
    }
    {
        std::unique_ptr<ZUB_CORE> tree = read_bytes("unknown", unknown);
        ZUB_SEC_GRP* top = zub_as_group(tree.get());
        ASSERT_NE(top, nullptr);
        EXPECT_EQ(list_length(top->pMem.get()), 1u);
        // Reading ends at the unknown section altogether: the plain section behind it does not
        // turn up as a sibling of the group either.
        EXPECT_EQ(top->pNext, nullptr);
    }
    {
        // An end section in first place is kept and becomes the whole tree, unlike one that
        // follows other sections. The example behind it is not read.
        std::unique_ptr<ZUB_CORE> tree = read_bytes("eoffirst", zubtest::eof_section().append(example));
        ASSERT_NE(tree, nullptr);
        EXPECT_EQ(tree->secID, ZUB_ID_EOF);
        EXPECT_EQ(tree->pNext, nullptr);
    }
    {
        std::unique_ptr<ZUB_CORE> tree = read_bytes("trailing", trailing);
        ASSERT_NE(tree, nullptr);
        auto* scaler = static_cast<ZUB_SEC_GEN_SCALER*>(tree.get());
        EXPECT_EQ(scaler->label, std::string("abc"));
        ASSERT_NE(tree->pNext, nullptr);
        EXPECT_EQ(tree->pNext->secID, ZUB_ID_SEC);
        EXPECT_EQ(tree->pNext->instanceID, 5u);
    }
    // Nothing readable at all.
    EXPECT_EQ(read_bytes("empty", Bytes()), nullptr);
    // A section size includes its 12-byte core, so 11 cannot be valid.
    EXPECT_EQ(read_bytes("tiny", Bytes().core(11, 0x01010001, 1)), nullptr);
}

TEST(ZubTree, DeepNestingAndLongListsStayBounded) {
    // 40 groups each holding the next: reading stops at the depth limit without a crash.
    Bytes deep = Bytes().core(12, 0x01010001, 1);
    // Wraps from the inside out, so the group made last is the outermost. The count of 40 has to
    // stay above ZUB_MAX_GROUP_DEPTH, or the nesting would run out before the limit is reached.
    for (int i = 0; i < 40; ++i) deep = zubtest::group(0x100 + static_cast<std::uint32_t>(i), {deep});
    std::unique_ptr<ZUB_CORE> tree = read_bytes("deep", deep);
    int depth = 0;
    // Descends through the first member at each level and stops where it is missing or not a
    // group.
    for (ZUB_SEC_GRP* g = zub_as_group(tree.get()); g; g = zub_as_group(g->pMem.get())) ++depth;
    EXPECT_EQ(depth, ZUB_MAX_GROUP_DEPTH);

    // A million plain sections: read, freed and encoded without recursion over the list.
    Bytes many;
    many.b.reserve(12'000'000);
    for (std::uint32_t i = 1; i <= 1'000'000; ++i) many.core(12, 0x01010001, i);
    // The assignment also frees the deep tree from above.
    tree = read_bytes("many", many);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(list_length(tree.get()), 1'000'000u);
    BUF buf;
    // ZUB_ALL encodes the whole sibling list: a million sections of 12 bytes.
    EXPECT_EQ(ZUB_encode(&buf, tree.get(), ZUB_ALL), 1);
    EXPECT_EQ(buf.size, 12'000'000u);
    // Ownership passes to the library here. Left to plain nested unique_ptr destructors, a list
    // this long would need a level of calls for each section and could exhaust the stack.
    ZUB_free(std::move(tree));
}

// Searches the same paths in the tree and in the stream. A path has one entry per level, starting
// with the top group.
TEST(ZubTree, SearchAndStreamPositioning) {
    const Bytes file = zubtest::scaler_file(1, 2);
    ZUB_STREAM f = open_bytes("search", file);
    ASSERT_TRUE(f);
    std::unique_ptr<ZUB_CORE> tree = ZUB_readFile(f.get());
    const SEEK_ENTRY top{ZUB_ID_GRP, 0x02020000}, grp{ZUB_ID_GRP, 0x02010004}, scaler{ZUB_ID_GEN_SCALER, 1};
    const SEEK_ENTRY toScaler[] = {top, grp, scaler};
    const SEEK_ENTRY throughScaler[] = {top, grp, scaler, scaler};
    const SEEK_ENTRY endEarly[] = {top, grp, {0, 0}, scaler};
    ZUB_SEC_GRP* scalerGroup = zub_as_group(zub_as_group(tree.get())->pMem.get());
    ASSERT_NE(scalerGroup, nullptr);
    EXPECT_EQ(ZUB_search(tree.get(), toScaler), scalerGroup->pMem.get());
    // The scaler is found, but it is no group and has no members for the fourth entry to match.
    EXPECT_EQ(ZUB_search(tree.get(), throughScaler), nullptr);
    EXPECT_EQ(ZUB_search(tree.get(), std::span<const SEEK_ENTRY>()), nullptr);
    // An entry of {0, 0} ends the path, so the result is the group matched just before it and the
    // scaler entry after it is ignored.
    EXPECT_EQ(ZUB_search(tree.get(), endEarly), scalerGroup);

    // A flat scan visits members too: a group's size covers only its own section.
    std::rewind(f.get());
    ZUB_CORE* found = fseekNext(f.get(), nullptr, ZUB_ID_GEN_SCALER, 1);
    ASSERT_NE(found, nullptr);
    // The sections start at 0, 32, 64 and 89. Stepping by each group's 32 bytes lands on its first
    // member, and the stream is left at the start of the match, not behind the core that was read.
    EXPECT_EQ(std::ftell(f.get()), 64);
    EXPECT_EQ(found->size, 25u);
    // The scan goes forward from the current position, so it has to be rewound before each new
    // search.
    std::rewind(f.get());
    EXPECT_EQ(fseekNext(f.get(), nullptr, ZUB_ID_GEN_SCALER, 2), nullptr);

    std::rewind(f.get());
    EXPECT_EQ(ZUB_fseek(f.get(), toScaler), 64);
    std::rewind(f.get());
    EXPECT_EQ(ZUB_fseek(f.get(), throughScaler), -1);  // past a non-group inside a group
    // Byte 20 is where the index of the top group begins, after 12 bytes of core, 4 of num and 4
    // of memSize.
    EXPECT_EQ(ZUB_fseekFirst(f.get()), 20);
}

TEST(ZubTree, SequentialGroupWriterReservesTheGroupSection) {
    const std::string path = zubtest::temp_path("sequential");
    {
        ZUB_STREAM f = ZUB_openOutput(path.c_str());
        ASSERT_TRUE(f);
        std::unique_ptr<ZUB_CORE> grp = ZUB_new(ZUB_ID_GRP, 0x77);
        auto* g = static_cast<ZUB_SEC_GRP*>(grp.get());
        // The number of members must be known at the start, since it fixes the room kept for the
        // group section: 20 + 3 x 12 = 56 bytes.
        EXPECT_EQ(ZUB_writeGrpStart(f.get(), nullptr, g, 3), 1);
        for (std::uint32_t i = 1; i <= 3; ++i) {
            std::unique_ptr<ZUB_CORE> member = ZUB_new(ZUB_ID_SEC, i);
            // The member is destroyed at the end of each pass, so what the index needs from it has
            // to be recorded during this call.
            EXPECT_EQ(ZUB_writeGrpMem(f.get(), g, member.get()), 1);
        }
        // Only now are all the member sizes known, so the reserved section can get its memSize of
        // 36 and the offsets 0, 12 and 24.
        EXPECT_EQ(ZUB_writeGrpEnd(f.get(), g), 1);
    }
    Bytes expected;
    expected.core(56, 0x01010003, 0x77).u32(3).u32(36);
    for (std::uint32_t i = 0; i < 3; ++i) expected.u32(12 * i).u32(0x01010001).u32(i + 1);
    for (std::uint32_t i = 1; i <= 3; ++i) expected.core(12, 0x01010001, i);
    EXPECT_EQ(zubtest::read_file(path), expected.b);
}

// Sets TZ=UTC for the times the show lines print, and puts the old zone back.
struct UtcZone {
    std::string old;
    // Kept apart from the string because a TZ that was set but empty differs from one that was not
    // set, and the latter has to be removed again.
    bool had;
    UtcZone() : had(std::getenv("TZ") != nullptr) {
        // Copied before setenv runs, which may invalidate the pointer getenv returned.
        if (had) old = std::getenv("TZ");
        setenv("TZ", "UTC", 1);
        tzset();
    }
    ~UtcZone() {
        if (had)
            setenv("TZ", old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
};

TEST(ZubTree, ShowPrintsTheSectionLines) {
    // The comment's time of 0 prints as midnight on 1 January 1970 only in UTC; another zone would
    // shift the expected text.
    UtcZone utc;
    std::unique_ptr<ZUB_CORE> tree = read_bytes("show", zubtest::scaler_file(1, 2));
    testing::internal::CaptureStdout();
    ZUB_show(tree.get(), ZUB_ALL);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "  CORE: size=[32], secID=[0x01010003], instanceID=[0x02020000]\n"
              "  ZUB_SEC_GRP: num=[1], memSize=57\n"
              "  INDEX: offset=[0], secID=[0x01010003], instanceID=[0x02010004]\n\n"
              "  CORE: size=[32], secID=[0x01010003], instanceID=[0x02010004]\n"
              "  ZUB_SEC_GRP: num=[1], memSize=25\n"
              "  INDEX: offset=[0], secID=[0x01020004], instanceID=[0x00000001]\n\n"
              "  CORE: size=[25], secID=[0x01020004], instanceID=[0x00000001]\n"
              "  ZUB_SEC_GEN_SCALER: counts[1]:[2], counts[0]:[1]\n"
              "    label:\"abc\"\n\n");

    std::unique_ptr<ZUB_CORE> comment = ZUB_new(ZUB_ID_CMT, 1);
    static_cast<ZUB_SEC_CMT*>(comment.get())->author = "ann";
    comment->pNext = ZUB_new(ZUB_ID_EOF, 1);
    // Placed after the end section to show that printing stops there: no line for it appears in
    // the expected text. The sizes print as 0 because these sections were neither read nor
    // encoded.
    comment->pNext->pNext = ZUB_new(ZUB_ID_SEC, 1);
    testing::internal::CaptureStdout();
    ZUB_show(comment.get(), ZUB_ALL);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "  CORE: size=[0], secID=[0x01010005], instanceID=[0x00000001]\n"
              "  ZUB_SEC_CMT: \n"
              "    prevReply:[0],  nextReply:[0]\n"
              "    time:[Thu Jan  1 00:00:00 1970]\n"
              "    author:\"ann\"\n\n"
              "  CORE: size=[0], secID=[0x01010004], instanceID=[0x00000001]\n"
              "  ZUB_EOF: \n\n");
}

// ---- Packing --------------------------------------------------------------------------------

std::vector<std::uint8_t> bins4(const std::vector<std::uint32_t>& values) {
    Bytes b;
    for (std::uint32_t v : values) b.u32(v);
    return b.b;
}

// Packs 4-byte bins; the output width 0 selects packing. The vector is cut to the length returned,
// so a failure, which returns 0, appears as an empty vector.
std::vector<std::uint8_t> pack(const std::vector<std::uint32_t>& values, std::size_t room) {
    std::vector<std::uint8_t> in = bins4(values), out(room);
    const std::size_t n = ZUB_pack(static_cast<std::uint32_t>(values.size()), 4, in, 0, out);
    out.resize(n);
    return out;
}

TEST(ZubPack, RunsFollowTheWalk) {
    Bytes expected;
    // A run is a 16-bit count, a size byte and the bins. The zeros after the fives stay in the
    // 1-byte run instead of starting a run of size 0, giving 6 + 5 + 14 + 7 = 32 bytes.
    expected.u16(3).u8(1).raw({5, 5, 5}).u16(1).u8(2).u16(300);
    expected.u16(11).u8(1).raw({5, 5, 5, 5, 5, 5, 0, 0, 0, 0, 0}).u16(1).u8(4).u32(70000);
    EXPECT_EQ(pack({5, 5, 5, 300, 5, 5, 5, 5, 5, 5, 0, 0, 0, 0, 0, 70000}, 200), expected.b);
    EXPECT_EQ(expected.size(), 32u);

    // A lone 1-byte bin among 2-byte bins is absorbed.
    EXPECT_EQ(pack({300, 5, 300}, 50), Bytes().u16(3).u8(2).u16(300).u16(5).u16(300).b);

    // All zeros: one run of size 0; 65536 ones: a full run and a run of one.
    EXPECT_EQ(pack(std::vector<std::uint32_t>(65535, 0), 10), Bytes().u16(65535).u8(0).b);
    // The count has 16 bits, so 65535 bins is the longest run and the last bin needs a header of
    // its own.
    std::vector<std::uint8_t> ones = pack(std::vector<std::uint32_t>(65536, 1), 70000);
    ASSERT_EQ(ones.size(), 3u + 65535 + 3 + 1);
    EXPECT_EQ(ones[0], 0xFF);
    EXPECT_EQ(ones[1], 0xFF);
    EXPECT_EQ(ones[2], 1);
    EXPECT_EQ(std::vector<std::uint8_t>(ones.end() - 4, ones.end()), (std::vector<std::uint8_t>{1, 0, 1, 1}));

    // The 174-bin sequence needs one byte more than 4 per bin plus 32; packing into less room
    // writes nothing past it and reports failure.
    std::vector<std::uint32_t> awkward;
    for (int i = 0; i < 29; ++i) awkward.insert(awkward.end(), {256, 65536, 1, 1, 256, 65536});
    // Seven bytes per bin is the worst case, a 3-byte header and 4 data bytes for each bin, so
    // this room is enough for any input.
    EXPECT_EQ(pack(awkward, 7 * 174).size(), 729u);
    // The room is 696 + 32 = 728 bytes, one short of the 729 needed.
    EXPECT_EQ(pack(awkward, 4 * 174 + 32).size(), 0u);
    bool ok = false;
    const std::vector<std::uint8_t> in = bins4(awkward);
    // Measures without an output buffer and must agree with ZUB_pack. The total fits runs of 5 and
    // 7 bytes at the start, 28 runs of 15 (65536, 256, 65536), 29 pairs of 5 and 5 (1, 1 and then
    // 256) and a final 7: 12 + 420 + 290 + 7 = 729.
    EXPECT_EQ(zub_packed_length(174, 4, in, &ok), 729u);
}

TEST(ZubPack, UnpackAndWidthConversion) {
    const std::vector<std::uint8_t> packed = pack({5, 5, 5, 300, 5, 5, 5, 5, 5, 5, 0, 0, 0, 0, 0, 70000}, 200);
    std::vector<std::uint8_t> out(16 * 4);
    EXPECT_EQ(ZUB_unpack(16, 0, packed, 4, out), 64u);
    EXPECT_EQ(out, bins4({5, 5, 5, 300, 5, 5, 5, 5, 5, 5, 0, 0, 0, 0, 0, 70000}));
    std::vector<std::uint8_t> out2(32);
    // With 2-byte output, bin 3 starts at byte 6 and bin 15 at byte 30, which are the places
    // checked below.
    EXPECT_EQ(ZUB_unpack(16, 0, packed, 2, out2), 32u);
    EXPECT_EQ(out2[6], 0x2C);  // 300 = 0x012C
    EXPECT_EQ(out2[30], 0x70);  // 70000 = 0x11170: low 16 bits 0x1170
    EXPECT_EQ(out2[31], 0x11);

    // Fixed widths: narrower keeps the low bytes, wider zero-extends.
    const std::vector<std::uint8_t> wide = bins4({0x12345678, 0x1FF});
    std::vector<std::uint8_t> narrow(4), one(2), back(8);
    EXPECT_EQ(ZUB_unpack(2, 4, wide, 2, narrow), 4u);
    EXPECT_EQ(narrow, (std::vector<std::uint8_t>{0x78, 0x56, 0xFF, 0x01}));
    EXPECT_EQ(ZUB_unpack(2, 4, wide, 1, one), 2u);
    EXPECT_EQ(one, (std::vector<std::uint8_t>{0x78, 0xFF}));
    EXPECT_EQ(ZUB_unpack(2, 1, one, 4, back), 8u);
    // Widening cannot restore what narrowing dropped: 0x1FF became 0xFF in one byte and stays
    // 0xFF.
    EXPECT_EQ(back, bins4({0x78, 0xFF}));

    // Inconsistent packed input gives 0, and an exact-size output is never overrun.
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::uint32_t num;
    };
    // The valid run sizes here are 0, 1, 2 and 4, so 3 is refused. "Past stored bytes" announces 8
    // data bytes and has 4; "past num bins" brings 3 zeros for 2 bins; "runs missing" brings 1 bin
    // of 2; "header cut" has 2 of the 3 header bytes.
    const Case cases[] = {
        {"count 0", {0, 0, 1, 5}, 1},
        {"size 3", {1, 0, 3, 1, 2, 3}, 1},
        {"past stored bytes", {2, 0, 4, 1, 0, 0, 0}, 2},
        {"past num bins", {3, 0, 0}, 2},
        {"runs missing", {1, 0, 1, 9}, 2},
        {"header cut", {1, 0}, 1},
    };
    for (const Case& c : cases) {
        // Sized to the exact output, so that a memory checker would catch a write of even one byte
        // too many.
        std::vector<std::uint8_t> exact(c.num * 4);
        EXPECT_EQ(ZUB_unpack(c.num, 0, c.bytes, 4, exact), 0u) << c.what;
    }
    std::vector<std::uint8_t> small(3);
    // The input is a valid run of one bin, but 3 bytes cannot take a 4-byte bin.
    EXPECT_EQ(ZUB_unpack(1, 0, std::vector<std::uint8_t>{1, 0, 1, 9}, 4, small), 0u);
    EXPECT_EQ(ZUB_unpack(1, 3, wide, 4, out), 0u);
    // Width 0 stands for packed data on the input side; as an output width it is refused here.
    EXPECT_EQ(ZUB_unpack(1, 0, packed, 0, out), 0u);
}

}  // namespace
