// The key editor on SDL2: opened by a double-click on the demo's MIDI part, it shows in the
// host window the pixels of the headless golden.
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/KeyEditorScenes.h"

#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/testsupport/SdlTwin.h"

#include <gtest/gtest.h>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

TEST(PAppKeyEditorSdlTwin, TheKeyEditorADoubleClickOpensShowsInTheHostWindowAsTheGolden)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    AppFolders folders;
    folders.installProgramSkin();
    const std::string project = makeDemoProject(folders.root() / "demo");
    ASSERT_FALSE(project.empty());
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend* script) {
        return showKeyEditorOnDoubleClick(server, screen, script, project);
    });
    expectGolden(twin.headlessCapture(), LUMETRA_APP_TEST_DATA, "key-editor-demo-part");
    expectGolden(twin.hostCapture(), LUMETRA_APP_TEST_DATA, "key-editor-demo-part");
}

}} // namespace
} // namespace lumetra::testing
