// The mixing side of a strip under the real-time guard: taking a published setup and
// running every kind of kernel, steady and ramping, neither allocates nor locks.

#include <gtest/gtest.h>

#include <vector>

#include "engine/mixing/ChannelStrip.h"
#include "engine/mixing/tests/FakeBus.h"
#include "engine/tests/support/RealTimeAllocationGuard.h"
#include "foundation/object/RealTimeGuard.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

struct Shape {
    const char* name;
    int32_t bands;
    int32_t sends;
    bool bandTypeZero; // the general kernel without EQ
};

TEST(MixingRealTime, AdoptingSetupsAndRunningKernelsNeitherAllocatesNorLocks)
{
    const Shape shapes[] = {
        {"E0S0", 0, 0, false}, {"E4S0", 4, 0, false}, {"E0S4", 0, 4, false},
        {"E4S4", 4, 4, false}, {"EqAny", 4, 8, false}, {"NoEqAny", 4, 8, true},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        FakeBus bus;
        ChannelStrip strip{bus};
        for (int32_t b = 0; b < shape.bands; ++b)
            strip.setParameter(3, 1, 0, b);
        for (int32_t s = 0; s < shape.sends; ++s) {
            bus.levels[s] = 1.0f;
            bus.slotOn[s] = true;
            strip.routeSend(s, -(s + 1));
            strip.setParameter(9, 0.5f, 0, s);
            strip.setParameter(10, 1, 0, s);
        }
        if (shape.bandTypeZero)
            strip.setParameter(14, 0, 0, 0);

        std::vector<float> source(FakeBus::kBlock), left(FakeBus::kBlock), right(FakeBus::kBlock);
        for (size_t n = 0; n < source.size(); ++n)
            source[n] = float(int32_t(n * 37 % 200) - 100) / 100.0f;

        resetRealTimeCounts();
        for (int32_t block = 0; block < 8; ++block) {
            // The control side changes gains, sends and bands between blocks, so that
            // the audio side adopts fresh setups and runs ramp blocks.
            strip.setGains(0.25f + 0.1f * float(block), 0.5f);
            if (shape.sends)
                strip.setParameter(9, 0.1f * float(block + 1), 0, 0);
            if (shape.bands)
                strip.setParameter(5, 0.2f + 0.1f * float(block), 0, 0);
            {
                RealTimeSection section;
                strip.adoptSetup();
                (strip.*strip.kernelFloat)(left.data(), source.data(), int32_t(FakeBus::kBlock),
                                           right.data());
                // A steady block after the ramp.
                (strip.*strip.kernelFloat)(left.data(), source.data(), int32_t(FakeBus::kBlock),
                                           right.data());
            }
        }
        const RealTimeCounts counts = realTimeCounts();
        EXPECT_EQ(counts.allocations, 0u);
        EXPECT_EQ(counts.frees, 0u);
        EXPECT_EQ(counts.violations, 0u);
        EXPECT_NE(left[1], 0.0f);
    }
}

TEST(MixingRealTime, TheGuardSeesAnEngineAllocationInsideASection)
{
    ASSERT_TRUE(realTimeGuardCounts());
    resetRealTimeCounts();
    {
        RealTimeSection section;
        BufferSet set(64, 2, 0);
    }
    EXPECT_GE(realTimeCounts().violations, 1u);
}

}} // namespace
} // namespace lumetra
