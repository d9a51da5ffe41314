// The staff settings panel on SDL2: the bass staff's panel with the tablature switch clicked and
// the "Bass" tuning chosen shows in the host window as the headless program test's golden.
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/AppMenuScenes.h"
#include "project/app/tests/DemoTwin.h"
#include "project/app/tests/KeyEditorScenes.h"
#include "project/app/tests/ScoreEditorScenes.h"

// The window's declaration of its staff settings seam is read outside the test's guard, so
// that a change to it builds the test again.
#include "score/editor/ScoreFrame.h"

#include "framework/GAction.h"
#include "midi/data/MMidiPartEvent.h"
#include "platform/raster/CopyBits.h"
#include "platform/ui/WindowServer.h"
#include "project/app/PApplication.h"
#include "project/document/PArrangement.h"
#include "score/editor/ScStaffSettings.h"
#include "score/editor/ScoreEditor.h"
#include "score/editor/UScoreView.h"
#include "score/elements/Note.h"
#include "score/model/Score.h"
#include "score/model/Voice.h"
#include "score/ui/ScorePanels.h"
#include "ui/controls/UControl.h"
#include "ui/windows/UWindow.h"

#include <gtest/gtest.h>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

raster::PixelMap showBassTablaturePanel(ui::WindowServer& server, const SdlTwin::Screen& screen,
                                        ui::HeadlessBackend* script, const std::string& project)
{
    ui::WindowServer::setInstance(&server);
    startProgramState();
    const auto feed = twinFeed(server, script);
    const auto ticks = [&server] { return server.backend().clock().ticks(); };
    auto* application = new PApplication();
    application->setStartupProjects({project});
    PArrangement* document = nullptr;
    std::vector<MMidiPartEvent*> parts;
    ScoreFrame* frame = nullptr;
    std::optional<raster::PixelMap> picture;
    TwinWait wait;
    std::function<bool()> until = [&] {
        document = dynamic_cast<PArrangement*>(application->getActiveDocument());
        parts = threeTrackParts(document);
        return (parts.size() == 3 && !partOnDesktop(document, parts[2]).isEmpty()) ||
               wait.gaveUp("the imported parts to be shown");
    };
    const auto expect = [&](std::function<bool()> condition, const char* what) {
        wait.restart();
        until = [&wait, condition, what] { return condition() || wait.gaveUp(what); };
    };
    const auto click = [&](raster::Point where) {
        uint32_t when = ticks() + 18;
        for (auto kind : {ui::HostInput::Kind::mouseMove, ui::HostInput::Kind::buttonDown, ui::HostInput::Kind::buttonUp})
            feed(twinInput(kind, where, when += 2));
    };
    const auto perform = [](const char* category, const char* name) {
        auto* action = new GAction(category, name);
        action->perform();
        action->release();
    };
    const auto settled = [&] { return frame && frame->getScore() && !frame->rebuildPending() && !frame->updatePending(); };
    const auto holder = []() -> ScStaffSettingsHolder* {
        ScorePanel* panel = findOpenScorePanel(CreateStaffSettingsPanel::kNumber);
        return panel ? dynamic_cast<ScStaffSettingsHolder*>(panel->getController()) : nullptr;
    };
    runStages(*application, [&] { return until(); },
              {[&] {
                   // The bass part alone: the panel shows the bass staff's settings whatever else
                   // the score window shows.
                   click(centreOf(partOnDesktop(document, parts[2])));
                   expect([&] { return parts[2]->isSelected(); }, "the bass part to be selected");
               },
               [&] {
                   perform("Edit", "Open Scores");
                   expect(
                       [&] {
                           const std::vector<OpenScoreWindow> windows = openScoreWindows();
                           frame = windows.empty() ? nullptr : windows.front().unit->getScoreView()->getScoreFrame();
                           return settled() && shownNoteOf(frame, parts[2], 0);
                       },
                       "the score window to show the parts");
               },
               [&] {
                   // The window's opener on the bass staff, which the program test reaches by
                   // Shift+Option, a click and MIDI > Scores > "Staff Settings...".
                   Voice* bass = shownNoteOf(frame, parts[2], 0)->getStaff();
                   EXPECT_TRUE(openStaffSettings(*frame, *bass));
                   expect([&, bass] { return holder() && holder()->common()->working().staff == bass; },
                          "the staff settings of the bass");
               },
               [&] {
                   ScorePanel* panel = findOpenScorePanel(CreateStaffSettingsPanel::kNumber);
                   UControl* tabMode = controlOf(panel, holder()->tab()->findValue("Tabmode", 0));
                   ASSERT_NE(tabMode, nullptr);
                   click(boxOf(*tabMode));
                   expect([&] { return (holder()->common()->settings().instrument.flags & 0x1) != 0; },
                          "the tablature switch to be on");
               },
               [&] {
                   holder()->tab()->choose(63, 1);
                   expect(
                       [&] {
                           ScorePanel* panel = findOpenScorePanel(CreateStaffSettingsPanel::kNumber);
                           return holder()->common()->settings().size.numLines == 4 &&
                                  panel->getInvalidArea().isEmpty();
                       },
                       "the bass tuning to be shown");
               },
               [&] {
                   server.flush();
                   const URect f = findOpenScorePanel(CreateStaffSettingsPanel::kNumber)->getFrame();
                   const raster::PixelMap all = screen();
                   raster::PixelMap cut(f.getWidth(), f.getHeight(), 32);
                   raster::copyBits(all, cut, raster::rect(f.left, f.top, f.right, f.bottom), cut.bounds(),
                                    raster::CopyMode::SrcCopy);
                   picture = std::move(cut);
               }});
    application->release();
    endProgramState();
    return picture ? std::move(*picture) : raster::PixelMap(1, 1, 32);
}

TEST(PAppStaffSettingsSdlTwin, TheBassTablaturePanelShowsInTheHostWindowAsTheProgramTestsGolden)
{
    expectDemoTwinShowsGolden(&showBassTablaturePanel, "score-staff-settings-bass-tablature-panel",
                              &importThreeTrackFile);
}

}} // namespace
} // namespace lumetra::testing

