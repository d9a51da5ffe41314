/*
 * Answers questions about the engine's time by looking up the process-wide pool and driver host
 * afresh on every call, so nothing is cached here. Without a pool the answers are stopped,
 * position 0 and not offline; rate, block and latency come from the host alone.
 */
#include "engine/runtime/EngineTimeline.h"

#include "engine/bsio/BsioHost.h"
#include "engine/channels/ChannelPool.h"

namespace lumetra {

namespace {
class ProcessTimeline final : public EngineTimeline {
public:
    bool running() const override
    {
        const ChannelPool* pool = channelPool();
        return pool && pool->isRunning();
    }
    int32_t playPosition() const override
    {
        const ChannelPool* pool = channelPool();
        return pool ? pool->playPosition() : 0;
    }
    int32_t cuePosition() const override
    {
        const ChannelPool* pool = channelPool();
        return pool ? pool->cuePosition() : 0;
    }
    int32_t renderPosition() const override
    {
        const ChannelPool* pool = channelPool();
        return pool ? pool->renderPosition() : 0;
    }
    bool offline() const override
    {
        const ChannelPool* pool = channelPool();
        return pool && pool->offlineRender.load(std::memory_order_acquire) != 0;
    }
    double sampleRate() const override { return bsioHost().sampleRate(); }
    int32_t blockSize() const override { return bsioHost().blockSize(); }
    int32_t outputLatency() const override { return bsioHost().outputLatency(); }
};
} // namespace

EngineTimeline& engineTimeline()
{
    // Built on the first call and shared by later ones; it has no fields, so callers share no
    // state through it.
    static ProcessTimeline timeline;
    return timeline;
}

} // namespace lumetra
