/*
 * Sets up an editor window with three events and plays a drag over its viewer without a real
 * mouse. The constructor fills and paints the window, then showFeedback() lets a drag pack enter
 * the viewer and moves the feedback it finds there. The kind decides whether the viewer itself is
 * the drag's source, which separates the outline from the markers. The pack stays alive until the
 * destructor, which clears the feedback before the editor goes.
 */
#include "editors/eventframework/tests/DragFeedbackScene.h"

#include "editors/eventframework/MEventDragFeedback.h"
#include "editors/eventframework/tests/EventViewScene.h"
#include "editors/eventframework/tests/KeyViewer.h"
#include "editors/timeview/PTimeEditController.h"
#include "framework/GSelection.h"
#include "model/MListNode.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDragPack.h"
#include "ui/windows/UWindow.h"

namespace lumetra::testing {

namespace {

UPoint globalOf(UView* view, int32_t x, int32_t y)
{
    UPoint p(x, y);
    view->localToGlobal(p);
    return p;
}

} // namespace

DragFeedbackScene::DragFeedbackScene(Kind kind, bool shown) : kind_(kind)
{
    test::registerTestEvents();
    editor_ = new SceneEditor([](const URect& frame) { return new KeyViewer(frame, nullptr, nullptr); });
    KeyViewer* viewer = view();
    viewer->paint = true;
    viewer->paintColor = kEventColor;
    if (kind == kMarkerNoLanes)
        viewer->setOptions(MEventViewer::kNoLanes);
    // A viewer may have no time edit controller. The snap value is zeroed before any drag starts,
    // so the destination follows from the pixels alone.
    if (PTimeEditController* controller = viewer->getTimeEditController())
        controller->getSnapValue()->setValue(0);
    // a at 5 s and b at 10 s, both selected; c at 20 s.
    const struct {
        const char* name;
        double start;
        int32_t key;
        bool selected;
    } events[] = {{"a", 5.0, 6, true}, {"b", 10.0, 5, true}, {"c", 20.0, 3, false}};
    for (const auto& each : events) {
        auto* event = new KeyEvent(each.start, 2.0, each.key);
        editor_->node()->addEvent(event);
        viewer->names[event] = each.name;
        if (each.selected)
            viewer->getSelection()->add(event);
    }
    // The events are painted before the feedback appears, so that it is drawn over finished
    // content.
    window()->invalidateAll();
    if (UController* application = UController::getController())
        application->processUpdates();
    if (shown)
        showFeedback();
}

DragFeedbackScene::~DragFeedbackScene()
{
    // drag_ is null if the feedback was never shown.
    if (drag_) {
        drag_->clearFeedback();
        drag_->release();
    }
    delete editor_;
}

UWindow* DragFeedbackScene::window() const { return editor_->window(); }

KeyViewer* DragFeedbackScene::view() const { return static_cast<KeyViewer*>(editor_->view()); }

URect DragFeedbackScene::showFeedback()
{
    KeyViewer* viewer = view();
    // Grabbed inside a (x 40 .. 56, key 6 at y 30 .. 40).
    drag_ = new UDragPack(nullptr, kind_ == kOutline ? viewer : nullptr, 0);
    // The pack and move() take global points, while onDragEnter() takes view coordinates.
    drag_->setStartPoint(globalOf(viewer, 44, 35));
    viewer->onDragEnter(UPoint(44, 35), drag_);
    // Without feedback of this class the result is an empty rectangle; the pack is still released
    // by the destructor.
    auto* feedback = dynamic_cast<MEventDragFeedback*>(drag_->getFeedback());
    if (!feedback)
        return URect();
    // 80 px (10 s) right, one lane down.
    feedback->move(drag_, globalOf(viewer, 124, 45));
    URect rect;
    feedback->drawOutline(drag_, rect, false);
    return rect;
}

} // namespace lumetra::testing
