// Tests of the command front ends where no terminal is involved: a bare command inside a
// script asks nothing, inside a USE file or with prompting off it reports what was not
// entered, and the batch-mode guards refuse before anything is read.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "interp/frontends.h"
#include "interp/parsed_line.h"
#include "interp/parser.h"
#include "interp/prompting.h"
#include "interp/settings.h"

namespace {

class InterpFrontends : public testing::Test {
protected:
    void SetUp() override { saved_ = miscellaneous; }
    void TearDown() override { miscellaneous = saved_; }

    static void parse(std::string line) {
        parseinputline.nfld = max_fields;
        parseinputline.nfld_start = 0;
        ASSERT_EQ(parse_input_line(line), 0);
    }
    // Runs a front end on a parsed line; returns its result and what it wrote.
    static std::pair<int, std::string> run(int (*front_end)(std::string&), const std::string& typed) {
        parse(typed);
        std::string line = typed;
        testing::internal::CaptureStdout();
        const int status = front_end(line);
        std::fflush(stdout);
        return {status, testing::internal::GetCapturedStdout()};
    }

private:
    Miscellaneous saved_;
};

TEST_F(InterpFrontends, ScriptLevelAsksNothingAndKeepsTheCommandWordOnly) {
    miscellaneous.nunit = 2;
    parse("BIN\\NB");
    parseinputline.nfld = 6;
    std::string line = "xin xbin xcount nbins { xmin xmax }";
    testing::internal::CaptureStdout();
    EXPECT_EQ(read_command_line(line), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(parseinputline.nfld, 1);
}

TEST_F(InterpFrontends, NothingCanBeAskedWithoutPromptingOrInsideAUseFile) {
    const struct {
        bool batch;
        bool no_prompt;
        const char* output;
    } cases[] = {
        {false, true, "     xin xedges xcount not entered\n"},
        {true, false, " *** ERROR in BIN\n     xin xedges xcount not entered\n"},
    };
    for (const auto& c : cases) {
        miscellaneous.batch_mode = c.batch;
        miscellaneous.no_prompt = c.no_prompt;
        const auto [status, output] = run(bin_front_end, "bi\\-noedges");
        EXPECT_EQ(status, 0) << c.output;  // an unanswered prompt ends the command quietly
        EXPECT_EQ(output, c.output);
    }
}

TEST_F(InterpFrontends, BatchModeGuardsRefuseEvenWithParameters) {
    miscellaneous.batch_mode = true;
    const struct {
        int (*front_end)(std::string&);
        const char* line;
        const char* output;
    } cases[] = {
        {three_d_plot_front_end, "3DPLOT x y z 1", " *** WARNING from 3DPLOT\n     cannot be done in batch mode\n"},
        {digitize_front_end, "DIGITIZE x y",
         " *** WARNING from DIGITIZE\n     digitizing cannot be done in batch mode\n"},
        {peak_front_end, "PEAK x y", " *** WARNING from PEAK\n     peak finding cannot be done in batch mode\n"},
    };
    for (const auto& c : cases) {
        const auto [status, output] = run(c.front_end, c.line);
        EXPECT_EQ(status, 0) << c.line;
        EXPECT_EQ(output, c.output);
    }
}

}  // namespace
