// Single-key input: read_key reads one keystroke without waiting for a line end, decoding
// the cursor keys and the keypad, and the small terminal-mode routines under it. At a
// terminal the keys come from descriptor 0 in non-canonical mode; otherwise they are the
// characters of the input lines (a line end is a Return). Used by KEYWORD and the
// cursor and picture commands; the program's stop puts changed terminal modes back.
#pragma once

#include <cstdint>
#include <string_view>

// The three members of the terminal modes these routines exchange.
struct TerminalModes {
    std::int32_t lflag = 0;  // local mode flags (echo 8, canonical input 2)
    std::int32_t vmin = 0;   // minimum character count of a non-canonical read
    std::int32_t vtime = 0;  // read timeout in tenths of a second
};

// Modes of standard input as they were at the first read_key; put back by RESET, after
// every key unless FAST is given, by the continue-signal handler and at the program's stop.
struct ReadKeyIoctl {
    TerminalModes saved;
    bool first_done = false;   // the saved modes have been taken
    bool reapply_raw = false;  // RESET was called: the next key sets raw mode again
    bool end_of_input = false; // the last read found no key (end of input, error, interrupt)
};
constinit inline ReadKeyIoctl read_key_ioctl;

// Reads the modes of the terminal on fd; echo_mask and canon_mask become 8 and 2. Writes
// "TCGETA: error in ioctl" on failure. The system call's result.
int tcgeta(int fd, TerminalModes& record, std::int32_t& echo_mask, std::int32_t& canon_mask);
// Replace the local flags, VMIN and VTIME of fd's modes by the record's: at once, or after
// discarding pending input. The last system call's result, with a message on failure.
int tcseta(int fd, const TerminalModes& record);
int tcsetaf(int fd, const TerminalModes& record);

// One keystroke. options (substrings): EC echo, K / NOK keypad modes, LC upper case, PU
// discard type-ahead, FAST stay raw, RESET restore and return a blank, PR write prompt.
// Cursor keys give NUL with altkey "^", "v", ">" or "<"; keypad keys NUL with the key.
// At end of input, on a read error or when the interrupt key ends the wait (at once, also
// with a key typed after it, which is left unread) or comes in the middle of a key (a cursor
// key half read), the result and altkey are NUL and read_key_ioctl.end_of_input is set.
char read_key(std::string_view options, std::string_view prompt, char& altkey, int timeout);

// Installs the continue-signal handler that puts the terminal back into the modes the
// program had when it was stopped.
void read_key_trap();
// Puts the saved modes back when read_key changed them (the program's stop calls it).
void restore_terminal_modes();
