// The generic editor, the send and master effects windows and the inputs window on the
// headless server: each window shows what is left with every child taken away, and each
// child drawn alone at its own rect on top of that.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effects/testhost/ZovTestHost.h"
#include "platform/raster/CopyBits.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/tests/WindowTestSupport.h"
#include "zovhost/editors/SvInputWindow.h"
#include "zovhost/editors/ZOVFXEditor.h"
#include "zovhost/editors/ZOVFXParamEditor.h"
#include "zovhost/editors/ZOVFXWindow.h"
#include "zovhost/editors/tests/SeenFixtures.h"
#include "zovhost/editors/tests/ChildByChild.h"
#include "zovhost/mixer/tests/SeenCapture.h"
#include "zovhost/plugins/ANEffect.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

class EffectWindowsSeen : public testing::WindowTest {
protected:
    // The window's expected content: the parent with no children, then each child alone.
    raster::PixelMap childByChild(UView* parent, UWindow* window)
    {
        return testing::childByChild(host, [this] { run(); }, {parent}, window);
    }

    void expectSeen(UBaseView* pane, UView* parent, const char* golden)
    {
        ASSERT_TRUE(pane->openWindow(::lumetra::UBaseView::kDocumentWindow, true));
        run();
        UWindow* window = pane->getOwnWindow();
        ASSERT_NE(window, nullptr);
        const raster::PixelMap shown = testing::contentOf(host, window);
        EXPECT_EQ(shown.width(), pane->getWidth());
        EXPECT_EQ(shown.height(), pane->getHeight());
        const raster::PixelMap expected = childByChild(parent, window);
        testing::expectGolden(shown, expected, golden);
        // Putting the children back leaves the window as it was.
        testing::expectGolden(testing::contentOf(host, window), shown, golden);
    }
};

TEST_F(EffectWindowsSeen, TwindelaysGenericEditorIsItsHeaderAndRowsEachDrawnAlone)
{
    ZovTestHost plugin;
    std::string error;
    ASSERT_TRUE(plugin.load(TWINDELAY_BUNDLE, &error)) << error;
    auto* effect = new ANEffect("Twindelay");
    effect->attachEffect(plugin.effect());
    effect->setKind(kSendEffectKind);
    auto* pane = new ZOVFXParamEditor("", effect, nullptr);
    ZOVFXParamEditorView* view = pane->getParamView();
    ASSERT_NE(view, nullptr);
    EXPECT_GT(view->getViewableRows(), 1);
    expectSeen(pane, view, "twindelay-generic-seen");
    closeEffectEditor(effect);
    run();
    // The test host loaded the plug-in and closes it; the effect only borrowed it.
    effect->attachEffect(nullptr);
    effect->release();
}

TEST_F(EffectWindowsSeen, TheSendAndMasterWindowsAreTheirRowsEachDrawnAlone)
{
    testing::ManagerFixture plugins;
    const std::string folder = testing::makeTemporaryFolder("plugins");
    testing::copyBundle(testing::realBundle("Twindelay"), folder);
    AFxManager& manager = plugins.build(folder);
    const int32_t twindelay = manager.findPlugIn("Twindelay", 0);
    ASSERT_GE(twindelay, 0);
    ASSERT_EQ(manager.setSendEffect(0, twindelay), 1);
    struct Case {
        int32_t mixerKind;
        const char* golden;
    };
    for (const Case& c : {Case{1001, "send-effects-seen"}, Case{1002, "master-effects-seen"}}) {
        SCOPED_TRACE(c.golden);
        ZOVFXWindow* pane = makeEffectWindow(nullptr, c.mixerKind);
        ASSERT_NE(pane, nullptr);
        std::vector<UView*> rows, inside;
        pane->getChildren(rows);
        ASSERT_FALSE(rows.empty());
        rows[0]->getChildren(inside);
        ASSERT_EQ(inside.size(), size_t(1));
        EXPECT_EQ(std::string(inside[0]->getName().text()), c.mixerKind == 1001 ? "1  Twindelay" : "1  No Effect");
        expectSeen(pane, pane, c.golden);
        pane->closeWindow(); // the window held the pane and releases it
        run();
    }
}

TEST_F(EffectWindowsSeen, TheInputsWindowOnSixInputsIsItsTitleAndThreeRowsEachDrawnAlone)
{
    testing::BussesFixture busses;
    busses.engine.driverInputs = 6;
    busses.make();
    auto* pane = new SvInputWindow();
    ASSERT_EQ(pane->getRowCount(), 3);
    EXPECT_EQ(pane->getHeight(), 149);
    expectSeen(pane, pane, "inputs-window-seen");
    pane->closeWindow(); // the window held the pane and releases it
    run();
}

}} // namespace
} // namespace lumetra
