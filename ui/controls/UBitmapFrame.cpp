/*
 * Keeps a skinned border and the client area inside it in step. setBorderWidths stores the widths
 * that updateBounds turns into bounds_ and that drawBackground uses to place corners and edges, so
 * one set of numbers decides both. Each piece in bitmaps_ carries one reference, taken in
 * setBitmap or the copy constructor and given back on replacement or destruction.
 */
#include "ui/controls/UBitmapFrame.h"

#include "foundation/object/FClass.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UDrawPort.h"

namespace lumetra {

namespace {

constexpr int32_t kImageMode = 4;

} // namespace

UBitmapFrame::UBitmapFrame(const UBitmapFrame& other)
    : UDecor(other), left_(other.left_), right_(other.right_), top_(other.top_), bottom_(other.bottom_),
      stretch_(other.stretch_)
{
    for (int32_t i = 0; i < kPieceCount; ++i)
        if ((bitmaps_[i] = other.bitmaps_[i]))
            bitmaps_[i]->retain();
}

UBitmapFrame::~UBitmapFrame()
{
    for (UBitmap* bitmap : bitmaps_)
        if (bitmap)
            bitmap->release();
}

void UBitmapFrame::setBitmap(Piece piece, UBitmap* bitmap)
{
    if (piece < 0 || piece >= kPieceCount)
        return;
    // Retaining before releasing matters when the same bitmap is set again: the other order could
    // drop its last reference first.
    if (bitmap)
        bitmap->retain();
    if (bitmaps_[piece])
        bitmaps_[piece]->release();
    bitmaps_[piece] = bitmap;
    invalidateFrame();
}

void UBitmapFrame::setBorderWidths(int32_t left, int32_t right, int32_t top, int32_t bottom)
{
    left_ = left;
    right_ = right;
    top_ = top;
    bottom_ = bottom;
    const URect old = bounds_;
    updateBounds();
    if (bounds_ != old) {
        invalidateFrame();
        UDecor::onResized(old);
    }
}

void UBitmapFrame::updateBounds()
{
    // A 100 x 80 frame with widths 4, 6, 10 and 8 (left, right, top, bottom) gives the client area
    // (4, 10, 94, 72).
    bounds_ = URect(left_, top_, frame_.getWidth() - right_, frame_.getHeight() - bottom_);
}

void UBitmapFrame::onResized(const URect& oldBounds)
{
    // Stretched edges are rescaled over their full length when the frame changes, so repainting
    // only the newly exposed part would mix two scales.
    if (stretch_)
        invalidateFrame();
    UDecor::onResized(oldBounds);
}

bool UBitmapFrame::drawBackground(const URect& area)
{
    const int32_t w = frame_.getWidth(), h = frame_.getHeight();
    const int32_t l = left_, r = right_, t = top_, b = bottom_;
    UDrawPort port(this);
    port.focus(); // frame coordinates
    const auto corner = [&](Piece piece, const URect& rect) {
        URect meets;
        if (bitmaps_[piece] && URect::intersection(rect, area, meets))
            port.drawBitmapAt(bitmaps_[piece], rect.topLeft(), kImageMode);
    };
    corner(kTopLeft, URect(0, 0, l, t));
    corner(kTopRight, URect(w - r, 0, w, t));
    corner(kBottomLeft, URect(0, h - b, l, h));
    corner(kBottomRight, URect(w - r, h - b, w, h));
    const struct {
        Piece piece;
        URect rect;
        bool vertical;
    } edges[] = {
        {kLeft, URect(0, t, l, h - b), true},
        {kRight, URect(w - r, t, w, h - b), true},
        {kTop, URect(l, 0, w - r, t), false},
        {kBottom, URect(l, h - b, w - r, h), false},
    };
    for (const auto& edge : edges) {
        UBitmap* bitmap = bitmaps_[edge.piece];
        if (!bitmap)
            continue;
        if (stretch_) {
            URect whole;
            bitmap->getBounds(whole);
            port.drawBitmap(bitmap, whole, edge.rect, kImageMode);
            continue;
        }
        URect visible;
        if (!URect::intersection(edge.rect, area, visible))
            continue;
        // The clip is narrowed so that tiles stay within both the edge and the area, then put
        // back, because the next edge starts from the port's current clip.
        URect clip;
        port.getClipRect(clip);
        URect tileClip = clip;
        tileClip.intersect(visible);
        port.setClipRect(tileClip);
        if (edge.vertical)
            UBitmap::tileBitmapVertically(&port, bitmap, edge.rect, visible);
        else
            UBitmap::tileBitmapHorizontally(&port, bitmap, edge.rect, visible);
        port.setClipRect(clip);
    }
    return true;
}

void registerBitmapFrameClasses()
{
    registerClass<UBitmapFrame>(UDecor::classRecord(), &createDefaultInstance<UBitmapFrame>);
}

} // namespace lumetra
