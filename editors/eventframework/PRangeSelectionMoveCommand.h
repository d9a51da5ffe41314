#pragma once
// The undoable change of a range selection: edits that move the range together with the
// events in it put this command into their macro, so that undo and redo bring the range
// back in whatever window shows the event then (the project root for the project window,
// the edited part for an editor). It touches no project data.

#include "model/commands/MCommand.h"

namespace lumetra {

class PRangeSelection;

class PRangeSelectionMoveCommand : public MCommand {
    LUMETRA_DECLARE_CLASS(PRangeSelectionMoveCommand, MCommand)
public:
    // For creation by class name: no event, no ranges.
    PRangeSelectionMoveCommand() = default;
    // Takes over the caller's references to both ranges (detached copies that are never
    // shown); the first execution applies `after`.
    PRangeSelectionMoveCommand(MEvent* event, PRangeSelection* before, PRangeSelection* after);
    // The ranges are shared with the copy.
    PRangeSelectionMoveCommand(const PRangeSelectionMoveCommand& other);
    ~PRangeSelectionMoveCommand() override;

    CmObject* clone() const override { return new PRangeSelectionMoveCommand(*this); }

    void collectObjects(CmLinkedList*, CmLinkedList*) override {}
    // Installs the range to apply in the first time view (in unit and view order of the
    // window that shows the event) with a context on the event, then swaps the ranges, so
    // that the next execution installs the other one. Without such a window only the
    // swap happens.
    void execute() override;
    void undo() override { execute(); }

    MEvent* getEvent() const { return event_; }
    // The range the next execution installs.
    PRangeSelection* getRangeToApply() const { return apply_; }
    PRangeSelection* getOtherRange() const { return other_; }

private:
    MEvent* event_ = nullptr; // not retained
    PRangeSelection* apply_ = nullptr;
    PRangeSelection* other_ = nullptr;
};

void registerRangeSelectionMoveCommandClass();

} // namespace lumetra
