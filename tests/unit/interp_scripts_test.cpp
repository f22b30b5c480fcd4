// Scripts: the THEN-field rule shared by the loader and IF, parameter substitution, the
// start-up file's trust test, the two-way question (from a reply file and from a loaded
// script) and the whole-second pause.
#include "interp/scripts.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/plot_units.h"
#include "interp/pause.h"
#include "interp/question.h"
#include "interp/script_state.h"
#include "interp/scripts_load.h"
#include "interp/settings.h"
#include <unistd.h>
#include "platform/recio.h"

namespace {

std::string temp_file(const std::string& name, const std::string& text) {
    // One name per process: several test runs may share the temporary directory.
    const std::string path = ::testing::TempDir() + std::to_string(::getpid()) + "_" + name;
    std::ofstream(path) << text;
    return path;
}

std::string captured(const std::function<void()>& f) {
    std::fflush(stdout);
    ::testing::internal::CaptureStdout();
    f();
    std::fflush(stdout);
    return ::testing::internal::GetCapturedStdout();
}

TEST(ScriptsThenField, FindsOnlyAThenThatIsAFieldOfItsOwn) {
    struct Case {
        const char* line;
        std::size_t expected;
    };
    const Case cases[] = {
        {"IF ATHENS THEN", 10},
        {"IF X THEN SHOW Y", 5},
        {"IF X,THEN", 5},
        {"IF (A THEN B) THEN", 14},
        {"IF `A THEN' THEN", 12},
        {"IF XTHEN", std::string::npos},
        {"IF X THENCE", std::string::npos},
        {"IF X", std::string::npos},
    };
    for (const Case& c : cases) EXPECT_EQ(find_then_field(c.line), c.expected) << c.line;
}

class ScriptsParameters : public ::testing::Test {
protected:
    void SetUp() override {
        miscellaneous.nunit = 2;
        set_script_parameter(2, 0, 2, 0.0, "t.ocm");
        set_script_parameter(2, 1, 2, 0.0, "aa");
        set_script_parameter(2, 2, 1, 1.5, "1.50");
        set_script_parameter(2, 3, 3, 0.0, "=");
        set_script_parameter(2, 4, 0, 0.0, "");
        params.level[2].parmmax = 4;
        params.level[2].parmcount = 0;
    }
    void TearDown() override { miscellaneous.nunit = 1; }

    static std::string remade(std::string line) {
        EXPECT_EQ(remake_input_line(line), 0);
        return line;
    }
};

TEST_F(ScriptsParameters, NumberedBareAndQuotedReferences) {
    EXPECT_EQ(remade("SHOW ?2 ?1 ?0"), "SHOW 1.5 aa t.ocm");
    EXPECT_EQ(remade("A ?3 B ?4 C"), "A = B  C");
    EXPECT_EQ(remade("TEXT `?1 it''s ?2' ?1"), "TEXT `?1 it''s ?2' aa");
    // Bare references are used up in order over the whole run; beyond the last, nothing.
    EXPECT_EQ(remade("? ?"), "aa 1.5");
    EXPECT_EQ(remade("? ? ?"), "=  ");
    EXPECT_EQ(params.level[2].parmcount, 5);
}

TEST_F(ScriptsParameters, RefusesHighNumbersAndOverlongLines) {
    std::string high = "SHOW ?101";
    std::string output = captured([&] { EXPECT_EQ(remake_input_line(high), 1); });
    EXPECT_NE(output.find("parameter number above 100"), std::string::npos);
    set_script_parameter(2, 1, 2, 0.0, std::string(1000, 'x'));
    std::string longer = "?1 ?1";
    output = captured([&] { EXPECT_EQ(remake_input_line(longer), 1); });
    EXPECT_NE(output.find("line longer than 1024 characters"), std::string::npos);
    EXPECT_EQ(longer, "?1 ?1");
}

TEST(ScriptsStartupFile, TrustedOnlyWhenOthersCannotWriteIt) {
    const std::string path = temp_file("orvandarc_trust", "SHOW\n");
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    EXPECT_TRUE(startup_file_trusted(path));
    ASSERT_EQ(::chmod(path.c_str(), 0646), 0);
    EXPECT_FALSE(startup_file_trusted(path));
    std::remove(path.c_str());
    EXPECT_FALSE(startup_file_trusted(path));
}

// The question's replies come from a file opened as the input unit.
class ScriptsQuestion : public ::testing::Test {
protected:
    void TearDown() override {
        if (unit_ > 0) recio::close_unit(unit_);
        plot_input_unit.iins = recio::kStdin;
        miscellaneous.batch_mode = false;
        miscellaneous.echo = false;
        if (miscellaneous.nunit > 1) (void)close_script_level(miscellaneous.nunit);
        miscellaneous.nunit = 1;
        for (const std::string& path : written_) std::remove(path.c_str());
    }
    void replies(const std::string& text) {
        const std::string path = temp_file("question_replies", text);
        written_.push_back(path);
        unit_ = recio::find_unit();
        ASSERT_GT(unit_, 0);
        ASSERT_EQ(recio::open_unit(unit_, path, recio::Status::Old, recio::Form::Formatted), 0);
        plot_input_unit.iins = unit_;
    }
    int ask(std::string_view first = "YES", std::string_view second = "NO") {
        int answer = 0;
        output_ = captured([&] { answer = question("Delete?", first, second); });
        return answer;
    }
    int unit_ = 0;
    std::string output_;
    std::vector<std::string> written_;
};

TEST_F(ScriptsQuestion, TerminalReplies) {
    struct Case {
        const char* replies;
        int expected;
    };
    const Case cases[] = {
        {"y\n", 1}, {"Ye\n", 1}, {"yes\n", 1}, {"n\n", 2},  {"\n", 1},
        {"maybe\nno\n", 2},  // asked again until valid
        {"1\nNO\n", 2},      // a number is not an answer
        {"", 3},             // end of input ends the wait
        {"maybe\n", 3},
    };
    for (const Case& c : cases) {
        replies(c.replies);
        EXPECT_EQ(ask(), c.expected) << c.replies;
        recio::close_unit(unit_);
        unit_ = 0;
    }
    EXPECT_NE(output_.find(" Delete? (YES or NO) "), std::string::npos);
}

TEST_F(ScriptsQuestion, FirstOptionWinsACommonLeadingPart) {
    replies("n\nnon\n");
    EXPECT_EQ(ask("NO", "NONE"), 1);
    EXPECT_EQ(ask("NO", "NONE"), 2);
}

TEST_F(ScriptsQuestion, UseFileInvalidAnswerGivesUp) {
    replies("maybe\nyes\n");
    miscellaneous.batch_mode = true;
    EXPECT_EQ(ask(), 3);
}

TEST_F(ScriptsQuestion, ScriptLineAnswersAndFallsBackToTheTerminal) {
    const std::string script = temp_file("question_script.ocm", "no\nmaybe\n");
    written_.push_back(script);
    const int script_unit = recio::find_unit();
    ASSERT_EQ(recio::open_unit(script_unit, script, recio::Status::Old, recio::Form::Formatted), 0);
    std::string failure;
    ASSERT_EQ(load_script(script_unit, 2, "question_script.ocm", nullptr, failure), 0);
    recio::close_unit(script_unit);
    miscellaneous.nunit = 2;
    miscellaneous.echo = true;
    replies("y\n");
    EXPECT_EQ(ask(), 2);
    EXPECT_EQ(output_, " Delete? (YES or NO) NO        \n");
    EXPECT_EQ(ask(), 1);  // "maybe" from the script, then "y" at the terminal
    EXPECT_NE(output_.find(" Delete? (YES or NO) MAYBE\n"), std::string::npos);
}

// A pause is cut to whole seconds: 0.9 s is none and 1.7 s one. Each wrong length would
// last at least as long as the bound, which leaves a busy machine all the time between.
TEST(ScriptsPause, WholeSecondsOnly) {
    using clock = std::chrono::steady_clock;
    auto start = clock::now();
    sleep2(0.9f);
    EXPECT_LT(clock::now() - start, std::chrono::milliseconds(900));
    start = clock::now();
    sleep2(1.7f);
    const auto slept = clock::now() - start;
    EXPECT_GE(slept, std::chrono::milliseconds(1000));
    EXPECT_LT(slept, std::chrono::milliseconds(1700));
}

}  // namespace
