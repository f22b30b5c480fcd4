// Interactive text placement: drawing at XLOC, YLOC, the scripted cross-hair keys (quit,
// clear, menu, X and Y, any other key), the two-letter justification reply read from the
// plot input unit, and the text settings put back or kept afterwards.
#include "core/text_placement.h"

#include "core/attributes.h"
#include "core/fonts.h"
#include "core/plot_units.h"
#include "core/stroke_text.h"
#include "core/text_commands.h"
#include "devices/crosshair.h"
#include "platform/recio.h"
#include "vexel_axes_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

using axes_test::near;
using axes_test::Recording;

namespace {

const std::string rev = "\x1b[7m";
const std::string end = "\x1b[0m";
const std::string prompt =
    " " + rev + " M " + end + "Menu   " + rev + " Q " + end + "Quit   " + rev + " / " + end + "Clear alpha-numeric screen\n";
const std::string reply_prompt = " Enter two letter justification code >> ";

// A 20 by 20 window, text 0.5 high at (4, 7).
void text_attributes(float cursor) {
    vexeli();
    for (const auto& [name, value] : std::initializer_list<std::pair<const char*, float>>{
             {"XLWIND", 0}, {"XUWIND", 20}, {"YLWIND", 0}, {"YUWIND", 20}, {"TXTHIT", 0.5f},
             {"TXTANG", 0}, {"CURSOR", cursor}, {"XLOC", 4}, {"YLOC", 7}})
        ASSERT_EQ(setnam(name, value), 0);
}

// Plays the keys, with replies (if any) on the plot input unit; returns standard output.
struct Placement {
    std::deque<CursorEvent> keys;
    std::deque<CursorEvent> shown;
    std::string replies;
    bool use_replies = false;

    std::string run(std::string& text, bool asis = false) {
        const std::string path = testing::TempDir() + "orvanda_replies_" + std::to_string(::getpid()) + ".txt";
        int unit = -1;
        if (use_replies) {
            std::ofstream(path) << replies;
            unit = recio::find_unit();
            EXPECT_EQ(recio::open_unit(unit, path, recio::Status::Old, recio::Form::Formatted), 0);
            plot_input_unit.iins = unit;
        }
        cursor_script.events = &keys;
        cursor_script.shown_at = &shown;
        (void)recio::flush_unit(recio::kStdout);
        std::fflush(stdout);
        testing::internal::CaptureStdout();
        vexel_txt(asis, text);
        (void)recio::flush_unit(recio::kStdout);
        std::fflush(stdout);
        const std::string out = testing::internal::GetCapturedStdout();
        cursor_script = {};
        if (use_replies) {
            recio::close_unit(unit);
            plot_input_unit.iins = 5;
            std::filesystem::remove(path);
        }
        return out;
    }
};

}  // namespace

TEST(VexelTextPlacement, CursorZeroOrNegativeDrawsAtTheLocationWithoutPrompt) {
    for (float cursor : {0.0f, -3.0f}) {
        text_attributes(cursor);
        text_q_typed.q_typed = true;
        Recording rec;
        Placement p;
        std::string text = "Hello   ";
        EXPECT_EQ(p.run(text), "");
        ASSERT_EQ(rec.texts.size(), 1u);
        const TextCall& t = rec.texts[0];
        EXPECT_EQ(t.text, "Hello");
        EXPECT_TRUE(near(t.x, 4) && near(t.y, 7));
        EXPECT_EQ(t.justification, cursor == 0.0f ? 0 : 3);  // |CURSOR|
        EXPECT_EQ(t.height, 0.5f);
        EXPECT_TRUE(text_q_typed.q_typed);  // untouched
        EXPECT_TRUE(p.shown.empty());
        EXPECT_EQ(getnam("CURSOR"), cursor);
    }
}

TEST(VexelTextPlacement, QuitBlanksTheTextAndDrawsNothing) {
    text_attributes(1);
    Recording rec;
    Placement p;
    p.keys = {{5, 5, 'q'}};
    std::string text = "Hello";
    EXPECT_EQ(p.run(text), prompt);
    EXPECT_EQ(text, "     ");
    EXPECT_TRUE(text_q_typed.q_typed);
    EXPECT_TRUE(rec.texts.empty());
    ASSERT_EQ(p.shown.size(), 1u);
    EXPECT_TRUE(near(p.shown[0].x, 4) && near(p.shown[0].y, 7));  // shown at the location first
}

TEST(VexelTextPlacement, KeysChooseThePointAndJustification) {
    struct Case { std::deque<CursorEvent> keys; float cursor, x, y; int code; };
    const Case cases[] = {
        {{{5, 3, 'L'}}, 1, 5, 3, 1},
        {{{5, 3, 'v'}}, 1, 5, 3, 6},
        {{{5, 3, 'Y'}}, 1, 5, 7, 1},   // keeps YLOC
        {{{5, 3, 'x'}}, 1, 4, 3, 1},   // keeps XLOC, lower left like its menu line
        {{{6, 2, '/'}, {5, 3, 'C'}}, 1, 5, 3, 2},
        {{{5, 3, ' '}}, 2.7f, 5, 3, 2},  // any other key keeps the justification of CURSOR
        {{}, 4, 0, 0, 4},                // no screen: (0, 0) and "0"
    };
    for (const Case& c : cases) {
        text_attributes(c.cursor);
        Recording rec;
        Placement p;
        p.keys = c.keys;
        std::string text = "T";
        EXPECT_EQ(p.run(text), prompt);
        ASSERT_EQ(rec.texts.size(), 1u);
        EXPECT_TRUE(near(rec.texts[0].x, c.x) && near(rec.texts[0].y, c.y)) << c.code;
        EXPECT_EQ(rec.texts[0].justification, c.code);
        EXPECT_EQ(getnam("CURSOR"), static_cast<float>(c.code));
        EXPECT_TRUE(near(getnam("%XLOC"), c.x / 20 * 100));
        EXPECT_TRUE(near(getnam("%YLOC"), c.y / 20 * 100));
        EXPECT_FALSE(text_q_typed.q_typed);
    }
    // After "/" the cross-hair comes back where that key was typed.
    text_attributes(1);
    Recording rec;
    Placement p;
    p.keys = {{6, 2, '/'}, {5, 3, 'L'}};
    std::string text = "T";
    (void)p.run(text);
    ASSERT_EQ(p.shown.size(), 2u);
    EXPECT_TRUE(near(p.shown[1].x, 6) && near(p.shown[1].y, 2));
}

TEST(VexelTextPlacement, MenuKeyListsTheKeys) {
    text_attributes(1);
    Recording rec;
    Placement p;
    p.keys = {{1, 1, 'm'}, {5, 3, 'R'}};
    std::string text = "T";
    const std::string out = p.run(text);
    EXPECT_NE(out.find(" " + rev + " J " + end + "Set justification\n"), std::string::npos);
    EXPECT_NE(out.find(" " + rev + " X " + end + "Left justify and use XLOC\n"), std::string::npos);
    EXPECT_EQ(rec.texts.at(0).justification, 3);
}

TEST(VexelTextPlacement, JustificationReplies) {
    const std::string menu_first = " " + rev + " UL " + end + "Upper  left\n";
    struct Case { std::string replies; int code; int prompts; };
    const Case cases[] = {{"cc\n", 9, 1}, {"zz\nlr\n", 3, 2}, {"", 0, 1}, {"zz\n", 0, 2}};
    for (const Case& c : cases) {
        text_attributes(1);
        Recording rec;
        Placement p;
        p.keys = {{5, 3, 'J'}};
        p.use_replies = true;
        p.replies = c.replies;
        std::string text = "T";
        const std::string out = p.run(text);
        std::size_t prompts = 0;
        for (std::size_t at = out.find(reply_prompt); at != std::string::npos; at = out.find(reply_prompt, at + 1))
            ++prompts;
        EXPECT_EQ(prompts, static_cast<std::size_t>(c.prompts)) << c.replies;
        EXPECT_EQ(out.find(menu_first), out.rfind(menu_first)) << "menu shown once";
        if (c.code == 0) {
            EXPECT_TRUE(rec.texts.empty()) << c.replies;  // end of input: nothing drawn
        } else {
            ASSERT_EQ(rec.texts.size(), 1u);
            EXPECT_EQ(rec.texts[0].justification, c.code);
        }
    }
}

TEST(VexelTextPlacement, SettingsPutBackOrKept) {
    // The font file afresh: a test before may have closed every unit, the font file's too,
    // behind the font records' back, and the KLAR font below is read from it.
    reset_fonts_for_test();
    ASSERT_EQ(pfont("STANDARD", 0), 0);
    for (bool defaults : {true, false}) {
        text_attributes(0);
        vexel_text.defaults = defaults;
        mode.asis = false;
        vexel_bolding.bold = true;
        psym_hatching.nhatch[0] = 3;
        Placement p;
        std::string text = "<FKLAR><H2>T";
        (void)p.run(text);
        // The height as percent of the window: the entry height, or the one the text left.
        EXPECT_TRUE(near(getnam("%TXTHIT"), defaults ? 2.5f : 10.0f)) << defaults;
        EXPECT_EQ(getlab("FONT"), defaults ? "STANDARD" : "KLAR");
        EXPECT_EQ(vexel_bolding.bold, !defaults);
        EXPECT_EQ(psym_hatching.nhatch[0], defaults ? 0 : 3);

        // The caller's input mode stays after a hexadecimal text only without defaults.
        text_attributes(0);
        vexel_text.defaults = defaults;  // the table's start-up turned it on
        text = "54";
        (void)p.run(text, true);
        EXPECT_EQ(mode.asis, !defaults);
        mode.asis = false;
    }
    vexel_text.defaults = true;
    vexel_bolding.bold = false;
    psym_hatching.nhatch[0] = 0;
    ASSERT_EQ(pfont("STANDARD", 0), 0);
}
