// General section types of the zub library (run description, histogram header and data,
// scaler, independent variable, array) and the histogram bin packing: arrays of 1-, 2- or
// 4-byte counts to and from runs of variable width. The file interface calls the packing for
// histogram data and integer arrays.
#include "zub.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <new>
#include <stdexcept>

// ---- Show helpers shared by the section types ----------------------------------------------

void zub_show_string(const char* label, const ZUB_STR& str) {
    // A null string prints nothing, not even its label, so absent texts leave no line in the
    // listing.
    if (str) std::printf("    %s:\"%s\"\n", label, str->c_str());
}

void zub_show_time(const char* label, std::uint32_t time) {
    // std::ctime gives local time in a static buffer that its next call overwrites, and null for a
    // time it cannot convert. Hence the copy into a std::string, which falls back to empty text.
    const std::time_t t = static_cast<std::time_t>(time);
    const char* text = std::ctime(&t);
    std::string line = text ? text : "";
    // std::ctime ends its text with a newline, which would otherwise split the closing bracket
    // onto a line of its own.
    if (!line.empty() && line.back() == '\n') line.pop_back();
    std::printf("    %s:[%s]\n", label, line.c_str());
}

// ---- Run description ------------------------------------------------------------------------

int zub_run_desc_common(ZUB_OPT op, BUF* buf, ZUB_RUN_DESC_BASE* rec, const char* name) {
    // The order of these two tables is the stored order. Encoding and decoding both walk them, so
    // moving an entry changes the format. They hold pointers so that decoding can write straight
    // into the record.
    std::uint32_t* numbers[] = {&rec->exptNumber, &rec->runNumber, &rec->timeBegin, &rec->timeEnd, &rec->elapsedSec};
    ZUB_STR* strings[] = {&rec->title,  &rec->lab,    &rec->area,   &rec->method, &rec->apparatus,
                          &rec->insert, &rec->sample, &rec->orient, &rec->das,    &rec->experimenter};
    // Runs parallel to strings, and the show loop indexes both with a fixed bound of 10. A text
    // added to one table needs a label here and a new bound.
    static const char* const labels[] = {"title",  "lab",    "area",   "method", "apparatus",
                                         "insert", "sample", "orient", "das",    "experimenter"};
    switch (op) {
    case ZUB_ENCODE:
        for (std::uint32_t* v : numbers) encode_uint(buf, *v);
        for (ZUB_STR* s : strings) encode_str(buf, *s);
        return 1;
    case ZUB_DECODE:
        for (std::uint32_t* v : numbers) *v = decode_uint(buf);
        for (ZUB_STR* s : strings) decode_str(buf, s);
        return 1;
    case ZUB_FREE:
        for (ZUB_STR* s : strings) s->reset();
        return 1;
    case ZUB_GET_SIZE: {
        // Five numbers of 4 bytes each; the size of each text is added on top.
        std::uint32_t size = 20;
        for (ZUB_STR* s : strings) size += zub_str_size(*s);
        return static_cast<int>(size);
    }
    case ZUB_SHOW:
        std::printf("  %s: expt:[%ld], run:[%ld]\n", name, static_cast<long>(rec->exptNumber),
                    static_cast<long>(rec->runNumber));
        zub_show_time("timeBegin", rec->timeBegin);
        zub_show_time("timeEnd", rec->timeEnd);
        std::printf("    elapsedSec:[%ld]\n", static_cast<long>(rec->elapsedSec));
        for (int i = 0; i < 10; ++i) zub_show_string(labels[i], *strings[i]);
        return 1;
    }
    return 1;
}

int ZUB_SEC_GEN_RUN_DESC_proc(ZUB_OPT op, BUF* buf, ZUB_CORE* rec) {
    auto* desc = static_cast<ZUB_SEC_GEN_RUN_DESC*>(rec);
    // The common part runs first for every operation, so its numbers and ten texts precede
    // temperature and field in the buffer. The result is a byte count only for ZUB_GET_SIZE; for
    // the other operations it is 1 and goes unused.
    const int head = zub_run_desc_common(op, buf, desc, "ZUB_SEC_GEN_RUN_DESC");
    switch (op) {
    case ZUB_ENCODE:
        encode_str(buf, desc->temperature);
        encode_str(buf, desc->field);
        return 1;
    case ZUB_DECODE:
        decode_str(buf, &desc->temperature);
        decode_str(buf, &desc->field);
        return 1;
    case ZUB_FREE:
        desc->temperature.reset();
        desc->field.reset();
        return 1;
    case ZUB_GET_SIZE:
        return head + static_cast<int>(zub_str_size(desc->temperature) + zub_str_size(desc->field));
    case ZUB_SHOW:
        zub_show_string("temperature", desc->temperature);
        zub_show_string("field", desc->field);
        return 1;
    }
    return 1;
}

// ---- Histogram header and data ----------------------------------------------------------------

int ZUB_SEC_GEN_HIST_HDR_proc(ZUB_OPT op, BUF* buf, ZUB_CORE* rec) {
    auto* hdr = static_cast<ZUB_SEC_GEN_HIST_HDR*>(rec);
    // This table fixes the stored order of the header numbers, with the title following them. A
    // change in its length must be matched by the 48 in the size case, which is 12 numbers of 4
    // bytes.
    std::uint32_t* numbers[] = {&hdr->histType, &hdr->nBytes,   &hdr->nBins,    &hdr->bytesPerBin,
                                &hdr->fsPerBin, &hdr->t0_ps,    &hdr->t0_bin,   &hdr->goodBin1,
                                &hdr->goodBin2, &hdr->bkgd1,    &hdr->bkgd2,    &hdr->nEvents};
    switch (op) {
    case ZUB_ENCODE:
        for (std::uint32_t* v : numbers) encode_uint(buf, *v);
        encode_str(buf, hdr->title);
        return 1;
    case ZUB_DECODE:
        for (std::uint32_t* v : numbers) *v = decode_uint(buf);
        decode_str(buf, &hdr->title);
        return 1;
    case ZUB_FREE:
        hdr->title.reset();
        return 1;
    case ZUB_GET_SIZE:
        return static_cast<int>(48 + zub_str_size(hdr->title));
    case ZUB_SHOW:
        std::printf("  ZUB_SEC_GEN_HIST_HDR: histType:[0x%08lX]\n", static_cast<unsigned long>(hdr->histType));
        std::printf("    nBytes:[%ld], nBins:[%ld], nEvents:[%ld]\n", static_cast<long>(hdr->nBytes),
                    static_cast<long>(hdr->nBins), static_cast<long>(hdr->nEvents));
        std::printf("    bytesPerBin:[%ld], fsPerBin:[%ld], t0_ps:[%ld], t0_bin:[%ld]\n",
                    static_cast<long>(hdr->bytesPerBin), static_cast<long>(hdr->fsPerBin),
                    static_cast<long>(hdr->t0_ps), static_cast<long>(hdr->t0_bin));
        std::printf("    goodBin1:[%ld], goodBin2:[%ld], bkgd1:[%ld], bkgd2:[%ld]\n", static_cast<long>(hdr->goodBin1),
                    static_cast<long>(hdr->goodBin2), static_cast<long>(hdr->bkgd1), static_cast<long>(hdr->bkgd2));
        zub_show_string("title", hdr->title);
        return 1;
    }
    return 1;
}

namespace {

// Writes n bytes of `data` (zeros beyond its end) at the buffer's end.
void encode_block(BUF* buf, const std::vector<std::uint8_t>& data, std::size_t n) {
    std::uint8_t* p = buf->grow(n);
    // A block shorter than n is padded, so the bytes written always agree with the count stored
    // ahead of them: with n = 10 and 6 bytes of data, 6 are copied and 4 zeros follow.
    const std::size_t have = std::min(n, data.size());
    if (have > 0) std::memcpy(p, data.data(), have);
    if (n > have) std::memset(p + have, 0, n - have);
}

// Reads n bytes into a block of its own; the bytes must lie inside the section.
void decode_block(BUF* buf, std::vector<std::uint8_t>* data, std::size_t n) {
    const std::uint8_t* p = buf->take(n);
    // The vector keeps its former content here, so its size can differ from the nBytes the caller
    // has just decoded. That is why encode_block compares against the real size of the data and
    // does not rely on the count.
    if (!p) return;
    data->assign(p, p + n);
}

}  // namespace

int ZUB_SEC_GEN_HIST_DAT_proc(ZUB_OPT op, BUF* buf, ZUB_CORE* rec) {
    auto* dat = static_cast<ZUB_SEC_GEN_HIST_DAT*>(rec);
    switch (op) {
    case ZUB_ENCODE:
        encode_uint(buf, dat->nBytes);
        encode_block(buf, dat->pData, dat->nBytes);
        return 1;
    case ZUB_DECODE:
        // The count has to be read first, because it tells decode_block how many bytes belong to
        // the data.
        dat->nBytes = decode_uint(buf);
        decode_block(buf, &dat->pData, dat->nBytes);
        return 1;
    case ZUB_FREE:
        // nBytes is left as it was, so encoding the record after this would write that many zeros.
        dat->pData = {};
        return 1;
    case ZUB_GET_SIZE:
        // Based on nBytes and not on the vector's size, because encode_block writes exactly nBytes
        // bytes whatever the vector holds.
        return static_cast<int>(4 + dat->nBytes);
    case ZUB_SHOW:
        std::printf("  ZUB_SEC_GEN_HIST_DAT: nBytes:[%ld]\n", static_cast<long>(dat->nBytes));
        return 1;
    }
    return 1;
}

// ---- Scaler and independent variable ------------------------------------------------------------

int ZUB_SEC_GEN_SCALER_proc(ZUB_OPT op, BUF* buf, ZUB_CORE* rec) {
    auto* scaler = static_cast<ZUB_SEC_GEN_SCALER*>(rec);
    switch (op) {
    case ZUB_ENCODE:
        // Element 0 is stored first, although the show case prints element 1 first.
        encode_uint(buf, scaler->counts[0]);
        encode_uint(buf, scaler->counts[1]);
        encode_str(buf, scaler->label);
        return 1;
    case ZUB_DECODE:
        scaler->counts[0] = decode_uint(buf);
        scaler->counts[1] = decode_uint(buf);
        decode_str(buf, &scaler->label);
        return 1;
    case ZUB_FREE:
        scaler->label.reset();
        return 1;
    case ZUB_GET_SIZE:
        return static_cast<int>(8 + zub_str_size(scaler->label));
    case ZUB_SHOW:
        std::printf("  ZUB_SEC_GEN_SCALER: counts[1]:[%ld], counts[0]:[%ld]\n", static_cast<long>(scaler->counts[1]),
                    static_cast<long>(scaler->counts[0]));
        zub_show_string("label", scaler->label);
        return 1;
    }
    return 1;
}

int ZUB_SEC_GEN_IND_VAR_proc(ZUB_OPT op, BUF* buf, ZUB_CORE* rec) {
    auto* var = static_cast<ZUB_SEC_GEN_IND_VAR*>(rec);
    // The stored order is low, high, mean, stddev, skewness, then the three texts. The show case
    // prints in a different order, so it is no guide to the layout.
    double* values[] = {&var->low, &var->high, &var->mean, &var->stddev, &var->skewness};
    ZUB_STR* strings[] = {&var->name, &var->description, &var->units};
    switch (op) {
    case ZUB_ENCODE:
        for (double* v : values) encode_double(buf, *v);
        for (ZUB_STR* s : strings) encode_str(buf, *s);
        return 1;
    case ZUB_DECODE:
        for (double* v : values) *v = decode_double(buf);
        for (ZUB_STR* s : strings) decode_str(buf, s);
        return 1;
    case ZUB_FREE:
        for (ZUB_STR* s : strings) s->reset();
        return 1;
    case ZUB_GET_SIZE: {
        // Five doubles of 8 bytes each.
        std::uint32_t size = 40;
        for (ZUB_STR* s : strings) size += zub_str_size(*s);
        return static_cast<int>(size);
    }
    case ZUB_SHOW:
        std::printf("  ZUB_SEC_GEN_IND_VAR: \n");
        std::printf("    mean:[%f], stddev:[%f], skewness:[%f]\n", var->mean, var->stddev, var->skewness);
        std::printf("    low:[%f], high:[%f]\n", var->low, var->high);
        zub_show_string("name", var->name);
        zub_show_string("description", var->description);
        zub_show_string("units", var->units);
        return 1;
    }
    return 1;
}

// ---- Array ---------------------------------------------------------------------------------

namespace {

void encode_array_data(BUF* buf, const ZUB_SEC_GEN_ARRAY* arr) {
    // Types 1 and 3 are copied as raw bytes, with nBytes as the length. Type 2 goes value by value
    // through the float or double encoder, with num and elemSize deciding the length.
    if (arr->type == 1 || arr->type == 3) {
        encode_block(buf, arr->pData, arr->nBytes);
        return;
    }
    if (arr->type != 2 || (arr->elemSize != 4 && arr->elemSize != 8)) return;
    // Counts only whole elements. With 10 bytes of 4-byte elements, have is 2, and if num is 3 the
    // third value is written as 0.
    const std::size_t have = arr->pData.size() / arr->elemSize;
    for (std::size_t i = 0; i < arr->num; ++i) {
        const std::uint8_t* p = arr->pData.data() + i * arr->elemSize;
        if (arr->elemSize == 4) {
            float v = 0;
            // Copied with memcpy because the byte vector holds no float objects to read through a
            // cast pointer.
            if (i < have) std::memcpy(&v, p, 4);
            encode_float(buf, v);
        } else {
            double v = 0;
            if (i < have) std::memcpy(&v, p, 8);
            encode_double(buf, v);
        }
    }
}

void decode_array_data(BUF* buf, ZUB_SEC_GEN_ARRAY* arr) {
    if (arr->type == 1 || arr->type == 3) {
        decode_block(buf, &arr->pData, arr->nBytes);
        return;
    }
    if (arr->type != 2) return;
    // Values must lie inside the section before a block is reserved for them, even for an
    // element size whose values are not read.
    const std::uint64_t bytes = std::uint64_t{arr->num} * arr->elemSize;
    // The product is formed in 64 bits because it can exceed 32: num = 0x40000000 with elemSize 4
    // would wrap to 0 and pass this test. Setting overrun also makes the caller skip the times
    // that follow.
    if (bytes > buf->left()) {
        buf->overrun = true;
        return;
    }
    // The block is filled with zeros first, and this is all an element size other than 4 or 8
    // gets.
    arr->pData.assign(static_cast<std::size_t>(bytes), 0);
    if (arr->elemSize != 4 && arr->elemSize != 8) return;
    for (std::size_t i = 0; i < arr->num; ++i) {
        std::uint8_t* p = arr->pData.data() + i * arr->elemSize;
        if (arr->elemSize == 4) {
            const float v = decode_float(buf);
            std::memcpy(p, &v, 4);
        } else {
            const double v = decode_double(buf);
            std::memcpy(p, &v, 8);
        }
    }
}

void decode_times(BUF* buf, ZUB_SEC_GEN_ARRAY* arr) {
    // Same rule as for the values: 4 bytes per time must be left in the section before num entries
    // are allocated, so a damaged count cannot cause a huge allocation.
    if (std::uint64_t{arr->num} * 4 > buf->left()) {
        buf->overrun = true;
        return;
    }
    arr->pTime.assign(arr->num, 0);
    for (std::uint32_t& t : arr->pTime) t = decode_uint(buf);
}

}  // namespace

int ZUB_SEC_GEN_ARRAY_proc(ZUB_OPT op, BUF* buf, ZUB_CORE* rec) {
    auto* arr = static_cast<ZUB_SEC_GEN_ARRAY*>(rec);
    // Stored order of the five numbers. They come before the data because decoding needs type,
    // elemSize, num and nBytes to know how to read it.
    std::uint32_t* numbers[] = {&arr->num, &arr->elemSize, &arr->type, &arr->hasTime, &arr->nBytes};
    switch (op) {
    case ZUB_ENCODE:
        for (std::uint32_t* v : numbers) encode_uint(buf, *v);
        encode_array_data(buf, arr);
        // Exactly num times are written; entries missing from pTime become 0, so the reader can
        // rely on num alone.
        if (arr->hasTime != 0)
            for (std::size_t i = 0; i < arr->num; ++i) encode_uint(buf, i < arr->pTime.size() ? arr->pTime[i] : 0);
        return 1;
    case ZUB_DECODE:
        for (std::uint32_t* v : numbers) *v = decode_uint(buf);
        // After an overrun the numbers cannot be relied on as lengths, so nothing is read or
        // allocated from them.
        if (buf->overrun) return 1;
        decode_array_data(buf, arr);
        // The times lie directly behind the data, so they can be located only if the data was read
        // in full.
        if (arr->hasTime != 0 && !buf->overrun) decode_times(buf, arr);
        return 1;
    case ZUB_FREE:
        arr->pData = {};
        arr->pTime = {};
        return 1;
    case ZUB_GET_SIZE:
        // 20 bytes for the five numbers, then the data, then 4 bytes per element if there are
        // times. With nBytes = 20, num = 10 and times present, this gives 80.
        return static_cast<int>(20 + arr->nBytes + (arr->hasTime != 0 ? 4 * arr->num : 0));
    case ZUB_SHOW:
        std::printf("  ZUB_SEC_GEN_ARRAY: \n");
        std::printf("    num:[%ld], elemSize:[%ld], type:[%ld], hasTime:[%ld], nBytes:[%ld]\n",
                    static_cast<long>(arr->num), static_cast<long>(arr->elemSize), static_cast<long>(arr->type),
                    static_cast<long>(arr->hasTime), static_cast<long>(arr->nBytes));
        return 1;
    }
    return 1;
}

// ---- Bin packing ---------------------------------------------------------------------------

namespace {

constexpr std::uint32_t MAX_RUN = 65535;  // the run count is 16 bits wide

// Widths a plain bin array may have. 0 is left out on purpose: as a bin size argument it means
// packed runs, and inside a run it means all zeros, so callers test for it separately.
bool valid_size(int size) { return size == 1 || size == 2 || size == 4; }

// Writes the low byte first. Bytes above size are dropped, so 0x1234 written at size 1 leaves
// 0x34.
void put_bin(std::uint8_t* p, int size, std::uint32_t value) {
    for (int i = 0; i < size; ++i) p[i] = static_cast<std::uint8_t>((value >> (8 * i)) & 0xFF);
}

std::uint32_t get_bin(const std::uint8_t* p, int size) {
    std::uint32_t v = 0;
    // Goes from the last byte down, since the last is the most significant: bytes 34 12 (hex) give
    // 0x1234.
    for (int i = size - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

// Output that counts every byte and stores only what fits; `full` records a write refused.
struct PackOutput {
    std::span<std::uint8_t> out;
    std::size_t length = 0;
    bool full = false;

    void put(std::uint32_t value, int size) {
        // length grows even when a write is refused, so once one write does not fit no later,
        // smaller one can slip in behind the gap. With an empty span nothing is stored and length
        // still ends as the full packed size.
        if (length + static_cast<std::size_t>(size) > out.size()) {
            full = true;
        } else if (!out.empty()) {
            put_bin(out.data() + length, size, value);
        }
        length += static_cast<std::size_t>(size);
    }
};

// How many bins the current run takes, and the size of the bin right after them, with which
// pack_bins starts the next run.
struct RunEnd {
    std::uint32_t count;
    int nextSize;
};

// Where the run of size s that starts at `start` ends, and the size of the run after it. A
// trailing stretch of bins needing fewer bytes stays in the run unless storing it at size s
// costs at least 3 bytes more than runs of its own.
RunEnd next_few_bins(std::uint32_t remaining, int inBinSize, const std::uint8_t* bins, int s) {
    // c counts the bins accepted so far and k the narrower ones at their end. For that stretch,
    // costWide is its bytes at size s and costOwn its bytes as separate runs, including a 3-byte
    // head for each.
    std::uint32_t c = 0, k = 0, costWide = 0, costOwn = 0;
    int first = s, latest = s, n = s;
    for (std::uint32_t i = 0; i < remaining; ++i) {
        // The count field can hold no more, so the run is cut here and a new one starts at bin i:
        // 100000 bins of value 1 become runs of 65535 and 34465.
        if (c == MAX_RUN) return {c, n_bytes_needed(varBinArray(bins, inBinSize, i))};
        n = n_bytes_needed(varBinArray(bins, inBinSize, i));
        if (n == s) {
            ++c;
            // A bin of full size makes the narrow stretch before it part of the run for good, so
            // the comparison starts afresh.
            k = costWide = costOwn = 0;
            first = latest = s;
        } else if (n > s) {
            // A wider bin would lose its high bytes at size s, so the run must end before it. Any
            // narrow bins just passed stay in: with s = 1, the bins 5, 0, 300 give a run of 2 and
            // next size 2.
            return {c, n};
        } else {
            if (first == s) first = n;
            // Each change of size within the stretch would open another run, so the 3 bytes of its
            // head are charged again.
            if (n != latest) {
                costOwn += static_cast<std::uint32_t>(n) + 3;
                latest = n;
            } else {
                costOwn += static_cast<std::uint32_t>(n);
            }
            costWide += static_cast<std::uint32_t>(s);
            // Bins 70000, 5, 6 with s = 4: at 5 the costs are 4 wide and 4 own, so it stays; at 6
            // they are 8 and 5, so the run ends before the 5 with count 1 and next size 1. The
            // margin equals one run head, which returning to size s later would cost.
            if (costWide >= costOwn + 3) return {c - k, first};
            ++c;
            ++k;
        }
    }
    // Reached when the bins are used up; the size returned here is then not used, because the loop
    // in pack_bins ends.
    return {c, n};
}

void pack_bins(std::uint32_t num, int inBinSize, const std::uint8_t* in, PackOutput* out) {
    if (num == 0) return;
    // The first run takes the size of bin 0, which is why an empty array has to return before this
    // line.
    int s = n_bytes_needed(varBinArray(in, inBinSize, 0));
    std::uint32_t at = 0;
    while (at < num) {
        RunEnd run = next_few_bins(num - at, inBinSize, in + std::size_t{at} * static_cast<std::size_t>(inBinSize), s);
        if (run.count == 0) {  // cannot happen: every run starts with a bin of its own size
            s = n_bytes_needed(varBinArray(in, inBinSize, at));
            continue;
        }
        // A run is a 2-byte count, a 1-byte size and then the values. A run of size 0 has no
        // values, so 1000 zero bins take just the 3 bytes E8 03 00 (hex).
        out->put(run.count, 2);
        out->put(static_cast<std::uint32_t>(s), 1);
        if (s != 0)
            for (std::uint32_t i = 0; i < run.count; ++i) out->put(varBinArray(in, inBinSize, std::size_t{at} + i), s);
        at += run.count;
        s = run.nextSize;
    }
}

// The count bins of one run (size bytes each at bins, none when size is 0: zeros) into out.
void put_run(const std::uint8_t* bins, int size, std::uint32_t count, int outSize, std::uint8_t* out) {
    for (std::uint32_t i = 0; i < count; ++i) {
        // A size-0 run must not touch bins, since no value bytes belong to it.
        const std::uint32_t v = size == 0 ? 0 : get_bin(bins + std::size_t{i} * static_cast<std::size_t>(size), size);
        put_bin(out + std::size_t{i} * static_cast<std::size_t>(outSize), outSize, v);
    }
}

// Unpacks the runs at the front of `in` into out, at most num bins, a run that reaches past
// num cut there; stops at the first run that is cut short or malformed. The bins written.
std::uint32_t unpack_front(std::uint32_t num, std::span<const std::uint8_t> in, int outSize, std::uint8_t* out) {
    std::size_t pos = 0;
    std::uint32_t done = 0;
    // pos never passes the end of the input, so the unsigned subtraction cannot wrap. Fewer than 3
    // bytes cannot hold a run head.
    while (done < num && in.size() - pos >= 3) {
        const std::uint32_t count = get_bin(in.data() + pos, 2);
        const int size = in[pos + 2];
        // A count of 0 would add no bins, so it is treated as malformed, as is a size other than
        // 0, 1, 2 or 4.
        if (count == 0 || (size != 0 && !valid_size(size))) break;
        const std::size_t bytes = std::size_t{count} * static_cast<std::size_t>(size);
        // A run whose values are not all present is dropped whole; the result counts only bins
        // from complete runs.
        if (in.size() - pos - 3 < bytes) break;
        pos += 3;
        // With num = 5 and runs of 3 and 4 bins, the second gives 2 and the result is 5.
        // unpack_bins rejects the same input.
        const std::uint32_t taken = std::min(count, num - done);
        put_run(in.data() + pos, size, taken, outSize, out + std::size_t{done} * static_cast<std::size_t>(outSize));
        pos += bytes;
        done += taken;
    }
    return done;
}

// All num bins, from runs that end exactly there.
bool unpack_bins(std::uint32_t num, std::span<const std::uint8_t> in, int outSize, std::uint8_t* out) {
    std::size_t pos = 0;
    std::uint32_t done = 0;
    while (done < num) {
        if (in.size() - pos < 3) return false;
        const std::uint32_t count = get_bin(in.data() + pos, 2);
        const int size = in[pos + 2];
        pos += 3;
        // Unlike unpack_front, a run reaching past num is an error here. Runs already unpacked
        // stay in out when this returns false, so the caller must disregard its content.
        if (count == 0 || count > num - done || (size != 0 && !valid_size(size))) return false;
        const std::size_t bytes = std::size_t{count} * static_cast<std::size_t>(size);
        if (in.size() - pos < bytes) return false;
        put_run(in.data() + pos, size, count, outSize, out + std::size_t{done} * static_cast<std::size_t>(outSize));
        pos += bytes;
        done += count;
    }
    // Success means num bins were filled; input bytes behind the last run are not examined.
    return true;
}

}  // namespace

int n_bytes_needed(std::uint32_t value) {
    // There is no 3-byte width, so 0x12345 needs 4. The tests go from the top down, so the highest
    // set byte decides: 255 gives 1, 256 gives 2, and 0 gives 0, which lets zeros be stored
    // without values.
    if (value & 0xFFFF0000u) return 4;
    if (value & 0x0000FF00u) return 2;
    if (value & 0x000000FFu) return 1;
    return 0;
}

std::uint32_t varBinArray(const std::uint8_t* bins, int binSize, std::size_t index) {
    // A bad size yields 0 without reading memory. The index is not checked, so callers must first
    // make sure the array reaches that far.
    if (!valid_size(binSize)) return 0;
    return get_bin(bins + index * static_cast<std::size_t>(binSize), binSize);
}

// The direction only says on which side the stored little-endian order applies; every byte
// is assembled with shifts here, so both directions share one path on any machine.
std::size_t ZUB_SEC_GEN_HIST_dopack(ZUB_PACK_OP pack_op, std::uint32_t num, int inBinSize,
                                    std::span<const std::uint8_t> input, int outBinSize,
                                    std::span<std::uint8_t> output, bool* ok) {
    (void)pack_op;
    *ok = false;
    const std::size_t n = num;
    // The two sizes choose the work: both plain converts widths, input 0 unpacks, output 0 packs.
    // Any other pair falls through to the end and fails.
    if (valid_size(inBinSize) && valid_size(outBinSize)) {
        // Dividing the length avoids a product that could overflow.
        if (input.size() / static_cast<std::size_t>(inBinSize) < n || output.size() / static_cast<std::size_t>(outBinSize) < n)
            return 0;
        for (std::size_t i = 0; i < n; ++i)
            put_bin(output.data() + i * static_cast<std::size_t>(outBinSize), outBinSize, varBinArray(input.data(), inBinSize, i));
        *ok = true;
        // The result is in bytes, not bins. For num = 0 it is 0 as well, so only ok tells an empty
        // success from a failure.
        return n * static_cast<std::size_t>(outBinSize);
    }
    if (inBinSize == 0 && valid_size(outBinSize)) {
        if (output.size() / static_cast<std::size_t>(outBinSize) < n) return 0;
        if (!unpack_bins(num, input, outBinSize, output.data())) return 0;
        *ok = true;
        return n * static_cast<std::size_t>(outBinSize);
    }
    if (valid_size(inBinSize) && outBinSize == 0) {
        if (input.size() / static_cast<std::size_t>(inBinSize) < n) return 0;
        PackOutput out{output};
        pack_bins(num, inBinSize, input.data(), &out);
        // An output that is too small fails as a whole, although its front part may already have
        // been written.
        if (out.full) return 0;
        *ok = true;
        return out.length;
    }
    return 0;
}

std::uint32_t ZUB_SEC_GEN_HIST_unpack_front(std::uint32_t num, int inBinSize, std::span<const std::uint8_t> input,
                                           int outBinSize, std::span<std::uint8_t> output) {
    if (!valid_size(outBinSize)) return 0;
    // Takes as many bins as the output can hold instead of failing as dopack does. The cast loses
    // nothing, since the minimum is at most num.
    const std::uint32_t room = static_cast<std::uint32_t>(
        std::min<std::size_t>(num, output.size() / static_cast<std::size_t>(outBinSize)));
    if (inBinSize == 0) return unpack_front(room, input, outBinSize, output.data());
    if (!valid_size(inBinSize)) return 0;
    const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(room, input.size() / static_cast<std::size_t>(inBinSize)));
    for (std::size_t i = 0; i < n; ++i)
        put_bin(output.data() + i * static_cast<std::size_t>(outBinSize), outBinSize, varBinArray(input.data(), inBinSize, i));
    // Counts bins, where dopack returns bytes. It is below num when input or output is too short.
    return n;
}

std::size_t zub_packed_length(std::uint32_t num, int inBinSize, std::span<const std::uint8_t> input, bool* ok) {
    *ok = false;
    if (!valid_size(inBinSize) || input.size() / static_cast<std::size_t>(inBinSize) < num) return 0;
    // The empty span makes this a dry run through the same pack_bins that dopack uses, so the
    // length is exactly what packing needs. full is ignored because every write is refused here.
    PackOutput out{{}};
    pack_bins(num, inBinSize, input.data(), &out);
    *ok = true;
    return out.length;
}

std::size_t ZUB_SEC_GEN_HIST_pack(std::uint32_t num, int inBinSize, std::span<const std::uint8_t> input,
                                  int outBinSize, std::span<std::uint8_t> output) {
    // The flag is dropped, so the caller sees 0 both for a failure and for num = 0.
    bool ok = false;
    return ZUB_SEC_GEN_HIST_dopack(ZUB_PACK, num, inBinSize, input, outBinSize, output, &ok);
}

std::size_t ZUB_SEC_GEN_HIST_unpack(std::uint32_t num, int inBinSize, std::span<const std::uint8_t> input,
                                    int outBinSize, std::span<std::uint8_t> output) {
    bool ok = false;
    return ZUB_SEC_GEN_HIST_dopack(ZUB_UNPACK, num, inBinSize, input, outBinSize, output, &ok);
}
