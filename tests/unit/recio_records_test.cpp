// Unformatted record files: framed sequential records (round trip, partial reads, skips,
// append, corrupt frames) and direct-access records.
#include "platform/record_file.h"
#include "platform/recio.h"
#include "recio_test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace {

using recio::Read;

std::vector<std::byte> bytes_of(std::string_view text) {
    std::vector<std::byte> b(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) b[i] = static_cast<std::byte>(text[i]);
    return b;
}

class RecioRecords : public recio_test::FileTest {
protected:
    static int open_old(const std::string& p, recio::Status status = recio::Status::Old) {
        return recio::open_unit(40, p, status, recio::Form::Unformatted);
    }
};

TEST_F(RecioRecords, FramedRecordsRoundTripWithPartialReadsSkipsAndAppend) {
    const std::string f = path("save.dat");
    std::vector<std::byte> typed;
    recio::append_value(typed, std::int32_t{7});
    recio::append_value(typed, 2.5);
    recio::append_value(typed, 2.3f);
    std::vector<std::byte> big(300000);
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::byte>(i * 7);

    ASSERT_EQ(recio::open_unit(40, f, recio::Status::New, recio::Form::Unformatted), 0);
    ASSERT_EQ(recio::write_unformatted(40, {}), 0);
    ASSERT_EQ(recio::write_unformatted(40, bytes_of("abc")), 0);
    ASSERT_EQ(recio::write_unformatted(40, big), 0);
    ASSERT_EQ(recio::write_unformatted(40, typed), 0);
    recio::close_unit(40);
    EXPECT_EQ(contents(f).substr(0, 19), std::string("\0\0\0\0\0\0\0\0\3\0\0\0abc\3\0\0\0", 19));

    ASSERT_EQ(open_old(f), 0);
    std::vector<std::byte> rec(5, std::byte{1});
    EXPECT_EQ(recio::read_unformatted(40, rec), Read::Ok);
    EXPECT_TRUE(rec.empty());
    std::byte head[2];
    EXPECT_EQ(recio::read_unformatted_head(40, head), Read::Ok);
    EXPECT_EQ(head[1], std::byte{'b'});
    EXPECT_EQ(recio::skip_unformatted(40), Read::Ok);
    ASSERT_EQ(recio::read_unformatted(40, rec), Read::Ok);
    std::size_t at = 0;
    std::int32_t i = 0;
    double d = 0;
    float r = 0;
    EXPECT_TRUE(recio::take_value(rec, at, i) && recio::take_value(rec, at, d) && recio::take_value(rec, at, r));
    EXPECT_EQ(i, 7);
    EXPECT_EQ(d, 2.5);
    EXPECT_EQ(r, 2.3f);
    EXPECT_FALSE(recio::take_value(rec, at, i));  // nothing left
    EXPECT_EQ(recio::read_unformatted(40, rec), Read::EndOfFile);
    EXPECT_EQ(recio::skip_unformatted(40), Read::EndOfFile);

    // A record shorter than the part asked for is an error, and reading goes on after it.
    ASSERT_EQ(recio::rewind_unit(40), 0);
    std::byte four[4];
    EXPECT_EQ(recio::read_unformatted_head(40, four), Read::Error);
    EXPECT_EQ(recio::read_unformatted(40, rec), Read::Ok);
    EXPECT_EQ(rec, bytes_of("abc"));
    EXPECT_EQ(recio::read_unformatted(40, rec), Read::Ok);
    EXPECT_EQ(rec, big);
    recio::close_unit(40);

    ASSERT_EQ(open_old(f, recio::Status::Append), 0);
    ASSERT_EQ(recio::write_unformatted(40, bytes_of("tail")), 0);
    recio::close_unit(40);
    ASSERT_EQ(open_old(f), 0);
    int count = 0;
    while (recio::read_unformatted(40, rec) == Read::Ok) ++count;
    EXPECT_EQ(count, 5);
    EXPECT_EQ(rec, std::vector<std::byte>{});  // cleared by the failed read
}

// A prescription may ask for gigabytes of a record; the reader takes only what the record
// holds: a short record is refused with no buffer grown, and reading goes on after it.
TEST_F(RecioRecords, PrefixOfARecordGrowsOnlyWithItsBytes) {
    const std::string f = path("b.dat");
    ASSERT_EQ(recio::open_unit(40, f, recio::Status::New, recio::Form::Unformatted), 0);
    ASSERT_EQ(recio::write_unformatted(40, bytes_of("abcdef")), 0);
    ASSERT_EQ(recio::write_unformatted(40, bytes_of("xyz")), 0);
    recio::close_unit(40);
    ASSERT_EQ(open_old(f, recio::Status::Input), 0);
    std::vector<std::byte> head;
    EXPECT_EQ(recio::read_unformatted_prefix(40, std::size_t{2000000000}, head), Read::Error);
    EXPECT_EQ(head.capacity(), 0u);
    EXPECT_EQ(recio::read_unformatted_prefix(40, 2, head), Read::Ok);
    EXPECT_EQ(head, bytes_of("xy"));
    EXPECT_EQ(recio::read_unformatted_prefix(40, 1, head), Read::EndOfFile);
}

// SAVE's unnamed file: nothing under any name until it is linked, then exactly what was
// written, and never over a file that already has the name.
TEST_F(RecioRecords, UnnamedFileAppearsOnlyWhenLinked) {
    const std::string f = path("s.sav");
    const auto entries = [&] {
        return std::distance(std::filesystem::directory_iterator(dir_), std::filesystem::directory_iterator());
    };
    ASSERT_EQ(recio::open_unit_unnamed(40, f), 0);
    ASSERT_EQ(recio::write_unformatted(40, bytes_of("abc")), 0);
    EXPECT_EQ(entries(), 0);
    recio::close_unit(40);  // a SAVE that stops here leaves nothing
    EXPECT_EQ(entries(), 0);

    ASSERT_EQ(recio::open_unit_unnamed(40, f), 0);
    ASSERT_EQ(recio::write_unformatted(40, bytes_of("abc")), 0);
    ASSERT_EQ(recio::link_unit(40, f), 0);
    recio::close_unit(40);
    EXPECT_EQ(contents(f), std::string("\3\0\0\0abc\3\0\0\0", 11));

    ASSERT_EQ(recio::open_unit_unnamed(40, f), 0);
    ASSERT_EQ(recio::write_unformatted(40, bytes_of("new")), 0);
    EXPECT_EQ(recio::link_unit(40, f), 1);
    EXPECT_EQ(errno, EEXIST);
    recio::close_unit(40);
    EXPECT_EQ(contents(f), std::string("\3\0\0\0abc\3\0\0\0", 11));
    EXPECT_EQ(entries(), 1);
}

TEST_F(RecioRecords, CorruptFramesAreReadErrors) {
    const std::string cases[] = {
        std::string("\3\0", 2),                          // a length cut short
        std::string("\xff\xff\xff\x7f" "abc", 7),        // 2 GiB announced, 3 bytes there
        std::string("\xff\xff\xff\xff" "abc", 7),        // a negative length
        std::string("\1\0\0\0a\2\0\0\0", 9),             // closing length differs
        std::string("\4\0\0\0ab", 6),                    // the record itself cut short
        std::string("\2\0\0\0ab\2\0", 8),                // the closing length cut short
    };
    for (const std::string& raw : cases) {
        const std::string f = path("bad.dat");
        put(f, raw);
        for (int way = 0; way < 3; ++way) {
            ASSERT_EQ(open_old(f), 0);
            std::vector<std::byte> rec;
            std::byte head[1];
            const Read status = way == 0 ? recio::read_unformatted(40, rec)
                                : way == 1 ? recio::skip_unformatted(40)
                                           : recio::read_unformatted_head(40, head);
            EXPECT_EQ(status, Read::Error) << way << " on " << raw.size() << " bytes";
            recio::close_unit(40);
        }
        ASSERT_EQ(open_old(f), 0);
        EXPECT_EQ(recio::sound_record_length(40), -1) << raw.size() << " bytes";
        recio::close_unit(40);
    }
}

// A record is known sound before it is read (so that READ may write it over stored values)
// only in a regular file that holds it whole with equal length words; the look moves nothing.
TEST_F(RecioRecords, SoundRecordLengthIsKnownOnlyForWholeFramesOfRegularFiles) {
    const std::string f = path("s.dat");
    ASSERT_EQ(recio::open_unit(40, f, recio::Status::New, recio::Form::Unformatted), 0);
    ASSERT_EQ(recio::write_unformatted(40, bytes_of("abcdef")), 0);
    ASSERT_EQ(recio::write_unformatted(40, {}), 0);
    ASSERT_EQ(recio::write_unformatted(40, bytes_of("xyz")), 0);
    recio::close_unit(40);
    ASSERT_EQ(open_old(f), 0);
    std::vector<std::byte> rec;
    for (const char* text : {"abcdef", "", "xyz"}) {
        EXPECT_EQ(recio::sound_record_length(40), static_cast<std::int64_t>(std::string_view(text).size()));
        ASSERT_EQ(recio::read_unformatted(40, rec), Read::Ok);
        EXPECT_EQ(rec, bytes_of(text));
    }
    EXPECT_EQ(recio::sound_record_length(40), -1);  // the end of the file
    recio::close_unit(40);

    const std::string fifo = path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int writer = ::open(fifo.c_str(), O_RDWR);  // keeps the open for reading from blocking
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::write(writer, "\3\0\0\0abc\3\0\0\0", 11), 11);
    ASSERT_EQ(recio::open_unit(40, fifo, recio::Status::Input, recio::Form::Unformatted), 0);
    EXPECT_EQ(recio::sound_record_length(40), -1);
    std::byte head[3];
    EXPECT_EQ(recio::read_unformatted_head(40, head), Read::Ok);  // nothing was taken from the pipe
    EXPECT_EQ(head[2], std::byte{'c'});
    recio::close_unit(40);
    ::close(writer);
}

TEST_F(RecioRecords, DirectAccessRecordsOfFixedLength) {
    const std::string f = path("direct.dat");
    ASSERT_EQ(recio::open_unit(19, f, recio::Status::New, recio::Form::Unformatted, recio::Access::Direct, 8), 0);
    std::vector<std::byte> one;
    recio::append_value(one, std::int32_t{1});
    recio::append_value(one, std::int32_t{2});
    std::vector<std::byte> three;
    recio::append_value(three, std::int32_t{5});
    ASSERT_EQ(recio::write_direct(19, 1, one), 0);
    ASSERT_EQ(recio::write_direct(19, 3, three), 0);  // record 2 is left as zeros
    EXPECT_EQ(recio::write_direct(19, 0, one), 1);
    EXPECT_EQ(recio::write_direct(19, 4, std::vector<std::byte>(9)), 1);  // longer than a record
    std::vector<std::byte> rec(8, std::byte{9});
    EXPECT_EQ(recio::read_direct(19, 2, rec), Read::Ok);
    EXPECT_EQ(rec, std::vector<std::byte>(8));
    EXPECT_EQ(recio::read_direct(19, 3, rec), Read::Ok);
    std::size_t at = 0;
    std::int32_t v = 0;
    ASSERT_TRUE(recio::take_value(rec, at, v));
    EXPECT_EQ(v, 5);
    std::vector<std::byte> part(4);
    EXPECT_EQ(recio::read_direct(19, 1, part), Read::Ok);  // the first bytes of a record
    EXPECT_EQ(part, std::vector<std::byte>(one.begin(), one.begin() + 4));
    EXPECT_EQ(recio::read_direct(19, 4, rec), Read::Error);  // past the end of the file
    EXPECT_EQ(recio::read_direct(19, 0, rec), Read::Error);
    std::vector<std::byte> nine(9);
    EXPECT_EQ(recio::read_direct(19, 1, nine), Read::Error);  // longer than a record
    recio::close_unit(19);
    EXPECT_EQ(contents(f).size(), 24u);
}

TEST_F(RecioRecords, EachKindOfTransferNeedsItsKindOfUnit) {
    const std::string f = path("kinds.dat");
    ASSERT_EQ(recio::open_unit(30, f, recio::Status::New, recio::Form::Formatted), 0);
    ASSERT_EQ(recio::open_unit(31, path("u.dat"), recio::Status::New, recio::Form::Unformatted), 0);
    ASSERT_EQ(recio::open_unit(32, path("d.dat"), recio::Status::New, recio::Form::Unformatted, recio::Access::Direct, 4), 0);
    std::vector<std::byte> rec;
    std::string text;
    EXPECT_EQ(recio::write_unformatted(30, bytes_of("x")), 1);
    EXPECT_EQ(recio::read_unformatted(30, rec), Read::Error);
    EXPECT_EQ(recio::write_record(31, "x"), 1);
    EXPECT_EQ(recio::read_record(31, text), Read::Error);
    EXPECT_EQ(recio::write_unformatted(32, bytes_of("x")), 1);
    EXPECT_EQ(recio::write_direct(31, 1, bytes_of("x")), 1);
    EXPECT_EQ(recio::read_direct(33, 1, rec), Read::Error);  // not open
}

}  // namespace
