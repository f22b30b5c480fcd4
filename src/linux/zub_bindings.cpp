// The zub bindings over the zub library's file interface.
#include "linux/zub_bindings.h"

#include <algorithm>
#include <vector>

#include "foreign/foreign_readers.h"
#include "zub.h"

namespace {

// Each binding forwards one call to the zub library and turns its result into signed integers,
// strings or doubles for the caller. Most go through five small helpers, which take the library
// function as a pointer, give it zeroed local storage, convert what it left there and hand its
// status back unchanged. A session begins with fzub_openread, whose handle every getter needs, and
// ends with fzub_closeread. Item getters also take an index k, passed on as it stands with no
// range check here. Histogram data is the exception: fzub_gethistdata combines several library
// calls and widens the bins itself.
constexpr std::size_t text_buffer = 65536;

// Keeps the 32 bits and changes only their reading: 2147483647 stays as it is, while 4294967295
// becomes -1. A caller that expects large unsigned values must convert back.
std::int32_t as_signed(std::uint32_t v) { return static_cast<std::int32_t>(v); }

// The buffer starts as zeros, so when op fails without writing, text becomes empty rather than
// keeping its old contents. The assign stops at the first zero byte, so nothing after an embedded
// zero reaches text. The buffer lives on the heap because 64 KB per call would be a lot of stack.
int run_text(int (*op)(int, char*, std::size_t), int handle, std::string& text) {
    std::vector<char> buffer(text_buffer, 0);
    const int status = op(handle, buffer.data(), buffer.size());
    text.assign(buffer.data());
    return status;
}

// Same path as run_text, with the item index k added for texts that belong to one comment,
// histogram, scaler or variable.
int item_text(int (*op)(int, int, char*, std::size_t), int handle, int k, std::string& text) {
    std::vector<char> buffer(text_buffer, 0);
    const int status = op(handle, k, buffer.data(), buffer.size());
    text.assign(buffer.data());
    return status;
}

// The library writes to a local unsigned variable, and value is assigned whatever the status, so a
// failing op that writes nothing leaves 0 in value, not an earlier result.
int run_uint(int (*op)(int, std::uint32_t*), int handle, std::int32_t& value) {
    std::uint32_t v = 0;
    const int status = op(handle, &v);
    value = as_signed(v);
    return status;
}

int item_uint(int (*op)(int, int, std::uint32_t*), int handle, int k, std::int32_t& value) {
    std::uint32_t v = 0;
    const int status = op(handle, k, &v);
    value = as_signed(v);
    return status;
}

// The count is forced to 0 when op fails, even if op wrote something to n, so a caller looping
// over the count does nothing after a failure. The type is passed on in both cases and means
// something only when the status is nonzero.
int group(int (*op)(int, std::uint32_t*, std::uint32_t*), int handle, std::int32_t& type, std::int32_t& count) {
    std::uint32_t t = 0;
    std::uint32_t n = 0;
    const int status = op(handle, &t, &n);
    type = as_signed(t);
    count = status != 0 ? as_signed(n) : 0;
    return status;
}

}  // namespace

// The name is copied because a string_view need not end in a zero byte, which c_str() guarantees.
// Any result outside 0 to 15 is folded into -1, so callers have one failure value to test. The
// type the library reports is dropped.
int fzub_openread(std::string_view file_name, int& handle) {
    const std::string name(file_name);
    std::uint32_t type = 0;
    handle = ZUB_openRead(name.c_str(), &type);
    if (handle < 0 || handle > 15) handle = -1;
    return handle;
}

// For callers that want the handle only as the return value; the local one just satisfies the
// other overload.
int fzub_openread(std::string_view file_name) {
    int handle = -1;
    return fzub_openread(file_name, handle);
}

// A negative handle is ignored, so a caller may pass on the -1 of a failed open without testing it
// first.
void fzub_closeread(int handle) {
    if (handle >= 0) (void)ZUB_closeRead(handle);
}

int fzub_getrundesc(const int& handle, std::int32_t& value) { return run_uint(ZUB_getRunDesc, handle, value); }
int fzub_getrunnumber(const int& handle, std::int32_t& value) { return run_uint(ZUB_getRunNumber, handle, value); }
int fzub_getexptnumber(const int& handle, std::int32_t& value) { return run_uint(ZUB_getExptNumber, handle, value); }
int fzub_getelapsedsec(const int& handle, std::int32_t& value) { return run_uint(ZUB_getElapsedSec, handle, value); }
int fzub_gettimebegin(const int& handle, std::int32_t& value) { return run_uint(ZUB_getTimeBegin, handle, value); }
int fzub_gettimeend(const int& handle, std::int32_t& value) { return run_uint(ZUB_getTimeEnd, handle, value); }
int fzub_gettitle(const int& handle, std::string& text) { return run_text(ZUB_getTitle, handle, text); }
int fzub_getlab(const int& handle, std::string& text) { return run_text(ZUB_getLab, handle, text); }
int fzub_getarea(const int& handle, std::string& text) { return run_text(ZUB_getArea, handle, text); }
int fzub_getmethod(const int& handle, std::string& text) { return run_text(ZUB_getMethod, handle, text); }
int fzub_getapparatus(const int& handle, std::string& text) { return run_text(ZUB_getApparatus, handle, text); }
int fzub_getinsert(const int& handle, std::string& text) { return run_text(ZUB_getInsert, handle, text); }
int fzub_getsample(const int& handle, std::string& text) { return run_text(ZUB_getSample, handle, text); }
int fzub_getorient(const int& handle, std::string& text) { return run_text(ZUB_getOrient, handle, text); }
int fzub_getdas(const int& handle, std::string& text) { return run_text(ZUB_getDas, handle, text); }
int fzub_getexperimenter(const int& handle, std::string& text) { return run_text(ZUB_getExperimenter, handle, text); }
int fzub_gettemperature(const int& handle, std::string& text) { return run_text(ZUB_getTemperature, handle, text); }
int fzub_getfield(const int& handle, std::string& text) { return run_text(ZUB_getField, handle, text); }
int fzub_getcomments(const int& handle, std::int32_t& type, std::int32_t& count) {
    return group(ZUB_getComments, handle, type, count);
}
int fzub_gethists(const int& handle, std::int32_t& type, std::int32_t& count) {
    return group(ZUB_getHists, handle, type, count);
}
int fzub_getscalers(const int& handle, std::int32_t& type, std::int32_t& count) {
    return group(ZUB_getScalers, handle, type, count);
}
int fzub_getindvars(const int& handle, std::int32_t& type, std::int32_t& count) {
    return group(ZUB_getIndVars, handle, type, count);
}
int fzub_getcommentprev(const int& handle, const int& k, std::int32_t& value) {
    return item_uint(ZUB_getCommentPrev, handle, k, value);
}
int fzub_getcommentnext(const int& handle, const int& k, std::int32_t& value) {
    return item_uint(ZUB_getCommentNext, handle, k, value);
}
int fzub_getcommenttime(const int& handle, const int& k, std::int32_t& value) {
    return item_uint(ZUB_getCommentTime, handle, k, value);
}
int fzub_gethistnumbins(const int& handle, const int& k, std::int32_t& value) {
    return item_uint(ZUB_getHistNumBins, handle, k, value);
}
int fzub_gethisttype(const int& handle, const int& k, std::int32_t& value) {
    return item_uint(ZUB_getHistType, handle, k, value);
}
int fzub_gethistnumbytes(const int& handle, const int& k, std::int32_t& value) {
    return item_uint(ZUB_getHistNumBytes, handle, k, value);
}
// This can report 0, a width that fzub_gethistdata accepts and reads as 4 bytes per bin.
int fzub_gethistbytesperbin(const int& handle, const int& k, std::int32_t& value) {
    return item_uint(ZUB_getHistBytesPerBin, handle, k, value);
}
int fzub_gethistfsperbin(const int& handle, const int& k, std::int32_t& value) {
    return item_uint(ZUB_getHistFsPerBin, handle, k, value);
}
int fzub_gethistt0_ps(const int& handle, const int& k, std::int32_t& value) {
    return item_uint(ZUB_getHistT0_Ps, handle, k, value);
}
int fzub_gethistt0_bin(const int& handle, const int& k, std::int32_t& value) {
    return item_uint(ZUB_getHistT0_Bin, handle, k, value);
}
int fzub_gethistgoodbin1(const int& handle, const int& k, std::int32_t& value) {
    return item_uint(ZUB_getHistGoodBin1, handle, k, value);
}
int fzub_gethistgoodbin2(const int& handle, const int& k, std::int32_t& value) {
    return item_uint(ZUB_getHistGoodBin2, handle, k, value);
}
int fzub_gethistbkgd1(const int& handle, const int& k, std::int32_t& value) {
    return item_uint(ZUB_getHistBkgd1, handle, k, value);
}
int fzub_gethistbkgd2(const int& handle, const int& k, std::int32_t& value) {
    return item_uint(ZUB_getHistBkgd2, handle, k, value);
}
int fzub_gethistnumevents(const int& handle, const int& k, std::int32_t& value) {
    return item_uint(ZUB_getHistNumEvents, handle, k, value);
}
int fzub_getcommentauthor(const int& handle, const int& k, std::string& text) {
    return item_text(ZUB_getCommentAuthor, handle, k, text);
}
int fzub_getcommenttitle(const int& handle, const int& k, std::string& text) {
    return item_text(ZUB_getCommentTitle, handle, k, text);
}
int fzub_getcommentbody(const int& handle, const int& k, std::string& text) {
    return item_text(ZUB_getCommentBody, handle, k, text);
}
int fzub_gethisttitle(const int& handle, const int& k, std::string& text) {
    return item_text(ZUB_getHistTitle, handle, k, text);
}
int fzub_getscalerlabel(const int& handle, const int& k, std::string& text) {
    return item_text(ZUB_getScalerLabel, handle, k, text);
}
int fzub_getindvarname(const int& handle, const int& k, std::string& text) {
    return item_text(ZUB_getIndVarName, handle, k, text);
}
int fzub_getindvardescription(const int& handle, const int& k, std::string& text) {
    return item_text(ZUB_getIndVarDescription, handle, k, text);
}
int fzub_getindvarunits(const int& handle, const int& k, std::string& text) {
    return item_text(ZUB_getIndVarUnits, handle, k, text);
}
// The five statistics getters are already in the caller's type, so they bypass the helpers and let
// the library write straight to value; clearing it first leaves 0.0 if the call fails without
// writing.
int fzub_getindvarlow(const int& handle, const int& k, double& value) {
    value = 0.0;
    return ZUB_getIndVarLow(handle, k, &value);
}
int fzub_getindvarhigh(const int& handle, const int& k, double& value) {
    value = 0.0;
    return ZUB_getIndVarHigh(handle, k, &value);
}
int fzub_getindvarmean(const int& handle, const int& k, double& value) {
    value = 0.0;
    return ZUB_getIndVarMean(handle, k, &value);
}
int fzub_getindvarstddev(const int& handle, const int& k, double& value) {
    value = 0.0;
    return ZUB_getIndVarStddev(handle, k, &value);
}
int fzub_getindvarskewness(const int& handle, const int& k, double& value) {
    value = 0.0;
    return ZUB_getIndVarSkewness(handle, k, &value);
}
// The parameter is a reference to an array of exactly two, so a shorter array does not compile.
// Both elements are converted whatever the status, in the library's order.
int fzub_getscalercounts(const int& handle, const int& k, std::int32_t (&counts)[2]) {
    std::uint32_t v[2]{};
    const int status = ZUB_getScalerCounts(handle, k, v);
    counts[0] = as_signed(v[0]);
    counts[1] = as_signed(v[1]);
    return status;
}
// Since bins is cleared first, every early return of 0 leaves it empty. A 0 from the last line is
// different: bins then holds the part that was delivered.
int fzub_gethistdata(const int& handle, const int& k, std::vector<std::int32_t>& bins) {
    bins.clear();
    std::uint32_t n = 0;
    std::uint32_t stored = 0;
    if (ZUB_getHistNumBins(handle, k, &n) == 0 || ZUB_getHistBytesPerBin(handle, k, &stored) == 0) return 0;
    // Widths 0, 1, 2 and 4 pass.
    if (stored > 4 || stored == 3) return 0;
    // Room for the bins the stored block holds, not for what the header claims.
    std::uint64_t held = 0;
    if (ZUB_getHistStoredBins(handle, k, &held) == 0) return 0;
    const std::size_t width = stored == 0 ? 4 : stored;
    // With 1000 bins in the header, 600 held and a width of 2, raw gets 600 * 2 = 1200 bytes. The
    // minimum is taken in 64 bits, before any narrowing, so a large held cannot wrap to a small
    // number.
    std::vector<std::uint8_t> raw(static_cast<std::size_t>(std::min<std::uint64_t>(n, held)) * width);
    std::uint32_t delivered = 0;
    if (ZUB_getHistFrontData(handle, k, raw, &delivered) == 0) return 0;
    // The loop below indexes raw by this count, so it depends on delivered being no more than the
    // bins raw was sized for.
    bins.resize(delivered);
    for (std::size_t i = 0; i < delivered; ++i) {
        std::uint32_t v = 0;  // the bins in memory: little-endian, `width` bytes each
        // For a width of 2, the bytes 0x34, 0x12 give 0x34 | 0x12 << 8 = 0x1234, or 4660. Bytes
        // beyond the width stay 0, so 1- and 2-byte bins never turn negative; a 4-byte bin with
        // its top bit set does.
        for (std::size_t b = 0; b < width; ++b) v |= std::uint32_t{raw[width * i + b]} << (8 * b);
        bins[i] = as_signed(v);
    }
    // Compared with the header's count, not with held, so a short block is reported even when all
    // of it was read. A histogram of 0 bins that gets this far with 0 delivered counts as success.
    return delivered == n ? 1 : 0;
}
