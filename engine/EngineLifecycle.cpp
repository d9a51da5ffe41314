/*
 * Brings the audio engine up and takes it down, as one chain of objects that point at each other.
 * Creation goes from the driver host to the bus engine, the channel pool with its automation
 * queue, the threads, and last the recorder and input monitor, after which the driver is started.
 * Teardown stops the driver first, then ends the threads, and clears the pointers to an object
 * before deleting it. A failed creation runs through the same teardown helpers, so they also have
 * to cope with a half-built engine.
 */
#include "engine/EngineLifecycle.h"

#include "engine/EngineMemory.h"
#include "engine/EngineStatus.h"
#include "engine/automation/AutomationQueue.h"
#include "engine/bsio/BsioHost.h"
#include "engine/bus/BusEngine.h"
#include "engine/channels/Recorder.h"
#include "engine/channels/ChannelPool.h"
#include "engine/channels/InputMonitor.h"
#include "engine/click/ClickPlayer.h"
#include "engine/driver/OptionalLibraryRegistry.h"
#include "engine/runtime/EngineTimeline.h"
#include "engine/threads/EngineThreads.h"

#include <atomic>
#include <utility>

namespace lumetra {

namespace {

// What the pool's transport asks of the bus engine and the driver host.
class EnginePoolLinks : public PoolEngine {
public:
    bool busEngineOn() const override { return busEngine() && busEngine()->isOn(); }
    void setBusEngineOn(bool on) override
    {
        if (BusEngine* engine = busEngine())
            engine->setOn(on);
    }
    void setStartTime(double hostTime) override
    {
        if (BusEngine* engine = busEngine())
            engine->setStartTime(hostTime);
    }
    // The start time that pendingStart writes is dropped; only its yes or no is passed on.
    bool startPending() const override
    {
        double time = 0;
        BusEngine* engine = busEngine();
        return engine && engine->pendingStart(&time);
    }
    bool blockInProgress() const override
    {
        BusEngine* engine = busEngine();
        return engine && (engine->inRenderBlock() || engine->inRenderPass());
    }
    // Gives up at the first wait that fails: asked for 3 blocks, with the second wait failing, it
    // returns after two calls.
    void waitBlocks(int32_t blocks) override
    {
        for (int32_t i = 0; i < blocks; ++i)
            if (!bsioHost().waitBlock())
                return;
    }
    double hostTimeNs() const override { return engineNowNs(); }
    SkarnTap* linkTap() override { return bsioHost().skarnTap(); }
};

// Holds no pointers of its own: each call looks up the current bus engine, so once that is unset
// the bus queries answer false and the setters do nothing.
EnginePoolLinks gPoolLinks;
// Stored with release and loaded with acquire, so a thread that sees the pointer also sees the
// finished object behind it.
std::atomic<Recorder*> gRecorder{nullptr};
std::atomic<InputMonitor*> gInputMonitor{nullptr};
AutomationQueue* gAutomation = nullptr;

void wakeDisk(void*) { engineThreads().wakeDiskThread(); }

// With threads disabled this succeeds without touching the pool, whose disk mode and wake handler
// stay as they were. Otherwise the pool leaves synchronous disk mode only once the threads have
// started, since from then on it relies on waking the disk thread.
bool startThreads(ChannelPool* pool)
{
    EngineThreads& threads = engineThreads();
    if (!threads.threadsEnabled())
        return true;
    if (!threads.startEngineThreads())
        return false;
    if (pool) {
        pool->clusters().setWakeHandler(&wakeDisk, nullptr);
        pool->synchronousDisk.store(false, std::memory_order_relaxed);
    }
    if (BusEngine* engine = busEngine())
        engine->setMixWorker(threads.renderWorker());
    return true;
}

// The bus engine lets go of the render worker before the threads end, so it is not left holding a
// worker that is gone. The pool then returns to synchronous disk work, as no disk thread is left
// to wake.
void stopThreads()
{
    if (BusEngine* engine = busEngine())
        engine->setMixWorker(nullptr);
    engineThreads().stopEngineThreads();
    if (ChannelPool* pool = channelPool()) {
        pool->clusters().setWakeHandler(nullptr, nullptr);
        pool->synchronousDisk.store(true, std::memory_order_relaxed);
    }
}

void destroyBusEngine()
{
    BusEngine* engine = busEngine();
    bsioHost().setBusEngine(nullptr);
    setBusEngine(nullptr);
    engineDelete(engine);
}

void destroyAutomation()
{
    if (ChannelPool* pool = channelPool())
        pool->setAutomation(nullptr);
    engineDelete(gAutomation);
    gAutomation = nullptr;
}

// The automation queue goes first because the pool points at it. The bus engine must still exist
// here, so this runs before destroyBusEngine.
void destroyPool()
{
    destroyAutomation();
    ChannelPool* pool = channelPool();
    bsioHost().setChannelPool(nullptr);
    if (BusEngine* engine = busEngine())
        engine->setChannelPool(nullptr);
    setChannelPool(nullptr);
    engineDelete(pool);
}

} // namespace

Recorder* audioRecorder() { return gRecorder.load(std::memory_order_acquire); }
InputMonitor* inputMonitor() { return gInputMonitor.load(std::memory_order_acquire); }

bool engineCreate(int32_t channels, int32_t diskBufferCount, int32_t diskBufferSize)
{
    optionalLibraryRegistry(); // the converter factory, made on first use
    // Old errors are cleared because the checks further down read these flags to decide whether
    // this attempt failed.
    engineClearOutOfMemory();
    engineErrorFlags().clear();
    BsioHost& host = bsioHost();
    if (host.initBlockSize() == 0) {
        engineErrorFlags().raise(kEngineErrorNoDriver);
        engineClearOutOfMemory();
        return false;
    }
    BusEngine* engine = engineNew<BusEngine>(host, nullptr);
    if (!engine || engineOutOfMemory() || !engine->buffersReady()) {
        if (engineOutOfMemory() || (engine && !engine->buffersReady()))
            engineErrorFlags().raise(kEngineErrorOutOfMemory);
        engineDelete(engine);
        host.exit();
        engineClearOutOfMemory();
        return false;
    }
    setBusEngine(engine);
    host.setBusEngine(engine);
    engineThreads().createEngineLocks();

    ChannelPool* pool = engineNew<ChannelPool>();
    if (pool) {
        setChannelPool(pool);
        pool->setEngine(&gPoolLinks);
        ChannelPool::Setup setup;
        // A count below 1 becomes 0, so -3 gives an empty pool while 16 stays 16.
        setup.channels = channels < 1 ? 0 : channels;
        setup.buffers = diskBufferCount;
        setup.bufferSize = diskBufferSize;
        setup.sampleRate = host.sampleRate();
        setup.blockSize = host.blockSize();
        setup.outputLatency = host.outputLatency();
        setup.bus = engine;
        pool->create(setup);
        engine->setChannelPool(pool);
        host.setChannelPool(pool);
        gAutomation = engineNew<AutomationQueue>(engineTimeline());
        // The exchange nulls gAutomation while handing the old pointer to engineDelete, so the
        // test that follows takes the out-of-memory branch instead of using a deleted queue.
        if (gAutomation && !gAutomation->valid())
            engineDelete(std::exchange(gAutomation, nullptr));
        if (gAutomation)
            pool->setAutomation(gAutomation);
        else
            engineErrorFlags().raise(kEngineErrorOutOfMemory);
    }
    // The flags are peeked at, not taken, so they remain set for whoever reads them after a
    // failure.
    if (pool && gAutomation && !engineOutOfMemory() && (engineErrorFlags().peek() & kEngineErrorNoDriver) == 0) {
        engineSetAudioPriority(1);
        if (!startThreads(pool))
            engineErrorFlags().raise(kEngineErrorOutOfMemory);
        else if (engineCreateServices()) {
            pool->refreshAll();
            return true;
        }
    } else if (!pool || !gAutomation || engineOutOfMemory()) {
        engineErrorFlags().raise(kEngineErrorOutOfMemory);
    }
    // Nothing stays behind a failure.
    bsioHost().exit();
    stopThreads();
    engineDestroyServices();
    destroyPool();
    destroyBusEngine();
    host.exit();
    engineClearOutOfMemory();
    return false;
}

void engineDestroy()
{
    deleteClickPlayer();
    if (ChannelPool* pool = channelPool())
        pool->stopAll(true);
    // Switched off after the channels have stopped and before the driver goes.
    if (BusEngine* engine = busEngine())
        engine->setOn(false);
    // No block may start while the threads it hands work to are ending.
    bsioHost().exit();
    stopThreads();
    engineDestroyServices();
    destroyPool();
    destroyBusEngine();
    engineClearOutOfMemory();
}

// Both objects are handed to the pool and the bus engine before the driver starts, so its first
// block already finds them. On failure it undoes its own work, and engineCreate then calls
// engineDestroyServices again.
bool engineCreateServices()
{
    ChannelPool* pool = channelPool();
    const int32_t channels = pool ? pool->channelCount() : 0;
    Recorder* recorder = pool ? engineNew<Recorder>(*pool, channels) : nullptr;
    InputMonitor* monitor = engineNew<InputMonitor>(pool, channels);
    gRecorder.store(recorder, std::memory_order_release);
    gInputMonitor.store(monitor, std::memory_order_release);
    if (pool) {
        pool->setRecorder(recorder);
        pool->setInputMonitor(monitor);
    }
    if (BusEngine* engine = busEngine()) {
        engine->setRecorder(recorder);
        engine->setInputMonitor(monitor);
    }
    if (recorder && monitor && !bsioHost().initAndStart())
        engineErrorFlags().raise(kEngineErrorNoDriver);
    const bool ok = recorder && monitor && (engineErrorFlags().peek() & kEngineErrorNoDriver) == 0;
    if (!ok)
        engineDestroyServices();
    return ok;
}

// May run twice in a row. The users' pointers are cleared and the driver is stopped before
// anything is deleted.
void engineDestroyServices()
{
    if (BusEngine* engine = busEngine()) {
        engine->setOn(false);
        engine->setRecorder(nullptr);
        engine->setInputMonitor(nullptr);
    }
    bsioHost().exit();
    if (ChannelPool* pool = channelPool()) {
        pool->setRecorder(nullptr);
        pool->setInputMonitor(nullptr);
    }
    // Taking the pointer and leaving null is one step, so a repeated call gets null and cannot
    // delete the same object again.
    Recorder* recorder = gRecorder.exchange(nullptr, std::memory_order_acq_rel);
    InputMonitor* monitor = gInputMonitor.exchange(nullptr, std::memory_order_acq_rel);
    engineDelete(recorder);
    engineDelete(monitor);
}

} // namespace lumetra
