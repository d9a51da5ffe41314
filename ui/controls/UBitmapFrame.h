#pragma once
// A passive view whose border is drawn from eight skin bitmaps (four corners drawn
// unscaled, four edges stretched or tiled) and whose client area, where its children lie,
// is the frame inset by the border widths.

#include <cstdint>

#include "ui/controls/UDecor.h"

namespace lumetra {

class UBitmap;

class UBitmapFrame : public UDecor {
    LUMETRA_DECLARE_CLASS(UBitmapFrame, UDecor)
public:
    enum Piece : int32_t {
        kTopLeft = 0,
        kTopRight,
        kBottomLeft,
        kBottomRight,
        kTop,
        kBottom,
        kLeft,
        kRight,
        kPieceCount
    };

    UBitmapFrame() = default;
    explicit UBitmapFrame(const URect& frame) : UDecor(frame, nullptr) {}
    ~UBitmapFrame() override;
    // The bitmaps (a reference of its own on each), widths and stretch, detached.
    CmObject* clone() const override { return new UBitmapFrame(*this); }

    // The piece's bitmap is retained (null clears it); the frame redraws on the next pass.
    void setBitmap(Piece piece, UBitmap* bitmap);
    UBitmap* getBitmap(Piece piece) const { return piece >= 0 && piece < kPieceCount ? bitmaps_[piece] : nullptr; }
    // The client area follows at once.
    void setBorderWidths(int32_t left, int32_t right, int32_t top, int32_t bottom);
    void setStretch(bool stretch) { stretch_ = stretch; }
    bool isStretched() const { return stretch_; }

    bool drawBackground(const URect& area) override;
    bool invalidate(const URect& area) override { return UDecor::invalidate(area); }
    void onResized(const URect& oldBounds) override;
    void updateBounds() override;

protected:
    UBitmapFrame(const UBitmapFrame& other);

private:
    UBitmap* bitmaps_[kPieceCount] = {};
    int32_t left_ = 0;
    int32_t right_ = 0;
    int32_t top_ = 0;
    int32_t bottom_ = 0;
    bool stretch_ = false;
};

void registerBitmapFrameClasses();

} // namespace lumetra
