// The settings block `miscellaneous` and its small sibling records (comment and shell
// characters, line editing, USE mode), with the values they hold before any code runs.
// Read and written by the whole interpreter and the graph commands; initialize_orvanda
// (settings.cpp) gives them their defaults at start-up and for DEFAULTS.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/fixed_text.h"

// Builds a table of fixed-width names from plain texts (each cut or blank-padded).
template <std::size_t N, std::size_t M>
std::array<FixedText<N>, M> fixed_text_table(const char* const (&names)[M]) {
    std::array<FixedText<N>, M> table;
    for (std::size_t i = 0; i < M; ++i) table[i] = names[i];
    return table;
}

// Highest script level (1 is the terminal, 2..20 are nested scripts).
inline constexpr int max_script_levels = 20;

struct Miscellaneous {
    std::int32_t ldefext = 0;       // length of defext
    std::int32_t nunit = 1;         // current script level, 1 = terminal
    std::int32_t nunit_save = 0;    // script level to resume after a TERMINAL pause
    std::int32_t iout_unit = 0;     // unit of the stack file
    std::int32_t history_show = 0;  // history lines shown (SET SHOWHISTORY)
    std::int32_t history_max = 0;   // history lines kept per variable (SET MAXHISTORY)
    std::int32_t history_wrap = 0;  // history wrapping (SET WRAP)
    std::int32_t ivirtual = 0;      // virtual autoscaling: 1 on, 0 off
    float colour = 0.0f;            // current colour
    float errfill = 0.0f;           // READ fill value for bad fields (SET ERRFILL)
    float cntsep = 0.0f;            // contour label separation (SET CNTSEP)
    float labsiz = 0.0f;            // contour label size (SET LABSIZ)
    float legsiz = 0.0f;            // legend size (SET LEGSIZ)
    std::int32_t nlgfrmt = 0;       // length of lgfrmt
    double sptens = 0.0;            // spline tension (SET TENSION)
    std::int32_t ipspd = 0;         // plotter pen speed (SET SPEED)
    float arrowid = 0.0f;           // arrow head width (SET ARROWID)
    float arrolen = 0.0f;           // arrow head length (SET ARROLEN)
    float arrotyp = 0.0f;           // arrow type (SET ARROTYP)
    std::int32_t ipfill = 0;        // fill setting (SET FILL)
    std::int32_t plseed = 0;        // random seed (SET SEED)
    std::int32_t postres = 0;       // PostScript resolution (SET POSTRES)
    std::int32_t iwidth = 80;       // terminal width used by rite (SET WIDTH)
    std::int32_t iauto = 0;         // autoscale mode (AUTOSCALE)
    std::int32_t crsrdout = 0;      // cursor read-out setting of the graph commands
    std::int32_t ncurves = 0;       // curve count (SET NCURVES)
    std::int32_t save_nline = 0;    // length of save_line
    std::int32_t ipages = 0;        // pages of the hardcopy device
    std::int32_t iplotter = 0;      // plotter setting of the devices
    std::int32_t iterminal = 0;     // terminal setting of the devices
    // Lengths of device_names (0..20) and of the bitmap device names (kinds 1..5).
    std::array<std::int32_t, 21> ldev{4, 5, 6, 6, 6, 2, 6, 6, 5, 6, 6, 7, 5, 6, 10, 6, 4, 7, 1, 3, 4};
    std::array<std::int32_t, 5> lbit{10, 10, 10, 5, 10};
    bool echo = false;               // script lines are echoed
    bool stack = false;              // command lines are copied to the stack file
    bool stack1 = false;             // stack saved while a script runs
    bool graphics_off = false;       // graphics output off
    bool miror = false;              // page mirrored
    bool batch_mode = false;         // a USE file supplies the commands
    bool no_prompt = false;          // prompting for missing parameters disabled
    bool confirm = true;             // confirmation questions asked
    bool trap = true;                // interrupt trapping on (no command changes it)
    bool replace_name = false;       // names of numeric output targets are expanded
    bool replace_text_name = false;  // names of text output targets are expanded
    bool history_flag = true;        // histories are recorded
    bool replot = false;             // curves are stored for REPLOT
    bool execomm = true;             // commands run (off while STACK only records)
    bool pause_flag = false;         // a script is paused by TERMINAL
    bool bitmap = false;             // bitmap output on
    bool display_file = false;       // display-file setting of the devices
    bool transflag = true;           // terminals go back to text mode before the next fetch
    bool sysflag = false;            // system setting of the devices
    bool xvst_replay = false;        // X11 display list replay on
    bool motif_version = false;      // reserved, always false
    bool append = false;             // append mode of READ
    FixedText<20> defext;            // default script extension
    FixedText<20> version_date;      // "October 23, 2007"
    FixedText<132> lgfrmt;           // legend number format (SET LEGFRMT)
    FixedText<9> mode;               // page orientation
    FixedText<5> version;            // " 2.92"
    FixedText<2> units;              // page units
    // The five bitmap device names, each spread over two 5-character pieces
    // (kind k is bitmap_devicename[2k-2] followed by bitmap_devicename[2k-1]).
    std::array<FixedText<5>, 10> bitmap_devicename = fixed_text_table<5>(
        {"PRINT", "RONIX", "HPLAS", "ERJET", "HPTHI", "NKJET", "LA100", "", "HPPAI", "NTJET"});
    std::array<FixedText<10>, 21> device_names = fixed_text_table<10>(
        {"none", "VT640", "TK4010", "unused", "unused", "HP", "CIT467", "TK4107", "VT241", "PT100G",
         "unused", "HOUSTON", "SEIKO", "IMAGEN", "POSTSCRIPT", "unused", "LN03", "generic", "X",
         "GKS", "RDGL"});
    std::array<FixedText<21>, 7> device_size = fixed_text_table<21>(
        {"A:  21.59 x  27.64 cm", "B:  27.94 x  43.18 cm", "C:  43.18 x  55.88 cm",
         "D:  55.88 x  86.36 cm", "E:  86.36 x 111.76 cm", "A3: 20.32 x  26.67 cm",
         "A4: 19.73 x  28.42 cm"});
    FixedText<1024> save_line;  // the last EXECUTE line typed, re-run by POP at the terminal
};

inline Miscellaneous miscellaneous;

// Comment character of the line parser; ignore_coment switches its meaning off while SET
// reads its own reply.
struct Comentc {
    bool ignore_coment = false;
    char coment = '!';
};
constinit inline Comentc comentc;

// First character of a line that hands the rest to the shell.
struct Shellc {
    char shellchar = '%';
};
constinit inline Shellc shellc;

// Line editing (readline with history) at the terminal; DISABLE/ENABLE SHELL switch it.
struct TtActive {
    bool active = true;
};
constinit inline TtActive tt_active;

// USE mode: a USE file supplies command lines; use_unit is the input unit to return to.
struct UseCommon {
    bool use_mode = false;
    std::int32_t use_unit = 0;
};
constinit inline UseCommon use_common;

// Gives every setting its default. option 0: start-up (also creates the first variable
// tables and sets the device defaults); 2: DEFAULTS; 1: DEFAULTS\-WINDOWS (windows kept).
// A failure to create the first tables stops the program.
void initialize_orvanda(int option);
