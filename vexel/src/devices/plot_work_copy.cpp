// The work-file health of the plotter and printer drivers, and the copy of a work file
// into a plotter or printer file that their writers share. Called by the HP-GL, Houston,
// RD-GL, imPRESS, LN03+ and GKS drivers and writers.
#include "devices/plot_work_copy.h"

#include "interp/messages.h"
#include "platform/interrupt.h"
#include "platform/list_directed.h"
#include "platform/recio.h"

#include <cstdint>
#include <set>
#include <string>

namespace {

// Units whose work file lost a line on this page.
std::set<int> bad_work_units;

void trim_blanks(std::string& record) {
    const std::size_t end = record.find_last_not_of(' ');
    record.resize(end == std::string::npos ? 0 : end + 1);
}

int write_failure(int out_unit, const WorkFileCopy& copy) { return unit_failure(copy.write_error, out_unit); }

int put(int out_unit, std::string_view text, const WorkFileCopy& copy) {
    return recio::write_record(out_unit, text) == 0 ? 0 : write_failure(out_unit, copy);
}

int rewind_work(int work_unit, const WorkFileCopy& copy) {
    // Lines still buffered may fail only now; the page would then be incomplete.
    if (recio::unit_is_open(work_unit) && recio::flush_unit(work_unit) != 0) bad_work_units.insert(work_unit);
    if (!work_file_bad(work_unit) && recio::rewind_unit(work_unit) == 0) return 0;
    unit_message(copy.not_found, work_unit);
    if (copy.not_found_system_text) put_formsg();
    return 1;
}

int copy_records(int work_unit, int out_unit, const WorkFileCopy& copy) {
    std::string record;
    InterruptPoll poll;
    while (true) {
        if (poll.step(static_cast<std::int64_t>(record.size()) + 1)) return 1;
        const recio::Read r = copy.max_len == 0 ? recio::read_record_bytes(work_unit, record)
                                                : recio::read_record(work_unit, record, copy.max_len);
        if (r == recio::Read::EndOfFile) return 0;
        if (r == recio::Read::Error) return unit_failure(copy.read_error, work_unit);
        if (copy.max_len != 0) trim_blanks(record);
        if (put(out_unit, record, copy) != 0) return 1;
    }
}

// A copy that stopped part-way leaves the work file where the driver's next line would cut
// the rest of the page off: it is read on to its end, and a file that cannot be is bad.
int give_back(int work_unit) {
    if (interrupt_pending()) {
        if (recio::wind_to_end(work_unit) != 0) bad_work_units.insert(work_unit);
        return 1;
    }
    std::string record;
    recio::Read r = recio::Read::Ok;
    while ((r = recio::read_record(work_unit, record, 1)) == recio::Read::Ok) {
    }
    if (r == recio::Read::Error) bad_work_units.insert(work_unit);
    return 1;
}

}  // namespace

void work_file_started(int unit) { bad_work_units.erase(unit); }

bool work_file_bad(int unit) { return bad_work_units.count(unit) != 0; }

int write_work_line(int unit, std::string_view text) {
    if (work_file_bad(unit)) return 0;
    if (recio::write_record(unit, text) == 0) return 0;
    bad_work_units.insert(unit);
    return 1;
}

int write_work_file(int work_unit, int out_unit, const WorkFileCopy& copy, std::initializer_list<std::string_view> head,
                    std::initializer_list<std::string_view> tail) {
    if (rewind_work(work_unit, copy) != 0) return 1;
    // An existing file is cut even when the page gives no record at all (a GKS metafile).
    if (recio::write_no_advance(out_unit, "") != 0) {
        (void)write_failure(out_unit, copy);
        return give_back(work_unit);
    }
    for (std::string_view text : head)
        if (put(out_unit, text, copy) != 0) return give_back(work_unit);
    if (copy_records(work_unit, out_unit, copy) != 0) return give_back(work_unit);
    for (std::string_view text : tail)
        if (put(out_unit, text, copy) != 0) return 1;
    return recio::flush_unit(out_unit) == 0 ? 0 : write_failure(out_unit, copy);
}

void unit_message(std::string_view text, int unit) {
    const std::string line = recio::list_record({text, unit});
    // rite puts its own blank in the first column.
    rite(std::string_view(line).substr(line.empty() ? 0 : 1));
}

int unit_failure(std::string_view text, int unit) {
    unit_message(text, unit);
    put_formsg();
    return 1;
}
