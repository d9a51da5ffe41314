// The channel's body in the project's object archive. Integers are 32-bit in the stream's
// byte order; values are written as their own archive forms. Stored counts are trusted no
// further than the bytes that follow them.

#include "devices/core/PStudio.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/settings/FDefaults.h"
#include "foundation/text/UTranslatedString.h"
#include "zovhost/mixer/ZOVChannel.h"
#include "zovhost/mixer/ZOVDeckInterface.h"
#include "zovhost/mixer/ZOVMixerDevice.h"
#include "zovhost/plugins/AFxManager.h"

#include <cstdio>

namespace lumetra {

namespace {

using settings_support::bytesLeft;
using settings_support::boundedCount;

constexpr int32_t kStoredSends = 4;
constexpr int32_t kStoredBands = 4;
// A send is four int32; an insert a slot index and a state of at least 18 bytes (an empty
// reference, three int16 and a bank size).
constexpr int32_t kSendBytes = 16;
constexpr int32_t kBandBytes = 28;
constexpr int32_t kInsertBytes = 22;

// State bits of the archive.
constexpr int32_t kStoredMute = 0x01;
constexpr int32_t kStoredSoloDefeat = 0x08;
constexpr int32_t kStoredFolderMute = 0x10;

UTranslatedString tTooManyInserts{"There are more Inserts than available slots in Channel \"%s\"!"};
UTranslatedString tNotLoaded{"\tThe plug-in \"%s\" could not be loaded!"};

std::string formatted(UTranslatedString& format, const char* text)
{
    char buffer[1024];
    std::snprintf(buffer, sizeof buffer, format.getText(), text ? text : "");
    return buffer;
}

bool readInt(FByteStream& stream, UValue& value)
{
    int32_t v = 0;
    if (!stream.readInt32(v))
        return false;
    value.setValue(v);
    return true;
}

bool readFloat(FByteStream& stream, UFloatValue& value)
{
    float v = 0.0f;
    if (!stream.readFloat(v))
        return false;
    value.setFloatValue(v);
    return true;
}

} // namespace

std::vector<std::string>& ZOVChannel::loadMessages()
{
    static std::vector<std::string> messages;
    return messages;
}

void ZOVChannel::captureInserts()
{
    for (ZOVFxState& state : inserts_)
        state.capture();
}

bool ZOVChannel::write(FArchive& archive)
{
    FByteStream* out = archive.getStream();
    if (!out || !getNameValue().write(archive))
        return false;
    FByteStream& stream = *out;
    const CmStr& groupName = getGroup() ? getGroupName() : storedGroupName_;
    int32_t bits = 0;
    // The user's mute: while a solo holds implied mutes it is the saved one; otherwise the
    // mute switch itself (the saved bit is stale then, and clear on a channel just read).
    PStudio* studio = PStudio::getStudio();
    const bool soloing = studio && studio->isSoloActive();
    if (soloing ? isMuteSaved() != 0 : mute_.getValue() != 0)
        bits |= kStoredMute;
    if (soloDefeat_.getValue() != 0)
        bits |= kStoredSoloDefeat;
    if (getFolderMute())
        bits |= kStoredFolderMute;
    bool ok = stream.writeInt32(kFormatMarker) && archive.writeString(groupName) && volume_.write(archive) &&
              pan_.write(archive) && panFrontRear_.write(archive) && solo_.write(archive) && stream.writeInt32(bits) &&
              stream.writeInt32(kStoredSends) && sendsBypass_.write(archive);
    for (Send& s : sends_)
        ok = ok && s.on.write(archive) && s.level.write(archive) && s.pre.write(archive) && s.bus.write(archive);
    ok = ok && stream.writeInt32(kStoredBands) && eqBypass_.write(archive);
    for (Band& band : bands_)
        ok = ok && band.on.write(archive) && band.type.write(archive) && band.gain.write(archive) &&
             band.frequency.write(archive) && band.q.write(archive) && band.lowerBound.write(archive) &&
             band.upperBound.write(archive);
    if (!ok)
        return false;
    // The input bus goes as a mono bus, whatever the channel's width.
    inputBus_.setBusWidth(ZOVBusValue::kMonoInput, getNumber());
    ok = inputBus_.write(archive);
    if (isStereo())
        inputBus_.setBusWidth(ZOVBusValue::kStereoInput, getNumber());
    const int32_t monitor = kind_ == kDisk && monitor_.getValue() != 0 ? 1 : 0;
    return ok && outputBus_.write(archive) && writeInserts(archive) && stream.writeInt32(0) &&
           insertsBypass_.write(archive) && stream.writeInt16(insertOnMask_) && stream.writeInt32(monitor) &&
           stream.writeInt32(0) && stream.writeInt32(0) && archive.getError() == kArchiveNoError;
}

bool ZOVChannel::writeSettings(FArchive& archive) { return write(archive); }

bool ZOVChannel::readSettings(FArchive& archive)
{
    // Only the values: a track's channel is read before the audio device gives it its
    // number, and its activation after the numbering pushes it to the engine and puts its
    // plug-ins into their slots. Pushed now, it would act on a number another channel holds.
    resetChannel();
    const bool ok = read(archive);
    if (ZOVMixerDevice* mixer = owningMixer())
        for (const std::string& text : loadMessages())
            mixer->addMessage(text.c_str());
    loadMessages().clear();
    return ok;
}

void ZOVChannel::resetSettings() { resetChannel(); }

bool ZOVChannel::writeInserts(FArchive& archive)
{
    FByteStream& stream = *archive.getStream();
    // A channel the audio device has not numbered yet holds the number of another one:
    // its slots are the states it holds, not what the plug-in manager keeps at that number.
    ZOVDeckInterface* deck = ZOVDeckInterface::get();
    if (deck && deck->getChannelForIndex(getNumber()) != this)
        return writeHeldInserts(archive);
    AFxManager* manager = AFxManager::get();
    int32_t count = 0;
    // A slot whose plug-in is not installed holds the state it was read with: it is written
    // back as it came.
    const auto heldOnly = [&](int32_t slot) {
        return !(manager && manager->getInsertEffect(getNumber(), slot)) &&
               inserts_[size_t(slot)].getReference().length() > 0;
    };
    for (int32_t slot = 0; slot < kInsertSlots; ++slot)
        if ((manager && manager->getInsertEffect(getNumber(), slot)) || heldOnly(slot))
            ++count;
    auto* seekable = dynamic_cast<FStream*>(archive.getStream());
    const int64_t countAt = seekable ? seekable->tell() : -1;
    if (!stream.writeInt32(count))
        return false;
    for (int32_t slot = 0; slot < kInsertSlots && count > 0; ++slot) {
        ZOVFxState& state = inserts_[size_t(slot)];
        if (heldOnly(slot)) {
            if (!stream.writeInt32(slot) || !state.write(archive))
                return false;
            continue;
        }
        if (!manager || !manager->getInsertEffect(getNumber(), slot))
            continue;
        if (!state.capture()) {
            // No half-written insert list: the channel is stored without inserts.
            if (!seekable || countAt < 0)
                return false;
            seekable->seek(countAt, kSeekFromStart);
            return stream.writeInt32(0);
        }
        if (!stream.writeInt32(slot) || !state.write(archive))
            return false;
    }
    return true;
}

bool ZOVChannel::writeHeldInserts(FArchive& archive)
{
    FByteStream& stream = *archive.getStream();
    int32_t count = 0;
    for (const ZOVFxState& state : inserts_)
        if (state.getReference().length() > 0)
            ++count;
    if (!stream.writeInt32(count))
        return false;
    for (int32_t slot = 0; slot < kInsertSlots; ++slot)
        if (inserts_[size_t(slot)].getReference().length() > 0 &&
            (!stream.writeInt32(slot) || !inserts_[size_t(slot)].write(archive)))
            return false;
    return true;
}

bool ZOVChannel::read(FArchive& archive)
{
    FByteStream* in = archive.getStream();
    if (!in || !getNameValue().read(archive))
        return false;
    FByteStream& stream = *in;
    int32_t marker = 0;
    if (!stream.readInt32(marker))
        return false;
    if ((uint32_t(marker) >> 16) == 0x5432) {
        CmStr group;
        if (!archive.readString(group) || !volume_.read(archive))
            return false;
        storedGroupName_ = group;
    } else {
        // Older channels start with the volume.
        volume_.setValue(marker);
        marker = kFormatBase;
    }
    int32_t bits = 0;
    int32_t sends = 0;
    if (!readInt(stream, pan_) || !readInt(stream, panFrontRear_) || !readInt(stream, solo_) ||
        !stream.readInt32(bits))
        return false;
    mute_.setValue(bits & kStoredMute ? 1 : 0);
    soloDefeat_.setValue(bits & kStoredSoloDefeat ? 1 : 0);
    SoloMuteSwitch::setSolo(0);
    SoloMuteSwitch::setMute(bits & kStoredFolderMute ? 1 : 0);
    saveFolderMute();
    SoloMuteSwitch::setMute(0);
    saveMute();
    SoloMuteSwitch::setSoloDefeat(bits & kStoredSoloDefeat ? 1 : 0);

    if (!stream.readInt32(sends) || !readInt(stream, sendsBypass_))
        return false;
    sends = boundedCount(archive, sends, kSendBytes);
    sendOnMask_ = 0;
    for (int32_t s = 0; s < sends; ++s) {
        if (s >= kSends) {
            int32_t dropped[4];
            if (!stream.readInt32Array(dropped, 4))
                return false;
            continue;
        }
        Send& one = sends_[size_t(s)];
        if (!readInt(stream, one.on) || !readInt(stream, one.level) || !readInt(stream, one.pre) ||
            !one.bus.read(archive))
            return false;
        if (one.on.getValue() != 0)
            sendOnMask_ = int16_t(sendOnMask_ | (1 << s));
    }

    int32_t bands = 0;
    if (!stream.readInt32(bands) || !readInt(stream, eqBypass_))
        return false;
    bands = boundedCount(archive, bands, kBandBytes);
    for (int32_t b = 0; b < bands; ++b) {
        if (b >= kBands) {
            // Bands this channel cannot hold are passed over, so the fields after them
            // are read where they are.
            int32_t dropped[7];
            if (!stream.readInt32Array(dropped, 7))
                return false;
            continue;
        }
        Band& band = bands_[size_t(b)];
        float frequency = 0.0f;
        if (!readInt(stream, band.on) || !readInt(stream, band.type) || !readInt(stream, band.gain) ||
            !stream.readFloat(frequency) || !readInt(stream, band.q))
            return false;
        if (band.type.getValue() == 0)
            band.type.setValue(kPeak);
        band.q.setType(band.type.getValue());
        band.lowerBound.setFloatValue(20.0f);
        band.upperBound.setFloatValue(20000.0f);
        if (!readFloat(stream, band.lowerBound) || !readFloat(stream, band.upperBound))
            return false;
        band.frequency.setFloatValue(frequency);
    }

    inputBus_.setBusWidth(ZOVBusValue::kMonoInput, getNumber());
    if (!inputBus_.read(archive))
        return false;
    inputBus_.setBusWidth(isStereo() ? ZOVBusValue::kStereoInput : ZOVBusValue::kMonoInput, getNumber());
    if (!outputBus_.read(archive) || !readInserts(archive))
        return false;

    if (marker > kFormatBase) {
        int32_t reserved = 0;
        if (!stream.readInt32(reserved) || reserved < 0 || reserved > bytesLeft(archive))
            return false;
        reserved_.assign(size_t(reserved), 0);
        int16_t mask = 0;
        int32_t monitor = 0;
        int32_t kept[2];
        if ((reserved > 0 && !stream.readBytes(reserved_.data(), reserved)) || !readInt(stream, insertsBypass_) ||
            !stream.readInt16(mask) || !stream.readInt32(monitor) || !stream.readInt32Array(kept, 2))
            return false;
        insertOnMask_ = mask;
        insertActive_.setValue(mask != 0 ? 1 : 0);
        if (kind_ == kDisk && (monitor & 1))
            monitor_.setValue(1);
    }
    return archive.getError() == kArchiveNoError;
}

bool ZOVChannel::readInserts(FArchive& archive)
{
    FByteStream& stream = *archive.getStream();
    int32_t count = 0;
    if (!stream.readInt32(count))
        return false;
    count = boundedCount(archive, count, kInsertBytes);
    for (int32_t slot = 0; slot < kInsertSlots; ++slot) {
        inserts_[size_t(slot)].reset();
        inserts_[size_t(slot)].bind(getNumber(), int16_t(slot));
    }
    insertOnMask_ = 0;
    bool reported = false;
    for (int32_t i = 0; i < count; ++i) {
        int32_t slot = 0;
        if (!stream.readInt32(slot))
            return false;
        if (slot >= 0 && slot < kInsertSlots) {
            ZOVFxState& state = inserts_[size_t(slot)];
            if (!state.read(archive))
                return false;
            if (state.activeValue_.getValue() != 0)
                insertOnMask_ = int16_t(insertOnMask_ | (1 << slot));
            continue;
        }
        if (!reported) {
            loadMessages().push_back(formatted(tTooManyInserts, getName().text()));
            reported = true;
        }
        ZOVFxState dropped;
        if (!dropped.read(archive))
            return false;
        std::string name;
        if (AFxManager* manager = AFxManager::get())
            manager->findPlugInByReference(dropped.getReference().text(), &name, -1);
        if (name.empty())
            name = dropped.getReference().text();
        loadMessages().push_back(formatted(tNotLoaded, name.c_str()));
    }
    return true;
}

} // namespace lumetra
