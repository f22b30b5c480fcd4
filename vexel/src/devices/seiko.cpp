// The SEIKO terminal driver: vectors as 15-bit coordinates of three 5-bit bytes, only the
// changed high and middle bytes repeated, collected into records of at most 78 bytes.
// One SeikoDriver per monitor; the family of code 12 and the page start reach them.
#include "devices/seiko.h"

#include "devices/device_interface.h"
#include "platform/int_conv.h"

#include <cmath>
#include <string>

namespace {

constexpr int esc = 27;
constexpr std::int32_t prefix_length = 5;
// One plot adds at most 8 bytes, ESC A and six coordinate bytes. A count left at 69 can thus reach
// 77, and the closing ESC of send makes 78, still inside the 80-byte buffer.
constexpr std::int32_t flush_at = 70;

int nint(float v) { return saturated_int(std::round(v)); }

class SeikoDriver {
public:
    SeikoDriver(int which, SeikoPlot& record) : which_(which), r_(record) {}

    void plot(float xm, float ym, int ipen) {
        const std::array<int, 3> x = seiko_coordinate_bytes(nint(xm));
        const std::array<int, 3> y = seiko_coordinate_bytes(nint(ym));
        if (ipen == 3) {
            buff(esc);
            buff('A');
        }
        // The saved bytes start at 0, which no tagged byte equals, so the first point goes out in
        // full. The low byte always goes out and ends its coordinate: x 1000 then 1001 gives 96 95
        // 40, then just 41.
        if (x[0] != r_.ixhip) buff(x[0]);
        if (x[1] != r_.ixmip) buff(x[1]);
        buff(x[2]);
        if (y[0] != r_.iyhip) buff(y[0]);
        if (y[1] != r_.iymip) buff(y[1]);
        buff(y[2]);
        r_.ixhip = x[0];
        r_.ixmip = x[1];
        r_.ixlop = x[2];
        r_.iyhip = y[0];
        r_.iymip = y[1];
        r_.iylop = y[2];
        // Tested after the new point is saved, since flush opens the next record with it.
        if (r_.ncb >= flush_at) flush();
    }

    void send() {
        if (r_.ncb > prefix_length) {
            buff(esc);
            const auto* first = reinterpret_cast<const char*>(r_.buffer.data());
            write_slot_record(monitor_slot(which_), std::string(first, static_cast<std::size_t>(r_.ncb)), true);
        }
        r_.ncb = prefix_length;
    }

    void flush() {
        send();
        // The prefix ends in ESC A, as a pen 3 move begins, so these bytes move to the last point
        // and a line split between records continues from there.
        for (const std::int32_t b : {r_.ixhip, r_.ixmip, r_.ixlop, r_.iyhip, r_.iymip, r_.iylop}) buff(b);
    }

    void clear() {
        flush();
        write_slot_record(monitor_slot(which_), std::string{static_cast<char>(esc), 'K', ' ', static_cast<char>(esc), '#'},
                          true);
    }

    void buff(int byte) {
        // Before the first page start the prefix is not counted yet; it is never overwritten.
        if (r_.ncb < prefix_length) r_.ncb = prefix_length;
        if (r_.ncb >= static_cast<std::int32_t>(r_.buffer.size())) return;
        r_.buffer[static_cast<std::size_t>(r_.ncb++)] = static_cast<unsigned char>(byte);
    }

private:
    int which_;
    SeikoPlot& r_;
};

SeikoDriver monitor1_driver{1, seikoplot};
SeikoDriver monitor2_driver{2, seikoplot2};

}  // namespace

// The tags 96, 64 and 32 keep the three bytes in separate ranges, which shows which ones were left
// out. Values outside -16384..16383 wrap.
std::array<int, 3> seiko_coordinate_bytes(int c) {
    const auto bits = static_cast<unsigned>(c);
    return {static_cast<int>(((bits >> 10) & 31U) | 96U), static_cast<int>(((bits >> 5) & 31U) | 64U),
            static_cast<int>((bits & 31U) | 32U)};
}

int seiko_coordinate_value(int high, int middle, int low) {
    const auto five = [](int b) { return static_cast<unsigned>(b - 32) & 31U; };
    const unsigned v = five(low) | (five(middle) << 5) | (five(high) << 10);
    // Bit 14 is the sign: -1 travels as 127 95 63, which joins to 32767, and less 32768 gives -1.
    return (v & 0x4000U) != 0 ? static_cast<int>(v) - 0x8000 : static_cast<int>(v);
}

void seiko_plot(float xm, float ym, int ipen) { monitor1_driver.plot(xm, ym, ipen); }
void seiko_plot2(float xm, float ym, int ipen) { monitor2_driver.plot(xm, ym, ipen); }
void seiko_flush() { monitor1_driver.flush(); }
void seiko_flush2() { monitor2_driver.flush(); }
void seiko_clear() { monitor1_driver.clear(); }
void seiko_clear2() { monitor2_driver.clear(); }
// Only plot tests the flush threshold, so a caller adding bytes here must send or flush before the
// buffer fills.
void seiko_buff(int byte) { monitor1_driver.buff(byte); }
void seiko_buff2(int byte) { monitor2_driver.buff(byte); }
void seiko_send() { monitor1_driver.send(); }
void seiko_send2() { monitor2_driver.send(); }
