/*
 * Carries the settings kept from an old song over to the tracks it was imported into, once the
 * project's root is activated. Activation is the entry point. With device data present, it walks
 * the tagged blocks in stream order, feeds the mixer blocks to an optional mixer object, and then
 * matches stored output names to studio ports. Output fallback and drum maps follow, and the hook
 * finally removes itself from the root. The steps share the retained track table, whose kind and
 * channel fields decide which step a track takes part in. Block order matters because the stream
 * position is the only link between one block and the next.
 */
#include "project/oldimport/PSongActivationHook.h"

#include <strings.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <cstdio>

#include "devices/core/PDevice.h"
#include "devices/core/PPort.h"
#include "devices/core/PortReference.h"
#include "devices/core/PStudio.h"
#include "midi/setup/PDrumMap.h"
#include "midi/tracks/MMidiTrack.h"
#include "midi/tracks/MMidiTrackEvent.h"
#include "midi/tracks/PDrumMapTrackDevice.h"
#include "midi/tracks/PMidiChannel.h"
#include "model/MRoot.h"
#include "model/MTrackEvent.h"
#include "persistence/archives/FLegacyArchive.h"
#include "persistence/attributes/FAttributeList.h"
#include "persistence/streams/FMemoryStream.h"
#include "project/document/PArrangeSetup.h"
#include "project/document/PArrangement.h"
#include "project/oldimport/PLumetraFileFilter.h"

namespace lumetra {

namespace {

constexpr uint32_t kOutputId = eventAttributeId("outp");
constexpr uint32_t kDrumMapId = eventAttributeId("drmp");
constexpr size_t kModelNameCut = 23;
constexpr size_t kLongModelName = 20;
constexpr int32_t kInstrumentSlots = 32;

// A null second text compares as unequal, so a port without a port name simply doesn't match.
bool sameText(const std::string& a, const char* b) { return b && strcasecmp(a.c_str(), b) == 0; }

} // namespace

// Delegates first, so the track references are taken in one place, then adds the data that makes
// activation run the setup and the drum maps.
PSongActivationHook::PSongActivationHook(std::vector<uint8_t> data,
                                         const std::vector<PLumetraSongFilter::TrackEntry>& table)
    : PSongActivationHook(table)
{
    data_ = std::move(data);
    hasTable_ = true;
}

// The default output is noted at construction because the studio's default may be a different one
// by the time of activation.
PSongActivationHook::PSongActivationHook(const std::vector<PLumetraSongFilter::TrackEntry>& table)
    : madeOn_(MMidiTrackEvent::defaultOutputConnection())
{
    for (const PLumetraSongFilter::TrackEntry& entry : table)
        if (entry.track) {
            // Entries without a track are dropped here, so later loops and the destructor use
            // entry.track without a null check. Each retain is paired with one release in the
            // destructor, which is why copying the hook is deleted.
            entry.track->retain();
            table_.push_back(entry);
        }
}

PSongActivationHook::~PSongActivationHook()
{
    for (const PLumetraSongFilter::TrackEntry& entry : table_)
        entry.track->release();
}

namespace {
// Null until a function is installed. Ports then count as slot -1, and a stored name with "(V" is
// compared with uncut model names.
PSongActivationHook::InstrumentSlot gInstrumentSlot = nullptr;
} // namespace

void PSongActivationHook::setInstrumentSlot(InstrumentSlot slotOf) { gInstrumentSlot = slotOf; }

PPort* PSongActivationHook::findOutput(const std::string& stored, const std::vector<PPort*>& ports)
{
    return findOutput(stored, ports, gInstrumentSlot);
}

PPort* PSongActivationHook::findOutput(const std::string& stored, const std::vector<PPort*>& ports,
                                       InstrumentSlot slotOf)
{
    const size_t at = stored.find("(V");
    // A "(V" at position 0 doesn't count: the cut below takes at - 1 characters, which would wrap
    // around for 0.
    const bool bySlot = at != std::string::npos && at > 0;
    for (PPort* port : ports) {
        if (!port)
            continue;
        std::string model = port->getName().text() ? port->getName().text() : "";
        const int32_t slot = bySlot && slotOf ? slotOf(port) : -1;
        if (slot >= 0 && slot < kInstrumentSlots) {
            // With "Bass (V3)" stored, at is 5. A port in slot 2 with the model name "Bass" (4
            // characters, not above 6) becomes "Bass" plus " (V3)" and matches. "Bassline" (8
            // characters) is neither over 20 nor short enough, so it is compared whole.
            if (model.size() > kLongModelName || model.size() <= at + 1) {
                char suffix[16];
                // The slot is below 32 here, so the longest suffix is " (V32)", well within the
                // buffer.
                std::snprintf(suffix, sizeof suffix, " (V%d)", slot + 1);
                model = model.substr(0, at - 1) + suffix;
            }
        } else if (!bySlot && stored.size() >= kModelNameCut && model.size() > kModelNameCut) {
            model.resize(kModelNameCut);
        }
        if (sameText(stored, model.c_str()) || sameText(stored, port->getPortName().text()))
            return port;
    }
    return nullptr;
}

// Runs as the last part of a setup that was read through. Without a studio the port list stays
// empty: no track is connected, but the stored names are still removed.
void PSongActivationHook::applyOutputs()
{
    PStudio* studio = PStudio::getStudio();
    std::vector<PPort*> ports;
    if (studio)
        studio->collectPorts(true, "PMidiEvent", 0, ports);
    for (const PLumetraSongFilter::TrackEntry& entry : table_) {
        auto* midi = dynamic_cast<MMidiTrackEvent*>(entry.track);
        if (!midi || (entry.kind != 1 && entry.kind != 2))
            continue;
        FAttributeList& attributes = midi->getAttributes();
        const char* text = attributes.getString(kOutputId);
        if (!text)
            continue;
        const std::string stored = text;
        if (PPort* port = stored.empty() ? nullptr : findOutput(stored, ports)) {
            if (MMidiTrack* track = midi->getMidiTrack()) {
                track->setOutputDevice(port);
                if (PMidiChannel* channel = track->getChannel())
                    channel->setParameter(PMidiChannel::kOutputTag, -1.0);
            }
        }
        // Removed whether or not a port was found, so the imported name is tried once and doesn't
        // stay among the track's attributes.
        attributes.remove(kOutputId);
    }
}

// Must come after applyOutputs, because it judges tracks by the connection they hold now. It also
// runs for a hook without device data.
void PSongActivationHook::restoreUnmatchedOutputs()
{
    PStudio* studio = PStudio::getStudio();
    if (!studio)
        return;
    // Resolves a connection's two names to a live input; null when either the device or its port
    // isn't there.
    const auto portOf = [studio](const PortReference& connection) -> PPort* {
        PDevice* device = studio->findDeviceByName(connection.deviceName.text());
        return device ? device->findInput(connection.portName.text()) : nullptr;
    };
    for (const PLumetraSongFilter::TrackEntry& entry : table_) {
        auto* midi = dynamic_cast<MMidiTrackEvent*>(entry.track);
        MMidiTrack* track = midi ? midi->getMidiTrack() : nullptr;
        if (!track)
            continue;
        const PortReference& connection = track->getPortReference();
        // Leaves alone tracks that name some other device, and those whose song device and port do
        // exist in this studio.
        if (std::strcmp(connection.deviceName.text(), PLumetraSongFilter::kSongDeviceName) != 0 || portOf(connection))
            continue;
        // The port it was made on, or the first output now when that one went since.
        PPort* madeOn = portOf(madeOn_);
        track->setOutputDevice(madeOn ? madeOn : MMidiTrackEvent::defaultOutputPort());
    }
}

void PSongActivationHook::applyDrumMaps(MRoot* root)
{
    auto* pool = dynamic_cast<PDrumMapLookup*>(root->getAttributes().getObject(PDrumMapLookup::kPoolKey));
    for (const PLumetraSongFilter::TrackEntry& entry : table_) {
        auto* midi = dynamic_cast<MMidiTrackEvent*>(entry.track);
        int64_t number = -1;
        // Drum maps concern entries of kind 2 that carry the map number; unlike the output name,
        // the number stays in the attributes.
        if (!midi || entry.kind != 2 || !midi->getAttributes().getInt64(kDrumMapId, number))
            continue;
        MMidiTrack* track = midi->getMidiTrack();
        // The first map of the pool (from position 1) that the song's import numbered so.
        if (number < 0 || number > INT16_MAX || !pool || !track)
            continue;
        for (int32_t position = 1; position <= pool->countDrumMaps(); ++position)
            if (PDrumMap* map = pool->getDrumMapAt(position); map && map->getSongSlot() == number) {
                track->setDrumMap(map);
                break;
            }
    }
}

namespace {

PSongMixer::Maker gMixerMaker = nullptr;

// The blocks of the device data in their order; a block that is not where it is expected
// (or that needs the mixer when there is none) is left for the next one to try.
class SetupReader {
public:
    // The archive is built on the same stream, so values read through either one advance a single
    // position. The reader owns none of the three and must not outlive them; the mixer may be
    // null.
    SetupReader(FMemoryStream& stream, FLegacyArchive& archive, PSongMixer* mixer)
        : stream_(stream), archive_(archive), mixer_(mixer)
    {
    }

    // Consumes the four tag bytes only on a match. Otherwise the position goes back, so an absent
    // optional block costs nothing: if the data goes straight on to "ChDy", the test for "VsMD"
    // rewinds and the next test finds its tag.
    bool expect(const char (&tag)[5], bool needsMixer)
    {
        const int64_t at = stream_.tell();
        int32_t read = 0;
        if (!stream_.readInt32(read))
            return false;
        if (uint32_t(read) == chunkId(tag) && (!needsMixer || mixer_))
            return true;
        stream_.seek(at, kSeekFromStart);
        return false;
    }
    bool int32(int32_t& value) { return stream_.readInt32(value); }
    bool int16(int16_t& value) { return stream_.readInt16(value); }
    // Forward over bytes the data holds; false (and nowhere moved) past its end.
    bool skip(int64_t count)
    {
        const int64_t at = stream_.tell();
        // Compares with the bytes left instead of adding first, so a huge count can't overflow.
        // With 100 bytes and the position at 90, a count of 10 passes and 11 fails.
        if (count < 0 || count > stream_.getSize() - at)
            return false;
        return stream_.seek(at + count, kSeekFromStart) == at + count;
    }
    // A "ChDy" record up to its bank.
    bool effectRecord(PSongEffectRecord& record)
    {
        int32_t unused = 0;
        if (!int32(unused) || !int32(record.version) || !int32(unused))
            return false;
        // The version picks the form of the name: a string read through the archive from 2 on, a
        // length and raw bytes before that.
        if (record.version >= 2) {
            CmStr name;
            if (!name.read(archive_))
                return false;
            record.name = name.text() ? name.text() : "";
        } else {
            int32_t length = 0;
            // The length is checked against the remaining bytes before the name is sized, so a
            // damaged length can't cause a large allocation.
            if (!int32(length) || length < 0 || length > stream_.getSize() - stream_.tell())
                return false;
            record.name.assign(size_t(length), '\0');
            if (length > 0 && !stream_.readBytes(record.name.data(), length))
                return false;
            // Cuts at the first zero byte: 8 stored bytes holding "Echo" and four zeros give a
            // 4-character name.
            record.name.resize(std::strlen(record.name.c_str()));
        }
        int16_t notUsed = 0;
        // The && chain reads the fields in stream order and ends at the bank's first byte. Success
        // also means that the whole bank lies within the data, which both callers rely on.
        return int32(record.section) && int32(record.channel) && int32(record.slot) && int16(record.program) &&
               int16(notUsed) && int16(record.active) && int32(record.dataLength) && record.dataLength >= 0 &&
               record.dataLength <= stream_.getSize() - stream_.tell();
    }
    FMemoryStream& stream() { return stream_; }
    FLegacyArchive& archive() { return archive_; }
    PSongMixer* mixer() const { return mixer_; }

private:
    FMemoryStream& stream_;
    FLegacyArchive& archive_;
    PSongMixer* mixer_;
};

// "VsRw": the channels of other devices, read and dropped; a number or tag out of place
// ends the block where it stands.
void readDeviceChannels(SetupReader& in)
{
    int32_t tag = 0, version = 0, devices = 0, unused = 0;
    if (!in.int32(tag) || uint32_t(tag) != chunkId("Th2d") || !in.int32(version) || version < 3)
        return;
    if (!in.int32(devices) || !in.int32(unused))
        return;
    // The device and channel counts have no upper limit of their own. Every round reads from the
    // stream and checks its running number, so an inflated count ends at the first failed read or
    // mismatch.
    for (int32_t d = 0; d < devices; ++d) {
        int32_t number = 0, channels = 0;
        if (!in.int32(number) || number != d || !in.int32(channels) || !in.skip(32 + 128))
            return;
        for (int32_t k = 0; k < channels; ++k) {
            int32_t flag = 0;
            if (!in.int32(tag) || uint32_t(tag) != chunkId("Th2c") || !in.int32(number) || number != k ||
                !in.int32(flag) || !in.int32(unused) || !in.int32(unused))
                return;
            // The devices' channels are not this project's: read and dropped.
            if (!in.mixer()->readChannelState(in.archive(), nullptr) || !in.skip(64))
                return;
        }
    }
}

} // namespace

void PSongMixer::setMaker(Maker maker) { gMixerMaker = maker; }

PSongMixer::Maker PSongMixer::getMaker() { return gMixerMaker; }

// Several tracks can share one channel, and they come in table order. The pointers are borrowed
// and stay valid through the references the table holds.
std::vector<MTrackEvent*> PSongActivationHook::audioTracksOf(int32_t channel) const
{
    std::vector<MTrackEvent*> tracks;
    for (const PLumetraSongFilter::TrackEntry& entry : table_)
        if (entry.kind == 4 && entry.channel == channel)
            tracks.push_back(entry.track);
    return tracks;
}

bool PSongActivationHook::applyMixerSetup(MRoot* root)
{
    FMemoryStream stream(data_.data(), int64_t(data_.size()));
    stream.byteOrder = 1;
    FLegacyArchive archive(&stream, false);
    const std::unique_ptr<PSongMixer> made(PSongMixer::getMaker() ? PSongMixer::getMaker()() : nullptr);
    SetupReader in(stream, archive, made.get());
    PSongMixer* mixer = made.get();
    // However the setup ends, the user learns what it could not load.
    struct ShownAtEnd {
        PSongMixer* mixer;
        // Declared after the owning pointer, so it is destroyed before it: the mixer is still
        // alive when the messages are shown, on early returns too.
        ~ShownAtEnd()
        {
            if (mixer)
                mixer->showMessages();
        }
    } shown{mixer};
    int32_t sampleRate = 44100;

    int32_t unused = 0;
    // The one block that is required; the others are optional but must come in the order tested
    // here.
    if (!in.expect("VsCS", false) || !in.int32(unused) || !in.int32(unused))
        return false;
    if (in.expect("VsMD", true)) {
        mixer->setImporting(true);
        mixer->readMixerState(archive);
        mixer->setImporting(false);
    }
    int32_t effects = 0;
    int64_t effectsAt = -1;
    if (in.expect("ChDy", false) && in.int32(effects) && in.int32(unused) && in.int32(unused)) {
        // Effects are stored ahead of the channel states but need them in place, so this pass only
        // finds where the records end, and a second pass below starts again from this position.
        effectsAt = stream.tell();
        // Stepped over now, applied once the channels hold their states.
        for (int32_t e = 0; e < effects; ++e) {
            PSongEffectRecord record;
            if (!in.effectRecord(record) || !in.skip(record.dataLength)) {
                // Keeps the whole records before the broken one: if the third of five fails, e is
                // 2 and two are applied later.
                effects = e;
                break;
            }
        }
    }
    if (in.expect("VsCh", true)) {
        int32_t count = 0;
        if (!in.int32(count))
            return false;
        // A negative count runs no rounds, and a count above 96 is cut to 96.
        for (int32_t u = 0; u < std::min(count, kMaxAudioChannels); ++u) {
            const int64_t at = stream.tell();
            const std::vector<MTrackEvent*> tracks = audioTracksOf(u);
            // A channel without a track is still read, because that is how the stream gets past
            // its state to the next channel.
            if (tracks.empty() && !mixer->readChannelState(archive, nullptr))
                return false;
            for (size_t i = 0; i < tracks.size(); ++i) {
                // Every track of the channel reads the same state.
                if (i > 0)
                    stream.seek(at, kSeekFromStart);
                if (!mixer->readChannelState(archive, tracks[i]))
                    return false;
            }
            mixer->channelRead();
        }
    }
    if (effects > 0 && effectsAt >= 0) {
        const int64_t back = stream.tell();
        stream.seek(effectsAt, kSeekFromStart);
        for (int32_t e = 0; e < effects; ++e) {
            PSongEffectRecord record;
            if (!in.effectRecord(record))
                break;
            const std::vector<MTrackEvent*> tracks = audioTracksOf(record.channel);
            // Just the first track of the channel is offered the effect. When it isn't taken, the
            // bank is still unread and has to be skipped to reach the next record.
            const bool taken = mixer && !record.name.empty() && !tracks.empty() &&
                               mixer->applyEffectRecord(record, archive, tracks.front());
            if (!taken && !in.skip(record.dataLength))
                break;
        }
        // Back to where the channel states ended, so that the next tag is looked for in the right
        // place.
        stream.seek(back, kSeekFromStart);
    }
    if (in.expect("VsRw", true))
        readDeviceChannels(in);
    if (in.expect("VsED", false)) {
        int32_t size = 0;
        if (in.int32(size) && size > 0) {
            // The end is fixed before any value is read, so a longer block is passed over whole:
            // with size 20, three values take 12 bytes and the seek covers the other 8.
            const int64_t end = stream.tell() + size;
            int32_t value = 0;
            // The value is read before the mixer is tested, so the position is right for the
            // sample rate even without a mixer.
            if (size >= 4 && in.int32(value) && mixer)
                mixer->setMixerSwitch(value != 0);
            // Two reads into the same variable: the second value is passed over and the third is
            // the rate. A block shorter than 12 bytes leaves the 44100 default.
            if (size >= 12 && in.int32(value) && in.int32(value))
                sampleRate = value;
            if (end <= stream.getSize())
                stream.seek(end, kSeekFromStart);
            else
                stream.seek(0, kSeekFromEnd);
        }
    }
    if (in.expect("VsGr", true)) {
        int32_t count = 0;
        in.int32(count);
        MTrackEvent* left = nullptr;
        for (int32_t u = kFirstGroupChannel; u < kFirstGroupChannel + std::min(count, kMaxGroupChannels); ++u) {
            // Pairs rely on the first group channel, 96, being even. With a count of 3, channel 96
            // makes a track, 97 is blended into it, and 98 makes the next track, which stays
            // without a partner.
            if (u % 2 == 0) {
                left = mixer->readGroupChannel(archive, root, u);
                if (!left)
                    break;
            } else {
                if (!mixer->readGroupPartner(archive, left))
                    break;
                left = nullptr;
            }
            mixer->channelRead();
        }
    }
    if (in.expect("VsDi", true)) {
        mixer->setImporting(true);
        mixer->readFinalEffect(archive);
        mixer->setImporting(false);
        int32_t count = 0;
        if (in.int32(count))
            in.skip(count);
    }

    // Reached with or without a mixer, but not after one of the early returns above.
    applyOutputs();
    sampleRate_ = sampleRate;
    if (auto* document = dynamic_cast<PArrangement*>(root->getOwner()))
        if (PArrangeSetup* setup = document->getSetup()) {
            // The project gets the checked rate, while sampleRate_ keeps the number as the song
            // gave it, so the two can differ.
            setup->sampleRate = PArrangeSetup::checkedSampleRate(float(sampleRate));
            root->setSampleRate(setup->sampleRate);
        }
    return true;
}

void PSongActivationHook::activated(MRoot* root)
{
    if (hasTable_) {
        // A channel state that cannot be read stops the mixer's part: no outputs, no rate.
        applyMixerSetup(root);
    }
    // Comes before the pending connections are shown, so that tracks put back on a real output are
    // not among them.
    restoreUnmatchedOutputs();
    if (hasTable_)
        applyDrumMaps(root);
    if (PStudio* studio = PStudio::getStudio())
        studio->showPendingConnections();
    root->removeActivationHook(this); // destroys the hook: nothing may follow
}

} // namespace lumetra
