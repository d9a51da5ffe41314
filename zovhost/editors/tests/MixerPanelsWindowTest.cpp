// The mixer's windows toggled as the studio's panels on the headless server: the first
// toggle opens the window through the mixer's window hook, a toggle while another window is
// in front raises it, one while it is the active window closes it, and the maker forgets the
// closed window so that the next toggle opens a new one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/core/PStudio.h"
#include "foundation/object/CmObject.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/tests/WindowTestSupport.h"
#include "zovhost/editors/SvInputWindow.h"
#include "zovhost/editors/ZOVFXWindow.h"
#include "zovhost/editors/tests/SeenFixtures.h"
#include "zovhost/mixer/ZOVMixerDevice.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// Hears a window's end (hint 2 from its destructor).
class EndWatch : public CmObject {
public:
    void update(CmObject*, int32_t hint) override { ended = ended || hint == 2; }
    bool ended = false;
};

class MixerPanelsWindowTest : public testing::WindowTest {
protected:
    MixerPanelsWindowTest()
    {
        busses.engine.driverInputs = 4;
        busses.make();
        studio = new PStudio();
        started = ZOVMixerDevice::startup();
    }
    ~MixerPanelsWindowTest() override
    {
        ZOVMixerDevice::shutdown();
        studio->release();
        PStudio::resetGlobal();
    }

    PPanelMaker* maker(const char* name)
    {
        for (int32_t i = 0; i < studio->getPanelMakerCount(); ++i)
            if (studio->getPanelMaker(i)->getName().compare(CmStr(name)) == 0)
                return studio->getPanelMaker(i);
        return nullptr;
    }

    // The window of the mixer's kind that is open now (through the mixer's hook).
    static UWindow* openOfKind(int32_t kind) { return ZOVMixerDevice::hooks().getOpenWindow(kind); }

    testing::ManagerFixture plugins;
    testing::BussesFixture busses;
    PStudio* studio = nullptr;
    bool started = false;
};

struct Kind {
    const char* panel;
    int32_t mixerKind;
    const char* windowClass;
};
const Kind kKinds[] = {
    {"ZOV Inputs", ZOVMixerDevice::kInputWindow, "SvInputWindow"},
    {"ZOV Send Effects", ZOVMixerDevice::kSendEffectsWindow, "ZOVFXWindow"},
    {"ZOV Master Effects", ZOVMixerDevice::kMasterEffectsWindow, "ZOVMFXWindow"},
    {"ZOV Instruments", ZOVMixerDevice::kInstrumentsWindow, "ZOVSynFXWindow"},
    {"ZOV Outputs", ZOVMixerDevice::kOutputWindow, "ZOVOutputWindow"},
};

TEST_F(MixerPanelsWindowTest, TogglesOpenRaiseCloseAndReopenTheMixersWindow)
{
    ASSERT_TRUE(started);
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.panel);
        PPanelMaker* panel = maker(k.panel);
        ASSERT_NE(panel, nullptr);
        ASSERT_EQ(openOfKind(k.mixerKind), nullptr);

        // Opened: the studio gets the hook's window, shown on the desktop, and follows it.
        UWindow* window = studio->togglePanelByName(k.panel);
        ASSERT_NE(window, nullptr);
        run();
        EXPECT_EQ(window, openOfKind(k.mixerKind));
        EXPECT_TRUE(window->isShown());
        EXPECT_EQ(window->getParentWindow(), desktop);
        EXPECT_EQ(panel->getView(), window);
        EXPECT_TRUE(panel->isFactoryOf(window));
        EXPECT_TRUE(ZOVMixerDevice::hooks().isWindowOpen(k.windowClass));
        EndWatch watch;
        window->addDependent(&watch);

        // Behind another window: raised, not closed, and no second window is made.
        auto* other = open<testing::UDocWindow>(URect(40, 40, 500, 400), "front");
        run();
        ASSERT_FALSE(window->isActive());
        EXPECT_EQ(studio->togglePanelByName(k.panel), nullptr);
        run();
        EXPECT_FALSE(watch.ended) << "raised, not closed";
        EXPECT_TRUE(window->isActive());
        EXPECT_EQ(openOfKind(k.mixerKind), window);
        EXPECT_EQ(panel->getView(), window);

        // The active window: closed, and the maker forgets it (ASan sees any later read).
        EXPECT_EQ(studio->togglePanelByName(k.panel), nullptr);
        run();
        EXPECT_TRUE(watch.ended);
        EXPECT_EQ(panel->getView(), nullptr);
        EXPECT_EQ(openOfKind(k.mixerKind), nullptr);
        EXPECT_FALSE(ZOVMixerDevice::hooks().isWindowOpen(k.windowClass));

        // Reopened after closing: a new window, followed again; then closed by the toggle.
        UWindow* again = studio->togglePanelByName(k.panel);
        ASSERT_NE(again, nullptr);
        run();
        EXPECT_EQ(openOfKind(k.mixerKind), again);
        EXPECT_EQ(panel->getView(), again);
        EndWatch againWatch;
        again->addDependent(&againWatch);
        ASSERT_TRUE(again->isActive());
        studio->togglePanelByName(k.panel);
        run();
        EXPECT_TRUE(againWatch.ended);
        EXPECT_EQ(panel->getView(), nullptr);
        other->close();
        run();
    }
}

TEST_F(MixerPanelsWindowTest, AWindowTheMixerOpenedItselfIsFollowedByItsPanel)
{
    ASSERT_TRUE(started);
    // Opened from the mixer (its own buttons), not from the Devices menu.
    ZOVMixerDevice::get()->openWindow(ZOVMixerDevice::kSendEffectsWindow);
    run();
    UWindow* window = openOfKind(ZOVMixerDevice::kSendEffectsWindow);
    ASSERT_NE(window, nullptr);
    EndWatch watch;
    window->addDependent(&watch);
    PPanelMaker* panel = maker("ZOV Send Effects");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getView(), nullptr);
    // The first toggle raises that window rather than making a second one; the next closes it.
    EXPECT_EQ(studio->togglePanelByName("ZOV Send Effects"), window);
    run();
    EXPECT_FALSE(watch.ended);
    EXPECT_EQ(panel->getView(), window);
    EXPECT_EQ(openOfKind(ZOVMixerDevice::kSendEffectsWindow), window);
    ASSERT_TRUE(window->isActive());
    studio->togglePanelByName("ZOV Send Effects");
    run();
    EXPECT_TRUE(watch.ended);
    EXPECT_EQ(panel->getView(), nullptr);
}

TEST_F(MixerPanelsWindowTest, TwoOpenPanelsEachCloseOnlyTheirOwnWindow)
{
    ASSERT_TRUE(started);
    UWindow* inputs = studio->togglePanelByName("ZOV Inputs");
    UWindow* sends = studio->togglePanelByName("ZOV Send Effects");
    ASSERT_NE(inputs, nullptr);
    ASSERT_NE(sends, nullptr);
    run();
    ASSERT_NE(inputs, sends);
    EndWatch inputsWatch, sendsWatch;
    inputs->addDependent(&inputsWatch);
    sends->addDependent(&sendsWatch);
    // The inputs window is behind the send effects: raised first, closed on the next toggle.
    ASSERT_FALSE(inputs->isActive());
    studio->togglePanelByName("ZOV Inputs");
    run();
    EXPECT_FALSE(inputsWatch.ended);
    EXPECT_TRUE(inputs->isActive());
    studio->togglePanelByName("ZOV Inputs");
    run();
    EXPECT_TRUE(inputsWatch.ended);
    EXPECT_FALSE(sendsWatch.ended) << "the other panel stays";
    EXPECT_EQ(maker("ZOV Send Effects")->getView(), sends);
    EXPECT_EQ(maker("ZOV Inputs")->getView(), nullptr);
    // Closed by the mixer's own paths (its reset closes its windows, a value closes a class):
    // each maker then follows nothing and its next toggle opens a new window.
    UWindow* reopened = studio->togglePanelByName("ZOV Inputs");
    ASSERT_NE(reopened, nullptr);
    run();
    EndWatch reopenedWatch;
    reopened->addDependent(&reopenedWatch);
    ZOVMixerDevice::get()->closeWindows();
    run();
    EXPECT_TRUE(reopenedWatch.ended);
    EXPECT_EQ(maker("ZOV Inputs")->getView(), nullptr);
    ZOVMixerDevice::hooks().closeWindow("ZOVFXWindow");
    run();
    EXPECT_TRUE(sendsWatch.ended);
    EXPECT_EQ(maker("ZOV Send Effects")->getView(), nullptr);
    UWindow* fresh = studio->togglePanelByName("ZOV Send Effects");
    ASSERT_NE(fresh, nullptr) << "opens anew";
    run();
    EXPECT_EQ(maker("ZOV Send Effects")->getView(), fresh);
    ZOVMixerDevice::hooks().closeWindow("ZOVFXWindow");
    run();
    EXPECT_EQ(maker("ZOV Send Effects")->getView(), nullptr);
}

// The mixer's reset closes the inputs, send effects and master effects windows by the class
// names those windows have, whichever of them are open.
TEST_F(MixerPanelsWindowTest, TheMixersResetClosesItsEffectWindows)
{
    ASSERT_TRUE(started);
    std::vector<EndWatch> watches(3);
    for (size_t i = 0; i < watches.size(); ++i) {
        UWindow* window = studio->togglePanelByName(kKinds[i].panel);
        ASSERT_NE(window, nullptr) << kKinds[i].panel;
        window->addDependent(&watches[i]);
    }
    run();
    ZOVMixerDevice::get()->closeWindows();
    run();
    for (size_t i = 0; i < watches.size(); ++i) {
        EXPECT_TRUE(watches[i].ended) << kKinds[i].panel;
        EXPECT_FALSE(ZOVMixerDevice::hooks().isWindowOpen(kKinds[i].windowClass)) << kKinds[i].panel;
        EXPECT_EQ(maker(kKinds[i].panel)->getView(), nullptr) << kKinds[i].panel;
    }
}

TEST_F(MixerPanelsWindowTest, KindsWithoutAWindowOfTheirOwnGiveTheStudioNone)
{
    ASSERT_TRUE(started);
    // No layer here makes the performance window: the toggle opens nothing and the maker
    // follows nothing, so a later toggle asks again.
    EXPECT_EQ(studio->togglePanelByName("ZOV Performance"), nullptr);
    EXPECT_EQ(maker("ZOV Performance")->getView(), nullptr);
    EXPECT_EQ(studio->togglePanelByName("ZOV Performance"), nullptr);
    EXPECT_EQ(openOfKind(ZOVMixerDevice::kPerformanceWindow), nullptr);
    EXPECT_EQ(openOfKind(0), nullptr);
}

}} // namespace
} // namespace lumetra
