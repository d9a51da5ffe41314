/*
 * Carries the mixer part of an old song from its archive into the running ZOV mixer. The maker
 * wraps the current mixer in a link, and the setup then calls the link block by block, each call
 * reading from the archive's present position. Track blocks find their channel through the track's
 * device; a block with no channel to take it is read into a scratch channel, so the archive still
 * moves on. Insert records are checked in full before their bank is touched, because a refused
 * bank is stepped over by the caller. Missing plug-ins gather as mixer messages until they are
 * shown.
 */
#include "project/oldimport/mixer/PSongMixerLink.h"

#include <cstdio>
#include <string>
#include <vector>

#include "foundation/messaging/FDependencies.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "model/MDataNode.h"
#include "model/MDeviceTrackEvent.h"
#include "model/MRoot.h"
#include "model/MTrack.h"
#include "model/MTrackEvent.h"
#include "project/oldimport/PSongMixer.h"
#include "foundation/text/UTranslatedString.h"
#include "persistence/streams/FMemoryStream.h"
#include "persistence/streams/FStream.h"
#include "ui/controls/UValue.h"
#include "zovhost/plugins/AFxManager.h"
#include "zovhost/plugins/ANEffect.h"
#include "zovhost/mixer/ZOVChannel.h"
#include "zovhost/mixer/ZOVMixerDevice.h"

namespace lumetra {

namespace {

// The arguments are passed by position, so a translation has to keep a text, a number and a text
// in this order.
UTranslatedString tInsertNotFound{"The plug-in \"%s\" could not be found for insert %d of \"%s\"!"};

class SongMixerLink : public PSongMixer {
public:
    explicit SongMixerLink(ZOVMixerDevice& mixer) : mixer_(mixer) {}

    void setImporting(bool on) override { mixer_.setImporting(on); }
    bool readMixerState(FArchive& archive) override { return mixer_.read(archive); }

    bool readChannelState(FArchive& archive, MTrackEvent* track) override
    {
        if (ZOVChannel* channel = channelOf(track))
            return channel->read(archive);
        // The state is read even with no channel to take it, since the next block starts where
        // this one ends.
        return readScratch(archive);
    }
    void channelRead() override { FDependencies::getTable().flushDeferred(nullptr); }

    void setMixerSwitch(bool on) override
    {
        // The two ends come from the value itself, so no on or off number is assumed here.
        if (UValue* value = mixer_.queryParameterKind5(kMixerSwitchTag))
            value->setValue(on ? value->getMax() : value->getMin());
    }

    // An even group channel: a group channel track of the root, connected on the channel
    // id the song's number gives, reads the state; it joins the root's tracks only when
    // its channel took the state.
    MTrackEvent* readGroupChannel(FArchive& archive, MRoot* root, int32_t number) override
    {
        auto* track = root ? dynamic_cast<MDeviceTrackEvent*>(createGroupChannelTrack(root)) : nullptr;
        if (!track)
            return nullptr;
        // Number 96 gives the id 0x3F000060. The id is set before activate(), and the channel is
        // looked up only after it.
        if (MTrack* connection = track->getTrack())
            connection->setNumber(int32_t(kGroupChannelId + uint32_t(number)));
        track->activate();
        ZOVChannel* channel = channelOf(track);
        // A failure here undoes the activation and drops the track, so the root never holds a
        // group whose state was not read.
        if (!channel || !channel->read(archive) || !root->getNode()) {
            track->deactivate();
            track->release();
            return nullptr;
        }
        root->getNode()->addEvent(track);
        return track;
    }
    // The odd partner is read and dropped; its paired level is averaged into the left half.
    bool readGroupPartner(FArchive& archive, MTrackEvent* left) override
    {
        ZOVChannel* channel = channelOf(left);
        // With no left channel the level stays null, and the partner's state is still read below
        // to keep the archive in step.
        UValue* level = channel ? channel->queryParameterKind5(kPairedLevelTag) : nullptr;
        auto* scratch = new ZOVChannel();
        scratch->setName("dummy");
        const bool read = scratch->read(archive);
        // Levels of 100 and 60 leave 80 on the left channel. A failed read or a missing value on
        // either side leaves the left level alone.
        if (UValue* partner = read && level ? scratch->queryParameterKind5(kPairedLevelTag) : nullptr)
            level->changeValue((level->getValue() + partner->getValue()) / 2);
        scratch->release();
        return read;
    }

    // A channel insert: the plug-in found by its stored name goes into the track channel's
    // slot and takes the bank. Anything else leaves the bank to the caller to step over; a
    // plug-in that is not installed is named in the mixer's load messages.
    bool applyEffectRecord(const PSongEffectRecord& record, FArchive& archive, MTrackEvent* track) override
    {
        AFxManager* manager = AFxManager::get();
        FByteStream* stream = archive.getStream();
        ZOVChannel* channel = channelOf(track);
        // These tests all come before the first read, so a refusal leaves the stream at the bank's
        // start. They also bound the length before it sizes the buffer. A stream that cannot seek
        // counts as having 0 bytes left, so only an empty bank passes there.
        if (!manager || !stream || !channel || record.section != kInsertEffectKind || record.slot < 0 ||
            record.slot >= ZOVChannel::kInsertSlots || record.dataLength < 0 ||
            record.dataLength > ZOVMixerDevice::kMaxBankSize || record.dataLength > bytesLeft(*stream))
            return false;
        int32_t index = manager->findPlugIn(record.name, -1);
        // From version 2 on, a name that matches no plug-in is tried again as a reference.
        if (index < 0 && record.version >= 2)
            index = manager->findPlugInByReference(record.name, nullptr, -1);
        if (index < 0) {
            // Slots count from 0 in the record and from 1 in the message, so slot 0 is reported as
            // insert 1.
            mixer_.addMessage(formatted(tInsertNotFound.getText(), record.name.c_str(), int(record.slot + 1),
                                        channel->getName().text())
                                  .c_str());
            return false;
        }
        std::vector<uint8_t> bank(size_t(record.dataLength), 0);
        if (!bank.empty() && !stream->readBytes(bank.data(), record.dataLength))
            return false;
        // The type value is the plug-in's index plus one, so index 0 is set as 1. Setting it is
        // what puts the effect into the slot, so it has to come before the lookup below.
        setParameter(*channel, ZOVChannel::kTagInsertType0 + record.slot, index + 1);
        setParameter(*channel, ZOVChannel::kTagInsertEdit0 + record.slot, 0);
        if (ANEffect* effect = manager->getEffect(kInsertEffectKind, channel->getNumber(), record.slot)) {
            if (!bank.empty()) {
                FMemoryStream data(bank.data(), int64_t(bank.size()));
                // The bank is read as big-endian, whatever order the song's own stream has.
                data.byteOrder = 1;
                manager->readBank(data, effect);
            }
            effect->setActive(record.active != 0);
            effect->setProgram(record.program);
            channel->updateInserts(false);
        }
        // The bank's bytes are consumed by now, so the caller must not step over them again.
        return true;
    }

    // The master section's final effect goes into its slot only while the slot is empty;
    // otherwise the record is read and nothing is loaded.
    bool readFinalEffect(FArchive& archive) override
    {
        FByteStream* stream = archive.getStream();
        AFxManager* manager = AFxManager::get();
        // A taken slot is passed on as a slot count of 0: the record is still read to its end, but
        // the effect already there stays.
        const bool taken = manager && manager->getEffect(kMasterKind, 0, kFinalSlot);
        int32_t slot = kFinalSlot;
        std::string reference;
        return stream && mixer_.readEffectRecord(*stream, kMasterKind, taken ? 0 : kMasterSlots, slot, reference);
    }

    void showMessages() override
    {
        // Showing comes before clearing, and a second call finds no old messages to repeat.
        mixer_.showMessages();
        mixer_.clearMessages();
    }

private:
    static constexpr uint32_t kGroupChannelId = 0x3F000000u;
    static constexpr int32_t kMasterKind = 1;
    static constexpr int32_t kMasterSlots = 5;
    static constexpr int32_t kFinalSlot = 1;

    // Gives null for a null track, for a track without a model and for a device that is not a ZOV
    // channel, so callers need one test only.
    static ZOVChannel* channelOf(MTrackEvent* track)
    {
        MTrack* model = track ? track->getTrack() : nullptr;
        return model ? dynamic_cast<ZOVChannel*>(model->getDevice()) : nullptr;
    }
    // Measures by seeking to the end and back, so the position is unchanged afterwards: at 40 in a
    // stream of 100 bytes the answer is 60.
    static int64_t bytesLeft(FByteStream& stream)
    {
        auto* seekable = dynamic_cast<FStream*>(&stream);
        if (!seekable)
            return 0;
        const int64_t at = seekable->tell();
        const int64_t end = seekable->seek(0, kSeekFromEnd);
        seekable->seek(at, kSeekFromStart);
        return at >= 0 && end >= at ? end - at : 0;
    }
    static void setParameter(ZOVChannel& channel, int32_t tag, int32_t value)
    {
        if (UValue* parameter = channel.queryParameterKind5(tag))
            parameter->changeValue(value);
    }
    static std::string formatted(const char* format, const char* name, int slot, const char* channel)
    {
        char text[1024];
        std::snprintf(text, sizeof text, format, name, slot, channel);
        return text;
    }

    // A channel nobody plays: read into a bare channel that goes at once.
    static bool readScratch(FArchive& archive)
    {
        auto* scratch = new ZOVChannel();
        scratch->setName("dummy");
        const bool read = scratch->read(archive);
        scratch->release();
        return read;
    }

    // Held by reference, so a link must be gone before the mixer is shut down.
    ZOVMixerDevice& mixer_;
};

} // namespace

// The caller owns the link it gets.
PSongMixer* makeSongMixerLink()
{
    ZOVMixerDevice* mixer = ZOVMixerDevice::get();
    return mixer ? new SongMixerLink(*mixer) : nullptr;
}

// Stores only the function. The mixer is looked up when a link is made, so this may run before the
// mixer starts.
void registerSongMixerLink() { PSongMixer::setMaker(&makeSongMixerLink); }

} // namespace lumetra
