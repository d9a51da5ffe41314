#pragma once
// The walk over a tree of events (a project's tracks, the members of a folder) with a
// visitor that answers, for each event met, how the walk goes on. The walk is bounded:
// project data nested deeper than kMaxNestingDepth is refused, not followed.

#include <cstdint>

namespace lumetra {

class MContext;
class MDataNode;
class MEvent;

class MEventVisitor {
public:
    // Walk codes.
    enum : int32_t {
        // Go on and look inside the event: its node's events, then a track's automation.
        kLookInside = 0,
        // Stop the whole walk.
        kStop = 1,
        // Go on without looking inside the event.
        kSkipInside = 2,
        // Go on past the event's node, but visit a track's automation tracks.
        kAutomationOnly = 3,
    };

    virtual ~MEventVisitor();
    // The context is the frame of the node that holds the event (or none).
    virtual int32_t visit(MEvent* event, const MContext* context) = 0;
    // The walk met events nested deeper than it follows and stopped; nothing by default.
    virtual void depthRefused() {}
};

// Visits the event and, as its codes say, what lies inside it; false when the walk was
// stopped (by a visitor's code 1 or by a nesting deeper than kMaxNestingDepth).
// The accessor mode is the nodes' read mode unless the caller already holds the tree
// (the root walking itself uses the unlocked mode).
bool visitEventTree(MEvent* event, const MContext* context, MEventVisitor& visitor, int32_t accessorMode = 0);
// Walks the node's events with a read accessor; false as soon as one walk answers false.
bool visitNodeEvents(MDataNode* node, const MContext* context, MEventVisitor& visitor, int32_t accessorMode = 0);

} // namespace lumetra
