/*
 * Hands clusters from two linked lists to streaming and recording and takes them back, with
 * counters saying how many are free, reserved or still owed. take and takeForRecording give
 * clusters out, postRead and postWrite turn them into disk requests, and readCompleted and
 * writeCompleted settle the result. give sends a returned cluster to whichever reservation is
 * short, or else to the free count. noteConsumed only lists a cluster; collect later gives the
 * listed ones back. State and counters have to change together under queueLock, which must be
 * recursive because locked methods call others that lock again, as collect does with give.
 */
#include "engine/streaming/ClusterPool.h"

#include "engine/EngineMemory.h"
#include "engine/EngineStatus.h"
#include "engine/streaming/DiskFile.h"
#include "engine/streaming/EngineDiskRequest.h"

#include <algorithm>
#include <mutex>

namespace lumetra {

namespace {
// The argument comes from an integer division: 64 buffers for 32 channels give 2, which is raised
// to 3, and 640 for 32 give 20, which is cut to 16.
int32_t clampPerChannel(int32_t n)
{
    return std::clamp(n, ClusterPool::kMinPerChannel, ClusterPool::kMaxPerChannel);
}

// Merges two lists already sorted by poolOrder, relinking them through consumedNext without
// allocating.
Cluster* mergeByPlace(Cluster* a, Cluster* b)
{
    Cluster* first = nullptr;
    Cluster** tail = &first;
    while (a && b) {
        // A reference to a or b itself, so advancing lower below also advances the list it was
        // picked from.
        Cluster*& lower = a->poolOrder <= b->poolOrder ? a : b;
        *tail = lower;
        tail = &lower->consumedNext;
        lower = lower->consumedNext;
    }
    *tail = a ? a : b;
    return first;
}

// The marked clusters in the pool's own order (bufferless ones first), whatever order
// they were marked in: it decides which given-back cluster fills which reservation.
Cluster* sortedByPlace(Cluster* list)
{
    if (!list || !list->consumedNext)
        return list;
    // Merge sort: find the middle, cut there, sort both halves and merge them.
    Cluster* middle = list;
    // The fast pointer starts one node ahead so that two clusters split into one and one. Starting
    // both at the head would leave the second half empty and the recursion would never get
    // shorter.
    for (Cluster* fast = list->consumedNext; fast && fast->consumedNext; fast = fast->consumedNext->consumedNext)
        middle = middle->consumedNext;
    Cluster* second = middle->consumedNext;
    middle->consumedNext = nullptr;
    return mergeByPlace(sortedByPlace(list), sortedByPlace(second));
}
} // namespace

ClusterPool::~ClusterPool() { destroy(); }

// Appends at the tail with a rising poolOrder, so walking poolNext and sorting by poolOrder give
// the same order. Orders skipped by an undone growth do no harm, since only the comparison counts.
void ClusterPool::addTo(List& list, Cluster* cluster)
{
    cluster->poolNext = nullptr;
    cluster->owner = this;
    cluster->poolOrder = nextOrder_++;
    if (list.tail)
        list.tail->poolNext = cluster;
    else
        list.head = cluster;
    list.tail = cluster;
}

bool ClusterPool::create(int32_t channels, int32_t bufferCount, int32_t bufferSize)
{
    std::lock_guard<FLock> guard(queueLock());
    destroy();
    bufferSize_ = bufferSize;
    channels_ = channels;
    bool ok = true;
    for (int32_t i = 0; i < kBufferless; ++i) {
        Cluster* cluster = Cluster::create(kClusterBufferless, 0, nullptr);
        if (!cluster) {
            ok = false;
            break;
        }
        addTo(bufferless_, cluster);
        ++freeBufferless_;
    }
    perChannel_ = clampPerChannel(channels > 0 ? bufferCount / channels : kMinPerChannel);
    // With 10 channels and 20 buffers the division gives 2, clamped to 3 per channel, and the
    // count becomes max(20, 16, 30) = 30. A failure keeps the clusters made so far and is reported
    // through ok.
    ok = ok && createBuffered(std::max({bufferCount, kMinBuffered, 3 * channels}));
    reserveForRecording(kRecordReserve);
    return ok;
}

void ClusterPool::destroyList(List& list)
{
    // Both cursors are cleared, whichever list goes, so that neither can point at a destroyed
    // cluster.
    bufferedCursor_ = bufferlessCursor_ = nullptr;
    while (list.head) {
        Cluster* next = list.head->poolNext;
        Cluster::destroy(list.head);
        list.head = next;
    }
    list.tail = nullptr;
}

void ClusterPool::destroy()
{
    // Never before the disk thread is done with every cluster it fills.
    const bool empty = waitEmpty();
    std::lock_guard<FLock> guard(queueLock());
    // If the wait did not empty the queue, the requests still in it are dropped before the
    // clusters they refer to are destroyed.
    if (!empty)
        dropQueuedLocked();
    forgetConsumed();
    nextOrder_ = 0;
    destroyList(bufferless_);
    destroyList(buffered_);
    engineFree(bufferTable_);
    bufferTable_ = nullptr;
    freeBuffered_ = freeBufferless_ = recordReserved_ = recordPending_ = 0;
    playShortfall_ = playReserved_ = bufferedCount_ = justAdded_ = savedPlayReserve_ = 0;
}

// A new cluster pays off debts first: a pending recording reservation, then the play shortfall,
// and only then the free count. give follows the same priority for returned clusters.
void ClusterPool::placeNew(Cluster* cluster)
{
    if (recordPending_ > 0) {
        cluster->state = CLUSTER_RECORD;
        --recordPending_;
        ++recordReserved_;
    } else if (playShortfall_ > 0) {
        cluster->state = CLUSTER_EMPTY;
        --playShortfall_;
        ++playReserved_;
    } else {
        cluster->state = CLUSTER_EMPTY;
        ++freeBuffered_;
    }
}

bool ClusterPool::createBuffered(int32_t n)
{
    justAdded_ = 0;
    for (int32_t i = 0; i < n; ++i) {
        Cluster* cluster = Cluster::create(kClusterBuffered, bufferSize_, nullptr);
        if (!cluster || !cluster->hasBuffer()) {
            Cluster::destroy(cluster);
            // Clusters added before the failure stay in the list and in the counters; the caller
            // decides whether to keep them or undo the growth.
            return false;
        }
        addTo(buffered_, cluster);
        ++bufferedCount_;
        ++justAdded_;
        placeNew(cluster);
    }
    return true;
}

// Returns a cluster in state CLUSTER_PLAYING, or null when none is free to anyone.
Cluster* ClusterPool::take(bool buffered)
{
    std::lock_guard<FLock> guard(queueLock());
    std::atomic<int32_t>& free = buffered ? freeBuffered_ : freeBufferless_;
    // The counter decides, not the states: clusters held for play are also CLUSTER_EMPTY, and
    // nothing marks which ones they are. With 4 empty clusters and 4 reserved for play the count
    // is 0 and the take fails.
    if (free == 0)
        return nullptr;
    List& list = buffered ? buffered_ : bufferless_;
    Cluster*& cursor = buffered ? bufferedCursor_ : bufferlessCursor_;
    auto firstFree = [](Cluster* begin, const Cluster* end) -> Cluster* {
        for (Cluster* c = begin; c && c != end; c = c->poolNext)
            if (c->state == CLUSTER_EMPTY)
                return c;
        return nullptr;
    };
    // Search from the cursor to the end first, then from the head up to the cursor, so the list is
    // used as a ring.
    Cluster* c = firstFree(cursor && !lowestFirst_.load(std::memory_order_relaxed) ? cursor : list.head, nullptr);
    if (!c && cursor)
        c = firstFree(list.head, cursor);
    if (!c)
        return nullptr;
    // This becomes null after the last cluster, which makes the next take start at the head again.
    cursor = c->poolNext;
    c->state = CLUSTER_PLAYING;
    c->readPtr = c->buffer;
    c->next = nullptr;
    c->endPos = 0;
    c->flags = 0;
    c->channel = -1;
    if (!buffered)
        c->format = 0;
    --free;
    return c;
}

// Uses the recording reserve first and touches the free clusters only when that is used up.
// takenFromFree remembers the source, so that writeCompleted knows whether the cluster returns to
// the reserve or goes through give.
Cluster* ClusterPool::takeForRecording()
{
    std::lock_guard<FLock> guard(queueLock());
    for (Cluster* c = buffered_.head; c; c = c->poolNext) {
        if (c->state == CLUSTER_RECORD) {
            c->state = CLUSTER_RECORDING;
            c->takenFromFree = 0;
            c->readPtr = c->buffer;
            --recordReserved_;
            return c;
        }
    }
    // Clusters already played out are brought back before the free count is tested, so a take does
    // not fail while some are waiting on the list.
    collectConsumed();
    if (freeBuffered_ == 0)
        return nullptr;
    for (Cluster* c = buffered_.head; c; c = c->poolNext) {
        if (c->state == CLUSTER_EMPTY) {
            c->state = CLUSTER_RECORDING;
            c->takenFromFree = 1;
            c->readPtr = c->buffer;
            --freeBuffered_;
            return c;
        }
    }
    return nullptr;
}

// Takes back a cluster from any state and clears its flags and channel. The memory source is
// released before the early return, so that happens for permanent clusters too.
void ClusterPool::give(Cluster* cluster)
{
    std::lock_guard<FLock> guard(queueLock());
    if (cluster->memoryBased)
        cluster->releaseMemorySource();
    cluster->memoryBased = 0;
    // An empty cluster is already counted as free; going on would count it twice. Permanent
    // clusters and those of another owner never enter this pool's counters.
    if (cluster->permanent || cluster->state == CLUSTER_EMPTY || cluster->owner != this)
        return;
    const int32_t was = cluster->state;
    cluster->flags = 0;
    cluster->channel = -1;
    if (!cluster->hasBuffer()) {
        cluster->state = CLUSTER_EMPTY;
        ++freeBufferless_;
        return;
    }
    // A cluster given back out of the recording reserve leaves that count first, and then skips
    // both reservations below and becomes free.
    if (was == CLUSTER_RECORD)
        --recordReserved_;
    // Only states below CLUSTER_RECORD may fill a reservation. With one recording cluster pending
    // and a play shortfall of 2, the first three such returns become one recording and two play
    // clusters, and the fourth is free to anyone.
    if (recordPending_ > 0 && was < CLUSTER_RECORD) {
        cluster->state = CLUSTER_RECORD;
        --recordPending_;
        ++recordReserved_;
    } else if (playShortfall_ > 0 && was < CLUSTER_RECORD) {
        cluster->state = CLUSTER_EMPTY;
        --playShortfall_;
        ++playReserved_;
    } else {
        cluster->state = CLUSTER_EMPTY;
        ++freeBuffered_;
    }
}

void ClusterPool::noteConsumed(Cluster* cluster)
{
    // Listed already: the collection that takes it off reads the flag after that.
    if (cluster->consumedListed.exchange(1, std::memory_order_seq_cst))
        return;
    Cluster* head = consumed_.load(std::memory_order_relaxed);
    // On failure the exchange reloads head, so consumedNext must be set again on each round. The
    // release order publishes that link to the collector, which takes the whole list in one
    // exchange and never pops single nodes, so a head that reappears does no harm.
    do
        cluster->consumedNext = head;
    while (!consumed_.compare_exchange_weak(head, cluster, std::memory_order_release, std::memory_order_relaxed));
}

// Needs the queue lock, since it reads states and gives clusters back.
void ClusterPool::collectConsumed()
{
    Cluster* c = sortedByPlace(consumed_.exchange(nullptr, std::memory_order_acquire));
    while (c) {
        // Saved before the flag is cleared: from then on another thread may list the cluster again
        // and overwrite consumedNext.
        Cluster* const next = c->consumedNext;
        c->consumedNext = nullptr;
        // Off the list before its flag is read: one marked from here on is listed again
        // and goes the next time.
        c->consumedListed.store(0, std::memory_order_seq_cst);
        const int32_t state = c->state;
        // The load must not move ahead of the store above. Otherwise a cluster marked in between
        // could be missed here while its marker still saw it as listed, and nobody would collect
        // it.
        if ((c->flags.load(std::memory_order_seq_cst) & kClusterConsumed) && state != CLUSTER_EMPTY) {
            if (state == CLUSTER_INQUEUE || state == CLUSTER_READING)
                c->flags |= kClusterCancelled; // the disk thread gives it back
            else if (state < CLUSTER_RECORD)
                give(c);
        }
        c = next;
    }
}

// The list lets go of its clusters, which are about to be destroyed or made free.
void ClusterPool::forgetConsumed()
{
    for (Cluster* c = consumed_.exchange(nullptr, std::memory_order_acquire); c;) {
        Cluster* const next = c->consumedNext;
        c->consumedNext = nullptr;
        c->consumedListed.store(0, std::memory_order_seq_cst);
        c = next;
    }
}

void ClusterPool::collect()
{
    // Without a marked cluster or a starved channel there is nothing to do: no lock, no walk.
    const bool starved = client_ && client_->transportRunning() && client_->anyChannelStarved();
    // This check runs without the lock, so a cluster listed just after it waits for the next call.
    if (!starved && !consumed_.load(std::memory_order_acquire))
        return;
    std::lock_guard<FLock> guard(queueLock());
    collectConsumed();
    // The transport may have stopped while the lock was being waited for, so it is asked again.
    if (!starved || !client_->transportRunning())
        return;
    // A loaded cluster of a channel that already plays the silence placeholder came too
    // late: the channel restarts and the cluster goes back.
    for (Cluster* c = buffered_.head; c; c = c->poolNext) {
        if (c->state == CLUSTER_LOADED && !c->memoryBased && c->flags == 0 && c->channel >= 0 &&
            client_->channelStarved(c->channel)) {
            // Must come before give, which resets the channel number to -1.
            client_->channelNeedsRefill(c->channel);
            engineRaiseDiskShortage();
            give(c);
        }
    }
}

// A positive count reserves and a negative one returns. With 3 free, asking for 5 reserves 3 and
// records a shortfall of 2, which later returns fill. Giving back 4 then cancels the shortfall of
// 2 first and releases 2 clusters, leaving 1 reserved.
void ClusterPool::reserveForPlay(int32_t n)
{
    std::lock_guard<FLock> guard(queueLock());
    if (n > 0) {
        const int32_t got = std::min(n, freeBuffered_.load(std::memory_order_relaxed));
        freeBuffered_ -= got;
        playReserved_ += got;
        playShortfall_ += n - got;
    } else if (n < 0) {
        int32_t back = -n;
        const int32_t cancelled = std::min(back, playShortfall_.load(std::memory_order_relaxed));
        playShortfall_ -= cancelled;
        back -= cancelled;
        const int32_t released = std::min(back, playReserved_.load(std::memory_order_relaxed));
        playReserved_ -= released;
        freeBuffered_ += released;
    }
}

// Returns the clusters held for recording plus those still owed. Owed ones are filled by later
// calls of give and placeNew.
int32_t ClusterPool::reserveForRecording(int32_t n)
{
    std::lock_guard<FLock> guard(queueLock());
    if (n > 0) {
        int32_t found = 0;
        // The free count is tested as well as the state, because an empty cluster may be covered
        // by the play reservation.
        for (Cluster* c = buffered_.head; c && found < n && freeBuffered_ > 0; c = c->poolNext) {
            if (c->state == CLUSTER_EMPTY) {
                c->state = CLUSTER_RECORD;
                --freeBuffered_;
                ++recordReserved_;
                ++found;
            }
        }
        recordPending_ += n - found;
        // The new debt is already recorded, so clusters collected here can go straight to the
        // recorder.
        collectConsumed();
        return recordReserved_ + recordPending_;
    }
    if (n == 0) {
        recordPending_ = 0;
        if (recordReserved_ < 3)
            return recordReserved_ + recordPending_;
    }
    // Zero gives back everything above the base reserve; a negative count at most |n|.
    const int32_t limit = n == 0 ? bufferedCount_ : -n;
    int32_t handled = 0;
    // The test for 3 leaves the base reserve of 2 standing. With 5 held, 1 pending and n = -3, the
    // first step cancels the pending one and the next two free a cluster each, so 3 remain.
    for (Cluster* c = buffered_.head; c && recordReserved_ >= 3 && handled < limit; c = c->poolNext) {
        if (c->state != CLUSTER_RECORD)
            continue;
        ++handled;
        if (recordPending_ > 0) {
            --recordPending_;
            continue;
        }
        c->state = CLUSTER_EMPTY;
        --recordReserved_;
        ++freeBuffered_;
    }
    return recordReserved_ + recordPending_;
}

// Destroys n clusters from the head and makes the rest free, whatever state they were in, so no
// cluster may be in use by a channel, the recorder or the disk thread. Unless forced, at least
// kMinBuffered remain. All reservations are cleared and only the base recording reserve is set up
// again.
void ClusterPool::drop(int32_t n, bool forced)
{
    // Every cluster left is made free below, marked or not.
    forgetConsumed();
    // The cursor may point at one of the clusters destroyed below.
    bufferedCursor_ = nullptr;
    if (!forced)
        n = std::min(n, bufferedCount_ - kMinBuffered);
    for (int32_t i = 0; i < n && buffered_.head; ++i) {
        Cluster* c = buffered_.head;
        buffered_.head = c->poolNext;
        Cluster::destroy(c);
        --bufferedCount_;
    }
    if (!buffered_.head)
        buffered_.tail = nullptr;
    freeBuffered_ = 0;
    for (Cluster* c = buffered_.head; c; c = c->poolNext) {
        c->state = CLUSTER_EMPTY;
        c->flags = 0;
        c->channel = -1;
        ++freeBuffered_;
    }
    recordReserved_ = recordPending_ = playShortfall_ = playReserved_ = 0;
    reserveForRecording(kRecordReserve);
}

int32_t ClusterPool::resize(int32_t bufferCount, int32_t bufferSize)
{
    std::lock_guard<FLock> guard(queueLock());
    // With 8 channels, a request for 10 becomes max(10, 24, 16) = 24.
    const int32_t target = std::max({bufferCount, 3 * channels_, kMinBuffered});
    if (bufferSize == bufferSize_ && target == bufferedCount_)
        return 1;
    perChannel_ = clampPerChannel(channels_ > 0 ? target / channels_ : kMinPerChannel);
    if (bufferSize != bufferSize_) {
        const int32_t oldCount = bufferedCount_;
        const int32_t oldSize = bufferSize_;
        // With the list empty, the base reserve cannot be filled and stays pending, so the first
        // two clusters created next go to recording.
        drop(bufferedCount_, true);
        engineFree(bufferTable_);
        bufferTable_ = nullptr;
        bufferSize_ = bufferSize;
        if (!createBuffered(target)) {
            // Clears the partly built set before the old size and count are built again.
            drop(bufferedCount_, true);
            bufferSize_ = oldSize;
            createBuffered(oldCount);
            reserveForRecording(0);
            return 0;
        }
        reserveForRecording(0);
        return 1;
    }
    if (target < bufferedCount_) {
        drop(bufferedCount_ - target, false);
        return 1;
    }
    return createBuffered(target - bufferedCount_) ? 1 : 0;
}

// Aims at perChannel_ clusters for each channel: 8 per channel and 8 + 2 channels want 80. If
// memory runs out at 40, the growth still counts as a success, because 40 covers 3 for each of the
// 10.
int32_t ClusterPool::growForChannels(int32_t added)
{
    std::lock_guard<FLock> guard(queueLock());
    const int32_t wanted = perChannel_ * (channels_ + added);
    if (wanted > bufferedCount_) {
        // What the growth changes, so that a failed one can be undone exactly.
        Cluster* const oldTail = buffered_.tail;
        const int32_t saved[] = {freeBuffered_, recordReserved_, recordPending_, playShortfall_, playReserved_,
                                 bufferedCount_};
        // Without three clusters for every channel a failed growth is undone.
        if (!createBuffered(wanted - bufferedCount_) && bufferedCount_ < 3 * (channels_ + added)) {
            bufferedCursor_ = nullptr;
            // New clusters are appended, so everything after the old tail belongs to this growth
            // and can be cut off. The lock has been held throughout, so none of them has been
            // taken.
            Cluster* c = oldTail ? oldTail->poolNext : buffered_.head;
            while (c) {
                Cluster* next = c->poolNext;
                Cluster::destroy(c);
                c = next;
            }
            if (oldTail)
                oldTail->poolNext = nullptr;
            else
                buffered_.head = nullptr;
            buffered_.tail = oldTail;
            freeBuffered_ = saved[0];
            recordReserved_ = saved[1];
            recordPending_ = saved[2];
            playShortfall_ = saved[3];
            playReserved_ = saved[4];
            bufferedCount_ = saved[5];
            justAdded_ = 0;
            return 0;
        }
    }
    channels_ += added;
    return 1;
}

void ClusterPool::shrinkForChannels(int32_t removed)
{
    std::lock_guard<FLock> guard(queueLock());
    // With 8 per channel and 2 of 10 channels removed, 64 are kept. Of 80 clusters 16 go; of 70
    // only 6 do.
    const int32_t keep = std::max(perChannel_ * (channels_ - removed), kMinBuffered);
    const int32_t n = std::min(removed * perChannel_, bufferedCount_ - keep);
    if (n > 0)
        drop(n, false);
    channels_ = std::max(0, channels_ - removed);
}

void ClusterPool::cancelChannel(int32_t channel)
{
    std::lock_guard<FLock> guard(queueLock());
    for (List* list : {&bufferless_, &buffered_}) {
        for (Cluster* c = list->head; c; c = c->poolNext) {
            if (c->channel != channel)
                continue;
            const int32_t s = c->state;
            // The disk side still holds these, so they are only flagged; readCompleted sees the
            // flag and gives them back.
            if (s == CLUSTER_INQUEUE || s == CLUSTER_READING)
                c->flags |= kClusterCancelled;
            else if (s >= CLUSTER_PLAYING && s <= CLUSTER_LOADED)
                give(c);
        }
    }
}

void ClusterPool::afterStop()
{
    waitEmpty();
    std::lock_guard<FLock> guard(queueLock());
    // While the recorder holds or awaits a reserve, nothing is touched. Otherwise clusters still
    // in a recording state are in no counter, and each is added to the free count once.
    if (recordReserved_ != 0 || recordPending_ != 0)
        return;
    for (Cluster* c = buffered_.head; c; c = c->poolNext) {
        if (c->state >= CLUSTER_RECORD) {
            c->state = CLUSTER_EMPTY;
            c->flags = 0;
            c->channel = -1;
            ++freeBuffered_;
        }
    }
}

// Lends the play reserve to everyone until restorePlayReserve asks for the same number again. Any
// shortfall is cancelled before clusters are released, so the sum of reserved and missing comes
// out the same after the pair.
void ClusterPool::parkPlayReserve()
{
    std::lock_guard<FLock> guard(queueLock());
    savedPlayReserve_ = playReserved_;
    reserveForPlay(-playReserved_);
}

void ClusterPool::restorePlayReserve()
{
    std::lock_guard<FLock> guard(queueLock());
    reserveForPlay(savedPlayReserve_);
    savedPlayReserve_ = 0;
}

int32_t ClusterPool::count(Which which) const
{
    switch (which) {
    case kFreeBufferless:
        return freeBufferless_;
    case kRecordReserved:
        return recordReserved_;
    case kFreeBuffered:
        return freeBuffered_;
    }
    return 0;
}

// Reports 0 once the bufferless clusters run out, even if buffered ones are still free.
int32_t ClusterPool::freeBufferedIfAny() const { return freeBufferless_ > 0 ? freeBuffered() : 0; }

void ClusterPool::postRead(Cluster* cluster, DiskFile* file, bool urgent)
{
    EngineDiskRequest* request = cluster->request;
    // A channel that another thread stopped while a locate scheduled it has closed its file:
    // nothing is read, and the cluster plays as one that did not arrive.
    if (!request || !file)
        return;
    const uint64_t position = uint64_t(cluster->filePos);
    // The position goes in as two 32-bit halves: 5000000000 becomes high 1 and low 705032704.
    request->setRead(uint32_t(position >> 32), uint32_t(position), cluster->transferBytes, cluster->buffer);
    request->channel = cluster->channel;
    request->file = file;
    // The request gets the address of the file reference and not a copy, so the slot must outlive
    // the request.
    request->refSource = &file->fileRef;
    post(request, urgent);
}

void ClusterPool::postWrite(Cluster* cluster, DiskFile* file)
{
    EngineDiskRequest* request = cluster->request;
    if (!request)
        return;
    request->setWrite(cluster->filePos, cluster->transferBytes, cluster->buffer);
    request->channel = cluster->channel;
    request->file = file;
    request->refSource = &file->fileRef;
    post(request, false);
}

void ClusterPool::readCompleted(Cluster* cluster)
{
    std::lock_guard<FLock> guard(queueLock());
    // Any flag, such as consumed or cancelled, means the audio is no longer wanted, so the cluster
    // goes back without telling the channel.
    if (cluster->flags == 0) {
        cluster->state = CLUSTER_LOADED;
        if (client_)
            client_->channelLoaded(cluster->channel, cluster->endPos);
    } else {
        give(cluster);
    }
}

void ClusterPool::writeCompleted(Cluster* cluster)
{
    std::lock_guard<FLock> guard(queueLock());
    // A cluster borrowed from the free ones goes back through give; one from the reserve returns
    // there, keeping the reserve at its size while recording runs.
    if (cluster->takenFromFree) {
        give(cluster);
    } else {
        cluster->state = CLUSTER_RECORD;
        ++recordReserved_;
    }
}

void ClusterPool::channelFileFailed(int32_t channel)
{
    if (client_)
        client_->channelFileFailed(channel);
}

int32_t ClusterPool::countInState(int32_t state) const
{
    int32_t n = 0;
    for (const List* list : {&bufferless_, &buffered_})
        for (const Cluster* c = list->head; c; c = c->poolNext)
            n += c->state == state;
    return n;
}

} // namespace lumetra
