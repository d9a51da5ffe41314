#pragma once
// The mixer's two instrument slots, seen from the operator graph: one table of hooks that
// the mixer fills when it hosts instruments. Until then the table is empty and every call
// does nothing (no slot holds an operator).

#include <cstdint>

namespace lumetra {

class ANEffectInterface;

struct AInstrumentSlotHooks {
    // Empties both slots.
    void (*clear)() = nullptr;
    // Makes the slot's operator for the effect and tells the effect its host.
    void (*set)(int32_t slot, ANEffectInterface* effect) = nullptr;
    // Removes the slot's operator, with the engine's processing held.
    void (*remove)(int32_t slot) = nullptr;
    void (*setActive)(int32_t slot, bool on) = nullptr;
    // Each active slot operator's process with slice -1 (the audio thread, before the chain).
    void (*render)() = nullptr;
    // Each slot operator's resume (at a reconfiguration).
    void (*resume)() = nullptr;
};

// Installs the table (null empties it); answers the previous one. The caller keeps it.
const AInstrumentSlotHooks* setInstrumentSlotHooks(const AInstrumentSlotHooks* hooks);

void instrumentSlotsClear();
void instrumentSlotSet(int32_t slot, ANEffectInterface* effect);
void instrumentSlotRemove(int32_t slot);
void instrumentSlotSetActive(int32_t slot, bool on);
void instrumentSlotsRender();
void instrumentSlotsResume();

} // namespace lumetra
