// chsize and the table of live pool arrays against which every resize and delete is
// checked, plus the two wrappers that give it memory from the region. Called by the whole
// program to create, resize and delete its arrays.
#include "store/pool.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <new>
#include <queue>
#include <string>
#include <unordered_map>
#include <vector>

#include "interp/messages.h"
#include "store/pool_region.h"

namespace {

constexpr std::string_view chsize_routine = "CHSIZE routine";
constexpr std::string_view malloc_routine = "ORVANDA_MALLOC routine";

// One live (or reusable) array: its pool address, where it and its block lie, and its size.
struct PoolEntry {
    bool live = false;
    std::int32_t address = 0;
    std::int64_t offset = 0;  // byte offset of the array's first element from the origin
    std::int64_t nbytes = 0;
    std::int32_t type = 0;
    // Bytes of the block (at least nbytes), given back with it, and where it starts (at or
    // before offset). The bytes of the block the array's elements do not hold are zeros, so
    // that the array can grow into them where it lies.
    std::int64_t room = 0;
    std::int64_t block = 0;
    ArrayShape shape;  // how the owner laid the elements out in the block
};

struct ArrayTable {
    std::vector<PoolEntry> entries;  // entry numbers are 1-based in messages
    std::priority_queue<int, std::vector<int>, std::greater<>> free_entries;  // lowest first
    std::unordered_map<std::int64_t, int> by_offset;  // byte offset of a live block -> entry
};

ArrayTable table;

// type * count in 64 bits, saturated far above anything that could be allocated.
std::int64_t byte_count(std::int64_t count, int type) {
    constexpr std::int64_t cap = std::int64_t{1} << 58;
    return count > cap / type ? cap : count * type;
}

// Set while chsize_zeros_quiet runs: a refusal for want of memory is left to the caller to tell.
bool quiet_refusal = false;

void report_no_memory(std::int64_t nbytes) {
    if (quiet_refusal) return;
    char text[64];
    std::snprintf(text, sizeof text, "NBYTES=%10lld, ADDR=%10d", static_cast<long long>(nbytes), 0);
    error_message(malloc_routine, text);
}

// The live entry whose pool address is off, preferring one of the caller's type (pool
// addresses of different element sizes can coincide); -1 when there is none.
int find_entry(std::int32_t off, int type) {
    if (off <= 0) return -1;
    int other = -1;
    for (const int t : {type, 1, 2, 4, 8}) {
        const auto it = table.by_offset.find(std::int64_t{off} * t);
        if (it == table.by_offset.end() || table.entries[static_cast<std::size_t>(it->second)].type != t) continue;
        if (t == type) return it->second;
        if (other < 0 || it->second < other) other = it->second;
    }
    return other;
}

// Checks that the array at off really has old_count elements of type bytes.
int check_existing(std::int32_t off, std::int64_t old_count, int type, int& index) {
    index = find_entry(off, type);
    if (index < 0) {
        error_message(chsize_routine, "attempt to delete an array that is not in the table");
        return 1;
    }
    const PoolEntry& e = table.entries[static_cast<std::size_t>(index)];
    char text[128];
    if (e.type != type) {
        std::snprintf(text, sizeof text, "%6dth table entry=%3d, specified type=%3d, bytes=%8lld, address=%8d",
                      index + 1, type, e.type, static_cast<long long>(e.nbytes), e.address);
        error_message(chsize_routine, text);
        return 1;
    }
    if (byte_count(old_count, type) != e.nbytes) {
        std::snprintf(text, sizeof text, "%6dth table entry=%8lld, specified size=%8lld, type=%3d, address=%8d",
                      index + 1, static_cast<long long>(byte_count(old_count, type)),
                      static_cast<long long>(e.nbytes), e.type, e.address);
        error_message(chsize_routine, text);
        return 1;
    }
    return 0;
}

// Whether the block that create made last lies in pages never written (see chsize_zeros).
bool created_untouched = false;

// A block for count elements of type bytes; 0 after the allocation-failure message.
std::int64_t new_block(std::int64_t count, int type, bool* untouched = nullptr, bool quiet = false) {
    const std::int64_t nbytes = byte_count(count, type);
    const std::int64_t offset = pool_region::allocate(nbytes, type, untouched);
    if (offset == 0 && !quiet) report_no_memory(nbytes);
    return offset;
}

// Makes an array of count elements in a block with room for room_count (>= count); when
// that larger block cannot be had, in a block of its own size.
int create(std::int32_t& off, std::int64_t count, int type, std::int64_t room_count) {
    // The table's own growth comes first, so a refusal leaves nothing half made.
    // Both grow geometrically: reserving one more each time would copy the whole table
    // for every new array.
    auto& map = table.by_offset;
    if (static_cast<double>(map.size() + 1) > static_cast<double>(map.bucket_count()) * map.max_load_factor())
        map.reserve(2 * map.size() + 64);
    int index;
    if (table.free_entries.empty()) {
        index = static_cast<int>(table.entries.size());
        table.entries.emplace_back();
    } else {
        index = table.free_entries.top();
        table.free_entries.pop();
    }
    created_untouched = false;
    std::int64_t offset = room_count > count ? new_block(room_count, type, &created_untouched, true) : 0;
    if (offset == 0) {
        room_count = count;
        offset = new_block(count, type, &created_untouched);
    }
    if (offset == 0) {
        table.free_entries.push(index);
        return 1;
    }
    PoolEntry& e = table.entries[static_cast<std::size_t>(index)];
    e = {true, static_cast<std::int32_t>(offset / type), offset, byte_count(count, type), type,
         byte_count(room_count, type), offset, {}};
    table.by_offset.emplace(offset, index);
    off = e.address;
    return 0;
}

int resize(std::int32_t& off, int index, std::int64_t old_count, std::int64_t new_count, int type,
           bool quiet = false) {
    const std::int64_t offset = new_block(new_count, type, nullptr, quiet);
    if (offset == 0) return 1;
    PoolEntry& e = table.entries[static_cast<std::size_t>(index)];
    const std::int64_t kept = byte_count(old_count < new_count ? old_count : new_count, type);
    std::memcpy(pool_origin + offset, pool_origin + e.offset, static_cast<std::size_t>(kept));
    table.by_offset.erase(e.offset);
    orvanda_free(e.block, e.room);
    e.address = static_cast<std::int32_t>(offset / type);
    e.offset = offset;
    e.nbytes = byte_count(new_count, type);
    e.room = e.nbytes;
    e.block = offset;
    e.shape = {};
    table.by_offset.emplace(offset, index);
    off = e.address;
    return 0;
}

void remove(int index) {
    PoolEntry& e = table.entries[static_cast<std::size_t>(index)];
    table.by_offset.erase(e.offset);
    orvanda_free(e.block, e.room);
    e = PoolEntry{};
    table.free_entries.push(index);
}

// room_count: the elements a new array's block makes room for (see create).
int chsize_checked(std::int32_t& off, std::int64_t old_count, std::int64_t new_count, int type,
                   std::int64_t room_count) {
    if (type != 1 && type != 2 && type != 4 && type != 8) {
        error_message(chsize_routine, "invalid TYPE");
        return 1;
    }
    if (new_count < 0) {
        error_message(chsize_routine, "NEW < 0");
        return 1;
    }
    if (old_count < 0) {
        error_message(chsize_routine, "OLD < 0");
        return 1;
    }
    int index = -1;
    if (old_count > 0 && check_existing(off, old_count, type, index) != 0) return 1;
    if (old_count == 0 && new_count == 0) {
        error_message(chsize_routine, "OLD=0 and NEW=0");
        return 1;
    }
    if (old_count == 0) return create(off, new_count, type, std::max(room_count, new_count));
    if (new_count == 0) {
        remove(index);
        return 0;
    }
    // The same size: the array stays, but as one made by chsize it has no layout recorded
    // (an owner that reshapes it must not find the columns of its old shape).
    if (old_count == new_count) {
        table.entries[static_cast<std::size_t>(index)].shape = {};
        return 0;
    }
    return resize(off, index, old_count, new_count, type);
}

int chsize_guarded(std::int32_t& off, std::int64_t old_count, std::int64_t new_count, int type,
                   std::int64_t room_count) {
    if (pool_origin == nullptr) {
        pool_origin = pool_region::base();
        if (pool_origin == nullptr) {
            report_no_memory(std::int64_t{17} * 100);
            return 1;
        }
    }
    try {
        return chsize_checked(off, old_count, new_count, type, room_count);
    } catch (const std::bad_alloc&) {
        // Only the bookkeeping can throw, before any block has moved.
        report_no_memory(byte_count(new_count, type == 0 ? 1 : type));
        return 1;
    }
}

// The live entry of the array at off when it has count elements of type bytes.
PoolEntry* entry_of(std::int32_t off, std::int64_t count, int type) {
    if (pool_origin == nullptr || count <= 0) return nullptr;
    const int index = find_entry(off, type);
    if (index < 0) return nullptr;
    PoolEntry& e = table.entries[static_cast<std::size_t>(index)];
    return e.type == type && e.nbytes == byte_count(count, type) ? &e : nullptr;
}

}  // namespace

int chsize(std::int32_t& off, std::int64_t old_count, std::int64_t new_count, int type) {
    return chsize_guarded(off, old_count, new_count, type, new_count);
}

int chsize_if_room(std::int32_t& off, std::int64_t old_count, std::int64_t new_count, int type) {
    if (pool_origin == nullptr || old_count <= 0 || new_count <= 0 || (type != 1 && type != 2 && type != 4 && type != 8))
        return chsize(off, old_count, new_count, type);  // refused there, with its message
    int index = -1;
    if (check_existing(off, old_count, type, index) != 0) return 1;
    if (old_count == new_count) return 0;
    try {
        return resize(off, index, old_count, new_count, type, true);
    } catch (const std::bad_alloc&) {
        return 1;  // only the bookkeeping can throw, before any block has moved
    }
}

int chsize_quiet(std::int32_t& off, std::int64_t count, int type) {
    quiet_refusal = true;
    const int status = chsize(off, 0, count, type);
    quiet_refusal = false;
    return status;
}

int chsize_zeros(std::int32_t& off, std::int64_t count, int type) { return chsize_zeros_with_room(off, count, count, type); }

int chsize_zeros_quiet(std::int32_t& off, std::int64_t count, int type) {
    quiet_refusal = true;
    const int status = chsize_zeros(off, count, type);
    quiet_refusal = false;
    return status;
}

int chsize_zeros_with_room(std::int32_t& off, std::int64_t count, std::int64_t room_count, int type) {
    bool zeros = false;
    if (chsize_with_room(off, count, room_count, type, zeros) != 0) return 1;
    // The room beyond the elements is zeroed too: growing into it must find zeros.
    if (const PoolEntry* e = entry_of(off, count, type); !zeros && e != nullptr) pool_region::zero(e->block, e->room);
    return 0;
}

int chsize_with_room(std::int32_t& off, std::int64_t count, std::int64_t room_count, int type, bool& zeros) {
    created_untouched = false;
    zeros = false;
    if (count <= 0) return chsize(off, 0, count, type);  // refused there, with its message
    if (chsize_guarded(off, 0, count, type, room_count) != 0) return 1;
    zeros = created_untouched;
    return 0;
}

bool array_room(std::int32_t off, std::int64_t count, int type, ArrayRoom& room) {
    const PoolEntry* e = entry_of(off, count, type);
    if (e == nullptr) return false;
    room.before = (e->offset - e->block) / type;
    room.from_first = (e->block + e->room - e->offset) / type;
    room.shape = e->shape;
    return true;
}

void zero_elements(std::int32_t off, std::int64_t first, std::int64_t count, int type) {
    if (pool_origin == nullptr || off <= 0 || std::int64_t{off} + first <= 0 || count <= 0) return;
    pool_region::zero((std::int64_t{off} + first) * type, byte_count(count, type));
}

bool place_in_block(std::int32_t& off, std::int64_t old_count, std::int64_t new_count, std::int64_t shift,
                    std::int64_t span, const ArrayShape& shape, int type) {
    PoolEntry* e = entry_of(off, old_count, type);
    if (e == nullptr || new_count <= 0 || span < new_count) return false;
    const std::int64_t first = e->offset / type + shift;  // in elements of type from the origin
    if (first < e->block / type || span > (e->block + e->room) / type - first) return false;
    if (shift != 0) {
        auto& map = table.by_offset;
        const int index = map.at(e->offset);
        map.erase(e->offset);
        e->offset = first * type;
        e->address = static_cast<std::int32_t>(first);
        map.emplace(e->offset, index);
    }
    e->nbytes = byte_count(new_count, type);
    e->shape = shape;
    off = e->address;
    return true;
}

bool shrink_in_place(std::int32_t off, std::int64_t old_count, std::int64_t new_count, int type) {
    PoolEntry* e = entry_of(off, old_count, type);
    if (e == nullptr || new_count <= 0 || new_count > old_count || e->offset != e->block) return false;
    if (!pool_region::shrink(e->block, e->room, byte_count(new_count, type))) return false;
    e->nbytes = byte_count(new_count, type);
    e->room = e->nbytes;
    e->shape = {};
    return true;
}

std::int64_t orvanda_malloc(std::int64_t nbytes, int type) { return pool_region::allocate(nbytes, type); }

std::int64_t pool_capacity() { return pool_region::capacity(); }

void orvanda_free(std::int64_t offset, std::int64_t nbytes) { pool_region::release(offset, nbytes); }
