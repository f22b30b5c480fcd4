// The stopwatch behind ELTIME: the local time of day in whole seconds, and the seconds since
// the last ELTIME(0), both as 4-byte reals.
#include "mathlib/mathlib.h"

#include <ctime>

namespace mathlib {

namespace {

struct eltime_state_record {
    float stime = 0.0f;  // the time of day at the last ELTIME(0)
};
eltime_state_record eltime_state;

int local_seconds_since_midnight() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr) return 0;
    return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

}  // namespace

double eltime(double x) {
    const int seconds = eltime_clock.seconds_since_midnight != nullptr ? eltime_clock.seconds_since_midnight()
                                                                       : local_seconds_since_midnight();
    const auto t = static_cast<float>(seconds);
    if (x == 0.0) {
        eltime_state.stime = t;
        return 0.0;
    }
    if (x > 0.0) return static_cast<double>(t - eltime_state.stime);
    return static_cast<double>(t);
}

}  // namespace mathlib
