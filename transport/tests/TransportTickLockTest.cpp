// What each tick of the transport locks: its tick lock always, the command lock only in a
// tick that finds a request waiting, the event lock only while events are scheduled.
#include "engine/tests/support/RealTimeAllocationGuard.h"
#include "foundation/object/RealTimeGuard.h"
#include "transport/tests/TransportTestSupport.h"

#include <gtest/gtest.h>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

class TransportTickLocks : public TransportFixture {
protected:
    // The locks the next ticks take, one per 10 ms of clock time.
    uint64_t locksOver(int32_t ticks)
    {
        resetRealTimeCounts();
        {
            const RealTimeSection section;
            for (int32_t k = 0; k < ticks; ++k) {
                clock.advanceSeconds(0.01);
                transport().tick();
            }
        }
        return realTimeCounts().violations;
    }
    void startRunning()
    {
        transport().start();
        transport().tick();
        clock.advanceSeconds(transport().getLeadTime() + 0.001);
        transport().tick();
        ASSERT_EQ(transport().getPlayState(), TGTransport::kRunning);
    }
};

TEST_F(TransportTickLocks, ARunningTickTakesTheCommandAndEventLocksOnlyWhenThereIsSomethingToTake)
{
    ASSERT_TRUE(realTimeGuardCounts()) << "the guard must see what it counts";
    startRunning();
    EXPECT_EQ(locksOver(10), 10u) << "nothing asked, nothing scheduled: the tick lock alone";
    // A punch-in point is a scheduled event: each tick looks for it under the event lock.
    transport().setPunchInTime(seconds(60.0));
    transport().setPunchInOn(true);
    EXPECT_EQ(locksOver(10), 20u);
    transport().setPunchInOn(false);
    EXPECT_EQ(locksOver(10), 10u) << "the event gone, so is its lock";
    // A request waiting: the tick that finds it takes the command lock, once per look.
    transport().setAutoStopTime(0.0, false);
    transport().stop();
    const uint64_t withRequest = locksOver(1);
    EXPECT_GT(withRequest, 1u);
    EXPECT_EQ(transport().getPlayState(), TGTransport::kStopped);
    EXPECT_FALSE(transport().isBusy());
    EXPECT_EQ(locksOver(10), 10u);
}

}} // namespace
} // namespace lumetra
