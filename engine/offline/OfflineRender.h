#pragma once
// Renders a stretch of the project through the whole engine faster than real time and
// hands the result, in the sample format and rate asked for, to a writer: the engine side
// of mixdown and export. It runs on the caller's thread and holds the engine for its
// whole duration: real-time processing is off, the channels are prefetched as fast as the
// disk allows, and the bus engine is stepped block by block. Every way out restores
// real-time operation and cues the channels back where they were.

#include "engine/output/SampleTransfer.h"

#include <cstdint>

namespace lumetra {

class BusEngine;
class ChannelPool;

// Receives the converted data of each piece, per buffer (0, and 1 for split stereo).
class RenderWriter {
public:
    // False is a write failure: the render stops with kRenderWriteFailed.
    virtual bool write(int32_t channel, const void* data, int32_t bytes) = 0;
    // Once, after the last piece (on every way out).
    virtual void end() = 0;

protected:
    ~RenderWriter() = default;
};

class RenderProgress {
public:
    // Before rendering.
    virtual void begin() = 0;
    // Before each block, with its start position; false stops the render (with the frames
    // produced so far).
    virtual bool block(int32_t position) = 0;
    // Once at the end (on every way out).
    virtual void end() = 0;

protected:
    ~RenderProgress() = default;
};

struct OfflineRenderRequest {
    RenderProgress* progress = nullptr; // none: no progress
    RenderWriter* writer = nullptr;     // none: the mix is computed and thrown away
    int32_t start = 0;
    int32_t end = 0;
    uint32_t engineRate = 44100;
    uint32_t outputRate = 44100;
    int32_t bytesPerSample = 2; // 1, 2, 3 or 4 (32-bit float)
    bool mono = false;          // one channel: the two sides summed
    bool interleaved = false;   // stereo frame by frame in one buffer; else split stereo
    SampleByteOrder order = SampleByteOrder::Msb;
    bool unsigned8 = false; // 8-bit output is offset by 128
    // Each written block plays on the driver's main outputs (16-bit, split or mono, most
    // significant byte first only).
    bool tap = false;
};

enum : int32_t {
    kRenderNoBuffers = -1, // the output buffers could not be allocated (nothing was changed)
    kRenderNotReady = -2,  // the channels could not be prefetched any further
    kRenderWriteFailed = -3,
    // A channel's file could not be opened or read during the render: the mix lacks its audio
    // (the disk queue's lastFailedRead names the file).
    kRenderReadFailed = -4,
};

// What the render asks of the engine's threads around it. The engine's thread set installs
// its own; by default nothing is paused, and the disk queue is served on the caller's
// thread when no disk thread serves it (`ChannelPool::synchronousDisk`) or waited for.
class OfflineRenderEngine {
public:
    virtual void pauseHousekeeping() = 0;
    virtual void resumeHousekeeping() = 0;
    // Waits until the disk request queue has no request in progress.
    virtual void waitDiskIdle(ChannelPool& pool) = 0;
    // The render's reads are batched (on) for its length: posted requests wait for the
    // render's next wait for the disk (see DiskQueue::deferWakes), where the engine's disk
    // thread would otherwise take a processor the render needs. Off again at the end.
    virtual void batchDiskReads(ChannelPool&, bool) {}

protected:
    ~OfflineRenderEngine() = default;
};
// Null restores the default.
void setOfflineRenderEngine(OfflineRenderEngine* engine);

// Output frames produced, or a negative kRender code. Not for the audio thread.
int32_t renderOffline(ChannelPool& pool, BusEngine& bus, const OfflineRenderRequest& request);
// The process-wide engine: 0 when it is not built.
int32_t renderOffline(const OfflineRenderRequest& request);

// The sizes the render works in (exposed for tests): input frames of a piece, and the
// output frames its buffers hold.
struct OfflineRenderChunk {
    int32_t frames = 0;
    int32_t bufferBytes = 0;
};
// Upsampling: trunc(4 x block x (output rate x 1.01 / engine rate) + 16) frames.
OfflineRenderChunk offlineUpsamplingChunk(int32_t blockSize, uint32_t engineRate, uint32_t outputRate,
                                          int32_t bytesPerSample, bool mono, bool interleaved);
// The position up to which the channel has its data ready (kNoMoreAudio when it needs
// none: monitoring, recording, or nothing more to play).
int32_t channelReadyUntil(const ChannelPool& pool, int32_t channel);

} // namespace lumetra
