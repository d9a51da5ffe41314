#pragma once
// What a real-time test asserts of the counts of its section: no allocation, free, guard
// violation, lock, wait or system call.

#include <gtest/gtest.h>

#include "engine/tests/support/RealTimeAllocationGuard.h"
#include "engine/tests/support/RealTimeInterposer.h"

namespace lumetra {

inline void expectNothingTakenInTheSection(const RealTimeCounts& counts, const InterposedCounts& calls)
{
    EXPECT_EQ(counts.allocations, 0u);
    EXPECT_EQ(counts.frees, 0u);
    EXPECT_EQ(counts.violations, 0u);
    EXPECT_EQ(calls.locks, 0u);
    EXPECT_EQ(calls.waits, 0u);
    EXPECT_EQ(calls.systemCalls, 0u);
}

} // namespace lumetra
