// The metronome switched on and off and reset from the main thread while the transport's
// own timer thread runs its clock steps and clicks.
#include <gtest/gtest.h>

#include <cstdlib>

#include "devices/audio/tests/AudioFakes.h"
#include "devices/core/tests/DeviceTestSupport.h"
#include "devices/midi/TMetronome.h"
#include "devices/midi/tests/MetronomeTestSupport.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/text/CmString.h"
#include "persistence/files/tests/TempFolder.h"
#include "transport/TGTransport.h"

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

// Fixture with a studio whose metronome plays into a NoteSink, so the test can wait for clicks
// made on another thread. The studio takes its settings from a temporary folder, which is set up
// before the pool and transport are reset.
class MetronomeThreadTest : public StudioTest {
protected:
    void SetUp() override
    {
        ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        FDefaultPool::resetForTesting();
        TGTransport::resetForTesting();
        StudioTest::SetUp();
        sink = new NoteSink;
        studio->addDevice(sink, 0);
        studio->setDefaultObject("Metronome", PMidiDevice::kOutputDeviceKey, new CmString("Sink"));
        // These two names must match the device name and input name NoteSink gives itself; with no
        // match no click reaches the sink and every wait runs out.
        studio->setDefaultObject("Metronome", PMidiDevice::kOutputPortKey, new CmString("In"));
        // Thirty-second notes: a click every 62.5 ms at 120 BPM.
        studio->setDefaultValue("Metronome", "UseCountBase", 1);
        // A quarter lasts 500 ms at 120 BPM and a 1/32 is an eighth of that: 500 / 8 = 62.5 ms.
        studio->setDefaultValue("Metronome", "CountBaseN", 1);
        studio->setDefaultValue("Metronome", "CountBaseD", 32);
    }
    void TearDown() override
    {
        StudioTest::TearDown();
        TGTransport::resetForTesting();
        FDefaultPool::resetForTesting();
        ::unsetenv("XDG_CONFIG_HOME");
    }
    // The message lives on the stack and ends with the call. The test must set `metronome` first,
    // since it starts out null.
    bool send(const char* name)
    {
        FMessage message(name);
        return metronome->handleMessage(&message);
    }

    testing::TempFolder dir;
    FakeEngine engine;
    FakeTransportDevice transportDevice;
    NoteSink* sink = nullptr;
    TMetronome* metronome = nullptr;
};

TEST_F(MetronomeThreadTest, SwitchingAndResettingWhileTheTimerThreadClicks)
{
    ASSERT_TRUE(createMetronome());
    metronome = TMetronome::getMetronome();
    studio->activate();
    ASSERT_TRUE(gTransport().startClock()) << "the timer thread runs";
    gTransport().locate(TTime(gSecondsDomain, 0.0));
    gTransport().start();
    ASSERT_TRUE(sink->waitForMoreThan(0, 30.0)) << "the timer thread hands out clicks";
    // Round 0 does both the reset and the count-in; after it, resets fall on rounds 4, 8, 12 and
    // 16 and count-ins on 5, 10 and 15.
    for (int32_t round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        EXPECT_TRUE(send("Deactivate"));
        EXPECT_FALSE(metronome->isOn());
        EXPECT_TRUE(send("Activate"));
        if (round % 4 == 0)
            metronome->reset(false);
        if (round % 5 == 0) {
            FMessage countIn("CountIn");
            metronome->handleMessage(&countIn);
            FMessage countInStop("CountInStop");
            metronome->handleMessage(&countInStop);
            gTransport().start();
        }
        // Counted after the switching, so clicks from before it cannot satisfy the wait: with 40
        // notes here, a 41st must arrive.
        const size_t before = sink->notes().size();
        ASSERT_TRUE(sink->waitForMoreThan(before, 30.0)) << "clicking resumed";
    }
    EXPECT_TRUE(metronome->isOn());
    // The timer thread has to stop before TearDown takes the studio and the sink apart.
    gTransport().stopClock();
}

}} // namespace
} // namespace lumetra::test
