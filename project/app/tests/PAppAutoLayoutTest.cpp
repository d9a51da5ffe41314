// Auto layout as a user reaches it in the program: the score window opened from the menu on
// the imported parts, MIDI > Scores > "Auto Layout..." greyed out in edit mode and, with the
// window's score on pages, the "Auto Layout" dialog it opens answered with Return: the lines
// of the remembered number of bars are laid out into pages.
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/ScoreEditorScenes.h"

#include "platform/ui/KeyCodes.h"
#include "project/app/PApplication.h"
#include "project/document/PArrangement.h"
#include "score/editor/ScoreEditor.h"
#include "score/editor/ScoreFrame.h"
#include "score/editor/UScoreView.h"
#include "score/layout/LayoutMarkerTree.h"
#include "score/layout/ScoreLayout.h"
#include "score/model/Score.h"
#include "score/ui/AutoLayoutDialog.h"
#include "ui/windows/UController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using AutoLayoutInTheProgram = AppTest;

ScoreFrame* frameOfTheOpenScore()
{
    const std::vector<OpenScoreWindow> windows = openScoreWindows();
    UScoreView* view = windows.empty() ? nullptr : windows.front().unit->getScoreView();
    return view ? view->getScoreFrame() : nullptr;
}

TEST_F(AutoLayoutInTheProgram, TheScoresMenuRunsTheDialogAndLaysTheScoreOutOnPages)
{
    PApplication* application = startOnTheDemo(&importThreeTrackFile);
    ASSERT_NE(application, nullptr);
    PArrangement* document = nullptr;
    ScoreFrame* frame = nullptr;
    const std::vector<std::string> item = {"MIDI", "Scores", "Auto Layout..."};
    AutoLayoutBars::instance().bars = 2;
    runSteps(*application,
             {
                 [&] {
                     document = activeProjectOf(*application);
                     return scriptSelectThreeParts(host, document);
                 },
                 [&] {
                     if (!scriptPlayed(host))
                         return false;
                     EXPECT_TRUE(host.scriptMenuChoice({"MIDI", "Scores", "Open Scores"}));
                     return true;
                 },
                 [&] {
                     if (!scriptPlayed(host) || !(frame = frameOfTheOpenScore()))
                         return false;
                     // Edit mode: no pages to lay out, the item is greyed out.
                     EXPECT_FALSE(host.scriptMenuChoice(item));
                     // The window's score on pages (the window's own switch stands in here).
                     frame->viewFlags |= ScoreFrameState::kPageMode;
                     frame->rebuild();
                     // As the switch does, the menus are brought up to date after the next event.
                     UController::getController()->invalidateMenus();
                     host.moveTo(raster::pt(300, 300)).hold(100);
                     return true;
                 },
                 [&] {
                     // The menus take the page mode on their next update.
                     if (!scriptPlayed(host) || !host.scriptMenuChoice(item))
                         return false;
                     host.hold(400).key(ui::kKeyReturn).hold(100);
                     return true;
                 },
                 [&] {
                     if (!scriptPlayed(host))
                         return false;
                     Score* score = frame->getScore();
                     EXPECT_NE(score, nullptr);
                     if (!score || !score->layout.tree)
                         return true;
                     EXPECT_EQ(ScoreLayout::defaultBarsPerLine, 2) << "the dialog's number, taken with OK";
                     const LayoutMarkerTree& tree = *score->layout.tree;
                     EXPECT_GE(tree.systemCount(), 2);
                     for (GrandStaff* s = tree.firstSystem(); s && s->following(); s = s->following())
                         EXPECT_EQ(s->barCount, 2) << s->start;
                     EXPECT_TRUE(tree.firstSystem()->startsPage());
                     EXPECT_EQ(autoLayoutProgress(), nullptr) << "the progress display closed";
                     return true;
                 },
             });
    EXPECT_EQ(application->exitCode(), 0);
    ScoreLayout::defaultBarsPerLine = 4;
    AutoLayoutBars::instance().bars = AutoLayoutBars::kDefault;
    application->release();
}

}} // namespace
} // namespace lumetra::testing
