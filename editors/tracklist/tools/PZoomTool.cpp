/*
 * Turns presses in a time view into zooms of the time axis, made by the view's time editor, and of
 * the vertical axis, asked of the view by message. A press that becomes a drag saves the visible
 * range and starts a rubber band; once the band is done, applyManipulation zooms to it and marks
 * the restore as pending. A plain click zooms at once and hands back a null manipulator. The
 * restore state lives in the editor and outlasts the gesture, so the range has to be saved before
 * the band zooms and the flag set after it.
 */
#include "editors/tracklist/tools/PZoomTool.h"

#include <algorithm>

#include "editors/timeview/PTimeEditController.h"
#include "editors/timeview/PTimeScale.h"
#include "editors/timeview/PTimeView.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/text/UTranslator.h"
#include "framework/GCommand.h"
#include "framework/GSelection.h"
#include "framework/editors/GManipulator.h"
#include "transport/TTime.h"
#include "ui/controls/UpdateDeferral.h"
#include "ui/windows/UController.h"
#include "ui/windows/UCursor.h"
#include "ui/windows/UKeyCode.h"

namespace lumetra {

namespace {

// The isA check guards the cast, and a null view gives null, so callers may pass getView()
// unchecked.
PTimeView* asTimeView(UView* view) { return view && view->isA("PTimeView") ? static_cast<PTimeView*>(view) : nullptr; }

// The view's window defers its updates meanwhile and then draws what became invalid.
template <class Change>
void redrawAround(UView& view, Change&& change)
{
    UpdateDeferral deferral(view);
    change();
    deferral.endAndRedraw();
}

// The record the view hands back is retained for the caller (null without one).
int32_t sendVertical(PTimeView* view, int32_t top, int32_t bottom, CmObject*& undo)
{
    FMessage message("Zoom Vertical");
    message.setObject("View", view, 0);
    message.setInt("Top", top);
    message.setInt("Bottom", bottom);
    const int32_t answer = offerMessage(view, &message);
    // The record is read only after a positive answer; otherwise the caller gets null and has
    // nothing to release.
    undo = answer > 0 ? message.getObject("UndoObject") : nullptr;
    if (undo)
        undo->retain();
    return answer;
}

void runZoomCommand(const char* name)
{
    GCommand command("Zoom", name, static_cast<const char*>(nullptr));
    command.execute(0);
}

} // namespace

const char* PZoomTool::getTitle() const { return UTranslator::instance().translate("Zoom"); }

UCursor* PZoomTool::getCursor(const UPoint&) { return UCursor::getThemeCursor(kCursor); }

void PZoomTool::restoreOrZoomOut(PTimeView* view, PTimeEditController* editor, const TTime& clicked)
{
    redrawAround(*view, [&] {
        if (editor->isZoomUndoPending()) {
            TTime start, end;
            CmObject* undo = nullptr;
            editor->getZoomUndo(start, end, undo);
            // Without a record only the time range goes back and the vertical part stays as it is.
            if (undo) {
                FMessage message("Zoom Vertical");
                message.setObject("View", view, 0);
                message.setObject("UndoObject", undo, 0);
                offerMessage(view, &message);
            }
            editor->zoomToRange(start, end, true, false);
            // Cleared so that the next Command click zooms out instead of restoring the same range
            // again.
            editor->setZoomUndoPending(false);
            return;
        }
        URect visible;
        view->getVisibleRect(visible);
        int32_t top = visible.top;
        int32_t bottom = visible.bottom;
        // A quarter of the height is added above, then a quarter of the grown height below. From
        // 100..500 the top goes to 0 and the bottom to 625. From 40..440 the top would be -60, so
        // the area shifts down to 0..500 before it grows to 0..625.
        top -= (bottom - top) / 4;
        if (top < 0) {
            bottom -= top;
            top = 0;
        }
        bottom += (bottom - top) / 4;
        CmObject* ignored = nullptr;
        sendVertical(view, top, bottom, ignored);
        // A zoom out is not restorable, so the reference sendVertical took is given up here.
        if (ignored)
            ignored->release();
        editor->zoomBy(clicked, kZoomOutFactor, true, true);
    });
}

GManipulator* PZoomTool::mouseDown(GViewer* viewer, const UPoint& where)
{
    PTimeView* view = asTimeView(viewer);
    if (!view)
        return nullptr;
    UController* controller = UController::getController();
    PTimeEditController* editor = view->getTimeEditController();
    // Whether this is a drag is settled first, so a band never zooms by a click as well.
    if (controller && controller->waitForDrag()) {
        if (editor) {
            TTime start, end;
            editor->getVisibleRange(start, end);
            editor->setZoomUndoRange(start, end);
        }
        return new GSelectManipulator(viewer, where, reinterpret_cast<uintptr_t>(viewer->getSelection()));
    }
    PTimeScale* scale = editor ? editor->getTimeScale() : nullptr;
    if (!scale)
        return nullptr;
    TTime clicked;
    scale->pixelToTime(where.x, clicked);
    const uint32_t modifiers = controller ? controller->getModifiers() : 0;
    const bool doubleClick = controller && controller->isDoubleClick();

    // Modifier sets are compared whole: Option with Shift, or Shift outside a track view list,
    // falls through to the plain zoom in.
    if (modifiers == UKeyCode::kCommand || (modifiers == 0 && doubleClick)) {
        restoreOrZoomOut(view, editor, clicked);
        return new GNullManipulator(true);
    }
    // A click zoom ends the chance to restore; a later Command click then zooms out rather than
    // jumping back to an outdated range.
    editor->setZoomUndoPending(false);
    if (modifiers == UKeyCode::kShift && view->isA("PTrackViewList")) {
        redrawAround(*view, [] {
            runZoomCommand("Zoom Tracks Full");
            runZoomCommand("Zoom Full");
        });
    } else if (modifiers == UKeyCode::kOption) {
        editor->zoomBy(clicked, kZoomOutFactor, true, true);
    } else {
        editor->zoomBy(clicked, kZoomInFactor, true, true);
    }
    return new GNullManipulator(true);
}

bool PZoomTool::applyManipulation(GManipulator* manipulator)
{
    if (!manipulator || !manipulator->isA("GSelectManipulator"))
        return GTool::applyManipulation(manipulator);
    PTimeView* view = asTimeView(getView());
    if (!view)
        view = asTimeView(manipulator->getView());
    PTimeEditController* editor = view ? view->getTimeEditController() : nullptr;
    PTimeScale* scale = editor ? editor->getTimeScale() : nullptr;
    if (!scale)
        return false;
    URect band;
    static_cast<GSelectManipulator*>(manipulator)->getRect(band);
    // The left edge is clamped before the width is checked, so a band of -20..3 becomes 0..3 and
    // then 0..5.
    band.left = std::max(band.left, 0);
    if (band.right - band.left < kMinBandWidth)
        band.right = band.left + kMinBandWidth;
    // Both edges become times before anything zooms, because the zoom changes the scale they are
    // measured with.
    TTime start, end;
    scale->pixelToTime(band.left, start);
    scale->pixelToTime(band.right, end);
    redrawAround(*view, [&] {
        CmObject* undo = nullptr;
        sendVertical(view, band.top, band.bottom, undo);
        if (undo) {
            editor->setZoomUndoObject(undo);
            undo->release();
        }
        editor->zoomToRange(start, end, true, false);
    });
    editor->setZoomUndoPending(true);
    return true;
}

void registerZoomToolClasses()
{
    registerClass<PZoomTool>(GTool::classRecord(), &createDefaultInstance<PZoomTool>);
}

} // namespace lumetra
