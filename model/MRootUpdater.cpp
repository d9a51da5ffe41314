/*
 * Collects changed data nodes in a list guarded by one lock and later delivers their changes in a
 * single pass. The pass swaps the list out, climbs from those nodes to the parents of the events
 * that use them, tells tracks and edit contexts what to refresh, then notifies dependents and
 * calls didChange. The root's read lock covers the climbs and is given up before those callbacks
 * run. The constraint test works from a copy of the same list and leaves the queue as it is.
 */
#include "model/MRootUpdater.h"

#include "foundation/messaging/FDependencies.h"
#include "foundation/object/FClass.h"
#include "model/MAccessor.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MEvent.h"
#include "model/MRoot.h"
#include "model/MSignatureTrackEvent.h"
#include "model/MTempoTrackEvent.h"
#include "model/MTrack.h"
#include "model/MTrackEvent.h"
#include "model/MTrackList.h"

#include <algorithm>
#include <mutex>

namespace lumetra {

namespace {

using Hold = std::lock_guard<FLock>;

bool holds(const std::vector<MDataNode*>& list, const MDataNode* node)
{
    return std::find(list.begin(), list.end(), node) != list.end();
}

// Keeps first-seen order without duplicates. The true result tells climb that the node is new,
// which is the moment it takes its one reference.
bool appendOnce(std::vector<MDataNode*>& list, MDataNode* node)
{
    if (holds(list, node))
        return false;
    list.push_back(node);
    return true;
}

bool hasRangeFlag(const MDataNode* node) { return node->getChangeFlags() & MDataNode::kChangedRange; }

class ReadSection {
public:
    explicit ReadSection(MRoot* root) : root_(root) { root_->getLock().lockRead(); }
    ~ReadSection() { leave(); }
    // Can run early and again from the destructor: clearing root_ makes the second call do
    // nothing, so the read side is given back once. The constructor needs a non-null root, which
    // processUpdates checks beforehand.
    void leave()
    {
        if (root_)
            root_->getLock().unlockRead();
        root_ = nullptr;
    }
    ReadSection(const ReadSection&) = delete;
    ReadSection& operator=(const ReadSection&) = delete;

private:
    MRoot* root_;
};

} // namespace

MRootUpdater::~MRootUpdater()
{
    FDependencies::getTable().removeDependent(this, nullptr);
    // A flag left set would make a later post take the node for already queued and drop its
    // change.
    for (MDataNode* node : pending_)
        node->setStateFlags(MDataNode::kQueued, false);
}

void MRootUpdater::post(MDataNode* node, int32_t hint)
{
    if (!node)
        return;
    {
        // The flag test and the push share one hold, so two threads posting the same node queue it
        // once. The hold ends before deferChanged, which is asked for even when the node was
        // already queued.
        Hold hold(lock_);
        if (!(node->getStateFlags() & MDataNode::kQueued)) {
            node->setStateFlags(MDataNode::kQueued, true);
            pending_.push_back(node);
        }
    }
    deferChanged(hint);
}

void MRootUpdater::cancel(MDataNode* node)
{
    Hold hold(lock_);
    node->setStateFlags(MDataNode::kQueued, false);
    pending_.erase(std::remove(pending_.begin(), pending_.end(), node), pending_.end());
}

int32_t MRootUpdater::getPendingCount()
{
    Hold hold(lock_);
    return int32_t(pending_.size());
}

bool MRootUpdater::isPending(MDataNode* node)
{
    Hold hold(lock_);
    return holds(pending_, node);
}

bool MRootUpdater::propagate(const NodeList& current, NodeList& next, bool changedOnly, NodeList* notifyOnly)
{
    for (MDataNode* node : current) {
        // In changed-only mode an unchanged node stops the climb here but is parked in notifyOnly,
        // from where processUpdates climbs again without the filter.
        if (changedOnly && !node->isModified() && !hasRangeFlag(node)) {
            if (notifyOnly)
                appendOnce(*notifyOnly, node);
            continue;
        }
        const uint32_t flags = node->getChangeFlags();
        for (MEvent* user : node->getUserEvents()) {
            if (!user->isAttached())
                continue;
            if (user->isTrackEvent() && static_cast<MTrackEvent*>(user)->isAutomationTrack()) {
                // Automation covers its whole track: the track list hears of it instead of
                // the automation's own parent.
                MRoot* root = node->getRoot();
                MDataNode* top = root ? root->getNode() : nullptr;
                if (top) {
                    top->extendChangedRange(0.0, 1.0, false);
                    appendOnce(next, top);
                }
                continue;
            }
            MDataNode* parent = user->getParentNode();
            if (!parent)
                continue;
            if ((flags & MDataNode::kChangedEvents) && node->isA("MTrackList"))
                parent->setChangeFlags(MDataNode::kChangedEvents);
            if (flags & MDataNode::kChangedTrackContent)
                parent->setChangeFlags(MDataNode::kChangedTrackContent);
            double start, end;
            // The parent receives the range of the event that shows the node, not the range inside
            // the node. A parent reached through two events is extended twice but listed once.
            if (user->getRange(start, end, true))
                parent->extendChangedRange(start, end, (flags & MDataNode::kChangedRange) != 0);
            appendOnce(next, parent);
        }
    }
    return !next.empty();
}

// The start list is taken by value because processUpdates passes one list as both start and work,
// and work grows during the walk.
void MRootUpdater::climb(NodeList start, NodeList& work, bool changedOnly, NodeList* notifyOnly)
{
    NodeList current = std::move(start);
    NodeList next;
    // Each step climbs one level, so the walk ends at the root; the bound only guards a
    // damaged tree that loops.
    for (int32_t level = 0; level < 4096; ++level) {
        next.clear();
        const bool reached = propagate(current, next, changedOnly, notifyOnly);
        for (MDataNode* node : next) {
            if (appendOnce(work, node))
                node->retain();
        }
        if (!reached)
            break;
        current.swap(next);
    }
}

void MRootUpdater::processUpdates(MRoot* root, int32_t hint)
{
    if (!root)
        return;
    NodeList work;
    ReadSection section(root);
    {
        Hold hold(lock_);
        work.swap(pending_);
        for (MDataNode* node : work) {
            node->setStateFlags(MDataNode::kQueued, false);
            // The pass holds every node it touches, so that a dependent that lets one go
            // while it is told cannot free it under the pass.
            node->retain();
        }
    }
    // Pairs with the release at the end, so a callback that drops its reference to the root cannot
    // end it mid-pass.
    root->retain();

    NodeList notifyOnly;
    std::vector<MTrackEvent*> affected;
    const bool closure = root->canResize();
    if (closure) {
        climb(work, work, true, &notifyOnly);
        for (MDataNode* node : work) {
            // Picks the track events whose own node changed within a range; each is listed once,
            // so its track is not invalidated twice for the same event.
            if (!node->isModified() || !hasRangeFlag(node))
                continue;
            for (MEvent* user : node->getUserEvents()) {
                if (!user->isTrackEvent())
                    continue;
                auto* trackEvent = static_cast<MTrackEvent*>(user);
                if (trackEvent->getTrack() && trackEvent->getNode() == node &&
                    std::find(affected.begin(), affected.end(), trackEvent) == affected.end())
                    affected.push_back(trackEvent);
            }
        }
    }
    // Dropped before tracks, contexts and dependents are called, so a callee that wants the root's
    // write side does not wait on this pass's own read hold.
    section.leave();
    for (MTrackEvent* trackEvent : affected) {
        double start, end;
        MTrack* track = trackEvent->getTrack();
        if (trackEvent->getNode()->getChangedRange(start, end)) {
            const TTimeDomain& domain = trackEvent->getDomain();
            track->invalidateRange(domain.convertValue(start, gSecondsDomain), domain.convertValue(end, gSecondsDomain));
        } else {
            track->restartPlayback();
        }
    }

    // Skipped when the first climb ran and parked nothing. Otherwise this climb goes up
    // unfiltered, from the parked nodes or, if the root cannot resize, from the queued ones.
    if (!(closure && notifyOnly.empty())) {
        ReadSection upward(root);
        climb(closure ? notifyOnly : work, work, false, nullptr);
    }

    for (MDataNode* node : work)
        node->notifyTrackOwner();

    if (MDataNode* top = root->getNode(); top && (top->isModified() || top->hasChangeFlags())) {
        if (top->getChangeFlags() & MDataNode::kChangedEvents)
            root->updateTracks();
        const std::vector<MEditContext*> contexts = MEditContext::liveContexts();
        // Walks a local list, so an update that opens another context cannot disturb the loop.
        for (MEditContext* context : contexts) {
            if (context->getRoot() == root)
                context->update(root, 1);
        }
        root->changed(1);
    }

    MDataNode* tempoNode = root->getTempoTrack() ? root->getTempoTrack()->getNode() : nullptr;
    MDataNode* signatureNode = root->getSignatureTrack() ? root->getSignatureTrack()->getNode() : nullptr;
    for (MDataNode* node : work) {
        FDependencies::getTable().notify(node, hint);
        if (node == tempoNode || node == signatureNode)
            root->update(node, 1);
    }

    for (MDataNode* node : work) {
        // The flag was cleared when the queue was swapped out, so finding it set means a callback
        // posted the node again, and didChange is left to the next pass. The release balances the
        // single retain taken at the swap or in climb.
        if (!(node->getStateFlags() & MDataNode::kQueued))
            node->didChange();
        node->release();
    }
    root->release();
}

void MRootUpdater::testConstraints(MRoot* root, FMessage* message)
{
    if (!root)
        return;
    NodeList copy;
    {
        Hold hold(lock_);
        copy = pending_;
    }
    // Indexed because appendOnce may reallocate the list. Appended parents are visited by the same
    // loop, so the test climbs as long as it finds modified parents not yet listed.
    for (size_t i = 0; i < copy.size(); ++i) {
        // Copied, since a handler may add users to the node.
        const std::vector<MEvent*> users = copy[i]->getUserEvents();
        for (MEvent* user : users) {
            if (!user->isAttached())
                continue;
            if (user != root)
                user->handleMessage(message);
            MDataNode* parent = user->getParentNode();
            if (parent && parent->isModified())
                appendOnce(copy, parent);
        }
    }
    fitLength(root);
}

void MRootUpdater::fitLength(MRoot* root)
{
    MContext context(root);
    const double end = getContentEnd(context);
    // Grows the length but does not shrink it: content ending at 120 in a root of length 100 gives
    // 130, while a length of 125 stays.
    if (root->getLength() < end)
        root->setLength(end + kLengthMargin);
}

double MRootUpdater::getContentEnd(const MContext& context)
{
    MDataNode* node = context.getNode();
    const int32_t count = node ? node->getEventCount() : 0;
    if (count <= 0)
        return 0.0;
    MEvent* last = node->getEvent(count - 1);
    if (!last)
        return 0.0;
    // The kind of the last event decides. If it is a track event, order says nothing about which
    // track ends last, so the events are walked and the largest end wins; an empty track counts as
    // 0.
    if (!last->isTrackEvent())
        return last->isPointEvent() ? context.eventStartToGlobal(last) : context.eventEndToGlobal(last);
    double end = 0.0;
    MAccessor* accessor = node->createAccessor(MAccessor::kRead);
    if (!accessor)
        return 0.0;
    while (MEvent* event = accessor->next()) {
        MContext inner(context, event);
        end = std::max(end, getContentEnd(inner));
    }
    accessor->release();
    return end;
}

void registerRootUpdaterClasses()
{
    registerClass<MRootUpdater>(FShared::classRecord(), nullptr);
}

} // namespace lumetra
