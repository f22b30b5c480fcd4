// Core I/O of the zub library: a whole file read into a tree of section records and written
// back, the sequential group writer, search by (secID, instanceID) path in memory and in the
// stream, freeing and showing. The file interface (zub_friendly.cpp) reads and writes
// through ZUB_readFile and ZUB_writeFile.
#include "zub.h"

#include <new>
#include <stdexcept>

// Moves zub sections between a stream and linked records in which a group owns its members.
// Reading runs through one Reader, which checks each size against the bytes left and keeps what it
// got before the first bad section. Writing has two routes: ZUB_writeFile recomputes sizes and
// indexes for a finished tree, while ZUB_writeGrpStart, ZUB_writeGrpMem and ZUB_writeGrpEnd,
// called in that order, leave a gap for the group section and fill it last. ZUB_fseek later uses
// those indexes to jump straight to a member.
ZUB_STREAM ZUB_openInput(const char* name) { return ZUB_STREAM(std::fopen(name, "rb")); }

ZUB_STREAM ZUB_openOutput(const char* name) { return ZUB_STREAM(std::fopen(name, "wb")); }

void ZUB_free(std::unique_ptr<ZUB_CORE> list) {
    while (list) {
        // The rest of the list is detached before the record goes, so a long list is freed in a
        // loop and not by nested destructors that could exhaust the stack.
        std::unique_ptr<ZUB_CORE> next = std::move(list->pNext);
        list->proc(ZUB_FREE, nullptr, list.get());
        list = std::move(next);
    }
}

// ---- Reading ---------------------------------------------------------------------------------

namespace {

// Sequential reader of one stream. Once a section is unreadable (too small, larger than the
// rest of the file, a field past its end, an unknown secID, groups nested too deep) or an
// end-of-file section is met, `stopped` ends the whole tree there.
struct Reader {
    std::FILE* f;
    long end;  // file length
    // Advanced by each section's size, so end - at is the number of bytes left and bounds the next
    // section.
    long at;   // position of the next section
    bool stopped = false;
};

std::unique_ptr<ZUB_CORE> read_section(Reader* r) {
    if (r->stopped) return nullptr;
    std::uint8_t head[4];
    if (r->end - r->at < 4 || std::fread(head, 1, 4, r->f) != 4) {
        r->stopped = true;
        return nullptr;
    }
    const std::uint32_t size = bdecode_4(head);
    // The size counts the whole section, its own four bytes included. Checking it before the
    // allocation keeps a damaged value from asking for gigabytes: with 20 bytes left, a size of 24
    // ends the reading.
    if (size < ZUB_CORE_SIZE || size > static_cast<unsigned long>(r->end - r->at)) {
        r->stopped = true;
        return nullptr;
    }
    BUF buf;
    try {
        buf.buf.resize(size);
    } catch (const std::bad_alloc&) {
        r->stopped = true;
        return nullptr;
    }
    // The decoder gets the section from its first byte, so the four bytes already read go back in
    // front.
    std::copy(head, head + 4, buf.buf.begin());
    if (std::fread(buf.buf.data() + 4, 1, size - 4, r->f) != size - 4) {
        r->stopped = true;
        return nullptr;
    }
    r->at += static_cast<long>(size);
    std::unique_ptr<ZUB_CORE> rec = ZUB_decode(&buf);
    if (!rec) r->stopped = true;
    return rec;
}

// A section and, when it is a group, its members (read in file order, counted by num).
std::unique_ptr<ZUB_CORE> read_group(Reader* r, int depth) {
    std::unique_ptr<ZUB_CORE> rec = read_section(r);
    ZUB_SEC_GRP* grp = zub_as_group(rec.get());
    if (!grp) return rec;
    // The outermost group has depth 0. A group at the limit is discarded, and its ancestors keep
    // the members they already have.
    if (depth >= ZUB_MAX_GROUP_DEPTH) {
        r->stopped = true;
        return nullptr;
    }
    for (std::uint32_t i = 0; i < grp->num; ++i) {
        std::unique_ptr<ZUB_CORE> member = read_group(r, depth + 1);
        // The group is returned with the members read so far. Its num still holds the count from
        // the file until update_indexes counts again.
        if (!member) break;
        if (member->secID == ZUB_ID_EOF) {
            r->stopped = true;
            break;
        }
        // Taken before the move empties member; pMemLast only points, while pMem and the pNext
        // links own the chain.
        ZUB_CORE* added = member.get();
        if (grp->pMemLast)
            grp->pMemLast->pNext = std::move(member);
        else
            grp->pMem = std::move(member);
        grp->pMemLast = added;
    }
    return rec;
}

// An end-of-file section is returned only when it comes first; after other sections it ends the
// list and is dropped. A section that cannot be read ends the list the same way, so the caller
// gets what came before it.
std::unique_ptr<ZUB_CORE> read_all(Reader* r) {
    std::unique_ptr<ZUB_CORE> first = read_group(r, 0);
    if (!first || first->secID == ZUB_ID_EOF) return first;
    ZUB_CORE* last = first.get();
    while (true) {
        std::unique_ptr<ZUB_CORE> next = read_group(r, 0);
        if (!next || next->secID == ZUB_ID_EOF) break;
        last->pNext = std::move(next);
        last = last->pNext.get();
    }
    return first;
}

// Measures the file by seeking to its end and back, so the stream must be seekable. Reading starts
// at the current position, which need not be the start of the file.
bool start_reader(std::FILE* f, Reader* r) {
    r->f = f;
    r->at = std::ftell(f);
    if (r->at < 0 || std::fseek(f, 0, SEEK_END) != 0) return false;
    r->end = std::ftell(f);
    return r->end >= 0 && std::fseek(f, r->at, SEEK_SET) == 0;
}

}  // namespace

// Any option other than ZUB_ALL and ZUB_GRP reads a single section; for a group this leaves the
// stream at its first member.
std::unique_ptr<ZUB_CORE> ZUB_read(std::FILE* f, int option) {
    Reader r{};
    if (!start_reader(f, &r)) return nullptr;
    if (option == ZUB_ALL) return read_all(&r);
    if (option == ZUB_GRP) return read_group(&r, 0);
    return read_section(&r);
}

std::unique_ptr<ZUB_CORE> ZUB_readFile(std::FILE* f) {
    if (std::fseek(f, 0, SEEK_SET) != 0) return nullptr;
    return ZUB_read(f, ZUB_ALL);
}

// ---- Writing ---------------------------------------------------------------------------------

int ZUB_write(std::FILE* f, ZUB_CORE* rec, int option) {
    // No record, or one that encodes to nothing, counts as success; 0 means that encoding failed
    // or the write came up short.
    if (!rec) return 1;
    BUF buf;
    if (!ZUB_encode(&buf, rec, option)) return 0;
    if (buf.size == 0) return 1;
    return std::fwrite(buf.buf.data(), 1, buf.size, f) == buf.size ? 1 : 0;
}

int ZUB_writeEnd(std::FILE* f) {
    std::unique_ptr<ZUB_CORE> eof = ZUB_new(ZUB_ID_EOF, 1);
    if (!eof) return 0;
    return ZUB_write(f, eof.get(), ZUB_ONE);
}

namespace {

// Brings every group's index up to date from its members, deepest groups first.
void update_indexes(ZUB_CORE* first) {
    for (ZUB_CORE* rec = first; rec; rec = rec->pNext.get()) {
        ZUB_SEC_GRP* grp = zub_as_group(rec);
        if (!grp) {
            rec->size = ZUB_getSize(rec);
            continue;
        }
        // The members' own sizes must be final before ZUB_totSize adds them up, hence the descent
        // first.
        update_indexes(grp->pMem.get());
        grp->pMemIndex.clear();
        grp->num = 0;
        grp->memSize = 0;
        for (ZUB_CORE* member = grp->pMem.get(); member; member = member->pNext.get()) {
            // The index entry is made before memSize grows, so at that moment memSize counts only
            // the members in front: for members of 40 and 60 bytes it is 0, then 40, and 100 at
            // the end.
            addIndex(grp, member);
            grp->num += 1;
            grp->memSize += ZUB_totSize(member);
        }
        grp->size = ZUB_getSize(grp);
    }
}

}  // namespace

int ZUB_writeFile(std::FILE* f, ZUB_CORE* first) {
    if (std::fseek(f, 0, SEEK_SET) != 0) return 0;
    try {
        // Done before the first byte is written, so running out of memory here leaves the file's
        // contents untouched. With a null list only the end-of-file section is written.
        update_indexes(first);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    if (!ZUB_write(f, first, ZUB_ALL)) return 0;
    return ZUB_writeEnd(f);
}

int ZUB_writeGrpStart(std::FILE* f, ZUB_SEC_GRP* parent, ZUB_SEC_GRP* grp, std::uint32_t n) {
    grp->pParent = parent;
    grp->pos = std::ftell(f);
    grp->memSize = 0;
    zub_clear_group(grp);
    // num holds n just while the size is taken, to reserve room for the group section; it then
    // counts from 0 as members arrive. The value n must therefore match the number of members to
    // come.
    grp->num = n;
    grp->size = ZUB_getSize(grp);
    std::fseek(f, static_cast<long>(grp->size), SEEK_CUR);
    grp->num = 0;
    return 1;
}

// Call it with the stream just behind the previous member. The member is indexed and written but
// not linked into the group, so it stays the caller's.
int ZUB_writeGrpMem(std::FILE* f, ZUB_SEC_GRP* grp, ZUB_CORE* member) {
    member->size = ZUB_getSize(member);
    try {
        addIndex(grp, member);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    grp->num += 1;
    grp->memSize += ZUB_totSize(member);
    return ZUB_write(f, member, member->secID == ZUB_ID_GRP ? ZUB_GRP : ZUB_ONE);
}

int ZUB_writeGrpEnd(std::FILE* f, ZUB_SEC_GRP* grp) {
    const long here = std::ftell(f);
    if (here < 0 || std::fseek(f, grp->pos, SEEK_SET) != 0) return 0;
    const int written = ZUB_write(f, grp, ZUB_ONE);
    // The stream goes back behind the last member even when the write failed, so that what follows
    // is not written over the members.
    if (std::fseek(f, here, SEEK_SET) != 0 || !written) return 0;
    // The group enters its parent's index only now, when its total size is known. Inner groups
    // must therefore end before outer ones, and a group ended here must not be passed to
    // ZUB_writeGrpMem too, or it would be counted twice.
    if (ZUB_SEC_GRP* parent = grp->pParent) {
        try {
            addIndex(parent, grp);
        } catch (const std::bad_alloc&) {
            return 0;
        }
        parent->num += 1;
        parent->memSize += ZUB_totSize(grp);
    }
    return 1;
}

// ---- Search in memory and in the stream ------------------------------------------------------

namespace {

// The path up to its first pair with a zero secID or instanceID.
std::span<const SEEK_ENTRY> effective_path(std::span<const SEEK_ENTRY> path) {
    std::size_t n = 0;
    while (n < path.size() && path[n].secID != 0 && path[n].instanceID != 0) ++n;
    return path.first(n);
}

bool matches(const ZUB_CORE* rec, std::uint32_t secID, std::uint32_t instanceID) {
    return rec->secID == secID && rec->instanceID == instanceID;
}

}  // namespace

// Each step takes the first match in the current list and goes down into its members, without
// turning back: if that group lacks the next pair, a second group with the same IDs is not tried.
// The result still belongs to the tree.
ZUB_CORE* ZUB_search(ZUB_CORE* list, std::span<const SEEK_ENTRY> path) {
    path = effective_path(path);
    if (path.empty()) return nullptr;
    ZUB_CORE* found = nullptr;
    for (std::size_t step = 0; step < path.size(); ++step) {
        found = nullptr;
        for (ZUB_CORE* rec = list; rec; rec = rec->pNext.get()) {
            if (matches(rec, path[step].secID, path[step].instanceID)) {
                found = rec;
                break;
            }
        }
        if (!found) return nullptr;
        if (step + 1 < path.size()) {
            ZUB_SEC_GRP* grp = zub_as_group(found);
            if (!grp) return nullptr;
            list = grp->pMem.get();
        }
    }
    return found;
}

ZUB_CORE* ZUB_peekCore(std::FILE* f) {
    // One static record serves all calls, so the result holds only until the next peek; copy what
    // must last longer.
    static ZUB_CORE peeked;
    const long at = std::ftell(f);
    if (at < 0) return nullptr;
    std::uint8_t bytes[ZUB_CORE_SIZE];
    const std::size_t got = std::fread(bytes, 1, ZUB_CORE_SIZE, f);
    // The position is restored even after a short read, so a peek near the end of the file does
    // not move the stream.
    if (std::fseek(f, at, SEEK_SET) != 0 || got != ZUB_CORE_SIZE) return nullptr;
    peeked.size = bdecode_4(bytes);
    peeked.secID = bdecode_4(bytes + 4);
    peeked.instanceID = bdecode_4(bytes + 8);
    return &peeked;
}

ZUB_CORE* fseekNext(std::FILE* f, ZUB_SEC_GRP* parent, std::uint32_t secID, std::uint32_t instanceID) {
    if (parent) {
        for (const ZUB_INDEX& entry : parent->pMemIndex) {
            if (entry.secID != secID || entry.instanceID != instanceID) continue;
            // Offsets count from the group's first member, so the stream must stand there on
            // entry. The peek then confirms that the section found really has the IDs the index
            // promised.
            if (std::fseek(f, static_cast<long>(entry.offset), SEEK_CUR) != 0) return nullptr;
            ZUB_CORE* core = ZUB_peekCore(f);
            return core && matches(core, secID, instanceID) ? core : nullptr;
        }
        return nullptr;
    }
    while (true) {
        ZUB_CORE* core = ZUB_peekCore(f);
        if (!core) return nullptr;
        if (matches(core, secID, instanceID)) return core;
        // A size below a core would never move on.
        if (core->secID == ZUB_ID_EOF || core->size < ZUB_CORE_SIZE) return nullptr;
        // A step covers the section's own size, without a group's members, so the walk meets the
        // members next and can find nested sections too.
        if (std::fseek(f, static_cast<long>(core->size), SEEK_CUR) != 0) return nullptr;
    }
}

// Searches forward from the current position and returns the start of the last section on the
// path, or -1. An empty path returns the position unchanged. For a group and then a member at
// offset 40, it walks to the group, reads its index and moves 40 bytes on from the first member.
// After a failure the stream stays wherever the search ended.
long ZUB_fseek(std::FILE* f, std::span<const SEEK_ENTRY> path) {
    path = effective_path(path);
    std::unique_ptr<ZUB_CORE> parent;
    for (std::size_t step = 0; step < path.size(); ++step) {
        ZUB_CORE* core = fseekNext(f, zub_as_group(parent.get()), path[step].secID, path[step].instanceID);
        if (!core) return -1;
        if (step + 1 == path.size()) break;
        if (core->secID == ZUB_ID_GRP) {
            parent = ZUB_read(f, ZUB_ONE);  // leaves the stream at the group's first member
            if (!zub_as_group(parent.get())) return -1;
        } else if (core->secID == ZUB_ID_EOF || parent) {
            // Outside a group, a section that is not a group is stepped over, and the next pair is
            // looked for behind it.
            return -1;  // nothing follows an end-of-file section; inside a group only groups lead on
        } else if (core->size < ZUB_CORE_SIZE || std::fseek(f, static_cast<long>(core->size), SEEK_CUR) != 0) {
            return -1;
        }
    }
    return std::ftell(f);
}

long ZUB_fseekFirst(std::FILE* f) {
    if (std::fseek(f, 20, SEEK_SET) != 0) return -1;
    return std::ftell(f);
}

// ---- Showing -----------------------------------------------------------------------------------

namespace {

void show_one(ZUB_CORE* rec) {
    ZUB_CORE_proc(ZUB_SHOW, nullptr, rec);
    rec->proc(ZUB_SHOW, nullptr, rec);
    std::printf("\n");
}

// Shows a group before its members, depth first. An end-of-file section is shown and ends the list
// it stands in.
void show_list(ZUB_CORE* first) {
    for (ZUB_CORE* rec = first; rec; rec = rec->pNext.get()) {
        show_one(rec);
        if (ZUB_SEC_GRP* grp = zub_as_group(rec)) show_list(grp->pMem.get());
        if (rec->secID == ZUB_ID_EOF) break;
    }
}

}  // namespace

void ZUB_show(ZUB_CORE* rec, int option) {
    if (!rec) return;
    if (option == ZUB_ALL)
        show_list(rec);
    else
        show_one(rec);
}
