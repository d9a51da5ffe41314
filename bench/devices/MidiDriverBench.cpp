// The MIDI driver's input parser against a plain scan over the same bytes (and as a share
// of a MIDI cable's 1000 events per second), system-exclusive parsing and packetising in
// bytes per second, the lateness of a threaded round trip through a virtual loopback
// (arrival at the input minus the stamp) against p99 0.5 ms and max 2 ms, the same round
// trip through the ALSA sequencer's "Midi Through" against the virtual one (needs a
// sequencer), and the sequencer codec against the parser.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <alsa/asoundlib.h>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <string>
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
#include "platform/midi/AlsaMidi.h"
#include "platform/midi/SequencerCodec.h"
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
        std::lock_guard<FLock> hold(out->getQueueLock());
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

// Arrival times at the input, taken on the receive thread. The stamps are all set before
// the first send, so that the sender takes no lock the receive thread may wait on.
struct Arrivals : PMidiInputHandler {
    void handleMidiEvent(int32_t, PMidiEvent* event) override
    {
        const int64_t now = int64_t(midi::currentHostTime());
        std::lock_guard guard(lock);
        // The event's own time is the arrival stamp; lateness is against the send stamp.
        if (size_t(index) < stamps.size())
            lateness.push_back(now - stamps[size_t(index++)]);
        arrivalStamps.push_back(int64_t(event->getTime() * 1e9));
        arrived.notify_all();
    }
    std::mutex lock;
    std::condition_variable arrived;
    std::vector<int64_t> stamps;
    std::vector<int64_t> lateness;
    std::vector<int64_t> arrivalStamps;
    int32_t index = 0;
};

struct Lateness {
    int64_t p50 = 0, p99 = 0, max = 0, leadMin = 0;
    bool valid = false;
    bool realTimeSender = false;
};

// The dispatch that sends to the driver runs at real-time priority in the program; so does
// the sender here while it lasts, when the system allows it (below the backends' threads).
struct RealTimeSender {
    RealTimeSender()
    {
        pthread_getschedparam(pthread_self(), &oldPolicy, &oldParameters);
        sched_param parameters{};
        parameters.sched_priority = std::min(40, sched_get_priority_max(SCHED_RR));
        granted = pthread_setschedparam(pthread_self(), SCHED_RR, &parameters) == 0;
    }
    ~RealTimeSender()
    {
        if (granted)
            pthread_setschedparam(pthread_self(), oldPolicy, &oldParameters);
    }
    RealTimeSender(const RealTimeSender&) = delete;
    RealTimeSender& operator=(const RealTimeSender&) = delete;
    int oldPolicy = SCHED_OTHER;
    sched_param oldParameters{};
    bool granted = false;
};

// 500 notes 2 ms apart, each sent 10 ms before its stamp as the dispatch would, from the
// destination socket whose port name starts with `out` to the source socket `in`.
Lateness roundTrip(midi::Backend& backend, const char* out, const char* in, const std::function<void()>& settle)
{
    registerDevicesMidi();
    midi::installBackend(&backend);
    PStudio::resetGlobal();
    auto* studio = new PStudio();
    auto* driver = new POSXMidi();
    studio->addDevice(driver, 0);
    studio->activate();
    auto findByPortName = [](auto count, auto at, const char* prefix) -> PPort* {
        for (int32_t i = 0; i < count; ++i)
            if (PPort* port = at(i); port && std::string(port->getPortName().text()).rfind(prefix, 0) == 0)
                return port;
        return nullptr;
    };
    auto* sink = static_cast<POSXMidiOutSocket*>(
        findByPortName(driver->getNumInputs(), [&](int32_t i) { return driver->getInput(i); }, out));
    PPort* source = findByPortName(driver->getNumOutputs(), [&](int32_t i) { return driver->getOutput(i); }, in);
    Lateness result;
    Arrivals arrivals;
    PMidiInput track(nullptr, "Track", &arrivals, 0);
    if (sink && source && source->connect(&track)) {
        constexpr int32_t kEvents = 500;
        constexpr int64_t kSpacing = 2'000'000; // 2 ms
        constexpr int64_t kLead = 10'000'000;   // each event is sent 10 ms before its stamp
        std::vector<int64_t> leads;
        const int64_t start = int64_t(midi::currentHostTime()) + kLead;
        {
            std::lock_guard guard(arrivals.lock);
            for (int32_t i = 0; i < kEvents; ++i)
                arrivals.stamps.push_back(start + i * kSpacing);
        }
        const RealTimeSender realTime;
        result.realTimeSender = realTime.granted;
        for (int32_t i = 0; i < kEvents; ++i) {
            const int64_t stamp = start + i * kSpacing;
            const int64_t sendAt = stamp - kLead;
            timespec at{time_t(sendAt / 1000000000), long(sendAt % 1000000000)};
            while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
            }
            leads.push_back(stamp - int64_t(midi::currentHostTime()));
            auto* note = new PMidiEvent(0x90, uint8_t(i & 0x7F), 0x64);
            note->setTime(double(stamp) / 1e9);
            {
                std::lock_guard<FLock> hold(sink->getQueueLock());
                sink->sendNow(note);
            }
            note->release();
        }
        settle();
        {
            std::unique_lock guard(arrivals.lock);
            arrivals.arrived.wait_for(guard, std::chrono::seconds(10),
                                      [&] { return arrivals.lateness.size() >= size_t(kEvents); });
        }
        source->disconnectAll();
        std::lock_guard guard(arrivals.lock);
        std::vector<int64_t> late = arrivals.lateness;
        std::sort(late.begin(), late.end());
        std::sort(leads.begin(), leads.end());
        if (!late.empty()) {
            result.p50 = late[late.size() / 2];
            result.p99 = late[late.size() * 99 / 100];
            result.max = late.back();
            result.leadMin = leads.front();
            result.valid = true;
        }
    }
    studio->deactivate();
    studio->clear();
    delete studio;
    midi::installBackend(nullptr);
    return result;
}

void BM_ThreadedRoundTrip(benchmark::State& state)
{
    dialogs::ScriptedAlerts alerts;
    dialogs::setAlertBackend(&alerts);
    midi::VirtualMidi backend;
    backend.addLoopback();
    backend.startThreads();
    Lateness late;
    for (auto _ : state)
        late = roundTrip(backend, "Loop 1", "Loop 1", [&] { backend.waitIdle(10.0); });
    // The scheduler's own precision: when the loopback destination took each packet.
    std::vector<int64_t> atDestination;
    for (const midi::Capture& c : backend.captured(backend.getDestination(0)))
        atDestination.push_back(int64_t(c.deliveryTime) - int64_t(c.timeStamp));
    std::sort(atDestination.begin(), atDestination.end());
    if (late.valid) {
        state.counters["p50_us"] = double(late.p50) / 1e3;
        state.counters["p99_us"] = double(late.p99) / 1e3;
        state.counters["max_us"] = double(late.max) / 1e3;
        state.counters["lead_min_us"] = double(late.leadMin) / 1e3;
        state.counters["p99_vs_500us"] = double(late.p99) / 500e3;
        state.counters["max_vs_2ms"] = double(late.max) / 2e6;
        state.counters["rt_sender"] = late.realTimeSender ? 1 : 0;
    }
    if (!atDestination.empty()) {
        state.counters["dest_p50_us"] = double(atDestination[atDestination.size() / 2]) / 1e3;
        state.counters["dest_p99_us"] = double(atDestination[atDestination.size() * 99 / 100]) / 1e3;
        state.counters["dest_max_us"] = double(atDestination.back()) / 1e3;
    }
    backend.reset();
    dialogs::setAlertBackend(nullptr);
}
BENCHMARK(BM_ThreadedRoundTrip)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same round trip through the ALSA sequencer's "Midi Through", against the threaded
// virtual backend in the same run. Needs a sequencer.
void BM_AlsaRoundTrip(benchmark::State& state)
{
    if (!midi::AlsaMidi::isAvailable()) {
        state.SkipWithError("no ALSA sequencer (/dev/snd/seq)");
        return;
    }
    dialogs::ScriptedAlerts alerts;
    dialogs::setAlertBackend(&alerts);
    midi::VirtualMidi virtualBackend;
    virtualBackend.addLoopback();
    virtualBackend.startThreads();
    midi::AlsaMidi alsa;
    Lateness late, peer;
    for (auto _ : state) {
        late = roundTrip(alsa, "Midi Through", "Midi Through", [] {});
        peer = roundTrip(virtualBackend, "Loop 1", "Loop 1", [&] { virtualBackend.waitIdle(10.0); });
    }
    if (!late.valid || !peer.valid) {
        state.SkipWithError("no \"Midi Through\" port, or nothing came back");
    } else {
        state.counters["p50_us"] = double(late.p50) / 1e3;
        state.counters["p99_us"] = double(late.p99) / 1e3;
        state.counters["max_us"] = double(late.max) / 1e3;
        state.counters["p50_vs_virtual"] = double(late.p50) / double(std::max<int64_t>(peer.p50, 1));
        state.counters["p99_vs_virtual"] = double(late.p99) / double(std::max<int64_t>(peer.p99, 1));
        state.counters["max_vs_virtual"] = double(late.max) / double(std::max<int64_t>(peer.max, 1));
    }
    virtualBackend.reset();
    dialogs::setAlertBackend(nullptr);
}
BENCHMARK(BM_AlsaRoundTrip)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Three-byte messages through the sequencer codec (bytes to events and back, as a send and
// a receive do) against the driver's packet parser over the same messages, one message per
// packet as the receive path hands them on. The ratio is the codec's time per message over
// the parser's.
void BM_SequencerCodecAgainstParser(benchmark::State& state)
{
    constexpr int32_t kMessages = 1024;
    const std::vector<uint8_t> bytes = shortMessages(1, kMessages);
    const midi::PacketList list(bytes.data(), bytes.size());
    // The codec gets the same bytes.
    std::vector<uint8_t> flat;
    {
        midi::Packet p;
        for (bool more = list.first(p); more; more = list.next(p))
            flat.insert(flat.end(), p.data, p.data + p.length);
    }
    Parser parser;
    midi::SequencerEncoder encoder;
    midi::SequencerDecoder decoder;
    struct Sink {
        midi::SequencerDecoder* decoder;
        int64_t sum = 0;
    } sink{&decoder};
    auto emit = [](snd_seq_event_t& event, void* context) {
        auto& s = *static_cast<Sink*>(context);
        uint8_t out[8];
        s.sum += s.decoder->decode(event, out, sizeof out) + out[1];
        return 0;
    };
    using Clock = std::chrono::steady_clock;
    Clock::duration codec{}, parse{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        encoder.encode(flat.data(), flat.size(), emit, &sink);
        const auto t1 = Clock::now();
        parser.socket->receivePackets(list);
        const auto t2 = Clock::now();
        codec += t1 - t0;
        parse += t2 - t1;
    }
    benchmark::DoNotOptimize(sink.sum);
    benchmark::DoNotOptimize(parser.counter.sum);
    const double n = double(state.iterations()) * kMessages;
    state.SetItemsProcessed(int64_t(n));
    state.counters["codec_ns"] = std::chrono::duration<double, std::nano>(codec).count() / n;
    state.counters["parser_ns"] = std::chrono::duration<double, std::nano>(parse).count() / n;
    state.counters["codec_vs_parser"] = double(codec.count()) / double(std::max<Clock::rep>(parse.count(), 1));
}
BENCHMARK(BM_SequencerCodecAgainstParser);

} // namespace

BENCHMARK_MAIN();
