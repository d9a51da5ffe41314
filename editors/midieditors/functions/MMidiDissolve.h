#pragma once
// "Dissolve Part": one selected MIDI part split into a new part per MIDI channel (each on a
// new track of that channel) or per pitch (each on a new track), the source part muted;
// one undo step.

#include <cstdint>

namespace lumetra {

class GAction;
class MEditContextHolder;

// 1 done (or possible), -1 not possible (no single selected part to dissolve) or
// cancelled.
int32_t dissolvePart(MEditContextHolder& holder, GAction* action, bool query);

} // namespace lumetra
