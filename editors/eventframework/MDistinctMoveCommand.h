#pragma once
// The undoable move of a distinct-mode drag: every moved event gets a new start (and,
// where the viewer works with keys, a new key), and every event a moved one lands on
// leaves the node. One data node; performed through the document's action processor.

#include <vector>

#include "model/commands/MCommand.h"

namespace lumetra {

class MAccessor;

class MDistinctMoveCommand : public MCommand {
    LUMETRA_DECLARE_CLASS(MDistinctMoveCommand, MCommand)
public:
    // What the next execute or undo gives the event; key -1 leaves the event's key alone.
    struct MoveRecord {
        MEvent* event = nullptr; // not retained
        double start = 0.0;
        int32_t key = -1;
    };

    // For creation by class name: no target, nothing to move.
    MDistinctMoveCommand() = default;
    explicit MDistinctMoveCommand(MDataNode* target) : target_(target) {}
    // The copy holds references of its own to the removed events; only the original gives
    // back what the node handed over.
    MDistinctMoveCommand(const MDistinctMoveCommand& other);
    ~MDistinctMoveCommand() override;

    CmObject* clone() const override { return new MDistinctMoveCommand(*this); }

    // An event the move takes out of the node; the command keeps a reference to it.
    void addRemovedEvent(MEvent* event);
    void addMove(MEvent* event, double start, int32_t key) { records_.push_back({event, start, key}); }

    // The target, then the removed events, then the moved ones.
    void collectObjects(CmLinkedList* nodes, CmLinkedList* events) override;
    // Takes the removed events out, then gives each moved event its new start and key.
    // Without a write accessor nothing happens and the command does not count as done.
    void execute() override;
    // Puts the old starts and keys back, then the removed events.
    void undo() override;
    // A failed execution stays new, so nothing that follows treats it as done.
    void setState(int16_t state) override;

    MDataNode* getTarget() const { return target_; }
    const std::vector<MEvent*>& getRemovedEvents() const { return removed_; }
    const std::vector<MoveRecord>& getRecords() const { return records_; }

private:
    void swapPass(MAccessor* accessor);

    MDataNode* target_ = nullptr; // not retained
    std::vector<MEvent*> removed_; // one reference each of the command's own
    // Per removed event: out of the node through this command, so the node's reference
    // is the command's to give back.
    std::vector<char> taken_;
    std::vector<MoveRecord> records_;
    bool failed_ = false;
    bool isClone_ = false;
};

void registerDistinctMoveCommandClass();

} // namespace lumetra
