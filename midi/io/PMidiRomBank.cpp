/*
 * Keeps named presets, each a list of MIDI messages, in a tree of banks, and plays a chosen preset
 * to a device node's output port. Selecting goes from the bank to transmitPreset, which sets the
 * node's channel in the messages, sends them as events and then lets the base class record the
 * choice. Adding or removing presets and sub-banks announces a shift of global indices, so that
 * first index and count have to be taken while the tree can still answer for them. Presets and
 * banks are stored both as archive records and as attributes, and a sound script can be turned
 * into such a tree. Lists hold one counted reference for each element.
 */
#include "midi/io/PMidiRomBank.h"

#include "devices/core/PDeviceNode.h"
#include "devices/core/PMidiEvent.h"
#include "devices/core/PMidiPort.h"
#include "foundation/containers/CmContainer.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "foundation/text/UTranslatedString.h"
#include "midi/devicemanager/AttributeObjects.h"
#include "midi/devicemanager/MidiMessage.h"
#include "midi/devicemanager/MidiMessageCatalogue.h"
#include "midi/devicemanager/MidiMessageFilter.h"
#include "midi/devicemanager/MidiValue.h"
#include "midi/devicemanager/PSoundScript.h"
#include "midi/io/PMidiDeviceManager.h"
#include "persistence/attributes/FAttributes.h"

#include <algorithm>

namespace lumetra {

namespace {
UTranslatedString offText{"Off"};
UTranslatedString presetText{"Preset"};
} // namespace

PMidiPreset::PMidiPreset(const char* name) : name_(name ? name : "") {}

// Messages are cloned and not shared, because transmitPreset writes a channel into a preset's own
// messages and would otherwise change the copy's as well. Each clone brings the reference that the
// list keeps.
PMidiPreset::PMidiPreset(const PMidiPreset& other) : FShared(other), name_(other.name_)
{
    for (MidiKnownMessage* message : other.messages_)
        messages_.push_back(static_cast<MidiKnownMessage*>(message->clone()));
}

PMidiPreset::~PMidiPreset() { clearMessages(); }

void PMidiPreset::clearMessages()
{
    for (MidiKnownMessage* message : messages_)
        message->release();
    messages_.clear();
}

bool PMidiPreset::setName(const char* name)
{
    if (!name)
        return false;
    name_ = name;
    return true;
}

MidiKnownMessage* PMidiPreset::getMessage(int32_t index) const
{
    return index >= 0 && index < getMessageCount() ? messages_[size_t(index)] : nullptr;
}

// Adds a reference of its own, so the caller keeps and releases the one it had. An index outside
// the list appends: with three messages both -1 and 3 put the new one last, while 0 puts it first.
bool PMidiPreset::insertMessage(int32_t index, MidiKnownMessage* message)
{
    if (!message)
        return false;
    message->retain();
    if (index < 0 || index >= getMessageCount())
        messages_.push_back(message);
    else
        messages_.insert(messages_.begin() + index, message);
    return true;
}

bool PMidiPreset::removeMessageAt(int32_t index)
{
    if (index < 0 || index >= getMessageCount())
        return false;
    messages_[size_t(index)]->release();
    messages_.erase(messages_.begin() + index);
    return true;
}

namespace {
// The message's bytes with its channel slot at 0.
std::vector<uint8_t> maskedBytes(const MidiKnownMessage& message)
{
    // Works on a clone so that comparing leaves the stored message as it was. A program change
    // with the bytes C2 05 and one with C0 05 both give C0 05; a message without a creator or
    // channel slot is compared with its bytes unchanged.
    auto* copy = static_cast<MidiKnownMessage*>(message.clone());
    if (MidiMessageFilter* creator = message.getCreator())
        if (MidiValue* slot = creator->findValue(0))
            slot->writeTo(*copy, 0);
    std::vector<uint8_t> bytes(copy->getLength());
    for (uint32_t i = 0; i < bytes.size(); ++i)
        bytes[i] = copy->getByte(i);
    copy->release();
    return bytes;
}
} // namespace

// Equal means the same name and the same messages in the same order, whatever channel they were
// last sent on. Shared messages and differing lengths are settled first, which saves making the
// clones.
bool PMidiPreset::isEqual(const CmObject* other) const
{
    auto* preset = dynamic_cast<const PMidiPreset*>(other);
    if (!preset || name_.compare(preset->name_) != 0 || getMessageCount() != preset->getMessageCount())
        return false;
    for (size_t i = 0; i < messages_.size(); ++i) {
        MidiKnownMessage* a = messages_[i];
        MidiKnownMessage* b = preset->messages_[i];
        if (a == b)
            continue;
        if (a->getLength() != b->getLength() || maskedBytes(*a) != maskedBytes(*b))
            return false;
    }
    return true;
}

// The order version, name, count, messages is the one read expects; a change here needs the same
// change there.
bool PMidiPreset::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    if (!stream || !stream->writeInt32(0) || !archive.writeString(name_) || !stream->writeInt32(getMessageCount()))
        return false;
    for (MidiKnownMessage* message : messages_)
        if (!archive.writeSharedObject(message))
            return false;
    return archive.getError() == kArchiveNoError;
}

bool PMidiPreset::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    int32_t version = 0, count = 0;
    CmStr name;
    if (!stream || !stream->readInt32(version) || !archive.readString(name) || !stream->readInt32(count))
        return false;
    // The old name and messages are given up only once the head of the record has been read, so a
    // failure before this point leaves the preset as it was.
    name_ = name;
    clearMessages();
    bool complete = true;
    for (int32_t i = 0; i < count; ++i) {
        CmObject* object = archive.readSharedObject("MidiKnownMessage");
        auto* message = dynamic_cast<MidiKnownMessage*>(object);
        if (!message) {
            if (object)
                object->release();
            complete = false;
            // A damaged record leaves nothing worth reading after it.
            if (archive.getError() != kArchiveNoError)
                return false;
            // An object of another class is skipped and the rest still read: of three objects with
            // a wrong second one, two messages are kept and the result is false.
            continue;
        }
        // The list takes over the reference that came with the object, so nothing is retained
        // here.
        messages_.push_back(message);
    }
    return complete;
}

bool PMidiPreset::saveAttributes(FAttributes& attributes)
{
    attributes.setString("Name", name_, true);
    attributes.setInt("CountMsgs", getMessageCount());
    for (MidiKnownMessage* message : messages_)
        attributes.appendObject("Messages", message);
    return true;
}

bool PMidiPreset::loadAttributes(FAttributes& attributes)
{
    CmStr name;
    int32_t count = 0;
    if (!attributes.getString("Name", name) || !attributes.getInt32("CountMsgs", count) || count < 0)
        return false;
    name_ = name;
    clearMessages();
    for (MidiKnownMessage* message : takeAttributeObjects<MidiKnownMessage>(attributes, "Messages", "MidiKnownMessage")) {
        // The stored count limits the list. With a count of 2, three objects leave two messages
        // and the third is released; a single object leaves one message and the call returns
        // false.
        if (int32_t(messages_.size()) < count)
            messages_.push_back(message);
        else
            message->release();
    }
    return getMessageCount() == count;
}

// ---------------------------------------------------------------------------------------

PMidiRomBank::PMidiRomBank(const char* name, PPresetBank* parent, bool withOff) : PPresetBank(name, parent)
{
    // Only a bank without a parent gets the "Off" entry. It sits at index 0 and has no messages,
    // so choosing it sends nothing.
    if (withOff && !parent)
        presets_.push_back(new PMidiPreset(offText.getText()));
}

PMidiRomBank::~PMidiRomBank() { clearPresets(); }

namespace {
// One maker shared by all banks; until it is set, createPresetEditor answers null.
PMidiRomBank::PresetEditorMaker gPresetEditorMaker = nullptr;
} // namespace

void PMidiRomBank::setPresetEditorMaker(PresetEditorMaker maker) { gPresetEditorMaker = maker; }

CmObject* PMidiRomBank::createPresetEditor(int32_t index)
{
    return gPresetEditorMaker && getPreset(index) ? gPresetEditorMaker(*this, index) : nullptr;
}

CmObject* PMidiRomBank::clone() const
{
    // Made without an "Off" entry, since the loop below copies the original's along with the other
    // presets. The copy has no parent, and its sub-banks are cloned through their own clone
    // methods, so each keeps its class.
    auto* copy = new PMidiRomBank(getName().text(), nullptr, false);
    for (PMidiPreset* preset : presets_)
        copy->presets_.push_back(static_cast<PMidiPreset*>(preset->clone()));
    for (int32_t i = 0; i < getChildCount(); ++i)
        if (auto* child = dynamic_cast<PMidiRomBank*>(getChild(i)))
            if (auto* sub = static_cast<PMidiRomBank*>(child->clone()); !copy->addChild(sub))
                sub->release();
    return copy;
}

// Announces no index shift, unlike removePreset; it serves destruction and the loading of new
// contents.
void PMidiRomBank::clearPresets()
{
    for (PMidiPreset* preset : presets_)
        preset->release();
    presets_.clear();
}

PMidiPreset* PMidiRomBank::getPreset(int32_t index) const
{
    return index >= 0 && index < getPresetCount() ? presets_[size_t(index)] : nullptr;
}

const char* PMidiRomBank::getPresetName(int32_t index) const
{
    PMidiPreset* preset = getPreset(index);
    return preset ? preset->getName().text() : "";
}

bool PMidiRomBank::setPresetName(const char* name, int32_t index)
{
    PMidiPreset* preset = getPreset(index);
    // Entry 0 of a root bank keeps its name; in a sub-bank entry 0 can be renamed like the others.
    if (!preset || !name || (index == 0 && isRoot()))
        return false;
    return preset->setName(name);
}

bool PMidiRomBank::selectPreset(int32_t index, PDeviceNode* target)
{
    PMidiPreset* preset = getPreset(index);
    if (!preset || !target)
        return false;
    return transmitPreset(preset, target);
}

int32_t PMidiRomBank::findCurrentPreset(PDeviceNode* target) { return dynamic_cast<PMidiDeviceNode*>(target) ? 0 : -1; }

bool PMidiRomBank::newPreset(PDeviceNode* source, const char* name)
{
    PMidiDeviceManager* manager = PMidiDeviceManager::get();
    if (!source || !manager)
        return false;
    MidiStandardMessageFilter* filter = manager->getStandardFilter(midi_catalogue::getProgramChangeFilter());
    if (!filter)
        return false;
    MidiKnownMessage* message = filter->createMessage();
    // The filter was handed out with a reference for this method, which is given back as soon as
    // the message exists.
    filter->release();
    if (!message)
        return false;
    auto* preset = new PMidiPreset(name ? name : presetText.getText());
    preset->insertMessage(-1, message);
    // insertMessage has taken its own reference, so the one from createMessage is dropped. The
    // reference to the preset itself passes to the bank in addPreset.
    message->release();
    return addPreset(preset);
}

// Takes over the caller's reference, in contrast to PMidiPreset::insertMessage, which adds one.
bool PMidiRomBank::addPreset(PMidiPreset* preset)
{
    return preset && addPresets({preset});
}

bool PMidiRomBank::addPresets(const std::vector<PMidiPreset*>& presets)
{
    if (presets.empty())
        return false;
    // Worked out before the list grows, because it follows from the present last preset. If the
    // bank's presets have the global indices 10 to 12, the new ones are announced from 13; an
    // empty bank starts at its base index.
    const int32_t first = presets_.empty() ? getBaseIndex() : toGlobalIndex(getPresetCount() - 1) + 1;
    int32_t added = 0;
    for (PMidiPreset* preset : presets)
        if (preset) {
            presets_.push_back(preset);
            ++added;
        }
    if (added > 0)
        notifyIndexShift(first, added);
    // Null entries are passed over without stopping the others: of three pointers with one null,
    // two presets are added and announced, and the result is false.
    return added == int32_t(presets.size());
}

// Takes over the caller's reference in every case, so a preset that finds no place is released
// here. The number of presets stays the same, hence no index shift is announced.
bool PMidiRomBank::replacePresetAt(int32_t index, PMidiPreset* preset)
{
    if (index < 0 || !preset || index >= getPresetCount()) {
        if (preset)
            preset->release();
        return false;
    }
    presets_[size_t(index)]->release();
    presets_[size_t(index)] = preset;
    return true;
}

bool PMidiRomBank::removePreset(int32_t index)
{
    // The global index is asked for while the preset is still in the list; a negative answer means
    // there is nothing to remove.
    const int32_t global = toGlobalIndex(index);
    if (global < 0)
        return false;
    presets_[size_t(index)]->release();
    presets_.erase(presets_.begin() + index);
    notifyIndexShift(global, -1);
    return true;
}

// Adjacent removals are announced as one shift each run, a run starting at 0 too.
bool PMidiRomBank::removePresets(CmContainer* list)
{
    if (!list || list->getCount() == 0)
        return false;
    // The presets are collected first because the loop below takes them out of the caller's list,
    // which would disturb a walk over it by index. Objects of other classes stay in that list and
    // do not affect the result.
    std::vector<PMidiPreset*> chosen;
    for (int32_t i = 0; i < list->getCount(); ++i)
        if (auto* preset = dynamic_cast<PMidiPreset*>(list->at(i)))
            chosen.push_back(preset);
    bool all = true;
    int32_t runFirst = -1, runLength = 0;
    auto finishRun = [&] {
        if (runLength > 0)
            notifyIndexShift(runFirst, -runLength);
        runFirst = -1;
        runLength = 0;
    };
    for (PMidiPreset* preset : chosen) {
        const auto at = std::find(presets_.begin(), presets_.end(), preset);
        if (at == presets_.end()) {
            // A preset that is not in this bank stays in the caller's list, and the others are
            // still removed.
            all = false;
            continue;
        }
        const int32_t global = toGlobalIndex(int32_t(at - presets_.begin()));
        list->remove(preset);
        presets_.erase(at);
        // Each erase moves the later presets down by one. Removing 5, 6 and 7 in that order
        // therefore finds global index 5 three times, which gives one shift of -3 at 5.
        if (runLength > 0 && global == runFirst) {
            ++runLength;
        } else if (runLength > 0 && global == runFirst - 1) {
            // Removal in falling order extends the run downwards: 7 and then 6 become one shift of
            // -2 at 6.
            runFirst = global;
            ++runLength;
        } else {
            finishRun();
            runFirst = global;
            runLength = 1;
        }
        preset->release();
    }
    // The last run is still open when the loop ends and has to be announced as well.
    finishRun();
    return all;
}

bool PMidiRomBank::isPresetEditable(int32_t index)
{
    // In a root bank with three presets 1 and 2 are editable; in a sub-bank of the same size 0, 1
    // and 2 are. Negative indices and those past the end are refused.
    return index > 0 ? index < getPresetCount() : index == 0 && !isRoot() && getPresetCount() > 0;
}

int32_t PMidiRomBank::indexOfPreset(const CmObject* object)
{
    if (!object)
        return -1;
    // The first match wins, whether it is the same object or an equal one. With equal presets at 1
    // and 4, asking for the one at 4 gives 1.
    for (size_t i = 0; i < presets_.size(); ++i)
        if (presets_[i] == object || presets_[i]->isEqual(object))
            return int32_t(i);
    return -1;
}

// Writes the node's channel into the preset's stored messages, not into copies, so they keep the
// channel of the last target; isEqual masks it for that reason. A negative channel leaves the
// messages as they are. Without a device node, an output port or the manager nothing is sent or
// selected.
bool PMidiRomBank::transmitPreset(CmObject* object, PDeviceNode* target)
{
    auto* node = dynamic_cast<PMidiDeviceNode*>(target);
    auto* preset = dynamic_cast<PMidiPreset*>(object);
    PMidiDeviceManager* manager = PMidiDeviceManager::get();
    if (!node || !preset || !manager)
        return false;
    const int32_t channel = node->getChannel();
    PParamDeviceOutput* port = node->getOutputPort();
    if (!port)
        return false;
    std::vector<CmObject*> messages;
    for (int32_t i = 0; i < preset->getMessageCount(); ++i) {
        MidiKnownMessage* message = preset->getMessage(i);
        if (!message)
            return false;
        if (channel >= 0)
            if (MidiMessageFilter* creator = message->getCreator())
                if (MidiValue* slot = creator->findValue(0))
                    slot->writeTo(*message, channel);
        // Borrowed from the preset, so the vector has nothing to release.
        messages.push_back(message);
    }
    // A preset without messages, such as "Off", sends nothing but is still recorded as the
    // selection below.
    if (!messages.empty())
        if (PMidiString* events = PMidiDeviceManager::makeMidiString(messages.data(), int32_t(messages.size()), -1.0)) {
            for (int32_t i = 0; i < events->getCount(); ++i)
                if (PMidiEvent* event = events->getEvent(i))
                    port->sendEvent(event);
            events->release();
        }
    // Searched by address, so an equal preset elsewhere in the list is not taken for this one. A
    // preset from another bank is recorded as -1.
    const auto at = std::find(presets_.begin(), presets_.end(), preset);
    // The base class has to be named: a plain selectPreset would be this class's own, which calls
    // transmitPreset again without end.
    return PPresetBank::selectPreset(at == presets_.end() ? -1 : int32_t(at - presets_.begin()), node);
}

const char* PMidiRomBank::getPresetObjectName(CmObject* object)
{
    auto* preset = dynamic_cast<PMidiPreset*>(object);
    return preset ? preset->getName().text() : "";
}

PPresetBank* PMidiRomBank::newSubBank(const char* name, int32_t index)
{
    if (!name)
        return nullptr;
    // The returned bank is lent, because its one reference belongs to the child list. When it
    // cannot be inserted, that reference is still held here and is released.
    auto* bank = new PMidiRomBank(name, this, false);
    if (!insertSubBank(bank, index)) {
        bank->release();
        return nullptr;
    }
    return bank;
}

// Takes over the caller's reference on success only; after a refusal the caller still owns the
// bank.
bool PMidiRomBank::insertSubBank(PPresetBank* bank, int32_t index)
{
    if (!bank || bank == this)
        return false;
    // A bank never moves into its own tree below it.
    for (FNode* up = getParent(); up; up = up->getParent())
        if (up == bank)
            return false;
    const bool inserted = index < 0 ? addChild(bank) : insertChild(bank, index);
    if (!inserted)
        return false;
    // Base index and count are asked for after the insertion, when the bank has its place in the
    // tree. A negative index appends it to the children.
    notifyIndexShift(bank->getBaseIndex(), bank->getTotalCount());
    return true;
}

bool PMidiRomBank::removeSubBank(PPresetBank* bank)
{
    auto* rom = dynamic_cast<PMidiRomBank*>(bank);
    if (!rom || indexOfChild(rom) < 0)
        return false;
    // Both numbers are taken while the bank is still in the tree, and before the release below,
    // after which it may no longer exist. Only a direct child is accepted.
    const int32_t count = rom->getTotalCount();
    const int32_t first = rom->getBaseIndex();
    if (!removeChild(rom))
        return false;
    // The child list held the bank's one reference.
    rom->release();
    notifyIndexShift(first, -count);
    return true;
}

bool PMidiRomBank::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    if (!stream || !stream->writeInt32(0) || !archive.writeString(getName()) || !stream->writeInt32(getPresetCount()))
        return false;
    for (PMidiPreset* preset : presets_)
        if (!archive.writeSharedObject(preset))
            return false;
    // The sub-banks follow the presets with a count of their own, and each writes its children in
    // turn. A child of another kind makes the whole write fail.
    if (!stream->writeInt32(getChildCount()))
        return false;
    for (int32_t i = 0; i < getChildCount(); ++i) {
        auto* child = dynamic_cast<PMidiRomBank*>(getChild(i));
        if (!child || !archive.writeSharedObject(child))
            return false;
    }
    return archive.getError() == kArchiveNoError;
}

bool PMidiRomBank::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    int32_t version = 0, count = 0;
    CmStr name;
    if (!stream || !stream->readInt32(version) || !archive.readString(name) || !stream->readInt32(count))
        return false;
    clearPresets();
    setName(name.text());
    bool complete = true;
    // A damaged archive ends the loop at once, while an object of the wrong class is only skipped
    // and makes the final result false.
    for (int32_t i = 0; i < count && archive.getError() == kArchiveNoError; ++i) {
        CmObject* object = archive.readSharedObject("PMidiPreset");
        if (auto* preset = dynamic_cast<PMidiPreset*>(object)) {
            presets_.push_back(preset);
        } else {
            if (object)
                object->release();
            complete = false;
        }
    }
    int32_t banks = 0;
    if (archive.getError() != kArchiveNoError || !stream->readInt32(banks))
        return false;
    for (int32_t i = 0; i < banks && archive.getError() == kArchiveNoError; ++i) {
        CmObject* object = archive.readSharedObject("PMidiRomBank");
        auto* bank = dynamic_cast<PMidiRomBank*>(object);
        // A bank inside itself would make the tree a cycle.
        if (bank && (archive.isBeingRead(bank) || bank->getParent() || !addChild(bank))) {
            // Also reached by a bank that already has a parent, as happens when a shared object
            // appears twice in the record. Only the reference obtained from this read is given
            // back.
            bank->release();
            bank = nullptr;
            // Cleared so that the block below counts the bank as missing without releasing it a
            // second time.
            object = nullptr;
        }
        if (!bank) {
            if (object)
                object->release();
            complete = false;
        }
    }
    return complete && archive.getError() == kArchiveNoError;
}

bool PMidiRomBank::saveAttributes(FAttributes& attributes)
{
    if (!PPresetBank::saveAttributes(attributes))
        return false;
    for (PMidiPreset* preset : presets_)
        attributes.appendObject("Presets", preset);
    return true;
}

bool PMidiRomBank::loadAttributes(FAttributes& attributes)
{
    // The presets are replaced before the base class loads its part, so they are the new ones even
    // when that part fails.
    clearPresets();
    for (PMidiPreset* preset : takeAttributeObjects<PMidiPreset>(attributes, "Presets", "PMidiPreset"))
        presets_.push_back(preset);
    return PPresetBank::loadAttributes(attributes);
}

// ---------------------------------------------------------------------------------------

PSoundscriptBank::PSoundscriptBank(const PSoundScriptGroup& group, PPresetBank* parent)
    : PMidiRomBank(group.name.text(), parent, true)
{
    // Patches become presets and groups become sub-banks, to any depth. Every level asks for an
    // "Off" entry, but only the one without a parent gets it, so the first patch is at index 1
    // there and at 0 in a sub-bank. A patch that addPatch refuses is left out.
    for (const auto& child : group.getChildren()) {
        if (auto* patch = dynamic_cast<PSoundScriptPatch*>(child.get())) {
            addPatch(*patch);
        } else if (auto* sub = dynamic_cast<PSoundScriptGroup*>(child.get())) {
            auto* bank = new PSoundscriptBank(*sub, this);
            if (!addChild(bank))
                bank->release();
        }
    }
}

// Needed beside the inherited clone, which would give a plain PMidiRomBank. Children are accepted
// as either class, since both derive from PMidiRomBank.
CmObject* PSoundscriptBank::clone() const
{
    auto* copy = new PSoundscriptBank;
    copy->setName(getName().text());
    for (PMidiPreset* preset : presets_)
        copy->presets_.push_back(static_cast<PMidiPreset*>(preset->clone()));
    for (int32_t i = 0; i < getChildCount(); ++i)
        if (auto* child = dynamic_cast<PMidiRomBank*>(getChild(i)))
            if (auto* sub = static_cast<PMidiRomBank*>(child->clone()); !copy->addChild(sub))
                sub->release();
    return copy;
}

bool PSoundscriptBank::addPatch(const PSoundScriptPatch& patch)
{
    // A negative number means that the script gave none. A patch needs a name and at least one of
    // the three numbers.
    const bool msb = patch.bankMsb >= 0, lsb = patch.bankLsb >= 0, program = patch.program >= 0;
    PMidiDeviceManager* manager = PMidiDeviceManager::get();
    if (patch.name.length() == 0 || (!msb && !lsb && !program))
        return false;
    struct Wanted {
        MidiMessageFilter* filter;
        int32_t value;
    };
    std::vector<Wanted> wanted;
    // With both halves the bank goes out as one 14-bit value: halves 2 and 5 give 2 * 128 + 5 =
    // 261. A single half uses its own controller, 0 for the upper and 32 for the lower.
    if (msb && lsb)
        wanted.push_back({midi_catalogue::getBankSelect14(), patch.bankMsb * 128 + patch.bankLsb});
    else if (msb)
        wanted.push_back({midi_catalogue::getController(0), patch.bankMsb});
    else if (lsb)
        wanted.push_back({midi_catalogue::getController(32), patch.bankLsb});
    MidiStandardMessageFilter* programFilter =
        program && manager ? manager->getStandardFilter(midi_catalogue::getProgramChangeFilter()) : nullptr;
    // Placed after the bank selection, because in MIDI a bank select takes effect with the next
    // program change. Without the manager the filter is null, and the loop below then rejects the
    // patch.
    if (program)
        wanted.push_back({programFilter, patch.program});
    auto* preset = new PMidiPreset(patch.name.text());
    bool made = true;
    for (const Wanted& w : wanted) {
        MidiKnownMessage* message = w.filter ? w.filter->createMessage() : nullptr;
        MidiValue* slot = message && w.filter ? w.filter->getMainValue(0) : nullptr;
        if (!slot) {
            if (message)
                message->release();
            // One message that cannot be made discards the whole patch, so no preset with only
            // part of its messages enters the bank.
            made = false;
            break;
        }
        slot->writeTo(*message, w.value);
        preset->insertMessage(-1, message);
        message->release();
    }
    // Released after a failed loop too. The filters taken directly from the catalogue are used
    // without a reference and are not released.
    if (programFilter)
        programFilter->release();
    if (!made) {
        preset->release();
        return false;
    }
    return addPreset(preset);
}

void registerMidiRomBankClasses()
{
    registerClass<PMidiPreset>(FShared::classRecord(), &createDefaultInstance<PMidiPreset>);
    // The lambda supplies the constructor's arguments and asks for no "Off" entry; a stored bank
    // brings its own among its presets.
    registerClass<PMidiRomBank>(PPresetBank::classRecord(), []() -> CmObject* { return new PMidiRomBank(nullptr, nullptr, false); });
    registerClass<PSoundscriptBank>(PMidiRomBank::classRecord(), &createDefaultInstance<PSoundscriptBank>);
}

} // namespace lumetra
