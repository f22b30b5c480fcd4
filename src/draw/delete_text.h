// The list of erasable texts of the text commands (slots 0..700; slot 0 the defaults): its
// count is what a plain CLEAR resets. The member order and types are those of the save file,
// which keeps slots 0..ndtxt (the serial numbers excepted).
#pragma once

#include <array>
#include <cstdint>

#include "platform/fixed_text.h"

inline constexpr int max_delete_texts = 700;

struct DeleteText {
    template <typename T>
    using Slots = std::array<T, max_delete_texts + 1>;
    std::int32_t ndtxt = 0;  // number of erasable texts
    Slots<FixedText<1024>> dtext;
    Slots<std::int32_t> dtextlen{};
    Slots<FixedText<16>> dfont;  // font name
    Slots<float> dcursor{}, dxloc{}, dyloc{}, dtxthit{}, dtxtang{}, dtxtcolr{}, dlinthk{};
    // The serial number TEXT gave the string, shared with its REPLOT entry (0 for none, as
    // after RESTORE); kept in memory only, not in the save file.
    Slots<std::uint32_t> dserial{};
};
constinit inline DeleteText delete_text;
