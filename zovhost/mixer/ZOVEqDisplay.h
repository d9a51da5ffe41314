#pragma once
// The channel EQ's picture: the combined response of the bands that are on, drawn as a
// curve over a skin picture on a cubic frequency axis (20 Hz to 20 kHz), with a numbered
// handle per band, and edited with the mouse (drag a handle for frequency and gain, with
// modifiers for one of them or Q, click an empty place to bring a band in, double-click a
// handle or drag it out of the display to switch its band off). It reads and writes only
// the channel's band values; a value change marks it dirty and the next idle pass
// recomputes, so a burst of changes costs one computation.
//
// ZOVEQGraphikWindow holds a display alone; ZOVEqStrip is the channel view container of
// type 1006 that the skin names.

#include <cstdint>
#include <vector>

#include "midi/numeric/Complex.h"
#include "mixer/ui/PChannelView.h"
#include "ui/windows/UDocWindow.h"
#include "ui/windows/UView.h"

namespace lumetra {

class FilterResponse;
class UBitmap;
class ZOVChannel;

class ZOVEqDisplay : public UView {
    LUMETRA_DECLARE_CLASS(ZOVEqDisplay, UView)
public:
    static constexpr int32_t kOriginX = 17;
    static constexpr double kMinFrequency = 20.0;
    static constexpr double kMaxFrequency = 20000.0;
    static constexpr int32_t kTopRow = 5;
    static constexpr int32_t kHitDistance = 100; // squared: 10 pixels
    static constexpr int32_t kOutside = 30;
    static constexpr int32_t kQDeadZone = 10;
    static constexpr int32_t kQPerPixel = 90;
    // Curve entries that are not drawn.
    static constexpr double kAboveNyquist = -10000.0;
    static constexpr double kBelowRange = -1000.0;

    ZOVEqDisplay() = default;
    // The bitmap is retained; the channel is not counted (it outlives its displays).
    ZOVEqDisplay(const URect& frame, UBitmap* background, const UPoint& offset, int32_t bandCount,
                 ZOVChannel* channel);
    ~ZOVEqDisplay() override;

    // Handles and curve from the band values, then a redraw.
    void computeCurve();
    void update(CmObject* sender, int32_t hint) override;
    bool handleMessage(FMessage* message) override;
    void draw(const URect& area) override;
    bool update(const URect& area) override;
    bool onMouseDown(const UPoint& where) override;
    bool onMouseUp(const UPoint& where) override;

    // Geometry. A display narrower than 25 or lower than 18 pixels has no curve (its
    // point spacing or its level scale would not be positive) and draws only its picture.
    bool hasCurve() const { return points_ > 1 && half_ > kTopRow; }
    int32_t getPointCount() const { return points_; }
    int32_t getHalfHeight() const { return half_; }
    double getStep() const { return step_; }
    int32_t frequencyAtX(int32_t x) const;
    int32_t gainAtY(int32_t y) const;
    int32_t xOfFrequency(double frequency) const;
    int32_t yOfGain(int32_t gain) const;
    // The pixel row of a magnitude, as the curve uses it (with its off-range markers).
    double rowOfMagnitude(double magnitude) const;
    static int32_t qFromDrag(const UPoint& start, const UPoint& mouse, int32_t q0);
    // The band a click at x brings in: the region's band when off, else the nearest off
    // band around it; -1 for none.
    int32_t bandToBringIn(int32_t x) const;

    const std::vector<double>& getCurve() const { return curve_; }
    bool isHandleShown(int32_t band) const;
    UPoint getHandle(int32_t band) const;
    int32_t getSelectedBand() const { return selected_; }
    bool isDirty() const { return dirty_; }
    int32_t getComputeCount() const { return computations_; }

private:
    void followValues(bool follow);
    bool isBandOn(int32_t band) const;
    void dragBand(int32_t band, const UPoint& start);

    ZOVChannel* channel_ = nullptr;
    UBitmap* background_ = nullptr;
    UPoint offset_;
    FilterResponse* filter_ = nullptr;
    std::vector<Complex> low_;
    std::vector<Complex> high_;
    std::vector<double> curve_;
    std::vector<UPoint> handles_;
    std::vector<uint8_t> shown_;
    int32_t points_ = 0;
    int32_t bands_ = 0;
    int32_t half_ = 0;
    int32_t selected_ = -1;
    double step_ = 0.0;
    bool dirty_ = false;
    int32_t computations_ = 0;
};

class ZOVEQGraphikWindow : public UDocWindow {
    LUMETRA_DECLARE_CLASS(ZOVEQGraphikWindow, UDocWindow)
public:
    static constexpr uint32_t kStyle = 0xD2;

    ZOVEQGraphikWindow() = default;
    // Titled "<channel>: EQ-Graphic", sized to the skin's "bmZOVEQGraphic" (a display of
    // none when the skin lacks it).
    explicit ZOVEQGraphikWindow(ZOVChannel* channel);
    ~ZOVEQGraphikWindow() override;

    ZOVEqDisplay* getDisplay() const { return display_; }
    // The display's changes are the window's.
    void update(CmObject* sender, int32_t hint) override;

private:
    ZOVEqDisplay* display_ = nullptr; // a child
};

class ZOVEqStrip : public PChannelView {
    LUMETRA_DECLARE_CLASS(ZOVEqStrip, PChannelView)
public:
    static constexpr int32_t kEqViewType = 1006;
    ZOVEqStrip() : PChannelView(URect(), kEqViewType, "ZOVEqStrip") {}
    virtual void refreshStrip() {}
};

void registerEqDisplayClasses();

} // namespace lumetra
