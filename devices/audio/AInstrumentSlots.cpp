/*
 * Forwards the slot calls to whichever hook table is installed, through one atomic pointer that is
 * the shared state here. Each call loads the pointer once and tests both the table and its own
 * entry, so a missing table or a null hook makes the call do nothing.
 */
#include "devices/audio/AInstrumentSlots.h"

#include <atomic>

namespace lumetra {

namespace {
// Read on the audio thread (render) as well.
std::atomic<const AInstrumentSlotHooks*> gHooks{nullptr};
}

const AInstrumentSlotHooks* setInstrumentSlotHooks(const AInstrumentSlotHooks* hooks) {
    // The release half makes a table's fields visible to a thread that acquires the pointer. A
    // call that loaded the old table may still be using it after this returns.
    return gHooks.exchange(hooks, std::memory_order_acq_rel);
}

void instrumentSlotsClear() {
    if (const AInstrumentSlotHooks* h = gHooks.load(std::memory_order_acquire); h != nullptr && h->clear != nullptr)
        h->clear();
}

void instrumentSlotSet(int32_t slot, ANEffectInterface* effect) {
    if (const AInstrumentSlotHooks* h = gHooks.load(std::memory_order_acquire); h != nullptr && h->set != nullptr)
        h->set(slot, effect);
}

void instrumentSlotRemove(int32_t slot) {
    if (const AInstrumentSlotHooks* h = gHooks.load(std::memory_order_acquire); h != nullptr && h->remove != nullptr)
        h->remove(slot);
}

void instrumentSlotSetActive(int32_t slot, bool on) {
    if (const AInstrumentSlotHooks* h = gHooks.load(std::memory_order_acquire);
        h != nullptr && h->setActive != nullptr)
        h->setActive(slot, on);
}

void instrumentSlotsRender() {
    if (const AInstrumentSlotHooks* h = gHooks.load(std::memory_order_acquire); h != nullptr && h->render != nullptr)
        h->render();
}

void instrumentSlotsResume() {
    if (const AInstrumentSlotHooks* h = gHooks.load(std::memory_order_acquire); h != nullptr && h->resume != nullptr)
        h->resume();
}

} // namespace lumetra
