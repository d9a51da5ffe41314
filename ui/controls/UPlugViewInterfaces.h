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

inline constexpr uint8_t kPlugViewHostIID[16] = {0x3e, 0x51, 0x0c, 0x7a, 0x92, 0xd4, 0x4f, 0x18,
                                                 0xb6, 0x2e, 0x5d, 0x81, 0x47, 0xa9, 0xc3, 0x06};

// The host's side of a plug-in's view, made by the host for the plug-in: the plug-in names
// its view once, and whenever the host shows that view the calls below reach it on
// screen. Slots 3 to 6.
class UPlugViewHostInterface : public CmUnknownInterface {
public:
    static constexpr const uint8_t* iidBytes = kPlugViewHostIID;
    // The view this host stands for (null: none); the host keeps no reference. 0.
    virtual int32_t setView(UPlugViewInterface* view) = 0;
    // Redraws the rectangle of the view (null: all of it): 0; 1 while it is not shown.
    virtual int32_t invalidate(const UPlugRect* rect) = 0;
    // Sizes the shown view: 0; 2 for a size outside 1 to 10000; 1 while it is not shown.
    virtual int32_t resizeView(int32_t width, int32_t height) = 0;
    // The shown view's bounds: 0; 1 (and the rectangle untouched) while it is not shown.
    virtual int32_t getViewBounds(UPlugRect* bounds) = 0;

protected:
    ~UPlugViewHostInterface() = default;
};

} // namespace lumetra
