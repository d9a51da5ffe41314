#include "foundation/threads/FEpochReclaimer.h"

#include <mutex>
#include <vector>

namespace lumetra {

namespace detail {
constinit thread_local FHeldRecords heldRecords{};
} // namespace detail

namespace {

void dropHolds()
{
    detail::FHeldRecords& held = detail::heldRecords;
    for (const FPublishedRecord*& record : held.records) {
        if (record)
            FPublished::releaseHold(record);
        record = nullptr;
    }
}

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
        // A thread that read a published record has been here, so its holds go with it.
        dropHolds();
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

namespace lumetra {

namespace {

// Replaced records that a thread still held when no read section could reach them.
struct Graveyard {
    std::mutex lock;
    std::vector<const FPublishedRecord*> records;
};

Graveyard& graveyard()
{
    static Graveyard* made = new Graveyard; // threads may drop holds after static destruction
    return *made;
}

} // namespace

void FPublished::releaseHold(const FPublishedRecord* record)
{
    // Released, so that the sweep that sees no hold sees every read done.
    record->holds_.fetch_sub(1, std::memory_order_release);
}

void FPublished::bury(const void* pointer)
{
    const auto* record = static_cast<const FPublishedRecord*>(pointer);
    if (record->holds_.load(std::memory_order_acquire) == 0) {
        delete record;
        return;
    }
    Graveyard& g = graveyard();
    std::lock_guard hold(g.lock);
    g.records.push_back(record);
}

int32_t FPublished::reclaim()
{
    FEpochReclaimer::reclaim();
    Graveyard& g = graveyard();
    std::vector<const FPublishedRecord*> free;
    int32_t waiting;
    {
        std::lock_guard hold(g.lock);
        std::erase_if(g.records, [&free](const FPublishedRecord* record) {
            if (record->holds_.load(std::memory_order_acquire) != 0)
                return false;
            free.push_back(record);
            return true;
        });
        waiting = static_cast<int32_t>(g.records.size());
    }
    for (const FPublishedRecord* record : free)
        delete record;
    return waiting;
}

FPublished::~FPublished()
{
    FEpochReclaimer::retire(current_.exchange(nullptr, std::memory_order_seq_cst), &bury);
}

void FPublished::publish(const FPublishedRecord* record)
{
    FEpochReclaimer::retire(current_.exchange(record, std::memory_order_seq_cst), &bury);
    reclaim();
}

void FPublished::releaseThreadHolds() { dropHolds(); }

const FPublishedRecord* FPublished::readAndHold(std::optional<FEpochReclaimer::ReadSection>& section,
                                                bool outer) const
{
    detail::FHeldRecords& held = detail::heldRecords;
    // An outer reader may be using any record the thread holds: a nested one only takes
    // a free place, else it reads inside a section for its own life.
    const FPublishedRecord** place = nullptr;
    if (!outer) {
        for (const FPublishedRecord*& record : held.records)
            if (!record) {
                place = &record;
                break;
            }
    } else {
        place = &held.records[held.next];
        held.next = (held.next + 1) % detail::FHeldRecords::kCount;
    }
    if (!place) {
        section.emplace();
        return current_.load(std::memory_order_seq_cst);
    }
    // The section keeps the record from being freed until the hold is taken.
    FEpochReclaimer::ReadSection reading;
    const FPublishedRecord* current = current_.load(std::memory_order_seq_cst);
    if (!current)
        return nullptr;
    current->holds_.fetch_add(1, std::memory_order_relaxed);
    if (*place)
        releaseHold(*place);
    *place = current;
    return current;
}

} // namespace lumetra
