// The serial machine-control device: a class name that makes nothing, and its setup view
// over an empty and a filled list of serial ports, storing the choice on "Apply".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/core/PStudio.h"
#include "devices/midi/views/P2Device.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FClassRegistry.h"
#include "foundation/settings/FDefaultPool.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Stands in for the real device and records each reset call, so the tests can see what applying a
// choice sets off. The fixture adds it to a new studio under the name Deck 9-Pin. A setup view
// built on it shows either a label or a menu, depending on the shared list of port names. An Apply
// message makes the view store the index in the studio's defaults under that device name and reset
// the device with false. Until then a new choice lives only in the view.
class CountedP2 : public P2Device {
public:
    using P2Device::P2Device;
    // The base class's reset is not called, so no port work from there runs in these tests.
    bool reset(bool flag) override
    {
        resets.push_back(flag);
        return true;
    }
    std::vector<bool> resets;
};

class P2DeviceTest : public WindowTest {
protected:
    P2DeviceTest()
    {
        FDefaultPool::resetForTesting();
        PStudio::resetGlobal();
        studio = new PStudio();
        device = new CountedP2("Deck 9-Pin");
        studio->addDevice(device, 0);
    }
    ~P2DeviceTest() override
    {
        // The list is reached through a static function and outlives the device. The test without
        // ports relies on finding it empty.
        P2Device::serialPortNames().clear();
        studio->clear();
        delete studio;
        FDefaultPool::resetForTesting();
    }
    int32_t stored() const
    {
        // No port index is negative, so -99 coming back means that nothing has been stored.
        int32_t v = -99;
        studio->getDefaultValue("Deck 9-Pin", "SerialPort", v);
        return v;
    }
    static bool apply(UView* view)
    {
        FMessage message("Apply");
        return view->handleMessage(&message);
    }
    static std::vector<UView*> children(UView* view)
    {
        std::vector<UView*> out;
        view->getChildren(out);
        return out;
    }
    PStudio* studio = nullptr;
    CountedP2* device = nullptr;
};

TEST_F(P2DeviceTest, TheClassNamesMakeNoDeviceAndAnEmptyView)
{
    const FClass* record = FClassRegistry::getRegistry().findClass("P2Device");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->createInstance(), nullptr);
    const FClass* viewRecord = FClassRegistry::getRegistry().findClass("P2DeviceSetupView");
    ASSERT_NE(viewRecord, nullptr);
    // A cast of null yields null, so the assertion below covers both a failed creation and a wrong
    // type.
    auto* view = dynamic_cast<P2DeviceSetupView*>(viewRecord->createInstance());
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(children(view).empty());
    EXPECT_EQ(view->getFrame(), URect(0, 0, 250, 350));
    EXPECT_FALSE(apply(view)) << "no device: Apply is ignored";
    EXPECT_EQ(stored(), -99);
    view->release();
}

TEST_F(P2DeviceTest, WithoutPortsTheViewSaysSoAndApplyKeepsTheDevicesIndex)
{
    // With no ports, index 2 lies outside the list, yet it is stored as it is and not pulled to 0.
    device->setSerialPortIndex(2);
    auto* view = new P2DeviceSetupView(device);
    const std::vector<UView*> shown = children(view);
    ASSERT_EQ(shown.size(), 1u);
    auto* label = dynamic_cast<ULabel*>(shown[0]);
    ASSERT_NE(label, nullptr);
    EXPECT_STREQ(label->getName().text(), "No Port Available");
    UScheme standard;
    // The expected frame uses the current scheme's metrics, or a default scheme's when none is
    // set. With a margin of 8 the label would run from 8 to 250 - 16 = 234.
    UScheme* scheme = UScheme::getCurrentScheme() ? UScheme::getCurrentScheme() : &standard;
    const int32_t m = scheme->getMetric(SchemeMetric::kMargin), h = scheme->getMetric(SchemeMetric::kDataFieldHeight);
    EXPECT_EQ(label->getFrame(), URect(m, 0, 250 - 2 * m, h));
    EXPECT_TRUE(apply(view));
    EXPECT_EQ(stored(), 2);
    // The braces make a list with one element, so this asks for exactly one reset, called with
    // false.
    EXPECT_EQ(device->resets, std::vector<bool>{false});
    view->release();
}

TEST_F(P2DeviceTest, TheMenuOffersEveryPortAndApplyStoresTheChoice)
{
    P2Device::serialPortNames() = {"ttyS0", "ttyUSB0", "Schnittstelle ä"};
    // The row {3, 2, 1} sets the device to index 3 of three names, expects the menu at 2 and then
    // picks 1. In {1, 1, 1} the pick equals what is shown, and Apply must still store it.
    struct Case {
        int32_t deviceIndex, shown, choice;
    };
    // The first, the last and a middle port; an index one beyond the list shows the last.
    for (const Case& c : {Case{0, 0, 2}, Case{2, 2, 0}, Case{1, 1, 1}, Case{3, 2, 1}}) {
        SCOPED_TRACE(c.deviceIndex);
        // The device is shared by all the cases, while the view is made anew for each one.
        device->resets.clear();
        device->setSerialPortIndex(c.deviceIndex);
        auto* view = new P2DeviceSetupView(device);
        const std::vector<UView*> shown = children(view);
        ASSERT_EQ(shown.size(), 1u);
        auto* menu = dynamic_cast<UOptionMenu*>(shown[0]);
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->getStyle() & 1u, 1u);
        EXPECT_EQ(menu->getInset(), P2DeviceSetupView::kTitleWidth);
        EXPECT_STREQ(menu->getName().text(), "Serial Port");
        UValue* value = menu->getValue();
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->getTag(), P2DeviceSetupView::kMenuTag);
        EXPECT_EQ(value->getOwner(), view);
        // The highest value is the last index of the three names, not their count.
        EXPECT_EQ(value->getMax(), 2);
        EXPECT_EQ(value->getValue(), c.shown);
        // Only the menu's value is touched here, and the view's chosen index must follow it.
        value->changeValue(c.choice);
        EXPECT_EQ(view->getChosenIndex(), c.choice);
        EXPECT_EQ(stored(), -99) << "nothing before Apply";
        EXPECT_TRUE(apply(view));
        EXPECT_EQ(stored(), c.choice);
        EXPECT_EQ(device->resets, std::vector<bool>{false});
        view->release();
        // Without this, the next case would find this choice already stored and fail its check for
        // -99 before Apply.
        FDefaultPool::resetForTesting();
    }
}

}} // namespace
} // namespace lumetra::testing
