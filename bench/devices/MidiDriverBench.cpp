// The MIDI driver's input parser against a plain scan over the same bytes (and as a share
// of a MIDI cable's 1000 events per second), system-exclusive parsing and packetising in
// bytes per second, and the lateness of a threaded round trip through a virtual loopback
// (arrival at the input minus the stamp) against p99 0.5 ms and max 2 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <vector>

#include "devices/core/PMidiEvent.h"
#include "devices/core/PMidiPort.h"
#include "devices/core/PStudio.h"
#include "devices/midi/DevicesMidiRegistration.h"
#include "devices/midi/POSXMidi.h"
#include "platform/dialogs/Alerts.h"
#include "platform/midi/VirtualMidi.h"

namespace {

using namespace lumetra;

struct Counter : PMidiInputHandler {
    void handleMidiEvent(int32_t, PMidiEvent* event) override { sum += event->getData1() + 1; }
    int64_t sum = 0;
};

// A list of `packets` packets of `perPacket` three-byte messages each.
std::vector<uint8_t> shortMessages(int32_t perPacket, int32_t packets)
{
    std::vector<uint8_t> bytes(midi::kListHeaderSize + size_t(packets) * (midi::kPacketHeaderSize + 3 * size_t(perPacket)));
    midi::PacketListBuilder builder(bytes.data(), bytes.size());
    std::vector<uint8_t> data;
    for (int32_t i = 0; i < perPacket; ++i)
        data.insert(data.end(), {uint8_t(0x90 | (i & 0x0F)), uint8_t(i & 0x7F), 0x64});
    for (int32_t p = 0; p < packets; ++p)
        builder.add(1'000'000'000, data.data(), uint16_t(data.size()));
    return bytes;
}

struct Parser {
    Parser()
    {
        registerDevicesMidi();
        driver = new POSXMidi();
        socket = new POSXMidiInSocket(driver, "1", 0, "Bench");
        track = new PMidiInput(nullptr, "Track", &counter, 0);
        socket->connect(track);
    }
    ~Parser()
    {
        socket->disconnectAll();
        socket->release();
        track->release();
        driver->release();
    }
    Counter counter;
    POSXMidi* driver;
    POSXMidiInSocket* socket;
    PMidiInput* track;
};

constexpr int32_t kEventsPerList = 64 * 16;

void BM_ParseShortMessages(benchmark::State& state)
{
    const int32_t perPacket = int32_t(state.range(0));
    const std::vector<uint8_t> bytes = shortMessages(perPacket, kEventsPerList / perPacket);
    Parser parser;
    const midi::PacketList list(bytes.data(), bytes.size());
    for (auto _ : state)
        parser.socket->receivePackets(list);
    benchmark::DoNotOptimize(parser.counter.sum);
    state.SetItemsProcessed(state.iterations() * kEventsPerList);
    // How many cables at 1000 events per second one core keeps up with.
    state.counters["cables"] =
        benchmark::Counter(double(state.iterations()) * kEventsPerList / 1000.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ParseShortMessages)->Arg(1)->Arg(64);

// The floor: a loop that walks the same packets and counts the status bytes.
void BM_ByteScan(benchmark::State& state)
{
    const int32_t perPacket = int32_t(state.range(0));
    const std::vector<uint8_t> bytes = shortMessages(perPacket, kEventsPerList / perPacket);
    const midi::PacketList list(bytes.data(), bytes.size());
    int64_t statuses = 0;
    for (auto _ : state) {
        midi::Packet p;
        for (bool more = list.first(p); more; more = list.next(p))
            for (uint16_t i = 0; i < p.length; ++i)
                statuses += p.data[i] >= 0x80;
        benchmark::DoNotOptimize(statuses);
    }
    state.SetItemsProcessed(state.iterations() * kEventsPerList);
}
BENCHMARK(BM_ByteScan)->Arg(1)->Arg(64);

void BM_ParseSysex(benchmark::State& state)
{
    // A 64 KiB dump in 256-byte packets.
    constexpr int32_t kTotal = 65536;
    constexpr int32_t kPacket = 256;
    std::vector<uint8_t> message(kTotal, 0x11);
    message.front() = 0xF0;
    message.back() = 0xF7;
    std::vector<uint8_t> bytes(midi::kListHeaderSize + (kTotal / kPacket) * (midi::kPacketHeaderSize + kPacket));
    midi::PacketListBuilder builder(bytes.data(), bytes.size());
    for (int32_t at = 0; at < kTotal; at += kPacket)
        builder.add(1, message.data() + at, kPacket);
    Parser parser;
    const midi::PacketList list(bytes.data(), bytes.size());
    for (auto _ : state)
        parser.socket->receivePackets(list);
    state.SetBytesProcessed(state.iterations() * kTotal);
}
BENCHMARK(BM_ParseSysex);

struct NullSends : midi::VirtualMidi {
    midi::Status send(midi::PortRef, midi::EndpointRef, const midi::PacketList& list) override
    {
        bytes += list.size();
        return midi::kStatusOk;
    }
    size_t bytes = 0;
};

void BM_PacketiseSysex(benchmark::State& state)
{
    registerDevicesMidi();
    NullSends sink;
    midi::installBackend(&sink);
    sink.addDestination({"Synth", true, 1, true});
    PStudio::resetGlobal();
    auto* studio = new PStudio();
    auto* driver = new POSXMidi();
    studio->addDevice(driver, 0);
    studio->activate();
    auto* out = static_cast<POSXMidiOutSocket*>(driver->getInput(0));
    constexpr int32_t kTotal = 65536;
    std::vector<uint8_t> message(kTotal, 0x11);
    message.front() = 0xF0;
    message.back() = 0xF7;
    auto* sysex = new PSysexEvent(message.data(), kTotal);
    for (auto _ : state) {
        std::lock_guard<FLock> hold(driver->getLock());
        out->sendNow(sysex);
    }
    state.SetBytesProcessed(state.iterations() * kTotal);
    sysex->release();
    studio->deactivate();
    studio->clear();
    delete studio;
    midi::installBackend(nullptr);
}
BENCHMARK(BM_PacketiseSysex);

// Arrival times at the input, taken on the receive thread. The stamps follow from the
// start and the spacing, so the receive thread shares no lock with the sender here.
struct Arrivals : PMidiInputHandler {
    void handleMidiEvent(int32_t, PMidiEvent*) override
    {
        const int64_t now = int64_t(midi::currentHostTime());
        if (index < int32_t(lateness.size())) {
            lateness[size_t(index)] = now - (start + index * spacing);
            ++index;
        }
    }
    int64_t start = 0;
    int64_t spacing = 0;
    std::vector<int64_t> lateness;
    int32_t index = 0; // the receive thread's
};

// The dispatch that sends to the driver runs at real-time priority in the program; so does
// the sender here when the system allows it (a lower priority than the backend's threads).
bool sendAtRealTime()
{
    sched_param parameters{};
    parameters.sched_priority = std::min(40, sched_get_priority_max(SCHED_RR));
    return pthread_setschedparam(pthread_self(), SCHED_RR, &parameters) == 0;
}

void BM_ThreadedRoundTrip(benchmark::State& state)
{
    registerDevicesMidi();
    dialogs::ScriptedAlerts alerts;
    dialogs::setAlertBackend(&alerts);
    midi::VirtualMidi backend;
    midi::installBackend(&backend);
    backend.addLoopback();
    backend.startThreads();
    PStudio::resetGlobal();
    auto* studio = new PStudio();
    auto* driver = new POSXMidi();
    studio->addDevice(driver, 0);
    studio->activate();
    auto* out = static_cast<POSXMidiOutSocket*>(driver->findInput("Loop 1"));
    auto* in = driver->findOutput("Loop 1");
    Arrivals arrivals;
    PMidiInput track(nullptr, "Track", &arrivals, 0);
    in->connect(&track);
    constexpr int32_t kEvents = 500;
    constexpr int64_t kSpacing = 2'000'000; // 2 ms
    constexpr int64_t kLead = 10'000'000;   // each event is sent 10 ms before its stamp
    sched_param oldParameters{};
    int oldPolicy = SCHED_OTHER;
    pthread_getschedparam(pthread_self(), &oldPolicy, &oldParameters);
    const bool realTime = sendAtRealTime();
    std::vector<int64_t> leads;
    for (auto _ : state) {
        arrivals.lateness.assign(kEvents, 0);
        arrivals.index = 0;
        arrivals.spacing = kSpacing;
        arrivals.start = int64_t(midi::currentHostTime()) + kLead;
        const int64_t start = arrivals.start;
        for (int32_t i = 0; i < kEvents; ++i) {
            const int64_t stamp = start + i * kSpacing;
            // Sent when the stamp is kLead ahead, as the dispatch would.
            const int64_t sendAt = stamp - kLead;
            timespec at{time_t(sendAt / 1000000000), long(sendAt % 1000000000)};
            while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
            }
            leads.push_back(stamp - int64_t(midi::currentHostTime()));
            auto* note = new PMidiEvent(0x90, uint8_t(i & 0x7F), 0x64);
            note->setTime(double(stamp) / 1e9);
            {
                std::lock_guard<FLock> hold(driver->getLock());
                out->sendNow(note);
            }
            note->release();
        }
        backend.waitIdle(10.0);
    }
    pthread_setschedparam(pthread_self(), oldPolicy, &oldParameters);
    // The scheduler's own precision: when the loopback destination took each packet.
    std::vector<int64_t> atDestination;
    for (const midi::Capture& c : backend.captured(backend.getDestination(0)))
        atDestination.push_back(int64_t(c.deliveryTime) - int64_t(c.timeStamp));
    std::sort(atDestination.begin(), atDestination.end());
    std::vector<int64_t> late(arrivals.lateness.begin(), arrivals.lateness.begin() + arrivals.index);
    std::sort(late.begin(), late.end());
    std::sort(leads.begin(), leads.end());
    state.counters["rt_sender"] = realTime ? 1 : 0;
    state.counters["arrived"] = double(late.size());
    if (!late.empty()) {
        state.counters["p50_us"] = double(late[late.size() / 2]) / 1e3;
        state.counters["p99_us"] = double(late[late.size() * 99 / 100]) / 1e3;
        state.counters["max_us"] = double(late.back()) / 1e3;
        state.counters["lead_min_us"] = double(leads.front()) / 1e3;
        state.counters["p99_vs_500us"] = double(late[late.size() * 99 / 100]) / 500e3;
        state.counters["max_vs_2ms"] = double(late.back()) / 2e6;
    }
    if (!atDestination.empty()) {
        state.counters["dest_p50_us"] = double(atDestination[atDestination.size() / 2]) / 1e3;
        state.counters["dest_p99_us"] = double(atDestination[atDestination.size() * 99 / 100]) / 1e3;
        state.counters["dest_max_us"] = double(atDestination.back()) / 1e3;
    }
    in->disconnectAll();
    studio->deactivate();
    studio->clear();
    delete studio;
    backend.reset();
    midi::installBackend(nullptr);
    dialogs::setAlertBackend(nullptr);
}
BENCHMARK(BM_ThreadedRoundTrip)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
