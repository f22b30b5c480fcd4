// 3DPLOT on the recording device with scripted keys and answers: the number of pictures and
// flushes of the full turns, the view after turns, rebuilds and zooms, what each pen value
// and colour does to the points, the save to the hardcopy paths, and answers that no
// picture may choke on.
#include "graph_test_support.h"
#include "store_test_support.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "contour/three_d_keys.h"
#include "contour/three_d_plot.h"
#include "core/attributes.h"
#include "devices/plot_devices.h"
#include "platform/list_directed.h"

namespace {

using store_test::put_vector;
using store_test::run_line;

// Keys from a string, answers from lines; both end like a closed terminal.
class ScriptedInput final : public ThreeDInput {
public:
    ScriptedInput(std::string keys, std::vector<std::string> answers)
        : keys_(std::move(keys)), answers_(std::move(answers)) {}
    std::optional<char> key() override {
        if (next_key_ >= keys_.size()) return std::nullopt;
        return keys_[next_key_++];
    }
    recio::Read number(recio::InItem item) override {
        if (next_answer_ >= answers_.size()) return recio::Read::EndOfFile;
        std::string error;
        return recio::list_from_text(answers_[next_answer_++], {item}, error);
    }

private:
    std::string keys_;
    std::vector<std::string> answers_;
    std::size_t next_key_ = 0, next_answer_ = 0;
};

struct Stroke {
    int pen;
    float x, y;
};
using Picture = std::vector<Stroke>;

class ThreeDPlot : public graph_test::GraphCommandFixture {
protected:
    void SetUp() override {
        RecordingFixture::SetUp();
        start({{"COLOUR", 3}});
        points({0, 1, 2, 3}, {0, 2, 1, 3}, {1, 0, 3, 2}, {2, 2, 2, 2});
    }
    static void points(const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& z,
                       const std::vector<double>& p) {
        ASSERT_EQ(put_vector("X", x), 0);
        ASSERT_EQ(put_vector("Y", y), 0);
        ASSERT_EQ(put_vector("Z", z), 0);
        ASSERT_EQ(put_vector("P", p), 0);
    }
    std::string run(const std::string& keys, std::vector<std::string> answers = {},
                    const std::string& line = "3DPLOT X Y Z P", int status = 0) {
        clear_log();
        ScriptedInput input(keys, std::move(answers));
        return run_line(line, [&] { return three_d_plot_with(input); }, status);
    }
    // The screen's strokes, one picture per page start.
    std::vector<Picture> pictures() const {
        std::vector<Picture> out;
        for (const RecordedCall& c : device.calls) {
            if (c.kind == RecordedCall::Kind::PageStart && c.which == 1) out.emplace_back();
            if (c.kind == RecordedCall::Kind::Monitor && c.which == 1 && !out.empty())
                out.back().push_back({c.ipen, c.x, c.y});
        }
        return out;
    }
    int flushes() const {
        return static_cast<int>(std::count_if(device.calls.begin(), device.calls.end(), [](const RecordedCall& c) {
            return c.kind == RecordedCall::Kind::Flush;
        }));
    }
};

bool same_picture(const Picture& a, const Picture& b, float tolerance) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].pen != b[i].pen || std::fabs(a[i].x - b[i].x) > tolerance || std::fabs(a[i].y - b[i].y) > tolerance)
            return false;
    return true;
}

// Every full turn draws its steps without a flush of its own and flushes once at the end; none for an increment
// that gives no whole step, at most 3600.
TEST_F(ThreeDPlot, FullTurnsDrawTheirStepsAndFlushOnce) {
    struct Case {
        const char* keys;
        std::vector<std::string> answers;
        int steps;
    };
    const std::vector<Case> cases{{"R", {}, 72},        {"AR", {"7"}, 51},   {"AL", {"-5"}, 0},
                                  {"AD", {"0"}, 0},     {"AU", {"0.05"}, 3600}, {"AU", {"400"}, 0}};
    for (const Case& c : cases) {
        run(c.keys, c.answers);
        EXPECT_EQ(static_cast<int>(pictures().size()), 1 + c.steps) << c.keys << " " << c.answers.size();
        // psym flushes after each of the six labels; beyond those only the first picture and
        // the end of the turn flush.
        EXPECT_EQ(flushes(), 6 * (1 + c.steps) + 2) << c.keys;
    }
    run("R");
    const std::vector<Picture> turned = pictures();
    EXPECT_TRUE(same_picture(turned.front(), turned.back(), 1e-4f)) << "R does not end in the starting view";
}

TEST_F(ThreeDPlot, NegativeIncrementTurnsSingleStepsTheOtherWay) {
    for (const auto& [negative, positive] : {std::pair{"A>", "<"}, std::pair{"A<", ">"}, std::pair{"AV", "^"}}) {
        run(negative, {"-5"});
        const Picture back = pictures().back();
        run(positive);
        EXPECT_TRUE(same_picture(back, pictures().back(), 1e-5f)) << negative;
    }
}

TEST_F(ThreeDPlot, NewEyeDistanceRestoresTheStartViewKeepsTheZoomAndWritesTheMenu) {
    const std::string out = run(">>V<IE", {"100"});
    const Picture rebuilt = pictures().back();
    EXPECT_EQ(static_cast<int>(pictures().size()), 7);
    std::size_t menus = 0;
    for (std::size_t at = out.find("Q  quit"); at != std::string::npos; at = out.find("Q  quit", at + 1)) ++menus;
    EXPECT_EQ(menus, 2u);
    run("I");
    EXPECT_TRUE(same_picture(rebuilt, pictures().back(), 1e-5f));
}

// Zooming scales every point's distance from the page centre: in then out by 1.05 * 0.95.
TEST_F(ThreeDPlot, ZoomInThenOutScalesByTheProduct) {
    run("IO");
    const std::vector<Picture> p = pictures();
    ASSERT_EQ(p.size(), 3u);
    for (std::size_t i = 1; i <= 4; ++i) {
        EXPECT_NEAR(p[2][i].x - 5.0f, 0.9975f * (p[0][i].x - 5.0f), 1e-5f) << i;
        EXPECT_NEAR(p[2][i].y - 5.0f, 0.9975f * (p[0][i].y - 5.0f), 1e-5f) << i;
    }
}

// Pen values: 2 at the first point moves, -n puts marker n and no line, 2, 3, 4 and 20
// pass, every other value (0, 1, 99, 999, 7) moves and starts, flushes or ends nothing.
TEST_F(ThreeDPlot, PenValuesDrawMoveOrMarkTheirPoints) {
    std::vector<double> x, y, z;
    for (int i = 0; i < 11; ++i) {
        x.push_back(i);
        y.push_back(i * i % 7);
        z.push_back(i * 3 % 5);
    }
    points(x, y, z, std::vector<double>(11, 3));
    run("Q");
    const Picture moves = pictures().front();  // stroke 0 is the page start's move to (0, 0)
    ASSERT_GT(moves.size(), 11u);
    points(x, y, z, {2, -3, 0, 99, 999, 2, 4, 20, 7, 1, 2});
    run("Q");
    EXPECT_EQ(pictures().size(), 1u);
    const int flushes_of_one_picture = flushes();
    EXPECT_EQ(flushes_of_one_picture, 7);
    const Picture drawn = pictures().front();
    const std::vector<std::vector<int>> expected{{3}, {}, {3}, {3}, {3}, {2}, {2}, {20}, {3}, {3}, {2}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const Stroke at = moves[i + 1];
        std::vector<int> pens;
        int near = 0;
        for (const Stroke& s : drawn) {
            if (s.x == at.x && s.y == at.y) pens.push_back(s.pen);
            else if (std::fabs(s.x - at.x) < 0.2f && std::fabs(s.y - at.y) < 0.2f) ++near;
        }
        EXPECT_EQ(pens, expected[i]) << "point " << i + 1;
        if (expected[i].empty()) {
            EXPECT_GE(near, 8) << "no marker at point " << i + 1;
        }
    }
}

// COLOUR is c(1) for points 1 and 2 and c(k - 1) for point k; a colour vector one shorter
// than the points is enough; the frame is in colour 1 and COLOUR comes back at the end.
TEST_F(ThreeDPlot, ColoursLagOnePointAndComeBack) {
    points({0, 1, 2, 3, 4}, {0, 2, 1, 3, 1}, {1, 0, 3, 2, 4}, {2, 2, 2, 2, 2});
    ASSERT_EQ(put_vector("C", {2, 4, 5, 6}), 0);
    run("Q", {}, "3DPLOT X Y Z P C");
    std::string events;
    bool started = false;
    for (const RecordedCall& c : device.calls) {
        if (c.kind == RecordedCall::Kind::PageStart && c.which == 1) started = true;
        if (!started) continue;
        if (c.kind == RecordedCall::Kind::Colour) {
            for (int logical : {1, 2, 4, 5, 6})
                if (c.ipen == vexel_colours.colours[static_cast<std::size_t>(logical)][1]) {
                    events += std::to_string(logical);
                    break;
                }
            if (events.back() == '1') break;
        }
        if (c.kind == RecordedCall::Kind::Monitor && c.which == 1 && (c.x != 0.0f || c.y != 0.0f)) events += "p";
    }
    EXPECT_EQ(events, "2pp4p5p6p1");
    EXPECT_EQ(getnam("COLOUR"), 3.0f);
}

TEST_F(ThreeDPlot, SinglePointIsMovedToAndDrawnToAgain) {
    points({1}, {2}, {3}, {2});
    run("Q");
    const Picture p = pictures().front();
    ASSERT_GE(p.size(), 3u);
    EXPECT_EQ(p[1].pen, 3);
    EXPECT_EQ(p[2].pen, 2);
    EXPECT_EQ(p[1].x, p[2].x);
    EXPECT_EQ(p[1].y, p[2].y);
}

// S draws the current view on the paths that were on at the start, the screen untouched;
// the end, also after a refused operand, puts the paths and COLOUR back.
TEST_F(ThreeDPlot, SaveDrawsOnTheHardcopyPathsOnly) {
    const std::string out = run(">S");
    EXPECT_NE(out.find("  Saving...\n  Done...\n"), std::string::npos) << out;
    const std::vector<Picture> screen = pictures();
    EXPECT_EQ(screen.size(), 2u);
    Picture saved;
    bool second_page = false;
    for (const RecordedCall& c : device.calls) {
        if (c.kind == RecordedCall::Kind::PageStart && c.which == 2) second_page = true;
        if (c.kind == RecordedCall::Kind::Monitor && c.which == 2) saved.push_back({c.ipen, c.x, c.y});
    }
    EXPECT_TRUE(second_page);
    EXPECT_TRUE(same_picture(saved, screen.back(), 0.0f));
    EXPECT_EQ(plotmonitor.imonitor, 1);
    EXPECT_EQ(plotmonitor2.imonitor2, 14);
    EXPECT_TRUE(to_bit_or_not.well);

    ASSERT_EQ(put_vector("SHORT", {1, 2, 3}), 0);
    run("Q", {}, "3DPLOT X Y Z SHORT", 1);
    EXPECT_EQ(plotmonitor2.imonitor2, 14);
    EXPECT_TRUE(to_bit_or_not.well);
    EXPECT_EQ(getnam("COLOUR"), 3.0f);
}

// An answer that is no number is asked for again; at the end of the answers the value
// stays and nothing is redrawn; a key that is no command only redraws.
TEST_F(ThreeDPlot, AnswersAskedAgainOrKeptAtTheEnd) {
    const std::string out = run("AAHx", {"abc", "7"});
    EXPECT_NE(out.find(" angle increment (   5.0) >>  angle increment (   5.0) >>  angle increment (   7.0) >> "
                       " axis number height ("),
              std::string::npos)
        << out;
    EXPECT_EQ(pictures().size(), 2u);
}

// Answers no picture may choke on: the eye inside or beyond the cloud, huge and negative
// heights and sizes, increments too small or too large to turn by.
TEST_F(ThreeDPlot, OddAnswersStillDrawAPicture) {
    points({0, 1000, 500}, {0, 1000, 0}, {0, 0, 1000}, {2, 2, -3});
    const std::vector<std::pair<const char*, const char*>> cases{
        {"E", "0.5"}, {"E", "-100"}, {"E", "0"}, {"E", "1e300"}, {"H", "1e30"}, {"H", "-3"}, {"Z", "1e30"},
        {"Z", "-1"},  {"A>", "1e308"}, {"A>", "1e-300"}, {"AR", "1e-300"}, {"H", "1e50"}, {"Z", "inf"},
        {"E", "nan"}, {"A>", "nan"},  {"I", ""}};
    for (const auto& [keys, answer] : cases) {
        run(std::string(keys) + "I", {answer});
        EXPECT_GE(pictures().size(), 2u) << keys << " " << answer;
    }
}

}  // namespace
