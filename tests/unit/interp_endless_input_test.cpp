// Reads and waits that would never end on their own: a device that never ends its record is
// refused once the record passes its bound, and the interrupt flag ends both a long read and
// a long WAIT. A line awaited on standard input (a prompt's reply) is abandoned unread when
// the interrupt key came first: the line is there for the next read.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

#include "core/sysutil.h"
#include "platform/interrupt.h"
#include "interp/pause.h"
#include "platform/recio.h"

namespace {

struct ZeroDevice : ::testing::Test {
    int unit = -1;
    void SetUp() override {
        unit = recio::find_unit();
        ASSERT_GE(unit, 0);
        ASSERT_EQ(recio::open_unit(unit, "/dev/zero", recio::Status::Old, recio::Form::Formatted), 0);
    }
    void TearDown() override {
        recio::close_unit(unit);
        recio::set_interrupt_flag(nullptr);
        ctrlc.ctrlc_called = 0;
    }
};

TEST_F(ZeroDevice, ARecordWithoutALineEndIsAReadErrorPastItsBound) {
    std::string record;
    errno = 0;
    EXPECT_EQ(recio::read_record(unit, record, 1024), recio::Read::Error);
    EXPECT_EQ(errno, EFBIG);
    EXPECT_LE(record.size(), 1024u);
}

TEST_F(ZeroDevice, TheInterruptFlagEndsALongRead) {
    recio::set_interrupt_flag(&ctrlc.ctrlc_called);
    ctrlc.ctrlc_called = 1;
    std::string record;
    errno = 0;
    EXPECT_EQ(recio::read_record(unit, record, 1024), recio::Read::Error);
    EXPECT_EQ(errno, EINTR);
}

TEST(TypedLine, TheInterruptKeyBeforeTheLineAbandonsItUnread) {
    const std::string path = ::testing::TempDir() + "typed_line_" + std::to_string(::getpid()) + ".txt";
    std::ofstream(path) << "= 3*14\n";
    ASSERT_NE(std::freopen(path.c_str(), "r", stdin), nullptr);
    recio::set_interrupt_flag(&ctrlc.ctrlc_called);
    ctrlc.ctrlc_called = 1;
    std::string line = "left over";
    errno = 0;
    EXPECT_EQ(recio::read_record(recio::kStdin, line, 1024), recio::Read::Error);
    EXPECT_EQ(errno, EINTR);
    EXPECT_TRUE(line.empty());
    ctrlc.ctrlc_called = 0;
    EXPECT_EQ(recio::read_record(recio::kStdin, line, 1024), recio::Read::Ok);
    EXPECT_EQ(line, "= 3*14");
    recio::set_interrupt_flag(nullptr);
    (void)std::freopen("/dev/null", "r", stdin);
    std::remove(path.c_str());
}

TEST(Wait, TheInterruptFlagEndsAVeryLongWait) {
    ctrlc.ctrlc_called = 1;
    const auto start = std::chrono::steady_clock::now();
    sleep2(3.0e38f);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    ctrlc.ctrlc_called = 0;
}

}  // namespace
