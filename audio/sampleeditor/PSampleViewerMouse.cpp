// The sample viewer under the mouse: which tool it takes, what lies under the mouse, and what
// a press and a drag with the hitpoint tool and the pencil do to the clip's hitpoints.

#include "audio/sampleeditor/PSampleViewer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdlib>

#include "audio/clips/MHitPointEvent.h"
#include "audio/clips/PAudioClip.h"
#include "ui/windows/UDragPack.h"
#include "audio/clips/PRegionClip.h"
#include "audio/sampleeditor/PHitpointTool.h"
#include "editors/timeview/PTimeScale.h"
#include "audio/editing/MAudioEventCommands.h"
#include "audio/sampleeditor/PSampleEditController.h"
#include "editors/timeview/PRangeSelectTool.h"
#include "foundation/text/UTranslator.h"
#include "framework/editors/GEditController.h"
#include "framework/editors/GManipulator.h"
#include "framework/editors/GToolButton.h"
#include "model/MEditTransaction.h"
#include "model/PPreviewer.h"
#include "model/MRoot.h"
#include "model/commands/MInsertCommand.h"
#include "model/commands/MMoveCommand.h"
#include "model/MContext.h"
#include "project/tracks/audio/MAudioEvent.h"
#include "framework/GAction.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FAutoRelease.h"
#include "ui/windows/UKeyCode.h"
#include "platform/dialogs/Alerts.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UController.h"
#include "ui/windows/UCursor.h"
#include "transport/TTime.h"

namespace lumetra {

// The English text doubles as the key that showNote passes to tr(), so rewording it here also
// changes what is looked up.
const char* const PSampleViewer::kZoomForPencil = "Please zoom to a resolution that is lower than 1!";

namespace {

// One record for every sample viewer: a drag started on an element takes it along.
PSampleViewer::Hover gHover;

// Compares the exact class name, so a tool whose class reports another name does not match even if
// it derives from the one asked for. A null tool matches nothing, which lets callers pass
// getTool() unchecked.
bool isExactly(const GTool* tool, const char* className)
{
    return tool && std::strcmp(tool->getClassName(), className) == 0;
}

// A missing controller or a missing mode value counts as off, so callers need no null checks of
// their own.
bool hitpointModeOn(PSampleEditController* controller)
{
    UValue* mode = controller ? controller->getHitpointModeValue() : nullptr;
    return mode && mode->getValue() != 0;
}

// A handle with the two columns beside it that its drawing may reach.
URect widened(URect rect)
{
    // A handle spanning columns 10 to 20 becomes 8 to 22. The drag code joins the widened old and
    // new handles before invalidating, so no edge of the old drawing stays behind.
    rect.left -= 2;
    rect.right += 2;
    return rect;
}

} // namespace

void PSampleViewer::showNote(const char* message)
{
    // Both the message and the button are translated here, so callers pass the untranslated text.
    dialogs::AlertRequest request;
    request.kind = dialogs::AlertKind::note;
    request.message = tr(message);
    request.buttons = {tr("OK")};
    dialogs::alertBackend().run(request);
}

namespace {

// The speaker tool's press: the audition runs while the button is held, its played frames
// highlighted, and stops on release.
class AuditionManipulator : public GManipulator {
public:
    // The range is given in clip frames and must already be playing: findObjectAt starts the
    // audition and creates this object only if that succeeded.
    AuditionManipulator(PSampleViewer* viewer, const UPoint& where, int64_t start, int64_t count)
        : GManipulator(viewer, where, 0), start_(start), count_(count)
    {
    }
    CmObject* clone() const override { return nullptr; }
    bool track() override
    {
        auto* viewer = static_cast<PSampleViewer*>(getView());
        PSampleEditController* controller = viewer->getEditor();
        PPreviewer* previewer = controller ? controller->getPreviewer() : nullptr;
        UPoint mouse = getStartPoint();
        while (previewer && nextPass(mouse)) {
            // Once the previewer has stopped by itself the whole range counts as played, so the
            // highlight stays full until the button is released. A negative position is raised to
            // 0, and one past the end is cut to count_ on the next line.
            const int64_t played = previewer->isPlaying() ? int64_t(std::max(previewer->getPosition(), 0.0)) : count_;
            viewer->setPlayedRange(start_, std::min(played, count_));
        }
        // Runs on every way out of the loop, including when there was no previewer and the loop
        // never ran. The previewer is stopped only if it is still playing, as a short range may
        // have ended before the release.
        viewer->clearPlayedRange();
        if (previewer && previewer->isPlaying())
            previewer->stop();
        return false;
    }

private:
    int64_t start_;
    int64_t count_;
};

// The scrub tool's press: the clip follows the mouse while the button is held.
class ScrubManipulator : public GManipulator {
public:
    ScrubManipulator(PSampleViewer* viewer, const UPoint& where) : GManipulator(viewer, where, 0) {}
    CmObject* clone() const override { return nullptr; }
    bool track() override
    {
        auto* viewer = static_cast<PSampleViewer*>(getView());
        PSampleEditController* controller = viewer->getEditor();
        PPreviewer* previewer = controller ? controller->getPreviewer() : nullptr;
        PAudioClip* clip = viewer->getClip();
        UPoint mouse = getStartPoint();
        // The loop ends on release or as soon as the previewer stops playing. The mouse may leave
        // the clip on either side, so the frame is held between 0 and the clip's length.
        while (previewer && clip && nextPass(mouse) && previewer->isPlaying())
            controller->scrubTo(std::clamp<int64_t>(viewer->frameAtX(mouse.x), 0, clip->getLength()));
        // Pairs with the beginScrub that findObjectAt made before creating this manipulator, so it
        // must run even when the loop was never entered.
        if (controller)
            controller->endScrub();
        return false;
    }
};

} // namespace

const PSampleViewer::Hover& PSampleViewer::getHover() { return gHover; }

// Takes over the caller's reference to the tool: the refusing path releases it because it is not
// handed on to the base class. The pencil is refused only while the view is shown, hitpoint mode
// is off and a column covers more than one frame; in hitpoint mode it places hitpoints, which
// works at any zoom.
void PSampleViewer::setTool(GTool* tool)
{
    if (tool && tool->isA("GDrawTool") && isShown() && !hitpointModeOn(controller_) && samplesPerPixel_ > 1.0) {
        // Samples are drawn one by one: the pencil waits for a finer zoom.
        tool->release();
        // The tool group is switched to the zoom tool, so the palette does not go on showing a
        // pencil that this view has not taken.
        GEditController* frame = controller_ ? controller_->getController() : nullptr;
        if (GToolGroup* group = frame ? frame->getToolGroup() : nullptr)
            group->selectTool("PZoomTool");
        showNote(kZoomForPencil);
        return;
    }
    if (auto* range = dynamic_cast<PRangeSelectTool*>(tool))
        range->setToolFlag(PRangeSelectTool::kPlainDrag, true);
    // Asked before the base class receives the tool, so the pointer is not read again afterwards.
    const bool hitpointTool = isExactly(tool, "PHitpointTool");
    MTimeView::setTool(tool);
    // Picking the hitpoint tool turns hitpoint mode on; picking another tool here does not turn it
    // off. The hitpointModeOn check avoids sending a change for a mode that is already on.
    if (hitpointTool && controller_ && !hitpointModeOn(controller_))
        controller_->getHitpointModeValue()->changeValue(1);
}

// Answers by filling the shared gHover as well as by its result; findObjectAt and manipulate read
// the kind, element and column from there. The order decides overlaps: sync point, then event
// flags, then hitpoints. With the hitpoint tool the first two are passed over, so a hitpoint
// beneath them can be reached.
bool PSampleViewer::hitTestElements(const UPoint& where)
{
    // Cleared before any test, so each early return leaves an empty hover instead of the last one.
    // The element in it is a plain pointer that holds no reference.
    gHover = Hover();
    PAudioClip* clip = getClip();
    if (!clip)
        return false;
    const bool hitpointTool = isExactly(getTool(), "PHitpointTool");
    MAudioEvent* event = controller_ ? controller_->getEvent() : nullptr;
    // The sync point first: the event's while the event shows, else the clip's own.
    if (!hitpointTool && isElementShown(kSyncPointElement, nullptr) && (!event || isElementShown(kEventElement, nullptr))) {
        const URect handle = getElementRect(nullptr, kSyncPointElement, true);
        if (handle.pointInside(where)) {
            gHover.viewer = this;
            gHover.kind = kSyncPointElement;
            // Null when the clip is edited without an event; the sync point is then the clip's
            // own, and trackSyncPoint makes the same distinction on release.
            gHover.element = event;
            gHover.column = handle.left;
            gHover.handle = handle;
            return true;
        }
    }
    if (!hitpointTool && event && isElementShown(kEventElement, nullptr) && !event->hasFlag(MEvent::kSizeLocked)) {
        // While the event's flags can be dragged, a point below their zone ends the whole test,
        // hitpoints included.
        if (where.y > kFlagZone)
            return false;
        // The start flag is tried first, so it wins where the two flags overlap on a very short
        // event.
        for (const bool startSide : {true, false}) {
            const URect handle = getElementRect(nullptr, kEventElement, startSide);
            if (!handle.pointInside(where))
                continue;
            gHover.viewer = this;
            gHover.kind = kEventElement;
            gHover.endSide = !startSide;
            // The column is the edge the flag marks, its left side for the start and its right
            // side for the end, not the middle of the handle as for a hitpoint.
            gHover.column = startSide ? handle.left : handle.right;
            gHover.handle = handle;
            return true;
        }
    }
    if (where.y >= kHitpointZone)
        return false;
    for (MEvent* element = clip->getEventList().firstEvent(); element; element = element->nextEvent()) {
        const int32_t kind = classifyElement(element);
        if (kind != kHitpointElement || !isElementShown(kind, element))
            continue;
        const URect handle = getElementRect(element, kind, true);
        // Relies on the event list running in ascending start order: once a handle begins right of
        // the mouse, those after it do too. Elements skipped above do not end the search.
        if (handle.left > where.x)
            break;
        if (!handle.pointInside(where))
            continue;
        gHover.viewer = this;
        gHover.kind = kind;
        gHover.element = element;
        gHover.column = (handle.left + handle.right) / 2;
        gHover.handle = handle;
        return true;
    }
    return false;
}

bool PSampleViewer::onMouseMove(const UPoint& where)
{
    showMousePosition(where);
    GTool* tool = getTool();
    // The pencil is kept out of the hit test, so moving it over a handle neither fills gHover nor
    // changes the cursor. The hitpoint tool does hover but keeps its own cursor.
    if (!(tool && tool->isA("GDrawTool")) && hitTestElements(where)) {
        if (!isExactly(tool, "PHitpointTool"))
            setCursor(UCursor::getThemeCursor(0));
        return true;
    }
    return MTimeView::onMouseMove(where);
}

bool PSampleViewer::onMouseLeave(const UPoint& where)
{
    // Drops the element pointer too, so it does not outlive the visit of the mouse.
    gHover = Hover();
    const bool handled = MTimeView::onMouseLeave(where);
    if (controller_)
        if (UValue* position = controller_->getValue("cursorPos"))
            position->setEnabled(false);
    return handled;
}

bool PSampleViewer::showMousePosition(const UPoint& where)
{
    UValue* position = controller_ ? controller_->getValue("cursorPos") : nullptr;
    if (!position)
        return true;
    // The display counts from 1: the clip's first frame, 0, is shown as 1. The field is enabled
    // again here after onMouseLeave disabled it.
    position->setValue(int32_t(double(frameAtX(where.x)) + 1.0));
    if (!position->isEnabled())
        position->setEnabled(true);
    return true;
}

// Finds the stretch between two active hitpoints around a frame. With hitpoints at 1000 and 5000,
// a right loop marker at 8000 and a length of 9000, frame 2000 gives 1000 to 5000 and frame 6000
// gives 5000 to 8000. Without any active hitpoint the result runs from the frame itself to the
// clip's end. The frame is taken by value, so a caller may pass the same variable as frame and
// start.
void PSampleViewer::getHitpointSlice(int64_t frame, int64_t& start, int64_t& end) const
{
    PAudioClip* clip = getClip();
    start = frame;
    end = clip ? clip->getLength() : frame;
    if (!clip)
        return;
    // Disabled hitpoints and those below the threshold bound no slice.
    MActiveHitPointFilter active(clip);
    const MEvent* before = nullptr;
    const MEvent* after = nullptr;
    for (MEvent* element = clip->getEventList().firstEvent(); element; element = element->nextEvent()) {
        if (!active.accept(element))
            continue;
        // A frame exactly on a hitpoint belongs to the slice that begins there. The loop keeps the
        // last hitpoint at or before the frame and stops at the first one after it, which needs
        // the list in time order.
        if (element->getStart() <= double(frame)) {
            before = element;
        } else {
            after = element;
            break;
        }
    }
    if (before) {
        start = int64_t(before->getStart());
        const int64_t loopRight = clip->getMarkerPosition(PAudioClip::kLoopRight);
        // After the last hitpoint the right loop marker ends the slice, but only if it lies beyond
        // the slice's start; otherwise the clip's length set at the top stays.
        if (after)
            end = int64_t(after->getStart());
        else if (loopRight > start)
            end = loopRight;
    } else if (after) {
        const int64_t loopLeft = clip->getMarkerPosition(PAudioClip::kLoopLeft);
        // Before the first hitpoint the slice starts at the left loop marker. A negative marker
        // position counts as unset, and the slice then starts at the frame asked for.
        start = loopLeft >= 0 ? loopLeft : frame;
        end = int64_t(after->getStart());
    }
}

// Wraps one command in its own transaction, so each call is one edit. The controller's root is
// preferred and the clip's is used without a controller. The description is translated here, so
// callers pass plain English.
bool PSampleViewer::performElementCommand(MCommand* command, const char* description)
{
    PAudioClip* clip = getClip();
    MRoot* root = controller_ && controller_->getRoot() ? controller_->getRoot() : clip ? clip->getRoot() : nullptr;
    MEditTransaction transaction(root);
    transaction.addCommand(command);
    return transaction.commit(tr(description));
}

// Decides what a press starts. Lock, disable and remove are carried out at once and return null,
// as there is nothing to drag. Element drags return a GDirectManipulator, whose passes arrive in
// manipulate and are sorted there by gHover.kind. Whatever is not handled here goes to the base
// class.
GManipulator* PSampleViewer::findObjectAt(GTool* tool, const UPoint& where)
{
    if (!tool)
        return nullptr;
    PAudioClip* clip = getClip();
    // A press inside the selection with the range tool drags the selected frames out.
    if (isExactly(tool, "PRangeSelectTool") && static_cast<PRangeSelectTool*>(tool)->isOverPlainDrag())
        if (PRegionClip* data = createDragData()) {
            int64_t start = 0, count = 0;
            getSelectedFrames(start, count);
            auto* pack = new UDragPack(data, this, 0);
            data->release();
            // The drag rectangle covers the selected frames over the full height of the view.
            pack->setDragRect(URect(xOfFrame(start), 0, xOfFrame(start + count), getHeight()));
            pack->track();
            pack->release();
            // The drag has already been run by track() above, so a null manipulator stands in and
            // no other press handling follows.
            return new GNullManipulator(true);
        }
    // The press is where the mouse last moved: the same test answers what lies there (the
    // pencil hovers over nothing).
    if (tool->isA("GDrawTool"))
        gHover = Hover();
    else if (clip && !hitTestElements(where) && isExactly(tool, "PSpeakerTool")) {
        // Reached only with nothing under the mouse. In the condition above, the hit test stands
        // before the tool check on purpose: it thus runs for every tool but the pencil, and the
        // scrub branch and the code below rely on the gHover it fills.
        int64_t start = std::clamp<int64_t>(frameAtX(where.x), 0, clip->getLength());
        int64_t end = clip->getLength();
        // In hitpoint mode the slice under the mouse plays.
        if (hitpointModeOn(controller_))
            getHitpointSlice(start, start, end);
        const int64_t count = end - start;
        if (!controller_ || count <= 0 || !controller_->audition(start, count))
            return nullptr;
        return new AuditionManipulator(this, where, start, count);
    } else if (clip && !gHover.viewer && isExactly(tool, "PScrubTool")) {
        const int64_t start = std::clamp<int64_t>(frameAtX(where.x), 0, clip->getLength());
        if (!controller_ || !controller_->beginScrub(start))
            return nullptr;
        return new ScrubManipulator(this, where);
    }
    // gHover is shared by all sample viewers, so the viewer must be compared before its other
    // fields are used.
    if (!clip || gHover.viewer != this)
        return MTimeView::findObjectAt(tool, where);
    if (gHover.kind == kSyncPointElement) {
        // Dragged with any tool.
        setViewFlag(kDraggingElement, true);
        auto* drag = new GDirectManipulator(this, where, kElementDragFlags, gHover.element);
        // The offset keeps the element from jumping to the mouse: with the line at column 100 and
        // a press at 103 it is -3.
        drag->setOffset(UPoint(gHover.column - where.x, 0));
        return drag;
    }
    if (gHover.kind == kEventElement)
        return pressOnEventFlag(where);
    auto* hitpoint = dynamic_cast<MHitPointEvent*>(gHover.element);
    if (!hitpoint)
        return nullptr;
    if (isExactly(tool, "PHitpointTool")) {
        const int32_t mode = static_cast<PHitpointTool*>(tool)->getMode();
        if (mode == PHitpointTool::kLock) {
            // Read before the command runs, so the new state and the undo text both follow from
            // the state before the press.
            const bool locked = hitpoint->isLocked();
            performElementCommand(new MEditHitPointCommand(hitpoint, clip, locked ? 0 : MEditHitPointCommand::kStateLocked),
                                  locked ? "Unlock Hitpoint" : "Lock Hitpoint");
            return nullptr;
        }
        if (mode == PHitpointTool::kDisable) {
            if (hitpoint->getLevel() < 0.0) {
                // Added by hand: nothing was detected there to keep.
                performElementCommand(new MRemoveCommand(hitpoint, clip), "Remove Hitpoint");
                // The removed hitpoint must not stay in gHover, where a later drag pass would use
                // it.
                gHover = Hover();
            } else {
                const bool disabled = hitpoint->isDisabled();
                performElementCommand(
                    new MEditHitPointCommand(hitpoint, clip, disabled ? 0 : MEditHitPointCommand::kStateDisabled),
                    disabled ? "Enable Hitpoint" : "Disable Hitpoint");
            }
            return nullptr;
        }
        // With the hitpoint tool only its move mode drags; other tools that reach this point skip
        // the mode check and may drag a hitpoint too.
        if (mode != PHitpointTool::kMove)
            return nullptr;
    }
    // The hitpoint follows the mouse from where it was grabbed.
    setViewFlag(kDraggingElement, true);
    auto* drag = new GDirectManipulator(this, where, kElementDragFlags, hitpoint);
    drag->setOffset(UPoint(gHover.column - where.x, 0));
    return drag;
}

// Receives each pass of a drag: starting, dragging, then ending. The pencil outside hitpoint mode
// is dealt with completely in the first block; everything else goes to the tracker for
// gHover.kind, and to none if the hover is empty or belongs to another viewer.
void PSampleViewer::manipulate(GManipulator* manipulator, const UPoint& where)
{
    if (!manipulator)
        return;
    showMousePosition(where);
    const int32_t state = manipulator->getState();
    GTool* tool = getTool();
    if (tool && tool->isA("GDrawTool")) {
        // In hitpoint mode the pencil places a hitpoint and drags it; else it draws samples,
        // one by one, so only while a frame is wider than a column.
        if (!hitpointModeOn(controller_)) {
            if (state == GManipulator::kStarting) {
                if (samplesPerPixel_ >= 1.0 || !beginPencil(where))
                    return;
                manipulator->setOptions(uint16_t(manipulator->getOptions() | GManipulator::kBracketed));
            }
            // A stroke that never began leaves no pencil_, and the remaining passes of that press
            // are then ignored.
            if (!pencil_)
                return;
            if (state != GManipulator::kEnding)
                pencilStep(where);
            else
                endPencil();
            return;
        }
        // On success gHover holds the new hitpoint, so this same pass goes on into
        // trackPointElement and the drag begins. On failure gHover is empty, and the later passes
        // of the press find nothing to move.
        if (state == GManipulator::kStarting && !addHitpointAt(where.x))
            return;
    }
    if (gHover.viewer == this && gHover.kind == kHitpointElement)
        trackPointElement(state, where);
    else if (gHover.viewer == this && gHover.kind == kEventElement)
        trackEventEdge(state, where);
    else if (gHover.viewer == this && gHover.kind == kSyncPointElement)
        trackSyncPoint(state, where);
}

// The modifiers must match exactly: Shift alone, or a double click with no modifier, selects the
// event, and Option alone fits it to the selection. Any other combination drags the flag.
GManipulator* PSampleViewer::pressOnEventFlag(const UPoint& where)
{
    UController* application = UController::getController();
    const uint32_t modifiers = application ? application->getModifiers() : 0;
    MAudioEvent* event = controller_ ? controller_->getEvent() : nullptr;
    if (!event)
        return nullptr;
    if ((modifiers == 0 && application && application->isDoubleClick()) || modifiers == UKeyCode::kShift) {
        // The whole event becomes the selection.
        FReleasedPtr<GAction> select(new GAction("Edit", "Select Event"));
        FMessage message(kActionPerform);
        message.setObject("Action", select.get(), 0);
        // Sent through the view's own message handler, so the press does the same as the Select
        // Event command.
        handleMessage(&message);
        return new GNullManipulator(true);
    }
    if (modifiers == UKeyCode::kOption) {
        fitEventToSelection();
        return new GNullManipulator(true);
    }
    setViewFlag(kDraggingElement, true);
    auto* drag = new GDirectManipulator(this, where, kElementDragFlags, event);
    drag->setOffset(UPoint(gHover.column - where.x, 0));
    return drag;
}

// Adds the clip's origin on the project's time line and divides by the project's sample rate. With
// an origin of 96000 samples at 48000 per second, frame 24000 gives 120000 / 48000 = 2.5 seconds.
double PSampleViewer::frameToProjectSeconds(double frame) const
{
    const double rate = sampleRateOf(controller_ ? controller_->getRoot() : nullptr);
    return (clipOriginSamples() + frame) / rate;
}

// Sizes both ends of the event in one transaction, so a single undo restores them together.
// Without an event, a context or at least one selected frame it changes nothing.
void PSampleViewer::fitEventToSelection()
{
    MAudioEvent* event = controller_ ? controller_->getEvent() : nullptr;
    MEditContext* context = controller_ && controller_->getContext(0) ? controller_->getContext(0)->getParent() : nullptr;
    int64_t start = 0, count = 0;
    if (!event || !context || !getSelectedFrames(start, count) || count < 1)
        return;
    const double localStart = context->globalToLocal(frameToProjectSeconds(double(start)));
    const double globalEnd = frameToProjectSeconds(double(start + count));
    MEditTransaction transaction(controller_->getRoot());
    if (localStart != event->getStart())
        transaction.addCommand(new MSizeStartCommand(event, *context, localStart));
    const double globalStart = frameToProjectSeconds(double(start));
    const double localEnd = context->globalToLocal(globalEnd);
    // Offset and length are rounded to whole frames before comparing, so fractions left by time
    // conversion do not cause an edit when the event already covers the selection.
    if (std::llround(event->getOffset()) != start || std::llround(event->getLength()) != count)
        transaction.addCommand(new MSizeEndCommand(event, *context, localEnd, &globalStart));
    transaction.commit(tr("Set Audio Event to Selection"));
}

void PSampleViewer::trackEventEdge(int32_t state, const UPoint& where)
{
    MAudioEvent* event = controller_ ? controller_->getEvent() : nullptr;
    MEditContext* context = controller_ && controller_->getContext(0) ? controller_->getContext(0)->getParent() : nullptr;
    if (!event || !context)
        return;
    // The start flag stays right of the clip's first frame and left of the end flag; the end
    // flag right of the start flag and inside the view.
    const URect start = getElementRect(nullptr, kEventElement, true), end = getElementRect(nullptr, kEventElement, false);
    // For the end flag the upper bound is raised to at least the lower one, as std::clamp
    // requires. With the start flag at column 900 in a view 800 wide, both bounds are 901.
    const int32_t column = gHover.endSide ? std::clamp(where.x, start.left + 1, std::max(start.left + 1, getWidth()))
                                          : std::clamp(where.x, std::max(xOfFrame(0), 0), std::max(end.right - 1, 0));
    if (state != GManipulator::kEnding) {
        if (state == GManipulator::kStarting)
            setViewFlag(kDraggingElement, true);
        // While the button is held only the hover and the drawing change; the event itself is
        // edited once, on release.
        if (column != gHover.column) {
            URect old = widened(gHover.handle);
            gHover.column = column;
            gHover.handle = getElementRect(nullptr, kEventElement, !gHover.endSide);
            old.join(widened(gHover.handle));
            invalidate(old);
        }
        return;
    }
    gHover.column = column;
    setViewFlag(kDraggingElement, false);
    double frame = double(frameAtX(column));
    snapFrame(frame);
    const double global = frameToProjectSeconds(frame);
    bool changed = false;
    MEditTransaction transaction(controller_->getRoot());
    if (!gHover.endSide) {
        // The start is held at or before the event's end in time as well, since snapping can move
        // the frame beyond the column limit applied above. The end is held after the start in the
        // same way below.
        const double localStart = std::min(context->globalToLocal(global), context->globalToLocal(context->eventEndToGlobal(event)));
        if (localStart != event->getStart()) {
            transaction.addCommand(new MSizeStartCommand(event, *context, localStart));
            changed = transaction.commit(tr("Size Event Start"));
        }
    } else {
        const double localEnd = std::max(context->globalToLocal(global), event->getStart());
        if (context->localToGlobal(localEnd) != context->eventEndToGlobal(event)) {
            transaction.addCommand(new MSizeEndCommand(event, *context, localEnd));
            changed = transaction.commit(tr("Size Event End"));
        }
    }
    gHover = Hover();
    // When nothing was committed the flag may still be drawn at the dragged column, so the whole
    // view is redrawn from the unchanged event.
    if (!changed)
        invalidate(getBounds());
}

// Moves only the drawn line during the drag and writes the result on release. What is written
// depends on the context: the clip's marker without an event, the event's position with Command
// held, else the event's snap position.
void PSampleViewer::trackSyncPoint(int32_t state, const UPoint& where)
{
    PAudioClip* clip = getClip();
    if (!clip)
        return;
    UController* application = UController::getController();
    const uint32_t modifiers = application ? application->getModifiers() : 0;
    // Where the sync point's line and box are drawn.
    const auto area = [this](int32_t x) { return URect(x - 2, 0, x + 14, getHeight()); };
    if (state != GManipulator::kEnding) {
        if (state == GManipulator::kStarting)
            setViewFlag(kDraggingElement, true);
        int32_t column = where.x;
        PTimeScale* scale = getTimeScale();
        if (state == GManipulator::kDragging && (modifiers & UKeyCode::kShift) && scale) {
            // On the ruler's grid, the nearest line.
            TTime time;
            // Column to time, snapped, and back to a column, so the line visibly jumps between
            // grid lines. The release reads this stored column instead of the mouse, so the
            // snapped place is kept.
            scale->pixelToTime(column, time);
            scale->snapTime(time, 0, false);
            scale->timeToPixel(time, column);
        }
        if (column != gHover.column) {
            URect changed = area(gHover.column);
            changed.join(area(column));
            gHover.column = column;
            invalidate(changed);
        }
        return;
    }
    setViewFlag(kDraggingElement, false);
    const bool command = (modifiers & UKeyCode::kCommand) != 0;
    double frame = double(frameAtX(gHover.column));
    MAudioEvent* event = controller_ ? controller_->getEvent() : nullptr;
    MEditContext* context = controller_ && controller_->getContext(0) ? controller_->getContext(0)->getParent() : nullptr;
    if (!event || !context) {
        // The clip's own sync point is not an undoable edit.
        if (command)
            snapFrame(frame);
        clip->setMarkerPosition(PAudioClip::kSyncPoint, std::clamp<int64_t>(int64_t(frame), 0, clip->getLength()));
    } else if (command) {
        // The event moves so that its sync point lands at the column's time.
        const double target = frameToProjectSeconds(frame);
        const double sync = context->contentPositionToGlobal(event, event->getSnapPosition());
        // Shifts the event by the distance its sync point has to travel. With the event at 10 s,
        // its sync point at 12 s and a drop at 15 s, the new start is 15 - 12 + 10 = 13 s. The
        // frame is not snapped first in this case.
        const double start = context->globalToLocal(target - sync + context->eventStartToGlobal(event));
        if (start != event->getStart())
            performElementCommand(new MMoveInsideCommand(event, context->getNode(), start, event->getPriority()),
                                  "Move Event");
    } else {
        snapFrame(frame);
        const double position = context->globalToContentPosition(event, frameToProjectSeconds(frame));
        if (position != event->getSnapPosition())
            performElementCommand(new MSnapPointCommand(event, context->getNode(), position), "Move Event");
    }
    gHover = Hover();
    invalidate(getBounds());
}

// Creates a locked hitpoint at the snapped frame under the column and makes it the hovered
// element, so that the running drag can move it. Returns false without a clip or if the insertion
// was not committed.
bool PSampleViewer::addHitpointAt(int32_t x)
{
    PAudioClip* clip = getClip();
    if (!clip)
        return false;
    double frame = double(frameAtX(x));
    snapFrame(frame);
    auto* hitpoint = new MHitPointEvent(int32_t(frame), kHandAddedLevel);
    hitpoint->setLocked(true);
    hitpoint->retain(); // kept for the drag: the command takes the caller's reference
    const bool added = performElementCommand(new MInsertCommand(hitpoint, clip), "Add Hitpoint");
    gHover = Hover();
    if (added) {
        gHover.viewer = this;
        gHover.kind = kHitpointElement;
        gHover.element = hitpoint;
        gHover.column = xOfFrame(int64_t(frame));
        gHover.handle = getElementRect(hitpoint, kHitpointElement, true);
    }
    // Gives back only the reference retained above; gHover keeps a bare pointer.
    hitpoint->release();
    return added;
}

// The clip's list stays unchanged until release, when the hitpoint is either removed or moved in
// one edit. Dragging only shifts the hover and the drawn handle.
void PSampleViewer::trackPointElement(int32_t state, const UPoint& where)
{
    PAudioClip* clip = getClip();
    MEvent* hitpoint = gHover.element;
    if (!clip || !hitpoint)
        return;
    if (state == GManipulator::kStarting) {
        setViewFlag(kDraggingElement, true);
        dragRemoved_ = false;
        gHover.column = where.x;
        return;
    }
    if (state == GManipulator::kDragging) {
        // A margin of kRemoveDistance above and below the view must be crossed, so a slightly
        // unsteady sideways drag does not take the hitpoint out.
        const bool outside = where.y < -kRemoveDistance || where.y > getHeight() + kRemoveDistance;
        if (outside != dragRemoved_) {
            // Taken out of the display while the mouse is away, put back when it returns.
            dragRemoved_ = outside;
            hiddenElement_ = outside ? hitpoint : nullptr;
            invalidate(getBounds());
        }
        if (!outside && where.x != gHover.column) {
            URect old = widened(gHover.handle);
            gHover.column = where.x;
            // Shifts the handle so that its middle lies at the mouse: a handle from 96 to 104 with
            // the mouse at 110 moves by 10.
            gHover.handle.offset(where.x - (gHover.handle.left + gHover.handle.right) / 2, 0);
            old.join(widened(gHover.handle));
            invalidate(old);
        }
        return;
    }
    setViewFlag(kDraggingElement, false);
    if (dragRemoved_) {
        dragRemoved_ = false;
        // Cleared before the command, so no element stays hidden if the removal is not committed
        // or is undone later.
        hiddenElement_ = nullptr;
        performElementCommand(new MRemoveCommand(hitpoint, clip), "Remove Event");
        gHover = Hover();
        invalidate(getBounds());
        return;
    }
    double frame = double(frameAtX(gHover.column));
    snapFrame(frame);
    // Less than half a frame is no move and leaves no undo step: from 1000, a drop at 1000.4 is
    // ignored and one at 1000.5 is carried out.
    if (std::abs(frame - hitpoint->getStart()) >= 0.5)
        performElementCommand(new MSimpleMoveCommand(hitpoint, clip, frame), "Move Event");
    invalidate(widened(gHover.handle));
}

void PSampleViewer::snapFrame(double& frame) const { frame = snapClipFrame(frame); }

// Tries the snaps in order: slice borders in hitpoint mode with the range or select tool, then
// zero crossings if snap is on, then whole frames when a frame is wider than a column. With none
// of these the frame passes through, but not below 0.
double PSampleViewer::snapClipFrame(double frame) const
{
    PAudioClip* clip = getClip();
    GTool* tool = getTool();
    if (clip && hitpointModeOn(controller_) && (isExactly(tool, "PRangeSelectTool") || isExactly(tool, "GSelectTool"))) {
        int64_t start = 0, end = 0;
        getHitpointSlice(int64_t(std::max(frame, 0.0)), start, end);
        const int32_t at = xOfFrame(int64_t(frame));
        // The distance is measured in columns, so the catch range on screen is the same at any
        // zoom. With the frame at column 200, the slice start at 190 and its end at 205, the end
        // is nearer by 5 to 10; a tie goes to the start.
        const int32_t toStart = std::abs(xOfFrame(start) - at), toEnd = std::abs(xOfFrame(end) - at);
        const bool endNearer = toEnd < toStart;
        if ((endNearer ? toEnd : toStart) <= kSliceSnapColumns)
            return double(endNearer ? end : start);
    }
    if (clip && isSnapOn())
        frame = double(clip->findZeroCrossing(int64_t(std::max(frame, 0.0))));
    else if (samplesPerPixel_ < 1.0)
        frame = std::round(frame);
    return frame < 0.0 ? 0.0 : frame;
}

// Lets project times use the clip's snapping: converted to samples, made relative to the clip's
// origin, snapped, and put back in the caller's time domain. With an origin of 96000, sample
// 120000.4 becomes frame 24000.4; if only whole-frame rounding applies, that gives 24000 and so
// 120000. The unnamed parameters have no influence.
bool PSampleViewer::snapTime(TTime& time, int32_t, CmObject*, int32_t)
{
    const TTimeDomain samples(kDomainSamples, sampleRateOf(controller_ ? controller_->getRoot() : nullptr));
    const double origin = clipOriginSamples();
    const double frame = snapClipFrame(time.convertInto(samples) - origin);
    time.setValue(TTime(samples, frame + origin).convertInto(time.getDomain()));
    return true;
}

} // namespace lumetra
