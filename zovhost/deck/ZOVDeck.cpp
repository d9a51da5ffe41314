/*
 * Runs the studio's audio device on top of the engine: it opens and closes the engine, maps engine
 * channel numbers to mixer channels in a table, and answers the transport's start, stop and
 * locate. Creating or removing a channel marks the table as changed, and a later idle pass
 * renumbers everything from the mixer's order. Takes are left to a recorder that may be absent.
 * Previews borrow the engine, and while one holds it the transport's stop and locate are refused.
 * The open flag and the record masks belong to the process, not to one deck, and the table is used
 * under tableLock_.
 */
#include "zovhost/deck/ZOVDeck.h"
#include "zovhost/deck/ZOVJackTransport.h"
#include "zovhost/deck/ZOVDeckTransport.h"
#include "zovhost/deck/ZOVDeckRecording.h"

#include "devices/audio/AOperatorContainer.h"
#include "devices/audio/ChannelMask.h"
#include "devices/audio/RecordChannelSet.h"
#include "devices/core/PStudio.h"
#include "engine/EngineCalls.h"
#include "engine/bsio/BsioHost.h"
#include "engine/builtin/CADeviceList.h"
#include "engine/builtin/CoreAudioDriver.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/text/CmString.h"
#include "framework/GPreference.h"
#include "framework/preferences/GPreferenceManager.h"
#include "model/MModelServices.h"
#include "platform/audio/SystemAudio.h"
#include "transport/TGTransport.h"
#include "transport/TRefClock.h"
#include "ui/controls/UValue.h"
#include "zovhost/busses/AChannelActivation.h"
#include "zovhost/busses/AHostBusses.h"
#include "zovhost/deck/ZOVNotes.h"
#include "zovhost/deck/ZOVPorts.h"
#include "zovhost/deck/ZOVPreviewer.h"
#include "zovhost/mixer/ZOVChannel.h"
#include "zovhost/mixer/ZOVMixerDevice.h"
#include "zovhost/plugins/AFxManager.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace lumetra {

// The deck with the process-wide role. deckStartup publishes it, deckShutdown swaps it out, and
// the destructor clears it only if it still names the deck being destroyed, so another instance
// cannot take the role away.
std::atomic<ZOVDeck*> ZOVDeck::deck_{nullptr};
std::atomic<bool> ZOVDeck::engineOpen_{false};
std::atomic<bool> ZOVDeck::channelsChanged_{false};

namespace {

// Posted from the "Timer" thread: monitoring of the record-enabled channels in tape
// machine mode, switched on the main thread where views watch the values.
const char* const kTapeMonitorMessage = "ZOVDeck TapeMonitor";
const char* const kMetronomeSection = "Metronome";
constexpr int32_t kDefaultClickLevel = 25856;
// Off: the JACK device's ports stay unconnected, for a patchbay to wire.
const char* const kJackConnectPortsKey = "JACK: Connect Ports";
// The index is the bit number in the driver's rate mask, which sampleRateAt relies on: the order
// must stay as it is and a new rate would need a bit of its own.
constexpr float kStandardRates[8] = {11025, 22050, 32000, 44100, 48000, 64000, 88200, 96000};
// Answer for an index that no set bit of the mask matches. It equals none of the table's rates, so
// callers can tell it apart.
constexpr float kNoRate = 8192.0f;

// After a failed lookup the fallback is assigned again, so whatever the lookup left in the
// variable is not used. Without a studio the fallback comes back as well.
int32_t readSetting(const char* key, int32_t fallback)
{
    int32_t value = fallback;
    if (PStudio* studio = PStudio::getStudio())
        if (!studio->getDefaultValue(ZOVDeck::kDeviceName, key, value))
            value = fallback;
    return value;
}

// The text of a string object setting; empty when there is none.
std::string readTextSetting(const char* key)
{
    PStudio* studio = PStudio::getStudio();
    CmObject* object = studio ? studio->getDefaultObject(ZOVDeck::kDeviceName, key) : nullptr;
    // An object of another type casts to null and reads as empty text, although hasTextSetting
    // answers true for it.
    auto* text = dynamic_cast<CmString*>(object);
    return text ? std::string(text->text()) : std::string();
}

bool hasTextSetting(const char* key)
{
    PStudio* studio = PStudio::getStudio();
    return studio && studio->getDefaultObject(ZOVDeck::kDeviceName, key) != nullptr;
}

// With the engine closed the mask is 0 and the rate 44100, so the rate count becomes 0 and a rate
// asked by index comes back as kNoRate.
uint32_t engineRateMask(int32_t& rate)
{
    rate = 44100;
    if (!engineRunning())
        return 0;
    return bsioHost().checkSampleRate(&rate, true);
}

// The monitored inputs are switched off around a driver change and back on after it.
struct MonitorSet {
    ChannelMask monitored{AChannelActivation::kChannels};
    // Notes each monitored input before switching it off. restore then switches on just the noted
    // ones, so the same object has to live across both calls.
    void suspend()
    {
        AChannelActivation& activation = AChannelActivation::instance();
        for (int32_t c = 0; c < AChannelActivation::kChannels; ++c)
            if (activation.isMonitoring(c)) {
                monitored.set(c);
                activation.setMonitor(c, false);
            }
    }
    void restore()
    {
        AChannelActivation& activation = AChannelActivation::instance();
        for (int32_t c = 0; c < AChannelActivation::kChannels; ++c)
            if (monitored.test(c))
                activation.setMonitor(c, true);
    }
};

// The process-wide ZOV mixer device as the deck's mixer; without one the calls do nothing.
class MixerDeviceLink final : public ZOVDeckMixer {
public:
    int32_t getChannelCount() const override { return ask(0, [](ZOVMixerDevice& d) { return d.getChannelCount(); }); }
    ZOVChannel* getChannel(int32_t index) const override
    {
        // A channel of another class, like a missing one, comes back as null, which is why the
        // loops over the mixer's channels test each pointer.
        return ask<ZOVChannel*>(nullptr, [&](ZOVMixerDevice& d) { return dynamic_cast<ZOVChannel*>(d.getChannel(index)); });
    }
    ZOVChannel* createChannel(uint32_t id, bool group, bool stereo) override
    {
        return ask<ZOVChannel*>(nullptr, [&](ZOVMixerDevice& d) { return d.createChannel(id, group, stereo); });
    }
    void deleteChannel(ZOVChannel* channel) override { tell([&](ZOVMixerDevice& d) { d.deleteChannel(channel); }); }
    void resync() override { tell([](ZOVMixerDevice& d) { d.resync(); }); }
    void setPreroll(bool on) override { tell([&](ZOVMixerDevice& d) { d.setPreroll(on); }); }
    void setMultiProcessing(bool on) override { tell([&](ZOVMixerDevice& d) { d.setMultiprocessing(on); }); }
    void refreshChannelValues() override { tell([](ZOVMixerDevice& d) { d.syncMonitorStates(); }); }
    void openWindow(int32_t kind) override { tell([&](ZOVMixerDevice& d) { d.openWindow(kind); }); }
    int32_t getPeakHoldTime() const override { return ask(0, [](ZOVMixerDevice& d) { return d.getMeterHoldTime(); }); }
    void setPeakHoldTime(int32_t ms) override { tell([&](ZOVMixerDevice& d) { d.setMeterHoldTime(ms); }); }
    UValue* queryParameterKind5(int32_t tag) override
    {
        return ask<UValue*>(nullptr, [&](ZOVMixerDevice& d) { return d.queryParameterKind5(tag); });
    }

private:
    // Both helpers look the device up at each call and keep no pointer, so the link may be made
    // before the mixer device exists and outlive it. `none` is the answer when there is no device.
    template <class T, class Call>
    static T ask(T none, Call call)
    {
        ZOVMixerDevice* device = ZOVMixerDevice::get();
        return device ? call(*device) : none;
    }
    template <class Call>
    static void tell(Call call)
    {
        if (ZOVMixerDevice* device = ZOVMixerDevice::get())
            call(*device);
    }
};

ZOVDeckMixer& mixerDeviceLink()
{
    static MixerDeviceLink link;
    return link;
}

} // namespace

// ---------------------------------------------------------------- ZOVAtomicMask

void ZOVAtomicMask::change(int32_t i, bool on)
{
    if (!inRange(i))
        return;
    // The upper bits of the number choose the word and the lower six the bit: channel 70 is bit 6
    // of word 1. The atomic or/and changes that bit alone, so threads changing other channels of
    // the same word lose nothing.
    const uint64_t bit = uint64_t(1) << (i & 63);
    if (on)
        words_[size_t(i) >> 6].fetch_or(bit, std::memory_order_acq_rel);
    else
        words_[size_t(i) >> 6].fetch_and(~bit, std::memory_order_acq_rel);
}

// The words are read one after the other, so with changes going on the answer is not a snapshot of
// the whole mask.
bool ZOVAtomicMask::any() const
{
    for (const auto& w : words_)
        if (w.load(std::memory_order_acquire) != 0)
            return true;
    return false;
}

void ZOVAtomicMask::clearAll()
{
    for (auto& w : words_)
        w.store(0, std::memory_order_release);
}

// Copies as far as the smaller of the two sizes reaches; channels of the target past kCapacity end
// up cleared.
void ZOVAtomicMask::copyTo(ChannelMask& mask) const
{
    mask.clearAll();
    for (int32_t i = 0; i < mask.count() && i < kCapacity; ++i)
        if (test(i))
            mask.set(i);
}

// Numbers past the end of a shorter source are cleared, not left as they were.
void ZOVAtomicMask::assignFrom(const ChannelMask& mask)
{
    for (int32_t i = 0; i < kCapacity; ++i)
        assign(i, i < mask.count() && mask.test(i));
}

// ---------------------------------------------------------------- life

ZOVDeck::ZOVDeck() : PAudioDevice(kDeviceName, kRecordChannels), mixer_(&mixerDeviceLink())
{
    // ownPreviewer_ is the object whose reference the destructor gives back; previewer_ is the
    // side of it that the deck calls to stop a preview.
    ownPreviewer_ = new ZOVPreviewer(this);
    previewer_ = &ownPreviewer_->deckSide();
    // The pool and the media views find the clip previewer under the media's class.
    if (PStudio* studio = PStudio::getStudio())
        studio->addPreviewer(ownPreviewer_, "PAudioClip");
}

// Null goes back to the link to the process-wide mixer device, so mixer_ set through here is not
// null.
void ZOVDeck::setMixer(ZOVDeckMixer* mixer) { mixer_ = mixer ? mixer : &mixerDeviceLink(); }

ZOVDeck::~ZOVDeck()
{
    // engineOpen_ is shared by the process, so the deck closes the engine only while it holds the
    // role; otherwise destroying a second deck would close the engine under the first.
    if (engineOpen_.load() && deck_.load() == this)
        deactivatePorts(false);
    unregisterFromTransport();
    freeReleasedBuffers(true);
    if (ownPreviewer_) {
        ownPreviewer_->stop();
        // The studio may keep the previewer past the deck: it plays nothing from then on.
        ownPreviewer_->detachDeck();
        ownPreviewer_->release();
    }
    // compare_exchange_strong overwrites its first argument when it fails, so it gets a local copy
    // of `this`.
    ZOVDeck* self = this;
    if (deck_.compare_exchange_strong(self, nullptr)) {
        ZOVJackTransport::instance().forget();
        if (ZOVDeckInterface::get() == this)
            ZOVDeckInterface::set(nullptr);
    }
}

ZOVDeckNeighbours& ZOVDeck::neighbours()
{
    static ZOVDeckNeighbours hooks;
    return hooks;
}

// Holds the user's wish to record, by playback channel number. disarmRecording leaves it alone so
// that rearmRecording can arm the same channels again, and rebuildChannels empties it because the
// numbers may move.
ZOVAtomicMask& ZOVDeck::recordEnabledMask()
{
    static ZOVAtomicMask mask;
    return mask;
}

ZOVAtomicMask& ZOVDeck::recordingMask()
{
    static ZOVAtomicMask mask;
    return mask;
}

std::atomic<bool>& ZOVDeck::recordFilesPending()
{
    static std::atomic<bool> pending{false};
    return pending;
}

int32_t ZOVDeck::deckStartup()
{
    // A second call changes nothing and still reports success, so there is one process-wide deck
    // at most.
    if (get())
        return 1;
    // What a program before this one left of its JACK device is not this program's.
    ZOVJackTransport::instance().forget();
    // Nor are the audio devices it found or chose: this program reads the ones present at
    // its start and opens the one its setup names.
    CADeviceList::instance().startProgram();
    auto* deck = new ZOVDeck();
    deck->setTransportDevice(&ZOVDeckTransport::instance());
    // The role is published before the studio, the preferences and the hooks get the deck, so code
    // they call already finds it through get().
    deck_.store(deck, std::memory_order_release);
    ZOVDeckInterface::set(deck);
    if (PStudio* studio = PStudio::getStudio()) {
        // One more reference for the studio. deckShutdown releases a single one, so the deck lives
        // on as long as the studio keeps the other.
        deck->retain();
        studio->addDevice(deck, 1);
    }
    deck->registerPreferences();
    // The idle pass rebuilds a changed channel table, renews record files and stops
    // finished previews.
    if (MIdleHook* idle = MModelServices::instance().idle)
        idle->addIdleReceiver(deck);
    ZOVDeckRecording::install(*deck);
    ZOVDeckEngineStatus::install(*deck);
    // The hooks are read, changed in two entries and written back, which keeps entries set by
    // others. Shutdown likewise clears an entry only if it still points to the deck's function.
    AHostBussesHooks hooks = AHostBusses::hooks();
    hooks.stopTransport = &ZOVDeck::stopForChannelChange;
    hooks.restartTransport = &ZOVDeck::cueAgainAfterChannelChange;
    AHostBusses::setHooks(hooks);
    return 1;
}

int32_t ZOVDeck::deckShutdown()
{
    ZOVDeckRecording::resetForTesting();
    ZOVDeckEngineStatus::resetForTesting();
    // The role is taken away first. If the release below destroys the deck, its destructor then
    // sees that deck_ no longer names it and does not close the engine a second time.
    ZOVDeck* deck = deck_.exchange(nullptr);
    if (deck && ZOVDeckInterface::get() == deck)
        ZOVDeckInterface::set(nullptr);
    if (deck)
        if (MIdleHook* idle = MModelServices::instance().idle)
            idle->removeIdleReceiver(deck);
    if (deck) {
        if (engineOpen_.load())
            deck->deactivatePorts(false);
        // A studio that holds the deck keeps it; it only loses its process-wide role.
        deck->release();
    }
    // The JACK device it held goes with the program's audio: nothing may reach it after.
    ZOVJackTransport::instance().forget();
    // These flags and masks are static and outlive the deck, so they are reset by hand; a later
    // deckStartup would otherwise find old channel numbers enabled.
    engineOpen_.store(false);
    channelsChanged_.store(false);
    recordEnabledMask().clearAll();
    recordingMask().clearAll();
    recordFilesPending().store(false);
    AHostBussesHooks hooks = AHostBusses::hooks();
    if (hooks.stopTransport == &ZOVDeck::stopForChannelChange)
        hooks.stopTransport = nullptr;
    if (hooks.restartTransport == &ZOVDeck::cueAgainAfterChannelChange)
        hooks.restartTransport = nullptr;
    AHostBusses::setHooks(hooks);
    return 1;
}

void ZOVDeck::resetForTesting()
{
    deckShutdown();
    neighbours() = ZOVDeckNeighbours{};
}

// ---------------------------------------------------------------- preferences

namespace {

// Works in both directions: kFill copies the engine's damping into the value, anything else copies
// the value to the engine. The value is in hundredths, so 25 stands for a damping of 0.25.
void scrubPreference(UValue* value, int32_t direction)
{
    if (direction == GPreferenceValue::kFill)
        value->setValue(int32_t(engineGetScrubDamping() * 100.0));
    else
        engineSetScrubDamping(value->getValue() / 100.0);
}

// Without a deck neither direction does anything. Without a recorder the mode is only stored, and
// no input is switched.
void monitoringPreference(UValue* value, int32_t direction)
{
    ZOVDeck* deck = ZOVDeck::get();
    if (!deck)
        return;
    if (direction == GPreferenceValue::kFill)
        value->setValue(deck->getAutoMonitoring());
    else if (ZOVDeckRecording* recorder = ZOVDeckRecording::get())
        recorder->setAutoMonitoring(value->getValue()); // stores it, then switches monitoring
    else
        deck->setAutoMonitoring(value->getValue());
}

void peakHoldPreference(UValue* value, int32_t direction)
{
    ZOVDeck* deck = ZOVDeck::get();
    ZOVDeckMixer* mixer = deck ? deck->getMixer() : nullptr;
    if (!mixer)
        return;
    if (direction == GPreferenceValue::kFill)
        value->setValue(mixer->getPeakHoldTime());
    else
        mixer->setPeakHoldTime(value->getValue());
}

// The preference is given this variable's address, so it has to have static lifetime.
uint8_t gCreateImagesDuringRecord = 1;

} // namespace

bool ZOVDeck::isCreatingImagesDuringRecord() { return gCreateImagesDuringRecord != 0; }

void ZOVDeck::registerPreferences()
{
    GPreferenceManager* manager = GPreferenceManager::getInstance();
    if (!manager)
        return;
    static const char* const kZovFolder[] = {"ZOV", nullptr};
    static const char* const kAudioFolder[] = {"Audio", nullptr};

    auto* scrub = new GPreferenceValue(2, "Scrub Response (Speed)", &scrubPreference, 0, new UIntValue(5, 40));
    scrub->setKey(kPreferenceSection, "Scrub Response (Speed)");
    scrub->setDescription("Func");
    manager->addPreference(scrub, kZovFolder, nullptr);

    // The position in the list is the mode number that setAutoMonitoring gets, and that function
    // clamps to 0..3. The order is therefore fixed, and a fifth entry would need a wider clamp.
    static const char* const kModes[] = {"Manual", "While Record Enabled", "While Record Running", "Tapemachine Style",
                                         nullptr};
    auto* monitoring = new GPreferenceValue(2, "Auto Monitoring", &monitoringPreference, 1, new UStringListValue(kModes));
    monitoring->setKey(kPreferenceSection, "Auto Monitoring");
    monitoring->setDescription("Func");
    manager->addPreference(monitoring, kZovFolder, nullptr);

    auto* hold = new GPreferenceValue(2, "VU-Meter Peak's Hold Time", &peakHoldPreference, 2, new UIntValue(500, 30000));
    hold->setKey(kPreferenceSection, "Peak Hold Time");
    hold->setUnit("ms");
    hold->setDescription("Func");
    manager->addPreference(hold, kZovFolder, nullptr);

    auto* images = new GPrefBoolValue("Create Images During Record", &gCreateImagesDuringRecord);
    images->setKey(kPreferenceSection, "Create Images During Record");
    images->setDescription("Audio");
    manager->addPreference(images, kAudioFolder, nullptr);
}

// ---------------------------------------------------------------- settings

ZOVDeck::DiskSettings ZOVDeck::readDiskSettings()
{
    DiskSettings s;
    // Counted per channel: the number of disk buffers is this value times the channel count, so
    // the fallback of 4 gives 8 buffers for 2 channels and 40 for 10.
    s.channelMemory = std::clamp(readSetting("ChannelMemory", 4), 3, 8);
    s.bufferSize = std::clamp(readSetting("DiskBufferSize", 131072), 32768, 262144);
    return s;
}

// A stored size outside 32..2048 is pulled to the nearer limit, so 4096 gives 2048.
int32_t ZOVDeck::readDriverBufferSize() { return std::clamp(readSetting("BSIOBufferSize", 512), 32, 2048); }

ZOVDeck::ExpertOptions ZOVDeck::readExpertOptions()
{
    // Read anew at each call and kept nowhere, so a driver change, which applies the options
    // again, picks up settings changed since the engine was opened.
    ExpertOptions o;
    o.releaseHardware = readSetting("ReleaseHardware", 0);
    o.audioPriority = readSetting("AudioPriority", 2);
    o.preloadAmount = readSetting("PreloadAmount", 0);
    o.noneBufferedWrite = readSetting("NoneBufferedWrite", 0);
    o.noneBufferedRead = readSetting("NoneBufferedRead", 1);
    o.lowerLatency = readSetting("LowerLatency", 1);
    o.multiProcessing = readSetting("MultiProcessing", 1);
    o.directMonitor = readSetting("DirectMonitor", 1);
    o.oldStyle = readSetting("OldStyle", 1);
    return o;
}

// ---------------------------------------------------------------- opening and closing

bool ZOVDeck::activatePorts()
{
    if (engineOpen_.load())
        return true;
    const DiskSettings disk = readDiskSettings();
    settingsBufferSize_ = disk.bufferSize;
    // Zero makes setPortCount see a difference and not return early. It leaves 2 here, and the
    // buffer count below has to be computed after that.
    settingsChannels_ = 0;
    setPortCount(2);
    settingsBufferCount_ = disk.channelMemory * settingsChannels_;
    // Has to come before the driver is loaded and the engine opened, so that both start with the
    // wanted block size; changeDriver keeps the same order.
    CoreAudioDriver::setPreferredBlockSize(readDriverBufferSize());
    if (hasTextSetting("BsioDriver")) {
        const std::string name = readTextSetting("BsioDriver");
        engineLoadDriver(name.c_str(), 0);
    }
    PAudioDevice::activatePorts();
    engineOpen_.store(openEngine());
    // The operator graph is made even when the engine did not open. A later attempt finds the
    // graph and does not build a second one.
    if (!rootContainer())
        createOperatorGraph();
    if (!engineOpen_.load())
        return false;
    applyExpertOptions();
    registerWithTransport();
    if (transportDevice_)
        transportDevice_->setClockClient(this);
    if (AHostBusses* busses = AHostBusses::get())
        busses->adaptToDriver();
    if (mixer_)
        mixer_->resync();
    // Comes last because it numbers the channels the mixer holds after its resync and ties them to
    // bus strips that have been adapted to the driver.
    rebuildChannels(true);
    return true;
}

bool ZOVDeck::openEngine()
{
    EngineSettings settings;
    settings.channels = int16_t(settingsChannels_);
    settings.bufferCount = int16_t(settingsBufferCount_);
    settings.bufferSize = uint32_t(settingsBufferSize_);
    uint8_t record[EngineSettings::kSize];
    writeEngineSettings(settings, record);
    audio::setJackConnectPorts(readSetting(kJackConnectPortsKey, 1) != 0);
    if (!engineOpen(record)) {
        showAudioNote("The Audio Engine could not be started");
        return false;
    }
    engineSetChannelFeeder(&ZOVDeck::feedChannelCallback);
    // The hook carries no context pointer, so it looks up the deck on each block. A block that
    // comes when there is no deck or no recorder is dropped.
    engineSetRecordBlockHook([](int32_t channel, const uint8_t* data, int32_t frames) {
        ZOVDeck* deck = ZOVDeck::get();
        if (deck && deck->recorder_)
            deck->recorder_->recordedBlock(*deck, channel, data, frames);
    });
    int32_t click = kDefaultClickLevel;
    if (PStudio* studio = PStudio::getStudio())
        if (!studio->getDefaultValue(kMetronomeSection, "BeepVolume", click))
            click = kDefaultClickLevel;
    engineSetClickLevel(std::clamp(click, 0, 32767));
    // The deck's present rate, sample format and record byte order are passed on to the newly
    // opened engine. The setters do this even when the deck's own values do not change.
    setSampleRate(float(getSampleRate()));
    setResolution(getResolution());
    recordFileTypeChanged();
    rebuildSamplesDomain();
    // The bus engine's mode; switching the running engine on again with it also ends the
    // catch-up its first switch-on began, so it comes once the formats above are set.
    engineSetRenderMode(readExpertOptions().busMode(), 1);
    return true;
}

void ZOVDeck::applyExpertOptions()
{
    const ExpertOptions o = readExpertOptions();
    engineSetDirectMonitoring(int16_t(o.directMonitor));
    // No preference switches it off: every track's inserts are compensated, so tracks stay
    // aligned in play and export.
    engineSetDelayCompensation(1);
    if (mixer_)
        mixer_->setPreroll(true);
    releaseHardware_ = o.releaseHardware;
    // Read once before the options are applied. It sizes the preload, with the deck's rate
    // standing in when the engine reports none, and shows below whether the two rates have drifted
    // apart.
    const double engineRate = engineGetSampleRate();
    engineSetDiskIoModes(o.readMode(), o.writeMode());
    engineSetAudioPriorityLevel(o.audioPriority);
    engineSetPreloadSize(o.preloadSamples(engineRate > 0 ? engineRate : getSampleRate()));
    engineSetBufferCopyMode(o.lowerLatency == 0);
    // The mixer is told what the engine answered, not what the setting asked for, so the two agree
    // when the engine declines multiprocessing.
    const bool multi = engineSetChannelMultiProcessing(o.multiProcessing != 0) > 0;
    if (mixer_)
        mixer_->setMultiProcessing(multi);
    // A newly loaded driver may run at another rate. The deck's rate is asked for again, and
    // setSampleRate then takes over whatever the engine really settles on.
    if (engineRate != getSampleRate())
        setSampleRate(float(getSampleRate()));
    if (status_) {
        if (transportDevice_ && transportDevice_->isSyncSource(this))
            status_->timecodeSyncOn(*this);
        else
            status_->timecodeSyncOff(*this);
    }
}

void ZOVDeck::registerWithTransport()
{
    if (registered_)
        return;
    TGTransport& transport = TGTransport::instance();
    transport.addClient(this);
    transport.addPunchListener(this);
    registered_ = true;
}

void ZOVDeck::unregisterFromTransport()
{
    // Both deactivatePorts and the destructor come here, and the flag makes the second call do
    // nothing.
    if (!registered_)
        return;
    TGTransport& transport = TGTransport::instance();
    transport.removePunchListener(this);
    transport.removeClient(this);
    registered_ = false;
}

bool ZOVDeck::deactivatePorts(bool flag)
{
    if (!engineOpen_.load())
        return false;
    if (AOperatorContainer* graph = rootContainer())
        graph->suspend();
    // The clock client, the transport client and the punch listener go before the engine closes,
    // so the transport does not drive an engine that is being taken down.
    if (transportDevice_)
        transportDevice_->setClockClient(nullptr);
    unregisterFromTransport();
    PAudioDevice::deactivatePorts(flag);
    enginePauseProcessing(1);
    destroyOperatorGraph();
    if (AHostBusses* busses = AHostBusses::get()) {
        busses->removeAllExternalBuses();
        busses->removeAllBusStrips();
    }
    closeEngine();
    // The suspend above is given back: a later open starts with processing running.
    enginePauseProcessing(0);
    {
        // Only the table forgets the channels. They stay with the mixer, and rebuildChannels
        // numbers them again at the next open.
        std::lock_guard<FRecursiveLock> hold(tableLock_);
        table_.fill(nullptr);
    }
    running_.store(false);
    engineOpen_.store(false);
    return true;
}

void ZOVDeck::closeEngine()
{
    if (neighbours().shutdownLink)
        neighbours().shutdownLink();
    // The hook is taken out before the engine closes, so no more recorded blocks are sent to the
    // recorder while the engine shuts down.
    engineSetRecordBlockHook(nullptr);
    engineClose();
    freeReleasedBuffers(true);
}

bool ZOVDeck::reset(bool)
{
    // A null name reloads the present driver, or opens the engine if it is closed. A failure is
    // told to the user by a note and not by the return value.
    changeDriver(nullptr);
    return true;
}

bool ZOVDeck::suspend(bool application)
{
    if (!application) {
        // Pauses nest. Only the first one halts playback: after two suspends, one resume leaves
        // the count at 1 and playback halted, and the second resume brings it back.
        // playbackHalted_ records that the halt took place, as with a closed engine there is
        // nothing to resume.
        if (playbackPauses_++ == 0 && engineOpen_.load()) {
            haltPlayback();
            playbackHalted_ = true;
        }
        return true;
    }
    if (releaseHardware_ == 0 || !engineOpen_.load())
        return true;
    // Has to be read before the stop below, or resume would not know that the transport was
    // running.
    driverWasRunning_ = isTransportRunning();
    TGTransport::instance().stop();
    engineSuspendDriver();
    return true;
}

bool ZOVDeck::resume(bool application)
{
    if (!application) {
        // The test for a positive count keeps a resume without a suspend from driving it below
        // zero, after which the next suspend would not halt anything.
        if (playbackPauses_ > 0 && --playbackPauses_ == 0 && playbackHalted_) {
            playbackHalted_ = false;
            resumePlayback();
        }
        return true;
    }
    if (releaseHardware_ == 0 || !engineOpen_.load())
        return true;
    engineResumeDriver();
    resumePlayback();
    return true;
}

// ---------------------------------------------------------------- device interface

int32_t ZOVDeck::getChannelCount() const { return mixer_ ? mixer_->getChannelCount() : 0; }

PDeviceNode* ZOVDeck::getChannelForTrack(int32_t index, int32_t trackNumber)
{
    // A group channel track names index 4: a stereo bus channel, its channel id the
    // track's number when it has one (an imported song's group numbers its channels).
    if (index == kGroupTrackIndex)
        return createChannel(ZOVChannel::kSubmixer,
                             trackNumber != 0 ? uint32_t(trackNumber) : uint32_t(ZOVChannel::kSubmixer) << 24);
    // The channel id has the kind in its top byte and the track index in the low 24 bits, so track
    // index 5 becomes kDisk << 24 | 5.
    return createChannel(ZOVChannel::kDisk, uint32_t(ZOVChannel::kDisk) << 24 | (uint32_t(index) & 0xffffffu));
}

void ZOVDeck::returnChannel(PDeviceNode* channel)
{
    if (auto* zov = dynamic_cast<ZOVChannel*>(channel))
        removeChannel(zov);
}

ZOVChannel* ZOVDeck::createChannel(int32_t kind, uint32_t channelId)
{
    if (!mixer_)
        return nullptr;
    // Any kind other than a disk channel is made as a stereo group channel.
    ZOVChannel* channel = mixer_->createChannel(channelId, kind != ZOVChannel::kDisk, kind != ZOVChannel::kDisk);
    if (!channel)
        return nullptr;
    // The new channel has no engine number yet. It gets one when the idle pass rebuilds the table.
    setChannelsChanged();
    if (neighbours().addToTrackMixer)
        neighbours().addToTrackMixer(channel);
    return channel;
}

bool ZOVDeck::removeChannel(ZOVChannel* channel)
{
    if (!channel)
        return true;
    int32_t number = -1;
    {
        // The slot is emptied first, so a lookup by number no longer finds a channel that is about
        // to be deleted. The lock is dropped before the engine and recorder calls that follow.
        std::lock_guard<FRecursiveLock> hold(tableLock_);
        for (int32_t i = 0; i < kTableSize; ++i)
            if (table_[size_t(i)] == channel) {
                table_[size_t(i)] = nullptr;
                number = i;
            }
    }
    channel->deactivate();
    if (number >= 0 && number < kPlaybackChannels && (channel->getKind() & ZOVChannel::kDisk)) {
        // Recording is switched off before the file is deleted, since deleteRecordFile refuses
        // while a take runs. The arming and the stereo pair are cleared too, because the next
        // rebuild may give this number to another channel.
        if (recorder_)
            recorder_->setRecording(*this, number, false);
        deleteRecordFile(number);
        recordEnabledMask().clear(number);
        RecordChannelSet& records = RecordChannelSet::instance();
        records.setArmed(number, false);
        records.setStereoPair(number, false);
    }
    if (neighbours().removeFromTrackMixer)
        neighbours().removeFromTrackMixer(channel);
    // Last use of the pointer: the track mixer's hook above still gets a channel that exists.
    if (mixer_)
        mixer_->deleteChannel(channel);
    setChannelsChanged();
    return true;
}

int32_t ZOVDeck::getFreeChannelCount(int32_t kind) const
{
    // The preview pair sits after the track channels, outside the 96 that tracks take
    // (the ports go up to 98): counting it against them left room for 47 stereo tracks.
    if (kind == ZOVChannel::kDisk)
        return kPlaybackChannels - std::max(settingsChannels_ - 2, 0);
    // A synth channel is made stereo and takes two bus strips, so the free strips are halved.
    if (kind == ZOVChannel::kSynth) {
        const AHostBusses* busses = AHostBusses::get();
        return (kBusStrips - (busses ? busses->getBusStripCount() : 0)) / 2;
    }
    return 0;
}

UValue* ZOVDeck::queryParameterKind5(int32_t tag) { return mixer_ ? mixer_->queryParameterKind5(tag) : nullptr; }

UView* ZOVDeck::createSetupView(int32_t kind)
{
    if (kind != 101 || !neighbours().createSetupView)
        return nullptr;
    return neighbours().createSetupView(*this);
}

bool ZOVDeck::handleMessage(FMessage* message)
{
    if (!message)
        return false;
    if (message->isID(kIdleMessage)) {
        if (recorder_)
            recorder_->idle(*this);
        idle();
        if (status_)
            status_->idle(*this);
        // On the JACK device the deck as timecode source follows JACK's transport.
        ZOVJackTransport::instance().idle(status_ && status_->isTimecodeSync() && transportDevice_ &&
                                          transportDevice_->isSyncSource(this));
    } else if (message->is(kTapeMonitorMessage)) {
        // This message is the deck's own and ends here. The idle, clock and sync messages go on to
        // the base class after the deck has acted on them.
        switchTapeMonitoring(message->getInt("On") != 0);
        return true;
    } else if (message->is("ClockActivate") || message->is("ClockDeactivate") || message->is("SyncActivate") ||
               message->is("SyncDeactivate")) {
        if (status_)
            status_->handleSyncMessage(*this, message);
    }
    return PAudioDevice::handleMessage(message);
}

void ZOVDeck::idle()
{
    // An exhausted preview has no more data to feed, but the engine still plays what it was given.
    // The stop waits until the play position has passed the preview's end, so the tail is heard.
    if (previewState_.load() == kPreviewExhausted && previewer_ && previewEnd_.load() < engineGetPlayPosition())
        previewer_->stop();
    // While a take runs the flag stays set, so the rebuild waits for the first idle pass after the
    // take.
    if (channelsChanged_.load() && !isRecording()) {
        channelsChanged_.store(false);
        const bool ran = isTransportRunning();
        TGTransport& transport = TGTransport::instance();
        if (ran)
            transport.stop();
        transport.afterCommand();
        enginePauseProcessing(1);
        rebuildChannels(true); // relocates the transport
        enginePauseProcessing(0);
        if (ran)
            transport.start();
    }
    freeReleasedBuffers(false);
    if (AFxManager* fx = AFxManager::get())
        fx->idle();
}

// ---------------------------------------------------------------- rates and formats

bool ZOVDeck::setSampleRate(float rate)
{
    // The wanted rate is offered to the engine and the rate read back is what the deck, the
    // transport and the channels get. If 96000 is asked and the engine stays at 48000, all of them
    // run at 48000 and the call returns false.
    enginePauseProcessing(1);
    setDeviceSampleRate(rate);
    const bool accepted = engineSetSampleRate(int32_t(rate)) != 0;
    double back = engineGetSampleRate();
    // An engine that reports no rate is taken to run at the one asked for.
    if (back <= 0)
        back = rate;
    TGTransport::instance().setSampleRate(float(back));
    setDeviceSampleRate(back);
    ZOVChannel::setSampleRate(back);
    if (neighbours().updateRewireSettings)
        neighbours().updateRewireSettings();
    enginePauseProcessing(0);
    TGTransport& transport = TGTransport::instance();
    // Engine positions are frames, so the same place has another number at a new rate: 2 seconds
    // are 88200 frames at 44100 and 96000 at 48000.
    transport.relocateInPlace();
    return accepted && back == double(rate);
}

bool ZOVDeck::changeSampleRate(float rate)
{
    const bool done = setSampleRate(rate);
    // The effects hear of the rate only when the engine runs at exactly the one asked for.
    if (done)
        if (AFxManager* fx = AFxManager::get())
            fx->updateSampleRate();
    return done;
}

float ZOVDeck::sampleRateAt(uint32_t mask, int32_t n)
{
    if (n < 0)
        return kNoRate;
    // n counts down on set bits only. With mask 0x18 and n = 1, bit 3 (44100) takes n to 0 and bit
    // 4 (48000) is the answer.
    for (int32_t bit = 0; bit < 8; ++bit)
        if ((mask >> bit & 1u) && n-- == 0)
            return kStandardRates[bit];
    return kNoRate;
}

int32_t ZOVDeck::getSampleRateCount() const
{
    int32_t rate = 0;
    // Counts only the eight bits that have a rate in the table, so each index below the count
    // finds a rate in the same mask.
    return std::popcount(engineRateMask(rate) & 0xffu);
}

float ZOVDeck::getSampleRateAt(int32_t n) const
{
    int32_t rate = 0;
    return sampleRateAt(engineRateMask(rate), n);
}

// The format code equals the bytes of a sample: 2, 3 or 4, with 32 bits being float. For another
// bit count the code and the float flag stay as they were.
void ZOVDeck::setResolution(int32_t bits)
{
    if (bits == 16) {
        formatCode_ = 2;
        floatSamples_ = false;
    } else if (bits == 24) {
        formatCode_ = 3;
        floatSamples_ = false;
    } else if (bits == 32) {
        formatCode_ = 4;
        floatSamples_ = true;
    }
    engineSetSampleFormat(formatCode_, floatSamples_ ? 1 : 0);
    setDeviceResolution(bits);
}

void ZOVDeck::recordFileTypeChanged()
{
    // AIFF stores samples big-endian and WAVE little-endian, so only WAVE takes are swapped. The
    // engine is told before the base class makes new files of the new type.
    engineSetRecordByteSwap(isRecordFileTypeAiff() ? 0 : 1);
    PAudioDevice::recordFileTypeChanged();
    if (recorder_)
        recorder_->recordFileTypeChanged(*this);
}

void ZOVDeck::renewRecordFile(int32_t channel)
{
    PAudioDevice::renewRecordFile(channel);
    AudioFile* file = getRecordFile(channel);
    // The base class gives no file to a channel that had none. Only a channel that has one passes
    // its new path on, so that the record set does not keep the path of the replaced file.
    if (file)
        RecordChannelSet::instance().setRecordFile(channel, 0, getRecordFilePath(channel).c_str());
}

// ---------------------------------------------------------------- recording

bool ZOVDeck::setRecording(int32_t channel, bool enable)
{
    // Only playback channels record; a bus channel's number starts past them and is refused.
    if (channel < 0 || channel >= kPlaybackChannels)
        return false;
    if (!recorder_) {
        // Nothing records without the recorder: an enable is refused, a disable is done.
        if (enable)
            showAudioNote("Record could not be enabled.");
        recordEnabledMask().clear(channel);
        return !enable;
    }
    return recorder_->setRecording(*this, channel, enable);
}

bool ZOVDeck::isRecording() const { return recorder_ && recorder_->isRecording(*this); }

int32_t ZOVDeck::recordWriteError(int32_t channel) const { return engineRecordWriteError(channel); }

void ZOVDeck::clearRecordWriteError(int32_t channel) { engineClearRecordWriteError(channel); }

// Applies an empty arm mask but leaves recordEnabledMask as it is, which is what rearmRecording
// restores from.
void ZOVDeck::disarmRecording()
{
    ChannelMask none(RecordChannelSet::kChannels);
    RecordChannelSet::instance().applyArmMask(none);
}

bool ZOVDeck::rearmRecording()
{
    ChannelMask armed(RecordChannelSet::kChannels);
    recordEnabledMask().copyTo(armed);
    return RecordChannelSet::instance().applyArmMask(armed);
}

// Counts inputs, not channels: one mono and two stereo channels enabled give 5. It walks the
// mixer, so a channel that has no number in the table yet is counted too.
int32_t ZOVDeck::countRecordEnabledInputs() const
{
    if (!mixer_)
        return 0;
    int32_t count = 0;
    for (int32_t i = 0; i < mixer_->getChannelCount(); ++i) {
        const ZOVChannel* c = mixer_->getChannel(i);
        if (c && c->recordEnable_.getValue() != 0)
            count += c->isStereo() ? 2 : 1;
    }
    return count;
}

// The mode is clamped to the four listed ones, so 7 is stored as 3. It is atomic because the
// transport's start and stop read it.
void ZOVDeck::setAutoMonitoring(int32_t mode) { autoMonitoring_.store(std::clamp(mode, 0, 3)); }

void ZOVDeck::punchIn(double seconds)
{
    if (recorder_)
        recorder_->punchIn(*this, seconds);
}

void ZOVDeck::punchOut(double seconds)
{
    if (recorder_)
        recorder_->punchOut(*this, seconds);
}

void ZOVDeck::postTapeMonitoring(bool on)
{
    FMessenger* messenger = FMessenger::getMessenger();
    if (!messenger)
        return;
    auto* message = new FMessage(kTapeMonitorMessage);
    message->setInt("On", on ? 1 : 0);
    messenger->post(this, message);
}

void ZOVDeck::switchTapeMonitoring(bool on)
{
    // The numbers under the table lock, the switching (engine calls) after it.
    std::vector<int32_t> armed;
    {
        std::lock_guard<FRecursiveLock> hold(tableLock_);
        for (int32_t i = 0; i < kPlaybackChannels; ++i)
            if (table_[size_t(i)] && recordEnabledMask().test(i))
                armed.push_back(i);
    }
    for (int32_t n : armed)
        setChannelMonitor(n, on);
    if (mixer_)
        mixer_->refreshChannelValues();
}

void ZOVDeck::setChannelMonitor(int32_t n, bool on)
{
    ZOVChannel* channel = getChannelForIndex(n);
    if (!channel)
        return;
    channel->monitor_.setValue(on ? 1 : 0);
    AChannelActivation& activation = AChannelActivation::instance();
    activation.setMonitor(n, on);
    // The table holds a stereo channel under its first number only, so a call for n + 1 would find
    // no channel. Its second half is therefore switched here.
    if (channel->isStereo())
        activation.setMonitor(n + 1, on);
    setChannelMeterInput(n, on);
}

void ZOVDeck::setChannelMeterInput(int32_t n, bool on)
{
    ZOVChannel* channel = getChannelForIndex(n);
    if (!channel)
        return;
    channel->meterInput_.setValue(on ? 1 : 0);
    engineSetInputMetering(n, on ? 1 : 0);
    if (channel->isStereo())
        engineSetInputMetering(n + 1, on ? 1 : 0);
}

// ---------------------------------------------------------------- channel table

ZOVChannel* ZOVDeck::getChannelForIndex(int32_t index) const
{
    if (index < 0 || index >= kTableSize)
        return nullptr;
    // The lock covers the lookup, not the use of the result: the caller has to be sure that the
    // channel is not removed meanwhile. The second number of a stereo channel and the preview pair
    // read as null.
    std::lock_guard<FRecursiveLock> hold(tableLock_);
    return table_[size_t(index)];
}

void ZOVDeck::rebuildChannels(bool stopRecording)
{
    rebuilding_ = true;
    // A preview plays on the reserved pair, whose number may change below, so it is ended first.
    if (previewState_.load() != kPreviewNone && previewer_)
        previewer_->stop();
    const int32_t count = mixer_ ? mixer_->getChannelCount() : 0;
    // changeDriver passes false because it has already ended the take and deactivated the
    // channels.
    if (stopRecording) {
        if (isRecording())
            punchOut(TGTransport::instance().getPlayTimeSeconds());
        for (int32_t i = 0; i < count; ++i)
            if (ZOVChannel* c = mixer_->getChannel(i))
                c->deactivate();
    }
    // The playback channels the mixer needs, the preview pair after them.
    int32_t total = 0;
    // Works out the same numbers as the placing loop below. For mono, stereo, mono the total goes
    // 1, 4, 5 and is rounded up to 6; with the preview pair the engine needs 8 channels.
    for (int32_t i = 0; i < count; ++i) {
        const ZOVChannel* c = mixer_->getChannel(i);
        if (!c || (c->getKind() & ZOVChannel::kSubmixer))
            continue;
        if (c->isStereo())
            total = ((total + 1) & ~1) + 2;
        else
            total += 1;
    }
    total = std::min((total + 1) & ~1, kPlaybackChannels);
    // The transport's tick locates the engine from its own thread, which queues play events
    // on the channels: it stays out while channels and their event records are remade.
    std::unique_lock<TGTransport> tick(TGTransport::instance());
    if (engineOpen_.load() && engineGetChannelCount() != total + 2)
        engineChangeChannelCount(total + 2 - engineGetChannelCount());

    // Numbers in mixer order: playback channels from 0, bus channels from 96; a stereo
    // channel starts on an even number. A channel that no longer fits gets no number.
    std::vector<ZOVChannel*> placed;
    // For the same mono, stereo, mono the numbers are 0, 2 and 4. Number 1 stays empty, the
    // preview pair starts at 6 and channelCount_ is 8.
    int32_t next = 0;
    int32_t nextBus = ZOVChannel::kFirstBusStrip;
    {
        std::lock_guard<FRecursiveLock> hold(tableLock_);
        table_.fill(nullptr);
        for (int32_t i = 0; i < count; ++i) {
            ZOVChannel* c = mixer_->getChannel(i);
            if (!c)
                continue;
            const bool bus = (c->getKind() & ZOVChannel::kSubmixer) != 0;
            const bool stereo = c->isStereo();
            // A reference, so one piece of code advances whichever counter applies. It does not
            // move for a channel that does not fit: with 95 next, a stereo channel would need 96
            // and 97 and is left out, and a later mono channel still gets 95.
            int32_t& counter = bus ? nextBus : next;
            const int32_t n = stereo ? (counter + 1) & ~1 : counter;
            const int32_t last = n + (stereo ? 1 : 0);
            if (last >= (bus ? kTableSize : kPlaybackChannels))
                continue;
            counter = last + 1;
            table_[size_t(n)] = c;
            c->setChannelFormat(uint32_t(n));
            placed.push_back(c);
            if (!bus) {
                setChannelStereo(n, stereo);
                // A mono channel clears the link explicitly, since its number may have been half
                // of a stereo pair before.
                engineLinkChannelPair(n, stereo ? 1 : 0);
            }
        }
        reservedPair_ = (next + 1) & ~1;
        channelCount_ = reservedPair_ + 2;
        busStripCount_ = nextBus - ZOVChannel::kFirstBusStrip;
    }
    tick.unlock();
    // The busses route, and give inputs to, the channels the table holds.
    AHostBusses::setDeckChannelCount(channelCount_);
    setPortCount(channelCount_);

    // Strips are added and removed at the end until their number matches. A refused add or remove
    // breaks out, as the loop would otherwise never finish.
    if (AHostBusses* busses = AHostBusses::get()) {
        while (busses->getBusStripCount() < busStripCount_)
            if (!busses->addBusStrip(busses->getBusStripCount(), nullptr, false, 2))
                break;
        while (busses->getBusStripCount() > busStripCount_)
            if (!busses->removeBusStrip(busses->getBusStrip(busses->getBusStripCount() - 1)))
                break;
        // All strips are first set to 0x7fff and the placed channels then overwrite theirs. A
        // strip skipped to start a stereo channel on an even number keeps that value.
        for (int32_t s = 0; s < busses->getBusStripCount(); ++s)
            busses->setBusStripKind(busses->getBusStrip(s), 0x7fff);
        for (ZOVChannel* c : placed) {
            if (!c->isBusStrip())
                continue;
            const int32_t strip = c->getNumber() - ZOVChannel::kFirstBusStrip;
            const int32_t kind = (c->getKind() & ZOVChannel::kRewire) ? 2 : (c->getKind() & ZOVChannel::kSynth) ? 1 : 0;
            busses->linkBusStripPair(strip, c->isStereo());
            for (int32_t k = 0; k < (c->isStereo() ? 2 : 1); ++k) {
                BusStripRecord* record = busses->getBusStrip(strip + k);
                busses->setBusStripKind(record, kind);
                busses->setBusStripName(record, c->getName().text());
            }
        }
    }

    recordEnabledMask().clearAll();
    std::vector<std::pair<int32_t, bool>> armed;
    for (ZOVChannel* c : placed) {
        c->activate();
        if (c->isBusStrip() || !(c->getKind() & ZOVChannel::kDisk))
            continue;
        // Every placed disk channel is noted, including those that are off, so that the recorder
        // also switches off a number whose former channel was enabled.
        armed.emplace_back(c->getNumber(), c->recordEnable_.getValue() != 0);
        RecordChannelSet::instance().setStereoPair(c->getNumber(), c->isStereo());
        // Names have to be set before the recorder enables channels further down, because record
        // file names are made from them.
        setChannelName(c->getNumber(), c->getName().text());
    }
    if (neighbours().prepareInstruments)
        neighbours().prepareInstruments();
    if (AOperatorContainer* graph = rootContainer())
        graph->updateHostBusCounts();
    // Comes after activation, names, instruments and bus counts, so recording is switched on for
    // channels that are fully set up. Without a recorder the mask cleared above stays empty.
    if (recorder_)
        for (const auto& [number, on] : armed)
            recorder_->setRecording(*this, number, on);
    if (mixer_)
        mixer_->refreshChannelValues();
    channelsChanged_.store(false);
    rebuilding_ = false;
    TGTransport& transport = TGTransport::instance();
    transport.relocateInPlace();
}

void ZOVDeck::setPortCount(int32_t count)
{
    // At least the preview pair and at most 96 track channels plus that pair.
    count = std::clamp(count, 2, kPlaybackChannels + 2);
    if (count == settingsChannels_)
        return;
    {
        // The port lists rebuild once for all the channels, not at every port.
        PStudio::PortBatch ports(PStudio::getStudio());
        // Goes from the last port down, so that the indices still to be visited do not shift.
        for (int32_t i = getNumInputs() - 1; i >= count; --i)
            removeInput(getInput(i));
        for (int32_t i = getNumOutputs() - 1; i >= count; --i)
            removeOutput(getOutput(i));
        // Port names count from 1 while indices count from 0: growing from 2 to 8 ports adds
        // "Channel 3" to "Channel 8".
        for (int32_t i = std::min(getNumInputs(), getNumOutputs()); i < count; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "Channel %d", i + 1);
            addInput(new ZOVInput(this, name, i), true);
            addOutput(new ZOVOutput(this, name, i), true);
        }
    }
    if (engineOpen_.load() && engineGetChannelCount() != count)
        engineChangeChannelCount(count - engineGetChannelCount());
    settingsChannels_ = count;
}

// ---------------------------------------------------------------- driver

std::string ZOVDeck::storedDriverName() { return readTextSetting("BsioDriver"); }

// A closed engine is simply opened, with the driver its setup names. Otherwise everything that
// uses the driver is switched off in order, the driver is loaded (a null name reloads the present
// one), and both outcomes switch everything back on.
bool ZOVDeck::changeDriver(const char* name)
{
    if (!engineOpen_.load())
        return activatePorts();
    TGTransport& transport = TGTransport::instance();
    // The take is ended while the transport still gives the position at which it has to end.
    if (isRecording())
        punchOut(transport.getPlayTimeSeconds());
    const bool ran = isTransportRunning();
    transport.stop();
    transport.lock();
    engineStop();
    enginePauseProcessing(1);

    std::vector<ZOVChannel*> active;
    {
        std::lock_guard<FRecursiveLock> hold(tableLock_);
        // Only channels that are active now are noted, so the failed path does not wake one that
        // was inactive before.
        for (ZOVChannel* c : table_)
            if (c && !c->isInactive()) {
                active.push_back(c);
                c->deactivate();
            }
    }
    AFxManager* fx = AFxManager::get();
    if (fx)
        fx->beginAudioChange();
    auto closeWindows = neighbours().closeWindowsOfClass;
    const bool outputsOpen = closeWindows && closeWindows("ZOVOutputWindow");
    const bool inputsOpen = closeWindows && closeWindows("SvInputWindow");
    MonitorSet monitors;
    monitors.suspend();
    CoreAudioDriver::setPreferredBlockSize(readDriverBufferSize());
    // Either way out: the windows that were open, the transport's lock, its place (a
    // rebuild has relocated it already) and its run.
    auto reopen = [&](bool rebuilt) {
        if (mixer_) {
            if (outputsOpen)
                mixer_->openWindow(1003);
            if (inputsOpen)
                mixer_->openWindow(1006);
        }
        transport.unlock();
        if (!rebuilt)
            transport.relocateInPlace();
        if (ran)
            transport.start();
    };

    // On failure the earlier driver stays in use, so the channel numbers are still right: the
    // noted channels are activated again and no rebuild is needed.
    const bool loaded = name ? engineLoadDriver(name, 0) != 0 : engineReloadDriver() != 0;
    if (!loaded) {
        char title[256] = {};
        engineGetErrorTitle(title, sizeof title);
        std::string text = title;
        if (text.empty()) {
            char fallback[320];
            std::snprintf(fallback, sizeof fallback, "Audio Engine Error: Could not activate BSIO Driver %s.",
                          name ? name : "");
            text = fallback;
        }
        showAudioNote(text.c_str());
        // Everything the change switched off comes back on the driver that stays.
        monitors.restore();
        if (fx)
            fx->endAudioChange(false);
        for (ZOVChannel* c : active)
            c->activate();
        enginePauseProcessing(0);
        reopen(false);
        return false;
    }

    const DiskSettings disk = readDiskSettings();
    // The engine's channel count is asked for after the load, and the disk cache is sized from it
    // and from the settings as they are now.
    engineSetDiskCache(disk.channelMemory * engineGetChannelCount(), disk.bufferSize);
    applyExpertOptions();
    monitors.restore();
    if (fx)
        fx->endAudioChange(false);
    if (AHostBusses* busses = AHostBusses::get())
        busses->adaptToDriver();
    if (neighbours().updateRewireSettings)
        neighbours().updateRewireSettings();
    // The rebuild activates the channels it places, so the noted list is not needed on this path.
    rebuildChannels(false);
    enginePauseProcessing(0);
    reopen(true);
    return true;
}

void ZOVDeck::haltPlayback()
{
    // Kept for resumePlayback, which starts the transport again only if it was running here. Only
    // the engine's channels are stopped, not the transport.
    driverWasRunning_ = isTransportRunning();
    engineStopChannels();
}

void ZOVDeck::resumePlayback() { cueAgainAfterChannelChange(driverWasRunning_); }

bool ZOVDeck::stopForChannelChange()
{
    TGTransport& transport = TGTransport::instance();
    const int32_t state = transport.getPlayState();
    // A stop pressed just before the change and not run yet is not undone by a start behind it
    // (a start pressed and not run yet is pressed again by the cue).
    const bool stopAsked = transport.isBusy() && transport.getPendingCommand() == TGTransport::kPendingStop;
    // A transport that is still starting counts as running, unlike in isTransportRunning, so a
    // start under way is taken up again after the change.
    const bool running = !stopAsked && (state == TGTransport::kStarting || state == TGTransport::kRunning);
    if (running)
        transport.stop();
    return running;
}

void ZOVDeck::cueAgainAfterChannelChange(bool wasRunning)
{
    // Queued behind whatever the transport was asked before, and ahead of what comes after:
    // a start that follows plays from channels cued here, whenever the transport's tick came
    // against the driver's restart.
    TGTransport& transport = TGTransport::instance();
    transport.relocateInPlace();
    if (wasRunning)
        transport.start();
}

// ---------------------------------------------------------------- transport client

bool ZOVDeck::isTransportRunning() { return TGTransport::instance().getPlayState() == TGTransport::kRunning; }

bool ZOVDeck::start()
{
    // In the external state the deck does not start the engine itself, but the transport still
    // gets a yes.
    if (transportState_.load() == kStateExternal)
        return true;
    if (autoMonitoring_.load() == kTapeMachine)
        postTapeMonitoring(false);
    if (previewState_.load() != kPreviewNone && previewer_)
        previewer_->stop();
    TGTransport& transport = TGTransport::instance();
    auto startEngine = [&transport] {
        // With a reference clock the engine starts at the clock's origin, turned from seconds into
        // nanoseconds: 1.5 becomes 1.5e9. Without one it starts at once.
        if (TRefClock* clock = transport.getRefClock())
            return engineStartAt(clock->getClockOrigin() * 1e9);
        return engineStart();
    };
    // An engine whose channels were made anew since the transport located (its driver
    // restarted, as opening inputs does) is cued nowhere, and a transport located there
    // already skips a locate to the same place: the engine refuses the start, and the
    // transport would run over silence and a take record nothing. Cued again, it starts.
    if (startEngine() < 0 && locate(transport.getPosition()))
        startEngine();
    running_.store(true);
    return true;
}

bool ZOVDeck::stop()
{
    // A preview owns the engine, so the transport's stop is refused meanwhile. finishPreview
    // resets the state before it calls stop for that reason.
    if (previewState_.load() != kPreviewNone)
        return false;
    engineStop();
    running_.store(false);
    if (autoMonitoring_.load() == kTapeMachine)
        postTapeMonitoring(true);
    return true;
}

int32_t ZOVDeck::samplesOf(const TTime& time) const
{
    // To the nearest frame: a frame's own time, a division away, may come back a hair under it.
    return int32_t(std::llround(time.convertInto(TTimeDomain()) * getSampleRate()));
}

bool ZOVDeck::locate(const TTime& position)
{
    TGTransport& transport = TGTransport::instance();
    if (TRefClock* clock = transport.getRefClock()) {
        // A clock rate more than 20 percent away from normal is not kept across a locate.
        const double rate = clock->getRate();
        if (rate < 0.8 || rate > 1.2)
            clock->setRate(1.0);
    }
    const int32_t samples = samplesOf(position);
    // The position and the stop position are stored ahead of the early returns, so an offline or
    // previewing deck has them too. A stop position of -1 means that there is no automatic stop;
    // 10 seconds at 48000 give 480000.
    locatePosition_.store(samples);
    const double stopTime = transport.getAutoStopTime();
    stopPosition_.store(stopTime > 0.0 ? int32_t(std::llround(getSampleRate() * stopTime)) : -1);
    if (transportState_.load() == kStateOffline)
        return true;
    if (previewState_.load() != kPreviewNone)
        return false;
    {
        std::lock_guard<FRecursiveLock> hold(tableLock_);
        for (int32_t i = 0; i < kPlaybackChannels; ++i)
            if (ZOVFeedInput* input = feedInputOf(i))
                input->setFedPosition(samples);
    }
    // In the external state the engine is not moved, but the automation is still flushed to the
    // new position.
    if (transportState_.load() != kStateExternal)
        engineLocate(samples);
    engineFlushAutomation(samples);
    return true;
}

double ZOVDeck::getLatency()
{
    int32_t input = 0, output = 0;
    engineGetLatencies(&input, &output);
    const double rate = getSampleRate();
    // Only the output side counts, in seconds: 441 frames at 44100 are 0.01.
    return rate > 0 ? output / rate : 0.0;
}

double ZOVDeck::playableFrom()
{
    constexpr int32_t kRampBlocks = 3;
    // An engine just switched on (an open's new channels switch it off and on) stays silent
    // for its catch-up: a start is heard from its end, not from a moment inside it that would
    // lose the song's first frames; and not in the first blocks after it, in which the
    // channels' gains rise from silence again.
    const double end = transportState_.load() == kStateExternal ? 0.0 : engineCatchUpEnd();
    const double rate = engineGetSampleRate();
    if (end <= 0.0 || rate <= 0.0)
        return 0.0;
    // The engine's times are nanoseconds and the result is seconds. Three blocks of 512 frames at
    // 48000 add 32 ms to the end of the catch-up; 0 means that nothing has to be waited for.
    return (end + double(kRampBlocks * engineGetBlockSize()) * 1e9 / rate) * 1e-9;
}

void ZOVDeck::reportOutputDelay(int32_t frames)
{
    // A negative delay is reported as 0, since the conversion to unsigned would turn it into a
    // huge one.
    audio::setJackOutputDelay(uint32_t(std::max(frames, 0)));
}

void ZOVDeck::setState(int32_t state)
{
    // exchange returns the former state, so setting the present state again neither reaches the
    // base class nor stops a preview.
    if (transportState_.exchange(state) == state)
        return;
    TTransportClient::setState(state);
    if (previewState_.load() != kPreviewNone && previewer_)
        previewer_->stop();
}

void ZOVDeck::onEvent(int32_t, double)
{
    if (status_)
        status_->followAudioClock(*this);
}

// ---------------------------------------------------------------- previews

double ZOVDeck::previewStartDelay(int32_t outputLatency, int32_t blockSize, int32_t latencyWord, double rate)
{
    if (rate <= 0)
        rate = 44100.0;
    // The latency plus a tenth, but never under 80 ms, returned in nanoseconds. At 44100, 1024
    // frames make about 26 ms and give 80 ms; 8192 frames give about 204 ms.
    const double ms = 1.1 * (outputLatency + double(blockSize) * latencyWord) * 1000.0 / rate;
    return 1e6 * std::max(80.0, ms);
}

void ZOVDeck::startPreview()
{
    TGTransport& transport = TGTransport::instance();
    if (isTransportRunning())
        transport.stop();
    if (previewState_.load() != kPreviewNone)
        finishPreview();
    if (AFxManager* fx = AFxManager::get())
        fx->enableMasterEffects(false);
    previewState_.store(kPreviewRunning);
    // Zero stands for an end not known yet; finishPreview then fills in the play position.
    previewEnd_.store(0);
    locatePosition_.store(0);
    engineLocate(0);
    engineFlushAutomation(0);
    int32_t input = 0, output = 0;
    engineGetLatencies(&input, &output);
    // Starts at a host time slightly ahead, which leaves the engine time to have the first blocks
    // ready.
    engineStartAt(engineGetHostTime() + previewStartDelay(output, engineGetBlockSize(), 0, getSampleRate()));
    running_.store(true);
}

bool ZOVDeck::beginPreviewRender(int32_t start, const OfflineRenderRequest& format)
{
    TGTransport& transport = TGTransport::instance();
    if (isTransportRunning()) {
        transport.stop();
        transport.afterCommand();
    }
    if (previewState_.load() != kPreviewNone)
        finishPreview();
    if (AFxManager* fx = AFxManager::get())
        fx->enableMasterEffects(false);
    previewState_.store(kPreviewOffline);
    if (!engineBeginRender(reservedPair_, start, &feedChannelCallback, format)) {
        // A refused render puts the state and the master effects back, as finishPreview will not
        // be called for a preview that never began.
        previewState_.store(kPreviewNone);
        if (AFxManager* fx = AFxManager::get())
            fx->enableMasterEffects(true);
        return false;
    }
    running_.store(true);
    return true;
}

bool ZOVDeck::beginPreviewScrub(int32_t start)
{
    TGTransport& transport = TGTransport::instance();
    if (isTransportRunning()) {
        transport.stop();
        transport.afterCommand();
    }
    if (previewState_.load() != kPreviewNone)
        finishPreview();
    previewState_.store(kPreviewScrub);
    // Scrubbing plays on the reserved pair from `start` and, unlike the other two kinds of
    // preview, leaves the master effects on.
    if (!engineBeginScrub(reservedPair_, double(start), &feedChannelCallback)) {
        previewState_.store(kPreviewNone);
        return false;
    }
    return true;
}

void ZOVDeck::finishPreview()
{
    const int32_t state = previewState_.load();
    if (state == kPreviewOffline)
        engineEndRender();
    else if (state == kPreviewScrub)
        engineEndScrub();
    // Has to come before stop and locate below, because both refuse while a preview state is set.
    // The former state was read first to choose how the engine ends.
    previewState_.store(kPreviewNone);
    if (previewEnd_.load() == 0)
        previewEnd_.store(engineGetPlayPosition());
    stop();
    if (AFxManager* fx = AFxManager::get())
        fx->enableMasterEffects(true);
    TGTransport& transport = TGTransport::instance();
    const TTime position = transport.getPosition();
    {
        std::lock_guard<FRecursiveLock> hold(tableLock_);
        const int32_t samples = samplesOf(position);
        // Each track's feed goes back to the transport's position before the engine is located
        // there, so playback after the preview reads from the song's place and not from the
        // preview's.
        for (int32_t i = 0; i < kPlaybackChannels; ++i)
            if (ZOVFeedInput* input = feedInputOf(i))
                input->seek(samples, position.convertInto(TTimeDomain()));
    }
    locate(position);
}

void registerZovDeckClasses()
{
    registerAudioDeviceClasses();
    registerClass<ZOVDeck>(PAudioDevice::classRecord(), &createDefaultInstance<ZOVDeck>);
    registerZovPreviewerClasses();
    registerZovPortClasses();
    // The two hooks are function-local statics, so they are entered once however often this
    // function is called.
    static FInitializer startup([] { return ZOVDeck::deckStartup() == 1; }, "ZOVDeck", "ZOVMixerDevice", FHookScope::kProgram);
    static FTerminator shutdown([] { return ZOVDeck::deckShutdown() == 1; }, "ZOVDeck", FHookScope::kProgram);
}

} // namespace lumetra
