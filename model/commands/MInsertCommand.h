#pragma once
// The commands that put events into a data node and take them out again, and their track
// forms, where the position in the track list is the order of the tracks. The event that
// is outside the project belongs to the command (bit 0x1): an insert owns its event
// while new or undone, a remove while done; a move owns nothing.

#include "model/commands/MCommand.h"

namespace lumetra {

class MDataNode;
class MEvent;

class MInsertCommand : public MCommand {
    LUMETRA_DECLARE_CLASS(MInsertCommand, MCommand)
public:
    // Leave the event's activation and node-user count alone.
    static constexpr int16_t kLeaveActivation = kOwnFlag1;
    // Give the event a unique numbered name on the first execution.
    static constexpr int16_t kMakeUniqueName = kOwnFlag2;

    MInsertCommand() = default;
    // Takes over the caller's reference to the event.
    MInsertCommand(MEvent* event, MDataNode* node) : event_(event), node_(node) {}
    // The same fields, as they are; a clone never releases what its source owns.
    MInsertCommand(const MInsertCommand& other);
    ~MInsertCommand() override;

    CmObject* clone() const override;
    void collectObjects(CmLinkedList* nodes, CmLinkedList* events) override;
    void execute() override;
    void undo() override;

    MEvent* getEvent() const { return event_; }
    MDataNode* getNode() const { return node_; }

private:
    MEvent* event_ = nullptr;
    MDataNode* node_ = nullptr;
    // Whether the event is in the project through this command (placed by an insert,
    // taken out by a remove): what the command owns follows what really happened, also
    // when an execution could not act.
    bool applied_ = false;
    bool isClone_ = false;
};

class MRemoveCommand : public MCommand {
    LUMETRA_DECLARE_CLASS(MRemoveCommand, MCommand)
public:
    static constexpr int16_t kLeaveActivation = kOwnFlag1;

    MRemoveCommand() = default;
    // Takes no reference: the node holds the event until the remove is done.
    MRemoveCommand(MEvent* event, MDataNode* node) : event_(event), node_(node) {}
    // The same fields, as they are; a clone never releases what its source owns.
    MRemoveCommand(const MRemoveCommand& other);
    ~MRemoveCommand() override;

    CmObject* clone() const override;
    void collectObjects(CmLinkedList* nodes, CmLinkedList* events) override;
    void execute() override;
    void undo() override;

    MEvent* getEvent() const { return event_; }
    MDataNode* getNode() const { return node_; }

private:
    MEvent* event_ = nullptr;
    MDataNode* node_ = nullptr;
    // Whether the event is in the project through this command (placed by an insert,
    // taken out by a remove): what the command owns follows what really happened, also
    // when an execution could not act.
    bool applied_ = false;
    bool isClone_ = false;
};

class MInsertTrackCommand : public MCommand {
    LUMETRA_DECLARE_CLASS(MInsertTrackCommand, MCommand)
public:
    static constexpr int16_t kMakeUniqueName = kOwnFlag1;

    MInsertTrackCommand() = default;
    // Before the track at `index`; an index past the list appends. Takes over the
    // caller's reference to the track event.
    MInsertTrackCommand(MEvent* track, MDataNode* trackList, int32_t index)
        : track_(track), trackList_(trackList), index_(index)
    {
    }
    // The same fields, as they are; a clone never releases what its source owns.
    MInsertTrackCommand(const MInsertTrackCommand& other);
    ~MInsertTrackCommand() override;

    CmObject* clone() const override;
    void collectObjects(CmLinkedList* nodes, CmLinkedList* events) override;
    void execute() override;
    void undo() override;

    MEvent* getTrack() const { return track_; }
    MDataNode* getTrackList() const { return trackList_; }
    int32_t getIndex() const { return index_; }

private:
    MEvent* track_ = nullptr;
    MDataNode* trackList_ = nullptr;
    int32_t index_ = 0;
    // Whether the event is in the project through this command (placed by an insert,
    // taken out by a remove): what the command owns follows what really happened, also
    // when an execution could not act.
    bool applied_ = false;
    bool isClone_ = false;
};

class MRemoveTrackCommand : public MCommand {
    LUMETRA_DECLARE_CLASS(MRemoveTrackCommand, MCommand)
public:
    MRemoveTrackCommand() = default;
    MRemoveTrackCommand(MEvent* track, MDataNode* trackList) : track_(track), trackList_(trackList) {}
    // The same fields, as they are; a clone never releases what its source owns.
    MRemoveTrackCommand(const MRemoveTrackCommand& other);
    ~MRemoveTrackCommand() override;

    CmObject* clone() const override;
    void collectObjects(CmLinkedList* nodes, CmLinkedList* events) override;
    void execute() override;
    void undo() override;

    MEvent* getTrack() const { return track_; }
    MDataNode* getTrackList() const { return trackList_; }
    // -1 until executed, then the position the track had.
    int32_t getIndex() const { return index_; }

private:
    MEvent* track_ = nullptr;
    MDataNode* trackList_ = nullptr;
    int32_t index_ = -1;
    // Whether the event is in the project through this command (placed by an insert,
    // taken out by a remove): what the command owns follows what really happened, also
    // when an execution could not act.
    bool applied_ = false;
    bool isClone_ = false;
};

class MMoveTrackCommand : public MCommand {
    LUMETRA_DECLARE_CLASS(MMoveTrackCommand, MCommand)
public:
    MMoveTrackCommand() = default;
    // To the position `index` of the destination list (past its end: appended).
    MMoveTrackCommand(MEvent* track, MDataNode* trackList, int32_t index)
        : track_(track), trackList_(trackList), index_(index)
    {
    }
    // The same fields, as they are; a clone never releases what its source owns.
    MMoveTrackCommand(const MMoveTrackCommand& other) = default;

    CmObject* clone() const override { return new MMoveTrackCommand(*this); }
    void collectObjects(CmLinkedList* nodes, CmLinkedList* events) override;
    // Each run remembers where the track came from, so the next run moves it back.
    void execute() override;
    void undo() override { execute(); }

    MEvent* getTrack() const { return track_; }
    MDataNode* getTrackList() const { return trackList_; }
    int32_t getIndex() const { return index_; }

private:
    MEvent* track_ = nullptr;
    MDataNode* trackList_ = nullptr;
    int32_t index_ = 0;
};

void registerInsertCommandClasses();

} // namespace lumetra
