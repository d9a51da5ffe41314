#pragma once
// The one queue of disk requests that the disk thread works off in order. Urgent reads
// jump ahead, a channel's reads follow its pending open, and a pending close of a channel
// goes before its urgent new open. Other threads post, cancel and wait; only the disk
// thread (in tests: the caller of service) executes. The list is guarded by the queue's
// lock, which is never held while a file is read or written.

#include "engine/streaming/DiskIo.h"
#include "engine/streaming/DiskRequest.h"
#include "foundation/threads/FLock.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace lumetra {

class DiskIo;

enum : uint32_t {
    kDiskStatusRead = 0x10000,
    kDiskStatusWrite = 0x20000,
    kDiskStatusOpen = 0x40000,
    kDiskStatusClose = 0x80000,
    kDiskStatusOther = 0x100000,
};

class DiskQueue {
public:
    // A write may not reach beyond this byte position.
    static constexpr int64_t kFileLimit = 0x7fffffff;

    DiskQueue();
    virtual ~DiskQueue();
    DiskQueue(const DiskQueue&) = delete;
    DiskQueue& operator=(const DiskQueue&) = delete;

    void post(DiskRequest* request, bool urgent);
    // The disk thread's pass: executes requests until the queue is empty. One thread serves
    // at a time: a call while another serves returns at once.
    void service();
    // Takes `channel`'s requests out of the queue (see the implementation for which stay).
    void cancelChannel(int32_t channel);
    // 1 removed (or not queued), 2 busy: the executing request cannot be removed (a read's
    // cluster is marked cancelled instead).
    int32_t remove(DiskRequest* request);
    // Waits until the queue is empty and its last request completed, until a close of the
    // file completed, until every write of the channel (any, for 0) completed. The disk thread
    // ends every request (a failed one with its error), so they wait for that however long it
    // takes: going on earlier would free or read what it still fills. Without a disk thread
    // (no wake handler) the waiter serves the queue itself. False only when what is waited for
    // lies aside in a suspended queue, which nobody serves until it resumes.
    bool waitEmpty();
    bool waitClose(const DiskFile* file);
    bool waitWrites(int32_t channel);

    // While suspended, posted requests wait on the side list.
    void suspend();
    void resume();

    bool idle() const;
    uint32_t status() const { return status_.load(std::memory_order_relaxed); }
    uint32_t takeStatus() { return status_.exchange(0, std::memory_order_relaxed); }
    int32_t lastError() const { return lastError_; }
    // Opens and reads of playback channels' files that failed, counted since the queue was
    // made: a render that must hear every file compares the count before and after.
    uint32_t failedReads() const { return failedReads_.load(std::memory_order_acquire); }
    // The path of the file of the last such failure (empty when none) and its error (an errno
    // value, or -1 when the system gave none).
    std::string lastFailedRead(int32_t* error = nullptr) const;
    // The record channels (bit n for channel n below 64) with a write that failed since the
    // channel's bit was last cleared: their takes' files lack audio.
    uint64_t failedRecordWrites() const { return failedWrites_.load(std::memory_order_acquire); }
    void clearFailedRecordWrite(int32_t channel);
    int64_t fileLimit() const { return fileLimit_; }
    void setFileLimit(int64_t limit) { fileLimit_ = limit; }
    DiskRequest* head() const { return head_; }
    // The requests in queue order (tests and diagnostics), up to `max`; answers the count.
    int32_t snapshot(DiskRequest** out, int32_t max);

    // The file access this queue uses (the process-wide POSIX one unless replaced).
    void setDiskIo(DiskIo* io) { io_ = io; }
    DiskIo& diskIo() const { return *io_; }
    // Called (outside the lock) when a request is posted to an empty queue. Set while a disk
    // thread serves the queue, and only then.
    void setWakeHandler(void (*wake)(void*), void* context);
    // While on, a post does not wake the disk thread: the thread is woken by a wait (one of
    // the waits above) or when this is turned off, and then serves what was posted in one
    // go. For a render on one processor, where the disk thread runs at a real-time priority
    // and took the processor at every post, a switch there and back for every read.
    void deferWakes(bool on);

protected:
    // The queue's lock, which the cluster side shares for its own bookkeeping.
    FLock& queueLock() const { return lock_; }

    // What completing and dropping requests asks of the cluster side.
    virtual void giveBackCluster(Cluster* cluster);
    virtual void channelFileFailed(int32_t channel);
    // Whether a channel's failed open leaves its slot failed for the channel to give back
    // (it still names the slot); otherwise the slot is free at once.
    virtual bool keepsFailedFile(int32_t) const { return false; }
    virtual void recorderShortage(int32_t channel);

    // Takes every queued request out unexecuted, handing back their clusters (for a teardown
    // once waitEmpty answered that nobody will serve them). Under the queue's lock.
    void dropQueuedLocked();

private:
    template <class Pending>
    bool waitUntilDone(Pending pending);
    void serveQueue();
    void execute(DiskRequest* request);
    void complete(DiskRequest* request);
    void appendSideList();
    void append(DiskRequest* request);
    void insertAfter(DiskRequest* at, DiskRequest* request);
    void unlink(DiskRequest* previous, DiskRequest* request);

    std::atomic<int32_t> inside_{0};
    std::atomic<bool> serving_{false};
    // The request taken from the head for execution until it has completed.
    DiskRequest* current_ = nullptr;
    std::atomic<uint32_t> status_{0};
    std::atomic<uint64_t> failedWrites_{0};
    std::atomic<uint32_t> failedReads_{0};
    int32_t failedReadError_ = 0;         // under the lock
    char failedReadPath_[DiskIo::kMaxPath] = "";
    int64_t fileLimit_ = kFileLimit;
    DiskRequest* head_ = nullptr;
    // The last request, so that appending does not walk the queue.
    DiskRequest* tail_ = nullptr;
    DiskRequest* sideList_ = nullptr;
    int32_t lastError_ = 0;
    int32_t suspended_ = 0;
    mutable FLock lock_{"DiskQueue"};
    DiskIo* io_;
    void (*wake_)(void*) = nullptr;
    void* wakeContext_ = nullptr;
    std::atomic<bool> wakesDeferred_{false};

    friend class DiskQueueScope;
};

} // namespace lumetra
