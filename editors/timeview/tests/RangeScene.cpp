#include "editors/timeview/tests/RangeScene.h"

#include <cmath>

#include "editors/timeview/PRangeSelectTool.h"
#include "editors/timeview/PRangeSelection.h"
#include "editors/timeview/PTimeEditController.h"
#include "editors/timeview/PTimeScale.h"
#include "foundation/messaging/FMessage.h"
#include "framework/GAction.h"
#include "transport/TTime.h"
#include "ui/controls/UScale.h"
#include "ui/controls/UScrollView.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/windows/UController.h"
#include "ui/windows/UWindow.h"

namespace lumetra::testing {

RangeView::RangeView(const URect& frame, UScale* rows) : PTimeView(frame, "range view") { setObserved(rows); }

PRangeSelection* RangeView::range()
{
    GSelection* selection = getSelection();
    return selection && selection->getKind() == PRangeSelection::kKind ? static_cast<PRangeSelection*>(selection)
                                                                        : nullptr;
}

bool RangeView::drawContent(UDrawDevice& port, const URect& area)
{
    if (PRangeSelection* shown = range())
        shown->draw(port, area, UBrush(PRangeSelection::getRangeBackColor()), this);
    return true;
}

bool RangeView::handleMessage(FMessage* message)
{
    if (message->is("Snap Time")) {
        auto* time = static_cast<TTime*>(message->getObject("Time"));
        if (time && snapToSeconds)
            time->setValue(std::round(time->getValue()));
        return true;
    }
    if (message->isID(kActionPerform))
        if (auto* action = static_cast<GAction*>(message->getObject("Action"))) {
            std::string line = std::string(action->getCategory().text()) + "/" + action->getName().text();
            if (action->getAttribute("Object") == &object)
                line += " object";
            actions.push_back(line);
            if (action->getCategory().compare("Edit") == 0)
                return true;
        }
    return PTimeView::handleMessage(message);
}

CmObject* RangeView::getObjectAt(const UPoint& where) { return kRangeObjectRect.pointInside(where) ? &object : nullptr; }

bool RangeView::getObjectRect(CmObject* candidate, URect& rect)
{
    if (candidate != &object)
        return false;
    rect = kRangeObjectRect;
    return true;
}

UView* RangeUnit::createView(const URect& rect)
{
    auto* frame = new GEditFrame(rect, this);
    rows = new UScale(1.0, 0.5, 4.0);
    rows->setDefaultSize(kRangeRowHeight);
    rows->setCount(kRangeRowCount);
    view = new RangeView(URect(0, 0, 400, kRangeRowHeight * kRangeRowCount), rows);
    scroll = new lumetra::UScrollView(URect(0, 0, 400, kRangeRowHeight * kRangeRowCount), 0, view, 16);
    frame->addChild(scroll);
    addSubController(view);
    return frame;
}

RangeScene::RangeScene()
{
    editor_ = new PTimeEditController();
    unit_ = new RangeUnit();
    editor_->addUnit(unit_);
    PTimeEditController::initSettingsDefaults(*editor_->getSettings(), true);
    window_ = editor_->openWindow(kRangeEditorRect, UWindow::kStyleCloseBox);
    unit_->view->setController(unit_);
    editor_->setScrollView(unit_->scroll);
    PTimeScale* scale = editor_->getTimeScale();
    scale->setDisplayFormat(kDomainSeconds);
    scale->setEnd(TTime(gSecondsDomain, 3600.0));
    editor_->setVisibleRange(TTime(gSecondsDomain, 0.0), TTime(gSecondsDomain, 40.0), true, false);
    unit_->view->setTool(new PRangeSelectTool);
    window_->invalidateAll();
}

RangeScene::~RangeScene()
{
    if (UController* application = UController::getController())
        application->removeWindow(window_);
    window_->release();
    editor_->setScrollView(nullptr);
    UScale* rows = unit_->rows;
    unit_->release();
    editor_->release();
    if (rows)
        rows->release();
}

PRangeSelectTool* RangeScene::tool() const { return static_cast<PRangeSelectTool*>(unit_->view->getOwnTool()); }

void RangeScene::showContiguous()
{
    PRangeSelection* shown = range();
    shown->setRange(TTime(gSecondsDomain, 5.0), TTime(gSecondsDomain, 15.0));
    shown->setTracks(1, 3);
    shown->show();
    window_->invalidateAll();
}

void RangeScene::showSplit()
{
    PRangeSelection* shown = range();
    shown->setRange(TTime(gSecondsDomain, 5.0), TTime(gSecondsDomain, 15.0));
    shown->setTracks(1, 1);
    shown->addTrack(3);
    shown->addTrack(4);
    shown->show();
    window_->invalidateAll();
}

} // namespace lumetra::testing
