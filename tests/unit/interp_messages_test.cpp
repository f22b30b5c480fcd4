// rite, error_message and warning_message, observed through the journal, which receives
// exactly the records written to the screen.
#include "interp/line_input.h"
#include "interp/messages.h"
#include "interp/script_state.h"
#include "interp/settings.h"
#include "interp/startup.h"
#include "platform/recio.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

class InterpMessages : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = std::filesystem::temp_directory_path() / ("orvanda_messages_" + std::to_string(::getpid()));
        unit_ = recio::find_unit();
        ASSERT_GE(unit_, 30);
        ASSERT_EQ(recio::open_unit(unit_, path_.string(), recio::Status::Unknown, recio::Form::Formatted), 0);
        saved_journal_ = journal;
        saved_settings_ = miscellaneous;
        journal.journal = true;
        journal.ijrnl = unit_;
    }
    void TearDown() override {
        recio::close_unit(unit_);
        std::filesystem::remove(path_);
        journal = saved_journal_;
        miscellaneous = saved_settings_;
        params.level[2] = ScriptLevelParams{};
        macro_line = MacroLine{};
    }
    std::vector<std::string> records() {
        (void)recio::flush_unit(unit_);
        std::ifstream in(path_);
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }
    // Puts the interpreter inside a script whose line `line` is being run.
    void enter_script(const std::string& file, const std::string& line) {
        miscellaneous.nunit = 2;
        params.level[2].parmchar[0] = file;
        params.level[2].parmclen[0] = static_cast<int>(file.size());
        macro_line.macroline = line;
        macro_line.lenmacroline = static_cast<int>(line.size());
    }

    std::filesystem::path path_;
    int unit_ = -1;
    Journal saved_journal_;
    Miscellaneous saved_settings_;
};

}  // namespace

TEST_F(InterpMessages, RiteCutsIntoPiecesOfTheWidthMinusOne) {
    rite(std::string(200, 'a'));
    rite(std::string(300, 'b'));  // cut to 256
    rite("");                     // nothing at all
    const auto r = records();
    ASSERT_EQ(r.size(), 7u);
    EXPECT_EQ(r[0], " " + std::string(79, 'a'));
    EXPECT_EQ(r[1], " " + std::string(79, 'a'));
    EXPECT_EQ(r[2], " " + std::string(42, 'a'));
    EXPECT_EQ(r[3], " " + std::string(79, 'b'));
    EXPECT_EQ(r[6], " " + std::string(256 - 3 * 79, 'b'));
}

// A long message is broken at a blank rather than inside a word or a number; a cut that falls
// next to a blank stays where it is, and a word longer than a line is still cut.
TEST_F(InterpMessages, RiteBreaksLinesBetweenWords) {
    struct Case {
        int width;
        std::string text;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {80, "    X23456789012345678901234567890123 exceeds maximum variable name length of 32",
         {"     X23456789012345678901234567890123 exceeds maximum variable name length of", " 32"}},
        {11, "one two three", {" one two", " three"}},
        {11, "one   twothree", {" one", " twothree"}},      // the blanks at the break go
        {11, "onetwo thr four", {" onetwo thr", "  four"}},  // a cut beside a blank stays
        {11, "  abcdefghijklmn", {"   abcdefgh", " ijklmn"}},  // no blank after a word: cut
        {11, "ab abcdefghijklmn", {" ab", " abcdefghij", " klmn"}},
    };
    for (const Case& c : cases) {
        miscellaneous.iwidth = c.width;
        const auto before = records().size();
        rite(c.text);
        const auto r = records();
        EXPECT_EQ(std::vector<std::string>(r.begin() + static_cast<std::ptrdiff_t>(before), r.end()), c.lines) << c.text;
    }
}

TEST_F(InterpMessages, RiteTreatsAWidthBelowTwoAsTwo) {
    miscellaneous.iwidth = 0;
    rite("xyz");
    EXPECT_EQ(records(), (std::vector<std::string>{" x", " y", " z"}));
}

TEST_F(InterpMessages, AtTheTerminalOnlyTheIndentedText) {
    error_message("GRAPH", "x is a scalar");
    warning_message("GRAPH", "careful");
    EXPECT_EQ(records(), (std::vector<std::string>{"     x is a scalar", "     careful"}));
}

TEST_F(InterpMessages, InAScriptTheFirstErrorQuotesTheLine) {
    enter_script("job.ocm", "GRAPH x");
    error_message("GRAPH", "x is a scalar");
    error_message("GRAPH", "second report");
    warning_message("GRAPH", "a warning");
    const std::vector<std::string> want{
        " *** ERROR in GRAPH", "  ", " GRAPH x", " the above line in job.ocm caused the error", "  ",
        "     x is a scalar",  " *** ERROR in GRAPH", "     second report",
        " *** WARNING from GRAPH", "     a warning",
    };
    EXPECT_EQ(records(), want);
    EXPECT_EQ(macro_line.lenmacroline, 0);
}

TEST_F(InterpMessages, InAUseFileHeadersButNoScriptLine) {
    miscellaneous.batch_mode = true;
    macro_line.macroline = "SHOW";
    macro_line.lenmacroline = 4;
    error_message("SHOW", "no such variable");
    EXPECT_EQ(records(), (std::vector<std::string>{" *** ERROR in SHOW", "     no such variable"}));
}
