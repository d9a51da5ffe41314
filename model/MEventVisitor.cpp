/*
 * Walks a tree of events depth first, handing each event to the visitor before anything inside it.
 * walkEvent acts on the visitor's code, walkInside makes the frame for the contents, and walkNode
 * reads a node and calls walkEvent again for its events. A false answer from any level ends the
 * loops above it, so it reaches the caller unchanged.
 */
#include "model/MEventVisitor.h"

#include "foundation/object/FArchive.h"
#include "model/MAccessor.h"
#include "model/automation/MAutomationNode.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MEvent.h"
#include "model/MTrackEvent.h"

#include <vector>

namespace lumetra {

namespace {

struct Walk {
    MEventVisitor& visitor;
    int32_t mode;
};

bool walkEvent(MEvent* event, const MContext* context, Walk& walk, int32_t depth);

// The node's events, read through an accessor that is let go before any of them is
// visited, so that a visitor may open accessors of its own.
bool walkNode(MDataNode* node, const MContext* context, Walk& walk, int32_t depth)
{
    // Tested before an accessor is opened, so a refused level leaves nothing to release. The
    // outermost node has depth 0, and depth kMaxNestingDepth itself is still walked.
    if (depth > kMaxNestingDepth) {
        walk.visitor.depthRefused();
        return false;
    }
    MAccessor* accessor = node ? node->createAccessor(walk.mode) : nullptr;
    // No node or no accessor counts as an empty node, and the walk goes on.
    if (!accessor)
        return true;
    std::vector<MEvent*> events;
    accessor->first();
    while (!accessor->isDone())
        if (MEvent* event = accessor->next())
            events.push_back(event);
    accessor->release();
    for (MEvent* event : events)
        if (!walkEvent(event, context, walk, depth))
            return false;
    return true;
}

// The event's contents with a frame of the event made from the given one.
bool walkInside(MDataNode* node, MEvent* event, const MContext* context, Walk& walk, int32_t depth)
{
    // Without an outer context the whole subtree is visited with none.
    MContext* inner = context ? new MContext(*context, event) : nullptr;
    const bool goOn = walkNode(node, inner, walk, depth + 1);
    if (inner)
        inner->release();
    return goOn;
}

bool walkEvent(MEvent* event, const MContext* context, Walk& walk, int32_t depth)
{
    const int32_t code = walk.visitor.visit(event, context);
    if (code == MEventVisitor::kStop)
        return false;
    if (code == MEventVisitor::kSkipInside)
        return true;
    if (code != MEventVisitor::kAutomationOnly)
        if (MDataNode* node = event->getNode())
            if (!walkInside(node, event, context, walk, depth))
                return false;
    // Automation lies at the same depth as the event's own node, and is reached only if that
    // node's walk was not stopped.
    if (event->isTrackEvent())
        if (MDataNode* automation = static_cast<MTrackEvent*>(event)->getAutomation())
            if (!walkInside(automation, event, context, walk, depth))
                return false;
    return true;
}

} // namespace

MEventVisitor::~MEventVisitor() = default;

bool visitEventTree(MEvent* event, const MContext* context, MEventVisitor& visitor, int32_t accessorMode)
{
    Walk walk{visitor, accessorMode};
    return !event || walkEvent(event, context, walk, 0);
}

bool visitNodeEvents(MDataNode* node, const MContext* context, MEventVisitor& visitor, int32_t accessorMode)
{
    Walk walk{visitor, accessorMode};
    return walkNode(node, context, walk, 0);
}

} // namespace lumetra
