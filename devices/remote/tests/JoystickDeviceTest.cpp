// The joystick remote: its controls, its targets' references, and a virtual stick moving
// two targets on the idle passes, unplugged and plugged in again.
#include <gtest/gtest.h>

#include "devices/core/tests/DeviceTestSupport.h"
#include "devices/remote/PJoystickDevice.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/object/FClassRegistry.h"
#include "foundation/object/FInitializer.h"
#include "platform/joystick/tests/VirtualStick.h"
#include "ui/controls/UValue.h"

#include <memory>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

using joystick::testing::VirtualStick;

// A test starts with two targets, volume and pan, on which the fixture holds the only reference,
// so a retain count of 1 means that no device is bound to them. A test places the stick, calls
// idle and then compares the targets.
class JoystickDeviceTest : public StudioTest {
protected:
    void SetUp() override
    {
        // The base prepares the studio first; the dummy drivers are chosen before a test body
        // creates a stick or activates a device.
        StudioTest::SetUp();
        joystick::testing::useDummyDrivers();
    }
    void TearDown() override
    {
        // Devices are locals of the test bodies and are gone by now, so these calls drop the
        // fixture's own references.
        volume->release();
        pan->release();
        StudioTest::TearDown();
    }
    // Hands the device one idle message directly, so that the stick is read exactly when a test
    // asks for it.
    static void idle(PJoystickDevice& device)
    {
        FMessage pass(PRemote::kIdleMessage);
        device.handleMessage(&pass);
    }

    UIntValue* volume = new UIntValue(0, 127);
    UIntValue* pan = new UIntValue(0, 100);
};

TEST_F(JoystickDeviceTest, TheRegistryMakesOneWithAnEmptyNameAndThreeControlsWithoutTarget)
{
    // The registry returns a plain CmObject, hence the cast; the test owns the reference and gives
    // it back with release.
    CmObject* made = FClassRegistry::getRegistry().createObject("PJoystickDevice");
    auto* device = dynamic_cast<PJoystickDevice*>(made);
    ASSERT_NE(device, nullptr);
    EXPECT_STREQ(device->getName().text(), "");
    EXPECT_EQ(device->getXFader().getValue(), nullptr);
    EXPECT_EQ(device->getYFader().getValue(), nullptr);
    EXPECT_EQ(device->getButton().getValue(), nullptr);
    EXPECT_EQ(device->getXFader().getMidiMaximum(), 127);
    EXPECT_EQ(device->getYFader().getMidiMaximum(), 127);
    EXPECT_EQ(device->getButton().getMidiMaximum(), 1);
    EXPECT_STREQ(device->getStatusText(), "");
    made->release();
}

TEST_F(JoystickDeviceTest, TheDeviceClassJoystickMakesOneNamedAfterIt)
{
    // The start-up hooks register the device classes, as the application's start runs them.
    FInitializer::runAll();
    FComponent* component = FComponentManager::findComponent("Device Class", PJoystickDevice::kDeviceClass);
    ASSERT_NE(component, nullptr);
    EXPECT_EQ(component->getFlags(), 0x7fffffff);
    CmObject* made = FComponentManager::createComponent(studio, "Device Class", PJoystickDevice::kDeviceClass);
    auto* device = dynamic_cast<PJoystickDevice*>(made);
    ASSERT_NE(device, nullptr);
    EXPECT_STREQ(device->getName().text(), "Joystick");
    made->release();
}

TEST_F(JoystickDeviceTest, AssigningTargetsAgainReleasesTheFirstPairAndLeavesTheButton)
{
    auto* button = new UIntValue(0, 1);
    {
        PJoystickDevice device("Stick");
        device.getButton().bindValue(button);
        device.assignTargets(volume, pan);
        // Two references: the fixture's and the fader's.
        EXPECT_EQ(volume->getRetainCount(), 2);
        EXPECT_EQ(pan->getRetainCount(), 2);
        auto* other = new UIntValue(0, 127);
        // The null second target must unbind the Y fader rather than leave pan on it; the button
        // lies outside assignTargets and keeps its value.
        device.assignTargets(other, nullptr);
        EXPECT_EQ(volume->getRetainCount(), 1);
        EXPECT_EQ(pan->getRetainCount(), 1);
        EXPECT_EQ(other->getRetainCount(), 2);
        EXPECT_EQ(device.getYFader().getValue(), nullptr);
        EXPECT_EQ(device.getButton().getValue(), button);
        // The fader's reference is now the last one and goes when the device leaves this scope.
        other->release();
    }
    // The device gone, it holds nothing.
    EXPECT_EQ(button->getRetainCount(), 1);
    button->release();
}

TEST_F(JoystickDeviceTest, ACopyHoldsItsOwnReferencesToTheSameTargets)
{
    PJoystickDevice device("Stick");
    device.assignTargets(volume, pan);
    // Set before cloning, so that the copy's 100 proves that the fader's position is carried over
    // along with its target.
    device.getXFader().setMidiValue(100);
    auto* copy = dynamic_cast<PJoystickDevice*>(device.clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->getName().text(), "Stick");
    EXPECT_EQ(copy->getXFader().getValue(), volume);
    EXPECT_EQ(copy->getYFader().getValue(), pan);
    EXPECT_EQ(copy->getXFader().getMidiValue(), 100);
    // Fixture, device and copy hold one reference each; releasing the copy brings the count back
    // to 2.
    EXPECT_EQ(volume->getRetainCount(), 3);
    copy->release();
    EXPECT_EQ(volume->getRetainCount(), 2);
    EXPECT_EQ(device.getXFader().getValue(), volume);
}

TEST_F(JoystickDeviceTest, TheStickMovesBothTargetsAndTheButtonItsOwnValue)
{
    VirtualStick stick;
    ASSERT_TRUE(stick.isPluggedIn());
    auto* button = new UIntValue(0, 1);
    PJoystickDevice device("Stick");
    device.assignTargets(volume, pan);
    device.getButton().bindValue(button);
    ASSERT_TRUE(device.activatePorts());
    EXPECT_STRNE(device.getStatusText(), PJoystickDevice::kStatusNoJoystick);
    EXPECT_STRNE(device.getStatusText(), PJoystickDevice::kStatusNoSupport);
    // The expected figures agree with a position of (axis + 32768) * 127 / 65535, rounded: 16384
    // gives 95.25, so 95, and pan then takes 95 * 100 / 127 = 74.8, cut to 74. The neighbours -1
    // and 0 fall on either side of the middle, at 63 and 64.
    struct Case {
        int16_t x, y;
        bool pressed;
        int32_t volume, pan, button;
    };
    // Volume 0..127 takes the fader's position; pan 0..100 its share, truncated.
    for (const Case& c : {Case{-32768, -32768, false, 0, 0, 0}, Case{0, 0, true, 64, 50, 1},
                          Case{-1, 16384, true, 63, 74, 1}, Case{32767, 32767, false, 127, 100, 0},
                          Case{32766, -32767, false, 127, 0, 0}}) {
        stick.move(c.x, c.y);
        stick.press(c.pressed);
        idle(device);
        EXPECT_EQ(volume->getValue(), c.volume) << c.x;
        EXPECT_EQ(pan->getValue(), c.pan) << c.y;
        EXPECT_EQ(button->getValue(), c.button) << c.pressed;
    }
    device.deactivatePorts(false);
    button->release();
}

TEST_F(JoystickDeviceTest, AStillStickLeavesATargetMovedByOtherMeansAlone)
{
    VirtualStick stick;
    PJoystickDevice device("Stick");
    device.assignTargets(volume, pan);
    stick.move(0, 0);
    device.activatePorts();
    idle(device);
    ASSERT_EQ(volume->getValue(), 64);
    // The target is moved while the stick rests at 0; the next pass must not write 64 over it.
    volume->changeValue(10);
    idle(device);
    EXPECT_EQ(volume->getValue(), 10);
    // One step of the axis is too small to change the position, still 64, yet the movement alone
    // must make the device write its target again.
    stick.move(1, 0);
    idle(device);
    EXPECT_EQ(volume->getValue(), 64);
    device.deactivatePorts(false);
}

TEST_F(JoystickDeviceTest, UnpluggedTheDeviceIsIdleAndSaysSoUntilTheNextStick)
{
    auto stick = std::make_unique<VirtualStick>();
    PJoystickDevice device("Stick");
    device.assignTargets(volume, pan);
    device.activatePorts();
    stick->move(32767, -32768);
    idle(device);
    ASSERT_EQ(volume->getValue(), 127);
    // Destroying the stick unplugs it. The next pass notices and sets the status, while the device
    // stays active so that it can pick up a later stick.
    stick.reset();
    idle(device);
    EXPECT_STREQ(device.getStatusText(), PJoystickDevice::kStatusNoJoystick);
    EXPECT_TRUE(device.isActive());
    volume->changeValue(20);
    idle(device);
    EXPECT_EQ(volume->getValue(), 20);
    // Pan keeps the 0 that the last reading of -32768 left there.
    EXPECT_EQ(pan->getValue(), 0);
    // A stick plugged in again is read at once, where it stands.
    stick = std::make_unique<VirtualStick>();
    stick->move(0, 0);
    idle(device);
    EXPECT_STRNE(device.getStatusText(), PJoystickDevice::kStatusNoJoystick);
    EXPECT_EQ(volume->getValue(), 64);
    EXPECT_EQ(pan->getValue(), 50);
    device.deactivatePorts(false);
    EXPECT_STREQ(device.getStatusText(), "");
}

TEST_F(JoystickDeviceTest, WithoutAStickOrWhileInactiveNothingMoves)
{
    PJoystickDevice device("Stick");
    device.assignTargets(volume, pan);
    volume->changeValue(30);
    idle(device);
    EXPECT_EQ(volume->getValue(), 30);
    device.activatePorts();
    EXPECT_STREQ(device.getStatusText(), PJoystickDevice::kStatusNoJoystick);
    // Active this time, but with no stick to read.
    idle(device);
    EXPECT_EQ(volume->getValue(), 30);
    device.deactivatePorts(false);
    // The reverse case: a stick stands in its far corner, but the device has been deactivated.
    VirtualStick stick;
    stick.move(32767, 32767);
    idle(device);
    EXPECT_EQ(volume->getValue(), 30);
}

} } // namespace
} // namespace lumetra::test
