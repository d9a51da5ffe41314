// The mixer's effect windows: titles and classes per kind, rows stacked without gaps, the
// master gain strip between the master racks, relayout on "UpdateView" and keys passed on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/messaging/FMessage.h"
#include "ui/controls/UDecor.h"
#include "ui/windows/UKeyCode.h"
#include "zovhost/editors/ZOVFXWindow.h"
#include "zovhost/mixer/ZOVMixerDevice.h"
#include "zovhost/plugins/tests/PlugInTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// A rack that can be told to grow, standing in for the skin's racks.
class GrowingRack : public ZOVSlotRack {
public:
    using ZOVSlotRack::ZOVSlotRack;
    void rebuild(int32_t) override
    {
        const URect& f = getFrame();
        setFrame(URect(f.left, f.top, f.left + kWidth, f.top + height), true);
    }
    int32_t height = kHeight;
};

class EffectWindowsTest : public PlugInTest {
protected:
    void SetUp() override
    {
        PlugInTest::SetUp();
        build("");
    }
    void TearDown() override
    {
        ZOVSlotRack::setMaker(nullptr);
        PlugInTest::TearDown();
    }
};

std::vector<UView*> childrenOf(UView* view)
{
    std::vector<UView*> children;
    view->getChildren(children);
    return children;
}

TEST_F(EffectWindowsTest, EachKindHasItsTitleClassAndStackedRows)
{
    struct Case {
        int32_t mixerKind;
        const char* className;
        const char* title;
        int32_t racks;
        bool separator;
    };
    const Case cases[] = {
        {1001, "ZOVFXWindow", "ZOV Send Effects", 4, false},
        {1002, "ZOVMFXWindow", "ZOV Master Effects", 2, true},
        {1009, "ZOVSynFXWindow", "ZOV Instruments", 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        ZOVFXWindow* pane = makeEffectWindow(nullptr, c.mixerKind);
        ASSERT_NE(pane, nullptr);
        EXPECT_STREQ(pane->getClassName(), c.className);
        EXPECT_STREQ(effectWindowClass(c.mixerKind), c.className);
        EXPECT_EQ(std::string(pane->getName().text()), c.title);
        EXPECT_EQ(pane->getWindowStyle(), 0x421F2u);
        int32_t y = 0, racks = 0;
        std::vector<UView*> children = childrenOf(pane);
        for (size_t i = 0; i < children.size(); ++i) {
            UView* child = children[i];
            EXPECT_EQ(child->getFrame().top, y) << i; // no gaps
            y = child->getFrame().bottom;
            if (auto* rack = dynamic_cast<ZOVSlotRack*>(child)) {
                EXPECT_EQ(rack->getSlot(), racks);
                EXPECT_STREQ(rack->getName().text(), ZOVSlotRack::rowElement(pane->getKind()));
                ++racks;
            } else {
                ASSERT_TRUE(c.separator);
                EXPECT_EQ(i, size_t(1)); // between the two master racks
                std::vector<UView*> inside = childrenOf(child);
                ASSERT_EQ(inside.size(), size_t(1));
                EXPECT_STREQ(inside[0]->getName().text(), "Master Gain");
            }
        }
        EXPECT_EQ(racks, c.racks);
        EXPECT_EQ(int32_t(children.size()), c.racks + (c.separator ? 1 : 0));
        EXPECT_EQ(pane->getHeight(), y);
        EXPECT_FALSE(pane->onKeyDown(UKeyCode('a', 0, 0)));
        pane->release();
    }
    EXPECT_EQ(effectWindowClass(1006), nullptr);
    EXPECT_EQ(makeEffectWindow(nullptr, 1003), nullptr);
}

TEST_F(EffectWindowsTest, UpdateViewMovesTheRowsBelowAGrownRackDown)
{
    static std::vector<GrowingRack*> made;
    made.clear();
    ZOVSlotRack::setMaker([](const URect& frame, int32_t kind, int32_t argument, int32_t slot) -> ZOVSlotRack* {
        auto* rack = new GrowingRack(frame, kind, argument, slot);
        made.push_back(rack);
        return rack;
    });
    auto* pane = new ZOVFXWindow(nullptr, 0, 0);
    ASSERT_EQ(made.size(), size_t(4));
    EXPECT_EQ(pane->getHeight(), 100);
    made[1]->height = 60;
    auto* message = new FMessage("UpdateView");
    pane->handleMessage(message);
    message->release();
    EXPECT_EQ(made[0]->getFrame().top, 0);
    EXPECT_EQ(made[1]->getFrame().top, 25);
    EXPECT_EQ(made[2]->getFrame().top, 85);
    EXPECT_EQ(made[3]->getFrame().top, 110);
    EXPECT_EQ(pane->getHeight(), 135);
    EXPECT_TRUE(ZOVMixerDevice::hooks().isWindowOpen("ZOVFXWindow"));
    EXPECT_FALSE(ZOVMixerDevice::hooks().isWindowOpen("ZOVMFXWindow"));
    pane->release();
    EXPECT_FALSE(ZOVMixerDevice::hooks().isWindowOpen("ZOVFXWindow"));
}

}} // namespace
} // namespace lumetra::testing
