#pragma once
// A cluster is one stretch of one channel's audio: read from a file into a cache buffer,
// taken in place from a memory stream, or silence (no buffer). Clusters of a channel form
// a chain that ends in the process-wide silence cluster.

#include <atomic>
#include <cstdint>

namespace lumetra {

class ClusterPool;
class EngineDiskRequest;

enum ClusterState : int32_t {
    CLUSTER_EMPTY = 0,
    CLUSTER_PLAYING = 1,
    CLUSTER_INQUEUE = 2,
    CLUSTER_READING = 3,
    CLUSTER_LOADED = 4,
    CLUSTER_RECORD = 5,
    CLUSTER_RECORDING = 6,
    CLUSTER_RECORDINQUEUE = 7,
    CLUSTER_WRITING = 8,
};

const char* clusterStateName(int32_t state);

enum : int32_t {
    kClusterConsumed = 0x1,  // give back when possible
    kClusterCancelled = 0x2, // give back as soon as the disk thread is done with it
};

enum : int32_t {
    kClusterBufferless = 0,
    kClusterBuffered = 3,
};

// The length of the silence cluster, which never ends.
constexpr int32_t kSilenceLength = 0x7fffffff;

struct Cluster {
    double sampleRate = 44100.0;
    int64_t filePos = 0;
    float gainLeft = 1.0f, gainRight = 1.0f;
    int32_t fade[6] = {};
    int32_t active = 1;
    uint8_t* readPtr = nullptr;
    // Written by the housekeeping side when it links a successor while the audio thread
    // may be at the end of this cluster; the store publishes the successor's fields.
    std::atomic<Cluster*> next{nullptr};
    int32_t framesLeft = 0;
    int32_t bytesLeft = 0;
    // Set by the audio thread (consumed), read and cleared by the disk and housekeeping sides.
    // Consumed is set through markConsumed only, which also hands the cluster to its pool.
    std::atomic<int32_t> flags{0};
    Cluster* poolNext = nullptr;
    ClusterPool* owner = nullptr;
    // The pool's list of clusters marked consumed since it last collected: the link, and
    // whether the cluster is on the list (so that it is put on it once).
    Cluster* consumedNext = nullptr;
    std::atomic<uint8_t> consumedListed{0};
    // The cluster's place in its pool (rising along the pool's lists).
    uint32_t poolOrder = 0;
    EngineDiskRequest* request = nullptr;
    uint8_t* buffer = nullptr;
    uint32_t* memorySource = nullptr;
    int32_t bytesPerSample = 2;
    int32_t channels = 1;
    int32_t startPos = 0;
    int32_t transferBytes = 0;
    int32_t bufferSize = 0;
    int32_t length = 0;
    // Where the stretch ends as scheduled: the disk thread reports it when the read is in,
    // while the audio thread may already move startPos.
    int32_t endPos = 0;
    int32_t channel = -1;
    int32_t endless = 0;
    // Moved by the disk thread's callbacks while the audio thread may look.
    std::atomic<int32_t> state{CLUSTER_EMPTY};
    int32_t kind = kClusterBufferless;
    int16_t format = 0;
    int16_t sampleType = 1;
    uint8_t ownsBuffer = 0;
    uint8_t swapBytes = 0;
    uint8_t permanent = 0;
    uint8_t takenFromFree = 0;
    uint8_t memoryBased = 0;
    uint8_t releaseSource = 0;

    // A cluster of `kind` with a buffer of `bufferSize` bytes (the external one, or its own,
    // zeroed); it stays without buffer when either the buffer or its request cannot be
    // made. Null when the record itself cannot be made.
    static Cluster* create(int32_t kind, int32_t bufferSize, uint8_t* externalBuffer);
    static void destroy(Cluster* cluster);

    bool hasBuffer() const { return buffer != nullptr; }
    int64_t frameBytes(int64_t frames) const { return frames * bytesPerSample * channels; }
    int64_t frames(int64_t bytes) const;
    // Sets bit 0 of the memory source when the cluster is to let go of it.
    void releaseMemorySource();
    // The cluster is played out (with `more` flags set at the same time): its pool gives it
    // back when it next collects. Lock-free and allocation-free, for the audio thread and
    // the render split's workers.
    void markConsumed(int32_t more = 0);
};

// The one bufferless cluster that every chain ends in: its `next` is itself and it never
// advances or ends.
Cluster& silenceCluster();

// Bytes of `frames` frames of `bits`-bit samples in `channels` channels (8-bit and any
// other width count one byte a sample).
int64_t framesToBytes(int64_t frames, int32_t bits, int32_t channels);
int64_t bytesToFrames(int64_t bytes, int32_t bits, int32_t channels);

// The play-request kind codes: 0 silence, 1-8 sample formats; kinds 3, 4, 6 and 8 carry
// two interleaved channels.
constexpr int32_t kPlayKindCount = 9;
int32_t channelsOfKind(int32_t kind);

} // namespace lumetra
