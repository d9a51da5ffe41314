// The SDL2 twin of TextEditorSeenTest: the notepad window with its selection shows in the
// host window as the headless window server captures it.
#include <gtest/gtest.h>

#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/testsupport/SdlTwin.h"
#include "ui/controls/tests/DialogSeenTest.h"
#include "ui/texteditor/tests/TextEditorScene.h"
#include "ui/windows/tests/AppTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

TEST(TextEditorSeenSdlTwin, TheNotepadShowsOnTheHostAsTheHeadlessServerCapturesIt)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    UserFolders folders;
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        return showWithProgramSchemes(server, [&] { return runEditorScene(server, screen); });
    });
    ASSERT_EQ(twin.headlessCapture().width(), 300);
    expectGolden(twin.hostCapture(), twin.headlessCapture(), "text-editor-seen-sdl", 0);
}

}} // namespace
} // namespace lumetra::testing
