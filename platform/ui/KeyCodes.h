#pragma once
// Keys at the boundary to the host: the host's scancodes (USB keyboard usage numbers,
// as both backends report physical keys) to the classic key codes that key events,
// the keyboard map and the program's virtual-key table use, and the character a key
// types on the standard (US) layout.
//
// Modifier keys follow the program's convention: Ctrl is Command, Alt is Option and
// Super is Control. Keys of a PC keyboard that have no classic counterpart take the
// key that stands in their place: Insert the help key, Pause F15, Print Screen F13,
// Scroll Lock F14, Num Lock the keypad clear key, Delete the forward-delete key.

#include <cstdint>

namespace lumetra::ui {

// No classic key code.
inline constexpr uint8_t kNoKeyCode = 0xFF;

// Named classic key codes the server itself uses.
inline constexpr uint8_t kKeyReturn = 0x24;
inline constexpr uint8_t kKeyTab = 0x30;
inline constexpr uint8_t kKeySpace = 0x31;
inline constexpr uint8_t kKeyDelete = 0x33;
inline constexpr uint8_t kKeyEscape = 0x35;
inline constexpr uint8_t kKeyEnter = 0x4C;
inline constexpr uint8_t kKeyLeft = 0x7B;
inline constexpr uint8_t kKeyRight = 0x7C;
inline constexpr uint8_t kKeyDown = 0x7D;
inline constexpr uint8_t kKeyUp = 0x7E;

// The classic key code of a USB keyboard usage number; kNoKeyCode for keys without one.
uint8_t keyCodeForScancode(uint32_t usage);

// The character (application encoding) the key types without modifiers, or with shift;
// 0 for keys that type none (modifiers, function keys give 0x10 as the classic ones do).
uint8_t keyTranslate(uint8_t keyCode, bool shift = false);

// The key code that types a character on the standard layout, and whether it needs
// shift; false when no key types it.
bool keyCodeForCharacter(uint8_t character, uint8_t& keyCode, bool& shift);

} // namespace lumetra::ui
