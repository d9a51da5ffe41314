/*
 * Opens a RangeScene to supply the range, then a second document window holding the panel made
 * from that range. The window joins the controller's list when there is a controller, and the
 * destructor undoes these steps.
 */
#include "editors/eventframework/tests/RangePanelScene.h"

#include "editors/eventframework/PRangeSelectionView.h"
#include "editors/timeview/PRangeSelection.h"
#include "editors/timeview/tests/RangeScene.h"
#include "transport/TTime.h"
#include "ui/windows/UController.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {

RangePanelScene::RangePanelScene(bool withRange) : ranges_(std::make_unique<RangeScene>())
{
    PRangeSelection* range = ranges_->range();
    range->setRange(TTime(gSecondsDomain, 10.0), TTime(gSecondsDomain, 12.0));
    // Track indices count from 0, so 3 to 5 are tracks 4 to 6 on the panel.
    range->setTracks(3, 5);
    window_ = new UDocWindow(kRangePanelWindowRect, UWindow::kStyleCloseBox, "range panel");
    if (UController* controller = UController::getController())
        controller->addDocumentWindow(window_);
    window_->show();
    panel_ = PRangeSelectionView::create(kRangePanelRect, withRange ? range : nullptr, 0.0);
    window_->addChild(panel_);
    window_->invalidateAll();
}

// The panel goes before its window. The member ranges_ is destroyed after this body has run, so
// the range outlives the panel showing it.
RangePanelScene::~RangePanelScene()
{
    window_->removeChild(panel_);
    panel_->release();
    if (UController* controller = UController::getController())
        controller->removeWindow(window_);
    window_->release();
}

} // namespace lumetra::testing
