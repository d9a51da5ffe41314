// The output socket's queue: 10 000 events queued (in time order, and scrambled) and
// dispatched, against a std::multimap loop doing the same inserts and the same in-order walk (the ratio in one
// run); and the lateness of delivery against the stamp (p50, p99) when events go the whole
// way through the sockets: receiveEvent, the transport's periodic dispatch on its timer
// thread, the threaded virtual backend's loopback, and back through the input socket.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "devices/core/PMidiEvent.h"
#include "devices/core/PMidiPort.h"
#include "devices/core/PStudio.h"
#include "devices/midi/DevicesMidiRegistration.h"
#include "devices/midi/POSXMidi.h"
#include "midi/io/PMidiSocket.h"
#include "platform/dialogs/Alerts.h"
#include "platform/midi/VirtualMidi.h"
#include "transport/TGTransport.h"

namespace {

using namespace lumetra;

constexpr int32_t kEvents = 10'000;

// Stamps well after the transport's current time, scrambled or in time order (as one
// player sends them).
std::vector<double> eventTimes(bool scrambled)
{
    const double base = gTransport().getCurrentTimeSeconds() + 1000.0;
    std::vector<double> times(kEvents);
    uint32_t seed = 12345;
    for (double& t : times) {
        seed = seed * 1664525u + 1013904223u;
        t = base + double(seed % 100'000) * 0.001;
    }
    if (!scrambled)
        std::sort(times.begin(), times.end());
    return times;
}

class CountingSocket : public PMidiOutSocket {
public:
    using PMidiOutSocket::PMidiOutSocket;
    void send(PMidiEvent* event) override { sum += event->getData1(); }
    int64_t sum = 0;
};

// Note-offs, so that the socket adds no note-offs of its own.
struct Events {
    explicit Events(bool scrambled)
    {
        const std::vector<double> times = eventTimes(scrambled);
        for (int32_t i = 0; i < kEvents; ++i) {
            list.push_back(new PMidiEvent(0x80, uint8_t(i & 0x7F), 0x40));
            list.back()->setTime(times[size_t(i)]);
        }
    }
    ~Events()
    {
        for (PMidiEvent* event : list)
            event->release();
    }
    std::vector<PMidiEvent*> list;
};

void socketPass(CountingSocket& socket, const Events& events)
{
    for (PMidiEvent* event : events.list)
        socket.receiveEvent(event);
    socket.dispatchUntil(1e9);
}

// The peer: copies by time into a multimap (equal times in arrival order), walked and
// erased in order.
void multimapPass(const Events& events, int64_t& sum)
{
    std::multimap<double, PMidiEvent*> queue;
    for (PMidiEvent* event : events.list)
        queue.emplace(event->getTime(), static_cast<PMidiEvent*>(event->clone()));
    while (!queue.empty()) {
        auto first = queue.begin();
        sum += first->second->getData1();
        first->second->release();
        queue.erase(first);
    }
}

void BM_SocketQueueAndDispatch(benchmark::State& state)
{
    registerDevicesMidi();
    const Events events(state.range(0) != 0);
    auto* socket = new CountingSocket(nullptr, "bench");
    for (auto _ : state)
        socketPass(*socket, events);
    benchmark::DoNotOptimize(socket->sum);
    state.SetItemsProcessed(state.iterations() * kEvents);
    socket->release();
}
BENCHMARK(BM_SocketQueueAndDispatch)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_MultimapQueueAndDispatch(benchmark::State& state)
{
    registerDevicesMidi();
    const Events events(state.range(0) != 0);
    int64_t sum = 0;
    for (auto _ : state)
        multimapPass(events, sum);
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(BM_MultimapQueueAndDispatch)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Both in one run: the socket's time per pass over the multimap's; argument 1 scrambles
// the arrival order.
void BM_SocketVersusMultimap(benchmark::State& state)
{
    registerDevicesMidi();
    const Events events(state.range(0) != 0);
    auto* socket = new CountingSocket(nullptr, "bench");
    using Clock = std::chrono::steady_clock;
    double socketSeconds = 0.0;
    double mapSeconds = 0.0;
    int64_t sum = 0;
    for (auto _ : state) {
        const auto a = Clock::now();
        socketPass(*socket, events);
        const auto b = Clock::now();
        multimapPass(events, sum);
        const auto c = Clock::now();
        socketSeconds += std::chrono::duration<double>(b - a).count();
        mapSeconds += std::chrono::duration<double>(c - b).count();
    }
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(socket->sum);
    state.counters["socket_vs_multimap"] = mapSeconds > 0.0 ? socketSeconds / mapSeconds : 0.0;
    state.counters["socket_us"] = socketSeconds / double(state.iterations()) * 1e6;
    state.counters["multimap_us"] = mapSeconds / double(state.iterations()) * 1e6;
    socket->release();
}
BENCHMARK(BM_SocketVersusMultimap)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Arrival at the input minus the stamp, taken on the receive thread.
struct Arrivals : PMidiInputHandler {
    void handleMidiEvent(int32_t, PMidiEvent* event) override
    {
        const int64_t now = int64_t(midi::currentHostTime());
        std::lock_guard guard(lock);
        if (size_t(index) < stamps.size())
            lateness.push_back(now - stamps[size_t(index++)]);
        (void)event;
        arrived.notify_all();
    }
    std::mutex lock;
    std::condition_variable arrived;
    std::vector<int64_t> stamps;
    std::vector<int64_t> lateness;
    int32_t index = 0;
};

void BM_DispatchedLateness(benchmark::State& state)
{
    registerDevicesMidi();
    dialogs::ScriptedAlerts alerts;
    dialogs::setAlertBackend(&alerts);
    midi::VirtualMidi backend;
    backend.addLoopback();
    backend.startThreads();
    midi::installBackend(&backend);
    TGTransport::resetForTesting();
    gTransport().startClock(); // the timer thread ticks the dispatch
    PStudio::resetGlobal();
    auto* studio = new PStudio();
    auto* driver = new POSXMidi();
    studio->addDevice(driver, 0);
    studio->activate();
    PPort* out = driver->findInput("Loop 1");
    PPort* in = driver->findOutput("Loop 1");
    Arrivals arrivals;
    PMidiInput track(nullptr, "Track", &arrivals, 0);
    PMidiOutput player(nullptr, "Player");
    constexpr int32_t kNotes = 500;
    constexpr int64_t kSpacing = 2'000'000; // 2 ms
    bool valid = false;
    if (out && in && in->connect(&track) && player.connect(out)) {
        for (auto _ : state) {
            const int64_t start = int64_t(midi::currentHostTime()) + 300'000'000;
            {
                std::lock_guard guard(arrivals.lock);
                arrivals.stamps.clear();
                arrivals.lateness.clear();
                arrivals.index = 0;
                for (int32_t i = 0; i < kNotes; ++i)
                    arrivals.stamps.push_back(start + i * kSpacing);
            }
            for (int32_t i = 0; i < kNotes; ++i) {
                auto* note = new PMidiEvent(0x90, uint8_t(i & 0x7F), 0x64);
                note->setTime(double(start + i * kSpacing) / 1e9);
                player.sendEvent(note);
                note->release();
            }
            std::unique_lock guard(arrivals.lock);
            valid = arrivals.arrived.wait_for(guard, std::chrono::seconds(10),
                                              [&] { return arrivals.lateness.size() >= size_t(kNotes); });
        }
        player.disconnectAll();
        in->disconnectAll();
    }
    std::vector<int64_t> late;
    {
        std::lock_guard guard(arrivals.lock);
        late = arrivals.lateness;
    }
    std::sort(late.begin(), late.end());
    if (!valid || late.empty()) {
        state.SkipWithError("nothing came back through the loopback");
    } else {
        state.counters["p50_us"] = double(late[late.size() / 2]) / 1e3;
        state.counters["p99_us"] = double(late[late.size() * 99 / 100]) / 1e3;
        state.counters["max_us"] = double(late.back()) / 1e3;
    }
    studio->deactivate();
    studio->clear();
    delete studio;
    TGTransport::resetForTesting();
    backend.reset();
    midi::installBackend(nullptr);
    dialogs::setAlertBackend(nullptr);
}
BENCHMARK(BM_DispatchedLateness)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
