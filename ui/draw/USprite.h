#pragma once
// A movable image above what a port shows: it saves the pixels under it when shown and
// puts them back when hidden or moved. With flag 1 a move copies only the areas that
// change between the two positions (two buffers), so the sprite does not flicker.

#include <cstdint>

#include "foundation/object/FShared.h"
#include "ui/draw/UGeometry.h"

namespace lumetra {

class UBitmap;
class UDrawPort;
class UView;

class USprite : public FShared {
    LUMETRA_DECLARE_CLASS(USprite, FShared)
public:
    static constexpr int32_t kFlickerFree = 1;
    // Draws the sprite's image through the port, clipped to the sprite.
    using DrawCallback = void (*)(UDrawPort& port, USprite& sprite);

    // The buffers are bitmaps of the rect's size (a second one with flag 1).
    USprite(const URect& rect, int32_t flags, DrawCallback callback, const UPoint& start, uintptr_t userData);
    // The same for a sprite over an owner view, without user data.
    USprite(const URect& rect, UView* owner, DrawCallback callback, const UPoint& start, int32_t flags);
    USprite(const USprite&) = delete;
    USprite& operator=(const USprite&) = delete;
    ~USprite() override;

    virtual void moveTo(UDrawPort& port, const UPoint& point);
    // Saves what lies under the visible part and draws the sprite there.
    virtual void show(UDrawPort& port, const URect& visible);
    // Puts the saved pixels back.
    virtual void hide(UDrawPort& port);

    void setCallback(DrawCallback callback) { callback_ = callback; }
    const URect& getRect() const { return rect_; }
    UBitmap* getSaveBuffer() const { return saveBuffer_; }
    UBitmap* getBackground() const { return saveBuffer_; }
    // Moves the rect so that the grab point lies at the point.
    void setPosition(const UPoint& point);
    bool isShown() const { return shown_; }
    uintptr_t getUserData() const { return userData_; }
    UView* getOwner() const { return owner_; }

    // A split of rect a against rect b of the same size: the parts of a outside b and the
    // common part. Not overlapping, or not moved: both parts empty and the common part a.
    static void split(const URect& a, const URect& b, URect& part1, URect& part2, URect& common);

private:
    bool moveFlickerFree(UDrawPort& port, const UPoint& point);
    // Copies a rect of the port (port coordinates) into a buffer at a buffer position.
    static void save(UDrawPort& port, UBitmap* into, const URect& area, const UPoint& origin);
    void drawCallback(UDrawPort& port, const URect& clip);

    DrawCallback callback_;
    URect rect_;
    UPoint grab_;
    UPoint lastPoint_;
    bool shown_ = false;
    UBitmap* saveBuffer_ = nullptr;
    UBitmap* spareBuffer_ = nullptr;
    uintptr_t userData_ = 0;
    int32_t flags_ = 0;
    UView* owner_ = nullptr; // not owned
};

void registerSpriteClasses();

} // namespace lumetra
