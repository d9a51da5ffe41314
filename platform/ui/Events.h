#pragma once
// The classic event record, its kinds, masks and modifier bits, and the keyboard map:
// the light part of the window server that views and controls read.
//
// Times are ticks (1/60 s, TickClock.h); points are global (the desktop's coordinates).

#include "platform/raster/Geometry.h"

#include <array>
#include <cstdint>

namespace lumetra::ui {

using raster::Point;
using raster::Rect;

// Event kinds (EventRecord::what).
enum EventKind : uint16_t {
    nullEvent = 0,
    mouseDown = 1,
    mouseUp = 2,
    keyDown = 3,
    keyUp = 4,
    autoKey = 5,
    updateEvt = 6,
    activateEvt = 8,
    osEvt = 15,
    kHighLevelEvent = 23,
};

// Event masks, one bit per kind (the high-level event has a bit of its own).
enum EventMask : uint16_t {
    mDownMask = 1 << mouseDown,     // 2
    mUpMask = 1 << mouseUp,         // 4
    keyDownMask = 1 << keyDown,     // 8
    keyUpMask = 1 << keyUp,         // 16
    autoKeyMask = 1 << autoKey,     // 32
    updateMask = 1 << updateEvt,    // 64
    activMask = 1 << activateEvt,   // 256
    highLevelEventMask = 1024,
    osMask = 0x8000,
    everyEvent = 0xFFFF,
};

// The mask bit of an event kind; 0 for kinds that no mask selects.
constexpr uint16_t eventMaskOf(uint16_t what)
{
    switch (what) {
    case kHighLevelEvent: return highLevelEventMask;
    case osEvt: return osMask;
    case nullEvent: return 0;
    default: return what < 15 ? uint16_t(1u << what) : 0;
    }
}

// Native modifier bits (EventRecord::modifiers).
enum EventModifiers : uint16_t {
    activeFlag = 0x0001,  // activate event: activation (clear: deactivation)
    btnState = 0x0080,    // set while the mouse button is up
    cmdKey = 0x0100,
    shiftKey = 0x0200,
    alphaLock = 0x0400,
    optionKey = 0x0800,
    controlKey = 0x1000,  // also set on a secondary (right-button) click
};

// The program's modifier bits (the ones key events and the controller carry).
enum ProgramModifiers : uint8_t {
    kShift = 1,
    kOption = 2,
    kCommand = 4,
    kControl = 8,
};

// The native modifier bits as program bits (command 4, shift 1, option 2, control 8).
constexpr uint32_t translateModifiers(uint16_t native)
{
    return ((native & cmdKey) ? uint32_t(kCommand) : 0u) | ((native & shiftKey) ? uint32_t(kShift) : 0u) |
           ((native & optionKey) ? uint32_t(kOption) : 0u) | ((native & controlKey) ? uint32_t(kControl) : 0u);
}

// message of key events: character code in the low byte, key code in the second.
inline constexpr uint32_t charCodeMask = 0x000000FF;
inline constexpr uint32_t keyCodeMask = 0x0000FF00;
// message of an operating-system event: kind in the high byte, resume flag in bit 0.
inline constexpr uint32_t suspendResumeMessage = 0x01;
inline constexpr uint32_t resumeFlag = 0x01;

struct EventRecord {
    uint16_t what = nullEvent;
    // Key events: character and key code; update and activate: the window (a pointer, so
    // the field is pointer-wide); operating-system events: kind and flags; high-level
    // events: the event class.
    uintptr_t message = 0;
    uint32_t when = 0;      // ticks
    Point where{};          // global; high-level events: the event id (v high half, h low half)
    uint16_t modifiers = 0; // EventModifiers
};

constexpr uint8_t charCodeOf(const EventRecord& e) { return uint8_t(e.message & charCodeMask); }
constexpr uint8_t keyCodeOf(const EventRecord& e) { return uint8_t((e.message & keyCodeMask) >> 8); }

// The keyboard map: one bit per key code (128 keys); key k is bit k mod 8 of byte k / 8.
using KeyMap = std::array<uint8_t, 16>;

constexpr bool isKeyDown(const KeyMap& map, uint8_t keyCode)
{
    return keyCode < 128 && (map[keyCode >> 3] >> (keyCode & 7)) & 1;
}

constexpr void setKeyDown(KeyMap& map, uint8_t keyCode, bool down)
{
    if (keyCode >= 128)
        return;
    if (down)
        map[keyCode >> 3] = uint8_t(map[keyCode >> 3] | (1u << (keyCode & 7)));
    else
        map[keyCode >> 3] = uint8_t(map[keyCode >> 3] & ~(1u << (keyCode & 7)));
}

// Key codes of the modifier keys in the keyboard map.
inline constexpr uint8_t kKeyCommand = 55;
inline constexpr uint8_t kKeyShift = 56;
inline constexpr uint8_t kKeyCapsLock = 57;
inline constexpr uint8_t kKeyOption = 58;
inline constexpr uint8_t kKeyControl = 59;
inline constexpr uint8_t kKeyRightShift = 60;
inline constexpr uint8_t kKeyRightOption = 61;
inline constexpr uint8_t kKeyRightControl = 62;
inline constexpr uint8_t kKeyRightCommand = 54;

} // namespace lumetra::ui
