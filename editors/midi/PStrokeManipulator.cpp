/*
 * Runs one mouse stroke along a drum row and changes the node while the button is still down.
 * track() finds the time and row of the press; a note of the row starting there selects
 * DeleteAction, otherwise InsertAction, for the whole stroke. The action executes its commands as
 * it makes them, first for the press, then for the grid times between successive mouse positions,
 * and they gather in one macro. That macro is registered for undo only at the end, so a command
 * executed but not added to it could not be undone.
 */
#include "editors/midi/PStrokeManipulator.h"

#include <algorithm>
#include <cmath>

#include "editors/midi/PDrumViewer.h"
#include "editors/timeview/PTimeScale.h"
#include "foundation/messaging/FDependencies.h"
#include "foundation/object/FClass.h"
#include "foundation/text/UTranslatedString.h"
#include "framework/GSelection.h"
#include "midi/data/MMidiEvent.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/commands/MCommand.h"
#include "model/commands/MInsertCommand.h"
#include "transport/TTime.h"

namespace lumetra {

namespace {
UTranslatedString gInsertNote{"Insert Note"};
UTranslatedString gInsertNotes{"Insert Notes"};
UTranslatedString gDeleteNote{"Delete Note"};
UTranslatedString gDeleteNotes{"Delete Notes"};
} // namespace

// Scans the whole node, so it needs no order among the events; of equal starts the one met first
// wins. There is no upper bound: with notes at 0.5 and 1.0, a time of 0.6 gives the note at 1.0,
// so a caller that wants a note at the time itself must check the distance.
MMidiNote* PStrokeManipulator::rowNoteFrom(MDataNode* node, int32_t pitch, double local, double tolerance)
{
    MMidiNote* first = nullptr;
    for (int32_t e = 0; node && e < node->getEventCount(); ++e) {
        auto* note = dynamic_cast<MMidiNote*>(node->getEvent(e));
        if (note && note->getKey() == pitch && note->getStart() >= local - tolerance &&
            (!first || note->getStart() < first->getStart()))
            first = note;
    }
    return first;
}

// What a stroke does at the press and at the times the drag passes.
class PStrokeManipulator::Action {
public:
    Action(PStrokeManipulator& owner, MDataNode* node, int32_t pitch) : owner_(owner), node_(node), pitch_(pitch) {}
    virtual ~Action() = default;
    // Executed commands for the times, added to the macro.
    virtual void processTimes(const std::vector<double>& times, MMacroCommand& macro) = 0;
    // The executed command of the press; none.
    virtual MCommand* firstCommand(double time) = 0;
    virtual const char* getName(bool singular) const = 0;
    virtual bool isInsert() const = 0;

protected:
    // The note of the row that starts at the time; none.
    MMidiNote* startingAt(double time, double tolerance) const
    {
        // Looking at the earliest candidate is enough: if it starts after time + tolerance, so do
        // the others.
        MMidiNote* note = rowNoteFrom(node_, pitch_, time, tolerance);
        return note && std::abs(note->getStart() - time) <= tolerance ? note : nullptr;
    }
    PStrokeManipulator& owner_;
    MDataNode* node_;
    int32_t pitch_;
};

class PStrokeManipulator::InsertAction : public Action {
public:
    using Action::Action;
    MCommand* firstCommand(double time) override
    {
        // Needs no test for a note already there, since track() takes this action only when no
        // note of the row starts at the press.
        MMidiNote* note = owner_.viewer_->newDrumNote(time, pitch_);
        if (!note)
            return nullptr;
        auto* command = new MInsertCommand(note, node_);
        command->execute();
        show(note);
        return command;
    }
    void processTimes(const std::vector<double>& times, MMacroCommand& macro) override
    {
        // Free times are gathered before the first insert, so they are tested against the notes of
        // the press and of earlier passes. Dragging back over a stretch therefore adds nothing
        // there again.
        std::vector<double> free;
        for (double t : times)
            if (!startingAt(t, kStrokeTolerance))
                free.push_back(t);
        // Only the last note of a batch sounds and is selected, however many grid times a fast
        // move crossed.
        MMidiNote* last = nullptr;
        for (double t : free) {
            MMidiNote* note = owner_.viewer_->newDrumNote(t, pitch_);
            if (!note)
                continue;
            auto* command = new MInsertCommand(note, node_);
            command->execute();
            macro.addCommand(command);
            last = note;
        }
        if (last)
            show(last);
    }
    const char* getName(bool singular) const override
    {
        return singular ? gInsertNote.getText() : gInsertNotes.getText();
    }
    bool isInsert() const override { return true; }

private:
    // The new note sounds (with edit feedback on) and becomes the selection.
    void show(MMidiNote* note)
    {
        PDrumViewer* viewer = owner_.viewer_;
        if (viewer->isEditFeedbackOn()) {
            // Not `whole`, so the note sounds until the next feedback call; auditioned_ tells
            // track() to make that call when the stroke ends.
            viewer->playFeedback(true, note, false, true);
            viewer->setFeedbackNote(note);
            owner_.auditioned_ = true;
        }
        if (GSelection* selection = viewer->getSelection()) {
            if (!selection->isEmpty()) {
                // Hidden before it is emptied, while the selection still knows which events it has
                // to hide.
                viewer->hideSelection(selection);
                selection->removeAll();
            }
            selection->add(note);
            viewer->setViewerFlag(PTimeView::kSelectionShown, true);
            viewer->showSelection(selection);
        }
        FDependencies::getTable().flushDeferred(nullptr);
    }
};

class PStrokeManipulator::DeleteAction : public Action {
public:
    using Action::Action;
    MCommand* firstCommand(double time) override
    {
        // The same tolerance as the choice in track(), so the note that selected this action is
        // found again here.
        MMidiNote* note = startingAt(time, kPressTolerance);
        if (!note)
            return nullptr;
        auto* command = new MRemoveCommand(note, node_);
        command->execute();
        return command;
    }
    void processTimes(const std::vector<double>& times, MMacroCommand& macro) override
    {
        std::vector<MMidiNote*> found;
        for (double t : times) {
            MMidiNote* note = rowNoteFrom(node_, pitch_, t, kStrokeTolerance);
            // No note of the row starts at or after t, so a later time cannot have one either.
            // This relies on the times rising.
            if (!note)
                break;
            // The note found may be a later one that belongs to another grid time, hence the
            // distance check. Two times close to one note must not remove it twice.
            if (std::abs(note->getStart() - t) <= kStrokeTolerance &&
                std::find(found.begin(), found.end(), note) == found.end())
                found.push_back(note);
        }
        for (MMidiNote* note : found) {
            auto* command = new MRemoveCommand(note, node_);
            command->execute();
            macro.addCommand(command);
        }
    }
    const char* getName(bool singular) const override
    {
        return singular ? gDeleteNote.getText() : gDeleteNotes.getText();
    }
    bool isInsert() const override { return false; }
};

PStrokeManipulator::PStrokeManipulator(PDrumViewer* viewer, const UPoint& press)
    : GManipulator(viewer, press, 0), viewer_(viewer)
{
}

// False means nothing was changed: each such exit comes before the action and the macro exist.
// True means the stroke ran, even if no command came of it.
bool PStrokeManipulator::track()
{
    auditioned_ = false;
    MEditContext* context = viewer_ ? viewer_->currentContext() : nullptr;
    MDataNode* node = context ? context->getNode() : nullptr;
    PTimeScale* scale = viewer_ ? viewer_->getTimeScale() : nullptr;
    if (!node || !scale)
        return false;
    const UPoint press = getStartPoint();
    int32_t pitch = 0;
    viewer_->yToValue(press.y, pitch);
    const bool snap = viewer_->isSnapOn();

    double t0 = 0.0;
    MEvent* hit = nullptr;
    MEditContext* hitContext = nullptr;
    if (static_cast<MTimeView*>(viewer_)->findEventAt(press, hit, hitContext) && hit) {
        // A press anywhere on a note counts as its start, so clicking the middle of a note deletes
        // it instead of inserting another.
        t0 = hit->getStart();
    } else if (snap) {
        if (!viewer_->snappedTimeAt(press, t0))
            return false;
    } else {
        // Without snap the pixel's time is global seconds, while the notes' starts are in the
        // context's local time.
        TTime at(gSecondsDomain, 0.0);
        if (!scale->pixelToTime(press.x, at))
            return false;
        t0 = context->globalToLocal(at.convertInto(gSecondsDomain));
    }

    MMidiNote* under = rowNoteFrom(node, pitch, t0, kPressTolerance);
    Action* action = nullptr;
    if (under && std::abs(under->getStart() - t0) <= kPressTolerance)
        action = new DeleteAction(*this, node, pitch);
    else
        action = new InsertAction(*this, node, pitch);
    MCommand* first = action->firstCommand(t0);
    auto* macro = new MMacroCommand();
    if (first)
        macro->addCommand(first);

    if (snap) {
        URect visible;
        if (!viewer_->getVisibleRect(visible))
            visible = viewer_->getBounds();
        // Each pass covers the stretch from the last handled position to the mouse, so a fast drag
        // skips no grid time. From x 100 to 130 and back to 110 the stretches are 100 .. 130 and
        // 110 .. 130.
        UPoint previous = press;
        UPoint mouse;
        while (nextPass(mouse)) {
            mouse.x = std::clamp(mouse.x, visible.left, visible.right);
            mouse.y = std::clamp(mouse.y, visible.top, visible.bottom);
            if (mouse.x == previous.x && mouse.y == previous.y)
                continue;
            // The press row's grid, wherever the mouse is now.
            action->processTimes(
                viewer_->gridTimesBetween(press.y, std::min(previous.x, mouse.x), std::max(previous.x, mouse.x)),
                *macro);
            previous = mouse;
        }
    }
    MRoot* root = context->getRoot();
    // The commands have already run, so the macro is recorded as performed. An empty one, such as
    // a press where no note could be made, leaves no undo step.
    if (!macro->isEmpty()) {
        node->changed(1);
        macro->registerPerformed(action->getName(false), root, true);
    }
    macro->release();
    delete action;
    if (auditioned_)
        viewer_->playFeedback(false, nullptr, false, false);
    return true;
}

void registerStrokeManipulatorClasses()
{
    registerClass<PStrokeManipulator>(GManipulator::classRecord(), nullptr);
}

} // namespace lumetra
