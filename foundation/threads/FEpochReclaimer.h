#pragma once
// Deferred freeing of published records that readers on any thread use without a lock.
// A writer swaps in a new record through an atomic pointer and retires the old one here;
// the old record is freed only once every reader that might still hold it has left its
// read section. Leaving a read section is a reader's quiescent point.
//
// Reading costs two atomic stores and allocates nothing: each thread claims one slot of
// a fixed table the first time it reads (threads beyond the table share one counter).
//
// FPublished is the common case on top: one published record that readers look at very
// often and writers seldom replace (the tempo and signature maps). Each reading thread
// keeps a hold on the few records it read last, so that reading the published record
// again costs one load and a comparison, with no fence and no read section; a replaced
// record is freed once no read section can reach it and no thread holds it.

#include <atomic>
#include <cstdint>
#include <optional>

namespace lumetra {

class FEpochReclaimer {
public:
    using Destroy = void (*)(const void* record);

    // Marks the calling thread as reading until it goes; sections on one thread nest.
    class ReadSection {
    public:
        ReadSection();
        ~ReadSection();
        ReadSection(const ReadSection&) = delete;
        ReadSection& operator=(const ReadSection&) = delete;

    private:
        void* slot_;
        bool outer_;
    };

    // Takes over a record that no reader can newly reach (it was swapped out before this
    // call); it is destroyed once no reader can hold it. Null is ignored. Never call it
    // inside a read section of the same thread.
    static void retire(const void* record, Destroy destroy);
    // Destroys every retired record that no reader can hold any more; answers how many
    // are still waiting. retire does this too.
    static int32_t reclaim();
    static int32_t getPendingCount();
};

// A record readers get from an FPublished; it does not change once published.
class FPublishedRecord {
public:
    FPublishedRecord() = default;
    FPublishedRecord(const FPublishedRecord&) = delete;
    FPublishedRecord& operator=(const FPublishedRecord&) = delete;
    virtual ~FPublishedRecord() = default;

private:
    friend class FPublished;
    // The reading threads that keep the record.
    mutable std::atomic<int32_t> holds_{0};
};

namespace detail {
// The records the calling thread holds, and whether one of its readers is open.
struct FHeldRecords {
    static constexpr int kCount = 4;
    const FPublishedRecord* records[kCount];
    uint32_t next;
    bool reading;
};
extern constinit thread_local FHeldRecords heldRecords;
} // namespace detail

class FPublished {
public:
    FPublished() = default;
    FPublished(const FPublished&) = delete;
    FPublished& operator=(const FPublished&) = delete;
    // Retires the record published last.
    ~FPublished();

    // Takes over the record and retires the one it replaces. Never call it inside a
    // Reader of the same thread.
    void publish(const FPublishedRecord* record);

    // The published record while the reader lasts (null before the first publish).
    class Reader {
    public:
        explicit Reader(const FPublished& published)
        {
            detail::FHeldRecords& held = detail::heldRecords;
            // A flag rather than a count: back-to-back reads then carry no chain of
            // read-modify-writes from one to the next.
            outer_ = !held.reading;
            held.reading = true;
            const FPublishedRecord* current = published.current_.load(std::memory_order_acquire);
            // A record the thread holds cannot be freed, so no other record can have
            // its address: equal pointers are the same record.
            for (const FPublishedRecord* record : held.records)
                if (record == current) {
                    record_ = current;
                    return;
                }
            record_ = published.readAndHold(section_, outer_);
        }
        ~Reader()
        {
            if (outer_)
                detail::heldRecords.reading = false;
        }
        Reader(const Reader&) = delete;
        Reader& operator=(const Reader&) = delete;

        const FPublishedRecord* get() const { return record_; }

    private:
        const FPublishedRecord* record_;
        bool outer_;
        // Only for a nested reader that found no free place to hold its record.
        std::optional<FEpochReclaimer::ReadSection> section_;
    };

    // Lets go of the calling thread's holds; never inside a Reader.
    static void releaseThreadHolds();
    // Frees each replaced record that no thread holds any more; answers how many wait.
    static int32_t reclaim();

    // Internal: the thread's hold on a record goes; the reclaimer's destroy function.
    static void releaseHold(const FPublishedRecord* record);
    static void bury(const void* record);

private:
    const FPublishedRecord* readAndHold(std::optional<FEpochReclaimer::ReadSection>& section, bool outer) const;

    std::atomic<const FPublishedRecord*> current_{nullptr};
};

} // namespace lumetra
