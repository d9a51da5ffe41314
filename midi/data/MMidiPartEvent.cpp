#include "midi/data/MMidiPartEvent.h"

#include "foundation/object/FClass.h"
#include "model/MDataNode.h"

#include <atomic>

namespace lumetra {

namespace {

// Read on the Timer thread by the players.
std::atomic<uint32_t> gSetupFlags{0};

} // namespace

MMidiPartEvent::MMidiPartEvent(const MMidiPartEvent& other) : MPartEvent(other)
{
    MDataNode* shared = getNode();
    if (!shared)
        return;
    auto* own = static_cast<MDataNode*>(shared->clone());
    setNode(own);
    if (own)
        own->release();
}

bool MMidiPartEvent::chasesAtCycleWrap() const { return (getSetupFlags() & kChaseAtCycleWrap) != 0; }

uint32_t MMidiPartEvent::getSetupFlags() { return gSetupFlags.load(std::memory_order_relaxed); }
void MMidiPartEvent::setSetupFlags(uint32_t flags) { gSetupFlags.store(flags, std::memory_order_relaxed); }

void registerMidiPartClasses()
{
    registerClass<MMidiPartEvent>(MPartEvent::classRecord(), &createDefaultInstance<MMidiPartEvent>);
}

} // namespace lumetra
