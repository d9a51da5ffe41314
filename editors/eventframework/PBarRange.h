#pragma once
// The bar range control: a musical length (or a range of lengths) in ticks at 480 per
// quarter note, drawn as a bar over a frame with beat and sub-beat lines, and an optional
// menu at its right end that chooses how long the whole bar is. The MIDI function dialogs
// edit minimum lengths with it; list cells draw the same graphic through drawBarRange.
//
// The control keeps the maximum of its value (and of the second value, the range's start)
// at the length of the chosen range.

#include "ui/controls/UControl.h"
#include "ui/draw/UColor.h"

#include <cstdint>

namespace lumetra {

class UDrawDevice;
class UOptionToggle;
class UValue;

class PBarRange : public UControl {
    LUMETRA_DECLARE_CLASS(PBarRange, UControl)
public:
    static constexpr int32_t kFramed = 0x1;
    static constexpr int32_t kRangeMenu = 0x8;
    static constexpr int32_t kMenuTag = 100;
    // Range indices: a quarter bar, a bar, two bars, four bars, numerator/denominator.
    static constexpr int32_t kQuarterBar = 0, kBar = 1, kTwoBars = 2, kFourBars = 3, kCustom = 4;
    static constexpr int32_t kTicksPerBar = 1920;
    static constexpr int32_t kMinMenuWidth = 40;

    // Made by class name: UControl's defaults, black colours, no initialisation; the range
    // is one bar in 4/4, no options, menu width 40.
    PBarRange();
    // A null value gives the control its own integer value; the second value is not owned.
    PBarRange(const URect& frame, int32_t options, UValue* value, int32_t rangeIndex, UValue* secondValue);
    ~PBarRange() override;
    PBarRange(const PBarRange&) = delete;
    PBarRange& operator=(const PBarRange&) = delete;

    // Nothing at all when the index is the current one.
    void setRange(int32_t index, int32_t numerator, int32_t denominator);
    int32_t getRangeTicks() const { return rangeTicks(rangeIndex_, numerator_, denominator_); }
    // The ticks of a range index; 0 for an unknown index or a custom range that has none.
    static int32_t rangeTicks(int32_t index, int32_t numerator, int32_t denominator);
    // The graphic in any rectangle of a device, without a menu.
    static void drawBarRange(const URect& rect, UDrawDevice& port, UValue* value, UValue* secondValue,
                             int32_t numerator, int32_t denominator);

    int32_t getRangeIndex() const { return rangeIndex_; }
    int32_t getOptions() const { return options_; }
    int32_t getMenuWidth() const { return menuWidth_; }
    UValue* getSecondValue() const { return secondValue_; }
    int32_t getNumerator() const { return numerator_; }
    int32_t getDenominator() const { return denominator_; }
    UOptionToggle* getMenu() const { return menu_; }
    const UColor& getBarColor() const { return barColor_; }
    const UColor& getBarBackgroundColor() const { return backgroundColor_; }

    using UControl::update;
    void update(CmObject* sender, int32_t hint) override;
    bool initDefaults() override;
    void draw(const URect& area) override;
    bool drawBackground(const URect& area) override;
    bool update(const URect& area) override;
    bool onMouseDown(const UPoint& where) override;
    void updateBounds() override;

private:
    // The local rectangle without the menu.
    URect barRect() const;
    // The maximum of both values becomes the range's ticks.
    void applyRangeMaximum();
    void redrawBar();

    UColor barColor_;
    UColor backgroundColor_;
    int32_t options_ = 0;
    int32_t rangeIndex_ = kBar;
    int32_t menuWidth_ = kMinMenuWidth;
    UValue* secondValue_ = nullptr;
    int32_t numerator_ = 4;
    int32_t denominator_ = 4;
    UOptionToggle* menu_ = nullptr; // a child view
};

void registerBarRangeClasses();

} // namespace lumetra
