// The deck's channel feeder: one housekeeping window (1 s) of 96 mono channels with 50
// memory-stream segments each, against the engine's 100 ms housekeeping period, as the
// fraction of the period one pass takes (`of_period`). Every allocation of the process is
// counted while the feeder runs (`allocations` per pass; none are expected: the previewer
// is the only feeder path that allocates). The engine runs on the virtual device and its
// play requests are counted where they arrive instead of being queued.
#include "DeckBenchWorld.h"
#include "audio/files/streams/PAudioSegment.h"
#include "audio/files/streams/AudioMemoryStream.h"
#include "devices/core/PPort.h"
#include "effects/shared/testing/AllocationCounter.h"
#include "engine/EngineCalls.h"
#include "engine/EngineRegistration.h"
#include "engine/builtin/tests/VirtualDeviceWorld.h"
#include "engine/channels/ChannelEventList.h"
#include "engine/bsio/BsioHost.h"
#include "engine/threads/EngineThreads.h"
#include "platform/dialogs/Alerts.h"
#include "zovhost/ZovHostRegistration.h"
#include "zovhost/deck/ZOVDeck.h"
#include "zovhost/mixer/ZOVChannel.h"

#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <vector>

namespace {

using namespace lumetra;

constexpr int32_t kChannels = 96;
constexpr int32_t kSegments = 50;
constexpr int32_t kWindow = 44100;
constexpr double kPeriod = 0.1;

// Hands out its fixed segments in order; refilled between passes.
class FixedFeed : public PInput, public ZOVFeedInput {
public:
    FixedFeed() : PInput(nullptr, "feed") {}
    PAudioSegment* nextSegment(double toSeconds) override
    {
        if (next >= kSegments || segments[size_t(next)]->getStart() >= toSeconds)
            return nullptr;
        PAudioSegment* segment = segments[size_t(next++)];
        segment->retain(); // the feeder releases its reference
        return segment;
    }
    void seek(int32_t, double) override {}
    std::array<PAudioSegment*, kSegments> segments{};
    int32_t next = 0;
};

class FeedChannel : public ZOVChannel {
public:
    FeedChannel() : ZOVChannel("Bench", nullptr, 0, false) {}
    ~FeedChannel() override { feed->release(); }
    PPort* getChannelInput() const override { return feed; }
    FixedFeed* feed = new FixedFeed();
};

class BenchMixer : public ZOVDeckMixer {
public:
    int32_t getChannelCount() const override { return int32_t(channels.size()); }
    ZOVChannel* getChannel(int32_t index) const override { return channels[size_t(index)]; }
    ZOVChannel* createChannel(uint32_t, bool, bool) override { return nullptr; }
    void deleteChannel(ZOVChannel*) override {}
    std::vector<FeedChannel*> channels;
};

std::atomic<long> requests{0};
void countRequest(const PlayRequest&, void*) { requests.fetch_add(1, std::memory_order_relaxed); }

void BM_FeedWindowOf96Channels(benchmark::State& state)
{
    bench::DeckBenchWorld world;
    ZOVDeck* deck = world.deck;
    BenchMixer mixer;
    deck->setMixer(&mixer);
    // Each segment a 50th of the window, with a gap of 100 samples before it.
    constexpr int32_t kLength = kWindow / kSegments - 100;
    std::vector<uint8_t> words(size_t(kLength) * 2, 0x11);
    for (int32_t c = 0; c < kChannels; ++c) {
        auto* channel = new FeedChannel();
        for (int32_t s = 0; s < kSegments; ++s) {
            auto* stream = new AudioMemoryStream();
            stream->writeFrames(kLength, words.data());
            auto* segment = new PAudioSegment(stream);
            stream->release();
            segment->setStart(double(s * (kWindow / kSegments) + 100) / 44100.0);
            segment->setLength(double(kLength) / 44100.0);
            channel->feed->segments[size_t(s)] = segment;
        }
        mixer.channels.push_back(channel);
    }
    if (!deck->activatePorts()) {
        state.SkipWithError("the engine did not open on the virtual device");
        return;
    }
    setPlayRequestRedirector(&countRequest, nullptr);

    int64_t allocated = 0;
    double seconds = 0;
    for (auto _ : state) {
        for (FeedChannel* channel : mixer.channels) {
            channel->feed->next = 0;
            channel->feed->setFedPosition(0);
        }
        const effecttest::AllocationGuard counted;
        const auto start = std::chrono::steady_clock::now();
        for (int32_t c = 0; c < kChannels; ++c)
            deck->feedChannel(0, kWindow, c);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        allocated += counted.allocations();
    }
    setPlayRequestRedirector(nullptr, nullptr);
    const double passes = double(state.iterations());
    state.counters["of_period"] = seconds / passes / kPeriod;
    state.counters["allocations"] = double(allocated) / passes;
    state.counters["requests"] = double(requests.load()) / passes;

    deck->deactivatePorts(false);
    for (FeedChannel* channel : mixer.channels) {
        for (PAudioSegment* segment : channel->feed->segments)
            segment->release();
        channel->release();
    }
}
BENCHMARK(BM_FeedWindowOf96Channels)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
