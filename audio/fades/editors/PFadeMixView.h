#pragma once
// A crossfade at a glance: the two clips' waveforms scaled by their curves and summed,
// both curves in white, and their combined gain (the mean of the two in the equal-gain
// view, half the root of the sum of their squares in the equal-power view).

#include "foundation/presets/FPresetPointer.h"
#include "ui/windows/UView.h"

#include <cstdint>
#include <vector>

namespace lumetra {

class PClipInterpolatorView;
class PCurveLink;
class UDrawDevice;

class PFadeMixView : public UView {
    LUMETRA_DECLARE_CLASS(PFadeMixView, UView)
public:
    enum PowerMode : int32_t { kEqualGain = 0, kEqualPower = 1 };
    static constexpr int32_t kCurveColour = 1;      // "White"
    static constexpr int32_t kEqualGainColour = 18; // "Blue"
    static constexpr int32_t kEqualPowerColour = 12; // "Red"

    // Nothing to show (the class factory's); whoever builds the view sets every field.
    PFadeMixView() = default;
    explicit PFadeMixView(const URect& frame);
    ~PFadeMixView() override;
    // A new view as the factory makes it: a copy cannot share the link pointer and buffers.
    CmObject* clone() const override { return new PFadeMixView(); }

    void setLink(PCurveLink* link);
    PCurveLink* getLink() const;
    // Not owned: the views whose clips and peaks are mixed.
    void setClipViews(PClipInterpolatorView* left, PClipInterpolatorView* right);
    PClipInterpolatorView* getLeftClipView() const { return left_; }
    PClipInterpolatorView* getRightClipView() const { return right_; }
    void setWaveformColour(int32_t colour) { waveformColour_ = colour; }
    int32_t getWaveformColour() const { return waveformColour_; }
    void setBackgroundColour(int32_t colour) { backgroundColour_ = colour; }
    int32_t getBackgroundColour() const { return backgroundColour_; }
    void setOffsets(int32_t left, int32_t right);
    int32_t getLeftOffset() const { return leftOffset_; }
    int32_t getRightOffset() const { return rightOffset_; }
    void setPowerMode(int32_t mode) { powerMode_ = mode; }
    int32_t getPowerMode() const { return powerMode_; }
    // The columns last mixed (tests compare them with the rule).
    const std::vector<uint8_t>& getMixedPeaks() const { return mixed_; }

    // Draws into the device (the bounds' origin at 0, 0).
    void drawMix(UDrawDevice& device);
    void draw(const URect& area) override;
    // The scheme's list-box frame around the whole view.
    bool drawBackground(const URect& area) override;
    // Inset by one pixel on every side.
    void updateBounds() override;
    // The link changed: drawn at once through an offscreen in an open window.
    void update(CmObject* sender, int32_t hint) override;
    using UView::update;

private:
    FPresetPointer link_;
    PClipInterpolatorView* left_ = nullptr;
    PClipInterpolatorView* right_ = nullptr;
    std::vector<uint8_t> mixed_;
    int32_t waveformColour_ = 0;
    int32_t backgroundColour_ = 0;
    int32_t leftOffset_ = 0;
    int32_t rightOffset_ = 0;
    int32_t powerMode_ = kEqualGain;
};

void registerFadeMixViewClasses();

} // namespace lumetra
