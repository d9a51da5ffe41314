// The timecode generator's pump and the reader's lock, on the manual clock and the virtual
// MIDI backend. "pump" times the generator's pass alone (the transport tick and the socket
// around it are not timed); its cost per quarter frame is read against the 8.3 ms between
// quarter frames at 30 fps. "loop" runs generator -> virtual loopback -> reader for 60 s of
// clock and reports the reader's lock error and the follower's drift against the master.
// "lateness" runs the same loop, with MIDI clock beside the timecode, for
// LUMETRA_BENCH_SECONDS (default 60) of the system clock on a real backend (the threaded virtual one, ALSA's "Midi Through" where a
// sequencer is, JACK MIDI through a through client on a dummy jackd): the lock error, the
// drift, and how late each quarter frame and each MIDI clock reaches the input against
// the time it stands for, p50/p99/max, read against 0.5 ms. On JACK the pass through the
// through client adds one period (5.3 ms) to both.
#include "bench/BenchSeconds.h"
#include "devices/core/PMidiEvent.h"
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
#include "midi/devices/tests/MtcRealLoop.h"
#include "midi/devices/tests/StubTransportDevice.h"
#include "platform/audio/tests/JackTestServer.h"
#include "platform/midi/AlsaMidi.h"
#include "platform/midi/JackMidi.h"
#include "platform/midi/VirtualMidi.h"
#include "platform/midi/tests/JackMidiThrough.h"
#include "platform/posix/TMonotonicClock.h"
#include "transport/TGTransport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

namespace {

using namespace lumetra;

// An output that counts events and drops them, so the pump benchmark needs no MIDI backend.
// Opening and closing only change the open state and succeed.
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
    // Neither keeps nor releases the event. The count is what the benchmark reads to learn how
    // many quarter frames a pass produced.
    void send(PMidiEvent*) override { ++sent; }
    int64_t sent = 0;
};

using QuietDevice = test::StubTransportDevice;

// The setting is one flat list with the device name first and its port name second. The loop
// benchmark stores it before activating the studio, and after creating the driver because it needs
// the driver's name.
void storePairs(const char* device, const char* port)
{
    auto* pairs = new CmArray();
    pairs->setOwnershipMode(CmContainer::kModeOwned);
    pairs->add(new CmString(device));
    pairs->add(new CmString(port));
    FDefaultPool::setObject("Transport", "MTCSendPorts", pairs, 0);
}

// Puts the process-wide clock, transport, studio, settings and transport device into a known state
// for one run. The globals hold pointers to the clock and device members, so the destructor has to
// take both out again before the members die.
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
        // The clock is installed and set before the transport is reset, so its first tick already
        // reads 10 s of manual time and not the system clock.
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
        // The studio goes first, while the manual clock, the transport and the stub device that
        // its devices may still use are in place. The clock is uninstalled last.
        studio->deactivate();
        studio->clear();
        delete studio;
        FDefaultPool::resetForTesting();
        MModelServices::instance().transportDevice = nullptr;
        TGTransport::resetForTesting();
        TMonotonicClock::install(nullptr);
    }
};

// Each iteration moves the clock by 0.1 s, which is 12 quarter frames at 30 fps, and times a
// single pump. Moving the clock, ticking the transport and emptying the socket happen with timing
// paused.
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
    // Empties whatever activation, start and locate have queued, so the first timed pass begins
    // with a drained socket.
    socket->dispatchUntil(1e9);
    for (auto _ : state) {
        state.PauseTiming();
        setup.now += 0.1;
        setup.clock.setSeconds(setup.now);
        gTransport().tick();
        socket->dispatchUntil(setup.now + 1.0);
        // Read after the dispatch above, so events left from an earlier pass are not credited to
        // this one.
        const int64_t before = socket->sent;
        state.ResumeTiming();
        generator->onEvent(TMTCGenerator::kPumpId, 0.0);
        state.PauseTiming();
        // Events are counted only once they reach send(). Dispatching a second past the current
        // time also brings out those the pump stamped ahead of the clock.
        socket->dispatchUntil(setup.now + 1.0);
        quarterFrames += socket->sent - before;
        state.ResumeTiming();
    }
    state.counters["quarter_frames"] = double(quarterFrames);
    // The rate flag divides the count by the measured time and the invert flag turns that over,
    // giving seconds per quarter frame: 12 quarter frames in 6 us come out as 0.5 us.
    state.counters["s_per_quarter_frame"] =
        benchmark::Counter(double(quarterFrames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// The fixed count covers 2000 s of play time, whatever the speed of the machine.
BENCHMARK(BM_GeneratorPumpPerQuarterFrame)->Iterations(20000)->Unit(benchmark::kMicrosecond);

// Nothing here waits for real time: each step moves the manual clock by 20 ms, so the counters
// depend on the simulated run and the benchmark's own time is just the cost of simulating it.
void BM_LoopLockErrorAndDrift(benchmark::State& state)
{
    for (auto _ : state) {
        // Declared before the backend and therefore destroyed after it. That is why the studio is
        // deactivated and cleared by hand at the end of the iteration, while the backend still
        // exists.
        Setup setup;
        midi::VirtualMidi backend;
        midi::installBackend(&backend);
        backend.addLoopback();
        // A second transport for the reader to steer. The generator's master is gTransport(), so
        // the two positions can be compared.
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
        // The clock moves first, so both transports tick at the same instant, and the backend then
        // delivers what is due by that time. It takes nanoseconds: 10.02 s becomes 10,020,000,000.
        auto step = [&] {
            setup.now += 0.02;
            setup.clock.setSeconds(setup.now);
            gTransport().tick();
            follower->tick();
            backend.pump(uint64_t(std::llround(setup.now * 1e9)));
        };
        gTransport().start();
        // The clock starts at 10 s, so the wait for the lock ends after about 500 steps at the
        // latest.
        while (reader->getState() != TMtcReader::kLocked && setup.now < 20.0)
            step();
        // The reader can lock inside the backend's pump, which comes after both ticks. One more
        // step lets the follower tick in the locked state before it is measured.
        step();
        // Both positions are taken at the same clock value, so the difference is the offset alone;
        // a positive one means the follower is ahead.
        const double atLock = follower->clockToPlayTime(setup.now) - gTransport().clockToPlayTime(setup.now);
        const double lockError = std::fabs(reader->getLockError());
        // 3000 steps of 0.02 s are exactly one minute, so the change in offset is already the
        // drift per minute and needs no scaling.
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
        // The reader was built on this transport, so it is deleted only after clear() has emptied
        // the studio.
        delete follower;
        // The backend is a local of this iteration and must not stay installed once it is gone.
        midi::installBackend(nullptr);
    }
}
BENCHMARK(BM_LoopLockErrorAndDrift)->Iterations(1)->Unit(benchmark::kMillisecond);

// What reaches the loop's source: each quarter frame's and MIDI clock's input stamp.
class ArrivalLog : public PMidiInputHandler {
public:
    // Room for 65,536 entries keeps the vectors from reallocating while input arrives. At 25 fps
    // there are 100 quarter frames a second and at 120 BPM 48 clocks, so the default 60 s needs
    // about 6000 and 2880.
    ArrivalLog()
    {
        quarterFrames.reserve(1 << 16);
        clocks.reserve(1 << 16);
    }
    void handleMidiEvent(int32_t, PMidiEvent* event) override
    {
        // Input can arrive on a backend thread while the benchmark copies the vectors, so both
        // sides take this lock.
        std::lock_guard guard(lock);
        if (event->getRawStatus() == 0xF1)
            quarterFrames.emplace_back(event->getData1(), event->getTime());
        else if (event->getRawStatus() == 0xF8)
            clocks.push_back(event->getTime());
    }
    std::mutex lock;
    // The data byte, with the piece number in its high nibble and the value in its low one, and
    // the input stamp in clock seconds.
    std::vector<std::pair<uint8_t, double>> quarterFrames;
    std::vector<double> clocks;
};

struct Spread {
    double p50 = 0, p99 = 0, max = 0;
};
// Takes a copy because it sorts. The values are signed, so early arrivals land at the low end and
// p99 and max describe the latest ones. 6000 values give p50 from index 3000 and p99 from index
// 5940; an empty list gives zeros.
Spread spreadOf(std::vector<double> values)
{
    Spread s;
    if (values.empty())
        return s;
    std::sort(values.begin(), values.end());
    s.p50 = values[values.size() / 2];
    s.p99 = values[std::min(values.size() - 1, values.size() * 99 / 100)];
    s.max = values.back();
    return s;
}

// Each quarter frame's play time at its input stamp less the position it stands for: its
// timecode (01:00:00:00 the start) and a quarter frame (10 ms at 25 fps) a piece. Whole
// timecodes only, pieces 0 to 7 in a row.
std::vector<double> quarterFrameLateness(const std::vector<std::pair<uint8_t, double>>& arrivals)
{
    std::vector<double> late;
    // Adding 8 on the left avoids the unsigned wrap that size() - 8 would give on a short list. An
    // incomplete timecode at the end is left out.
    for (size_t i = 0; i + 8 <= arrivals.size(); ++i) {
        bool whole = true;
        // A byte of 0x35 is piece 3 with value 5. If the eight bytes do not run from piece 0 to 7,
        // the window moves on by one arrival until it finds a whole timecode.
        for (size_t k = 0; k < 8 && whole; ++k)
            whole = (arrivals[i + k].first >> 4) == k;
        if (!whole)
            continue;
        int32_t n[8];
        for (size_t k = 0; k < 8; ++k)
            n[k] = arrivals[i + k].first & 0x0F;
        // Each field comes low nibble first: seconds pieces of 10 and 1 make 10 + 16 = 26. Only
        // the lowest bit of piece 7 belongs to the hours, as MIDI timecode puts the frame rate
        // code in the bits above it.
        const double frames = n[0] | (n[1] << 4), seconds = n[2] | (n[3] << 4), minutes = n[4] | (n[5] << 4),
                     hours = n[6] | ((n[7] & 1) << 4);
        // 01:00:02:05 gives 3602 + 0.2 - 3600 = 2.2 s of play time. Piece 3 of that timecode is
        // then expected at 2.23 s.
        const double position = 3600.0 * hours + 60.0 * minutes + seconds + frames / 25.0 - 3600.0;
        for (size_t k = 0; k < 8; ++k)
            late.push_back(gTransport().clockToPlayTime(arrivals[i + k].second) - (position + double(k) * 0.01));
        // With the loop's own increment this skips all eight pieces, so none is counted twice.
        i += 7;
    }
    return late;
}

// Each MIDI clock's play time at its input stamp less the nearest clock position: 24 a
// beat at the 120 BPM the transport keeps without a tempo map.
std::vector<double> clockLateness(const std::vector<double>& arrivals)
{
    // 20.83 ms between clocks.
    constexpr double kClock = 60.0 / 120.0 / 24.0;
    std::vector<double> late;
    for (double stamp : arrivals) {
        const double t = gTransport().clockToPlayTime(stamp);
        // A clock byte carries no position, so the nearest one is assumed and results stay within
        // about 10.4 ms either way. A clock 11 ms late would read as 9.8 ms early.
        late.push_back(t - std::round(t / kClock) * kClock);
    }
    return late;
}

// The values travel as benchmark arguments, which are int64_t, and are cast back from
// state.range(0).
enum Backend : int64_t { kThreadedVirtual = 0, kAlsa = 1, kJack = 2 };

// Brings up the chosen backend, runs the loop on the system clock and logs what comes back. A
// backend that cannot run here, or a loop that never forms or locks, is reported as skipped with
// its reason and yields no counters.
void BM_LatenessOnARealBackend(benchmark::State& state)
{
    static bool registered = (registerMidiDevices(), true);
    (void)registered;
    const auto which = Backend(state.range(0));
    for (auto _ : state) {
        std::unique_ptr<midi::VirtualMidi> virtualMidi;
        std::unique_ptr<midi::AlsaMidi> alsa;
        // Server, through client and backend are declared in this order so that an early return
        // destroys them in reverse, both clients before the server they are connected to.
        std::unique_ptr<audio::testing::JackTestServer> server;
        std::unique_ptr<midi::testing::JackMidiThrough> through;
        std::unique_ptr<midi::JackMidi> jack;
        midi::Backend* backend = nullptr;
        std::string prefix;
        if (which == kThreadedVirtual) {
            virtualMidi = std::make_unique<midi::VirtualMidi>();
            virtualMidi->addLoopback();
            if (!virtualMidi->startThreads()) {
                state.SkipWithError("the virtual backend's threads did not start");
                return;
            }
            backend = virtualMidi.get();
            prefix = "Loop 1";
        } else if (which == kAlsa) {
            if (!midi::AlsaMidi::isAvailable()) {
                state.SkipWithError("no ALSA sequencer (/dev/snd/seq)");
                return;
            }
            alsa = std::make_unique<midi::AlsaMidi>();
            backend = alsa.get();
            prefix = "Midi Through";
        } else {
            // A period of 256 frames, with no playback or capture ports on the dummy driver.
            server = std::make_unique<audio::testing::JackTestServer>(256, 0, std::vector<std::string>{"-P", "0", "-C", "0"});
            if (!server->running()) {
                state.SkipWithError(server->why().c_str());
                return;
            }
            through = std::make_unique<midi::testing::JackMidiThrough>(*server, "through");
            jack = std::make_unique<midi::JackMidi>(server->name());
            backend = jack.get();
            // JACK port names begin with the client's name and a colon, so this matches the ports
            // of the through client.
            prefix = "through:";
        }
        // The log and its input are declared outside the inner block, so they outlive the loop
        // whose port delivers to them.
        ArrivalLog log;
        PMidiInput recorder(nullptr, "Recorder", &log, 0);
        {
            test::MtcRealLoop loop(backend);
            // The ports turn into sockets some time after the loop is built, so both directions
            // are polled for up to 20 s before anything is wired.
            if (!test::waitUntil([&] { return loop.destination(prefix) && loop.source(prefix); },
                                 std::chrono::seconds(20))) {
                state.SkipWithError("the loop's ports never became sockets");
                return;
            }
            loop.sendTimecodeTo({loop.destination(prefix)});
            loop.sendClockTo({loop.destination(prefix)});
            PPort* back = loop.source(prefix);
            loop.follow(back, loop.destination(prefix));
            // The recorder listens on the same port as the reader, so it logs the stream the
            // reader locks to. It is connected before the start, so the lateness figures also
            // include arrivals from before the lock.
            back->connect(&recorder);
            loop.start();
            if (!loop.waitLocked(std::chrono::seconds(20))) {
                state.SkipWithError("the reader did not lock");
                return;
            }
            // Lets the follower run on the fresh lock for a moment before the offset that the
            // drift is measured from is taken.
            test::holdFor(std::chrono::milliseconds(100));
            const double atLock = loop.followerMinusMaster();
            const double lockError = loop.reader()->getLockError();
            const double held = bench::benchSeconds();
            test::holdFor(std::chrono::milliseconds(std::llround(held * 1000.0)));
            const double after = loop.followerMinusMaster();
            std::vector<std::pair<uint8_t, double>> quarterFrames;
            std::vector<double> clocks;
            {
                // Only the copy is made under the lock, so sorting and arithmetic do not hold up
                // the input. The lateness functions convert stamps through gTransport(), so they
                // run before the loop is torn down.
                std::lock_guard guard(log.lock);
                quarterFrames = log.quarterFrames;
                clocks = log.clocks;
            }
            const Spread qf = spreadOf(quarterFrameLateness(quarterFrames));
            const Spread mc = spreadOf(clockLateness(clocks));
            state.counters["follower_minus_master_ms"] = atLock * 1e3;
            state.counters["lock_error_ms"] = lockError * 1e3;
            // Scaled to a minute because the hold time is configurable: 0.2 ms gained in 30 s is
            // reported as 0.4.
            state.counters["drift_ms_per_min"] = (after - atLock) * 1e3 * 60.0 / held;
            state.counters["relocks"] = loop.reader()->getRelockCount();
            state.counters["quarter_frames"] = double(quarterFrames.size());
            state.counters["qf_late_p50_ms"] = qf.p50 * 1e3;
            state.counters["qf_late_p99_ms"] = qf.p99 * 1e3;
            state.counters["qf_late_max_ms"] = qf.max * 1e3;
            // The share of the 0.5 ms limit: a p99 of 0.25 ms gives 0.5, and anything above 1
            // misses it.
            state.counters["qf_p99_per_0.5ms"] = qf.p99 / 0.0005;
            state.counters["clocks"] = double(clocks.size());
            state.counters["clock_late_p50_ms"] = mc.p50 * 1e3;
            state.counters["clock_late_p99_ms"] = mc.p99 * 1e3;
            state.counters["clock_late_max_ms"] = mc.max * 1e3;
            state.counters["clock_p99_per_0.5ms"] = mc.p99 / 0.0005;
            // Taken off the port while the loop still exists, since the recorder is destroyed only
            // after it.
            back->disconnect(&recorder);
        }
        // The backend's client closes before the through client, and the server goes last when the
        // iteration's locals are destroyed.
        jack.reset();
        through.reset();
        if (virtualMidi)
            virtualMidi->reset();
    }
}
// One iteration already lasts the whole hold time, so the count is fixed to stop the library from
// repeating it.
BENCHMARK(BM_LatenessOnARealBackend)
    ->ArgName("backend")
    ->Arg(kThreadedVirtual)
    ->Arg(kAlsa)
    ->Arg(kJack)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
