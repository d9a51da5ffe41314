// The device automation object: switches and idle registration, immediate values, ramps
// on the audio path and the controls that follow them on idle.

#include "model/automation/tests/AutomationTestSupport.h"

#include "foundation/messaging/FMessage.h"
#include "foundation/object/RealTimeGuard.h"
#include "model/MModelServices.h"
#include "model/automation/PAutomation.h"
#include "model/playback/PParamEvent.h"
#include "transport/TGTransport.h"

#include <algorithm>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

// Checks the automation object of one device against a fake device that records the calls it gets
// and a fake idle list that records who is registered. A value takes two paths: "play" calls go to
// the device straight from applying or processing an event, while the control's copy waits in a
// queue until an idle pass delivers it as "show". The MAutomation tests add a ring between the two
// sides: events are pushed, process() plays a time range, and takeReturns() brings back finished
// events so that their references are dropped. The fixture owns the device and the idle list; a
// test creates and releases its own automation object before teardown.
class DeviceAutomationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The transport and the services are shared by the whole process, so they are reset on
        // both sides of a test. The services hold a bare pointer to the fixture's idle member,
        // which must not outlive the fixture.
        TGTransport::resetForTesting();
        MModelServices::instance().idle = &idle;
        device = new FakeDevice;
    }
    void TearDown() override
    {
        device->release();
        MModelServices::resetForTesting();
        TGTransport::resetForTesting();
    }
    // A change of `tag` from `from` to `to` over `length` seconds at `time`.
    static PParamEvent* change(double time, double length, float from, float to, int32_t tag = 1)
    {
        // The caller owns the one reference the new event starts with and has to release it, also
        // after pushing the event to a queue. With length 0 and equal values, as in change(3.0,
        // 0.0, 0.4f, 0.4f), the event is a single value instead of a ramp.
        auto* event = new PParamEvent(nullptr, tag, time, from);
        event->setTarget(to);
        event->setLength(length);
        return event;
    }
    static bool idleMessage(CmObject* receiver)
    {
        // The message is handled before handleMessage returns, so it can be released right after.
        // The result tells whether the automation had anything to do: it is false while no control
        // value waits.
        auto* message = new FMessage(PAutomation::kIdleMessage);
        const bool handled = receiver->handleMessage(message);
        message->release();
        return handled;
    }

    FakeIdle idle;
    FakeDevice* device = nullptr;
};

// Registration depends on the two switches together: the first one turned on adds the object to
// the idle list and the last one turned off removes it. Turning on the second must not add a
// second entry, or one removal would leave a stale pointer behind.
TEST_F(DeviceAutomationTest, SwitchesKeepTheIdleRegistrationWhileEitherIsOn)
{
    auto* automation = new PAutomation(device);
    EXPECT_FALSE(automation->isIdleRegistered());
    automation->setReadEnabled(true);
    EXPECT_EQ(idle.receivers, std::vector<CmObject*>{automation});
    automation->setWriteEnabled(true);
    EXPECT_EQ(idle.receivers.size(), 1u) << "registered once";
    automation->setReadEnabled(false);
    EXPECT_TRUE(automation->isIdleRegistered()) << "write is still on";
    automation->setWriteEnabled(false);
    EXPECT_FALSE(automation->isIdleRegistered());
    EXPECT_TRUE(idle.receivers.empty());

    // A control bound to the object's own switch switches the device too.
    automation->getReadValue()->changeValue(1);
    // This is the other direction: the change starts at the object's own value, as a bound control
    // would make it, and has to arrive in the device's value.
    EXPECT_TRUE(automation->isReadOn());
    EXPECT_EQ(device->getReadEnableValue()->getValue(), 1);
    automation->getWriteValue()->changeValue(1);
    EXPECT_EQ(device->getWriteEnableValue()->getValue(), 1);
    EXPECT_EQ(automation->getReadValue()->getTag(), 4016);
    EXPECT_EQ(automation->getWriteValue()->getTag(), 4015);
    // Both switches are still on here, so the object is registered when its last reference goes.
    // Without the removal in the destructor the idle list would keep a dangling pointer.
    automation->release();
    EXPECT_TRUE(idle.receivers.empty()) << "the destructor unregisters";
}

TEST_F(DeviceAutomationTest, DetachingKeepsTheDeviceSwitchesAttachingChangesNone)
{
    auto* automation = new PAutomation(device);
    // The switches are set on the device itself, not through the automation. Detaching then has to
    // take over what the device holds at that moment: read on, write off.
    device->setReadEnable(true);
    device->setWriteEnable(false);
    automation->setDevice(nullptr);
    EXPECT_TRUE(automation->isReadOn());
    EXPECT_EQ(automation->getWriteValue()->getValue(), 0);

    auto* other = new FakeDevice;
    automation->setDevice(other);
    // The automation has read on at this point and the new device has it off, so a copy in the
    // attaching direction would show up as 1.
    EXPECT_EQ(other->getReadEnableValue()->getValue(), 0) << "attaching copies nothing";
    EXPECT_EQ(automation->getDevice(), other);
    automation->setDevice(nullptr);
    EXPECT_FALSE(automation->isReadOn()) << "the other device's switches";
    automation->release();
    other->release();
}

// Applies a value event directly, without the read switch: read is off throughout this test and
// the value is still played. Testing the switch is left to sendEvent.
TEST_F(DeviceAutomationTest, AnImmediateValueGoesToTheEngineAtOnceAndToTheControlOnIdle)
{
    auto* automation = new PAutomation(device);
    device->number.setNormalized(0.0f);
    EXPECT_FALSE(idleMessage(automation)) << "nothing to show";

    PParamEvent* event = change(3.0, 0.0, 0.4f, 0.4f);
    event->setChase(PAutomation::kImmediate);
    automation->applyEvent(event);
    // An immediate value is sent with the time -1.0, not with the event's own 3.0.
    EXPECT_EQ(device->calls, (std::vector<DeviceCall>{{"play", 1, -1.0, 0.4f}}));
    EXPECT_EQ(event->getRetainCount(), 1) << "queued nowhere";
    // What waits for idle is the value for the control, not the event, whose retain count has not
    // grown.
    EXPECT_EQ(automation->getIdleCount(), 1);
    EXPECT_NE(device->number.getNormalized(), 0.4f) << "not yet: controls change on the main thread";

    EXPECT_TRUE(idleMessage(automation));
    EXPECT_EQ(device->calls.back(), (DeviceCall{"show", 1, 0.0, 0.4f}));
    EXPECT_FLOAT_EQ(device->number.getNormalized(), 0.4f);
    EXPECT_EQ(automation->getIdleCount(), 0);

    // A control that is being edited keeps its value.
    device->number.setEditing(true);
    automation->applyEvent(event);
    // The pass still counts as handled while the control is being edited.
    EXPECT_TRUE(idleMessage(automation));
    EXPECT_FLOAT_EQ(device->number.getNormalized(), 0.4f);
    device->number.setEditing(false);
    event->release();
    automation->release();
}

// The same event is sent twice, first with read off and then with read on. The one "play" call
// therefore comes from the second attempt, and the first was dropped, not kept for later.
TEST_F(DeviceAutomationTest, ReadOffSendsNothing)
{
    auto* automation = new PAutomation(device);
    device->setAutomation(automation);
    PParamEvent* event = change(0.0, 0.0, 0.5f, 0.5f);
    event->setChase(PAutomation::kImmediate);
    automation->sendEvent(event);
    EXPECT_TRUE(device->calls.empty());
    automation->setReadEnabled(true);
    automation->sendEvent(event);
    EXPECT_EQ(device->played().size(), 1u);
    // The device lives until teardown, so its link to the automation is cut before the automation
    // is released.
    device->setAutomation(nullptr);
    event->release();
    automation->release();
}

// The audio path: a ramp goes out in steps no closer than 0.02 s, with no allocation and
// no lock, and the controls follow the line on idle.
TEST_F(DeviceAutomationTest, RampsGoOutInStepsOnTheAudioPathAndTheControlsFollowOnIdle)
{
    auto* automation = new MAutomation;
    automation->setDevice(device);
    device->setAutomation(automation);
    automation->setReadEnabled(true);
    PParamEvent* ramp = change(1.0, 1.0, 0.2f, 0.7f);
    automation->pushPlayback(ramp);
    ramp->release();

    // The count is compared with its value before the section, so violations from earlier work do
    // not matter.
    const uint64_t violations = realTimeViolationCount();
    {
        RealTimeSection section;
        // Blocks of 512 frames at 48 kHz last about 10.7 ms and do not line up with the ramp's
        // steps. The loop runs on to 3.0, past the ramp's end at 2.0, so that the end value is
        // sent as well.
        for (double t = 0.0; t < 3.0; t += 512.0 / 48000.0)
            automation->process(t, t + 512.0 / 48000.0);
    }
    EXPECT_EQ(realTimeViolationCount(), violations) << "no allocation and no lock on the audio path";
    const std::vector<DeviceCall> played = device->played();
    ASSERT_EQ(played.size(), 52u) << "51 steps and the end value";
    for (size_t k = 0; k < 51; ++k) {
        SCOPED_TRACE(k);
        // Step k lies at 1 + k/51 with the value 0.2 + k * 0.5/51. Step 0 is 0.2 at 1.0 and step
        // 50 is about 0.690 at 1.980, so the line by itself never reaches 0.7.
        EXPECT_NEAR(played[k].time, 1.0 + double(k) / 51, 1e-9);
        EXPECT_NEAR(played[k].value, 0.2 + double(k) * 0.5 / 51, 1e-5);
    }
    // The 52nd call carries the target itself, compared exactly, so no rounding from the steps
    // remains in the final value.
    EXPECT_EQ(played.back().value, double(0.7f));

    // The control's copy: at 1.5 s half way, and the target once the ramp is over.
    automation->processIdleQueue(1.5);
    EXPECT_EQ(device->calls.back().what, "show");
    EXPECT_NEAR(device->calls.back().value, 0.45, 1e-6);
    EXPECT_EQ(automation->getIdleCount(), 1) << "the rest of the ramp waits";
    automation->processIdleQueue(2.5);
    EXPECT_NEAR(device->calls.back().value, 0.7, 1e-6);
    EXPECT_EQ(automation->getIdleCount(), 0);
    device->setAutomation(nullptr);
    automation->release();
}

// A flush reaches the audio path as a command: what was queued before it never plays,
// what comes after it does; the released events come back to this side.
TEST_F(DeviceAutomationTest, ClearingTravelsToTheAudioPathInOrder)
{
    auto* automation = new MAutomation;
    automation->setDevice(device);
    device->setAutomation(automation);
    automation->setReadEnabled(true);
    PParamEvent* before = change(0.5, 1.0, 0.0f, 1.0f);
    PParamEvent* after = change(0.25, 0.0, 0.3f, 0.3f);
    automation->pushPlayback(before);
    // The ramp runs from 0.5 to 1.5, so this block stops in the middle of it. The part after 0.75
    // would play in the next block if the clear did not remove it.
    automation->process(0.0, 0.75);
    const size_t playedBefore = device->played().size();
    EXPECT_GT(playedBefore, 0u);
    automation->clearQueues();
    EXPECT_EQ(automation->getIdleCount(), 0) << "the clear drops the controls' values too";
    automation->pushPlayback(after);
    automation->process(0.75, 2.0);
    const std::vector<DeviceCall> played = device->played();
    ASSERT_EQ(played.size(), playedBefore + 1) << "only the value after the clear";
    // The event's time of 0.25 is already past when the block starts at 0.75. It is played late
    // with its own time, not dropped.
    EXPECT_EQ(played.back(), (DeviceCall{"play", 1, 0.25, 0.3f}));
    // References held on the audio path are given up here, on the pushing side. The count of 1
    // left afterwards is the test's own.
    automation->takeReturns();
    EXPECT_EQ(before->getRetainCount(), 1) << "the audio path's references came back and went";
    before->release();
    after->release();
    device->setAutomation(nullptr);
    automation->release();
}

TEST_F(DeviceAutomationTest, AFullPlaybackRingKeepsTheRestInOrderAndAClearStillGetsThrough)
{
    auto* automation = new MAutomation;
    automation->setDevice(device);
    device->setAutomation(automation);
    automation->setReadEnabled(true);
    const int32_t capacity = MAutomation::kPlaybackCapacity;
    for (int32_t i = 0; i < capacity + 10; ++i) {
        // The index doubles as the tag, so the order of the played calls can be read from their
        // tags.
        PParamEvent* event = change(0.001 * i, 0.0, 0.5f, 0.5f, i);
        automation->pushPlayback(event);
        event->release();
    }
    // The ring takes capacity - 1 events, and of the capacity + 10 pushed, 11 are left over. They
    // wait on the pushing side.
    EXPECT_EQ(automation->getWaitingCount(), 11) << "one slot stays free for a clear";
    automation->process(0.0, 100.0);
    EXPECT_EQ(device->played().size(), size_t(capacity - 1));
    automation->takeReturns();
    // Processing emptied the ring, but waiting events move into it only when the pushing side tops
    // it up. They are due before 100.0 and still play in the next block, in their old order.
    automation->topUpPlayback();
    EXPECT_EQ(automation->getWaitingCount(), 0);
    automation->process(100.0, 200.0);
    automation->takeReturns();
    const std::vector<DeviceCall> played = device->played();
    ASSERT_EQ(played.size(), size_t(capacity + 10));
    for (size_t i = 1; i < played.size(); ++i)
        ASSERT_EQ(played[i].tag, played[i - 1].tag + 1);

    // Fill it to the clear slot, then clear twice: neither clear is lost.
    for (int32_t i = 0; i < capacity + 3; ++i) {
        PParamEvent* event = change(300.0, 0.0, 0.1f, 0.1f);
        automation->pushPlayback(event);
        event->release();
    }
    // The ring holds capacity - 1 events and 4 more wait. The first clear can use the reserved
    // slot, and the second must be accepted although that slot is taken. Waiting events are older
    // than the clear, so they are discarded.
    automation->pushClear();
    automation->pushClear();
    EXPECT_EQ(automation->getWaitingCount(), 0);
    // The block covers 300.0, the time of the pushed events, so any that survived the clears would
    // be played here.
    automation->process(200.0, 400.0);
    EXPECT_EQ(device->played().size(), size_t(capacity + 10)) << "everything before the clears went";
    automation->takeReturns();
    device->setAutomation(nullptr);
    automation->release();
}

}} // namespace
} // namespace lumetra::test
