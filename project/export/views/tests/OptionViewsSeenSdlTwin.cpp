// The SDL2 twin of OptionViewsSeenTest: the PCM options view with its Include and Import to
// frames, the Ogg Vorbis options view, and the ID3 tag's view in the option dialog show in
// the host window the pixels the headless window server captures.
#include "project/export/views/POptionDialog.h"
#include "project/export/views/tests/OptionViewsScene.h"
#include "foundation/settings/FDefaultPool.h"
#include "platform/raster/PixelMap.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/testsupport/SdlTwin.h"
#include "ui/controls/UDialog.h"
#include "ui/controls/tests/SmallDialogScene.h"
#include "ui/windows/UController.h"
#include "ui/windows/tests/AppTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Shows the scene on the server and answers the dialog's content.
template <class Scene, class... Arguments>
raster::PixelMap show(ui::WindowServer& server, const SdlTwin::Screen& screen, Arguments... arguments)
{
    // The server is made current before the controller and the scene are built, since they are to
    // work on this one and not on that of an earlier run.
    ui::WindowServer::setInstance(&server);
    // Clears settings left by an earlier run, so that both runs build their engines from the same
    // defaults.
    FDefaultPool::resetForTesting();
    // Declared outside the block so that the picture outlives the dialog; the 1 by 1 size is only
    // a placeholder until the capture replaces it.
    raster::PixelMap shown(1, 1, 32);
    {
        // The nesting sets the order of teardown: the scene ends its session while the controller
        // still exists, the controller goes next, and the schemes and test fonts go last.
        SceneSchemes schemes;
        auto controller = std::make_unique<UController>();
        {
            Scene scene(arguments...);
            // Pending drawing has to reach the server before the screen is read, or the capture
            // could lack the last changes.
            server.flush();
            shown = contentOf(screen(), scene.dialog());
        }
    }
    return shown;
}

TEST(OptionViewsSeenSdlTwin, ThePcmOptionsViewShowsOnTheHostAsTheHeadlessServerCapturesIt)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    UserFolders folders;
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        // The argument true asks for the Include and Import to frames as well.
        return show<PcmOptionsScene>(server, screen, true);
    });
    // Two captures that are both wrong in the same way would still match, so the headless one is
    // first held to the view's known width. The 1 by 1 placeholder from show would fail here.
    ASSERT_EQ(twin.headlessCapture().width(), 407);
    expectGolden(twin.hostCapture(), twin.headlessCapture(), "pcm-options-include-seen-sdl", 0);
}

TEST(OptionViewsSeenSdlTwin, TheOggOptionsViewShowsOnTheHostAsTheHeadlessServerCapturesIt)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    UserFolders folders;
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        return show<OggOptionsScene>(server, screen);
    });
    ASSERT_EQ(twin.headlessCapture().width(), 407);
    expectGolden(twin.hostCapture(), twin.headlessCapture(), "ogg-options-seen-sdl", 0);
}

TEST(OptionViewsSeenSdlTwin, TheMp3OptionsViewShowsOnTheHostAsTheHeadlessServerCapturesIt)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    UserFolders folders;
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        // The list of formats depends on whether the codec module is present, but both captures
        // come from the same process and so show the same list.
        return show<MP3OptionsScene>(server, screen);
    });
    ASSERT_EQ(twin.headlessCapture().width(), 407);
    expectGolden(twin.hostCapture(), twin.headlessCapture(), "mp3-options-seen-sdl", 0);
}

TEST(OptionViewsSeenSdlTwin, TheTagsOptionDialogShowsOnTheHostAsTheHeadlessServerCapturesIt)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    UserFolders folders;
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        return show<ID3DialogScene>(server, screen);
    });
    // The width depends on the label font, so only a lower bound is checked. The view alone is at
    // least 70 + 220 = 290 wide, and the dialog adds its margins to that.
    ASSERT_GT(twin.headlessCapture().width(), 290);
    expectGolden(twin.hostCapture(), twin.headlessCapture(), "id3-option-dialog-seen-sdl", 0);
}

TEST(OptionViewsSeenSdlTwin, TheAC3OptionsViewShowsOnTheHostAsTheHeadlessServerCapturesIt)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    UserFolders folders;
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        return show<AC3OptionsScene>(server, screen);
    });
    ASSERT_EQ(twin.headlessCapture().width(), 407);
    expectGolden(twin.hostCapture(), twin.headlessCapture(), "ac3-options-seen-sdl", 0);
}

TEST(OptionViewsSeenSdlTwin, TheAC3OptionDialogShowsOnTheHostAsTheHeadlessServerCapturesIt)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    UserFolders folders;
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        return show<AC3DialogScene>(server, screen);
    });
    // The AC-3 encoder's view has fixed columns: a 130 label, a gap of 8 and a 235 menu make 373,
    // and the dialog adds nothing to the width.
    ASSERT_EQ(twin.headlessCapture().width(), 373);
    expectGolden(twin.hostCapture(), twin.headlessCapture(), "ac3-option-dialog-seen-sdl", 0);
}

}} // namespace
} // namespace lumetra::testing
