#pragma once
// The scrolling container: a content view that may be larger than what is seen, the
// clipping view between them (UScrollClient), an optional header strip above, and one
// scroll value per axis with an optional bar for each. The values are the one record of
// the scroll position: bars, the wheel, page keys, scrolling into view and editors change
// them, and the scroll view moves the content whenever a value reports a change.
// Positions count scroll units: a number of pixels per axis, or pixels without a unit.

#include <cstdint>

#include "ui/draw/UDrawAttributes.h"
#include "ui/windows/UScrollViewAccess.h"
#include "ui/windows/UView.h"

namespace lumetra {

class UControl;
class UScrollClient;
class UValue;

class UScrollView : public UView, public UScrollViewAccess {
    LUMETRA_DECLARE_CLASS(UScrollView, UView)
public:
    // The style word.
    static constexpr int32_t kHorizontalBar = 0x01;
    static constexpr int32_t kVerticalBar = 0x02;
    static constexpr int32_t kHeader = 0x08;
    static constexpr int32_t kListBoxFrame = 0x10;
    static constexpr int32_t kHeaderFollows = 0x20;
    static constexpr int32_t kNoBackground = 0x40;   // scrolling repaints instead of moving pixels
    static constexpr int32_t kBackgroundAround = 0x80; // only where the content does not reach
    static constexpr int32_t kFrozenBars = 0x100;
    static constexpr int32_t kInvalidateOnly = 0x200;
    // The inset of the bounds with the list-box frame.
    static constexpr int32_t kFrameInset = 2;

    // No client, content, header, bars or values (derived classes build the rest).
    UScrollView();
    // The content (taken over) may be null; callers pass a header height of 16.
    UScrollView(const URect& frame, int32_t style, UView* content, int32_t headerHeight);
    ~UScrollView() override;

    int32_t getStyle() const { return style_; }
    UScrollClient* getClient() const { return client_; }
    UView* getContentView() const { return content_; }
    // The old content leaves the client and is released; the client takes over the new one.
    void setContentView(UView* view);
    UView* getHeaderView() const { return header_; }
    // False without the header style; the caller places the header.
    bool setHeaderView(UView* view);
    int32_t getHeaderHeight() const { return headerHeight_; }
    UControl* getHScrollBar() const { return hBar_; }
    UControl* getVScrollBar() const { return vBar_; }

    UValue* getHScrollValue() const { return hValue_; }
    UValue* getVScrollValue() const { return vValue_; }
    // Retains the value and binds it to the axis's bar.
    void setHScrollValue(UValue* value);
    void setVScrollValue(UValue* value);
    void setHScrollPosition(int32_t units);
    void setVScrollPosition(int32_t units);
    int32_t getHScrollPosition() const;
    int32_t getVScrollPosition() const;
    // Pixels per unit; below 1 scrolls by pixels. The positions are not rescaled.
    void setScrollUnits(int32_t hUnit, int32_t vUnit);
    int32_t getHScrollUnit() const { return hUnit_; }
    int32_t getVScrollUnit() const { return vUnit_; }
    // The insets of the bars from the edges; -2 or less keeps a margin.
    void setHScrollLimits(int32_t left, int32_t right);
    void setVScrollLimits(int32_t top, int32_t bottom);
    void setBackgroundBrush(const UBrush& brush) { background_ = brush; }
    bool hasSizeBoxCorner() const { return sizeBoxCorner_; }

    // -1 / +1 pages horizontally, -2 / +2 vertically; false without a scroll value there.
    bool scrollPage(int32_t direction) override;
    URect getClientRect() const;
    URect getHScrollBarRect();
    URect getVScrollBarRect();
    // The ranges, steps and view sizes from the client's and the content's sizes.
    void updateScrollBars();

    // Moves the content to the values' positions.
    using UView::update;
    void update(CmObject* sender, int32_t hint) override;
    bool handleMessage(FMessage* message) override;
    bool drawBackground(const URect& area) override;
    bool update(const URect& area) override;
    const UBrush& getBackgroundColor() const override { return background_; }
    bool onMouseDown(const UPoint& where) override;
    void onResized(const URect& oldBounds) override;
    void updateBounds() override;

    // What the views inside ask of it.
    bool getScrollPosition(int32_t axis, int32_t& position, int32_t& unit) const override;
    int32_t changeScrollPosition(int32_t axis, int32_t position) override;
    int32_t limitScrollPosition(int32_t axis, int32_t position) const override;
    bool paintsBackground() const override { return style_ & kInvalidateOnly; }

protected:
    int32_t style_ = 0;
    int32_t headerHeight_ = 0;

private:
    void updateAxis(UValue* value, int32_t visible, int32_t total, int32_t unit);
    void computeSizeBoxCorner();
    void bindValue(UValue*& field, UValue* value, UControl* bar);
    int32_t barWidth() const;
    UValue* axisValue(int32_t axis) const { return axis == kHorizontal ? hValue_ : vValue_; }

    bool sizeBoxCorner_ = false;
    UView* content_ = nullptr;
    UScrollClient* client_ = nullptr;
    UView* header_ = nullptr;
    URect margins_{-1, -1, -1, -1};
    UControl* hBar_ = nullptr;
    UControl* vBar_ = nullptr;
    UValue* hValue_ = nullptr;
    UValue* vValue_ = nullptr;
    int32_t hUnit_ = -1;
    int32_t vUnit_ = -1;
    UBrush background_;
};

// The clipping view between a scroll view and its content; its parent is the scroll view.
class UScrollClient : public UView {
    LUMETRA_DECLARE_CLASS(UScrollClient, UView)
public:
    UScrollClient() = default;
    explicit UScrollClient(const URect& frame) : UView(frame, nullptr) {}

    // A context-menu query about the client goes to the content.
    bool handleMessage(FMessage* message) override;
    void draw(const URect& area) override;
    bool update(const URect& area) override;
    using UView::update;
    // The ranges follow a content that changes its size.
    void setChildFrame(UView* child, const URect& frame, bool invalidate) override;

private:
    UScrollView* owner() const;
};

void registerScrollViewClasses();

} // namespace lumetra
