// The graph changed on the main thread while an engine thread runs blocks through it (and
// slave threads run the further slices) and the transport's thread starts and stops it:
// under ThreadSanitizer nothing may race.
#include "devices/audio/ABusOps.h"
#include "devices/audio/AHostBussesInterface.h"
#include "devices/audio/AMasterInsert.h"
#include "devices/audio/AOpXYZ.h"
#include "devices/audio/AOperatorContainer.h"
#include "devices/audio/AOperatorList.h"
#include "devices/audio/AudioGraph.h"
#include "devices/audio/tests/AudioFakes.h"
#include "devices/audio/tests/FakeProcessor.h"
#include "foundation/threads/FThreadPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// An engine whose block thread honours holds as the real one must: a hold returns only once
// no block runs, and no block starts while one is held.
class ThreadedEngine : public FakeEngine {
public:
    // Raises the depth before it waits for the running block. The block thread works the other way
    // round, marking its block first and then reading the depth. With these sequentially
    // consistent atomics at least one side sees the other, so a hold cannot return while a block
    // slips in.
    void engineHoldProcessing() override {
        holdDepth_.fetch_add(1);
        while (inBlock_.load())
            std::this_thread::yield();
    }
    // A count and not a flag, so nested or overlapping holds keep blocks out until the last one is
    // released.
    void engineReleaseProcessing() override { holdDepth_.fetch_sub(1); }
    // The hook is stored atomically because the main thread may change it while the block thread
    // runs.
    bool engineSetBusProcessHook(void (*h)(BusEngine*, int32_t)) override {
        hook_.store(h);
        return true;
    }

    // Runs `blocks` blocks on its own thread (held blocks do not count).
    void run(int32_t blocks) {
        thread_ = std::thread([this, blocks] {
            while (done_.load() < blocks) {
                // Must come before the depth is read; the other way round, a hold could begin and
                // return between the two steps. When a hold is found, the mark is withdrawn again,
                // or the holder would spin forever.
                inBlock_.store(true);
                if (holdDepth_.load() > 0) {
                    inBlock_.store(false);
                    std::this_thread::yield();
                    continue;
                }
                // Loaded once into a local, so the pointer tested is the pointer called even if
                // the hook is removed in between.
                if (auto* hook = hook_.load())
                    hook(nullptr, blockSize);
                inBlock_.store(false);
                done_.fetch_add(1);
            }
        });
    }
    void join() { thread_.join(); }
    int32_t done() const { return done_.load(); }

private:
    std::atomic<int32_t> holdDepth_{0};
    std::atomic<bool> inBlock_{false};
    std::atomic<void (*)(BusEngine*, int32_t)> hook_{nullptr};
    std::atomic<int32_t> done_{0};
    std::thread thread_;
};

TEST(GraphThreadTest, MainThreadEditsDuringTenThousandBlocks) {
    // Two processors give two slices, so a pool thread shares each block with the engine thread.
    FThreadPool::setProcessorCount(2);
    std::vector<float> outputs[2];
    std::vector<float> sends[4];
    {
        ThreadedEngine engine;
        FakeHostBusses busses;
        busses.multiProcessing = true;
        busses.delayCompensation = true;
        FakeFxManager manager;
        manager.names = {"Send", "Insert"};
        engine.blockSize = 64;
        for (int32_t i = 0; i < 2; ++i) {
            outputs[i].assign(64, 0.0f);
            engine.busBuffers[i] = outputs[i].data();
        }
        for (int32_t i = 0; i < 4; ++i) {
            sends[i].assign(64, 0.0f);
            engine.busSlots[i] = sends[i].data();
        }
        FakeProcessor sendProcessor(2, 2);
        FakeEffect sendEffect(sendProcessor);
        sendEffect.pluginName = "Send";
        FakeProcessor insertProcessor(2, 2);
        insertProcessor.record.initialDelay = 32;
        FakeEffect insertEffect(insertProcessor);
        insertEffect.pluginName = "Insert";
        manager.slots[0] = &sendEffect;

        createOperatorGraph();
        AOperatorContainer& root = *rootContainer();
        // Checked before any thread starts: a failed assert returns from the test, and destroying
        // a std::thread that is still joinable ends the program.
        ASSERT_EQ(AudioGraph::instance().sliceCount(), 2);
        engine.run(10000);
        // The transport's thread follows start and stop meanwhile.
        std::atomic<bool> stopTransport{false};
        std::thread transport([&] {
            for (bool on = true; !stopTransport.load(); on = !on) {
                if (on)
                    root.start();
                else
                    root.stop();
                std::this_thread::yield();
            }
        });
        int32_t rounds = 0;
        // Each round fills both slots, adds and connects an extra gain, reorders the chain, then
        // undoes it all. The next round therefore starts from the same graph, and the edits go on
        // as long as blocks run.
        while (engine.done() < 10000) {
            root.setSendEffect(0, &sendEffect);
            root.setSendActive(0, true);
            root.setMasterInsertEffect(0, &insertEffect);
            root.setMasterInsertActive(0, true);
            AOperator* extra = root.addOperator(root.findOperator("Master Gain")->getTemplate(), nullptr);
            root.connectNodes(root.findOperator("Sends"), 3, extra, 0);
            root.orderChain();
            root.removeOperator(extra);
            root.suspend();
            root.resume();
            root.setMasterInsertEffect(0, nullptr);
            root.setSendEffect(0, nullptr);
            ++rounds;
        }
        // Both threads are joined before the graph is destroyed, since one runs blocks through it
        // and the other calls the root container by reference.
        engine.join();
        stopTransport.store(true);
        transport.join();
        EXPECT_GT(rounds, 0);
        destroyOperatorGraph();
        AOpXYZ::instance().clear();
    }
    // This test has no fixture, so it repeats the resets of GraphFixture::TearDown; otherwise
    // later tests would inherit the format, the numbering and the processor count.
    AudioGraph::resetInstance();
    AOperatorList::resetListIndex();
    AOpVirtualBus::resetBusNumbers();
    FThreadPool::setProcessorCount(0);
}

}} // namespace
} // namespace lumetra
