// Auto layout as a user reaches it in the program: the score window opened from the menu on
// the imported parts, MIDI > Scores > "Auto Layout..." greyed out in edit mode; the window's
// own "Page Mode" item puts the score on pages, and the "Auto Layout" dialog the item then
// opens, answered with Return, lays out lines of the remembered number of bars into pages.
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/ScoreEditorScenes.h"

#include "platform/raster/PixelMap.h"
#include "platform/ui/KeyCodes.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "project/app/PApplication.h"
#include "project/document/PArrangement.h"
#include "score/editor/ScoreEditor.h"
#include "score/editor/ScoreFrame.h"
#include "score/editor/UScoreView.h"
#include "score/layout/LayoutMarkerTree.h"
#include "score/layout/ScoreLayout.h"
#include "score/model/Score.h"
#include "score/ui/AutoLayoutDialog.h"
#include "ui/windows/UWindow.h"

#include <gtest/gtest.h>

#include <cmath>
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
    ScoreFrame* editFrame = nullptr;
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
                     if (!scriptPlayed(host) || !(editFrame = frameOfTheOpenScore()))
                         return false;
                     // Edit mode: no pages to lay out, the item is greyed out.
                     EXPECT_FALSE(host.scriptMenuChoice(item));
                     EXPECT_TRUE(host.scriptMenuChoice({"MIDI", "Scores", "Page Mode"}));
                     return true;
                 },
                 [&] {
                     // The window's switch makes a page-mode pane; the menus take it on their
                     // next update.
                     frame = frameOfTheOpenScore();
                     if (!scriptPlayed(host) || !frame || frame == editFrame || !frame->getScore() ||
                         !frame->getScore()->pageMode())
                         return false;
                     host.moveTo(raster::pt(300, 300)).hold(100);
                     return true;
                 },
                 [&] {
                     if (!scriptPlayed(host) || !host.scriptMenuChoice(item))
                         return false;
                     host.hold(400).key(ui::kKeyReturn).hold(100);
                     return true;
                 },
                 [&] {
                     if (!scriptPlayed(host) || autoLayoutProgress())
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
                     // Every line's bars are justified: from 0, one after another.
                     for (GrandStaff* s = tree.firstSystem(); s; s = s->following()) {
                         double x = 0.0;
                         LayoutMarkerTree::forEachBar(*s, [&](const Xmarker& bar) {
                             EXPECT_EQ(bar.x, float(x)) << s->start;
                             x = std::trunc(double(bar.x) + bar.width);
                         });
                     }
                     const std::vector<OpenScoreWindow> windows = openScoreWindows();
                     if (!windows.empty()) {
                         const raster::PixelMap& desktop = host.server().composite();
                         expectGolden(cropped(desktop, windows.front().window->getFrame()), LUMETRA_APP_TEST_DATA,
                                      "auto-layout-two-bar-lines");
                     }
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
