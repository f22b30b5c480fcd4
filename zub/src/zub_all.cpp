// Generic section procedures of the zub library: the core and index entry, the plain, fixed,
// group and end-of-file sections and the comment section; sizes, list and group building, and
// the encoding and decoding of one record against a BUF. Called by the core I/O (zub.cpp)
// and by the file interface.
#include "zub.h"

#include <new>
#include <stdexcept>

ZUB_CORE::~ZUB_CORE() {
    // Moving from next->pNext empties that link before the old node is deleted, so each node dies
    // with a null pNext and its own destructor has nothing left to unlink.
    std::unique_ptr<ZUB_CORE> next = std::move(pNext);
    while (next) next = std::move(next->pNext);
}

// The cast rests on secID alone, so ZUB_ID_GRP may only stand in a record that really was created
// as a ZUB_SEC_GRP. Null gives null.
ZUB_SEC_GRP* zub_as_group(ZUB_CORE* rec) {
    return rec && rec->secID == ZUB_ID_GRP ? static_cast<ZUB_SEC_GRP*>(rec) : nullptr;
}

// ---- Core and plain sections -------------------------------------------------------------------

int ZUB_CORE_proc(ZUB_OPT op, BUF* buf, ZUB_CORE* rec) {
    switch (op) {
    case ZUB_ENCODE:
        encode_uint(buf, rec->size);
        encode_uint(buf, rec->secID);
        encode_uint(buf, rec->instanceID);
        return 1;
    case ZUB_DECODE:
        // A short buffer yields zeros and sets buf->overrun while the result is still 1, so the
        // caller has to test overrun, as ZUB_decode does.
        rec->size = decode_uint(buf);
        rec->secID = decode_uint(buf);
        rec->instanceID = decode_uint(buf);
        return 1;
    // Unlike the section procedures, which report their body only, this reports the core itself;
    // ZUB_getSize adds ZUB_CORE_SIZE on its own and does not call here.
    case ZUB_GET_SIZE:
        return static_cast<int>(ZUB_CORE_SIZE);
    case ZUB_SHOW:
        std::printf("  CORE: size=[%ld], secID=[0x%08lX], instanceID=[0x%08lX]\n", static_cast<long>(rec->size),
                    static_cast<unsigned long>(rec->secID), static_cast<unsigned long>(rec->instanceID));
        return 1;
    default:
        return 1;
    }
}

int ZUB_SEC_proc(ZUB_OPT op, BUF*, ZUB_CORE*) {
    // No body: the whole section is the 12-byte core.
    if (op == ZUB_GET_SIZE) return 0;
    if (op == ZUB_SHOW) std::printf("  ZUB_SEC: \n");
    return 1;
}

int ZUB_SEC_EOF_proc(ZUB_OPT op, BUF*, ZUB_CORE*) {
    if (op == ZUB_GET_SIZE) return 0;
    if (op == ZUB_SHOW) std::printf("  ZUB_EOF: \n");
    return 1;
}

int ZUB_SEC_FIXED_proc(ZUB_OPT op, BUF* buf, ZUB_CORE* rec) {
    auto* fixed = static_cast<ZUB_SEC_FIXED*>(rec);
    switch (op) {
    case ZUB_ENCODE:
        encode_uint(buf, fixed->fileSize);
        encode_uint(buf, fixed->formatID);
        return 1;
    case ZUB_DECODE:
        fixed->fileSize = decode_uint(buf);
        fixed->formatID = decode_uint(buf);
        return 1;
    case ZUB_GET_SIZE:
        return 8;
    case ZUB_SHOW:
        std::printf("  ZUB_SEC_FIXED: fileSize=[%ld], formatID=[0x%08lX]\n", static_cast<long>(fixed->fileSize),
                    static_cast<unsigned long>(fixed->formatID));
        return 1;
    default:
        return 1;
    }
}

// ---- Group ---------------------------------------------------------------------------------

void zub_clear_group(ZUB_SEC_GRP* grp) {
    // num and memSize keep their values. A group that is to be refilled needs both set to 0 first,
    // because addIndex takes memSize as the next offset and ZUB_GET_SIZE counts by num.
    grp->pMemIndex.clear();
    ZUB_free(std::move(grp->pMem));
    // Left set, this would point at a freed member, and the next ZUB_addToGroup would link through
    // it.
    grp->pMemLast = nullptr;
}

namespace {

void encode_group(BUF* buf, const ZUB_SEC_GRP* grp) {
    // num is written as stored, not taken from the length of pMemIndex; encode_one then fits the
    // section to the size that num implies.
    encode_uint(buf, grp->num);
    encode_uint(buf, grp->memSize);
    for (const ZUB_INDEX& entry : grp->pMemIndex) {
        encode_uint(buf, entry.offset);
        encode_uint(buf, entry.secID);
        encode_uint(buf, entry.instanceID);
    }
}

void decode_group(BUF* buf, ZUB_SEC_GRP* grp) {
    grp->num = decode_uint(buf);
    grp->memSize = decode_uint(buf);
    // The whole index must lie inside the section before anything is reserved for it.
    if (std::uint64_t{grp->num} * 12 > buf->left()) {
        // The product is formed in 64 bits because in 32 bits a num of 0x40000000 times 12 would
        // wrap to 0 and pass the test. Setting overrun makes ZUB_decode reject the section.
        buf->overrun = true;
        return;
    }
    grp->pMemIndex.resize(grp->num);
    for (ZUB_INDEX& entry : grp->pMemIndex) {
        entry.offset = decode_uint(buf);
        entry.secID = decode_uint(buf);
        entry.instanceID = decode_uint(buf);
    }
}

void show_group(const ZUB_SEC_GRP* grp) {
    std::printf("  ZUB_SEC_GRP: num=[%ld], memSize=%ld\n", static_cast<long>(grp->num),
                static_cast<long>(grp->memSize));
    for (const ZUB_INDEX& entry : grp->pMemIndex)
        std::printf("  INDEX: offset=[%ld], secID=[0x%08lX], instanceID=[0x%08lX]\n", static_cast<long>(entry.offset),
                    static_cast<unsigned long>(entry.secID), static_cast<unsigned long>(entry.instanceID));
}

}  // namespace

int ZUB_SEC_GRP_proc(ZUB_OPT op, BUF* buf, ZUB_CORE* rec) {
    auto* grp = static_cast<ZUB_SEC_GRP*>(rec);
    switch (op) {
    case ZUB_ENCODE:
        encode_group(buf, grp);
        return 1;
    case ZUB_DECODE:
        decode_group(buf, grp);
        return 1;
    case ZUB_FREE:
        zub_clear_group(grp);
        return 1;
    case ZUB_GET_SIZE:
        // 8 bytes for num and memSize plus 12 per index entry: three members give 44, or 56 with
        // the core. The members' own bytes are counted in memSize instead.
        return static_cast<int>(8 + 12 * grp->num);
    case ZUB_SHOW:
        show_group(grp);
        return 1;
    }
    return 1;
}

// ---- Comment ---------------------------------------------------------------------------------

int ZUB_SEC_CMT_proc(ZUB_OPT op, BUF* buf, ZUB_CORE* rec) {
    auto* cmt = static_cast<ZUB_SEC_CMT*>(rec);
    switch (op) {
    case ZUB_ENCODE:
        // The order here is the file order and must stay the same as in the decode branch below.
        for (std::uint32_t v : {cmt->ID, cmt->prevReplyID, cmt->nextReplyID, cmt->time}) encode_uint(buf, v);
        encode_str(buf, cmt->author);
        encode_str(buf, cmt->title);
        encode_str(buf, cmt->comment);
        return 1;
    case ZUB_DECODE:
        for (std::uint32_t* v : {&cmt->ID, &cmt->prevReplyID, &cmt->nextReplyID, &cmt->time}) *v = decode_uint(buf);
        decode_str(buf, &cmt->author);
        decode_str(buf, &cmt->title);
        decode_str(buf, &cmt->comment);
        return 1;
    case ZUB_FREE:
        cmt->author.reset();
        cmt->title.reset();
        cmt->comment.reset();
        return 1;
    case ZUB_GET_SIZE:
        // 16 covers the four integers. With author "Al", title "T" and comment "ok" the body is 16
        // + 4 + 3 + 4 = 27 bytes.
        return static_cast<int>(16 + zub_str_size(cmt->author) + zub_str_size(cmt->title) +
                                zub_str_size(cmt->comment));
    case ZUB_SHOW:
        std::printf("  ZUB_SEC_CMT: \n");
        std::printf("    prevReply:[%ld],  nextReply:[%ld]\n", static_cast<long>(cmt->prevReplyID),
                    static_cast<long>(cmt->nextReplyID));
        zub_show_time("time", cmt->time);
        zub_show_string("author", cmt->author);
        zub_show_string("title", cmt->title);
        zub_show_string("comment", cmt->comment);
        return 1;
    }
    return 1;
}

// ---- Sizes and lists -----------------------------------------------------------------------

std::uint32_t ZUB_getSize(ZUB_CORE* rec) {
    // The procedure gets a null buffer, so no ZUB_GET_SIZE branch may touch buf.
    return ZUB_CORE_SIZE + static_cast<std::uint32_t>(rec->proc(ZUB_GET_SIZE, nullptr, rec));
}

std::uint32_t ZUB_totSize(const ZUB_CORE* rec) {
    // Uses the stored size, which must be up to date; ZUB_addToGroup refreshes it just before
    // calling. A group of size 56 with memSize 200 counts as 256, nested members included.
    const std::uint32_t size = rec->size;
    if (rec->secID == ZUB_ID_GRP) return size + static_cast<const ZUB_SEC_GRP*>(rec)->memSize;
    return size;
}

void ZUB_assignCore(const ZUB_CORE* source, ZUB_CORE* target) {
    // Only the three file fields are copied; the target keeps its own proc, sizeOf and pNext.
    target->size = source->size;
    target->secID = source->secID;
    target->instanceID = source->instanceID;
}

void ZUB_add(std::unique_ptr<ZUB_CORE>* list, std::unique_ptr<ZUB_CORE> rec) {
    if (!rec) return;
    // Walking the links rather than the nodes lets an empty list need no special case: the record
    // then lands in *list itself. The walk takes time proportional to the list's length.
    std::unique_ptr<ZUB_CORE>* end = list;
    while (*end) end = &(*end)->pNext;
    *end = std::move(rec);
}

void addIndex(ZUB_SEC_GRP* grp, const ZUB_CORE* rec) {
    // The offset is memSize before this member is counted, so the call must come before memSize
    // grows: after a first member of 40 bytes at offset 0, the second gets 40.
    grp->pMemIndex.push_back(ZUB_INDEX{grp->memSize, rec->secID, rec->instanceID});
}

void ZUB_addToGroup(ZUB_SEC_GRP* grp, std::unique_ptr<ZUB_CORE> rec) {
    if (!rec) return;
    // A nested group must be complete before it is added, since members it gains later change
    // neither this memSize nor the offsets that follow. The record must also come without
    // successors, as only rec itself is indexed and counted.
    rec->size = ZUB_getSize(rec.get());
    addIndex(grp, rec.get());
    grp->num += 1;
    grp->memSize += ZUB_totSize(rec.get());
    // Kept as a raw pointer because rec is empty once it has been moved into the list.
    ZUB_CORE* added = rec.get();
    if (grp->pMemLast)
        grp->pMemLast->pNext = std::move(rec);
    else
        ZUB_add(&grp->pMem, std::move(rec));
    grp->pMemLast = added;
}

// ---- Encoding and decoding one record ------------------------------------------------------------

namespace {

// Encodes the record's own section: exactly `size` bytes, whatever its fields hold (a data
// block shorter than its declared length is padded with zeros, a longer one cut).
void encode_one(BUF* buf, ZUB_CORE* rec) {
    // Stored before the core is written, so that the size in the header matches the bytes that
    // follow.
    rec->size = ZUB_getSize(rec);
    const std::size_t start = buf->pos;
    ZUB_CORE_proc(ZUB_ENCODE, buf, rec);
    rec->proc(ZUB_ENCODE, buf, rec);
    buf->buf.resize(start + rec->size);
    buf->pos = buf->buf.size();
    buf->size = buf->pos;
}

// A list with its successors; members of groups by recursion over nesting only.
void encode_list(BUF* buf, ZUB_CORE* first) {
    for (ZUB_CORE* rec = first; rec; rec = rec->pNext.get()) {
        // A group's section goes out before its members, and these before its successor, because
        // index offsets count from the first byte after the group section.
        encode_one(buf, rec);
        if (ZUB_SEC_GRP* grp = zub_as_group(rec)) encode_list(buf, grp->pMem.get());
    }
}

}  // namespace

int ZUB_encode(BUF* buf, ZUB_CORE* rec, int option) {
    // Nothing to encode counts as success, and the buffer stays as it was.
    if (!rec) return 1;
    try {
        if (option == ZUB_ALL)
            encode_list(buf, rec);
        else
            encode_one(buf, rec);
    } catch (const std::bad_alloc&) {
        // Sections appended before the failure stay in the buffer, so its contents are of no use
        // after a 0.
        return 0;
    } catch (const std::length_error&) {
        return 0;
    }
    return 1;
}

std::unique_ptr<ZUB_CORE> ZUB_decode(BUF* buf) {
    const std::size_t start = buf->pos;
    ZUB_CORE core;
    ZUB_CORE_proc(ZUB_DECODE, buf, &core);
    // Overrun is tested first: once 12 bytes have been read, start lies within the buffer and the
    // subtraction cannot wrap.
    if (buf->overrun || core.size < ZUB_CORE_SIZE || core.size > buf->buf.size() - start) return nullptr;
    std::unique_ptr<ZUB_CORE> rec = ZUB_new(core.secID, core.instanceID);
    if (!rec) return nullptr;
    ZUB_assignCore(&core, rec.get());
    // Fields are read only from this section's bytes: a buffer holding more is cut to a copy.
    BUF copy;
    BUF* body = buf;
    try {
        // With sections of 40 and 12 bytes in one buffer, the first has size 40 against 52, so
        // bytes 0 to 39 are copied. A section that fills the buffer is read in place.
        if (start != 0 || core.size != buf->buf.size()) {
            copy.buf.assign(buf->buf.begin() + static_cast<std::ptrdiff_t>(start),
                            buf->buf.begin() + static_cast<std::ptrdiff_t>(start + core.size));
            // Skips the core, which has been read already.
            copy.pos = ZUB_CORE_SIZE;
            body = &copy;
        }
        // For a group this reads only the counts and the index; pMem stays empty, and linking the
        // members is left to the caller.
        rec->proc(ZUB_DECODE, body, rec.get());
    } catch (const std::bad_alloc&) {
        return nullptr;
    } catch (const std::length_error&) {
        return nullptr;
    }
    if (body->overrun) return nullptr;
    // Moves on by the declared size, even if the fields used less, so a following call starts at
    // the next section; after a group that is its first member.
    buf->pos = start + core.size;
    buf->size = buf->pos;
    return rec;
}
