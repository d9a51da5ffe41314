#pragma once
// Undoable structural changes of a GTree: each command performs one change, remembers
// what it needs to reverse it, and travels inside an action through an action processor
// that keeps it for undo and redo. A macro groups commands into one undo step.
//
// A change under an entry whose children come from the informer is not reversible (the
// informer's own model change is not reversed by the tree), so its action is not kept.

#include "foundation/containers/CmLinkedList.h"
#include "foundation/object/FShared.h"
#include "foundation/text/CmStr.h"

#include <cstdint>

namespace lumetra {

class GAction;
class GActionProcessorBase;
class GTree;
class GTreeEntry;

class GTreeCommand : public FShared {
    LUMETRA_DECLARE_CLASS(GTreeCommand, FShared)
public:
    // States.
    static constexpr int16_t kStateNew = 0;
    static constexpr int16_t kStateDone = 1;
    static constexpr int16_t kStateUndone = 2;

    // Without a processor, the application's global one.
    explicit GTreeCommand(GTree* tree = nullptr, GActionProcessorBase* processor = nullptr);
    GTreeCommand(const GTreeCommand& other) = default;
    GTreeCommand& operator=(const GTreeCommand&) = delete;

    virtual void execute() = 0;
    virtual void undo() = 0;
    virtual bool isAffected(CmObject* object) = 0;
    virtual void redo() { execute(); }

    // 2002 execute, 2003 undo, 2004 redo and "TestAffected" (attribute "Object").
    bool handleMessage(FMessage* message) override;

    // A new action of category "Edit" and name "Command" when none is given; the action
    // holds this command as "TreeCommand" and has it as its target.
    GAction* makeAction(const char* description, GAction* action = nullptr);
    // Executes through the processor (kept for undo when reversible).
    bool perform(const char* description, GActionProcessorBase* processor = nullptr);
    // The same with the caller's action, which the caller keeps.
    bool performAs(GAction* action, const char* description, GActionProcessorBase* processor = nullptr);

    GTree* getTree() const { return tree_; }
    int16_t getState() const { return state_; }
    void setState(int16_t state) { state_ = state; }
    bool isReversible() const { return reversible_; }
    void setReversible(bool on) { reversible_ = on; }
    GActionProcessorBase* getProcessor() const { return processor_; }

protected:
    // Deferred change notice 1 on the tree.
    void announce();

    GTree* tree_;
    int16_t state_ = kStateNew;
    bool reversible_ = true;
    GActionProcessorBase* processor_;
};

class GTreeMacroCommand : public GTreeCommand {
    LUMETRA_DECLARE_CLASS(GTreeMacroCommand, GTreeCommand)
public:
    explicit GTreeMacroCommand(GTree* tree = nullptr);
    GTreeMacroCommand(const GTreeMacroCommand& other);
    CmObject* clone() const override { return new GTreeMacroCommand(*this); }

    // Takes over the caller's reference.
    bool add(GTreeCommand* member) { return member && members_.add(member); }
    const CmLinkedList& getMembers() const { return members_; }

    void execute() override;
    void undo() override;
    void redo() override;
    bool isAffected(CmObject* object) override;

private:
    CmLinkedList members_; // owned
};

class GTreeInsertCommand : public GTreeCommand {
    LUMETRA_DECLARE_CLASS(GTreeInsertCommand, GTreeCommand)
public:
    // The object is a data object, or an existing entry to put back.
    explicit GTreeInsertCommand(GTree* tree = nullptr, GTreeEntry* parent = nullptr, CmObject* object = nullptr,
                                const char* name = nullptr);
    // A copy holds no reference: the original keeps the one it may hold.
    GTreeInsertCommand(const GTreeInsertCommand& other)
        : GTreeCommand(other), parent_(other.parent_), inserted_(other.inserted_), object_(other.object_),
          name_(other.name_)
    {
    }
    ~GTreeInsertCommand() override;
    CmObject* clone() const override { return new GTreeInsertCommand(*this); }

    GTreeEntry* getInserted() const { return inserted_; }

    void execute() override;
    void undo() override;
    void redo() override;
    bool isAffected(CmObject* object) override;

private:
    GTreeEntry* parent_;
    GTreeEntry* inserted_ = nullptr;
    CmObject* object_;
    CmStr name_;
    // Whether this command holds the reference it took when undoing.
    bool holding_ = false;
};

class GTreeRemoveCommand : public GTreeCommand {
    LUMETRA_DECLARE_CLASS(GTreeRemoveCommand, GTreeCommand)
public:
    explicit GTreeRemoveCommand(GTree* tree = nullptr, GTreeEntry* entry = nullptr);
    GTreeRemoveCommand(const GTreeRemoveCommand& other)
        : GTreeCommand(other), entry_(other.entry_), parent_(other.parent_)
    {
    }
    ~GTreeRemoveCommand() override;
    CmObject* clone() const override { return new GTreeRemoveCommand(*this); }

    void execute() override;
    void undo() override;
    bool isAffected(CmObject* object) override;

private:
    GTreeEntry* entry_;
    GTreeEntry* parent_ = nullptr;
    // Whether this command holds the reference it took on execution.
    bool holding_ = false;
};

class GTreeMoveCommand : public GTreeCommand {
    LUMETRA_DECLARE_CLASS(GTreeMoveCommand, GTreeCommand)
public:
    explicit GTreeMoveCommand(GTree* tree = nullptr, GTreeEntry* entry = nullptr, GTreeEntry* target = nullptr);
    GTreeMoveCommand(const GTreeMoveCommand& other) = default;
    CmObject* clone() const override { return new GTreeMoveCommand(*this); }

    GTreeEntry* getTarget() const { return target_; }

    void execute() override;
    void undo() override { execute(); }
    bool isAffected(CmObject* object) override;

private:
    GTreeEntry* entry_;
    GTreeEntry* target_;
};

void registerTreeCommandClasses();

} // namespace lumetra
