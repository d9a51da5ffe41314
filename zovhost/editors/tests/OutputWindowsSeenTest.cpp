// The outputs window on 2 and 16 driver outputs and the master window, built from the program's
// own skin on the headless server: each shows what is left with every child of its strips taken
// away, and each child drawn alone at its own rect on top of that.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "persistence/files/FPath.h"
#include "platform/raster/CopyBits.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "ui/controls/UScrollView.h"
#include "ui/draw/UScheme.h"
#include "ui/skin/UIWizard.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/tests/AppTestSupport.h"
#include "ui/windows/tests/WindowTestSupport.h"
#include "zovhost/editors/ZOVOutputWindow.h"
#include "zovhost/editors/tests/SeenFixtures.h"
#include "zovhost/mixer/ZOVMixerDevice.h"
#include "zovhost/editors/tests/ChildByChild.h"
#include "zovhost/mixer/tests/SeenCapture.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

class OutputWindowsSeen : public testing::WindowTest {
protected:
    OutputWindowsSeen()
    {
        if (!UScheme::getCurrentScheme()) {
            auto* scheme = new UScheme;
            UScheme::setSchemes(scheme, scheme, scheme);
            scheme->release();
        }
        skinLoaded = UIWizard::instance().loadSkinFile(FNPath(LUMETRA_DEFAULT_SKIN_ARCHIVE, kPathFile));
        UIWizard::instance().notifySkinChanged();
    }
    ~OutputWindowsSeen() override
    {
        if (ZOVMixerDevice::get() != nullptr)
            ZOVMixerDevice::shutdown();
        UIWizard::resetForTests();
    }

    void start(int32_t outputs)
    {
        busses.engine.driverOutputs = outputs;
        busses.make();
        ASSERT_TRUE(ZOVMixerDevice::startup());
    }

    static std::vector<UView*> childrenOf(UView* view)
    {
        std::vector<UView*> children;
        view->getChildren(children);
        return children;
    }

    // What the window shows with the strips' children taken away, then each drawn alone.
    raster::PixelMap childByChild(const std::vector<UView*>& strips, UWindow* window)
    {
        return testing::childByChild(host, [this] { run(); }, strips, window);
    }

    void expectSeen(UBaseView* pane, const std::vector<UView*>& strips, const char* golden)
    {
        ASSERT_TRUE(pane->openWindow(UBaseView::kDocumentWindow, true));
        run();
        UWindow* window = pane->getOwnWindow();
        ASSERT_NE(window, nullptr);
        const raster::PixelMap shown = testing::contentOf(host, window);
        EXPECT_EQ(shown.width(), pane->getWidth());
        std::set<uint32_t> colours;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                colours.insert(shown.color(x, y).packed());
        EXPECT_GT(colours.size(), size_t(4)) << "the strips show their art and controls";
        const raster::PixelMap expected = childByChild(strips, window);
        testing::expectGolden(shown, expected, golden);
        testing::expectGolden(testing::contentOf(host, window), shown, golden);
    }

    testing::UserFolders folders; // a skin load writes its cache
    testing::ManagerFixture plugins;
    testing::BussesFixture busses;
    bool skinLoaded = false;
};

TEST_F(OutputWindowsSeen, TwoOutputsShowOneStripSixteenShowFourThatScroll)
{
    ASSERT_TRUE(skinLoaded);
    struct Case {
        int32_t outputs;
        int32_t strips;
        const char* golden;
    };
    for (const Case& c : {Case{2, 1, "outputs-2-seen"}, Case{16, 4, "outputs-16-seen"}}) {
        SCOPED_TRACE(c.golden);
        start(c.outputs);
        auto* pane = new ZOVOutputWindow(ZOVMixerDevice::get());
        ASSERT_EQ(pane->getStripCount(), c.strips);
        std::vector<UView*> strips;
        for (int32_t i = 0; i < c.strips; ++i)
            strips.push_back(pane->getStrip(i));
        expectSeen(pane, strips, c.golden);
        pane->closeWindow(); // the window held the pane and releases it
        run();
        ZOVMixerDevice::shutdown();
    }
}

TEST_F(OutputWindowsSeen, TheMasterWindowIsItsStripWithTheInsertSlots)
{
    ASSERT_TRUE(skinLoaded);
    start(8);
    auto* pane = new ZOVMasterWindow(ZOVMixerDevice::get());
    ASSERT_NE(pane->getStrip(), nullptr);
    EXPECT_EQ(pane->getWidth(), pane->getStrip()->getWidth());
    expectSeen(pane, {pane->getStrip()}, "master-window-seen");
    pane->closeWindow();
    run();
}

}} // namespace
} // namespace lumetra
