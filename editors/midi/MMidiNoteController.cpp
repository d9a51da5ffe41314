/*
 * Shows the fields of a note in the info line and turns edits of them into commands on the model.
 * findValue makes a field's value on first request, refresh fills it from the shown note, and
 * observe registers for changes of the model. Both model changes and user edits arrive in update:
 * the first only refresh the fields, the second become an Edit from which makeCommand builds one
 * command per note. For a selection the first note is the one shown and the measure for relative
 * edits, and the commands are performed together or not at all.
 */
#include "editors/midi/MMidiNoteController.h"

#include <algorithm>
#include <vector>

#include "editors/eventframework/EventControllerSupport.h"
#include "editors/eventframework/MEditContextHolder.h"
#include "editors/eventframework/MRelativeTimeValue.h"
#include "editors/eventframework/TTimeControl.h"
#include "foundation/containers/CmContainer.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/text/UTranslator.h"
#include "midi/data/MMidiCommands.h"
#include "midi/data/MMidiEvent.h"
#include "midi/setup/PMidiValues.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MRoot.h"
#include "model/commands/MCommand.h"
#include "model/commands/MMoveCommand.h"
#include "transport/TTime.h"
#include "transport/values/TTimeValue.h"
#include "ui/controls/UValue.h"
#include "ui/controls/UValueBox.h"
#include "ui/windows/UController.h"
#include "ui/windows/UKeyCode.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

using namespace eventcontrols;

namespace {

constexpr uint32_t kTimeStyle = 2;
constexpr uint32_t kLengthStyle = 0x5002;
constexpr uint32_t kNumberStyle = 0x1002;
// MIDI data bytes have seven bits, so this bounds pitch and both velocities.
constexpr int32_t kMaxData = 127;

// A note name value that remembers whether its last change was one step up or down: only
// such a change sounds the new pitch.
class StepNoteValue : public PMidiNoteValue {
public:
    StepNoteValue() : PMidiNoteValue(0, kMaxData) {}
    void increment() override { stepped(+1); }
    void decrement() override { stepped(-1); }
    // Reading clears the mark, so one step is counted once.
    bool takeStep()
    {
        const bool was = step_;
        step_ = false;
        return was;
    }

private:
    // The mark is up only while the base class changes the value, so an update called from within
    // that change can see it. Lowering it afterwards keeps a step that led to no update, such as
    // one up from the top note, from marking a later typed entry.
    void stepped(int32_t direction)
    {
        step_ = true;
        direction > 0 ? PMidiNoteValue::increment() : PMidiNoteValue::decrement();
        step_ = false;
    }
    bool step_ = false;
};

// End and length share a name because both resize the note.
const char* undoName(int32_t tag)
{
    switch (tag) {
    case MMidiNoteController::kStartTag: return "Move Note";
    case MMidiNoteController::kEndTag:
    case MMidiNoteController::kLengthTag: return "Size Note";
    case MMidiNoteController::kPitchTag: return "Set Note Pitch";
    case MMidiNoteController::kVelocityTag: return "Set Note Velocity";
    case MMidiNoteController::kChannelTag: return "Set Note Channel";
    case MMidiNoteController::kOffVelocityTag: return "Set Off Velocity";
    default: return "";
    }
}

// Accepts null. The casts to MMidiNote in this file rely on this test.
bool isNote(CmObject* object) { return object && object->isA("MMidiNote"); }

} // namespace

// What the user entered, and the first note it is measured against in relative mode.
struct MMidiNoteController::Edit {
    int32_t tag = 0;
    double time = 0.0;   // start and end: global seconds; length: the note's own units
    int32_t number = 0;  // pitch, velocity, channel (as shown), note-off velocity
    bool stepped = false;
    // Stays null for an absolute edit, where each note takes the entered value itself.
    MMidiNote* reference = nullptr;
    MContext* referenceContext = nullptr;
    // Limits the audible feedback to one note of a selection.
    bool first = true;   // the only or the first selected note
};

MMidiNoteController::MMidiNoteController(MMidiNote* note) : MEventController(note, nullptr) {}

MMidiNoteController::~MMidiNoteController()
{
    // observe leaves observedRoot_ null when it equals the node, so no object is released twice
    // here.
    for (CmObject* observed : {static_cast<CmObject*>(observedNode_), static_cast<CmObject*>(observedRoot_)})
        if (observed) {
            observed->removeDependent(this);
            observed->release();
        }
    // This value was built on the note and its context, so it is told to let go of them before the
    // controller drops it, in case something else still keeps the value.
    if (length_)
        length_->clearReference();
    drop(start_);
    drop(end_);
    drop(length_);
    drop(pitch_);
    drop(velocity_);
    drop(channel_);
    drop(offVelocity_);
}

CmObject* MMidiNoteController::createForNote(CmObject* object)
{
    return isNote(object) ? new MMidiNoteController(static_cast<MMidiNote*>(object)) : nullptr;
}

// The object serves only as a type check. The controller is made without a note and looks its
// notes up in the selection when it needs them.
CmObject* MMidiNoteController::createForSelection(CmObject* object)
{
    return isNote(object) ? new MMidiNoteController() : nullptr;
}

// A controller made for one note returns that note with its own context. One made for a selection
// looks at the first item only: if that is not a note the result is null, even when notes follow.
// The context can be null although a note is returned, so callers have to check both.
MMidiNote* MMidiNoteController::shownNote(MContext*& context) const
{
    context = nullptr;
    if (!isSelectionController()) {
        context = getContext();
        return isNote(getEvent()) ? static_cast<MMidiNote*>(getEvent()) : nullptr;
    }
    CmContainer* selection = getSelection();
    CmObject* first = selection && !selection->isEmpty() ? selection->at(0) : nullptr;
    if (!isNote(first))
        return nullptr;
    auto* note = static_cast<MMidiNote*>(first);
    context = getHolder() ? getHolder()->findContext(note) : nullptr;
    return note;
}

// Gives null for an unknown tag and for a field not requested yet. update uses this to tell its
// own values from foreign ones.
UValue* MMidiNoteController::valueOfTag(int32_t tag) const
{
    switch (tag) {
    case kStartTag: return start_;
    case kEndTag: return end_;
    case kLengthTag: return length_;
    case kPitchTag: return pitch_;
    case kVelocityTag: return velocity_;
    case kChannelTag: return channel_;
    case kOffVelocityTag: return offVelocity_;
    default: return nullptr;
    }
}

// The field is refreshed on every request, not just when it is made, so the caller gets the note's
// present state. An unknown name returns early and touches nothing.
UValue* MMidiNoteController::findValue(const char* name)
{
    int32_t tag = 0;
    if (named(name, "start")) {
        if (!start_)
            start_ = owned(new TTimeValue(gSecondsDomain, false), this, kStartTag);
        tag = kStartTag;
    } else if (named(name, "end")) {
        if (!end_)
            end_ = owned(new TTimeValue(gSecondsDomain, false), this, kEndTag);
        tag = kEndTag;
    } else if (named(name, "length")) {
        if (!length_) {
            // The value holds the context: the editor may let its own go before the info line.
            MContext* context = nullptr;
            MMidiNote* note = shownNote(context);
            // Built on the note shown now; later refreshes replace only its time value.
            length_ = owned(new MRelativeTimeValue(note, context, MRelativeTimeValue::kFromStart, true), this,
                            kLengthTag);
        }
        tag = kLengthTag;
    } else if (named(name, "pitch")) {
        if (!pitch_) {
            pitch_ = owned(new StepNoteValue(), this, kPitchTag);
            pitch_->setWheelSteps(true);
        }
        tag = kPitchTag;
    } else if (named(name, "noteOnVelocity")) {
        if (!velocity_)
            velocity_ = owned(new UIntValue(0, kMaxData), this, kVelocityTag);
        tag = kVelocityTag;
    } else if (named(name, "channel")) {
        if (!channel_) {
            // Channels are shown as 1 to 16 but stored as 0 to 15; refresh adds the 1 and
            // makeCommand takes it off again.
            channel_ = owned(new UIntValue(1, 16), this, kChannelTag);
            channel_->setWheelSteps(true);
        }
        tag = kChannelTag;
    } else if (named(name, "noteOffVelocity")) {
        if (!offVelocity_)
            offVelocity_ = owned(new UIntValue(0, kMaxData), this, kOffVelocityTag);
        tag = kOffVelocityTag;
    } else {
        return nullptr;
    }
    MContext* context = nullptr;
    MMidiNote* note = shownNote(context);
    refresh(tag, note, context);
    // Tried on each request, since an earlier one may have found no note or no context to observe.
    observe();
    return valueOfTag(tag);
}

// Registers once: as soon as a node or root is held, further calls return at once and keep the
// first choice. Both are retained, so they stay valid until the destructor removes this controller
// from them.
void MMidiNoteController::observe()
{
    MContext* context = nullptr;
    if (observedNode_ || observedRoot_ || !shownNote(context) || !context)
        return;
    observedNode_ = context->getNode();
    observedRoot_ = context->getRoot();
    // When the node is itself the root, one registration is enough. Keeping both pointers would
    // add this controller twice and make the destructor release the object twice.
    if (static_cast<CmObject*>(observedRoot_) == static_cast<CmObject*>(observedNode_))
        observedRoot_ = nullptr;
    for (CmObject* observed : {static_cast<CmObject*>(observedNode_), static_cast<CmObject*>(observedRoot_)})
        if (observed) {
            observed->retain();
            observed->addDependent(this);
        }
}

const char* MMidiNoteController::getInfoTitle(int32_t index)
{
    // The order must match the names in createInfoControl, because the same index picks the title
    // and the control.
    static const char* const titles[kFieldCount] = {"Start Position", "End",     "Length",      "Pitch",
                                                    "Velocity",       "Channel", "Off Velocity"};
    return index >= 0 && index < kFieldCount ? tr(titles[index]) : nullptr;
}

UView* MMidiNoteController::createInfoControl(int32_t index)
{
    static const char* const names[kFieldCount] = {"start",          "end",     "length",         "pitch",
                                                   "noteOnVelocity", "channel", "noteOffVelocity"};
    if (index < 0 || index >= kFieldCount)
        return nullptr;
    UValue* value = findValue(names[index]);
    // The cast depends on the order of the names: the first two are start and end, which findValue
    // makes as TTimeValue. The length is a time as well, but is shown in a value box with its own
    // style.
    if (index < 2)
        return new TTimeControl(kControlFrame, kTimeStyle, static_cast<TTimeValue*>(value), nullptr, 0);
    return new UValueBox(kControlFrame, index == 2 ? kLengthStyle : kNumberStyle, value, "", 0);
}

// Fills the field of one tag, or with kAllTag each field made so far. Start and end need the
// context to convert to global seconds and are skipped without it; the others come from the note
// alone. With no note the fields keep what they show.
void MMidiNoteController::refresh(int32_t tag, MMidiNote* note, MContext* context)
{
    if (!note)
        return;
    const bool all = tag == kAllTag;
    if ((all || tag == kStartTag) && start_ && context)
        start_->setTimeClamped(TTime(gSecondsDomain, context->eventStartToGlobal(note)));
    if ((all || tag == kEndTag) && end_ && context)
        end_->setTimeClamped(TTime(gSecondsDomain, context->eventEndToGlobal(note)));
    if ((all || tag == kLengthTag) && length_)
        length_->setTimeValue(note->getLength());
    if ((all || tag == kPitchTag) && pitch_)
        pitch_->setValue(note->getData1());
    if ((all || tag == kVelocityTag) && velocity_)
        velocity_->setValue(note->getValue());
    if ((all || tag == kOffVelocityTag) && offVelocity_)
        offVelocity_->setValue(note->getData3());
    if ((all || tag == kChannelTag) && channel_)
        channel_->setValue(note->getChannel() + 1);
}

// Builds the command for one note without performing it. Null has two meanings: with outOfRange
// set the value is not allowed and the caller gives up the whole edit, without it there is nothing
// to do for this note. The context is used unchecked and must not be null. The caller has to
// release the command or pass it on.
MCommand* MMidiNoteController::makeCommand(const Edit& edit, MMidiNote* note, MEditContext* context, bool& outOfRange)
{
    outOfRange = false;
    MDataNode* node = context->getNode();
    // The reference note takes the entered value as it is, and the others move by the same
    // difference. If the reference goes from pitch 60 to 62, a note at 67 goes to 69.
    const bool relative = edit.reference && note != edit.reference;
    // The note's own value moved by what the edit did to the reference note's.
    auto shifted = [&](double own, double referenceOwn, double edited) {
        return relative ? own + (edited - referenceOwn) : edited;
    };
    auto number = [&](int32_t own, int32_t referenceOwn) {
        return relative ? own + (edit.number - referenceOwn) : edit.number;
    };
    double earliestStart = 0.0, latestStart = 0.0, earliestEnd = 0.0, latestEnd = 0.0;
    switch (edit.tag) {
    case kStartTag: {
        // The entry is raised to 0 before the difference is taken, so the others move no further
        // than the reference can. The result is raised to 0 again below: with the reference going
        // from 4 s to 1 s, a note at 2 s would land at -1 s and stops at 0. A start edit therefore
        // never sets outOfRange.
        const double v = shifted(context->eventStartToGlobal(note),
                                 relative ? edit.referenceContext->eventStartToGlobal(edit.reference) : 0.0,
                                 std::max(0.0, edit.time));
        if (v == context->eventStartToGlobal(note))
            return nullptr;
        return new MMoveInsideCommand(note, node, context->globalToLocal(std::max(0.0, v)), note->getPriority());
    }
    case kEndTag: {
        const double v = shifted(context->eventEndToGlobal(note),
                                 relative ? edit.referenceContext->eventEndToGlobal(edit.reference) : 0.0, edit.time);
        // The limits are compared with global seconds, so this comes before the conversion to the
        // context's local time.
        note->getSizeLimits(*context, 1, earliestStart, latestStart, earliestEnd, latestEnd);
        if (v < earliestEnd || v > latestEnd) {
            outOfRange = true;
            return nullptr;
        }
        if (v == context->eventEndToGlobal(note))
            return nullptr;
        return new MSizeEndCommand(note, *context, context->globalToLocal(v));
    }
    case kLengthTag: {
        const double v = shifted(note->getLength(), relative ? edit.reference->getLength() : 0.0, edit.time);
        note->getSizeLimits(*context, 1, earliestStart, latestStart, earliestEnd, latestEnd);
        const double start = context->eventStartToGlobal(note);
        // The length is in the note's own units while the limits are global times. They are turned
        // into durations from the note's start and converted before the comparison.
        const double shortest = context->globalToEventDuration(note, earliestEnd - start);
        const double longest = context->globalToEventDuration(note, latestEnd - start);
        if (v < shortest || v > longest) {
            outOfRange = true;
            return nullptr;
        }
        if (v == note->getLength())
            return nullptr;
        return new MLengthCommand(note, node, v);
    }
    case kPitchTag: {
        const int32_t v = number(note->getData1(), edit.reference ? edit.reference->getData1() : 0);
        if (v < 0 || v > kMaxData) {
            outOfRange = true;
            return nullptr;
        }
        const int32_t old = note->getData1();
        // The pitch sounds only if it moves by exactly one, the edit came from a step and this is
        // the first selected note, so a large selection does not sound once per note. Without a
        // controller, active window or messenger it stays silent and the command is still built.
        if ((v - old == 1 || old - v == 1) && edit.stepped && edit.first)
            if (UController* controller = UController::getController())
                if (UWindow* active = controller->getActiveWindow())
                    if (FMessenger* messenger = FMessenger::getMessenger())
                        messenger->post(active, new FMessage("Play Feedback"));
        return new MMidiPitchCommand(note, node, v);
    }
    case kVelocityTag: {
        const int32_t v = number(note->getData2(), edit.reference ? edit.reference->getData2() : 0);
        if (v < 0 || v > kMaxData) {
            outOfRange = true;
            return nullptr;
        }
        return new MMidiCVerticalCommand(note, node, v);
    }
    case kChannelTag:
        // Always absolute: update sets no reference for the channel. There is no range test, since
        // the value was made for 1 to 16, which gives 0 to 15 here.
        return new MMidiChannelCommand(note, node, edit.number - 1);
    case kOffVelocityTag: {
        const int32_t v = number(note->getData3(), edit.reference ? edit.reference->getData3() : 0);
        if (v < 0 || v > kMaxData) {
            outOfRange = true;
            return nullptr;
        }
        return new MMidiData3Command(note, node, v);
    }
    default:
        return nullptr;
    }
}

void MMidiNoteController::update(CmObject* sender, int32_t hint)
{
    MContext* shownContext = nullptr;
    MMidiNote* shown = shownNote(shownContext);
    double changedStart = 0.0, changedEnd = 0.0;
    // A message from the note's node always refreshes the fields. One from the root counts only if
    // the node reports a changed range whose end is not before its start, so other changes in the
    // project do not cause a refresh.
    if (sender && shownContext &&
        (sender == shownContext->getNode() ||
         (sender == shownContext->getRoot() && shownContext->getNode() &&
          shownContext->getNode()->getChangedRange(changedStart, changedEnd) && changedEnd >= changedStart))) {
        refresh(kAllTag, shown, shownContext);
        return;
    }
    auto* value = dynamic_cast<UValue*>(sender);
    const int32_t tag = value ? value->getTag() : 0;
    // Only a value this controller made itself passes; this also makes the casts by tag below
    // valid. Anything else goes to the base class.
    if (!value || value != valueOfTag(tag)) {
        MEventController::update(sender, hint);
        return;
    }
    Edit edit;
    edit.tag = tag;
    if (tag == kStartTag || tag == kEndTag)
        edit.time = static_cast<TTimeValue*>(value)->getTime().convertInto(gSecondsDomain);
    else if (tag == kLengthTag)
        edit.time = length_->getTimeValue();
    else
        edit.number = value->getValue();
    // takeStep is reached only for the pitch, whose value findValue makes as a StepNoteValue.
    edit.stepped = tag == kPitchTag && static_cast<StepNoteValue*>(pitch_)->takeStep();
    // Without a note and a context no command can be built. If there is at least a note, the field
    // goes back to what the note holds.
    if (!shown || !shownContext) {
        refresh(tag, shown, shownContext);
        return;
    }
    const char* description = tr(undoName(tag));
    if (!isSelectionController()) {
        bool outOfRange = false;
        auto* context = dynamic_cast<MEditContext*>(shownContext);
        MCommand* command = context ? makeCommand(edit, shown, context, outOfRange) : nullptr;
        if (command) {
            command->perform(description, shownContext->getRoot());
            command->release();
        }
        // A performed command can alter several fields, as a moved start also moves the end, so
        // all are refreshed. If nothing was performed, only the edited field is set back.
        refresh(outOfRange || !command ? tag : kAllTag, shown, shownContext);
        return;
    }
    const UController* controller = UController::getController();
    // Holding the command key gives all selected notes the entered value. Otherwise, and also
    // without a controller, the edit is relative to the shown note.
    const bool absolute = controller && (const_cast<UController*>(controller)->getModifiers() & UKeyCode::kCommand);
    if (!absolute && tag != kChannelTag) {
        edit.reference = shown;
        edit.referenceContext = shownContext;
    }
    // The commands are collected first and performed later. makeCommand reads the reference note's
    // present values for each note, so performing one at once would spoil the difference for the
    // notes after it.
    std::vector<MCommand*> commands;
    bool cancelled = false;
    CmContainer* selection = getSelection();
    for (int32_t i = 0; selection && i < selection->getCount() && !cancelled; ++i) {
        CmObject* object = selection->at(i);
        if (!isNote(object))
            continue;
        auto* note = static_cast<MMidiNote*>(object);
        // A context for the shown note was found through the holder, so the holder exists here.
        // Notes for which it finds no context are left out.
        MEditContext* context = getHolder()->findContext(note);
        if (!context)
            continue;
        // Index 0 is the shown note, because shownNote returns a note only if the first item is
        // one.
        edit.first = i == 0;
        bool outOfRange = false;
        if (MCommand* command = makeCommand(edit, note, context, outOfRange))
            commands.push_back(command);
        cancelled = outOfRange;
    }
    // One note out of range stops the edit for all. With pitches 60 and 126 raised by 2, the
    // second would reach 128, so neither moves; the commands built so far are released and the
    // field shows the old value again.
    if (cancelled) {
        for (MCommand* command : commands)
            command->release();
        refresh(tag, shown, shownContext);
        return;
    }
    // One macro carries the whole selection, so the edit runs under a single description.
    auto* macro = new MMacroCommand();
    for (MCommand* command : commands)
        macro->addCommand(command);
    if (MRoot* root = getHolder()->currentRoot())
        macro->perform(description, root);
    macro->release();
    refresh(kAllTag, shown, shownContext);
}

namespace {

bool registerMidiNoteControllerComponents()
{
    FComponentManager::registerComponent(MEventController::kCategory, "MMidiNote", 1,
                                         &MMidiNoteController::createForNote);
    FComponentManager::registerComponent(MEventController::kMultiCategory, "MMidiNote", 0x7FFFFFFF,
                                         &MMidiNoteController::createForSelection);
    return true;
}

} // namespace

void registerMidiNoteControllerClasses()
{
    registerClass<MMidiNoteController>(MEventController::classRecord(), &createDefaultInstance<MMidiNoteController>);
    // A static local is constructed once, so repeated calls do not set up the component
    // registration again.
    static FInitializer start(&registerMidiNoteControllerComponents, "MMidiNoteController");
}

} // namespace lumetra
