#pragma once
// A fixed ring of records for the link: any thread may add one, one reader takes them in
// order and keeps each in place until it has sent it. Nothing blocks: a record that finds
// no free slot is dropped and counted.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace lumetra {

template <typename Record, size_t Count>
class SkarnQueue {
    static_assert((Count & (Count - 1)) == 0, "the slot count is a power of two");

public:
    SkarnQueue() : cells_(new Cell[Count])
    {
        for (size_t i = 0; i < Count; ++i)
            cells_[i].sequence.store(i, std::memory_order_relaxed);
    }
    SkarnQueue(const SkarnQueue&) = delete;
    SkarnQueue& operator=(const SkarnQueue&) = delete;

    // Claims a slot, lets `fill` write the record and publishes it; false (and counted)
    // when every slot still waits to be sent.
    template <typename Fill>
    bool push(Fill&& fill)
    {
        size_t position = writeIndex_.load(std::memory_order_relaxed);
        for (;;) {
            Cell& cell = cells_[position & (Count - 1)];
            const size_t sequence = cell.sequence.load(std::memory_order_acquire);
            const auto difference = static_cast<std::ptrdiff_t>(sequence - position);
            if (difference == 0) {
                if (writeIndex_.compare_exchange_weak(position, position + 1, std::memory_order_relaxed))
                    break;
            } else if (difference < 0) {
                dropped_.fetch_add(1, std::memory_order_relaxed);
                return false;
            } else {
                position = writeIndex_.load(std::memory_order_relaxed);
            }
        }
        Cell& cell = cells_[position & (Count - 1)];
        fill(cell.record);
        cell.sequence.store(position + 1, std::memory_order_release);
        return true;
    }

    // The reader's next record, or null; it stays the reader's until released.
    Record* take(size_t* ticket)
    {
        Cell& cell = cells_[readIndex_ & (Count - 1)];
        if (cell.sequence.load(std::memory_order_acquire) != readIndex_ + 1)
            return nullptr;
        *ticket = readIndex_++;
        return &cell.record;
    }

    // The slot of a taken record may be written again.
    void release(size_t ticket) { cells_[ticket & (Count - 1)].sequence.store(ticket + Count, std::memory_order_release); }

    // Every record pushed has been taken and given back (asked on any thread).
    bool drained() const
    {
        const size_t written = writeIndex_.load(std::memory_order_acquire);
        return written == 0 ||
               cells_[(written - 1) & (Count - 1)].sequence.load(std::memory_order_acquire) == written - 1 + Count;
    }
    uint32_t dropped() const { return dropped_.load(std::memory_order_relaxed); }
    // The ticket the next record pushed gets: every record pushed so far has a lower one.
    size_t nextTicket() const { return writeIndex_.load(std::memory_order_acquire); }
    static constexpr size_t capacity() { return Count; }

private:
    struct Cell {
        std::atomic<size_t> sequence{0};
        Record record{};
    };
    std::unique_ptr<Cell[]> cells_;
    std::atomic<size_t> writeIndex_{0};
    size_t readIndex_ = 0;
    std::atomic<uint32_t> dropped_{0};
};

} // namespace lumetra
