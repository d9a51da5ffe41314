#pragma once
// A key press as the views receive it: the character, the named (virtual) key and the
// modifier bits.

#include <cstdint>

namespace lumetra {

struct UKeyCode {
    // Named keys the views handle themselves.
    static constexpr uint8_t kReturn = 4;
    static constexpr uint8_t kEscape = 6;
    static constexpr uint8_t kPageUp = 15;
    static constexpr uint8_t kPageDown = 16;
    static constexpr uint8_t kEnter = 19;
    static constexpr uint8_t kF1 = 40;
    // Modifier bits.
    static constexpr uint8_t kShift = 1;
    static constexpr uint8_t kOption = 2;
    static constexpr uint8_t kCommand = 4;
    static constexpr uint8_t kControl = 8;

    int8_t character = 0;
    uint8_t virtualKey = 0;
    uint8_t modifiers = 0;

    void assign(const UKeyCode& other) { *this = other; }
    friend constexpr bool operator==(const UKeyCode&, const UKeyCode&) = default;
};

} // namespace lumetra
