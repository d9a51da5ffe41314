#pragma once
// Making a virtual group from a set of events and dissolving the group an event belongs
// to, both undoable. Neither moves or copies an event; the group object is made once and
// afterwards only moves between its owner's registry and the command.

#include "model/commands/MCommand.h"

#include <vector>

namespace lumetra {

class MGroupEvent;
class MVirtualGroup;
class MVirtualGroupEvent;

class MVGroupCreateCommand : public MCommand {
    LUMETRA_DECLARE_CLASS(MVGroupCreateCommand, MCommand)
public:
    MVGroupCreateCommand() = default;
    explicit MVGroupCreateCommand(MGroupEvent* owner) : owner_(owner) {}
    // Releases the group while it is outside the owner (never executed, or undone).
    ~MVGroupCreateCommand() override;

    void collectObjects(CmLinkedList* nodes, CmLinkedList* events) override;
    void execute() override;
    void undo() override;
    // Each event once.
    void addEvent(MEvent* event);

    MVirtualGroupEvent* getGroup() const { return group_; }

private:
    std::vector<MEvent*> members_;
    MGroupEvent* owner_ = nullptr;
    MVirtualGroupEvent* group_ = nullptr;
    // In the owner's registry, which then holds it.
    bool registered_ = false;
};

class MVGroupRemoveCommand : public MCommand {
    LUMETRA_DECLARE_CLASS(MVGroupRemoveCommand, MCommand)
public:
    MVGroupRemoveCommand() = default;
    // The owner's group that holds the event, if any.
    MVGroupRemoveCommand(MGroupEvent* owner, MEvent* event);
    // Releases the group while it is outside the owner (done).
    ~MVGroupRemoveCommand() override;

    void collectObjects(CmLinkedList* nodes, CmLinkedList* events) override;
    void execute() override;
    void undo() override;

    MVirtualGroupEvent* getGroup() const { return group_; }

private:
    MGroupEvent* owner_ = nullptr;
    MVirtualGroupEvent* group_ = nullptr;
    int32_t index_ = -1; // its place among the owner's groups before the removal
    bool outside_ = false;
};

// The pieces of a group member take its place among the group's members, in order, and
// the member leaves the group; undo puts it back in its place. Holds a reference to each.
class MVGroupExchangeCommand : public MCommand {
    LUMETRA_DECLARE_CLASS(MVGroupExchangeCommand, MCommand)
public:
    MVGroupExchangeCommand() = default;
    MVGroupExchangeCommand(MVirtualGroup* group, MEvent* member, std::vector<MEvent*> pieces);
    MVGroupExchangeCommand(const MVGroupExchangeCommand& other);
    ~MVGroupExchangeCommand() override;

    CmObject* clone() const override { return new MVGroupExchangeCommand(*this); }
    void collectObjects(CmLinkedList* nodes, CmLinkedList* events) override;
    void execute() override;
    void undo() override;

private:
    void retainAll() const;
    MVirtualGroup* group_ = nullptr;
    MEvent* member_ = nullptr;
    std::vector<MEvent*> pieces_;
    int32_t index_ = -1; // the member's place while the pieces stand in for it
};

void registerVGroupCommandClasses();

} // namespace lumetra
