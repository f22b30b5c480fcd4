// The X11 driver and its display list against a real X server (an Xvfb of the test's
// own, stopped by its process id): single pixels, colour clamping, a pen record split
// across two banks, and the exhausted list. Skipped only when Xvfb is not installed.
#include "devices/x11_window.h"
#include "devices/plot_devices.h"
#include "devices/screen_services.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "devices/x11_internal.h"

// Starts one private X server for the whole suite, lets the driver open its window there and
// checks results by reading pixels back. Drawing calls go to the window and also into a display
// list held in banks, which xvst_refresh replays. The tests share the window, the list and the
// bank limit, so SetUp empties the list before each one. Tests of the list draw, wipe the window
// and refresh, so whatever reappears came from the list.
extern char** environ;

namespace {

class X11Driver : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Returning early leaves the display pointer null, which SetUp turns into a skip.
        if (std::system("command -v Xvfb >/dev/null 2>&1") != 0) return;
        int fds[2];
        if (pipe(fds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const std::string fd = std::to_string(fds[1]);
        // With -displayfd the server picks a free display itself and writes its number and a
        // newline to the pipe once it is ready, so neither a fixed number nor a delay is needed.
        char* argv[] = {const_cast<char*>("Xvfb"), const_cast<char*>("-displayfd"), const_cast<char*>(fd.c_str()),
                        const_cast<char*>("-screen"), const_cast<char*>("0"), const_cast<char*>("1280x1024x24"),
                        const_cast<char*>("-nolisten"), const_cast<char*>("tcp"), nullptr};
        const int spawned = posix_spawnp(&server, "Xvfb", &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        // The parent must give up its write end, or the read below would never see the end of the
        // pipe if the server died without writing.
        close(fds[1]);
        std::string number;
        char c = 0;
        while (spawned == 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (spawned != 0 || number.empty()) return;
        // Must precede the first driver call, which opens the display named here.
        setenv("DISPLAY", (":" + number).c_str(), 1);
        saved_monitor = plotmonitor;
        plotmonitor = {18, 6};
        xvst_plot_clear();
    }
    static void TearDownTestSuite() {
        if (xvst_window.dpy != nullptr) {
            // The graphics contexts live on the client side too: give them back first.
            for (GC gc : {xvst_window.ggc, xvst_window.zgc, xvst_window.cgc, xvst_window.fgc})
                if (gc != nullptr) XFreeGC(xvst_window.dpy, gc);
            XCloseDisplay(xvst_window.dpy);
        }
        xvst_window = {};
        xvst_set_bank_limit(1000);
        // The server is stopped only after the display is closed, because Xlib ends the whole
        // process when its connection breaks. The check also matters because kill with process id
        // 0 would signal the test's own process group.
        if (server > 0) {
            kill(server, SIGTERM);
            waitpid(server, nullptr, 0);
            plotmonitor = saved_monitor;
        }
    }
    void SetUp() override {
        if (xvst_window.dpy == nullptr) GTEST_SKIP() << "no Xvfb";
        xvst_plot_clear();
        xvst_plot_colour(7);
        xvst_plot_mode(0);
        // Setting colour and level adds records of its own; the bank tests count words from 0 and
        // need those gone.
        xvst_plot_clear();  // the list starts empty; the colour stays
    }

    // Pixels that differ from the background, and the value of one of them.
    static int lit(unsigned long* value = nullptr, int* px = nullptr, int* py = nullptr) {
        XvstWindow& w = xvst_window;
        // Xlib buffers requests, so the image is read only after the server has carried out all
        // the drawing.
        XSync(w.dpy, False);
        XImage* image = XGetImage(w.dpy, w.g_window, 0, 0, static_cast<unsigned>(w.gwidth),
                                  static_cast<unsigned>(w.gheight), AllPlanes, ZPixmap);
        int count = 0;
        for (int y = 0; y < w.gheight; ++y)
            for (int x = 0; x < w.gwidth; ++x) {
                const unsigned long p = XGetPixel(image, x, y);
                if (p == w.gcback) continue;
                ++count;
                // Overwritten at each hit, so the caller gets the last lit pixel in row order.
                if (value != nullptr) *value = p;
                if (px != nullptr) *px = x;
                if (py != nullptr) *py = y;
            }
        XDestroyImage(image);
        return count;
    }
    static unsigned long pixel_at(int x, int y) {
        XvstWindow& w = xvst_window;
        XSync(w.dpy, False);
        XImage* image = XGetImage(w.dpy, w.g_window, x, y, 1, 1, AllPlanes, ZPixmap);
        const unsigned long p = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        return p;
    }
    // Clears the window but not the display list, which is what makes a later refresh a test of
    // the replay.
    static void wipe() {
        XClearWindow(xvst_window.dpy, xvst_window.g_window);
        XSync(xvst_window.dpy, False);
    }

    static inline pid_t server = 0;
    static inline PlotMonitor saved_monitor{};
};

TEST_F(X11Driver, MoveAndDrawToOnePointSetOnePixel) {
    xvst_plot(0.5f, 0.375f, 3);
    xvst_plot(0.5f, 0.375f, 2);
    xvst_plot_flush();
    int x = -1, y = -1;
    EXPECT_EQ(lit(nullptr, &x, &y), 1);
    // One unit is 640 pixels in both directions: 0.5 gives column 320 and 0.375 gives row 240.
    EXPECT_EQ(x, 320);
    EXPECT_EQ(y, 240);
}

TEST_F(X11Driver, ColoursAboveTheTableDrawAsElevenAndNegativeAsBackground) {
    xvst_plot_colour(12);
    xvst_plot(0.1f, 0.1f, 3);
    xvst_plot(0.2f, 0.1f, 2);
    xvst_plot_flush();
    unsigned long value = 0;
    EXPECT_GT(lit(&value), 0);
    EXPECT_EQ(value, xvst_window.icmap[11]);
    // The same line is drawn over the first one without a wipe, so no lit pixel may remain.
    xvst_plot_colour(-3);
    xvst_plot(0.1f, 0.1f, 3);
    xvst_plot(0.2f, 0.1f, 2);
    xvst_plot_flush();
    EXPECT_EQ(lit(), 0);
}

TEST_F(X11Driver, PenRecordAcrossABankBoundaryReplays) {
    // 3999 moves and one level fill words 0..15997 of bank 1; the draw takes 15998..1.
    for (int i = 0; i < 3999; ++i) xvst_plot(0.1f, 0.1f, 3);
    // A pen record takes four words and a level two: 3999 * 4 + 2 = 15998. That leaves two words
    // in a bank of 16000, so the next record must be split.
    xvst_plot_mode(0);
    xvst_plot(0.9f, 0.6f, 2);
    xvst_plot_flush();
    const int drawn = lit();
    ASSERT_GT(drawn, 100);
    const unsigned long middle = pixel_at(320, 240);
    wipe();
    ASSERT_EQ(lit(), 0);
    EXPECT_EQ(xvst_refresh(), 0);
    EXPECT_EQ(lit(), drawn);
    EXPECT_EQ(pixel_at(320, 240), middle);
}

TEST_F(X11Driver, ExhaustedListStopsOnceAndReplaysUpToTheLastCompleteRecord) {
    // Two banks hold 32000 words, exactly the 8000 pen records of the first 7999 moves and one
    // draw.
    xvst_set_bank_limit(2);
    testing::internal::CaptureStdout();
    for (int i = 0; i < 7999; ++i) xvst_plot(0.1f, 0.1f, 3);  // words 0..31995
    xvst_plot(0.1f, 0.6f, 2);                                 // 31996..31999: the last complete record
    xvst_plot(0.5f, 0.1f, 3);                                 // no room: recording stops here
    xvst_plot(0.9f, 0.1f, 2);
    xvst_plot(0.9f, 0.6f, 2);
    xvst_plot_flush();
    std::fflush(stdout);
    const std::string out = testing::internal::GetCapturedStdout();
    xvst_set_bank_limit(1000);
    // The messages appear once although three more pen calls follow the last stored record.
    EXPECT_EQ(out, "Unable to allocate further replay memory\nExceeded maximum number of banks: 2\n");
    EXPECT_EQ(xvst_rep.istorex, 0);
    const int left = pixel_at(64, 300) != xvst_window.gcback;    // on the stored line x = 0.1
    const int right = pixel_at(576, 300) != xvst_window.gcback;  // on the line drawn after
    // Both lines are on the window: drawing continues after recording has stopped.
    EXPECT_EQ(left + right, 2);
    wipe();
    EXPECT_EQ(xvst_refresh(), 0);
    EXPECT_NE(pixel_at(64, 300), xvst_window.gcback);
    // The right line was never stored, so the replay cannot bring it back.
    EXPECT_EQ(pixel_at(576, 300), xvst_window.gcback);
    xvst_plot_clear();  // a new page records again
    EXPECT_EQ(xvst_rep.istorex, 1);
}

}  // namespace
