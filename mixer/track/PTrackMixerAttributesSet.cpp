/*
 * Keeps attribute lists keyed by device node and carries them through a stream. read fills the set
 * with paths as keys and marks it pending; resolvePendingKeys later swaps the paths for nodes, and
 * getAttributes, getEntryCount and write run it first, so they work on node keys. Keys and lists
 * stand in the array as plain integers, so the code must release the one and delete the other
 * wherever an entry goes.
 */
#include "mixer/track/PTrackMixerAttributesSet.h"

#include <algorithm>

#include "devices/core/PDeviceNode.h"
#include "devices/core/PStudio.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FClass.h"
#include "framework/presets/UPresetListValue.h"
#include "mixer/track/PTrackMixerDevice.h"
#include "persistence/attributes/FAttributeList.h"
#include "persistence/tree/FNode.h"

namespace lumetra {

namespace {

// A path is read in slices, so a damaged byte count costs no more memory than the
// stream holds.
constexpr int64_t kSlice = 4096;

// Copies count bytes in slices: 10000 arrive as 4096, 4096 and 1808. A count of 0 gives an empty
// path and true; the caller refuses negative counts. The rewind puts the path at its start for the
// next reader.
bool readPathBytes(FByteStream& stream, FNodeID& id, int32_t count)
{
    uint8_t slice[kSlice];
    int64_t left = count;
    while (left > 0) {
        const int64_t want = std::min(left, kSlice);
        if (!stream.readBytes(slice, want))
            return false;
        if (id.write(slice, want) != want)
            return false;
        left -= want;
    }
    id.rewind();
    return true;
}

class SetPresetHandler final : public UPresetHandler {
public:
    FShared* createPreset(CmObject* target) override
    {
        auto* set = dynamic_cast<PTrackMixerAttributesSet*>(target);
        return set && set->getDevice() ? set->getDevice()->createSnapshot(set) : nullptr;
    }
    void applyPreset(CmObject* target, FShared* object) override
    {
        auto* set = dynamic_cast<PTrackMixerAttributesSet*>(target);
        if (set && set->getDevice())
            set->getDevice()->restoreSnapshot(set, object);
    }
};

SetPresetHandler gHandler;

} // namespace

PTrackMixerAttributesSet::PTrackMixerAttributesSet() = default;

PTrackMixerAttributesSet::PTrackMixerAttributesSet(PTrackMixerDevice* device) : device_(device)
{
    if (device && device->getPresetList()) {
        presetValue_ = new UPresetListValue(this, device->getPresetList(), &gHandler);
        presetValue_->setTag(0);
    }
}

PTrackMixerAttributesSet::~PTrackMixerAttributesSet()
{
    removeAllEntries();
    if (presetValue_)
        presetValue_->release();
}

void PTrackMixerAttributesSet::removeAllEntries()
{
    for (int32_t i = 0; i < entries_.getCount(); ++i) {
        CmPair& pair = entries_.at(i);
        delete reinterpret_cast<FAttributeList*>(pair.second);
        reinterpret_cast<CmObject*>(pair.first)->release();
    }
    entries_.removeAll();
    pending_ = false;
}

// Without a studio every stored path counts as unknown, so its entry is dropped.
void PTrackMixerAttributesSet::resolvePendingKeys()
{
    if (!pending_)
        return;
    pending_ = false;
    PStudio* studio = PStudio::getStudio();
    for (int32_t i = 0; i < entries_.getCount();) {
        CmPair& pair = entries_.at(i);
        auto* key = reinterpret_cast<CmObject*>(pair.first);
        auto* id = dynamic_cast<FNodeID*>(key);
        if (!id) {
            ++i;
            continue;
        }
        id->rewind();
        PDeviceNode* node = studio ? studio->findNodeByPath(*id) : nullptr;
        if (node) {
            node->retain();
            // Stored through CmObject*, the type removeAllEntries casts back to and getAttributes
            // compares with; the address of another base could differ.
            pair.first = reinterpret_cast<uintptr_t>(static_cast<CmObject*>(node));
            id->release();
            ++i;
            continue;
        }
        delete reinterpret_cast<FAttributeList*>(pair.second);
        id->release();
        // i stays put after a removal: with entries A, B, C and B unknown, C moves to index 1 and
        // is looked at next. pair refers into the array and is not used past this point.
        entries_.removeAt(i);
    }
}

int32_t PTrackMixerAttributesSet::getEntryCount()
{
    resolvePendingKeys();
    return entries_.getCount();
}

// The list belongs to the set and goes with its entry, so a caller must not keep it across read.
// Keys are resolved before the search, or a node with a stored path would miss its list and, with
// create, get a second one. If two stored paths name one node, the list read first is found.
FAttributeList* PTrackMixerAttributesSet::getAttributes(PDeviceNode* node, bool create)
{
    if (!node)
        return nullptr;
    resolvePendingKeys();
    const auto key = reinterpret_cast<uintptr_t>(static_cast<CmObject*>(node));
    for (int32_t i = 0; i < entries_.getCount(); ++i)
        if (entries_.at(i).first == key)
            return reinterpret_cast<FAttributeList*>(entries_.at(i).second);
    if (!create)
        return nullptr;
    auto* list = new FAttributeList;
    node->retain();
    entries_.add(CmPair{key, reinterpret_cast<uintptr_t>(list)});
    return list;
}

// A node without a list, or one that cannot give its path, writes nothing and counts as success. A
// path of 12 bytes gives the tag, the number 12, the 12 bytes and then the list.
bool PTrackMixerAttributesSet::writeEntry(FArchive& archive, PDeviceNode* node)
{
    FAttributeList* list = node ? getAttributes(node, false) : nullptr;
    if (!list)
        return true;
    auto* id = new FNodeID;
    const bool known = node->writePath(*id);
    bool ok = true;
    if (known && id->getSize() <= INT32_MAX) {
        FByteStream& stream = *archive.getStream();
        ok = stream.writeInt32(kRecordTag) && stream.writeInt32(int32_t(id->getSize())) &&
             stream.writeBytes(id->getBuffer(), id->getSize()) && list->writeToStream(archive);
    }
    id->release();
    return ok;
}

// Walks the device and its present channels rather than the entries, so the list of a node no
// longer among them is not written. Without a device the stream holds just the version and the end
// tag.
bool PTrackMixerAttributesSet::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    if (!stream || !stream->writeInt32(kVersion))
        return false;
    resolvePendingKeys();
    if (device_) {
        if (!writeEntry(archive, device_))
            return false;
        for (int32_t i = 0; i < device_->getChannelCount(); ++i)
            if (!writeEntry(archive, device_->getChannel(i)))
                return false;
    }
    return stream->writeInt32(kEndTag);
}

bool PTrackMixerAttributesSet::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    int32_t version = 0;
    if (!stream || !stream->readInt32(version))
        return false;
    // Kept to be put back on the way out, since a swapped version changes the order for the
    // records: 1 stored as 00 00 00 01 reads as 0x01000000 in the other order.
    const int16_t order = stream->byteOrder;
    if (version == kSwappedVersion) {
        // Written big-endian, read through a little-endian stream.
        version = kVersion;
        stream->byteOrder = 1;
    }
    if (version < 1) {
        stream->byteOrder = order;
        return archive.getError() == kArchiveNoError;
    }
    resolvePendingKeys();
    removeAllEntries();
    bool ok = true;
    int32_t tag = 0;
    bool more = false;
    while (ok && (more = stream->readInt32(tag)) && tag == kRecordTag) {
        int32_t count = 0;
        auto* id = new FNodeID;
        if (!stream->readInt32(count) || count < 0 || !readPathBytes(*stream, *id, count)) {
            id->release();
            ok = false;
            break;
        }
        auto* list = new FAttributeList;
        if (!list->readFromStream(archive)) {
            delete list;
            id->release();
            ok = false;
            break;
        }
        // The path itself becomes the key, so reading needs no device tree. Records read before a
        // failure stay in the set.
        entries_.add(CmPair{reinterpret_cast<uintptr_t>(static_cast<CmObject*>(id)), reinterpret_cast<uintptr_t>(list)});
        pending_ = true;
    }
    // The first word that is not a record ends the set; a stream that ends first fails.
    if (ok && !more)
        ok = false;
    stream->byteOrder = order;
    return ok && archive.getError() == kArchiveNoError;
}

void registerTrackMixerAttributesSetClasses()
{
    registerClass<PTrackMixerAttributesSet>(FShared::classRecord(), &createDefaultInstance<PTrackMixerAttributesSet>);
}

} // namespace lumetra
