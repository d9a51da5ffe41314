/*
 * Keeps events in time order in nodes that move between a free list and the live list, both linked
 * through the same `next` field. Adding takes a free node, fills it and links it in by time;
 * popping the head hands it back. Adding, marking, popping and resetting raise the busy counter
 * for their duration, and first() answers null meanwhile. create() must have succeeded before an
 * event can be added, since without a pool the free list is empty.
 */
#include "engine/runtime/TimedEventList.h"

#include "engine/EngineMemory.h"

namespace lumetra {

namespace {
// Raises the list's busy counter for one change.
class BusyScope {
public:
    // A counter rather than a flag, so overlapping scopes keep it raised until the last one ends.
    explicit BusyScope(std::atomic<int32_t>& busy) : busy_(busy) { busy_.fetch_add(1, std::memory_order_acq_rel); }
    ~BusyScope() { busy_.fetch_sub(1, std::memory_order_acq_rel); }

private:
    std::atomic<int32_t>& busy_;
};
} // namespace

TimedEventList::~TimedEventList() { destroy(); }

bool TimedEventList::create()
{
    destroy();
    for (int32_t n = kNodes; n >= kMinNodes; n /= 2) {
        pool_ = static_cast<TimedEvent*>(engineAlloc(sizeof(TimedEvent) * size_t(n)));
        if (pool_) {
            capacity_ = n;
            break;
        }
    }
    if (!pool_)
        return false;
    // A halving step that succeeded is not a shortage.
    engineClearOutOfMemory();
    reset();
    return true;
}

void TimedEventList::destroy()
{
    engineFree(pool_);
    pool_ = free_ = head_ = tail_ = nullptr;
    capacity_ = 0;
}

void TimedEventList::reset()
{
    BusyScope scope(busy_);
    resetNodes();
}

void TimedEventList::resetNodes()
{
    head_ = tail_ = nullptr;
    free_ = nullptr;
    // Runs backwards so that the free list starts at pool_[0] and hands nodes out in memory order.
    for (int32_t i = capacity_ - 1; i >= 0; --i) {
        pool_[i] = TimedEvent{};
        pool_[i].next = free_;
        free_ = &pool_[i];
    }
}

TimedEvent* TimedEventList::takeNode()
{
    TimedEvent* node = free_;
    if (node)
        free_ = node->next;
    return node;
}

TimedEvent* TimedEventList::prepare(int16_t kind, int32_t time, int16_t index, int16_t slot)
{
    TimedEvent* node = takeNode();
    if (!node)
        return nullptr;
    *node = TimedEvent{};
    node->kind = kind;
    node->time = time;
    node->index = index;
    node->slot = slot;
    return node;
}

bool TimedEventList::addInt(int16_t kind, int32_t time, int16_t index, int16_t slot, int32_t a, int32_t b)
{
    BusyScope scope(busy_);
    TimedEvent* node = prepare(kind, time, index, slot);
    if (!node)
        return false;
    node->a.i = a;
    node->b.i = b;
    insert(node);
    return true;
}

bool TimedEventList::addFloat(int16_t kind, int32_t time, int16_t index, int16_t slot, float a, float b)
{
    BusyScope scope(busy_);
    TimedEvent* node = prepare(kind, time, index, slot);
    if (!node)
        return false;
    node->a.f = a;
    node->b.f = b;
    node->isFloat = 1;
    insert(node);
    return true;
}

void TimedEventList::insert(TimedEvent* node)
{
    const int32_t t = node->time;
    node->next = nullptr;
    if (!head_) {
        head_ = tail_ = node;
    } else if (tail_->time <= t) {
        // The tail is tested before the head, which decides ties: adding 10 to 10, 10 appends,
        // while adding 10 to 10, 20 goes in front.
        tail_->next = node;
        tail_ = node;
    } else if (head_->time >= t) {
        node->next = head_;
        head_ = node;
    } else {
        // After the last node whose time is at most t: equal times keep arrival order.
        TimedEvent* at = head_;
        while (at->next && at->next->time <= t) {
            if (at->next == at) {
                // A node that links to itself: the list is damaged beyond repair.
                changed_.store(true, std::memory_order_relaxed);
                // The caller already holds the busy scope. The node being inserted returns to the
                // free list with all the others, so this event is lost too.
                resetNodes();
                return;
            }
            at = at->next;
        }
        node->next = at->next;
        at->next = node;
        if (!node->next)
            tail_ = node;
    }
    changed_.store(true, std::memory_order_relaxed);
}

void TimedEventList::markSkip(int16_t kind, int32_t flag, int16_t index, int16_t slot)
{
    if (!flag)
        return;
    BusyScope scope(busy_);
    for (TimedEvent* n = head_; n; n = n->next) {
        if (n->kind == kind && n->index == index && n->slot == slot)
            n->skip = 1;
        if (n->next == n)
            break;
    }
}

TimedEvent* TimedEventList::first() const
{
    // Null stands both for an empty list and for a change under way.
    if (busy_.load(std::memory_order_acquire) != 0)
        return nullptr;
    return head_;
}

TimedEvent* TimedEventList::popHead(TimedEvent* node)
{
    if (!node || node != head_)
        return node;
    BusyScope scope(busy_);
    // A head linked to itself would come back as the new head forever, so the list ends here
    // instead.
    head_ = node->next == node ? nullptr : node->next;
    if (!head_)
        tail_ = nullptr;
    // From here `next` belongs to the free list, so a caller must go on from the returned head and
    // not from the popped node.
    node->next = free_;
    free_ = node;
    return head_;
}

int32_t TimedEventList::freeCount() const
{
    int32_t n = 0;
    // The bound ends the walk on a looping free list, which then counts as capacity_ + 1.
    for (const TimedEvent* f = free_; f && n <= capacity_; f = f->next)
        ++n;
    return n;
}

} // namespace lumetra
