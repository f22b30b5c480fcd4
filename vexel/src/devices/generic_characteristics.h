// The generic terminal's characteristics: the record read from the file KELVOR_GENTERM
// names (coding, extent, control sequences, conversion numbers, colours), the scanner of
// its escape notation and the two tables of control-character names. Filled by
// generic_terminal_setup when device code 17 is chosen; read by the generic driver.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// Each sequence holds at most 132 bytes; an empty one sends nothing.
struct GenericTerminal {
    std::int32_t termtype = 1;  // 1 Tektronix 4010, 2 Tektronix 4014, 3 ReGIS
    float xmin = 0, xmax = 640, ymin = 0, ymax = 479;
    std::string graphics_clear{"\x1b\x0c"};
    std::string transparent_clear{"\x18\x1b[1;1H\x1b[2J"};
    std::string enter_trans_mode{"\x18"};
    std::string enter_graph_mode;
    std::array<std::string, 3> plot_mode{"\x1b/0d ", "\x1b/1d ", "\x1b/2d "};  // DOTS_ON, _OFF, _COMPLEMENT
    std::string xhair_load1 = std::string(60, '\0') + "\x1d";
    std::string xhair_load2{"\x1b/f\x1b\x1a"};
    float xhair_xfrac_1 = 1.6f, xhair_xoff_1 = 0, xhair_yfrac_1 = 1.625f, xhair_yoff_1 = 0;
    float xhair_xfrac_2 = 0.625f, xhair_xoff_2 = 0.6f, xhair_yfrac_2 = 8.0f / 13.0f, xhair_yoff_2 = 0.6f;
    float pmon_xfrac = 1.6f, pmon_xoff = 0.5f, pmon_yfrac = 1.625f, pmon_yoff = 0.5f;
    std::array<std::string, 21> colours;
    std::int32_t initclr = 0, numclr = 0;  // first and last colour index; numclr 0: no colours
    std::string video_off, video_on;
    std::string vector_init_mode;
    std::string vector_mode{"\x1d"};
    std::string alpha_mode{"\x1f"};
    std::string point_mode{"\x1c"};
};
inline GenericTerminal generic_terminal;

constexpr std::size_t generic_sequence_max = 132;

// Decodes a line of the file: 0 and the bytes, 1 for a comment line, -1 for an error (the
// scanner's own errors are reported here; an empty line or an unclosed "<" silently).
int generic_scanner(std::string_view line, std::string& decoded);
// The control character named (1 to 6 characters, upper case): 0 and the code, or -1.
int generic_table(std::string_view name, char& code);
