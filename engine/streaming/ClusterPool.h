#pragma once
// The engine's one cache of clusters, which doubles as its disk request queue: 2008
// bufferless clusters for silence and memory streams, and the buffered ones, all of one
// buffer size, that channels stream files through and the recorder writes from.
//
// Free buffered clusters are counted three ways: free to anyone, held back for stopped
// channels (play reservation) and held for recording (state CLUSTER_RECORD). Operations
// run on the main and housekeeping threads under the queue's lock (never on the audio
// thread, which only marks clusters consumed and moves their read pointers); the disk
// thread changes states through the request callbacks.
//
// A cluster marked consumed puts itself on a lock-free list, which the next collection
// takes whole: collecting costs what was played out since, not the size of the pool.

#include "engine/streaming/Cluster.h"
#include "engine/streaming/DiskQueue.h"

#include <atomic>
#include <cstdint>

namespace lumetra {

struct DiskFile;

// What the pool asks of the channels.
class ClusterPoolClient {
public:
    // A read completed: the channel's loaded audio now reaches `end`.
    virtual void channelLoaded(int32_t channel, int32_t end) = 0;
    // The channel's file could not be opened: the channel stops.
    virtual void channelFileFailed(int32_t channel) = 0;
    virtual bool transportRunning() const = 0;
    // The channel is installed but its current cluster is an endless one (it starved).
    virtual bool channelStarved(int32_t channel) const = 0;
    // Whether any channel is starved: a collection looks for late clusters only then.
    virtual bool anyChannelStarved() const = 0;
    // The channel must restart from the play position.
    virtual void channelNeedsRefill(int32_t channel) = 0;

protected:
    ~ClusterPoolClient() = default;
};

class ClusterPool : public DiskQueue {
public:
    static constexpr int32_t kBufferless = 2008;
    static constexpr int32_t kMinBuffered = 16;
    static constexpr int32_t kMinPerChannel = 3;
    static constexpr int32_t kMaxPerChannel = 16;
    static constexpr int32_t kRecordReserve = 2;

    enum Which { kFreeBufferless = 0, kRecordReserved = 1, kFreeBuffered = 2 };

    ClusterPool() = default;
    ~ClusterPool() override;

    // False when memory ran out (the engine's out-of-memory flag tells too).
    bool create(int32_t channels, int32_t bufferCount, int32_t bufferSize);
    void destroy();
    void setClient(ClusterPoolClient* client) { client_ = client; }

    Cluster* take(bool buffered);
    // With it on, a take hands out the free cluster nearest the start of the pool's list
    // instead of the next one after the last taken: a render that reads only a little ahead
    // then uses a few buffers over and over, whose pages stay in the processor's caches.
    void setLowestFirst(bool on) { lowestFirst_.store(on, std::memory_order_relaxed); }
    // Puts a cluster just marked consumed on the list the next collection takes; once
    // until then. Lock-free: any thread, the audio thread included (Cluster::markConsumed).
    void noteConsumed(Cluster* cluster);
    Cluster* takeForRecording();
    void give(Cluster* cluster);
    void collect();
    void reserveForPlay(int32_t n);
    int32_t reserveForRecording(int32_t n);
    // Only while the transport is stopped. 1 ok, 0 failed (the old size and count stay).
    int32_t resize(int32_t bufferCount, int32_t bufferSize);
    int32_t growForChannels(int32_t added);
    void shrinkForChannels(int32_t removed);
    // Gives back the channel's clusters; its queued requests are the queue's own
    // cancelChannel (DiskQueue::cancelChannel), which this one hides.
    void cancelChannel(int32_t channel);
    void afterStop();
    void parkPlayReserve();
    void restorePlayReserve();
    int32_t count(Which which) const;
    int32_t freeBufferedIfAny() const;
    void postRead(Cluster* cluster, DiskFile* file, bool urgent);
    void postWrite(Cluster* cluster, DiskFile* file);

    // The disk thread's completion of a cluster's transfer.
    void readCompleted(Cluster* cluster);
    void writeCompleted(Cluster* cluster);

    int32_t freeBuffered() const { return freeBuffered_.load(std::memory_order_relaxed); }
    int32_t freeBufferless() const { return freeBufferless_.load(std::memory_order_relaxed); }
    int32_t recordReserved() const { return recordReserved_.load(std::memory_order_relaxed); }
    int32_t recordPending() const { return recordPending_.load(std::memory_order_relaxed); }
    int32_t playShortfall() const { return playShortfall_.load(std::memory_order_relaxed); }
    int32_t playReserved() const { return playReserved_.load(std::memory_order_relaxed); }
    int32_t bufferedCount() const { return bufferedCount_; }
    int32_t bufferSize() const { return bufferSize_; }
    int32_t perChannel() const { return perChannel_; }
    int32_t justAdded() const { return justAdded_; }
    int32_t channels() const { return channels_; }
    Cluster* firstBuffered() const { return buffered_.head; }
    Cluster* firstBufferless() const { return bufferless_.head; }
    int32_t countInState(int32_t state) const;

protected:
    void giveBackCluster(Cluster* cluster) override { give(cluster); }
    void channelFileFailed(int32_t channel) override;
    bool keepsFailedFile(int32_t channel) const override { return client_ && channel >= 0; }

private:
    struct List {
        Cluster* head = nullptr;
        Cluster* tail = nullptr;
    };

    void addTo(List& list, Cluster* cluster);
    bool createBuffered(int32_t n);
    void placeNew(Cluster* cluster);
    void drop(int32_t n, bool forced);
    void destroyList(List& list);
    void collectConsumed();
    void forgetConsumed();

    ClusterPoolClient* client_ = nullptr;
    void* bufferTable_ = nullptr;
    List bufferless_;
    List buffered_;
    // Where the last take of each list stopped: clusters come back roughly in the order
    // they went out, so the next free one is usually just after it.
    Cluster* bufferlessCursor_ = nullptr;
    Cluster* bufferedCursor_ = nullptr;
    std::atomic<bool> lowestFirst_{false};
    // The clusters marked consumed since the last collection, the latest first.
    std::atomic<Cluster*> consumed_{nullptr};
    uint32_t nextOrder_ = 0;
    // Changed under the queue lock by the disk thread's completions and the housekeeping
    // side; read without it as a snapshot: a count alone, nothing is published with it.
    std::atomic<int32_t> freeBuffered_{0};
    std::atomic<int32_t> freeBufferless_{0};
    std::atomic<int32_t> recordReserved_{0};
    std::atomic<int32_t> recordPending_{0};
    std::atomic<int32_t> playShortfall_{0};
    std::atomic<int32_t> playReserved_{0};
    int32_t bufferedCount_ = 0;
    int32_t bufferSize_ = 0;
    int32_t perChannel_ = kMinPerChannel;
    int32_t justAdded_ = 0;
    int32_t savedPlayReserve_ = 0;
    int32_t channels_ = 0;
};

} // namespace lumetra
