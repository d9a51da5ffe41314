/*
 * Places child views one after another and keeps container sizes in step with them. Adding,
 * removing or resizing a child ends in layout, which either stacks the children and fits this view
 * around them, or wraps them inside the size it has. A changed size is passed to the parent, so
 * nested containers adjust from the inside out. The rack keeps a second, non-owning list of its
 * expandable children, and the slot column adds or drops views at its end as its provider's slots
 * fill and empty.
 */
#include "ui/controls/URowColumn.h"

#include <algorithm>

#include "foundation/containers/CmBitSet.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/object/FClass.h"
#include "ui/controls/ControlScheme.h"
#include "ui/controls/UExpandableView.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UScheme.h"

namespace lumetra {

namespace {

// Positions add up over many children: summed wide, held to a range whose moves and sizes
// cannot overflow.
constexpr int64_t kLimit = 1 << 24;
int32_t held(int64_t v) { return int32_t(std::clamp<int64_t>(v, -kLimit, kLimit)); }

} // namespace

// --- URowColumn ------------------------------------------------------------------------------

void URowColumn::setMargins(int32_t marginX, int32_t marginY, int32_t spacingX, int32_t spacingY)
{
    marginX_ = marginX;
    marginY_ = marginY;
    spacingX_ = spacingX;
    spacingY_ = spacingY;
    layout();
}

bool URowColumn::addChild(UView* child)
{
    if (!UView::addChild(child))
        return false;
    // Never reset: a container that has not had a child keeps the frame it was given, while one
    // that lost its last child is still laid out and, when stacking, shrinks to its margins.
    hadChild_ = true;
    layout();
    return true;
}

bool URowColumn::insertChild(UView* child, int32_t index)
{
    // Calls UView's version, so that layout runs once, after the order is settled.
    if (!UView::addChild(child))
        return false;
    hadChild_ = true;
    std::vector<UView*> children;
    getChildren(children);
    // With children A, B, C and the new N, index 1 moves B and then C to the end, giving A, N, B,
    // C. The list is a snapshot, so its indices hold while the real order changes. A negative
    // index leaves the new child last.
    if (index >= 0 && size_t(index) + 1 < children.size())
        // The children from the position on go behind the new one, in their order.
        for (size_t i = size_t(index); i + 1 < children.size(); ++i)
            bringChildToFront(children[i]);
    layout();
    return true;
}

bool URowColumn::removeChild(UView* child)
{
    if (!UView::removeChild(child))
        return false;
    layout();
    return true;
}

void URowColumn::setChildFrame(UView* child, const URect& frame, bool invalidate)
{
    UView::setChildFrame(child, frame, invalidate);
    // A child's new size shifts the neighbours after it. Changes that the layout itself makes must
    // not start another one.
    if (!laying_)
        layout();
}

void URowColumn::onResized(const URect& oldBounds)
{
    UView::onResized(oldBounds);
    // A stacking view takes its size from its children, so its own resizing needs no new layout. A
    // mere move changes nothing for wrapping either.
    if ((style_ & kWordWrap) &&
        (getWidth() != oldBounds.getWidth() || getHeight() != oldBounds.getHeight()))
        layout();
}

void URowColumn::sizeToChildren(int32_t marginX, int32_t marginY)
{
    // A negative margin leaves that side as it is; the own margin must not turn it into a fit.
    UView::sizeToChildren(marginX < 0 ? marginX : marginX + marginX_, marginY < 0 ? marginY : marginY + marginY_);
}

bool URowColumn::drawBackground(const URect& area)
{
    if (style_ & kBackground) {
        UDrawPort port(this);
        port.focus();
        controlScheme(*this).drawElement(&port, URect(0, 0, getFrame().getWidth(), getFrame().getHeight()), 3, nullptr);
        return true;
    }
    return UView::drawBackground(area);
}

void URowColumn::resizeParent()
{
    UView* parent = getParent();
    if (!parent)
        return;
    URect frame = parent->getFrame();
    // Without a difference the parent is left alone, which spares the layout its new frame could
    // set off.
    if (frame.getWidth() == getWidth() && frame.getHeight() == getHeight())
        return;
    frame.right = frame.left + getWidth();
    frame.bottom = frame.top + getHeight();
    if (UView* grandparent = parent->getParent())
        grandparent->setChildFrame(parent, frame, true);
    else
        parent->setFrame(frame, true);
}

void URowColumn::layout()
{
    // Requests that arrive during a layout are dropped, not queued.
    if (layoutSuspended_ || !hadChild_ || laying_)
        return;
    laying_ = true;
    if (style_ & kWordWrap)
        wrap();
    else
        stack();
    laying_ = false;
}

void URowColumn::stack()
{
    const bool row = isRow();
    int64_t pos = row ? marginX_ : marginY_;
    int32_t maxRight = 0, maxBottom = 0;
    std::vector<UView*> children;
    getChildren(children);
    for (UView* child : children) {
        URect f = child->getFrame();
        if (row)
            f.moveTo(UPoint(held(pos), marginY_));
        else
            f.moveTo(UPoint(marginX_, held(pos)));
        // The next position comes from the held edge of this child. In a row with margin 4 and
        // spacing 2, children 10 and 20 wide go to x 4 and 16; the last right edge is 36 and the
        // view becomes 40 wide.
        pos = row ? int64_t(f.right) + spacingX_ : int64_t(f.bottom) + spacingY_;
        maxRight = std::max(maxRight, f.right);
        maxBottom = std::max(maxBottom, f.bottom);
        if (f != child->getFrame())
            child->setFrame(f, true);
    }
    URect own = getFrame();
    // Child edges are relative to this view, so its own left and top are added. The top-left
    // corner stays where it is.
    own.right = held(int64_t(own.left) + maxRight + marginX_);
    own.bottom = held(int64_t(own.top) + maxBottom + marginY_);
    if (own == getFrame())
        return;
    // kNoAutoSize does not stop this view from changing its size. It sets the no-child-resize flag
    // while the frame changes, and the flag's earlier state is put back afterwards.
    const bool keep = (getFlags() & kNoChildResize) != 0;
    if (style_ & kNoAutoSize)
        setNoChildResize(true);
    // Going through the parent lets an enclosing URowColumn lay itself out around the new size.
    if (UView* parent = getParent())
        parent->setChildFrame(this, own, true);
    else
        setFrame(own, true);
    setNoChildResize(keep);
}

void URowColumn::wrap()
{
    std::vector<UView*> children;
    getChildren(children);
    if (children.empty())
        return;
    // When wrapping, the row style fills downwards and starts a new column to the right; otherwise
    // children run to the right and a new row starts below.
    const bool columns = isRow();
    const bool hiding = (style_ & kClip) != 0;
    const int64_t availW = int64_t(getWidth()) - 2 * int64_t(marginX_);
    const int64_t availH = int64_t(getHeight()) - 2 * int64_t(marginY_);
    // The first child's extent is the pitch of all lines; children of other sizes do not change
    // it.
    const int64_t step = columns ? children.front()->getFrame().getWidth() : children.front()->getFrame().getHeight();
    int64_t x = marginX_, y = marginY_;
    for (UView* child : children) {
        URect f = child->getFrame();
        const int64_t w = f.getWidth(), h = f.getHeight();
        bool hide = false;
        if (columns) {
            // The first child of a line is never wrapped, however large, since a new line would
            // give it no more room.
            if (y != marginY_ && y + h > availH) {
                x += step + spacingX_;
                f.moveTo(UPoint(held(x), marginY_));
                y = int64_t(marginY_) + h + spacingY_;
            } else {
                f.moveTo(UPoint(held(x), held(y)));
                y += h + spacingY_;
            }
            hide = f.right > availW && x > marginX_;
        } else {
            // In a view 100 wide with margins 0, spacing 2 and children 30 x 20, x runs 0, 32, 64;
            // the fourth would end at 126, so it goes to x 0, y 22.
            if (x != marginX_ && x + w > availW) {
                y += step + spacingY_;
                f.moveTo(UPoint(marginX_, held(y)));
                x = int64_t(marginX_) + w + spacingX_;
            } else {
                f.moveTo(UPoint(held(x), held(y)));
                x += w + spacingX_;
            }
            // The first row stays visible even if it is too tall; the first column is treated
            // alike above.
            hide = f.bottom > availH && y > marginY_;
        }
        if (hiding) {
            if (hide)
                child->hide();
            else if (!(child->getFlags() & kVisible))
                child->show();
        }
        if (f != child->getFrame())
            child->setFrame(f, true);
    }
}

// --- URackView -------------------------------------------------------------------------------

bool URackView::addChild(UView* child)
{
    if (!URowColumn::addChild(child))
        return false;
    if (child->isTypeOf("UExpandableView")) {
        auto* expandable = static_cast<UExpandableView*>(child);
        // The list is searched first, so a view added twice is not listed twice.
        if (std::find(expandables_.begin(), expandables_.end(), expandable) == expandables_.end())
            expandables_.push_back(expandable);
    }
    return true;
}

bool URackView::removeChild(UView* child)
{
    if (!URowColumn::removeChild(child))
        return false;
    expandables_.erase(std::remove(expandables_.begin(), expandables_.end(), child), expandables_.end());
    return true;
}

void URackView::expandOnly(UExpandableView* view, bool exclusive)
{
    if (!exclusive) {
        if (view)
            view->setExpanded(false);
        return;
    }
    // A copy: opening and closing lays the rack out, which must not disturb the walk.
    const std::vector<UExpandableView*> listed = expandables_;
    // A null view, or one that is not in the list, closes all listed views.
    for (UExpandableView* each : listed)
        each->setExpanded(each == view);
}

void URackView::expandAll(bool expand)
{
    const std::vector<UExpandableView*> listed = expandables_;
    for (UExpandableView* each : listed)
        each->setExpanded(expand);
}

void URackView::setExpansionStates(const CmBitSet& states)
{
    const std::vector<UExpandableView*> listed = expandables_;
    // Bits go by list position, so saved states fit only while the same views are listed in the
    // same order.
    for (size_t i = 0; i < listed.size(); ++i)
        listed[i]->setExpanded(states.test(int32_t(i)));
}

void URackView::getExpansionStates(CmBitSet& states) const
{
    for (size_t i = 0; i < expandables_.size(); ++i) {
        // Both cases are written, so old bits in the caller's set are overwritten; bits beyond the
        // list stay as they were.
        if (expandables_[i]->isExpanded())
            states.set(int32_t(i));
        else
            states.clear(int32_t(i));
    }
}

// --- USlotColumn -----------------------------------------------------------------------------

USlotColumn::USlotColumn(const URect& frame, int32_t slotKind, USlotProvider* provider)
    : URowColumn(frame, kColumn), slotKind_(slotKind), provider_(provider)
{
    if (!provider_)
        return;
    const int32_t n = provider_->countSlots(slotKind_);
    bool found = false;
    // Walks backwards and inserts at the front, so child k stands for slot k, on which updateSlot
    // relies. With 8 slots and 0 and 2 in use, 7 to 3 are skipped, 2 goes in with the empty 3
    // behind it, then 1 and 0. If all are empty, slot 0 alone is shown.
    for (int32_t i = n - 1; i >= 0; --i) {
        const bool empty = provider_->isSlotEmpty(i, slotKind_);
        // Trailing empty slots are not shown.
        if (empty && !found && i != 0)
            continue;
        if (UView* view = provider_->createSlotView(i, slotKind_))
            if (!insertChild(view, 0))
                view->release();
        if (!empty && !found) {
            found = true;
            if (i + 1 < n)
                append(i + 1);
        }
    }
}

bool USlotColumn::append(int32_t index)
{
    // Callers have checked provider_. A view that the column does not accept is still this
    // method's reference and is released.
    UView* view = provider_->createSlotView(index, slotKind_);
    if (!view)
        return false;
    if (!addChild(view)) {
        view->release();
        return false;
    }
    return true;
}

bool USlotColumn::updateSlot(int32_t index)
{
    if (!provider_)
        return false;
    const int32_t shown = getChildCount();
    const int32_t n = provider_->countSlots(slotKind_);
    if (index < 0 || index >= n)
        return false;
    if (provider_->isSlotEmpty(index, slotKind_)) {
        std::vector<UView*> children;
        getChildren(children);
        // Drops the last view while it and the one before it are both empty, so one empty slot
        // remains at the end. With 0 to 3 shown and 0 in use, emptying 2 removes 3 and 2 and keeps
        // 1. The first view is never removed.
        for (int32_t k = shown - 1; k >= 1; --k) {
            if (!provider_->isSlotEmpty(k, slotKind_) || !provider_->isSlotEmpty(k - 1, slotKind_))
                break;
            if (removeChild(children[size_t(k)]))
                children[size_t(k)]->release();
        }
    } else if (index >= shown - 1) {
        // Filling the spare last slot needs just a new spare; filling a later one first adds the
        // views in between. With 0 to 3 shown, filling 5 appends 4 and 5, then 6 if it exists.
        for (int32_t i = shown; i <= index; ++i)
            append(i);
        if (index + 1 < n)
            append(index + 1);
    }
    resizeParent();
    return true;
}

URowColumn::~URowColumn()
{
    if (FMessenger* messenger = FMessenger::getMessenger())
        messenger->cancelPosted(this, nullptr);
}

bool USlotColumn::handleMessage(FMessage* message)
{
    if (message && message->is("Update Slot")) {
        updateSlot(message->getInt("Index"));
        // Counts as handled even if updateSlot refused the index.
        return true;
    }
    return URowColumn::handleMessage(message);
}

void registerRowColumnClasses()
{
    registerClass<URowColumn>(UView::classRecord(), &createDefaultInstance<URowColumn>);
    // USlotColumn is not registered: it declares no class record and cannot be built without a
    // provider argument.
    registerClass<URackView>(URowColumn::classRecord(), &createDefaultInstance<URackView>);
}

} // namespace lumetra
