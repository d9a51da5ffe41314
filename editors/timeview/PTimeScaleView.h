#pragma once
// The ruler at the top of a time-based editor: it draws the editor's time scale with ticks
// and labels in the display format, the cycle band between the locators with its handles,
// and lets the user locate, drag or redraw the locators, zoom by dragging vertically,
// choose the display format and start or stop the transport with a double click. The
// ruler's menu button beside it opens the same format menu.

#include <cstdint>

#include "editors/timeview/PTimeView.h"
#include "transport/TTime.h"

namespace lumetra {

class CmStr;
class TTimeValue;
class UMenu;
class UUpDownBox;
class UValue;

class PTimeScaleView : public PTimeView {
    LUMETRA_DECLARE_CLASS(PTimeScaleView, PTimeView)
public:
    // Option flags.
    static constexpr int32_t kShowLocators = 0x1;
    static constexpr int32_t kDarkLook = 0x4;
    // Hover bits of the view's flag word.
    static constexpr uint32_t kNearLeftHandle = 0x100;
    static constexpr uint32_t kNearRightHandle = 0x200;
    static constexpr uint32_t kInTopStrip = 0x400;
    static constexpr uint32_t kHoverBits = kNearLeftHandle | kNearRightHandle | kInTopStrip;
    // Named colours.
    static constexpr int32_t kHandleFill = 20;
    static constexpr int32_t kHandleFrame = 19;
    static constexpr int32_t kLocalCycleFallback = 24;
    static constexpr int32_t kCycleFallback = 17;
    // Cursors of the standard set.
    static constexpr int32_t kTopStripCursor = 11;
    static constexpr int32_t kHandleCursor = 4;
    // Labels nearer than this to both labelled neighbours stay unlabelled.
    static constexpr int32_t kMinLabelGap = 50;
    static constexpr int32_t kTickRecordBuffer = 64;
    // The transport device's display-format value that a modified menu choice sets.
    static constexpr int32_t kDisplayFormatTag = 4027;

    PTimeScaleView();
    PTimeScaleView(const URect& frame, int32_t options);
    ~PTimeScaleView() override;

    // Position modes: a passive ruler (of a project that is not the active one) neither
    // shows nor edits the locators, nor locates; an active one does both.
    static constexpr int32_t kPassiveMode = 4;
    static constexpr int32_t kActiveMode = 7;

    void setOptions(int32_t options);
    int32_t getOptions() const { return options_; }
    void setPositionMode(int32_t mode);
    int32_t getPositionMode() const { return positionMode_; }
    bool isPassive() const { return positionMode_ != kActiveMode; }
    // Own locator values (retained and observed); null for both follows the transport's.
    void setLocatorValues(TTimeValue* left, TTimeValue* right);
    // Sets and notifies the ruler's own value, else the transport device's locator.
    void setLocatorTime(bool right, const TTime& time);
    bool usesTransportLocators() const { return transportLocators_; }
    TTime getLeftLocatorTime() const;
    TTime getRightLocatorTime() const;
    uint32_t getHoverState() const { return getViewerFlags() & kHoverBits; }

    // A label of a linear format as the ruler writes it: Seconds texts ending in "000"
    // lose four characters, frame texts ending in "00" three (unless the label option bit
    // was already set).
    static void shortenLabel(CmStr& text, int32_t domainId, bool optionWasSet);
    // The display-format menu of a time view at a global point: built (with the entry of
    // the shown format marked), popped up, and the choice taken, with the modifiers held.
    static void showFormatMenu(PTimeView* view, const UPoint& where);
    static UMenu* createFormatMenu(PTimeView* view, int32_t& marked);
    static void chooseFormat(PTimeView* view, int32_t tag, uint32_t modifiers);
    // Menu tags: a format is its list index plus the base.
    static constexpr int32_t kFormatItemBase = 1;
    static constexpr int32_t kTimeLinearTag = 100;
    static constexpr int32_t kBarsBeatsLinearTag = 101;
    // The program-wide "Zoom while Locating in Time Scale" preference.
    static bool isZoomWhileLocating();
    static void setZoomWhileLocating(bool on);

    // Background, cycle band, ticks, labels and handles onto a device.
    void drawScale(UDrawDevice& port, const URect& area);
    void draw(const URect& area) override;
    bool onMouseDown(const UPoint& where) override;
    bool onMouseMove(const UPoint& where) override;
    bool onMouseEnter(const UPoint& where) override { return onMouseMove(where); }
    bool onMouseLeave(const UPoint& where) override;
    using PTimeView::update;
    void update(CmObject* sender, int32_t hint) override;
    bool setTimeScale(PTimeScale* scale) override;
    bool sizeToTimeRange() override;
    bool handleMessage(FMessage* message) override;
    void onDetached(UView* parent) override;

private:
    void init();
    void leaveUnit();
    void drawTicks(UDrawDevice& port, const URect& area);
    void drawMusicalTicks(UDrawDevice& port, const URect& area);
    void drawLinearTicks(UDrawDevice& port, const URect& area);
    void drawCycle(UDrawDevice& port, const URect& area, bool& handles);
    void drawHandles(UDrawDevice& port, const URect& area);
    int32_t tickColor(int32_t level) const;
    bool locatorPixels(int32_t& left, int32_t& right) const;
    bool trackWithoutController(const UPoint& where);
    bool trackZoom(const UPoint& where);
    bool trackDrag(const UPoint& where, uint32_t modifiers);
    void setCursorShape(int32_t number);
    void releaseLocators();

    int32_t options_ = 0;
    int32_t positionMode_ = kActiveMode;
    TTimeValue* left_ = nullptr;
    TTimeValue* right_ = nullptr;
    bool transportLocators_ = false;
    // Stands in for the dragged locator while the mouse moves it.
    bool dragging_ = false;
    bool draggingRight_ = false;
    TTime dragTime_;
};

class PTimeScaleMenu : public UView {
    LUMETRA_DECLARE_CLASS(PTimeScaleMenu, UView)
public:
    static constexpr int32_t kButtonTag = 100;
    static constexpr int32_t kMenuOffset = 80;

    PTimeScaleMenu() = default;
    PTimeScaleMenu(const URect& frame, PTimeView* view);
    ~PTimeScaleMenu() override;
    PTimeView* getTimeView() const { return view_; }
    UUpDownBox* getButton() const { return button_; }
    using UView::update;
    void update(CmObject* sender, int32_t hint) override;

private:
    PTimeView* view_ = nullptr; // not retained: the ruler lives beside the button
    UUpDownBox* button_ = nullptr;
    UValue* value_ = nullptr;
};

void registerTimeScaleViewClasses();
// The start-up hook "PTimeScaleView": the ruler's preference.
void registerTimeScaleViewHooks();

} // namespace lumetra
