// Command routines of the small commands the dispatcher carries out itself
// (ASSIGN, COLOUR, CLEAR, DEFAULTS, ENABLE, EXTENSION, JOURNAL, STACK, ...).
// Each takes the command line, which it may rewrite for the stack file; 0 or 1.
#pragma once

#include <cstdint>
#include <string>

#include "platform/fixed_text.h"

// Files the dispatcher remembers from one command to the next: the last stack file opened
// (reopened by ENABLE STACK, shown by STATUS) and the drawing opened by name (edited by
// KIRN EDIT). A length of 0 means none.
struct DispatcherFiles {
    FixedText<1024> sfile;    // last stack file opened
    std::int32_t lns = 0;     // its length
    FixedText<1024> kirnfile; // drawing file opened by KIRN OPEN name
    std::int32_t lkirn = 0;   // its length
};
constinit inline DispatcherFiles dispatcher_files;

// Settings and messages (commands_settings.cpp).
int assign_command(std::string& line);     // ASSIGN: not on this system
int globals_command(std::string& line);    // GLOBALS: not on this system
int dcl_command(std::string& line);        // DCL: points to the shell character
int load_command(std::string& line);       // LOAD: not on this system
int colour_command(std::string& line);     // COLOUR and COLOR: list or set the current colour
int extension_command(std::string& line);  // EXTENSION: show or set the default script extension
int defaults_command(std::string& line);   // DEFAULTS: every default again
int enable_command(std::string& line);     // ENABLE keyword
int disable_command(std::string& line);    // DISABLE keyword

// Page and drawing (commands_page.cpp).
int clear_command(std::string& line);        // CLEAR: new page, text screen, REPLOT store
int device_command(std::string& line);       // DEVICE: the DEVICE routine, then new outputs
int erasewindow_command(std::string& line);  // ERASEWINDOW: erase a window, make it current
int orientation_command(std::string& line);  // ORIENTATION: landscape or portrait page
int monitor_command(std::string& line);      // MONITOR: screen device, screen output off and on
int mirror_command(std::string& line);       // MIRROR: page mirrored left to right, or back
int png_command(std::string& line);          // PNG: PNG viewer and page background
int status_command(std::string& line);       // STATUS: summary of the settings

// Hands the device settings to the device layer and starts a new page, with the steps
// each caller needs (DEVICE, ORIENTATION, MONITOR, MIRROR off, PNG OPEN, a new PNG size).
// MONITOR and a new PNG size leave transflag to the caller.
enum class Reconfiguration { Device, Orientation, Monitor, MirrorOff, PngOpen, PngSize };
void reconfigure_outputs(Reconfiguration which);

int replot_command(std::string& line);       // REPLOT: draw the REPLOT store again
int refresh_command(std::string& line);      // REFRESH: redraw the X11 window
int kirn_command(std::string& line);         // KIRN: the kirn drawing file

// Miscellaneous (commands_misc.cpp).
int map_command(std::string& line);       // MAP: global sections
int news_command(std::string& line);      // NEWS: show the news file with the pager
int terminal_command(std::string& line);  // TERMINAL: pause a script for the keyboard
int wait_command(std::string& line);      // WAIT: sleep whole seconds

// Help and recall (help.cpp, keyword.cpp, commands_buffer.cpp).
int help_command(std::string& line);     // HELP: the help library
int keyword_command(std::string& line);  // KEYWORD: the keyword browser
int buffer_command(std::string& line);   // BUFFER: recall ring length and store files

// Journal and stack file (commands_journal.cpp).
int journal_command(std::string& line);  // JOURNAL: start a journal in another file
int stack_command(std::string& line);    // STACK: open the stack file, maybe only recording

// Shared by ENABLE and DISABLE JOURNAL / STACK (commands_journal.cpp).
// Opens the journal file jfile again for appending; 0, or 1 after the error.
[[nodiscard]] int reopen_journal();
// Closes the journal (journaling stops).
void close_journal();
// Opens the last stack file again for appending; 0, or 1 after the error.
[[nodiscard]] int reopen_stack_file();
// Closes the stack file; recording-only mode ends with it.
void close_stack_file();
