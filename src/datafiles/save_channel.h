// The two directions of the save file behind one set of field codecs: a record is built or
// taken apart item by item by the same code, so writer and reader cannot drift apart.
// RecordOut/SaveOut write, RecordIn/SaveIn read and check. Used by the save file layouts.
#pragma once

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "platform/fixed_text.h"
#include "platform/interrupt.h"
#include "platform/record_file.h"
#include "store/pool.h"

// Pool arrays made for a staging copy of the state (save_state.h): released together, also
// when the copy goes, unless the state takes them over (keep).
class PoolArrays {
public:
    PoolArrays() = default;
    PoolArrays(const PoolArrays&) = delete;
    PoolArrays& operator=(const PoolArrays&) = delete;
    ~PoolArrays() { release_all(); }
    // address gets a new array of count elements of type bytes (0 when count is 0). False
    // after a refusal.
    bool make(std::int32_t& address, std::int64_t count, int type) {
        if (count <= 0) {
            address = 0;
            return true;
        }
        if (count > INT32_MAX || chsize(address, 0, count, type) != 0) return false;
        made_.push_back({address, count, type});
        return true;
    }
    void release_all() {
        for (Made& m : made_) (void)chsize(m.address, m.count, 0, m.type);
        made_.clear();
    }
    void keep() { made_.clear(); }

private:
    struct Made {
        std::int32_t address;
        std::int64_t count;
        int type;
    };
    std::vector<Made> made_;
};

// Builds one record.
class RecordOut {
public:
    static constexpr bool reading = false;
    std::vector<std::byte> bytes;

    template <class T>
    void item(T& v) { recio::append_value(bytes, v); }
    void flag1(bool& b) { append_int<std::uint8_t>(b ? 1 : 0); }
    void flag4(bool& b) { append_int<std::int32_t>(b ? 1 : 0); }
    void address(std::int32_t&) { append_int<std::int32_t>(0); }  // pool addresses mean nothing in a file
    template <class T>
    void constant(T value) { recio::append_value(bytes, value); }
    // The whole width.
    template <std::size_t N>
    void text(FixedText<N>& t) { chars(t.data(), N); }
    // The first n characters (n clamped to the width).
    template <std::size_t N>
    void text(FixedText<N>& t, std::int64_t n) { chars(t.data(), static_cast<std::size_t>(std::clamp<std::int64_t>(n, 0, N))); }
    // The first `width` characters of t, as a text of that width.
    template <std::size_t N>
    void text_cut(FixedText<N>& t, std::size_t width) { chars(t.data(), std::min(width, N)); }
    void text(std::string& s, std::int64_t) { chars(s.data(), s.size()); }
    template <class T>
    void array(std::vector<T>& v, std::int64_t) {
        const std::size_t at = bytes.size();
        bytes.resize(at + v.size() * sizeof(T));
        if (!v.empty()) std::memcpy(bytes.data() + at, v.data(), v.size() * sizeof(T));
    }
    // Reading side only: true when n more bytes are there.
    bool need(std::int64_t) { return true; }
    bool at_end() const { return false; }

private:
    template <class T>
    void append_int(T v) { recio::append_value(bytes, v); }
    void chars(const char* p, std::size_t n) {
        const std::size_t at = bytes.size();
        bytes.resize(at + n);
        if (n > 0) std::memcpy(bytes.data() + at, p, n);
    }
};

// Takes one record apart; a record shorter than its items marks itself short and leaves
// the rest of the targets as they were. Bytes past the items are ignored.
class RecordIn {
public:
    static constexpr bool reading = true;
    bool short_record = false;

    explicit RecordIn(std::span<const std::byte> record) : rec_(record) {}

    template <class T>
    void item(T& v) { if (!short_record && !recio::take_value(rec_, at_, v)) short_record = true; }
    void flag1(bool& b) {
        std::uint8_t v = 0;
        item(v);
        if (!short_record) b = v != 0;
    }
    void flag4(bool& b) {
        std::int32_t v = 0;
        item(v);
        if (!short_record) b = v != 0;
    }
    void address(std::int32_t&) { skip(4); }
    template <class T>
    void constant(T) { skip(sizeof(T)); }
    template <std::size_t N>
    void text(FixedText<N>& t) { text(t, static_cast<std::int64_t>(N)); }
    // n characters into the start of t, the rest blank.
    template <std::size_t N>
    void text(FixedText<N>& t, std::int64_t n) {
        if (n < 0 || n > static_cast<std::int64_t>(N) || !need(n)) {
            short_record = true;
            return;
        }
        t.assign(std::string_view(reinterpret_cast<const char*>(rec_.data()) + at_, static_cast<std::size_t>(n)));
        at_ += static_cast<std::size_t>(n);
    }
    // A text of `width` characters into t (cut, or blank-padded).
    template <std::size_t N>
    void text_cut(FixedText<N>& t, std::size_t width) {
        if (!need(static_cast<std::int64_t>(width))) return;
        t.assign(std::string_view(reinterpret_cast<const char*>(rec_.data()) + at_, std::min(width, N)));
        at_ += width;
    }
    void text(std::string& s, std::int64_t n) {
        if (!need(n)) return;
        s.assign(reinterpret_cast<const char*>(rec_.data()) + at_, static_cast<std::size_t>(n));
        at_ += static_cast<std::size_t>(n);
    }
    template <class T>
    void array(std::vector<T>& v, std::int64_t n) {
        if (n < 0 || n > std::int64_t{INT32_MAX} || !need(n * static_cast<std::int64_t>(sizeof(T)))) {
            short_record = true;
            return;
        }
        v.resize(static_cast<std::size_t>(n));
        if (n > 0) std::memcpy(v.data(), rec_.data() + at_, v.size() * sizeof(T));
        at_ += v.size() * sizeof(T);
    }
    bool need(std::int64_t n) {
        if (short_record || n < 0 || static_cast<std::uint64_t>(n) > rec_.size() - at_) short_record = true;
        return !short_record;
    }
    bool at_end() const { return at_ >= rec_.size(); }

private:
    void skip(std::size_t n) {
        if (need(static_cast<std::int64_t>(n))) at_ += n;
    }
    std::span<const std::byte> rec_;
    std::size_t at_ = 0;
};

// Writes records on a unit; after the first failure nothing more is written. The interrupt
// key stops the writing between records and between the pieces of a long one: a failure
// with the key pressed.
class SaveOut {
public:
    static constexpr bool reading = false;
    explicit SaveOut(int unit) : unit_(unit) {}
    template <class Codec>
    void record(Codec&& codec) {
        if (!go_on()) return;
        RecordOut r;
        codec(r);
        if (recio::write_unformatted(unit_, r.bytes) != 0) failed_ = true;
    }
    // One record of the count 8-byte reals of the pool array at address, written from where
    // they lie (the staging vector is the reader's).
    void data_record(std::vector<double>&, std::int32_t& address, std::int64_t count) {
        if (!go_on()) return;
        const auto items = count > 0 ? std::span<const double>(r8_ptr(address), static_cast<std::size_t>(count))
                                     : std::span<const double>();
        if (recio::write_unformatted(unit_, std::as_bytes(items)) != 0) failed_ = true;
    }
    void group(int) {}
    bool check(bool) { return !failed_; }
    bool ok() const { return !failed_; }

private:
    bool go_on() {
        if (!failed_ && interrupt_pending()) failed_ = true;
        return !failed_;
    }
    int unit_;
    bool failed_ = false;
};

// Reads records from a unit, counting groups for the report; the first failure (end of the
// file, a read error, a short record, a failed check or the interrupt key, read between
// records and between the pieces of a long one) stops everything after it.
class SaveIn {
public:
    static constexpr bool reading = true;
    enum class Failure { none, end_of_file, error, interrupted };
    // Big data records are read into pool arrays made in arrays.
    SaveIn(int unit, PoolArrays& arrays) : unit_(unit), arrays_(arrays) {}
    template <class Codec>
    void record(Codec&& codec) {
        if (!go_on()) return;
        const recio::Read status = recio::read_unformatted(unit_, buffer_);
        if (status == recio::Read::EndOfFile) {
            failure = Failure::end_of_file;
            return;
        }
        if (status != recio::Read::Ok) {
            failed_read();
            return;
        }
        RecordIn r(buffer_);
        codec(r);
        if (r.short_record) failure = Failure::error;
    }
    // One record of count 8-byte reals. When the record's frame is known sound and holds
    // them, they go straight into a new pool array, whose address is set (no copy, no memory
    // beside the array); otherwise the record is read into v as any other (a record shorter
    // than its items is an error) and address is 0.
    void data_record(std::vector<double>& v, std::int32_t& address, std::int64_t count) {
        address = 0;
        if (!go_on()) return;
        constexpr std::int64_t most = INT32_MAX / 8;
        std::int32_t made = 0;
        if (count <= 0 || count > most || recio::sound_record_length(unit_) < count * 8 || !arrays_.make(made, count, 8)) {
            record([&](auto& io) { io.array(v, count); });
            return;
        }
        const std::span<double> items(r8_ptr(made), static_cast<std::size_t>(count));
        if (recio::read_unformatted_head(unit_, std::as_writable_bytes(items)) != recio::Read::Ok) {
            failed_read();
            return;
        }
        address = made;
    }
    void group(int n) { if (failure == Failure::none) group_number = n; }
    // A value read that the state cannot take fails like a short record.
    bool check(bool condition) {
        if (!condition && failure == Failure::none) failure = Failure::error;
        return failure == Failure::none;
    }
    bool ok() const { return failure == Failure::none; }

    Failure failure = Failure::none;
    int group_number = 1;

private:
    bool go_on() {
        if (failure == Failure::none && interrupt_pending()) failure = Failure::interrupted;
        return failure == Failure::none;
    }
    void failed_read() { failure = interrupt_pending() ? Failure::interrupted : Failure::error; }
    int unit_;
    PoolArrays& arrays_;
    std::vector<std::byte> buffer_;
};
