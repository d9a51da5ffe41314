#include "score/editor/ScoreLocate.h"

#include <algorithm>

#include "foundation/messaging/FMessage.h"
#include "model/MRoot.h"
#include "score/editor/ScoreEditor.h"
#include "score/editor/ScoreFrame.h"
#include "score/editor/ScoreStepCursor.h"
#include "score/editor/UScoreView.h"
#include "score/layout/ScoreLayout.h"
#include "score/model/Score.h"
#include "score/model/Voice.h"
#include "transport/TGTransport.h"
#include "transport/TTime.h"
#include "ui/controls/UValue.h"

namespace lumetra {

int32_t ScoreLocate::answer(ScoreFrame& frame, FMessage& message)
{
    UScoreView* view = frame.getView();
    ScStatusValues* status = view ? view->getStatusValues() : nullptr;
    UValue* autoscroll = status ? status->getAutoscrollValue() : nullptr;
    // A locate by hand after the view was scrolled away during playback follows again.
    const bool running = TGTransport::instance().getPlayState() == TGTransport::kRunning;
    if (status && autoscroll && !running && (status->getFlags() & ScStatusValues::kAutoscrollStopped)) {
        autoscroll->setValue(1);
        status->clearFlags(ScStatusValues::kAutoscrollStopped);
    }
    // Scrolling by hand turns the autoscroll off so that the view stays where it was taken.
    if (!autoscroll || autoscroll->getValue() == 0)
        return 1;
    const auto* shown = dynamic_cast<const TTime*>(message.getObject(kTimeAttribute));
    MRoot* root = frame.currentRoot();
    if (!shown || !root)
        return 1;
    TTime musical(root->getTempoMap(), root->getSignatureMap(), 0.0);
    musical.setTime(*shown);
    showPosition(frame, ScoreFrame::ticksToInt32(musical.getValue()));
    return 1;
}

bool ScoreLocate::showPosition(ScoreFrame& frame, int32_t tick)
{
    Score* score = frame.getScore();
    UScoreView* view = frame.getView();
    if (!score || !view)
        return false;
    if ((frame.viewFlags & ScoreFrameState::kPageMode) && (tick < score->shownStart || tick >= score->shownEnd)) {
        for (int32_t page = 0, start = 0, end = 0; score->layout.pageRange(page, start, end); ++page)
            if (tick >= start && tick < end) {
                frame.goToPage(page);
                break;
            }
        // The page shown again is a score made anew.
        score = frame.getScore();
        if (!score)
            return false;
    }
    Voice* staff = score->staffForTick(tick);
    if (!staff)
        return false;
    if (staff != score->currentStaff)
        score->makeStaffCurrent(staff);
    const URect line = ScoreStepCursor::rectAt(*score, tick);
    URect visible;
    if (line.isEmpty() || !view->getVisibleRect(visible))
        return true;
    // The line at the view's top, as far as the view reaches; its column in sight.
    const int32_t height = std::max(visible.getHeight(), line.getHeight());
    view->scrollRectIntoView(URect(line.left, line.top, line.right, line.top + height));
    return true;
}

} // namespace lumetra
