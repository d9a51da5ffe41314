/*
 * Holds the engine's process-wide error word and three one-shot flags that are raised on one
 * thread and taken on another. A condition raised several times before a take is reported once.
 */
#include "engine/EngineStatus.h"

namespace lumetra {

namespace {
std::atomic<bool> gPendingReport{false};
std::atomic<bool> gDiskShortage{false};
std::atomic<bool> gRecordShortage{false};
}

EngineErrorFlags& engineErrorFlags()
{
    static EngineErrorFlags flags;
    return flags;
}

void engineRaisePendingReport() { gPendingReport.store(true, std::memory_order_relaxed); }
// The exchange reads and clears in one step, so a raise that lands during a take is not lost.
bool engineTakePendingReport() { return gPendingReport.exchange(false, std::memory_order_relaxed); }

void engineRaiseDiskShortage() { gDiskShortage.store(true, std::memory_order_relaxed); }
bool engineTakeDiskShortage() { return gDiskShortage.exchange(false, std::memory_order_relaxed); }

void engineRaiseRecordShortage() { gRecordShortage.store(true, std::memory_order_relaxed); }
bool engineTakeRecordShortage() { return gRecordShortage.exchange(false, std::memory_order_relaxed); }

} // namespace lumetra
