/*
 * Joins a MIDI track, its channel and the inspector's views, with most of the work in the insert
 * and send slots. Views get their values through getValue, and changes come back to update, which
 * sorts them by sender. A slot has a choice of effect and an edit switch held here, while the
 * effect itself lives in the channel, so choices are copied in both directions and one flag stops
 * the echo. Slot views are built one after another with currentSlot_ naming the slot that their
 * unnumbered value names refer to. The pointers to built views are uncounted and have to be
 * forgotten in resetState.
 */
#include "project/trackpanels/PMidiTrackController.h"

#include <cstring>
#include <vector>
#include <string>

#include "devices/core/PDeviceNode.h"
#include "devices/core/PStudio.h"
#include "devices/transport/TransportDevice.h"
#include "editors/eventframework/PInspectorInfoView.h"
#include "editors/midi/PDrumMapValue.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "framework/GAction.h"
#include "midi/effects/PMidiEffectBase.h"
#include "midi/effects/PMidiEffectValues.h"
#include "midi/setup/InputTransformer.h"
#include "midi/setup/PDrumMap.h"
#include "midi/tracks/MMidiTrack.h"
#include "midi/tracks/MMidiTrackEvent.h"
#include "midi/tracks/PDrumMapTrackDevice.h"
#include "midi/tracks/PMidiChannel.h"
#include "model/MDataNode.h"
#include "model/MRoot.h"
#include "model/automation/MAutomationNode.h"
#include "persistence/attributes/FAttributes.h"
#include "project/trackpanels/PMidiPresetChoice.h"
#include "ui/windows/UWindow.h"
#include "midi/io/PMidiDeviceManager.h"
#include "transport/TTimeDomain.h"
#include "ui/controls/UBitmapScale.h"
#include "ui/controls/URowColumn.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UDrawPort.h"
#include "ui/skin/UIViewElement.h"
#include "ui/skin/UIWizard.h"
#include "ui/windows/UDesktop.h"

namespace lumetra {

namespace {

bool named(const char* name, const char* what) { return name && std::strcmp(name, what) == 0; }

constexpr uint32_t kOptionKey = 2;
constexpr int32_t kInsertKind = 0;
constexpr int32_t kSendKind = 1;

// A kind other than kInsertKind counts as sends, here and in the lookups below.
int32_t slotsOf(int32_t kind) { return kind == kInsertKind ? PMidiTrackController::kInserts : PMidiTrackController::kSends; }

UValue* makeSwitch(CmObject* owner, int32_t tag)
{
    auto* value = new UValue;
    value->setOwner(owner, tag);
    return value;
}

// Accepts an empty pointer and clears the caller's, so it can be called on values that were never
// made. The owner goes first, so a value still held elsewhere no longer reports to the controller.
void dropValue(UValue*& value)
{
    if (!value)
        return;
    value->setOwner(nullptr, 0);
    value->release();
    value = nullptr;
}

} // namespace

// The choices are made before the channel is tested, so getChoice answers for a valid slot even on
// a track without a channel. The edit switches exist just when there is a channel, which is why
// their users test for null.
PMidiTrackController::PMidiTrackController(MTrackEvent* track) : PTrackController(track)
{
    MMidiTrack* midi = midiTrack();
    channel_ = midi ? midi->getChannel() : nullptr;
    for (int32_t kind : {kInsertKind, kSendKind})
        for (int32_t i = 0; i < slotsOf(kind); ++i) {
            auto* choice = new PEffectListValue;
            (kind == kInsertKind ? insertChoices_[size_t(i)] : sendChoices_[size_t(i)]) = choice;
        }
    if (!channel_)
        return;
    // This count keeps the channel alive until the destructor has taken the controller off the
    // channel's values.
    channel_->retain();
    if (InputTransformer* transformer = channel_->getInputTransformer()) {
        // The pointer is remembered so that the destructor leaves the same object it joined here,
        // and so that update can recognise it as a sender.
        observedTransformer_ = transformer;
        transformer->addDependent(this);
    }
    for (int32_t kind : {kSendKind, kInsertKind})
        for (int32_t i = 0; i < slotsOf(kind); ++i) {
            // The controller's list is separate from the channel's. It starts on the same name,
            // and from then on a change in the channel's list arrives through the dependency and
            // is copied by channelChoiceChanged.
            PEffectListValue& own = *getChoice(kind, i);
            PEffectListValue& theirs = kind == kInsertKind ? channel_->getInsertTypeValue(i) : channel_->getSendTypeValue(i);
            own.setOwner(this, (kind == kInsertKind ? kInsertChoiceTag : kSendChoiceTag) + i);
            own.selectName(theirs.getSelectedName());
            theirs.addDependent(this);
            (kind == kInsertKind ? insertEdits_[size_t(i)] : sendEdits_[size_t(i)]) =
                makeSwitch(this, (kind == kInsertKind ? kInsertEditTag : kSendEditTag) + i);
        }
}

PMidiTrackController::~PMidiTrackController()
{
    // The dependencies are removed while the channel is still counted; after the release its
    // values may be gone.
    if (channel_) {
        for (int32_t i = 0; i < kInserts; ++i)
            channel_->getInsertTypeValue(i).removeDependent(this);
        for (int32_t i = 0; i < kSends; ++i)
            channel_->getSendTypeValue(i).removeDependent(this);
        if (observedTransformer_)
            observedTransformer_->removeDependent(this);
        channel_->release();
    }
    for (UValue*& edit : insertEdits_)
        dropValue(edit);
    for (UValue*& edit : sendEdits_)
        dropValue(edit);
    // dropValue takes a reference to a UValue pointer, which a PEffectListValue pointer cannot
    // bind to, hence the local copy.
    for (PEffectListValue* choice : insertChoices_) {
        UValue* value = choice;
        dropValue(value);
    }
    for (PEffectListValue* choice : sendChoices_) {
        UValue* value = choice;
        dropValue(value);
    }
    for (UValue** value : {&drumMap_, &inputTransformer_, &panels_})
        dropValue(*value);
}

MMidiTrackEvent* PMidiTrackController::getMidiTrackEvent() const
{
    MEvent* event = getEvent();
    return event && event->isA("MMidiTrackEvent") ? static_cast<MMidiTrackEvent*>(event) : nullptr;
}

MMidiTrack* PMidiTrackController::midiTrack() const
{
    MMidiTrackEvent* track = getMidiTrackEvent();
    return track ? track->getMidiTrack() : nullptr;
}

PMidiChannel* PMidiTrackController::getMidiChannel() const { return channel_; }

// Asks the track for its channel at the time of the call, whereas getMidiChannel returns the one
// taken and counted at construction.
PDeviceNode* PMidiTrackController::getChannel() const
{
    MMidiTrack* midi = midiTrack();
    return midi ? midi->getChannel() : nullptr;
}

PEffectListValue* PMidiTrackController::getChoice(int32_t kind, int32_t index) const
{
    if (index < 0 || index >= slotsOf(kind))
        return nullptr;
    return kind == kInsertKind ? insertChoices_[size_t(index)] : sendChoices_[size_t(index)];
}

UValue* PMidiTrackController::getEditSwitch(int32_t kind, int32_t index) const
{
    if (index < 0 || index >= slotsOf(kind))
        return nullptr;
    return kind == kInsertKind ? insertEdits_[size_t(index)] : sendEdits_[size_t(index)];
}

// The index goes to the channel as it is, without the range test of getChoice and getEditSwitch,
// so callers pass one that belongs to the kind.
PMidiEffectBase* PMidiTrackController::effectIn(int32_t kind, int32_t index) const
{
    if (!channel_)
        return nullptr;
    return kind == kInsertKind ? channel_->getInsert(index) : channel_->getSend(index);
}

// The skin's names carry no slot number; currentSlot_, set by createSlotView, supplies it. The
// kind has to be known first, since the range test depends on it. Outside the range there is no
// value.
UValue* PMidiTrackController::slotValue(const char* name)
{
    const bool send = named(name, "sendEdit") || named(name, "send");
    const int32_t kind = send ? kSendKind : kInsertKind;
    if (currentSlot_ < 0 || currentSlot_ >= slotsOf(kind))
        return nullptr;
    if (named(name, "sendEdit") || named(name, "insertEdit"))
        return getEditSwitch(kind, currentSlot_);
    return getChoice(kind, currentSlot_);
}

// Sends are numbered from 1 in the channel's names and from 0 here, so slot 0 turns "sendOn" into
// "sendOn1". Inserts use the slot index itself: the first insert row is slot 1 and gives
// "insertOn1". One character is added, so this numbering holds for single digits. With no valid
// current slot the name is passed on unchanged.
UValue* PMidiTrackController::channelValue(const char* name)
{
    if (!channel_)
        return nullptr;
    // The slot views bind the numbered values of the slot being built.
    for (const char* numbered : {"sendOut", "sendOn", "sendPre", "sendChannel"})
        if (named(name, numbered)) {
            if (currentSlot_ < 0 || currentSlot_ >= kSends)
                return channel_->getValue(name);
            return channel_->getValue((std::string(name) + char('1' + currentSlot_)).c_str());
        }
    if (named(name, "insertOn")) {
        if (currentSlot_ < 0 || currentSlot_ >= kInserts)
            return channel_->getValue(name);
        return channel_->getValue((std::string(name) + char('0' + currentSlot_)).c_str());
    }
    return channel_->getValue(name);
}

// The track's map is looked up in the pool by name, not by pointer, so another object of the same
// name is matched too. Position 0 stands for no map, and is also the answer when the name is not
// in the pool or the value has not been made yet.
int32_t PMidiTrackController::drumMapPosition() const
{
    MMidiTrack* midi = midiTrack();
    PDrumMap* map = midi ? midi->getDrumMap() : nullptr;
    auto* pool = drumMap_ ? static_cast<PDrumMapValue*>(drumMap_)->getPool() : nullptr;
    if (!map || !pool)
        return 0;
    PDrumMap* byName = pool->findDrumMap(map->getName());
    return byName ? pool->positionOfDrumMap(byName) : 0;
}

// The order of the tests matters. The names handled before the channel test can be answered on a
// track without a channel. After it the base class is asked before the channel, and the channel
// gets what nobody else knew. Switches and lists made here are created on first request and kept
// until the destructor.
UValue* PMidiTrackController::getValue(const char* name)
{
    MMidiTrackEvent* track = getMidiTrackEvent();
    MMidiTrack* midi = midiTrack();
    if (named(name, "meter"))
        return midi ? &midi->getActivityValue() : nullptr;
    if (named(name, "recordState")) {
        TransportDevice* transport = TransportDevice::getTransportDevice();
        return transport ? transport->queryParameterKind5(TransportDevice::kRecordTag) : nullptr;
    }
    if (named(name, "name") || named(name, "locked"))
        return PTrackController::getValue(name);
    if (named(name, "mute") || named(name, "solo"))
        return PTrackController::getValue(name);
    if (named(name, "delay"))
        return delayValue();
    if (named(name, "showAutomation"))
        return showAutomationValue(kShowAutomationTag);
    // The tag is 0 because update recognises this switch by its address.
    if (named(name, "panels")) {
        if (!panels_)
            panels_ = makeSwitch(this, 0);
        return panels_;
    }
    if (named(name, "timeType"))
        return timeTypeValue(kTimeTypeTag);
    if (named(name, "drumMap")) {
        MRoot* root = track ? track->getRoot() : nullptr;
        auto* pool = root ? dynamic_cast<PDrumMapLookup*>(root->getAttributes().getObject(PDrumMapLookup::kPoolKey))
                          : nullptr;
        if (!drumMap_ && pool && midi) {
            // drumMapPosition reads the pool from drumMap_, so the value must exist before its
            // position can be set. The owner comes last, so this first setting cannot arrive in
            // update as a choice and rewrite the track's map.
            drumMap_ = new PDrumMapValue(pool, midi);
            drumMap_->setValue(drumMapPosition());
            drumMap_->setOwner(this, kDrumMapTag);
        }
        return drumMap_;
    }
    if (named(name, "sendEdit") || named(name, "insertEdit") || named(name, "insert") || named(name, "send"))
        return slotValue(name);
    if (!channel_)
        return nullptr;
    if (named(name, "inputTransformer")) {
        if (!inputTransformer_) {
            inputTransformer_ = makeSwitch(this, kInputTransformerTag);
            InputTransformer* transformer = channel_->getInputTransformer();
            inputTransformer_->setValue(transformer && transformer->isActive() ? 1 : 0);
        }
        return inputTransformer_;
    }
    // The track's own switches before the channel's values of the same names.
    if (UValue* own = PTrackController::getValue(name))
        return own;
    return channelValue(name);
}

UView* PMidiTrackController::createCustomView(UIElement* element, UIDescription*)
{
    const char* name = element ? element->getName().text() : nullptr;
    const URect rect = getSkinViewRect(dynamic_cast<UIViewElement*>(element));
    if (named(name, "meter")) {
        UValue* meter = getValue("meter");
        return meter ? new UBarScale(rect, UBarScale::kVertical, &drawInspectorMeter, meter, nullptr) : nullptr;
    }
    if (named(name, "patch")) {
        MMidiTrackEvent* track = getMidiTrackEvent();
        if (!track)
            return nullptr;
        auto* choice = new PMidiPresetChoice(rect, track, nullptr);
        // Remembered without a count, so that refreshFromTrack can bring it in line with the
        // track. resetState takes it out again when its view goes.
        presetChoices_.push_back(choice);
        return choice;
    }
    if ((named(name, "insertSlots") || named(name, "sendSlots")) && channel_) {
        const int32_t kind = named(name, "insertSlots") ? kInsertKind : kSendKind;
        auto* row = new URowColumn(rect, URowColumn::kColumn);
        row->setMargins(0, 0, 0, 0);
        // Layout is held back while the slots are added and then done once for the whole row.
        row->setLayoutSuspended(true);
        // p is a position in the row, not a slot index; createSlotView converts it, and the two
        // differ for inserts.
        for (int32_t p = 0; p < getSlotCount(kind); ++p)
            if (UView* slot = createSlotView(p, kind))
                row->addChild(slot);
        row->setLayoutSuspended(false);
        row->layout();
        (kind == kInsertKind ? insertRow_ : sendRow_) = row;
        return row;
    }
    return nullptr;
}

bool PMidiTrackController::testCondition(const char* name)
{
    return channel_ ? channel_->testCondition(name) : false;
}

int32_t PMidiTrackController::getSlotCount(int32_t kind) { return channel_ ? channel_->getSlotCount(kind) : 0; }

bool PMidiTrackController::isSlotEmpty(int32_t index, int32_t kind)
{
    return channel_ ? channel_->isSlotEmpty(index, kind) : true;
}

// For a channel named "Bass" this gives "Bass Insert 2" or "Bass Send 0", with the slot index as
// it is used here. The index is written as one character and so has to be below 10.
CmStr PMidiTrackController::editorTitle(int32_t kind, int32_t index) const
{
    CmStr title = channel_ ? channel_->getName() : CmStr();
    title += kind == kInsertKind ? " Insert " : " Send ";
    const char digit[2] = {char('0' + index), 0};
    title += digit;
    return title;
}

// Builds the view of one row position and, when the slot's edit switch is already on, for instance
// after loadState, puts the effect's editor back into it.
UView* PMidiTrackController::createSlotView(int32_t index, int32_t kind)
{
    // Row position 0 of the inserts is slot 1, because slot 0 holds the track's own parameters and
    // has no row; sends map one to one. This must be set before the template is built, since the
    // template's values are looked up through currentSlot_ while it is being made.
    currentSlot_ = kind == kSendKind ? index : index + 1;
    if (!UIWizard::exists())
        return nullptr;
    UView* view = UIWizard::instance().createView(kind == kSendKind ? kSendSlotTemplate : kInsertSlotTemplate, this);
    UValue* edit = getEditSwitch(kind, currentSlot_);
    if (!view || !edit || edit->getValue() < 1 || !channel_)
        return view;
    PMidiEffectBase* effect = effectIn(kind, currentSlot_);
    // There is nothing to embed, so the switch is turned off and does not claim an open editor.
    // The same happens below when the editor cannot be opened.
    if (!effect || !effect->hasEditor()) {
        edit->setValue(0);
        return view;
    }
    // The effect already has a window on the desktop. The switch stays on and no second editor is
    // put into the slot.
    if (UDesktop* desktop = UDesktop::getDesktop(); desktop && desktop->findWindowForModel(nullptr, effect))
        return view;
    UView* editor = effect->openEditor(0, editorTitle(kind, currentSlot_).text());
    if (!editor) {
        edit->setValue(0);
    } else {
        // No row is passed: the slot is not in one yet, and createCustomView lays the row out when
        // all slots have been added.
        embedEditor(editor, view, nullptr);
        embeddedEditor(kind, currentSlot_) = editor;
    }
    return view;
}

// Places the editor at the slot's lower edge, moved up by the overlap, and grows the slot to hold
// it. Taking an overlap of 4 as an example, a slot 30 high and an editor 100 high put the editor
// at 26 and make the slot 126 high. An editor of 101 would give 127, which is raised to 128 to
// keep the height even.
void PMidiTrackController::embedEditor(UView* editor, UView* slotView, URowColumn* row)
{
    if (!editor || !slotView)
        return;
    const URect s = slotView->getFrame();
    URect placed = editor->getFrame();
    placed.moveTo(UPoint(0, s.getHeight() - kEditorOverlap));
    editor->setFrame(placed, true);
    slotView->addChild(editor);
    URect grown = s;
    grown.bottom = s.bottom + editor->getHeight() - kEditorOverlap;
    if (grown.getHeight() % 2 != 0)
        grown.bottom += 1;
    // Inside a row the frame is set through the row, which then moves the slots that follow.
    // Without a row the slot is simply resized.
    if (row) {
        row->setChildFrame(slotView, grown, true);
        row->layout();
    } else {
        slotView->setFrame(grown, true);
    }
}

// Puts an opened editor into a slot's view, or takes the embedded one out again. Nothing happens
// while the row is not built or the slot has no position in it. The index is the slot's;
// rowPosition turns it into the place among the row's children.
void PMidiTrackController::showSlotEditor(int32_t kind, int32_t index, bool show, bool on, UView* editor)
{
    URowColumn* row = getRow(kind);
    if (!row)
        return;
    std::vector<UView*> slots;
    row->getChildren(slots);
    const int32_t position = rowPosition(kind, index);
    if (position < 0 || position >= int32_t(slots.size()) || !show)
        return;
    UView* slot = slots[size_t(position)];
    UView*& held = embeddedEditor(kind, index);
    if (on) {
        // An effect may return no editor, and then the slot stays as it is.
        if (editor) {
            embedEditor(editor, slot, row);
            held = editor;
        }
        return;
    }
    // Only an editor put there: the slot's own controls are children too.
    UView* embedded = held;
    // Forgotten before the test below, so the pointer is cleared even if the editor no longer sits
    // in this slot.
    held = nullptr;
    if (!embedded || embedded->getParent() != slot)
        return;
    const URect s = slot->getFrame();
    slot->removeChild(embedded);
    URect shrunk = s;
    // Reverses the growth in embedEditor: with an overlap of 4, a slot 126 high and an editor 100
    // high come back to 30.
    shrunk.bottom = s.top + s.getHeight() - embedded->getHeight() + kEditorOverlap;
    if (shrunk.getHeight() % 2 != 0)
        shrunk.bottom += 1;
    row->setChildFrame(slot, shrunk, true);
    row->layout();
    // The editor's height is still needed after its removal, so its release comes last.
    embedded->release();
}

// Returns a reference so that callers can store an editor as well as read it. An index out of
// range gets a shared dummy, cleared on each call so that a pointer written to it earlier is not
// read back.
UView*& PMidiTrackController::embeddedEditor(int32_t kind, int32_t index)
{
    static UView* none = nullptr;
    none = nullptr;
    if (index < 0 || index >= slotsOf(kind))
        return none;
    return kind == kInsertKind ? insertEditors_[size_t(index)] : sendEditors_[size_t(index)];
}

// Tells the row by a posted message that one of its slots changed. The message carries the
// position in the row, not the slot index. Without a built row there is nobody to tell.
void PMidiTrackController::postSlotUpdate(int32_t kind, int32_t index)
{
    URowColumn* row = getRow(kind);
    FMessenger* messenger = FMessenger::getMessenger();
    if (!row || !messenger)
        return;
    auto* message = new FMessage("Update Slot");
    message->setInt("Index", rowPosition(kind, index));
    messenger->post(row, message);
}

// Opens or closes a slot's editor after its switch changed. There are two forms: embedded in the
// slot's view, or opened by the effect itself with the switch registered there. That registration
// is how switching off later knows which of the two to close.
void PMidiTrackController::editSwitchChanged(int32_t kind, int32_t index)
{
    UValue* edit = getEditSwitch(kind, index);
    PMidiEffectBase* effect = effectIn(kind, index);
    if (!edit)
        return;
    if (edit->getValue() < 1) {
        // Off also after the slot's effect was replaced: the editor shown goes either way.
        if (effect && effect->hasEditorValue(edit))
            effect->closeEditors();
        else
            showSlotEditor(kind, index, true, false, nullptr);
        return;
    }
    // Never ask an effect that is not there.
    if (!effect || !effect->hasInspector()) {
        edit->setValue(0);
        return;
    }
    {
        const CmStr title = editorTitle(kind, index);
        // Mode 0 gives a view to embed. With Option held, or for an effect without an editor of
        // its own, mode 1 is used and the switch is handed to the effect, which makes
        // hasEditorValue true when it is turned off.
        if (effect->hasEditor() && (PModifierSource::last() & kOptionKey) == 0) {
            showSlotEditor(kind, index, true, true, effect->openEditor(0, title.text()));
        } else {
            effect->openEditor(1, title.text());
            effect->addEditorValue(edit);
        }
    }
}

// Carries a choice made in the inspector into the channel. The steps depend on each other: close
// the old editor, replace the effect, read back what the slot now holds, set the switches by that,
// and finally tell the channel's own list.
void PMidiTrackController::choiceChanged(int32_t kind, int32_t index)
{
    PEffectListValue* choice = getChoice(kind, index);
    UValue* edit = getEditSwitch(kind, index);
    if (!choice || !channel_)
        return;
    // Done while the old effect is still in the slot, because editSwitchChanged looks the effect
    // up there to close its editor.
    if (edit && edit->getValue() > 0)
        edit->changeValue(0);
    const char* name = choice->getSelectedName();
    // Insert slot 0 always holds the track's own parameters.
    PMidiEffectBase* made = kind == kInsertKind && index == 0 ? nullptr : PMidiEffectBase::create(name);
    if (made) {
        made->setName(name);
        if (kind == kInsertKind)
            channel_->replaceInsert(made, index);
        else
            channel_->replaceSend(made, index);
    }
    // Read back from the channel instead of using the new effect, so that the switches below are
    // right also when nothing was made. A placeholder counts as an empty slot: it turns the slot
    // off and opens no editor.
    PMidiEffectBase* held = effectIn(kind, index);
    const bool real = held && !held->isPlaceholder();
    // The choice shows what the slot holds, also when the chosen effect could not be made.
    if (held && !made)
        choice->selectName(held->getName().text());
    (kind == kInsertKind ? channel_->getInsertOnValue(index) : channel_->getSendOnValue(index)).changeValue(real ? 1 : 0);
    if (edit)
        edit->changeValue(real ? 1 : 0);
    postSlotUpdate(kind, index);
    // Setting the channel's list makes it notify this controller, which would treat the change as
    // a foreign one and close the editor just opened. The flag has to be up before the call, and
    // it is taken down again when the call returns false, or it would swallow the next real
    // change.
    echoPending_ = true;
    if (!channel_->setEffectChoice(kind == kInsertKind, index, choice->getValue()))
        echoPending_ = false;
}

// Follows a change of the channel's list that did not start in choiceChanged. It does not touch
// the effect in the slot; it just updates the controller's list, the edit switch and the row.
void PMidiTrackController::channelChoiceChanged(int32_t kind, int32_t index)
{
    if (echoPending_) {
        echoPending_ = false;
        return;
    }
    PEffectListValue* choice = getChoice(kind, index);
    if (!choice || !channel_)
        return;
    PEffectListValue& theirs = kind == kInsertKind ? channel_->getInsertTypeValue(index) : channel_->getSendTypeValue(index);
    // A name that the list does not know may belong to an effect added since it was filled, so the
    // list is rebuilt and the selection tried once more.
    if (!choice->selectName(theirs.getSelectedName())) {
        choice->rebuild();
        choice->selectName(theirs.getSelectedName());
    }
    if (UValue* edit = getEditSwitch(kind, index); edit && edit->getValue() > 0)
        edit->changeValue(0);
    postSlotUpdate(kind, index);
}

// Finds the slot a value belongs to by comparing addresses. The channel's lists are tested apart
// from the controller's own, because the two go in opposite directions. Returns true for a slot's
// value even if there was nothing to do, which ends the handling in update.
bool PMidiTrackController::slotNotice(UValue* value)
{
    const int32_t tag = value->getTag();
    if (channel_) {
        for (int32_t i = 0; i < kInserts; ++i)
            if (value == &channel_->getInsertTypeValue(i)) {
                channelChoiceChanged(kInsertKind, i);
                return true;
            }
        for (int32_t i = 0; i < kSends; ++i)
            if (value == &channel_->getSendTypeValue(i)) {
                channelChoiceChanged(kSendKind, i);
                return true;
            }
    }
    for (int32_t kind : {kInsertKind, kSendKind})
        for (int32_t i = 0; i < slotsOf(kind); ++i) {
            if (value == getEditSwitch(kind, i)) {
                if (channel_)
                    editSwitchChanged(kind, i);
                return true;
            }
            if (value == getChoice(kind, i)) {
                if (channel_)
                    choiceChanged(kind, i);
                return true;
            }
        }
    (void)tag;
    return false;
}

void PMidiTrackController::refreshFromNode()
{
    refreshTimeType();
}

// A change of the track can mean another output, so the preset choices may switch between names
// and numbers here. The channel's output value is announced as changed without being set, and the
// drum map's position is looked up again.
void PMidiTrackController::refreshFromTrack()
{
    for (PMidiPresetChoice* choice : presetChoices_)
        choice->refresh();
    if (UValue* output = channel_ ? channel_->getValue("output") : nullptr)
        output->changed(1);
    if (drumMap_)
        drumMap_->setValue(drumMapPosition());
}

// Expects drumMap_ to exist; update calls it just when that value is the sender. Position 0 takes
// the map off the track. A position for which the pool has no map leaves the track alone and
// reports no change.
void PMidiTrackController::applyDrumMap()
{
    MMidiTrack* midi = midiTrack();
    auto* choice = static_cast<PDrumMapValue*>(drumMap_);
    PDrumMapLookup* pool = choice->getPool();
    if (!midi || !pool)
        return;
    if (choice->getValue() == 0) {
        midi->removeDrumMap();
    } else if (PDrumMap* map = pool->getDrumMapAt(choice->getValue())) {
        midi->setDrumMap(map);
    } else {
        return;
    }
    MMidiTrackEvent* track = getMidiTrackEvent();
    if (MDataNode* node = track ? track->getNode() : nullptr) {
        // Marks the node as changed from 0 to 86400 seconds, a full day, converted to the node's
        // own time domain, and then announces it, since the map concerns all the track's notes and
        // not a single passage.
        node->extendChangedRange(0.0, gSecondsDomain.convertValue(86400.0, node->getDomain()), false);
        node->changed(1);
    }
}

// Sorts by sender, and the order counts. The node and the track go to the base class first and are
// then followed up here. The transformer is tested before the class check because it is not
// handled as a value. What is left at the end goes to the base class.
void PMidiTrackController::update(CmObject* sender, int32_t hint)
{
    if (!sender) {
        PTrackController::update(sender, hint);
        return;
    }
    if (sender == following().node()) {
        PTrackController::update(sender, hint);
        refreshFromNode();
        return;
    }
    if (sender == following().track()) {
        PTrackController::update(sender, hint);
        refreshFromTrack();
        return;
    }
    if (followShownSwitches(sender))
        return;
    if (sender == observedTransformer_) {
        if (inputTransformer_)
            inputTransformer_->setValue(static_cast<InputTransformer*>(sender)->isActive() ? 1 : 0);
        return;
    }
    if (!sender->isA("UValue")) {
        PTrackController::update(sender, hint);
        return;
    }
    auto* value = static_cast<UValue*>(sender);
    // Works as a push button: it goes back to its minimum after opening the panel, so the next
    // push is a change again. Unlike the values further down it does not depend on the hint.
    if (value == panels_) {
        if (panels_->getValue() != 0) {
            openSoundSourcePanel();
            panels_->setValue(panels_->getMin());
        }
        return;
    }
    if (slotNotice(value))
        return;
    if (hint == UValue::kHintChanged) {
        if (isDelayValue(value)) {
            applyDelay();
            return;
        }
        if (value == drumMap_) {
            applyDrumMap();
            return;
        }
        if (value == inputTransformer_) {
            // A push opens the transformer's window; the switch then shows whether it acts.
            InputTransformer* transformer = channel_ ? channel_->getInputTransformer() : nullptr;
            if (transformer && inputTransformer_->getValue() != 0)
                transformer->openWindow(channel_->getName().text());
            inputTransformer_->setValue(transformer && transformer->isActive() ? 1 : 0);
            return;
        }
    }
    PTrackController::update(sender, hint);
}

namespace {

// A device whose panel is the track's sound source: a ZOV instrument or its MIDI channel, or
// an installed MIDI device that has message filters or nodes.
bool isSoundSource(PDeviceNode* device)
{
    if (!device)
        return false;
    if (device->isA("ZovSynth") || device->isA("ZovSynthMidiChannel"))
        return true;
    auto* midi = dynamic_cast<PMidiDeviceNode*>(device);
    return midi && (midi->getFilterCount() > 0 || midi->getChildCount() > 0);
}

} // namespace

// Collects the devices that could be shown and opens the view of the first. The channel is the
// fallback, and being in the list from the start it keeps the list from being empty, though the
// entry may be null.
void PMidiTrackController::openSoundSourcePanel()
{
    MMidiTrackEvent* track = getMidiTrackEvent();
    MMidiTrack* midi = track ? track->getMidiTrack() : nullptr;
    std::vector<PDeviceNode*> list;
    list.push_back(channel_);
    // With Option held the channel's own settings; else the first sound source the track's
    // output reaches goes first.
    if (midi && (PModifierSource::last() & kOptionKey) == 0) {
        std::vector<PDeviceNode*> devices;
        for (int32_t i = 0; i < midi->countLinkedInstruments(); ++i)
            if (auto* instrument = dynamic_cast<PDeviceNode*>(midi->getLinkedInstrument(i)))
                devices.push_back(instrument);
        // Added after the linked instruments, so an instrument that is a sound source is preferred
        // to the output's destination.
        if (PDeviceNode* destination = channel_ ? channel_->findDestination() : nullptr)
            devices.push_back(destination);
        bool found = false;
        // With devices A, B and C, of which B and C are sound sources, the list becomes B,
        // channel, A, C, and B is shown. Without any sound source the channel stays in front.
        for (PDeviceNode* device : devices) {
            if (!found && isSoundSource(device)) {
                list.insert(list.begin(), device);
                found = true;
            } else {
                list.push_back(device);
            }
        }
    }
    PDeviceNode* shown = list.front();
    if (auto* window = dynamic_cast<UWindow*>(shown ? shown->createView(0) : nullptr)) {
        window->show();
        window->bringToFront();
    }
}

// Performs the track commands that arrive as action messages; other messages go to the base class.
// An object that is not a GAction has no name and matches nothing. The commands flip the same
// values that the inspector's switches show, by changeValue, so key command and switch stay in
// step.
bool PMidiTrackController::handleMessage(FMessage* message)
{
    if (!message || !message->isID(kActionPerform) || !message->getObject("Action"))
        return MEventController::handleMessage(message);
    auto* action = dynamic_cast<GAction*>(message->getObject("Action"));
    const char* name = action ? action->getName().text() : nullptr;
    auto toggle = [](UValue* value) {
        if (value)
            value->changeValue(value->getValue() == 0 ? 1 : 0);
    };
    if (named(name, "Solo"))
        toggle(PTrackController::getValue("solo"));
    else if (named(name, "Mute"))
        toggle(PTrackController::getValue("mute"));
    else if (named(name, "Record Enable") && channel_)
        toggle(&channel_->getRecordEnableValue());
    return true;
}

// Forgets the uncounted pointers to views that are about to go. Without a parent all of them are
// dropped, otherwise just those inside it; a parent that is not a view contains none. This has to
// happen before the views are deleted, or later updates would reach dead ones.
void PMidiTrackController::resetState(CmObject* parent)
{
    auto* view = dynamic_cast<UView*>(parent);
    auto inside = [&](UView* shown) { return !parent || (view && view->isAncestorOf(shown)); };
    std::erase_if(presetChoices_, [&](PMidiPresetChoice* choice) { return inside(choice); });
    if (insertRow_ && inside(insertRow_)) {
        insertRow_ = nullptr;
        // The embedded editors are children of the row's slots and go with it, so their pointers
        // are cleared together with the row's.
        insertEditors_.fill(nullptr);
    }
    if (sendRow_ && inside(sendRow_)) {
        sendRow_ = nullptr;
        sendEditors_.fill(nullptr);
    }
    PTrackController::resetState(parent);
}

// Writes the edit switches in slot order under one name per kind; the order is the only link
// between an entry and its slot. Without a channel there are no switches, and nothing is written.
bool PMidiTrackController::saveState(FAttributes& attributes)
{
    for (UValue* edit : insertEdits_)
        if (edit)
            attributes.appendInt("InsertEdit", edit->getValue());
    for (UValue* edit : sendEdits_)
        if (edit)
            attributes.appendInt("SendEdit", edit->getValue());
    return true;
}

// Reads in the same order as saveState wrote: stored inserts 0, 1, 0 turn on the switch of slot 1.
// If fewer entries are stored, the remaining switches keep their state. The editors themselves
// appear when createSlotView finds a switch on.
bool PMidiTrackController::loadState(FAttributes& attributes)
{
    int64_t stored = 0;
    for (UValue* edit : insertEdits_)
        if (edit && attributes.getNextInt("InsertEdit", stored))
            edit->setValue(int32_t(stored));
    // Puts the reading position back to the first entry, so the same attributes can be read again
    // from the start.
    attributes.rewind("InsertEdit");
    for (UValue* edit : sendEdits_)
        if (edit && attributes.getNextInt("SendEdit", stored))
            edit->setValue(int32_t(stored));
    attributes.rewind("SendEdit");
    return true;
}

CmObject* PMidiTrackController::createForEvent(CmObject* event)
{
    if (!event || !event->isA("MMidiTrackEvent"))
        return nullptr;
    return new PMidiTrackController(static_cast<MTrackEvent*>(event));
}

// The view is built with the event's controller as its client, which is how the template's names
// reach getValue and createCustomView. If the event has no controller of the expected class, the
// template is still built, without a client.
CmObject* PMidiTrackController::createInspectorView(CmObject* object, CmObject*)
{
    if (!object || !object->isA("MMidiTrackEvent") || !UIWizard::exists())
        return nullptr;
    CmObject* made = static_cast<MEvent*>(object)->getController();
    auto* controller = made && made->isA("MEventController") ? static_cast<MEventController*>(made) : nullptr;
    return UIWizard::instance().createView(kInspectorTemplate, controller ? controller->getSkinClient() : nullptr);
}

// Registers the view and the controller under the event's class name, so both are found from a
// track event without a direct reference to this class.
bool PMidiTrackController::registerComponents()
{
    FComponentManager::registerViewComponent("MMidiTrackEvent", PInspectorInfoView::kCategory,
                                             "Midi Track Inspector View", &createInspectorView);
    FComponentManager::registerComponent(MEventController::kCategory, "MMidiTrackEvent", 1, &createForEvent);
    return true;
}

void registerMidiTrackControllerClasses()
{
    registerClass<PMidiTrackController>(PTrackController::classRecord(), &createDefaultInstance<PMidiTrackController>);
    registerMidiPresetChoiceClasses();
    // Being a static local, the initializer is constructed once, however often this function is
    // called.
    static FInitializer start(&PMidiTrackController::registerComponents, "PMidiTrackController");
}

} // namespace lumetra
