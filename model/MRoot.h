#pragma once
// The data root of a project, as far as the tree core needs it: the event at the top of
// the tree with the reader/writer lock that guards every list below it, the tempo and
// signature maps of its musical domains, and the hand-off of node changes, which it
// queues (each node once) until they are delivered on the main thread. The full root
// (tracks, updater, identifiers, constraints) builds on this.

#include "foundation/threads/FRwLock.h"
#include "model/MEvent.h"

#include <vector>

namespace lumetra {

class GActionProcessor;
class TSignatureMap;
class TTempoMap;

class MRoot : public MEvent {
    LUMETRA_DECLARE_CLASS(MRoot, MEvent)
public:
    // Over a node of its own (retained) and new maps at 120 bpm and 4/4.
    explicit MRoot(MDataNode* node = nullptr);
    ~MRoot() override;
    MRoot(const MRoot&) = delete;

    CmObject* clone() const override { return nullptr; }

    void setStart(double start) override { start_ = start; }
    double getStart() const override { return start_; }
    void setLength(double length) override { length_ = length; }
    double getLength() const override { return length_; }
    bool setNode(MDataNode* node) override;
    MDataNode* getNode() const override { return node_; }

    FRwLock& getLock() { return lock_; }
    TTempoMap* getTempoMap() const { return tempoMap_; }
    TSignatureMap* getSignatureMap() const { return signatureMap_; }
    // The sender of tempo-change updates; the tempo map stands for the tempo track here.
    CmObject* getTempoTrack() const;

    // Takes a node's change for later delivery, queueing the node once; false when the
    // root does not take changes (then the node drops it).
    bool deferNodeChange(MDataNode* node, int32_t hint);
    void setTakesChanges(bool on) { takesChanges_ = on; }
    // Tells each queued node's dependents (update with the first hint queued), then lets
    // the node forget its change; answers how many nodes were delivered.
    int32_t deliverChanges();
    int32_t getQueuedCount() const { return int32_t(queue_.size()); }
    // A node that goes away leaves the queue.
    void forgetNode(MDataNode* node);

    // What commands and tracks need of the root until the full root lands.
    // The project's undo history, made on first use.
    GActionProcessor* getActionProcessor();
    // Whether this is the project being played (set by whoever activates it).
    bool isActiveRoot() const { return active_; }
    void setActiveRoot(bool on) { active_ = on; }
    // "%s %02d" from the event's name and the count of events of its class in the tree,
    // counted on past names already taken.
    void makeUniqueName(MEvent* event);
    // Numbers the tracks of the root's track list 1, 2, 3 ... in list order (recursively).
    void updateTracks();
    // The connected tracks; not counted.
    void addPlayContextReceiver(CmObject* receiver);
    void removePlayContextReceiver(CmObject* receiver);
    bool isPlayContextReceiver(const CmObject* receiver) const;
    // A message that carries an action with a "Command" goes to that command.
    bool handleMessage(FMessage* message) override;

private:
    struct Queued {
        MDataNode* node;
        int32_t hint;
    };
    MDataNode* node_ = nullptr;
    double start_ = 0.0;
    double length_ = 0.0;
    FRwLock lock_{"Root"};
    TTempoMap* tempoMap_;
    TSignatureMap* signatureMap_;
    bool takesChanges_ = true;
    std::vector<Queued> queue_;
    GActionProcessor* processor_ = nullptr; // owned
    bool active_ = false;
    std::vector<CmObject*> receivers_;
};

} // namespace lumetra
