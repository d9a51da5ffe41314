#include "engine/offline/OfflineRender.h"

#include "engine/EngineMemory.h"
#include "engine/bus/BusEngine.h"
#include "engine/channels/ChannelPool.h"
#include "engine/channels/PlaybackChannel.h"
#include "engine/streaming/Cluster.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace lumetra {

namespace {

// Without a housekeeping thread nothing needs pausing. Without a disk thread the disk queue
// is served here; with one, the render waits until it has worked the queue off.
class DefaultEngine final : public OfflineRenderEngine {
public:
    void pauseHousekeeping() override {}
    void resumeHousekeeping() override {}
    void waitDiskIdle(ChannelPool& pool) override
    {
        if (!pool.synchronousDisk.load(std::memory_order_relaxed)) {
            pool.clusters().waitEmpty();
            return;
        }
        // Each pass works off what is queued; a bounded number covers every request.
        for (int32_t round = 0; round < 64 && !pool.clusters().idle(); ++round)
            pool.clusters().service();
    }
};

DefaultEngine gDefault;
std::atomic<OfflineRenderEngine*> gEngine{nullptr};

OfflineRenderEngine& renderEngine()
{
    OfflineRenderEngine* e = gEngine.load(std::memory_order_acquire);
    return e ? *e : gDefault;
}

int32_t readyAll(const ChannelPool& pool)
{
    int32_t ready = kNoMoreAudio;
    for (int32_t i = 0; i < pool.channelCount(); ++i)
        ready = std::min(ready, channelReadyUntil(pool, i));
    return ready;
}

// How far ahead of `position` the render has the disk read: a few blocks' worth, not as far
// as the buffers reach. What is read is mixed while the processor's caches still hold it
// (and the pool's lowest buffers are used over and over, see below); read seconds ahead,
// every buffer's pages went to memory and came back for the mix, which took the render
// half as long again as a plain loop over the files.
constexpr int64_t kReadAhead = 16384;

int32_t readLimit(int64_t position, int32_t end) { return int32_t(std::min<int64_t>(end, position + kReadAhead)); }

// One buffer's bytes per output frame.
int32_t frameBytes(const OfflineRenderRequest& r)
{
    return r.interleaved && !r.mono ? 2 * r.bytesPerSample : r.bytesPerSample;
}

bool splitStereo(const OfflineRenderRequest& r) { return !r.mono && !r.interleaved; }

// The output frames `frames` input frames can become at most (the carried phase adds one).
int64_t mostOutput(int64_t frames, const OfflineRenderRequest& r)
{
    if (r.outputRate == r.engineRate)
        return frames;
    return int64_t(std::ceil(double(frames) * double(r.outputRate) / double(r.engineRate))) + 2;
}

struct Buffers {
    uint8_t* output = nullptr;
    float* scratch = nullptr;
    int32_t chunk = 0;         // input frames of a piece
    int32_t capacityFrames = 0; // output frames each buffer holds
    uint8_t* second = nullptr; // the right buffer of split stereo
};

bool allocate(const OfflineRenderRequest& r, int32_t block, Buffers& b)
{
    const int32_t bps = r.bytesPerSample;
    if (r.outputRate > r.engineRate) {
        const OfflineRenderChunk c =
            offlineUpsamplingChunk(block, r.engineRate, r.outputRate, bps, r.mono, r.interleaved);
        b.scratch = static_cast<float*>(engineAlloc(size_t(2) * size_t(c.frames) * sizeof(float)));
        b.output = static_cast<uint8_t*>(engineAlloc(size_t(c.bufferBytes)));
        if (!b.scratch || !b.output) {
            engineFree(b.scratch);
            engineFree(b.output);
            b = Buffers{};
            engineClearOutOfMemory();
            return false;
        }
        b.chunk = c.frames;
        b.capacityFrames = c.frames;
        if (splitStereo(r))
            b.second = b.output + c.bufferBytes / 2;
        return true;
    }
    int64_t size = 256 * int64_t(block);
    while (size >= block) {
        b.output = static_cast<uint8_t*>(engineAlloc(size_t(size)));
        if (b.output)
            break;
        size /= 2;
    }
    engineClearOutOfMemory();
    if (!b.output)
        return false;
    b.chunk = block * int32_t(size / (int64_t(bps) * block * 2));
    if (b.chunk < block) {
        engineFree(b.output);
        b = Buffers{};
        return false;
    }
    b.capacityFrames = b.chunk;
    if (splitStereo(r))
        b.second = b.output + size_t(b.chunk) * size_t(bps);
    return true;
}

} // namespace

void setOfflineRenderEngine(OfflineRenderEngine* engine) { gEngine.store(engine, std::memory_order_release); }

OfflineRenderChunk offlineUpsamplingChunk(int32_t blockSize, uint32_t engineRate, uint32_t outputRate,
                                          int32_t bytesPerSample, bool mono, bool interleaved)
{
    OfflineRenderChunk c;
    c.frames = int32_t(4.0 * blockSize * (double(outputRate) * 1.01 / double(engineRate)) + 16.0);
    const int32_t m = mono ? bytesPerSample : interleaved ? 4 * bytesPerSample : 2 * bytesPerSample;
    c.bufferBytes = c.frames * m;
    return c;
}

int32_t channelReadyUntil(const ChannelPool& pool, int32_t index)
{
    const PlaybackChannel* c = pool.channel(index);
    if (!c || pool.recordingSet.test(index) || c->inputMode.load() != kInputPlay)
        return kNoMoreAudio;
    if (c->pairSlave)
        return channelReadyUntil(pool, index - 1);
    int32_t end = std::max(c->cuePos, c->loadedEnd.load(std::memory_order_relaxed));
    const Cluster* silence = &silenceCluster();
    const Cluster* k = c->installed ? pool.current(index) : c->firstCluster.load(std::memory_order_acquire);
    for (int32_t guard = 0; k && k != silence; ++guard) {
        if (k->hasBuffer() && k->state.load() != CLUSTER_LOADED)
            return end; // the first one not read yet
        end = k->startPos + k->length;
        if (k->next == k || guard > 1 << 20)
            return end;
        k = k->next;
    }
    // Every cluster is there: with nothing more to schedule the channel needs no data.
    return c->nextSegmentPos >= kNoMoreAudio ? kNoMoreAudio : end;
}

int32_t renderOffline(const OfflineRenderRequest& request)
{
    ChannelPool* pool = channelPool();
    BusEngine* bus = busEngine();
    return pool && bus ? renderOffline(*pool, *bus, request) : 0;
}

int32_t renderOffline(ChannelPool& pool, BusEngine& bus, const OfflineRenderRequest& r)
{
    const int32_t block = bus.blockLength();
    if (block <= 0 || r.engineRate == 0 || r.outputRate == 0 || r.bytesPerSample < 1 || r.bytesPerSample > 4)
        return kRenderNoBuffers;
    Buffers buffers;
    if (!allocate(r, block, buffers))
        return kRenderNoBuffers;

    OfflineRenderEngine& engine = renderEngine();
    RenderProgress* progress = r.progress;
    RenderWriter* writer = r.writer;
    const bool wasOn = bus.isOn();
    const int32_t savedCue = pool.cuePosition();
    const int32_t bpf = frameBytes(r);
    const bool tap = r.tap && !r.interleaved && r.order == SampleByteOrder::Msb && r.bytesPerSample == 2;

    // A file that fails to open or read from here on would be rendered as silence.
    const uint32_t failedBefore = pool.clusters().failedReads();
    const auto readFailed = [&pool, failedBefore] { return pool.clusters().failedReads() != failedBefore; };

    // Set-up: the real-time path off, the render's own housekeeping steps the only ones.
    pool.stopAll(true);
    bus.setOn(false);
    engine.pauseHousekeeping();
    if (progress)
        progress->begin();
    // The cue reads no further ahead than the render does (the whole preload, seconds of
    // every channel, was read again before a block was mixed).
    pool.clusters().setLowestFirst(true);
    engine.batchDiskReads(pool, true);
    const int32_t savedPreload = pool.preload;
    pool.preload = std::min<int32_t>(savedPreload, int32_t(kReadAhead));
    pool.locate(r.start, pool.allocatedSet);
    pool.setPosition(r.start);
    pool.setRenderPosition(r.start);
    pool.pausedHousekeeping(readLimit(r.start, r.end));
    pool.offlineRender.store(1, std::memory_order_release);
    bus.offlineRender.store(1, std::memory_order_release);
    {
        // A start schedules from the event lists, which the disk thread may change meanwhile.
        const ChannelPool::OutOfStepHold held = pool.holdOutOfStep();
        for (int32_t i = 0; i < pool.channelCount(); ++i)
            if (pool.allocatedSet.test(i))
                pool.channel(i)->start(r.start);
    }
    pool.setState(kPoolRunning);
    pool.setRenderPosition(r.start);
    pool.pausedHousekeeping(readLimit(r.start, r.end));
    pool.pausedHousekeeping(readLimit(r.start, r.end));

    OfflineOutputStage stage;
    stage.engineRate = double(r.engineRate);
    stage.outputRate = double(r.outputRate);
    stage.target.bytesPerSample = r.bytesPerSample;
    stage.target.mono = r.mono;
    stage.target.interleaved = r.interleaved && !r.mono;
    stage.target.order = r.order;
    stage.target.unsigned8 = r.unsigned8;
    stage.scratchL = buffers.scratch;
    stage.scratchR = buffers.scratch ? buffers.scratch + buffers.chunk : nullptr;

    int32_t result = 0;
    int32_t position = r.start;
    bool finished = false;
    while (!finished && position < r.end) {
        // Prefetch until everything up to the end is ready or the disk makes no headway.
        int32_t ready = 0;
        const int32_t limit = readLimit(position, r.end);
        for (int32_t last = INT32_MIN;;) {
            pool.pausedHousekeeping(limit);
            engine.waitDiskIdle(pool);
            if (readFailed())
                break;
            ready = readyAll(pool);
            if (ready >= limit || ready == last)
                break;
            last = ready;
            pool.pausedHousekeeping(limit);
        }
        if (readFailed()) {
            result = kRenderReadFailed;
            break;
        }
        int64_t available = int64_t(ready) - position;
        if (available <= 0) {
            available = int64_t(readyAll(pool)) - position;
            if (available <= 0) {
                result = kRenderNotReady;
                break;
            }
        }
        // Whole blocks, one kept back from the prefetched data unless the end is reached
        // (the last span covers the end in whole blocks and may pass it).
        int64_t span = std::max<int64_t>(available - available % block, block);
        if (position + span > r.end) {
            const int64_t rest = int64_t(r.end) - position;
            span = (rest + block - 1) / block * block;
        } else if (span - block > 0) {
            span -= block;
        }

        // The span in pieces: at most a chunk of input, never more output than fits.
        int64_t done = 0;
        while (!finished && done < span) {
            int32_t pieceFrames = 0; // output frames in this piece
            int32_t pieceInput = 0;
            while (done < span && pieceInput + block <= buffers.chunk &&
                   pieceFrames + mostOutput(block, r) <= buffers.capacityFrames) {
                const int32_t at = position + int32_t(done);
                if (progress && !progress->block(at)) {
                    finished = true;
                    break;
                }
                pool.pausedHousekeeping(readLimit(at, r.end));
                bus.offlineMixPass();
                pool.advancePosition(block);
                pool.advanceRenderPosition(block);
                int32_t produced = block;
                if (!writer) {
                    bus.offlineClear(block);
                } else {
                    if (tap)
                        bus.withdrawPrerenderedBlock(); // the driver no longer reads what is overwritten
                    uint8_t* first = buffers.output + size_t(pieceFrames) * size_t(bpf);
                    uint8_t* second = buffers.second ? buffers.second + size_t(pieceFrames) * size_t(bpf) : nullptr;
                    stage.target.left = first;
                    stage.target.right = second;
                    produced = bus.offlineOutput(block, stage);
                    if (produced <= 0) {
                        finished = true;
                        break;
                    }
                    if (tap)
                        bus.publishPrerenderedBlock(first, r.mono ? first : second, produced * 2);
                    pieceFrames += produced;
                }
                result += produced;
                pieceInput += block;
                done += block;
            }
            if (pieceInput == 0 && !finished) {
                finished = true; // a block that fits nowhere: cannot happen with the sizes above
                break;
            }
            if (writer && pieceFrames > 0) {
                const int32_t bytes = pieceFrames * bpf;
                if (!writer->write(0, buffers.output, bytes) ||
                    (buffers.second && !writer->write(1, buffers.second, bytes))) {
                    result = kRenderWriteFailed;
                    finished = true;
                }
            }
        }
        position += int32_t(done);
    }

    // A read counts before its cluster shows loaded: one whose audio was mixed is seen here.
    if (result >= 0 && readFailed())
        result = kRenderReadFailed;
    // Finish: real-time operation back, and the channels cued where they were.
    if (writer)
        writer->end();
    if (progress)
        progress->end();
    bus.withdrawPrerenderedBlock();
    engineFree(buffers.output);
    engineFree(buffers.scratch);
    pool.stopAll(true);
    bus.clearOutputSets();
    bus.offlineRender.store(0, std::memory_order_release);
    pool.offlineRender.store(0, std::memory_order_release);
    pool.clusters().setLowestFirst(false);
    engine.batchDiskReads(pool, false);
    pool.preload = savedPreload;
    bus.setOn(wasOn);
    engine.resumeHousekeeping();
    pool.locate(savedCue, pool.allocatedSet);
    return result;
}

} // namespace lumetra
