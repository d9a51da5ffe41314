/*
 * Keeps stamped parameter changes in two time-ordered lists, volume and other, whose records come
 * from one fixed pool and return to it once applied. Whoever holds the claim may touch the lists,
 * the free list and the time fields. A flush opens the queue and sets its time; after that each
 * advance moves the time and applies due volume events, while fetches apply the rest and ask the
 * feeder for the next window. Setters and the feeder run inside the claim, so their own calls to
 * queue events go straight through.
 */
#include "engine/automation/AutomationQueue.h"

#include "engine/EngineMemory.h"
#include "engine/mixing/ChannelStrip.h"
#include "engine/runtime/EngineTimeline.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <thread>

namespace lumetra {

namespace {
std::atomic<AutomationQueue*> gQueue{nullptr};
// The queue whose claim this thread holds: the feeder and the setters run inside a claim
// and may queue again without waiting for themselves.
thread_local const AutomationQueue* tHolder = nullptr;

// Callers add in 64 bits and saturate here, so a long run ends at the limit instead of wrapping to
// a negative time.
int32_t clampTime(int64_t t) { return int32_t(std::clamp<int64_t>(t, INT32_MIN, INT32_MAX)); }
} // namespace

AutomationQueue* automationQueue() { return gQueue.load(std::memory_order_acquire); }

AutomationQueue::AutomationQueue(EngineTimeline& timeline, bool registerIt) : timeline_(timeline)
{
    // Tries 30000, 15000, 7500, 3750 and 1875 records; the next half, 937, is below the minimum
    // and ends the loop with no pool.
    for (int32_t n = kRecords; n >= kMinRecords; n /= 2) {
        pool_ = static_cast<Event*>(engineAlloc(sizeof(Event) * size_t(n)));
        if (pool_) {
            capacity_ = n;
            break;
        }
    }
    if (pool_) {
        engineClearOutOfMemory(); // a halving step that succeeded is no shortage
        for (int32_t i = capacity_ - 1; i >= 0; --i) {
            pool_[i] = Event{};
            pool_[i].next = free_;
            free_ = &pool_[i];
        }
    }
    computeWindow();
    if (registerIt) {
        gQueue.store(this, std::memory_order_release);
        registered_ = true;
    }
}

AutomationQueue::~AutomationQueue()
{
    if (registered_) {
        AutomationQueue* self = this;
        // Clears the global pointer only if it still names this queue, so one registered later
        // stays in place.
        gQueue.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
    }
    claim(); // nobody is inside any more
    engineFree(pool_);
    pool_ = free_ = nullptr;
    volume_ = other_ = List{};
    releaseClaim();
}

void AutomationQueue::setFeeder(AutomationFeeder feeder, void* context)
{
    claim();
    feeder_ = feeder;
    feederContext_ = context;
    releaseClaim();
}

// ---------------------------------------------------------------- the claim

bool AutomationQueue::tryClaim(Claim who)
{
    // Not reentrant: the swap also fails for the thread that already holds the claim. Code
    // reachable from a setter or the feeder must therefore test tHolder first, or claim() would
    // spin forever.
    int32_t expected = kFree;
    if (!claim_.compare_exchange_strong(expected, who, std::memory_order_acquire, std::memory_order_relaxed))
        return false;
    tHolder = this;
    return true;
}

void AutomationQueue::claim()
{
    // The engine threads hold the claim for one apply or one feeder request at most.
    while (!tryClaim(kApplication))
        std::this_thread::yield();
}

void AutomationQueue::releaseClaim()
{
    tHolder = nullptr;
    // The release store pairs with the acquire in tryClaim, so the next holder sees the finished
    // list changes.
    claim_.store(kFree, std::memory_order_release);
}

// ---------------------------------------------------------------- lists

void AutomationQueue::insert(List& list, Event* event)
{
    const int32_t t = event->time;
    event->next = nullptr;
    if (!list.head) {
        list.head = list.tail = event;
    } else if (list.tail->time <= t) {
        // Appending is tried first, so events that arrive in time order need no walk through the
        // list.
        list.tail->next = event;
        list.tail = event;
    } else if (list.head->time > t) {
        event->next = list.head;
        list.head = event;
    } else {
        // After the last event whose time is at most t: equal times keep arrival order.
        Event* at = list.head;
        while (at->next && at->next->time <= t)
            at = at->next;
        event->next = at->next;
        at->next = event;
    }
}

void AutomationQueue::empty(List& list)
{
    while (Event* e = list.head) {
        list.head = e->next;
        e->next = free_;
        free_ = e;
    }
    list.tail = nullptr;
}

int32_t AutomationQueue::count(const List& list) const
{
    int32_t n = 0;
    for (const Event* e = list.head; e; e = e->next)
        ++n;
    return n;
}

bool AutomationQueue::add(Event& prototype)
{
    const bool held = tHolder == this;
    if (!held)
        claim();
    Event* e = free_;
    if (e) {
        free_ = e->next;
        *e = prototype;
        insert(prototype.parameter == kVolumeParameter ? volume_ : other_, e);
    }
    if (!held)
        releaseClaim();
    return e != nullptr;
}

bool AutomationQueue::queue(int32_t parameter, int32_t time, int32_t target, int32_t index, int32_t value1,
                            int32_t value2)
{
    Event e{};
    e.time = time;
    e.value1.i = value1;
    e.value2.i = value2;
    // Target, index and parameter are stored in 16 bits and must fit. A bus strip n is passed as
    // 502 + n.
    e.target = int16_t(target);
    e.index = int16_t(index);
    e.parameter = int16_t(parameter);
    return add(e);
}

bool AutomationQueue::queueFloat(int32_t parameter, int32_t time, int32_t target, int32_t index, float value1,
                                 float value2)
{
    Event e{};
    e.time = time;
    e.value1.f = value1;
    e.value2.f = value2;
    e.target = int16_t(target);
    e.index = int16_t(index);
    e.parameter = int16_t(parameter);
    e.isFloat = 1;
    return add(e);
}

void AutomationQueue::cancel(int32_t parameter, int32_t flag, int32_t target, int32_t index)
{
    if (!flag)
        return;
    const bool held = tHolder == this;
    if (!held)
        claim();
    // Events are only marked, not unlinked, so they keep their pool records until they come due or
    // a flush empties the lists.
    for (List* list : {&volume_, &other_})
        for (Event* e = list->head; e; e = e->next)
            if (e->parameter == parameter && e->target == target && e->index == index)
                e->skip = 1;
    if (!held)
        releaseClaim();
}

int32_t AutomationQueue::queuedVolumeEvents()
{
    // Claims without testing tHolder, so this must not be called from a setter or the feeder.
    claim();
    const int32_t n = count(volume_);
    releaseClaim();
    return n;
}

int32_t AutomationQueue::queuedOtherEvents()
{
    claim();
    const int32_t n = count(other_);
    releaseClaim();
    return n;
}

// ---------------------------------------------------------------- applying

bool AutomationQueue::applyEvent(const Event& e, bool audio)
{
    AutomationTarget* target = target_.load(std::memory_order_acquire);
    if (!target)
        return true;
    // The audio thread never waits for a strip another thread is writing: such an event
    // stays at the head of its list for the next block.
    std::optional<StripWriteAttempt> attempt;
    if (audio)
        attempt.emplace();
    applyingEvent_.store(1, std::memory_order_release);
    const int32_t p = e.parameter, index = e.index;
    // One number range covers both kinds of target: 501 is still a channel, 502 becomes bus strip
    // 0 and 757 bus strip 255.
    if (e.target < kFirstBusStrip) {
        if (e.isFloat)
            target->setChannelParameterFloat(e.target, p, e.value1.f, e.value2.f, index);
        else
            target->setChannelParameter(e.target, p, e.value1.i, e.value2.i, index);
    } else {
        const int32_t strip = e.target - kFirstBusStrip;
        if (e.isFloat)
            target->setBusStripParameterFloat(strip, p, e.value1.f, e.value2.f, index);
        else
            target->setBusStripParameter(strip, p, e.value1.i, e.value2.i, index);
    }
    applyingEvent_.store(0, std::memory_order_release);
    return !attempt || !attempt->refused();
}

// An event is due when its time is at most the queue time: at 512, events at 500 and 512 go and
// one at 700 ends the loop. The caller must hold the claim.
void AutomationQueue::apply(List& list, bool audio)
{
    if (!fetchEnabled_)
        return; // nothing is due before the first flush
    while (Event* e = list.head) {
        if (e->time > queueTime_)
            break;
        // Taken off first: a setter that queues again finds a consistent list.
        list.head = e->next;
        if (!list.head)
            list.tail = nullptr;
        if (!e->skip && !applyEvent(*e, audio)) {
            // Refused: back at the head, and the rest of the list keeps its order.
            e->next = list.head;
            list.head = e;
            if (!list.tail)
                list.tail = e;
            // Stopping here keeps later events from overtaking the refused one.
            break;
        }
        // The record is recycled only after its setter has returned, so an event queued by that
        // setter cannot overwrite the one being applied.
        e->next = free_;
        free_ = e;
    }
}

void AutomationQueue::advance(int32_t samples)
{
    if (!tryClaim(kAudio)) {
        // If a fetch holds the claim during a 512-sample block, those 512 samples wait here and
        // the next such block moves the time by 1024.
        pendingAdvance_.fetch_add(samples, std::memory_order_relaxed);
        return;
    }
    const int64_t moved = int64_t(samples) + pendingAdvance_.exchange(0, std::memory_order_relaxed);
    // Until the first flush the queue time stands far in the future and nothing is due.
    if (!fetchEnabled_) {
        releaseClaim();
        return;
    }
    queueTime_ = clampTime(queueTime_ + moved);
    apply(volume_, true);
    if (timeline_.offline())
        apply(other_, true);
    releaseClaim();
}

void AutomationQueue::holdBack(int32_t samples)
{
    if (!tryClaim(kAudio)) {
        // The pending count may go below zero; the next advance that gets the claim adds it to its
        // own samples.
        pendingAdvance_.fetch_sub(samples, std::memory_order_relaxed);
        return;
    }
    // Only the time moves back; events already applied are not queued again.
    if (fetchEnabled_)
        queueTime_ = clampTime(int64_t(queueTime_) - samples);
    releaseClaim();
}

// ---------------------------------------------------------------- the feeder

void AutomationQueue::computeWindow()
{
    const int32_t latency = timeline_.outputLatency();
    const double rate = timeline_.sampleRate();
    const int32_t ahead = int32_t(std::trunc(lookAheadMs * rate / 1000.0));
    // At 44100 Hz with latency and block both 512, 1100 ms gives 48510 samples ahead and a window
    // of 49022, well above the lower bound of 2048.
    window_ = std::max(latency + ahead, latency + 3 * timeline_.blockSize());
}

// The caller must hold the claim. Due events are applied before the feeder is asked, which gives
// their records back for the new window.
void AutomationQueue::fetchClaimed(bool force)
{
    if (!feeder_)
        return;
    if (!force && !timeline_.running())
        return;
    apply(other_);
    if (!fetchEnabled_)
        return;
    // The stopped case compares with less-than, the others with at most. After a flush at cue 5000
    // has fetched up to 5000 + window, a forced fetch while stopped asks for nothing more, but one
    // running at play position 5000 fetches a second window.
    bool due;
    if (timeline_.offline())
        due = fetchPosition_ <= timeline_.renderPosition() + window_;
    else if (timeline_.running())
        due = fetchPosition_ <= timeline_.playPosition() + window_;
    else
        due = fetchPosition_ < timeline_.cuePosition() + window_;
    // A zero answer leaves the position alone, so the same range is asked for again at the next
    // due fetch.
    if (due && feeder_(fetchPosition_, fetchPosition_ + window_, feederContext_) != 0)
        fetchPosition_ += window_;
}

void AutomationQueue::fetch(bool force)
{
    if (tHolder == this) {
        fetchClaimed(force);
        return;
    }
    // The audio side is applying: this turn is skipped.
    if (!tryClaim(kHousekeeping))
        return;
    fetchClaimed(force);
    releaseClaim();
}

void AutomationQueue::flush(int32_t position)
{
    claim();
    // Only this branch sets fetchEnabled_, so a queue that never had a feeder applies nothing.
    if (feeder_) {
        computeWindow();
        empty(volume_);
        empty(other_);
        if (position == kCuePosition)
            position = timeline_.cuePosition();
        queueTime_ = fetchPosition_ = position;
        // Samples still pending were counted from the old position and would shift the new one.
        pendingAdvance_.store(0, std::memory_order_relaxed);
        // Must precede the fetch, which otherwise returns before it reaches the feeder.
        fetchEnabled_ = true;
        fetchClaimed(true);
        // Everything stamped before the position takes effect now, volume first.
        queueTime_ = position - 1;
        apply(volume_);
        apply(other_);
        // After a flush at 1000, an event at 999 has been applied, while one at exactly 1000 waits
        // for a later advance or fetch.
        queueTime_ = position;
    }
    releaseClaim();
}

} // namespace lumetra
