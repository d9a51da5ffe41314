/*
 * Connects one lane of a time editor with its time edit controller. Cursor moves and time scale
 * changes come in from the controller and are spread over the unit's sub-controllers that are time
 * views. Layout runs the other way: when insets change, the views around the lane's scroll view
 * are shifted through the frame, and PTimeEditFrame reports the lane's new left edge and any
 * change of width to the controller. Without a time edit controller the cursor placement and these
 * reports are skipped.
 */
#include "editors/timeview/PEditUnitController.h"

#include <vector>

#include "editors/timeview/PLaneControlView.h"
#include "editors/timeview/PTimeEditController.h"
#include "editors/timeview/PTimeView.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "framework/GAction.h"
#include "transport/TTime.h"
#include "ui/controls/UScrollView.h"
#include "ui/controls/UToolBar.h"
#include "ui/skin/UIWizard.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

namespace {

// Goes down in two steps, from GViewer to GView to PTimeView, once isA has confirmed the class.
// Null and other viewers give null, so callers can pass any viewer.
PTimeView* asTimeView(GViewer* viewer)
{
    return viewer && viewer->isA("PTimeView") ? static_cast<PTimeView*>(static_cast<GView*>(viewer)) : nullptr;
}

} // namespace

// Copies the options but leaves laneHeader_ null: the header belongs to the original's lane frame,
// and a copy gets its own when it is laid out.
PEditUnitController::PEditUnitController(const PEditUnitController& other)
    : GEditUnitController(other), options_(other.options_)
{
}

PEditUnitController::~PEditUnitController() = default;

PTimeEditController* PEditUnitController::getTimeEditController() const
{
    // Null when the unit has no controller or sits in another kind of editor; callers have to
    // check.
    GEditController* controller = getController();
    return controller && controller->isA("PTimeEditController") ? static_cast<PTimeEditController*>(controller)
                                                                : nullptr;
}

template <class F>
void PEditUnitController::forEachTimeView(F&& f)
{
    // The count is read again on each pass, and sub-controllers of other kinds are skipped.
    for (int32_t i = 0; i < countSubControllers(); ++i)
        if (PTimeView* view = asTimeView(getSubController(i)))
            f(view);
}

// A fallback range of 0 to 10 seconds, for units that do not override these two.
void PEditUnitController::getStart(TTime& time) { time = TTime(gSecondsDomain, 0.0); }
void PEditUnitController::getEnd(TTime& time) { time = TTime(gSecondsDomain, 10.0); }

UView* PEditUnitController::createLaneHeader(const URect& rect) { return new PLaneControlView(rect, this); }

// Sorts the frame's children by their place beside the lane. With the lane at 100 to 700, dLeft 10
// and dRight 20, a view at 0 to 100 ends at 110, one at 700 to 760 starts at 680, and the lane
// with whatever shares its left edge becomes 110 to 680. Views attached to the outer side keep
// that edge and change width; others move whole.
void PEditUnitController::applyInsets(int32_t dLeft, int32_t dRight)
{
    UView* frame = getFrame();
    if (!frame)
        return;
    std::vector<UView*> children;
    frame->getChildren(children);
    const UScrollView* lane = nullptr;
    for (UView* child : children)
        if (child->isA("UScrollView")) {
            const UView* content = static_cast<UScrollView*>(child)->getContentView();
            if (content && content->isA("PTimeView")) {
                lane = static_cast<UScrollView*>(child);
                break;
            }
        }
    // Taken once before the loop: the lane is itself moved in it, and children handled later have
    // to be compared with its old edges.
    const int32_t x0 = lane ? lane->getFrame().left : 0, x1 = lane ? lane->getFrame().right : 0;
    for (UView* child : children) {
        URect r = child->getFrame();
        if (r.right <= x0) {
            r.right += dLeft;
            // Not attached on the left: both edges move, so 0 to 100 becomes 10 to 110 at the same
            // width.
            if (!(child->getSizeMode() & UView::kAttachLeft))
                r.left += dLeft;
        } else if (r.left >= x1) {
            r.left -= dRight;
            if (!(child->getSizeMode() & UView::kAttachRight))
                r.right -= dRight;
        } else if (r.left == x0) {
            r.left += dLeft;
            r.right -= dRight;
        } else {
            continue;
        }
        // Goes through the frame and not straight to the child, so that PTimeEditFrame can report
        // the lane's change.
        frame->setChildFrame(child, r, true);
    }
}

void PEditUnitController::showInsertCursor(bool on)
{
    forEachTimeView([&](PTimeView* view) { view->setMouseLineVisible(on); });
}

void PEditUnitController::moveInsertCursor(int32_t pixel, bool redraw)
{
    forEachTimeView([&](PTimeView* view) { view->setMouseLinePosition(pixel, redraw); });
}

void PEditUnitController::moveTransportCursor(int32_t pixel, bool redraw)
{
    forEachTimeView([&](PTimeView* view) { view->setCursorPosition(pixel, redraw); });
}

void PEditUnitController::placeCursors(bool redraw)
{
    PTimeEditController* controller = getTimeEditController();
    if (!controller)
        return;
    forEachTimeView([&](PTimeView* view) {
        // A view that could not be sized to the time range is left alone, since the cursor pixels
        // would not fit its width.
        if (!view->sizeToTimeRange())
            return;
        // Both cursors are set without drawing; one invalidation afterwards covers them and the
        // new size.
        view->setCursorPosition(controller->getTransportCursorPixel(), false);
        view->setMouseLinePosition(controller->getInsertCursorPixel(), false);
        if (redraw)
            view->invalidateAll();
    });
}

void PEditUnitController::update(CmObject* sender, int32_t hint)
{
    // Scale changes stop here and do not reach the base class. Each view updates itself first and
    // is then redrawn whole.
    if (sender && sender->isA("PTimeScale")) {
        forEachTimeView([&](PTimeView* view) {
            view->update(sender, hint);
            view->invalidateAll();
        });
        return;
    }
    GEditUnitController::update(sender, hint);
}

bool PEditUnitController::handleMessage(FMessage* message)
{
    if (message && message->is("Editor Broadcast")) {
        // Handled, but never decisive: every unit hears a broadcast.
        setMessageAnswer(message, kBroadcastAnswer);
        return true;
    }
    return GEditUnitController::handleMessage(message);
}

void PEditUnitController::setActive(bool active)
{
    GEditUnitController::setActive(active);
    if (laneHeader_)
        laneHeader_->setActive(active);
    // Lets the focused time view catch up on refreshes it has put off; this runs on deactivation
    // too.
    if (PTimeView* view = asTimeView(getFocusView()))
        view->onDeferredRefresh();
}

void PEditUnitController::addSubController(GViewer* viewer)
{
    // The base class goes first, so the view already belongs to the unit when it is set up below.
    GEditUnitController::addSubController(viewer);
    PTimeView* view = asTimeView(viewer);
    PTimeEditController* controller = getTimeEditController();
    if (!view || !controller)
        return;
    // Brings a late view into line with its siblings: size first, then both cursor positions, and
    // the cursor is shown only once it stands at the right pixel.
    view->sizeToTimeRange();
    view->setCursorPosition(controller->getTransportCursorPixel(), false);
    view->setMouseLinePosition(controller->getInsertCursorPixel(), false);
    view->setCursorVisible(true);
}

// --- PTimeEditFrame ------------------------------------------------------------------------

void PTimeEditFrame::setChildFrame(UView* child, const URect& frame, bool invalidate)
{
    if (!child)
        return;
    // Has to be read before setFrame, as it is compared with the resulting width at the end.
    const int32_t oldWidth = child->getFrame().getWidth();
    child->setFrame(frame, invalidate);
    PTimeEditController* controller = nullptr;
    if (GEditController* editor = getEditController(); editor && editor->isA("PTimeEditController"))
        controller = static_cast<PTimeEditController*>(editor);
    // The child has its frame by now; in other editors there is nobody to report to.
    if (!controller)
        return;
    // Only a scroll view over an event viewer defines the work area, so headers and bars moved
    // through here send no insets.
    if (child->isA("UScrollView")) {
        const UView* content = static_cast<UScrollView*>(child)->getContentView();
        if (content && content->isA("MEventViewer")) {
            FMessage message("WorkArea Insets");
            message.setInt("InsetLeft", frame.left);
            message.setInt("InsetRight", -1);
            message.setObject("Sender", getUnit(), 0);
            offerMessage(controller, &message);
        }
    }
    // Compares the width the child really took, not the one asked for. A child that merely moved
    // causes no resize.
    if (child->getFrame().getWidth() != oldWidth)
        if (UWindow* window = controller->getWindow()) {
            // One pixel narrower as the old size: the controller sees a width change.
            const URect bounds = window->getBounds();
            // The window itself has not changed, so equal rectangles would show no difference. For
            // bounds of 0 to 800 the old right edge is passed as 799.
            controller->onWindowResized(URect(bounds.left, bounds.top, bounds.right - 1, bounds.bottom), bounds);
        }
}

void registerEditUnitClasses()
{
    registerClass<PEditUnitController>(GEditUnitController::classRecord(),
                                       &createDefaultInstance<PEditUnitController>);
    registerClass<PTimeEditFrame>(GEditFrame::classRecord(), &createDefaultInstance<PTimeEditFrame>);
}

UView* PEditUnitController::createSkinToolBar(const char* templateName, const URect& rect)
{
    constexpr int32_t kToolBarMargin = 4;
    // Built before the bar because its height decides the bar's: with rect.top 20 and a skin
    // bottom of 24, the bar ends at 48. The bottom of rect is not used. A missing template returns
    // null before any bar exists.
    UView* skin = UIWizard::instance().createView(templateName, this);
    if (!skin)
        return nullptr;
    auto* bar = new UToolBar(URect(rect.left, rect.top, rect.right, rect.top + skin->getFrame().bottom + kToolBarMargin),
                             "Tools");
    bar->addChild(skin);
    return bar;
}

} // namespace lumetra
