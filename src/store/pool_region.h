// The reserved address range behind the dynamic array space and the allocator that hands
// out its blocks. Only pool.cpp calls it, through orvanda_malloc and orvanda_free.
#pragma once

#include <cstdint>

namespace pool_region {

// The region's first byte (the origin of pool addresses), reserving it on the first call;
// nullptr when no region could be reserved.
char* base();
// A block of at least nbytes for elements of `type` bytes, at a byte offset from which such
// elements stay within 32-bit pool addresses; 0 when there is no room. untouched, when
// given, tells whether the block lies beyond every block ever handed out: pages nobody has
// written since the region was reserved, which read as zeros.
std::int64_t allocate(std::int64_t nbytes, int type, bool* untouched = nullptr);
// Sets the nbytes at offset to zero. The whole pages among them are given back to the
// system, which hands them out again as zeros when next touched: a big block of zeros that
// is then only read, or not at all, costs no page faults and no copies.
void zero(std::int64_t offset, std::int64_t nbytes);
// Returns a block made by allocate with the same nbytes.
void release(std::int64_t offset, std::int64_t nbytes);
// Gives back the end of a block made by allocate with old_nbytes, so that it becomes a block
// of new_nbytes (0 < new_nbytes <= old_nbytes) at the same offset. False, with nothing
// changed, when the rest cannot be given back on its own.
[[nodiscard]] bool shrink(std::int64_t offset, std::int64_t old_nbytes, std::int64_t new_nbytes);

// Bytes that all blocks together could ever have: the region's size, or less when memory
// and swap together are smaller; 0 when no region could be reserved.
std::int64_t capacity();

}  // namespace pool_region
