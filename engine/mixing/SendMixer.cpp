/*
 * Records which send effect sits in each slot and whether it is on, in tables shared by the whole
 * process; a mixer itself keeps only counts derived from them. registerSlot and switchSlot write
 * through the static store calls, then recount and announce. The store calls alone leave a mixer's
 * counts as they were.
 */
#include "engine/mixing/SendMixer.h"

namespace lumetra {

std::atomic<bool> engineOfflineRender{false};

namespace {
struct Slot {
    std::atomic<SendEffect*> object{nullptr};
    std::atomic<uint8_t> on{0};
};
Slot gSlots[SendMixer::kRows][SendMixer::kSlots];

bool validSlot(int32_t row, int32_t slot)
{
    return row >= 0 && row < SendMixer::kRows && slot >= 0 && slot < SendMixer::kSlots;
}
} // namespace

// The count picks up slots stored before this mixer existed.
SendMixer::SendMixer(uint32_t blockLength_) : blockLength(blockLength_) { count(); }

SendMixer::~SendMixer() = default;

void SendMixer::storeSlot(SendEffect* object, int32_t row, int32_t slot)
{
    if (!validSlot(row, slot))
        return;
    // An effect with one input and two outputs is taken in row 0 but stored as null in row 1.
    const int32_t minInputs = row == 1 ? 2 : 1;
    const bool qualifies = object && object->outputCount >= 2 && object->inputCount >= minInputs &&
                           (engineOfflineRender.load(std::memory_order_relaxed) || object->status >= 0);
    // The on byte keeps its value: a slot that loses its object reads as off in isOn, and as on
    // again once a qualifying object arrives.
    gSlots[row][slot].object.store(qualifies ? object : nullptr, std::memory_order_release);
}

void SendMixer::storeSwitch(int32_t row, int32_t slot, bool on)
{
    if (!validSlot(row, slot))
        return;
    Slot& s = gSlots[row][slot];
    s.on.store(on && s.object.load(std::memory_order_acquire) ? 1 : 0, std::memory_order_release);
}

int32_t SendMixer::registerSlot(SendEffect* object, int32_t row, int32_t slot)
{
    if (!validSlot(row, slot))
        return 0;
    storeSlot(object, row, slot);
    count();
    changed(kSlotsChanged);
    return 1;
}

void SendMixer::switchSlot(int32_t row, int32_t slot, bool on)
{
    if (!validSlot(row, slot))
        return;
    // The bytes are compared, not the request: switching on an empty slot that was off announces
    // nothing.
    const bool was = gSlots[row][slot].on.load(std::memory_order_acquire) != 0;
    storeSwitch(row, slot, on);
    count();
    if (was != (gSlots[row][slot].on.load(std::memory_order_acquire) != 0))
        changed(kSlotsChanged);
}

bool SendMixer::isOn(int32_t row, int32_t slot) const
{
    if (!validSlot(row, slot))
        return false;
    const Slot& s = gSlots[row][slot];
    return s.on.load(std::memory_order_acquire) && s.object.load(std::memory_order_acquire);
}

void SendMixer::resetSlots()
{
    for (auto& row : gSlots)
        for (auto& s : row) {
            s.object.store(nullptr);
            s.on.store(0);
        }
}

void SendMixer::count()
{
    int32_t counts[kRows] = {0, 0};
    for (int32_t r = 0; r < kRows; ++r)
        for (int32_t k = 0; k < kSlots; ++k)
            counts[r] += isOn(r, k) ? 1 : 0;
    activeRow0 = counts[0];
    activeRow1 = counts[1];
}

} // namespace lumetra
