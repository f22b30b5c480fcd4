// The generated help library and keyword file (every command has a topic, the index's
// record ranges fit the text, keywords sorted and unique), and single-key decoding of
// escape sequences from a byte source.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "interp/read_key.h"

namespace {

// A file that cannot be opened gives an empty vector and no error, so callers have to notice
// missing content themselves.
std::vector<std::string> lines_of(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

// The build must define this macro as a string literal, and the help files must have been
// generated there before these tests run.
const std::string build_dir = ORVANDA_BINARY_DIR;

TEST(HelpLibrary, EveryCommandHasATopicAndRangesFitTheText) {
    const std::vector<std::string> index = lines_of(build_dir + "/orvanda.hli");
    const std::vector<std::string> text = lines_of(build_dir + "/orvanda.hlp");
    ASSERT_FALSE(index.empty());
    // The closing "E" record has no columns to read, which is why the loop below stops one record
    // early.
    EXPECT_EQ(index.back(), "E");
    std::set<std::string> top;
    int previous_last = 0;
    for (std::size_t i = 0; i + 1 < index.size(); ++i) {
        const std::string& r = index[i];
        // Records have fixed columns: the level in column 0, the name from column 2 up to a blank,
        // then two six-character numbers at 22 and 28. A wrong length would shift the numbers, so
        // the test stops here.
        ASSERT_EQ(r.size(), 34u) << r;
        const int first = std::stoi(r.substr(22, 6));
        const int last = std::stoi(r.substr(28, 6));
        EXPECT_EQ(first, previous_last) << r;  // topics follow one another through the text
        EXPECT_LE(first, last) << r;
        EXPECT_LE(last, static_cast<int>(text.size())) << r;
        previous_last = last;
        if (r[0] == '1') top.insert(r.substr(2, r.find(' ', 2) - 2));
    }
    // This list is separate from the dispatcher's table, so a new command is checked for a topic
    // only once its name is added here.
    for (const char* command :
         {"3DPLOT", "ALIAS", "DEALIAS", "ASSIGN", "AUTOSCALE", "BELL", "BESTFIT", "DEVICE", "BIN", "BIN2D", "BUFFER",
          "COLOUR", "COLOR", "CALL", "CLEAR", "CONTOUR", "COPY", "DCL", "DEFAULTS", "DENSITY", "DESTROY", "DIGITIZE",
          "DISPLAY", "KIRN", "DISABLE", "ENABLE", "ELLIPSE", "ERASEWINDOW", "EXECUTE", "EXIT", "STOP", "QUIT",
          "EXTENSION", "FILTER", "FIGURE", "FIT", "FMIN", "FZERO", "GRAPH", "GENERATE", "GET", "GLOBALS", "GRID", "HELP",
          "KEYWORD", "HARDCOPY", "INPUT", "INQUIRE", "JOURNAL", "LABEL", "ORIENTATION", "LEGEND", "LINE", "LIST",
          "LOAD", "MAP", "MINUIT", "MIRROR", "MONITOR", "NEWS", "SHOW", "PEAK", "PLOTTEXT", "PNG", "POLYGON", "PICK",
          "PIEGRAPH", "READ", "REBIN", "RENAME", "REFRESH", "REPLOT", "RESIZE", "RESTORE", "SAVE", "SCALES", "SET",
          "SLICES", "SORT", "STACK", "STATISTICS", "STATUS", "SURFACE", "TEXT", "TERMINAL", "TILE", "TLEN", "TEQS",
          "TRANSFORM", "UNIQUE", "USE", "VOLUME", "WRITE", "WAIT", "WINDOW", "SCALAR", "VECTOR", "MATRIX", "WORLD",
          "ZEROLINES", "TRAP", "GOTO", "CONTINUE", "RETURN", "POP", "IF", "ENDIF", "DO", "ENDDO"})
        EXPECT_TRUE(top.count(command)) << command;
}

TEST(HelpLibrary, KeywordsAreSortedUniqueAndFitTheirRecords) {
    const std::vector<std::string> records = lines_of(build_dir + "/orvanda.key");
    std::vector<std::string> keywords;
    bool continued = false;
    for (const std::string& r : records) {
        EXPECT_LE(r.size(), 80u) << r;
        if (!continued) keywords.push_back(r.substr(0, r.find(' ')));
        // A record ending in "&" goes on in the next one, whose first word is then text and not a
        // keyword. The file may not end on such a record, which is checked after the loop.
        continued = !r.empty() && r.back() == '&';
    }
    EXPECT_FALSE(continued);
    // The strict comparison covers order and uniqueness at once, since a repeated keyword is not
    // less than itself.
    for (std::size_t i = 1; i < keywords.size(); ++i) EXPECT_LT(keywords[i - 1], keywords[i]);
    for (const std::string& k : keywords) EXPECT_LE(k.size(), 20u);
    const std::set<std::string> all(keywords.begin(), keywords.end());
    for (const char* k : {"graph", "keyword", "zerolines", "sum", "fft", "wign9j", "bin"}) EXPECT_TRUE(all.count(k)) << k;
}

// read_key on a byte source that is not a terminal: the characters of the input, a line
// end read as the Return key.
class ReadKeyBytes : public ::testing::Test {
protected:
    // The temporary stream is closed at the end of its statement, so the bytes are in the file
    // before stdin is reopened on it.
    void feed(const std::string& bytes) {
        path_ = ::testing::TempDir() + "read_key_bytes_" + std::to_string(::getpid()) + ".txt";
        std::ofstream(path_, std::ios::binary) << bytes;
        ASSERT_NE(std::freopen(path_.c_str(), "r", stdin), nullptr);
    }
    void TearDown() override {
        (void)std::freopen("/dev/null", "r", stdin);
        if (!path_.empty()) std::remove(path_.c_str());
    }
    std::string path_;
};

TEST_F(ReadKeyBytes, DecodesCursorAndKeypadSequences) {
    feed("\x1b[A\x1b[B\x1b[C\x1b[D\x1bOw\x1bOM\x1bOQq\x1b[Zx\n");
    struct Case {
        char result;
        char alt;
    };
    // A decoded sequence returns '\0' with the key in alt; a plain key returns itself with alt
    // '\0'. ESC [ Z is not decoded and gives 27 with 'Z' in alt. With "LC", 'q' comes back as 'Q'.
    const Case expected[] = {{'\0', '^'}, {'\0', 'v'}, {'\0', '>'}, {'\0', '<'}, {'\0', '7'},
                             {'\0', '\r'}, {'\0', 'Q'}, {'Q', '\0'}, {27, 'Z'}, {'X', '\0'}, {'\r', '\0'}};
    for (const Case& c : expected) {
        // No case expects '?', so a call that leaves alt unset fails.
        char alt = '?';
        const char key = read_key("LC", "", alt, 0);
        EXPECT_EQ(key, c.result);
        EXPECT_EQ(alt, c.alt);
        EXPECT_FALSE(read_key_ioctl.end_of_input);
    }
    char alt = 0;
    // A decoded key returns '\0' as well, so only end_of_input tells the end of the bytes from a
    // cursor key.
    EXPECT_EQ(read_key("", "", alt, 0), '\0');
    EXPECT_TRUE(read_key_ioctl.end_of_input);
}

// The second call still gets 'a', which proves that RESET took nothing from the input.
TEST_F(ReadKeyBytes, ResetReturnsABlankWithoutReading) {
    feed("a");
    char alt = 0;
    EXPECT_EQ(read_key("RESET", "", alt, 0), ' ');
    EXPECT_EQ(read_key("", "", alt, 0), 'a');
}

}  // namespace
