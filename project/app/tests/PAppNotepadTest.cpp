// Project > Notepad on the real application: the project's own text in a text editor over
// the project window, kept in the project file and shown again when the project is opened
// in a later start.
#include "project/app/tests/AppFixture.h"

#include "foundation/containers/CmBuffer.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "platform/ui/KeyCodes.h"
#include "platform/ui/Window.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "project/app/PApplication.h"
#include "project/app/PWindowLayoutHook.h"
#include "project/document/PArrangement.h"
#include "ui/texteditor/UTextEditorWindow.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UKeyCode.h"
#include "ui/windows/UWindowManager.h"

#include <gtest/gtest.h>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using AppNotepad = AppTest;

// Finds the editors by their type among the windows of the document plane, so another shown text
// editor would be counted too. Hidden windows are left out, and without a desktop the list is
// empty. Callers ask again in each step instead of keeping the pointers.
std::vector<UTextEditorWindow*> notepads()
{
    std::vector<UTextEditorWindow*> out;
    if (UDesktop* desktop = UDesktop::getDesktop())
        for (UWindow* window : desktop->getWindows(UDesktop::kDocumentPlane))
            if (auto* editor = dynamic_cast<UTextEditorWindow*>(window); editor && editor->isShown())
                out.push_back(editor);
    return out;
}

// A null window or one without an editor view gives an empty string, so a missing notepad shows up
// as a text mismatch and not as a crash.
std::string textOf(UTextEditorWindow* window)
{
    UTextEditorView* view = window ? window->getEditorView() : nullptr;
    if (!view)
        return {};
    CmBuffer buffer;
    view->getText(buffer);
    // The length comes from the view, so the copy does not depend on a terminating zero in the
    // buffer.
    return std::string(reinterpret_cast<const char*>(buffer.getData()), size_t(view->getDataSize()));
}

TEST_F(AppNotepad, TheNotepadKeepsItsTextInTheProjectAcrossAStart)
{
    folders.installProgramSkin();
    const std::string project = makeDemoProject(folders.root() / "demo");
    ASSERT_FALSE(project.empty());
    constexpr const char* kNote = "Bring the bass up";
    // These outlive the block below because the checks run only after the application has been
    // released.
    std::string title, typed, shownAgain;
    size_t windowsAfterSecondChoice = 0;
    raster::PixelMap picture;
    bool savedClean = false;
    {
        auto* application = new PApplication();
        application->setStartupProjects({project});
        runSteps(*application,
                 {[&] { return host.scriptMenuChoice({"Project", "Notepad"}); },
                  [&] {
                      // Also guards the front() below, which must not be called on an empty list.
                      if (notepads().size() != 1)
                          return false;
                      UTextEditorWindow* window = notepads().front();
                      title = window->getName().text();
                      const URect frame = window->getFrame();
                      // Clicks the middle of the frame before typing: edges at 100 and 500 give
                      // 300.
                      host.click(raster::pt((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2)).hold(100);
                      host.type(kNote).hold(100);
                      return true;
                  },
                  [&] {
                      // The text is read only once the scripted click and keys have been played;
                      // earlier it could be empty or cut short.
                      if (!scriptPlayed(host))
                          return false;
                      typed = textOf(notepads().front());
                      // Chosen again, it brings the open notepad to the front.
                      return host.scriptMenuChoice({"Project", "Notepad"});
                  },
                  [&] {
                      if (!scriptPlayed(host))
                          return false;
                      // Stays 1 if the second choice reused the window; another editor would make
                      // it 2.
                      windowsAfterSecondChoice = notepads().size();
                      picture = host.server().captureWindow(static_cast<ui::Window*>(notepads().front()->getWindowRef()));
                      // The save shortcut is only queued here, so its effect is looked at in the
                      // next step.
                      host.key(keyOf('s'), UKeyCode::kCommand).hold(100);
                      return true;
                  },
                  [&] {
                      if (!scriptPlayed(host))
                          return false;
                      auto* document = dynamic_cast<PArrangement*>(application->getActiveDocument());
                      // Stays false if there is no active document or it is not a PArrangement, so
                      // the check fails in that case too.
                      savedClean = document && !document->needsSave();
                      return true;
                  }});
        application->release();
    }
    EXPECT_EQ(title, "Notepad");
    EXPECT_EQ(typed, kNote);
    EXPECT_EQ(windowsAfterSecondChoice, 1u);
    EXPECT_TRUE(savedClean);
    expectGolden(picture, LUMETRA_APP_TEST_DATA, "notepad-window");
    // As a new start of the program.
    MProject::resetForTesting();
    // The factory is registered after the old manager is gone, so the registration cannot be lost
    // with it.
    UWindowManager::destroyInstance();
    registerArrangeWindowFactory();
    {
        auto* application = new PApplication();
        // The same project file is opened again. This run types nothing, so the text it reads has
        // to come from what the first run saved.
        application->setStartupProjects({project});
        runSteps(*application, {[&] { return host.scriptMenuChoice({"Project", "Notepad"}); },
                                [&] {
                                    if (notepads().size() != 1)
                                        return false;
                                    shownAgain = textOf(notepads().front());
                                    return true;
                                }});
        application->release();
    }
    EXPECT_EQ(shownAgain, kNote);
}

}} // namespace
} // namespace lumetra::testing
