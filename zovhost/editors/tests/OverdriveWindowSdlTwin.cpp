// The SDL2 twin of OverdriveWindowSeenTest: Overdrive's editor window, the plug-in's area and
// the header, shows on the SDL2 backend the pixels the headless window server captures.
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
#include "zovhost/editors/ZOVFXEditor.h"
#include "zovhost/plugins/ANEffect.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

struct OverdriveScene {
    OverdriveScene()
    {
        std::string error;
        EXPECT_TRUE(plugin.load(OVERDRIVE_BUNDLE, &error)) << error;
        effect = new ANEffect("Overdrive");
        effect->attachEffect(plugin.effect());
        pane = new ZOVFXEditor(URect(0, 0, 296, 200), "", effect, nullptr, 0);
        effect->setEditorPane(pane);
        EXPECT_TRUE(pane->openWindow(::lumetra::UBaseView::kDocumentWindow, true));
    }
    ~OverdriveScene()
    {
        closeEffectEditor(effect);
        // The test host loaded the plug-in and closes it; the effect only borrowed it.
        effect->attachEffect(nullptr);
        effect->release();
    }
    UWindow* window() const { return pane->getOwnWindow(); }

    ZovTestHost plugin;
    ANEffect* effect = nullptr;
    ZOVFXEditor* pane = nullptr;
};

TEST(OverdriveWindowSdlTwin, TheHostWindowShowsWhatTheHeadlessServerCaptures)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    UserFolders folders;
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        return captureTwinWindow(server, screen, [](UController& controller) {
            auto scene = std::make_unique<OverdriveScene>();
            settle(controller, 30);
            EXPECT_NE(scene->window(), nullptr);
            return scene;
        });
    });
    ASSERT_GT(twin.headlessCapture().width(), 296);
    expectGolden(twin.hostCapture(), twin.headlessCapture(), "overdrive-window-sdl", 0);
}

}} // namespace
} // namespace lumetra::testing
