#pragma once
// A selection rectangle (or line) dragged with the mouse, drawn in xor mode so that drawing
// it twice removes it. Its owner calls trackTo for every mouse move and erase at the end.

#include <cstdint>

#include "foundation/object/FShared.h"
#include "ui/draw/UGeometry.h"

namespace lumetra {

class UView;

class URubberBand : public FShared {
    LUMETRA_DECLARE_CLASS(URubberBand, FShared)
public:
    enum : int16_t {
        kLine = 1,   // the end point follows the mouse; drawn as a line
        kMove = 2,   // the whole band moves inside the limits
        kLeft = 4,   // the edges that follow the mouse, in any combination
        kRight = 8,
        kTop = 16,
        kBottom = 32,
    };
    // An edge dragged across the opposite one exchanges the two instead of stopping.
    static constexpr int16_t kSwapEdges = int16_t(0x8000);
    static constexpr int32_t kNoLimit = 2147483647;

    // A null owner draws on the desktop window.
    URubberBand(UView* owner, const URect& band, const UPoint& start, int16_t flags);
    URubberBand(const URubberBand&) = delete;
    URubberBand& operator=(const URubberBand&) = delete;

    virtual void setLimits(const URect& limits) { limits_ = limits; }
    virtual void trackTo(const UPoint& point);
    virtual void draw();
    // Draws again (removing the band) when it is shown.
    virtual void erase();
    virtual void getRect(URect& out) const { out = band_; }

    bool isShown() const { return shown_; }
    int16_t getFlags() const { return flags_; }

private:
    UView* owner_;
    URect band_;
    URect limits_{-kNoLimit, -kNoLimit, kNoLimit, kNoLimit};
    UPoint grab_;
    UPoint lastPoint_;
    int16_t flags_;
    bool shown_ = false;
};

void registerRubberBandClasses();

} // namespace lumetra
