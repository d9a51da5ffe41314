#pragma once
// The live scroll bar bound to a scroll value: arrows, page areas and a thumb as long as
// the visible part is of the whole. Arrow and page clicks repeat while held, the thumb
// moves the value while it is dragged, the wheel steps it. The bar is drawn and tracked
// by its own native control, the same on every backend, which exists only while the bar
// is in a shown window.

#include <cstdint>

#include "ui/controls/UControl.h"

namespace lumetra {

class UScrollBarControl;

class UScrollBar : public UDialogControl {
    LUMETRA_DECLARE_CLASS(UScrollBar, UDialogControl)
public:
    static constexpr int16_t kHorizontal = 0;
    static constexpr int16_t kVertical = 1;
    // The part codes of the tracking action.
    static constexpr int16_t kUpArrow = 20;
    static constexpr int16_t kDownArrow = 21;
    static constexpr int16_t kPageUp = 22;
    static constexpr int16_t kPageDown = 23;
    static constexpr int16_t kThumb = 129;
    // The hilite of an inactive bar.
    static constexpr int16_t kInactive = 255;
    // Held arrows and page areas repeat after the delay, then at the interval.
    static constexpr int32_t kRepeatDelayMs = 300;
    static constexpr int32_t kRepeatIntervalMs = 50;

    // Horizontal, without native control; the control base supplies the value.
    UScrollBar();
    // Without a value the bar makes its own scroll value. The thickness is the scheme's
    // bar width (metric 6); the length stays as given.
    UScrollBar(const URect& rect, int16_t orientation, UValue* value);
    ~UScrollBar() override;

    int16_t getOrientation() const { return orientation_; }
    // The bound scroll value's steps and view size; 1, 5 and 1 for another kind of value.
    int32_t getLineStep() const;
    int32_t getPageStep() const;
    int32_t getViewSize() const;
    UScrollBarControl* getControl() const { return control_; }

    using UDialogControl::update;
    void update(CmObject* sender, int32_t hint) override;
    bool handleMessage(FMessage* message) override;
    bool drawBackground(const URect& area) override;
    bool activate(bool active) override;
    bool onMouseDown(const UPoint& where) override;
    bool onKeyDown(const UKeyCode& key) override;
    bool onKeyUp(const UKeyCode& key) override;
    void onDetached(UView* parent) override;
    void onAttached(UView* parent) override;

    // What tracking does for a part, on the bar being tracked.
    static void trackAction(UScrollBarControl* control, int16_t part);
    static UScrollBar* getTrackedBar() { return tracked_; }

private:
    void redrawNow();

    int16_t orientation_ = kHorizontal;
    UScrollBarControl* control_ = nullptr;
    static inline UScrollBar* tracked_ = nullptr;
};

// The native control of a bar: 32-bit minimum, maximum, value and view size, the part
// under a window point and the drawing of arrows, page areas and thumb.
class UScrollBarControl final : public UNativeControl {
public:
    using Action = void (*)(UScrollBarControl* control, int16_t part);

    UScrollBarControl(const URect& windowRect, bool vertical, UScrollBar* bar);

    int32_t getMinimum() const { return min_; }
    int32_t getMaximum() const { return max_; }
    int32_t getValue() const { return value_; }
    int32_t getViewSize() const { return viewSize_; }
    void setMinimum(int32_t v) { min_ = v; }
    void setMaximum(int32_t v) { max_ = v; }
    void setValue(int32_t v) { value_ = v; }
    void setViewSize(int32_t v) { viewSize_ = v; }
    int16_t getHilite() const { return hilite_; }
    void hilite(int16_t part) { hilite_ = part; }
    UScrollBar* getBar() const { return bar_; }
    const URect& getRect() const { return rect_; }

    // The part at a window point: 0 outside or on an inactive bar; no page parts or thumb
    // while the range is empty.
    int16_t findPart(const UPoint& windowPoint) const;
    // The thumb's rect in window coordinates; empty while the range is empty.
    URect getThumbRect() const;
    URect getPartRect(int16_t part) const;
    // Follows the mouse until the button is let go; answers the part released over.
    int16_t track(const UPoint& windowPoint, int16_t part, Action action);

    void moveTo(const UPoint& windowPoint) override;
    void setSize(int16_t width, int16_t height) override;
    void setTitle(const char*) override {}
    void setActive(bool active) override { hilite_ = active ? 0 : UScrollBar::kInactive; }
    void setKeyboardFocus(UWindow*, bool) override {}
    bool isVisible() const override { return visible_; }
    void show() override { visible_ = true; }
    void drawBackground(UDrawPort& port, const URect& windowRect, bool tabPane) override;
    void draw(UDrawPort& port) override;

private:
    int32_t length() const;
    // The track between the arrows along the bar's axis, as offsets from its start.
    void trackExtent(int32_t& start, int32_t& end) const;
    void thumbExtent(int32_t& start, int32_t& end) const;
    int32_t valueAtThumbStart(int32_t start) const;

    URect rect_;
    bool vertical_;
    UScrollBar* bar_;
    int32_t min_ = 0;
    int32_t max_ = 0;
    int32_t value_ = 0;
    int32_t viewSize_ = 0;
    int16_t hilite_ = 0;
    bool visible_ = true;
};

void registerScrollBarClasses();

} // namespace lumetra
