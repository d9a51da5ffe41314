/*
 * Keeps disk requests in a linked list and executes them one at a time, from the head, with the
 * lock released during file access. post places a request and wakes the disk thread, whose service
 * pass takes it through execute and complete. The executing request stays at the head until its
 * transfer ends and in current_ until its completion has run, and the waits rely on that. Posts
 * made while suspended collect on a side list, which joins the tail after the last resume.
 */
#include "engine/streaming/DiskQueue.h"

#include "engine/EngineStatus.h"
#include "engine/runtime/EngineRuntime.h"
#include "engine/streaming/Cluster.h"
#include "engine/streaming/DiskFile.h"
#include "engine/streaming/DiskIo.h"

#include <cstdio>
#include <cstring>

namespace lumetra {

// Holds the queue's lock and counts the holder as inside a queue operation.
class DiskQueueScope {
public:
    // The cast lets const members such as idle take the lock. The count changes only with the lock
    // held, here and in serveQueue.
    explicit DiskQueueScope(const DiskQueue& queue) : queue_(const_cast<DiskQueue&>(queue))
    {
        queue_.lock_.lock();
        queue_.inside_.fetch_add(1, std::memory_order_relaxed);
    }
    ~DiskQueueScope()
    {
        queue_.inside_.fetch_sub(1, std::memory_order_relaxed);
        queue_.lock_.unlock();
    }
    DiskQueueScope(const DiskQueueScope&) = delete;
    DiskQueueScope& operator=(const DiskQueueScope&) = delete;

private:
    DiskQueue& queue_;
};

namespace {
// Bits of failed requests add up in status_ until takeStatus clears them.
uint32_t statusBitOf(int32_t kind)
{
    switch (kind) {
    case kDiskRead:
        return kDiskStatusRead;
    case kDiskWrite:
        return kDiskStatusWrite;
    case kDiskOpen:
        return kDiskStatusOpen;
    case kDiskClose:
        return kDiskStatusClose;
    default:
        return kDiskStatusOther;
    }
}

} // namespace

DiskQueue::DiskQueue() : io_(&engineDiskIo()) {}

DiskQueue::~DiskQueue()
{
    // A derived class's overrides are already gone here, so requests that finish during this wait
    // reach this class's own hooks.
    if (inside_.load(std::memory_order_relaxed) == 0)
        waitEmpty();
}

void DiskQueue::setWakeHandler(void (*wake)(void*), void* context)
{
    DiskQueueScope scope(*this);
    wake_ = wake;
    wakeContext_ = context;
}

void DiskQueue::append(DiskRequest* request)
{
    if (!head_)
        head_ = request;
    else
        tail_->next = request;
    // The appended part may be a list (the side list): the tail is its last request. A
    // request that links to itself ends the walk; its link is cut.
    DiskRequest* at = request;
    while (at->next) {
        if (at->next == at) {
            at->next = nullptr;
            break;
        }
        at = at->next;
    }
    tail_ = at;
}

void DiskQueue::insertAfter(DiskRequest* at, DiskRequest* request)
{
    // A request that links to itself counts as the last one, here and in every walk of the lists.
    request->next = at->next == at ? nullptr : at->next;
    at->next = request;
    if (at == tail_ || !request->next)
        tail_ = request;
}

// `previous` must be the direct predecessor, or null for the head. Taking out the only request
// leaves both head_ and tail_ null.
void DiskQueue::unlink(DiskRequest* previous, DiskRequest* request)
{
    if (previous)
        previous->next = request->next;
    else
        head_ = request->next;
    if (tail_ == request)
        tail_ = previous;
    request->next = nullptr;
}

void DiskQueue::post(DiskRequest* request, bool urgent)
{
    bool woke = false;
    {
        DiskQueueScope scope(*this);
        request->next = nullptr;
        request->queue = this;
        // The cluster shows as queued even when the request only reaches the side list.
        if (request->cluster) {
            if (request->kind == kDiskRead)
                request->cluster->state = CLUSTER_INQUEUE;
            else if (request->kind == kDiskWrite)
                request->cluster->state = CLUSTER_RECORDINQUEUE;
        }
        // The side list keeps posting order and ignores `urgent`. Nobody is woken for it now;
        // resume does that.
        if (suspended_) {
            if (!sideList_) {
                sideList_ = request;
            } else {
                DiskRequest* at = sideList_;
                while (at->next && at->next != at)
                    at = at->next;
                at->next = request;
            }
            return;
        }
        // Only an empty queue needs a wake. Otherwise the pass that works on the head reaches the
        // new request by itself.
        if (!head_) {
            head_ = tail_ = request;
            woke = true;
        } else if (!urgent || request->kind == kDiskClose) {
            append(request);
        } else if (request->kind == kDiskOpen) {
            // A close of the channel's file must come first: it moves up to second place
            // and the open follows it directly.
            DiskRequest* previous = nullptr;
            // With R1, W1, C3, R2 queued, an urgent open O3 for channel 3 unlinks C3 and gives R1,
            // C3, O3, W1, R2. A close already in second place stays there.
            DiskRequest* close = head_;
            while (close && !(close->kind == kDiskClose && close->channel == request->channel)) {
                previous = close;
                close = close->next == close ? nullptr : close->next;
            }
            // Nothing goes before the head, which may be executing: serveQueue later takes
            // head_->next as the rest of the queue.
            if (!close) {
                insertAfter(head_, request);
            } else if (close == head_) {
                insertAfter(head_, request);
            } else {
                if (previous != head_) {
                    unlink(previous, close);
                    insertAfter(head_, close);
                }
                insertAfter(close, request);
            }
        } else {
            // An urgent transfer follows its channel's pending open, else takes second place.
            DiskRequest* open = head_;
            while (open && !(open->kind == kDiskOpen && open->channel == request->channel))
                open = open->next == open ? nullptr : open->next;
            // Of two urgent reads placed behind the same request, the one posted later runs first:
            // A, then X, then Y gives A, Y, X.
            insertAfter(open ? open : head_, request);
        }
    }
    if (woke && wake_ && !wakesDeferred_.load(std::memory_order_relaxed))
        wake_(wakeContext_);
}

void DiskQueue::deferWakes(bool on)
{
    // Stored before the queue is looked at: a post that comes after the look sees the switch off
    // and wakes the thread itself, and an earlier one is found below.
    wakesDeferred_.store(on, std::memory_order_relaxed);
    if (on)
        return;
    bool pending = false;
    {
        DiskQueueScope scope(*this);
        pending = head_ != nullptr;
    }
    if (pending && wake_)
        wake_(wakeContext_);
}

void DiskQueue::appendSideList()
{
    // The caller holds the lock. The list moves as one chain, so its order is kept, and append
    // finds the new tail.
    if (suspended_ || !sideList_)
        return;
    DiskRequest* list = sideList_;
    sideList_ = nullptr;
    append(list);
}

void DiskQueue::service()
{
    for (;;) {
        // The flag admits one server at a time; a second caller leaves its work to the first.
        if (serving_.exchange(true, std::memory_order_acq_rel))
            return;
        serveQueue();
        serving_.store(false, std::memory_order_seq_cst);
        // A request posted to the emptied queue before the flag fell found it taken; its
        // wake then returned at once, so it is served here.
        DiskQueueScope scope(*this);
        // A suspended side list does not count as work, or this loop would spin until resume.
        if (!head_ && (suspended_ || !sideList_))
            return;
    }
}

void DiskQueue::serveQueue()
{
    // Locked by hand, since the lock is dropped and retaken around each request; inside_ follows
    // each step as DiskQueueScope would do it.
    lock_.lock();
    inside_.fetch_add(1, std::memory_order_relaxed);
    appendSideList();
    while (head_) {
        DiskRequest* request = head_;
        // Marked before the lock goes: a cancel or removal between here and the execution
        // would otherwise unlink the head, and the walk on from its cut link would lose the
        // rest of the queue (closes included, leaving their file slots taken for good).
        request->busy = 1;
        current_ = request;
        inside_.fetch_sub(1, std::memory_order_relaxed);
        lock_.unlock();

        // The request is still linked as the head, so posts made meanwhile line up behind it.
        execute(request);

        lock_.lock();
        inside_.fetch_add(1, std::memory_order_relaxed);
        // Read only now, because a post during the execution may have changed the link.
        head_ = request->next == request ? nullptr : request->next;
        request->next = nullptr;
        if (!head_)
            tail_ = nullptr;
        // Reads whose cluster was played or cancelled meanwhile never touch the disk.
        while (head_ && head_->kind == kDiskRead && head_->cluster &&
               (head_->cluster->flags & (kClusterConsumed | kClusterCancelled))) {
            DiskRequest* dropped = head_;
            head_ = dropped->next == dropped ? nullptr : dropped->next;
            dropped->next = nullptr;
            if (!head_)
                tail_ = nullptr;
            // A consumed cluster was wanted before its data arrived, so it counts as a shortage. A
            // cancelled one is dropped silently.
            if (dropped->cluster->flags & kClusterConsumed)
                engineRaiseDiskShortage();
            giveBackCluster(dropped->cluster);
        }
        inside_.fetch_sub(1, std::memory_order_relaxed);
        lock_.unlock();

        // The request has left the list, so head_ may be null here while its completion is
        // outstanding; current_ still shows it to the waits.
        complete(request);

        lock_.lock();
        inside_.fetch_add(1, std::memory_order_relaxed);
        // Waiters see the request as pending until here, its completion included.
        current_ = nullptr;
        // Takes in what was set aside if a resume came meanwhile, so this same pass serves it.
        appendSideList();
    }
    inside_.fetch_sub(1, std::memory_order_relaxed);
    lock_.unlock();
}

void DiskQueue::execute(DiskRequest* request)
{
    {
        DiskQueueScope scope(*this);
        // Runs under the lock, before the results are reset and before any file access.
        request->onStart();
        request->busy = 1;
        request->error = 0;
        request->transferred = 0;
    }
    DiskIo& io = *io_;
    switch (request->kind) {
    case kDiskRead:
        // Without a file nothing is read and no error is set; the whole buffer becomes silence.
        // After a short read only the rest is cleared: 1000 of 4096 bytes read leaves 3096 to
        // zero.
        if (request->fileRef != 0)
            request->error = io.read(request->fileRef, request->position, request->data, request->byteCount,
                                     &request->transferred);
        // Reads are rounded up to whole blocks, so one that ends past the end of the
        // file is routine: what was not read becomes silence, never stale cache data.
        if (request->data && request->transferred < request->byteCount)
            std::memset(static_cast<uint8_t*>(request->data) + request->transferred, 0,
                        size_t(request->byteCount - request->transferred));
        break;
    case kDiskOpen: {
        int32_t error = 0;
        request->fileRef = io.open(request->spec, &error);
        // Reference 0 always ends as an error, -1 if the backend named none, so complete can rely
        // on `error` alone.
        request->error = request->fileRef ? 0 : (error ? error : -1);
        break;
    }
    case kDiskClose:
        if (request->fileRef != 0)
            request->error = io.close(request->fileRef);
        break;
    case kDiskWrite:
        // A write may end exactly at the limit; one that would pass it is refused whole, not
        // shortened. `error` stays 0 then, so complete does not count it as a failed write: the
        // flag and recorderShortage report it.
        if (request->position + request->byteCount > fileLimit_) {
            engineErrorFlags().raise(kEngineErrorRecordingLimit);
            recorderShortage(request->channel);
        } else if (request->fileRef != 0) {
            request->error = io.write(request->fileRef, request->position, request->data, request->byteCount);
        }
        break;
    default:
        request->error = -1;
        break;
    }
}

void DiskQueue::complete(DiskRequest* request)
{
    bool openFailed = false;
    {
        DiskQueueScope scope(*this);
        // Counted before the completion marks a read's cluster loaded: whoever finds it loaded
        // finds the failure counted too.
        if (request->error != 0 && request->channel >= 0 &&
            (request->kind == kDiskRead || request->kind == kDiskOpen)) {
            // An open carries its own path, while a read finds it through its file slot. Negative
            // channels, which recorders use, do not get here.
            const char* path = request->kind == kDiskOpen ? request->spec : request->file ? request->file->spec : nullptr;
            std::snprintf(failedReadPath_, sizeof failedReadPath_, "%s", path ? path : "");
            failedReadError_ = request->error;
            failedReads_.fetch_add(1, std::memory_order_seq_cst);
        }
        // Runs under the lock while the request is still busy, so remove cannot take it out in the
        // middle of its completion.
        request->onComplete();
        request->busy = 0;
        if (request->error != 0) {
            lastError_ = request->error;
            status_.fetch_or(statusBitOf(request->kind), std::memory_order_relaxed);
            engineErrorFlags().raise(kEngineErrorDiskRequest);
            if (request->kind == kDiskWrite) {
                // Record channel 3 posts its writes as channel -4, and -(-4) - 1 = 3 sets bit 3. A
                // channel of 0 or more gives a negative result and sets no bit.
                engineErrorFlags().raise(kEngineErrorRecordWrite);
                // A recorder's writes carry its channel as -(channel + 1).
                if (const int32_t channel = -request->channel - 1; channel >= 0 && channel < 64)
                    failedWrites_.fetch_or(uint64_t(1) << channel, std::memory_order_release);
            }
            if (request->kind == kDiskOpen) {
                if (request->file) {
                    // The reference first: the free state hands the slot over, unless the
                    // channel that names it is to give it back.
                    request->file->fileRef = 0;
                    request->file->state = keepsFailedFile(request->channel) ? kDiskFileFailed : kDiskFileFree;
                }
                openFailed = true;
            }
        }
    }
    // Called after the lock is released, and after the slot has its new state.
    if (openFailed)
        channelFileFailed(request->channel);
}

std::string DiskQueue::lastFailedRead(int32_t* error) const
{
    // The text is copied under the lock, since the next failure overwrites the buffer.
    DiskQueueScope scope(*this);
    if (error)
        *error = failedReadError_;
    return failedReadPath_;
}

void DiskQueue::clearFailedRecordWrite(int32_t channel)
{
    // The range check also keeps the shift below the 64 bits of the mask.
    if (channel >= 0 && channel < 64)
        failedWrites_.fetch_and(~(uint64_t(1) << channel), std::memory_order_acq_rel);
}

void DiskQueue::cancelChannel(int32_t channel)
{
    DiskQueueScope scope(*this);
    bool openExecuting = false;
    DiskRequest* previous = nullptr;
    DiskRequest* at = head_;
    // A busy head cannot be unlinked, as serveQueue still needs its link. Its read is only marked
    // cancelled, and its open is remembered because it may still produce a file that has to be
    // closed.
    if (head_ && head_->busy) {
        if (head_->channel == channel) {
            if (head_->kind == kDiskRead && head_->cluster)
                head_->cluster->flags |= kClusterCancelled;
            else if (head_->kind == kDiskOpen)
                openExecuting = true;
        }
        previous = head_;
        at = head_->next;
    }
    bool keptClose = false;
    while (at) {
        DiskRequest* next = at->next == at ? nullptr : at->next;
        bool drop = false;
        if (at->channel == channel) {
            switch (at->kind) {
            case kDiskRead:
                drop = true;
                break;
            case kDiskOpen:
                drop = true;
                break;
            case kDiskClose: {
                // With an open of this channel executing, the first close behind it stays whatever
                // the slot's state is now. Later closes stay only if their slot is in use.
                const bool afterOpen = openExecuting && !keptClose;
                const bool inUse = at->file && at->file->state != kDiskFileFree;
                drop = !(afterOpen || inUse);
                keptClose = keptClose || afterOpen;
                break;
            }
            default:
                break; // writes stay
            }
        }
        if (drop) {
            // `previous` does not move on a drop, so it remains the direct predecessor of the next
            // request.
            unlink(previous, at);
            // A dropped open frees its slot at once. A close of that slot further back then finds
            // it free and, unless kept for an executing open, is dropped too.
            if (at->kind == kDiskRead && at->cluster)
                giveBackCluster(at->cluster);
            else if (at->kind == kDiskOpen && at->file)
                at->file->state = kDiskFileFree;
        } else {
            previous = at;
        }
        at = next;
    }
}

int32_t DiskQueue::remove(DiskRequest* request)
{
    DiskQueueScope scope(*this);
    // busy is set before serveQueue first releases the lock and cleared after onComplete, so 2
    // covers the whole time the disk thread uses the request.
    if (request->busy) {
        if (request->kind == kDiskRead && request->cluster)
            request->cluster->flags |= kClusterCancelled;
        return 2;
    }
    // Looks through the queue, then the side list. The cluster of a removed read is not given back
    // here, unlike in cancelChannel.
    DiskRequest* previous = nullptr;
    for (DiskRequest* at = head_; at; at = at->next == at ? nullptr : at->next) {
        if (at == request) {
            unlink(previous, at);
            return 1;
        }
        previous = at;
    }
    previous = nullptr;
    for (DiskRequest* at = sideList_; at; at = at->next == at ? nullptr : at->next) {
        if (at == request) {
            if (previous)
                previous->next = at->next;
            else
                sideList_ = at->next;
            at->next = nullptr;
            return 1;
        }
        previous = at;
    }
    return 1;
}

bool DiskQueue::idle() const
{
    DiskQueueScope scope(*this);
    return !head_ && !sideList_;
}

template <class PendingLocked>
bool DiskQueue::waitUntilDone(PendingLocked pendingLocked)
{
    // The condition is called with the lock held, so it can read the lists directly. The lock is
    // free during each pause, which lets the disk thread go on.
    for (OtherThreadWait wait;; wait.pause()) {
        bool served = false;
        {
            DiskQueueScope scope(*this);
            if (!pendingLocked())
                return true;
            // All that is pending lies aside in a suspended queue: nobody takes it up.
            if (!head_ && !current_)
                return false;
            // A wake handler means that a disk thread does the work and this one only waits.
            served = wake_ != nullptr;
        }
        // Posts that woke nobody are served now.
        if (served && wakesDeferred_.load(std::memory_order_relaxed))
            wake_(wakeContext_);
        if (!served)
            service(); // at once back while another thread serves
    }
}

bool DiskQueue::waitEmpty()
{
    // current_ belongs in the test: during the last completion both lists can be empty. A wait
    // made from within a completion would never end, as current_ is cleared only afterwards.
    return waitUntilDone([this] { return head_ || sideList_ || current_; });
}

namespace {
template <class Matches>
bool anyPending(const DiskRequest* head, const DiskRequest* current, const DiskRequest* side, Matches matches)
{
    // Checked apart from the lists, because a completing request is no longer in either of them.
    if (current && matches(current))
        return true;
    for (const DiskRequest* list : {head, side})
        for (const DiskRequest* at = list; at; at = at->next == at ? nullptr : at->next)
            if (matches(at))
                return true;
    return false;
}
} // namespace

bool DiskQueue::waitClose(const DiskFile* file)
{
    return waitUntilDone([this, file] {
        return anyPending(head_, current_, sideList_,
                          [file](const DiskRequest* r) { return r->kind == kDiskClose && r->file == file; });
    });
}

bool DiskQueue::waitWrites(int32_t channel)
{
    // Compares the channel as the request carries it, so the writes of record channel 0 are waited
    // for with -1, and 0 remains free to mean any channel.
    return waitUntilDone([this, channel] {
        return anyPending(head_, current_, sideList_, [channel](const DiskRequest* r) {
            return r->kind == kDiskWrite && (channel == 0 || r->channel == channel);
        });
    });
}

void DiskQueue::dropQueuedLocked()
{
    for (DiskRequest** list : {&head_, &sideList_}) {
        for (DiskRequest* at = *list; at;) {
            DiskRequest* next = at->next == at ? nullptr : at->next;
            at->next = nullptr;
            // The link was saved before, since a cluster handed back may be reused. A busy request
            // belongs to the disk thread, so its cluster is left alone. onComplete is not called
            // for what is dropped.
            if (!at->busy && at->kind == kDiskRead && at->cluster)
                giveBackCluster(at->cluster);
            at = next;
        }
        *list = nullptr;
    }
    tail_ = nullptr;
}

void DiskQueue::suspend()
{
    DiskQueueScope scope(*this);
    // Suspensions nest: after two of them, one resume still keeps posts aside. Requests already in
    // the queue go on being served.
    ++suspended_;
}

void DiskQueue::resume()
{
    bool woke = false;
    {
        DiskQueueScope scope(*this);
        if (suspended_ > 0)
            --suspended_;
        // Decided before appendSideList fills head_. If the queue still holds requests, no wake is
        // needed, as the running pass reaches the added ones.
        woke = !head_ && sideList_ && !suspended_;
        appendSideList();
    }
    // Requests kept aside reach an empty queue, whose disk thread is asleep.
    if (woke && wake_)
        wake_(wakeContext_);
}

int32_t DiskQueue::snapshot(DiskRequest** out, int32_t max)
{
    DiskQueueScope scope(*this);
    int32_t n = 0;
    // The side list is left out. The pointers are only borrowed: a request may be executed as soon
    // as the lock is released.
    for (DiskRequest* at = head_; at && n < max; at = at->next == at ? nullptr : at->next)
        out[n++] = at;
    return n;
}

void DiskQueue::giveBackCluster(Cluster* cluster)
{
    // The bare queue owns no clusters: a dropped read's cluster simply becomes free.
    cluster->state = CLUSTER_EMPTY;
    cluster->flags = 0;
}

void DiskQueue::channelFileFailed(int32_t) {}
// Called from execute without the lock, unlike giveBackCluster.
void DiskQueue::recorderShortage(int32_t) { engineRaiseRecordShortage(); }

} // namespace lumetra
