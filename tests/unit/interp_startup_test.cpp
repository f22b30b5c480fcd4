// Start-up pieces: the screen device chosen by a terminal-type answer, and the news date
// read from $ORVANDA_DIR/orvanda.new.
#include "interp/parsed_line.h"
#include "interp/startup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

// A code of -1 means the answer was refused. Numbers are cut, not rounded: 8.9 gives 18 as 8 does,
// whereas 9 gives 17. An empty answer also gives 18. Text may be a leading part of a name, as
// "DEC" is of "DECWINDOWS", but "NONGRAPHICSX", which runs past the name, is refused, and so is a
// digit arriving as text.
TEST(InterpStartup, TerminalTypeAnswers) {
    struct Case { int type; double number; const char* text; int code; };
    const Case cases[] = {
        {field_number, 0, "", 0},        {field_number, 1, "", 1},       {field_number, 2, "", 8},
        {field_number, 6, "", 9},        {field_number, 7, "", 12},      {field_number, 8, "", 18},
        {field_number, 9, "", 17},       {field_number, 8.9, "", 18},    {field_number, 10, "", -1},
        {field_number, -1, "", -1},      {field_number, 1e12, "", -1},   {field_empty, 0, "", 18},
        {field_text, 0, "X", 18},        {field_text, 0, "V", 1},        {field_text, 0, "VT2", 8},
        {field_text, 0, "T", 2},         {field_text, 0, "GEN", 17},     {field_text, 0, "DEC", 18},
        {field_text, 0, "DECWINDOWS", 18}, {field_text, 0, "NONGRAPHICS", 0},
        {field_text, 0, "8", -1},        {field_text, 0, "NONGRAPHICSX", -1}, {field_text, 0, "XW Y", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(monitor_code_from_answer(c.type, c.number, c.text), c.code) << c.number << " '" << c.text << "'";
}

namespace {

// Each test gets its own news directory, named by process number to keep parallel runs apart, and
// ORVANDA_DIR points to it until TearDown removes both.
class InterpStartupNews : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() / ("orvanda_news_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        ::setenv("ORVANDA_DIR", dir_.c_str(), 1);
    }
    void TearDown() override {
        std::filesystem::remove_all(dir_);
        ::unsetenv("ORVANDA_DIR");
    }
    // The temporary stream truncates an older file and closes at the end of the statement, so the
    // text is complete on disk before the next read.
    void write_news(const std::string& text) { std::ofstream(dir_ / "orvanda.new") << text; }
    std::filesystem::path dir_;
};

}  // namespace

TEST_F(InterpStartupNews, DateComesFromTheLastOfAtMostFiveLines) {
    std::string seven;
    for (int i = 1; i <= 7; ++i) seven += "  " + std::to_string(i) + "-Jan-2020 line " + std::to_string(i) + "     tail\n";
    write_news(seven);
    EXPECT_EQ(read_news_date().view(), "5-Jan-2020 line 5   ");
    write_news("first\n  12-Mar-2007 10:11:12 more\n");
    EXPECT_EQ(read_news_date().view(), "12-Mar-2007 10:11:12");
    write_news("ab\n");  // shorter than the columns: blanks
    EXPECT_EQ(read_news_date().view(), std::string(20, ' '));
    // An empty file has its own answer, distinct from the 20 asterisks for a file that cannot be
    // found.
    write_news("");
    EXPECT_EQ(read_news_date().view(), FixedText<20>("*** unknown ***").view());
}

// SetUp makes the directory but no news file, which covers the first case. A blank ORVANDA_DIR
// then covers the second; TearDown still cleans up through dir_, not through the variable.
TEST_F(InterpStartupNews, MissingFileOrDirectoryGivesAsterisks) {
    EXPECT_EQ(read_news_date().view(), std::string(20, '*'));
    ::setenv("ORVANDA_DIR", "   ", 1);
    EXPECT_EQ(read_news_date().view(), std::string(20, '*'));
}
