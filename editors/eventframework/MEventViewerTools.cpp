// The event viewer's edits of an event selection by the clipboard and the tools: cut, copy
// and paste of events, the scissors split, glue, and the layers (to front, to back).

#include "editors/eventframework/MEventViewer.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "editors/eventframework/MEditUnitController.h"
#include "editors/timeview/PRangeSelection.h"
#include "editors/timeview/PTimeEditController.h"
#include "editors/timeview/PTimeScale.h"
#include "foundation/misc/UClipboard.h"
#include "foundation/text/UTranslatedString.h"
#include "framework/GAction.h"
#include "framework/GSelection.h"
#include "model/MAccessor.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MEditCandidateList.h"
#include "model/MEditTransaction.h"
#include "model/MEvent.h"
#include "model/commands/MAttributeCommand.h"
#include "model/commands/MReplaceCommand.h"
#include "ui/windows/UController.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

namespace {

UTranslatedString splitText{"Split"};
UTranslatedString toFrontText{"To Front"};
UTranslatedString toBackText{"Move to Back"};
UTranslatedString glueText{"Glue"};

// Events this close in time stand on one another.
constexpr double kSamePlace = 0.01;


} // namespace

// The copy has to succeed before anything is deleted: any result but 1 from copyEvents ends the
// cut with 0 and leaves the events in place. A query only asks whether they can be deleted and
// does not touch the clipboard.
int32_t MEventViewer::cutEvents(GAction* action, bool query)
{
    if (query)
        return deleteEvents(action, true);
    if (copyEvents(action, false) != 1)
        return 0;
    return deleteEvents(action, false);
}

int32_t MEventViewer::copyEvents(GAction*, bool query)
{
    if (query)
        return anyEvent(true, &MEvent::canCopy) ? 1 : 0;
    // The package is built before the clipboard is touched, so when none comes back the clipboard
    // keeps its old content and cutEvents deletes nothing.
    CmObject* copy = createSelectionPackage(peekSelection());
    if (!copy)
        return 0;
    UClipboard::getClipboard().replaceWith(copy);
    return 1;
}

// Works in seconds throughout. Without a time edit controller the paste position is 0; a query
// goes down the same path and is passed on to pasteFromClipboard.
int32_t MEventViewer::pasteAtCursor(GAction* action, bool query, bool insertTime)
{
    PTimeEditController* controller = getTimeEditController();
    double position = controller ? controller->getTransportPosition().convertInto(gSecondsDomain) : 0.0;
    // Holds the position inside the unit's data, using just the bounds the unit reports. With data
    // from 4 s to 20 s, a cursor at 2 s pastes at 4 s and one at 30 s pastes at 20 s. The end is
    // applied last, so it wins if the two bounds ever cross.
    if (auto* unit = dynamic_cast<MEditUnitController*>(getController())) {
        TTime start(gSecondsDomain, 0.0), end(gSecondsDomain, 0.0);
        if (unit->getDataStart(start))
            position = std::max(position, start.convertInto(gSecondsDomain));
        if (unit->getDataEnd(end))
            position = std::min(position, end.convertInto(gSecondsDomain));
    }
    return pasteFromClipboard(asRangeSelection(peekSelection()), position, action, -1, query, false, nullptr,
                              insertTime);
}

// The tool hands over its targets as the action's "Objects" and its place as "Point"; if either is
// absent, or the viewer is in step mode, nothing is split and the answer is 0. One time is worked
// out from the point and used for all the events.
int32_t MEventViewer::splitAtPoint(GAction* action, bool query)
{
    if (query)
        return -1;
    if (getViewerFlags() & kStepMode)
        return 0;
    auto* objects = action ? dynamic_cast<CmContainer*>(action->getAttribute("Objects")) : nullptr;
    auto* point = action ? dynamic_cast<UPoint*>(action->getAttribute("Point")) : nullptr;
    if (!objects || !point)
        return 0;
    double t = pixelSeconds(point->x);
    PTimeEditController* controller = getTimeEditController();
    auto* snapper = controller ? dynamic_cast<PTimeSnapper*>(controller->getSnapper()) : nullptr;
    // A shuffling snapper leaves the pixel time exactly as it is. Otherwise times at or before 0
    // become 0 without snapping, and later ones are replaced only when snapTime reports a result.
    if (!snapper || !snapper->isShuffle()) {
        if (t <= 0.0) {
            t = 0.0;
        } else {
            TTime snapped(gSecondsDomain, t);
            if (snapTime(snapped, point->y, nullptr, 0))
                t = snapped.convertInto(gSecondsDomain);
        }
    }
    const bool zeroCrossings = snapper && snapper->snapsToZeroCrossing();
    MEditTransaction transaction(currentRoot(), nullptr, false);
    for (int32_t i = 0; i < objects->getCount(); ++i) {
        auto* event = dynamic_cast<MEvent*>(objects->at(i));
        if (!event)
            continue;
        // A locked event ends the method here, before the commit is reached, whatever events came
        // earlier in the list. Objects that are not events, or have no context, are merely passed
        // over.
        if (event->hasFlag(MEvent::kOtherLocked))
            return -1;
        MEditContext* context = findContext(event);
        if (!context)
            continue;
        // The adjusted time holds for the events after this one too.
        if (zeroCrossings)
            event->adjustSplitTime(*context, t);
        transaction.splitEvent(event, *context, t);
    }
    transaction.commitWithAction(action, splitText.getText());
    return 1;
}

// Joins the clicked event with the neighbour that suits the click best. Apart from a query the
// answer is 1 on every path, including those where no partner is found, so it does not tell
// whether anything was glued.
int32_t MEventViewer::glueAtPoint(GAction* action, bool query)
{
    if (query)
        return -1;
    auto* clicked = action ? dynamic_cast<MEvent*>(action->getAttribute("Object")) : nullptr;
    auto* point = action ? dynamic_cast<UPoint*>(action->getAttribute("Point")) : nullptr;
    if (!clicked || !point)
        return 1;
    const double t = pixelSeconds(point->x);
    MEditContext* context = currentContext();
    MAccessor* accessor = context ? createEventIterator(MAccessor::kRead, context) : nullptr;
    if (!accessor)
        return 1;
    const double clickedEnd = context->eventEndToGlobal(clicked);
    MEvent* partner = nullptr;
    double best = DBL_MAX;
    accessor->first();
    // Looks for the event edge nearest to the click time t, at or after it. Take a clicked event
    // from 2 to 6 and t = 5: an event from 1 to 5.5 scores 0.5, then one from 5.2 to 7 scores 0.2
    // and wins. With no partner so far, the first event starting at 6 or later is taken and ends
    // the search.
    while (MEvent* event = accessor->next()) {
        if (event == clicked || event->getVertical() != clicked->getVertical())
            continue;
        const double start = context->eventStartToGlobal(event), end = context->eventEndToGlobal(event);
        if (start >= clickedEnd && !partner) {
            partner = event;
            break;
        }
        if (end >= t && end - t < best) {
            partner = event;
            best = end - t;
        }
        if (start >= t && start - t < best) {
            partner = event;
            best = start - t;
        }
    }
    accessor->release();
    if (!partner)
        return 1;
    if (MEvent* merged = clicked->glue(*context, partner)) {
        MEditTransaction transaction(currentRoot(), nullptr, false);
        auto* replace = new MReplaceCommand(context->getNode(), clicked, merged);
        // The merged event stands in for both. The constructor names just the clicked one, so
        // without this line the partner would stay beside the merged event that already contains
        // it.
        replace->addOldEvent(partner);
        transaction.addCommand(replace);
        transaction.commitWithAction(action, glueText.getText());
    }
    return 1;
}

// Priority decides the layer, a larger number lying higher. To the front gives an event the node's
// next priority, to the back the negative of it. Moving to the back also passes the selection on
// to the events that are uncovered.
int32_t MEventViewer::changeLayer(GAction* action, bool query, bool front)
{
    if (!(getViewerFlags() & kOverlapMode))
        return 0;
    if (query)
        return anyEvent(true) ? 1 : 0;
    GSelection* selection = peekSelection();
    MEditContext* context = currentContext();
    MDataNode* node = context ? context->getNode() : nullptr;
    if (!selection || !node)
        return 1;
    MEditCandidateList candidates;
    collectEditCandidates(candidates, *selection);
    std::vector<MEvent*> kept;
    kept.reserve(50);
    for (int32_t i = 0; i < candidates.getCount(); ++i) {
        auto* event = dynamic_cast<MEvent*>(candidates.getObject(i));
        // Times are read through the current context and the commands go to its node, so events
        // from another context must not get into the list.
        if (event && !event->hasFlag(MEvent::kOtherLocked) && candidates.getContext(i) == context)
            kept.push_back(event);
    }
    // A stack of events in one place moves as one: its last event.
    std::vector<MEvent*> moving;
    for (size_t i = 0; i < kept.size();) {
        const double start = context->eventStartToGlobal(kept[i]), end = context->eventEndToGlobal(kept[i]);
        size_t last = i;
        // Each event is compared with the first of its run, not with its neighbour, so small
        // offsets do not add up. With equal ends and starts at 1.000, 1.008 and 1.016, the second
        // joins the first, but the third is 0.016 away and begins a run of its own.
        while (last + 1 < kept.size() &&
               std::abs(context->eventStartToGlobal(kept[last + 1]) - start) <= kSamePlace &&
               std::abs(context->eventEndToGlobal(kept[last + 1]) - end) <= kSamePlace)
            ++last;
        moving.push_back(kept[last]);
        i = last + 1;
    }
    if (moving.empty())
        return 1;
    MEditTransaction transaction(currentRoot(), nullptr, false);
    std::vector<MEvent*> chosen;
    // Passes over events that are moving themselves and events already picked, so two moved events
    // never pick the same one to be selected.
    const auto skipped = [&](MEvent* event) {
        return std::find(moving.begin(), moving.end(), event) != moving.end() ||
               std::find(chosen.begin(), chosen.end(), event) != chosen.end();
    };
    for (MEvent* event : moving) {
        if (front) {
            transaction.addCommand(new MPriorityCommand(event, node, node->nextPriority()));
            continue;
        }
        const int32_t priority = -node->nextPriority();
        const double s = context->eventStartToGlobal(event), e = context->eventEndToGlobal(event);
        // The event that shows on top once this one is behind: the highest of those it
        // overlaps that are not above it, searched outwards until the first gap or touch.
        MEvent* candidate = nullptr;
        if (MAccessor* accessor = createEventIterator(MAccessor::kRead, context)) {
            for (const bool forwards : {true, false}) {
                accessor->setCurrent(event);
                if (accessor->current() != event)
                    break;
                // Steps off the event itself, so that the loop below begins with its neighbour on
                // this side.
                forwards ? accessor->next() : accessor->previous();
                while (MEvent* other = forwards ? accessor->next() : accessor->previous()) {
                    if (skipped(other))
                        continue;
                    const double os = context->eventStartToGlobal(other), oe = context->eventEndToGlobal(other);
                    // Overlaps no longer than kSamePlace count as a touch. For an event from 2 to
                    // 6, a neighbour starting at 5.995 ends the search on this side, while one
                    // starting at 5.9 is examined.
                    if (os > e || oe < s || std::abs(oe - s) <= kSamePlace || std::abs(os - e) <= kSamePlace)
                        break;
                    // Equal priority counts as not above. If the moved event has priority 5 and
                    // its neighbours 3, 5 and 7, the 7 is ignored and the 5 becomes the candidate.
                    if (other->getPriority() <= event->getPriority() &&
                        (!candidate || other->getPriority() > candidate->getPriority()))
                        candidate = other;
                }
            }
            accessor->release();
        }
        if (candidate)
            chosen.push_back(candidate);
        transaction.addCommand(new MPriorityCommand(event, node, priority));
    }
    transaction.commitWithAction(action, front ? toFrontText.getText() : toBackText.getText());
    if (!front) {
        // Notifying stays off while the selection is emptied and refilled. The old selection has
        // to be hidden before removeAll, while it still holds its events, and the new one is shown
        // once pending updates are processed. If nothing was uncovered, the selection ends up
        // empty.
        selection->setNotifying(false);
        hideSelection(selection);
        selection->removeAll();
        for (MEvent* event : chosen)
            selection->add(event);
        if (UController* controller = UController::getController())
            controller->processUpdates();
        selection->setNotifying(true);
        showSelection(selection);
    }
    return 1;
}

bool MEventViewer::adjustDragValue(const int32_t& a, const int32_t& b, const UPoint& point, double& value)
{
    const int32_t maxKey = getMaxKey();
    UWindow* window = getWindow();
    UView* under = window ? window->findViewAt(point, false) : nullptr;
    URect visible;
    UController* controller = UController::getController();
    // The value stays as it came unless the point lies over a view with a visible part and this
    // window is the active one, both by its own account and by the controller's. The result is
    // true either way.
    if (!under || !under->getVisibleRect(visible) || !window->isActive() || !controller ||
        controller->getActiveWindow() != window)
        return true;
    value += 16.0 * maxKey * (visible.left > visible.right ? double(b) - a : double(a) - b);
    return true;
}

} // namespace lumetra
