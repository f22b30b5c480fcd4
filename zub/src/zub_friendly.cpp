// File interface of the zub library: 16 slots, each an open stream and the section tree of
// its file; open and close for reading and writing; creators that build the groups of a new
// file; getters and setters that reach run description, comments, histograms, scalers and
// independent variables by item number. The RESTORE\ZUB bindings call these.
#include "zub.h"

#include <array>
#include <cstring>
#include <new>
#include <stdexcept>

namespace {

// One table serves the whole process. The two arrays run in parallel: index i holds the stream and
// the section tree of the same open file. ZUB_openRead and ZUB_openWrite fill both entries
// together, and a slot is taken exactly while its stream is set.
struct ZubSlots {
    std::array<ZUB_STREAM, ZUB_NUM_SLOTS> zub_f;
    std::array<std::unique_ptr<ZUB_CORE>, ZUB_NUM_SLOTS> pZUB_fileGrp;
};

// The table is a function-local static, so it is built on the first call and is ready even if
// another static initializer opens a file.
ZubSlots& slots() {
    static ZubSlots table;
    return table;
}

// The range test comes first, so a negative or too large number never indexes the arrays. A true
// result also means that the slot has a tree, because the open functions store tree and stream
// together; the helpers below that use tree() without a null test rely on this.
bool slot_ok(int slot) { return slot >= 0 && slot < ZUB_NUM_SLOTS && slots().zub_f[static_cast<std::size_t>(slot)]; }

// Does no range check of its own: call it only after slot_ok has accepted the slot. The slot keeps
// ownership of the tree.
ZUB_CORE* tree(int slot) { return slots().pZUB_fileGrp[static_cast<std::size_t>(slot)].get(); }

// Returns the lowest free slot, or -1 when all are taken. It reserves nothing; the slot becomes
// taken only when a stream is stored in it.
int free_slot() {
    for (int i = 0; i < ZUB_NUM_SLOTS; ++i)
        if (!slots().zub_f[static_cast<std::size_t>(i)]) return i;
    return -1;
}

// Frees the tree and empties the stream entry, which makes the slot available to free_slot again.
// Pointers into the tree, such as those from ZUB_getHistpData, are invalid afterwards.
void release(int slot) {
    const auto i = static_cast<std::size_t>(slot);
    ZUB_free(std::move(slots().pZUB_fileGrp[i]));
    slots().zub_f[i].reset();
}

// The file type is the instanceID of the first section. It decides which run description and which
// group types the look-ups below search for. The tree must not be null.
bool is_ti(int slot) { return tree(slot)->instanceID == ZUB_FILE_KVR_TI; }

// The top group's member named by the pair, or null (also for a file not opening with a group).
ZUB_CORE* top_member(int slot, std::uint32_t secID, std::uint32_t instanceID) {
    ZUB_SEC_GRP* top = zub_as_group(tree(slot));
    if (!top) return nullptr;
    const SEEK_ENTRY path[] = {{secID, instanceID}};
    return ZUB_search(top->pMem.get(), path);
}

// Comment groups are recognised by content, not by instanceID, since ZUB_setComments lets the
// caller choose the group type. The first top-level group whose index lists nothing but comments
// is taken. An empty group is skipped, because it would pass the test without holding a comment; a
// group made with n = 0 is therefore not found.
ZUB_SEC_GRP* comment_group(int slot) {
    ZUB_SEC_GRP* top = zub_as_group(tree(slot));
    if (!top) return nullptr;
    for (ZUB_CORE* rec = top->pMem.get(); rec; rec = rec->pNext.get()) {
        ZUB_SEC_GRP* grp = zub_as_group(rec);
        if (!grp || grp->pMemIndex.empty()) continue;
        bool allComments = true;
        for (const ZUB_INDEX& entry : grp->pMemIndex) allComments = allComments && entry.secID == ZUB_ID_CMT;
        if (allComments) return grp;
    }
    return nullptr;
}

// The group type searched for follows the file type, so ZUB_setHists must be given the matching
// type, or the histograms it makes cannot be reached by item number.
ZUB_SEC_GRP* hist_group(int slot) {
    return zub_as_group(top_member(slot, ZUB_ID_GRP, is_ti(slot) ? ZUB_GRP_HISTS_TI : ZUB_GRP_HISTS_GEN));
}

// Scalers use one group type for both kinds of file, so unlike histograms and independent
// variables there is no choice by file type here.
ZUB_SEC_GRP* scaler_group(int slot) { return zub_as_group(top_member(slot, ZUB_ID_GRP, ZUB_GRP_SCALERS)); }

ZUB_SEC_GRP* ind_var_group(int slot) {
    return zub_as_group(top_member(slot, ZUB_ID_GRP, is_ti(slot) ? ZUB_GRP_IND_VARS_TI : ZUB_GRP_IND_VARS_GEN));
}

// Item numbers start at 1 and equal the instanceID that add_group gave the member. The test for k
// < 1 must come before the cast: -1 would otherwise turn into 4294967295 and be searched for. A
// null group is accepted and gives null, so the group look-ups can be passed in directly.
ZUB_CORE* group_item(ZUB_SEC_GRP* grp, std::uint32_t secID, int k) {
    if (!grp || k < 1) return nullptr;
    const SEEK_ENTRY path[] = {{secID, static_cast<std::uint32_t>(k)}};
    return ZUB_search(grp->pMem.get(), path);
}

// Typed item look-ups: the record found carries the secID asked for, so its type is known.
template <typename Record>
Record* item(int slot, int k) = delete;
// The primary template is deleted, so asking for a record type without a specialization fails at
// compile time. A null search result stays null through the static_cast.
template <>
ZUB_SEC_CMT* item(int slot, int k) {
    return static_cast<ZUB_SEC_CMT*>(group_item(comment_group(slot), ZUB_ID_CMT, k));
}
template <>
ZUB_SEC_GEN_HIST_HDR* item(int slot, int k) {
    return static_cast<ZUB_SEC_GEN_HIST_HDR*>(group_item(hist_group(slot), ZUB_ID_GEN_HIST_HDR, k));
}
// Header and data of one histogram share the item number and differ only in secID: histogram 2 is
// the pair (ZUB_ID_GEN_HIST_HDR, 2) and (ZUB_ID_GEN_HIST_DAT, 2) in the same group.
template <>
ZUB_SEC_GEN_HIST_DAT* item(int slot, int k) {
    return static_cast<ZUB_SEC_GEN_HIST_DAT*>(group_item(hist_group(slot), ZUB_ID_GEN_HIST_DAT, k));
}
template <>
ZUB_SEC_GEN_SCALER* item(int slot, int k) {
    return static_cast<ZUB_SEC_GEN_SCALER*>(group_item(scaler_group(slot), ZUB_ID_GEN_SCALER, k));
}
template <>
ZUB_SEC_GEN_IND_VAR* item(int slot, int k) {
    return static_cast<ZUB_SEC_GEN_IND_VAR*>(group_item(ind_var_group(slot), ZUB_ID_GEN_IND_VAR, k));
}
// Arrays lie in the same group as the variables they belong to, under the same k. ZUB_setIndVars
// makes them only for the ZUB_GRP_IND_VARS_TI type.
template <>
ZUB_SEC_GEN_ARRAY* item(int slot, int k) {
    return static_cast<ZUB_SEC_GEN_ARRAY*>(group_item(ind_var_group(slot), ZUB_ID_GEN_ARRAY, k));
}

// Entry point for the item getters and setters: it checks the slot before the specializations
// touch its tree. Null covers a bad slot, a missing group and an unknown item number alike.
template <typename Record>
Record* find_item(int slot, int k) {
    return slot_ok(slot) ? item<Record>(slot, k) : nullptr;
}

// The run description that fits the file type, or null.
ZUB_RUN_DESC_BASE* run_desc(int slot) {
    if (!slot_ok(slot)) return nullptr;
    // ZUB_setRunDesc makes the same choice of secID and uses instanceID 1, so both places have to
    // change together.
    const std::uint32_t id = is_ti(slot) ? ZUB_ID_KVR_TI_RUN_DESC : ZUB_ID_GEN_RUN_DESC;
    return static_cast<ZUB_RUN_DESC_BASE*>(top_member(slot, id, 1));
}

// Gives the run description as the requested type. Fields of the common base work for either file
// type; the specializations for a derived type return null when the file holds the other kind.
template <typename Record>
Record* run_desc_of(int slot) = delete;
template <>
ZUB_RUN_DESC_BASE* run_desc_of(int slot) {
    return run_desc(slot);
}
// The secID is compared before the downcast, as the cast itself checks nothing. A temperature
// getter used on a TI file thus ends with 0 instead of reading a foreign record.
template <>
ZUB_SEC_GEN_RUN_DESC* run_desc_of(int slot) {
    ZUB_RUN_DESC_BASE* desc = run_desc(slot);
    return desc && desc->secID == ZUB_ID_GEN_RUN_DESC ? static_cast<ZUB_SEC_GEN_RUN_DESC*>(desc) : nullptr;
}
template <>
ZUB_SEC_KVR_TI_RUN_DESC* run_desc_of(int slot) {
    ZUB_RUN_DESC_BASE* desc = run_desc(slot);
    return desc && desc->secID == ZUB_ID_KVR_TI_RUN_DESC ? static_cast<ZUB_SEC_KVR_TI_RUN_DESC*>(desc) : nullptr;
}

// ---- Field copies ----------------------------------------------------------------------------

constexpr std::size_t MAX_STRING = 65535;  // the length field of a string is 16 bits

// Copies at most outSize - 1 characters and always terminates the result, so a long text is cut
// without an error: "abcdef" into a 5-byte buffer gives "abcd" and returns 1. An unset string
// comes out as an empty one. Only a null or zero-sized buffer returns 0, and then nothing is
// written.
int copy_out(const ZUB_STR& str, char* out, std::size_t outSize) {
    if (!out || outSize == 0) return 0;
    const std::size_t n = str ? std::min(str->size(), outSize - 1) : 0;
    if (n > 0) std::memcpy(out, str->data(), n);
    out[n] = '\0';
    return 1;
}

// A null value unsets the string, while "" stores an empty one; both return 1.
int copy_in(ZUB_STR* str, const char* value) {
    if (!value) {
        str->reset();
        return 1;
    }
    const std::size_t n = std::strlen(value);
    // The longest text accepted is 65535 bytes. encode_str keeps only the low 16 bits of the
    // length, so a text of 65536 bytes would be written as an empty string. The refusal leaves the
    // old value in place.
    if (n > MAX_STRING) return 0;
    try {
        str->emplace(value, n);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

// Field is a pointer to member fixed at compile time, so one template serves every integer field
// and the macros further down need to name only record and field. value must not be null; it is
// not tested here, and it stays untouched when 0 is returned.
template <typename Record, auto Field>
int get_run_uint(int slot, std::uint32_t* value) {
    Record* rec = run_desc_of<Record>(slot);
    if (!rec) return 0;
    *value = rec->*Field;
    return 1;
}
template <typename Record, auto Field>
int set_run_uint(int slot, std::uint32_t value) {
    Record* rec = run_desc_of<Record>(slot);
    if (!rec) return 0;
    rec->*Field = value;
    return 1;
}
template <typename Record, auto Field>
int get_run_str(int slot, char* value, std::size_t valueSize) {
    Record* rec = run_desc_of<Record>(slot);
    return rec ? copy_out(rec->*Field, value, valueSize) : 0;
}
// Returns 0 both for a missing description and for a text that copy_in refuses, so the caller
// cannot tell the two apart from the result.
template <typename Record, auto Field>
int set_run_str(int slot, const char* value) {
    Record* rec = run_desc_of<Record>(slot);
    return rec ? copy_in(&(rec->*Field), value) : 0;
}
// Value is a separate parameter because item fields are 32-bit integers in some records and
// doubles in others.
template <typename Record, auto Field, typename Value>
int get_item(int slot, int k, Value* value) {
    Record* rec = find_item<Record>(slot, k);
    if (!rec) return 0;
    *value = rec->*Field;
    return 1;
}
template <typename Record, auto Field, typename Value>
int set_item(int slot, int k, Value value) {
    Record* rec = find_item<Record>(slot, k);
    if (!rec) return 0;
    rec->*Field = value;
    return 1;
}
template <typename Record, auto Field>
int get_item_str(int slot, int k, char* value, std::size_t valueSize) {
    Record* rec = find_item<Record>(slot, k);
    return rec ? copy_out(rec->*Field, value, valueSize) : 0;
}
template <typename Record, auto Field>
int set_item_str(int slot, int k, const char* value) {
    Record* rec = find_item<Record>(slot, k);
    return rec ? copy_in(&(rec->*Field), value) : 0;
}

// ---- Creating groups ---------------------------------------------------------------------------

struct MemberSpec {
    // The when flag lets a caller list a member that only some group types need; ZUB_setIndVars
    // uses it for the arrays.
    std::uint32_t secID;
    bool when;
};

// A new group of the given type with, for k = 1..n, one member of each wanted secID; appended
// to the top group only when every member could be made.
int add_group(int slot, std::uint32_t groupType, int n, std::initializer_list<MemberSpec> perItem) {
    // n = 0 is allowed and appends an empty group; only a negative count is refused.
    if (!slot_ok(slot) || n < 0) return 0;
    ZUB_SEC_GRP* top = zub_as_group(tree(slot));
    if (!top) return 0;
    std::unique_ptr<ZUB_CORE> grp = ZUB_new(ZUB_ID_GRP, groupType);
    if (!grp) return 0;
    try {
        // The outer loop runs over item numbers, so members of one item stand next to each other.
        // For two histograms the order is header 1, data 1, header 2, data 2.
        for (int k = 1; k <= n; ++k) {
            for (const MemberSpec& spec : perItem) {
                if (!spec.when) continue;
                std::unique_ptr<ZUB_CORE> member = ZUB_new(spec.secID, static_cast<std::uint32_t>(k));
                // Leaving here destroys the unfinished group together with the members it already
                // owns, and the top group has not been changed.
                if (!member) return 0;
                ZUB_addToGroup(static_cast<ZUB_SEC_GRP*>(grp.get()), std::move(member));
            }
        }
        // The group is attached last, when it is complete. After this move grp is empty and the
        // tree owns the group.
        ZUB_addToGroup(top, std::move(grp));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

// Count of a group's members actually held (equal to num for a sound file).
std::uint32_t members_held(const ZUB_SEC_GRP* grp) {
    std::uint32_t n = 0;
    for (const ZUB_CORE* rec = grp->pMem.get(); rec; rec = rec->pNext.get()) ++n;
    return n;
}

// divisor is the number of members that make up one item. A group of 4 histograms holds 8 members,
// and 8 / 2 reports 4. Members are counted along the chain, not taken from a stored number. Both
// output pointers must be valid.
int report_group(ZUB_SEC_GRP* grp, std::uint32_t divisor, std::uint32_t* groupType, std::uint32_t* count) {
    if (!grp) return 0;
    *groupType = grp->instanceID;
    *count = members_held(grp) / divisor;
    return 1;
}

}  // namespace

// ---- Opening and closing -----------------------------------------------------------------------

int ZUB_openRead(const char* name, std::uint32_t* fileType) {
    // The slot is only picked here and filled at the end, so each early return leaves it free; the
    // local owners then close the stream and free the tree.
    const int slot = free_slot();
    if (slot < 0 || !name) return -1;
    ZUB_STREAM f = ZUB_openInput(name);
    if (!f) return -1;
    std::unique_ptr<ZUB_CORE> first = ZUB_readFile(f.get());
    if (!first) return -1;
    // fileType is optional. It receives the instanceID of the first section, the same value that
    // is_ti tests later.
    if (fileType) *fileType = first->instanceID;
    const auto i = static_cast<std::size_t>(slot);
    // ZUB_readFile has already built the tree, and the getters work on that tree alone. The stream
    // is still kept, because a set stream is what marks the slot as taken until ZUB_closeRead.
    slots().pZUB_fileGrp[i] = std::move(first);
    slots().zub_f[i] = std::move(f);
    return slot;
}

// Starts a tree with nothing but an empty top group of the given type. The usual order is this
// call, then the creators, then the setters, then ZUB_closeWrite, which is where the sections are
// written out. Setters used before the matching creator find no record and return 0.
int ZUB_openWrite(const char* name, std::uint32_t fileType) {
    const int slot = free_slot();
    if (slot < 0 || !name) return -1;
    ZUB_STREAM f = ZUB_openOutput(name);
    if (!f) return -1;
    std::unique_ptr<ZUB_CORE> top = ZUB_new(ZUB_ID_GRP, fileType);
    if (!top) return -1;
    top->size = ZUB_getSize(top.get());
    const auto i = static_cast<std::size_t>(slot);
    slots().pZUB_fileGrp[i] = std::move(top);
    slots().zub_f[i] = std::move(f);
    return slot;
}

// Only gives up the slot; changes made to the tree through setters are not written back.
int ZUB_closeRead(int slot) {
    if (!slot_ok(slot)) return 0;
    release(slot);
    return 1;
}

// The slot is released whether or not writing succeeded, so a result of 0 cannot be answered by
// calling again: the tree is gone and the slot may be reused.
int ZUB_closeWrite(int slot) {
    if (!slot_ok(slot)) return 0;
    const auto i = static_cast<std::size_t>(slot);
    int written = ZUB_writeFile(slots().zub_f[i].get(), tree(slot));
    // The stream's buffered bytes reach the file only at the close; a failed flush is a
    // failed write.
    if (std::fflush(slots().zub_f[i].get()) != 0) written = 0;
    // The stream is taken out of its owner before closing, so that the result of fclose can be
    // checked and release below finds an empty entry instead of closing the file a second time.
    if (std::fclose(slots().zub_f[i].release()) != 0) written = 0;
    release(slot);
    return written;
}

// ---- Creators ----------------------------------------------------------------------------------

int ZUB_setRunDesc(int slot, std::uint32_t) {
    // The second parameter is ignored: the kind of description follows from the file type given to
    // ZUB_openWrite. This call must come before the setters of run fields, which need the record
    // to exist.
    if (!slot_ok(slot)) return 0;
    ZUB_SEC_GRP* top = zub_as_group(tree(slot));
    if (!top) return 0;
    std::unique_ptr<ZUB_CORE> desc = ZUB_new(is_ti(slot) ? ZUB_ID_KVR_TI_RUN_DESC : ZUB_ID_GEN_RUN_DESC, 1);
    if (!desc) return 0;
    try {
        ZUB_addToGroup(top, std::move(desc));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

// Any group type is accepted, since comment_group finds the group by its contents.
int ZUB_setComments(int slot, std::uint32_t groupType, int n) {
    return add_group(slot, groupType, n, {{ZUB_ID_CMT, true}});
}

// Each histogram gets a header and a data section, which is why ZUB_getHists divides the member
// count by 2.
int ZUB_setHists(int slot, std::uint32_t groupType, int n) {
    return add_group(slot, groupType, n, {{ZUB_ID_GEN_HIST_HDR, true}, {ZUB_ID_GEN_HIST_DAT, true}});
}

// Pass ZUB_GRP_SCALERS as the group type; scaler_group looks for no other.
int ZUB_setScalers(int slot, std::uint32_t groupType, int n) {
    return add_group(slot, groupType, n, {{ZUB_ID_GEN_SCALER, true}});
}

// With type ZUB_GRP_IND_VARS_TI every variable also gets an array, so n = 3 makes 6 members; any
// other type makes 3. ZUB_getIndVars undoes this with a divisor of 2 or 1, and the two conditions
// must agree.
int ZUB_setIndVars(int slot, std::uint32_t groupType, int n) {
    return add_group(slot, groupType, n,
                     {{ZUB_ID_GEN_IND_VAR, true}, {ZUB_ID_GEN_ARRAY, groupType == ZUB_GRP_IND_VARS_TI}});
}

// ---- Counts ----------------------------------------------------------------------------------

int ZUB_getRunDesc(int slot, std::uint32_t* kind) {
    // Reports the secID of the description found, which tells the caller whether the general or
    // the TI fields can be used.
    ZUB_RUN_DESC_BASE* desc = run_desc(slot);
    if (!desc) return 0;
    *kind = desc->secID;
    return 1;
}

int ZUB_getComments(int slot, std::uint32_t* groupType, std::uint32_t* count) {
    return slot_ok(slot) ? report_group(comment_group(slot), 1, groupType, count) : 0;
}

int ZUB_getHists(int slot, std::uint32_t* groupType, std::uint32_t* count) {
    return slot_ok(slot) ? report_group(hist_group(slot), 2, groupType, count) : 0;
}

int ZUB_getScalers(int slot, std::uint32_t* groupType, std::uint32_t* count) {
    return slot_ok(slot) ? report_group(scaler_group(slot), 1, groupType, count) : 0;
}

int ZUB_getIndVars(int slot, std::uint32_t* groupType, std::uint32_t* count) {
    if (!slot_ok(slot)) return 0;
    ZUB_SEC_GRP* grp = ind_var_group(slot);
    // The null test in the condition is needed because the divisor is worked out before
    // report_group gets to reject a missing group.
    return report_group(grp, grp && grp->instanceID == ZUB_GRP_IND_VARS_TI ? 2 : 1, groupType, count);
}

// ---- Field families ------------------------------------------------------------------------------

#define ZUB_RUN_UINT(get, set, Record, field)                                                       \
    int get(int slot, std::uint32_t* value) { return get_run_uint<Record, &Record::field>(slot, value); } \
    int set(int slot, std::uint32_t value) { return set_run_uint<Record, &Record::field>(slot, value); }
// The getter inherits the cutting of copy_out, and the setter the 65535-byte limit of copy_in.
#define ZUB_RUN_STR(get, set, Record, field)                                                                \
    int get(int slot, char* value, std::size_t valueSize) {                                                 \
        return get_run_str<Record, &Record::field>(slot, value, valueSize);                                 \
    }                                                                                                       \
    int set(int slot, const char* value) { return set_run_str<Record, &Record::field>(slot, value); }
// Value is passed explicitly to the templates and has to match the type of the field, or the plain
// assignment would convert silently.
#define ZUB_ITEM(get, set, Record, field, Value)                                                           \
    int get(int slot, int k, Value* value) { return get_item<Record, &Record::field, Value>(slot, k, value); } \
    int set(int slot, int k, Value value) { return set_item<Record, &Record::field, Value>(slot, k, value); }
#define ZUB_ITEM_STR(get, set, Record, field)                                                               \
    int get(int slot, int k, char* value, std::size_t valueSize) {                                         \
        return get_item_str<Record, &Record::field>(slot, k, value, valueSize);                             \
    }                                                                                                       \
    int set(int slot, int k, const char* value) { return set_item_str<Record, &Record::field>(slot, k, value); }

using RunBase = ZUB_RUN_DESC_BASE;
using RunGen = ZUB_SEC_GEN_RUN_DESC;
using RunTi = ZUB_SEC_KVR_TI_RUN_DESC;
// Entries with RunBase work for both kinds of file. Those with RunGen or RunTi return 0 when the
// slot holds the other kind.
ZUB_RUN_UINT(ZUB_getExptNumber, ZUB_setExptNumber, RunBase, exptNumber)
ZUB_RUN_UINT(ZUB_getRunNumber, ZUB_setRunNumber, RunBase, runNumber)
ZUB_RUN_UINT(ZUB_getElapsedSec, ZUB_setElapsedSec, RunBase, elapsedSec)
ZUB_RUN_UINT(ZUB_getTimeBegin, ZUB_setTimeBegin, RunBase, timeBegin)
ZUB_RUN_UINT(ZUB_getTimeEnd, ZUB_setTimeEnd, RunBase, timeEnd)
ZUB_RUN_STR(ZUB_getTitle, ZUB_setTitle, RunBase, title)
ZUB_RUN_STR(ZUB_getLab, ZUB_setLab, RunBase, lab)
ZUB_RUN_STR(ZUB_getArea, ZUB_setArea, RunBase, area)
ZUB_RUN_STR(ZUB_getMethod, ZUB_setMethod, RunBase, method)
ZUB_RUN_STR(ZUB_getApparatus, ZUB_setApparatus, RunBase, apparatus)
ZUB_RUN_STR(ZUB_getInsert, ZUB_setInsert, RunBase, insert)
ZUB_RUN_STR(ZUB_getSample, ZUB_setSample, RunBase, sample)
ZUB_RUN_STR(ZUB_getOrient, ZUB_setOrient, RunBase, orient)
ZUB_RUN_STR(ZUB_getDas, ZUB_setDas, RunBase, das)
ZUB_RUN_STR(ZUB_getExperimenter, ZUB_setExperimenter, RunBase, experimenter)
ZUB_RUN_STR(ZUB_getTemperature, ZUB_setTemperature, RunGen, temperature)
ZUB_RUN_STR(ZUB_getField, ZUB_setField, RunGen, field)
ZUB_RUN_STR(ZUB_getSubtitle, ZUB_setSubtitle, RunTi, subtitle)
ZUB_RUN_STR(ZUB_getComment1, ZUB_setComment1, RunTi, comment1)
ZUB_RUN_STR(ZUB_getComment2, ZUB_setComment2, RunTi, comment2)
ZUB_RUN_STR(ZUB_getComment3, ZUB_setComment3, RunTi, comment3)

using Cmt = ZUB_SEC_CMT;
ZUB_ITEM(ZUB_getCommentPrev, ZUB_setCommentPrev, Cmt, prevReplyID, std::uint32_t)
ZUB_ITEM(ZUB_getCommentNext, ZUB_setCommentNext, Cmt, nextReplyID, std::uint32_t)
ZUB_ITEM(ZUB_getCommentTime, ZUB_setCommentTime, Cmt, time, std::uint32_t)
ZUB_ITEM_STR(ZUB_getCommentAuthor, ZUB_setCommentAuthor, Cmt, author)
ZUB_ITEM_STR(ZUB_getCommentTitle, ZUB_setCommentTitle, Cmt, title)
ZUB_ITEM_STR(ZUB_getCommentBody, ZUB_setCommentBody, Cmt, comment)

using Hdr = ZUB_SEC_GEN_HIST_HDR;
// These set header fields only and never touch the data section. ZUB_setHistNumBins and
// ZUB_setHistBytesPerBin must be called before ZUB_setHistData, which takes count and stored width
// from the header; changing them later does not convert a block already stored.
ZUB_ITEM(ZUB_getHistType, ZUB_setHistType, Hdr, histType, std::uint32_t)
ZUB_ITEM(ZUB_getHistNumBytes, ZUB_setHistNumBytes, Hdr, nBytes, std::uint32_t)
ZUB_ITEM(ZUB_getHistNumBins, ZUB_setHistNumBins, Hdr, nBins, std::uint32_t)
ZUB_ITEM(ZUB_getHistBytesPerBin, ZUB_setHistBytesPerBin, Hdr, bytesPerBin, std::uint32_t)
ZUB_ITEM(ZUB_getHistFsPerBin, ZUB_setHistFsPerBin, Hdr, fsPerBin, std::uint32_t)
ZUB_ITEM(ZUB_getHistT0_Ps, ZUB_setHistT0_Ps, Hdr, t0_ps, std::uint32_t)
ZUB_ITEM(ZUB_getHistT0_Bin, ZUB_setHistT0_Bin, Hdr, t0_bin, std::uint32_t)
ZUB_ITEM(ZUB_getHistGoodBin1, ZUB_setHistGoodBin1, Hdr, goodBin1, std::uint32_t)
ZUB_ITEM(ZUB_getHistGoodBin2, ZUB_setHistGoodBin2, Hdr, goodBin2, std::uint32_t)
ZUB_ITEM(ZUB_getHistBkgd1, ZUB_setHistBkgd1, Hdr, bkgd1, std::uint32_t)
ZUB_ITEM(ZUB_getHistBkgd2, ZUB_setHistBkgd2, Hdr, bkgd2, std::uint32_t)
ZUB_ITEM(ZUB_getHistNumEvents, ZUB_setHistNumEvents, Hdr, nEvents, std::uint32_t)
ZUB_ITEM_STR(ZUB_getHistTitle, ZUB_setHistTitle, Hdr, title)

using Scaler = ZUB_SEC_GEN_SCALER;
ZUB_ITEM_STR(ZUB_getScalerLabel, ZUB_setScalerLabel, Scaler, label)

int ZUB_getScalerCounts(int slot, int k, std::uint32_t* counts) {
    // counts must have room for two values. A null pointer is refused, unlike in the getters built
    // from the templates.
    Scaler* rec = find_item<Scaler>(slot, k);
    if (!rec || !counts) return 0;
    counts[0] = rec->counts[0];
    counts[1] = rec->counts[1];
    return 1;
}

int ZUB_setScalerCounts(int slot, int k, const std::uint32_t* counts) {
    Scaler* rec = find_item<Scaler>(slot, k);
    if (!rec || !counts) return 0;
    rec->counts[0] = counts[0];
    rec->counts[1] = counts[1];
    return 1;
}

using Var = ZUB_SEC_GEN_IND_VAR;
using Arr = ZUB_SEC_GEN_ARRAY;
// The statistics and texts come from the variable record, but the last three pairs, for number,
// element size and data type, belong to the array. They return 0 for a group that was made without
// arrays.
ZUB_ITEM(ZUB_getIndVarLow, ZUB_setIndVarLow, Var, low, double)
ZUB_ITEM(ZUB_getIndVarHigh, ZUB_setIndVarHigh, Var, high, double)
ZUB_ITEM(ZUB_getIndVarMean, ZUB_setIndVarMean, Var, mean, double)
ZUB_ITEM(ZUB_getIndVarStddev, ZUB_setIndVarStddev, Var, stddev, double)
ZUB_ITEM(ZUB_getIndVarSkewness, ZUB_setIndVarSkewness, Var, skewness, double)
ZUB_ITEM_STR(ZUB_getIndVarName, ZUB_setIndVarName, Var, name)
ZUB_ITEM_STR(ZUB_getIndVarDescription, ZUB_setIndVarDescription, Var, description)
ZUB_ITEM_STR(ZUB_getIndVarUnits, ZUB_setIndVarUnits, Var, units)
ZUB_ITEM(ZUB_getIndVarNumData, ZUB_setIndVarNumData, Arr, num, std::uint32_t)
ZUB_ITEM(ZUB_getIndVarElemSize, ZUB_setIndVarElemSize, Arr, elemSize, std::uint32_t)
ZUB_ITEM(ZUB_getIndVarDataType, ZUB_setIndVarDataType, Arr, type, std::uint32_t)

int ZUB_getIndVarHasTime(int slot, int k, std::uint32_t* value) {
    // Has no matching plain setter: the flag is raised by ZUB_setIndVarTimeData once times have
    // been stored.
    return get_item<Arr, &Arr::hasTime, std::uint32_t>(slot, k, value);
}

#undef ZUB_RUN_UINT
#undef ZUB_RUN_STR
#undef ZUB_ITEM
#undef ZUB_ITEM_STR

// ---- Data ------------------------------------------------------------------------------------

namespace {

// Bin width in memory for a stored width: packed bins come out as 4 bytes.
int memory_width(std::uint32_t stored) { return stored == 0 ? 4 : static_cast<int>(stored); }

// Limits stored widths to 0 through 4, where 0 means packed. The value is unsigned, so no lower
// bound is needed, and the later casts to int cannot overflow.
bool fits_int(std::uint32_t v) { return v <= 4; }

// Converts num values of `width` bytes in memory to the stored form of `stored` bytes
// (0 packed). The result replaces *block only on success.
bool store_values(std::uint32_t num, std::uint32_t stored, std::span<const std::uint8_t> values,
                  std::vector<std::uint8_t>* block, std::uint32_t* nBytes) {
    if (!fits_int(stored)) return false;
    const int width = memory_width(stored);
    std::size_t room;
    bool ok = false;
    try {
        if (stored == 0) {
            // The length of packed data depends on the values, so it is measured first to size the
            // buffer. For fixed widths it is simply num times stored.
            room = zub_packed_length(num, width, values, &ok);
            if (!ok) return false;
        } else {
            // Widening num first keeps the product from wrapping at 32 bits where size_t has 64:
            // 0x40000000 values of 4 bytes give 0x100000000, which the next test then refuses
            // because the byte count must fit a 32-bit field.
            room = std::size_t{num} * stored;
        }
        if (room > 0xFFFFFFFFu) return false;
        // Work goes into a fresh vector, so a failed conversion leaves the caller's block and byte
        // count as they were.
        std::vector<std::uint8_t> fresh(room, 0);
        const std::size_t produced = ZUB_SEC_GEN_HIST_dopack(ZUB_PACK, num, width, values, static_cast<int>(stored),
                                                             fresh, &ok);
        if (!ok) return false;
        // Trims the buffer to the bytes really produced, so that block size and *nBytes agree.
        fresh.resize(produced);
        *block = std::move(fresh);
        *nBytes = static_cast<std::uint32_t>(produced);
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        // A vector throws length_error, not bad_alloc, when the requested size is beyond its
        // maximum, so both are caught to keep exceptions inside the library.
        return false;
    }
    return true;
}

// The reverse of store_values. out is filled at memory width, so 100 packed bins take 400 bytes
// while 100 bins stored in 2 bytes take 200. On false the contents of out should not be used.
bool load_values(std::uint32_t num, std::uint32_t stored, const std::vector<std::uint8_t>& block,
                 std::span<std::uint8_t> out) {
    if (!fits_int(stored)) return false;
    bool ok = false;
    ZUB_SEC_GEN_HIST_dopack(ZUB_UNPACK, num, static_cast<int>(stored), block, memory_width(stored), out, &ok);
    return ok;
}

}  // namespace

// Hands out a pointer into the record, in stored form and without a copy. It stays valid until the
// block is replaced or the slot is closed. An empty block gives a null pointer and still returns
// 1.
int ZUB_getHistpData(int slot, int k, std::uint8_t** data) {
    ZUB_SEC_GEN_HIST_DAT* dat = find_item<ZUB_SEC_GEN_HIST_DAT>(slot, k);
    if (!dat || !data) return 0;
    *data = dat->pData.empty() ? nullptr : dat->pData.data();
    return 1;
}

// Takes over a block that is already in stored form. Nothing is converted or compared with the
// header, and the byte counts keep their values; ZUB_setHistData is the call that converts and
// updates them.
int ZUB_setHistpData(int slot, int k, std::vector<std::uint8_t> block) {
    ZUB_SEC_GEN_HIST_DAT* dat = find_item<ZUB_SEC_GEN_HIST_DAT>(slot, k);
    if (!dat) return 0;
    dat->pData = std::move(block);
    return 1;
}

// Needs both sections of the histogram: the header supplies bin count and stored width, the data
// section the bytes.
int ZUB_getHistData(int slot, int k, std::span<std::uint8_t> bins) {
    ZUB_SEC_GEN_HIST_HDR* hdr = find_item<ZUB_SEC_GEN_HIST_HDR>(slot, k);
    ZUB_SEC_GEN_HIST_DAT* dat = find_item<ZUB_SEC_GEN_HIST_DAT>(slot, k);
    if (!hdr || !dat) return 0;
    return load_values(hdr->nBins, hdr->bytesPerBin, dat->pData, bins) ? 1 : 0;
}

// Counts the bins the block really contains, whatever nBins claims in the header.
int ZUB_getHistStoredBins(int slot, int k, std::uint64_t* bins) {
    ZUB_SEC_GEN_HIST_HDR* hdr = find_item<ZUB_SEC_GEN_HIST_HDR>(slot, k);
    ZUB_SEC_GEN_HIST_DAT* dat = find_item<ZUB_SEC_GEN_HIST_DAT>(slot, k);
    if (!hdr || !dat || !bins || !fits_int(hdr->bytesPerBin)) return 0;
    const std::vector<std::uint8_t>& block = dat->pData;
    // For fixed widths an incomplete last bin is dropped: 10 bytes at 4 bytes per bin give 2.
    if (hdr->bytesPerBin != 0) {
        *bins = block.size() / hdr->bytesPerBin;
        return 1;
    }
    std::uint64_t count = 0;
    std::size_t at = 0;
    // The subtraction cannot wrap, since at only moves forward after the run is known to fit.
    // Example: 05 00 01 with 5 bytes, then 02 00 04 with 8 bytes, is 19 bytes long and counts 5 +
    // 2 = 7 bins.
    while (block.size() - at >= 3) {  // a run: 2-byte count, 1-byte size, count x size bytes
        const std::uint64_t n = block[at] | (std::uint64_t{block[at + 1]} << 8);
        const std::uint64_t size = block[at + 2];
        at += 3;
        // A run whose values are cut off ends the walk and adds nothing, not even the bins that
        // are partly there; the complete runs before it still count.
        if (n * size > block.size() - at) break;
        at += static_cast<std::size_t>(n * size);
        count += n;
    }
    *bins = count;
    return 1;
}

// A result of 1 means only that the sections were found and the width accepted. How many bins
// arrived is told by *delivered, which has to be checked before bins is used.
int ZUB_getHistFrontData(int slot, int k, std::span<std::uint8_t> bins, std::uint32_t* delivered) {
    ZUB_SEC_GEN_HIST_HDR* hdr = find_item<ZUB_SEC_GEN_HIST_HDR>(slot, k);
    ZUB_SEC_GEN_HIST_DAT* dat = find_item<ZUB_SEC_GEN_HIST_DAT>(slot, k);
    if (!hdr || !dat || !delivered || !fits_int(hdr->bytesPerBin)) return 0;
    const int stored = static_cast<int>(hdr->bytesPerBin);
    *delivered = ZUB_SEC_GEN_HIST_unpack_front(hdr->nBins, stored, dat->pData, memory_width(hdr->bytesPerBin), bins);
    return 1;
}

// bins holds values at memory width, so 4 bytes each when the header asks for packed storage.
// nBins and bytesPerBin must be set beforehand.
int ZUB_setHistData(int slot, int k, std::span<const std::uint8_t> bins) {
    ZUB_SEC_GEN_HIST_HDR* hdr = find_item<ZUB_SEC_GEN_HIST_HDR>(slot, k);
    ZUB_SEC_GEN_HIST_DAT* dat = find_item<ZUB_SEC_GEN_HIST_DAT>(slot, k);
    if (!hdr || !dat) return 0;
    std::uint32_t nBytes = 0;
    if (!store_values(hdr->nBins, hdr->bytesPerBin, bins, &dat->pData, &nBytes)) return 0;
    // The length is kept in the header and in the data section; both are updated together, and
    // only after the new block is in place.
    hdr->nBytes = nBytes;
    dat->nBytes = nBytes;
    return 1;
}

// Histograms hold no time data: these accept anything and do nothing.
int ZUB_getHistpTimeData(int, int, std::uint32_t**) { return 1; }
// The result is 1 although the span is left as the caller passed it, so success does not mean that
// times were delivered.
int ZUB_getHistTimeData(int, int, std::span<std::uint32_t>) { return 1; }
int ZUB_setHistpTimeData(int, int, std::vector<std::uint32_t>) { return 1; }
int ZUB_setHistTimeData(int, int, std::span<const std::uint32_t>) { return 1; }

int ZUB_getIndVarpData(int slot, int k, std::uint8_t** data) {
    Arr* arr = find_item<Arr>(slot, k);
    if (!arr || !data) return 0;
    *data = arr->pData.empty() ? nullptr : arr->pData.data();
    return 1;
}

int ZUB_setIndVarpData(int slot, int k, std::vector<std::uint8_t> block) {
    Arr* arr = find_item<Arr>(slot, k);
    if (!arr) return 0;
    arr->pData = std::move(block);
    return 1;
}

// Type 1 goes through the same conversion as histogram bins, with elemSize as the stored width
// from 0 to 4. Other types are copied byte for byte: 10 elements of 8 bytes need 80 bytes in both
// the block and the span, otherwise 0 is returned and nothing is copied.
int ZUB_getIndVarData(int slot, int k, std::span<std::uint8_t> values) {
    Arr* arr = find_item<Arr>(slot, k);
    if (!arr) return 0;
    if (arr->type == 1) return load_values(arr->num, arr->elemSize, arr->pData, values) ? 1 : 0;
    // Multiplied in 64 bits, because two 32-bit factors can exceed 32 bits and a wrapped product
    // would pass the size tests.
    const std::uint64_t bytes = std::uint64_t{arr->num} * arr->elemSize;
    if (bytes > arr->pData.size() || bytes > values.size()) return 0;
    // With no bytes to copy the pointers may be null, which memcpy does not allow even for length
    // 0.
    if (bytes > 0) std::memcpy(values.data(), arr->pData.data(), static_cast<std::size_t>(bytes));
    return 1;
}

// Set number, element size and data type first, since they decide how values is read. Input beyond
// num elements is ignored.
int ZUB_setIndVarData(int slot, int k, std::span<const std::uint8_t> values) {
    Arr* arr = find_item<Arr>(slot, k);
    if (!arr) return 0;
    if (arr->type == 1) return store_values(arr->num, arr->elemSize, values, &arr->pData, &arr->nBytes) ? 1 : 0;
    const std::uint64_t bytes = std::uint64_t{arr->num} * arr->elemSize;
    // The upper bound exists because nBytes is a 32-bit field.
    if (bytes > values.size() || bytes > 0xFFFFFFFFu) return 0;
    try {
        arr->pData.assign(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(bytes));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    arr->nBytes = static_cast<std::uint32_t>(bytes);
    return 1;
}

// The pointer refers to the record's own vector and holds until the times are replaced or the slot
// is closed. It does not look at hasTime.
int ZUB_getIndVarpTimeData(int slot, int k, std::uint32_t** times) {
    Arr* arr = find_item<Arr>(slot, k);
    if (!arr || !times) return 0;
    *times = arr->pTime.empty() ? nullptr : arr->pTime.data();
    return 1;
}

int ZUB_setIndVarpTimeData(int slot, int k, std::vector<std::uint32_t> block) {
    Arr* arr = find_item<Arr>(slot, k);
    if (!arr) return 0;
    arr->pTime = std::move(block);
    return 1;
}

// Requires the hasTime flag and at least num entries on both sides, then copies exactly num. A
// longer span keeps its remaining elements.
int ZUB_getIndVarTimeData(int slot, int k, std::span<std::uint32_t> times) {
    Arr* arr = find_item<Arr>(slot, k);
    if (!arr || arr->hasTime == 0 || arr->pTime.size() < arr->num || times.size() < arr->num) return 0;
    std::copy(arr->pTime.begin(), arr->pTime.begin() + arr->num, times.begin());
    return 1;
}

int ZUB_setIndVarTimeData(int slot, int k, std::span<const std::uint32_t> times) {
    Arr* arr = find_item<Arr>(slot, k);
    if (!arr || times.size() < arr->num) return 0;
    try {
        arr->pTime.assign(times.begin(), times.begin() + arr->num);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    // The flag is raised only after the copy succeeded, so a failed allocation does not announce
    // new times.
    arr->hasTime = 1;
    return 1;
}

// This and ZUB_unpack work on the caller's buffers alone and need no open slot.
std::size_t ZUB_pack(std::uint32_t num, int inBinSize, std::span<const std::uint8_t> input, int outBinSize,
                     std::span<std::uint8_t> output) {
    return ZUB_SEC_GEN_HIST_pack(num, inBinSize, input, outBinSize, output);
}

std::size_t ZUB_unpack(std::uint32_t num, int inBinSize, std::span<const std::uint8_t> input, int outBinSize,
                       std::span<std::uint8_t> output) {
    return ZUB_SEC_GEN_HIST_unpack(num, inBinSize, input, outBinSize, output);
}
