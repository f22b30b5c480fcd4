// sleep2, the pause of whole seconds behind WAIT, and the BELL command, which rings the
// terminal bell a number of times. Called by the WAIT command, the dispatcher and the
// graphics cursor (ring_bell).
#include "interp/pause.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "core/plot_units.h"
#include "platform/interrupt.h"
#include "interp/dispatch.h"
#include "interp/messages.h"
#include "interp/parsed_line.h"
#include "platform/int_conv.h"
#include "platform/recio.h"
#include "store/fetch.h"
#include "store/temp_space.h"

namespace {

constexpr std::string_view bell_routine = "BELL";

// One ring: the bell character followed by three zero bytes, as one record.
constexpr char ring_record[] = {'\a', '\0', '\0', '\0'};

int ring_times() {
    ParseInputLine& p = parseinputline;
    const int type = p.nfld >= 2 ? p.itype[1] : field_empty;
    bool given = false;
    double value = p.reals[1];
    if (get_scalar(p.strings[1], p.lenst[1], value, type, bell_routine, "number of times to ring bell", given, true,
                   1.0) != 0)
        return 1;
    int times = 0;
    if (checked_int(value, times) != 0) {
        error_message(bell_routine, "number of times to ring bell is too large");
        return 1;
    }
    if (times < 0) {
        error_message(bell_routine, "number of times to ring bell < 0");
        return 1;
    }
    if (times == 0) {
        error_message(bell_routine, "number of times to ring bell = 0");
        return 1;
    }
    const auto length = static_cast<std::size_t>(std::max(p.lenst[1], 0));
    write_stack_line("BELL " + std::string(p.strings[1].view().substr(0, length)));
    ring_bell(times);
    return 0;
}

}  // namespace

void ring_bell(int times) {
    const std::string_view record(ring_record, sizeof ring_record);
    for (int i = 0; i < times; ++i)
        if (recio::write_record(plot_output_unit.iouts, record) != 0) break;
}

void sleep2(float seconds) {
    const int whole = saturated_int(seconds);
    if (whole < 1) return;
    // Slept in short slices so that the interrupt key ends a long wait.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(whole);
    while (ctrlc.ctrlc_called == 0) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= until) return;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(until - now, std::chrono::milliseconds(100)));
    }
}

int bell() {
    const int status = ring_times();
    delete_temp_space();
    return status;
}

int bell_command(std::string&) { return bell(); }
