// The SDL2 twin of SkinSeenTest: the same skin scene on the SDL2 backend shows, in the host
// window, the pixels the headless window server captures.
#include "foundation/object/FInitializer.h"
#include "persistence/files/FFileSystem.h"
#include "platform/raster/CopyBits.h"
#include "platform/raster/PixelMap.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/testsupport/SdlTwin.h"
#include "ui/draw/UScheme.h"
#include "persistence/files/FPath.h"
#include "ui/controls/UDescriptionClient.h"
#include "ui/controls/UValue.h"
#include "ui/skin/UIDescription.h"
#include "ui/skin/UIWizard.h"
#include "ui/skin/UPlugDescriptionClient.h"
#include "ui/skin/tests/FakePlugin.h"
#include "ui/skin/tests/SkinFolder.h"
#include "ui/skin/tests/SkinScene.h"
#include "ui/windows/tests/AppTestSupport.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// The window is exactly as large as the scene and stands away from the screen's corner, so a cut
// taken from the wrong place does not match by chance.
const URect kFrame(40, 60, 40 + kSkinSceneWidth, 60 + kSkinSceneHeight);

// Shows the scene's window on the server and answers its content cut from the whole screen
// that `screen` answers, while it is still open.
raster::PixelMap showScene(ui::WindowServer& server, const std::function<raster::PixelMap()>& screen,
                           const std::function<void(UWindow*)>& build)
{
    // The server has to be in place before the controller and the window are made, since they open
    // on the current instance.
    ui::WindowServer::setInstance(&server);
    // This small map is only a placeholder. It is declared outside the block so that the picture
    // outlives the controller and the window.
    raster::PixelMap shown(1, 1, 32);
    {
        auto controller = std::make_unique<UController>();
        auto* window = new UDocWindow(kFrame, UWindow::kStyleCloseBox, "skin");
        controller->addDocumentWindow(window);
        window->show();
        build(window);
        // A fixed number of passes lets the window open and posted work run. Everything is then
        // invalidated and drawn again, so the capture shows the finished state and not a partial
        // first drawing.
        for (int i = 0; i < 30; ++i)
            controller->runOnce();
        window->invalidateAll();
        for (int i = 0; i < 30; ++i)
            controller->runOnce();
        server.flush();
        // The content's rectangle is asked of the window, as its place on the screen depends on
        // the server. The cut has the scene's size on both sides, so the copy does not scale.
        const raster::Rect content = window->server()->contentRect();
        const raster::PixelMap all = screen();
        shown = raster::PixelMap(kSkinSceneWidth, kSkinSceneHeight, 32);
        raster::copyBits(all, shown,
                         raster::rect(content.left, content.top, content.left + kSkinSceneWidth,
                                      content.top + kSkinSceneHeight),
                         shown.bounds(), raster::CopyMode::SrcCopy);
        UDesktop* desktop = controller->getDesktop();
        // The windows are taken off each plane and released while the controller still exists,
        // which also ends the views before the caller releases what they draw from.
        for (int32_t p = 0; p < UDesktop::kPlaneCount; ++p)
            for (UWindow* w : desktop->getWindows(p)) {
                desktop->removeWindow(w);
                w->release();
            }
    }
    return shown;
}

TEST(SkinSeenSdlTwin, TheHostWindowShowsWhatTheHeadlessServerCaptures)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    ASSERT_TRUE(FInitializer::runAll());
    UserFolders folders;
    SkinFolder skin;
    FFileSystem* folder = skin.openFolder();
    UIDescription* description = SkinFolder::load(folder);
    ASSERT_NE(description, nullptr);
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        return showScene(server, screen, [&](UWindow* window) { buildSkinScene(window, description); });
    });
    description->release();
    folder->release();
    // The headless picture is checked against the painted pixels first, and the host's picture
    // against the headless one. A failure in the first step points at the drawing, one in the
    // second alone at the SDL2 side.
    expectGolden(twin.headlessCapture(), expectedSkinScene(), "skin-headless", 0);
    expectGolden(twin.hostCapture(), twin.headlessCapture(), "skin-sdl", 0);
}

// The knob's value.
class KnobClient : public UDescriptionClient {
public:
    KnobClient() { level.setValue(50); }
    // Only "level" has a value; for another name the builder gets null.
    UValue* getValue(const char* name) override { return std::strcmp(name, "level") == 0 ? &level : nullptr; }
    UIntValue level{0, 100};
};

// The built template of SkinSeenTest: a background, a film-strip knob, a row of two images
// and a label, the same on both backends.
TEST(SkinSeenSdlTwin, ABuiltTemplateShowsTheSameOnTheHostWindow)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    ASSERT_TRUE(FInitializer::runAll());
    UserFolders folders;
    SkinFolder skin;
    UIWizard& wizard = UIWizard::instance();
    wizard.addDescriptionText(
        "<skin><resources><bitmap name='Back' path='images/other.png'/>"
        "<filmstrip name='Strip' path='images/strip.bmp' framecount='5'/>"
        "<bitmap name='A' path='images/s0.png'/><bitmap name='B' path='images/s1.bmp'/></resources>"
        "<templates><template name='Seen' size='0,0,40,30' background='Back'><col margin='1'><row margin='0'>"
        "<knob name='level' bitmap='Strip'/><image bitmap='A'/><image bitmap='B'/></row>"
        "<label title='Hi' size='0,0,30,10'/></col></template></templates></skin>");
    FFileSystem* folder = skin.openFolder();
    FPath path("skin.xml", "/", kPathFile);
    // The image paths in the text are relative, so the description needs this folder before a view
    // is built from it. The local reference can go right afterwards.
    wizard.getDescription()->setSource(folder, &path);
    folder->release();
    KnobClient client;
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        return showScene(server, screen, [&](UWindow* window) {
            // If the template cannot be built the window stays empty, and the pixel checks below
            // report it.
            if (UView* built = wizard.createView("Seen", &client))
                window->addChild(built);
        });
    });
    // The background's pixel at the origin and the knob's frame 2 at (1, 1): the scene was built.
    EXPECT_EQ(twin.headlessCapture().color(0, 0).packed() & 0xFFFFFF, imagePixel(kOtherImage, 0, 0));
    // The knob stands at 50 in a range of 0 to 100, halfway through frames 0 to 4, which is frame
    // 2. Frames are 8 pixels high, so its first row in the strip is 16. The mask keeps the 24
    // colour bits.
    EXPECT_EQ(twin.headlessCapture().color(1, 1).packed() & 0xFFFFFF, imagePixel(kStripImage, 0, 16));
    expectGolden(twin.hostCapture(), twin.headlessCapture(), "skin-built-sdl", 0);
    // The text was added to the shared wizard and would otherwise still be there for the next
    // test.
    UIWizard::resetForTests();
}


// The plug-in's skin of SkinSeenTest: a knob bound to the plug-in's "Gain", which the
// plug-in sets to its maximum, and the plug-in's own view, the same on both backends.
TEST(SkinSeenSdlTwin, APluginsSkinShowsTheSameOnTheHostWindow)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    ASSERT_TRUE(FInitializer::runAll());
    UserFolders folders;
    SkinFolder skin;
    // A wizard of the test's own, so nothing has to be reset at the end.
    UIWizard wizard;
    wizard.addDescriptionText("<skin><resources><bitmap name='Back' path='images/other.png'/>"
                              "<filmstrip name='Strip' path='images/strip.bmp' framecount='5'/></resources>"
                              "<templates><template name='Plug' size='0,0,40,30' background='Back'>"
                              "<knob name='Gain' size='2,2,10,8' bitmap='Strip'/>"
                              "<view name='Custom' size='16,4,20,16' title='Meter'/></template></templates></skin>");
    FFileSystem* folder = skin.openFolder();
    FPath path("skin.xml", "/", kPathFile);
    wizard.getDescription()->setSource(folder, &path);
    folder->release();
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        // The plug-in and its client are made inside the callback, so a run starts with a fresh
        // "Gain" and not with the value an earlier run left behind.
        auto* plugin = new FakeController;
        UHostValue* gain = plugin->publish("Gain", 1);
        gain->setMax(127);
        auto* client = new UPlugDescriptionClient(plugin->owner());
        raster::PixelMap shown = showScene(server, screen, [&](UWindow* window) {
            if (UView* built = wizard.createView("Plug", client))
                window->addChild(built);
            // The value changes only after the view is built, so the knob has to follow the
            // change. At 127 of 127 it shows the last frame, number 4, whose first row in the
            // strip is 4 * 8 = 32.
            gain->setValue(127);
        });
        // By now showScene has removed the window whose views use the client. The client goes
        // before the plug-in, because it was made from the plug-in's owner.
        client->release();
        plugin->getUnknown()->release();
        return shown;
    });
    // The strip's last frame at the knob's place.
    EXPECT_EQ(twin.headlessCapture().color(2, 2).packed() & 0xFFFFFF, imagePixel(kStripImage, 0, 32));
    expectGolden(twin.hostCapture(), twin.headlessCapture(), "skin-plugin-sdl", 0);
}

}} // namespace
} // namespace lumetra::testing
