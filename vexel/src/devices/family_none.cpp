// The device family of monitor code 0 and of the codes a monitor does not serve: nothing
// is drawn; only the text-screen clear is written. Also the shared no-op entries and the
// text clear that the other families use.
#include "devices/family_common.h"

#include "platform/recio.h"

void write_text_clear(std::string_view first_record) {
    if (!first_record.empty()) (void)recio::write_record(recio::kStdout, " " + std::string(first_record));
    const std::string clear{ctl_can, ctl_esc, '[', '2', 'J', ctl_esc, '[', '1', ';', '1', 'H'};
    (void)recio::write_record(recio::kStdout, " " + clear);
}

void family_nothing(MonitorSlot&) {}
void family_no_pen(MonitorSlot&, float, float, int) {}
void family_no_level(MonitorSlot&, int) {}
void family_no_video(MonitorSlot&, bool) {}
void family_plain_clear(MonitorSlot&) { write_text_clear({}); }
bool family_no_colour(MonitorSlot&, int) { return true; }

const DeviceOps none_device_ops{family_nothing,  family_no_pen,   family_nothing,     family_no_colour,
                                family_no_level, family_nothing, family_plain_clear, family_no_video};
