// The window's side of moving an element's handle: the mouse loop of the point dragger, each
// new point handed to the element's tracker and the score drawn again around it.

#include "score/editor/ScoreFrame.h"
#include "score/editor/UScoreView.h"
#include "score/symbols/HandleTracker.h"
#include "score/ui/ScPointDragger.h"

namespace lumetra {

namespace {

class HandleDragger : public ScPointDragger {
public:
    HandleDragger(UPoint* point, const ScSymbolContext& context, HandleTracker& tracker)
        : ScPointDragger(point, 1, 0, context), tracker_(tracker)
    {
    }
    // The tracker takes the point before the score is drawn again, so the drawing shows it.
    bool rejectPoint(const UPoint& point) override
    {
        const ScPoint at{point.x, point.y};
        return !tracker_.follow(at) && !(tracker_.point() == at);
    }
    // The element draws itself with the score; nothing over it.
    void drawFeedback(const UPoint*, int32_t, UDrawPort&) override {}
    // A handle may leave its staff's row: the whole visible score is drawn again.
    URect rowArea(const UView& view) const override
    {
        URect visible;
        return view.getVisibleRect(visible) ? visible : URect();
    }

private:
    HandleTracker& tracker_;
};

} // namespace

bool ScoreFrame::trackHandle(HandleTracker& tracker, const ScPoint& press)
{
    if (!view_ || !score_ || !tracker.staff() || tracker.count() == 0)
        return false;
    UPoint point(tracker.point().x, tracker.point().y);
    const ScSymbolContext context{score_, tracker.staff(), UPoint(press.x, press.y)};
    HandleDragger dragger(&point, context, tracker);
    dragger.track(*view_);
    view_->invalidate(view_->getBounds());
    return true;
}

} // namespace lumetra
