// The SDL2 twin of TreeViewerSeenTest: the same tree viewer scene on the
// SDL2 backend shows, in the host window, the pixels the headless window server captures.
#include "platform/raster/PixelMap.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/testsupport/SdlTwin.h"
#include "framework/treeviewers/tests/TreeScene.h"
#include "ui/windows/UController.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/tests/AppTestSupport.h"
#include "ui/windows/tests/TwinCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

TEST(TreeViewerSeenSdlTwin, TheHostWindowShowsWhatTheHeadlessServerCaptures)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    UserFolders folders;
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        return showSceneWindow<TreeScene>(server, screen);
    });
    expectGolden(twin.hostCapture(), twin.headlessCapture(), "treeviewer-seen-sdl", 0);
}

TEST(ExplorerSeenSdlTwin, TheHostWindowShowsWhatTheHeadlessServerCaptures)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    UserFolders folders;
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        return showSceneWindow<ExplorerScene>(server, screen);
    });
    expectGolden(twin.hostCapture(), twin.headlessCapture(), "explorer-seen-sdl", 0);
}

}} // namespace
} // namespace lumetra::testing
