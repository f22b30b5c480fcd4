// The command recall stores: a ring of recent command texts, a static set of 36 texts and
// one text for each of the 13 keys of the numeric keypad, with the ring's length. BUFFER
// shows, sets, reads and writes them; SAVE and RESTORE carry them in the save file.
#pragma once

#include <array>
#include <cstdint>

#include "platform/fixed_text.h"

inline constexpr int recall_slots = 36;       // slots of the ring and of the static set
inline constexpr int recall_ring_max = 35;    // entries the ring holds at most
inline constexpr int keypad_keys = 13;        // ",", "-", ".", "0" .. "9" in slot order
inline constexpr int recall_text_width = 1024;

// Keypad key of slot k (0-based).
inline constexpr std::array<char, keypad_keys> keypad_key_chars{',', '-', '.', '0', '1', '2', '3',
                                                                '4', '5', '6', '7', '8', '9'};

struct TtBuffer {
    std::array<FixedText<recall_text_width>, recall_slots> buffer;  // dynamic ring
    std::array<std::int32_t, recall_slots> lenbuf{};                // lengths of its entries
    std::int32_t nbuff = 0;                                         // entries in the ring (<= 35)
    std::int32_t last = 0;                                          // slot of the newest entry, 1..36
    std::array<FixedText<recall_text_width>, recall_slots> buffers; // static set
    std::array<std::int32_t, recall_slots> lenbufs{};               // 0 = empty slot
    std::int32_t nbuffs = 0;                                        // kept as they are
    std::int32_t lasts = 0;
    std::array<std::int32_t, keypad_keys> lenbufk{};                // 0 = no text for the key
    std::array<FixedText<recall_text_width>, keypad_keys> bufferk;  // keypad texts
};
constinit inline TtBuffer tt_buffer;

struct TtLenBuff {
    std::int32_t lbuf = recall_ring_max;  // length of the dynamic ring, 1..35
};
constinit inline TtLenBuff tt_len_buff;

// BUFFER with a qualifier or a value (the bare command is the dispatcher's): sets the ring's
// length, or reads or writes one of the stores from or to a text file. 0, or 1 after the
// error.
[[nodiscard]] int tt_buff();
