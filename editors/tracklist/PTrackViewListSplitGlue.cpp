// Cutting events in two or in equal parts, joining an event with its neighbour (the split
// and glue tools), and the menu commands that cut every track at the cursor, at the
// locators or at the range edges. Each edit is one undoable action.

#include "editors/tracklist/PTrackViewList.h"

#include <limits>
#include <set>
#include <vector>

#include "editors/eventframework/PSnapper.h"
#include "editors/timeview/PRangeSelection.h"
#include "editors/timeview/PTimeEditController.h"
#include "editors/timeview/PTimeScale.h"
#include "editors/tracklist/PTrackView.h"
#include "foundation/containers/CmContainer.h"
#include "foundation/text/UTranslator.h"
#include "framework/GAction.h"
#include "model/MAccessor.h"
#include "model/MContext.h"
#include "model/MEditTransaction.h"
#include "model/MEvent.h"
#include "model/MEventOperations.h"
#include "model/MRoot.h"
#include "model/MTrackEvent.h"
#include "model/MVirtualGroup.h"
#include "model/commands/MReplaceCommand.h"
#include "model/commands/MVGroupCommand.h"
#include "transport/TGTransport.h"
#include "transport/TTime.h"
#include "ui/draw/UGeometry.h"

namespace lumetra {

namespace {

double seconds(const TTime& time) { return time.convertInto(gSecondsDomain); }

// Null stands for a missing action, a missing attribute and one of another type alike.
const UPoint* pointOf(GAction* action)
{
    CmObject* object = action ? action->getAttribute("Point") : nullptr;
    return object && object->isA("UPoint") ? static_cast<UPoint*>(object) : nullptr;
}

PTimeSnapper* timeSnapperOf(const PTrackViewList& list)
{
    CmObject* snapper = list.getSnapper();
    return snapper && snapper->isA("PTimeSnapper") ? static_cast<PTimeSnapper*>(snapper) : nullptr;
}

// The time under the x coordinate, in seconds.
double timeAtX(const PTrackViewList& list, int32_t x)
{
    // Without a time scale the time stays at its initial 0.
    TTime time(gSecondsDomain, 0.0);
    if (PTimeScale* scale = list.getTimeScale())
        scale->pixelToTime(x, time);
    return seconds(time);
}

// The member flag is tested first, so the root is searched only for events that belong to a group.
// A null root gives no group.
MVirtualGroupEvent* groupOf(MRoot* root, const MEvent* event)
{
    return root && event && event->hasFlag(MEvent::kGroupMember) ? root->findVirtualGroup(event) : nullptr;
}

int32_t memberCount(const MVirtualGroupEvent* group)
{
    return group && group->getGroup() ? group->getGroup()->getEventCount() : 0;
}

// The split of each track's events at t1 and t2 through its operations.
class TrackSplitOperation : public MTrackOperation {
public:
    // The length may be 0, which is how a cut at a single time is passed. With checkOnly set, the
    // operation is run for its found result.
    TrackSplitOperation(MEditTransaction& transaction, double start, double length, bool checkOnly,
                        bool selectedOnly)
        : transaction_(transaction), start_(start), length_(length), checkOnly_(checkOnly),
          selectedOnly(selectedOnly)
    {
    }
    // Called through forEachTrack with a track alone, so it makes a context for the track's node
    // and releases it afterwards. Rows of a range go straight to apply with the context their view
    // already has.
    void operate(MEvent* track) override
    {
        MEventOperations* operations = track ? track->getOperations() : nullptr;
        MContext* context = operations ? MContext::createForNode(track->getNode()) : nullptr;
        if (!context)
            return;
        apply(*operations, *context);
        context->release();
    }
    void apply(MEventOperations& operations, const MContext& context)
    {
        // Once true, found stays true over all further tracks, so one hit anywhere answers the
        // query.
        if (operations.splitRange(transaction_, context, start_, length_, checkOnly_, selectedOnly, nullptr))
            found = true;
    }
    bool found = false;

private:
    MEditTransaction& transaction_;
    double start_;
    double length_;
    bool checkOnly_;

public:
    // Can be changed from outside so that splitTracksAt can run the same operation a second time
    // without the restriction to selected events.
    bool selectedOnly;
};

} // namespace

// Handles the events given in the action's Objects container. An ungrouped event is cut on its
// own, while one member stands for its whole group. If the container or the point is missing, it
// returns 1 with nothing done.
int32_t PTrackViewList::splitObjects(GAction* action, bool query)
{
    if (query || views_.empty())
        return -1;
    CmObject* objects = action ? action->getAttribute("Objects") : nullptr;
    const UPoint* point = pointOf(action);
    if (!objects || !objects->isA("CmContainer") || !point)
        return 1;
    const int32_t equalParts = action->getIntAttribute("Equal Parts");
    double splitTime = timeAtX(*this, point->x);
    PTimeSnapper* snapper = timeSnapperOf(*this);
    // Shuffle mode positions dragged packs and offers no grid for a cut, so there the time under
    // the mouse is used as it is.
    if (isSnapOn() && snapper && !snapper->isShuffleMode()) {
        TTime time(gSecondsDomain, splitTime);
        snapper->snapTime(time, nullptr, 0);
        splitTime = seconds(time);
    }

    MRoot* root = currentRoot();
    std::vector<MEvent*> candidates;
    {
        // A group is handled as a whole from its first candidate. Without this set, two objects of
        // one group would make it be dissolved and divided twice.
        std::set<const MVirtualGroupEvent*> groupsMet;
        CmIterator* it = static_cast<CmContainer*>(objects)->newIterator();
        while (CmObject* object = it->next()) {
            if (!object->isA("MEvent"))
                continue;
            auto* event = static_cast<MEvent*>(object);
            if (event->hasFlag(MEvent::kOtherLocked) || event->isPointEvent())
                continue;
            if (MVirtualGroupEvent* group = groupOf(root, event); group && !groupsMet.insert(group).second)
                continue;
            candidates.push_back(event);
        }
        delete it;
    }

    MEditTransaction transaction(root);
    for (MEvent* event : candidates) {
        PTrackView* view = trackViewOf(event);
        MEditContext* context = view ? view->currentContext() : nullptr;
        MVirtualGroupEvent* group = groupOf(root, event);
        if (!group) {
            if (!context)
                continue;
            // Each event gets its own copy, so that a zero crossing found for one does not shift
            // the cut of the next.
            double time = splitTime;
            if (snapper && snapper->isZeroCrossingSnap())
                event->adjustSplitTime(*context, time);
            MSplitCommand* split = transaction.splitEvent(event, *context, time);
            if (!split || equalParts <= 0)
                continue;
            // A positive Equal Parts only turns repetition on; the size of the parts comes from
            // the first piece. An event from 0 to 10 s cut at 3 is also cut at 6 and 9, giving
            // pieces of 3, 3, 3 and 1.
            const double start = context->eventStartToGlobal(event);
            const double end = context->eventEndToGlobal(event);
            const double d = time - start;
            // A split at or before the start would repeat for ever.
            if (!(d > 0.0))
                continue;
            for (int32_t part = 2; part < kMaxEqualParts; ++part) {
                // Multiplied from the start each time rather than added up, so rounding errors do
                // not pile up over many parts.
                const double next = start + d * part;
                if (!(next < end))
                    break;
                transaction.addSplitTime(split, next);
            }
            continue;
        }
        // The old group gives way to two new ones, for what lies left and right of the cut.
        // Members are handled on the rows where they lie, and those without a row or context join
        // neither group.
        transaction.addCommand(new MVGroupRemoveCommand(root, event));
        auto* left = new MVGroupCreateCommand(root);
        auto* right = new MVGroupCreateCommand(root);
        std::vector<MCommand*> replacements;
        const CmLinkedList& members = group->getGroup()->getMembers();
        for (int32_t i = 0; i < members.getCount(); ++i) {
            auto* member = dynamic_cast<MEvent*>(members.at(i));
            PTrackView* memberView = member ? trackViewOf(member) : nullptr;
            MEditContext* memberContext = memberView ? memberView->currentContext() : nullptr;
            if (!memberContext)
                continue;
            const double ms = memberContext->eventStartToGlobal(member);
            const double me = member->isPointEvent() ? ms : memberContext->eventEndToGlobal(member);
            // Decides the case of a member exactly at the cut. With a cut at 5 s, an event from 5
            // to 8 goes right, and so does a point event at 7, but a point event at 5 goes left
            // because it does not reach past the cut.
            if (ms >= splitTime) {
                (me > splitTime ? right : left)->addEvent(member);
                continue;
            }
            if (me <= splitTime) {
                left->addEvent(member);
                continue;
            }
            MEvent* first = nullptr;
            MEvent* second = nullptr;
            MTrackEvent* track = memberView->getTrackEvent();
            if (!track || !member->split(*memberContext, splitTime, first, second))
                continue;
            // The pieces are new events, so the selected state has to be carried over from the
            // member they replace.
            first->setSelected(member->isSelected());
            second->setSelected(member->isSelected());
            // One command takes the member out and puts both pieces in, so undo brings it back in
            // a single step.
            auto* replace = new MReplaceCommand(track->getNode(), member, first);
            replace->addNewEvent(second);
            replacements.push_back(replace);
            left->addEvent(first);
            right->addEvent(second);
        }
        // The pieces are in their node before the new groups take them.
        for (MCommand* replace : replacements)
            transaction.addCommand(replace);
        transaction.addCommand(left);
        transaction.addCommand(right);
    }
    transaction.commitWithAction(action, tr("Split"));
    return 1;
}

// Joins the event with a partner found on its own row and replaces both by the result. A query or
// a locked event gets -1; a click that finds nothing to join returns 1 without an edit.
int32_t PTrackViewList::glueObjects(GAction* action, bool query)
{
    if (query || views_.empty())
        return -1;
    CmObject* object = action ? action->getAttribute("Object") : nullptr;
    const UPoint* point = pointOf(action);
    if (!object || !object->isA("MEvent") || !point)
        return 1;
    auto* event = static_cast<MEvent*>(object);
    if (event->hasFlag(MEvent::kOtherLocked))
        return -1;
    PTrackView* view = trackViewOf(event);
    MTrackEvent* track = view ? view->getTrackEvent() : nullptr;
    MEditContext* context = view ? view->currentContext() : nullptr;
    if (!track || track->isLocked() || !context)
        return 1;
    const double clickTime = timeAtX(*this, point->x);
    const double eventEnd = context->eventEndToGlobal(event);

    MEvent* partner = nullptr;
    {
        MAccessor* accessor = view->newEventAccessor(MAccessor::kRead);
        if (!accessor)
            return 1;
        double best = std::numeric_limits<double>::max();
        while (MEvent* candidate = accessor->next()) {
            if (candidate == event || candidate->hasFlag(MEvent::kOtherLocked))
                continue;
            const double start = context->eventStartToGlobal(candidate);
            const double end = context->eventEndToGlobal(candidate);
            // The usual case: the first event listed at or after this one's end is taken at once,
            // as long as no overlapping event was chosen before it.
            if (start >= eventEnd && !partner) {
                partner = candidate;
                break;
            }
            // Otherwise the edge nearest after the click wins. For an event from 0 to 4 s clicked
            // at 3, a candidate from 2 to 5 scores 2 by its end, and one from 4 to 6 then beats it
            // with 1 by its start.
            if (end >= clickTime && end - clickTime < best) {
                partner = candidate;
                best = end - clickTime;
            }
            if (start >= clickTime && start - clickTime < best) {
                partner = candidate;
                best = start - clickTime;
            }
        }
        accessor->release();
    }
    // The join is tried before a transaction exists, so a pair that cannot be glued leaves no
    // trace in the undo history.
    MEvent* joined = partner ? event->glue(*context, partner) : nullptr;
    if (!joined)
        return 1;

    MRoot* root = currentRoot();
    MEditTransaction transaction(root);
    auto* replace = new MReplaceCommand(context->getNode(), event, joined);
    replace->addOldEvent(partner);
    transaction.addCommand(replace);
    MVirtualGroupEvent* eventGroup = groupOf(root, event);
    MVirtualGroupEvent* partnerGroup = groupOf(root, partner);
    // Both originals leave their groups, because they are replaced in the node. The joined event
    // is not put into a group here.
    if (eventGroup)
        transaction.removeEventQuiet(event, eventGroup->getGroup());
    if (partnerGroup)
        transaction.removeEventQuiet(partner, partnerGroup->getGroup());
    // A group left with one member goes.
    auto dissolve = [&](MEvent* member) { transaction.addCommand(new MVGroupRemoveCommand(root, member)); };
    // The counts still include the leaving events. A shared group of 3 loses two and keeps one, so
    // it goes; a group of 4 keeps two and stays. With separate groups, each loses one, so only a
    // group of 2 goes.
    if (eventGroup && partnerGroup && eventGroup == partnerGroup) {
        if (memberCount(eventGroup) < 4)
            dissolve(event);
    } else {
        if (eventGroup && memberCount(eventGroup) == 2)
            dissolve(event);
        if (partnerGroup && memberCount(partnerGroup) == 2)
            dissolve(partner);
    }
    transaction.commitWithAction(action, tr("Glue"));
    return 1;
}

// Passes the cursor time as both ends, so each track is cut once. The time is snapped only while
// the transport runs and the snapper is in grid mode; a stopped cursor cuts exactly where it
// stands.
int32_t PTrackViewList::splitAtCursor(GAction* action, bool query)
{
    if (views_.empty())
        return -1;
    TTime time(gSecondsDomain, transportSeconds());
    CmObject* snapper = getSnapper();
    if (TGTransport::instance().getPlayState() == TGTransport::kRunning && isSnapOn() && snapper &&
        snapper->isA("PSnapper") && static_cast<PSnapper*>(snapper)->getMode() == PSnapper::kGrid)
        static_cast<PSnapper*>(snapper)->snapTime(time, nullptr, 0);
    const double at = seconds(time);
    return splitTracksAt(at, at, nullptr, action, query, tr("Split at Cursor"), true);
}

int32_t PTrackViewList::splitLoop(GAction* action, bool query)
{
    if (views_.empty())
        return -1;
    const TGTransport& transport = TGTransport::instance();
    const TTime& left = transport.getLeftLocator();
    const TTime& right = transport.getRightLocator();
    // Reversed locators are refused. Locators at the same time pass and act as a single cut of
    // length 0.
    if (left.isGreater(right))
        return -1;
    return splitTracksAt(seconds(left), seconds(right), nullptr, action, query, tr("Split Loop"), true);
}

// Cuts the rows of the range regardless of the object selection, which is why the last argument is
// false and there is no second pass.
int32_t PTrackViewList::splitRange(GAction* action, bool query)
{
    PRangeSelection* range = rangeOf(getSelection());
    if (views_.empty() || !range || range->isEmpty())
        return -1;
    return splitTracksAt(seconds(range->getStart()), seconds(range->getEnd()), range, action, query,
                         tr("Split Range"), false);
}

// Shared end of the three menu commands. A query runs the same walk in check mode and returns
// before the commit, so asking and cutting follow the same rules.
int32_t PTrackViewList::splitTracksAt(double t1, double t2, PRangeSelection* range, GAction* action, bool query,
                                      const char* description, bool selectedFirst)
{
    if (views_.empty())
        return -1;
    MRoot* root = currentRoot();
    MEditTransaction transaction(root);
    TrackSplitOperation split(transaction, t1, t2 - t1, query, selectedFirst);
    // Each row of the range once, from the first track to the last.
    std::vector<std::pair<MEventOperations*, MEditContext*>> rows;
    if (range) {
        const int32_t first = range->firstTrack();
        const int32_t last = range->lastTrack();
        // A negative first track means the range has no tracks, and the loop then does not run.
        // Rows in the middle that the range leaves out, and locked ones, are dropped here.
        for (int32_t row = std::max(first, 0); first >= 0 && row <= last && row < int32_t(views_.size()); ++row) {
            PTrackView* view = views_[size_t(row)];
            MTrackEvent* track = view->getTrackEvent();
            MEditContext* context = view->currentContext();
            MEventOperations* operations = track ? track->getOperations() : nullptr;
            if (range->includesTrack(row) && operations && context && !track->isLocked())
                rows.emplace_back(operations, context);
        }
    }
    auto runOnce = [&] {
        if (!range) {
            // Without a range the walk goes over the root's tracks and not over this list's rows.
            if (root)
                root->forEachTrack(split);
            return;
        }
        for (auto& [operations, context] : rows) {
            split.apply(*operations, *context);
            // One hit is enough to answer a query, so the remaining rows are not checked.
            if (query && split.found)
                return;
        }
    };
    runOnce();
    if (query && split.found)
        return 1;
    // A query repeats if nothing was found, an edit if the first pass put nothing into the
    // transaction. As soon as one selected event is cut, unselected ones stay whole.
    if ((query ? !split.found : transaction.isEmpty()) && split.selectedOnly) {
        // Nothing selected lies there: cut every event there instead.
        split.selectedOnly = false;
        runOnce();
    }
    if (query)
        return split.found ? 1 : -1;
    transaction.commitWithAction(action, description);
    return 1;
}

} // namespace lumetra
