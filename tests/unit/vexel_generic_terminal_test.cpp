// The generic terminal: the scanner of the characteristics file's notation and its name
// tables, the Tektronix 4010/4014 and ReGIS encoders on real bytes (buffer overflow
// included), colours and levels, and the cross-hair reading its keys from a file put on
// standard input.
#include "core/device_ranges.h"
#include "core/pen.h"
#include "devices/colour_level.h"
#include "devices/device_interface.h"
#include "devices/generic_characteristics.h"
#include "devices/generic_terminal.h"
#include "devices/monitor_pen.h"
#include "devices/plot_devices.h"
#include "platform/recio.h"
#include "vexel_unit_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<int>;
// Controls of the Tektronix protocol: GS enters graph mode, FS point mode, and US goes back to
// alpha mode.
constexpr int GS = 29, FS = 28, US = 31;

// Gives the decoded bytes on status 0 and otherwise what was printed, so one expected string per
// case is enough. A comment line or a silent refusal therefore gives an empty string.
std::string scan(std::string_view line, int& status) {
    std::string decoded;
    testing::internal::CaptureStdout();
    status = generic_scanner(line, decoded);
    const std::string said = testing::internal::GetCapturedStdout();
    return status == 0 ? decoded : said;
}

std::string scanner_error(std::string_view what) {
    return " *** ERROR in GENERIC_SCANNER\n    " + std::string(what) + "\n";
}

// Standard input read from a file for the length of one test.
class StdinFrom {
public:
    // Puts the text in a temporary file and makes descriptor 0 refer to it, keeping a duplicate of
    // the real standard input for the destructor. The file is rewound first, because the
    // duplicated descriptor shares its position, which stands at the end after the write.
    explicit StdinFrom(const std::string& text) {
        char name[] = "/tmp/orvanda_keysXXXXXX";
        const int fd = ::mkstemp(name);
        path_ = name;
        // saved_ is still -1 here, which tells the destructor that descriptor 0 was never
        // replaced.
        if (fd < 0) return;
        (void)!::write(fd, text.data(), text.size());
        ::lseek(fd, 0, SEEK_SET);
        std::fflush(stdout);
        saved_ = ::dup(0);
        ::dup2(fd, 0);
        ::close(fd);
        // An end-of-file mark left by an earlier read would otherwise stay set on stdin after the
        // descriptor has changed.
        std::clearerr(stdin);
    }
    ~StdinFrom() {
        if (saved_ >= 0) {
            ::dup2(saved_, 0);
            ::close(saved_);
        }
        std::clearerr(stdin);
        std::remove(path_.c_str());
    }
    // A copy would restore and close the same saved descriptor a second time.
    StdinFrom(const StdinFrom&) = delete;
    StdinFrom& operator=(const StdinFrom&) = delete;

private:
    std::string path_;
    int saved_ = -1;
};

class GenericTerminalBytes : public ::testing::Test {
protected:
    // The encoders keep their position, modes and pending bytes in globals, and they send only
    // what differs from the last state. Each test therefore starts from default values, or its
    // bytes would depend on the test that ran before.
    void SetUp() override {
        ASSERT_GE(file_.unit(), 0);
        saved_m1_ = plotmonitor;
        saved_range_ = monitorrange;
        plotmonitor = {17, file_.unit()};
        monitor_size = {0, 640, 0, 479};
        monitorrange = {0, 1, 0, 1, 0, 640, 0, 479};
        plot_to_monitor = AffineMap{};
        generic_terminal = GenericTerminal{};
        generic_modes = GenericModes{};
        generic_colour = GenericColour{};
        plot_buffer = PlotBuffer{};
        tek_previous = TekPrevious{};
        plot_clear.clear = false;
    }
    void TearDown() override {
        plotmonitor = saved_m1_;
        monitorrange = saved_range_;
        generic_terminal = GenericTerminal{};
        generic_modes = GenericModes{};
        plot_buffer = PlotBuffer{};
        tek_previous = TekPrevious{};
    }

    // Output is in two places: held() and text_held() show the bytes still waiting in the buffer,
    // written() those that have already gone to the unit's file.
    static Bytes held() { return Bytes(plot_buffer.buffer.begin(), plot_buffer.buffer.begin() + plot_buffer.index); }
    static std::string text_held() {
        return std::string(plot_buffer.buffer.begin(), plot_buffer.buffer.begin() + plot_buffer.index);
    }
    std::string written() const { return file_.written(); }

    struct Pick {
        float x, y;
        char key;
    };
    // Runs one cross-hair request with keys as the whole of standard input. The blank key is
    // replaced by the call, and the requests of several picks in one test collect in the same
    // file.
    Pick pick(const std::string& keys, float x0, float y0) {
        Pick p{0, 0, ' '};
        const StdinFrom input(keys);
        generic_crosshair(p.x, p.y, p.key, x0, y0);
        return p;
    }

    UnitFile file_;
    PlotMonitor saved_m1_;
    MonitorRange saved_range_;
};

}  // namespace

TEST(GenericScanner, DecodesAndRefusesLines) {
    struct Case {
        std::string line;
        int status;
        std::string result;  // the bytes, or what was said
    };
    // 132 bytes is the longest result accepted: the text passes alone and is refused with one byte
    // more, whether that is written plainly, as a number or as a name.
    const std::string long_text(132, 'a');
    // Blanks around a line are dropped, so a blank at either end must be written as SP, while
    // inner blanks and a later exclamation mark are plain text. The names of control L, O and R
    // are spelled CTLR, and the CTRL spelling is refused. Six characters is the longest control
    // accepted, as in CTRLSP; 0000127 has seven and fails although its value is in range.
    const Case cases[] = {
        {"<ESC>[2J", 0, "\x1b[2J"},
        {"  <27><12>   ", 0, "\x1b\x0c"},
        {"<CTRLX>", 0, "\x18"},
        {"<CTLRL><CTLRO><CTLRR>", 0, "\x0c\x0f\x12"},
        {"<CTRL\\><CTRL[><CTRL/><CTRLSP>", 0, std::string("\x1c\x1b\x1f", 3) + std::string(1, '\0')},
        {"<SP>a b!<NUL>  ", 0, std::string(" a b!") + std::string(1, '\0')},
        {"   ! a comment <oops", 1, ""},
        {long_text, 0, long_text},
        {"<CTRLL>", -1, scanner_error("Invalid control sequence")},
        {"<esc>", -1, scanner_error("Invalid control sequence")},
        {"<128>", -1, scanner_error("ASCII decimal > 127")},
        {"<ABCDEFG>", -1, scanner_error("Maximum length of control sequence exceeded")},
        {"<0000127>", -1, scanner_error("Maximum length of control sequence exceeded")},
        {long_text + "b", -1, scanner_error("Maximum line length exceeded")},
        {long_text + "<66>", -1, scanner_error("Maximum line length exceeded")},
        {long_text + "<SP>", -1, scanner_error("Maximum line length exceeded")},
        // Transitions the table leaves undefined.
        {"a>", -1, scanner_error("Invalid control sequence")},
        {"<1 2>", -1, scanner_error("Invalid control sequence")},
        {"< ESC>", -1, scanner_error("Invalid control sequence")},
        {"<<ESC>", -1, scanner_error("Invalid control sequence")},
        {"<!>", -1, scanner_error("Invalid control sequence")},
        {"<1!>", -1, scanner_error("Invalid control sequence")},
        {"<[>", -1, scanner_error("Invalid control sequence")},
        // Nothing produced, or a control left open: refused without a word.
        {"", -1, ""},
        {"    ", -1, ""},
        {"ab<ES", -1, ""},
        {"ab<27", -1, ""},
    };
    for (const Case& c : cases) {
        // 99 is no status of the scanner, so a call that failed to set it would show up.
        int status = 99;
        EXPECT_EQ(scan(c.line, status), c.result) << c.line;
        EXPECT_EQ(status, c.status) << c.line;
    }
}

TEST(GenericScanner, NameTables) {
    struct Case {
        const char* name;
        int code;
    };
    // A code of -1 marks a name that must be refused. Names match in full and by case, so Esc and
    // CTRLSPX fail although ESC and CTRLSP exist.
    const Case cases[] = {{"NUL", 0}, {"BEL", 7}, {"ESC", 27}, {"US", 31}, {"SP", 32}, {"CTRLA", 1},
                          {"CTLRL", 12}, {"CTRLZ", 26}, {"CTRL]", 29}, {"CTRL`", 30}, {"CTRLSP", 0},
                          {"CTRLL", -1}, {"CTRLO", -1}, {"CTRLR", -1}, {"Esc", -1}, {"", -1}, {"CTRLSPX", -1}};
    for (const Case& c : cases) {
        char code = 99;
        const int status = generic_table(c.name, code);
        EXPECT_EQ(status, c.code < 0 ? -1 : 0) << c.name;
        // On a refusal only the status counts; nothing is asked of the code.
        if (c.code >= 0) {
            EXPECT_EQ(code, static_cast<char>(c.code)) << c.name;
        }
    }
}

TEST(GenericSetup, ReadsEveryKindOfValue) {
    char name[] = "/tmp/orvanda_gentermXXXXXX";
    const int fd = ::mkstemp(name);
    ASSERT_GE(fd, 0);
    // Each keyword is followed by its own number of value lines. Keywords may be in lower case,
    // numbers may be separated by blanks or a comma, and a comment standing in place of a sequence
    // makes it empty. COLOURS gives the first and last colour, so 2 3 is followed by two
    // sequences.
    const std::string file =
        "! every kind of value\n"
        "range\n10 650, 5 485\n"
        "VECTOR_MODE\n<GS>x\n"
        "VECTOR_MODE\n<GS>\n"  // the last one wins
        "ALPHA_MODE\n! left empty\n"
        "CROSSHAIRS\n<NUL><GS>\n<ESC>/f\n2 1\n3,4\n0.5 -1\n0.25 -2\n"
        "SCALEFACTORS\n4 0\n1e0 0.25\n"
        "COLOURS\n2 3\n<ESC>ML2\n<ESC>ML3\n"
        "TERMINAL_TYPE\nTEK4014\n"
        "VIDEO_ON\n";  // ends after a keyword: the value stays
    ASSERT_EQ(::write(fd, file.data(), file.size()), static_cast<ssize_t>(file.size()));
    ::close(fd);
    ::setenv("KELVOR_GENTERM", name, 1);
    // Choosing TEK4014 also switches on this global, which is not part of generic_terminal and has
    // to be put back separately at the end.
    const bool precision = tek_precision.tek_precision;
    // Colour 0 lies outside the range 2 to 3 in the file and must survive the reading.
    generic_terminal.colours[0] = "kept";
    testing::internal::CaptureStdout();
    EXPECT_EQ(generic_terminal_setup(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ::unsetenv("KELVOR_GENTERM");
    std::remove(name);
    const GenericTerminal& g = generic_terminal;
    float x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    generic_terminal_size(x0, x1, y0, y1);
    EXPECT_EQ((std::vector<float>{x0, x1, y0, y1}), (std::vector<float>{10, 650, 5, 485}));
    EXPECT_EQ(g.vector_mode, "\x1d");
    EXPECT_EQ(g.alpha_mode, "");
    // The length is given because the sequence begins with a NUL, where a plain literal would end.
    EXPECT_EQ(g.xhair_load1, std::string("\0\x1d", 2));
    EXPECT_EQ(g.xhair_load2, "\x1b/f");
    EXPECT_EQ((std::vector<float>{g.xhair_xfrac_1, g.xhair_xoff_1, g.xhair_yfrac_1, g.xhair_yoff_1, g.xhair_xfrac_2,
                                  g.xhair_xoff_2, g.xhair_yfrac_2, g.xhair_yoff_2}),
              (std::vector<float>{2, 1, 3, 4, 0.5f, -1, 0.25f, -2}));
    EXPECT_EQ((std::vector<float>{g.pmon_xfrac, g.pmon_xoff, g.pmon_yfrac, g.pmon_yoff}),
              (std::vector<float>{4, 0, 1, 0.25f}));
    EXPECT_EQ(g.initclr, 2);
    EXPECT_EQ(g.numclr, 3);
    EXPECT_EQ(g.colours[3], "\x1bML3");
    EXPECT_EQ(g.colours[0], "kept");
    EXPECT_EQ(g.termtype, 2);
    EXPECT_TRUE(tek_precision.tek_precision);
    tek_precision.tek_precision = precision;
    generic_terminal = GenericTerminal{};
}

TEST_F(GenericTerminalBytes, Tektronix4010MoveAndDraw) {
    // The last argument is the pen code: 3 moves, 2 draws and 20 makes a dot.
    generic_plot_monitor(0, 0, 3);
    EXPECT_EQ(held(), (Bytes{GS, 32, 96, 32, 64}));
    generic_plot_monitor(320, 240, 2);
    // The draw restates the starting point after GS and then gives the end. Device (320, 240) is
    // terminal (512, 390), sent as high y, low y, high x and low x in five-bit parts: 390 = 12 *
    // 32 + 6 gives 44 and 102, 512 = 16 * 32 + 0 gives 48 and 64.
    EXPECT_EQ(held(), (Bytes{GS, 32, 96, 32, 64, GS, 32, 96, 32, 64, 44, 102, 48, 64}));
    generic_plot_monitor(320, 240, 20);  // a dot: the address with low x twice
    const Bytes b = held();
    // The first 14 bytes are those checked above. The dot lies at the last address, so low x alone
    // is enough both times.
    EXPECT_EQ(Bytes(b.begin() + 14, b.end()), (Bytes{GS, 64, 64}));
    // Only the empty ENTER_GRAPH_MODE record has gone out, once.
    EXPECT_EQ(written(), " ");
}

TEST_F(GenericTerminalBytes, Tektronix4014PointMode) {
    generic_terminal.termtype = 2;
    generic_plot_monitor(0, 0, 3);
    generic_plot_monitor(1, 0, 20);  // terminal x 2: only the extra byte changes
    generic_plot_monitor(1, 0, 2);   // leaves point mode, restating the last address
    // The 4014 puts an extra byte before low y, 96 plus the lowest bits of the position: x 2 gives
    // 98. The dot then repeats low y and low x after it. The closing draw ends where it starts, so
    // its second address is low x alone.
    EXPECT_EQ(held(), (Bytes{GS, 32, 96, 96, 32, 64, FS, 98, 96, 64, US, GS, 32, 98, 96, 32, 64, 64}));
}

TEST_F(GenericTerminalBytes, TerminalUnitsStayAddressable) {
    generic_terminal.pmon_xfrac = 100;  // a scale far beyond the screen
    generic_plot_monitor(640, 0, 3);
    // 1023 = 31 * 32 + 31, hence 63 and 95.
    EXPECT_EQ(held(), (Bytes{GS, 32, 96, 63, 95}));  // x 1023
    generic_terminal.termtype = 3;
    plot_buffer = PlotBuffer{};
    // ReGIS counts y downwards from the top, so -20 becomes 479 + 20 = 499, while x stops at 999,
    // the largest number three digits can hold.
    generic_plot_monitor(5000, -20, 3);
    EXPECT_EQ(text_held(), "P[999,499]");
}

TEST_F(GenericTerminalBytes, Regis) {
    generic_terminal.termtype = 3;
    generic_plot_monitor(100, 200, 3);
    EXPECT_EQ(text_held(), "P[100,279]");
    generic_plot_monitor(300, 200, 2);
    // The empty brackets start the line at the current position, and the second V draws to the new
    // one.
    EXPECT_EQ(text_held(), "P[100,279]V[]V[300,279]");
    generic_plot_monitor(5.4f, 470.6f, 20);
    // Coordinates become whole numbers padded to three digits: 479 - 470.6 = 8.4 is sent as 008.
    EXPECT_EQ(text_held(), "P[100,279]V[]V[300,279]P[005,008]V[]");
    // Emptying writes the entry record and the text, and starts again at the last position.
    generic_check(true);
    EXPECT_EQ(text_held(), "P[005,008]");
    EXPECT_EQ(written(), "  \x1bPp\n P[100,279]V[]V[300,279]P[005,008]V[]");
}

TEST_F(GenericTerminalBytes, LongSequencesWriteTheBufferFirst) {
    // This takes the place of the single GS, so a move holds 44 bytes.
    generic_terminal.vector_mode = std::string(40, 'v');
    generic_plot_monitor(0, 0, 3);
    generic_plot_monitor(320, 240, 2);
    // The 40 bytes did not fit after the move: the move went out as it stood, and the new
    // record states the next address in full although the buffer is not empty.
    EXPECT_EQ(written(), "  " + std::string(40, 'v') + std::string({32, 96, 32, 64}));
    Bytes expected(40, 'v');
    for (int b : {32, 96, 32, 64, 44, 102, 48, 64}) expected.push_back(b);
    EXPECT_EQ(held(), expected);

    plot_buffer = PlotBuffer{};
    generic_terminal.vector_init_mode = std::string(100, 'i');
    generic_modes.text = true;
    generic_plot_monitor(0, 0, 3);
    // A sequence of 100 bytes is longer than the buffer and has to be split. File and buffer are
    // searched together: one unbroken run of 78 shows where it was cut, and the count of 100 shows
    // that no byte was lost or sent twice.
    const std::string all = written() + text_held();
    EXPECT_NE(all.find(std::string(78, 'i')), std::string::npos);
    EXPECT_EQ(std::count(all.begin(), all.end(), 'i'), 100);
}

TEST_F(GenericTerminalBytes, ColoursAndLevels) {
    plotmonitor.imonitor = 0;  // no buffer flushes in between: only the sequences
    generic_color(3);  // no colours defined: nothing
    generic_terminal.initclr = 1;
    // This is the number of the last colour, not a count, which is why 7 falls back to 3.
    generic_terminal.numclr = 3;
    generic_terminal.colours[1] = "c1";
    generic_terminal.colours[3] = "c3";
    generic_color(1);
    generic_color(7);  // above the last: the last
    EXPECT_EQ(generic_colour.icode_save, 3);
    generic_plot_mode(1);
    generic_plot_mode(0);  // DOTS_ON selects the colour again
    generic_terminal.plot_mode[2].clear();
    generic_plot_mode(2);
    generic_video_off(true);  // empty: nothing
    generic_terminal.video_on = "on";
    generic_video_off(false);
    // The second c3 comes from plot mode 0, which repeats the saved colour; the emptied mode 2 and
    // the empty video sequence leave no trace.
    EXPECT_EQ(written(), " c1 c3 \x1b/1d \n \x1b/0d \n c3 on\n");
}

TEST_F(GenericTerminalBytes, TektronixCrossHair) {
    // Terminal (512, 390) back in device units.
    const Pick p = pick("\na0 ,&\n", 320, 240);
    EXPECT_EQ(p.key, 'A');
    EXPECT_FLOAT_EQ(p.x, 512 * 0.625f + 0.6f);
    EXPECT_FLOAT_EQ(p.y, 390 * (8.0f / 13.0f) + 0.6f);
    // The empty line (Return) showed the cross-hair again at the same place.
    const std::string request = " " + std::string(60, '\0') + "\x1d" + std::string{44, 102, 48, 64} + "\x1b/f\x1b\x1a";
    EXPECT_EQ(written(), " " + request + request);

    struct Case {
        const char* keys;
        char key;
        float x;
    };
    // Q is the answer whenever no full report could be read, so callers see a quit instead of a
    // position; x is not compared then.
    const Case cases[] = {
        {"b\x7f\x7f\x7f\x7f\n", 'B', 1023 * 0.625f + 0.6f},  // beyond 1023: limited
        {"c !  \n", 'C', 1 * 0.625f + 0.6f},                    // (32 - 33) * 32 + 33
        {"c \x1f  \n", 'C', 0.6f},                             // (32 - 33) * 32 + 31: limited to 0
        {"d   \n", 'Q', 0},                                     // the report runs out
        {"", 'Q', 0},
    };
    for (const Case& c : cases) {
        // The start is far off the screen for every case, which the check after the loop depends
        // on.
        const Pick q = pick(c.keys, 1e6f, -1e6f);
        EXPECT_EQ(q.key, c.key) << c.keys;
        if (q.key != 'Q') {
            EXPECT_FLOAT_EQ(q.x, c.x) << c.keys;
        }
    }
    // A start off the screen is shown in its middle, (320, 239): terminal (512, 388).
    const std::string middle = " " + std::string(60, '\0') + "\x1d" + std::string{44, 100, 48, 64} + "\x1b/f\x1b\x1a";
    // The file holds the requests of all the picks so far, so this one is searched for rather than
    // compared whole.
    EXPECT_NE(written().find(middle), std::string::npos);
}

TEST_F(GenericTerminalBytes, RegisCrossHair) {
    generic_terminal.termtype = 3;
    generic_terminal.xhair_load1 = "R(P(I))P";
    generic_terminal.xhair_load2 = ";R(P(I))";
    // The position is sent between the two load sequences, with y turned over: 479 - 200 = 279.
    // The reply is turned back the same way, 479 - 240 = 239.
    const Pick p = pick("a[320,240]\n", 100.4f, 200);
    EXPECT_EQ(p.key, 'A');
    EXPECT_EQ(p.x, 320.0f);
    EXPECT_EQ(p.y, 239.0f);
    EXPECT_EQ(written(), " \x1bPp\n R(P(I))P[100,279];R(P(I))\n");
    // In turn: no comma, no opening bracket, numbers with too many digits, no closing bracket, and
    // a report cut short. Each must end as a quit, not as a position read in part.
    for (const char* keys : {"a[320240]\n", "a320,240]\n", "a[1234,56789]\n", "a[320,240\n", "a[320,"}) {
        EXPECT_EQ(pick(keys, 0, 0).key, 'Q') << keys;
    }
}
