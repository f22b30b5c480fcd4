// Tests of the dispatcher: the command table's matcher (every abbreviation the table order
// decides, the words typed whole), the stack-file records of ALIAS and DEALIAS, recording
// while execution is off, and the error exit's unwinding of script levels.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

#include "interp/aliases.h"
#include "interp/dispatch.h"
#include "interp/script_state.h"
#include "interp/settings.h"
#include "platform/recio.h"

namespace {

// Turns a negative index into "(invalid)", so a rejected word can stand in the case table beside
// the accepted ones and a failure prints keywords, not indices.
std::string resolve(const std::string& word) {
    const int index = match_command(word);
    return index < 0 ? std::string("(invalid)") : std::string(command_keyword(index));
}

// The first entry that accepts a word wins, so "C" and "CO" both give COLOUR and COPY needs "COP";
// moving entries in the table changes these answers. The empty word is a leading part of every
// keyword that may be shortened and so lands on 3DPLOT. "graph" fails because matching is
// case-sensitive.
TEST(InterpDispatch, AbbreviationsFollowTableOrder) {
    const struct { const char* word; const char* command; } cases[] = {
        {"C", "COLOUR"}, {"CO", "COLOUR"}, {"COP", "COPY"}, {"D", "DEVICE"}, {"DE", "DEVICE"},
        {"DEA", "DEALIAS"}, {"DEF", "DEFAULTS"}, {"DES", "DESTROY"}, {"E", "ENABLE"},
        {"EX", "EXECUTE"}, {"K", "KIRN"}, {"G", "GRAPH"}, {"S", "SHOW"}, {"SE", "SET"},
        {"ST", "STACK"}, {"T", "TEXT"}, {"TE", "TEXT"}, {"TER", "TERMINAL"}, {"M", "MAP"},
        {"P", "PEAK"}, {"R", "READ"}, {"RE", "READ"}, {"V", "VOLUME"}, {"W", "WRITE"},
        {"A", "ALIAS"}, {"I", "INPUT"}, {"BIN", "BIN"}, {"COLOR", "COLOR"}, {"", "3DPLOT"},
        // Script words and the stops are exact.
        {"EXIT", "EXIT"}, {"STOP", "STOP"}, {"QUIT", "QUIT"}, {"GOTO", "GOTO"}, {"IF", "IF"},
        {"DO", "DO"}, {"ENDDO", "ENDDO"}, {"ENDIF", "ENDIF"}, {"POP", "POP"},
        {"QUI", "(invalid)"}, {"EXITS", "(invalid)"}, {"GOT", "(invalid)"}, {"END", "(invalid)"},
        {"STO", "(invalid)"}, {"Q", "(invalid)"}, {"GRAPHS", "(invalid)"}, {"graph", "(invalid)"},
    };
    for (const auto& c : cases) EXPECT_EQ(resolve(c.word), c.command) << '"' << c.word << '"';
}

TEST(InterpDispatch, EveryKeywordFindsItself) {
    // Pins the table size, so adding or removing a command means changing this number. The loop
    // below then shows that no keyword is hidden by an earlier one: BIN has to stand before BIN2D,
    // or the word "BIN" would find BIN2D.
    ASSERT_EQ(command_count(), 109);
    for (int i = 0; i < command_count(); ++i) EXPECT_EQ(match_command(command_keyword(i)), i);
}

// Every leading part of every keyword, and each with a letter more, finds what a walk through
// the whole table in its order finds: the first entry that takes the word.
TEST(InterpDispatch, LookUpAgreesWithTheWalkInTableOrder) {
    // The walk accepts these words only in full. The set is a second statement of what the table
    // marks as exact, so the two must change together.
    const std::set<std::string_view> whole_only{"GOTO", "CONTINUE", "RETURN", "POP", "IF", "ENDIF",
                                                "DO", "ENDDO", "EXIT", "STOP", "QUIT"};
    const auto walk = [&](std::string_view word) {
        for (int i = 0; i < command_count(); ++i) {
            const std::string_view keyword = command_keyword(i);
            // substr stops at the keyword's end, so a word that is too long cannot match: "GRAPHS"
            // is compared with "GRAPH" and fails.
            if (whole_only.count(keyword) != 0 ? word == keyword : keyword.substr(0, word.size()) == word &&
                                                                       word.size() <= keyword.size())
                return i;
        }
        return -1;
    };
    for (int i = 0; i < command_count(); ++i) {
        const std::string keyword(command_keyword(i));
        // n runs from 0 up to and including the full length, so the empty word and the whole
        // keyword are both tried. The added letter mostly gives misses, but not always: "E" with
        // "X" is EXECUTE, and "3" alone is 3DPLOT.
        for (std::size_t n = 0; n <= keyword.size(); ++n) {
            for (const std::string& word : {keyword.substr(0, n), keyword.substr(0, n) + "X", keyword.substr(0, n) + "3"})
                EXPECT_EQ(match_command(word), walk(word)) << '"' << word << '"';
        }
    }
}

}  // namespace

namespace {

// Runs lines through the dispatcher with the stack file open; returns the screen output.
class InterpDispatchStack : public testing::Test {
protected:
    // The settings are saved before iout_unit and stack are changed, since they are global and
    // later tests read them too. The process id in the name keeps test processes running at the
    // same time off each other's file.
    void SetUp() override {
        path_ = testing::TempDir() + std::to_string(::getpid()) + "_interp_dispatch_stack.ocm";
        unit_ = recio::find_unit();
        ASSERT_GE(unit_, 30);
        ASSERT_EQ(recio::open_unit(unit_, path_, recio::Status::Unknown, recio::Form::Formatted), 0);
        saved_ = miscellaneous;
        miscellaneous.iout_unit = unit_;
        miscellaneous.stack = true;
    }
    void TearDown() override {
        recio::close_unit(unit_);
        std::remove(path_.c_str());
        miscellaneous = saved_;
        aliases = Aliases{};
    }
    // The flush moves text still in the stdio buffer to the captured stream before it is
    // collected.
    std::string run(std::string line) {
        testing::internal::CaptureStdout();
        process_cmnd(line);
        std::fflush(stdout);
        return testing::internal::GetCapturedStdout();
    }
    // Closing the unit completes the file before it is read through a separate stream. Nothing can
    // be recorded afterwards, so a test calls this last.
    std::string recorded() {
        recio::close_unit(unit_);
        std::ifstream in(path_);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::string path_;
    int unit_ = -1;
    Miscellaneous saved_;
};

// ALIAS and DEALIAS are stored in a normal form: "ALIAS gr,GRAPH x y" becomes "ALIAS GR GRAPH x
// y", with the name in capitals and the comma turned into a blank, while the rest keeps its case.
// A comment is stored as typed, and every record starts with a blank.
TEST_F(InterpDispatchStack, AliasCommandsAreRecordedRewritten) {
    EXPECT_EQ(run("ALIAS gr,GRAPH x y"), "");
    EXPECT_EQ(run("dealias gr"), " GR has been dealiased\n");
    EXPECT_EQ(run("ALIAS hh x"), "");
    EXPECT_EQ(run("DEALIAS ALL"), "     all aliases are now gone\n");
    EXPECT_EQ(run("! a comment"), "");
    EXPECT_EQ(recorded(), " ALIAS GR GRAPH x y\n DEALIAS GR\n ALIAS HH x\n DEALIAS ALL\n ! a comment\n");
}

// Here the ALIAS record keeps its lower-case "gr", which shows that the line was stored as typed
// and the command never rewrote it; nalias staying 0 confirms it. The STACK line runs but leaves
// no record of its own.
TEST_F(InterpDispatchStack, WithExecutionOffOnlyStackRuns) {
    miscellaneous.execomm = false;
    EXPECT_EQ(run("ALIAS gr GRAPH"), "");
    EXPECT_EQ(run("x = 1"), "");
    EXPECT_EQ(run("%echo not run"), "");
    EXPECT_EQ(run("ST\\FOO"), "     unknown qualifier: FOO\n");  // STACK itself still runs
    EXPECT_EQ(aliases.nalias, 0);
    EXPECT_EQ(recorded(), " ALIAS gr GRAPH\n x = 1\n %echo not run\n");
}

// Sets up the state of a run at level 3 and checks that one failing command brings it back to
// level 1: stack takes the value kept in stack1, echo the one in echos[1], the saved line is
// emptied and the open DO mark is cleared.
TEST(InterpDispatchExit, ErrorExitUnwindsScriptsOnly) {
    const Miscellaneous saved = miscellaneous;
    miscellaneous.nunit = 3;
    miscellaneous.stack = false;
    miscellaneous.stack1 = true;
    miscellaneous.save_line = "EXECUTE old";
    miscellaneous.save_nline = 11;
    echo2.echos[1] = true;
    do_loops.in_a_do[2][4] = true;
    std::string line = "NOSUCH x";
    testing::internal::CaptureStdout();
    process_cmnd(line);
    std::fflush(stdout);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("*** ERROR in NOSUCH x"), std::string::npos) << out;
    EXPECT_NE(out.find("    invalid command"), std::string::npos) << out;
    EXPECT_EQ(miscellaneous.nunit, 1);
    EXPECT_TRUE(miscellaneous.stack);
    EXPECT_TRUE(miscellaneous.echo);
    EXPECT_EQ(miscellaneous.save_nline, 0);
    EXPECT_EQ(miscellaneous.save_line.lensig(), 0u);
    EXPECT_FALSE(do_loops.in_a_do[2][4]);

    // At the terminal a failure changes no setting.
    miscellaneous.stack = true;
    // stack1 now differs from stack, so a restore wrongly done at level 1 would turn stack off and
    // be seen.
    miscellaneous.stack1 = false;
    line = "NOSUCH";
    testing::internal::CaptureStdout();
    process_cmnd(line);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "     invalid command\n");
    EXPECT_TRUE(miscellaneous.stack);
    miscellaneous = saved;
    echo2.echos[1] = false;
}

}  // namespace
