#pragma once
// Commands that change where an event lies and how much of its content it shows: moves
// inside a node and between nodes, and the size family that sets start, length and offset.
// Each stores the values it replaced, so that undo is the same run again.

#include "model/commands/MCommand.h"

#include <vector>

namespace lumetra {

class MAccessor;
class MContext;

class MMoveInsideCommand : public MEventCommand {
    LUMETRA_DECLARE_CLASS(MMoveInsideCommand, MCommand)
public:
    MMoveInsideCommand() = default;
    // A vertical value of -1 leaves the event's own.
    MMoveInsideCommand(MEvent* event, MDataNode* node, double position, int32_t priority, int32_t vertical = -1)
        : MEventCommand(event, node), position_(position), vertical_(vertical), priority_(priority)
    {
    }
    void execute() override;
    void undo() override { execute(); }
    bool unite(MCommand* next) override;

    double getPosition() const { return position_; }

private:
    double position_ = 0.0;
    int32_t vertical_ = -1;
    int32_t priority_ = 0;
};

// Moves several events of one node, each to a start of its own, keeping priorities and
// vertical places. When the events are consecutive members of the node's list, given in
// list order, and their new starts keep the list in start order, the starts change where
// the events lie, so that a long run moves without leaving the list; otherwise each is
// taken out and put back in turn, as a MMoveInsideCommand does (and undone in the reverse
// turn). Undo restores every old start the same way.
class MMoveRunCommand : public MCommand {
    LUMETRA_DECLARE_CLASS(MMoveRunCommand, MCommand)
public:
    MMoveRunCommand() = default;
    explicit MMoveRunCommand(MDataNode* node) : node_(node) {}
    void addMove(MEvent* event, double position) { moves_.push_back({event, position}); }
    bool isEmpty() const { return moves_.empty(); }
    int32_t getMoveCount() const { return int32_t(moves_.size()); }

    void collectObjects(CmLinkedList* nodes, CmLinkedList* events) override;
    void execute() override { apply(false); }
    void undo() override { apply(true); }
    // Whether the last execution or undo changed the starts in place.
    bool movedInPlace() const { return inPlace_; }

private:
    struct Move {
        MEvent* event;
        double position;
    };
    void apply(bool backwards);
    // Whether the list stays in start order with every event at the start `startOf` gives.
    template <class Start>
    bool keepsOrder(Start startOf) const;
    // Sets each start and keeps the one it replaced for the next turn.
    void swapStarts(bool active);
    void moveOneByOne(MAccessor* accessor, bool backwards, bool active);

    MDataNode* node_ = nullptr;
    std::vector<Move> moves_;
    bool inPlace_ = false;
};

class MMoveCommand : public MCommand {
    LUMETRA_DECLARE_CLASS(MMoveCommand, MCommand)
public:
    MMoveCommand() = default;
    MMoveCommand(MEvent* event, MDataNode* source, MDataNode* destination, double position, int32_t priority)
        : event_(event), source_(source), destination_(destination), position_(position), priority_(priority)
    {
    }
    void collectObjects(CmLinkedList* nodes, CmLinkedList* events) override;
    void execute() override { move(source_, destination_); }
    void undo() override { move(destination_, source_); }

private:
    void move(MDataNode* from, MDataNode* to);

    MEvent* event_ = nullptr;
    MDataNode* source_ = nullptr;
    MDataNode* destination_ = nullptr;
    double position_ = 0.0;
    int32_t priority_ = 0;
};

class MSimpleMoveCommand : public MEventCommand {
    LUMETRA_DECLARE_CLASS(MSimpleMoveCommand, MCommand)
public:
    MSimpleMoveCommand() = default;
    MSimpleMoveCommand(MEvent* event, MDataNode* node, double position) : MEventCommand(event, node), position_(position)
    {
    }
    void execute() override;
    void undo() override { execute(); }
    bool unite(MCommand* next) override;

private:
    double position_ = 0.0;
};

class MSizeCommand : public MEventCommand {
    LUMETRA_DECLARE_CLASS(MSizeCommand, MCommand)
public:
    static constexpr int16_t kApplyStart = kOwnFlag1;
    static constexpr int16_t kApplyLength = kOwnFlag2;
    static constexpr int16_t kApplyOffset = kOwnFlag3;
    static constexpr int16_t kApplyMask = kApplyStart | kApplyLength | kApplyOffset;

    MSizeCommand() { flags_ = kInitialFlags | kApplyMask; }
    MSizeCommand(MEvent* event, MDataNode* node, double start, double length, double offset)
        : MEventCommand(event, node), start_(start), length_(length), offset_(offset)
    {
        flags_ = kInitialFlags | kApplyMask;
    }
    void execute() override;
    void undo() override { execute(); }
    bool unite(MCommand* next) override;

    double getStartValue() const { return start_; }
    double getLengthValue() const { return length_; }
    double getOffsetValue() const { return offset_; }

protected:
    MSizeCommand(MEvent* event, MDataNode* node, int16_t applied);
    // The values of a new start that keeps the end (and, with keepContent, the content)
    // in place.
    void computeStart(const MContext& context, double start);
    // The values of a new end, measured from the global start when one is given.
    void computeEnd(const MContext& context, double end, const double* globalStart);

    double start_ = 0.0;
    double length_ = 0.0;
    double offset_ = 0.0;
};

class MSizeStartCommand : public MSizeCommand {
    LUMETRA_DECLARE_CLASS(MSizeStartCommand, MSizeCommand)
public:
    MSizeStartCommand() = default;
    MSizeStartCommand(MEvent* event, const MContext& context, double start);

protected:
    MSizeStartCommand(MEvent* event, const MContext& context, double start, int16_t applied);
};

class MSizeEndCommand : public MSizeCommand {
    LUMETRA_DECLARE_CLASS(MSizeEndCommand, MSizeCommand)
public:
    MSizeEndCommand() : MSizeCommand(nullptr, nullptr, kApplyLength) {}
    // The start to measure from may be given as a global time.
    MSizeEndCommand(MEvent* event, const MContext& context, double end, const double* globalStart = nullptr);
};

class MMoveStartCommand : public MSizeStartCommand {
    LUMETRA_DECLARE_CLASS(MMoveStartCommand, MSizeStartCommand)
public:
    MMoveStartCommand() { flags_ = kInitialFlags | kApplyStart | kApplyLength; }
    MMoveStartCommand(MEvent* event, const MContext& context, double start);
};

class MMoveEndCommand : public MSizeEndCommand {
    LUMETRA_DECLARE_CLASS(MMoveEndCommand, MSizeEndCommand)
public:
    MMoveEndCommand() { flags_ = kInitialFlags | kApplyLength | kApplyOffset; }
    MMoveEndCommand(MEvent* event, const MContext& context, double end);
};

class MOffsetCommand : public MSizeCommand {
    LUMETRA_DECLARE_CLASS(MOffsetCommand, MSizeCommand)
public:
    MOffsetCommand() : MSizeCommand(nullptr, nullptr, kApplyOffset) {}
    MOffsetCommand(MEvent* event, MDataNode* node, double offset);
};

class MLengthCommand : public MSizeCommand {
    LUMETRA_DECLARE_CLASS(MLengthCommand, MSizeCommand)
public:
    MLengthCommand() : MSizeCommand(nullptr, nullptr, kApplyLength) {}
    MLengthCommand(MEvent* event, MDataNode* node, double length);
};

void registerMoveCommandClasses();

} // namespace lumetra
