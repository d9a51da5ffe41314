/*
 * Implements a draggable bar between views: moving it resizes the first and second views at the
 * edges facing the bar and shifts the moving views whole. The drag and the correction after a
 * resize both end in moveBy, which holds back window updates, places the views and then the bar,
 * and takes stacked horizontal separators along through moveStacked. The separator registers as a
 * dependent of the views it tracks, so that update can drop one that is destroyed. The minimum
 * sizes feed the limits of the drag, the correction and the stack.
 */
#include "ui/windows/USeparatorView.h"

#include <algorithm>
#include <vector>

#include "foundation/containers/CmLinkedList.h"
#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UScheme.h"
#include "ui/draw/USprite.h"
#include "ui/windows/UController.h"
#include "ui/windows/UCursor.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

namespace {

constexpr int32_t kDestroyedHint = 2;
constexpr int32_t kDragColour = 9;
constexpr int32_t kCursorSplitVertical = 9;
constexpr int32_t kCursorSplitHorizontal = 8;

void tellWindow(UWindow* window, const char* name)
{
    auto* message = new FMessage(name);
    window->handleMessage(message);
    message->release();
}

void paintDragImage(UDrawPort& port, USprite& sprite)
{
    port.setBrushColor(kDragColour);
    port.fillRect(sprite.getRect());
}

} // namespace

// An instance from the class factory gets its lists too, since the destructor and the lookups use
// them without a null test.
USeparatorView::USeparatorView()
    : firstViews_(new CmLinkedList), secondViews_(new CmLinkedList), movingViews_(new CmLinkedList)
{
}

USeparatorView::USeparatorView(UView* first, UView* second, uint32_t flags)
    : UView(URect(), nullptr), firstViews_(new CmLinkedList), secondViews_(new CmLinkedList),
      movingViews_(new CmLinkedList), separatorFlags_(flags)
{
    track(first, firstViews_);
    track(second, secondViews_);
    // With one view missing, the other is still tracked, but no frame, size mode or minimum is
    // set.
    if (!first || !second)
        return;
    if (flags & kSecondMinFromFirst)
        secondMinimum_ = first->getWidth();
    else if (flags & kFirstMinFromSecond)
        firstMinimum_ = second->getWidth();

    URect f = first->getFrame();
    URect s = second->getFrame();
    const bool horizontal = flags & kHorizontal;
    // far edge of the first view and near edge of the second, in the moving direction
    int32_t& far = horizontal ? f.bottom : f.right;
    // Both references point into the copies f and s, so the steps below serve either direction and
    // the views themselves change only at setFrame.
    int32_t& near = horizontal ? s.top : s.left;
    const int16_t fixedMode = horizontal ? 0x700 : 0xB00;
    first->setSizeMode(fixedMode);
    setSizeMode(fixedMode);

    int32_t gap = near - far;
    if (gap < 0) {
        if (flags & kKeepFirstFrame)
            near = far;
        else if (flags & kKeepSecondFrame)
            far = near;
        else {
            // The overlap is split: far 110 and near 100 give a gap of -10, and both edges meet at
            // 105.
            far += gap / 2;
            near -= gap / 2;
        }
        gap = 0;
    }
    if (gap < getThickness()) {
        if (flags & kKeepFirstFrame)
            near = far + getThickness();
        else if (flags & kKeepSecondFrame)
            far = near - getThickness();
        else {
            // Room for the bar comes from both sides: far 100, near 102 and a thickness of 6 give
            // a middle of 101, then far 98 and near 104.
            const int32_t middle = near - gap / 2;
            far = middle - getThickness() / 2;
            near = middle + getThickness() / 2;
        }
    }

    // Across its direction of movement the bar covers only the stretch both views share: 0 to 200
    // beside 20 to 220 gives 20 to 200.
    URect bar = horizontal ? URect(std::max(f.left, s.left), f.bottom, std::min(f.right, s.right), s.top)
                           : URect(f.right, std::max(f.top, s.top), s.left, std::min(f.bottom, s.bottom));
    setFrame(bar, false);
    if (!(flags & kKeepFirstFrame))
        first->setFrame(f, true);
    if (!(flags & kKeepSecondFrame))
        second->setFrame(s, true);
    second->setSizeMode(0xF00);
}

USeparatorView::~USeparatorView()
{
    for (CmLinkedList* list : {firstViews_, secondViews_, movingViews_}) {
        // Each view must forget this dependent, or a later notification would reach a deleted
        // object.
        for (int32_t i = 0; i < list->getCount(); ++i)
            list->at(i)->removeDependent(this);
        delete list;
    }
}

void USeparatorView::track(UView* view, CmLinkedList* list)
{
    if (!view)
        return;
    list->addLast(view);
    view->addDependent(this);
}

UView* USeparatorView::getFirstView(int32_t index) const { return static_cast<UView*>(firstViews_->at(index)); }
UView* USeparatorView::getSecondView(int32_t index) const { return static_cast<UView*>(secondViews_->at(index)); }
UView* USeparatorView::getMovingView(int32_t index) const { return static_cast<UView*>(movingViews_->at(index)); }
void USeparatorView::addFirstView(UView* view) { track(view, firstViews_); }
void USeparatorView::addSecondView(UView* view) { track(view, secondViews_); }
void USeparatorView::addMovingView(UView* view) { track(view, movingViews_); }

bool USeparatorView::removeView(UView* view)
{
    for (CmLinkedList* list : {firstViews_, secondViews_, movingViews_})
        if (list->containsIdentical(view)) {
            list->removeObject(view);
            // A view may stand in several lists; the dependency goes only when none holds it any
            // more, since update needs the destruction notice for the entries that remain.
            if (!containsView(view))
                view->removeDependent(this);
            return true;
        }
    return false;
}

bool USeparatorView::containsView(const UView* view) const
{
    return view && (firstViews_->containsIdentical(view) || secondViews_->containsIdentical(view) ||
                    movingViews_->containsIdentical(view));
}

void USeparatorView::update(CmObject* sender, int32_t hint)
{
    if (hint == kDestroyedHint) {
        // The view is going: every entry of it leaves the lists, without touching it more.
        for (CmLinkedList* list : {firstViews_, secondViews_, movingViews_})
            while (list->containsIdentical(sender))
                list->removeObject(sender);
        return;
    }
    UView::update(sender, hint);
}

void USeparatorView::setFirstMinimum(int32_t size)
{
    // While the flag is set the value is ignored, so a width taken by the constructor stays.
    if (!(separatorFlags_ & kFirstMinFromSecond))
        firstMinimum_ = size;
}

void USeparatorView::setSecondMinimum(int32_t size)
{
    if (!(separatorFlags_ & kSecondMinFromFirst))
        secondMinimum_ = size;
}

// --- Moving ------------------------------------------------------------------------------

void USeparatorView::placeView(UView* view, const URect& frame, bool invalidate)
{
    if (UView* parent = view->getParent())
        parent->setChildFrame(view, frame, invalidate);
    else
        view->setFrame(frame, invalidate);
}

bool USeparatorView::moveBy(int32_t delta, bool invalidate, bool cascade)
{
    UWindow* window = getWindow();
    // Nested moves find the window already deferred and leave the flush to the outermost one, so
    // the whole cascade ends in a single update.
    const bool wasDeferred = window && window->isUpdateDeferred();
    if (window)
        window->setUpdateDeferred(true);
    bool shortened = false;
    // Towards the start, the separators above go first and may shorten delta, which is passed by
    // reference; every step below then uses the shortened value.
    if (cascade && delta < 0)
        shortened = moveStacked(delta, invalidate);

    const bool horizontal = isHorizontal();
    URect own = getFrame();
    if (horizontal)
        own.offset(UPoint(0, delta));
    else
        own.offset(UPoint(delta, 0));
    for (int32_t i = 0; i < firstViews_->getCount(); ++i) {
        UView* view = getFirstView(i);
        URect r = view->getFrame();
        (horizontal ? r.bottom : r.right) += delta;
        placeView(view, r, invalidate);
    }
    for (int32_t i = 0; i < secondViews_->getCount(); ++i) {
        UView* view = getSecondView(i);
        URect r = view->getFrame();
        (horizontal ? r.top : r.left) += delta;
        placeView(view, r, invalidate);
    }
    for (int32_t i = 0; i < movingViews_->getCount(); ++i) {
        UView* view = getMovingView(i);
        URect r = view->getFrame();
        r.offset(horizontal ? UPoint(0, delta) : UPoint(delta, 0));
        placeView(view, r, invalidate);
    }
    // Our own move is no resize of the parent: no shortfall correction for it.
    moving_ = true;
    placeView(this, own, invalidate);
    moving_ = false;

    // Towards the end, this separator goes first to make room, and those above follow.
    if (cascade && delta > 0)
        shortened = moveStacked(delta, invalidate) || shortened;
    // The pending notifications go out while updates are still held back, so that what they change
    // is part of the one update event.
    if (window && !wasDeferred) {
        FDependencies::getTable().flushDeferred(nullptr);
        window->setUpdateDeferred(false);
        window->handleUpdateEvent();
    }
    return shortened;
}

bool USeparatorView::moveStacked(int32_t& delta, bool invalidate)
{
    UView* parent = getParent();
    if (!parent || !isHorizontal())
        return false;
    CmLinkedList found;
    parent->collectViews("USeparatorView", found);
    std::vector<USeparatorView*> stack;
    for (int32_t i = 0; i < found.getCount(); ++i) {
        auto* separator = static_cast<USeparatorView*>(found.at(i));
        if (!separator->isHorizontal())
            continue;
        // The new separator goes before the first one whose top is not above its own, which keeps
        // the stack ordered from top to bottom.
        auto at = std::find_if(stack.begin(), stack.end(), [&](const USeparatorView* other) {
            return !(other->getFrame().top < separator->getFrame().top);
        });
        stack.insert(at, separator);
    }
    if (stack.size() < 2)
        return false;
    const auto self = std::find(stack.begin(), stack.end(), this);
    if (self == stack.end())
        return false;
    const int32_t k = int32_t(self - stack.begin());
    int32_t j = 0;
    // Looks upwards for the nearest pane attached at both top and bottom, the one that gives or
    // takes the height; without one, j stays 0, the topmost separator.
    for (int32_t i = k - 1; i >= 0; --i) {
        const UView* pane = stack[size_t(i)]->getFirstView(0);
        if (pane && (pane->getSizeMode() & (kAttachTop | kAttachBottom)) == (kAttachTop | kAttachBottom)) {
            j = i;
            break;
        }
    }
    bool shortened = false;
    if (delta < 0) {
        const USeparatorView* top = stack[size_t(j)];
        if (const UView* pane = top->getFirstView(0)) {
            // A pane 120 high with a minimum of 100 has room 20, so a delta of -30 becomes -20 and
            // the move counts as shortened.
            const int32_t room = std::max(0, pane->getHeight() - top->firstMinimum_);
            if (-delta > room) {
                delta = -room;
                shortened = true;
            }
        }
        // From the top down, so that each separator has moved before the one below comes closer;
        // the other branch runs from the bottom up for the same reason. cascade is false, or each
        // of them would move the stack again.
        for (int32_t i = j; i < k; ++i)
            stack[size_t(i)]->moveBy(delta, invalidate, false);
    } else {
        for (int32_t i = k - 1; i >= j; --i)
            stack[size_t(i)]->moveBy(delta, invalidate, false);
    }
    return shortened;
}

// --- Dragging ----------------------------------------------------------------------------

void USeparatorView::windowExtent(const UView* view, int32_t& start, int32_t& end) const
{
    UPoint from;
    // Both corners are converted to window coordinates, so that views with different parents can
    // be compared.
    UPoint to(view->getFrame().getWidth(), view->getFrame().getHeight());
    view->frameToWindow(from);
    view->frameToWindow(to);
    start = isHorizontal() ? from.y : from.x;
    end = isHorizontal() ? to.y : to.x;
}

bool USeparatorView::onMouseDown(const UPoint& where)
{
    UWindow* window = getWindow();
    UController* controller = UController::getController();
    if (!window || !controller)
        return false;
    tellWindow(window, "Begin Manipulation");
    separatorFlags_ |= kDragging;
    const bool horizontal = isHorizontal();
    const bool live = separatorFlags_ & kLiveDrag;

    UPoint down = where;
    localToWindow(down);
    const int32_t grab = horizontal ? where.y : where.x;
    // The bar's own leading edge in the window: a press at 305 that lies 5 inside the bar gives
    // 300. The loop subtracts grab from each mouse position in the same way.
    const int32_t start = (horizontal ? down.y : down.x) - grab;
    int32_t lower = start;
    int32_t upper = start;
    if (const UView* first = getFirstView(0)) {
        int32_t begin = 0, end = 0;
        windowExtent(first, begin, end);
        // The limits are positions of the leading edge. A first view beginning at 20 with a
        // minimum of 50 gives lower 70.
        lower = begin + firstMinimum_;
    }
    if (const UView* second = getSecondView(0)) {
        int32_t begin = 0, end = 0;
        windowExtent(second, begin, end);
        upper = end - secondMinimum_;
    }
    // With either flag the range is measured from the opposite limit: lower 70 and secondMinimum_
    // 150 give upper 220, whatever the second view's extent.
    if (separatorFlags_ & kSecondMinFromFirst)
        upper = lower + secondMinimum_;
    else if (separatorFlags_ & kFirstMinFromSecond)
        lower = upper - firstMinimum_;

    // The drag image: the separator's rectangle in window coordinates.
    URect image;
    getLocalRect(image);
    UPoint origin;
    localToWindow(origin);
    image.offset(origin);
    // A port per step: what a screen port drew reaches the window when the port closes.
    USprite* sprite = nullptr;
    if (!live) {
        UDrawPort port(window);
        sprite = new USprite(image, int32_t(0), &paintDragImage, UPoint(image.left, image.top), uintptr_t(0));
        URect visible;
        window->getLocalRect(visible);
        sprite->show(port, visible);
    }

    int32_t position = start;
    while (getMouseButtons()) {
        if (!controller->runOnce())
            break;
        if (live && !controller->processUpdates())
            break;
        UPoint mouse;
        getMousePosition(mouse);
        // Converted to the window, because in a live drag the bar's local coordinates move with
        // it.
        localToWindow(mouse);
        int32_t next = (horizontal ? mouse.y : mouse.x) - grab;
        if (next < lower)
            next = lower;
        else if (next > upper)
            next = upper;
        if (next == position)
            continue;
        if (live) {
            moveBy(next - position, true, true);
            // The position is read back, since moveBy may have moved less than asked.
            UPoint now;
            localToWindow(now);
            position = horizontal ? now.y : now.x;
        } else {
            UDrawPort port(window);
            sprite->moveTo(port, horizontal ? UPoint(image.left, next) : UPoint(next, image.top));
            position = next;
        }
    }
    if (!live) {
        {
            // This port closes with the block, before the sprite is released and the views move.
            UDrawPort port(window);
            sprite->hide(port);
        }
        sprite->release();
        if (position != start)
            moveBy(position - start, true, true);
    }
    separatorFlags_ &= ~kDragging;
    tellWindow(window, "End Manipulation");
    return true;
}

bool USeparatorView::onMouseEnter(const UPoint&)
{
    setCursor(UCursor::getThemeCursor(isHorizontal() ? kCursorSplitVertical : kCursorSplitHorizontal));
    return true;
}

bool USeparatorView::onMouseLeave(const UPoint&)
{
    // The pointer can leave the bar during a drag; the split cursor then stays.
    if (!(separatorFlags_ & kDragging))
        setCursor(nullptr);
    return true;
}

// --- Layout and drawing ------------------------------------------------------------------

int32_t USeparatorView::paneSize(const UView* view) const
{
    return isHorizontal() ? view->getFrame().getHeight() : view->getFrame().getWidth();
}

void USeparatorView::onResized(const URect& oldBounds)
{
    UView::onResized(oldBounds);
    const UView* first = getFirstView(0);
    const UView* second = getSecondView(0);
    if (first && second && !moving_) {
        const int32_t firstSize = paneSize(first);
        const int32_t secondSize = paneSize(second);
        int32_t correction = 0;
        if (firstSize < firstMinimum_) {
            // A first pane of 80 with a minimum of 100 asks for +20, dropped if that would push
            // the second under its own minimum.
            correction = firstMinimum_ - firstSize;
            if (secondSize - correction < secondMinimum_)
                correction = 0;
        } else if (secondSize < secondMinimum_) {
            // Here the correction is negative: 90 against a minimum of 100 gives -10, which moves
            // the bar towards the first view.
            correction = secondSize - secondMinimum_;
            if (firstSize + correction < firstMinimum_)
                correction = 0;
        }
        if (correction != 0)
            moveBy(correction, true, true);
    }
    if (!(getBounds() == oldBounds))
        invalidateAll();
}

void USeparatorView::draw(const URect&)
{
    UScheme* scheme = getScheme();
    if (!scheme)
        return;
    UDrawPort port(this);
    URect local;
    getLocalRect(local);
    scheme->drawFieldBevel(&port, local, !isHorizontal());
}

void registerSeparatorClasses()
{
    registerClass<USeparatorView>(UView::classRecord(), &createDefaultInstance<USeparatorView>);
}

} // namespace lumetra
