#include "project/cli/CliSession.h"
#include "project/cli/ProgramStart.h"

#include "devices/core/PStudio.h"
#include "engine/EngineCalls.h"
#include "devices/transport/DevicesTransportRegistration.h"
#include "foundation/components/ComponentsRegistration.h"
#include "foundation/messaging/MessagingRegistration.h"
#include "foundation/misc/FHostClassEntry.h"
#include "foundation/object/FApplicationHost.h"
#include "foundation/object/FInitializer.h"
#include "foundation/settings/FDefaultPool.h"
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
#include "devices/midi/POSXMidi.h"
#include "platform/dialogs/Alerts.h"
#include "project/document/PArrangement.h"
#include "transport/TGTransport.h"
#include "zovhost/deck/ZOVDeck.h"
#include "zovhost/plugins/AFxManager.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <pthread.h>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace lumetra::cli {

namespace {

// Lock-free, so the signal handler may set them.
std::atomic<bool> gInterrupted{false};
std::atomic<int> gSignal{0};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

pthread_t gMainThread;

// The first signal decides the exit code. The kernel may hand it to any thread; the main
// thread gets it too, so that a call it is blocked in (an open, a read) ends with EINTR.
void onInterrupt(int signal)
{
    int none = 0;
    gSignal.compare_exchange_strong(none, signal);
    gInterrupted.store(true);
    if (!pthread_equal(pthread_self(), gMainThread))
        pthread_kill(gMainThread, signal);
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

// Play and record say a rate the JACK server refused themselves, with both rates and the
// exit code; an alert before it would say the same again.
class CliDeviceSetupHooks : public PDeviceSetupHooks {
public:
    bool runsTransport = false;
    // A run that starts no engine has no device to ask: a project's rate and sample size
    // stay the ones it holds.
    bool startsEngine = true;
    bool hasAudioDevice() override { return startsEngine && PDeviceSetupHooks::hasAudioDevice(); }
    std::string sampleRateRefusal(float wanted, float running) override
    {
        char driver[33] = {};
        if (runsTransport && engineGetCurrentDriverName(driver) && std::string(driver) == "JACK")
            return std::string();
        return PDeviceSetupHooks::sampleRateRefusal(wanted, running);
    }
};

CliDeviceSetupHooks gDeckSetupTarget;

} // namespace

CliSession::CliSession(const CliOptions& options)
    : options_(options), alerts_(options.answer), startsEngine_(commandStartsEngine(options))
{
}

bool CliSession::interrupted() { return gInterrupted.load(); }

namespace {
bool gWrote = false;
} // namespace

void CliSession::noteWritten() { gWrote = true; }

bool CliSession::wroteFiles() { return gWrote; }

const std::atomic<bool>* CliSession::interruptFlag() { return &gInterrupted; }

int CliSession::interruptExitCode()
{
    const int signal = gSignal.load();
    return signal ? 128 + signal : kExitInterrupted;
}

void CliSession::catchInterrupts()
{
    gMainThread = pthread_self();
    struct sigaction action {};
    action.sa_handler = &onInterrupt;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a blocked call returns, and the command sees the flag.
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
        // The studio's MIDI client opens beside the audio device's start (it is taken when
        // the studio activates, and closed with the session when it is not).
        if (startsEngine_)
            POSXMidi::prepareClient();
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
    // The scanner children take it from the environment.
    if (options_.verbose)
        ::setenv(AFxManager::kVerboseScanVariable, "1", 1);
    dialogs::setAlertBackend(&alerts_);

    registerProgramLibraries();

    if (!chooseAudio(error)) {
        exitCode = options_.command == "play" || options_.command == "record" ? kExitDeviceFailed : kExitUsage;
        return false;
    }
    UTranslator::instance().load();
    // Read only: a command-line run never writes the settings. What its plug-in scans
    // learn is kept in a cache of its own instead, so that the next run examines only
    // what changed.
    FDefaultPool::load("Defaults", "Lumetra", 1);
    // The run's device is the one --audio names: an audio driver the window's Device Setup
    // stored would otherwise be loaded in its place (the virtual device for `--audio jack`).
    FDefaultPool::setObject(ZOVDeck::kDeviceName, "BsioDriver", nullptr, 0);
    scanCache_ = AFxManager::getScanCachePath();
    // A run that looks the plug-ins over only when the project names one reads the kept
    // scan only then.
    if (startsEngine_)
        FDefaultPool::loadSectionCache(scanCache_, AFxManager::kSectionPrefix);
    FHostClassEntry::runDeferredRegistrations();

    // The process-wide objects the start-up hooks may use: the studio, the transport, the
    // open projects and the default worker.
    studio_ = new PStudio();
    (void)gTransport();
    (void)MProject::instance();
    worker_ = new FWorkerThread();

    // A run that starts no engine only lists: the plug-ins are looked over when the project
    // names one, not at start.
    AFxManager::putOffUntilNeeded(!startsEngine_, [cache = scanCache_] {
        FDefaultPool::loadSectionCache(cache, AFxManager::kSectionPrefix);
    });
    startMixerBeforeHooks();

    host_ = std::make_unique<FHeadlessHost>();
    if (!host_->start()) {
        error = "a start-up hook failed";
        exitCode = kExitBadInput;
        return false;
    }
    started_ = true;
    FDefaultPool::applyLoaded();
    installDeckTrackLimits(true);
    gDeckSetupTarget.runsTransport = options_.command == "play" || options_.command == "record";
    // A command that only reads a project and lists it needs nothing the audio engine does:
    // it starts none (the mixer's settings are read with the project all the same).
    gDeckSetupTarget.startsEngine = startsEngine_;
    PArrangement::setHooks(&gDeckSetupTarget);
    studio_->restoreSetup();
    if (gDeckSetupTarget.startsEngine)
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
    // A run whose plug-ins were never looked over learned nothing to keep.
    const bool lookedOver = !AFxManager::isPutOff() || AFxManager::get() != nullptr;
    installDeckTrackLimits(false);
    PArrangement::setHooks(nullptr);
    if (studio_) {
        studio_->deactivate();
        studio_->clear();
        delete studio_;
    }
    lumetra::midi::dropPreparedClient();
    if (worker_)
        worker_->terminate();
    if (started_) {
        host_->end();
        if (lookedOver)
            FDefaultPool::saveSectionCache(scanCache_, AFxManager::kSectionPrefix);
    }
    FDefaultPool::close();
    if (systemAudio_)
        audio::removeSystemAudio();
    if (virtualClocked_)
        audio::VirtualAudio::instance().setClockMode(audio::ClockMode::manual);
    AFxManager::putOffUntilNeeded(false);
    dialogs::setAlertBackend(nullptr);
}

} // namespace lumetra::cli
