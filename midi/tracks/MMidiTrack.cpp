/*
 * Moves MIDI between the studio's ports, the track's mixer channel and the installed recorder.
 * Playback events enter through queuePlaybackEvent and are streamed into the channel or wait in
 * the queue until prepareStart, with chased controllers kept apart. Input enters through
 * receiveInput, is echoed by thruEvent and copied into a queue that the idle message drains into
 * the recorder, which runs the steps of a take on state kept here. connect and disconnect bracket
 * this work and undo each other's studio links. The playback lock is held around the queues and
 * the sent list, the record lock around the take, and atomics carry input activity from the input
 * side to the idle pass.
 */
#include "midi/tracks/MMidiTrack.h"

#include "midi/effects/TrackParaEffect.h"
#include "midi/tracks/MMidiRecorder.h"

#include "devices/core/PDevice.h"
#include "devices/core/PPresetBank.h"
#include "devices/ui/PPresetChoiceValue.h"
#include "devices/core/PMidiEvent.h"
#include "devices/core/PStudio.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "foundation/text/CmString.h"
#include "midi/data/MMidiEvent.h"
#include "midi/data/MMidiPartEvent.h"
#include "midi/setup/PMidiFilterSetup.h"
#include "midi/setup/PMidiSetup.h"
#include "midi/tracks/MidiChaseTable.h"
#include "midi/setup/PDrumMap.h"
#include "midi/tracks/MidiTrackLocks.h"
#include "midi/tracks/PDrumMapTrackDevice.h"
#include "midi/tracks/PMidiChannel.h"
#include "midi/tracks/PMidiMixerDevice.h"
#include "model/MModelServices.h"
#include "model/MPlayer.h"
#include "model/MRoot.h"
#include "model/commands/MCommand.h"
#include "persistence/attributes/FAttributes.h"
#include "transport/TGTransport.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace lumetra {

namespace {

// The slot holds a plain pointer: setPlayer neither retains nor releases, so an installed player
// has to be taken out of the slot before it goes away.
MPlayer*& playerSlot()
{
    static MPlayer* player = nullptr;
    return player;
}

// Solo messages that a track sends down its output chain come back to it through the
// studio; this keeps the echo from soloing again.
bool& soloEcho()
{
    // One flag serves the whole program, not one per track: while one track forwards its solo
    // message, no other track answers a solo message either.
    static bool echo = false;
    return echo;
}

// Not owned, like the player. An empty slot turns the recording calls into no-ops: punchIn then
// answers 0 and punchOut answers 1.
MMidiTrackRecorder*& recorderSlot()
{
    static MMidiTrackRecorder* recorder = nullptr;
    return recorder;
}

// Null while no player is installed. setOutputDevice hands the result straight to its hold without
// testing it.
FLock* playerLock()
{
    MPlayer* player = playerSlot();
    return player ? &player->getLock() : nullptr;
}

// MIDI allows a note-on with velocity 0 to stand for a note-off, so 0x90 60 0 does not count as a
// note-on here while 0x90 60 1 does.
bool isNoteOn(const PMidiEvent& event) { return event.getStatus() == 0x90 && event.getData2() != 0; }

// Guards kinds that come from stored data. A kind outside 0 to 5 makes read() fail, while
// loadAttributes falls back to port-to-port.
bool validKind(int32_t kind) { return kind >= 0 && kind <= 5; }

// The studio's default MIDI input, or "All MIDI Inputs".
void nameDefaultInput(PortReference& connection)
{
    PStudio* studio = PStudio::getStudio();
    if (nameConnectionAfter(connection, studio ? studio->getDefaultMidiInput() : nullptr))
        return;
    connection.deviceName = MMidiTrack::kAllMidiInputs;
    connection.portName = MMidiTrack::kAllMidiInputs;
}

PortReference emptyPortReference()
{
    PortReference connection;
    connection.kind = PortReference::kDevicePort;
    return connection;
}

} // namespace

// ---- Construction

MMidiTrack::MMidiTrack()
{
    // No ports and no channel exist yet; read and loadAttributes make them. That is why the
    // methods below test input_, output_ and channel_ before using them.
    reserveInputCopies();
    initDefaults();
}

MMidiTrack::MMidiTrack(MRoot* root, const PortReference& connection) : MTrack(root, connection)
{
    keepPortToPort();
    reserveInputCopies();
    initDefaults();
    // The ports come before the channel, because setChannel ends in linkChannel, which joins
    // output_ to the channel's input and skips the join when there is no output port.
    makePorts("MIDI In", "MIDI Out");
    setChannel(PMidiChannel::create(this));
}

MMidiTrack::MMidiTrack(const MMidiTrack& other)
    : MTrack(other), PMidiInputHandler(), SoloMuteSwitch(), inputConnection_(other.inputConnection_),
      midiChannel_(other.midiChannel_), drumMapOutput_(other.drumMapOutput_), drumMapInput_(other.drumMapInput_),
      drumMapName_(other.drumMapName_), bank_(other.bank_), patch_(other.patch_), program_(other.program_),
      programPending_(other.programPending_)
{
    reserveInputCopies();
    // Of the other track's status just these bits carry over. An active drum map becomes a request
    // to restore it, because the map's device belongs to the other track; copying the active bit
    // would make getConnection answer with a link this track never made. The copied name lets
    // connect find the map again.
    status_.store(other.getStatus() & (kRestoreDrumMap | kMonitor));
    if (other.hasStatus(kDrumMapActive))
        setStatus(kRestoreDrumMap, true);
    setSolo(other.isSolo());
    setStoredPreset(other.storedPreset_);
    makePorts("MIDI In", "MIDI Out");
    setChannel(PMidiChannel::create(this));
}

MMidiTrack::~MMidiTrack()
{
    // Disconnecting first ends a running take and takes the track out of the player, the idle
    // receivers and the studio while its ports and channel still exist.
    if (isConnected())
        disconnect();
    joinPunchListeners(false);
    if (hasStatus(kDrumMapActive))
        removeDrumMap();
    if (PStudio* studio = PStudio::getStudio())
        studio->forgetSoloMuteSwitch(this);
    {
        // The punch listener has left before this, so no new punch can start filling the fields
        // again once they are cleared.
        OuterHold record(&recordLock_);
        clearRecordFields();
    }
    observeFirstInstrument(false);
    linked_.clear();
    // Hint 2 is the one update() answers by dropping a linked instrument. It goes out before the
    // ports and the channel are released.
    changed(2);
    clearSent();
    drainInputQueue();
    chaseQueue_.removeAll();
    releasePorts();
    if (channel_) {
        observeChannel(false);
        if (effectsRunning_ && channel_->isRunning())
            channel_->stopEffects();
        // Someone else may still hold a reference to the channel, so its pointer back to this
        // track is cleared before the track gives up its own reference.
        channel_->attachTrack(nullptr);
        channel_->release();
        channel_ = nullptr;
    }
    setStoredPreset(nullptr);
}

void MMidiTrack::setPlayer(MPlayer* player) { playerSlot() = player; }
MPlayer* MMidiTrack::getPlayer() { return playerSlot(); }
void MMidiTrack::setRecorder(MMidiTrackRecorder* recorder) { recorderSlot() = recorder; }
MMidiTrackRecorder* MMidiTrack::getRecorder() { return recorderSlot(); }

bool MMidiTrack::initDefaults()
{
    status_.store(0);
    clearRecordFields();
    // A negative hold means nothing is being held. In the same way -1 in the input activity means
    // there is nothing to publish, since real activity values start at 1.
    hold_.store(-1.0);
    inputActivity_.store(-1);
    inputConnection_ = PortReference();
    inputConnection_.kind = PortReference::kDevicePort;
    inputConnection_.index = 2;
    nameDefaultInput(inputConnection_);
    drumMapOutput_ = emptyPortReference();
    drumMapInput_ = emptyPortReference();
    drumMapName_ = "";
    return true;
}

// The track owns the one reference each port is created with, and releasePorts gives it back. The
// input port gets this track as its handler, which is how events reach receiveInput.
void MMidiTrack::makePorts(const char* inputName, const char* outputName)
{
    releasePorts();
    input_ = new PMidiInput(nullptr, inputName, this);
    output_ = new PMidiOutput(nullptr, outputName);
}

void MMidiTrack::releasePorts()
{
    for (PPort* port : {static_cast<PPort*>(input_), static_cast<PPort*>(output_)})
        if (port) {
            // Connections are cut explicitly before the release, because the release alone does
            // not end the port while another holder keeps it.
            port->disconnectAll();
            port->release();
        }
    input_ = nullptr;
    output_ = nullptr;
}

// Takes over the caller's reference: the new channel is not retained here, while the old one is
// released. A caller that only borrows a channel has to retain it first, as loadAttributes does.
// Null is accepted and leaves the track without a channel.
void MMidiTrack::setChannel(PMidiChannel* channel)
{
    if (channel_ == channel)
        return;
    if (channel_) {
        if (output_)
            output_->disconnect(channel_->getInputPort());
        observeChannel(false);
        // A channel the track gives up leaves the mixer with it.
        PMidiMixerDevice::instance().removeMidiChannel(channel_);
        if (effectsRunning_ && channel_->isRunning())
            channel_->stopEffects();
        channel_->attachTrack(nullptr);
        channel_->release();
    }
    channel_ = channel;
    // The channel is linked after the member is set, since linkChannel works on channel_. It
    // attaches the track and joins the ports before the effects are started below.
    linkChannel();
    observeChannel(true);
    if (effectsRunning_ && channel_ && !channel_->isRunning())
        channel_->startEffects();
}

// The wish is remembered even without a channel, so setChannel can start the effects of a channel
// that arrives later and stop those of one that leaves.
void MMidiTrack::setEffectsRunning(bool on)
{
    if (effectsRunning_ == on)
        return;
    effectsRunning_ = on;
    if (!channel_ || channel_->isRunning() == on)
        return;
    if (on)
        channel_->startEffects();
    else
        channel_->stopEffects();
}

// The changes come back in update(), which tells the two switches apart by their tags. Each call
// with true needs its counterpart with false before the channel is released, or the channel would
// keep a pointer to this track.
void MMidiTrack::observeChannel(bool on)
{
    // Record enable and monitor follow the channel's switches.
    if (!channel_)
        return;
    for (UValue* value : {static_cast<UValue*>(&channel_->getMonitorValue()),
                          static_cast<UValue*>(&channel_->getRecordEnableValue())}) {
        if (on)
            value->addDependent(this);
        else
            value->removeDependent(this);
    }
}

void MMidiTrack::linkChannel()
{
    if (!channel_)
        return;
    channel_->attachTrack(this);
    // The test makes the call repeatable: setOutputDevice links the channel again on each change
    // of device, and without it the two ports would be joined twice.
    if (output_ && channel_->getInputPort() && !output_->isConnectedTo(channel_->getInputPort()))
        output_->connect(channel_->getInputPort());
}

// The port facing outward belongs to the channel. output_ is the inner link into the channel's
// input, so events given to send() pass through the channel, while events sent on this port skip
// it.
PPort* MMidiTrack::getOutputPort() const { return channel_ ? channel_->getOutputPort() : nullptr; }

// The change is a single atomic step, so two threads setting different bits at the same moment
// cannot overwrite each other's bit, as a separate read and store could.
void MMidiTrack::setStatus(uint16_t bit, bool on)
{
    if (on)
        status_.fetch_or(bit, std::memory_order_acq_rel);
    else
        status_.fetch_and(uint16_t(~bit), std::memory_order_acq_rel);
}

// ---- Routing

bool MMidiTrack::connect()
{
    if (isConnected())
        return false;
    // 1, 2. The player's sources; the base connection (the channel output to the output
    // connection); the input port to the input connection.
    if (MPlayer* player = getPlayer())
        player->addTrack(this);
    if (channel_)
        channel_->activateEffectSlots(true);
    MTrack::connect();
    PStudio* studio = PStudio::getStudio();
    if (studio && input_)
        studio->addConnection(input_, inputConnection_);
    // 3. The saved mute becomes the mute; idle passes; streaming while the transport runs.
    muted_.store(isMuteSaved() != 0);
    if (isMuteSaved())
        setMute(1);
    if (MIdleHook* idle = MModelServices::instance().idle)
        idle->addIdleReceiver(this);
    setStatus(kStreaming, gTransport().getState() == 3);
    // 4. The mixers, the channel's switch as partner, the instrument it plays into.
    if (channel_) {
        PMidiMixerDevice::instance().addMidiChannel(channel_);
        refreshLinkedInstrument();
    }
    // 5. The studio's solo and mute rules.
    if (studio)
        studio->addSoloMuteSwitch(this);
    // 6. A drum map to restore by name from the root's pool; a name it no longer holds
    // is cleared.
    if (hasStatus(kRestoreDrumMap))
        if (auto* pool = getRoot() ? dynamic_cast<PDrumMapLookup*>(getRoot()->getAttributes().getObject(
                                         PDrumMapLookup::kPoolKey))
                                   : nullptr) {
            // Without a pool this block is skipped: the bit and the name then stay for a later
            // connect, and write() still stores the name because it accepts either drum map bit.
            setStatus(kRestoreDrumMap, false);
            if (PDrumMap* map = pool->findDrumMap(drumMapName_.text()))
                setDrumMap(map);
            else
                drumMapName_ = "";
        }
    // 7. Record enable and monitor follow the channel when this root is playing.
    if (channel_ && getRoot() && getRoot()->isActiveRoot()) {
        // This depends on addTrack above: setRecordEnable gives up when the player finds no
        // context for the track.
        setRecordEnable(channel_->getRecordEnableValue().getValue() != 0);
        setMonitor(channel_->getMonitorValue().getValue() != 0);
    }
    // 8. A stored preset becomes the instrument's program when its list holds it. 9.
    changed(1);
    if (storedPreset_)
        if (PPresetBank* list = getPresetList(); list && getProgramValue()) {
            // A preset found at index 7, say, sets the instrument's value and program_ to 7 and is
            // dropped, so sendBankAndPatch below applies program 7.
            const int32_t index = list->findGlobalIndex(storedPreset_);
            if (index >= 0) {
                getProgramValue()->setValue(index);
                program_ = index;
                setStoredPreset(nullptr);
            } else {
                // The preset is not in the list, so it is kept and program_ is made equal to the
                // instrument's value. That equality is what makes sendBankAndPatch transmit the
                // stored preset instead of dropping it.
                program_ = getProgramValue()->getValue();
            }
        }
    sendBankAndPatch();
    return true;
}

void MMidiTrack::disconnect()
{
    if (!isConnected())
        return;
    // 1. The program the instrument plays now is what the track keeps.
    program_ = getProgramValue() ? getProgramValue()->getValue() : -1;
    PStudio* studio = PStudio::getStudio();
    if (studio)
        studio->removeSoloMuteSwitch(this);
    if (MIdleHook* idle = MModelServices::instance().idle)
        idle->removeIdleReceiver(this);
    if (channel_)
        channel_->activateEffectSlots(false);
    // Thru has to end while the connections stand: updateMidiThru finds its source and target
    // through them and does nothing once either is gone, which would leave pending notes without
    // their note-offs.
    updateMidiThru(false, midiChannel_);
    if (isRecording()) {
        // The bit is up just for the length of this punch-out, so the recorder can tell it from an
        // ordinary one.
        setStatus(kStoppedByDisconnect, true);
        punchOut(gTransport().getPositionSeconds());
        setStatus(kStoppedByDisconnect, false);
        OuterHold record(&recordLock_);
        // A part made for the take is given up. A target part is left in place, since
        // transportStopped looks for a target without a record context and arms it again.
        if (recordPart_ && recordPart_ != recordTarget_)
            setRecordPart(nullptr);
    }
    if (isRecordEnabled()) {
        joinPunchListeners(false);
        OuterHold record(&recordLock_);
        setRecordContext(nullptr);
    }
    if (input_)
        input_->disconnectAll();
    clearChaseQueue();
    if (MPlayer* player = getPlayer())
        player->removeTrack(this);
    if (hasStatus(kDrumMapActive)) {
        // The restore bit must be set before the removal, because removeDrumMap clears the map's
        // name unless it finds this bit, and the next connect could then not look the map up.
        setStatus(kRestoreDrumMap, true);
        removeDrumMap();
    }
    // removeDrumMap has moved the input back to inputConnection_ by now, so this removes the
    // connection that really stands.
    if (studio && input_)
        studio->removeConnection(input_, inputConnection_);
    if (channel_)
        PMidiMixerDevice::instance().removeMidiChannel(channel_);
    // Playback events name the track as their source; none may outlive the connection.
    flushQueue();
    MTrack::disconnect();
    changed(1);
}

void MMidiTrack::setOutputDevice(PPort* port)
{
    // Thru off first: its note-offs read the pending notes under the record lock, which
    // is never taken inside the playback lock.
    updateMidiThru(false, midiChannel_);
    // The player's lock is taken before the track's own, and code that needs both has to keep that
    // order, or two threads could block each other.
    OuterHold player(playerLock());
    PlaybackHold hold(getLock());
    const bool wasSoloed = isConnected() && isSolo();
    PStudio* studio = PStudio::getStudio();
    // The solo is unlinked while the old connection still stands and linked again after the new
    // one is made; updateSoloMute then works the mutes out afresh.
    if (wasSoloed && studio)
        studio->setSoloLinked(this, false);
    PPort* channelOutput = getOutputPort();
    PortReference connection = getPortReference();
    const bool drumMap = drumMapDevice_ != nullptr;
    // With a drum map the channel's output leads to the map's device and stays there. Just the
    // map's default destination changes further down.
    if (studio && channelOutput && !drumMap)
        studio->removeConnection(channelOutput, connection);
    linkChannel();
    connection.kind = PortReference::kDevicePort;
    PDevice* owner = port ? port->getOwner() : nullptr;
    if (port && studio)
        studio->setDefaultMidiOutput(port);
    // Names are cleared first and filled again below from a port that has an owning device. With a
    // drum map and no port the old names stay in the reference, while the map's default
    // destination becomes null.
    if (!drumMap || (port && !owner)) {
        connection.deviceName = "";
        connection.portName = "";
    }
    if (owner) {
        connection.deviceName = owner->getName();
        connection.portName = port->getPortName();
    }
    setPortReference(connection);
    if (drumMap)
        drumMapDevice_->setDefaultDestination(owner ? port : nullptr); // the stage's own connection
    else if (owner && studio && channelOutput && isConnected())
        studio->addConnection(channelOutput, connection);
    if (wasSoloed && studio) {
        studio->setSoloLinked(this, true);
        studio->updateSoloMute();
    }
    // Turning thru on takes no record lock here, so unlike turning it off it can be done inside
    // the playback hold. It comes last because it searches the new connections for its target.
    if (port && isThruActive())
        updateMidiThru(true, midiChannel_);
    refreshLinkedInstrument();
    deferChanged(1);
}

void MMidiTrack::setInputPort(PPort* port)
{
    OuterHold record(&recordLock_);
    // The record lock is already held and updateMidiThru takes it again, so this relies on the
    // lock letting the same thread enter twice.
    updateMidiThru(false, midiChannel_);
    PStudio* studio = PStudio::getStudio();
    // With a drum map the input port hangs on the map's thru output and stays there; the map's
    // device changes its source port instead.
    if (studio && input_ && !drumMapDevice_)
        studio->removeConnection(input_, inputConnection_);
    if (nameConnectionAfter(inputConnection_, port)) {
        if (drumMapDevice_)
            drumMapDevice_->setSourcePort(port);
        else if (studio && input_)
            studio->addConnection(input_, inputConnection_);
    } else if (!port && drumMapDevice_) {
        drumMapDevice_->setSourcePort(nullptr);
    }
    if (port && isThruActive())
        updateMidiThru(true, midiChannel_);
    deferChanged(1);
}

void MMidiTrack::setMidiChannel(int32_t channel)
{
    // Thru ends before the channel changes so that note-offs go where the notes sounded: moving
    // from channel 3 to 5, the pending notes are ended on 3.
    updateMidiThru(false, midiChannel_);
    // Valid channels are 0 to 15, and -1 leaves each event on its own channel. Any other value,
    // such as 16, becomes -1.
    midiChannel_ = channel < -1 || channel > 15 ? -1 : channel;
    if (isThruActive())
        updateMidiThru(true, midiChannel_);
    refreshLinkedInstrument();
    changed(1);
}

// ---- Drum map

const PortReference& MMidiTrack::getConnection() const
{
    // The base port reference keeps naming the real destination while a drum map is active. What
    // the channel output is then connected to is the map's device, named by drumMapOutput_.
    return hasStatus(kDrumMapActive) ? drumMapOutput_ : getPortReference();
}

PPort* MMidiTrack::getNamingOutputPort() const
{
    return drumMapDevice_ ? drumMapDevice_->getDefaultOutput() : getOutputPort();
}

PDrumMap* MMidiTrack::getDrumMap() const { return drumMapDevice_ ? drumMapDevice_->getDrumMap() : nullptr; }

bool MMidiTrack::isDrumSoundMuted(int32_t pitch) const
{
    PDrumMap* map = hasStatus(kDrumMapActive) ? getDrumMap() : nullptr;
    if (!map)
        return false;
    const int32_t sound = map->getSound(pitch);
    // The sign is tested first because a negative result has its high bits set: -1 contains every
    // bit, so without the test a pitch with no sound would count as muted.
    return sound >= 0 && (sound & PDrumMap::kSoundMuted) != 0;
}

namespace {
PortReference portReferenceTo(PPort* port)
{
    PortReference connection = emptyPortReference();
    nameConnectionAfter(connection, port);
    return connection;
}

// Moves a studio connection of `port` from one reference to another.
void moveConnection(PPort* port, const PortReference& from, const PortReference& to)
{
    PStudio* studio = PStudio::getStudio();
    if (!studio || !port)
        return;
    studio->removeConnection(port, from);
    studio->addConnection(port, to);
}
} // namespace

void MMidiTrack::setDrumMap(PDrumMap* map)
{
    if (!map)
        return;
    if (!isConnected()) {
        // Made at the next connect, from the root's pool.
        drumMapName_ = map->getName();
        setStatus(kRestoreDrumMap, true);
        changed(1);
        return;
    }
    // A device that already exists just gets the new map, so its studio connections and the
    // track's routing stay untouched.
    if (drumMapDevice_) {
        if (drumMapDevice_->getDrumMap() != map) {
            drumMapDevice_->setDrumMap(map);
            drumMapName_ = map->getName();
        }
        changed(1);
        return;
    }
    // The device is given the track's real output and input references before the track's own
    // ports are moved onto it. Those references are not overwritten, which lets removeDrumMap put
    // both connections back.
    drumMapDevice_ = new PDrumMapTrackDevice(map, getPortReference(), inputConnection_, this);
    drumMapDevice_->addToStudio();
    PPort* channelOutput = getOutputPort();
    drumMapOutput_ = emptyPortReference();
    drumMapOutput_.deviceName = drumMapDevice_->getName();
    drumMapOutput_.portName = drumMapDevice_->getMainInputName();
    moveConnection(channelOutput, getPortReference(), drumMapOutput_);
    drumMapInput_ = portReferenceTo(drumMapDevice_->getThruOutput());
    moveConnection(input_, inputConnection_, drumMapInput_);
    if (channel_)
        channel_->setDrumMapOutputs(drumMapDevice_->getDefaultOutput(), drumMapDevice_->getThruInput());
    // The bit is set after both connections have moved; from here getConnection answers with the
    // link to the map.
    setStatus(kDrumMapActive, true);
    drumMapName_ = map->getName();
    changed(1);
}

void MMidiTrack::removeDrumMap()
{
    if (!drumMapDevice_)
        return;
    PPort* channelOutput = getOutputPort();
    moveConnection(channelOutput, drumMapOutput_, getPortReference());
    moveConnection(input_, drumMapInput_, inputConnection_);
    if (channel_)
        channel_->setDrumMapOutputs(nullptr, nullptr);
    PDrumMapTrackDevice* device = drumMapDevice_;
    // The member is cleared before the device leaves the studio, so a call that comes back during
    // the removal, such as disconnectDrumMapOutput, finds no device and does nothing.
    drumMapDevice_ = nullptr;
    device->removeFromStudio();
    // The device may outlive the track's reference, so its pointer back to the track is cut before
    // the release.
    device->forgetTrack();
    device->release();
    drumMapOutput_ = emptyPortReference();
    drumMapInput_ = emptyPortReference();
    setStatus(kDrumMapActive, false);
    if (!hasStatus(kRestoreDrumMap))
        drumMapName_ = "";
    changed(1);
}

void MMidiTrack::connectDrumMapOutput()
{
    PStudio* studio = PStudio::getStudio();
    if (studio && drumMapDevice_ && getOutputPort())
        studio->addConnection(getOutputPort(), drumMapOutput_);
}

void MMidiTrack::disconnectDrumMapOutput()
{
    PStudio* studio = PStudio::getStudio();
    if (studio && drumMapDevice_ && getOutputPort())
        studio->removeConnection(getOutputPort(), drumMapOutput_);
}

// ---- Linked instruments

CmObject* MMidiTrack::getLinkedInstrument(int32_t index) const
{
    return index >= 0 && index < int32_t(linked_.size()) ? linked_[size_t(index)] : nullptr;
}

// Just the front instrument is watched, for its end. Code that changes the list stops watching
// before the change and starts again after it; otherwise the dependency would stay on an
// instrument that is no longer in front. The list itself takes no references.
void MMidiTrack::observeFirstInstrument(bool on)
{
    if (linked_.empty())
        return;
    if (on)
        linked_.front()->addDependent(this);
    else
        linked_.front()->removeDependent(this);
}

void MMidiTrack::addLinkedInstrument(CmObject* instrument, bool atFront)
{
    if (!instrument)
        return;
    observeFirstInstrument(false);
    if (atFront)
        linked_.insert(linked_.begin(), instrument);
    else
        linked_.push_back(instrument);
    observeFirstInstrument(true);
}

void MMidiTrack::removeLinkedInstrument(CmObject* instrument)
{
    const auto found = std::find(linked_.begin(), linked_.end(), instrument);
    if (found == linked_.end())
        return;
    observeFirstInstrument(false);
    linked_.erase(found);
    observeFirstInstrument(true);
}

// Leaves the list holding the channel's instrument alone, or empty without one. Instruments added
// through addLinkedInstrument go too, unless the list is already exactly right.
void MMidiTrack::refreshLinkedInstrument()
{
    CmObject* instrument = channel_ ? channel_->getInstrument() : nullptr;
    if (linked_.size() == 1 && linked_.front() == instrument)
        return;
    observeFirstInstrument(false);
    linked_.clear();
    if (instrument) {
        linked_.push_back(instrument);
        observeFirstInstrument(true);
    }
}

// ---- Playback output

void MMidiTrack::forceChannel(PMidiEvent& event) const
{
    // A track channel of -1 skips this, so a multi-channel part keeps the channels of its events.
    if (midiChannel_ >= 0)
        event.setChannel(uint8_t(midiChannel_));
}

void MMidiTrack::send(PMidiEvent* event)
{
    if (output_)
        output_->sendEvent(event);
}

// The list holds its own reference next to the caller's. It is given back when
// updateOutputActivity has shown the event or when clearSent empties the list.
void MMidiTrack::addSent(PMidiEvent* event)
{
    event->retain();
    sent_.push_back(event);
}

void MMidiTrack::clearSent()
{
    for (PMidiEvent* event : sent_)
        event->release();
    sent_.clear();
}

// Takes over the caller's reference: each way out of the method releases the event once, and a
// queue or the sent list that keeps it holds a reference of its own.
void MMidiTrack::queuePlaybackEvent(PEvent* playback)
{
    auto* event = dynamic_cast<PMidiEvent*>(playback);
    if (!event) {
        if (playback)
            playback->release();
        return;
    }
    forceChannel(*event);
    PlaybackHold hold(getLock());
    const uint8_t status = event->getStatus();
    const bool isNote = status == 0x90 || status == 0x80;
    // Events marked for chasing describe state from before the start position and are not played
    // here. System exclusive data goes straight into the chase queue, unless it is longer than the
    // limit, and the rest is collected in the chase table. Notes are never collected, even when
    // marked.
    if (event->getChase() == 1 && !isNote) {
        if (status == 0xF0) {
            auto* sysex = dynamic_cast<PSysexEvent*>(event);
            if (sysex && sysex->getDataLength() <= kMaxChaseSysex)
                chaseQueue_.insertSorted(event);
            event->release();
            return;
        }
        recordChaseEvent(event);
        event->release();
        return;
    }
    // The processor runs before the mute test, so it keeps advancing with the song even while the
    // track's own events are being dropped.
    if (channel_ && channel_->hasMidiProcessor())
        channel_->processMidi(0.0, event->getTime() + kProcessorLead);
    if (isMuted() || (isNote && isDrumSoundMuted(event->getData1()))) {
        event->release();
        return;
    }
    // While streaming, the event goes out at once with its play time. The source set here is what
    // lets flushEvents take this track's events back later, and the sent list keeps the event for
    // the activity display.
    if (hasStatus(kStreaming)) {
        event->setFlag(kPlayTimeFlag, true);
        event->setSource(this);
        send(event);
        addSent(event);
        event->release();
        return;
    }
    // The queue keeps its own reference.
    getQueue().insertSorted(event);
    event->release();
}

// Turns a filled queue into a stream. Streaming is switched on inside the same hold that empties
// the queue, so queuePlaybackEvent on another thread either gets its event in before the loop or
// sends it directly; none can be left behind.
void MMidiTrack::prepareStart()
{
    PlaybackHold hold(getLock());
    setStatus(kStreaming, true);
    while (auto* event = static_cast<PEvent*>(getQueue().removeFirst())) {
        auto* midi = static_cast<PMidiEvent*>(event);
        if (channel_ && channel_->hasMidiProcessor())
            channel_->processMidi(0.0, midi->getTime() + kProcessorLead);
        midi->setFlag(kPlayTimeFlag, true);
        midi->setSource(this);
        if (!isMuted()) {
            send(midi);
            addSent(midi);
        }
        // removeFirst hands over the queue's reference. A muted track drops its events here, but
        // the processor above has still seen their times.
        midi->release();
    }
}

void MMidiTrack::flushQueue()
{
    {
        PlaybackHold hold(getLock());
        activity_.setValue(0);
        hold_.store(-1.0);
        clearSent();
        // From here queuePlaybackEvent collects events instead of sending them, until
        // prepareStart, or restartPlayback on a running transport, sets the bit again.
        setStatus(kStreaming, false);
        chaseQueue_.removeAll();
    }
    MTrack::flushQueue();
}

void MMidiTrack::transportStopped()
{
    flushQueue();
    setStatus(kResumeRecording, false);
    MMidiPartEvent* target = nullptr;
    {
        OuterHold record(&recordLock_);
        if (recordTarget_ && !recordContext_) {
            target = recordTarget_;
            // The extra reference keeps the part alive between leaving the record lock and the
            // recorder's call below.
            target->retain();
        }
    }
    if (target) {
        // The take into the part ended with the record context; arm it again.
        setRecordTarget(target, true);
        target->release();
    }
    if (hasStatus(kRestoreRecordAtStop)) {
        if (!isRecordEnabled())
            setChannelRecordValue(true);
        setStatus(kRestoreRecordAtStop, false);
    }
}

void MMidiTrack::restartPlayback()
{
    flushQueue();
    // Events already sent ahead name this track as their source. They are taken back before the
    // player chases the track afresh, or they would sound next to their replacements.
    if (PPort* output = getOutputPort())
        output->flushEvents(this);
    // flushQueue has cleared the bit, so it is set again from the transport's state before the
    // player delivers new events.
    setStatus(kStreaming, gTransport().getState() == 3);
    // This track alone: refreshing all of them would restart this one again.
    if (MPlayer* player = getPlayer(); player && player->hasTrack(this))
        player->chaseTrack(this, gTransport().getPlayTimeSeconds());
}

void MMidiTrack::recordChaseEvent(PMidiEvent* event)
{
    if (event)
        MidiChaseTable::get().record(*event);
}

void MMidiTrack::emitChaseTable(double time)
{
    PlaybackHold hold(getLock());
    MidiChaseTable::get().emit(chaseQueue_, time);
}

void MMidiTrack::clearChaseQueue()
{
    PlaybackHold hold(getLock());
    chaseQueue_.removeAll();
}

void MMidiTrack::sendChaseEvents()
{
    PlaybackHold hold(getLock());
    // A muted track leaves its chase queue filled rather than emptying it, so the collected state
    // is still there for cycleJumped.
    if (isMuted())
        return;
    PMidiSetup& setup = PMidiSetup::get();
    while (auto* event = static_cast<PMidiEvent*>(chaseQueue_.removeFirst())) {
        event->setSource(this);
        if (setup.isChaseFiltered(event->getStatus())) {
            event->release();
            continue;
        }
        // A pressed sustain pedal (controller 64, value not 0) joins the playback queue with its
        // own time and goes out in order with the notes. A released pedal, value 0, takes the
        // immediate path below like the other controllers.
        if (event->getStatus() == 0xB0 && event->getData1() == 64 && event->getData2() != 0) {
            addSent(event);
            getQueue().insertSorted(event);
            event->release();
            continue;
        }
        event->setTime(-1.0);
        send(event);
        addSent(event);
        event->release();
    }
}

// Replays the collected controller state at the start of a new cycle pass. The chase queue is only
// read, so the next jump finds the same events. The copies are queued after the hold ends, because
// queuing can itself insert into the playback queues.
void MMidiTrack::cycleJumped(double time)
{
    std::vector<PMidiEvent*> copies;
    {
        PlaybackHold hold(getLock());
        for (auto* event = chaseQueue_.getFirstEvent(); event; event = event->getNextEvent()) {
            auto* copy = static_cast<PMidiEvent*>(event->clone());
            copy->setTime(time);
            // Without clearing the mark, queuePlaybackEvent would collect the copy in the chase
            // table again instead of playing it.
            copy->setChase(0);
            copies.push_back(copy);
        }
    }
    for (PMidiEvent* copy : copies)
        queuePlaybackEvent(copy);
}

// ---- Resets

void MMidiTrack::sendReset()
{
    if (!output_)
        return;
    FMessage notesOff("AllNotesOff");
    output_->forwardMessage(&notesOff);
    FMessage reset("Reset MIDI");
    // The message counts channels from 1, so track channel 0 is sent as 1. A track without a fixed
    // channel leaves the entry out.
    if (midiChannel_ >= 0)
        reset.setInt("Channel", midiChannel_ + 1);
    output_->forwardMessage(&reset);
}

void MMidiTrack::queueControllerReset(double time)
{
    const int32_t first = midiChannel_ >= 0 ? midiChannel_ : 0;
    const int32_t last = midiChannel_ >= 0 ? midiChannel_ : 15;
    // The channel is merged into the low half of the first byte: 0xB0 on channel 9 becomes 0xB9. A
    // track with a fixed channel queues 6 events, one without queues 16 times 6, which is 96.
    static constexpr uint8_t kEvents[6][3] = {{0xB0, 1, 0},   {0xB0, 2, 0},   {0xB0, 64, 0},
                                              {0xB0, 123, 0}, {0xD0, 0, 127}, {0xE0, 0x00, 0x40}};
    for (int32_t channel = first; channel <= last; ++channel)
        for (const auto& bytes : kEvents) {
            auto* event = new PMidiEvent(uint8_t(bytes[0] | channel), bytes[1], bytes[2]);
            event->setTime(time);
            queuePlaybackEvent(event);
        }
}

PDeviceNode* MMidiTrack::getPresetTarget(int32_t index) const
{
    if (index != 0)
        return nullptr;
    if (auto* instrument = dynamic_cast<PDeviceNode*>(getLinkedInstrument(0)))
        return instrument;
    // Else the node of the installed device or interface the channel's output reaches.
    return channel_ ? channel_->findDestination() : nullptr;
}

PPresetBank* MMidiTrack::getPresetList() const
{
    auto* node = dynamic_cast<PDeviceNode*>(getLinkedInstrument(0));
    return node && node->getPresetBankCount() > 0 ? node->getPresetBank(0) : nullptr;
}

UIntValue* MMidiTrack::getProgramValue() const
{
    auto* node = dynamic_cast<PDeviceNode*>(getLinkedInstrument(0));
    return node ? node->getPresetChoiceValue() : nullptr;
}

// The value counts through the whole list, and findBankForIndex turns it into a bank and an index
// within that bank. The cast below relies on the caller having a list, which getPresetList returns
// only when the first linked instrument is a device node.
void MMidiTrack::selectProgramPreset(PPresetBank& list, const UIntValue& value)
{
    int32_t local = 0;
    PPresetBank* bank = value.getValue() >= 0 ? list.findBankForIndex(value.getValue(), local) : nullptr;
    if (bank && bank->isTrackRecallable())
        bank->selectPreset(local, static_cast<PDeviceNode*>(getLinkedInstrument(0)));
}

void MMidiTrack::sendBankAndPatch()
{
    PPresetBank* list = getPresetList();
    UIntValue* value = getProgramValue();
    if (list && value) {
        if (!storedPreset_ || program_ < 0 || program_ != value->getValue()) {
            // The track's program is applied to the instrument again; a stored preset
            // that no longer matches it is dropped.
            const int32_t program = program_;
            // The program is copied before it is forgotten. After this call program_ is -1 and the
            // instrument's own value is what counts, so calling again just selects the current
            // value once more; disconnect reads that value back into program_.
            setStoredPreset(nullptr);
            program_ = -1;
            if (program >= 0)
                value->setValue(program);
            selectProgramPreset(*list, *value);
        } else {
            // Reached when the stored preset is not in the list and the instrument still shows the
            // program seen at connect, for example both 4. Had the user moved it to 5, the branch
            // above would have dropped the preset.
            list->transmitPreset(storedPreset_, static_cast<PDeviceNode*>(getLinkedInstrument(0)));
        }
    } else {
        // The fallback for an instrument without a preset list: plain bank and program messages on
        // the track's channel, with a negative time so that they go out at once.
        const auto sendNow = [this](uint8_t status, uint8_t data1, uint8_t data2) {
            auto* event = new PMidiEvent(status, data1, data2);
            event->setTime(-1.0);
            forceChannel(*event);
            event->setSource(this);
            send(event);
            event->release();
        };
        forBankAndPatch(sendNow);
    }
    if (channel_) {
        channel_->tellParameter("pan", -1.0);
        channel_->tellParameter("volume", -1.0);
    }
}

void MMidiTrack::resolvePendingProgram()
{
    PPresetBank* list = getPresetList();
    // A bank and patch set quietly can be turned into a program only once the instrument offers a
    // list, so this is tried again on each new port connection.
    if (!programPending_ || !list || (bank_ < 0 && patch_ < 0))
        return;
    program_ = list->lookupPreset(int8_t(patch_), int16_t(bank_));
    // Cleared whatever the lookup found, so a bank and patch the list does not know are not
    // searched for again.
    programPending_ = false;
    if (program_ >= 0)
        sendBankAndPatch();
}

// ---- Sounding single events

bool MMidiTrack::passesChannelModifiers(const PMidiEvent& event) const
{
    return !channel_ || channel_->passesModifiers(event);
}

void MMidiTrack::playEventNow(MMidiEvent* event, const MContext& context)
{
    MPlayer* player = getPlayer();
    if (!player || !event)
        return;
    // The made event belongs to this method and is released on each path, including when it turns
    // out not to be a MIDI event.
    PEvent* made = player->createPlaybackEvent(context, event);
    auto* midi = dynamic_cast<PMidiEvent*>(made);
    if (!midi) {
        if (made)
            made->release();
        return;
    }
    forceChannel(*midi);
    TGTransport& transport = gTransport();
    // While the transport runs, the event is stamped with play time. Otherwise it gets the clock
    // time and the urgent mark, because play time is not advancing.
    if (transport.getState() == 3) {
        midi->setFlag(kPlayTimeFlag, true);
        midi->setTime(transport.getPlayTimeSeconds());
    } else {
        midi->setFlag(kUrgentFlag, true);
        midi->setFlag(kPlayTimeFlag, false);
        midi->setTime(transport.getCurrentTimeSeconds());
    }
    // The note sounds as the track plays it: with the track parameters, unless they are
    // switched off or filter it out.
    TrackParaEffect* parameters = channel_ ? channel_->getTrackParaEffect() : nullptr;
    const bool applies = parameters && channel_->isInsertSlotOn(0) && !channel_->areInsertsBypassed();
    PPort* output = getOutputPort();
    // The tests run from left to right: the track parameters may change the event or refuse it,
    // and the modifiers then judge the changed event. This is done by hand because the event goes
    // out on the channel's output port and skips the channel's own inserts.
    if (output && (!applies || parameters->applyToEvent(midi)) && passesChannelModifiers(*midi))
        output->sendEvent(midi);
    midi->release();
}

bool playNoteEvent(MMidiEvent* note, const MContext& context)
{
    auto* track = dynamic_cast<MMidiTrack*>(trackOfContext(context));
    if (!track || !note)
        return false;
    track->playEventNow(note, context);
    return true;
}

// ---- Bank and program

void MMidiTrack::setBank(int32_t bank)
{
    bank_ = bank;
    sendBankAndPatch();
    if (gTransport().getState() == 3 && gTransport().isInsideCycle())
        restartPlayback();
    changed(1);
}

void MMidiTrack::setPatch(int32_t patch)
{
    patch_ = patch;
    sendBankAndPatch();
    if (gTransport().getState() == 3 && gTransport().isInsideCycle())
        restartPlayback();
    changed(1);
}

// Nothing is sent and nobody is told. One of the two values being 0 or more is enough to leave the
// work to resolvePendingProgram.
void MMidiTrack::setBankAndPatchQuietly(int32_t bank, int32_t patch)
{
    bank_ = bank;
    patch_ = patch;
    programPending_ = bank_ >= 0 || patch_ >= 0;
}

void MMidiTrack::setStoredPreset(FShared* preset)
{
    if (preset == storedPreset_)
        return;
    if (preset)
        preset->retain();
    if (storedPreset_)
        storedPreset_->release();
    storedPreset_ = preset;
}

// ---- Monitor, thru, solo and mute

void MMidiTrack::setMonitor(bool on)
{
    setStatus(kMonitor, on);
    if (!on)
        releaseHangingNotes();
}

// ---- Recording

void MMidiTrack::clearRecordFields()
{
    // The cleanup object is told to forget the track but is not released. Its destructor would
    // otherwise write into the track's reference, possibly after the track is gone.
    if (recordCleanup_) {
        recordCleanup_->forgetTrack();
        recordCleanup_ = nullptr;
    }
    setRecordPart(nullptr);
    setRecordTargetPart(nullptr);
    setRecordContext(nullptr);
    setRecordMacro(nullptr);
    for (MMidiNote* note : recordState_.pendingNotes)
        note->release();
    recordState_.pendingNotes.clear();
    clearHeldNotes();
    recordState_.passCount = 0;
    recordState_.position = 0.0;
    recordState_.cycleState = MMidiRecordState::kNoPass;
}

namespace {
// The new object is retained before the old one is released, so it survives even when the old
// object held the last other reference to it.
template <class T> void replaceCounted(T*& slot, T* value)
{
    if (slot == value)
        return;
    if (value)
        value->retain();
    if (slot)
        slot->release();
    slot = value;
}
} // namespace

// The atomic flag mirrors whether there is a part, so code outside the record lock can ask if a
// take is running. Setting the member directly would leave the two apart.
void MMidiTrack::setRecordPart(MMidiPartEvent* part)
{
    replaceCounted(recordPart_, part);
    recording_.store(recordPart_ != nullptr, std::memory_order_release);
}

void MMidiTrack::setRecordTargetPart(MMidiPartEvent* part) { replaceCounted(recordTarget_, part); }

// Unlike setRecordPart, this takes over the caller's reference: the context from findTrackContext
// is stored without a retain and released when it is replaced.
void MMidiTrack::setRecordContext(MPlayContext* context)
{
    if (recordContext_ && recordContext_ != context)
        recordContext_->release();
    recordContext_ = context;
    recordEnabled_.store(recordContext_ != nullptr, std::memory_order_release);
}

void MMidiTrack::setRecordMacro(MMacroCommand* macro) { replaceCounted(recordMacro_, macro); }

void MMidiTrack::releaseRecordCleanup()
{
    if (MRecordCleanup* cleanup = recordCleanup_)
        cleanup->release(); // its destructor clears the reference
}

void MMidiTrack::addPendingNote(MMidiNote* note)
{
    if (!note)
        return;
    note->retain();
    recordState_.pendingNotes.push_back(note);
}

// The list's reference is given back here and may be the last one, so a caller that goes on using
// the note needs its own. A note that was added twice loses one entry per call.
void MMidiTrack::removePendingNote(MMidiNote* note)
{
    auto& notes = recordState_.pendingNotes;
    const auto found = std::find(notes.begin(), notes.end(), note);
    if (found == notes.end())
        return;
    notes.erase(found);
    note->release();
}

void MMidiTrack::addHeldNote(MMidiNote* note)
{
    if (!note)
        return;
    note->retain();
    recordState_.heldNotes.push_back(note);
}

void MMidiTrack::clearHeldNotes()
{
    for (MMidiNote* note : recordState_.heldNotes)
        note->release();
    recordState_.heldNotes.clear();
}

void MMidiTrack::joinPunchListeners(bool on)
{
    // Never under the record lock: the transport calls its listeners under its punch lock,
    // and they take the record lock.
    if (punchListening_ == on)
        return;
    punchListening_ = on;
    if (on)
        gTransport().addPunchListener(&punchListener_);
    else
        gTransport().removePunchListener(&punchListener_);
}

void MMidiTrack::setRecordEnable(bool on)
{
    const double position = gTransport().getPositionSeconds();
    if (!on) {
        if (!isRecordEnabled())
            return;
        // The take is closed while the record context is still set; the context is removed below,
        // after the punch listener has left.
        if (isRecording())
            punchOut(position);
        joinPunchListeners(false);
        {
            OuterHold record(&recordLock_);
            setRecordContext(nullptr);
        }
        updateMidiThru(false, midiChannel_);
        return;
    }
    // A second enable keeps the present context, which is why a change of domain during a take
    // switches record enable off and on again.
    if (isRecordEnabled())
        return;
    MPlayer* player = getPlayer();
    MPlayContext* context = player ? player->findTrackContext(this) : nullptr;
    if (!context)
        return; // not part of the played project
    {
        OuterHold record(&recordLock_);
        setRecordContext(context);
    }
    joinPunchListeners(true);
    updateMidiThru(true, midiChannel_);
    // The listener hears of later punches only. When the transport is already punched in, the take
    // has to be started here.
    if (gTransport().isPunchedIn())
        punchIn(position);
}

void MMidiTrack::setRecordTarget(MMidiPartEvent* part, bool on)
{
    if (MMidiTrackRecorder* recorder = getRecorder())
        recorder->setRecordTarget(*this, part, on);
}

int32_t MMidiTrack::punchIn(double time)
{
    MMidiTrackRecorder* recorder = getRecorder();
    return recorder ? recorder->punchIn(*this, time) : 0;
}

int32_t MMidiTrack::punchOut(double time)
{
    MMidiTrackRecorder* recorder = getRecorder();
    return recorder ? recorder->punchOut(*this, time) : 1;
}

void MMidiTrack::recordTick(double now)
{
    if (MMidiTrackRecorder* recorder = getRecorder())
        recorder->recordTick(*this, now);
}

void MMidiTrack::processRecordInput(PMidiEvent* event)
{
    if (MMidiTrackRecorder* recorder = getRecorder(); recorder && event)
        recorder->processRecordInput(*this, event);
}

void MMidiTrack::sendNoteOffNow(const MMidiNote& note, int32_t channel)
{
    // The masks keep the bytes inside MIDI's ranges. A note on channel 2 with key 60 gives 0x82 60
    // 0, and a channel argument of 9 turns that into 0x89 60 0.
    auto* off = new PMidiEvent(uint8_t(0x80 | (note.getChannel() & 0x0F)), uint8_t(note.getKey() & 0x7F), 0);
    if (channel >= 0)
        off->setChannel(uint8_t(channel));
    off->setTime(-1.0);
    off->setSource(this);
    send(off);
    off->release();
}

// Silences the pending notes but leaves them in the list, so the take can still give them their
// lengths.
void MMidiTrack::sendPendingNoteOffs()
{
    OuterHold record(&recordLock_);
    for (MMidiNote* note : recordState_.pendingNotes)
        sendNoteOffNow(*note, midiChannel_);
}

// Unlike sendPendingNoteOffs, this also gives the notes up: a later note-off finds no pending note
// to close.
void MMidiTrack::releaseHangingNotes()
{
    OuterHold record(&recordLock_);
    for (MMidiNote* note : recordState_.pendingNotes) {
        sendNoteOffNow(*note, midiChannel_);
        note->release();
    }
    recordState_.pendingNotes.clear();
    clearHeldNotes();
}

void MMidiTrack::updateMidiThru(bool on, int32_t channel)
{
    // Just the input's first connection is looked at. Without it, or without a target that belongs
    // to a device, the call does nothing, note-offs included.
    PPort* source = input_ ? input_->getConnection(0) : nullptr;
    // The target is the first port of a device among the channel output's connections
    // (meters and editors listen there too, without a device).
    PPort* channelOutput = getOutputPort();
    PPort* target = nullptr;
    for (int32_t i = 0; channelOutput && (target = channelOutput->getConnection(i)) != nullptr; ++i)
        if (target->getOwner())
            break;
    PDevice* device = target ? target->getOwner() : nullptr;
    if (!source || !target || !device)
        return;
    if (!on) {
        {
            // The note-offs use the channel handed in, not the present member, so a caller can
            // still end notes on the channel they were started on.
            OuterHold record(&recordLock_);
            for (MMidiNote* note : recordState_.pendingNotes)
                sendNoteOffNow(*note, channel);
        }
        // Just a device that accepted the thru connection earlier is asked to drop it.
        if (hasStatus(kThruInDevice)) {
            setStatus(kThruInDevice, false);
            FMessage message("DisconnectMidiThru");
            message.setObject("Input", target, 0);
            message.setObject("Output", source, 0);
            message.setInt("SourceChannel", -1);
            message.setInt("DestinationChannel", midiChannel_);
            device->handleMessage(&message);
        }
        return;
    }
    if (!PMidiSetup::get().hasState(PMidiSetup::kThruActive))
        return;
    FMessage message("ConnectMidiThru");
    // The names are seen from the device: its input is the port this track plays into, and its
    // output is the port the events come from.
    message.setObject("Input", target, 0);
    message.setObject("Output", source, 0);
    message.setInt("SourceChannel", -1);
    message.setInt("DestinationChannel", midiChannel_);
    // The device's answer decides who passes the input on. If it accepts, thruEvent stops sending
    // copies; otherwise each note would sound twice.
    setStatus(kThruInDevice, device->handleMessage(&message));
}

void MMidiTrack::thruEvent(PMidiEvent* event)
{
    if (!event)
        return;
    // Set on the incoming event before the copy is made, so the copy carries the mark too.
    if (event->hasFlag(kLiveInputFlag))
        event->setFlag(kUrgentFlag, true);
    PMidiSetup& setup = PMidiSetup::get();
    if (!hasStatus(kThruInDevice) && setup.hasState(PMidiSetup::kThruActive) &&
        !setup.getFilters().isThruFiltered(event->getStatus())) {
        // The reserve can run empty. The event is then counted as dropped and not passed on, but
        // its activity still shows.
        PMidiEvent* copy = PMidiEvent::copyFromReserve(*event);
        if (!copy) {
            droppedInput_.fetch_add(1, std::memory_order_relaxed);
            noteInputActivity(*event);
            return;
        }
        // Two kinds keep their time: events marked to keep it, and note-ons that already carry a
        // length. Anything else is sent at once.
        if (!copy->hasFlag(kKeepTimeFlag) && !(isNoteOn(*copy) && copy->getLength() != 0.0)) {
            // Sent at once; an instrument inside the program places it by its arrival.
            if (copy->hasFlag(kLiveInputFlag) && copy->getArrival() <= 0.0 && copy->getTime() > 0.0)
                copy->setArrival(copy->getTime());
            copy->setTime(-1.0);
        }
        forceChannel(*copy);
        copy->setSource(this);
        send(copy);
        copy->release();
    }
    noteInputActivity(*event);
}

// Statuses from 0xF1 upward are system messages such as the timing clock. They arrive all the time
// and would keep the display lit, so they are left out.
void MMidiTrack::noteInputActivity(const PMidiEvent& event)
{
    // The input thread keeps to atomics; the idle pass publishes into the value.
    if (event.getStatus() >= 0xF1)
        return;
    // Notes show their velocity and other input a fixed 64. One value fits, so the latest event
    // before the next idle pass wins.
    inputActivity_.store(isNoteOn(event) ? event.getData2() : 64, std::memory_order_release);
    const double until = gTransport().getCurrentTimeSeconds() + kActivityHold;
    // The hold only moves forward. If it stands at 10.0 and this event asks for 10.3, 10.3 is
    // stored; if another thread writes 11.0 in between, the failed exchange loads 11.0 and the
    // loop ends without overwriting it.
    double held = hold_.load(std::memory_order_acquire);
    while (held < until && !hold_.compare_exchange_weak(held, until, std::memory_order_acq_rel)) {
    }
}

void MMidiTrack::receiveInput(PMidiEvent* event)
{
    if (!event)
        return;
    // The channel works on the event itself, so thru and recording below both see the changed
    // event. A result of 2 drops it before it counts as activity.
    if (channel_ && channel_->transformInput(*event) == 2)
        return;
    if (!MMidiRecorder::passesInputFilters(*this, *event))
        return;
    // Activity shows whether or not the track passes the input on.
    if (isThruActive())
        thruEvent(event);
    else
        noteInputActivity(*event);
    // Thru has already happened, so a full queue costs the recording an event but not the sound.
    // The newest event is dropped and the waiting ones stay.
    if (inputQueue_.getCount() >= kMaxInputQueue) {
        droppedInput_.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    // The caller keeps its event. The queue gets a copy, which the idle pass releases after
    // recording it, and a push that fails has to release the copy here.
    PMidiEvent* copy = PMidiEvent::copyFromReserve(*event);
    if (!copy || !inputQueue_.push(copy)) {
        if (copy)
            copy->release();
        droppedInput_.fetch_add(1, std::memory_order_relaxed);
    }
}

void MMidiTrack::reserveInputCopies()
{
    // The input threads copy what they queue and pass through from the reserve.
    PMidiEvent::reserveBlocks(PMidiEvent::kPoolReserveCapacity);
}

void MMidiTrack::drainInputQueue()
{
    PMidiEvent* event = nullptr;
    while (inputQueue_.pop(event))
        event->release();
}

bool MMidiTrack::applyMute(bool on)
{
    muted_.store(on, std::memory_order_release);
    // Events already sent ahead would keep sounding, so muting takes them back by restarting the
    // track. Unmuting changes just the flag, and events arriving from then on pass.
    if (on)
        restartPlayback();
    deferChanged(1);
    if (MRoot* root = getRoot())
        root->setModified();
    return on;
}

bool MMidiTrack::applySolo(bool on)
{
    soloChanged(on);
    return on;
}

void MMidiTrack::soloChanged(bool on)
{
    deferChanged(1);
    if (soloEcho())
        return;
    soloEcho() = true;
    FMessage message(on ? "SoloOn" : "SoloOff");
    // The channel's output ends at the map's device, so with a drum map the message goes to the
    // map's outputs to reach the instruments behind it.
    if (drumMapDevice_) {
        if (PPort* output = drumMapDevice_->getDefaultOutput())
            output->forwardMessage(&message);
        for (int32_t i = 0; i < drumMapDevice_->getNumOutputs(); ++i)
            drumMapDevice_->getOutput(i)->forwardMessage(&message);
    } else if (PPort* output = getOutputPort()) {
        output->forwardMessage(&message);
    }
    soloEcho() = false;
}

void MMidiTrack::setChannelRecordValue(bool on)
{
    if (!channel_)
        return;
    UIntValue& record = channel_->getRecordEnableValue();
    if ((record.getValue() != 0) == on)
        return;
    if (isConnected())
        record.changeValue(on ? 1 : 0);
    else
        record.setValue(on ? 1 : 0);
}

// ---- Activity

void MMidiTrack::publishInputActivity()
{
    // Reading and emptying are one step, so an event that arrives right after it is kept for the
    // next pass instead of being wiped.
    const int32_t value = inputActivity_.exchange(-1, std::memory_order_acq_rel);
    if (value >= 0)
        activity_.changeValue(value);
}

void MMidiTrack::updateOutputActivity(double now)
{
    PlaybackHold hold(getLock());
    double scale = -1.0;
    if (channel_)
        scale = channel_->getScaleValue().getValue();
    for (auto it = sent_.begin(); it != sent_.end();) {
        PMidiEvent* event = *it;
        double time = event->getTime();
        // Play time is turned into clock time before it is compared with now. A negative time
        // marks an event sent at once and counts as due.
        if (event->hasFlag(kPlayTimeFlag) && time >= 0.0)
            time = gTransport().toClockSeconds(time);
        if (time > now) {
            ++it;
            continue;
        }
        int32_t value = 100;
        if (isNoteOn(*event))
            value = event->getData2();
        else if (event->getStatus() == 0xB0)
            value = event->getData2();
        // The level is scaled against 127: velocity 100 with a scale of 63.5 shows as 50. Without
        // a channel the scale stays at -1 and the level is left as it is.
        if (scale != -1.0)
            value = int32_t(value * scale / 127.0);
        activity_.changeValue(value);
        // A note holds the display to its end: one due at 5.0 with a length of 2.0 holds until
        // 7.0. A shorter hold never replaces a longer one.
        const double until = time + event->getLength();
        if (until > hold_.load())
            hold_.store(until);
        event->release();
        it = sent_.erase(it);
    }
    const double held = hold_.load();
    const int32_t value = activity_.getValue();
    // The level falls by 1 a pass while a hold runs or none is set, and by 2 once the hold is
    // over: 3, 1, 0. At 0 the hold returns to its unset state.
    if (held < 0.0 || now <= held) {
        if (value > 0)
            activity_.changeValue(value - 1);
    } else {
        const int32_t next = std::max(0, value - 2);
        activity_.changeValue(next);
        if (next == 0)
            hold_.store(-1.0);
    }
}

// ---- Messages

bool MMidiTrack::handleMessage(FMessage* message)
{
    if (!message)
        return false;
    if (message->isID(kIdleMessage)) {
        PMidiEvent* event = nullptr;
        // The waiting input is recorded before the tick, so a note-off in the queue closes its
        // note before the tick lengthens the notes still held. The test for a running take follows
        // the loop because an input event can resume one.
        while (inputQueue_.pop(event)) {
            processRecordInput(event);
            event->release();
        }
        if (isRecording())
            recordTick(gTransport().getPlayTimeSeconds());
        publishInputActivity();
        updateOutputActivity(gTransport().getCurrentTimeSeconds());
        return true;
    }
    if (message->is("SoloOn") || message->is("SoloOff")) {
        if (!soloEcho())
            if (PStudio* studio = PStudio::getStudio())
                studio->setSoloLinked(this, message->is("SoloOn"));
        return true;
    }
    const bool deviceRenamed = message->is("DeviceWasRenamed");
    if (deviceRenamed || message->is("PortWasRenamed")) {
        auto* text = dynamic_cast<CmString*>(message->getObject(deviceRenamed ? "DeviceName" : "PortName"));
        if (!text)
            return false;
        PortReference connection = getPortReference();
        CmStr& name = deviceRenamed ? connection.deviceName : connection.portName;
        // An unchanged name is left alone, so the project is not marked as modified by a message
        // that changes nothing.
        if (std::strcmp(name.text(), text->text()) != 0) {
            name = text->text();
            setPortReference(connection);
            if (MRoot* root = getRoot())
                root->setModified();
            changed(1);
        }
        return true;
    }
    if (message->is("PortConnected")) {
        // The instrument has to be refreshed first, since resolvePendingProgram looks for the
        // preset list on the first linked instrument.
        refreshLinkedInstrument();
        resolvePendingProgram();
        changed(1);
        return true;
    }
    if (message->is("WriteAccessInRecord")) {
        // Another party edits the part being recorded: stop the take; the next input event
        // resumes it.
        bool stop = false;
        {
            // The recorder's own edits carry their bit and do not stop the take. A take into a new
            // part goes on as well, since just a target part was there before for others to edit.
            // The decision is made under the lock and the punch-out follows outside it.
            OuterHold record(&recordLock_);
            stop = !hasStatus(kOwnEdit) && recordTarget_ && recordPart_ == recordTarget_;
            if (stop)
                setStatus(kResumeRecording, true);
        }
        if (stop)
            punchOut(gTransport().getPositionSeconds());
        return true;
    }
    if (message->is("Domain Changed")) {
        if (!isRecordEnabled())
            return true;
        bool punched = false;
        {
            OuterHold record(&recordLock_);
            punched = isRecording();
            // Without a running take the context can simply be exchanged. When the player has none
            // for the track, the old one stays.
            if (!punched) {
                MPlayer* player = getPlayer();
                if (MPlayContext* context = player ? player->findTrackContext(this) : nullptr)
                    setRecordContext(context);
            }
        }
        if (punched) {
            // Outside the record lock: record enable joins and leaves the punch listeners.
            setRecordEnable(false);
            setRecordEnable(true);
        }
        return true;
    }
    if (message->is("PlayContextChanged")) {
        if (channel_ && getRoot() && getRoot()->isActiveRoot()) {
            setRecordEnable(channel_->getRecordEnableValue().getValue() != 0);
            setMonitor(channel_->getMonitorValue().getValue() != 0);
        }
        return true;
    }
    return false;
}

void MMidiTrack::update(CmObject* sender, int32_t hint)
{
    // Hint 2 says the watched instrument is going away. The list holds no references, so it is
    // emptied at once to leave no dangling pointer.
    if (!linked_.empty() && sender == linked_.front() && hint == 2) {
        observeFirstInstrument(false);
        linked_.clear();
        changed(1);
        return;
    }
    auto* value = dynamic_cast<UValue*>(sender);
    if (hint != 1 || !value)
        return;
    // The other switch is matched by both bounds together, which for whole numbers leaves just tag
    // 4001.
    if (value->getTag() == PMidiChannel::kRecordEnableTag)
        setRecordEnable(value->getValue() != 0);
    else if (value->getTag() > 4000 && value->getTag() < 4002)
        setMonitor(value->getValue() != 0);
}

// ---- Persistence

namespace {
// The switch bits a file keeps: never the mute itself.
uint32_t storedSwitchBits(uint32_t flags) { return flags & ~SoloMuteSwitch::kMute; }
} // namespace

void MMidiTrack::keepPortToPort()
{
    // A reader tells the current record from the older one (ports stored as objects) by
    // the output connection's kind, so the track writes nothing but port-to-port.
    if (getPortReference().kind == kPortToPort)
        return;
    PortReference connection = getPortReference();
    connection.kind = kPortToPort;
    connection.index = 0;
    setPortReference(connection);
}

bool MMidiTrack::write(FArchive& archive)
{
    keepPortToPort();
    if (!MTrack::write(archive))
        return false;
    FByteStream* stream = archive.getStream();
    if (!stream)
        return false;
    // The order of these fields is the format: read() takes them in the same sequence, so a change
    // here needs the same change there.
    if (!stream->writeInt16(int16_t(inputConnection_.kind)) || !archive.writeString(inputConnection_.deviceName) ||
        !stream->writeInt16(int16_t(inputConnection_.index)) || !archive.writeString(inputConnection_.portName))
        return false;
    // The last value holds the place of a field that read() loads and ignores. Leaving it out
    // would shift everything that follows.
    if (!stream->writeInt32(midiChannel_) || !stream->writeInt32(int32_t(storedSwitchBits(getFlags()))) ||
        !stream->writeInt32(0))
        return false;
    // The channel's record: its effects, switches, volume, pan and send channels.
    if (!archive.writeObject(channel_, false))
        return false;
    // Either bit counts, so a track saved while disconnected, with its map still waiting to be
    // restored, keeps the map's name.
    const bool drumMap = hasStatus(kDrumMapActive) || hasStatus(kRestoreDrumMap);
    if (!stream->writeBool(drumMap))
        return false;
    if (drumMap && !archive.writeString(drumMapName_))
        return false;
    return archive.getError() == kArchiveNoError;
}

// Takes over the channel's reference. Without a channel a new one is made, and since nothing was
// loaded into it the finishing steps are skipped; they run after the channel is attached to the
// track.
void MMidiTrack::attachLoadedChannel(PMidiChannel* channel, bool fromFile)
{
    if (!channel)
        channel = PMidiChannel::create(this);
    setChannel(channel);
    if (channel_ && fromFile) {
        channel_->finishLoading();
        channel_->syncWithEffects();
    }
}

namespace {
// The saved bits can be set only by way of the mute: set it, save it, then clear it. With just
// kSavedMute stored, the mute goes to 1 and is saved, goes to 0 for the folder mute, and ends at
// 0. The track stays unmuted until connect turns the saved mute into a real one. The solo comes
// last, after the mutes are settled.
void restoreSwitchBits(SoloMuteSwitch& item, uint32_t bits)
{
    item.setSolo(0);
    item.setMute((bits & SoloMuteSwitch::kSavedMute) ? 1 : 0);
    item.saveMute();
    item.setMute((bits & SoloMuteSwitch::kFolderMute) ? 1 : 0);
    item.saveFolderMute();
    item.setMute(0);
    item.setSoloDefeat((bits & SoloMuteSwitch::kSoloDefeat) ? 1 : 0);
    item.setSolo((bits & SoloMuteSwitch::kSolo) ? 1 : 0);
}
} // namespace

bool MMidiTrack::read(FArchive& archive)
{
    if (!MTrack::read(archive))
        return false;
    FByteStream* stream = archive.getStream();
    if (!stream)
        return false;
    // The stored version says which fields follow: above 0 the switch bits, above 1 the channel,
    // above 2 the drum map. A field missing in an older file must not be read, or the stream would
    // run out of step.
    const int32_t version = archive.getStoredClassVersion("MMidiTrack");
    if (getPortReference().kind != kPortToPort) {
        // Older files kept the ports themselves.
        CmObject* output = archive.readObject("PMidiOutput", true);
        CmObject* input = output ? archive.readObject("PMidiInput", true) : nullptr;
        auto* midiOutput = dynamic_cast<PMidiOutput*>(output);
        auto* midiInput = dynamic_cast<PMidiInput*>(input);
        // Both ports have to be of the right type. Otherwise the objects already read are released
        // here, as nothing else owns them yet.
        if (!midiOutput || !midiInput) {
            if (output)
                output->release();
            if (input)
                input->release();
            return false;
        }
        releasePorts();
        output_ = midiOutput;
        input_ = midiInput;
        // A loaded input port does not know its track yet; without the handler its events would
        // not reach receiveInput.
        input_->setHandler(this);
        PortReference connection = getPortReference();
        connection.kind = kPortToPort;
        setPortReference(connection);
    } else {
        int16_t kind = 0;
        int16_t index = 0;
        // The values are read into locals first, so a damaged record leaves the present input
        // connection as it was.
        PortReference input;
        if (!stream->readInt16(kind) || !validKind(kind) || !archive.readString(input.deviceName) ||
            !stream->readInt16(index) || !archive.readString(input.portName))
            return false;
        input.kind = kind;
        input.index = index;
        inputConnection_ = input;
        makePorts("Midi In", "Midi Out");
    }
    int32_t channel = -1;
    if (!stream->readInt32(channel))
        return false;
    midiChannel_ = channel < -1 || channel > 15 ? -1 : channel;
    if (version > 0) {
        int32_t bits = 0;
        int32_t ignored = 0;
        if (!stream->readInt32(bits) || !stream->readInt32(ignored))
            return false;
        restoreSwitchBits(*this, uint32_t(bits));
    }
    PMidiChannel* loaded = nullptr;
    if (version > 1) {
        CmObject* object = archive.readObject("PMidiChannel", false);
        if (object) {
            loaded = dynamic_cast<PMidiChannel*>(object);
            if (!loaded) {
                object->release();
                return false;
            }
        } else if (archive.getError() != kArchiveNoError) {
            return false; // a null object reads without an error; anything else is damage
        }
    }
    // Called after the ports exist in both branches, because attaching the channel joins it to the
    // output port.
    attachLoadedChannel(loaded, loaded != nullptr);
    drumMapName_ = "";
    if (version > 2) {
        bool drumMap = false;
        if (!stream->readBool(drumMap))
            return false;
        if (drumMap) {
            if (!archive.readString(drumMapName_))
                return false;
            // Just a request: the map itself is looked up by name when the track connects, since
            // the root's pool is needed for it.
            setStatus(kRestoreDrumMap, true);
        }
    }
    return archive.getError() == kArchiveNoError;
}

bool MMidiTrack::saveAttributes(FAttributes& attributes)
{
    if (!MTrack::saveAttributes(attributes))
        return false;
    attributes.setInt("Input Type", inputConnection_.kind);
    attributes.setString("Input Device Name", inputConnection_.deviceName, true);
    attributes.setInt("Input Channel ID", inputConnection_.index);
    attributes.setString("Input Port Name", inputConnection_.portName, true);
    attributes.setInt("Midi Channel", midiChannel_);
    attributes.setInt("Solo Flags", int32_t(storedSwitchBits(getFlags())));
    if (channel_)
        attributes.setObject("Output Channel", channel_);
    return true;
}

bool MMidiTrack::loadAttributes(FAttributes& attributes)
{
    if (!MTrack::loadAttributes(attributes))
        return false;
    int32_t kind = kPortToPort;
    if (attributes.getInt32("Input Type", kind) && validKind(kind))
        inputConnection_.kind = kind;
    else
        inputConnection_.kind = kPortToPort; // a load without the key gives a port-to-port input
    attributes.getString("Input Device Name", inputConnection_.deviceName);
    int32_t index = 0;
    if (attributes.getInt32("Input Channel ID", index))
        inputConnection_.index = index;
    attributes.getString("Input Port Name", inputConnection_.portName);
    int32_t channel = -1;
    if (attributes.getInt32("Midi Channel", channel))
        midiChannel_ = channel < -1 || channel > 15 ? -1 : channel;
    int32_t bits = 0;
    // Without the key the switches keep their present state rather than being reset.
    if (attributes.getInt32("Solo Flags", bits))
        restoreSwitchBits(*this, uint32_t(bits));
    makePorts("Midi In", "Midi Out");
    auto* channelObject = dynamic_cast<PMidiChannel*>(attributes.getObject("Output Channel", "PMidiChannel"));
    // A channel belongs to one track: one that another live track plays through (a tree
    // saved in memory) is not taken from it.
    if (channelObject && channelObject->getTrack() && channelObject->getTrack() != this)
        channelObject = nullptr;
    // The attributes keep their own reference to the channel, and setChannel takes one over, so
    // one has to be added here.
    if (channelObject)
        channelObject->retain();
    attachLoadedChannel(channelObject, channelObject != nullptr);
    return true;
}

void registerMidiTrackClasses()
{
    // read() compares the version stored in a file with fixed numbers, so a field added to write()
    // needs a higher kStoredVersion and a matching test there.
    registerClass<MMidiTrack>(MTrack::classRecord(), &createDefaultInstance<MMidiTrack>, MMidiTrack::kStoredVersion);
}

} // namespace lumetra
