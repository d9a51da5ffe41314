/*
 * Keeps a channel's play events in a doubly linked list ordered by start, between a head and a
 * tail sentinel, with the events drawn from one registered record pool. Requests enter through
 * append, which takes a record and links it in. Reads go through eventFor, which in feeding mode
 * drops finished events, calls the feeder to append more, and returns the event to play from a
 * position. Removed events go back to the pool, which sets a notice bit for memory the requester
 * wants back. The list must be initialised first, and the pool registered while events are listed.
 */
#include "engine/channels/ChannelEventList.h"

#include "engine/EngineMemory.h"
#include "engine/EngineStatus.h"
#include "engine/streaming/Cluster.h"

#include <atomic>
#include <cstring>
#include <new>

namespace lumetra {

namespace {
std::atomic<EventRecordPool*> gRecordPool{nullptr};
std::atomic<PlayRequestRedirector> gRedirector{nullptr};
std::atomic<void*> gRedirectorContext{nullptr};

// Sentinels are allocated on their own rather than taken from the pool, so an exhausted pool
// cannot stop a list from being built.
PlayEvent* makeSentinel(int32_t start, const char* name)
{
    PlayEvent* e = engineNew<PlayEvent>();
    if (!e)
        return nullptr;
    e->start = start;
    e->length = kEventListEnd;
    std::strcpy(e->file.path, name);
    return e;
}
} // namespace

bool fileRefEqual(const FileRef& a, const FileRef& b)
{
    return a.volume == b.volume && a.directory == b.directory && std::strcmp(a.path, b.path) == 0;
}

EventRecordPool* eventRecordPool() { return gRecordPool.load(std::memory_order_acquire); }
void setEventRecordPool(EventRecordPool* pool) { gRecordPool.store(pool, std::memory_order_release); }

void setPlayRequestRedirector(PlayRequestRedirector redirector, void* context)
{
    // The context goes in before the release store of the function, so that append, which loads
    // the function with acquire, also sees its context.
    gRedirectorContext.store(context, std::memory_order_relaxed);
    gRedirector.store(redirector, std::memory_order_release);
}

// ---- the record pool ----

EventRecordPool::EventRecordPool(int32_t channels) { resize(channels); }

EventRecordPool::~EventRecordPool()
{
    for (int32_t i = 0; i < capacity_; ++i)
        records_[i].~PlayEvent();
    engineFree(records_);
}

// Success rebuilds every record and puts all of them on the free list. Lists must therefore be
// cleared beforehand, or their events would point at freed or reused records.
bool EventRecordPool::resize(int32_t delta)
{
    int32_t channels = channels_ + delta;
    if (channels < 0)
        channels = 0;
    int64_t wanted = int64_t(channels) * kPerChannel;
    if (wanted < kMinRecords)
        wanted = kMinRecords;
    if (wanted > kMaxRecords)
        wanted = kMaxRecords;
    // The new array is made before the old one goes, so that a failure keeps the pool as
    // it was.
    int32_t capacity = int32_t(wanted);
    PlayEvent* records = nullptr;
    // Under memory pressure the size is halved down to the minimum: with a minimum of 512, a
    // wanted 4096 is tried as 4096, 2048, 1024 and 512.
    for (; capacity >= kMinRecords; capacity /= 2) {
        records = static_cast<PlayEvent*>(engineAlloc(sizeof(PlayEvent) * size_t(capacity)));
        if (records)
            break;
    }
    if (!records && int32_t(wanted) <= capacity_) {
        // A smaller pool fits in the array there is.
        records = records_;
        capacity = int32_t(wanted);
        // Clearing the member keeps the engineFree below from freeing the array that is being
        // reused.
        records_ = nullptr;
    }
    if (!records)
        return false;
    // A halved capacity is a success: the flag of the failed tries is not the caller's.
    engineClearOutOfMemory();
    for (int32_t i = 0; i < capacity_; ++i)
        (records_ ? records_ : records)[i].~PlayEvent();
    engineFree(records_);
    for (int32_t i = 0; i < capacity; ++i)
        new (&records[i]) PlayEvent();
    for (int32_t i = 0; i + 1 < capacity; ++i)
        records[i].next = &records[i + 1];
    records[capacity - 1].start = kEventListEnd;
    records_ = records;
    capacity_ = capacity;
    channels_ = channels;
    free_ = records;
    return true;
}

PlayEvent* EventRecordPool::take()
{
    PlayEvent* e = free_;
    if (e) {
        free_ = e->next;
        e->next = e->previous = nullptr;
    }
    return e;
}

void EventRecordPool::release(PlayEvent* e)
{
    // Bit 0 of the requester's word is set here, as the record leaves its list, to tell that the
    // event no longer uses the memory.
    if (e->noticeWord && (e->releaseNotice & 1))
        *e->noticeWord |= 1;
    e->noticeWord = nullptr;
    e->previous = nullptr;
    e->next = free_;
    free_ = e;
}

int32_t EventRecordPool::freeCount() const
{
    int32_t n = 0;
    for (const PlayEvent* e = free_; e; e = e->next)
        ++n;
    return n;
}

// ---- the list ----

bool ChannelEventList::init(uint32_t feederContext, double sampleRate)
{
    destroy();
    endPosition = 0;
    feeder_ = nullptr;
    feeding = 0;
    full = 0;
    feederContext_ = feederContext;
    // Three seconds of samples: 144000 at a rate of 48000.
    lookAhead = 3 * int32_t(sampleRate);
    head_ = makeSentinel(0, "HEAD!");
    tail_ = makeSentinel(kEventListEnd, "TAIL!");
    if (!head_ || !tail_) {
        destroy();
        return false;
    }
    head_->next = tail_;
    tail_->previous = head_;
    return true;
}

void ChannelEventList::destroy()
{
    // Events go back to the pool before the sentinels are deleted, because clear walks from one
    // sentinel to the other.
    if (head_ && tail_)
        clear();
    engineDelete(head_);
    engineDelete(tail_);
    head_ = tail_ = nullptr;
}

void ChannelEventList::clear()
{
    if (!head_)
        return;
    EventRecordPool* pool = eventRecordPool();
    PlayEvent* e = head_->next;
    while (e && e != tail_) {
        PlayEvent* next = e->next;
        if (pool)
            pool->release(e);
        e = next;
    }
    head_->next = tail_;
    tail_->previous = head_;
}

int32_t ChannelEventList::count() const
{
    int32_t n = 0;
    for (const PlayEvent* e = first(); e && e != tail_; e = e->next)
        ++n;
    return n;
}

void ChannelEventList::remove(PlayEvent* e)
{
    // The sentinels give each listed event two neighbours, so no end-of-list case is needed. A
    // sentinel itself must not be passed.
    e->previous->next = e->next;
    e->next->previous = e->previous;
    if (EventRecordPool* pool = eventRecordPool())
        pool->release(e);
}

void ChannelEventList::append(const PlayRequest& r)
{
    if (full || r.length <= 0 || !head_)
        return;
    if (PlayRequestRedirector redirect = gRedirector.load(std::memory_order_acquire)) {
        redirect(r, gRedirectorContext.load(std::memory_order_relaxed));
        return;
    }
    PlayEvent* at = head_->next;
    // Equal starts keep their order of arrival: a request at 100 goes behind an event already at
    // 100, and eventFor then lets the later one win.
    while (at != tail_ && at->start <= r.start)
        at = at->next;
    PlayEvent* before = at->previous;
    const bool silence = r.kind == 0 || (!r.path && !r.memory);
    if (before != head_ && silence && before->kind == 0) {
        // Contiguous silence grows the event before, unless its offset would carry.
        const uint64_t end = uint64_t(before->offset) + uint64_t(before->length);
        // Silence at offset 0 with length 1000, followed by silence at offset 1000 with length
        // 500, becomes one event of 1500 and takes no record.
        if (end <= 0xffffffffu && uint32_t(r.offset) == uint32_t(end)) {
            before->length += r.length;
            endPosition = r.end();
            return;
        }
    }
    EventRecordPool* pool = eventRecordPool();
    PlayEvent* e = pool ? pool->take() : nullptr;
    if (!e) {
        // Further requests are ignored while this is set. It also ends the feeding loop in
        // eventFor, which clears it before its next round of feeding.
        full = 1;
        engineErrorFlags().raise(kEngineErrorNoEventRecord);
        return;
    }
    endPosition = r.end();
    e->start = r.start;
    e->length = r.length;
    e->offsetHigh = 0;
    e->offset = uint32_t(r.offset);
    // A pooled record still holds its last user's values, so the file, memory and notice fields
    // are reset before the branch below fills them.
    e->file = FileRef{};
    e->noticeWord = nullptr;
    e->releaseNotice = 0;
    e->memory = nullptr;
    if (!silence && r.kind >= 1 && r.kind <= 8 && (!r.path || std::strlen(r.path) < sizeof e->file.path)) {
        e->kind = int16_t(r.kind);
        e->sampleRate = r.sampleRate;
        e->dataOffset = uint32_t(r.dataOffset);
        e->bits = uint32_t(r.bits);
        e->littleEndian = r.littleEndian;
        e->sampleType = uint16_t(r.sampleType);
        e->channels = uint16_t(channelsOfKind(r.kind));
        e->gainLeft = r.gainLeft;
        e->gainRight = r.gainRight;
        for (int32_t k = 0; k < 6; ++k)
            e->fade[k] = r.fade[k];
        if (r.path) {
            std::strcpy(e->file.path, r.path);
        } else {
            e->memory = r.memory;
            e->releaseNotice = r.releaseMemory ? 1 : 0;
            e->noticeWord = r.memoryState;
        }
    } else {
        // Silence: also a kind the engine does not know, or a path no file can have.
        e->kind = 0;
        e->channels = 1;
    }
    e->next = at;
    e->previous = before;
    before->next = e;
    at->previous = e;
}

// Answers the last event starting at or before the position, even if it has ended. With events at
// 100 (length 50) and 200, position 180 gives the one at 100, and position 50 gives the head
// sentinel.
PlayEvent* ChannelEventList::findAt(int32_t position) const
{
    if (!head_ || position >= tail_->start)
        return nullptr;
    PlayEvent* e = head_;
    while (e->next != tail_ && e->next->start <= position)
        e = e->next;
    return e;
}

// Without feeding this is a plain lookup that changes nothing in the list. With feeding it removes
// events, so pointers from earlier calls may no longer be valid.
PlayEvent* ChannelEventList::eventFor(int32_t f, int32_t t)
{
    busy = 0;
    if (!feeding)
        return findAt(f);
    // Events that ended are done with.
    for (;;) {
        // Removing finished events first also returns their records to the pool, which the feeding
        // loop below needs to have free.
        PlayEvent* e = head_->next;
        if (e == tail_ || e->end() > f)
            break;
        remove(e);
    }
    PlayEvent* candidate = head_->next;
    if (candidate != tail_ && candidate->start <= f) {
        // The feeder is left alone when the first event has begun and some listed event reaches t.
        for (PlayEvent* e = candidate; e != tail_; e = e->next)
            if (e->end() >= t)
                return candidate;
    }
    full = 0;
    EventRecordPool* pool = eventRecordPool();
    // The feeder is expected to append to this list and so move endPosition on. Each round asks
    // for lookAhead samples from there, until t is reached or records run out.
    while (endPosition < t && pool && pool->hasFree() && !full) {
        const int32_t before = endPosition;
        const int32_t answer = feeder_(endPosition, endPosition + lookAhead, feederContext_);
        if (answer <= 0) {
            // A null answer with busy set means the feeder could not deliver yet; with busy clear,
            // it refused or failed.
            busy = answer == kFeederBusy ? 1 : 0;
            return nullptr;
        }
        // A feeder that added nothing would be asked for the same window forever.
        if (endPosition == before)
            break;
    }
    // Events that a later one replaces at f are done with too.
    for (;;) {
        // The first event is read again because the feeder may have changed the list. With events
        // at 0 and 100 and f at 120, the first is dropped even if it would last until 500.
        PlayEvent* e = head_->next;
        if (e == tail_)
            return nullptr;
        if (e->next != tail_ && e->next->start <= f) {
            remove(e);
            continue;
        }
        // The event may start after f: for f = 0 an event at 189 is returned, so the caller has to
        // compare its start.
        return e->end() > f ? e : nullptr;
    }
}

} // namespace lumetra
