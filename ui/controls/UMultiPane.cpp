/*
 * Keeps a list of panes, attaches one of them at a time as the only child view, and draws a row of
 * equally wide tabs for choosing it. Hidden panes have no parent, so the code works on panes_
 * whenever all panes matter and calls UView's own addChild and removeChild to swap the shown one.
 * Tab clicks, Command-Tab and changes to the list all end in setActivePane. layoutTabs computes
 * tabStrip_ and tabWidth_, which drawing and hit testing both read, so it must run after the panes
 * or the frame change.
 */
#include "ui/controls/UMultiPane.h"

#include <algorithm>

#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "ui/controls/ControlScheme.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UKeyCode.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

namespace {

constexpr int32_t kFrameInset = 14; // scheme metric: the tab pane's frame
constexpr int32_t kTabHeight = 12;  // scheme metric: the tabs' height
constexpr int32_t kTabFont = 10;
constexpr int32_t kTabTextColor = 16;
constexpr int32_t kBackgroundBrush = 13;
constexpr int32_t kPaneElement = 10;
constexpr uint8_t kShift = 1;
constexpr uint8_t kCommand = 4;

int32_t metric(const UView& view, int32_t n) { return controlScheme(view).getMetric(n); }

} // namespace

UMultiPane::UMultiPane(const URect& frame, int32_t tabsAtBottom) : UView(frame, nullptr), tabsAtBottom_(tabsAtBottom)
{
    updateBounds();
    setWantsFocus(true);
}

UMultiPane::~UMultiPane()
{
    // The shown pane is a child and a pane: released once, as the pane list's reference.
    std::vector<UView*> children;
    getChildren(children);
    for (UView* child : children) {
        // Erased from the list first, so the loop below does not release this pane a second time.
        // UView::removeChild is named explicitly because this class's override would attach pane 0
        // again.
        panes_.erase(std::remove(panes_.begin(), panes_.end(), child), panes_.end());
        UView::removeChild(child);
        child->release();
    }
    for (UView* pane : panes_)
        pane->release();
    panes_.clear();
}

UView* UMultiPane::getPane(int32_t index) const
{
    return index >= 0 && index < getPaneCount() ? panes_[size_t(index)] : nullptr;
}

void UMultiPane::tellActivePane(UView* pane)
{
    if (!pane)
        return;
    FMessage message("SetActivePane");
    pane->handleMessage(&message);
}

void UMultiPane::setActivePane(int32_t index)
{
    // The children are copied first because removing them changes the list being walked. The base
    // removeChild only detaches the pane; the override would also take it out of panes_.
    std::vector<UView*> children;
    getChildren(children);
    for (UView* child : children)
        UView::removeChild(child);
    if (UView* pane = getPane(index)) {
        UView::addChild(pane);
        tellActivePane(pane);
    }
    activePane_ = index;
    invalidateAll();
}

bool UMultiPane::addChild(UView* child)
{
    // A hidden pane has no parent, so the parent test alone would let it in twice; the search of
    // the list catches it. After a refusal the caller still holds its reference.
    if (!child || child->getParent() || child == this ||
        std::find(panes_.begin(), panes_.end(), child) != panes_.end())
        return false;
    panes_.push_back(child);
    // True for the first pane, and also when the stored index named no pane. Pane 0 is then shown,
    // which need not be the one just added.
    if (getChildCount() == 0)
        setActivePane(0);
    layoutTabs();
    return true;
}

bool UMultiPane::removeChild(UView* child)
{
    const auto at = std::find(panes_.begin(), panes_.end(), child);
    if (at == panes_.end())
        return false;
    // Computed before the erase, which invalidates the iterator.
    const int32_t index = int32_t(at - panes_.begin());
    panes_.erase(at);
    // With three panes and index 2 shown, removing pane 0 lowers the index to 1 and leaves the
    // view alone. Removing pane 2 itself shows pane 0 of the shortened list, or nothing when the
    // list is now empty.
    if (child->getParent() == this) {
        UView::removeChild(child);
        setActivePane(0);
    } else if (index < activePane_) {
        // The index keeps naming the pane that is shown.
        --activePane_;
    }
    layoutTabs();
    return true;
}

void UMultiPane::updateBounds()
{
    const int32_t m14 = metric(*this, kFrameInset), m12 = metric(*this, kTabHeight);
    const int32_t w = frame_.getWidth(), h = frame_.getHeight();
    // For a 300 by 200 frame, a frame inset of 3 and a tab height of 20, tabs at the top give
    // bounds of left 11, top 27, right 289 and bottom 189.
    bounds_ = URect(m14 + 8, m14 + 4, w - m14 - 8, h - m14 - 8);
    if (tabsAtBottom_)
        bounds_.bottom -= m12;
    else
        bounds_.top += m12;
}

void UMultiPane::layoutTabs()
{
    if (!isInWindow())
        return;
    UDrawPort port(this);
    port.setFont(controlScheme(*this).getFont(kTabFont));
    int32_t widest = 0;
    for (UView* pane : panes_)
        widest = std::max(widest, port.getTextWidth(pane->getName().text()));
    // All tabs share one width: names measuring 40, 62 and 55 give 80. Without panes, or with
    // empty names only, the width is 0.
    tabWidth_ = widest > 0 ? widest + kTabPadding : 0;
    const int32_t w = frame_.getWidth(), h = frame_.getHeight(), m12 = metric(*this, kTabHeight);
    tabStrip_ = URect(8, 0, w - 16, h);
    if (tabsAtBottom_)
        tabStrip_.top = h - m12;
    else
        tabStrip_.bottom = tabStrip_.top + m12;
}

URect UMultiPane::getTabRect(int32_t index) const
{
    // The index is not checked. With the strip starting at 8 and tabs 80 wide, tab 2 runs from 168
    // to 248.
    const int32_t left = tabStrip_.left + index * tabWidth_;
    return URect(left, tabStrip_.top, left + tabWidth_, tabStrip_.bottom);
}

bool UMultiPane::drawBackground(const URect&)
{
    UDrawPort port(this);
    port.focus();
    UScheme& scheme = controlScheme(*this);
    const int32_t m12 = scheme.getMetric(kTabHeight);
    URect pane(0, 0, frame_.getWidth(), frame_.getHeight());
    if (tabsAtBottom_)
        pane.bottom -= m12;
    else
        pane.top += m12;
    pane.left += 8;
    pane.right -= 8;
    pane.bottom -= 8;
    scheme.drawElement(&port, pane, kPaneElement, nullptr);
    // Drawn after the pane element, because the tabs reach into its frame and have to lie on top
    // of it.
    drawTabs(port);
    return true;
}

void UMultiPane::drawTabs(UDrawDevice& port)
{
    UScheme& scheme = controlScheme(*this);
    const int32_t m14 = scheme.getMetric(kFrameInset);
    // Each tab is drawn longer than its click area from getTabRect: it is extended by the frame
    // inset on the side that meets the pane.
    URect tab(tabStrip_.left, tabStrip_.top, tabStrip_.left + tabWidth_, tabStrip_.bottom);
    if (tabsAtBottom_)
        tab.top -= m14;
    else
        tab.bottom += m14;
    UFont font = scheme.getFont(kTabFont);
    font.setColor(scheme.getColor(kTabTextColor));
    port.setFont(font);
    for (int32_t i = 0; i < getPaneCount(); ++i) {
        const bool active = i == activePane_;
        const int32_t kind = tabsAtBottom_ ? (active ? 13 : 14) : (active ? 11 : 12);
        scheme.drawElement(&port, tab, kind, nullptr);
        // Set again for each tab, since drawElement works on the same port and may leave another
        // font in it.
        port.setFont(font);
        port.drawTextInRect(panes_[size_t(i)]->getName().text(), tab, 0, 0);
        tab.offset(tabWidth_, 0);
    }
}

const UBrush& UMultiPane::getBackgroundColor() const { return controlScheme(*this).getBrush(kBackgroundBrush); }

bool UMultiPane::onKeyDown(const UKeyCode& key)
{
    if (key.virtualKey != UKeyCode::kTab || !(key.modifiers & kCommand))
        return UView::onKeyDown(key);
    const int32_t count = getPaneCount();
    // Nothing to cycle without a pane.
    if (count == 0)
        return false;
    // Stepping back is done as count - 1 forward, which keeps the remainder from going negative:
    // with 4 panes, going back from 0 gives (0 + 3) % 4 = 3.
    const int32_t step = (key.modifiers & kShift) ? count - 1 : 1;
    // A stored index beyond the panes cycles from where it points.
    const int32_t from = std::clamp(activePane_, 0, count - 1);
    setActivePane((from + step) % count);
    invalidateFrame();
    return true;
}

bool UMultiPane::onBorderMouseDown(const UPoint& where)
{
    // The rectangles are in frame coordinates and so is the point tested against them. A point on
    // no tab returns false and changes nothing.
    for (int32_t i = 0; i < getPaneCount(); ++i) {
        if (!getTabRect(i).pointInside(where))
            continue;
        setActivePane(i);
        invalidateFrame();
        if (UWindow* window = getWindow())
            window->handleUpdateEvent();
        return true;
    }
    return false;
}

void UMultiPane::onResized(const URect& oldBounds)
{
    layoutTabs();
    // Has to come before the differences below, which compare the new bounds_ with the old ones.
    updateBounds();
    // Every pane, the hidden ones too, so that a pane has the right size when it shows.
    const int32_t dx = bounds_.getWidth() - oldBounds.getWidth();
    const int32_t dy = bounds_.getHeight() - oldBounds.getHeight();
    // The tabs and the bounds are already up to date here; the flag only keeps the panes from
    // being resized.
    if (getFlags() & kNoChildResize)
        return;
    for (UView* pane : panes_) {
        const uint32_t modes = pane->getFlags();
        if (!(modes & kLayoutMask))
            continue;
        URect r = pane->getFrame();
        // Attached on both sides a pane stretches, attached on the right alone it moves. When dx
        // is 20, a pane from 10 to 60 becomes 10 to 80 in the first case and 30 to 80 in the
        // second.
        if (modes & kAttachRight) {
            r.right += dx;
            if (!(modes & kAttachLeft))
                r.left += dx;
        }
        if (modes & kAttachBottom) {
            r.bottom += dy;
            if (!(modes & kAttachTop))
                r.top += dy;
        }
        // A pane whose frame stays the same can still ask to be told; it gets its current bounds
        // as the old ones, so it sees a difference of zero.
        if (r != pane->getFrame())
            pane->setFrame(r, pane->isShown());
        else if (modes & kResizeNotify)
            pane->onResized(pane->getBounds());
    }
}

void UMultiPane::sizeToChildren(int32_t marginX, int32_t marginY)
{
    // Top and bottom start inverted so that the first pane sets both. The right edge starts at the
    // full row of tabs, so three tabs of 80 ask for at least 240 even when the panes are narrower.
    URect extent(0, 30000, tabWidth_ * getPaneCount(), -30000);
    for (UView* pane : panes_) {
        const URect& f = pane->getFrame();
        extent = URect(std::min(extent.left, f.left), std::min(extent.top, f.top), std::max(extent.right, f.right),
                       std::max(extent.bottom, f.bottom));
    }
    URect frame = frame_;
    // The last term is the height that frame and tabs take up. A pane bottom of 150, a margin of
    // 10, a frame height of 200 and a bounds height of 160 make 200, before the 8 added below.
    if (marginY >= 0)
        frame.bottom = frame_.top + extent.bottom + marginY + (frame_.getHeight() - bounds_.getHeight());
    if (marginX >= 0)
        frame.right = frame_.left + extent.right + marginX + (frame_.getWidth() - bounds_.getWidth());
    frame.right += 8;
    frame.bottom += 8;
    if (frame == frame_)
        return;
    if (UView* parent = getParent())
        parent->setChildFrame(this, frame, isShown());
    else
        setFrame(frame, false);
}

void UMultiPane::onAttached(UView* parent)
{
    // layoutTabs returns early outside a window, so panes added before attachment get their tabs
    // measured here.
    layoutTabs();
    tellActivePane(getFirstChild());
    UView::onAttached(parent);
}

void registerMultiPaneClasses()
{
    registerClass<UMultiPane>(UView::classRecord(), &createDefaultInstance<UMultiPane>);
}

} // namespace lumetra
