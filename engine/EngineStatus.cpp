#include "engine/EngineStatus.h"

namespace lumetra {

namespace {
std::atomic<bool> gPendingReport{false};
}

EngineErrorFlags& engineErrorFlags()
{
    static EngineErrorFlags flags;
    return flags;
}

void engineRaisePendingReport() { gPendingReport.store(true, std::memory_order_relaxed); }
bool engineTakePendingReport() { return gPendingReport.exchange(false, std::memory_order_relaxed); }

} // namespace lumetra
