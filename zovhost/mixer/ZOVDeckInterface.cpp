/*
 * Keeps the process-wide deck pointer without owning it; null until set is called.
 */
#include "zovhost/mixer/ZOVDeckInterface.h"

namespace lumetra {

namespace {
ZOVDeckInterface* gDeck = nullptr;
} // namespace

ZOVDeckInterface* ZOVDeckInterface::get() { return gDeck; }

void ZOVDeckInterface::set(ZOVDeckInterface* deck) { gDeck = deck; }

} // namespace lumetra
