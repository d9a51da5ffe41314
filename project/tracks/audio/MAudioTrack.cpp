/*
 * Moves playback segments from the audio player through a track's queue to its mixer channel, and
 * keeps the track's stereo, solo and mute state in step with that channel. The channel queries the
 * output port, which lets the player collect ahead if needed and then hands out the next queued
 * segment. Record messages and record segments come in through the input port and go on to the
 * track. Connecting joins channel, studio and player, and disconnecting undoes this while the
 * channel can still be reached. Stereo, mute and solo are stored as one set of bits.
 */
#include "project/tracks/audio/MAudioTrack.h"

#include "devices/core/PSegmentQuery.h"

#include "devices/core/PDeviceNode.h"
#include "devices/core/PStudio.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "foundation/object/RealTimeGuard.h"
#include "model/MPlayer.h"
#include "model/MRoot.h"
#include "model/playback/PEvent.h"
#include "persistence/attributes/FAttributes.h"
#include "project/tracks/audio/MAudioEditHooks.h"
#include "transport/TGTransport.h"
#include "transport/TTime.h"

#include <cassert>
#include <mutex>

namespace lumetra {

// ---- Ports

MAudioInput::MAudioInput(MAudioTrack* track, const char* name) : PInput(nullptr, name), track_(track) {}

bool MAudioInput::handleMessage(FMessage* message)
{
    if (!message || !track_)
        return false;
    if (message->is("RecordEnable")) {
        track_->prepareRecord(true);
        return true;
    }
    if (message->is("RecordDisable")) {
        track_->prepareRecord(false);
        return true;
    }
    return false;
}

intptr_t MAudioInput::receiveEvent(CmObject* event)
{
    // The cast gives null for a null or foreign event, which is then ignored; the answer is 1
    // either way.
    auto* segment = dynamic_cast<PEvent*>(event);
    if (track_ && segment) {
        if (segment->hasFlag(MAudioTrack::kRecordSegment))
            track_->recordStarted(segment);
        else
            track_->recordStopped(segment);
    }
    return 1;
}

MAudioOutput::MAudioOutput(MAudioTrack* track, const char* name) : POutput(nullptr, name), track_(track) {}

PEvent* MAudioOutput::pullSegment(double time)
{
    // The pull takes two locks and may collect: never on the audio callback path.
    assert(!inRealTimeSection());
    if (!track_)
        return nullptr;
    MPlayer& player = audioPlayer();
    TGTransport& transport = gTransport();
    // With a look-ahead of 0.5, a pull at 10.0 while the window stands at 9.8 collects up to 10.5.
    // nextSegment() below gets a null request and so does not collect by itself.
    if (transport.getState() == 1 && player.getWindow().position < time)
        player.collectUpTo(time + player.getLookAhead());
    // Player's lock first, then the track's; the reverse order could deadlock. nextSegment() locks
    // the track again on this thread, so that lock has to be re-entrant.
    std::lock_guard<FLock> playerHold(player.getLock());
    std::lock_guard<FLock> trackHold(track_->getLock());
    if (const auto read = audioEditHooks().readSegment)
        return read(track_, nullptr);
    return track_->nextSegment(nullptr);
}

bool MAudioOutput::locate(double time)
{
    if (!track_)
        return true;
    // Flushing first keeps segments queued for the old position from going out ahead of the new
    // ones.
    track_->flushQueue();
    audioPlayer().chaseTrack(track_, time);
    return true;
}

intptr_t MAudioOutput::queryWith(intptr_t argument)
{
    PSegmentQuery* query = PSegmentQuery::from(argument);
    if (!query)
        return POutput::queryWith(argument);
    // A kind other than kNext is treated as a locate.
    if (query->kind == PSegmentQuery::kNext)
        query->segment = pullSegment(query->seconds);
    else
        locate(query->seconds);
    return 1;
}

void MAudioOutput::refill()
{
    if (PPort* input = getConnection(0))
        input->notifySources(0);
}

// ---- Track

MAudioTrack::MAudioTrack() { makeParts(); }

MAudioTrack::MAudioTrack(MRoot* root, const PortReference& connection) : MTrack(root, connection) { makeParts(); }

MAudioTrack::MAudioTrack(const MAudioTrack& other) : MTrack(other), SoloMuteSwitch(), PSegmentSource()
{
    // Solo and mute start in their default state in the copy; the stereo value is carried over
    // once makeParts() has set its owner.
    makeParts();
    stereo_.setValue(other.stereo_.getValue());
}

void MAudioTrack::makeParts()
{
    input_ = new MAudioInput(this, "Audio In");
    output_ = new MAudioOutput(this, "Audio Out");
    stereo_.setOwner(this, kStereoTag);
}

MAudioTrack::~MAudioTrack()
{
    if (isConnected())
        disconnect();
    endRecording();
    if (PStudio* studio = PStudio::getStudio())
        studio->forgetSoloMuteSwitch(this);
    for (PPort* port : {static_cast<PPort*>(input_), static_cast<PPort*>(output_)}) {
        // Cut from its connections before the release, since another holder could keep the port
        // alive after the track is gone.
        port->disconnectAll();
        port->release();
    }
    input_ = nullptr;
    output_ = nullptr;
    stereo_.setOwner(nullptr, kStereoTag);
    channels_.removeAll();
}

PDeviceNode* MAudioTrack::connectedChannel() const { return isConnected() ? getDevice() : nullptr; }

bool MAudioTrack::connect()
{
    if (!MTrack::connect())
        return false;
    // connectedChannel() answers only once the base has connected, so the channel is set up from
    // here on: it gets the track's stereo state and, if it has a solo/mute switch, is linked to
    // it.
    if (PDeviceNode* channel = connectedChannel()) {
        if (UValue* stereo = channel->queryParameterKind5(kStereoTag))
            stereo->setValue(stereo_.getValue());
        if (auto* channelSwitch = dynamic_cast<SoloMuteSwitch*>(channel))
            link(channelSwitch);
        channels_.add(channel);
    }
    if (PStudio* studio = PStudio::getStudio())
        studio->addSoloMuteSwitch(this);
    audioPlayer().addTrack(this);
    return true;
}

void MAudioTrack::disconnect()
{
    if (!isConnected())
        return;
    // Undoes connect() with the base last: connectedChannel() returns null once the base has
    // disconnected, and the channel would then stay linked and listed.
    if (isRecordPrepared())
        prepareRecord(false);
    if (PStudio* studio = PStudio::getStudio())
        studio->removeSoloMuteSwitch(this);
    if (PDeviceNode* channel = connectedChannel()) {
        channels_.remove(channel);
        if (auto* channelSwitch = dynamic_cast<SoloMuteSwitch*>(channel))
            unlink(channelSwitch);
    }
    audioPlayer().removeTrack(this);
    MTrack::disconnect();
}

void MAudioTrack::update(CmObject* sender, int32_t hint)
{
    (void)hint;
    if (sender != &stereo_)
        return;
    if (PDeviceNode* channel = connectedChannel()) {
        if (UValue* value = channel->queryParameterKind5(kStereoTag)) {
            // If stereo_ is 1 and the channel keeps 0, stereo_ goes back to 0. Both writes use
            // setValue, which does not notify, so update() is not entered again.
            value->setValue(stereo_.getValue());
            // The channel may refuse stereo: the track follows what it took.
            stereo_.setValue(value->getValue() != 0 ? 1 : 0);
        }
    }
    changed(1);
}

bool MAudioTrack::setStereo(bool on)
{
    if (isStereo() != on)
        stereo_.changeValue(on ? 1 : 0);
    return isStereo();
}

bool MAudioTrack::applyMute(bool on)
{
    deferChanged(1);
    // Mute marks the project as modified; applySolo() does not.
    if (MRoot* root = getRoot())
        root->setModified();
    return on;
}

bool MAudioTrack::applySolo(bool on)
{
    deferChanged(1);
    return on;
}

PEvent* MAudioTrack::nextSegment(PEvent* request)
{
    // The queue's reference goes to the caller.
    {
        std::lock_guard<FLock> hold(getLock());
        if (CmIDLink* first = getQueue().removeFirst())
            return static_cast<PEvent*>(first);
    }
    if (!request || !request->hasFlag(kRequestCollects))
        return nullptr;
    // The block above has let go of the track's lock, because the player's lock must not be taken
    // after it. A request ending at 12.0 collects up to 12.1; if the queue is still empty then,
    // the result is null.
    audioPlayer().collectUpTo(request->getEnd() + kCollectMargin);
    std::lock_guard<FLock> hold(getLock());
    return static_cast<PEvent*>(getQueue().removeFirst());
}

void MAudioTrack::flushQueue()
{
    // One hold covers queue and feeder, so another thread under this lock cannot find the queue
    // emptied while the feeder still has old segments.
    std::lock_guard<FLock> hold(getLock());
    MTrack::flushQueue();
    feeder_.reset();
}

double MAudioTrack::getPreparedUntil() const { return audioPlayer().getWindow().position; }

void MAudioTrack::resync()
{
    // The queue is prepared from the play position before the channel is told to fetch again.
    flushQueue();
    audioPlayer().chaseTrack(this, gTransport().getPlayTimeSeconds());
    output_->refill();
}

// ---- Persistence

int16_t MAudioTrack::storedBits() const
{
    // Stereo with a saved mute gives 0x1 | 0x2 = 0x3. The mute bit records the saved mute, not the
    // momentary one.
    int16_t bits = 0;
    if (isStereo())
        bits |= kStoredStereo;
    if (isMuteSaved())
        bits |= kStoredMute;
    if (isSolo())
        bits |= kStoredSolo;
    if (getFolderMute())
        bits |= kStoredCopyOfMute;
    return bits;
}

void MAudioTrack::restoreStoredBits(int16_t bits)
{
    stereo_.setValue((bits & kStoredStereo) ? 1 : 0); // setValue does not notify
    // The switch is rebuilt from the stored bits alone; a stored mute is a saved mute.
    setSolo(0);
    // saveFolderMute() and saveMute() take no value, so setMute() puts the state to be recorded in
    // place before each. For 0x5 the folder copy is saved on and then off, mute is saved off, and
    // solo is turned on last.
    setMute(1);
    saveFolderMute();
    if (!(bits & kStoredCopyOfMute)) {
        setMute(0);
        saveFolderMute();
    }
    setMute((bits & kStoredMute) ? 1 : 0);
    saveMute();
    setSolo((bits & kStoredSolo) ? 1 : 0);
}

bool MAudioTrack::write(FArchive& archive)
{
    if (!MTrack::write(archive))
        return false;
    FByteStream* stream = archive.getStream();
    return stream && stream->writeInt16(storedBits()) && archive.getError() == kArchiveNoError;
}

bool MAudioTrack::read(FArchive& archive)
{
    if (!MTrack::read(archive))
        return false;
    FByteStream* stream = archive.getStream();
    int16_t bits = 0;
    // The bits follow the base's record, as write() put them; if they cannot be read,
    // restoreStoredBits() is not reached.
    if (!stream || !stream->readInt16(bits))
        return false;
    restoreStoredBits(bits);
    return archive.getError() == kArchiveNoError;
}

bool MAudioTrack::saveAttributes(FAttributes& attributes)
{
    if (!MTrack::saveAttributes(attributes))
        return false;
    // The copy of mute is not part of this form.
    attributes.setInt("Flags", storedBits() & ~kStoredCopyOfMute);
    return true;
}

bool MAudioTrack::loadAttributes(FAttributes& attributes)
{
    if (!MTrack::loadAttributes(attributes))
        return false;
    int16_t bits = 0;
    // A missing key counts as 0: no stereo, no mute, no solo. The mask below also keeps a stray
    // 0x8 from restoring a folder mute.
    if (!attributes.getInt16("Flags", bits))
        bits = 0;
    restoreStoredBits(int16_t(bits & ~kStoredCopyOfMute));
    return true;
}

void registerAudioTrackClasses()
{
    registerClass<MAudioTrack>(MTrack::classRecord(), &createDefaultInstance<MAudioTrack>, 0);
    // Default instances of the ports have no track, which is why the port methods test track_
    // first.
    registerClass<MAudioInput>(PInput::classRecord(), &createDefaultInstance<MAudioInput>, 0);
    registerClass<MAudioOutput>(POutput::classRecord(), &createDefaultInstance<MAudioOutput>, 0);
}

} // namespace lumetra
