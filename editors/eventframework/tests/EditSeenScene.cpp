/*
 * Builds an editor window around two key events and, on request, runs one edit on the selected
 * one. The constructor fills the node, names both events, selects the one to be edited and
 * repaints, so the window shows the state before the edit; with edited set it goes straight on to
 * edit(). The kind stored at construction decides which edit edit() runs. The window, the view and
 * the event list are reached through editor_, so they can be asked for only while the scene lives.
 */
#include "editors/eventframework/tests/EditSeenScene.h"

#include "editors/eventframework/tests/EventViewScene.h"
#include "editors/eventframework/tests/KeyViewer.h"
#include "editors/timeview/PTimeEditController.h"
#include "framework/GAction.h"
#include "framework/GSelection.h"
#include "model/MListNode.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UController.h"
#include "ui/windows/UWindow.h"

namespace lumetra::testing {

EditSeenScene::EditSeenScene(Kind kind, bool edited) : kind_(kind)
{
    test::registerTestEvents();
    editor_ = new SceneEditor([](const URect& frame) { return new KeyViewer(frame, nullptr, nullptr); }, true);
    KeyViewer* viewer = view();
    viewer->paint = true;
    viewer->paintColor = kEventColor;
    if (PTimeEditController* controller = viewer->getTimeEditController())
        controller->getSnapValue()->setValue(0);
    if (kind == kRepeat) {
        // a at 5 s (2 s long, key 6) is repeated; c at 30 s stays.
        auto* a = new KeyEvent(5.0, 2.0, 6);
        // The copies of a fill 7 to 13 s, so c at 30 s stays clear of them.
        auto* c = new KeyEvent(30.0, 2.0, 3);
        editor_->node()->addEvent(a);
        editor_->node()->addEvent(c);
        // GCC 12 bug 105651: a false -Wrestrict on "literal" + std::string&&.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
        viewer->names[a] = "a";
        viewer->names[c] = "c";
#pragma GCC diagnostic pop
        // The edit calls name no event, so the selection made here decides what they work on.
        viewer->getSelection()->add(a);
        edited_ = a;
        other_ = c;
    } else {
        // E (4 .. 12 s) above Y (6 .. 9 s) on key 5; E goes behind.
        viewer->setViewerFlags(viewer->getViewerFlags() | MTimeView::kOverlapMode);
        auto* e = new KeyEvent(4.0, 8.0, 5);
        auto* y = new KeyEvent(6.0, 3.0, 5);
        // With 7 against 5, E starts in front and hides Y, whose 6 to 9 s lie wholly within E's 4
        // to 12 s.
        e->setPriority(7);
        y->setPriority(5);
        editor_->node()->addEvent(e);
        editor_->node()->addEvent(y);
        // GCC 12 bug 105651: a false -Wrestrict on "literal" + std::string&&.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
        viewer->names[e] = "E";
        viewer->names[y] = "Y";
#pragma GCC diagnostic pop
        viewer->colors[e] = kFrontColor;
        viewer->colors[y] = kBackColor;
        viewer->getSelection()->add(e);
        edited_ = e;
        other_ = y;
    }
    redraw();
    if (edited)
        edit();
}

EditSeenScene::~EditSeenScene() { delete editor_; }

UWindow* EditSeenScene::window() const { return editor_->window(); }

KeyViewer* EditSeenScene::view() const { return static_cast<KeyViewer*>(editor_->view()); }

std::vector<MEvent*> EditSeenScene::events() const
{
    std::vector<MEvent*> list;
    for (int32_t i = 0; i < editor_->node()->getEventCount(); ++i)
        list.push_back(editor_->node()->getEvent(i));
    return list;
}

// Handles the updates at once when there is a controller, so that a capture taken right afterwards
// shows the current state; without one the window is only invalidated.
void EditSeenScene::redraw()
{
    window()->invalidateAll();
    if (UController* application = UController::getController())
        application->processUpdates();
}

int32_t EditSeenScene::edit()
{
    auto* action = new GAction("Edit", kind_ == kRepeat ? "Repeat" : "Move to Back");
    // The 3 is the number of copies: a starts at 5 s and lasts 2 s, so they land at 7, 9 and 11 s.
    const int32_t answer = kind_ == kRepeat ? view()->repeatSelection(action, 3) : view()->changeLayer(action, false, false);
    action->release();
    redraw();
    return answer;
}

} // namespace lumetra::testing
