#pragma once
// One history over several processors: undo and redo step across the members in the
// order in which their actions were added, newest first.

#include "foundation/containers/CmLinkedList.h"
#include "foundation/containers/CmStack.h"
#include "framework/GActionProcessor.h"

namespace lumetra {

class GCombinedActionProcessor : public GActionProcessorBase {
    LUMETRA_DECLARE_CLASS(GCombinedActionProcessor, GActionProcessorBase)
public:
    GCombinedActionProcessor();
    // Members (retained), orders and current member; the copy follows no member.
    GCombinedActionProcessor(const GCombinedActionProcessor& other);
    GCombinedActionProcessor& operator=(const GCombinedActionProcessor&) = delete;
    ~GCombinedActionProcessor() override;

    CmObject* clone() const override { return new GCombinedActionProcessor(*this); }

    // Retains the processor and follows its changes.
    void addProcessor(GActionProcessorBase* processor);
    // The member that receives new actions (not retained).
    void setCurrentProcessor(GActionProcessorBase* processor) { current_ = processor; }
    GActionProcessorBase* getCurrentProcessor() const { return current_; }
    const CmLinkedList& getMembers() const { return members_; }
    const CmStack& getUndoOrder() const { return undoOrder_; }
    const CmStack& getRedoOrder() const { return redoOrder_; }

    // To the current member, or to the global processor without one.
    bool add(GAction* action) override;
    void undo() override;
    void redo() override;
    void clear() override;
    bool removeActionsFor(CmObject* object) override;
    bool removeAction(GAction* action) override;
    GAction* findAction(GActionFilter& filter) override;
    GAction* findTopAction(GActionFilter& filter) override;
    GAction* getUndoAction() override;
    GAction* getRedoAction() override;
    void setLocked(bool lock) override;
    bool isLocked() const override;
    void setEnabled(bool enabled, bool updateMenus) override;
    int32_t countUndoActions() const override { return undoOrder_.getCount(); }
    int32_t countRedoActions() const override { return redoOrder_.getCount(); }

    // Keeps the orders from the members' announcements.
    void update(CmObject* sender, int32_t hint) override;

private:
    template <class Function>
    void forEachMember(Function function) const;
    // Tells the member on top of the order to step; entries whose member has nothing to
    // step are dropped on the way.
    void step(CmStack& order, bool undoing);
    // Removes every entry of the member.
    static void removeAllOf(CmStack& order, CmObject* member);
    // Removes the member's deepest entries until no more than `depth` remain.
    static void trimTo(CmStack& order, CmObject* member, int32_t depth);

    CmLinkedList members_;
    CmStack undoOrder_;
    CmStack redoOrder_;
    GActionProcessorBase* current_ = nullptr;
};

void registerCombinedProcessorClass();

} // namespace lumetra
