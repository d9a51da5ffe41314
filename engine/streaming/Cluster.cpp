/*
 * Makes and frees clusters, converts between bytes and frames, and passes played-out clusters to
 * their pool. create() pairs a buffer with a disk request that points back at the cluster, and
 * destroy() releases both but leaves an external buffer to its owner. The live-record count rises
 * in one and falls in the other, so a cluster from create() has to end in destroy().
 */
#include "engine/streaming/Cluster.h"

#include "engine/EngineMemory.h"
#include "engine/runtime/EngineRuntime.h"
#include "engine/streaming/ClusterPool.h"
#include "engine/streaming/EngineDiskRequest.h"

#include <new>

namespace lumetra {

const char* clusterStateName(int32_t state)
{
    static const char* const names[] = {"CLUSTER_EMPTY",   "CLUSTER_PLAYING",   "CLUSTER_INQUEUE",
                                        "CLUSTER_READING", "CLUSTER_LOADED",    "CLUSTER_RECORD",
                                        "CLUSTER_RECORDING", "CLUSTER_RECORDINQUEUE", "CLUSTER_WRITING"};
    return state >= 0 && state <= CLUSTER_WRITING ? names[state] : "";
}

Cluster* Cluster::create(int32_t kind, int32_t bufferSize, uint8_t* externalBuffer)
{
    Cluster* cluster = engineNew<Cluster>();
    if (!cluster)
        return nullptr;
    recordCreated();
    cluster->kind = kind;
    // A non-zero kind with a size of 0 keeps its kind yet gets no buffer, so hasBuffer() tells
    // more than the kind does.
    if (kind != 0 && bufferSize != 0) {
        uint8_t* buffer = externalBuffer;
        if (!buffer)
            buffer = static_cast<uint8_t*>(engineAlloc(size_t(bufferSize)));
        EngineDiskRequest* request = buffer ? engineNew<EngineDiskRequest>() : nullptr;
        if (buffer && request) {
            cluster->buffer = buffer;
            cluster->ownsBuffer = buffer != externalBuffer;
            cluster->bufferSize = bufferSize;
            cluster->readPtr = buffer;
            cluster->format = 2;
            request->cluster = cluster;
            cluster->request = request;
        } else {
            // Frees only a buffer allocated here; when that allocation failed, both pointers are
            // null and nothing is freed.
            if (buffer != externalBuffer)
                engineFree(buffer);
            cluster->kind = kClusterBufferless;
        }
    }
    return cluster;
}

void Cluster::destroy(Cluster* cluster)
{
    if (!cluster)
        return;
    if (cluster->ownsBuffer)
        engineFree(cluster->buffer);
    engineDelete(cluster->request);
    engineDelete(cluster);
    recordDestroyed();
}

// Partial frames are dropped: 7 bytes of two-byte stereo make 3 samples and then 1 frame.
int64_t Cluster::frames(int64_t bytes) const
{
    int64_t f = bytes;
    if (bytesPerSample == 3)
        f /= 3;
    else if (bytesPerSample == 4)
        f >>= 2;
    else if (bytesPerSample == 2)
        f >>= 1;
    return channels == 2 ? f >> 1 : f;
}

void Cluster::releaseMemorySource()
{
    if (memorySource && releaseSource)
        *memorySource |= 1u;
}

void Cluster::markConsumed(int32_t more)
{
    // The flag first: a collection that finds the cluster listed already reads it after.
    flags.fetch_or(kClusterConsumed | more, std::memory_order_seq_cst);
    if (owner)
        owner->noteConsumed(this);
}

Cluster& silenceCluster()
{
    // Never freed, so chains may end in it for the life of the process. Plain `new` bypasses
    // create(), which keeps it out of the live-record count.
    static Cluster* silence = [] {
        auto* c = new Cluster;
        // Following `next` from here stays here, so a chain walk meets no null.
        c->next = c;
        c->framesLeft = kSilenceLength;
        c->length = kSilenceLength;
        c->endless = 1;
        c->permanent = 1;
        return c;
    }();
    return *silence;
}

int64_t framesToBytes(int64_t frames, int32_t bits, int32_t channels)
{
    const int64_t samples = frames * channels;
    switch (bits) {
    case 16:
        return samples * 2;
    case 24:
        return samples * 3;
    case 32:
        return samples * 4;
    default:
        return samples;
    }
}

// Undoes framesToBytes() for one or two channels: 10 stereo frames of 24 bits are 60 bytes, then
// 20 samples, then 10 frames again.
int64_t bytesToFrames(int64_t bytes, int32_t bits, int32_t channels)
{
    int64_t samples = bytes;
    switch (bits) {
    case 16:
        samples /= 2;
        break;
    case 24:
        samples /= 3;
        break;
    case 32:
        samples /= 4;
        break;
    default:
        break;
    }
    return channels == 2 ? samples / 2 : samples;
}

int32_t channelsOfKind(int32_t kind) { return kind == 3 || kind == 4 || kind == 6 || kind == 8 ? 2 : 1; }

} // namespace lumetra
