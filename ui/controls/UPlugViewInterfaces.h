#pragma once
// The faces of a plug-in's own view, which UPlugView talks to. Plug-ins compile against
// this header (through ui/skin/UPlugInterfaces.h); the slot order of every table is fixed.

#include "foundation/misc/CmUnknownInterface.h"
#include "ui/draw/UGeometry.h"

#include <cstdint>

namespace lumetra {

// A rectangle as plug-ins see it: four int32, no object around them.
struct UPlugRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

inline UPlugRect toPlugRect(const URect& r) { return {r.left, r.top, r.right, r.bottom}; }

inline constexpr uint8_t kPlugExtendedViewIID[16] = {0x8b, 0xd6, 0xad, 0x29, 0x7b, 0x14, 0x49, 0xb0,
                                                     0xa3, 0x99, 0x60, 0xd7, 0x54, 0x13, 0xa6, 0x74};

// A plug-in's own view, handed over directly (never queried). Slots 3 to 8.
class UPlugViewInterface : public CmUnknownInterface {
public:
    virtual int32_t attached(void* nativeWindow) = 0;
    virtual int32_t removed() = 0;
    virtual int32_t idle() = 0;
    virtual int32_t onWheel(float distance) = 0;
    // The key record's three bytes; 0 when the plug-in handled the key.
    virtual int32_t onKeyDown(int8_t character, uint8_t virtualKey, uint8_t modifiers) = 0;
    virtual int32_t onSize(const UPlugRect& bounds) = 0;

protected:
    ~UPlugViewInterface() = default;
};

// The same object asked for drawing, clicks and activation. Slots 9 to 12.
class UPlugExtendedView : public UPlugViewInterface {
public:
    static constexpr const uint8_t* iidBytes = kPlugExtendedViewIID;
    virtual int32_t draw(const UPlugRect& update) = 0;
    virtual int32_t onMouseDown(int32_t x, int32_t y) = 0;
    virtual int32_t onActivate() = 0;
    virtual int32_t onDeactivate() = 0;

protected:
    ~UPlugExtendedView() = default;
};

} // namespace lumetra
