#include "editors/eventframework/tests/RangeNudgeScene.h"

#include "editors/eventframework/MTimeView.h"
#include "editors/timeview/PRangeSelection.h"
#include "editors/timeview/PTimeEditController.h"
#include "editors/timeview/PTimeScale.h"
#include "framework/GAction.h"
#include "framework/editors/GEditUnitController.h"
#include "model/MContext.h"
#include "model/MListNode.h"
#include "model/MRoot.h"
#include "ui/controls/UScrollView.h"
#include "ui/windows/UController.h"
#include "ui/windows/UWindow.h"

namespace lumetra::testing {

namespace {

constexpr int32_t kWidth = 400;
const URect kWindowRect(40, 40, 40 + kWidth + 20, 40 + 160);

} // namespace

class RangeNudgeUnit : public GEditUnitController {
public:
    UView* createView(const URect& rect) override
    {
        auto* frame = new GEditFrame(rect, this);
        view = new MTimeView(URect(0, 0, kWidth, 100), nullptr, nullptr);
        scroll = new lumetra::UScrollView(URect(0, 0, kWidth, 100), 0, view, 16);
        frame->addChild(scroll);
        addSubController(view);
        return frame;
    }
    MTimeView* view = nullptr;
    lumetra::UScrollView* scroll = nullptr;
};

RangeNudgeScene::RangeNudgeScene(bool nudged)
{
    node_ = new MListNode("root");
    root_ = new MRoot(nullptr, "root");
    root_->setNode(node_);
    node_->release();
    node_->setRoot(root_);
    root_->setLength(600.0);
    context_ = new MEditContext(root_, node_);

    editor_ = new PTimeEditController();
    unit_ = new RangeNudgeUnit();
    editor_->addUnit(unit_);
    PTimeEditController::initSettingsDefaults(*editor_->getSettings(), true);
    window_ = editor_->openWindow(kWindowRect, UWindow::kStyleCloseBox);
    MTimeView* shown = unit_->view;
    shown->setController(unit_);
    editor_->setScrollView(unit_->scroll);
    PTimeScale* scale = editor_->getTimeScale();
    scale->setDisplayFormat(kDomainSeconds);
    scale->setEnd(TTime(gSecondsDomain, 3600.0));
    editor_->setVisibleRange(TTime(gSecondsDomain, 0.0), TTime(gSecondsDomain, 50.0), true, false);
    shown->addContext(context_);

    range_ = new PRangeSelection(shown, nullptr);
    range_->setRange(TTime(gSecondsDomain, 10.0), TTime(gSecondsDomain, 20.0));
    range_->setShown(true);
    shown->setSelection(range_);
    window_->invalidateAll();
    if (UController* application = UController::getController())
        application->processUpdates();
    if (nudged)
        nudge("Right");
}

RangeNudgeScene::~RangeNudgeScene()
{
    unit_->view->setSelection(nullptr);
    unit_->view->removeAllContexts();
    if (UController* application = UController::getController())
        application->removeWindow(window_);
    window_->release();
    editor_->setScrollView(nullptr);
    unit_->release();
    editor_->release();
    context_->release();
    node_->setRoot(nullptr);
    root_->release();
}

MTimeView* RangeNudgeScene::view() const { return unit_->view; }

int32_t RangeNudgeScene::nudge(const char* name)
{
    auto* action = new GAction("Nudge", name);
    const int32_t answer = unit_->view->nudgeRangeSelection(action, false);
    action->release();
    return answer;
}

} // namespace lumetra::testing
