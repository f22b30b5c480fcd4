// BUFFER: the length of the dynamic recall ring, and copies of the three recall stores
// (dynamic ring, static set, keypad texts) to and from plain text files, one entry a line.
// The bare command is shown by the dispatcher (buffer_command); everything else is tt_buff.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "core/sysutil.h"
#include "interp/commands_dispatcher.h"
#include "interp/commands_support.h"
#include "interp/messages.h"
#include "interp/numconv.h"
#include "interp/parsed_line.h"
#include "interp/qualifier_registry.h"
#include "interp/recall_buffers.h"
#include "platform/int_conv.h"
#include "platform/recio.h"

using namespace dispcmd;

namespace {

// Changes the dynamic ring's length or copies one recall store to or from a file. The qualifiers
// are first gathered into a request, which then goes to the length setter when neither reading nor
// writing was asked for, and to the copier otherwise. The stores themselves are the shared
// tt_buffer, which the read and write helpers access directly. Messages report problems as they
// occur, and the echo line is recorded only when the command succeeds.
constexpr std::string_view routine = "BUFFER";

// The order must match the first three entries of buffer_qualifiers, because a matched index is
// cast straight to Store.
enum class Store { Dynamic, Static, Keypad };

// At most one of read and write is true, since each qualifier that touches them sets both. With
// neither set, the request is for a new ring length.
struct BufferRequest {
    Store store = Store::Dynamic;
    bool read = false;
    bool write = false;
    std::string echo = "BUFFER";
};

constexpr std::array<std::string_view, 5> buffer_qualifiers{"DYNAMIC", "STATIC", "KEYPAD", "WRITE", "READ"};
const QualifierRegistration buffer_qualifiers_registered{"BUFFER", buffer_qualifiers};

// Later qualifiers win, and a negated WRITE means READ and the reverse. Unknown qualifiers are
// left out of the echo, while a negated store name is warned about, changes nothing and is still
// echoed.
void read_qualifiers(BufferRequest& req) {
    for (int j = 0; j < qualifier_count(0); ++j) {
        const QualifierWord q = qualifier_word(0, j);
        const int k = match_keyword(q.bare, buffer_qualifiers);
        if (k < 0) {
            warning_message(routine, ("unknown qualifier: " + q.typed).substr(0, 79));
            continue;
        }
        if (k <= 2) {
            static constexpr std::string_view names[] = {"DYNAMIC", "STATIC", "KEYPAD"};
            if (q.negated) {
                warning_message(routine, "negation of " + std::string(names[k]) + " qualifier is ambiguous");
            } else {
                req.store = static_cast<Store>(k);
            }
        } else if (k == 3) {
            req.write = !q.negated;
            req.read = q.negated;
        } else {
            req.read = !q.negated;
            req.write = q.negated;
        }
        req.echo += "\\" + q.typed;
    }
}

int set_ring_length(BufferRequest& req) {
    if (req.store != Store::Dynamic) {
        error_message(routine, "only the dynamic buffer length can be adjusted");
        return 1;
    }
    double value = 0.0;
    if (fetch_scalar(1, routine, "dynamic buffer length", value) != 0) return 1;
    // Truncated toward zero; NaN and huge values are refused as too large or too small.
    const double whole = std::trunc(value);
    if (whole < 0.0) {
        error_message(routine, "dynamic buffer length < 0");
        return 1;
    }
    // A value such as -0.5 truncates to minus zero, which is not below zero and so is reported
    // here as a length of 0.
    if (whole == 0.0) {
        error_message(routine, "dynamic buffer length = 0");
        return 1;
    }
    // Written as a negated <= because NaN fails every comparison: it passes both tests above and
    // is refused here, before the conversion to int.
    if (!(whole <= recall_ring_max)) {
        error_message(routine, "dynamic buffer length > 35");
        return 1;
    }
    tt_len_buff.lbuf = saturated_int(whole);
    record_echo_line(req.echo + " " + typed_field(1));
    return 0;
}

// Here last is the 1-based slot of the newest entry and returns to 1 after recall_slots. The count
// nbuff stops growing at recall_ring_max, after which each new entry pushes the oldest out of the
// counted range.
void put_ring_entry(std::string_view text) {
    TtBuffer& b = tt_buffer;
    b.last = b.last + 1 > recall_slots ? 1 : b.last + 1;
    const auto slot = static_cast<std::size_t>(b.last - 1);
    b.buffer[slot] = text;
    b.lenbuf[slot] = static_cast<std::int32_t>(std::min<std::size_t>(text.size(), recall_text_width));
    b.nbuff = std::min(b.nbuff + 1, recall_ring_max);
}

int keypad_slot(char key) {
    for (int k = 0; k < keypad_keys; ++k)
        if (keypad_key_chars[static_cast<std::size_t>(k)] == key) return k;
    return -1;
}

// Reads the file into the chosen store, entry by entry. 0, or 1 after a read error.
int read_store(int unit, const std::string& name, Store store) {
    int static_slot = 0;
    for (;;) {
        std::string line;
        const recio::Read r = recio::read_record(unit, line, recall_text_width);
        if (r == recio::Read::EndOfFile) return 0;
        if (r == recio::Read::Error) {
            error_message(routine, "reading file: " + name);
            put_formsg();
            return 1;
        }
        line.resize(static_cast<std::size_t>(lensig(line)));
        // Blank lines are skipped before the store is considered, so they use up no static slot
        // and are not taken as a keypad key.
        if (line.empty()) continue;
        switch (store) {
            case Store::Dynamic: put_ring_entry(line); break;
            case Store::Static: {
                const auto slot = static_cast<std::size_t>(static_slot++);
                tt_buffer.buffers[slot] = line;
                tt_buffer.lenbufs[slot] = static_cast<std::int32_t>(line.size());
                // Stops once the last slot is filled, which keeps the index in range; further
                // lines in the file are not read. A shorter file leaves the remaining slots as
                // they were.
                if (static_slot == recall_slots) return 0;
                break;
            }
            case Store::Keypad: {
                const int k = keypad_slot(line[0]);
                if (k < 0) {
                    // The command still succeeds: the entries read so far stay.
                    error_message(routine, std::string("invalid keypad key: ") + line[0]);
                    return 0;
                }
                // The text starts in column 3; a line of one or two characters gives none.
                const std::string text = line.size() > 2 ? line.substr(2) : std::string();
                tt_buffer.bufferk[static_cast<std::size_t>(k)] = text;
                tt_buffer.lenbufk[static_cast<std::size_t>(k)] = static_cast<std::int32_t>(text.size());
                break;
            }
        }
    }
}

int write_line(int unit, std::string_view text) {
    return recio::write_record(unit, text.substr(0, static_cast<std::size_t>(lensig(text))));
}

// The stored length is clamped first, as a negative one would turn into a huge size and return the
// whole field.
std::string_view entry(const FixedText<recall_text_width>& text, std::int32_t length) {
    return text.view().substr(0, static_cast<std::size_t>(std::clamp(length, 0, recall_text_width)));
}

// Keeps writing after a failed line; the statuses are combined, so one failure makes the result
// nonzero.
int write_store(int unit, Store store) {
    const TtBuffer& b = tt_buffer;
    int status = 0;
    switch (store) {
        case Store::Dynamic:
            for (int i = b.nbuff; i >= 1; --i) {
                // Goes from the oldest entry to the newest, so reading the file back through
                // put_ring_entry restores the order. With last = 2 and nbuff = 4 the slots come
                // out as -1, 0, 1, 2, and the first two wrap to recall_slots - 1 and recall_slots.
                int slot = b.last - i + 1;
                if (slot <= 0) slot += recall_slots;
                const auto s = static_cast<std::size_t>(slot - 1);
                status |= write_line(unit, entry(b.buffer[s], b.lenbuf[s]));
            }
            break;
        case Store::Static:
            for (int slot = recall_slots; slot >= 1; --slot) {
                const auto s = static_cast<std::size_t>(slot - 1);
                if (b.lenbufs[s] > 0) status |= write_line(unit, entry(b.buffers[s], b.lenbufs[s]));
            }
            break;
        case Store::Keypad:
            for (int k = keypad_keys; k >= 1; --k) {
                const auto s = static_cast<std::size_t>(k - 1);
                if (b.lenbufk[s] <= 0) continue;
                // Key, one blank, then the text: the layout read_store expects, with the text
                // starting in column 3.
                status |= write_line(unit, std::string(1, keypad_key_chars[s]) + " " +
                                               std::string(entry(b.bufferk[s], b.lenbufk[s])));
            }
            break;
    }
    return status;
}

int copy_store(BufferRequest& req) {
    if (field_type(1) != field_text) {
        error_message(routine, "expecting filename");
        return 1;
    }
    req.echo += " " + typed_field(1);
    std::string name;
    if (fetch_text(1, name) != 0) return 1;
    const int unit = recio::find_unit();
    if (unit < 0) {
        error_message(routine, "no free file unit for " + name);
        return 1;
    }
    const recio::Status status = req.read ? recio::Status::Input : recio::Status::New;
    if (recio::open_unit(unit, name, status, recio::Form::Formatted) != 0) {
        error_message(routine, "opening file: " + name);
        put_formsg();
        return 1;
    }
    int result = 0;
    if (req.read) {
        result = read_store(unit, name, req.store);
    } else if (write_store(unit, req.store) != 0) {
        error_message(routine, "writing file: " + name);
        put_formsg();
        result = 1;
    }
    // Reached after success and failure alike, because errors during the copy are kept in result
    // instead of returning early; otherwise the unit would stay open.
    recio::close_unit(unit);
    if (result == 0) record_echo_line(req.echo);
    return result;
}

}  // namespace

// Only a command with neither fields nor qualifiers shows the length.
int buffer_command(std::string& line) {
    if (parseinputline.nfld <= 1 && qualifier_count(0) == 0) {
        rite("Dynamic recall buffer length = " + integer_to_char(tt_len_buff.lbuf));
        return 0;
    }
    (void)line;
    return tt_buff();
}

int tt_buff() {
    BufferRequest req;
    set_echo_line(req.echo);
    read_qualifiers(req);
    // A store qualifier alone still leads to the length setter, which refuses any store but the
    // dynamic ring.
    if (!req.read && !req.write) return set_ring_length(req);
    return copy_store(req);
}
