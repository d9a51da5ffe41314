/*
 * Keeps the pairs of object and dependent in buckets sorted by object address, along with a queue
 * of deferred changes, all under one lock. A notification copies the object's dependents under the
 * lock, links a record of itself into a list of running notifications, and calls the dependents
 * with the lock released. Removals take pairs out first and then consult that list, waiting for
 * other threads' copies that could still reach a removed dependent. Deferred changes wait in the
 * queue until a flush sends them through the same notification path.
 */
#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FLoopWake.h"

#include "foundation/object/FClass.h"
#include "foundation/threads/FLock.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace lumetra {

namespace {

// Both pointers are borrowed: the table neither retains nor deletes what they point to, so an
// object must leave it before being destroyed.
struct Pair {
    CmObject* object;
    CmObject* dependent;
};

// The queue holds at most one of these per object, since defer looks for an existing entry before
// pushing.
struct Deferred {
    CmObject* object;
    int32_t hint;
};

// One notification under way: its copied dependents, on the notifying thread's stack.
struct InFlight {
    const CmObject* object;
    std::thread::id thread;
    // Points into the notifier's own array, so the record must be unlinked before notify returns.
    CmObject* const* dependents;
    int32_t count;
    InFlight* next;
};

// A bucket grows by ten pairs at a time and never shrinks.
constexpr size_t kBucketStep = 10;

// Integers give one total order over unrelated objects, which the built-in < on pointers does not
// promise.
uintptr_t addressOf(const CmObject* object) { return reinterpret_cast<uintptr_t>(object); }

} // namespace

struct FDependencies::State {
    // Guards every other field here; the helpers below expect the caller to hold it.
    FLock lock{"FLock"};
    std::vector<Pair> buckets[kBucketCount];
    std::deque<Deferred> queue;
    InFlight* inFlight = nullptr;
    // Lets a finishing notification skip the wake-up when nobody waits.
    int32_t removersWaiting = 0;
    std::condition_variable_any notificationEnded;

    // The bucket comes from the address without its low 12 bits, so neighbouring objects often
    // share one: 0x12345678 gives 0x12345, and modulo 256 that is bucket 69. A bucket therefore
    // mixes objects, and its sort order is what keeps their pairs together.
    std::vector<Pair>& bucketFor(const CmObject* object) { return buckets[bucketOf(object)]; }

    // Index of the object's first pair in its bucket, or where its pairs would go.
    static size_t firstPairOf(const std::vector<Pair>& bucket, const CmObject* object)
    {
        // The binary search relies on the bucket being sorted by object address, which
        // addDependent keeps up and erasing does not disturb.
        const auto position = std::lower_bound(
            bucket.begin(), bucket.end(), addressOf(object),
            [](const Pair& pair, uintptr_t address) { return addressOf(pair.object) < address; });
        return static_cast<size_t>(position - bucket.begin());
    }

    bool hasPairs(const CmObject* object)
    {
        const auto& bucket = bucketFor(object);
        const size_t first = firstPairOf(bucket, object);
        // The position may be the bucket's end or another object's first pair, so both checks are
        // needed.
        return first < bucket.size() && bucket[first].object == object;
    }

    void removeQueued(const CmObject* object)
    {
        // Every value's end asks; the queue is mostly empty, or holds none of them.
        const auto queued = [object](const Deferred& entry) { return entry.object == object; };
        const auto first = std::find_if(queue.begin(), queue.end(), queued);
        if (first != queue.end())
            queue.erase(std::remove_if(first, queue.end(), queued), queue.end());
    }

    bool isNotifying(std::thread::id thread) const
    {
        for (const InFlight* flight = inFlight; flight; flight = flight->next) {
            if (flight->thread == thread)
                return true;
        }
        return false;
    }

    // Whether a notification on another thread may still call the dependent (any
    // dependent of the object when dependent is null).
    bool mayStillCall(const CmObject* object, const CmObject* dependent, std::thread::id self) const
    {
        for (const InFlight* flight = inFlight; flight; flight = flight->next) {
            if (flight->thread == self)
                continue;
            // Without a dependent the object alone decides, since its whole copied list may still
            // be called.
            if (!dependent) {
                if (flight->object == object)
                    return true;
                continue;
            }
            // A null object matches a notification of any object, as the dependent is leaving them
            // all.
            if (object && flight->object != object)
                continue;
            const auto end = flight->dependents + flight->count;
            // Searches the copy, not the table, because the pair has already been erased there. A
            // dependent that was already called still counts until the whole notification ends.
            if (std::find(flight->dependents, end, dependent) != end)
                return true;
        }
        return false;
    }

    void waitForNotifications(std::unique_lock<FLock>& held, const CmObject* object,
                              const CmObject* dependent)
    {
        const std::thread::id self = std::this_thread::get_id();
        // A thread inside a notification never waits: two notifying threads removing each
        // other's dependents would wait for each other forever.
        if (!inFlight || isNotifying(self))
            return;
        // Raised while the lock is held, and the wait releases the lock only once it is listening,
        // so a notification ending in between cannot miss this waiter.
        ++removersWaiting;
        notificationEnded.wait(held, [&] { return !mayStillCall(object, dependent, self); });
        --removersWaiting;
    }
};

FDependencies::FDependencies() : state_(new State) {}

FDependencies::~FDependencies() { delete state_; }

FDependencies& FDependencies::getTable()
{
    static auto* table = new FDependencies; // never destroyed: objects announce until exit
    return *table;
}

bool FDependencies::addDependent(CmObject* object, CmObject* dependent)
{
    if (!object || !dependent)
        return false;
    std::lock_guard<FLock> guard(state_->lock);
    auto& bucket = state_->bucketFor(object);
    // upper_bound lands behind the object's existing pairs, which keeps the bucket sorted and its
    // dependents in the order they were added.
    const auto behind = std::upper_bound(
        bucket.begin(), bucket.end(), addressOf(object),
        [](uintptr_t address, const Pair& pair) { return address < addressOf(pair.object); });
    // Kept as an index because the reserve below can move the storage and invalidate the iterator.
    const size_t index = static_cast<size_t>(behind - bucket.begin());
    if (bucket.size() == bucket.capacity())
        bucket.reserve(bucket.capacity() + kBucketStep);
    bucket.insert(bucket.begin() + static_cast<std::ptrdiff_t>(index), Pair{object, dependent});
    return true;
}

bool FDependencies::removeDependent(CmObject* object, CmObject* dependent)
{
    if (!object && !dependent)
        return false;
    std::unique_lock<FLock> held(state_->lock);
    // Buckets are chosen by object, so a dependent alone gives no hint where its pairs are and all
    // buckets are scanned.
    if (!object) {
        for (auto& bucket : state_->buckets)
            std::erase_if(bucket, [dependent](const Pair& pair) { return pair.dependent == dependent; });
    } else {
        auto& bucket = state_->bucketFor(object);
        const size_t first = State::firstPairOf(bucket, object);
        size_t end = first;
        while (end < bucket.size() && bucket[end].object == object)
            ++end;
        const auto begin = bucket.begin() + static_cast<std::ptrdiff_t>(first);
        const auto stop = bucket.begin() + static_cast<std::ptrdiff_t>(end);
        if (!dependent)
            bucket.erase(begin, stop);
        else
            bucket.erase(std::remove_if(begin, stop,
                                        [dependent](const Pair& pair) { return pair.dependent == dependent; }),
                         stop);
        // Other dependents may still be owed the queued change, so it goes only with the last
        // pair.
        if (!state_->hasPairs(object))
            state_->removeQueued(object);
    }
    // Must come after the erasing: a later notification can no longer copy the pair, so only those
    // already running need waiting for.
    state_->waitForNotifications(held, object, dependent);
    return true;
}

bool FDependencies::notify(CmObject* object, int32_t hint)
{
    if (!object)
        return false;
    std::array<CmObject*, kStackDependents> onStack;
    std::vector<CmObject*> onHeap;
    CmObject** dependents = onStack.data();
    int32_t count = 0;
    InFlight flight{object, std::this_thread::get_id(), nullptr, 0, nullptr};
    {
        std::lock_guard<FLock> guard(state_->lock);
        const auto& bucket = state_->bucketFor(object);
        const size_t first = State::firstPairOf(bucket, object);
        size_t end = first;
        while (end < bucket.size() && bucket[end].object == object)
            ++end;
        count = static_cast<int32_t>(end - first);
        if (count == 0)
            return false;
        // 500 dependents still fit on the stack; the 501st moves the whole copy to the heap.
        if (count > kStackDependents) {
            // Every dependent hears the change; only a crowd this large costs an allocation.
            onHeap.resize(static_cast<size_t>(count));
            dependents = onHeap.data();
        }
        for (int32_t i = 0; i < count; ++i)
            dependents[i] = bucket[first + static_cast<size_t>(i)].dependent;
        // Linked under the same lock hold as the copying. Otherwise a remover could slip in
        // between, see no notification, and let a copied dependent be destroyed before its call.
        flight.dependents = dependents;
        flight.count = count;
        flight.next = state_->inFlight;
        state_->inFlight = &flight;
    }
    // The lock is free here, so update may call back into this table. The loop works from the
    // copy: pairs added or removed meanwhile do not change who is called.
    for (int32_t i = 0; i < count; ++i)
        dependents[i]->update(object, hint);
    {
        std::lock_guard<FLock> guard(state_->lock);
        InFlight** link = &state_->inFlight;
        // Nested and concurrent notifications can end in any order, so this record need not be at
        // the head. It is always in the list, which is why the walk has no null check.
        while (*link != &flight)
            link = &(*link)->next;
        *link = flight.next;
        // Wakes all waiters, as each waits for a different object or dependent and must check for
        // itself.
        if (state_->removersWaiting > 0)
            state_->notificationEnded.notify_all();
    }
    return true;
}

void FDependencies::defer(CmObject* object, int32_t hint)
{
    if (!object)
        return;
    bool added = false;
    {
        std::lock_guard<FLock> guard(state_->lock);
        // Looking for pairs and queueing happen under one lock hold, so a removal cannot drop the
        // last pair in between and leave a stray entry behind.
        if (state_->hasPairs(object)) {
            const bool queued = std::any_of(state_->queue.begin(), state_->queue.end(),
                                            [object](const Deferred& entry) { return entry.object == object; });
            if (queued)
                return;
            state_->queue.push_back(Deferred{object, hint});
            added = true;
        }
    }
    if (added) {
        // Called after the lock is released. A repeated change returned earlier, leaving the
        // wake-up to the call that queued the first.
        wakeLoop();
        return;
    }
    object->didChange();
}

void FDependencies::cancelDeferred(CmObject* object)
{
    if (!object)
        return;
    std::lock_guard<FLock> guard(state_->lock);
    state_->removeQueued(object);
}

void FDependencies::announceEnd(CmObject* object, int32_t hint)
{
    if (!object)
        return;
    {
        // With no pair and no notification under way, there is no one to tell or wait for.
        std::lock_guard<FLock> guard(state_->lock);
        // Any running notification, even of another object, leads to the full path; this cheap
        // test does not look at whom it concerns.
        if (!state_->inFlight && !state_->hasPairs(object)) {
            state_->removeQueued(object);
            return;
        }
    }
    // The order matters: dependents can only be told while their pairs exist, the removal then
    // waits for other threads still announcing this object, and the cancel drops a change queued
    // while that wait had the lock released.
    notify(object, hint);
    removeDependent(object, nullptr);
    cancelDeferred(object);
}

void FDependencies::flushDeferred(CmObject* object)
{
    // Searches afresh each round, since the calls below may alter the queue and invalidate any
    // kept position. With null it takes the oldest entry first.
    for (;;) {
        Deferred entry{};
        {
            std::lock_guard<FLock> guard(state_->lock);
            auto& queue = state_->queue;
            auto position = object ? std::find_if(queue.begin(), queue.end(),
                                                  [object](const Deferred& queued) { return queued.object == object; })
                                   : queue.begin();
            if (position == queue.end())
                return;
            // The entry leaves the queue before it is announced, so a change deferred from within
            // update is queued anew and picked up by a later round.
            entry = *position;
            queue.erase(position);
        }
        if (notify(entry.object, entry.hint))
            entry.object->didChange();
    }
}

// Duplicate pairs count separately. Null gives 0, because addDependent never stores a null object.
int32_t FDependencies::countDependents(const CmObject* object) const
{
    std::lock_guard<FLock> guard(state_->lock);
    const auto& bucket = state_->bucketFor(object);
    int32_t count = 0;
    for (size_t i = State::firstPairOf(bucket, object); i < bucket.size() && bucket[i].object == object; ++i)
        ++count;
    return count;
}

bool FDependencies::isDeferred(const CmObject* object) const
{
    std::lock_guard<FLock> guard(state_->lock);
    return std::any_of(state_->queue.begin(), state_->queue.end(),
                       [object](const Deferred& entry) { return entry.object == object; });
}

int32_t FDependencies::getDeferredCount() const
{
    std::lock_guard<FLock> guard(state_->lock);
    return static_cast<int32_t>(state_->queue.size());
}

void registerDependencyClasses()
{
    // Registered for its name only: a table made by name would be no use to anyone.
    registerClass<FDependencies>(CmObject::classRecord(), nullptr);
}

} // namespace lumetra
