#pragma once
// A scroll bar drawn from a skin's collection of twelve bitmaps (arrows with a normal and a
// pressed half, a track piece, a thumb of two caps and a middle) that edits its bound value
// (normally a UScrollValue) by arrow clicks with auto-repeat, paging that turns into a
// drag once the thumb passes the mouse, thumb drags and the wheel. The window hears
// "VerticalScroll" or "HorizontalScroll" before each change the mouse makes.
//
// Collection indices: 0-5 the vertical up arrow, down arrow, track, thumb middle, top and
// bottom caps; 6-11 the same for a horizontal bar (left, right, track, middle, left and
// right caps).

#include <cstdint>

#include "ui/controls/UControl.h"

namespace lumetra {

class UBitmap;
class UBitmapCollection;

class UBitmapScrollBar : public UControl {
    LUMETRA_DECLARE_CLASS(UBitmapScrollBar, UControl)
public:
    enum Part : int32_t { kNone = 0, kLineBack, kLineForward, kPageBack, kPageForward, kDrag };
    static constexpr int16_t kVertical = 1;
    static constexpr int32_t kFirstDelay = 500;
    static constexpr int32_t kRepeatDelay = 20;

    // The class registry's: no collection; it draws nothing and ignores clicks.
    UBitmapScrollBar() = default;
    // The collection is retained; a null value becomes a new UScrollValue (range 0..0).
    // The frame's cross-axis size becomes the thickness of the arrow bitmaps.
    UBitmapScrollBar(const URect& frame, UBitmapCollection* bitmaps, int16_t orientation, UValue* value,
                     bool stretch, int32_t minMiddle, int32_t mode);
    ~UBitmapScrollBar() override;
    // The fields and the collection (a reference of its own), detached.
    CmObject* clone() const override { return new UBitmapScrollBar(*this); }

    virtual int32_t getRange() const;
    virtual int16_t getOrientation() const { return orientation_; }

    bool initDefaults() override;
    using UControl::update;
    // Takes the steps of a scroll value, then follows it as a control does.
    void update(CmObject* sender, int32_t hint) override;
    // "Wheel" (always handled); the rest as a control.
    bool handleMessage(FMessage* message) override;
    void draw(const URect& area) override;
    // At once, through an offscreen, unless the track is keyed.
    bool update(const URect& area) override;
    bool onMouseDown(const UPoint& where) override;
    void onResized(const URect& oldBounds) override;

    // The thumb in local coordinates; sets thumbHidden.
    URect calcThumbRect();

    UBitmapCollection* getBitmaps() const { return bitmaps_; }
    bool isVertical() const { return vertical_; }
    bool isThumbHidden() const { return thumbHidden_; }
    bool isSqueezed() const { return squeezed_; }
    bool isTiled() const { return tile_; }
    int32_t getTrackLength() const { return trackLength_; }
    int32_t getThumbLength() const { return thumbLength_; }
    int32_t getLineStep() const { return lineStep_; }
    int32_t getPageStep() const { return pageStep_; }
    int32_t getPressedPart() const { return pressed_; }
    int16_t getArrowLength() const { return arrowLength_; }
    int16_t getThickness() const { return thickness_; }
    int32_t getMinMiddle() const { return minMiddle_; }
    int32_t getMode() const { return mode_; }

protected:
    UBitmapScrollBar(const UBitmapScrollBar& other);

private:
    UBitmap* bitmap(int32_t index) const;
    int32_t length() const;
    int32_t along(const UPoint& p) const { return vertical_ ? p.y : p.x; }
    int32_t startOf(const URect& r) const { return vertical_ ? r.top : r.left; }
    void arrowRects(int32_t arrow, URect& first, URect& second) const;
    void drawArrow(UDrawPort& port, const URect& rect, bool second);
    void drawTrack(UDrawPort& port, const URect& rect);
    void drawThumb(UDrawPort& port, URect rect);
    // The collection's current bitmap along the part: tiled or stretched.
    void drawPiece(UDrawPort& port, int32_t index, const URect& rect);
    int32_t valueFor(Part part, int32_t m, int32_t grab);
    void scrollMessage();

    bool tile_ = false;
    bool thumbHidden_ = false;
    bool squeezed_ = false;
    bool vertical_ = false;
    int32_t trackLength_ = 1;
    int32_t minMiddle_ = 0;
    int32_t mode_ = 0;
    int32_t pressed_ = kNone;
    UBitmapCollection* bitmaps_ = nullptr;
    int32_t lineStep_ = 1;
    int32_t pageStep_ = 5;
    int32_t thumbLength_ = 0;
    int16_t arrowLength_ = 0;
    int16_t thickness_ = 0;
    int16_t orientation_ = 0;
};

void registerBitmapScrollBarClasses();

} // namespace lumetra
