#include "project/cli/CliSession.h"

#include "devices/core/PStudio.h"
#include "devices/transport/DevicesTransportRegistration.h"
#include "foundation/components/ComponentsRegistration.h"
#include "foundation/messaging/MessagingRegistration.h"
#include "foundation/misc/FHostClassEntry.h"
#include "foundation/object/FApplicationHost.h"
#include "foundation/object/FInitializer.h"
#include "foundation/presets/PresetsRegistration.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/SettingsRegistration.h"
#include "foundation/text/UTranslator.h"
#include "foundation/threads/FWorkerThread.h"
#include "audio/clips/ClipsRegistration.h"
#include "midi/files/MidiFilesRegistration.h"
#include "model/MControllerHooks.h"
#include "model/MModelServices.h"
#include "model/MProject.h"
#include "platform/audio/AudioHardware.h"
#include "platform/audio/SystemAudio.h"
#include "platform/audio/VirtualAudio.h"
#include "platform/midi/MidiServices.h"
#include "platform/dialogs/Alerts.h"
#include "project/document/PAddTracks.h"
#include "project/document/PArrangement.h"
#include "project/document/ProjectDocumentRegistration.h"
#include "project/export/ProjectExportRegistration.h"
#include "project/tracks/audio/AudioTracksRegistration.h"
#include "transport/TGTransport.h"
#include "zovhost/ZovHostRegistration.h"
#include "zovhost/deck/ZOVDeck.h"
#include "zovhost/mixer/ZOVMixerDevice.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace lumetra::cli {

namespace {

// Lock-free, so the signal handler may set them.
std::atomic<bool> gInterrupted{false};
std::atomic<int> gSignal{0};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

// The first signal decides the exit code.
void onInterrupt(int signal)
{
    int none = 0;
    gSignal.compare_exchange_strong(none, signal);
    gInterrupted.store(true);
}

// The names of the audio devices the hardware layer lists.
std::vector<std::string> audioDeviceNames()
{
    std::vector<std::string> names;
    uint32_t size = 0;
    if (audio::hardwareGetPropertyInfo(audio::kHardwareDevices, &size, nullptr) != 0 || size == 0)
        return names;
    std::vector<audio::DeviceID> devices(size / sizeof(audio::DeviceID));
    if (audio::hardwareGetProperty(audio::kHardwareDevices, &size, devices.data()) != 0)
        return names;
    for (audio::DeviceID device : devices) {
        char name[129] = {};
        uint32_t length = sizeof name - 1;
        if (audio::deviceGetProperty(device, 0, false, audio::kDeviceName, &length, name) == 0)
            names.emplace_back(name);
    }
    return names;
}

// Adding tracks asks the ZOV deck, the studio's audio device, for its free channels.
class DeckTrackLimits : public PAddTracksDevice {
public:
    bool isRecording(PDevice* device) override
    {
        auto* deck = dynamic_cast<ZOVDeck*>(device);
        return deck && deck->isRecording();
    }
    int32_t freeChannelCount(PDevice* device, int32_t kind) override
    {
        auto* deck = dynamic_cast<ZOVDeck*>(device);
        return deck ? deck->getFreeChannelCount(kind) : PAddTracksDevice::freeChannelCount(device, kind);
    }
};

DeckTrackLimits gDeckTrackLimits;

// A project's setup reaches the transport device (stopped and started again around the
// change, its display's format), the ZOV deck (its sample rate, which the engine may
// refuse, sample size and record file type) and the ZOV mixer (its pan law).
class DeckSetupTarget : public PArrangementHooks {
public:
    static MTransportDeviceHook* transport() { return MModelServices::instance().transportDevice; }
    bool isTransportRunning() override { return transport() && transport()->isRunning(); }
    void stopTransport() override
    {
        if (MTransportDeviceHook* device = transport())
            device->stop();
    }
    void startTransport() override
    {
        if (MTransportDeviceHook* device = transport())
            device->start();
    }
    TTime getDisplayedPosition() override
    {
        return transport() ? transport()->getDisplayedPositionTime() : gTransport().getPosition();
    }
    void locate(const TTime& position) override
    {
        if (MTransportDeviceHook* device = transport())
            device->locate(position);
    }
    void setTimeDisplay(int32_t format) override
    {
        if (MTransportDeviceHook* device = transport())
            device->setTimeFormat(format);
    }
    void timeDisplayChanged() override
    {
        if (MTransportDeviceHook* device = transport())
            device->timeFormatChanged();
    }
    bool hasMixer() override { return ZOVMixerDevice::get() != nullptr; }
    void setPanLawFlag(bool on) override
    {
        if (ZOVMixerDevice* mixer = ZOVMixerDevice::get())
            mixer->setSecondPanFlag(on);
    }
    void setPanMode(int32_t mode) override
    {
        if (ZOVMixerDevice* mixer = ZOVMixerDevice::get())
            mixer->setPanLaw(mode);
    }
    bool hasAudioDevice() override { return ZOVDeck::get() != nullptr; }
    void setRecordFileType(int32_t type) override
    {
        if (ZOVDeck* deck = ZOVDeck::get())
            deck->setRecordFileType(type);
    }
    float getDeviceSampleRate() override { return ZOVDeck::get() ? float(ZOVDeck::get()->getSampleRate()) : 0.0f; }
    bool setDeviceSampleRate(float rate) override
    {
        ZOVDeck* deck = ZOVDeck::get();
        if (!deck)
            return false;
        return float(deck->getSampleRate()) == rate || deck->changeSampleRate(rate);
    }
    int32_t getDeviceSampleSize() override { return ZOVDeck::get() ? ZOVDeck::get()->getResolution() : 0; }
    bool setDeviceSampleSize(int32_t bits) override
    {
        ZOVDeck* deck = ZOVDeck::get();
        if (!deck)
            return false;
        // The engine's record words and the record files' sample size together: a take whose
        // file says 24 bits must hold 24-bit words.
        deck->setResolution(bits);
        return true;
    }
};

DeckSetupTarget gDeckSetupTarget;

} // namespace

CliSession::CliSession(const CliOptions& options) : options_(options), alerts_(options.answer) {}

bool CliSession::interrupted() { return gInterrupted.load(); }

const std::atomic<bool>* CliSession::interruptFlag() { return &gInterrupted; }

int CliSession::interruptExitCode()
{
    const int signal = gSignal.load();
    return signal ? 128 + signal : kExitInterrupted;
}

void CliSession::catchInterrupts()
{
    struct sigaction action {};
    action.sa_handler = &onInterrupt;
    sigemptyset(&action.sa_mask);
    // Ctrl-C, `timeout` or `kill`, and a closed terminal all stop the command the same way.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
}

bool CliSession::chooseAudio(std::string& error)
{
    // The real-time jobs play on a device clocked as hardware is; the others never start one.
    const bool realTime = options_.command == "play" || options_.command == "record";
    if (options_.audio == "virtual") {
        if (realTime) {
            audio::VirtualAudio::instance().setClockMode(audio::ClockMode::threaded);
            virtualClocked_ = true;
        }
        return true;
    }
    const bool jack = options_.audio == "jack";
    const std::string wanted = jack ? "JACK" : options_.audio.substr(5);
    audio::installSystemAudio(jack ? std::vector<std::string>{} : std::vector<std::string>{wanted});
    systemAudio_ = true;
    if (jack) {
        // The studio's MIDI goes through the same server, unless the user chose otherwise.
        ::setenv("LUMETRA_MIDI_BACKEND", "jack", 0);
        lumetra::midi::resetBackendChoice();
        const std::vector<std::string> names = audioDeviceNames();
        if (std::find(names.begin(), names.end(), wanted) != names.end())
            return true;
        error = "no JACK server answers (LUMETRA_JACK_SERVER names one other than the default); "
                "\"jackd -d dummy -r 48000 -p 256\" runs one without a sound card";
        return false;
    }
    for (const std::string& name : audioDeviceNames())
        if (name == wanted)
            return true;
    error = "no audio device \"" + wanted + "\"; the devices are:";
    for (const std::string& name : audioDeviceNames())
        error += " \"" + name + "\"";
    return false;
}

bool CliSession::start(std::string& error, int& exitCode)
{
    // Settings and data of this run only.
    if (options_.configHome)
        ::setenv("XDG_CONFIG_HOME", options_.configHome->c_str(), 1);
    if (options_.dataHome)
        ::setenv("XDG_DATA_HOME", options_.dataHome->c_str(), 1);
    dialogs::setAlertBackend(&alerts_);

    // The tables in layer order; each runs the tables below it first.
    registerMessaging();
    registerSettings();
    registerPresets();
    registerComponents();
    registerZovHost();
    registerAudioClips();
    registerAudioTracks();
    registerMidiFiles();
    // The studio's transport device: its start-up hook makes it, the studio activates it.
    registerDevicesTransport();
    registerProjectDocument();
    registerProjectExport();

    if (!chooseAudio(error)) {
        exitCode = options_.command == "play" || options_.command == "record" ? kExitDeviceFailed : kExitUsage;
        return false;
    }
    UTranslator::instance().load();
    // Read only: a command-line run never writes the settings.
    FDefaultPool::load("Defaults", "Lumetra", 1);
    FHostClassEntry::runDeferredRegistrations();

    // The process-wide objects the start-up hooks may use: the studio, the transport, the
    // open projects and the default worker.
    studio_ = new PStudio();
    (void)gTransport();
    (void)MProject::instance();
    worker_ = new FWorkerThread();

    // The mixer comes before the deck, which takes its channels from it; where the mixer
    // has no start-up hook of its own, the run makes it here.
    bool mixerHook = false;
    for (int32_t i = 0; i < FInitializer::getHookCount(); ++i)
        if (const FInitializer* hook = FInitializer::getHook(i); hook && hook->getName() &&
                                                                  std::strcmp(hook->getName(), "ZOVMixerDevice") == 0)
            mixerHook = true;
    if (!mixerHook)
        ZOVMixerDevice::startup();

    host_ = std::make_unique<FHeadlessHost>();
    if (!host_->start()) {
        error = "a start-up hook failed";
        exitCode = kExitBadInput;
        return false;
    }
    started_ = true;
    FDefaultPool::applyLoaded();
    PAddTracksDevice::set(&gDeckTrackLimits);
    PArrangement::setHooks(&gDeckSetupTarget);
    studio_->restoreSetup();
    studio_->activate();
    return true;
}

void CliSession::serve()
{
    if (started_)
        host_->runOnce();
    MControllerIdleHook::instance().serveHeadlessPass();
}

CliSession::~CliSession()
{
    PAddTracksDevice::set(nullptr);
    PArrangement::setHooks(nullptr);
    if (studio_) {
        studio_->deactivate();
        studio_->clear();
        delete studio_;
    }
    if (worker_)
        worker_->terminate();
    if (started_)
        host_->end();
    FDefaultPool::close();
    if (systemAudio_)
        audio::removeSystemAudio();
    if (virtualClocked_)
        audio::VirtualAudio::instance().setClockMode(audio::ClockMode::manual);
    dialogs::setAlertBackend(nullptr);
}

} // namespace lumetra::cli
