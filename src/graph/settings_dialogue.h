// What SET, GET and DISPLAY share about the settings: the replies SET and GET read when a
// value or a request is missing (typed at the terminal, the next USE record or the next
// script line), the table of numeric settings both commands know by keyword, the names of
// the autoscale modes and the cursor units, and the text cells of the pattern tables.
#pragma once

#include <span>
#include <string>
#include <string_view>

// ---- replies ---------------------------------------------------------------------------------

struct SettingsReply {
    enum Kind {
        Line,        // text holds the reply
        Empty,       // an empty script line or USE record, or the script ended
        TypedEmpty,  // an empty answer (or end of input) at the terminal
        Failed,      // the USE file could not be read or the script parameters not put in
    };
    Kind kind = Empty;
    std::string text;
};

// One reply. At the terminal (no script, no USE file) prompt is shown and the answer read;
// the journal receives the prompt without its leading blank followed by the answer. From a
// USE file the next record is read silently (journal_prompt: the journal line carries the
// prompt too, as at the terminal). In a script the next script line is taken, journaled as
// "macro: " + line, its parameters put in, and echoed when echo is on.
[[nodiscard]] SettingsReply fetch_settings_reply(const std::string& prompt, bool journal_prompt);

// Parses reply into the fields after the first `kept` of the parsed line, at most `room`
// more. With comment_off the comment character is an ordinary character meanwhile (SET
// COMMENT must be able to take it as its answer); it is in force again on return.
// 0, or 1 after the parser's message.
[[nodiscard]] int split_reply(std::string reply, int kept, int room, bool comment_off);

// The terminal answers: script level 1 and no USE file.
[[nodiscard]] bool at_terminal();

// ---- numeric settings ------------------------------------------------------------------------

// An own numeric keyword of SET and GET: its value as SET shows it and GET returns it
// (window-relative sizes in plot units of a window `height` high), and its store.
struct NumericSetting {
    std::string_view keyword;
    double (*value)(float height);
    void (*store)(double v, float height);
    bool window_relative;  // stored as percent of the window height
};

// Every numeric setting, in table order.
[[nodiscard]] std::span<const NumericSetting> numeric_setting_table();

// The setting of that keyword (upper case, exact), or nullptr.
[[nodiscard]] const NumericSetting* find_numeric_setting(std::string_view keyword);

// The current window's height in plot units, |YUWIND - YLWIND|.
[[nodiscard]] float window_height();

// A value as an integer setting takes it: rounded to a 4-byte real, truncated toward zero.
[[nodiscard]] int integer_setting(double v);

// ---- names of settings -----------------------------------------------------------------------

// The autoscale mode iauto as text: OFF, COMMENSURATE, ON, XAXIS, YAXIS, and for 4..6 the
// texts of 1..3 followed by "\VIRTUAL".
[[nodiscard]] std::string autoscale_name(int iauto);
// The cursor read-out units crsrdout: GRAPH, PERCENT or WORLD.
[[nodiscard]] std::string_view cursor_units_name(int crsrdout);

// ---- pattern tables --------------------------------------------------------------------------

// The first `chars` characters of the shortest text of v, blank-padded to `width`.
[[nodiscard]] std::string number_cell(float v, std::size_t chars, std::size_t width);
// n right-aligned in `digits` columns, blank-padded to `width`.
[[nodiscard]] std::string pattern_number(int n, std::size_t digits, std::size_t width);
// The ten 6-character spacing columns of hatch pattern n (1..10): the first 5 characters of
// each spacing and a blank, 6 blanks past the pattern's count.
[[nodiscard]] std::string hatch_spacing_columns(int n);
// The three 6-character length columns of dash pattern n (1..10).
[[nodiscard]] std::string dash_length_columns(int n);
