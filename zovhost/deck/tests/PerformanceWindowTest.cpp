// The performance pane holds the load display on exactly while it lives.

#include <gtest/gtest.h>

#include "foundation/object/FClass.h"
#include "zovhost/deck/ZOVPerformanceWindow.h"
#include "zovhost/mixer/ZOVMixerOutputs.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// Keeps the last state and a call count, so a redundant second switch to the same state shows up
// in the count even though the flag looks right.
class FakeLoadDisplay : public ZOVLoadDisplay {
public:
    void setLoadDisplay(bool value) override
    {
        on = value;
        ++switches;
    }
    bool isLoadDisplayOn() const override { return on; }
    bool on = false;
    int32_t switches = 0;
};

TEST(PerformanceWindow, SwitchesTheLoadDisplayOnWhileItLives)
{
    // Must outlive the window, which still calls the device while it is being released.
    FakeLoadDisplay device;
    auto* window = new ZOVPerformanceWindow(&device);
    EXPECT_TRUE(device.on);
    EXPECT_EQ(device.switches, 1);
    EXPECT_EQ(window->getFrame().left, 100);
    EXPECT_EQ(window->getFrame().top, 100);
    EXPECT_EQ(window->getFrame().getWidth(), 100);
    EXPECT_EQ(window->getFrame().getHeight(), 100);
    EXPECT_EQ(window->getPaneStyle(), 0x420F2u);
    EXPECT_STREQ(window->getName().text(), "ZOV Performance");
    // Drops the test's only reference, and the window's end makes the second call: switches goes
    // from 1 to 2.
    window->release();
    EXPECT_FALSE(device.on);
    EXPECT_EQ(device.switches, 2);
}

TEST(PerformanceWindow, APaneMadeByClassNameSwitchesNothing)
{
    const FClass* record = ZOVPerformanceWindow::classRecord();
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->inheritsFrom("UView"));
    // Creation through the class record passes no device, so the window holds null and its release
    // has to cope with that.
    CmObject* made = record->createInstance();
    ASSERT_NE(made, nullptr);
    auto* window = dynamic_cast<ZOVPerformanceWindow*>(made);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->getDevice(), nullptr);
    window->release();
}

}} // namespace
} // namespace lumetra
