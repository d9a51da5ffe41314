// The timecode generator's pump on the time-critical path, under the real-time guard: it
// allocates nothing, takes no lock and waits for nothing.
#include <gtest/gtest.h>

#include <array>

#include "devices/core/PMidiEvent.h"
#include "devices/core/PMidiPort.h"
#include "devices/core/PStudio.h"
#include "engine/tests/support/RealTimeAllocationGuard.h"
#include "engine/tests/support/RealTimeInterposer.h"
#include "foundation/object/RealTimeGuard.h"
#include "foundation/settings/FDefaultPool.h"
#include "midi/devices/TMTCGenerator.h"
#include "platform/posix/TMonotonicClock.h"
#include "transport/TGTransport.h"

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

// Keeps the data bytes in place, taking nothing.
struct Sink : PMidiInputHandler {
    void handleMidiEvent(int32_t, PMidiEvent* event) override
    {
        // Past 4096 bytes only the count goes on, so differences of count stay right. The fixed
        // array also keeps the sink from allocating inside the measured section.
        if (count < data.size())
            data[count] = event->getData1();
        ++count;
    }
    std::array<uint8_t, 4096> data{};
    size_t count = 0;
};

TEST(MtcRealTimeTest, ThePumpAllocatesNothingAndTakesNoLock)
{
    // The zero counts expected at the end prove something only while both counters are at work, so
    // the test stops here if either is not.
    ASSERT_TRUE(realTimeGuardCounts());
    ASSERT_TRUE(interposerCounts());
    TManualClock clock;
    TMonotonicClock::install(&clock);
    clock.setSeconds(10.0);
    TGTransport::resetForTesting();
    gTransport().tick();
    {
        // The inner scope destroys the generator, sink and input before the transport is reset and
        // the manual clock taken away below.
        TMTCGenerator generator;
        Sink sink;
        PMidiInput input(nullptr, "Sink", &sink, 0);
        ASSERT_TRUE(generator.getTimecodeOutput()->connect(&input));
        gTransport().setFrameRate(30.0f);
        gTransport().setTimecodeDomain(5);
        ASSERT_TRUE(generator.locate(TTime(gSecondsDomain, 0.0))); // a full frame: not timed
        ASSERT_TRUE(gTransport().start());
        double now = 10.0;
        clock.setSeconds(now += 0.02);
        gTransport().tick();
        generator.onEvent(TMTCGenerator::kPumpId, 0.0); // the pool has its blocks now
        const size_t before = sink.count;
        resetRealTimeCounts();
        resetInterposedCounts();
        for (int32_t pass = 0; pass < 50; ++pass) {
            clock.setSeconds(now += 0.1);
            gTransport().tick();
            // Opened after the clock step and the tick, so the section covers the pump alone; it
            // closes with each pass.
            RealTimeSection section;
            generator.onEvent(TMTCGenerator::kPumpId, 0.0);
        }
        // Both sets of counts are copied before the first expectation, so nothing the checks do
        // can show up in them.
        const RealTimeCounts counts = realTimeCounts();
        const InterposedCounts calls = interposedCounts();
        // At 30 fps four quarter frames a frame make 120 a second, so a pass of 0.1 s is due 12
        // and fifty passes 600. One pass of slack leaves 588, which shows that the pump was really
        // sending while it was measured.
        EXPECT_GE(sink.count - before, 50u * 12u - 12u);
        EXPECT_EQ(counts.allocations, 0u);
        EXPECT_EQ(counts.frees, 0u);
        EXPECT_EQ(counts.violations, 0u);
        EXPECT_EQ(calls.locks, 0u);
        EXPECT_EQ(calls.waits, 0u);
        EXPECT_EQ(calls.systemCalls, 0u);
        gTransport().stop();
        gTransport().tick();
        generator.getTimecodeOutput()->disconnectAll();
    }
    TGTransport::resetForTesting();
    TMonotonicClock::install(nullptr);
}

}} // namespace
} // namespace lumetra::test
