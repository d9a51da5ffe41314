/*
 * Sets up an editor around an MTimeView, puts a 10 s to 20 s range selection in it and can send
 * that view a nudge action by name. The constructor goes through invalidation, an update pass and
 * then the optional nudge, in that order.
 */
#include "editors/eventframework/tests/RangeNudgeScene.h"

#include "editors/eventframework/MTimeView.h"
#include "editors/eventframework/tests/EventViewScene.h"
#include "editors/timeview/PRangeSelection.h"
#include "framework/GAction.h"
#include "ui/windows/UController.h"
#include "ui/windows/UWindow.h"

namespace lumetra::testing {

RangeNudgeScene::RangeNudgeScene(bool nudged)
{
    editor_ = new SceneEditor([](const URect& frame) { return new MTimeView(frame, nullptr, nullptr); });
    range_ = new PRangeSelection(view(), nullptr);
    range_->setRange(TTime(gSecondsDomain, 10.0), TTime(gSecondsDomain, 20.0));
    range_->setShown(true);
    view()->setSelection(range_);
    window()->invalidateAll();
    // This pass comes before the nudge so that the whole window is already handled; what the nudge
    // redraws afterwards is then its own change.
    if (UController* application = UController::getController())
        application->processUpdates();
    if (nudged)
        nudge("Right");
}

RangeNudgeScene::~RangeNudgeScene() { delete editor_; }

UWindow* RangeNudgeScene::window() const { return editor_->window(); }

MTimeView* RangeNudgeScene::view() const { return editor_->view(); }

int32_t RangeNudgeScene::nudge(const char* name)
{
    auto* action = new GAction("Nudge", name);
    const int32_t answer = view()->nudgeRangeSelection(action, false);
    action->release();
    return answer;
}

} // namespace lumetra::testing
