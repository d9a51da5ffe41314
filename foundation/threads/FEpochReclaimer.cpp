#include "foundation/threads/FEpochReclaimer.h"

#include <mutex>
#include <vector>

namespace lumetra {

namespace {

constexpr int kSlotCount = 128;

// A slot holds 0 while its thread reads nothing, else the epoch it entered at plus one.
struct alignas(64) Slot {
    std::atomic<uint64_t> entered{0};
    std::atomic<bool> claimed{false};
};

struct Retired {
    const void* record;
    FEpochReclaimer::Destroy destroy;
    uint64_t epoch;
};

struct State {
    Slot slots[kSlotCount];
    std::atomic<uint64_t> epoch{1};
    // Readers of threads that found no free slot: a retired record waits while any reads.
    std::atomic<int64_t> unslotted{0};
    std::mutex retiredLock;
    std::vector<Retired> retired;
};

State& state()
{
    static State* made = new State; // readers may outlive static destruction
    return *made;
}

// The calling thread's slot, claimed on first use and given back when the thread ends.
struct ThreadSlot {
    Slot* slot = nullptr;
    int depth = 0;
    bool tried = false;
    ~ThreadSlot()
    {
        if (slot) {
            slot->entered.store(0, std::memory_order_release);
            slot->claimed.store(false, std::memory_order_release);
        }
    }
    Slot* get()
    {
        if (!tried) {
            tried = true;
            for (Slot& candidate : state().slots) {
                bool expected = false;
                if (candidate.claimed.compare_exchange_strong(expected, true, std::memory_order_acq_rel)) {
                    slot = &candidate;
                    break;
                }
            }
        }
        return slot;
    }
};

thread_local ThreadSlot threadSlot;

// Whether a record retired at `epoch` may still be held by a reader.
bool mayBeHeld(State& s, uint64_t epoch)
{
    if (s.unslotted.load(std::memory_order_seq_cst) != 0)
        return true;
    for (Slot& slot : s.slots) {
        const uint64_t entered = slot.entered.load(std::memory_order_seq_cst);
        if (entered != 0 && entered - 1 <= epoch)
            return true;
    }
    return false;
}

} // namespace

FEpochReclaimer::ReadSection::ReadSection() : slot_(nullptr), outer_(threadSlot.depth++ == 0)
{
    if (!outer_)
        return;
    State& s = state();
    if (Slot* slot = threadSlot.get()) {
        slot_ = slot;
        // The store is ordered before the reader's load of the published pointer, so a
        // writer that swapped the pointer earlier sees this slot or the reader sees the
        // new pointer.
        slot->entered.store(s.epoch.load(std::memory_order_seq_cst) + 1, std::memory_order_seq_cst);
    } else {
        s.unslotted.fetch_add(1, std::memory_order_seq_cst);
    }
}

FEpochReclaimer::ReadSection::~ReadSection()
{
    --threadSlot.depth;
    if (!outer_)
        return;
    if (slot_)
        static_cast<Slot*>(slot_)->entered.store(0, std::memory_order_release);
    else
        state().unslotted.fetch_sub(1, std::memory_order_release);
}

void FEpochReclaimer::retire(const void* record, Destroy destroy)
{
    if (!record || !destroy)
        return;
    State& s = state();
    {
        std::lock_guard hold(s.retiredLock);
        // Readers that entered at this epoch or before may hold the record; those that
        // enter after the increment cannot reach it.
        const uint64_t epoch = s.epoch.fetch_add(1, std::memory_order_seq_cst);
        s.retired.push_back({record, destroy, epoch});
    }
    reclaim();
}

int32_t FEpochReclaimer::reclaim()
{
    State& s = state();
    std::vector<Retired> due;
    int32_t waiting;
    {
        std::lock_guard hold(s.retiredLock);
        for (auto at = s.retired.begin(); at != s.retired.end();) {
            if (mayBeHeld(s, at->epoch)) {
                ++at;
                continue;
            }
            due.push_back(*at);
            at = s.retired.erase(at);
        }
        waiting = static_cast<int32_t>(s.retired.size());
    }
    for (const Retired& record : due)
        record.destroy(record.record);
    return waiting;
}

int32_t FEpochReclaimer::getPendingCount()
{
    State& s = state();
    std::lock_guard hold(s.retiredLock);
    return static_cast<int32_t>(s.retired.size());
}

} // namespace lumetra
