/*
 * Keeps one installed maker for all effects in an atomic pointer; without a maker or an element
 * the result is null.
 */
#include "midi/effects/builtin/PEffectKeyboard.h"

#include <atomic>

namespace lumetra {

namespace {
std::atomic<PEffectKeyboardMaker> gMaker{nullptr};
}

void setEffectKeyboardMaker(PEffectKeyboardMaker maker) { gMaker.store(maker); }

UView* makeEffectKeyboard(PKeyboardEffect& effect, UIElement* element)
{
    PEffectKeyboardMaker maker = gMaker.load();
    return maker && element ? maker(effect, element) : nullptr;
}

} // namespace lumetra
