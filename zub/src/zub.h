// The zub data-file library: reads a zub file whole into a tree of section records, finds
// sections by (secID, instanceID) paths, converts the VAX reals and packed bins of the format,
// and writes trees back. The file interface at the end (16 slots, getters and setters by item
// number) is what the RESTORE\ZUB bindings call; the rest is the library's own layering.
//
// File layout (all integers unsigned 32-bit little-endian unless a section says otherwise):
//   every section:  size (4) | secID (4) | instanceID (4) | body (size - 12)
//   group section:  core | num (4) | memSize (4) | num x (offset, secID, instanceID)
//                   size counts header and index only; its members follow it directly,
//                   offset measured from the first byte after the group section
//   file written:   top group (instanceID = file type), members depth first, end-of-file section
// A damaged file never crashes the reader: a section that is too small, larger than the rest
// of the file, or whose fields run past its size ends the tree at that point.
// Nothing here throws or prints, except ZUB_show (standard output).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

// ---- Section identifiers --------------------------------------------------------------------
inline constexpr std::uint32_t ZUB_ID_SEC = 0x01010001;
inline constexpr std::uint32_t ZUB_ID_FIXED = 0x01010002;
inline constexpr std::uint32_t ZUB_ID_GRP = 0x01010003;
inline constexpr std::uint32_t ZUB_ID_EOF = 0x01010004;
inline constexpr std::uint32_t ZUB_ID_CMT = 0x01010005;
inline constexpr std::uint32_t ZUB_ID_GEN_RUN_DESC = 0x01020001;
inline constexpr std::uint32_t ZUB_ID_GEN_HIST_HDR = 0x01020002;
inline constexpr std::uint32_t ZUB_ID_GEN_HIST_DAT = 0x01020003;
inline constexpr std::uint32_t ZUB_ID_GEN_SCALER = 0x01020004;
inline constexpr std::uint32_t ZUB_ID_GEN_IND_VAR = 0x01020005;
inline constexpr std::uint32_t ZUB_ID_GEN_ARRAY = 0x01020007;
inline constexpr std::uint32_t ZUB_ID_KVR_TI_RUN_DESC = 0x02020001;

// File type of the TI files, and the group types the interface looks for.
inline constexpr std::uint32_t ZUB_FILE_KVR_TI = 0x02020000;
inline constexpr std::uint32_t ZUB_GRP_HISTS_GEN = 0x02010002;
inline constexpr std::uint32_t ZUB_GRP_HISTS_TI = 0x02020002;
inline constexpr std::uint32_t ZUB_GRP_SCALERS = 0x02010004;
inline constexpr std::uint32_t ZUB_GRP_IND_VARS_GEN = 0x01020005;
inline constexpr std::uint32_t ZUB_GRP_IND_VARS_TI = 0x01020006;  // a variable and an array per item

inline constexpr std::uint32_t ZUB_CORE_SIZE = 12;
inline constexpr int ZUB_MAX_GROUP_DEPTH = 32;  // deeper nesting in a file is unreadable
inline constexpr int ZUB_NUM_SLOTS = 16;

// ---- Options and procedure operations ------------------------------------------------------
enum ZUB_OPT : int { ZUB_ENCODE = 0, ZUB_DECODE = 1, ZUB_FREE = 2, ZUB_GET_SIZE = 3, ZUB_SHOW = 4 };
inline constexpr int ZUB_ONE = 1;  // this section only
inline constexpr int ZUB_ALL = 2;  // this section, its members, then all its successors
inline constexpr int ZUB_GRP = 3;  // this section and its members, not its successors

// ---- Encode and decode buffer ----------------------------------------------------------------
// Encoding appends to `buf` (pos == size == bytes so far). Decoding reads `buf`, which holds
// exactly one section: every read checks the bytes left, and a read past the end sets
// `overrun` and yields zeros, so that the section is then treated as unreadable.
struct BUF {
    std::vector<std::uint8_t> buf;
    std::size_t pos = 0;
    std::size_t size = 0;
    bool overrun = false;

    std::size_t left() const { return pos <= buf.size() ? buf.size() - pos : 0; }
    // The next n bytes for reading, or null (and overrun set) when fewer are left.
    const std::uint8_t* take(std::size_t n);
    // Room for n more bytes at the end when encoding.
    std::uint8_t* grow(std::size_t n);
};

struct ZUB_CORE;
using ZUB_PROC = int (*)(ZUB_OPT op, BUF* buf, ZUB_CORE* rec);
using ZUB_STR = std::optional<std::string>;  // absent string: nullopt

// ---- Records -----------------------------------------------------------------------------
// Every section record begins with the core; `pNext` links a list (successors at top level,
// members inside a group), and the list's head owns the rest of it.
struct ZUB_CORE {
    std::unique_ptr<ZUB_CORE> pNext;
    std::uint32_t size = 0;
    std::uint32_t secID = 0;
    std::uint32_t instanceID = 0;
    std::uint32_t sizeOf = 0;
    ZUB_PROC proc = nullptr;

    ZUB_CORE() = default;
    ZUB_CORE(const ZUB_CORE&) = delete;
    ZUB_CORE& operator=(const ZUB_CORE&) = delete;
    // Unlinks the successors one by one: a list of a million sections must not recurse.
    virtual ~ZUB_CORE();
};

struct ZUB_INDEX {
    std::uint32_t offset = 0;
    std::uint32_t secID = 0;
    std::uint32_t instanceID = 0;
};

struct ZUB_SEC : ZUB_CORE {};
struct ZUB_SEC_EOF : ZUB_CORE {};
struct ZUB_SEC_FIXED : ZUB_CORE {
    std::uint32_t fileSize = 0;
    std::uint32_t formatID = 0;
};
struct ZUB_SEC_GRP : ZUB_CORE {
    std::uint32_t num = 0;
    std::uint32_t memSize = 0;
    std::vector<ZUB_INDEX> pMemIndex;
    std::unique_ptr<ZUB_CORE> pMem;
    ZUB_CORE* pMemLast = nullptr;  // last member of pMem (not owned), so appends do not walk
    long pos = 0;                  // stream position while written sequentially
    ZUB_SEC_GRP* pParent = nullptr;
};

struct ZUB_SEC_CMT : ZUB_CORE {
    std::uint32_t ID = 0;
    std::uint32_t prevReplyID = 0;
    std::uint32_t nextReplyID = 0;
    std::uint32_t time = 0;
    ZUB_STR author, title, comment;
};

// The fields the two kinds of run description share, in file order.
struct ZUB_RUN_DESC_BASE : ZUB_CORE {
    std::uint32_t exptNumber = 0;
    std::uint32_t runNumber = 0;
    std::uint32_t timeBegin = 0;
    std::uint32_t timeEnd = 0;
    std::uint32_t elapsedSec = 0;
    ZUB_STR title, lab, area, method, apparatus, insert, sample, orient, das, experimenter;
};
struct ZUB_SEC_GEN_RUN_DESC : ZUB_RUN_DESC_BASE {
    ZUB_STR temperature, field;
};
struct ZUB_SEC_KVR_TI_RUN_DESC : ZUB_RUN_DESC_BASE {
    ZUB_STR subtitle, comment1, comment2, comment3;
};

struct ZUB_SEC_GEN_HIST_HDR : ZUB_CORE {
    std::uint32_t histType = 0;
    std::uint32_t nBytes = 0;
    std::uint32_t nBins = 0;
    std::uint32_t bytesPerBin = 0;  // 1, 2 or 4; 0 = packed
    std::uint32_t fsPerBin = 0;
    std::uint32_t t0_ps = 0;
    std::uint32_t t0_bin = 0;
    std::uint32_t goodBin1 = 0;
    std::uint32_t goodBin2 = 0;
    std::uint32_t bkgd1 = 0;
    std::uint32_t bkgd2 = 0;
    std::uint32_t nEvents = 0;
    ZUB_STR title;
};
struct ZUB_SEC_GEN_HIST_DAT : ZUB_CORE {
    std::uint32_t nBytes = 0;
    std::vector<std::uint8_t> pData;  // stored bytes, still packed when packed
};
struct ZUB_SEC_GEN_SCALER : ZUB_CORE {
    std::uint32_t counts[2] = {0, 0};
    ZUB_STR label;
};
struct ZUB_SEC_GEN_IND_VAR : ZUB_CORE {
    double low = 0, high = 0, mean = 0, stddev = 0, skewness = 0;
    ZUB_STR name, description, units;
};
// type 1: integers (or packed) as stored; type 2: IEEE singles or doubles in memory, VAX in
// the file; type 3: bytes as stored; any other type carries no data.
struct ZUB_SEC_GEN_ARRAY : ZUB_CORE {
    std::uint32_t num = 0;
    std::uint32_t elemSize = 0;
    std::uint32_t type = 0;
    std::uint32_t hasTime = 0;
    std::uint32_t nBytes = 0;
    std::vector<std::uint8_t> pData;
    std::vector<std::uint32_t> pTime;
};

struct SEEK_ENTRY {
    std::uint32_t secID = 0;
    std::uint32_t instanceID = 0;
};

// ---- Primitive encodings (zub_encode) -------------------------------------------------------
void bencode_2(std::uint8_t* p, std::uint16_t value);
void bencode_4(std::uint8_t* p, std::uint32_t value);
void bencode_8(std::uint8_t* p, std::uint64_t value);
std::uint16_t bdecode_2(const std::uint8_t* p);
std::uint32_t bdecode_4(const std::uint8_t* p);
std::uint64_t bdecode_8(const std::uint8_t* p);
void bencode_float(std::uint8_t* p, float value);
float bdecode_float(const std::uint8_t* p);
void bencode_double(std::uint8_t* p, double value);
double bdecode_double(const std::uint8_t* p);
void encode_uint(BUF* buf, std::uint32_t value);
std::uint32_t decode_uint(BUF* buf);
void encode_str(BUF* buf, const ZUB_STR& str);
void decode_str(BUF* buf, ZUB_STR* str);
void encode_float(BUF* buf, float value);
float decode_float(BUF* buf);
void encode_double(BUF* buf, double value);
double decode_double(BUF* buf);
// Encoded length of a string field: 2 + its length.
std::uint32_t zub_str_size(const ZUB_STR& str);

// ---- Factory (zub_new) --------------------------------------------------------------------
// New zeroed record of the type with its core filled in, or null for an unknown secID.
std::unique_ptr<ZUB_CORE> ZUB_new(std::uint32_t secID, std::uint32_t instanceID);

// ---- Generic sections (zub_all) ------------------------------------------------------------
int ZUB_CORE_proc(ZUB_OPT op, BUF* buf, ZUB_CORE* rec);
int ZUB_SEC_proc(ZUB_OPT op, BUF* buf, ZUB_CORE* rec);
int ZUB_SEC_EOF_proc(ZUB_OPT op, BUF* buf, ZUB_CORE* rec);
int ZUB_SEC_FIXED_proc(ZUB_OPT op, BUF* buf, ZUB_CORE* rec);
int ZUB_SEC_GRP_proc(ZUB_OPT op, BUF* buf, ZUB_CORE* rec);
int ZUB_SEC_CMT_proc(ZUB_OPT op, BUF* buf, ZUB_CORE* rec);
std::uint32_t ZUB_getSize(ZUB_CORE* rec);
std::uint32_t ZUB_totSize(const ZUB_CORE* rec);
void ZUB_assignCore(const ZUB_CORE* source, ZUB_CORE* target);
void ZUB_add(std::unique_ptr<ZUB_CORE>* list, std::unique_ptr<ZUB_CORE> rec);
void ZUB_addToGroup(ZUB_SEC_GRP* grp, std::unique_ptr<ZUB_CORE> rec);
void addIndex(ZUB_SEC_GRP* grp, const ZUB_CORE* rec);
// Frees members and index of a group (lists emptied).
void zub_clear_group(ZUB_SEC_GRP* grp);
int ZUB_encode(BUF* buf, ZUB_CORE* rec, int option);
// Decodes the section that `buf` holds whole; null when unknown or unreadable.
std::unique_ptr<ZUB_CORE> ZUB_decode(BUF* buf);
ZUB_SEC_GRP* zub_as_group(ZUB_CORE* rec);

// ---- Section types (zub_gen, zub_kvr_ti) ----------------------------------------------------
int ZUB_SEC_GEN_RUN_DESC_proc(ZUB_OPT op, BUF* buf, ZUB_CORE* rec);
int ZUB_SEC_GEN_HIST_HDR_proc(ZUB_OPT op, BUF* buf, ZUB_CORE* rec);
int ZUB_SEC_GEN_HIST_DAT_proc(ZUB_OPT op, BUF* buf, ZUB_CORE* rec);
int ZUB_SEC_GEN_SCALER_proc(ZUB_OPT op, BUF* buf, ZUB_CORE* rec);
int ZUB_SEC_GEN_IND_VAR_proc(ZUB_OPT op, BUF* buf, ZUB_CORE* rec);
int ZUB_SEC_GEN_ARRAY_proc(ZUB_OPT op, BUF* buf, ZUB_CORE* rec);
int ZUB_SEC_KVR_TI_RUN_DESC_proc(ZUB_OPT op, BUF* buf, ZUB_CORE* rec);
// The shared fields of both run descriptions (encode, decode, size, show of the head part).
int zub_run_desc_common(ZUB_OPT op, BUF* buf, ZUB_RUN_DESC_BASE* rec, const char* name);
void zub_show_string(const char* label, const ZUB_STR& str);
void zub_show_time(const char* label, std::uint32_t time);

// Bin conversion. A bin size of 0 is the packed form (runs of: count 2 bytes, size 1 byte,
// count x size bytes). Both sizes 1, 2 or 4: widen with zeros or keep low bytes. Result: the
// output length in bytes, or 0 when the sizes are unsupported, the input is short or
// inconsistent, or the output would not fit; nothing is written past `output`.
enum ZUB_PACK_OP : int { ZUB_PACK = 1, ZUB_UNPACK = 2 };
std::size_t ZUB_SEC_GEN_HIST_dopack(ZUB_PACK_OP pack_op, std::uint32_t num, int inBinSize,
                                    std::span<const std::uint8_t> input, int outBinSize,
                                    std::span<std::uint8_t> output, bool* ok);
std::size_t ZUB_SEC_GEN_HIST_pack(std::uint32_t num, int inBinSize, std::span<const std::uint8_t> input,
                                  int outBinSize, std::span<std::uint8_t> output);
std::size_t ZUB_SEC_GEN_HIST_unpack(std::uint32_t num, int inBinSize, std::span<const std::uint8_t> input,
                                    int outBinSize, std::span<std::uint8_t> output);
// The bins at the front of input, at most num of them and as many as output has room for,
// unpacked or converted as ZUB_SEC_GEN_HIST_unpack does; packed input stops at the first run
// cut short or malformed, and a run that reaches past num is cut there. The bins written.
std::uint32_t ZUB_SEC_GEN_HIST_unpack_front(std::uint32_t num, int inBinSize, std::span<const std::uint8_t> input,
                                           int outBinSize, std::span<std::uint8_t> output);
// Length of the packed form of num bins of inBinSize bytes, or 0 (and *ok false) on bad input.
std::size_t zub_packed_length(std::uint32_t num, int inBinSize, std::span<const std::uint8_t> input, bool* ok);
int n_bytes_needed(std::uint32_t value);
std::uint32_t varBinArray(const std::uint8_t* bins, int binSize, std::size_t index);

// ---- Core I/O (zub) ------------------------------------------------------------------------
struct ZUB_FILE_CLOSER {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using ZUB_STREAM = std::unique_ptr<std::FILE, ZUB_FILE_CLOSER>;

ZUB_STREAM ZUB_openInput(const char* name);
ZUB_STREAM ZUB_openOutput(const char* name);
void ZUB_free(std::unique_ptr<ZUB_CORE> list);
std::unique_ptr<ZUB_CORE> ZUB_read(std::FILE* f, int option);
std::unique_ptr<ZUB_CORE> ZUB_readFile(std::FILE* f);
int ZUB_write(std::FILE* f, ZUB_CORE* rec, int option);
int ZUB_writeEnd(std::FILE* f);
int ZUB_writeFile(std::FILE* f, ZUB_CORE* first);
int ZUB_writeGrpStart(std::FILE* f, ZUB_SEC_GRP* parent, ZUB_SEC_GRP* grp, std::uint32_t n);
int ZUB_writeGrpMem(std::FILE* f, ZUB_SEC_GRP* grp, ZUB_CORE* member);
int ZUB_writeGrpEnd(std::FILE* f, ZUB_SEC_GRP* grp);
// Path ends at the first pair with a 0 secID or instanceID.
ZUB_CORE* ZUB_search(ZUB_CORE* list, std::span<const SEEK_ENTRY> path);
// The core at the stream position, in a record owned by the library (overwritten next call).
ZUB_CORE* ZUB_peekCore(std::FILE* f);
ZUB_CORE* fseekNext(std::FILE* f, ZUB_SEC_GRP* parent, std::uint32_t secID, std::uint32_t instanceID);
long ZUB_fseek(std::FILE* f, std::span<const SEEK_ENTRY> path);
long ZUB_fseekFirst(std::FILE* f);
void ZUB_show(ZUB_CORE* rec, int option);

// ---- File interface (zub_friendly) ---------------------------------------------------------
// Slots 0..15. Results: 1 success, 0 failure (opens: the slot, or -1). Output arguments are
// written only on success. String getters copy at most size - 1 characters and a NUL.
int ZUB_openRead(const char* name, std::uint32_t* fileType);
int ZUB_openWrite(const char* name, std::uint32_t fileType);
int ZUB_closeRead(int slot);
int ZUB_closeWrite(int slot);

int ZUB_setRunDesc(int slot, std::uint32_t type);
int ZUB_setComments(int slot, std::uint32_t groupType, int n);
int ZUB_setHists(int slot, std::uint32_t groupType, int n);
int ZUB_setScalers(int slot, std::uint32_t groupType, int n);
int ZUB_setIndVars(int slot, std::uint32_t groupType, int n);

int ZUB_getRunDesc(int slot, std::uint32_t* kind);
int ZUB_getComments(int slot, std::uint32_t* groupType, std::uint32_t* count);
int ZUB_getHists(int slot, std::uint32_t* groupType, std::uint32_t* count);
int ZUB_getScalers(int slot, std::uint32_t* groupType, std::uint32_t* count);
int ZUB_getIndVars(int slot, std::uint32_t* groupType, std::uint32_t* count);

#define ZUB_RUN_UINT(get, set)                 \
    int get(int slot, std::uint32_t* value); \
    int set(int slot, std::uint32_t value);
#define ZUB_RUN_STR(get, set)                                  \
    int get(int slot, char* value, std::size_t valueSize); \
    int set(int slot, const char* value);
#define ZUB_ITEM_UINT(get, set)                       \
    int get(int slot, int k, std::uint32_t* value); \
    int set(int slot, int k, std::uint32_t value);
#define ZUB_ITEM_STR(get, set)                                        \
    int get(int slot, int k, char* value, std::size_t valueSize); \
    int set(int slot, int k, const char* value);
#define ZUB_ITEM_DOUBLE(get, set)              \
    int get(int slot, int k, double* value); \
    int set(int slot, int k, double value);

ZUB_RUN_UINT(ZUB_getExptNumber, ZUB_setExptNumber)
ZUB_RUN_UINT(ZUB_getRunNumber, ZUB_setRunNumber)
ZUB_RUN_UINT(ZUB_getElapsedSec, ZUB_setElapsedSec)
ZUB_RUN_UINT(ZUB_getTimeBegin, ZUB_setTimeBegin)
ZUB_RUN_UINT(ZUB_getTimeEnd, ZUB_setTimeEnd)
ZUB_RUN_STR(ZUB_getTitle, ZUB_setTitle)
ZUB_RUN_STR(ZUB_getLab, ZUB_setLab)
ZUB_RUN_STR(ZUB_getArea, ZUB_setArea)
ZUB_RUN_STR(ZUB_getMethod, ZUB_setMethod)
ZUB_RUN_STR(ZUB_getApparatus, ZUB_setApparatus)
ZUB_RUN_STR(ZUB_getInsert, ZUB_setInsert)
ZUB_RUN_STR(ZUB_getSample, ZUB_setSample)
ZUB_RUN_STR(ZUB_getOrient, ZUB_setOrient)
ZUB_RUN_STR(ZUB_getDas, ZUB_setDas)
ZUB_RUN_STR(ZUB_getExperimenter, ZUB_setExperimenter)
ZUB_RUN_STR(ZUB_getTemperature, ZUB_setTemperature)
ZUB_RUN_STR(ZUB_getField, ZUB_setField)
ZUB_RUN_STR(ZUB_getSubtitle, ZUB_setSubtitle)
ZUB_RUN_STR(ZUB_getComment1, ZUB_setComment1)
ZUB_RUN_STR(ZUB_getComment2, ZUB_setComment2)
ZUB_RUN_STR(ZUB_getComment3, ZUB_setComment3)

ZUB_ITEM_UINT(ZUB_getCommentPrev, ZUB_setCommentPrev)
ZUB_ITEM_UINT(ZUB_getCommentNext, ZUB_setCommentNext)
ZUB_ITEM_UINT(ZUB_getCommentTime, ZUB_setCommentTime)
ZUB_ITEM_STR(ZUB_getCommentAuthor, ZUB_setCommentAuthor)
ZUB_ITEM_STR(ZUB_getCommentTitle, ZUB_setCommentTitle)
ZUB_ITEM_STR(ZUB_getCommentBody, ZUB_setCommentBody)

ZUB_ITEM_UINT(ZUB_getHistType, ZUB_setHistType)
ZUB_ITEM_UINT(ZUB_getHistNumBytes, ZUB_setHistNumBytes)
ZUB_ITEM_UINT(ZUB_getHistNumBins, ZUB_setHistNumBins)
ZUB_ITEM_UINT(ZUB_getHistBytesPerBin, ZUB_setHistBytesPerBin)
ZUB_ITEM_UINT(ZUB_getHistFsPerBin, ZUB_setHistFsPerBin)
ZUB_ITEM_UINT(ZUB_getHistT0_Ps, ZUB_setHistT0_Ps)
ZUB_ITEM_UINT(ZUB_getHistT0_Bin, ZUB_setHistT0_Bin)
ZUB_ITEM_UINT(ZUB_getHistGoodBin1, ZUB_setHistGoodBin1)
ZUB_ITEM_UINT(ZUB_getHistGoodBin2, ZUB_setHistGoodBin2)
ZUB_ITEM_UINT(ZUB_getHistBkgd1, ZUB_setHistBkgd1)
ZUB_ITEM_UINT(ZUB_getHistBkgd2, ZUB_setHistBkgd2)
ZUB_ITEM_UINT(ZUB_getHistNumEvents, ZUB_setHistNumEvents)
ZUB_ITEM_STR(ZUB_getHistTitle, ZUB_setHistTitle)

ZUB_ITEM_STR(ZUB_getScalerLabel, ZUB_setScalerLabel)
// counts[0] and counts[1]
int ZUB_getScalerCounts(int slot, int k, std::uint32_t* counts);
int ZUB_setScalerCounts(int slot, int k, const std::uint32_t* counts);

ZUB_ITEM_DOUBLE(ZUB_getIndVarLow, ZUB_setIndVarLow)
ZUB_ITEM_DOUBLE(ZUB_getIndVarHigh, ZUB_setIndVarHigh)
ZUB_ITEM_DOUBLE(ZUB_getIndVarMean, ZUB_setIndVarMean)
ZUB_ITEM_DOUBLE(ZUB_getIndVarStddev, ZUB_setIndVarStddev)
ZUB_ITEM_DOUBLE(ZUB_getIndVarSkewness, ZUB_setIndVarSkewness)
ZUB_ITEM_STR(ZUB_getIndVarName, ZUB_setIndVarName)
ZUB_ITEM_STR(ZUB_getIndVarDescription, ZUB_setIndVarDescription)
ZUB_ITEM_STR(ZUB_getIndVarUnits, ZUB_setIndVarUnits)
ZUB_ITEM_UINT(ZUB_getIndVarNumData, ZUB_setIndVarNumData)
ZUB_ITEM_UINT(ZUB_getIndVarElemSize, ZUB_setIndVarElemSize)
ZUB_ITEM_UINT(ZUB_getIndVarDataType, ZUB_setIndVarDataType)
int ZUB_getIndVarHasTime(int slot, int k, std::uint32_t* value);

#undef ZUB_RUN_UINT
#undef ZUB_RUN_STR
#undef ZUB_ITEM_UINT
#undef ZUB_ITEM_STR
#undef ZUB_ITEM_DOUBLE

// Data. The p-getters hand out the block the tree owns (null when empty); the p-setters give
// the tree a block. The plain getters unpack or copy into the caller's span and give 0 when it
// is too small or the stored bytes are fewer than the bins need; the setters keep the old data
// when the input is too short or cannot be converted.
int ZUB_getHistpData(int slot, int k, std::uint8_t** data);
int ZUB_setHistpData(int slot, int k, std::vector<std::uint8_t> block);
int ZUB_getHistData(int slot, int k, std::span<std::uint8_t> bins);
// The number of bins the stored block of histogram k can deliver (its bytes over the bin width,
// or the counts of its whole runs when packed), without converting any: a reader sizes nothing
// from the header's bin count before this agrees with it.
int ZUB_getHistStoredBins(int slot, int k, std::uint64_t* bins);
// As ZUB_getHistData for a stored block that may hold fewer than nBins bins: the first of them
// that it holds (whole runs when packed; at most nBins, and as many as bins has room for) go
// to the front of bins, and *delivered gets their number.
int ZUB_getHistFrontData(int slot, int k, std::span<std::uint8_t> bins, std::uint32_t* delivered);
int ZUB_setHistData(int slot, int k, std::span<const std::uint8_t> bins);
int ZUB_getHistpTimeData(int slot, int k, std::uint32_t** times);
int ZUB_getHistTimeData(int slot, int k, std::span<std::uint32_t> times);
int ZUB_setHistpTimeData(int slot, int k, std::vector<std::uint32_t> block);
int ZUB_setHistTimeData(int slot, int k, std::span<const std::uint32_t> times);
int ZUB_getIndVarpData(int slot, int k, std::uint8_t** data);
int ZUB_setIndVarpData(int slot, int k, std::vector<std::uint8_t> block);
int ZUB_getIndVarData(int slot, int k, std::span<std::uint8_t> values);
int ZUB_setIndVarData(int slot, int k, std::span<const std::uint8_t> values);
int ZUB_getIndVarpTimeData(int slot, int k, std::uint32_t** times);
int ZUB_setIndVarpTimeData(int slot, int k, std::vector<std::uint32_t> block);
int ZUB_getIndVarTimeData(int slot, int k, std::span<std::uint32_t> times);
int ZUB_setIndVarTimeData(int slot, int k, std::span<const std::uint32_t> times);
std::size_t ZUB_pack(std::uint32_t num, int inBinSize, std::span<const std::uint8_t> input, int outBinSize,
                     std::span<std::uint8_t> output);
std::size_t ZUB_unpack(std::uint32_t num, int inBinSize, std::span<const std::uint8_t> input, int outBinSize,
                       std::span<std::uint8_t> output);
