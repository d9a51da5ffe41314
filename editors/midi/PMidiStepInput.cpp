/*
 * Enters played notes into the edited part one step at a time and moves the step position on
 * navigation actions. The port's handler posts each note, handleMessage passes it to answer, and
 * processNote gathers pressed keys in held_ until a release sends them through released_ to
 * insertReleased. Note entry and both step methods call computeStep first, and the step fields
 * hold the current step only after it answers true. Edits are gathered in one transaction,
 * committed and flushed before the client is given its new position.
 */
#include "editors/midi/PMidiStepInput.h"

#include <algorithm>
#include <cstring>

#include "devices/core/PMidiEvent.h"
#include "editors/midi/MDummyCommand.h"
#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "foundation/text/UTranslator.h"
#include "framework/GAction.h"
#include "framework/editors/GEditUnitController.h"
#include "midi/data/MMidiEvent.h"
#include "midi/setup/MMidiQuantize.h"
#include "midi/setup/PMidiEditSettings.h"
#include "midi/setup/PMidiLengthSnap.h"
#include "midi/setup/PMidiSetup.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MEditTransaction.h"
#include "model/MEvent.h"
#include "model/MEventOperations.h"
#include "model/MRoot.h"
#include "model/commands/MInsertCommand.h"
#include "model/commands/MMoveCommand.h"
#include "transport/TGTransport.h"
#include "transport/TTime.h"
#include "ui/controls/UValue.h"

namespace lumetra {

namespace {

UTranslatedString gStepInput{"Step Input"};
// Names the transaction both when a step is inserted and when a plain step forward makes the part
// longer.
UTranslatedString gInsertStepForward{"Insert Step Forward"};
UTranslatedString gDeleteStepBackward{"Delete Step Backward"};

constexpr const char* kSection = "StepInput";
// Navigation keys of GEditUnitController::parseNavigation.
constexpr uint8_t kLeftKey = 11;
constexpr uint8_t kRightKey = 13;
// The velocity a released note keeps when its key is not the one released.
constexpr int32_t kDefaultOffVelocity = 64;
// One quarter note: the length when no snap gives one.
constexpr double kFallbackTicks = 480.0;

// Answers true even when there is no section, in which case neither default is set.
bool startup()
{
    if (FDefaults* section = FDefaultPool::getSection(kSection, 0, true)) {
        section->initInt("StepInputStatus", 0);
        section->initInt("SelChangerStatus", 0);
    }
    return true;
}

} // namespace

// False makes computeStep work out the step itself, from the length snap and the quantize.
bool PMidiStepInputClient::getPitchStep(int32_t, double, double&, double&) { return false; }

PMidiStepInput::PMidiStepInput(PMidiStepInputClient* client) : client_(client) {}

PMidiStepInput::~PMidiStepInput()
{
    // Must run while activeValue_ still exists: setActive may write the new state to it, and it
    // also closes the connection and drops held notes.
    if (active_)
        setActive(false);
    // The port is closed: nothing posts any more, so what waits can go.
    input_.close();
    if (FMessenger* messenger = FMessenger::getMessenger())
        messenger->cancelPosted(this, nullptr);
    // Comes after setActive and the cancelled messages, which could both still lead to a use of
    // the value.
    releaseActiveValue(activeValue_);
    releaseNotes(held_);
    releaseNotes(released_);
}

// The value is made on the first request and starts with the current state, hence the casts in a
// const method. The pointer stays owned by this object and ends with it.
UValue* PMidiStepInput::getValue(const char* name) const
{
    if (!name || std::strcmp(name, "active") != 0)
        return nullptr;
    if (!activeValue_)
        const_cast<PMidiStepInput*>(this)->activeValue_ = newActiveValue(const_cast<PMidiStepInput*>(this), active_);
    return activeValue_;
}

bool PMidiStepInput::connect(bool on)
{
    if (on) {
        if (!client_)
            return false;
        // A port that is already open counts as success, so connecting twice is harmless and does
        // not open it again.
        return input_.isOpen() || input_.open(client_->getCurrentContext(), this);
    }
    return input_.close();
}

// Answers whether the state changed, not whether it is now on. Switching on without a client, or
// with a port that will not open, leaves it off and answers false; so does asking for the state it
// already has.
bool PMidiStepInput::setActive(bool on)
{
    const bool was = active_;
    if (on && !client_)
        return false;
    if (on && !active_) {
        active_ = connect(true);
        TGTransport& transport = TGTransport::instance();
        TTime position;
        // With the cycle on, a step position outside the cycle moves to the left locator. The
        // right locator itself counts as outside: for a cycle from 4 s to 8 s, 7.9 stays and 8.0
        // becomes 4.0.
        if (active_ && transport.isCycleOn() && client_->getStepPosition(position)) {
            const double at = position.convertInto(gSecondsDomain);
            if (at < transport.getLeftLocator().getValue() || at >= transport.getRightLocator().getValue())
                client_->setStepPosition(transport.getLeftLocator());
        }
    } else if (!on && active_) {
        connect(false);
        active_ = false;
        // Keys still down when step input stops enter nothing.
        releaseNotes(held_);
        releaseNotes(released_);
    }
    const bool changed = was != active_;
    // Written only when it differs. If the change was started through the value, it already agrees
    // and is not set a second time.
    if (changed && activeValue_ && (activeValue_->getValue() != 0) != active_)
        activeValue_->setValue(active_ ? 1 : 0);
    return changed;
}

void PMidiStepInput::update(CmObject* sender, int32_t hint)
{
    // A change of the bound value switches step input. The comparison with active_ ends the round
    // trip when setActive itself wrote the value.
    if (sender && sender == activeValue_ && hint == UValue::kHintChanged) {
        const bool on = activeValue_->getValue() > 0;
        if (on == active_)
            return;
        // The switch was refused, for example because no port opened, so the value goes back to
        // the real state and the client is not told.
        if (!setActive(on)) {
            activeValue_->setValue(active_ ? 1 : 0);
            return;
        }
        if (client_)
            client_->stepInputActivated(active_);
        return;
    }
    FShared::update(sender, hint);
}

void PMidiStepInput::handleMidiEvent(int32_t inputIndex, PMidiEvent* event)
{
    // Presses and releases are posted under the same message name; answer tells them apart by the
    // message's "Status".
    input_.postNote(inputIndex, event, this, kReceiveMessage, kReceiveMessage);
}

bool PMidiStepInput::handleMessage(FMessage* message)
{
    // Zero hands the message to the base class, while both 1 and -1 are stored as the answer and
    // end the handling here.
    const int32_t result = message ? answer(message) : 0;
    if (result == 0)
        return FShared::handleMessage(message);
    setMessageAnswer(message, result);
    return true;
}

int32_t PMidiStepInput::answer(FMessage* message)
{
    if (message->is(kReceiveMessage)) {
        // A note posted before step input was switched off can still arrive afterwards. It is then
        // answered as handled but enters nothing.
        if (auto* event = dynamic_cast<PMidiEvent*>(message->getObject("PMidiEvent")); event && active_)
            processNote(*event, message->getInt("Status") > 0);
        return 1;
    }
    auto* action = dynamic_cast<GAction*>(message->getObject("Action"));
    if (!message->isID(kActionPerform) || !action || action->getCategory().compare("Navigate") != 0 || !active_)
        return 0;
    uint8_t key = 0;
    bool extend = false;
    if (!GEditUnitController::parseNavigation(action->getName().text(), key, extend))
        return -1;
    // Navigation that is neither left nor right is left to the base class, unlike a name that
    // cannot be parsed, which is refused above.
    if (key != kLeftKey && key != kRightKey)
        return 0;
    // The settings matter only for the extended actions, so a plain move of the position works
    // without them.
    PMidiEditSettings* settings = extend ? getEditorSettings() : nullptr;
    const bool moveInsert = settings && isSwitchOn(settings->getMoveInsert());
    if (key == kLeftKey)
        stepBackward(extend, extend && moveInsert);
    else
        stepForward(extend, extend && moveInsert);
    return 1;
}

// Null when the client, its context or the root is missing; callers must check the result.
PMidiEditSettings* PMidiStepInput::getEditorSettings() const
{
    MEditContext* context = client_ ? client_->getCurrentContext() : nullptr;
    MRoot* root = context ? context->getRoot() : nullptr;
    return root ? getMidiEditorLayoutData(PMidiSetup::get(), &root->getAttributes()) : nullptr;
}

bool PMidiStepInput::isSwitchOn(UValue* value) const { return value && value->getValue() > 0; }

// Gives back one reference per note and empties the list, so a second call does nothing.
void PMidiStepInput::releaseNotes(std::vector<MMidiNote*>& notes)
{
    for (MMidiNote* note : notes)
        note->release();
    notes.clear();
}

// Fills the step fields for the client's current position. The client may supply length and next
// position for the pitch; otherwise the length comes from the length snap and the advance from the
// grid. Answers false, with the fields unchanged, when there is no client, context, root or step
// position.
bool PMidiStepInput::computeStep(int32_t pitch)
{
    MEditContext* context = client_ ? client_->getCurrentContext() : nullptr;
    TTime position;
    if (!context || !context->getRoot() || !client_->getStepPosition(position))
        return false;
    stepStart_ = position.convertInto(gSecondsDomain);
    const double start = context->secondsToPPQ(stepStart_);
    double length = 0.0, next = 0.0;
    if (!client_->getPitchStep(pitch, start, length, next)) {
        TSignatureMap* signatures = context->getRoot()->getSignatureMap();
        PMidiEditSettings* settings = getEditorSettings();
        double step = 0.0;
        if (signatures) {
            const MSignatureBarProvider bars(*signatures);
            // The length snap sets how long the note is, while the quantize below sets how far the
            // position moves, so the two may differ.
            if (settings && settings->getLengthSnap() && settings->getLengthSnap()->getLengthSnap())
                length = settings->getLengthSnap()->getLengthSnap()->apply(start, bars, 0.0);
            // One grid step, swing included: from the grid line at or before the start to
            // the one after it.
            if (MMidiQuantize* quantize = PMidiSetup::get().getQuantize())
                step = quantize->quantize(start, bars, MMidiQuantize::kUpper) -
                       quantize->quantize(start, bars, MMidiQuantize::kLower);
        }
        if (length <= 0.0)
            length = kFallbackTicks;
        // Outside the bars the grid knows no step: the note's length is one.
        next = start + (step > 0.0 ? step : length);
    }
    // Both ends are converted from ticks before subtracting, so a tempo change inside the note is
    // counted in its seconds.
    noteLength_ = context->ppqToSeconds(start + length) - stepStart_;
    stepNext_ = cursor_ = context->ppqToSeconds(next);
    TGTransport& transport = TGTransport::instance();
    if (transport.isCycleOn()) {
        const double right = transport.getRightLocator().getValue();
        // Only cursor_ wraps; stepNext_ keeps the true end so that distances stay positive. For a
        // cycle from 4 s to 8 s, a step from 7.5 to 8.0 leaves stepNext_ at 8.0 and sets cursor_
        // to 4.0.
        if (stepStart_ < right && stepNext_ >= right)
            cursor_ = transport.getLeftLocator().getValue();
    }
    return true;
}

// A press creates a note and adds it to held_; nothing enters the part until a release. Without a
// context or settings both presses and releases are ignored.
void PMidiStepInput::processNote(const PMidiEvent& event, bool noteOn)
{
    MEditContext* context = client_ ? client_->getCurrentContext() : nullptr;
    PMidiEditSettings* settings = getEditorSettings();
    if (!context || !settings)
        return;
    if (noteOn) {
        if (int32_t(held_.size()) >= kMaxHeld)
            return;
        auto* note = dynamic_cast<MMidiNote*>(createMidiEventForMessage(event));
        if (!note)
            return;
        note->setData3(kDefaultOffVelocity);
        // The first key of a chord fixes the step. Later keys copy its start and length, so the
        // chord stays aligned even if the step position moves while it is held.
        if (held_.empty()) {
            if (!computeStep(event.getData1())) {
                note->release();
                return;
            }
            // The part's own units, measured at the step: a tempo change inside the note
            // lengthens it in seconds, not in beats.
            const double start = context->globalToLocal(stepStart_);
            note->setStart(start);
            note->setLength(context->globalToLocal(stepStart_ + noteLength_) - start);
        } else {
            note->setStart(held_.front()->getStart());
            note->setLength(held_.front()->getLength());
        }
        // With the pitch filter off the played key is ignored and the note is entered at key 60.
        if (!isSwitchOn(settings->getPitchFilter()))
            note->setKey(60);
        // With the velocity filter off the insert velocity of the settings replaces the played
        // one, or 100 when the settings have no such value.
        if (!isSwitchOn(settings->getOnVelocityFilter()))
            note->setData2(settings->getInsertVelocity() ? settings->getInsertVelocity()->getValue() : 100);
        held_.push_back(note);
        return;
    }
    // Any release lets go of every held key: the chord is complete.
    for (size_t i = 0; i < held_.size(); ++i) {
        MMidiNote* note = held_[i];
        // With the single key 60 held, a release at velocity 30 stores 30 when the off-velocity
        // filter is on and 0 when it is off.
        if (i == 0 && note->getKey() == event.getData1())
            note->setData3(isSwitchOn(settings->getOffVelocityFilter()) ? event.getData2() : 0);
        released_.push_back(note);
    }
    held_.clear();
    // The remaining releases of a chord find both lists empty and do nothing, so the chord is
    // entered once.
    if (!released_.empty())
        insertReleased(event.getData1());
}

void PMidiStepInput::insertReleased(int32_t pitch)
{
    MEditContext* context = client_->getCurrentContext();
    // The step is computed again because the position may have moved since the press. The notes
    // keep the start and length they got then. If no step can be found they are released and
    // nothing is entered.
    if (!computeStep(pitch)) {
        releaseNotes(released_);
        return;
    }
    PMidiEditSettings* settings = getEditorSettings();
    MEditTransaction transaction(context->getRoot());
    // Uses stepNext_, not cursor_, which may have wrapped to the left locator and would give a
    // negative distance.
    const double distance = stepNext_ - stepStart_;
    // Shifting comes before the inserts so that the new notes, which start at the step, are not
    // moved along with the old ones.
    if (settings && isSwitchOn(settings->getMoveInsert()))
        shiftEventsAfter(transaction, *context, stepStart_, distance, false);
    for (MMidiNote* note : released_)
        transaction.addCommand(new MInsertCommand(note, context->getNode()));
    // The insert commands took over the notes.
    released_.clear();
    extendPart(transaction, *context, stepStart_, distance, false);
    transaction.commit(gStepInput.getText());
    FDependencies::getTable().flushDeferred(nullptr);
    // The position is set after the commit and the flush, and it is cursor_, so that step entry
    // goes round inside a cycle.
    client_->setStepPosition(TTime(gSecondsDomain, cursor_));
}

// Adds a move by distance for events starting at or after position, both in global seconds. With
// testOnly no command is added: the first such event decides, true when it may move and false when
// its position is locked.
bool PMidiStepInput::shiftEventsAfter(MEditTransaction& transaction, const MEditContext& context, double position,
                                      double distance, bool testOnly)
{
    MDataNode* node = context.getNode();
    if (distance <= 0.0 || !node)
        return false;
    for (int32_t e = 0; e < node->getEventCount(); ++e) {
        MEvent* event = node->getEvent(e);
        const double start = context.eventStartToGlobal(event);
        if (start < position)
            continue;
        if (event->hasFlag(MEvent::kPositionLocked))
            return false;
        if (testOnly)
            return true;
        // The new start is found in global seconds and then converted to the part's units, so
        // events move by the same time even where the tempo varies.
        transaction.addCommand(new MMoveInsideCommand(event, node, context.globalToLocal(start + distance),
                                                      event->getPriority()));
    }
    return !testOnly;
}

// Lengthens the part by the whole distance when the step would pass its end or, unless
// onlyPastEnd, when an event at or after position would do so once shifted. With an end at 10 s, a
// step of 0.5 s from 9.8 s moves the end to 10.5 s. Answers whether a command was added.
bool PMidiStepInput::extendPart(MEditTransaction& transaction, const MEditContext& context, double position,
                                double distance, bool onlyPastEnd)
{
    MEvent* part = context.getEvent();
    MEditContext* parent = context.getParent();
    if (!part || !parent)
        return false;
    const double end = context.getEnd().convertInto(gSecondsDomain);
    bool lengthen = position + distance > end;
    if (!lengthen && !onlyPastEnd) {
        // Low enough that a part without events after the position is not lengthened by the test
        // below.
        double latest = -1.0e300;
        MDataNode* node = context.getNode();
        for (int32_t e = 0; node && e < node->getEventCount(); ++e)
            if (MEvent* event = node->getEvent(e); context.eventStartToGlobal(event) >= position)
                latest = std::max(latest, context.eventEndToGlobal(event));
        lengthen = latest + distance > end;
    }
    if (!lengthen)
        return false;
    // The part lies in its parent, so the new end is given in the parent's units and not in the
    // part's own.
    transaction.addCommand(new MSizeEndCommand(part, *parent, parent->globalToLocal(end + distance)));
    return true;
}

bool PMidiStepInput::stepForward(bool insert, bool moveInsert)
{
    MEditContext* context = client_ ? client_->getCurrentContext() : nullptr;
    // No pitch is involved in a plain step, hence -1.
    if (!context || !computeStep(-1))
        return false;
    MEditTransaction transaction(context->getRoot());
    const double distance = stepNext_ - stepStart_;
    // Inserting with moveInsert shifts the later events and grows the part; without it the step's
    // range is given to deleteRange. A plain step commits an edit only if the part had to grow.
    if (insert) {
        if (moveInsert) {
            shiftEventsAfter(transaction, *context, stepStart_, distance, false);
            extendPart(transaction, *context, stepStart_, distance, false);
        } else if (MEvent* part = context->getEvent(); part && part->getOperations()) {
            part->getOperations()->deleteRange(transaction, *context, stepStart_, distance, false, nullptr, false);
        }
        transaction.commit(gInsertStepForward.getText());
    } else if (extendPart(transaction, *context, stepStart_, distance, true)) {
        // The part only grows: the entry names its events all the same.
        transaction.addCommand(new MDummyCommand(context->getNode()));
        transaction.commit(gInsertStepForward.getText());
    }
    FDependencies::getTable().flushDeferred(nullptr);
    client_->setStepPosition(TTime(gSecondsDomain, cursor_));
    return true;
}

bool PMidiStepInput::stepBackward(bool remove, bool moveInsert)
{
    MEditContext* context = client_ ? client_->getCurrentContext() : nullptr;
    if (!context || !computeStep(-1))
        return false;
    // The step is measured forwards from the position and then taken backwards: at 2.0 s with the
    // next step at 2.5 s, the target is 1.5 s.
    const double step = stepNext_ - stepStart_;
    if (remove) {
        MEditTransaction transaction(context->getRoot());
        if (MEvent* part = context->getEvent(); part && part->getOperations()) {
            MEventOperations* operations = part->getOperations();
            if (moveInsert)
                operations->deleteTime(transaction, *context, stepStart_ - step, step, false, false, nullptr);
            else
                operations->deleteRange(transaction, *context, stepStart_ - step, step, false, nullptr, false);
        }
        transaction.commit(gDeleteStepBackward.getText());
        FDependencies::getTable().flushDeferred(nullptr);
    }
    double position = stepStart_ - step;
    TGTransport& transport = TGTransport::instance();
    if (transport.isCycleOn()) {
        const double left = transport.getLeftLocator().getValue();
        // Wraps only when the step crosses the left locator from inside. In a cycle from 4 s to 8
        // s, a step of 0.5 s from 4.2 s would reach 3.7 s and goes to 8.0 s instead; a position
        // already before 4 s steps back freely.
        if (stepStart_ >= left && position < left)
            position = transport.getRightLocator().getValue();
    }
    client_->setStepPosition(TTime(gSecondsDomain, position));
    return true;
}

void registerMidiStepInputClasses()
{
    // An instance made by the class factory has no client, so setActive(true) answers false on it.
    registerClass<PMidiStepInput>(FShared::classRecord(), &createDefaultInstance<PMidiStepInput>);
    registerClass<MDummyCommand>(MCommand::classRecord(), &createDefaultInstance<MDummyCommand>);
}

// The static initializer is constructed on the first call, so calling this again registers nothing
// more.
void registerMidiStepInputHook() { static FInitializer start(&startup, "PMidiStepInput"); }

} // namespace lumetra
