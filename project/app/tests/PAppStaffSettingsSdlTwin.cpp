// The staff settings panel on SDL2: the bass staff's panel with the tablature switch clicked and
// the "Bass" tuning chosen shows in the host window as the headless program test's golden.
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/AppMenuScenes.h"
#include "project/app/tests/DemoTwin.h"
#include "project/app/tests/KeyEditorScenes.h"
#include "project/app/tests/ScoreEditorScenes.h"
#include "project/app/tests/ScoreTwinRun.h"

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
    ScoreTwinRun run(server, script, project);
    const auto holder = []() -> ScStaffSettingsHolder* {
        ScorePanel* panel = findOpenScorePanel(CreateStaffSettingsPanel::kNumber);
        return panel ? dynamic_cast<ScStaffSettingsHolder*>(panel->getController()) : nullptr;
    };
    return run.run(
        {[&] {
             // The bass part alone: the panel shows the bass staff's settings whatever else
             // the score window shows.
             run.click(centreOf(partOnDesktop(run.document, run.parts[2])));
             run.expect([&] { return run.parts[2]->isSelected(); }, "the bass part to be selected");
         },
         [&] { run.openScores(2); },
         [&] {
             // The window's opener on the bass staff, which the program test reaches by
             // Shift+Option, a click and MIDI > Scores > "Staff Settings...".
             Voice* bass = shownNoteOf(run.frame, run.parts[2], 0)->getStaff();
             EXPECT_TRUE(openStaffSettings(*run.frame, *bass));
             run.expect([&, bass] { return holder() && holder()->common()->working().staff == bass; },
                        "the staff settings of the bass");
         },
         [&] {
             ScorePanel* panel = findOpenScorePanel(CreateStaffSettingsPanel::kNumber);
             UControl* tabMode = controlOf(panel, holder()->tab()->findValue("Tabmode", 0));
             ASSERT_NE(tabMode, nullptr);
             run.click(boxOf(*tabMode));
             run.expect([&] { return (holder()->common()->settings().instrument.flags & 0x1) != 0; },
                        "the tablature switch to be on");
         },
         [&] {
             holder()->tab()->choose(63, 1);
             run.expect(
                 [&] {
                     ScorePanel* panel = findOpenScorePanel(CreateStaffSettingsPanel::kNumber);
                     return holder()->common()->settings().size.numLines == 4 && panel->getInvalidArea().isEmpty();
                 },
                 "the bass tuning to be shown");
         },
         [&] { run.take(screen, findOpenScorePanel(CreateStaffSettingsPanel::kNumber)->getFrame()); }});
}

TEST(PAppStaffSettingsSdlTwin, TheBassTablaturePanelShowsInTheHostWindowAsTheProgramTestsGolden)
{
    expectDemoTwinShowsGolden(&showBassTablaturePanel, "score-staff-settings-bass-tablature-panel",
                              &importThreeTrackFile);
}

}} // namespace
} // namespace lumetra::testing

