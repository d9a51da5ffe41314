#pragma once
// Action processors: the undo and redo history of one scope of work. A processor executes
// an action and, when it is reversible, keeps it; undo and redo move actions between the
// two stacks and send them to their targets. Dependents hear every change by hint; the
// Edit menu is kept current by one posted "UpdateEditMenus" to the application.
//
// Process-wide: the maximum undo count, and the macro recording state through which a
// macro command gathers the actions of its member commands into one undo step.

#include "foundation/object/FShared.h"
#include "framework/GActionStack.h"

#include <cstdint>

namespace lumetra {

class GAction;
class GActionFilter;

class GActionProcessorBase : public FShared {
    LUMETRA_DECLARE_CLASS(GActionProcessorBase, FShared)
public:
    // Change hints.
    static constexpr int32_t kHintRemoved = 1; // actions removed, or the processor enabled
    static constexpr int32_t kHintAdded = 1000;
    static constexpr int32_t kHintUndone = 1001;
    static constexpr int32_t kHintRedone = 1002;
    static constexpr int32_t kHintCleared = 1003;
    static constexpr uint32_t kEnabled = 1;
    // Two adds closer than this may be joined into one undo step.
    static constexpr int32_t kJoinMilliseconds = 800;

    GActionProcessorBase() = default;
    GActionProcessorBase(const GActionProcessorBase& other);
    GActionProcessorBase& operator=(const GActionProcessorBase&) = delete;
    // Drops the messages still queued for the processor, leaves the recording state and,
    // when the application has it as its current processor, makes the global one current.
    ~GActionProcessorBase() override;

    CmObject* clone() const override { return new GActionProcessorBase(*this); }

    // Executes the action, then add; the answer of add.
    virtual bool perform(GAction* action);
    // True when the processor kept (or joined) the action. The caller keeps its reference.
    virtual bool add(GAction* action);
    virtual void undo() {}
    virtual void redo() {}
    virtual void clear() {}
    virtual bool removeActionsFor(CmObject* object);
    virtual bool removeAction(GAction* action);
    virtual GAction* findAction(GActionFilter& filter);
    virtual GAction* findTopAction(GActionFilter& filter);
    virtual GAction* getUndoAction() { return nullptr; }
    virtual GAction* getRedoAction() { return nullptr; }
    virtual void setLocked(bool lock);
    virtual bool isLocked() const { return lockCount_ > 0; }
    virtual void setEnabled(bool enabled, bool updateMenus);
    // How many actions undo (redo) can reach.
    virtual int32_t countUndoActions() const { return 0; }
    virtual int32_t countRedoActions() const { return 0; }

    bool isEnabled() const { return flags_ & kEnabled; }
    uint32_t getFlags() const { return flags_; }
    int32_t getLockCount() const { return lockCount_; }
    // Replaces any "UpdateEditMenus" still queued for the application by a new one.
    void updateEditMenus();

    // -1 is unlimited (the start value); 0 keeps nothing.
    static int32_t getMaxUndo();
    static void setMaxUndo(int32_t count);

    // The macro being collected (not owned: the macro command sets and clears it) and the
    // first processor asked to keep an action meanwhile.
    static GAction* getMacroAction();
    static void setMacroAction(GAction* macro);
    static GActionProcessorBase* getRecordedProcessor();
    static void setRecordedProcessor(GActionProcessorBase* processor);
    // Records this processor when a macro is being collected and none is recorded yet;
    // answers whether a macro is being collected.
    bool recordForMacro();

    // Milliseconds of the interface clock, from a 64-bit tick count truncated to 32 bits;
    // differences are taken as signed 32-bit values.
    static int32_t currentMilliseconds();

protected:
    uint32_t flags_ = kEnabled;
    int32_t lockCount_ = 0;
};

class GActionProcessor : public GActionProcessorBase {
    LUMETRA_DECLARE_CLASS(GActionProcessor, GActionProcessorBase)
public:
    GActionProcessor() = default;
    // The flags, the lock count, both stacks (with references of their own) and the time
    // of the last add.
    GActionProcessor(const GActionProcessor& other);
    GActionProcessor& operator=(const GActionProcessor&) = delete;
    ~GActionProcessor() override;

    CmObject* clone() const override { return new GActionProcessor(*this); }

    bool add(GAction* action) override;
    void undo() override;
    void redo() override;
    void clear() override;
    bool removeActionsFor(CmObject* object) override;
    bool removeAction(GAction* action) override;
    GAction* findAction(GActionFilter& filter) override;
    GAction* findTopAction(GActionFilter& filter) override;
    GAction* getUndoAction() override { return undoStack_.top(); }
    GAction* getRedoAction() override { return redoStack_.top(); }
    int32_t countUndoActions() const override { return undoStack_.getCount(); }
    int32_t countRedoActions() const override { return redoStack_.getCount(); }

    // Runs the action history dialog on the two stacks; false (nothing opened) when both
    // are empty.
    bool showHistory();

    // The stacks themselves, for the filtered view and the history.
    GActionStack& getUndoStack() { return undoStack_; }
    GActionStack& getRedoStack() { return redoStack_; }
    int32_t getLastAddTime() const { return lastAddTime_; }

private:
    // The first action of the stack, from the top, that is accepted or holds an accepted
    // sub-action; `topLevel` answers the stacked action, else the accepted one.
    static GAction* search(GActionStack& stack, GActionFilter& filter, bool topLevel);
    // Tries to remove the action from the stack, from the top; true on success.
    static bool removeFrom(GActionStack& stack, GAction* action);
    void announceRemoval();
    // Pops the top of `from`, runs `step` on it, pushes it on `to` and announces `hint`.
    void move(GActionStack& from, GActionStack& to, int32_t (GAction::*step)(), int32_t hint);

    GActionStack undoStack_;
    GActionStack redoStack_;
    int32_t lastAddTime_ = 0;
};

void registerActionProcessorClasses();

} // namespace lumetra
