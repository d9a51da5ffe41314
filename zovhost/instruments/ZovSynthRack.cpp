#include "zovhost/instruments/ZovSynthRack.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/settings/FDefaults.h"
#include "foundation/text/UTranslatedString.h"
#include "zovhost/mixer/ZOVMixerDevice.h"
#include "zovhost/plugins/AFxManager.h"
#include "zovhost/plugins/ANEffect.h"

#include <cstdio>
#include <algorithm>
#include <string>

namespace lumetra {

namespace {

UTranslatedString tTooManyInstruments{"There are more Instruments than available slots!"};
UTranslatedString tNotLoaded{"\tThe plug-in \"%s\" could not be loaded!"};

constexpr int32_t kRackKind = 4;

bool skipBytes(FByteStream& stream, uint32_t size)
{
    uint8_t piece[4096];
    for (uint32_t done = 0; done < size;) {
        const uint32_t want = std::min<uint32_t>(size - done, sizeof piece);
        if (!stream.readBytes(piece, want))
            return false;
        done += want;
    }
    return true;
}

// Passes over one stored channel block: its count, then per channel its output index and
// its bytes.
bool skipChannels(FArchive& archive)
{
    FByteStream& stream = *archive.getStream();
    int32_t count = 0;
    if (!stream.readInt32(count) || count < 0 || count > ZovSynthRack::kMaxChannels)
        return false;
    for (int32_t i = 0; i < count; ++i) {
        int32_t index = 0;
        uint32_t size = 0;
        if (!stream.readInt32(index) || index < 0 || index >= ZovSynthRack::kMaxChannels || !stream.readUInt32(size) ||
            int64_t(size) > settings_support::bytesLeft(archive))
            return false;
        if (!skipBytes(stream, size))
            return false;
    }
    return true;
}

} // namespace

bool ZovSynthRack::write(ZOVMixerDevice& mixer, FArchive& archive)
{
    FByteStream* out = archive.getStream();
    AFxManager* manager = AFxManager::get();
    if (!out)
        return false;
    FByteStream& stream = *out;
    int32_t count = 0;
    for (int32_t slot = 0; slot < ZOVMixerDevice::kInstrumentSlots; ++slot)
        if (manager && manager->getInstrument(slot))
            ++count;
    if (!stream.writeInt32(kMarker) || !stream.writeUInt32(kTag) || !stream.writeInt32(kVersion) ||
        !stream.writeInt32(count))
        return false;
    for (int32_t slot = 0; slot < ZOVMixerDevice::kInstrumentSlots && count > 0; ++slot) {
        ANEffect* effect = manager->getInstrument(slot);
        if (!effect)
            continue;
        // No instrument operator keeps mixer channels yet: every entry has an empty block.
        if (!mixer.writeEffectRecord(stream, slot, effect) || !stream.writeCString(effect->getPluginName()) ||
            !stream.writeInt32(0))
            return false;
    }
    return true;
}

bool ZovSynthRack::read(ZOVMixerDevice& mixer, FArchive& archive)
{
    FByteStream* in = archive.getStream();
    if (!in)
        return false;
    FByteStream& stream = *in;
    int32_t first = 0;
    int32_t version = 0;
    int32_t count = 0;
    if (!stream.readInt32(first))
        return false;
    if (first < 0) {
        uint32_t tag = 0;
        if (!stream.readUInt32(tag) || tag != kTag || !stream.readInt32(version) || !stream.readInt32(count))
            return false;
    } else {
        count = first;
    }
    for (int32_t slot = 0; slot < ZOVMixerDevice::kInstrumentSlots; ++slot)
        mixer.installEffect(kRackKind, 0, slot, -1);
    // An entry is at least its record (26 bytes) and an empty channel block.
    count = settings_support::boundedCount(archive, count, 30);
    bool reported = false;
    for (int32_t i = 0; i < count; ++i) {
        int32_t slot = 0;
        std::string reference;
        if (!mixer.readEffectRecord(stream, kRackKind, ZOVMixerDevice::kInstrumentSlots, slot, reference))
            return false;
        if (slot >= ZOVMixerDevice::kInstrumentSlots) {
            if (!reported)
                mixer.addMessage(tTooManyInstruments.getText());
            reported = true;
            std::string name;
            if (AFxManager* manager = AFxManager::get())
                manager->findPlugInByReference(reference, &name, -1);
            char text[1024];
            std::snprintf(text, sizeof text, tNotLoaded.getText(), name.c_str());
            mixer.addMessage(text);
        }
        if (version > 0) {
            // The display name names the instrument's ports, which the rack does not make yet.
            int32_t length = 0;
            if (!stream.readInt32(length) || length < 0 || length > settings_support::bytesLeft(archive) ||
                !skipBytes(stream, uint32_t(length)))
                return false;
        }
        if (!skipChannels(archive))
            return false;
    }
    return true;
}

} // namespace lumetra
