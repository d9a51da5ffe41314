#pragma once
// The commands that put events into a data node and take them out again, and their track
// forms, where the position in the track list is the order of the tracks. The event that
// is outside the project belongs to the command (bit 0x1): an insert owns its event
// while new or undone, a remove while done; a move owns nothing.

#include "model/commands/MCommand.h"

#include <cstdint>
#include <unordered_set>
#include <utility>
#include <vector>

namespace lumetra {

// What the commands that put an event into a node or take it out share: whether the event
// is in the project through this command (placed by an insert, taken out by a remove), so
// that what the command owns follows what really happened, also when an execution could
// not act. A clone never releases what its source owns.
class MPlacementCommand : public MEventCommand {
protected:
    // Whether the command owns its event while it is applied (a remove) or while it is not
    // (an insert).
    enum class Owned : uint8_t { WhileNotApplied, WhileApplied };

    explicit MPlacementCommand(Owned owned) : owned_(owned) {}
    MPlacementCommand(MEvent* event, MDataNode* node, Owned owned) : MEventCommand(event, node), owned_(owned) {}
    MPlacementCommand(const MPlacementCommand& other) : MEventCommand(other), owned_(other.owned_), isClone_(true) {}
    ~MPlacementCommand() override;

    bool applied_ = false;

private:
    Owned owned_;
    bool isClone_ = false;
};

class MInsertCommand : public MPlacementCommand {
    LUMETRA_DECLARE_CLASS(MInsertCommand, MCommand)
public:
    // Leave the event's activation and node-user count alone.
    static constexpr int16_t kLeaveActivation = kOwnFlag1;
    // Give the event a unique numbered name on the first execution.
    static constexpr int16_t kMakeUniqueName = kOwnFlag2;

    MInsertCommand() : MPlacementCommand(Owned::WhileNotApplied) {}
    // Takes over the caller's reference to the event.
    MInsertCommand(MEvent* event, MDataNode* node) : MPlacementCommand(event, node, Owned::WhileNotApplied) {}
    MInsertCommand(const MInsertCommand& other) = default;

    CmObject* clone() const override { return new MInsertCommand(*this); }
    void execute() override;
    void undo() override;
};

class MRemoveCommand : public MPlacementCommand {
    LUMETRA_DECLARE_CLASS(MRemoveCommand, MCommand)
public:
    static constexpr int16_t kLeaveActivation = kOwnFlag1;

    MRemoveCommand() : MPlacementCommand(Owned::WhileApplied) {}
    // Takes no reference: the node holds the event until the remove is done.
    MRemoveCommand(MEvent* event, MDataNode* node) : MPlacementCommand(event, node, Owned::WhileApplied) {}
    MRemoveCommand(const MRemoveCommand& other) = default;

    CmObject* clone() const override { return new MRemoveCommand(*this); }
    void execute() override;
    void undo() override;
};

// Puts a batch of events into one node at once, each where the node's own order places it
// (after the events of an equal start), and on undo takes them out again: one command and
// one write accessor instead of one per event. It owns each event while the event is not in
// the node through it.
class MInsertEventsCommand : public MCommand {
    LUMETRA_DECLARE_CLASS(MInsertEventsCommand, MCommand)
public:
    MInsertEventsCommand() = default;
    // Takes over the caller's reference to each event.
    MInsertEventsCommand(MDataNode* node, std::vector<MEvent*> events) : node_(node), events_(std::move(events)) {}
    // A clone never releases what its source owns.
    MInsertEventsCommand(const MInsertEventsCommand& other);
    ~MInsertEventsCommand() override;

    CmObject* clone() const override { return new MInsertEventsCommand(*this); }
    void collectObjects(CmLinkedList* nodes, CmLinkedList* events) override;
    void execute() override;
    void undo() override;

    MDataNode* getNode() const { return node_; }
    const std::vector<MEvent*>& getEvents() const { return events_; }

private:
    MDataNode* node_ = nullptr;
    std::vector<MEvent*> events_;
    // Per event: put in by the last execution.
    std::vector<uint8_t> placed_;
    bool isClone_ = false;
};

// Takes a batch of events out of one node at once and, on undo, puts each back right
// after the event that was before it, so that equal starts keep their order: one command
// instead of one per event. While done it owns the events it took out.
class MRemoveEventsCommand : public MCommand {
    LUMETRA_DECLARE_CLASS(MRemoveEventsCommand, MCommand)
public:
    MRemoveEventsCommand() = default;
    // The events in the node's order; takes no references: the node holds the events
    // until the remove is done.
    MRemoveEventsCommand(MDataNode* node, std::vector<MEvent*> events) : node_(node), events_(std::move(events)) {}
    // A clone never releases what its source owns.
    MRemoveEventsCommand(const MRemoveEventsCommand& other);
    ~MRemoveEventsCommand() override;

    CmObject* clone() const override { return new MRemoveEventsCommand(*this); }
    void collectObjects(CmLinkedList* nodes, CmLinkedList* events) override;
    void execute() override;
    void undo() override;

    MDataNode* getNode() const { return node_; }
    const std::vector<MEvent*>& getEvents() const { return events_; }
    // Leaves these of a done command's taken-out events out of the batch and releases
    // them, as when their inserts are cancelled against this remove. How many went.
    size_t forget(const std::unordered_set<const MEvent*>& events);

private:
    MDataNode* node_ = nullptr;
    std::vector<MEvent*> events_;
    // Per event: taken out by the last execution, and the event before it then.
    std::vector<uint8_t> taken_;
    std::vector<MEvent*> before_;
    bool isClone_ = false;
};

// The track forms: the event is the track, the node the track list.
class MInsertTrackCommand : public MPlacementCommand {
    LUMETRA_DECLARE_CLASS(MInsertTrackCommand, MCommand)
public:
    static constexpr int16_t kMakeUniqueName = kOwnFlag1;

    MInsertTrackCommand() : MPlacementCommand(Owned::WhileNotApplied) {}
    // Before the track at `index`; an index past the list appends. Takes over the
    // caller's reference to the track event.
    MInsertTrackCommand(MEvent* track, MDataNode* trackList, int32_t index)
        : MPlacementCommand(track, trackList, Owned::WhileNotApplied), index_(index)
    {
    }
    MInsertTrackCommand(const MInsertTrackCommand& other) = default;

    CmObject* clone() const override { return new MInsertTrackCommand(*this); }
    void execute() override;
    void undo() override;

    MEvent* getTrack() const { return event_; }
    MDataNode* getTrackList() const { return node_; }
    int32_t getIndex() const { return index_; }

private:
    int32_t index_ = 0;
};

class MRemoveTrackCommand : public MPlacementCommand {
    LUMETRA_DECLARE_CLASS(MRemoveTrackCommand, MCommand)
public:
    MRemoveTrackCommand() : MPlacementCommand(Owned::WhileApplied) {}
    MRemoveTrackCommand(MEvent* track, MDataNode* trackList) : MPlacementCommand(track, trackList, Owned::WhileApplied)
    {
    }
    MRemoveTrackCommand(const MRemoveTrackCommand& other) = default;

    CmObject* clone() const override { return new MRemoveTrackCommand(*this); }
    void execute() override;
    void undo() override;

    MEvent* getTrack() const { return event_; }
    MDataNode* getTrackList() const { return node_; }
    // -1 until executed, then the position the track had.
    int32_t getIndex() const { return index_; }

private:
    int32_t index_ = -1;
};

class MMoveTrackCommand : public MEventCommand {
    LUMETRA_DECLARE_CLASS(MMoveTrackCommand, MCommand)
public:
    MMoveTrackCommand() = default;
    // To the position `index` of the destination list (past its end: appended).
    MMoveTrackCommand(MEvent* track, MDataNode* trackList, int32_t index)
        : MEventCommand(track, trackList), index_(index)
    {
    }
    MMoveTrackCommand(const MMoveTrackCommand& other) = default;

    CmObject* clone() const override { return new MMoveTrackCommand(*this); }
    // Each run remembers where the track came from, so the next run moves it back.
    void execute() override;
    void undo() override { execute(); }

    MEvent* getTrack() const { return event_; }
    MDataNode* getTrackList() const { return node_; }
    int32_t getIndex() const { return index_; }

private:
    int32_t index_ = 0;
};

void registerInsertCommandClasses();

} // namespace lumetra
