// "Quantize Setup..." as a user reaches it in the project window, in a process of its own as
// the program starts: the panel opens over the current quantize; its grid and type menus and
// "Apply" quantize the selected MIDI part as one undo step.
#include "project/app/tests/AppFixture.h"

#include "editors/midieditors/dialogs/PMidiQuantizePanel.h"
#include "editors/tracklist/PTrackViewList.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "midi/data/MMidiPartEvent.h"
#include "model/MRoot.h"
#include "platform/raster/PixelMap.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "project/app/PApplication.h"
#include "project/document/PArrangement.h"
#include "project/window/PArrangeController.h"
#include "project/window/PProjectWindowFactories.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UDesktop.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using QuantizeSetupPanel = AppTest;

// Walks the running program through a list of steps: select the demo's MIDI part, open the panel
// from the menu, pick a grid and a type, apply, and ask for the panel again. The steps share
// locals captured by reference and depend on their order: the part and the panel are found once
// and used from then on. Notes, texts and counts are copied out while the program runs and checked
// after its release.
TEST_F(QuantizeSetupPanel, QuantizeSetupOpensThePanelWhoseGridAndApplyQuantizeTheSelectedPart)
{
    PApplication* application = startOnTheDemo();
    ASSERT_NE(application, nullptr);
    MMidiPartEvent* part = nullptr;
    PMidiQuantizePanel* panel = nullptr;
    std::optional<raster::PixelMap> shot;
    std::vector<NoteShape> before, quantized;
    std::string described, grid, type;
    int32_t undoBefore = 0, undoAfter = 0, panels = 0;
    bool opened = false, reopened = false;
    URect placed;
    int32_t menuBarBottom = 0;
    // Looked up at each call, so no processor pointer is held between steps.
    const auto history = [&] { return activeProjectOf(*application)->getRoot()->getActionProcessor(); };
    // panel is captured by reference and still null here; the lambda may be called once the third
    // step has set it.
    const auto control = [&](UValue* value) { return controlOf(panel, value); };
    const std::vector<std::function<void()>> steps = {
        [&] {
            PArrangement* document = activeProjectOf(*application);
            auto* controller = PProjectWindowFactory::arrangeControllerOf(projectWindowOf(document));
            part = findMidiPart(document);
            ASSERT_NE(part, nullptr);
            // Without a controller a null list is passed on; an empty rectangle ends the step
            // before the click.
            const URect shown = onDesktop(controller ? controller->getTrackViewList() : nullptr, part);
            ASSERT_FALSE(shown.isEmpty());
            host.click(centreOf(shown)).hold(300);
        },
        [&] { opened = host.scriptMenuChoice({"MIDI", "Quantize Setup..."}); },
        [&] {
            panel = PMidiQuantizePanel::findOpen();
            ASSERT_NE(panel, nullptr);
            // Taken before the menus change the grid and type, since the golden shows the panel as
            // it opens.
            shot.emplace(cropped(host.server().composite(), onDesktop(*panel)));
            placed = onDesktop(*panel);
            menuBarBottom = host.server().menuBarRect().bottom;
            before = notesOf(part);
            undoBefore = history()->countUndoActions();
            // A dotted quarter: "1/4" is the grid menu's third entry, "Dotted" the type's.
            ASSERT_TRUE(scriptOptionMenuChoice(host, control(panel->getGridValue()), panel->getGridValue(), 2));
        },
        [&] { ASSERT_TRUE(scriptOptionMenuChoice(host, control(panel->getTypeValue()), panel->getTypeValue(), 2)); },
        [&] {
            CmStr text;
            panel->getGridValue()->getString(text);
            grid = text.text();
            panel->getTypeValue()->getString(text);
            type = text.text();
            host.click(centreOf(panel->getApplyButton())).hold(300);
        },
        [&] {
            quantized = notesOf(part);
            undoAfter = history()->countUndoActions();
            GAction* action = history()->getUndoAction();
            // Without an undo action the text is empty, which fails the comparison with
            // "Quantize".
            described = action ? action->getDescription().text() : "";
            // Asked again, the open panel comes to the front: still one.
            reopened = host.scriptMenuChoice({"MIDI", "Quantize Setup..."});
        },
        [&] {
            std::vector<UWindow*> open;
            UDesktop::getDesktop()->collectWindows("PMidiQuantizePanel", open);
            panels = int32_t(open.size());
        },
    };
    EXPECT_TRUE(runApplicationWhenDrawn(*application, steps)) << "the window never settled";
    EXPECT_EQ(application->exitCode(), 0);
    application->release();

    EXPECT_TRUE(opened) << "\"Quantize Setup...\" was not enabled";
    // On screen, clear of the menu bar.
    EXPECT_GE(placed.top, menuBarBottom);
    EXPECT_GE(placed.left, 0);
    EXPECT_EQ(grid, "1/4");
    EXPECT_EQ(type, "Dotted");
    // An ASSERT, because the positions expected next follow from these four notes.
    ASSERT_EQ(before, (std::vector<NoteShape>{{0, 480}, {480, 480}, {960, 480}, {1440, 480}}));
    // A dotted quarter is 480 + 240 = 720, so the grid lies at 0, 720 and 1440. The note at 480 is
    // 240 from 720 but 480 from 0 and moves up to 720; the one at 960 is 240 from 720 but 480 from
    // 1440 and moves back to 720. The outer notes are on the grid already, and the lengths stay
    // 480.
    EXPECT_EQ(quantized, (std::vector<NoteShape>{{0, 480}, {720, 480}, {720, 480}, {1440, 480}}));
    // Two notes moved, yet the history grows by one.
    EXPECT_EQ(undoAfter, undoBefore + 1);
    EXPECT_EQ(described, "Quantize");
    EXPECT_TRUE(reopened);
    EXPECT_EQ(panels, 1);
    ASSERT_TRUE(shot.has_value());
    expectGolden(*shot, LUMETRA_APP_TEST_DATA, "quantize-setup-panel");
}

}} // namespace ::LUMETRA_UNIT
} // namespace lumetra::testing
