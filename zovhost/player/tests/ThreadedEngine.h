#pragma once
// The fake engine with a block thread of its own, and a player clock whose waits last until
// that thread has played the time: the stream player's writers and the audio thread run
// side by side without a test sleeping.
#include "devices/audio/tests/GraphFixture.h"
#include "zovhost/gains/ChannelGainTable.h"
#include "zovhost/player/ZOVAudioStreamPlayer.h"

#include <atomic>
#include <thread>
#include <vector>

namespace lumetra::testing {

// An engine whose block thread honours holds as the real one must: a hold returns only once
// no block runs, and no block starts while one is held.
class ThreadedEngine : public FakeEngine {
public:
    void engineHoldProcessing() override
    {
        holdDepth_.fetch_add(1);
        while (inBlock_.load())
            std::this_thread::yield();
    }
    void engineReleaseProcessing() override { holdDepth_.fetch_sub(1); }
    bool engineSetBusProcessHook(void (*h)(BusEngine*, int32_t)) override
    {
        hook_.store(h);
        return true;
    }
    void start()
    {
        thread_ = std::thread([this] {
            while (!stop_.load()) {
                inBlock_.store(true);
                if (holdDepth_.load() > 0) {
                    inBlock_.store(false);
                    std::this_thread::yield();
                    continue;
                }
                if (auto* hook = hook_.load())
                    hook(nullptr, blockSize);
                inBlock_.store(false);
                done_.fetch_add(1);
            }
        });
    }
    void stop()
    {
        stop_.store(true);
        thread_.join();
    }
    int64_t done() const { return done_.load(); }

private:
    std::atomic<int32_t> holdDepth_{0};
    std::atomic<bool> inBlock_{false};
    std::atomic<bool> stop_{false};
    std::atomic<void (*)(BusEngine*, int32_t)> hook_{nullptr};
    std::atomic<int64_t> done_{0};
    std::thread thread_;
};

// A wait of 50 ms lasts until the engine has played 50 ms of blocks.
struct EngineClock {
    ThreadedEngine* engine;
    std::atomic<int32_t> now{0};
    PlayerClock clock()
    {
        return PlayerClock{[](void* c, int32_t ms) {
                               auto* self = static_cast<EngineClock*>(c);
                               const int64_t until = self->engine->done() + ms * 48 / self->engine->blockSize + 1;
                               while (self->engine->done() < until)
                                   std::this_thread::yield();
                               self->now.fetch_add(ms);
                           },
                           [](void* c) { return static_cast<EngineClock*>(c)->now.load(); }, [](void*) {}, this};
    }
};

// The root graph over a threaded engine of two 64-frame outputs, torn down like the graph
// fixture's. The caller starts and stops the engine's thread.
struct ThreadedGraph {
    ThreadedEngine engine;
    FakeHostBusses busses;
    FakeFxManager manager;
    std::vector<float> outputs[2];

    ThreadedGraph()
    {
        FThreadPool::setProcessorCount(1);
        ChannelGainTable::instance().setPanLaw(2);
        engine.blockSize = 64;
        for (int32_t i = 0; i < 2; ++i) {
            outputs[i].assign(64, 0.0f);
            engine.busBuffers[i] = outputs[i].data();
        }
        createOperatorGraph();
    }
    ~ThreadedGraph()
    {
        destroyOperatorGraph();
        AOpXYZ::instance().clear();
        AudioGraph::resetInstance();
        AOperatorList::resetListIndex();
        AOpVirtualBus::resetBusNumbers();
        FThreadPool::setProcessorCount(0);
    }
    ThreadedGraph(const ThreadedGraph&) = delete;
    ThreadedGraph& operator=(const ThreadedGraph&) = delete;
};

} // namespace lumetra::testing
