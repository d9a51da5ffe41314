#pragma once
// The tab view: a framed area with a row of tabs along its top (or bottom) edge, one tab
// per pane, of which one pane is shown at a time. Panes are ordinary views added to the
// multi-pane; their names are the tab titles. A click on a tab or Command-Tab
// (Command-Shift-Tab backwards) shows another pane, which hears "SetActivePane" so that it
// can refresh itself. Only the shown pane is a child view; the others live in the pane
// list, which holds the one reference to each.

#include <cstdint>
#include <vector>

#include "ui/windows/UView.h"

namespace lumetra {

class UMultiPane : public UView {
    LUMETRA_DECLARE_CLASS(UMultiPane, UView)
public:
    // Tabs are this much wider than the widest name.
    static constexpr int32_t kTabPadding = 18;

    UMultiPane() = default;
    // tabsAtBottom 0 puts the tabs along the top edge.
    UMultiPane(const URect& frame, int32_t tabsAtBottom);
    ~UMultiPane() override;

    // The pane at the index becomes the only child and hears "SetActivePane"; the index is
    // kept even when no pane is there (nothing is shown then).
    virtual void setActivePane(int32_t index);
    int32_t getActivePane() const { return activePane_; }
    int32_t getPaneCount() const { return int32_t(panes_.size()); }
    UView* getPane(int32_t index) const;
    bool hasTabsAtBottom() const { return tabsAtBottom_ != 0; }
    int32_t getTabWidth() const { return tabWidth_; }
    const URect& getTabStrip() const { return tabStrip_; }
    // In frame coordinates.
    URect getTabRect(int32_t index) const;
    // Measures the names in scheme font 10; only while the view is in a window.
    void layoutTabs();

    // A pane is appended (the multi-pane takes the caller's reference); the first becomes
    // the shown one. Refused for a view that has a parent or is a pane already.
    bool addChild(UView* child) override;
    // The pane leaves the list (the caller has its reference back); when it was shown,
    // pane 0 is shown instead.
    bool removeChild(UView* child) override;
    bool drawBackground(const URect& area) override;
    const UBrush& getBackgroundColor() const override;
    bool onKeyDown(const UKeyCode& key) override;
    bool onBorderMouseDown(const UPoint& where) override;
    void onResized(const URect& oldBounds) override;
    void sizeToChildren(int32_t marginX, int32_t marginY) override;
    void updateBounds() override;
    void onAttached(UView* parent) override;

private:
    void tellActivePane(UView* pane);
    void drawTabs(UDrawDevice& port);

    std::vector<UView*> panes_;
    int32_t tabsAtBottom_ = 0;
    int32_t tabWidth_ = 0;
    URect tabStrip_;
    int32_t activePane_ = -1;
};

void registerMultiPaneClasses();

} // namespace lumetra
