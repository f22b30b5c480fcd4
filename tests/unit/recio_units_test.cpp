// The unit table and formatted sequential records: open statuses, inquiry, find_unit,
// records cut to a length, end of file and the file being cut at a rewrite.
#include "platform/recio.h"
#include "recio_test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

class RecioUnits : public recio_test::FileTest {};

TEST_F(RecioUnits, StatusesDecideWhetherAnOpenSucceeds) {
    using recio::Form;
    using recio::Status;
    const std::string f = path("a.dat");
    EXPECT_EQ(recio::open_unit(30, f, Status::Old, Form::Formatted), 1);  // missing
    EXPECT_EQ(recio::open_unit(30, f, Status::New, Form::Formatted), 0);
    EXPECT_EQ(recio::open_unit(30, f, Status::Unknown, Form::Formatted), 1);  // unit taken
    EXPECT_EQ(recio::open_unit(31, f, Status::Unknown, Form::Formatted), 1);  // file on unit 30
    recio::close_unit(30);
    EXPECT_EQ(recio::open_unit(30, f, Status::New, Form::Formatted), 1);  // now exists
    EXPECT_EQ(recio::open_unit(30, f + "   ", Status::Old, Form::Formatted), 0);  // trailing blanks
    recio::close_unit(30);
    EXPECT_EQ(recio::open_unit(30, dir_.string(), Status::Old, Form::Formatted), 1);  // a directory
    EXPECT_EQ(recio::open_unit(30, "", Status::Unknown, Form::Formatted), 1);
    for (int bad : {0, 3, 4, 8, 29, 100, -1}) {
        EXPECT_EQ(recio::open_unit(bad, f, Status::Old, Form::Formatted), 1) << bad;
    }
    EXPECT_EQ(recio::open_unit(30, f, Status::Old, Form::Unformatted, recio::Access::Direct, 0), 1);
    EXPECT_EQ(recio::open_unit(5, f, Status::Old, Form::Formatted), 1);  // standard input is connected
}

// An input unit reads only: a FIFO is read to the end its writer gives it (opened for
// writing too, the reader would be a writer itself and never see the end).
TEST_F(RecioUnits, InputUnitsReadOnlyAndReadAFifoToItsEnd) {
    const std::string f = path("a.dat");
    put(f, "x\n");
    ASSERT_EQ(recio::open_unit(30, f, recio::Status::Input, recio::Form::Formatted), 0);
    EXPECT_EQ(recio::write_record(30, "y"), 1);
    recio::close_unit(30);
    EXPECT_EQ(contents(f), "x\n");
    EXPECT_EQ(recio::open_unit(30, path("none"), recio::Status::Input, recio::Form::Formatted), 1);

    const std::string fifo = path("ff");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::thread writer([&] { std::ofstream(fifo) << "1 2\n"; });
    ASSERT_EQ(recio::open_unit(30, fifo, recio::Status::Input, recio::Form::Formatted), 0);
    std::string record;
    EXPECT_EQ(recio::read_record(30, record), recio::Read::Ok);
    EXPECT_EQ(record, "1 2");
    writer.join();
    EXPECT_EQ(recio::read_record(30, record), recio::Read::EndOfFile);
}

TEST_F(RecioUnits, InquiryAndFindUnit) {
    const std::string f = path("b.dat");
    EXPECT_TRUE(recio::unit_is_open(5));
    EXPECT_TRUE(recio::unit_is_open(6));
    EXPECT_FALSE(recio::file_exists(f));
    EXPECT_EQ(recio::find_unit(), 30);
    ASSERT_EQ(recio::open_unit(30, f, recio::Status::New, recio::Form::Formatted), 0);
    EXPECT_TRUE(recio::file_exists(f));
    EXPECT_EQ(recio::unit_of_file(f), 30);
    EXPECT_EQ(recio::unit_of_file(dir_.string() + "/./b.dat"), 30);  // same file, other name
    EXPECT_EQ(recio::unit_of_file(path("other")), -1);
    EXPECT_EQ(recio::unit_file_name(30), f);
    EXPECT_EQ(recio::find_unit(), 31);
    for (int unit = 31; unit <= 99; ++unit) {
        ASSERT_EQ(recio::open_unit(unit, "", recio::Status::Scratch, recio::Form::Formatted), 0);
    }
    EXPECT_EQ(recio::find_unit(), -1);
    recio::close_unit(77);
    EXPECT_EQ(recio::find_unit(), 77);
    recio::close_unit(5);  // never closes standard input
    EXPECT_TRUE(recio::unit_is_open(5));
}

TEST_F(RecioUnits, RecordsAreCutEndOfFileToldApartAndCarriageReturnsDropped) {
    const std::string f = path("c.txt");
    put(f, "first line\nsecond\r\n\nlast without newline");
    ASSERT_EQ(recio::open_unit(40, f, recio::Status::Old, recio::Form::Formatted), 0);
    std::string rec;
    EXPECT_EQ(recio::read_record(40, rec, 5), recio::Read::Ok);
    EXPECT_EQ(rec, "first");
    EXPECT_EQ(recio::read_record(40, rec), recio::Read::Ok);
    EXPECT_EQ(rec, "second");
    EXPECT_EQ(recio::read_record(40, rec), recio::Read::Ok);
    EXPECT_EQ(rec, "");
    EXPECT_EQ(recio::read_record(40, rec), recio::Read::Ok);
    EXPECT_EQ(rec, "last without newline");
    EXPECT_EQ(recio::read_record(40, rec), recio::Read::EndOfFile);
    EXPECT_EQ(recio::read_record(40, rec), recio::Read::EndOfFile);
    EXPECT_EQ(recio::read_record(41, rec), recio::Read::Error);  // not open
    ASSERT_EQ(recio::rewind_unit(40), 0);
    EXPECT_EQ(recio::read_record(40, rec), recio::Read::Ok);
    EXPECT_EQ(rec, "first line");
}

// Whether the next record waits in the buffer whole: a command-line reader shows its prompt
// first only when the read would wait for input.
TEST_F(RecioUnits, ARecordIsBufferedOnlyWhenItsLineEndIsThere) {
    const std::string f = path("b.txt");
    put(f, "one\ntwo\nlast without newline");
    ASSERT_EQ(recio::open_unit(40, f, recio::Status::Old, recio::Form::Formatted), 0);
    std::string rec;
    EXPECT_FALSE(recio::record_buffered(40));  // nothing read ahead yet
    ASSERT_EQ(recio::read_record_unflushed(40, rec), recio::Read::Ok);
    EXPECT_EQ(rec, "one");
    EXPECT_TRUE(recio::record_buffered(40));
    ASSERT_EQ(recio::read_record_unflushed(40, rec), recio::Read::Ok);
    EXPECT_FALSE(recio::record_buffered(40));  // only part of the last line
    ASSERT_EQ(recio::read_record_unflushed(40, rec), recio::Read::Ok);
    EXPECT_EQ(rec, "last without newline");
    EXPECT_FALSE(recio::record_buffered(40));
    EXPECT_FALSE(recio::record_buffered(41));  // not open
}

TEST_F(RecioUnits, AWriteEndsTheFileAndAppendKeepsWhatIsThere) {
    const std::string f = path("d.txt");
    put(f, "one\ntwo\nthree\n");
    ASSERT_EQ(recio::open_unit(30, f, recio::Status::Old, recio::Form::Formatted), 0);
    std::string rec;
    ASSERT_EQ(recio::read_record(30, rec), recio::Read::Ok);
    ASSERT_EQ(recio::write_no_advance(30, "T"), 0);
    ASSERT_EQ(recio::write_record(30, "WO"), 0);  // goes on in the same record
    ASSERT_EQ(recio::write_list_text(30, "2b"), 0);
    recio::close_unit(30);
    EXPECT_EQ(contents(f), "one\nTWO\n 2b\n");

    ASSERT_EQ(recio::open_unit(30, f, recio::Status::Append, recio::Form::Formatted), 0);
    ASSERT_EQ(recio::write_record(30, "four"), 0);
    ASSERT_EQ(recio::rewind_unit(30), 0);
    ASSERT_EQ(recio::read_record(30, rec), recio::Read::Ok);
    EXPECT_EQ(rec, "one");
    recio::close_unit(30);
    EXPECT_EQ(contents(f), "one\nTWO\n 2b\nfour\n");

    // Unknown on an existing file starts at its beginning: writing replaces the old records.
    ASSERT_EQ(recio::open_unit(30, f, recio::Status::Unknown, recio::Form::Formatted), 0);
    ASSERT_EQ(recio::write_record(30, "new"), 0);
    recio::close_unit(30);
    EXPECT_EQ(contents(f), "new\n");
}

// Records past the stream buffer go over byte for byte from the read position on; a full
// disk is seen by the records written after the buffer fills and by the block copy.
TEST_F(RecioUnits, BufferedRecordsAndTheBlockCopyKeepBytesAndReportFullDisks) {
    const std::string f = path("many.txt");
    ASSERT_EQ(recio::open_unit(30, f, recio::Status::New, recio::Form::Formatted), 0);
    std::string expected;
    for (int i = 0; i < 20000; ++i) {
        const std::string record = std::to_string(i * 7) + " " + std::to_string(i) + (i % 2 == 0 ? " l" : "");
        ASSERT_EQ(recio::write_record(30, record), 0);
        expected += record + "\n";
    }
    ASSERT_EQ(recio::rewind_unit(30), 0);
    std::string rec;
    ASSERT_EQ(recio::read_record(30, rec), recio::Read::Ok);
    const std::string g = path("copy.txt");
    ASSERT_EQ(recio::open_unit(31, g, recio::Status::New, recio::Form::Formatted), 0);
    ASSERT_EQ(recio::write_record(31, "head"), 0);
    EXPECT_EQ(recio::copy_rest(30, 31), recio::Copy::Ok);
    recio::close_unit(31);
    EXPECT_EQ(contents(g), "head\n" + expected.substr(rec.size() + 1));
    EXPECT_EQ(contents(f), expected);

    ASSERT_EQ(recio::open_unit(31, "/dev/full", recio::Status::Old, recio::Form::Formatted), 0);
    ASSERT_EQ(recio::rewind_unit(30), 0);
    EXPECT_EQ(recio::copy_rest(30, 31), recio::Copy::WriteError);
    int failed = 0;
    for (int i = 0; i < 20000 && failed == 0; ++i) failed = recio::write_record(31, "a record of some length");
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(recio::copy_rest(32, 31), recio::Copy::ReadError);  // not open
    EXPECT_EQ(recio::copy_rest(30, 32), recio::Copy::WriteError);
}

// The interrupt flag ends a copy between its pieces; the file copied from, wound to its end
// again, takes further records after its last one and loses nothing.
TEST_F(RecioUnits, AnInterruptedCopyStopsAndTheFileGoesOnWhole) {
    const std::string f = path("work.txt");
    ASSERT_EQ(recio::open_unit(30, f, recio::Status::New, recio::Form::Formatted), 0);
    std::string expected;
    for (int i = 0; i < 5000; ++i) {
        ASSERT_EQ(recio::write_record(30, std::to_string(i)), 0);
        expected += std::to_string(i) + "\n";
    }
    volatile std::sig_atomic_t flag = 1;
    recio::set_interrupt_flag(&flag);
    for (const char* target : {"copy.txt", "/dev/null"}) {
        ASSERT_EQ(recio::rewind_unit(30), 0);
        const std::string g = target[0] == '/' ? std::string(target) : path(target);
        ASSERT_EQ(recio::open_unit(31, g, recio::Status::Unknown, recio::Form::Formatted), 0);
        EXPECT_EQ(recio::copy_rest(30, 31), recio::Copy::Interrupted) << target;
        recio::close_unit(31);
        ASSERT_EQ(recio::wind_to_end(30), 0);
        ASSERT_EQ(recio::write_record(30, "more"), 0);
        expected += "more\n";
    }
    recio::set_interrupt_flag(nullptr);
    recio::close_unit(30);
    EXPECT_EQ(contents(f), expected);
}

// Records handed over in blocks go out in order among the buffered ones: a big series past
// the unit's buffer (more blocks than one system call takes), a small one through it. The
// unit's position stays right for the block copy that reads the file back.
TEST_F(RecioUnits, BlocksOfRecordsLandInOrderAmongBufferedOnes) {
    const std::string f = path("blocks.txt");
    ASSERT_EQ(recio::open_unit(30, f, recio::Status::New, recio::Form::Formatted), 0);
    std::string expected;
    ASSERT_EQ(recio::write_record(30, "first"), 0);
    expected += "first\n";
    std::vector<std::string> big;
    for (int i = 0; i < 3000; ++i) big.push_back(std::string(static_cast<std::size_t>(i % 97), 'a' + i % 26) + std::to_string(i) + "\n");
    big[17].clear();
    std::vector<std::string_view> views(big.begin(), big.end());
    ASSERT_EQ(recio::write_ended_records(30, views), 0);
    for (const std::string& b : big) expected += b;
    const std::size_t big_bytes = expected.size() - 6;
    ASSERT_EQ(recio::write_record(30, "middle"), 0);
    expected += "middle\n";
    const std::vector<std::string_view> small{"1 2 l\n", "3 4 l\n"};
    ASSERT_EQ(recio::write_ended_records(30, small), 0);
    expected += "1 2 l\n3 4 l\n";
    ASSERT_EQ(recio::write_record(30, "last"), 0);
    expected += "last\n";
    ASSERT_EQ(recio::rewind_unit(30), 0);
    const std::string g = path("copy.txt");
    ASSERT_EQ(recio::open_unit(31, g, recio::Status::New, recio::Form::Formatted), 0);
    ASSERT_EQ(recio::write_ended_records(31, views), 0);
    EXPECT_EQ(recio::copy_rest(30, 31), recio::Copy::Ok);
    recio::close_unit(31);
    recio::close_unit(30);
    EXPECT_EQ(contents(f), expected);
    EXPECT_EQ(contents(g), expected.substr(6, big_bytes) + expected);

    ASSERT_EQ(recio::open_unit(31, "/dev/full", recio::Status::Old, recio::Form::Formatted), 0);
    EXPECT_EQ(recio::write_ended_records(31, views), 1);
}

}  // namespace
