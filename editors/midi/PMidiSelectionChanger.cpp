/*
 * Turns keys played on a MIDI keyboard into changes of selected notes and gathers them into one
 * undo entry. The input handler only posts; note-ons are then offered to the editor, which comes
 * back through applyNoteOn, while note-offs are handled here. changed_ holds one record per key
 * still down and macro_ the commands so far. The first change creates the macro, and the release
 * that empties changed_ registers it, so macro_ exists whenever changed_ has entries.
 */
#include "editors/midi/PMidiSelectionChanger.h"

#include <cstring>
#include <memory>

#include "devices/core/PMidiEvent.h"
#include "editors/eventframework/MEventViewer.h"
#include "foundation/containers/CmContainer.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/object/FClass.h"
#include "foundation/text/UTranslator.h"
#include "framework/GSelection.h"
#include "midi/data/MMidiCommands.h"
#include "midi/data/MMidiEvent.h"
#include "midi/setup/PMidiEditSettings.h"
#include "midi/setup/PMidiSetup.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MRoot.h"
#include "model/commands/MCommand.h"
#include "ui/controls/UValue.h"

namespace lumetra {

namespace {

UTranslatedString gMidiStepInput{"MIDI Step Input"};

struct Switches {
    bool pitch = false, onVelocity = false, offVelocity = false;
};

// Reads the filters afresh at each call, so a switch changed while a key is down already counts
// for its release. Without a context, root or settings all three are off and no note is changed.
Switches switchesOf(MEditContext* context)
{
    Switches on;
    MRoot* root = context ? context->getRoot() : nullptr;
    PMidiEditSettings* settings = root ? getMidiEditorLayoutData(PMidiSetup::get(), &root->getAttributes()) : nullptr;
    if (!settings)
        return on;
    auto isOn = [](UValue* value) { return value && value->getValue() > 0; };
    on.pitch = isOn(settings->getPitchFilter());
    on.onVelocity = isOn(settings->getOnVelocityFilter());
    on.offVelocity = isOn(settings->getOffVelocityFilter());
    return on;
}

// The first note after the note in its node's list; none at the end.
MMidiNote* noteAfter(MDataNode* node, const MMidiNote* note)
{
    bool found = false;
    for (int32_t e = 0; node && e < node->getEventCount(); ++e) {
        MEvent* event = node->getEvent(e);
        if (found)
            if (auto* next = dynamic_cast<MMidiNote*>(event))
                return next;
        found = found || event == note;
    }
    return nullptr;
}

} // namespace

PMidiSelectionChanger::PMidiSelectionChanger(CmObject* editor) : editor_(editor) {}

PMidiSelectionChanger::~PMidiSelectionChanger()
{
    if (active_)
        setActive(false, nullptr);
    // Needed even after setActive, because connect can open the input without making the changer
    // active. Closing comes before cancelPosted, so that no new messages follow the ones dropped.
    input_.close();
    if (FMessenger* messenger = FMessenger::getMessenger())
        messenger->cancelPosted(this, nullptr);
    // Keys still down: what they changed stays undoable.
    if (!changed_.empty())
        closeEntry(changed_.front().context);
    releaseActiveValue(activeValue_);
}

UValue* PMidiSelectionChanger::getValue(const char* name) const
{
    if (!name || std::strcmp(name, "active") != 0)
        return nullptr;
    // The value is made at the first request with the state of that moment; from then on setActive
    // keeps it in step.
    if (!activeValue_) {
        auto* self = const_cast<PMidiSelectionChanger*>(this);
        self->activeValue_ = newActiveValue(self, active_);
    }
    return activeValue_;
}

// Switching on answers true for an input that is already open, even without a context.
bool PMidiSelectionChanger::connect(bool on, MEditContext* context)
{
    if (on)
        return input_.isOpen() || (context && input_.open(context, this));
    return input_.close();
}

bool PMidiSelectionChanger::setActive(bool on, MEditContext* context)
{
    const bool was = active_;
    if (on && !active_) {
        // active_ takes the result of connecting, so a failed connection leaves the changer off
        // and the method answers false.
        active_ = connect(true, context);
    } else if (!on && active_) {
        connect(false, nullptr);
        active_ = false;
    }
    const bool changed = was != active_;
    // active_ is already final here, so the update this may cause finds value and state equal and
    // returns without asking the editor.
    if (changed && activeValue_ && (activeValue_->getValue() != 0) != active_)
        activeValue_->setValue(active_ ? 1 : 0);
    return changed;
}

void PMidiSelectionChanger::update(CmObject* sender, int32_t hint)
{
    if (sender && sender == activeValue_ && hint == UValue::kHintChanged) {
        // The editor decides: it switches step input off first, and the filters with it.
        const bool on = activeValue_->getValue() > 0;
        if (on == active_)
            return;
        FMessage message(kActivateMessage);
        message.setInt("Status", on ? 1 : 0);
        // If the editor declines, or accepts without switching, the value returns to the real
        // state. For example, a click sets it to 1 while active_ is false; a refusal puts it back
        // to 0, and the update for that 0 matches active_ and ends there.
        if (offerMessage(editor_, &message) <= 0 || active_ != on)
            activeValue_->setValue(active_ ? 1 : 0);
        return;
    }
    FShared::update(sender, hint);
}

void PMidiSelectionChanger::handleMidiEvent(int32_t inputIndex, PMidiEvent* event)
{
    input_.postNote(inputIndex, event, this, kNoteOnMessage, kNoteOffMessage);
}

bool PMidiSelectionChanger::handleMessage(FMessage* message)
{
    if (!message)
        return false;
    if (message->is(kNoteOnMessage)) {
        // Posted to the changer, so that closing it drops them; the editor applies it.
        const int32_t answer = offerMessage(editor_, message);
        setMessageAnswer(message, answer);
        return true;
    }
    if (message->is(kNoteOffMessage)) {
        if (auto* event = dynamic_cast<PMidiEvent*>(message->getObject("PMidiEvent")))
            applyNoteOff(*event);
        setMessageAnswer(message, 1);
        return true;
    }
    setMessageAnswer(message, -1);
    return true;
}

// With notes A, B and C selected, three keys change A, B and C in turn, each leaving the selection
// once changed. When the last one goes, the note after it in the part is selected, so playing can
// continue. A first selected event that is not a note stops this with false.
bool PMidiSelectionChanger::applyNoteOn(MEventViewer* viewer, const PMidiEvent* event, MEditContext* context)
{
    if (!viewer || !event || !context || noteKindOf(*event) != PNoteKind::kOn)
        return false;
    const Switches on = switchesOf(context);
    // Note-off velocity alone is not enough: without pitch or note-on velocity no record is made,
    // and the key's release then finds nothing to change.
    if (!on.pitch && !on.onVelocity)
        return false;
    GSelection* selection = viewer->getSelection();
    if (!selection || selection->getKind() != GSelection::kKindList || selection->isEmpty())
        return false;
    std::unique_ptr<CmIterator> it(selection->newIterator());
    auto* note = dynamic_cast<MMidiNote*>(it->next());
    it.reset();
    if (!note || !context->getNode())
        return false;
    viewer->hideSelection(selection);
    selection->setNotifying(false);
    changeNote(note, *event, context);
    const bool only = selection->getCount() == 1;
    selection->remove(note);
    if (only) {
        selection->removeAll();
        if (MMidiNote* next = nextNoteInPart(note, context))
            selection->add(next);
    }
    FMessage redraw("Redraw Events");
    offerMessage(viewer, &redraw);
    FMessage scroll("Navigation Scroll");
    // The view scrolls to the note just changed, not to the one selected next.
    scroll.setObject("Object", note, 0);
    offerMessage(viewer, &scroll);
    selection->setNotifying(true);
    viewer->showSelection(selection);
    return true;
}

bool PMidiSelectionChanger::changeNote(MMidiNote* note, const PMidiEvent& event, MEditContext* context)
{
    MDataNode* node = context ? context->getNode() : nullptr;
    const Switches on = switchesOf(context);
    if (!note || !node || noteKindOf(event) != PNoteKind::kOn || (!on.pitch && !on.onVelocity))
        return false;
    if (!macro_)
        macro_ = new MMacroCommand();
    // Each command keeps the value before the change: undo puts it back.
    if (on.pitch) {
        // The command must be built before the note is set, or it would store the new value.
        // Playing 64 on a note of key 60 stores 60 and then sets 64.
        macro_->addCommand(new MMidiPitchCommand(note, node, note->getKey()));
        note->setData1(event.getData1());
    }
    if (on.onVelocity) {
        macro_->addCommand(new MMidiData2Command(note, node, note->getData2()));
        note->setData2(event.getData2());
    }
    context->markEventChanged(note, true);
    // Note and context are retained because the record outlives this call, until the key is
    // released or the entry closed. The key event is copied for the same span, as its pitch is
    // what the release is matched by.
    note->retain();
    context->retain();
    auto* key = static_cast<PMidiEvent*>(event.clone());
    changed_.push_back({note, context, key});
    return true;
}

MMidiNote* PMidiSelectionChanger::nextNoteInPart(const MMidiNote* note, MEditContext* context)
{
    MEditContext* parent = context ? context->getParent() : nullptr;
    MMidiNote* next = parent ? noteAfter(context->getNode(), note) : nullptr;
    // The note's start is converted by the part's own context and the part's end by the parent, in
    // which the part lies, so both are compared in global time. A note starting exactly at the
    // part's end no longer belongs to it.
    return next && context->eventStartToGlobal(next) < parent->eventEndToGlobal(context->getEvent()) ? next : nullptr;
}

void PMidiSelectionChanger::applyNoteOff(const PMidiEvent& event)
{
    if (changed_.empty())
        return;
    const Switches on = switchesOf(changed_.front().context);
    for (size_t i = 0; i < changed_.size(); ++i) {
        Change change = changed_[i];
        // Compares the key played, not the note's pitch: with the pitch filter off, key 64 may
        // have changed a note of 60, and the release of 64 must still find it. If one key has
        // several records, each release takes the oldest.
        if (change.key->getData1() != event.getData1())
            continue;
        if (on.offVelocity) {
            if (!macro_)
                macro_ = new MMacroCommand();
            macro_->addCommand(new MMidiData3Command(change.note, change.context->getNode(), change.note->getData3()));
            // A true note-off brings its release velocity. The other form, a note-on with velocity
            // 0, has none to give, so the note gets 0.
            change.note->setData3(event.getStatus() == 0x80 ? event.getData2() : 0);
            change.context->markEventChanged(change.note, true);
        }
        changed_.erase(changed_.begin() + std::ptrdiff_t(i));
        // The entry closes while this record's context is still retained, since closeEntry reads
        // the part and root from it. The three releases must stay after it.
        if (changed_.empty())
            closeEntry(change.context);
        change.note->release();
        change.context->release();
        change.key->release();
        return;
    }
}

void PMidiSelectionChanger::closeEntry(MEditContext* context)
{
    if (!macro_)
        return;
    MEditContext* closing = context;
    if (MEvent* part = closing ? closing->getEvent() : nullptr)
        part->changed(1);
    // The commands are registered as already performed, because the notes were changed as the keys
    // went down.
    macro_->registerPerformed(gMidiStepInput.getText(), closing ? closing->getRoot() : nullptr, false);
    macro_->release();
    macro_ = nullptr;
    // Held keys of an entry closed early are forgotten with it.
    for (Change& change : changed_) {
        change.note->release();
        change.context->release();
        change.key->release();
    }
    changed_.clear();
}

void registerMidiSelectionChangerClasses()
{
    registerClass<PMidiSelectionChanger>(FShared::classRecord(), &createDefaultInstance<PMidiSelectionChanger>);
}

} // namespace lumetra
