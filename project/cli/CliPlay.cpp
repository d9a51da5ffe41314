// play and record: the project in real time on the run's audio device, driven through the
// studio's transport device as its buttons drive it (locators, cycle, punch switches, start,
// stop, record), with the idle passes a window's event loop would serve.

#include "audio/clips/PAudioClip.h"
#include "devices/core/PStudio.h"
#include "devices/midi/POSXMidi.h"
#include "foundation/containers/CmArray.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/text/CmString.h"
#include "midi/devices/PMmcMaster.h"
#include "midi/devices/TMCLGenerator.h"
#include "midi/devices/TMTCGenerator.h"
#include "devices/transport/TransportDevice.h"
#include "engine/EngineCalls.h"
#include "engine/bus/BusEngine.h"
#include "foundation/text/CmStr.h"
#include "midi/io/PMergedMidiInput.h"
#include "midi/tracks/MMidiTrack.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "model/MTrack.h"
#include "model/MTrackEvent.h"
#include "persistence/files/FPath.h"
#include "platform/audio/AudioHardware.h"
#include "platform/midi/MidiServices.h"
#include "project/cli/CliProject.h"
#include "project/cli/CliSession.h"
#include "project/document/PAddTracks.h"
#include "project/document/PArrangement.h"
#include "project/document/PProjectFiles.h"
#include "project/tracks/audio/MAudioEvent.h"
#include "transport/TGTransport.h"
#include "transport/TTempoMap.h"
#include "ui/controls/UValue.h"
#include "zovhost/busses/AHostBusses.h"
#include "zovhost/deck/ZOVDeck.h"
#include "zovhost/deck/ZOVDeckRecording.h"
#include "zovhost/deck/ZOVJackTransport.h"
#include "zovhost/mixer/ZOVChannel.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace lumetra::cli {

namespace {

using Clock = std::chrono::steady_clock;

// --- Dropouts ----------------------------------------------------------------------------------

// An overload the device reports (an xrun): counted, never fatal.
std::atomic<uint64_t> gDropouts{0};

audio::Status countOverload(audio::DeviceID, uint32_t, bool, audio::PropertyID, void*)
{
    gDropouts.fetch_add(1, std::memory_order_relaxed);
    return 0;
}

// A device that went away (a JACK server that stopped): the run ends at once.
std::atomic<bool> gDeviceLost{false};

audio::Status noteAlive(audio::DeviceID device, uint32_t, bool isInput, audio::PropertyID, void*)
{
    uint32_t alive = 1;
    uint32_t size = sizeof alive;
    if (audio::deviceGetProperty(device, 0, isInput, audio::kDeviceIsAlive, &size, &alive) != 0 || alive == 0)
        gDeviceLost.store(true, std::memory_order_release);
    return 0;
}

// Listens for the overloads of every device the hardware lists while it lives, and for the
// loss of any.
class DropoutCounter {
public:
    DropoutCounter()
    {
        uint32_t size = 0;
        if (audio::hardwareGetPropertyInfo(audio::kHardwareDevices, &size, nullptr) != 0 || size == 0)
            return;
        devices_.resize(size / sizeof(audio::DeviceID));
        if (audio::hardwareGetProperty(audio::kHardwareDevices, &size, devices_.data()) != 0)
            devices_.clear();
        for (audio::DeviceID device : devices_) {
            audio::deviceAddPropertyListener(device, 0, false, audio::kDeviceOverload, &countOverload, nullptr);
            audio::deviceAddPropertyListener(device, 0, false, audio::kDeviceIsAlive, &noteAlive, nullptr);
        }
        start_ = gDropouts.load();
    }
    ~DropoutCounter()
    {
        for (audio::DeviceID device : devices_) {
            audio::deviceRemovePropertyListener(device, 0, false, audio::kDeviceOverload, &countOverload);
            audio::deviceRemovePropertyListener(device, 0, false, audio::kDeviceIsAlive, &noteAlive);
        }
    }
    DropoutCounter(const DropoutCounter&) = delete;
    DropoutCounter& operator=(const DropoutCounter&) = delete;
    // The engine's load now; an overload it reported since the last poll (a block late, then
    // silence while it catches up) counts as a dropout too.
    float poll()
    {
        // A device that says it is gone (or went from the list) ends the run; its notice may
        // come late or not at all when the driver reloads first.
        for (audio::DeviceID device : devices_)
            noteAlive(device, 0, false, audio::kDeviceIsAlive, nullptr);
        float cpu = 0.0f, disk = 0.0f;
        // Reported again each block until it caught up: one dropout per stretch.
        const bool reported = (engineGetLoad(&cpu, &disk) & 1) != 0;
        // The silence of the catch-up under way at the run's start (the engine was just switched
        // on) is the engine's start-up, not the run's: until it has ended when it said it would
        // (within a few periods), its reports count nothing.
        if (startCatchUpEnd_ > 0.0) {
            const double end = engineCatchUpEnd();
            const bool same = end > 0.0 ? std::abs(end - startCatchUpEnd_) < kSameCatchUpNs
                                        : engineGetHostTime() < startCatchUpEnd_ + kSameCatchUpNs;
            if (!same)
                startCatchUpEnd_ = 0.0;
        }
        const bool overloaded = reported && startCatchUpEnd_ == 0.0;
        if (overloaded && !overloaded_)
            ++overloads_;
        overloaded_ = overloaded;
        loadSum_ += double(cpu);
        ++loadPolls_;
        loadPeak_ = std::max(loadPeak_, double(cpu));
        return cpu;
    }
    // The engine's load over the run's polls, as a share of the period.
    double meanLoad() const { return loadPolls_ ? loadSum_ / double(loadPolls_) : 0.0; }
    double peakLoad() const { return loadPeak_; }
    uint64_t count() const { return gDropouts.load() - start_ + overloads_; }
    // Counts from now on (the engine's start-up is not the run's).
    void restart()
    {
        startCatchUpEnd_ = engineCatchUpEnd();
        poll();
        start_ = gDropouts.load();
        overloads_ = 0;
        loadSum_ = loadPeak_ = 0.0;
        loadPolls_ = 0;
    }

private:
    std::vector<audio::DeviceID> devices_;
    uint64_t start_ = 0;
    uint64_t overloads_ = 0;
    bool overloaded_ = false;
    static constexpr double kSameCatchUpNs = 20e6;
    double startCatchUpEnd_ = 0.0;
    double loadSum_ = 0.0;
    double loadPeak_ = 0.0;
    uint64_t loadPolls_ = 0;
};

// --- The run ------------------------------------------------------------------------------------

// A share (of the period) with four decimals.
std::string share(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", value);
    return text;
}

// The name of the driver the engine runs on; empty when none is loaded.
std::string driverName()
{
    char name[33] = {};
    return engineGetCurrentDriverName(name) ? std::string(name) : std::string();
}

// The transport position as bars.beats.sixteenths.ticks.
std::string musicalText(double seconds)
{
    const TTime at(gTransport().getMusicalDomain(), TTime(gSecondsDomain, seconds));
    CmStr text;
    at.getText(text);
    return text.text() ? text.text() : "";
}

double tempoAt(double seconds)
{
    TTempoMap* map = gTransport().getTempoMap();
    return map ? double(map->getTempoAtSeconds(seconds)) : 120.0;
}

// Playing: the device shows it (a start's lead included), or the transport already starts
// or runs before the device's next notice.
bool moving(const TransportDevice& device)
{
    const int32_t state = gTransport().getPlayState();
    return device.isRunning() || state == TGTransport::kStarting || state == TGTransport::kRunning;
}

// The "MIDI System" driver's output socket of the destination named as the platform shows
// it ("client:port"); null when the platform or the driver has none.
PPort* destinationSocket(const std::string& name)
{
    POSXMidi* driver = POSXMidi::getGlobal();
    const midi::EndpointRef destination = driver ? midi::findDestination(name) : 0;
    for (int32_t i = 0; destination && i < driver->getNumInputs(); ++i)
        if (auto* out = dynamic_cast<POSXMidiOutSocket*>(driver->getInput(i)); out && out->getEndpoint() == destination)
            return out;
    return nullptr;
}

// The "MIDI System" driver's output connected to the destination named as the platform
// shows it ("client:port") for this run: the destination's socket is the default MIDI
// output and the output of every MIDI track (the project is not saved, so nothing of it
// stays). The driver makes its sockets anew on every setup change (a JACK client of the
// run's own registering its ports), so the run keeps its tracks on the current socket.
class MidiOutLink {
public:
    MidiOutLink(MRoot* root, std::string name) : root_(root), name_(std::move(name)) {}

    // The destination's socket now; null when the platform or the driver has none.
    PPort* socket() const { return destinationSocket(name_); }
    // Connects; exit 2 naming the destination when there is none of that name.
    int connect()
    {
        PStudio* studio = PStudio::getStudio();
        PPort* port = socket();
        if (!studio || !port)
            return failWith(kExitBadInput, "no MIDI destination \"" + name_ + "\"");
        studio->setDefaultMidiOutput(port);
        for (MMidiTrack* track : tracks())
            track->setOutputDevice(port);
        port_ = port;
        return kExitDone;
    }
    // Main thread, each pass: the tracks follow a socket made anew.
    void keep()
    {
        if (!port_)
            return;
        PPort* port = socket();
        if (!port)
            return;
        bool kept = port == port_;
        for (MMidiTrack* track : tracks())
            kept = kept && track->getOutputPort() && track->getOutputPort()->isConnectedTo(port);
        if (!kept)
            connect();
    }

private:
    std::vector<MMidiTrack*> tracks() const
    {
        std::vector<MMidiTrack*> found;
        for (MTrackEvent* track : PAddTracks::listTracks(root_))
            if (auto* midiTrack = dynamic_cast<MMidiTrack*>(track->getTrack()))
                found.push_back(midiTrack);
        return found;
    }

    MRoot* root_;
    std::string name_;
    PPort* port_ = nullptr;
};

// A device kept sending to the destination named for the run: the driver makes its sockets
// anew on every setup change, and the link follows to the current one.
class DestinationLink {
public:
    explicit DestinationLink(std::string name) : name_(std::move(name)) {}
    virtual ~DestinationLink() = default;
    // Exit 2 naming the destination when there is none of that name.
    virtual int connect() = 0;
    void keep()
    {
        if (port_ && destinationSocket(name_) != port_)
            connect();
    }

protected:
    std::string name_;
    PPort* port_ = nullptr;
};

// A sync generator of the studio ("MTC Generator", "MIDI Clock Generator") sending to the
// destination named for this run: its send ports (the "Transport" settings' pairs of
// driver and socket names) become that socket, and it is switched on again to take them.
class GeneratorLink : public DestinationLink {
public:
    GeneratorLink(const char* device, const char* key, std::string name)
        : DestinationLink(std::move(name)), device_(device), key_(key)
    {
    }

    int connect() override
    {
        PStudio* studio = PStudio::getStudio();
        POSXMidi* driver = POSXMidi::getGlobal();
        PPort* port = destinationSocket(name_);
        if (!studio || !driver || !port)
            return failWith(kExitBadInput, "no MIDI destination \"" + name_ + "\"");
        PDevice* generator = studio->findDeviceByName(device_);
        if (!generator)
            return failWith(kExitDeviceFailed, std::string("the studio has no \"") + device_ + "\"");
        auto* pairs = new CmArray();
        pairs->setOwnershipMode(CmContainer::kModeOwned);
        pairs->add(new CmString(driver->FNode::getName().text()));
        pairs->add(new CmString(port->getName().text()));
        FDefaultPool::setObject(TransportDevice::kSettingsSection, key_, pairs, 0);
        generator->deactivatePorts(false);
        generator->activatePorts();
        port_ = port;
        return kExitDone;
    }

private:
    const char* device_;
    const char* key_;
};

// The studio's "MMC Master" sending to the destination named for this run: its command
// output goes to that socket, and it hears the transport as one of its clients, so the run's
// own start, stop and locate go out as machine control (the device does not become the
// panel's target, which would wait for the machine's timecode to come back).
class MmcLink : public DestinationLink {
public:
    explicit MmcLink(std::string name) : DestinationLink(std::move(name)) {}
    ~MmcLink() override
    {
        if (master_)
            gTransport().removeClient(master_);
        if (master_ && port_)
            master_->getCommandOutput()->disconnect(port_);
    }
    MmcLink(const MmcLink&) = delete;
    MmcLink& operator=(const MmcLink&) = delete;

    int connect() override
    {
        PStudio* studio = PStudio::getStudio();
        PPort* port = destinationSocket(name_);
        if (!studio || !port)
            return failWith(kExitBadInput, "no MIDI destination \"" + name_ + "\"");
        if (!master_) {
            master_ = dynamic_cast<PMmcMaster*>(studio->findDeviceByName(PMmcMaster::kName));
            if (!master_)
                return failWith(kExitDeviceFailed, std::string("the studio has no \"") + PMmcMaster::kName + "\"");
            master_->activatePorts();
            gTransport().addClient(master_);
        }
        PMidiOutput* output = master_->getCommandOutput();
        if (port_ && port_ != port)
            output->disconnect(port_);
        if (!output->isConnectedTo(port))
            output->connect(port);
        port_ = port;
        return kExitDone;
    }

private:
    PMmcMaster* master_ = nullptr;
};

// What a run does with synchronisation: JACK's transport followed or driven, timebase master,
// and the generators switched on for the run's ports. Nothing of it is stored: the command
// line never writes settings.
class SyncSetup {
public:
    explicit SyncSetup(const CliOptions& options) : options_(options) {}

    // Exit 2 for --sync jack off the JACK device and for an unknown port.
    int apply(TransportDevice& device)
    {
        const bool jack = driverName() == "JACK";
        if (options_.syncJack && !jack)
            return failWith(kExitBadInput, "--sync jack needs the JACK audio device (--audio jack), not \"" +
                                               driverName() + "\"");
        // Following JACK, the run does not drive it unless asked to: the follower's own stop
        // and start, as it locks onto JACK's line, would reach JACK and stop it.
        if (options_.jackTransport || options_.syncJack)
            FDefaultPool::setInt(ZOVJackTransport::kSection, ZOVJackTransport::kDriveKey,
                                 options_.jackTransport.value_or(false) ? 1 : 0);
        if (options_.timebase)
            FDefaultPool::setInt(ZOVJackTransport::kSection, ZOVJackTransport::kTimebaseKey, 1);
        const std::pair<const std::optional<std::string>*, std::pair<const char*, const char*>> generators[] = {
            {&options_.sendMtc, {TMTCGenerator::kName, TMTCGenerator::kSendPortsKey}},
            {&options_.sendClock, {TMCLGenerator::kName, TMCLGenerator::kSendPortsKey}},
        };
        for (const auto& [port, generator] : generators)
            if (*port) {
                links_.emplace_back(generator.first, generator.second, **port);
                if (const int linked = links_.back().connect(); linked != kExitDone)
                    return linked;
            }
        if (options_.mmc) {
            mmc_.emplace(*options_.mmc);
            if (const int linked = mmc_->connect(); linked != kExitDone)
                return linked;
        }
        if (options_.syncJack) {
            // As the sync dialog's apply does: the deck is the timecode source, sync is on.
            FDefaultPool::setObject(TransportDevice::kSettingsSection, "TimecodeSource", new CmString(ZOVDeck::kDeviceName), 0);
            auto* change = new FMessage("SyncSetupChange");
            device.handleMessage(change);
            change->release();
            if (UValue* sync = device.getParameterTag("syncActive"); sync && sync->getValue() == 0)
                sync->changeValue(1);
        }
        return kExitDone;
    }
    void keep()
    {
        for (GeneratorLink& link : links_)
            link.keep();
        if (mmc_)
            mmc_->keep();
    }

private:
    const CliOptions& options_;
    std::vector<GeneratorLink> links_;
    std::optional<MmcLink> mmc_;
};

// One real-time run of the transport: the session's loop served until a condition holds,
// the status shown as it goes.
class TransportRun {
public:
    TransportRun(const CliOptions& options, CliSession& session, TransportDevice& device, const char* verb)
        : options_(options), session_(session), device_(device), verb_(verb),
          terminal_(!options.json && ::isatty(STDOUT_FILENO) == 1)
    {
    }

    // Serves the loop until the condition holds or an interrupt came; false after `seconds`.
    template <typename Condition>
    bool serveUntil(Condition condition, double seconds)
    {
        const auto until = Clock::now() + std::chrono::duration<double>(seconds);
        while (!condition()) {
            if (CliSession::interrupted() || deviceLost() || Clock::now() > until)
                return false;
            step();
        }
        return true;
    }
    // One loop step: the session's pass, the status line, a short rest (the pace of an
    // event loop waiting for its next event).
    void step()
    {
        session_.serve();
        if (midiOut_)
            midiOut_->keep();
        if (sync_)
            sync_->keep();
        cpu_ = dropouts_.poll();
        showStatus(false);
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
    // The status line (on a terminal) about ten times a second.
    void showStatus(bool force)
    {
        if (!terminal_)
            return;
        const auto now = Clock::now();
        if (!force && now < nextStatus_)
            return;
        nextStatus_ = now + std::chrono::milliseconds(100);
        const double at = gTransport().getPositionSeconds();
        std::printf("\r%s %s  %s s  %.2f BPM  CPU %3.0f%%  dropouts %llu   ", verb_, musicalText(at).c_str(),
                    seconds3(at).c_str(), tempoAt(at), double(cpu_) * 100.0, (unsigned long long)dropouts_.count());
        std::fflush(stdout);
    }
    // The line or object at the start.
    void started(const std::string& project, double from, double to, bool cycle)
    {
        const std::string device = driverName();
        const std::string end = to >= 0.0 ? seconds3(to) : std::string();
        printJson(options_, std::string("{\"") + verb_ + "\":{\"state\":\"started\",\"project\":" +
                                jsonString(project) + ",\"device\":" + jsonString(device) +
                                ",\"from\":" + seconds3(from) + (to >= 0.0 ? ",\"to\":" + end : std::string()) +
                                ",\"cycle\":" + (cycle ? "true" : "false") + "}}");
        if (!options_.json)
            std::printf("%s \"%s\" on \"%s\" from %s s%s%s\n", verb_ == std::string("play") ? "Playing" : "Recording",
                        project.c_str(), device.c_str(), seconds3(from).c_str(),
                        to >= 0.0 ? (" to " + end + " s").c_str() : "", cycle ? " as a cycle" : "");
        // Seen at once by a reader of the pipe (the object too: the run may last till an
        // interrupt).
        std::fflush(stdout);
    }
    // The line or object while the run waits for JACK's transport to roll.
    void waiting(const std::string& project)
    {
        // Said once the deck follows: from then on JACK waits for the program to roll.
        serveUntil([] { return ZOVJackTransport::instance().following(); }, 20.0);
        printJson(options_, std::string("{\"") + verb_ + "\":{\"state\":\"waiting\",\"project\":" +
                                jsonString(project) + ",\"sync\":\"jack\"}}");
        printText(options_, "Waiting for JACK's transport to roll");
        std::fflush(stdout);
    }
    // The line or object at the end: where the transport stopped.
    void stopped()
    {
        const double at = stoppedAt_.value_or(gTransport().getPositionSeconds());
        if (terminal_)
            std::printf("\n");
        const bool interrupted = CliSession::interrupted();
        printJson(options_, std::string("{\"") + verb_ + "\":{\"state\":\"stopped\",\"position\":" + seconds3(at) +
                                ",\"bars\":" + jsonString(musicalText(at)) +
                                ",\"dropouts\":" + std::to_string(dropouts_.count()) + ",\"cpu\":{\"mean\":" +
                                share(dropouts_.meanLoad()) + ",\"peak\":" + share(dropouts_.peakLoad()) + "}" +
                                ",\"interrupted\":" + (interrupted ? "true" : "false") + "}}");
        printText(options_, std::string("Stopped at ") + seconds3(at) + " s (" + musicalText(at) + "), " +
                                std::to_string(dropouts_.count()) + " dropouts" + (interrupted ? ", interrupted" : ""));
        std::fflush(stdout);
    }
    void keepMidiOut(MidiOutLink* link) { midiOut_ = link; }
    void keepSync(SyncSetup* sync) { sync_ = sync; }
    // Waits for the engine to run. One just switched on (the open's channel changes switch
    // it off and on) is silent for its catch-up; the transport puts a start of its own made
    // meanwhile at its end, so such a start need not wait for it. A run whose start comes
    // from outside (following JACK's transport) waits until it has ended.
    bool waitForEngine()
    {
        BusEngine* engine = busEngine();
        if (!engine)
            return false;
        const bool caughtUp = options_.syncJack;
        const uint32_t from = engine->blockCounter();
        const bool ready = serveUntil(
            [&] { return engine->isOn() && engine->blockCounter() - from >= 2 && !(caughtUp && engine->catchingUp()); },
            20.0);
        dropouts_.restart();
        return ready;
    }
    // Locates as the panel's position field does and waits for the transport to get there.
    bool locate(double seconds)
    {
        queueLocate(seconds);
        return serveUntil([&] { return gTransport().getPositionSeconds() == seconds && !device_.isRunning(); }, 20.0);
    }
    // Locates as the panel's position field does, not waiting: the panel shows the place at
    // once, Record starts from what it shows, and the transport runs the start behind the
    // locate.
    void queueLocate(double seconds) { device_.locate(TTime(gSecondsDomain, seconds)); }
    static bool deviceLost() { return gDeviceLost.load(std::memory_order_acquire); }
    // Presses Stop and waits for the transport to come to rest. One at rest already (JACK
    // stopped it, or it stopped by itself) stays where it stopped: Stop pressed at rest would
    // take it back to where it last started. One at rest while it cues for a rolling JACK is
    // stopped, as the panel's Stop does.
    bool stop()
    {
        if (!deviceLost() && !moving(device_) && !ZOVJackTransport::instance().locked()) {
            stoppedAt_ = gTransport().getPositionSeconds();
            return true;
        }
        device_.stop();
        const auto until = Clock::now() + std::chrono::seconds(20);
        // Without idle passes the device does not show the stop: the transport does.
        auto running = [&] {
            const int32_t state = gTransport().getPlayState();
            return deviceLost() ? state == TGTransport::kStarting || state == TGTransport::kRunning : moving(device_);
        };
        while (running()) {
            if (Clock::now() > until)
                return false;
            // The transport's own thread stops it; a lost device's idle passes (which reload
            // the driver and would end the take from this thread too) wait until it did.
            if (!deviceLost())
                session_.serve();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

private:
    const CliOptions& options_;
    CliSession& session_;
    TransportDevice& device_;
    const char* verb_;
    bool terminal_;
    DropoutCounter dropouts_;
    MidiOutLink* midiOut_ = nullptr;
    SyncSetup* sync_ = nullptr;
    std::optional<double> stoppedAt_;
    float cpu_ = 0.0f;
    Clock::time_point nextStatus_{};
};

// The project becomes the active one, as its window does when it comes to the front: the
// transport takes its maps and the device its length.
bool activate(MRoot* root) { return MProject::instance().getActiveRoot() == root || MProject::instance().activateRoot(root); }

// The device, or the exit code that says why there is none.
TransportDevice* transportDevice()
{
    TransportDevice* device = TransportDevice::getTransportDevice();
    return device && device->getTransportTarget() ? device : nullptr;
}

// The driver the run started on: a lost server takes the engine's driver with it, so the
// name is kept to say which device went.
std::string& runDriverName()
{
    static std::string name;
    return name;
}

// The audio device the engine runs on, or exit 5 naming the one asked for.
int checkAudioDevice(const CliOptions& options)
{
    if (engineRunning() && ZOVDeck::get()) {
        runDriverName() = driverName();
        return kExitDone;
    }
    const std::string wanted = options.audio == "jack"    ? std::string("JACK")
                               : options.audio == "virtual" ? std::string("the virtual device")
                                                            : options.audio.substr(5);
    return failWith(kExitDeviceFailed, "the audio device \"" + wanted + "\" could not be opened");
}

// Exit 5 for a device that went away mid-run.
int lostDevice()
{
    std::string device = driverName();
    if (device.empty())
        device = runDriverName();
    return failWith(kExitDeviceFailed, device == "JACK" ? std::string("the JACK server stopped")
                                                        : "the audio device \"" + device + "\" stopped");
}

// The rate the engine's device runs at, as the device says (the engine keeps the one it
// was asked for).
double deviceRate()
{
    const std::string name = driverName();
    uint32_t size = 0;
    if (audio::hardwareGetPropertyInfo(audio::kHardwareDevices, &size, nullptr) == 0 && size > 0) {
        std::vector<audio::DeviceID> devices(size / sizeof(audio::DeviceID));
        if (audio::hardwareGetProperty(audio::kHardwareDevices, &size, devices.data()) == 0)
            for (audio::DeviceID device : devices) {
                char text[128] = {};
                uint32_t length = sizeof text;
                audio::StreamFormat format{};
                uint32_t formatSize = sizeof format;
                if (audio::deviceGetProperty(device, 0, false, audio::kDeviceName, &length, text) == 0 &&
                    name == text &&
                    audio::deviceGetProperty(device, 0, false, audio::kDeviceStreamFormat, &formatSize, &format) == 0)
                    return format.sampleRate;
            }
    }
    return engineGetSampleRate();
}

// The device runs at the project's rate, or exit 5 saying both (unless --allow-rate, which
// goes on and says so). A rate the device refused at the open is the project's own: the
// project was put on the device's for the run.
int checkRate(const CliOptions& options, const OpenProject& opened)
{
    const float refused = opened.document->refusedSampleRate();
    const int32_t project = int32_t(std::lround(refused > 0.0f ? refused : opened.root()->getSampleRate()));
    const int32_t device = int32_t(std::lround(deviceRate()));
    if (project == device)
        return kExitDone;
    const std::string name = driverName();
    const std::string text = "the project runs at " + std::to_string(project) + " Hz, " +
                             (name == "JACK" ? std::string("the JACK server") : "the audio device \"" + name + "\"") +
                             " at " + std::to_string(device) + " Hz";
    if (!options.allowRate)
        return failWith(kExitDeviceFailed, text);
    std::fprintf(stderr, "lumetra-cli: %s; playing anyway (--allow-rate)\n", text.c_str());
    return kExitDone;
}

// The range to play: [from, to) with to defaulting to the end of the last event; exit 2 when
// it is empty.
int playRange(const CliOptions& options, MRoot* root, double& from, double& to)
{
    from = options.from.value_or(0.0);
    to = options.to ? *options.to : lastEventEnd(root);
    if (!(from < to))
        return failWith(kExitBadInput, "nothing to play from " + seconds3(from) + " s: the range ends at " +
                                           seconds3(to) + " s");
    return kExitDone;
}

UValue* button(TransportDevice& device, const char* name) { return device.getParameterTag(name); }

// A MIDI track's take: the track takes its input as stored ("All MIDI Inputs" when it names
// none that is there), the merged input takes the sources there are now, and the track is
// record-enabled; the transport's punch starts and ends the take.
class MidiTake {
public:
    explicit MidiTake(MMidiTrack* track) : track_(track) {}
    int arm(TransportRun& run, int32_t number)
    {
        if (!run.waitForEngine())
            return CliSession::interrupted() ? CliSession::interruptExitCode()
                                             : failWith(kExitDeviceFailed, "the audio device \"" + driverName() +
                                                                               "\" did not start");
        PStudio* studio = PStudio::getStudio();
        auto* merged = studio ? dynamic_cast<PMergedMidiInput*>(studio->findDeviceByName(PMergedMidiInput::kName))
                              : nullptr;
        PPort* input = track_->getInputPort();
        if (input && !input->isConnected() && merged)
            track_->setInputPort(merged->getMergedOutput());
        if (!input || !input->isConnected())
            return failWith(kExitDeviceFailed, "track " + std::to_string(number) + " has no MIDI input to record from");
        // The sources as the MIDI system lists them now (a client may have come since the
        // start).
        if (merged)
            merged->reset(false);
        track_->setRecordEnable(true);
        if (!track_->isRecordEnabled())
            return failWith(kExitRefused, "track " + std::to_string(number) + " could not be armed");
        return kExitDone;
    }
    void disarm() { track_->setRecordEnable(false); }
    // The take has ended once the track records no more.
    bool ended() const { return !track_->isRecording(); }

private:
    MMidiTrack* track_;
};


} // namespace

int commandPlay(const CliOptions& options, CliSession& session)
{
    OpenProject project;
    if (const int opened = openProject(options.operands[0], session, project); opened != kExitDone)
        return opened;
    if (const int device = checkAudioDevice(options); device != kExitDone)
        return device;
    if (const int rate = checkRate(options, project); rate != kExitDone)
        return rate;
    // What plays is heard with its fades: a fade that cannot render is only warned of.
    if (const int fades = finishFadeRenders(project, false); fades != kExitDone)
        return fades;
    TransportDevice* device = transportDevice();
    if (!device || !activate(project.root()))
        return failWith(kExitBadInput, "the studio has no active \"Transport\" device");
    double from = 0.0, to = 0.0;
    if (options.syncJack)
        to = options.to.value_or(-1.0);
    else if (const int range = playRange(options, project.root(), from, to); range != kExitDone)
        return range;
    std::optional<MidiOutLink> midiOut;
    if (options.midiOut) {
        midiOut.emplace(project.root(), *options.midiOut);
        if (const int midi = midiOut->connect(); midi != kExitDone)
            return midi;
    }
    SyncSetup sync(options);
    if (const int synced = sync.apply(*device); synced != kExitDone)
        return synced;

    TransportRun run(options, session, *device, "play");
    run.keepMidiOut(midiOut ? &*midiOut : nullptr);
    run.keepSync(&sync);
    if (options.syncJack) {
        // JACK's transport starts, locates and stops the run: from wherever it rolls until it
        // stops (or --to).
        if (!run.waitForEngine())
            return CliSession::interrupted() ? CliSession::interruptExitCode()
                                             : failWith(kExitDeviceFailed, "the audio device did not start");
        run.waiting(projectName(project.file));
        if (!run.serveUntil([&] { return device->isRunning(); }, 1e9))
            return CliSession::interrupted() ? CliSession::interruptExitCode() : lostDevice();
        // Where JACK rolled from: the position has moved on by the time the start is seen.
        run.started(projectName(project.file), ZOVJackTransport::instance().startSeconds(), to, false);
        run.serveUntil(
            [&] {
                return (!ZOVJackTransport::instance().locked() && !moving(*device)) ||
                       (to >= 0.0 && gTransport().getPositionSeconds() >= to);
            },
            1e9);
        run.stop();
        run.stopped();
        if (TransportRun::deviceLost())
            return lostDevice();
        return CliSession::interrupted() ? CliSession::interruptExitCode() : kExitDone;
    }
    // Nothing past the range's end reaches the ports: the stop seen from here comes a few
    // periods after it.
    struct PlayEnd {
        ZOVDeck* deck = ZOVDeck::get();
        explicit PlayEnd(double seconds)
        {
            const double frames = deck && seconds >= 0.0 ? std::round(seconds * deck->getSampleRate()) : -1.0;
            if (deck && frames >= 0.0 && frames < double(INT32_MAX))
                deck->setPlayEnd(int32_t(frames));
        }
        ~PlayEnd()
        {
            if (deck)
                deck->setPlayEnd(-1);
        }
    } playEnd(options.cycle ? -1.0 : to);
    if (!run.waitForEngine() || !run.locate(from))
        return CliSession::interrupted() ? CliSession::interruptExitCode()
                                         : failWith(kExitBadInput, "the transport did not locate");
    if (options.cycle) {
        device->setLocators(TTime(gSecondsDomain, from), TTime(gSecondsDomain, to));
        device->setCycle(true);
    }
    device->start();
    if (!run.serveUntil([&] { return device->isRunning(); }, 20.0)) {
        run.stop();
        return CliSession::interrupted() ? CliSession::interruptExitCode()
                                         : failWith(kExitDeviceFailed, "the transport did not start");
    }
    run.started(projectName(project.file), from, options.cycle ? -1.0 : to, options.cycle);
    // Until the range's end (a cycle: until interrupted), or the transport stops by itself.
    run.serveUntil([&] { return !moving(*device) || (!options.cycle && gTransport().getPositionSeconds() >= to); },
                   1e9);
    run.stop();
    if (options.cycle)
        device->setCycle(false);
    run.stopped();
    if (TransportRun::deviceLost())
        return lostDevice();
    return CliSession::interrupted() ? CliSession::interruptExitCode() : kExitDone;
}

int commandRecord(const CliOptions& options, CliSession& session)
{
    OpenProject project;
    if (const int opened = openProject(options.operands[0], session, project); opened != kExitDone)
        return opened;
    MRoot* root = project.root();
    const int32_t number = *options.track;
    MTrackEvent* track = nullptr;
    if (const int found = findTrack(root, number, track); found != kExitDone)
        return found;
    const std::string kind = trackKind(root, track);
    if (kind != "Audio" && kind != "MIDI")
        return failWith(kExitRefused, "track " + std::to_string(number) + " is a " + kind +
                                          " track, not an audio or MIDI track");
    auto* midiTrack = kind == "MIDI" ? dynamic_cast<MMidiTrack*>(track->getTrack()) : nullptr;
    if (kind == "MIDI" && !midiTrack)
        return failWith(kExitRefused, "track " + std::to_string(number) + " has no MIDI channel");
    if (const int device = checkAudioDevice(options); device != kExitDone)
        return device;
    if (const int rate = checkRate(options, project); rate != kExitDone)
        return rate;
    // What plays is heard with its fades: a fade that cannot render is only warned of.
    if (const int fades = finishFadeRenders(project, false); fades != kExitDone)
        return fades;
    TransportDevice* device = transportDevice();
    if (!device || !activate(project.root()))
        return failWith(kExitBadInput, "the studio has no active \"Transport\" device");
    SyncSetup sync(options);
    if (const int synced = sync.apply(*device); synced != kExitDone)
        return synced;
    const double from = options.from.value_or(0.0);
    const double to = options.to.value_or(-1.0);
    if (options.cycle && to < 0.0)
        return failWith(kExitUsage, "record --cycle needs --to");

    // The takes go into the active project's "Audio" folder: the deck follows the active
    // project when it is told of it, which the activation does not do by itself.
    ZOVDeck* deck = ZOVDeck::get();
    deck->update(nullptr, 0);
    TransportRun run(options, session, *device, "record");
    run.keepSync(&sync);
    MidiTake midi(midiTrack);
    if (midiTrack) {
        if (const int armed = midi.arm(run, number); armed != kExitDone)
            return armed;
    }
    // An audio track's channel takes the device's first input (a stereo channel the pair
    // from it) and is armed.
    MTrack* model = track->getTrack();
    auto* channel = midiTrack || !model ? nullptr : dynamic_cast<ZOVChannel*>(model->getDevice());
    ZOVDeckEngineStatus* status = midiTrack ? nullptr : ZOVDeckEngineStatus::get();
    if (!midiTrack) {
        AHostBusses* busses = AHostBusses::get();
        if (!channel || !busses || busses->getInputCount() < 1)
            return failWith(kExitDeviceFailed, "the audio device \"" + driverName() + "\" has no input to record from");
        if (!busses->activateInputPair(0))
            return failWith(kExitDeviceFailed, "the audio device \"" + driverName() + "\" refused its inputs");
        // Inputs opened now restart the device: the channel's input is set once it plays again.
        // Inputs open already (the driver's first pair is at its reset) leave it running.
        const bool restarts = busses->isDirty();
        if (!busses->commit(false))
            return failWith(kExitDeviceFailed, "the audio device \"" + driverName() + "\" refused its inputs");
        if (restarts && !run.waitForEngine())
            return CliSession::interrupted() ? CliSession::interruptExitCode()
                                             : failWith(kExitDeviceFailed, "the audio device \"" + driverName() +
                                                                               "\" did not start with its inputs");
        const int32_t first = channel->getNumber();
        if (!busses->setChannelInput(first, 0))
            return failWith(kExitDeviceFailed, "the audio device \"" + driverName() + "\" gives track " +
                                                   std::to_string(number) + " no input");
        if (status)
            status->status().clearRecordWriteError();
        if (!deck->setRecording(channel->getNumber(), true))
            return failWith(kExitRefused, "track " + std::to_string(number) + " could not be armed");
    }
    // Disarmed as the panel does.
    auto disarm = [&] {
        if (midiTrack)
            midi.disarm();
        else
            deck->setRecording(channel->getNumber(), false);
    };
    MDataNode* node = track->getNode();
    std::vector<MEvent*> before;
    for (int32_t e = 0; node && e < node->getEventCount(); ++e)
        before.push_back(node->getEvent(e));
    // The takes: the events of the track that were not there before (one a pass of a cycle).
    auto takeIndices = [&]() {
        std::vector<int32_t> found;
        for (int32_t e = 0; node && e < node->getEventCount(); ++e)
            if (std::find(before.begin(), before.end(), node->getEvent(e)) == before.end())
                found.push_back(e);
        return found;
    };
    // A take whose writes failed is discarded at its end and becomes no event.
    const size_t discardedBefore = deck->getDiscardedFiles().size();
    auto takeEnded = [&] { return !takeIndices().empty() || deck->getDiscardedFiles().size() > discardedBefore; };

    // Following JACK, the take begins where JACK rolls: nothing to locate. Otherwise Record is
    // pressed while the locate is still queued, as a quick hand on the panel would.
    if (!options.syncJack)
        run.queueLocate(from);
    // Punched in at the left locator, out at the right one, as the panel's switches do.
    if (to >= 0.0) {
        device->setLocators(TTime(gSecondsDomain, from), TTime(gSecondsDomain, to));
        button(*device, "punchOut")->changeValue(1);
        if (options.cycle)
            device->setCycle(true);
    }
    button(*device, "record")->changeValue(1);
    if (options.syncJack)
        run.waiting(projectName(project.file));
    // Following JACK, the armed take waits for JACK to roll, however long.
    if (!run.serveUntil([&] { return device->isRunning(); }, options.syncJack ? 1e9 : 20.0)) {
        run.stop();
        disarm();
        return CliSession::interrupted() ? CliSession::interruptExitCode()
                                         : failWith(kExitDeviceFailed, "the transport did not start");
    }
    // Following JACK, a take begins with each start of the transport on JACK's line. With
    // sync on, Record pressed while stopped only arms, and the transport's start releases the
    // button: pressed again on the running transport, it punches in there. A locate while
    // JACK rolls stops the transport, which ends the take, and starts it on JACK's line at the
    // new place: Record is pressed there again, and the next take begins.
    uint64_t recordedStart = UINT64_MAX;
    auto recordWithJack = [&] {
        const uint64_t start = ZOVJackTransport::instance().lockedStarts();
        // Once the device shows the transport running and the last take ended.
        if (!options.syncJack || start == recordedStart || gTransport().getPlayState() != TGTransport::kRunning ||
            !device->isRunning() || device->isRecording() || gTransport().isPunchedIn())
            return;
        recordedStart = start;
        UValue* record = button(*device, "record");
        if (record->getValue() != 0)
            record->setValue(0);
        record->changeValue(1);
    };
    recordWithJack();
    run.started(projectName(project.file), options.syncJack ? ZOVJackTransport::instance().startSeconds() : from, to,
                options.cycle);
    // A cycle runs until interrupted: its position may read past the right locator for a
    // moment before the wrap takes it back.
    // A JACK transport that stops ends the take as a stop does.
    run.serveUntil(
        [&] {
            recordWithJack();
            const bool stopped = !moving(*device) && (!options.syncJack || !ZOVJackTransport::instance().locked());
            return stopped || (!options.cycle && to >= 0.0 && gTransport().getPositionSeconds() >= to);
        },
        1e9);
    // A stop ends the take, as the panel's Stop does; an interrupt too.
    run.stop();
    if (to >= 0.0) {
        button(*device, "punchOut")->changeValue(0);
        device->setCycle(false);
    }
    // The take reaches its track in the idle passes: the event that grew while recording
    // becomes the take once the deck records no more. After a lost device only the deck's
    // recorder has its part of the pass, which closes the take's file with its length: the
    // rest would load the driver again, and the run ends instead.
    const auto until = Clock::now() + std::chrono::seconds(20);
    const auto servePass = [&] {
        if (!TransportRun::deviceLost())
            session.serve();
        else if (ZOVDeckRecorder* recorder = deck->getRecorder())
            recorder->idle(*deck);
    };
    do {
        servePass();
        if ((midiTrack ? midi.ended() : takeEnded()) && !deck->isRecording())
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
    } while (!CliSession::interrupted() && Clock::now() < until);
    disarm();
    run.stopped();
    const std::vector<int32_t> takes = takeIndices();
    // A write that failed while recording (a full disk) left the take's file short of what
    // the take counts: the files go and the project is not saved, so no event is added. One
    // more pass takes a failure the last write reported; not on a lost device, whose driver
    // that pass would reload.
    if (!TransportRun::deviceLost())
        session.serve();
    if (const int32_t error = status ? status->status().recordWriteError() : 0; error != 0) {
        std::string named;
        for (const int32_t index : takes) {
            const auto* take = dynamic_cast<const MAudioEvent*>(node->getEvent(index));
            const PMediaDescriptor* clip = take ? take->getClip() : nullptr;
            for (int32_t i = 0; clip && i < clip->getFileCount(); ++i)
                if (const auto* file = dynamic_cast<const FNPath*>(clip->getFile(i))) {
                    ::unlink(file->nativePath().c_str());
                    named = named.empty() ? file->nativePath() : named;
                }
        }
        // A take the device discarded at its end left no event: the device names its file.
        if (named.empty() && !deck->getDiscardedFiles().empty())
            named = deck->getDiscardedFiles().back();
        return failWith(kExitSaveFailed, "the take could not be written" +
                                             (named.empty() ? std::string() : " to \"" + named + "\"") +
                                             (error > 0 ? ": " + std::string(std::strerror(error)) : std::string()));
    }
    if (takes.empty())
        return TransportRun::deviceLost() ? lostDevice() : failWith(kExitRefused, "nothing was recorded");
    // What was recorded is kept: saved also after an interrupt.
    if (!PProjectFiles::instance().saveProject(project.document, nullptr))
        return failWith(kExitSaveFailed, "the project \"" + project.file + "\" could not be saved");
    MContext top(root);
    MContext frame(top, track);
    std::string lines = trackLine(size_t(number), kind, nameOf(track));
    for (const int32_t index : takes) {
        MEvent* take = node->getEvent(index);
        lines += "\n" + eventLine(project, frame, index + 1, take);
        printJson(options, "{\"take\":{" + trackFields(size_t(number), kind, nameOf(track)) +
                               ",\"event\":" + eventObject(project, frame, index + 1, take) + "}}");
    }
    printText(options, lines);
    if (TransportRun::deviceLost())
        return lostDevice();
    return CliSession::interrupted() ? CliSession::interruptExitCode() : kExitDone;
}

} // namespace lumetra::cli
