#pragma once
// Timecode out and back in through a real MIDI backend on the system clock: the driver,
// the timecode and MIDI clock generators on the global transport, the reader on a follower
// transport and the MMC master, in a studio of their own. The test names the destinations the generator sends to
// (by the driver's sockets, through the "MTCSendPorts" setting) and the source the reader
// follows; both transports tick on their own timer threads.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "devices/core/PStudio.h"
#include "devices/midi/POSXMidi.h"
#include "foundation/containers/CmArray.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/text/CmString.h"
#include "midi/devices/PMmcMaster.h"
#include "midi/devices/TMCLGenerator.h"
#include "midi/devices/TMTCGenerator.h"
#include "midi/devices/TMtcReader.h"
#include "midi/devices/tests/StubTransportDevice.h"
#include "model/MModelServices.h"
#include "platform/dialogs/Alerts.h"
#include "platform/midi/MidiServices.h"
#include "transport/TGTransport.h"

namespace lumetra::test {

// Polls a condition, handing the backend's notifications on, until it holds or the bound
// passes.
inline bool waitUntil(const std::function<bool()>& condition, std::chrono::seconds bound)
{
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        midi::deliverNotifications();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Holds for a span of the system clock while the threads run.
inline void holdFor(std::chrono::milliseconds span)
{
    const auto until = std::chrono::steady_clock::now() + span;
    waitUntil([&] { return std::chrono::steady_clock::now() >= until; }, std::chrono::seconds(600));
}

// The full frame of the locate to 01:00:00:00 at 25 fps (rate bits 0x20) that a start sends.
inline std::vector<uint8_t> startFullFrameBytes() { return {0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x21, 0x00, 0x00, 0x00, 0xF7}; }

// The machine commands a loop test sends, at once: stop, locate to 1:02:03 and 4.6 frames
// at 25 fps (the start time 01:00:00:00 added, the frames rounded down), play.
inline void sendMachineCommands(PMmcMaster* master)
{
    master->stop();
    master->locate(TTime(gSecondsDomain, 123.0 + 4.6 / 25.0));
    master->start();
}
inline std::vector<std::vector<uint8_t>> machineCommandBytes()
{
    return {{0xF0, 0x7F, 0x7F, 0x06, 0x01, 0xF7},
            {0xF0, 0x7F, 0x7F, 0x06, 0x44, 0x06, 0x01, 0x21, 0x02, 0x03, 0x04, 0x00, 0xF7},
            {0xF0, 0x7F, 0x7F, 0x06, 0x03, 0xF7}};
}

class MtcRealLoop {
public:
    explicit MtcRealLoop(midi::Backend* backend)
    {
        midi::installBackend(backend);
        dialogs::setAlertBackend(&alerts_);
        MModelServices::instance().transportDevice = &device_;
        TGTransport::resetForTesting();
        FDefaultPool::resetForTesting();
        FDefaultPool::setInt("Transport", "LockFrames", 5);
        FDefaultPool::setInt("Transport", "DropOutFrames", 10);
        FDefaultPool::setInt("Transport", "IgnoreHours", 1);
        PStudio::resetGlobal();
        studio_ = new PStudio();
        follower_ = new TGTransport();
        driver_ = new POSXMidi();
        studio_->addDevice(driver_, PDeviceDescription::kFixed);
        generator_ = new TMTCGenerator();
        studio_->addDevice(generator_, TMTCGenerator::kStudioFlags);
        reader_ = new TMtcReader(follower_);
        studio_->addDevice(reader_, TMtcReader::kStudioFlags);
        master_ = new PMmcMaster();
        studio_->addDevice(master_, PMmcMaster::kStudioFlags);
        clockGenerator_ = new TMCLGenerator();
        studio_->addDevice(clockGenerator_, TMCLGenerator::kStudioFlags);
        for (TGTransport* t : {&gTransport(), follower_}) {
            t->setFrameRate(25.0f);
            t->setTimecodeDomain(3);
            t->setStartTime(TTime(gSecondsDomain, 3600.0));
        }
        studio_->activate();
    }
    ~MtcRealLoop()
    {
        if (started_) {
            gTransport().stop();
            tell(reader_, "SyncDeactivate");
            tell(master_, "TransportDeactivate");
            follower_->stopClock();
            gTransport().stopClock();
        }
        if (source_)
            source_->disconnectAll();
        master_->getCommandOutput()->disconnectAll();
        studio_->deactivate();
        studio_->clear();
        delete studio_;
        delete follower_;
        midi::installBackend(nullptr);
        dialogs::setAlertBackend(nullptr);
        FDefaultPool::resetForTesting();
        MModelServices::instance().transportDevice = nullptr;
        TGTransport::resetForTesting();
    }
    MtcRealLoop(const MtcRealLoop&) = delete;
    MtcRealLoop& operator=(const MtcRealLoop&) = delete;

    bool connected() const { return driver_->isConnected(); }
    // The driver's socket to the destination (from the source) whose port name starts with
    // `prefix`; null when it has none.
    PPort* destination(const std::string& prefix) const
    {
        for (int32_t i = 0; i < driver_->getNumInputs(); ++i)
            if (std::string(driver_->getInput(i)->getPortName().text()).rfind(prefix, 0) == 0)
                return driver_->getInput(i);
        return nullptr;
    }
    PPort* source(const std::string& prefix) const
    {
        for (int32_t i = 0; i < driver_->getNumOutputs(); ++i)
            if (std::string(driver_->getOutput(i)->getPortName().text()).rfind(prefix, 0) == 0)
                return driver_->getOutput(i);
        return nullptr;
    }
    // Stored as the settings name them, and the generator wired again from there.
    void sendTimecodeTo(const std::vector<PPort*>& destinations)
    {
        store(TMTCGenerator::kSendPortsKey, destinations);
        generator_->reset(false);
    }
    void sendClockTo(const std::vector<PPort*>& destinations)
    {
        store(TMCLGenerator::kSendPortsKey, destinations);
        clockGenerator_->reset(false);
    }
    // The reader follows `from`; the machine commands go to `commands`.
    bool follow(PPort* from, PPort* commands)
    {
        tell(reader_, "SyncActivate");
        tell(master_, "TransportActivate");
        source_ = from;
        return from->connect(reader_->getInput()) && master_->getCommandOutput()->connect(commands);
    }
    // Both clocks run, the master plays from its start (01:00:00:00).
    bool start()
    {
        started_ = gTransport().startClock() && follower_->startClock();
        return started_ && gTransport().locate(TTime(gSecondsDomain, 0.0)) && gTransport().start();
    }
    bool waitLocked(std::chrono::seconds bound)
    {
        return waitUntil([&] { return reader_->getState() == TMtcReader::kLocked; }, bound);
    }
    // The follower's play time less the master's, now.
    double followerMinusMaster() const
    {
        const double now = gTransport().getCurrentTimeSeconds();
        return follower_->clockToPlayTime(now) - gTransport().clockToPlayTime(now);
    }

    TMTCGenerator* generator() const { return generator_; }
    TMtcReader* reader() const { return reader_; }
    PMmcMaster* master() const { return master_; }
    TMCLGenerator* clockGenerator() const { return clockGenerator_; }
    TGTransport* follower() const { return follower_; }

private:
    void store(const char* key, const std::vector<PPort*>& destinations)
    {
        auto* pairs = new CmArray();
        pairs->setOwnershipMode(CmContainer::kModeOwned);
        for (PPort* port : destinations) {
            pairs->add(new CmString(driver_->FNode::getName().text()));
            pairs->add(new CmString(port->getName().text()));
        }
        FDefaultPool::setObject("Transport", key, pairs, 0);
    }
    static void tell(CmObject* to, const char* name)
    {
        auto* message = new FMessage(name);
        to->handleMessage(message);
        message->release();
    }

    StubTransportDevice device_;
    dialogs::ScriptedAlerts alerts_;
    PStudio* studio_ = nullptr;
    TGTransport* follower_ = nullptr;
    POSXMidi* driver_ = nullptr;
    TMTCGenerator* generator_ = nullptr;
    TMtcReader* reader_ = nullptr;
    PMmcMaster* master_ = nullptr;
    TMCLGenerator* clockGenerator_ = nullptr;
    PPort* source_ = nullptr;
    bool started_ = false;
};

} // namespace lumetra::test
