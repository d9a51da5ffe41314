// The mouse gestures of group views: dragging the splitter bars, moving a group within
// its view, handing it to another group view, tearing it off onto the desktop and
// putting a floating group back.
#include <algorithm>

#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "ui/controls/UGroupBorder.h"
#include "ui/controls/UGroupView.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/URubberBand.h"
#include "ui/draw/USprite.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UKeyCode.h"
#include "ui/windows/UPopupWindow.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

namespace {

constexpr int32_t kOutlineColour = UColor::kGray60; // named colour 9
constexpr uint32_t kAnyModifier = UKeyCode::kShift | UKeyCode::kOption | UKeyCode::kCommand | UKeyCode::kControl;

void paintBar(UDrawPort& port, USprite& sprite)
{
    port.setBrushColor(kOutlineColour);
    port.fillRect(sprite.getRect());
}

// Calls back with the mouse's global position while the button is down; false when the
// user cancels, true on release.
template <class Moved>
bool followMouse(UController& controller, UPoint& mouse, Moved moved)
{
    // The loop keeps control until the button is released, so pending redraws have to be run from
    // inside it. If the button is already up, `mouse` keeps the caller's value, which is why
    // callers fill it in beforehand.
    while (controller.stillDown()) {
        controller.processUpdates();
        if (controller.isUserCancel())
            return false;
        controller.getMousePosition(mouse);
        moved(mouse);
    }
    return true;
}

// Either the style asks for live dragging or a modifier key held at the start turns it on for this
// drag. The callers ask once, so pressing a key later does not switch modes.
bool liveMode(uint16_t style, UController& controller)
{
    return (style & UGroupView::kLiveDrag) || (controller.getModifiers() & kAnyModifier);
}

} // namespace

// --- Splitter bars -----------------------------------------------------------------------------

void UGroupView::dragSplitter(UGroup* group, const UPoint& where)
{
    UController* controller = UController::getController();
    UWindow* window = getWindow();
    URect barRect;
    if (!controller || !window || !getBarRect(group, barRect))
        return;
    const bool horizontal = isHorizontal();
    const bool live = liveMode(style_, *controller);
    auto along = [horizontal](const UPoint& p) { return horizontal ? p.x : p.y; };
    const int32_t start = along(where);

    // The outline: the bar's rectangle in window coordinates.
    URect image = barRect;
    // The sprite is drawn through a port on the window, so the view's origin is converted and
    // added to the bar's rectangle.
    UPoint origin;
    localToWindow(origin);
    image.offset(origin.x, origin.y);
    USprite* sprite = nullptr;
    if (!live) {
        UDrawPort port(window);
        sprite = new USprite(image, int32_t(0), &paintBar, image.topLeft(), uintptr_t(0));
        URect visible;
        window->getLocalRect(visible);
        sprite->show(port, visible);
    }
    int32_t applied = 0; // live: what has been applied so far; outline: where the sprite is
    bool cancelled = false;
    while (controller->stillDown()) {
        controller->processUpdates();
        // Only the outline can be cancelled: it has changed nothing yet, while a live drag has
        // already resized the groups.
        if (!live && controller->isUserCancel()) {
            cancelled = true;
            break;
        }
        UPoint mouse;
        getMousePosition(mouse);
        const int32_t wanted = along(mouse) - start;
        if (live) {
            // A live drag applies just the difference from what is already done. The step is read
            // back after the call because resizeGroupBy may change it. If the mouse is 30 units
            // from the start and only 20 are granted, `applied` becomes 20 and the next pass asks
            // for the remaining 10.
            int32_t step = wanted - applied;
            if (step != 0 && resizeGroupBy(group, step, true)) {
                applied += step;
                redrawNow();
            }
            continue;
        }
        // Here the last argument is false, so resizeGroupBy only tells how far the bar could go.
        // Since nothing has been applied, each pass asks for the full distance from the start. A
        // refusal gives 0 and puts the outline back on the bar's old place.
        int32_t delta = wanted;
        const int32_t allowed = delta != 0 && resizeGroupBy(group, delta, false) ? delta : 0;
        if (allowed == applied)
            continue;
        applied = allowed;
        UDrawPort port(window);
        // `image` stays the starting rectangle, so `applied` is added to it afresh and does not
        // pile up from move to move.
        sprite->moveTo(port, horizontal ? UPoint(image.left + applied, image.top) : UPoint(image.left, image.top + applied));
    }
    if (live)
        return;
    {
        // The outline goes before the groups are resized; hidden later, it could put its saved
        // background over the new layout.
        UDrawPort port(window);
        sprite->hide(port);
    }
    sprite->release();
    if (!cancelled && applied != 0) {
        int32_t delta = applied;
        resizeGroupBy(group, delta, true);
        redrawNow();
    }
}

// --- Moving groups -----------------------------------------------------------------------------

int32_t UGroupView::indexForPoint(const UPoint& where, const UGroup* moving) const
{
    // The half of the group under the point decides: the first half answers the index before it,
    // the second half the one after it, both kept within the list. With three groups side by side,
    // the left half of group 1 gives 0 and its right half gives 2. Groups without a border are
    // skipped, and a point over no border gives 0.
    const int32_t last = countGroups() - 1;
    for (int32_t i = 0; i <= last; ++i) {
        const UGroup* group = groups_[size_t(i)];
        if (!group->border_ || !group->border_->getFrame().pointInside(where))
            continue;
        // Over its own border the moving group answers its present index, so moveGroupToPoint
        // leaves everything as it is.
        const URect& f = group->border_->getFrame();
        if (group == moving)
            return i;
        const int32_t before = i == 0 ? 0 : i - 1;
        if (isHorizontal())
            return where.x <= f.left + f.getWidth() / 2 ? before : (i == last ? i : i + 1);
        // Without kVerticalFit a stacked group is not split into halves, and the dropped one
        // always goes after it.
        if (style_ & kVerticalFit)
            return where.y <= f.top + f.getHeight() / 2 ? before : (i == last ? i : i + 1);
        return i == last ? i : i + 1;
    }
    return 0;
}

void UGroupView::moveGroupToPoint(UGroup* group, const UPoint& where)
{
    const int32_t current = indexOf(group);
    if (current < 0)
        return;
    const int32_t index = indexForPoint(where, group);
    if (index == current)
        return;
    groups_.erase(groups_.begin() + current);
    // The index refers to the list before the erase. With four groups, moving group 0 to index 3
    // leaves three in the list, and inserting at 3 puts it at the end. The clamp keeps the
    // position within the shortened list.
    groups_.insert(groups_.begin() + std::clamp(index, 0, countGroups()), group);
    relayout();
    redrawNow();
}

bool UGroupView::transferGroup(UGroup* group, UGroupView* target, const UPoint& where)
{
    if (!group || !target || target == this || indexOf(group) < 0)
        return false;
    // Both views have to agree, and they are asked before anything changes, so a refusal leaves
    // the group where it was.
    if (!canReleaseGroup(group, target, where) || !target->canAcceptGroup(group, this, where))
        return false;
    if (group->border_) {
        undockGroup(group);
    } else if (UFloatingGroup* window = group->floating_) {
        // The window's destructor would mark the group hidden. Clearing both pointers before
        // close() prevents that, and for the same reason the frame has to be saved here by hand. A
        // group that is neither docked nor floating skips both branches and just changes lists.
        group->lastFloatingRect_ = window->getFrame();
        group->floating_ = nullptr;
        window->forgetGroup();
        window->close();
    }
    removeGroup(group);
    group->placement_ = UGroup::kDocks;
    target->insertGroup(group, this, where);
    return true;
}

UGroupView* UGroupView::findGroupViewAt(const UPoint& where)
{
    UDesktop* desktop = UDesktop::getDesktop();
    UWindow* window = desktop ? desktop->findWindowAt(where) : nullptr;
    if (!window)
        return nullptr;
    UPoint local = where;
    window->globalToLocal(local);
    // The search climbs from the view under the point through its parents, so a point over a
    // group's content still finds the group view around it.
    for (UView* view = window->findViewAt(local, true); view; view = view->getParent())
        if (view->isA("UGroupView"))
            return static_cast<UGroupView*>(view);
    return nullptr;
}

bool UGroupView::trackOutline(URect& rect, const UPoint& click)
{
    UController* controller = UController::getController();
    if (!controller)
        return false;
    UPoint mouse;
    controller->getMousePosition(mouse);
    // `click` is the offset of the mouse within the rectangle, which keeps the grabbed spot under
    // the pointer: with the mouse at (300, 200) and a click at (5, 8) the corner lies at (295,
    // 192).
    rect.moveTo(UPoint(mouse.x - click.x, mouse.y - click.y));
    auto* band = new URubberBand(nullptr, rect, mouse, URubberBand::kMove);
    band->setLimits(UDesktop::getDesktopRect());
    band->trackTo(mouse);
    const bool done = followMouse(*controller, mouse, [band](const UPoint& at) { band->trackTo(at); });
    // The rectangle is handed back after a cancel too, so callers must check the answer before
    // they use it.
    band->getRect(rect);
    band->erase();
    band->release();
    return done;
}

// Runs the drag and then decides by what lies under the mouse. Inside this view the group is
// reordered if kReorder is set; over another group view it is handed over; over no window at all
// it floats if it has kMayFloat. In the remaining cases the group stays docked as it was.
void UGroupView::dragGroup(UGroup* group, const UPoint& click)
{
    UController* controller = UController::getController();
    if (!controller || !group || !group->border_)
        return;
    URect rect = group->border_->getFrame();
    // The size comes from the border's frame, but the position has to be global because the
    // tracking runs across the whole desktop.
    UPoint topLeft(0, 0);
    group->border_->frameToGlobal(topLeft);
    rect.moveTo(topLeft);
    if (!liveMode(style_, *controller)) {
        if (!trackOutline(rect, click))
            return;
    } else if (!trackPicture(rect, click)) {
        return;
    }
    // Undocking or handing over may drop references to the group or this view, and both are still
    // used below; the releases at the end balance these.
    retain();
    group->retain();
    UPoint drop;
    controller->getMousePosition(drop);
    UPoint local = drop;
    globalToLocal(local);
    URect bounds;
    getLocalRect(bounds);
    UWindow* over = UDesktop::getDesktop() ? UDesktop::getDesktop()->findWindowAt(drop) : nullptr;
    if (over == getWindow() && bounds.pointInside(local)) {
        if (style_ & kReorder)
            moveGroupToPoint(group, local);
    } else if (over) {
        if (UGroupView* target = findGroupViewAt(drop); target && target != this) {
            UPoint there = drop;
            target->globalToLocal(there);
            transferGroup(group, target, there);
        }
    } else if (group->hasFlag(UGroup::kMayFloat)) {
        // The group has left its dock by the time floatAt runs, so if no window can be made it is
        // marked hidden.
        undockGroup(group);
        group->placement_ = UGroup::kFloats;
        if (!group->floatAt(UPoint(drop.x - click.x, drop.y - click.y), this))
            group->visible_->setValue(0);
    }
    group->release();
    release();
}

// The window that carries a group's picture over the desktop during a live drag: the
// desktop's own overlay only inverts, so an opaque picture needs a window of its own.
class DragPicture : public UPopupWindow {
public:
    // Takes over the caller's reference to the picture and releases it in the destructor. The
    // picture may be null; then only the frame is drawn.
    DragPicture(const URect& frame, UBitmap* picture) : UPopupWindow(frame, 0, "Group"), picture_(picture) {}
    ~DragPicture() override
    {
        if (picture_)
            picture_->release();
    }
    void drawContent(const URect& area) override
    {
        UWindow::drawContent(area);
        UDrawPort port(this);
        URect all;
        getLocalRect(all);
        if (picture_)
            port.drawBitmap(picture_, all, all, 0);
        UPen pen(kOutlineColour);
        pen.width = 2;
        port.setPen(pen);
        port.frameRect(all);
    }

private:
    UBitmap* picture_;
};

bool UGroupView::trackPicture(URect& rect, const UPoint& click)
{
    UController* controller = UController::getController();
    // The group's picture: what its window shows under a sprite at the group's place.
    UBitmap* picture = nullptr;
    if (UDesktop* desktop = UDesktop::getDesktop()) {
        UPoint corner(rect.left, rect.top);
        // The window is looked up at the grabbed spot instead of the corner, since that is where
        // the mouse was pressed.
        if (UWindow* window = desktop->findWindowAt(UPoint(corner.x + click.x, corner.y + click.y))) {
            window->globalToLocal(corner);
            const URect inWindow(corner, rect.getWidth(), rect.getHeight());
            UDrawPort port(window);
            auto* sprite = new USprite(inWindow, int32_t(0), &paintBar, inWindow.topLeft(), uintptr_t(0));
            URect visible;
            window->getLocalRect(visible);
            // Showing the sprite makes it save what lies beneath, and that background is the
            // picture wanted. It has to be taken before the sprite is released, because it comes
            // from the sprite.
            sprite->show(port, visible);
            if (UBitmap* under = sprite->getBackground())
                picture = under->createSubBitmap(URect(0, 0, rect.getWidth(), rect.getHeight()));
            sprite->hide(port);
            sprite->release();
        }
    }
    // No carrier will take over the picture in this case, so it is released here.
    if (!controller) {
        if (picture)
            picture->release();
        return false;
    }
    UPoint mouse;
    controller->getMousePosition(mouse);
    rect.moveTo(UPoint(mouse.x - click.x, mouse.y - click.y));
    auto* carrier = new DragPicture(rect, picture);
    carrier->setPosition(rect.topLeft());
    carrier->show();
    const bool done = followMouse(*controller, mouse, [carrier, &click](const UPoint& at) {
        const UPoint corner(at.x - click.x, at.y - click.y);
        // While the mouse rests the window is left alone; it is moved only when the corner really
        // changes.
        if (corner != carrier->getPosition())
            carrier->setPosition(corner);
    });
    rect.moveTo(UPoint(mouse.x - click.x, mouse.y - click.y));
    // Gone before the drop looks for the window under the mouse.
    carrier->hide();
    if (UDesktop* desktop = UDesktop::getDesktop())
        desktop->removeWindow(carrier);
    carrier->release();
    return done;
}

// --- Floating groups ---------------------------------------------------------------------------

bool UFloatingGroup::onMouseDown(const UPoint& where)
{
    // The panel gets the click first; a drag starts only from a click it did not use. A press that
    // does not turn into a drag answers false.
    if (UPanel::onMouseDown(where))
        return true;
    UController* controller = UController::getController();
    if (!controller || !group_ || !view_ || controller->getClickButton() != 1 || !controller->waitForDrag())
        return false;
    UView* content = getFirstChild();
    URect rect = content ? content->getFrame() : URect();
    UPoint origin(rect.left, rect.top);
    localToGlobal(origin);
    rect.moveTo(origin);
    // The outline shows the content, not the whole window, so the offset is taken from the
    // content's corner. A press at (30, 40) with the content at (4, 20) gives (26, 20).
    const UPoint click(where.x - (content ? content->getFrame().left : 0), where.y - (content ? content->getFrame().top : 0));
    if (!UGroupView::trackOutline(rect, click))
        return true;
    UPoint drop;
    controller->getMousePosition(drop);
    UDesktop* desktop = UDesktop::getDesktop();
    UWindow* over = desktop ? desktop->findWindowAt(drop) : nullptr;
    if (!over) {
        // Over the bare desktop the window itself moves, so the offset within the window is used
        // here, not `click`.
        setPosition(UPoint(drop.x - where.x, drop.y - where.y));
        return true;
    }
    UGroupView* target = UGroupView::findGroupViewAt(drop);
    if (!target)
        return true;
    UPoint there = drop;
    target->globalToLocal(there);
    if (target != view_) {
        // The transfer closes this window and clears its group, so nothing of either is touched
        // afterwards.
        view_->transferGroup(group_, target, there);
        return true;
    }
    // Dropped on its own view, the group is put back through a posted message. The view then acts
    // after this mouse handler has returned, as docking the group can close the window whose
    // method is still running.
    auto* message = new FMessage("FloatingToContainer");
    message->setObject("Group", group_, 0);
    message->setObject("Point", new UPoint(there), 1);
    if (FMessenger* messenger = FMessenger::getMessenger())
        messenger->post(view_, message);
    else
        message->release();
    return true;
}


} // namespace lumetra
