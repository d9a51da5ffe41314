#include "engine/EngineLifecycle.h"

#include "engine/EngineMemory.h"
#include "engine/EngineStatus.h"
#include "engine/automation/AutomationQueue.h"
#include "engine/bsio/BsioHost.h"
#include "engine/bus/BusEngine.h"
#include "engine/channels/AudioRecorder.h"
#include "engine/channels/ChannelPool.h"
#include "engine/channels/InputMonitor.h"
#include "engine/click/ClickPlayer.h"
#include "engine/driver/OptionalLibraryRegistry.h"
#include "engine/runtime/EngineTimeline.h"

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
    bool blockInProgress() const override
    {
        BusEngine* engine = busEngine();
        return engine && (engine->inRenderBlock() || engine->inRenderPass());
    }
    void waitBlocks(int32_t blocks) override
    {
        for (int32_t i = 0; i < blocks; ++i)
            if (!bsioHost().waitBlock())
                return;
    }
    double hostTimeNs() const override { return engineNowNs(); }
    SkarnTap* linkTap() override { return bsioHost().skarnTap(); }
};

EnginePoolLinks gPoolLinks;
AudioRecorder* gRecorder = nullptr;
InputMonitor* gInputMonitor = nullptr;
AutomationQueue* gAutomation = nullptr;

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

AudioRecorder* audioRecorder() { return gRecorder; }
InputMonitor* inputMonitor() { return gInputMonitor; }

bool engineCreate(int32_t channels, int32_t diskBufferCount, int32_t diskBufferSize)
{
    optionalLibraryRegistry(); // the converter factory, made on first use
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

    ChannelPool* pool = engineNew<ChannelPool>();
    if (pool) {
        setChannelPool(pool);
        pool->setEngine(&gPoolLinks);
        ChannelPool::Setup setup;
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
        if (gAutomation && !gAutomation->valid())
            engineDelete(std::exchange(gAutomation, nullptr));
        if (gAutomation)
            pool->setAutomation(gAutomation);
        else
            engineErrorFlags().raise(kEngineErrorOutOfMemory);
    }
    if (pool && gAutomation && !engineOutOfMemory() && (engineErrorFlags().peek() & kEngineErrorNoDriver) == 0) {
        engineSetAudioPriority(1);
        if (engineCreateServices()) {
            pool->refreshAll();
            return true;
        }
    } else if (!pool || !gAutomation || engineOutOfMemory()) {
        engineErrorFlags().raise(kEngineErrorOutOfMemory);
    }
    // Nothing stays behind a failure.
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
    engineDestroyServices();
    destroyPool();
    destroyBusEngine();
    engineClearOutOfMemory();
}

bool engineCreateServices()
{
    ChannelPool* pool = channelPool();
    const int32_t channels = pool ? pool->channelCount() : 0;
    gRecorder = engineNew<AudioRecorder>(channels);
    gInputMonitor = engineNew<InputMonitor>(channels);
    if (pool) {
        pool->setRecorder(gRecorder);
        pool->setInputMonitor(gInputMonitor);
    }
    if (BusEngine* engine = busEngine()) {
        engine->setRecorder(gRecorder);
        engine->setInputMonitor(gInputMonitor);
    }
    if (gRecorder && gInputMonitor && !bsioHost().initAndStart())
        engineErrorFlags().raise(kEngineErrorNoDriver);
    const bool ok = gRecorder && gInputMonitor && (engineErrorFlags().peek() & kEngineErrorNoDriver) == 0;
    if (!ok)
        engineDestroyServices();
    return ok;
}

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
    engineDelete(gRecorder);
    engineDelete(gInputMonitor);
    gRecorder = nullptr;
    gInputMonitor = nullptr;
}

} // namespace lumetra
