/*
 * Turns a position in a list of buses into a bus identifier and a display name, and back. The
 * registry, one shared pointer, supplies the lists; for outputs and sends the identifier is the
 * lasting choice, for inputs the index. Storing an index derives the identifier from it, while
 * storing or reading an identifier leaves the index at -1 until a name is asked for. Filling a
 * menu steps the value itself through its list with notifications off, then puts index and
 * identifier back. The two smaller classes are plain integers that ask the same registry for
 * names.
 */
#include "mixer/ui/ZOVBusValue.h"

#include <cstring>

#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "mixer/ui/MixerValueTexts.h"
#include "mixer/ui/ValueCopy.h"
#include "mixer/ui/ZOVBusRegistry.h"
#include "ui/windows/UMenu.h"

namespace lumetra {

namespace {

// Borrowed, not owned: whoever installs a registry must clear or replace it here before destroying
// it.
ZOVBusRegistry* gRegistry = nullptr;

// Words up to this have no type byte: older files stored list indices there.
constexpr uint32_t kLargestBareNumber = 0xFFFFFF;

} // namespace

ZOVBusRegistry* ZOVBusRegistry::setInstance(ZOVBusRegistry* registry)
{
    ZOVBusRegistry* old = gRegistry;
    gRegistry = registry;
    return old;
}

ZOVBusRegistry* ZOVBusRegistry::instance() { return gRegistry; }

ZOVBusValue::ZOVBusValue(int32_t kind) : kind_(kind) { flags_ = kEnabled | kTypeList; }

CmObject* ZOVBusValue::clone() const
{
    auto* copy = new ZOVBusValue(kind_);
    // The constructor has already set flags of its own, so all bits are cleared before the
    // source's are set. Identifier and index are then copied directly, because setValue would
    // derive the identifier anew from the registry and report a change.
    copy->setFlagBits(~0u, false);
    copy->setFlagBits(getFlags(), true);
    copy->setOwner(getOwner(), getTag());
    copy->channel_ = channel_;
    copy->busId_ = busId_;
    copy->index_ = index_;
    return copy;
}

// Pair kinds count two channels per entry: 8 destinations make 4 pairs, so the largest index is 3.
// An empty list gives -1, below getMin(), and so does a missing registry for the seven known
// kinds; loops from minimum to maximum then do not run.
int32_t ZOVBusValue::getMax() const
{
    ZOVBusRegistry* registry = ZOVBusRegistry::instance();
    if (!registry)
        return kind_ >= kOutputPair && kind_ <= kNumberedOutputPair ? -1 : 1;
    switch (kind_) {
    case kOutputPair: return registry->getDestinationCount() / 2 - 1;
    case kMonoInput: return registry->getActiveInputCount() - 1;
    case kStereoInput: return registry->getActiveInputCount() / 2 - 1;
    case kSend:
    case kSendByOutput: return registry->getSendCount() - 1;
    case kActiveOutputPair: return registry->getActiveOutputCount() / 2 - 1;
    case kNumberedOutputPair: return registry->getOutputCount() / 2 - 1;
    default: return 1;
    }
}

int32_t ZOVBusValue::derivedIndex() const
{
    ZOVBusRegistry* registry = ZOVBusRegistry::instance();
    switch (kind_) {
    // Destinations are listed per channel, so both halves of a pair give one index: positions 4
    // and 5 are both pair 2.
    case kOutputPair: return registry ? registry->getDestinationIndex(busId_) / 2 : -1;
    case kMonoInput:
    case kStereoInput: return index_;
    case kSend:
    case kSendByOutput: return registry ? registry->getSendIndex(busId_) : -1;
    default: return 0;
    }
}

int32_t ZOVBusValue::getValue() const { return derivedIndex(); }

void ZOVBusValue::setValue(int32_t index)
{
    // The index must be stored first, since updateBusId reads it, and the change is reported last,
    // so that listeners find both fields in step.
    index_ = index;
    updateBusId();
    changed(kHintChanged);
}

void ZOVBusValue::setBusId(int32_t id)
{
    busId_ = id;
    // -1 marks the index as unknown; getString looks it up from the new identifier when it next
    // needs it. No change is reported here.
    index_ = -1;
}

void ZOVBusValue::updateBusId()
{
    ZOVBusRegistry* registry = ZOVBusRegistry::instance();
    if (!registry)
        return;
    // An output pair is identified by its first channel, so index 3 takes the identifier of
    // destination 6. Input kinds and the last two output kinds keep the identifier they had.
    if (kind_ == kOutputPair)
        busId_ = registry->getDestinationId(2 * index_);
    else if (kind_ == kSend || kind_ == kSendByOutput)
        busId_ = registry->getSendId(index_);
}

int32_t ZOVBusValue::getBusType() const
{
    // Shifting as unsigned keeps an identifier with its top bit set from giving a negative type.
    // 0x02000005 gives type 2, and a bare 5 gives 0, which is read as 1.
    const int32_t type = int32_t(uint32_t(busId_) >> 24);
    return type == 0 ? 1 : type;
}

int32_t ZOVBusValue::getChannelIndex() const
{
    const int32_t value = getValue();
    return kind_ == kOutputPair ? 2 * value : value;
}

void ZOVBusValue::getString(CmStr& text) const
{
    // The index is a cache, filled in here even though the method is const; the input and send
    // names below are looked up by it.
    if (index_ < 0)
        index_ = getValue();
    // "No Bus" is put in first and replaced at the end if a name was found, so an early return or
    // a failed lookup still leaves a text to show.
    text = mixerTexts::noBus.getText();
    ZOVBusRegistry* registry = ZOVBusRegistry::instance();
    if (!registry)
        return;
    CmStr name;
    bool named = false;
    switch (kind_) {
    case kOutputPair:
        named = registry->getDestinationName(registry->getDestinationIndex(busId_), name, true);
        break;
    case kMonoInput:
        named = registry->getInputName(index_, name);
        break;
    case kStereoInput: {
        CmStr second;
        named = registry->getInputName(2 * index_, name);
        // Pair 1 joins the names of inputs 2 and 3 with a plus sign. If the second has no name,
        // the first stands alone.
        if (named && registry->getInputName(2 * index_ + 1, second)) {
            name += "+";
            name += second.text();
        }
        break;
    }
    case kSend:
        named = registry->getSendName(index_, name);
        break;
    case kSendByOutput:
        // Type 1 buses are named from the destination list by identifier, the other types from the
        // send list by index.
        if (getBusType() == 1)
            named = registry->getDestinationName(registry->getDestinationIndex(busId_), name, true);
        else
            named = registry->getSendName(index_, name);
        break;
    case kActiveOutputPair:
        named = registry->getDestinationName(2 * index_, name, false);
        break;
    case kNumberedOutputPair:
        named = registry->getOutputPairName(2 * index_, name, true);
        break;
    default:
        break;
    }
    if (named)
        text = name;
}

bool ZOVBusValue::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    if (!stream)
        return false;
    // The field written here must match what read expects for the same kind. An unknown kind
    // writes nothing and still succeeds, as read does.
    switch (kind_) {
    case kMonoInput:
    case kStereoInput: return stream->writeInt32(index_) && archive.getError() == kArchiveNoError;
    case kOutputPair:
    case kSend:
    case kSendByOutput:
    case kActiveOutputPair:
    case kNumberedOutputPair: return stream->writeInt32(busId_) && archive.getError() == kArchiveNoError;
    default: return true;
    }
}

bool ZOVBusValue::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    if (!stream)
        return false;
    if (kind_ < kOutputPair || kind_ > kNumberedOutputPair) {
        changed(kHintChanged);
        return true;
    }
    int32_t word = 0;
    if (!stream->readInt32(word))
        return false;
    // Inputs have no identifier, so the word is the index itself. For the other kinds its size
    // tells an old list index from an identifier; the unsigned comparison makes a word with its
    // top bit set an identifier.
    if (kind_ == kMonoInput || kind_ == kStereoInput) {
        // A negative index names no input.
        index_ = word < 0 ? -1 : word;
    } else if (uint32_t(word) <= kLargestBareNumber) {
        index_ = word;
        if (kind_ == kOutputPair) {
            // Old index 3 becomes identifier 6, the first channel of that pair, with a zero type
            // byte that getBusType reads as 1.
            busId_ = 2 * word;
        } else {
            // The bare number stands in case there is no registry; otherwise updateBusId replaces
            // it for sends with the identifier at that index.
            busId_ = word;
            updateBusId();
        }
    } else {
        busId_ = word;
        index_ = -1;
    }
    changed(kHintChanged);
    return true;
}

void ZOVBusValue::setBusWidth(int32_t kind, int32_t channel)
{
    // Keeps the choice on the same inputs: stereo pair 3 becomes mono input 6, and mono input 7
    // becomes stereo pair 3. The new kind is stored afterwards, because the tests need the old
    // one.
    if (kind_ == kStereoInput && kind == kMonoInput)
        index_ *= 2;
    else if (kind_ == kMonoInput && kind == kStereoInput)
        index_ /= 2;
    kind_ = kind;
    channel_ = channel;
}

void ZOVBusValue::fillMenu(UMenu& menu)
{
    ZOVBusRegistry* registry = ZOVBusRegistry::instance();
    const bool wasNotifying = !(flags_ & kMuted);
    // The loop calls setValue for each entry, which would otherwise report every step as a change.
    // The earlier notifying state is kept, so a value that was already muted stays muted.
    setNotifying(false);
    const int32_t start = getValue();
    const int32_t savedIndex = index_;
    const int32_t savedId = busId_;
    bool first = true;
    int32_t previousType = 0;
    const int32_t max = getMax();
    CmStr text;
    for (int32_t i = getMin(); i <= max; ++i) {
        setValue(i);
        getString(text);
        const int32_t type = getBusType();
        if (type == 4 && std::strncmp(text.text(), "Ext", 3) == 0)
            continue;
        if (registry && kind_ == kOutputPair && !registry->isDestinationAllowed(channel_, 2 * i))
            continue;
        if (registry && (kind_ == kSend || kind_ == kSendByOutput) && !registry->isSendAllowed(channel_, i))
            continue;
        // Of the type 1 and 2 buses, those with odd identifiers are left out, so a pair numbered 4
        // and 5 appears once, under 4.
        if (kind_ == kSendByOutput && (type == 1 || type == 2) && (busId_ & 1))
            continue;
        // Skipped entries do not reach this point, so a separator comes only between two visible
        // items of different type, and none comes first.
        if (!first && type != previousType)
            menu.addSeparator();
        first = false;
        previousType = type;
        UMenuItem* item = menu.addItem(text.text(), i);
        if (item && i == start)
            item->setChecked(true);
    }
    // The fields are restored directly, before notifications return, so the caller's choice is
    // untouched and nobody hears of the walk.
    index_ = savedIndex;
    busId_ = savedId;
    setNotifying(wasNotifying);
}

CmObject* ZOVMasterBusValue::clone() const { return copyIntValue(*this, new ZOVMasterBusValue); }

// Value 2 shows the pair that starts at channel 4. Without a registry or a name the caller's text
// stays as it was.
void ZOVMasterBusValue::getString(CmStr& text) const
{
    ZOVBusRegistry* registry = ZOVBusRegistry::instance();
    CmStr name;
    if (registry && registry->getOutputPairName(2 * value_, name, true))
        text = name;
}

CmObject* ZOVFxOutputBusValue::clone() const { return copyIntValue(*this, new ZOVFxOutputBusValue); }

int32_t ZOVFxOutputBusValue::getMax() const
{
    ZOVBusRegistry* registry = ZOVBusRegistry::instance();
    return registry ? registry->getActiveOutputCount() / 2 - 1 : 0;
}

void ZOVFxOutputBusValue::getString(CmStr& text) const
{
    // 0 is taken by the master, so destination names start with value 1, which reads destination
    // 2.
    if (value_ == 0) {
        text = mixerTexts::master.getText();
        return;
    }
    ZOVBusRegistry* registry = ZOVBusRegistry::instance();
    CmStr name;
    if (registry && registry->getDestinationName(2 * value_, name, true))
        text = name;
}

void registerBusValueClasses()
{
    registerClass<ZOVBusValue>(UValue::classRecord(), &createDefaultInstance<ZOVBusValue>);
    registerClass<ZOVMasterBusValue>(UIntValue::classRecord(), &createDefaultInstance<ZOVMasterBusValue>);
    registerClass<ZOVFxOutputBusValue>(UIntValue::classRecord(), &createDefaultInstance<ZOVFxOutputBusValue>);
}

} // namespace lumetra
