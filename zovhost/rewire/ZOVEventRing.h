#pragma once
// A fixed ring of plain records with one writer and one reader, without a lock: the record
// is written before the write index moves and read before the read index moves. It holds at
// most capacity - 1 records (full when the next write index would meet the read index).
// Making it and giving it another capacity happen while neither side uses it.

#include <atomic>
#include <cstdint>
#include <vector>

namespace lumetra {

template <class Entry>
class ZOVEventRing {
public:
    ZOVEventRing() = default;
    explicit ZOVEventRing(int32_t capacity) { setCapacity(capacity); }

    void setCapacity(int32_t capacity)
    {
        entries_.assign(size_t(capacity > 0 ? capacity : 0), Entry{});
        write_.store(0, std::memory_order_relaxed);
        read_.store(0, std::memory_order_relaxed);
    }
    int32_t getCapacity() const { return int32_t(entries_.size()); }
    bool isEmpty() const { return read_.load(std::memory_order_acquire) == write_.load(std::memory_order_acquire); }
    int32_t getCount() const
    {
        const int32_t n = getCapacity();
        return n == 0 ? 0 : (write_.load(std::memory_order_acquire) - read_.load(std::memory_order_acquire) + n) % n;
    }

    // Writer: false (nothing written) when full.
    bool push(const Entry& entry)
    {
        const int32_t n = getCapacity();
        if (n == 0)
            return false;
        const int32_t w = write_.load(std::memory_order_relaxed);
        const int32_t next = w + 1 == n ? 0 : w + 1;
        if (next == read_.load(std::memory_order_acquire))
            return false;
        entries_[size_t(w)] = entry;
        write_.store(next, std::memory_order_release);
        return true;
    }
    // Writes in order and stops at the first that finds the ring full; the count written.
    int32_t pushAll(const Entry* entries, int32_t count)
    {
        int32_t n = 0;
        while (n < count && push(entries[n]))
            ++n;
        return n;
    }
    // Reader: the first record, left in the ring; null when empty.
    const Entry* peek() const
    {
        const int32_t r = read_.load(std::memory_order_relaxed);
        return r == write_.load(std::memory_order_acquire) ? nullptr : &entries_[size_t(r)];
    }
    // Reader: takes the first record out; false when empty.
    bool pop(Entry& out)
    {
        const Entry* first = peek();
        if (!first)
            return false;
        out = *first;
        drop();
        return true;
    }
    // Reader: the first record goes (after peek).
    void drop()
    {
        const int32_t r = read_.load(std::memory_order_relaxed);
        read_.store(r + 1 == getCapacity() ? 0 : r + 1, std::memory_order_release);
    }

private:
    std::vector<Entry> entries_;
    std::atomic<int32_t> write_{0};
    std::atomic<int32_t> read_{0};
};

} // namespace lumetra
