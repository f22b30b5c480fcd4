// RESTORE\XQUAMB: the text form of a quamb histogram file, one value or text field to a
// line after a marker line. Read and checked whole, then made into the variables of
// RESTORE\QUAMB.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foreign/foreign_readers.h"
#include "foreign/quamb_set.h"
#include "interp/messages.h"
#include "platform/list_directed.h"
#include "platform/recio.h"

namespace {

// Reads the text form of a histogram file line by line into a QuambSet and hands it to
// commit_quamb only when every part has been read. XquambInput wraps the unit: it gives text
// fields cut after their "X" and single numbers as doubles. read_xquamb drives the order: marker,
// header counts, data, histogram slots, scatter slots, sums. Nothing in the text labels a value,
// so even numbers that are not kept have to be read, with the right kind, to stay in step. The
// code passed to fail tells which part broke off.
constexpr std::string_view routine = "RESTORE\\QUAMB";
constexpr std::size_t line_length = 150;

class XquambInput {
public:
    XquambInput(int unit, std::string_view file) : unit_(unit), file_(file) {}

    // The next line's text after its first "X" (the whole line without one), as n characters.
    bool free_field(std::size_t n, std::string& field) {
        std::string line;
        if (!next_line(line)) return false;
        const std::size_t x = line.find('X');
        // For "12Xabc" the field is "abc" followed by blanks. Only the first "X" counts; later
        // ones belong to the text.
        field = x == std::string::npos ? line : line.substr(x + 1);
        // The resize works both ways: longer text is cut to n characters, shorter text is filled
        // with blanks.
        field.resize(n, ' ');
        return true;
    }
    // The n characters after the first "X" of the next line; no "X" is a failure.
    bool fixed_field(std::size_t n, std::string& field) {
        std::string line;
        if (!next_line(line)) return false;
        const std::size_t x = line.find('X');
        if (x == std::string::npos) return false;
        field = line.substr(x + 1);
        field.resize(n, ' ');
        return true;
    }
    bool skip_line() {
        std::string line;
        return next_line(line);
    }
    // The items point at the caller's variables, which receive the values directly; anything but
    // Ok counts as a failure.
    bool group(std::initializer_list<recio::InItem> items) {
        std::string error;
        return recio::read_list(unit_, items, error) == recio::Read::Ok;
    }
    bool integer(double& value) {
        int v = 0;
        if (!group({&v})) return false;
        value = v;
        return true;
    }
    // The number is read as a float and then widened, so it carries single precision only; value
    // is left alone on failure.
    bool real(double& value) {
        float v = 0;
        if (!group({&v})) return false;
        value = v;
        return true;
    }
    // Reports "error (code) reading from file " and the file; gives 1.
    int fail(int code) const {
        error_message(routine, "error (" + std::to_string(code) + ") reading from file " + std::string(file_));
        return 1;
    }
    std::string_view file() const { return file_; }

private:
    bool next_line(std::string& line) {
        if (recio::read_record(unit_, line, line_length) != recio::Read::Ok) return false;
        // Padding to the full length lets the field readers treat a short line as one that ends in
        // blanks.
        line.resize(line_length, ' ');
        return true;
    }
    int unit_;
    // A view, not a copy: the file name must outlive this object.
    std::string_view file_;
};

int find_marker(XquambInput& in) {
    std::string field;
    // Blank fields are skipped, but the first one that is not blank decides. The marker contains
    // an "X" itself, so its line needs another "X" in front: without it the field would start at
    // "PANDED*" and not match.
    bool ok = in.free_field(16, field);
    while (ok && field == std::string(16, ' ')) ok = in.free_field(16, field);
    if (ok && field == "*QUAMB EXPANDED*") return 0;
    error_message("RESTORE\\XQUAMB", "could not find *QUAMB EXPANDED* record in file " + std::string(in.file()));
    return 1;
}

int read_histogram_slots(XquambInput& in, std::int32_t h, QuambSet& q) {
    double ignored = 0.0;
    // This number is read only to pass it; the count of slots comes from the header as h.
    if (!in.integer(ignored)) return in.fail(3);
    q.nhist = h;
    for (std::int32_t i = 0; i < h; ++i) {
        std::string title;
        if (!in.fixed_field(90, title)) return in.fail(7);
        q.htitles.push_back(std::move(title));
        // ihist nhbin hxlow hbin ihkind nhxlab hlow hhigh nhline hylow hyinc, five sums
        std::array<double, 16> v{};
        // Says for each place in v whether a real or an integer is read, so it must follow the
        // order named above. Places 4, 5, 8 and the five sums from 11 on are read but not kept.
        constexpr std::array<bool, 16> real{false, false, true, true, false, false, true, true,
                                            false, true, true, true, true, true, true, true};
        for (std::size_t k = 0; k < v.size(); ++k)
            if (!(real[k] ? in.real(v[k]) : in.integer(v[k]))) return in.fail(3);
        q.ihist.push_back(v[0]);
        q.nhbin.push_back(v[1]);
        q.hxlow.push_back(v[2]);
        q.hbin.push_back(v[3]);
        q.hlow.push_back(v[6]);
        q.hhigh.push_back(v[7]);
        q.hylow.push_back(v[9]);
        q.hyinc.push_back(v[10]);
    }
    return 0;
}

int read_scatter_slot(XquambInput& in, QuambSet& q) {
    std::string title;
    if (!in.fixed_field(100, title)) return in.fail(4);
    q.stitles.push_back(std::move(title));
    // The four axis texts are passed over, each with its own error code.
    for (int code = 8; code <= 11; ++code)
        if (std::string axis; !in.fixed_field(80, axis)) return in.fail(code);
    // iscat nsbinx nsbiny sxlow sbinx sylow sbiny iskind szmax1 szmax2 isfit nsxpos nsypos nscont isum
    std::array<double, 15> v{};
    // The same scheme as for the histograms; places 7 to 14 are read but not kept.
    constexpr std::array<bool, 15> real{false, false, false, true, true, true, true, false,
                                        true, true, false, false, false, false, false};
    for (std::size_t k = 0; k < v.size(); ++k)
        if (!(real[k] ? in.real(v[k]) : in.integer(v[k]))) return in.fail(4);
    q.iscat.push_back(v[0]);
    q.nsbinx.push_back(v[1]);
    q.nsbiny.push_back(v[2]);
    q.sxlow.push_back(v[3]);
    q.sbinx.push_back(v[4]);
    q.sylow.push_back(v[5]);
    q.sbiny.push_back(v[6]);
    for (int k = 0; k < 8; ++k)
        if (!in.skip_line()) return in.fail(4);
    double x = 0.0;
    for (int k = 0; k < 10; ++k)
        if (!(k < 8 ? in.real(x) : in.integer(x))) return in.fail(4);
    for (int k = 0; k < 5; ++k)
        if (!in.real(x)) return in.fail(4);
    // Eight values are appended per scatter slot, so those of the second slot begin at index 8 of
    // outsid.
    for (int k = 0; k < 8; ++k) {
        if (!in.real(x)) return in.fail(4);
        q.outsid.push_back(x);
    }
    for (int k = 0; k < 16; ++k)
        if (!in.real(x)) return in.fail(4);
    return 0;
}

int read_xquamb(XquambInput& in, QuambSet& q) {
    if (find_marker(in) != 0) return 1;
    std::string ident;
    if (!in.free_field(16, ident)) return in.fail(1);
    bool l[5]{};
    int ntotal = 0, nsum = 0;
    std::array<int, 4> sizes{};
    std::array<int, 8> lengths{};
    std::array<int, 4> more{};
    // The || chain reads the groups in file order and stops at the first failure. Of all these
    // values only ntotal, nsum and the last two of sizes are used later.
    if (!in.group({&l[0], &l[1], &l[2], &l[3], &l[4]}) || !in.group({&ntotal, &nsum}) ||
        !in.group({&sizes[0], &sizes[1], &sizes[2], &sizes[3]}) ||
        !in.group({&lengths[0], &lengths[1], &lengths[2], &lengths[3], &lengths[4], &lengths[5], &lengths[6],
                   &lengths[7]}) ||
        !in.group({&more[0], &more[1], &more[2], &more[3]}))
        return in.fail(2);
    // A negative ntotal enters the loop once, just to reach the error message; 0 skips it, leaving
    // data empty.
    for (int i = 0; i < ntotal || ntotal < 0; ++i) {
        double v = 0.0;
        if (ntotal < 0 || !in.real(v)) {
            error_message(routine, "error reading data from file " + std::string(in.file()));
            return 1;
        }
        q.data.push_back(v);
    }
    const int h = sizes[2];
    const int s = sizes[3];
    if (h < 0) return in.fail(3);
    if (read_histogram_slots(in, h, q) != 0) return 1;
    double ignored = 0.0;
    // A negative count fails before anything is read; the integer that follows is passed over, as
    // for the histograms.
    if (s < 0 || !in.integer(ignored)) return in.fail(4);
    q.nscat = s;
    for (int i = 0; i < s; ++i)
        if (read_scatter_slot(in, q) != 0) return 1;
    // Each sum takes two numbers, so nsum = 2 reads four; a negative nsum reads none.
    for (int i = 0; i < nsum; ++i) {
        if (!in.real(ignored)) return in.fail(5);
        if (!in.real(ignored)) return in.fail(6);
    }
    return 0;
}

}  // namespace

int restore_xquamb(int unit, std::string_view file_name, bool list) {
    XquambInput in(unit, file_name);
    QuambSet q;
    if (read_xquamb(in, q) != 0) return 1;
    // A listing goes through the same full read and the same call; only the flag differs.
    return commit_quamb(q, !list, file_name);
}
