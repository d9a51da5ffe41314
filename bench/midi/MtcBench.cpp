// The timecode generator's pump and the reader's lock, on the manual clock and the virtual
// MIDI backend. "pump" times the generator's pass alone (the transport tick and the socket
// around it are not timed); its cost per quarter frame is read against the 8.3 ms between
// quarter frames at 30 fps. "loop" runs generator -> virtual loopback -> reader for 60 s of
// clock and reports the reader's lock error and the follower's drift against the master.
#include "devices/core/PStudio.h"
#include "devices/midi/POSXMidi.h"
#include "foundation/containers/CmArray.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/text/CmString.h"
#include "midi/devices/MidiDevicesRegistration.h"
#include "midi/devices/TMTCGenerator.h"
#include "midi/devices/TMtcReader.h"
#include "midi/io/PMidiInterface.h"
#include "midi/io/PMidiSocket.h"
#include "model/MModelServices.h"
#include "platform/midi/VirtualMidi.h"
#include "platform/posix/TMonotonicClock.h"
#include "transport/TGTransport.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

using namespace lumetra;

class DiscardSocket : public PMidiOutSocket {
public:
    using PMidiOutSocket::PMidiOutSocket;
    bool open() override
    {
        setOpen(true);
        return true;
    }
    bool close() override
    {
        setOpen(false);
        return true;
    }
    void send(PMidiEvent*) override { ++sent; }
    int64_t sent = 0;
};

class QuietDevice final : public MTransportDeviceHook {
public:
    void setMaxTime(const TTime&) override {}
    void setMarkerDevice(PMarkerDevice*) override {}
    bool locate(const TTime&) override { return true; }
    TTime getPositionTime() override { return TTime(); }
    void setMetronomeOn(CmObject*) override {}
    bool isPrePostRollOn() override { return false; }
    TTime getPrerollTime() override { return TTime(); }
    TTime getPostrollTime() override { return TTime(); }
};

void storePairs(const char* device, const char* port)
{
    auto* pairs = new CmArray();
    pairs->setOwnershipMode(CmContainer::kModeOwned);
    pairs->add(new CmString(device));
    pairs->add(new CmString(port));
    FDefaultPool::setObject("Transport", "MTCSendPorts", pairs, 0);
}

struct Setup {
    TManualClock clock;
    QuietDevice device;
    PStudio* studio = nullptr;
    double now = 10.0;
    Setup()
    {
        static bool registered = (registerMidiDevices(), true);
        (void)registered;
        TMonotonicClock::install(&clock);
        clock.setSeconds(now);
        TGTransport::resetForTesting();
        gTransport().tick();
        PStudio::resetGlobal();
        FDefaultPool::resetForTesting();
        MModelServices::instance().transportDevice = &device;
        studio = new PStudio();
    }
    ~Setup()
    {
        studio->deactivate();
        studio->clear();
        delete studio;
        FDefaultPool::resetForTesting();
        MModelServices::instance().transportDevice = nullptr;
        TGTransport::resetForTesting();
        TMonotonicClock::install(nullptr);
    }
};

void BM_GeneratorPumpPerQuarterFrame(benchmark::State& state)
{
    Setup setup;
    auto* interface = new PMidiInterface("Synths");
    auto* socket = new DiscardSocket(interface, "dest-1");
    interface->addInput(socket, true);
    setup.studio->addDevice(interface, 0);
    auto* generator = new TMTCGenerator();
    setup.studio->addDevice(generator, TMTCGenerator::kStudioFlags);
    gTransport().setFrameRate(30.0f);
    gTransport().setTimecodeDomain(5);
    // Wired by hand, without the generator's own timed callback: only the timed calls pump.
    setup.studio->activate();
    generator->getTimecodeOutput()->connect(socket);
    gTransport().start();
    generator->locate(TTime(gSecondsDomain, 0.0));
    int64_t quarterFrames = 0;
    socket->dispatchUntil(1e9);
    for (auto _ : state) {
        state.PauseTiming();
        setup.now += 0.1;
        setup.clock.setSeconds(setup.now);
        gTransport().tick();
        socket->dispatchUntil(setup.now + 1.0);
        const int64_t before = socket->sent;
        state.ResumeTiming();
        generator->onEvent(TMTCGenerator::kPumpId, 0.0);
        state.PauseTiming();
        socket->dispatchUntil(setup.now + 1.0);
        quarterFrames += socket->sent - before;
        state.ResumeTiming();
    }
    state.counters["quarter_frames"] = double(quarterFrames);
    state.counters["s_per_quarter_frame"] =
        benchmark::Counter(double(quarterFrames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_GeneratorPumpPerQuarterFrame)->Iterations(20000)->Unit(benchmark::kMicrosecond);

void BM_LoopLockErrorAndDrift(benchmark::State& state)
{
    for (auto _ : state) {
        Setup setup;
        midi::VirtualMidi backend;
        midi::installBackend(&backend);
        backend.addLoopback();
        auto* follower = new TGTransport();
        follower->tick();
        auto* driver = new POSXMidi();
        setup.studio->addDevice(driver, PDeviceDescription::kFixed);
        auto* generator = new TMTCGenerator();
        setup.studio->addDevice(generator, TMTCGenerator::kStudioFlags);
        auto* reader = new TMtcReader(follower);
        setup.studio->addDevice(reader, TMtcReader::kStudioFlags);
        storePairs(driver->FNode::getName().text(), "Loop 1");
        FDefaultPool::setInt("Transport", "LockFrames", 5);
        FDefaultPool::setInt("Transport", "DropOutFrames", 10);
        setup.studio->activate();
        auto* on = new FMessage("SyncActivate");
        reader->handleMessage(on);
        on->release();
        driver->findOutput("Loop 1")->connect(reader->getInput());
        auto step = [&] {
            setup.now += 0.02;
            setup.clock.setSeconds(setup.now);
            gTransport().tick();
            follower->tick();
            backend.pump(uint64_t(std::llround(setup.now * 1e9)));
        };
        gTransport().start();
        while (reader->getState() != TMtcReader::kLocked && setup.now < 20.0)
            step();
        step();
        const double atLock = follower->clockToPlayTime(setup.now) - gTransport().clockToPlayTime(setup.now);
        const double lockError = std::fabs(reader->getLockError());
        for (int32_t i = 0; i < 60 * 50; ++i)
            step();
        const double after = follower->clockToPlayTime(setup.now) - gTransport().clockToPlayTime(setup.now);
        state.counters["follower_minus_master_ms"] = atLock * 1e3;
        state.counters["lock_error_ms"] = lockError * 1e3;
        state.counters["drift_ms_per_min"] = (after - atLock) * 1e3;
        state.counters["relocks"] = reader->getRelockCount();
        driver->findOutput("Loop 1")->disconnectAll();
        setup.studio->deactivate();
        setup.studio->clear();
        delete follower;
        midi::installBackend(nullptr);
    }
}
BENCHMARK(BM_LoopLockErrorAndDrift)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
