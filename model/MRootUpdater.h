#pragma once
// The changed data nodes of one project, each queued once, and the pass that delivers
// them from the idle loop: changed time ranges climb from each node to the nodes that
// list the events showing it, tracks are told which ranges to prepare again for
// playback, and each node's dependents are told once. After a command it also runs the
// constraint test, which lets the events showing the changed nodes check themselves and
// grows the project to its content.

#include "foundation/object/FShared.h"
#include "foundation/threads/FLock.h"

#include <vector>

namespace lumetra {

class FMessage;
class MContext;
class MDataNode;
class MEvent;
class MRoot;

class MRootUpdater : public FShared {
    LUMETRA_DECLARE_CLASS(MRootUpdater, FShared)
public:
    // Added to the project length beyond its content by the constraint test.
    static constexpr double kLengthMargin = 10.0;

    MRootUpdater() = default;
    MRootUpdater(const MRootUpdater&) = delete;
    ~MRootUpdater() override;

    CmObject* clone() const override { return nullptr; }

    // Queues the node once (state flag 0x2) and asks for a deferred change of the updater.
    void post(MDataNode* node, int32_t hint);
    void cancel(MDataNode* node);
    int32_t getPendingCount();
    bool isPending(MDataNode* node);

    // One pass over every node queued so far; nodes queued again while it runs keep their
    // change for the next pass.
    void processUpdates(MRoot* root, int32_t hint);
    // Hands "TestConstraints" to the events that show the changed nodes, then fits the
    // root's length to its content.
    void testConstraints(MRoot* root, FMessage* message);
    // The length rule alone: the content end plus the margin when it passes the length.
    static void fitLength(MRoot* root);
    // Where the content of a context ends, in seconds: the end of the last event in list
    // order (the start of a point event), followed into tracks at any depth.
    static double getContentEnd(const MContext& context);

private:
    using NodeList = std::vector<MDataNode*>;
    // One climb from the nodes of `current` to the nodes that list their users; answers
    // whether `next` holds any node. In changed-only mode unchanged nodes go to notifyOnly.
    static bool propagate(const NodeList& current, NodeList& next, bool changedOnly, NodeList* notifyOnly);
    // Climbs from `start` until no node is reached, adding every node reached to `work`.
    static void climb(NodeList start, NodeList& work, bool changedOnly, NodeList* notifyOnly);

    NodeList pending_; // not owned
    FRecursiveLock lock_{"FRecursiveLock"};
};

} // namespace lumetra
