#pragma once
// Deferred freeing of published records that readers on any thread use without a lock.
// A writer swaps in a new record through an atomic pointer and retires the old one here;
// the old record is freed only once every reader that might still hold it has left its
// read section. Leaving a read section is a reader's quiescent point.
//
// Reading costs two atomic stores and allocates nothing: each thread claims one slot of
// a fixed table the first time it reads (threads beyond the table share one counter).

#include <atomic>
#include <cstdint>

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

} // namespace lumetra
