// The SEIKO terminal driver (code 12): one driver per monitor, each with its own 80-byte
// buffer and last sent coordinate, writing on its monitor's unit. The device family of
// code 12 calls the twin entries; the graphics cursor uses the coordinate bytes.
#pragma once

#include <array>
#include <cstdint>

// The coordinate bytes last sent and the bytes held. The first five buffer bytes are the
// record prefix ESC "K" blank ESC "A"; the count is 0 until the first page start.
struct SeikoPlot {
    std::int32_t ixlop = 0, ixmip = 0, ixhip = 0, iylop = 0, iymip = 0, iyhip = 0;
    std::int32_t ncb = 0;
    std::array<unsigned char, 80> buffer{27, 'K', ' ', 27, 'A'};
};
constinit inline SeikoPlot seikoplot;   // monitor 1
constinit inline SeikoPlot seikoplot2;  // monitor 2

// The three bytes of a coordinate: high, middle, low (5 bits each, two's complement).
std::array<int, 3> seiko_coordinate_bytes(int c);
// The 15-bit coordinate the three bytes of a cursor report give, sign-extended.
int seiko_coordinate_value(int high, int middle, int low);

// Pen 2 draws, pen 3 moves (device units, rounded half away from zero).
void seiko_plot(float xm, float ym, int ipen);
void seiko_plot2(float xm, float ym, int ipen);
// Writes the buffer, then starts the next one at the last point.
void seiko_flush();
void seiko_flush2();
// Flushes and writes the page start.
void seiko_clear();
void seiko_clear2();
// Appends one byte (a byte past the 80 is dropped).
void seiko_buff(int byte);
void seiko_buff2(int byte);
// Writes the buffer when it holds more than the prefix; the prefix alone stays.
void seiko_send();
void seiko_send2();
