/*
 * Carries a time-range edit across a root's tracks in two walks. performRangeOperation first sends
 * a check-only visitor, then a doing visitor that fills a transaction, and commits that when no
 * track refused. The base class's visit() decides where the walk goes, while the subclasses
 * forward to the matching call of the track's MEventOperations.
 */
#include "model/MRangeOperationVisitor.h"

#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MEditTransaction.h"
#include "model/MEvent.h"
#include "model/MEventOperations.h"
#include "model/MRoot.h"

#include <memory>

namespace lumetra {

int32_t MRangeOperationVisitor::visit(MEvent* event, const MContext* context)
{
    MDataNode* node = event ? event->getNode() : nullptr;
    // Tested before isTrackEvent(), so the walk enters a track list even when the event holding it
    // counts as a track.
    if (node && node->isA("MTrackList"))
        return kLookInside;
    if (!event || !event->isTrackEvent())
        return kLookInside;
    if (event->isLocked()) {
        // Cleared because an earlier track of a doing walk left 1 here. In a check-only walk the 0
        // makes performRangeOperation give up as well.
        result_ = 0;
        return kStop;
    }
    MContext* track = context ? new MContext(*context, event) : nullptr;
    result_ = track && apply(*track) ? 1 : 0;
    if (track)
        track->release();
    // Check-only 1 with result 1 stops, as one willing track is enough; doing 0 with result 0
    // stops on a refusal. The mixed cases, 1 with 0 and 0 with 1, go on.
    return result_ == checkOnly_ ? kStop : kAutomationOnly;
}

MRangeOperationVisitor* MRangeOperationVisitor::create(Kind kind, MEditTransaction& transaction, double start,
                                                       double length, bool checkOnly, bool flag)
{
    switch (kind) {
    case Kind::InsertTime:
        return new MInsertTimeVisitor(transaction, start, length, checkOnly, flag);
    case Kind::DeleteTime:
        return new MDeleteTimeVisitor(transaction, start, length, checkOnly, flag);
    case Kind::DeleteRange:
        return new MDeleteRangeVisitor(transaction, start, length, checkOnly, flag);
    case Kind::SplitRange:
        return new MSplitRangeVisitor(transaction, start, length, checkOnly, flag);
    }
    return nullptr;
}

bool MInsertTimeVisitor::apply(const MContext& c)
{
    MEventOperations* ops = c.getEventOperations();
    return ops && ops->insertTime(transaction_, c, start_, length_, checkOnly_, flag_, nullptr);
}

bool MDeleteTimeVisitor::apply(const MContext& c)
{
    MEventOperations* ops = c.getEventOperations();
    return ops && ops->deleteTime(transaction_, c, start_, length_, checkOnly_, flag_, nullptr);
}

bool MDeleteRangeVisitor::apply(const MContext& c)
{
    MEventOperations* ops = c.getEventOperations();
    // deleteRange takes the flag last, after the null pointer; the other three operations take
    // them the other way round.
    return ops && ops->deleteRange(transaction_, c, start_, length_, checkOnly_, nullptr, flag_);
}

bool MSplitRangeVisitor::apply(const MContext& c)
{
    MEventOperations* ops = c.getEventOperations();
    return ops && ops->splitRange(transaction_, c, start_, length_, checkOnly_, flag_, nullptr);
}

bool performRangeOperation(MRoot* root, MRangeOperationVisitor::Kind kind, double start, double length, bool flag,
                           const char* description)
{
    if (!root)
        return false;
    MContext rootContext(root);
    {
        // The scope ends the probe's transaction, uncommitted, before the real one is made.
        MEditTransaction probe(root);
        std::unique_ptr<MRangeOperationVisitor> check(
            MRangeOperationVisitor::create(kind, probe, start, length, true, flag));
        visitNodeEvents(root->getNode(), &rootContext, *check);
        // The walk's own return value is not used here, because stopping early is how a check-only
        // walk reports success.
        if (check->getResult() != 1)
            return false;
    }
    MEditTransaction transaction(root);
    std::unique_ptr<MRangeOperationVisitor> doing(
        MRangeOperationVisitor::create(kind, transaction, start, length, false, flag));
    const bool walked = visitNodeEvents(root->getNode(), &rootContext, *doing);
    // A refusing track (or a refused nesting) stops the walk with result 0: the
    // transaction goes uncommitted and its collected commands are released.
    if (!walked || doing->getResult() != 1)
        return false;
    return transaction.commit(description);
}

} // namespace lumetra
