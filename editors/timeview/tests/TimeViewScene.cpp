/*
 * Opens a time editor window ready for drawing and takes it down again. The constructor's order
 * matters: the unit joins the editor before the window opens, and the view and scroll view are
 * used only after openWindow, since they are null until createView has run. The destructor undoes
 * this from the window inwards, ending with the editor.
 */
#include "editors/timeview/tests/TimeViewScene.h"

#include "editors/timeview/PTimeEditController.h"
#include "editors/timeview/PTimeScale.h"
#include "editors/timeview/PTimeView.h"
#include "foundation/messaging/FMessage.h"
#include "ui/controls/UScrollView.h"
#include "ui/windows/UController.h"
#include "ui/windows/UWindow.h"

namespace lumetra::testing {

UView* TimeUnit::createView(const URect& rect)
{
    auto* frame = new GEditFrame(rect, this);
    view = new PTimeView(URect(0, 0, kClientWidth, 100), "time");
    scroll = new lumetra::UScrollView(URect(0, 0, kClientWidth, 100), 0, view, 16);
    frame->addChild(scroll);
    addSubController(view);
    return frame;
}

bool TimeUnit::handleMessage(FMessage* message)
{
    if (message && message->is("Snap OnOff")) {
        // Until the first such message the status stays -1, so a test can tell "never told" from
        // off.
        snapStatus = message->getInt("Status");
        return true;
    }
    return GEditUnitController::handleMessage(message);
}

TimeViewScene::TimeViewScene(bool withMarks)
{
    editor_ = new PTimeEditController();
    unit_ = new TimeUnit();
    editor_->addUnit(unit_);
    // The editor kind's start-up hook writes the defaults that "Before Open" reads.
    PTimeEditController::initSettingsDefaults(*editor_->getSettings(), true);
    window_ = editor_->openWindow(kTimeEditorRect, UWindow::kStyleCloseBox);
    unit_->view->setController(unit_);
    editor_->setScrollView(unit_->scroll);
    PTimeScale* scale = editor_->getTimeScale();
    scale->setDisplayFormat(kDomainSeconds);
    // The scale runs far past the 40 s shown, which leaves the scroll view room to scroll.
    scale->setEnd(TTime(gSecondsDomain, 3600.0));
    editor_->setVisibleRange(TTime(gSecondsDomain, 0.0), TTime(gSecondsDomain, 40.0), true, false);
    if (withMarks) {
        unit_->view->setCursorVisible(true);
        unit_->view->setCursorPosition(kSceneCursorX, false);
        unit_->view->setMouseLineVisible(true);
        unit_->view->setMouseLinePosition(kSceneMouseLineX, false);
    }
    window_->invalidateAll();
}

TimeViewScene::~TimeViewScene()
{
    // The controller may already be gone; if not, it must drop the window before the reference is
    // released.
    if (UController* application = UController::getController())
        application->removeWindow(window_);
    window_->release();
    editor_->setScrollView(nullptr);
    unit_->release();
    editor_->release();
}

} // namespace lumetra::testing
