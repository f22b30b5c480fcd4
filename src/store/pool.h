// The dynamic array space: every variable's data, the variable tables, histories and work
// arrays live in one reserved region and are named by pool addresses (signed 32-bit element
// offsets from the region's origin). Every subsystem reaches pool memory through chsize and
// the typed views below; nobody keeps machine addresses.
#pragma once

#include <cstdint>

// Origin of all pool addresses; set by the first call of chsize.
inline char* pool_origin = nullptr;

// Typed views, indexed from 1: element k of an array of element size s at pool address a is
// view element a + k, that is the bytes at origin + (a + k - 1) * s. Each array is always
// used with the element size it was made with.
inline char& l1d(std::int64_t i) { return pool_origin[i - 1]; }
inline std::int16_t& i2d(std::int64_t i) { return reinterpret_cast<std::int16_t*>(pool_origin)[i - 1]; }
inline std::int32_t& i4d(std::int64_t i) { return reinterpret_cast<std::int32_t*>(pool_origin)[i - 1]; }
inline float& r4d(std::int64_t i) { return reinterpret_cast<float*>(pool_origin)[i - 1]; }
inline double& r8d(std::int64_t i) { return reinterpret_cast<double*>(pool_origin)[i - 1]; }

// Pointers to element 1 of the array at pool address a, for copying whole arrays.
inline char* l1_ptr(std::int32_t a) { return &l1d(std::int64_t{a} + 1); }
inline std::int32_t* i4_ptr(std::int32_t a) { return &i4d(std::int64_t{a} + 1); }
inline double* r8_ptr(std::int32_t a) { return &r8d(std::int64_t{a} + 1); }

// Creates (old_count 0), resizes (both > 0) or deletes (new_count 0) an array of elements of
// `type` bytes (1, 2, 4 or 8). off is the array's pool address: in for a resize or delete,
// out whenever a block is made (a resize always moves the array; grown elements and new
// arrays are undefined). old_count and type must be those the array was last made with.
// Returns 0, or 1 after reporting under "CHSIZE routine" (refused request) or
// "ORVANDA_MALLOC routine" (no memory); a refusal changes nothing.
[[nodiscard]] int chsize(std::int32_t& off, std::int64_t old_count, std::int64_t new_count, int type);

// As chsize(off, 0, count, type), except that a block the pool cannot give (no memory, no
// room) is refused without a message, for a caller that takes its memory elsewhere then.
// Requests chsize refuses still report.
[[nodiscard]] int chsize_quiet(std::int32_t& off, std::int64_t count, int type);

// As chsize for a resize (both counts > 0), except that when the pool has no block of the
// new size the array stays as it was and nothing is reported: 1 then, for a caller that
// asks for a generous size first and can do with less.
[[nodiscard]] int chsize_if_room(std::int32_t& off, std::int64_t old_count, std::int64_t new_count, int type);

// Creates an array of count zeros, as chsize(off, 0, count, type) does an array of undefined
// elements. Pages the pool has never handed out are zeros already and are left untouched:
// they cost memory and time only when first written.
[[nodiscard]] int chsize_zeros(std::int32_t& off, std::int64_t count, int type);
// The same, but a block the pool cannot give (no memory, no room) is refused without a
// message: the caller says what could not be had. Requests chsize refuses still report.
[[nodiscard]] int chsize_zeros_quiet(std::int32_t& off, std::int64_t count, int type);
// As chsize_zeros, in a block with room for room_count elements (room_count >= count; when
// so big a block cannot be had, the array gets a block of its own size). The room is zeros,
// and place_in_block can later lay the array out over it.
[[nodiscard]] int chsize_zeros_with_room(std::int32_t& off, std::int64_t count, std::int64_t room_count, int type);
// As chsize(off, 0, count, type), in a block with room for room_count elements as above; the
// elements and the room are undefined unless zeros comes back true (the block lies in pages
// never written, which read as zeros). The caller makes the room zeros before it grows into it.
[[nodiscard]] int chsize_with_room(std::int32_t& off, std::int64_t count, std::int64_t room_count, int type,
                                   bool& zeros);
// How an array's owner laid its elements out in the array's block, kept with the array by the
// pool and not read by it: lead, the distance in elements between the starts of its columns
// (0: the elements lie together); grows, the directions the owner has grown it in.
struct ArrayShape {
    std::int64_t lead = 0;
    int grows = 0;
};
// Where the array at off (of count elements of type bytes) lies in its block, in elements:
// `before` elements of room in front of its first element, from_first elements from its
// first element to the block's end; and the shape place_in_block last recorded (none for an
// array made or moved by chsize).
struct ArrayRoom {
    std::int64_t before = 0;
    std::int64_t from_first = 0;
    ArrayShape shape;
};
// False when the array is not as described.
[[nodiscard]] bool array_room(std::int32_t off, std::int64_t count, int type, ArrayRoom& room);
// Sets elements first .. first + count - 1 (counted from the array's first element; a
// negative first reaches into the room in front of it) of the array at off to zero, within
// its block; the whole pages of a long stretch are given back to the system, which hands
// them out again as zeros when next touched.
void zero_elements(std::int32_t off, std::int64_t first, std::int64_t count, int type);
// Records that the array at off (of old_count elements) now starts `shift` elements further
// on in its block (off moves with it: a negative shift reaches into the room in front), has
// new_count elements (> 0) and reaches over `span` elements from its first one (at least
// new_count: its columns may lie apart), laid out as shape says. The caller moves the
// elements; what the array gives up and what it grows into must be zeros when it is done.
// False, with nothing changed, when the array is not as described or would leave its block.
[[nodiscard]] bool place_in_block(std::int32_t& off, std::int64_t old_count, std::int64_t new_count,
                                  std::int64_t shift, std::int64_t span, const ArrayShape& shape, int type);
// Shortens the array at off from old_count to new_count elements (0 < new_count <= old_count)
// where it lies, giving the rest back. False, with nothing changed, when the pool cannot do
// that in place (the caller then copies) or the array is not as described.
[[nodiscard]] bool shrink_in_place(std::int32_t off, std::int64_t old_count, std::int64_t new_count, int type);

// A block of nbytes for elements of `type` bytes, placed where such elements can be
// addressed; returns its byte offset from the origin, 0 when there is no room.
std::int64_t orvanda_malloc(std::int64_t nbytes, int type);
// Bytes the dynamic array space could ever hold in all its arrays together (0 without a pool).
std::int64_t pool_capacity();
// Releases a block made by orvanda_malloc with the same nbytes.
void orvanda_free(std::int64_t offset, std::int64_t nbytes);
