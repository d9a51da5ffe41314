#pragma once
// A time-ordered list of events over a node pool made once: inserting takes a free node
// (none: the event is dropped) and nothing allocates after create. The writer (one
// application thread) raises `busy` around every change; the reader on the audio thread
// finds no head while it is raised and only ever pops the head.

#include <atomic>
#include <cstdint>

namespace lumetra {

struct TimedEvent {
    TimedEvent* next = nullptr;
    int32_t time = 0;
    union {
        int32_t i;
        float f;
    } a{}, b{};
    int16_t index = 0;
    int16_t slot = 0;
    int16_t kind = 0;
    uint8_t skip = 0;
    uint8_t isFloat = 0;
};

class TimedEventList {
public:
    static constexpr int32_t kNodes = 30000;
    static constexpr int32_t kMinNodes = 1024;

    TimedEventList() = default;
    ~TimedEventList();
    TimedEventList(const TimedEventList&) = delete;
    TimedEventList& operator=(const TimedEventList&) = delete;

    // Makes the pool: 30000 nodes, halved while memory is short, none below 1024.
    bool create();
    void destroy();
    int32_t capacity() const { return capacity_; }

    // Every node back to the free list; the list is empty.
    void reset();

    // False when no node was free (the event is dropped).
    bool addInt(int16_t kind, int32_t time, int16_t index, int16_t slot, int32_t a, int32_t b);
    bool addFloat(int16_t kind, int32_t time, int16_t index, int16_t slot, float a, float b);
    // With a non-zero flag, marks every node of that kind, index and slot to be skipped.
    void markSkip(int16_t kind, int32_t flag, int16_t index, int16_t slot);

    // The head, or null while a change is under way.
    TimedEvent* first() const;
    // When `node` is the head: unlinks it, frees it and answers the new head; otherwise
    // answers `node` unchanged (a caller that gets its node back knows the list is broken).
    TimedEvent* popHead(TimedEvent* node);

    bool changed() const { return changed_.load(std::memory_order_relaxed); }
    void clearChanged() { changed_.store(false, std::memory_order_relaxed); }
    int32_t freeCount() const;

private:
    TimedEvent* takeNode();
    // A free node with the common fields filled, or null.
    TimedEvent* prepare(int16_t kind, int32_t time, int16_t index, int16_t slot);
    void insert(TimedEvent* node);
    void resetNodes();

    TimedEvent* pool_ = nullptr;
    TimedEvent* free_ = nullptr;
    TimedEvent* head_ = nullptr;
    TimedEvent* tail_ = nullptr;
    int32_t capacity_ = 0;
    std::atomic<int32_t> busy_{0};
    std::atomic<bool> changed_{false};
};

} // namespace lumetra
