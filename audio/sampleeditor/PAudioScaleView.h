#pragma once
// PAudioScaleView: the level scale left of the sample editor's waveform. One lane per
// channel, each with its centre label and labels every 25 pixels or more, in steps of 1, 2,
// 4 ... labels (in percent 5, 10, 20 ...), mirrored below the centre.

#include <cstdint>
#include <string>
#include <vector>

#include "ui/windows/UView.h"

namespace lumetra {

class PSampleViewer;
class UContextMenu;
class UValue;

class PAudioScaleView : public UView {
    LUMETRA_DECLARE_CLASS(PAudioScaleView, UView)
public:
    static constexpr int32_t kPercent = 0;
    static constexpr int32_t kDecibels = 1;
    static constexpr int32_t kLabelSpacing = 25;
    static constexpr int32_t kPercentGroup = 5;
    static constexpr int32_t kTickWidth = 5;
    // The unit menu's items: the units by their number, and hiding the scale.
    static constexpr int32_t kHideTag = 2000;
    static constexpr int32_t kScrollZone = 2;
    static constexpr int32_t kScrollCursor = 5;

    PAudioScaleView() = default;
    // The viewer gives the channel count and the vertical zoom; not retained.
    PAudioScaleView(const URect& frame, PSampleViewer* viewer);
    PAudioScaleView(const PAudioScaleView&) = delete;
    PAudioScaleView& operator=(const PAudioScaleView&) = delete;
    ~PAudioScaleView() override;
    CmObject* clone() const override { return nullptr; }

    void setViewer(PSampleViewer* viewer) { viewer_ = viewer; }
    int32_t getMode() const { return mode_; }
    void setMode(int32_t mode);
    // The editor's switch that shows the scale (retained); "Hide" sets it to 0.
    void setShowValue(UValue* value);
    UValue* getShowValue() const { return showValue_; }
    // The editor's level scroll in pixels (retained): the labels move with it, and a drag
    // on the scale changes it while it has a range.
    void setScrollValue(UValue* value);
    UValue* getScrollValue() const { return scrollValue_; }
    // 2 while the pointer is over a scale that can scroll, else 0.
    int32_t getHoverZone() const { return hoverZone_; }
    bool onMouseMove(const UPoint& where) override;
    bool onMouseEnter(const UPoint& where) override;
    bool onMouseLeave(const UPoint& where) override;
    // A press in the scroll zone drags the waveform's levels: the mouse's rise moves the
    // scroll value up by as many pixels.
    bool onMouseDown(const UPoint& where) override;
    // The corner that shows the unit redraws with a new unit (not retained).
    void setCorner(UView* corner) { corner_ = corner; }
    // "%" and "dB", the current unit checked, and "Hide" when there is a show value; the
    // items go to this view.
    void appendUnitMenu(UContextMenu& menu);
    // The unit's name as the corner shows it: "%", "dB", "" for another.
    static const char* unitText(int32_t unit);
    // The context menu's unit items, and the chosen item.
    bool handleMessage(FMessage* message) override;

    // The number of labels above a lane's centre whose full level lies p pixels away.
    static int32_t labelCount(int32_t p, int32_t unit);
    // The label text of a normalised level (0 .. 1) in the unit; below the centre percent
    // labels take a minus sign.
    static std::string labelText(double level, int32_t unit, bool below);
    // Every label of a lane, top to bottom: its y and text (the centre's included).
    struct Label {
        int32_t y;
        std::string text;
    };
    static std::vector<Label> laneLabels(int32_t top, int32_t bottom, double zoom, int32_t scroll, int32_t unit,
                                         int32_t textHeight);

    void draw(const URect& area) override;

private:
    PSampleViewer* viewer_ = nullptr;
    // Enters the scroll zone when the scroll value has a range.
    void updateHover();

    UValue* showValue_ = nullptr;
    UValue* scrollValue_ = nullptr;
    UView* corner_ = nullptr;
    int32_t mode_ = kPercent;
    int32_t hoverZone_ = 0;
};

// The corner above the level scale: the scale's unit, and a press opens the unit menu.
class PAudioScaleCorner : public UView {
public:
    // The scale is retained.
    PAudioScaleCorner(const URect& frame, PAudioScaleView* scale);
    PAudioScaleCorner(const PAudioScaleCorner&) = delete;
    PAudioScaleCorner& operator=(const PAudioScaleCorner&) = delete;
    ~PAudioScaleCorner() override;
    CmObject* clone() const override { return nullptr; }

    void draw(const URect& area) override;
    bool onMouseDown(const UPoint& where) override;
    // The menu it pops up asks it for the scale's unit items.
    bool handleMessage(FMessage* message) override;

private:
    PAudioScaleView* scale_;
};

void registerAudioScaleViewClasses();

} // namespace lumetra
