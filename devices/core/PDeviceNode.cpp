/*
 * Gives device nodes their parameter lookup, automation link, preset choice and stored form.
 * Lookups end in the virtual queryParameter, or in an override of queryParameterKind5;
 * handleRequest answers such queries from a table and binds each value it hands out to the node
 * and its tag. When a bound value changes, update uses its identity or tag to select a preset or
 * to switch automation reading and writing. Questions a node cannot answer itself, such as its
 * device, active state or view, climb to the parent.
 */
#include "devices/core/PDeviceNode.h"

#include <cstring>
#include <new>

#include "devices/core/PDeviceAutomation.h"
#include "devices/core/PPresetBank.h"
#include "devices/core/PStudio.h"
#include "devices/ui/PPresetChoiceValue.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "foundation/text/UTranslatedString.h"
#include "foundation/text/UTranslator.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/streams/FStream.h"

namespace lumetra {

namespace {

// Held without a reference, so whoever sets it must keep the object alive or set null before it
// goes. It receives the "CreateAutomation" message sent by update.
CmObject* gApplication = nullptr;
PDeviceNode::RefreshHook gRefreshHook = nullptr;

// Older files store the node's available presets here; they are read and dropped.
class PAvailableNodePresets : public FShared {
    LUMETRA_DECLARE_CLASS(PAvailableNodePresets, FShared)
public:
    CmObject* clone() const override { return new PAvailableNodePresets(*this); }
    bool read(FArchive&) override { return true; }
    bool write(FArchive&) override { return true; }
};

// A title brings its own translation; without one the plain parameter name is looked up in the
// translator on each call.
const char* translatedOrName(UTranslatedString* text, const char* name)
{
    return text ? text->getText() : UTranslator::instance().translate(name);
}

} // namespace

PDeviceNode::PDeviceNode() = default;

PDeviceNode::PDeviceNode(const char* name, FNode* parent) : FNode(name, parent), constructionName_(name)
{
    setName(name);
}

PDeviceNode::~PDeviceNode()
{
    if (automation_) {
        // The automation may outlive this node through other references, so it has to forget the
        // node before this reference is given up.
        automation_->setDevice(nullptr);
        automation_->release();
        automation_ = nullptr;
    }
    changed(2);
    if (presetChoice_) {
        // Someone else may still hold the value; clearing its owner keeps it from pointing at a
        // destroyed node.
        presetChoice_->setOwner(nullptr, 0);
        presetChoice_->release();
        presetChoice_ = nullptr;
    }
}

void PDeviceNode::setApplication(CmObject* application) { gApplication = application; }
CmObject* PDeviceNode::getApplication() { return gApplication; }
void PDeviceNode::setRefreshHook(RefreshHook hook) { gRefreshHook = hook; }

void PDeviceNode::didChange()
{
    // A node without references is not handed to the hook, which could otherwise keep a pointer to
    // an object that is being destroyed.
    if (refreshSuppressed_ || getRetainCount() <= 0)
        return;
    PStudio* studio = PStudio::getStudio();
    if (gRefreshHook && studio && studio->getDeviceTree())
        gRefreshHook(this);
}

bool PDeviceNode::isActive()
{
    // Only the direct parent is tried, so a parent of another class ends the climb and the node
    // counts as inactive. A class that knows its own state has to override this.
    auto* parent = dynamic_cast<PDeviceNode*>(getParent());
    return parent ? parent->isActive() : false;
}

PDevice* PDeviceNode::getDevice()
{
    // PDevice answers with itself, which ends the climb at the nearest device above.
    auto* parent = dynamic_cast<PDeviceNode*>(getParent());
    return parent ? parent->getDevice() : nullptr;
}

int32_t PDeviceNode::getParameterCount() { return int32_t(queryParameter(kQueryCount, 0, nullptr)); }

int32_t PDeviceNode::getParameterValue(int32_t index) { return int32_t(queryParameter(kQueryTagAt, index, nullptr)); }

int32_t PDeviceNode::getParameterIndex(int32_t) { return -1; }

bool PDeviceNode::getParameterName(int32_t tag, CmStr& text)
{
    // The query returns an integer wide enough for a pointer; the kind decides what it stands for,
    // so each cast has to match its kind. Without a title, text keeps its old content.
    auto* title = reinterpret_cast<const char*>(queryParameter(kQueryTitle, tag, nullptr));
    if (!title)
        return false;
    text = title;
    return true;
}

bool PDeviceNode::getParameterText(int32_t tag, CmStr& text, int32_t)
{
    auto* title = reinterpret_cast<const char*>(queryParameter(kQueryShortTitle, tag, nullptr));
    if (!title)
        return false;
    text = title;
    return true;
}

bool PDeviceNode::isParameterBracketed(int32_t tag) { return queryParameter(kQueryBrackets, tag, nullptr) != 0; }

void PDeviceNode::restoreParameter(int32_t) {}

// The integer and normalized accessors get their value here, so a class can serve a tag by
// overriding either this method or queryParameter. getParameterTag goes to queryParameter
// directly, so a value offered only by an override of this method is not found by name.
UValue* PDeviceNode::queryParameterKind5(int32_t tag)
{
    return reinterpret_cast<UValue*>(queryParameter(kQueryValue, tag, nullptr));
}

void PDeviceNode::setParameterValue(int32_t tag, int32_t value)
{
    if (UValue* object = queryParameterKind5(tag))
        object->changeValue(value);
}

int32_t PDeviceNode::getParameterInt(int32_t tag)
{
    UValue* object = queryParameterKind5(tag);
    // An unknown tag gives 0, which looks the same as a value of 0; callers that need the
    // difference must ask for the value object.
    return object ? object->getValue() : 0;
}

void PDeviceNode::releaseResources() {}

UValue* PDeviceNode::getParameterTag(const char* name)
{
    // The two switches are matched before the query, so a table entry with one of these names
    // would not be reached.
    if (name && std::strcmp(name, "readEnable") == 0)
        return getReadEnableValue();
    if (name && std::strcmp(name, "writeEnable") == 0)
        return getWriteEnableValue();
    return reinterpret_cast<UValue*>(queryParameter(kQueryValueByName, 0, name));
}

void PDeviceNode::setWriteEnable(bool on) { writeEnable_.setValue(on ? 1 : 0); }

UValue* PDeviceNode::getWriteEnableValue()
{
    // The owner and tag are set each time the switch is handed out, so that a change to it can be
    // told apart by tag in update.
    writeEnable_.setOwner(this, kWriteEnableTag);
    return &writeEnable_;
}

void PDeviceNode::setReadEnable(bool on) { readEnable_.setValue(on ? 1 : 0); }

UValue* PDeviceNode::getReadEnableValue()
{
    readEnable_.setOwner(this, kReadEnableTag);
    return &readEnable_;
}

void PDeviceNode::automateValue(UValue* value, double time)
{
    // Recording needs both a bracketing value and an automation. Everything else is applied
    // directly, including a null value, so overrides of applyValueChange must accept null.
    if (value && value->wantsEditBrackets() && automation_)
        automation_->recordValue(time, this, value);
    else
        applyValueChange(value, time);
}

bool PDeviceNode::applyValueChange(UValue*, double) { return true; }

void PDeviceNode::playAutomation(int32_t, double, double) {}

void PDeviceNode::setParameterNormalized(int32_t tag, double normalized)
{
    UValue* object = queryParameterKind5(tag);
    // A value the user is holding is left alone, so that playback does not pull it away in the
    // middle of an edit.
    if (object && !object->isEditing())
        object->setNormalized(float(normalized));
}

void PDeviceNode::receiveAutomationEvent(CmObject* event)
{
    if (automation_)
        automation_->applyEvent(event);
}

void PDeviceNode::flushAutomation() {}

void PDeviceNode::automationLaneCreated(int32_t) {}

int32_t PDeviceNode::getDefaultAutomationTag() { return -1; }

bool PDeviceNode::isAutomatable(int32_t) { return true; }

void PDeviceNode::automationChased() {}

void PDeviceNode::setAutomation(PDeviceAutomation* automation)
{
    if (automation == automation_)
        return;
    // The new automation is retained before the old one is released, in case the old one holds the
    // last reference to it. setDevice is not called on either, so linking an automation back to
    // its node is the caller's task.
    if (automation)
        automation->retain();
    if (automation_)
        automation_->release();
    automation_ = automation;
}

int32_t PDeviceNode::getPresetBankCount() { return 0; }

PPresetBank* PDeviceNode::getPresetBank(int32_t) { return nullptr; }

void PDeviceNode::makePresetChoice(PPresetBank* bank, int32_t index)
{
    if (presetChoice_) {
        // The old choice is cut off from the node before release, so one still held elsewhere no
        // longer reports here.
        presetChoice_->setOwner(nullptr, 0);
        presetChoice_->release();
        presetChoice_ = nullptr;
    }
    // Stays null when memory runs out; read reports that as a failure.
    presetChoice_ = new (std::nothrow) PPresetChoiceValue(this, bank, index);
    // Tag 0 carries no meaning here, because update recognises the choice by its address.
    if (presetChoice_)
        presetChoice_->setOwner(this, 0);
}

PPresetChoiceValue* PDeviceNode::getPresetChoiceValue()
{
    if (!presetChoice_) {
        // Made on first request, starting at the preset the bank reports as current for this node.
        // A node without a bank gets null and is asked again next time.
        if (PPresetBank* bank = getPresetBank(0))
            makePresetChoice(bank, bank->getCurrentIndex(this));
    }
    return presetChoice_;
}

UView* PDeviceNode::createView(int32_t kind)
{
    // The climb ends at the device, whose base version returns null unless its class makes views.
    auto* parent = dynamic_cast<PDeviceNode*>(getParent());
    return parent ? parent->createView(kind) : nullptr;
}

// Zero reads as no parameters, no text, no value and no brackets, so a class without parameters
// need not override this.
intptr_t PDeviceNode::queryParameter(int32_t, int32_t, const char*) { return 0; }

bool PDeviceNode::isChangedDeep() const
{
    if (changed_)
        return true;
    const int32_t count = getChildCount();
    // A child that is not a device node is skipped together with everything below it.
    // clearChangedDeep walks the same nodes, so the two agree on what counts as changed.
    for (int32_t i = 0; i < count; ++i)
        if (auto* child = dynamic_cast<PDeviceNode*>(getChild(i)); child && child->isChangedDeep())
            return true;
    return false;
}

void PDeviceNode::clearChangedDeep()
{
    changed_ = false;
    const int32_t count = getChildCount();
    for (int32_t i = 0; i < count; ++i)
        if (auto* child = dynamic_cast<PDeviceNode*>(getChild(i)))
            child->clearChangedDeep();
}

void PDeviceNode::setRefreshSuppressed(bool suppressed)
{
    // Marks this node and the device nodes above it up to the root, passing over other classes;
    // children are not touched. The mark is a plain flag, not a count, so with nested use the
    // first call with false ends the suppression for the whole path.
    for (FNode* node = this; node; node = node->getParent())
        if (auto* deviceNode = dynamic_cast<PDeviceNode*>(node))
            deviceNode->refreshSuppressed_ = suppressed;
}

void PDeviceNode::bind(PDeviceNode* node, const PParameterEntry& entry, UValue* value)
{
    // Any nonzero entry turns brackets on, while the flag below needs exactly 1. This runs on
    // every lookup, so settings changed on the value by hand are overwritten by the table.
    value->setWantsEditBrackets(entry.brackets != 0);
    value->setFlagBits(kValueFlag4000, entry.flag4000 == 1);
    value->setOwner(node, entry.tag);
}

intptr_t PDeviceNode::handleRequest(PDeviceNode* node, int32_t kind, int32_t tag, const char* name,
                                    const PParameterEntry* table, int32_t count)
{
    // An index query answers -1 when nothing is there, because 0 could be a real tag; the other
    // kinds use 0. kQueryCount has no branch in this method, so the class with the table answers
    // it itself.
    if (!table || count <= 0)
        return kind == kQueryTagAt ? -1 : 0;
    // For this kind, tag is a position in the table. With the tags 10, 20 and 30, position 1 gives
    // 20 and position 3 gives -1.
    if (kind == kQueryTagAt)
        return tag >= 0 && tag < count ? table[tag].tag : -1;
    if (kind == kQueryValueByName) {
        if (!name || !node)
            return 0;
        for (int32_t i = 0; i < count; ++i) {
            // The first entry with the name ends the search, even if it has no value to give.
            if (table[i].name && std::strcmp(table[i].name, name) == 0) {
                UValue* value = table[i].value ? table[i].value(*node) : nullptr;
                if (value)
                    bind(node, table[i], value);
                return reinterpret_cast<intptr_t>(value);
            }
        }
        return 0;
    }
    // Relies on the kinds that look up an entry by tag lying between these two enumerators; a new
    // one placed outside them would get 0.
    if (kind < kQueryName || kind > kQueryFlag4000)
        return 0;
    const PParameterEntry* entry = nullptr;
    // With duplicate tags the first entry wins.
    for (int32_t i = 0; i < count && !entry; ++i)
        if (table[i].tag == tag)
            entry = &table[i];
    if (!entry)
        return 0;
    switch (kind) {
    case kQueryName:
        return reinterpret_cast<intptr_t>(entry->name);
    case kQueryTitle:
        return reinterpret_cast<intptr_t>(translatedOrName(entry->title, entry->name));
    case kQueryShortTitle:
        // Falls back from the short title to the title and then to the translated name.
        return reinterpret_cast<intptr_t>(entry->shortTitle ? entry->shortTitle->getText()
                                                            : translatedOrName(entry->title, entry->name));
    case kQueryValue: {
        // Only the value needs a node; texts and flags come from the table and can be asked for
        // with a null node.
        if (!node || !entry->value)
            return 0;
        UValue* value = entry->value(*node);
        if (value)
            bind(node, *entry, value);
        return reinterpret_cast<intptr_t>(value);
    }
    case kQueryBrackets:
        return entry->brackets;
    case kQueryFlag4000:
        return entry->flag4000;
    default:
        return 0;
    }
}

void PDeviceNode::update(CmObject* sender, int32_t hint)
{
    if (!sender || !sender->isA("UValue"))
        return;
    auto* value = static_cast<UValue*>(sender);
    // Tested before the tags, since the choice is told apart by address, and its value is a preset
    // index that must not be read as an on/off switch.
    if (presetChoice_ && sender == static_cast<CmObject*>(presetChoice_)) {
        if (hint != 1)
            return;
        PPresetBank* bank = presetChoice_->getBank();
        int32_t local = 0;
        // The choice counts presets across nested banks. findBankForIndex names the bank that
        // holds the index and sets local to the position inside it, which is what selectPreset
        // gets.
        if (PPresetBank* holder = bank ? bank->findBankForIndex(value->getValue(), local) : nullptr)
            holder->selectPreset(local, this);
        return;
    }
    // Anything above the minimum counts as on: in a range of 0 to 1, 0 is off and 1 is on.
    const bool on = value->getValue() != value->getMin();
    switch (value->getTag()) {
    case kReadEnableTag:
        setReadEnable(on);
        if (automation_)
            automation_->setReadEnabled(on);
        break;
    case kWriteEnableTag:
        // Switching writing on without an automation asks the application for one. handleMessage
        // runs before automation_ is tested again below, so an automation set during the message
        // is switched to writing at once.
        if (!automation_ && on && gApplication) {
            auto* message = new (std::nothrow) FMessage("CreateAutomation");
            if (message) {
                message->setObject("DeviceNode", this, 0);
                gApplication->handleMessage(message);
                message->release();
            }
        }
        setWriteEnable(on);
        if (automation_)
            automation_->setWriteEnabled(on);
        break;
    default:
        break;
    }
}

bool PDeviceNode::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    if (!stream || !archive.writeString(FNode::getName()))
        return false;
    // This is the version byte that read expects after the name. A node with preset index 5 stores
    // its name, 2, 1 and then 5 as an int32; one without a choice stores its name, 2 and 0.
    bool ok = stream->writeUInt8(2);
    if (presetChoice_)
        ok = ok && stream->writeUInt8(1) && stream->writeInt32(presetChoice_->getValue());
    else
        ok = ok && stream->writeUInt8(0);
    return ok && archive.getError() == kArchiveNoError;
}

bool PDeviceNode::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    if (!stream)
        return false;
    CmStr name;
    const bool named = archive.readString(name);
    setName(named ? name.text() : "");
    if (!named)
        return false;
    uint8_t version = 0;
    if (!stream->readUInt8(version))
        return false;
    // In this version the old presets object is the last thing stored, so no choice byte follows.
    // The object is needed only to move past it and is released at once.
    if (version == 1) {
        CmObject* old = archive.readObject("PAvailableNodePresets", false);
        if (!old)
            return false;
        old->release();
        return true;
    }
    if (version == 0) {
        auto* seekable = dynamic_cast<FStream*>(stream);
        uint8_t peeked = 0;
        // Version 0 is accepted only if a valid choice byte follows, so that byte is read and
        // stepped back over, which needs a seekable stream. For the bytes 0, 1 the 1 is peeked and
        // then read again as hasChoice; for 0, 7 reading fails.
        if (!seekable || !stream->readUInt8(peeked) || seekable->seek(-1, kSeekFromCurrent) < 0)
            return false;
        if (peeked > 1)
            return false;
    }
    uint8_t hasChoice = 0;
    if (!stream->readUInt8(hasChoice))
        return false;
    // 0 means no stored choice and succeeds, 1 means an index follows, and other bytes are
    // refused.
    if (hasChoice != 1)
        return hasChoice == 0;
    // A stored choice cannot be restored without a bank, so the read fails before the index is
    // taken from the stream.
    PPresetBank* bank = getPresetBank(0);
    if (!bank)
        return false;
    int32_t index = 0;
    if (!stream->readInt32(index))
        return false;
    makePresetChoice(bank, index);
    return presetChoice_ != nullptr;
}

bool PDeviceNode::saveAttributes(FAttributes& attributes)
{
    const bool node = FNode::saveAttributes(attributes);
    // Without a choice there is nothing to store, which counts as success. Both parts are
    // attempted even if the first fails, and the result is true only if both worked.
    const bool preset = !presetChoice_ || attributes.setInt("Selected Preset", presetChoice_->getValue());
    return node && preset;
}

bool PDeviceNode::loadAttributes(FAttributes& attributes)
{
    int64_t index = 0;
    // A missing attribute keeps the present choice, and a missing bank is passed over; unlike
    // read, neither makes the load fail.
    if (attributes.getInt64("Selected Preset", index))
        if (PPresetBank* bank = getPresetBank(0))
            makePresetChoice(bank, int32_t(index));
    return FNode::loadAttributes(attributes);
}

void registerDeviceNodeClasses()
{
    // Registered without a creator function, while the old presets class needs one because read
    // asks the archive for it by name.
    registerClass<PDeviceNode>(FNode::classRecord(), nullptr);
    registerClass<PAvailableNodePresets>(FShared::classRecord(), &createDefaultInstance<PAvailableNodePresets>);
}

} // namespace lumetra
