/*
 * Carries MIDI messages from any number of producers to one plug-in in two stages. Producers claim
 * cells of a ring, and the audio thread moves finished cells into a linked list sorted by time,
 * with nodes taken from a fixed pool. For each block the feeder takes the due messages from that
 * list, turns them into event records and dispatches them in one call. Requests to reset or flush
 * are kept as ring positions plus a counter or flag, so the list itself is changed only on the
 * consuming side.
 */
#include "zovhost/instruments/ZovEventFeeder.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "zovhost/plugins/ANEffect.h"

namespace lumetra {

// Masking a position with kRingSize - 1 picks its cell only for a power of two: with 1024 cells,
// position 1025 lands in cell 1.
static_assert((ZovEventQueue::kRingSize & (ZovEventQueue::kRingSize - 1)) == 0);

ZovEventQueue::ZovEventQueue()
    : nodes_(new Node[kPoolSize]), staged_(new Staged[kPoolSize]), scratch_(new Staged[kPoolSize]),
      cells_(new Cell[kRingSize])
{
    // A cell whose sequence equals a position is free for that position. Cell 5 starts at 5,
    // becomes 6 once its message is published and 1029 once it is consumed, which frees it for the
    // next lap.
    for (int32_t i = 0; i < kRingSize; ++i)
        cells_[i].sequence.store(uint64_t(i), std::memory_order_relaxed);
    clearPool();
}

ZovEventQueue::~ZovEventQueue() = default;

// Rebuilds the free list over the whole node array, so it works whatever the list held before;
// every queued node is forgotten at once.
void ZovEventQueue::clearPool()
{
    head_ = tail_ = nullptr;
    pooled_ = 0;
    for (int32_t i = 0; i < kPoolSize; ++i) {
        nodes_[i].next = i + 1 < kPoolSize ? &nodes_[i + 1] : nullptr;
        nodes_[i].previous = nullptr;
    }
    free_ = &nodes_[0];
}

// A bounded multi-producer ring: a producer claims a position, writes its cell and then
// publishes the cell's sequence; the consumer reads a cell only once it is published.
bool ZovEventQueue::add(ZovMessage message, int32_t time, uint8_t source)
{
    uint64_t position = enqueuePosition_.load(std::memory_order_relaxed);
    Cell* cell = nullptr;
    for (;;) {
        cell = &cells_[position & (kRingSize - 1)];
        const uint64_t sequence = cell->sequence.load(std::memory_order_acquire);
        const int64_t difference = int64_t(sequence) - int64_t(position);
        // Zero means the cell is free for this position. A negative value means the message of the
        // previous lap is still there, so the ring is full: position 1029 finding sequence 6 gives
        // -1023. A positive value means another producer already took the position.
        if (difference == 0) {
            // A failed exchange loads the current position into `position`, so the next turn of
            // the loop looks at the right cell.
            if (enqueuePosition_.compare_exchange_weak(position, position + 1, std::memory_order_relaxed))
                break;
        } else if (difference < 0) {
            countOverflow();
            return false;
        } else {
            position = enqueuePosition_.load(std::memory_order_relaxed);
        }
    }
    cell->time = time;
    cell->message = message;
    cell->source = source;
    // The release store must come last: the consumer's acquire load of this value is what makes
    // the three fields above visible to it.
    cell->sequence.store(position + 1, std::memory_order_release);
    return true;
}

void ZovEventQueue::reset()
{
    const uint64_t mark = enqueuePosition_.load(std::memory_order_acquire);
    uint64_t current = resetMark_.load(std::memory_order_relaxed);
    // The mark only moves forward, so of two resets running at once the later position wins.
    while (current < mark && !resetMark_.compare_exchange_weak(current, mark, std::memory_order_acq_rel))
        ;
    // Raised after the mark, so a consumer that sees the new count also sees a mark at least as
    // late.
    resets_.fetch_add(1, std::memory_order_release);
}

void ZovEventQueue::collect(uint64_t until)
{
    const uint32_t resets = resets_.load(std::memory_order_acquire);
    if (resets != resetsSeen_) {
        resetsSeen_ = resets;
        clearPool();
        const uint64_t mark = resetMark_.load(std::memory_order_acquire);
        if (mark > discardBelow_)
            discardBelow_ = mark;
    }
    // A full pool leaves the rest in the ring until deliveries free nodes.
    int32_t staged = 0;
    // The limit guarantees a free node for every staged message, which linkBefore relies on. With
    // 1000 nodes in use, at most 24 messages are staged.
    const int32_t room = kPoolSize - pooled_;
    while (staged < room && dequeuePosition_ < until) {
        Cell& cell = cells_[dequeuePosition_ & (kRingSize - 1)];
        if (cell.sequence.load(std::memory_order_acquire) != dequeuePosition_ + 1)
            break; // empty, or the next producer has not finished writing: next block
        // A message from before the reset takes no room in the pool, but its cell must still be
        // handed back to the producers.
        const bool dropped = dequeuePosition_ < discardBelow_;
        if (!dropped)
            staged_[staged++] = {cell.time, cell.message, cell.source};
        cell.sequence.store(dequeuePosition_ + kRingSize, std::memory_order_release);
        ++dequeuePosition_;
    }
    if (staged > 0)
        mergeStaged(staged);
}

void ZovEventQueue::mergeStaged(int32_t count)
{
    // Bottom-up merge sort between the two preallocated arrays: stable, and no allocation.
    // Messages mostly arrive in time order, which needs no sorting at all.
    Staged* from = staged_.get();
    Staged* to = scratch_.get();
    bool ordered = true;
    for (int32_t i = 1; i < count && ordered; ++i)
        ordered = from[i - 1].time <= from[i].time;
    // A run that is already ordered starts at full width and skips the loop. Otherwise sorted runs
    // double in each pass: five messages need widths 1, 2 and 4.
    for (int32_t width = ordered ? count : 1; width < count; width *= 2) {
        for (int32_t left = 0; left < count; left += 2 * width) {
            // Both ends are clamped to the count, so a last run without a partner is just copied:
            // with five messages, width 2 and left 4, middle and right are both 5.
            const int32_t middle = left + width < count ? left + width : count;
            const int32_t right = left + 2 * width < count ? left + 2 * width : count;
            int32_t a = left;
            int32_t b = middle;
            int32_t out = left;
            while (a < middle && b < right)
                to[out++] = from[b].time < from[a].time ? from[b++] : from[a++];
            while (a < middle)
                to[out++] = from[a++];
            while (b < right)
                to[out++] = from[b++];
        }
        // After the swap `from` holds the result of the pass, so the merge below reads the right
        // array whatever the number of passes.
        Staged* swap = from;
        from = to;
        to = swap;
    }
    // Queued messages come before new ones of the same time, since they arrived first.
    Node* before = head_;
    // `before` never moves back, because the items are sorted too; that keeps the merge to one
    // walk. Items 10 and 15 merged into 10, 20 give 10, 10, 15, 20.
    for (int32_t i = 0; i < count; ++i) {
        const Staged& item = from[i];
        while (before != nullptr && before->time <= item.time)
            before = before->next;
        linkBefore(before, item.time, item.message, item.source);
    }
}

void ZovEventQueue::linkBefore(Node* before, int32_t time, ZovMessage message, uint8_t source)
{
    Node* node = free_;
    free_ = node->next;
    node->time = time;
    node->message = message;
    node->source = source;
    node->next = before;
    // Read before the neighbour's own link is changed below. In an empty list both neighbours are
    // null, and the node becomes head and tail.
    node->previous = before != nullptr ? before->previous : tail_;
    if (node->previous != nullptr)
        node->previous->next = node;
    else
        head_ = node;
    if (before != nullptr)
        before->previous = node;
    else
        tail_ = node;
    ++pooled_;
}

// Walks from the latest message back, since messages mostly arrive in time order; a
// message goes after every one of an equal time, so equal times keep their arrival order.
bool ZovEventQueue::insert(ZovMessage message, int32_t time, uint8_t source)
{
    if (free_ == nullptr) {
        countOverflow();
        return false;
    }
    Node* after = tail_;
    while (after != nullptr && after->time > time)
        after = after->previous;
    // If every queued message is later, the walk runs off the front and the new one becomes the
    // head. If none is later, `after->next` is null and it goes last.
    linkBefore(after != nullptr ? after->next : head_, time, message, source);
    return true;
}

bool ZovEventQueue::take(int32_t limit, ZovMessage& message, int32_t& time, uint8_t filter)
{
    collect();
    return takeCollected(limit, message, time, filter);
}

bool ZovEventQueue::takeCollected(int32_t limit, ZovMessage& message, int32_t& time, uint8_t filter)
{
    // The limit is exclusive, and the sorted order lets the search stop at the first node that
    // reaches it.
    for (Node* node = head_; node != nullptr && node->time < limit; node = node->next) {
        if (filter != 0 && node->source != filter)
            continue;
        if (node->previous != nullptr)
            node->previous->next = node->next;
        else
            head_ = node->next;
        if (node->next != nullptr)
            node->next->previous = node->previous;
        else
            tail_ = node->previous;
        message = node->message;
        time = node->time;
        // The node's links are reused for the free list, so the message and time have to be copied
        // out first and the loop must not go on from this node.
        node->next = free_;
        node->previous = nullptr;
        free_ = node;
        --pooled_;
        return true;
    }
    return false;
}

bool ZovEventQueue::takeCollectedOnLine(int32_t limit, bool live, ZovMessage& message, int32_t& time)
{
    // The pool is sorted by time over both lines, so every message of a line below the
    // limit lies before the first message of either line at or past it.
    for (Node* node = head_; node != nullptr && node->time < limit; node = node->next) {
        // Any source other than kLiveSource counts as the song's line, including the 0 that a
        // flush gives its messages.
        if ((node->source == kLiveSource) != live)
            continue;
        if (node->previous != nullptr)
            node->previous->next = node->next;
        else
            head_ = node->next;
        if (node->next != nullptr)
            node->next->previous = node->previous;
        else
            tail_ = node->previous;
        message = node->message;
        time = node->time;
        node->next = free_;
        node->previous = nullptr;
        free_ = node;
        --pooled_;
        return true;
    }
    return false;
}

ZovEventFeeder::ZovEventFeeder()
{
    // The first kBlockEvents records belong to block 0 and the rest to block 1: record 1030 is
    // event 6 of block 1.
    for (int32_t i = 0; i < 2 * kBlockEvents; ++i) {
        records_[i] = ZovMidiEvent{};
        records_[i].type = kZovMidiType;
        records_[i].byteSize = 24;
        blocks_[i / kBlockEvents].events[i % kBlockEvents] = reinterpret_cast<ZovEvent*>(&records_[i]);
    }
    single_.event.type = kZovMidiType;
    single_.event.byteSize = 24;
    single_.events[0] = reinterpret_cast<ZovEvent*>(&single_.event);
}

ZovEventFeeder::~ZovEventFeeder() = default;

// Passing null detaches the plug-in but keeps the copied name, so a later idle pass can still
// report losses under it.
void ZovEventFeeder::setInstance(ANEffect* instance)
{
    instance_.store(instance, std::memory_order_release);
    if (instance == nullptr)
        return;
    const std::string& name = instance->getInstanceName();
    const size_t length = name.size() < sizeof instanceName_ - 1 ? name.size() : sizeof instanceName_ - 1;
    std::memcpy(instanceName_, name.data(), length);
    instanceName_[length] = 0;
}

void ZovEventFeeder::flush()
{
    ANEffect* instance = getInstance();
    if (instance == nullptr || !instance->isActive())
        return;
    const uint64_t mark = nextPosition();
    uint64_t current = flushMark_.load(std::memory_order_relaxed);
    while (current < mark && !flushMark_.compare_exchange_weak(current, mark, std::memory_order_acq_rel))
        ;
    // Set after the mark, so the delivery that takes the request also sees how far it reaches.
    flushRequested_.store(true, std::memory_order_release);
}

// The releases of the queued note-offs, by key and then channel, then all notes off on
// every channel; everything else queued is dropped.
void ZovEventFeeder::carryOutFlush()
{
    // One bit per channel for each key: a note-off with status 0x82 for key 60 sets bit 2 of
    // released[60]. Repeated releases of a note collapse into one.
    uint16_t released[128] = {};
    ZovMessage message;
    int32_t time = 0;
    // Only what came before the request: a flush left by a stop while no block ran must not
    // take the notes that a start queued since.
    collect(flushMark_.load(std::memory_order_acquire));
    while (takeCollected(INT32_MAX, message, time, 0)) {
        // A note-on with velocity 0 is a release as well.
        const bool release = message.status < 0x90 || (message.status <= 0x9F && message.data2 == 0);
        if (release && message.data1 < 128)
            released[message.data1] = uint16_t(released[message.data1] | (1u << (message.status & 0x0F)));
    }
    for (int32_t key = 0; key < 128; ++key)
        for (int32_t channel = 0; channel < 16; ++channel)
            if ((released[key] & (1u << channel)) != 0)
                insert({uint8_t(0x90 + channel), uint8_t(key), 0, 0}, 0, 0);
    // Inserted at the same time as the releases, so these follow them. Time 0 counts as late in a
    // block starting at 48000 and plays at its first frame.
    for (int32_t channel = 0; channel < 16; ++channel)
        insert({uint8_t(0xB0 + channel), uint8_t(kAllNotesOff), 0, 0}, 0, 0);
}

void ZovEventFeeder::deliver(int32_t blockStart, int32_t blockSize, int32_t liveStart)
{
    ANEffect* instance = getInstance();
    if (instance == nullptr || !instance->isActive())
        return;
    if (flushRequested_.exchange(false, std::memory_order_acq_rel))
        carryOutFlush();
    // Two blocks alternate, so the events handed over last stay untouched while this one is
    // filled.
    EventBlock& block = blocks_[toggle_ ? 1 : 0];
    ZovMidiEvent* records = &records_[toggle_ ? kBlockEvents : 0];
    auto limitOf = [blockSize](int32_t start) {
        // Added in 64 bits, since a start near INT32_MAX plus the block size would overflow; the
        // limit is clamped instead.
        const int64_t end = int64_t(start) + blockSize;
        return end > INT32_MAX ? INT32_MAX : end < INT32_MIN ? INT32_MIN : int32_t(end);
    };
    int32_t count = 0;
    ZovMessage message;
    int32_t time = 0;
    collect();
    // The song's messages first, then the device line's, each in time order.
    int32_t songCount = 0;
    for (int32_t line = 0; line < 2; ++line) {
        const bool live = line == 1;
        const int32_t start = live ? liveStart : blockStart;
        const int32_t limit = limitOf(start);
        // Messages beyond kBlockEvents stay in the pool for a later block. The song's line is
        // served first, so it can use up the room.
        while (count < kBlockEvents && takeCollectedOnLine(limit, live, message, time)) {
            ZovMidiEvent& record = records[count++];
            const int64_t delta = int64_t(time) - start;
            // In a block of 512 from 48000, time 48100 gives frame 100, while a late 47900 gives
            // -100 and plays at frame 0.
            record.deltaFrames = delta < 0 || delta >= blockSize ? 0 : int32_t(delta);
            const uint8_t kind = message.status >> 4;
            record.midiData[0] = char(message.status);
            record.midiData[1] = char(message.data1);
            // A program change has a single data byte, which is repeated here in place of data2.
            record.midiData[2] = char(kind == 0xC ? message.data1 : message.data2);
            record.midiData[3] = 0;
            record.detune = 0;
            // The extra byte is a detune only for a sounding note-on; otherwise its low four bits
            // are passed on, so 0x25 arrives as 5.
            if (message.extra != 0 && kind == 0x9 && message.data2 != 0)
                record.detune = char(message.extra);
            else
                record.midiData[3] = char(message.extra & 0x0F);
        }
        if (!live)
            songCount = count;
    }
    // Returns before the toggle, so an empty block leaves lastBlock() on the last one sent.
    if (count == 0)
        return;
    // The two runs merged by frame; at one frame the song's message goes first.
    int32_t a = 0, b = songCount;
    // Only pointers are reordered. Each run is already in frame order, since late messages set to
    // frame 0 come first in their line.
    for (int32_t out = 0; out < count; ++out) {
        const bool takeSong = b >= count || (a < songCount && records[a].deltaFrames <= records[b].deltaFrames);
        block.events[out] = reinterpret_cast<ZovEvent*>(&records[takeSong ? a++ : b++]);
    }
    block.numEvents = count;
    toggle_ = !toggle_;
    instance->dispatch(effProcessEvents, 0, 0, block.asEvents(), 0.0f);
}

int64_t ZovEventFeeder::idle()
{
    // Reading also clears the count, so each loss is reported once.
    const int64_t lost = takeOverflowCount();
    if (lost > 0)
        std::fprintf(stderr, "Instrument \"%s\": %" PRId64 " MIDI messages were lost (the input queue was full)\n",
                     instanceName_, lost);
    return lost;
}

} // namespace lumetra
