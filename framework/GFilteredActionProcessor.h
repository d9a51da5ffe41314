#pragma once
// A view of another processor's history that shows only the actions a filter accepts, and
// undoes and redoes them out of the base's stacks while the base keeps them.

#include "framework/GActionProcessor.h"

#include <memory>

namespace lumetra {

class GFilteredActionProcessor : public GActionProcessorBase {
    LUMETRA_DECLARE_CLASS(GFilteredActionProcessor, GActionProcessorBase)
public:
    // Retains the base and follows its changes; takes over the filter.
    GFilteredActionProcessor(GActionProcessor* base, GActionFilter* filter);
    // The same base (retained again, and followed) and the same filter, shared.
    GFilteredActionProcessor(const GFilteredActionProcessor& other);
    GFilteredActionProcessor& operator=(const GFilteredActionProcessor&) = delete;
    ~GFilteredActionProcessor() override;

    CmObject* clone() const override { return new GFilteredActionProcessor(*this); }

    bool add(GAction* action) override;
    // The newest accepted action, wherever it stands in the base's stack.
    void undo() override;
    void redo() override;
    // These work on the base's whole history.
    void clear() override;
    bool removeActionsFor(CmObject* object) override;
    bool removeAction(GAction* action) override;
    GAction* findAction(GActionFilter& filter) override;
    GAction* findTopAction(GActionFilter& filter) override;
    void setLocked(bool lock) override;
    bool isLocked() const override;
    void setEnabled(bool enabled, bool updateMenus) override;

    GAction* getUndoAction() override;
    GAction* getRedoAction() override;
    int32_t countUndoActions() const override;
    int32_t countRedoActions() const override;

    // Relays the base's changes, except the echo of its own undo and redo.
    void update(CmObject* sender, int32_t hint) override;

    GActionProcessor* getBase() const { return base_; }
    bool isSuppressing() const { return suppress_; }

private:
    GAction* newestAccepted(GActionStack& stack) const;
    int32_t countAccepted(GActionStack& stack) const;
    // Moves the newest accepted action of `from` onto `to`, running `step` on it, and
    // announces `hint` once for the base and once for this view.
    void move(GActionStack& from, GActionStack& to, int32_t (GAction::*step)(), int32_t hint);

    GActionProcessor* base_;
    std::shared_ptr<GActionFilter> filter_;
    bool suppress_ = false;
};

void registerFilteredProcessorClass();

} // namespace lumetra
