#include "score/editor/UScoreView.h"

#include "foundation/object/FClass.h"
#include "score/editor/ScoreEditorRegistration.h"
#include "score/draw/ScoreDrawing.h"
#include "score/draw/ScoreGeometry.h"
#include "score/editor/ScoreFrame.h"
#include "score/editor/ScorePlacement.h"
#include "score/model/Score.h"
#include "ui/draw/UDrawPort.h"
#include "ui/windows/UController.h"

namespace lumetra {

UScoreView::UScoreView(const URect& frame, const CmContainer& items, ScStatusValues* status, bool)
    : UView(frame, nullptr), status_(status)
{
    frame_ = new ScoreFrame(items, this);
    scoreRebuilt();
    if (UController* controller = UController::getController())
        controller->registerIdleView(this, true);
}

UScoreView::~UScoreView()
{
    if (UController* controller = UController::getController())
        controller->registerIdleView(this, false);
    if (frame_) {
        frame_->detach();
        frame_->release();
    }
}

void UScoreView::scoreRebuilt()
{
    Score* score = frame_ ? frame_->getScore() : nullptr;
    if (!score)
        return;
    int32_t right = 0, bottom = 0;
    placedExtent(*score, right, bottom);
    URect extent(0, 0, right, bottom);
    toScreen(*score, extent);
    // The view covers the placed score, never less than what its scroll view shows.
    const URect f = getFrame();
    const int32_t width = std::max(extent.right, f.getWidth());
    const int32_t height = std::max(extent.bottom, f.getHeight());
    if (width != f.getWidth() || height != f.getHeight())
        setFrame(URect(f.left, f.top, f.left + width, f.top + height), false);
    score->visibleRect = ScRect{0, 0, width, height};
    invalidate(URect(0, 0, width, height));
}

void UScoreView::draw(const URect& update)
{
    Score* score = frame_ ? frame_->getScore() : nullptr;
    UDrawPort port(this);
    port.setBrushColor(UColor::kWhite);
    port.fillRect(update);
    if (score)
        drawRect(*score, &port, update);
}

bool UScoreView::onIdle()
{
    if (!frame_ || !frame_->rebuildPending())
        return false;
    frame_->runPendingRebuild();
    return true;
}

void registerScoreViewClasses() { registerClass<UScoreView>(UView::classRecord(), nullptr); }

} // namespace lumetra
