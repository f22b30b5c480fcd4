// The graphics library's system utilities: find_unit with its message when every unit is
// taken, and the process name as the shortest text of the process id.
#include "core/sysutil.h"
#include "platform/recio.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

TEST(VexelSysutil, FindUnitReportsWhenAllAreTaken) {
    std::vector<int> opened;
    for (int unit = 30; unit <= 99; ++unit) {
        if (recio::unit_is_open(unit)) continue;
        ASSERT_EQ(recio::open_unit(unit, "", recio::Status::Scratch, recio::Form::Formatted), 0);
        opened.push_back(unit);
    }
    int lunz = 0;
    testing::internal::CaptureStdout();
    find_unit(lunz);
    const std::string out = testing::internal::GetCapturedStdout();
    for (int unit : opened) recio::close_unit(unit);
    EXPECT_EQ(lunz, -1);
    EXPECT_EQ(out, "  *** UNABLE TO FIND AN UN-OPENED UNIT ***\n");
    find_unit(lunz);
    EXPECT_GE(lunz, 30);
}

TEST(VexelSysutil, ProcessNameIsTheProcessId) {
    FixedText<15> name;
    int length = 0;
    get_prcnam(name, length);
    EXPECT_EQ(name.str(), std::to_string(::getpid()));
    EXPECT_EQ(length, static_cast<int>(name.str().size()));
}
