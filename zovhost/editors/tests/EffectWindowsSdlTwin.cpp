// The SDL2 twins of EffectWindowsSeenTest: Twindelay's generic editor, the send effects window
// with Twindelay in slot 1, the master effects window and the inputs window on six inputs show
// on the SDL2 backend the pixels the headless window server captures.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "effects/testhost/ZovTestHost.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/testsupport/SdlTwin.h"
#include "ui/windows/tests/AppTestSupport.h"
#include "ui/windows/tests/TwinCapture.h"
#include "zovhost/editors/SvInputWindow.h"
#include "zovhost/editors/ZOVFXEditor.h"
#include "zovhost/editors/ZOVFXParamEditor.h"
#include "zovhost/editors/ZOVFXWindow.h"
#include "zovhost/editors/tests/SceneTwin.h"
#include "zovhost/editors/tests/SeenFixtures.h"
#include "zovhost/plugins/ANEffect.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

struct GenericScene {
    GenericScene()
    {
        std::string error;
        EXPECT_TRUE(plugin.load(TWINDELAY_BUNDLE, &error)) << error;
        effect = new ANEffect("Twindelay");
        effect->attachEffect(plugin.effect());
        effect->setKind(kSendEffectKind);
        pane = new ZOVFXParamEditor("", effect, nullptr);
        EXPECT_TRUE(pane->openWindow(::lumetra::UBaseView::kDocumentWindow, true));
    }
    ~GenericScene()
    {
        closeEffectEditor(effect);
        // The test host loaded the plug-in and closes it; the effect only borrowed it.
        effect->attachEffect(nullptr);
        effect->release();
    }
    UWindow* window() const { return pane->getOwnWindow(); }

    ZovTestHost plugin;
    ANEffect* effect = nullptr;
    ZOVFXParamEditor* pane = nullptr;
};

// A mixer window of a kind, with Twindelay in the first send slot.
template <int32_t MixerKind>
struct EffectWindowScene {
    EffectWindowScene()
    {
        const std::string folder = makeTemporaryFolder("plugins");
        copyBundle(realBundle("Twindelay"), folder);
        AFxManager& manager = plugins.build(folder);
        EXPECT_EQ(manager.setSendEffect(0, manager.findPlugIn("Twindelay", 0)), 1);
        pane = makeEffectWindow(nullptr, MixerKind);
        EXPECT_TRUE(pane->openWindow(::lumetra::UBaseView::kDocumentWindow, true));
    }
    ~EffectWindowScene() { pane->closeWindow(); }
    UWindow* window() const { return pane->getOwnWindow(); }

    ManagerFixture plugins;
    ZOVFXWindow* pane = nullptr;
};

struct InputsScene {
    InputsScene()
    {
        busses.engine.driverInputs = 6;
        busses.make();
        pane = new SvInputWindow();
        EXPECT_TRUE(pane->openWindow(::lumetra::UBaseView::kDocumentWindow, true));
    }
    ~InputsScene() { pane->closeWindow(); }
    UWindow* window() const { return pane->getOwnWindow(); }

    BussesFixture busses;
    SvInputWindow* pane = nullptr;
};

template <class Scene>
void expectTwin(const char* golden, int32_t width)
{
    expectSceneTwin<Scene>(golden, width);
}

TEST(EffectWindowsSdlTwin, TwindelaysGenericEditor) { expectTwin<GenericScene>("twindelay-generic-sdl", 305); }

TEST(EffectWindowsSdlTwin, TheSendEffectsWindowWithTwindelayInSlotOne)
{
    expectTwin<EffectWindowScene<1001>>("send-effects-sdl", 290);
}

TEST(EffectWindowsSdlTwin, TheMasterEffectsWindow) { expectTwin<EffectWindowScene<1002>>("master-effects-sdl", 290); }

TEST(EffectWindowsSdlTwin, TheInputsWindowOnSixInputs) { expectTwin<InputsScene>("inputs-window-sdl", 430); }

}} // namespace
} // namespace lumetra::testing
