#pragma once
// Image views: decorations that show a bitmap at its natural size (UImage), stretched to
// the view (UScaledImage), tiled over it (URepeatedImage) or played from a film strip
// (UAnimatedImage). A plain image may hold several bitmaps as frames and show one, and may
// tell a receiver of the mouse over it ("MouseDown", "MouseUp", "MouseMove" with "Where",
// the point, and "View", the image).
//
// UTexture: a bitmap drawn from a picture resource under a name of its own, the pattern of
// a brush.

#include <cstdint>
#include <vector>

#include "ui/controls/UDecor.h"
#include "ui/draw/UBitmap.h"

namespace lumetra {

class UFilmStripAnimation;

class UImage : public UDecor {
    LUMETRA_DECLARE_CLASS(UImage, UDecor)
public:
    static constexpr int32_t kPlainCopy = 4;

    UImage() = default;
    // Retains the bitmap, which becomes frame 0; a width or height below 1 takes the
    // bitmap's.
    UImage(const URect& frame, UBitmap* bitmap);
    ~UImage() override;

    // Mode 0 plain, 1 scaled, 2 a row of tiles, 3 (and any mode with bits 0x1 and 0x2) tiles
    // both ways, 4 animated and started when shown; anything else plain.
    static UImage* create(const URect& frame, UBitmap* bitmap, int32_t mode);

    UBitmap* getBitmap() const { return current_; }
    int32_t getFrameCount() const { return int32_t(frames_.size()); }
    UBitmap* getFrameBitmap(int32_t index) const;
    // Retains the bitmap and appends it; the first frame of an image without one becomes
    // current.
    bool addFrame(UBitmap* bitmap);
    // The frame at the index (none outside the frames) becomes current and is drawn.
    bool selectFrame(int32_t index);
    // The current bitmap leaves the frames and is released; a new one is appended and
    // selected.
    bool setBitmap(UBitmap* bitmap);
    // Not owned; none tells nobody.
    void setReceiver(CmObject* receiver) { receiver_ = receiver; }
    CmObject* getReceiver() const { return receiver_; }
    void setTransferMode(int32_t mode) { transferMode_ = mode; }
    int32_t getTransferMode() const { return transferMode_; }

    bool drawBackground(const URect& area) override;
    bool onMouseDown(const UPoint& where) override;
    bool onMouseUp(const UPoint& where) override;
    bool onMouseMove(const UPoint& where) override;
    // Only an image with a receiver takes the moves of the mouse over it.
    bool onMouseEnter(const UPoint& where) override;

private:
    void tell(const char* name, const UPoint& where);

    UBitmap* current_ = nullptr;
    std::vector<UBitmap*> frames_;
    CmObject* receiver_ = nullptr;
    int32_t transferMode_ = kPlainCopy;
};

class UScaledImage : public UImage {
    LUMETRA_DECLARE_CLASS(UScaledImage, UImage)
public:
    UScaledImage() = default;
    UScaledImage(const URect& frame, UBitmap* bitmap) : UImage(frame, bitmap) {}
    bool drawBackground(const URect& area) override;
};

class URepeatedImage : public UImage {
    LUMETRA_DECLARE_CLASS(URepeatedImage, UImage)
public:
    static constexpr int32_t kVerticalTiles = 0x1;
    static constexpr int32_t kHorizontalTiles = 0x2;
    static constexpr int32_t kBothWays = 0x3;

    URepeatedImage() = default;
    URepeatedImage(const URect& frame, UBitmap* bitmap, int32_t repeatMode)
        : UImage(frame, bitmap), repeatMode_(repeatMode)
    {
    }
    int32_t getRepeatMode() const { return repeatMode_; }
    // Tiles of plain copies (whatever the transfer mode); a bitmap without pixels draws
    // nothing.
    bool drawBackground(const URect& area) override;

private:
    int32_t repeatMode_ = 0;
};

class UAnimatedImage : public UImage {
    LUMETRA_DECLARE_CLASS(UAnimatedImage, UImage)
public:
    UAnimatedImage() = default;
    // A film strip loops while the view is shown (started there with autostart); any other
    // bitmap is shown as a plain image.
    UAnimatedImage(const URect& frame, UBitmap* bitmap, bool autostart);
    ~UAnimatedImage() override;

    UFilmStripAnimation* getAnimation() const { return animation_; }
    void start();
    void stop();

    bool drawBackground(const URect& area) override;
    void onAttached(UView* parent) override;
    void onDetached(UView* parent) override;

private:
    UFilmStripAnimation* animation_ = nullptr;
    int32_t autostart_ = 0;
};

class UTexture : public UBitmapResource {
public:
    static inline constinit FTypeNames typeNames{"UTexture", &UBitmapResource::typeNames};
    static const FClass* classRecord() { return typeNames.classInfo(); }
    const FClass* getClassInfo() const override { return typeNames.classInfo(); }
    const char* getClassName() const override { return typeNames.name; }
    bool isTypeOf(const char* name) const override { return typeNames.isTypeOf(name); }
    // "UTexture", "UBitmap", "FShared" and "CmObject", as the class catalogue lists it.
    bool isA(const char* name) const override;

    explicit UTexture(int32_t resourceId = 0, UResLoader* loader = nullptr) : UBitmapResource(resourceId, loader) {}
    CmObject* clone() const override { return new UTexture(getResourceId(), nullptr); }
};

void registerImageClasses();

} // namespace lumetra
