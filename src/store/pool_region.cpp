// The allocator of the dynamic array space. One region of up to 16 GiB is reserved with
// MAP_NORESERVE; pages cost memory only once touched. Arrays of s-byte elements must end
// below s * 2^31 bytes so that their pool addresses fit 32 bits, so the region is split into
// four zones, one per element size; an array goes to its own zone and, when that is full,
// to the lower zones, which every larger element size can also reach. Big blocks start on
// 2 MiB, or where the big block before them ends, and are given to transparent huge pages,
// so that the first touch of a big array faults a few huge pages in instead of one small
// page every 4 KiB.
#include "store/pool_region.h"

#include <sys/mman.h>
#include <sys/sysinfo.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace pool_region {
namespace {

constexpr std::int64_t page = 4096;
constexpr std::int64_t granule = 16;      // every block starts and ends on 16 bytes
constexpr std::int64_t small_max = 4096;  // blocks up to this size are kept by exact size
constexpr int small_classes = static_cast<int>(small_max / granule);
constexpr std::int64_t advise_min = 64 * 1024;  // freed ranges this big go back to the system
// Freed pages stay mapped up to this many bytes, so an expression that makes and frees big
// result arrays on every evaluation does not fault every page in again each time; beyond it
// freed ranges go back to the system.
constexpr std::int64_t retain_budget = std::int64_t{512} << 20;
constexpr std::int64_t two_gib = std::int64_t{1} << 31;
constexpr std::int64_t huge_page = std::int64_t{2} << 20;
// Blocks this big are placed and advised for huge pages (a fresh small page costs as much to
// fault in as tens of kilobytes of a huge one); smaller ones would waste most of one.
constexpr std::int64_t huge_min = huge_page / 4;

std::int64_t round_up(std::int64_t n, std::int64_t step) { return (n + step - 1) / step * step; }

// One zone: a bump pointer, free lists of small sizes, and the other free blocks,
// coalesced, by address and by size (best fit).
struct Zone {
    std::int64_t begin = 0;
    std::int64_t end = 0;
    std::int64_t top = 0;
    std::int64_t peak = 0;  // the highest top ever: no block has reached beyond it
    bool top_after_big = false;  // the block that ends at the top is big, taken from the top
    std::array<std::int64_t, small_classes> small_free{};  // list heads, 0 = empty
    std::array<std::uint64_t, small_classes / 64> small_nonempty{};  // one bit a class
    std::int64_t small_free_bytes = 0;   // bytes on the small lists
    std::int64_t merge_threshold = std::int64_t{64} << 20;  // the small lists are merged at this size
    std::map<std::int64_t, std::int64_t> free_by_addr;
    std::set<std::pair<std::int64_t, std::int64_t>> free_by_size;
};

struct Region {
    char* base = nullptr;
    std::int64_t size = 0;
    std::array<Zone, 4> zones;
};

Region region;
bool reserved = false;
std::int64_t retained = 0;  // bytes of freed, still mapped ranges (an estimate: blocks coalesce)

void reserve() {
    reserved = true;
    // One huge page more than the region, so that its origin can lie on a huge-page boundary
    // and block offsets that are multiples of 2 MiB are aligned addresses.
    for (std::int64_t size = std::int64_t{16} << 30; size >= (std::int64_t{256} << 20); size /= 2) {
        void* p = mmap(nullptr, static_cast<std::size_t>(size + huge_page), PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (p == MAP_FAILED) continue;
        const auto at = reinterpret_cast<std::uintptr_t>(p);
        const auto aligned = (at + huge_page - 1) / huge_page * huge_page;
        if (aligned > at) munmap(p, aligned - at);
        const std::uintptr_t end = at + static_cast<std::uintptr_t>(size + huge_page);
        if (end > aligned + static_cast<std::uintptr_t>(size))
            munmap(reinterpret_cast<void*>(aligned + static_cast<std::uintptr_t>(size)), end - aligned - static_cast<std::uintptr_t>(size));
        region.base = reinterpret_cast<char*>(aligned);
        region.size = size;
        break;
    }
    if (region.base == nullptr) return;
    // Zone z holds elements of 2^z bytes: it ends where their addresses would pass 2^31 - 1.
    // The first page stays unused so that no array has the pool address 0.
    std::int64_t begin = page;
    for (int z = 0; z < 4; ++z) {
        const std::int64_t limit = std::min((two_gib << z) - page, region.size);
        Zone& zone = region.zones[static_cast<std::size_t>(z)];
        zone.begin = begin;
        zone.end = std::max(begin, limit);
        zone.top = begin;
        zone.peak = begin;
        begin = zone.end;
    }
}

void advise_unused(std::int64_t offset, std::int64_t size) {
    if (size < advise_min) return;
    if (retained + size <= retain_budget) {
        retained += size;
        return;
    }
    const std::int64_t first = round_up(offset, page);
    const std::int64_t last = (offset + size) / page * page;
    if (last > first) madvise(region.base + first, static_cast<std::size_t>(last - first), MADV_DONTNEED);
}

// The region reserves address space only, so it would hand out more than the machine has
// and the process would be killed when the pages are touched. Like the heap, refuse
// what memory and swap together could never hold.
bool beyond_machine(std::int64_t nbytes) {
    constexpr std::int64_t checked_from = std::int64_t{64} << 20;
    if (nbytes < checked_from) return false;
    struct sysinfo info {};
    if (sysinfo(&info) != 0) return false;
    const auto total = (static_cast<unsigned long long>(info.totalram) + info.totalswap) * info.mem_unit;
    return static_cast<unsigned long long>(nbytes) > total;
}

std::int64_t block_size(std::int64_t nbytes) {
    const std::int64_t n = std::max(nbytes, granule);
    return n <= small_max ? round_up(n, granule) : round_up(n, page);
}

std::int64_t read_link(std::int64_t offset) {
    std::int64_t next;
    std::memcpy(&next, region.base + offset, sizeof next);
    return next;
}

void write_link(std::int64_t offset, std::int64_t next) { std::memcpy(region.base + offset, &next, sizeof next); }

void remove_free(Zone& zone, std::map<std::int64_t, std::int64_t>::iterator it) {
    zone.free_by_size.erase({it->second, it->first});
    zone.free_by_addr.erase(it);
}

void insert_free(Zone& zone, std::int64_t offset, std::int64_t size) {
    zone.free_by_addr.emplace(offset, size);
    zone.free_by_size.emplace(size, offset);
}

// Best fit among the coalesced free blocks; the rest of the block stays free.
std::int64_t take_free(Zone& zone, std::int64_t size) {
    auto fit = zone.free_by_size.lower_bound({size, 0});
    if (fit == zone.free_by_size.end()) return 0;
    const auto [found, offset] = *fit;
    remove_free(zone, zone.free_by_addr.find(offset));
    if (found > size) insert_free(zone, offset + size, found - size);
    return offset;
}

// ---- small blocks: one list per size class; a class without blocks borrows from a larger one
// (the rest goes to its own class), and when the lists hold much memory their blocks are
// merged with their free neighbours into the coalesced store, so that freed small blocks
// serve any later size.

std::size_t class_of(std::int64_t size) { return static_cast<std::size_t>(size / granule - 1); }

void push_small(Zone& zone, std::int64_t offset, std::int64_t size) {
    const std::size_t c = class_of(size);
    write_link(offset, zone.small_free[c]);
    zone.small_free[c] = offset;
    zone.small_nonempty[c / 64] |= std::uint64_t{1} << (c % 64);
    zone.small_free_bytes += size;
}

std::int64_t pop_small(Zone& zone, std::size_t c) {
    const std::int64_t offset = zone.small_free[c];
    zone.small_free[c] = read_link(offset);
    if (zone.small_free[c] == 0) zone.small_nonempty[c / 64] &= ~(std::uint64_t{1} << (c % 64));
    zone.small_free_bytes -= static_cast<std::int64_t>(c + 1) * granule;
    return offset;
}

// The first class at or above c that holds a block; small_classes when none does.
std::size_t next_nonempty(const Zone& zone, std::size_t c) {
    while (c < small_classes) {
        const std::uint64_t bits = zone.small_nonempty[c / 64] >> (c % 64);
        if (bits != 0) return c + static_cast<std::size_t>(std::countr_zero(bits));
        c = (c / 64 + 1) * 64;
    }
    return small_classes;
}

std::int64_t take_small(Zone& zone, std::int64_t size) {
    const std::size_t c = next_nonempty(zone, class_of(size));
    if (c >= small_classes) return 0;
    const std::int64_t found = static_cast<std::int64_t>(c + 1) * granule;
    const std::int64_t offset = pop_small(zone, c);
    if (found > size) push_small(zone, offset + size, found - size);
    return offset;
}

void release_large(Zone& zone, std::int64_t offset, std::int64_t size);

// Every block of the small lists goes back, merged with its free neighbours, into the
// coalesced store. Run when the lists hold merge_threshold bytes again; each merge empties
// them, so its cost spreads over the frees that filled them.
void merge_small_lists(Zone& zone) {
    std::vector<std::pair<std::int64_t, std::int64_t>> blocks;
    for (std::size_t c = 0; c < small_classes; ++c) {
        const std::int64_t size = static_cast<std::int64_t>(c + 1) * granule;
        for (std::int64_t at = zone.small_free[c]; at != 0; at = read_link(at)) blocks.emplace_back(at, size);
        zone.small_free[c] = 0;
    }
    zone.small_nonempty = {};
    zone.small_free_bytes = 0;
    std::sort(blocks.begin(), blocks.end());
    for (std::size_t i = 0; i < blocks.size();) {
        const std::int64_t start = blocks[i].first;
        std::int64_t end = start + blocks[i].second;
        for (++i; i < blocks.size() && blocks[i].first == end; ++i) end += blocks[i].second;
        release_large(zone, start, end - start);
    }
}

void coalesce_free(Zone& zone, std::int64_t offset, std::int64_t size);

// A big block from the top starts on a huge page; the pages skipped join the free store.
// After another big block it starts where that one ends: the huge page they share is given
// to huge pages and holds nothing else, so big arrays made one after another fill huge pages
// instead of each clearing one of its own. untouched: the block starts at or above the
// zone's peak.
std::int64_t take_top(Zone& zone, std::int64_t size, bool& untouched) {
    const bool big = size >= huge_min;
    const std::int64_t start = big && !zone.top_after_big ? round_up(zone.top, huge_page) : zone.top;
    if (start > zone.end || zone.end - start < size) return 0;
    const std::int64_t skipped = start - zone.top;
    const std::int64_t gap = zone.top;
    zone.top = start + size;
    zone.top_after_big = big;
    untouched = start >= zone.peak;
    zone.peak = std::max(zone.peak, zone.top);
    if (skipped > 0) coalesce_free(zone, gap, skipped);
    return start;
}

std::int64_t allocate_in(Zone& zone, std::int64_t size, bool& untouched) {
    untouched = false;
    if (size <= small_max) {
        if (const std::int64_t offset = take_small(zone, size); offset != 0) return offset;
        if (const std::int64_t offset = take_free(zone, size); offset != 0) return offset;
    } else if (const std::int64_t offset = take_free(zone, size); offset != 0) {
        return offset;
    }
    return take_top(zone, size, untouched);
}

// Every huge page a big block reaches into may be backed by a huge page, the partial ones at
// its ends too: a fault there costs one huge page instead of hundreds of small ones, and what
// it holds beyond the block is the neighbours' or free. Advice only: a kernel without huge
// pages ignores it.
void advise_huge(std::int64_t offset, std::int64_t size) {
    if (size < huge_min) return;
    const std::int64_t first = offset / huge_page * huge_page;
    const std::int64_t last = std::min(round_up(offset + size, huge_page), region.size);
#ifdef MADV_HUGEPAGE
    if (last > first) (void)madvise(region.base + first, static_cast<std::size_t>(last - first), MADV_HUGEPAGE);
#endif
}

void release_in(Zone& zone, std::int64_t offset, std::int64_t size) {
    if (size <= small_max) {
        push_small(zone, offset, size);
        if (zone.small_free_bytes >= zone.merge_threshold) merge_small_lists(zone);
        return;
    }
    release_large(zone, offset, size);
}

// A freed block joins its free neighbours in the coalesced store; one that reaches the top
// lowers the top.
void release_large(Zone& zone, std::int64_t offset, std::int64_t size) {
    if (size >= advise_min) advise_unused(offset, size);
    coalesce_free(zone, offset, size);
}

void coalesce_free(Zone& zone, std::int64_t offset, std::int64_t size) {
    auto next = zone.free_by_addr.lower_bound(offset);
    if (next != zone.free_by_addr.end() && next->first == offset + size) {
        size += next->second;
        auto after = std::next(next);
        remove_free(zone, next);
        next = after;
    }
    if (next != zone.free_by_addr.begin()) {
        auto prev = std::prev(next);
        if (prev->first + prev->second == offset) {
            offset = prev->first;
            size += prev->second;
            remove_free(zone, prev);
        }
    }
    if (offset + size == zone.top) {
        zone.top = offset;
        zone.top_after_big = false;
        return;
    }
    insert_free(zone, offset, size);
}

}  // namespace

char* base() {
    if (!reserved) reserve();
    return region.base;
}

std::int64_t allocate(std::int64_t nbytes, int type, bool* untouched) {
    if (base() == nullptr || nbytes <= 0 || nbytes > region.size || beyond_machine(nbytes)) return 0;
    const std::int64_t size = block_size(nbytes);
    if (size >= advise_min) retained = std::max<std::int64_t>(0, retained - size);
    const int own = type >= 8 ? 3 : type >= 4 ? 2 : type >= 2 ? 1 : 0;
    for (int z = own; z >= 0; --z) {
        bool fresh = false;
        if (const std::int64_t offset = allocate_in(region.zones[static_cast<std::size_t>(z)], size, fresh); offset != 0) {
            if (untouched != nullptr) *untouched = fresh;
            advise_huge(offset, size);
            return offset;
        }
    }
    return 0;
}

void zero(std::int64_t offset, std::int64_t nbytes) {
    if (region.base == nullptr || offset <= 0 || nbytes <= 0) return;
    char* const at = region.base + offset;
    const std::int64_t first = round_up(offset, page);
    const std::int64_t last = (offset + nbytes) / page * page;
    if (last - first < advise_min || madvise(region.base + first, static_cast<std::size_t>(last - first), MADV_DONTNEED) != 0) {
        std::memset(at, 0, static_cast<std::size_t>(nbytes));
        return;
    }
    std::memset(at, 0, static_cast<std::size_t>(first - offset));
    std::memset(region.base + last, 0, static_cast<std::size_t>(offset + nbytes - last));
}

void release(std::int64_t offset, std::int64_t nbytes) {
    if (region.base == nullptr || offset <= 0) return;
    for (Zone& zone : region.zones) {
        if (offset >= zone.begin && offset < zone.end) {
            release_in(zone, offset, block_size(nbytes));
            return;
        }
    }
}

std::int64_t capacity() {
    if (base() == nullptr) return 0;
    struct sysinfo info {};
    if (sysinfo(&info) != 0) return region.size;
    const auto total = (static_cast<unsigned long long>(info.totalram) + info.totalswap) * info.mem_unit;
    return total < static_cast<unsigned long long>(region.size) ? static_cast<std::int64_t>(total) : region.size;
}

bool shrink(std::int64_t offset, std::int64_t old_nbytes, std::int64_t new_nbytes) {
    if (region.base == nullptr || offset <= 0 || new_nbytes <= 0 || new_nbytes > old_nbytes) return false;
    const std::int64_t kept = block_size(new_nbytes);
    const std::int64_t rest = block_size(old_nbytes) - kept;
    if (rest == 0) return true;
    // The rest must be a block of its own size class (a whole number of pages beyond small_max).
    if (block_size(rest) != rest) return false;
    release(offset + kept, rest);
    return true;
}

}  // namespace pool_region
