#include "editors/tracklist/PTrackView.h"

#include "editors/timeview/PRangeSelection.h"
#include "editors/timeview/PTimeScale.h"
#include "editors/tracklist/PTrackViewList.h"
#include "model/MContext.h"
#include "model/MEvent.h"
#include "model/MTrackEvent.h"
#include "project/model/PTrackList.h"
#include "transport/TTime.h"
#include "ui/draw/UDrawDevice.h"

#include <algorithm>

namespace lumetra {

namespace {
constexpr int32_t kEventColour = 3;
constexpr int32_t kSelectedColour = 1;
} // namespace

PTrackView::PTrackView(const URect& frame, MEditContext* context) : MTimeView(frame, context, nullptr) {}

PTrackView::~PTrackView() = default;

MTrackEvent* PTrackView::getTrackEvent() const
{
    if (entry_)
        return entry_->getTrackEvent();
    MEditContext* context = currentContext();
    MEvent* event = context ? context->getEvent() : nullptr;
    return event && event->isTrackEvent() ? static_cast<MTrackEvent*>(event) : nullptr;
}

bool PTrackView::getEventRect(MEvent* event, MEditContext* context, URect& rect, const MEventDisplay* display)
{
    PTimeScale* scale = getTimeScale();
    if (!event || !context || !scale)
        return false;
    // An event of another row's node is not drawn here.
    if (event->getParentNode() && context->getNode() && event->getParentNode() != context->getNode())
        return false;
    const double start = display && display->start ? context->localToGlobal(*display->start)
                                                   : context->eventStartToGlobal(event);
    const double end = start + context->eventLengthToGlobal(event);
    int32_t x1 = 0, x2 = 0;
    scale->timeToPixel(TTime(gSecondsDomain, start), x1);
    scale->timeToPixel(TTime(gSecondsDomain, end), x2);
    if (x2 <= x1)
        x2 = x1 + 1;
    rect = URect(x1, 0, x2, getHeight());
    return true;
}

void PTrackView::drawEvent(MEvent* event, MEditContext*, UDrawDevice& port, const URect& eventRect,
                           const URect& drawRect, const URect&, const MEventDisplay*)
{
    (void)drawRect;
    port.setBrushColor(event->isSelected() ? kSelectedColour : kEventColour);
    port.fillRect(URect(eventRect.left, eventRect.top + 1, eventRect.right, eventRect.bottom - 1));
}

void PTrackView::drawBackdropHook(UDrawDevice& port, const URect& area)
{
    UView* parent = getParent();
    if (!parent || !parent->isA("PTrackViewList"))
        return;
    auto* list = static_cast<PTrackViewList*>(parent);
    auto fill = [&](int32_t left, int32_t right) {
        const URect strip(std::max(left, area.left), area.top, std::min(right, area.right), area.bottom);
        if (strip.left < strip.right && strip.top < strip.bottom)
            port.fillRect(strip);
    };
    URect locators;
    list->getLocatorRect(locators);
    port.setBrushColor(PTrackViewList::kLocatorColour);
    fill(locators.left, locators.right);
    GSelection* selection = list->getSelection();
    if (!selection || selection->getKind() != PRangeSelection::kKind)
        return;
    auto* range = static_cast<PRangeSelection*>(selection);
    int32_t x1 = 0, x2 = 0;
    if (!range->isEmptyRange() && range->includesTrack(list->rowOf(this)) && range->getPixelRange(x1, x2)) {
        port.setBrush(list->getRangeSelectionBrush());
        fill(x1, x2);
    }
}

CmObject* PTrackView::create(CmObject* track, CmObject* context)
{
    if (!track || !track->isA("MTrackEvent") || !context || !context->isA("MEditContext"))
        return nullptr;
    return new PTrackView(URect(0, 0, 0, 0), static_cast<MEditContext*>(context));
}

} // namespace lumetra
