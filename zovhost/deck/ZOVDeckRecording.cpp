/*
 * Ties one deck to two engines of logic, recording_ for takes and arming and status_ for clock,
 * sync and driver state. Calls from the deck go into those members, and the recording logic gets
 * its adapter passed in and reaches the deck, the engine's channel set, the transport and the
 * tracks through it. Each adapter is a single process-wide instance that install() binds to a deck
 * and that unhooks itself before it is destroyed. Takes reported with the posted flag wait in a
 * locked queue until deliverPostedTakes() runs. The track that receives a channel's blocks is held
 * in an atomic slot, so it can be swapped while blocks arrive.
 */
#include "zovhost/deck/ZOVDeckRecording.h"

#include <atomic>

#include "audio/files/streams/AudioFile.h"
#include "audio/images/AudioImageWriter.h"
#include "devices/audio/RecordChannelSet.h"
#include "engine/EngineCalls.h"
#include "engine/builtin/CADeviceList.h"
#include "platform/audio/AudioHardware.h"
#include "platform/audio/JackAudio.h"
#include "platform/audio/SystemAudio.h"
#include "platform/midi/JackMidi.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/threads/FEpochReclaimer.h"
#include "project/tracks/audio/MAudioEditHooks.h"
#include "project/tracks/audio/MAudioTrack.h"
#include "transport/TGTransport.h"
#include "zovhost/busses/AHostBusses.h"
#include "zovhost/deck/ZOVDeck.h"
#include "zovhost/deck/ZOVPorts.h"
#include "zovhost/mixer/ZOVChannel.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

namespace lumetra {

namespace {

std::unique_ptr<ZOVDeckRecording>& recorderInstance()
{
    // The holder is allocated once and not freed, so no static destructor tears the recorder down
    // at program exit, when the deck and the reclaimer may already be gone. resetForTesting() is
    // what destroys the recorder itself.
    static auto* instance = new std::unique_ptr<ZOVDeckRecording>();
    return *instance;
}

std::unique_ptr<ZOVDeckEngineStatus>& statusInstance()
{
    // Kept for the life of the process for the same reason as the recorder's holder.
    static auto* instance = new std::unique_ptr<ZOVDeckEngineStatus>();
    return *instance;
}

} // namespace

// ---- recording ----------------------------------------------------------------------

ZOVDeckRecording::ZOVDeckRecording(ZOVDeck& deck)
    : deck_(deck),
      recording_(*this, {ZOVDeck::recordEnabledMask(), ZOVDeck::recordingMask(), ZOVDeck::recordFilesPending()})
{
}

ZOVDeckRecording::~ZOVDeckRecording()
{
    // The slots hold raw pointers with one reference each, which no member destructor would drop.
    // Clearing them retires the tracks, and the reclaim after the loop lets the reclaimer work
    // through what was just retired.
    for (int32_t n = 0; n < ZOVRecording::kRecordChannels; ++n)
        setRecordTarget(n, nullptr);
    FEpochReclaimer::reclaim();
}

// Installing again on the same deck keeps the existing recorder with its targets and queued takes.
// Another deck gets a new recorder, and takes still queued in the old one are dropped with it.
void ZOVDeckRecording::install(ZOVDeck& deck)
{
    auto& instance = recorderInstance();
    if (instance && &instance->deck_ == &deck)
        return;
    // The old recorder has to leave its deck before the assignment below, or that deck would keep
    // a pointer to a destroyed object.
    resetForTesting();
    instance = std::make_unique<ZOVDeckRecording>(deck);
    deck.setRecorder(instance.get());
    // The hook is a static function of the deck class, so it stays valid after this recorder is
    // gone and resetForTesting() leaves it set.
    audioEditHooks().createImagesDuringRecord = &ZOVDeck::isCreatingImagesDuringRecord;
}

ZOVDeckRecording* ZOVDeckRecording::get() { return recorderInstance().get(); }

void ZOVDeckRecording::resetForTesting()
{
    auto& instance = recorderInstance();
    // The deck's pointer is cleared only if it still names this instance, so a recorder that
    // someone else set on the deck in the meantime stays in place.
    if (instance && instance->deck_.getRecorder() == instance.get())
        instance->deck_.setRecorder(nullptr);
    instance.reset();
}

// The deck argument is not looked at, here and in the calls below: recording_ works on the deck
// given at construction.
bool ZOVDeckRecording::setRecording(ZOVDeck&, int32_t channel, bool enable)
{
    return recording_.setRecording(channel, enable);
}

bool ZOVDeckRecording::punchIn(ZOVDeck&, double seconds) { return recording_.punchIn(seconds); }

bool ZOVDeckRecording::punchOut(ZOVDeck&, double seconds) { return recording_.punchOut(seconds); }

// Asks the shared channel set, so the answer is the same whichever deck is passed.
bool ZOVDeckRecording::isRecording(const ZOVDeck&) const { return RecordChannelSet::instance().isRecording(); }

void ZOVDeckRecording::recordedBlock(ZOVDeck&, int32_t channel, const uint8_t* data, int32_t frames)
{
    // The channel's track stays alive while this section lasts.
    FEpochReclaimer::ReadSection section;
    recording_.recordedBlock(channel, data, frames);
}

void ZOVDeckRecording::recordFileTypeChanged(ZOVDeck&) { recording_.recordFileTypeChanged(); }

void ZOVDeckRecording::idle(ZOVDeck&) { recording_.idle(); }

// A file the channel already has is kept, so calling this twice does not replace one that is in
// use.
void ZOVDeckRecording::createRecordFile(int32_t n)
{
    if (!deck_.getRecordFile(n))
        deck_.createRecordFile(n);
}

// An empty string stands for a channel without a record file.
std::string ZOVDeckRecording::getRecordFilePath(int32_t n)
{
    return deck_.getRecordFile(n) ? deck_.getRecordFilePath(n) : std::string();
}

void ZOVDeckRecording::closeRecordFile(int32_t n) { deck_.releaseRecordFile(n); }

int32_t ZOVDeckRecording::getRecordFileDataOffset(int32_t n)
{
    // The engine writes the samples after the header the file was made with.
    AudioFile* file = deck_.getRecordFile(n);
    return file ? int32_t(file->getDataOffset()) : 0;
}

void ZOVDeckRecording::beginTake(int32_t n, double seconds) { deck_.beginTake(n, seconds); }

void ZOVDeckRecording::endTake(int32_t n, double lengthSeconds, double seconds)
{
    deck_.endTake(n, lengthSeconds, seconds);
}

bool ZOVDeckRecording::setEngineRecordFile(int32_t n, int32_t dataOffset, const char* path)
{
    return RecordChannelSet::instance().setRecordFile(n, dataOffset, path);
}

bool ZOVDeckRecording::applyArmed(ChannelMask& mask) { return RecordChannelSet::instance().applyArmMask(mask); }

void ZOVDeckRecording::startTake(int32_t n, double seconds, bool posted)
{
    // A start has no end time yet; the last field stays 0.0 and deliver() does not read it for a
    // start.
    const PostedTake take{n, true, seconds, 0.0};
    if (!posted)
        return deliver(take);
    std::lock_guard<std::mutex> hold(postedLock_);
    posted_.push_back(take);
}

void ZOVDeckRecording::stopTake(int32_t n, double fileStart, double end, bool posted)
{
    // For a stop, the time field carries the file's start in seconds, not the moment of the stop,
    // which goes in the last field.
    const PostedTake take{n, false, fileStart, end};
    if (!posted)
        return deliver(take);
    std::lock_guard<std::mutex> hold(postedLock_);
    posted_.push_back(take);
}

// Hands the queued takes to the deck in the order they were posted, so a channel's start reaches
// it before the matching stop.
void ZOVDeckRecording::deliverPostedTakes()
{
    std::vector<PostedTake> takes;
    {
        std::lock_guard<std::mutex> hold(postedLock_);
        // Swapping empties the queue under the lock, and delivery then runs without it. Posting
        // threads do not wait for the deck's work, and a take posted during delivery cannot
        // deadlock; it stays queued for the next call.
        takes.swap(posted_);
    }
    for (const PostedTake& take : takes)
        deliver(take);
}

void ZOVDeckRecording::deliver(const PostedTake& take)
{
    if (take.start) {
        // The track learns the sample format from the record file before the deck starts the take.
        // Without a target or a file this step is skipped and the take starts all the same.
        if (MAudioTrack* track = recordTarget(take.channel))
            if (AudioFile* file = deck_.getRecordFile(take.channel))
                track->setRecordFormat(AudioImageSampleFormat::of(*file));
        deck_.startRecording(take.channel, take.time);
    } else {
        deck_.stopRecording(take.channel, take.time, take.end);
    }
}

bool ZOVDeckRecording::isCreatingImages() { return ZOVDeck::isCreatingImagesDuringRecord(); }

bool ZOVDeckRecording::hasRecordImage(int32_t n)
{
    MAudioTrack* track = recordTarget(n);
    return track && track->hasRecordImage();
}

bool ZOVDeckRecording::startRecordImage(int32_t n, double seconds)
{
    MAudioTrack* track = recordTarget(n);
    // False both when the channel has no target and when the track refuses the start time.
    return track && track->setRecordFileStart(seconds);
}

// Blocks for a channel without a target are ignored. The track pointer carries no reference of its
// own here, so a caller on the recorder's thread must be inside a read section, as recordedBlock()
// is.
void ZOVDeckRecording::appendRecordImage(int32_t n, const uint8_t* data, int32_t frames)
{
    if (MAudioTrack* track = recordTarget(n))
        track->feedRecordedAudio(data, frames, nullptr);
}

// Returns a borrowed pointer, or null for an index out of range or an empty slot. It may be used
// as long as the slot's reference is known to last: inside a read section, or where
// setRecordTarget() cannot run at the same time.
MAudioTrack* ZOVDeckRecording::recordTarget(int32_t n) const
{
    if (n < 0 || n >= ZOVRecording::kRecordChannels)
        return nullptr;
    return targets_[size_t(n)].load(std::memory_order_acquire);
}

void ZOVDeckRecording::setRecordTarget(int32_t n, MAudioTrack* track)
{
    if (n < 0 || n >= ZOVRecording::kRecordChannels)
        return;
    // The reference is taken before the pointer is published, so a thread that reads the slot
    // never finds a track the slot does not own. Setting the same track again also balances: a
    // count of 1 goes to 2 here and back to 1 once the old entry is released.
    if (track)
        track->retain();
    MAudioTrack* old = targets_[size_t(n)].exchange(track, std::memory_order_seq_cst);
    // The old track may still be in use by a block in recordedBlock(), so its release is put off
    // until the read sections that could have seen it have ended. A plain release here could
    // delete the track under the recorder's thread.
    if (old)
        FEpochReclaimer::retire(old, [](const void* record) {
            static_cast<MAudioTrack*>(const_cast<void*>(record))->release();
        });
}

int32_t ZOVDeckRecording::getArmError() { return RecordChannelSet::instance().lastError(); }

bool ZOVDeckRecording::startRecording(ChannelMask& mask) { return RecordChannelSet::instance().startRecording(mask); }

bool ZOVDeckRecording::stopRecording(ChannelMask& mask) { return RecordChannelSet::instance().stopRecording(mask); }

bool ZOVDeckRecording::isAnyInputRecording() { return RecordChannelSet::instance().isRecording(); }

int64_t ZOVDeckRecording::getRecordedLength(int32_t n)
{
    // From the take's start in the engine to where playback is now.
    return std::max<int64_t>(0, int64_t(engineGetPlayPosition()) - engineGetChannelRecordStart(n));
}

// The engine's take start is its frame counter at the block capture began, less the input's
// latency: the frame heard as that input reached the device.
int64_t ZOVDeckRecording::getRecordFileStart(int32_t n) { return engineGetChannelRecordStart(n); }

namespace {
std::atomic<void (*)()> gCaptureWaitStep{nullptr};
} // namespace

// The step replaces the one-millisecond sleep in awaitCapture() and is called once per round on
// the waiting thread, so it can move the engine on by itself. Null brings the sleep back.
void ZOVDeckRecording::setCaptureWaitStep(void (*step)()) { gCaptureWaitStep.store(step); }

void ZOVDeckRecording::awaitCapture(double seconds)
{
    // The block that holds the input heard at `seconds` has been recorded once the engine's
    // counter passed it by the input latency and one block; bounded, for an engine that
    // stalls or stopped.
    int32_t input = 0, output = 0;
    engineGetLatencies(&input, &output);
    // At 48000 Hz, with 2 seconds, an input latency of 256 and a block of 512, the target is 96000
    // + 768 = 96768 frames.
    const double target = seconds * deck_.getSampleRate() + double(input + engineGetBlockSize());
    // Measured on the steady clock, so a change of the system time neither stretches nor cuts the
    // wait. Reaching the limit is not reported; the caller goes on as if the block had come.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    // A driver that lost its device records nothing more: no wait then.
    while (engineRunning() && !engineDriverResetAsked() && double(engineGetPlayPosition()) < target &&
           std::chrono::steady_clock::now() < until) {
        if (void (*step)() = gCaptureWaitStep.load())
            step();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

double ZOVDeckRecording::getSampleRate() { return deck_.getSampleRate(); }

bool ZOVDeckRecording::isPunchedIn() { return TGTransport::instance().isPunchedIn(); }

bool ZOVDeckRecording::isTransportRunning() { return ZOVDeck::isTransportRunning(); }

double ZOVDeckRecording::getPlayTime() { return TGTransport::instance().getPlayTimeSeconds(); }

int32_t ZOVDeckRecording::getAutoMonitoring() { return deck_.getAutoMonitoring(); }

void ZOVDeckRecording::storeAutoMonitoring(int32_t mode) { deck_.setAutoMonitoring(mode); }

bool ZOVDeckRecording::areChannelsChanged() { return ZOVDeck::channelsChanged(); }

int32_t ZOVDeckRecording::getChannelCount() { return deck_.getTableChannelCount(); }

bool ZOVDeckRecording::hasChannel(int32_t n) { return deck_.getChannelForIndex(n) != nullptr; }

void ZOVDeckRecording::setMonitor(int32_t n, bool on) { deck_.setChannelMonitor(n, on); }

void ZOVDeckRecording::setMeterInput(int32_t n, bool on) { deck_.setChannelMeterInput(n, on); }

bool ZOVDeckRecording::getMonitorSwitch(int32_t n)
{
    ZOVChannel* channel = deck_.getChannelForIndex(n);
    // An index without a channel reads as monitor off.
    return channel && channel->monitor_.getValue() != 0;
}

void ZOVDeckRecording::refreshChannelValues(const ChannelMask& recordEnabled)
{
    const int32_t count = deck_.getTableChannelCount();
    // Bounded by both the deck's table and the number of record channels, since the mask is asked
    // by channel index. Empty places in the table are skipped, and channels past the limit keep
    // their value.
    for (int32_t n = 0; n < count && n < ZOVRecording::kRecordChannels; ++n)
        if (ZOVChannel* channel = deck_.getChannelForIndex(n))
            channel->recordEnable_.setValue(recordEnabled.test(n) ? 1 : 0);
    // The mixer follows last, after the record switches have their new values.
    refreshMixerMonitorValues();
}

void ZOVDeckRecording::refreshMixerMonitorValues()
{
    if (ZOVDeckMixer* mixer = deck_.getMixer())
        mixer->refreshChannelValues();
}

// Sends the message to the channel's output and then sets the channel's target from it:
// "RecordEnable" looks up the connected track, while any other message clears the target. A
// channel without a ZOVOutput gets neither, and its target stays as it was.
void ZOVDeckRecording::sendPortMessage(int32_t n, const char* message)
{
    auto* output = dynamic_cast<ZOVOutput*>(deck_.getOutput(n));
    if (!output)
        return;
    auto* sent = new FMessage(message);
    output->sendMessage(sent);
    // Drops the reference that came with creating the message; a receiver that wants it longer has
    // to hold its own.
    sent->release();
    // The armed track of the channel's output takes the channel's blocks.
    MAudioTrack* track = nullptr;
    if (std::string(message) == "RecordEnable") {
        ZOVChannel* channel = deck_.getChannelForIndex(n);
        PPort* port = channel ? channel->getChannelOutput() : nullptr;
        // Goes through the connections until the first empty one or the first audio input that has
        // a track. With several tracks on one output, the first in connection order takes the
        // blocks.
        for (int32_t i = 0; port && !track && port->getConnection(i); ++i)
            if (auto* input = dynamic_cast<MAudioInput*>(port->getConnection(i)))
                track = input->getTrack();
        // The format is set before the track becomes the target below, so the first block that
        // reaches it is read in the file's format. A track that is not prepared still becomes the
        // target, but without this step.
        if (track && track->isRecordPrepared())
            if (AudioFile* file = deck_.getRecordFile(n))
                track->setRecordFormat(AudioImageSampleFormat::of(*file));
    }
    // Runs for each message that was sent, also with a null track, which is how a channel lets go
    // of its track when it is disarmed.
    setRecordTarget(n, track);
}

void ZOVDeckRecording::announceChanged() { deck_.deferChanged(1); }

// ---- engine status --------------------------------------------------------------------

namespace {
std::atomic<ZOVDeckEngineStatus::LinkQuery> gLinkQuery{nullptr};
} // namespace

void ZOVDeckEngineStatus::setLinkQuery(LinkQuery query) { gLinkQuery.store(query); }

bool ZOVDeckEngineStatus::isLinkActive()
{
    // Loaded once, so the pointer tested is the pointer called even if setLinkQuery() changes it
    // in between. With no query set, the link counts as inactive.
    const LinkQuery query = gLinkQuery.load();
    return query && query();
}

// Works as the recorder's install does: nothing happens for the same deck, and for another deck
// the old status leaves its deck before it is replaced.
void ZOVDeckEngineStatus::install(ZOVDeck& deck)
{
    auto& instance = statusInstance();
    if (instance && &instance->deck_ == &deck)
        return;
    resetForTesting();
    instance = std::make_unique<ZOVDeckEngineStatus>(deck);
    deck.setStatus(instance.get());
}

ZOVDeckEngineStatus* ZOVDeckEngineStatus::get() { return statusInstance().get(); }

void ZOVDeckEngineStatus::resetForTesting()
{
    auto& instance = statusInstance();
    // A status that was set on the deck by someone else is left alone, as with the recorder.
    if (instance && instance->deck_.getStatus() == instance.get())
        instance->deck_.setStatus(nullptr);
    instance.reset();
}

void ZOVDeckEngineStatus::idle(ZOVDeck&) { status_.idle(); }

bool ZOVDeckEngineStatus::handleSyncMessage(ZOVDeck&, FMessage* message)
{
    if (!message)
        return false;
    // The status logic is handed the matching name from this list, not the message. A message with
    // another name returns false, so the deck can go on looking for a handler.
    for (const char* name : {"ClockActivate", "ClockDeactivate", "SyncActivate", "SyncDeactivate"})
        if (message->is(name))
            return status_.handleSyncMessage(name);
    return false;
}

void ZOVDeckEngineStatus::followAudioClock(ZOVDeck&) { status_.followAudioClock(); }

void ZOVDeckEngineStatus::timecodeSyncOn(ZOVDeck&) { status_.timecodeSyncOn(); }

void ZOVDeckEngineStatus::timecodeSyncOff(ZOVDeck&) { status_.timecodeSyncOff(); }

uint32_t ZOVDeckEngineStatus::takeErrorFlags(int32_t& diskCode) { return engineTakeErrorFlags(&diskCode); }

int32_t ZOVDeckEngineStatus::getTimeCodePosition() { return engineGetTimeCodePosition(); }

double ZOVDeckEngineStatus::getDriverSampleRate() { return engineGetSampleRate(); }

double ZOVDeckEngineStatus::getSampleRate() { return deck_.getSampleRate(); }

double ZOVDeckEngineStatus::hostTimeToSamples(double nanoseconds) { return engineHostTimeToSamples(nanoseconds); }

double ZOVDeckEngineStatus::getAudioClockSpeed() { return engineClockSpeed(); }

void ZOVDeckEngineStatus::setTimeCodeRead(bool on) { engineSetTimeCodeRead(0, on ? 1 : 0); }

bool ZOVDeckEngineStatus::isTransportRunning() { return ZOVDeck::isTransportRunning(); }

void ZOVDeckEngineStatus::startTransport() { TGTransport::instance().start(); }

void ZOVDeckEngineStatus::stopTransport() { TGTransport::instance().stop(); }

void ZOVDeckEngineStatus::locateTransport(double samples)
{
    // The position is given in the deck's own samples domain, so the transport can convert it at
    // the deck's rate.
    TGTransport::instance().locate(TTime(deck_.getSamplesDomain(), samples));
}

// Restarts the transport at its own position. The position is read after the stop, so it is where
// the transport came to rest, and the relocate comes before the start so that playback begins from
// there.
void ZOVDeckEngineStatus::resyncTransport()
{
    TGTransport& transport = TGTransport::instance();
    transport.stop();
    transport.relocate(transport.getPosition());
    transport.start();
}

void ZOVDeckEngineStatus::showTransportText(const char* text)
{
    if (ZOVDeckTransportDevice* device = deck_.getTransportDevice())
        device->displayMessage(text);
}

double ZOVDeckEngineStatus::getTransportTime() { return TGTransport::instance().getCurrentTimeSeconds(); }

TRefClock* ZOVDeckEngineStatus::getRefClock() { return TGTransport::instance().getRefClock(); }

void* ZOVDeckEngineStatus::addClockCallback()
{
    // The callback is registered on the deck, not on this object, and comes back here through
    // followAudioClock(). The returned handle is what removeClockCallback() needs to end it.
    return TGTransport::instance().addTimedCallback(&deck_, 0, ZOVEngineStatus::kFollowCallInterval, true, false);
}

void ZOVDeckEngineStatus::removeClockCallback(void* handle)
{
    TGTransport::instance().removeTimedCallback(static_cast<TTimedCallback*>(handle));
}

// The deck takes the rate as a float; whole rates such as 44100 or 192000 pass through unchanged.
bool ZOVDeckEngineStatus::changeSampleRate(double rate) { return deck_.changeSampleRate(float(rate)); }

bool ZOVDeckEngineStatus::reloadDriver() { return deck_.reloadDriver(); }

bool ZOVDeckEngineStatus::isFirstDriverInputActive()
{
    const AHostBusses* busses = AHostBusses::get();
    // Without host busses the input counts as inactive.
    return busses && busses->isInputActive(0);
}

void ZOVDeckEngineStatus::deactivateFirstInputPair()
{
    if (AHostBusses* busses = AHostBusses::get())
        busses->deactivateInputPair(0, true);
}

bool ZOVDeckEngineStatus::isRecording() { return deck_.isRecording(); }

// Any preview state other than none counts, so a preview that is being set up or wound down is
// included.
bool ZOVDeckEngineStatus::isPreviewRunning() { return deck_.getPreviewState() != ZOVDeck::kPreviewNone; }

void ZOVDeckEngineStatus::endPreview()
{
    if (ZOVDeckPreviewer* previewer = deck_.getPreviewer())
        previewer->stop();
}

void ZOVDeckEngineStatus::stopDeck() { deck_.stop(); }

int32_t ZOVDeckEngineStatus::getLocatePosition() { return deck_.getLocatePosition(); }

// Returns the driver's name when its device is gone and an empty string otherwise. Only the JACK
// driver is looked at; with any other driver, or none, the result is empty.
std::string ZOVDeckEngineStatus::lostAudioDevice()
{
    // A JACK server that stopped: the client the device was made on answers no more.
    char name[33] = {};
    if (!engineGetCurrentDriverName(name) || std::string(name) != "JACK")
        return std::string();
    audio::JackAudio* jack = audio::systemJack();
    // No client, or one without a device, already counts as lost, and there is no device to ask.
    if (!jack || !jack->present())
        return name;
    uint32_t alive = 0;
    uint32_t size = sizeof alive;
    const bool answers =
        audio::deviceGetProperty(jack->device(), 0, false, audio::kDeviceIsAlive, &size, &alive) == 0 && alive != 0;
    // A query that fails counts as lost too, not just one that answers "not alive".
    // keepUnusedDevices() is stricter and lets go only on a clear answer.
    return answers ? std::string() : std::string(name);
}

double ZOVDeckEngineStatus::getPlayedPosition() { return double(engineGetPlayPosition()); }

void ZOVDeckEngineStatus::releaseLostDevice()
{
    midi::JackMidi::instance().releaseLostClients();
    if (audio::JackAudio* jack = audio::systemJack())
        jack->releaseLostClient();
}

namespace {
bool onJackDriver()
{
    char name[33] = {};
    return engineGetCurrentDriverName(name) && std::string(name) == "JACK";
}
} // namespace

// Brings back the audio client first and then the MIDI clients, and returns the MIDI result. If
// audio returns but MIDI does not, the result is false; on the next call the audio client is
// present, so the driver is not loaded again and just the MIDI part is repeated.
bool ZOVDeckEngineStatus::rejoinAudioDevice()
{
    audio::JackAudio* jack = audio::systemJack();
    if (!jack || !jack->present()) {
        // With no server to join, nothing else is touched and the caller can try again later.
        if (!audio::rejoinJackServer())
            return false;
        // Found once: a driver that does not load on it says so itself, once. A program that
        // started without the server takes it now, as its setup says.
        if (onJackDriver()) {
            // The driver's result is not passed on: a failed load does not make this function
            // return false.
            deck_.reloadDriver();
        } else {
            // The engine's list of devices has not seen it yet.
            CADeviceList::instance().markStale();
            deck_.changeDriver("JACK");
        }
    }
    // The MIDI ports on that server come back with it (looked for again while they do not).
    return midi::JackMidi::instance().rejoinLostClients();
}

// True while the stored choice is JACK, the engine runs on something else and no server is there.
// As soon as a client is present this turns false, even if the engine is still on the other
// driver.
bool ZOVDeckEngineStatus::awaitsAudioDevice()
{
    // Only while no server answers: one that answers but whose driver did not load said why.
    audio::JackAudio* jack = audio::systemJack();
    return findsStoredDevice_ && deck_.storedDriverName() == "JACK" && !onJackDriver() && (!jack || !jack->present());
}

// Looks after a JACK client that exists while the engine uses another driver: a dead one is
// released, and a missing one is looked for again. The engine's driver is not changed here.
void ZOVDeckEngineStatus::keepUnusedDevices()
{
    // The engine's own JACK device is looked after as the engine's device (lost, rejoined).
    audio::JackAudio* jack = audio::systemJack();
    if (!jack || onJackDriver())
        return;
    if (jack->present()) {
        uint32_t alive = 0;
        uint32_t size = sizeof alive;
        // The status is checked before the value, because alive starts at 0 and a failed query
        // would otherwise look like a dead server.
        if (audio::deviceGetProperty(jack->device(), 0, false, audio::kDeviceIsAlive, &size, &alive) == 0 && alive == 0)
            jack->releaseLostClient();
        // Releasing and rejoining do not happen in the same pass; a client released here is looked
        // for on a later call, when it is no longer present.
        return;
    }
    // The device list is marked only after a successful join, so passes without a server do not
    // make it stale each time.
    if (audio::rejoinJackServer())
        CADeviceList::instance().markStale();
}

// Counts a punched-in transport as recording even when the deck has no input that records.
bool ZOVDeckEngineStatus::isTransportRecording() { return deck_.isRecording() || TGTransport::instance().isPunchedIn(); }

} // namespace lumetra
