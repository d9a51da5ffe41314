/*
 * Opens a time editor window with one lane unit for each given extent, so that tests can work on a
 * real editor. The constructor prepares the units and settings before opening the window, and the
 * units supply lane content, end time and overview. The scene keeps its window, units and editor
 * until the destructor releases them.
 */
#include "editors/timeview/tests/LaneEditorScene.h"

#include "editors/timeview/PTimeEditController.h"
#include "editors/timeview/PTimeOverview.h"
#include "editors/timeview/PTimeScale.h"
#include "editors/timeview/PTimeView.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "transport/TTime.h"
#include "ui/windows/UController.h"
#include "ui/windows/UWindow.h"

namespace lumetra::testing {

UView* LaneUnit::createLaneContent(const URect& rect, int32_t leftInset, int32_t width)
{
    auto* frame = new PTimeEditFrame(rect, this);
    // The view starts at its own zero and is narrower by the left inset; the scroll frame places
    // it beside that inset.
    view = new PTimeView(URect(0, 0, width - leftInset, rect.getHeight()), "lane");
    PTimeEditController::createScrollFrame(this, frame, view,
                                           URect(leftInset, 0, width, rect.getHeight()), 0);
    return frame;
}

void LaneUnit::getEnd(TTime& time) { time = TTime(gSecondsDomain, rangeEnd); }

UView* LaneUnit::createOverview(const URect& rect, bool& alwaysShown, int32_t)
{
    if (!overview)
        return nullptr;
    alwaysShown = true;
    return new PTimeOverview(rect, "overview", getTimeEditController());
}

LaneEditorScene::LaneEditorScene(int32_t width, int32_t height, const std::vector<int32_t>& extents, uint32_t options,
                                 double rangeEnd)
{
    // A static initialiser registers the class once, however many scenes are built.
    static const bool registered = [] {
        registerClass<LaneUnit>(PEditUnitController::classRecord(), nullptr);
        return true;
    }();
    (void)registered;
    editor_ = new PTimeEditController();
    for (int32_t extent : extents) {
        auto* unit = new LaneUnit(extent);
        unit->setOptions(options);
        unit->rangeEnd = rangeEnd;
        // Only a scene with a single unit shows an overview.
        unit->overview = extents.size() == 1;
        editor_->addUnit(unit);
        units_.push_back(unit);
    }
    PTimeEditController::initSettingsDefaults(*editor_->getSettings(), true);
    const URect frame(20, 30, 20 + width + kFrameWidth, 30 + height + kFrameHeight);
    window_ = editor_->openWindow(frame, UWindow::kStyleCloseBox);
    window_->invalidateAll();
}

LaneEditorScene::~LaneEditorScene()
{
    if (UController* application = UController::getController())
        application->removeWindow(window_);
    window_->release();
    // Detaches the scroll view after the window's release and before the editor's own.
    editor_->setScrollView(nullptr);
    for (LaneUnit* unit : units_)
        unit->release();
    editor_->release();
}

} // namespace lumetra::testing
