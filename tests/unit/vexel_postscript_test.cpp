// The PostScript driver's work-file lines and the EPS file made from them: page turn and
// bounding box, the fixed-width move after a stroke, colour and width clamping, the forced
// stroke and the page request of large plotter sizes.
#include "recio_test_support.h"

#include "core/device_ranges.h"
#include "devices/device_interface.h"
#include "devices/postscript.h"

#include <algorithm>
#include <sstream>
#include <vector>

namespace {

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

class PostscriptTest : public recio_test::FileTest {
protected:
    void SetUp() override {
        FileTest::SetUp();
        saved_range_ = monitor2range;
        saved_colours_ = plot_colours;
        monitor2range.xmaxm = 3000;
        plot_colours.icolour_2 = 0;
        postscript_linewidth.pwidth = 2;
        postscriptcolour.pscolour = true;
        postscriptgrey.psgrey = false;
        ASSERT_EQ(recio::open_unit(kWork, path("work"), recio::Status::New, recio::Form::Formatted), 0);
    }
    void TearDown() override {
        monitor2range = saved_range_;
        plot_colours = saved_colours_;
        postscriptcolour.pscolour = true;
        postscriptgrey.psgrey = false;
        FileTest::TearDown();
    }
    std::vector<std::string> work_lines() {
        EXPECT_EQ(recio::flush_unit(kWork), 0);
        return lines_of(contents(path("work")));
    }
    std::vector<std::string> eps_lines() {
        const int out = kWork + 1;
        EXPECT_EQ(recio::open_unit(out, path("out.eps"), recio::Status::Unknown, recio::Form::Formatted), 0);
        EXPECT_EQ(write_plot_postscript(kWork, out), 0);
        recio::close_unit(out);
        return lines_of(contents(path("out.eps")));
    }
    static constexpr int kWork = 40;
    MonitorRange saved_range_;
    PlotColours saved_colours_;
};

TEST_F(PostscriptTest, FirstDrawTurnsThePageAndStartsTheBox) {
    postscript_plot_init(kWork);
    postscript_plot(300, 600, 2);
    EXPECT_EQ(work_lines(), (std::vector<std::string>{"c00", "     2 setlinewidth", "0 3276 m", "600 2976 l"}));
    const auto eps = eps_lines();
    // The drawn box (0, 714)-(144, 786) widened by half the line width (2 units), outward.
    EXPECT_EQ(eps[1], "%%BoundingBox:    -1  714  145  787");
    EXPECT_EQ(eps.back(), "%%Trailer");
    EXPECT_EQ(eps[eps.size() - 2], "showpage");
}

TEST_F(PostscriptTest, StrokeThenFixedWidthMoveAndClamping) {
    postscript_plot_init(kWork);
    postscript_plot(300, 600, 2);
    postscript_colour(3);
    postscript_plot(300, 700, 2);
    postscript_colour(12);
    postscript_colour(-1);
    postscript_setlinewidth(0);
    postscript_setlinewidth(10000);
    postscript_plot(300, 800, 2);
    postscript_setlinewidth(7);
    const std::vector<std::string> want{"c00",        "     2 setlinewidth", "0 3276 m",      "600 2976 l",
                                        "s c03",      "  600  2976 m",       "700 2976 l",    "s c07",
                                        "c07",        "     2 setlinewidth", "     2 setlinewidth",
                                        "  700  2976 m", "800 2976 l",       "s    7 setlinewidth"};
    EXPECT_EQ(work_lines(), want);
}

TEST_F(PostscriptTest, StrokeAfterFiveHundredElementsAndDotsCountTwice) {
    postscript_plot_init(kWork);  // the page start's move is element 1
    for (int i = 1; i < 499; ++i) postscript_plot(10, static_cast<float>(i), 2);
    postscript_plot(20, 20, 20);  // elements 500 and 501
    postscript_plot(10, 5, 2);
    const auto lines = work_lines();
    ASSERT_GE(lines.size(), 4U);
    EXPECT_EQ(lines[lines.size() - 4], "20 3256 d");
    EXPECT_EQ(lines[lines.size() - 3], "s");
    EXPECT_EQ(lines[lines.size() - 2], "   20  3256 m");
    EXPECT_EQ(lines.back(), "5 3266 l");
}

TEST_F(PostscriptTest, RecordsGatheredInABlockAreTheSameBytes) {
    // Dots (records written in place, from 0 to five digits), draws, moves and the forced
    // strokes, over several blocks' worth: once record by record, once gathered.
    const auto draw = [] {
        postscript_plot_init(kWork);
        for (int i = 0; i < 40000; ++i) {
            const auto x = static_cast<float>((i * 37) % 3001);
            const auto y = static_cast<float>((i * 101) % 13300);
            postscript_plot(x, y, i % 7 == 0 ? 2 : i % 11 == 0 ? 3 : 20);
        }
    };
    draw();
    const std::vector<std::string> plain = work_lines();
    recio::close_unit(kWork);
    ASSERT_EQ(recio::open_unit(kWork, path("work2"), recio::Status::New, recio::Form::Formatted), 0);
    {
        const PostscriptRecordBlock block;
        const PostscriptRecordBlock inner;  // within another: the outer one writes
        draw();
    }
    EXPECT_EQ(recio::flush_unit(kWork), 0);
    const std::vector<std::string> gathered = lines_of(contents(path("work2")));
    ASSERT_GT(plain.size(), 40000u);
    EXPECT_EQ(gathered, plain);
}

TEST_F(PostscriptTest, PageSizeRequestAndColourTables) {
    monitor2range.xmaxm = 6601;
    postscriptgrey.psgrey = true;
    postscript_plot_init(kWork);
    postscript_plot(0, 0, 3);
    EXPECT_EQ(postscriptplot.ioff, 10200);
    auto eps = eps_lines();
    EXPECT_EQ(eps[1], "%%BoundingBox:     0    0    0    0");  // nothing drawn
    EXPECT_EQ(eps[4], "%%BeginFeature: *PageRegion ISOD");
    EXPECT_EQ(eps[5], "<</PageSize [1584 2448] /ImagingBox null>> setpagedevice");
    EXPECT_EQ(eps[12], "/c00 {1 1 1 setrgbcolor} bind def");
    EXPECT_EQ(eps[13], "/c01 {.28 .28 .28 setrgbcolor} bind def");

    postscriptgrey.psgrey = false;
    postscriptcolour.pscolour = false;
    ASSERT_EQ(recio::rewind_unit(kWork), 0);
    recio::close_unit(kWork);
    ASSERT_EQ(recio::open_unit(kWork, path("work"), recio::Status::Unknown, recio::Form::Formatted), 0);
    monitor2range.xmaxm = 3000;
    postscript_plot_init(kWork);
    postscript_colour(4);
    eps = eps_lines();
    EXPECT_EQ(eps[9], "0.24 0.24 scale");  // no colour table
    EXPECT_EQ(eps[13], "     2 setlinewidth");  // and no colour lines
}

// A plot of many points: the EPS holds every work-file line unchanged between prolog and
// trailer, and a failed write of the EPS is reported.
TEST_F(PostscriptTest, LongPlotsGoOverWholeAndAFailedWriteIsReported) {
    postscript_plot_init(kWork);
    for (int i = 0; i < 30000; ++i) postscript_plot(static_cast<float>(i % 3000), static_cast<float>(i / 10), 2);
    const auto work = work_lines();
    const auto eps = eps_lines();
    const auto prolog = std::find(eps.begin(), eps.end(), "%%EndProlog");
    ASSERT_NE(prolog, eps.end());
    EXPECT_EQ(std::vector<std::string>(prolog + 1, eps.end() - 4), work);
    EXPECT_EQ(eps[eps.size() - 4], "0 0 m s");

    const int out = kWork + 1;
    ASSERT_EQ(recio::open_unit(out, "/dev/full", recio::Status::Old, recio::Form::Formatted), 0);
    EXPECT_EQ(write_plot_postscript(kWork, out), 1);
    recio::close_unit(out);
}

// The records of a curve's run, gathered into blocks, are the records written one by one:
// in order with the strokes, colour and width lines between them; a page started inside
// the run leaves the new page's records alone, as the work file written anew does.
TEST_F(PostscriptTest, ARowOfDotsWritesWhatItsDotsOneByOneWrite) {
    // Rows of dots that start the box, pass the forced strokes, have dots off the page (x
    // beyond the page offset) and a row wholly off it (below 0), between lines, with the
    // records written alone and gathered in a run: the work file and the box as dot by dot.
    const auto draw = [&](bool rows, bool run) {
        postscript_linewidth.pwidth = 2;
        recio::close_unit(kWork);
        EXPECT_EQ(recio::open_unit(kWork, path("work"), recio::Status::Unknown, recio::Form::Formatted), 0);
        postscript_plot_init(kWork);
        if (run) postscript_run_begin();
        for (int r = 0; r < 40; ++r) {
            std::vector<float> xm;
            for (int k = 0; k < 10 * r; ++k) xm.push_back(static_cast<float>((k * 389 + r * 17) % 3400) + 0.5f);
            const float ym = r == 7 ? -3.0f : 40.0f * static_cast<float>(r) + 0.4f;
            if (r == 30) postscript_setlinewidth(5);
            if (rows) {
                postscript_dot_row(xm.data(), xm.size(), ym);
            } else {
                for (const float x : xm) postscript_plot(x, ym, 20);
            }
            if (r % 9 == 8) postscript_plot(100.0f, ym, 2);
        }
        if (run) postscript_run_end();
        return std::pair{work_lines(), eps_lines()[1]};
    };
    const auto one_by_one = draw(false, false);
    EXPECT_EQ(draw(true, false), one_by_one);
    EXPECT_EQ(draw(true, true), one_by_one);
    ASSERT_GT(one_by_one.first.size(), 3000u);
    EXPECT_GT(std::count(one_by_one.first.begin(), one_by_one.first.end(), "s"), 10);  // forced strokes
}

TEST_F(PostscriptTest, RunOfPointRecordsWritesTheSameFile) {
    const auto draw = [&](bool run) {
        postscript_linewidth.pwidth = 2;
        recio::close_unit(kWork);
        EXPECT_EQ(recio::open_unit(kWork, path("work"), recio::Status::Unknown, recio::Form::Formatted), 0);
        postscript_plot_init(kWork);
        if (run) postscript_run_begin();
        for (int i = 0; i < 8000; ++i) {
            if (i == 700) postscript_colour(3);
            if (i == 4000) postscript_setlinewidth(5);
            postscript_plot(static_cast<float>(i % 3000), static_cast<float>(i * 7919 % 100000), i % 7 == 0 ? 3 : 2);
        }
        postscript_plot(2000, 3e9f, 2);  // a number of ten digits
        if (run) postscript_run_end();
        return work_lines();
    };
    const auto plain = draw(false);
    EXPECT_EQ(draw(true), plain);
    EXPECT_EQ(plain.back(), "2147483647 1276 l");

    const auto new_page = [&](bool run) {
        recio::close_unit(kWork);
        EXPECT_EQ(recio::open_unit(kWork, path("work"), recio::Status::Unknown, recio::Form::Formatted), 0);
        postscript_plot_init(kWork);
        if (run) postscript_run_begin();
        postscript_plot(300, 600, 2);
        recio::close_unit(kWork);  // the page start reopens the work file
        EXPECT_EQ(recio::open_unit(kWork, path("work"), recio::Status::Unknown, recio::Form::Formatted), 0);
        postscript_plot_init(kWork);
        postscript_plot(300, 700, 2);
        if (run) postscript_run_end();
        return work_lines();
    };
    const auto one_by_one = new_page(false);
    EXPECT_EQ(new_page(true), one_by_one);
    EXPECT_EQ(one_by_one.back(), "700 2976 l");
    EXPECT_EQ(std::count(one_by_one.begin(), one_by_one.end(), "600 2976 l"), 0);

    // A page started on another unit leaves this unit's records in its file.
    const int other = kWork + 2;
    ASSERT_EQ(recio::open_unit(other, path("other"), recio::Status::New, recio::Form::Formatted), 0);
    postscript_plot_init(kWork);
    postscript_run_begin();
    postscript_plot(300, 800, 2);
    postscript_plot_init(other);
    postscript_run_end();
    EXPECT_EQ(work_lines().back(), "800 2976 l");
    recio::close_unit(other);
}

}  // namespace
