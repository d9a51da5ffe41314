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
#include "score/elements/Measure.h"
#include "score/model/Score.h"
#include "score/model/Voice.h"
#include "score/ui/AutoLayoutDialog.h"
#include "ui/windows/UWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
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

// The steps that bring the three imported parts into a page-mode score window laid out by
// MIDI > Scores > "Auto Layout..." in lines of two bars; `frame` is that window's frame.
std::vector<AppStep> layOutInTwoBarLines(ui::UiTestHost& host, PApplication& application, ScoreFrame*& frame)
{
    AutoLayoutBars::instance().bars = 2;
    auto editFrame = std::make_shared<ScoreFrame*>(nullptr);
    const std::vector<std::string> item = {"MIDI", "Scores", "Auto Layout..."};
    return {
        [&host, &application] { return scriptSelectThreeParts(host, activeProjectOf(application)); },
        [&host] {
            if (!scriptPlayed(host))
                return false;
            EXPECT_TRUE(host.scriptMenuChoice({"MIDI", "Scores", "Open Scores"}));
            return true;
        },
        [&host, editFrame, item] {
            if (!scriptPlayed(host) || !(*editFrame = frameOfTheOpenScore()))
                return false;
            // Edit mode: no pages to lay out, the item is greyed out.
            EXPECT_FALSE(host.scriptMenuChoice(item));
            EXPECT_TRUE(host.scriptMenuChoice({"MIDI", "Scores", "Page Mode"}));
            return true;
        },
        [&host, &frame, editFrame] {
            // The window's switch makes a page-mode pane; the menus take it on their next
            // update.
            frame = frameOfTheOpenScore();
            if (!scriptPlayed(host) || !frame || frame == *editFrame || !frame->getScore() ||
                !frame->getScore()->pageMode())
                return false;
            host.moveTo(raster::pt(300, 300)).hold(100);
            return true;
        },
        [&host, item] {
            if (!scriptPlayed(host) || !host.scriptMenuChoice(item))
                return false;
            host.hold(400).key(ui::kKeyReturn).hold(100);
            return true;
        },
        [&host] { return scriptPlayed(host) && !autoLayoutProgress(); },
    };
}

TEST_F(AutoLayoutInTheProgram, TheScoresMenuRunsTheDialogAndLaysTheScoreOutOnPages)
{
    PApplication* application = startOnTheDemo(&importThreeTrackFile);
    ASSERT_NE(application, nullptr);
    ScoreFrame* frame = nullptr;
    std::vector<AppStep> steps = layOutInTwoBarLines(host, *application, frame);
    steps.push_back([&] {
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
    });
    runSteps(*application, std::move(steps));
    EXPECT_EQ(application->exitCode(), 0);
    ScoreLayout::defaultBarsPerLine = 4;
    AutoLayoutBars::instance().bars = AutoLayoutBars::kDefault;
    application->release();
}

// The first line's two bars as x and width of each.
std::vector<float> firstLineBars(ScoreFrame* frame)
{
    std::vector<float> bars;
    Score* score = frame ? frame->getScore() : nullptr;
    GrandStaff* line = score && score->layout.tree ? score->layout.tree->firstSystem() : nullptr;
    if (line)
        LayoutMarkerTree::forEachBar(*line, [&](const Xmarker& bar) {
            bars.push_back(bar.x);
            bars.push_back(bar.width);
        });
    return bars;
}

// The bar line between the first line's two bars on the top staff, in global pixels.
bool barLineBetweenTheFirstBars(ScoreFrame* frame, UPoint& at)
{
    Score* score = frame ? frame->getScore() : nullptr;
    GrandStaff* line = score && score->layout.tree ? score->layout.tree->firstSystem() : nullptr;
    Voice* staff = score ? score->firstStaff : nullptr;
    if (!line || !staff || line->barCount < 2)
        return false;
    const int32_t tick = line->firstBar->start + line->firstBar->length;
    for (El* e = staff->firstElement(); e && !e->isListEnd(); e = e->next) {
        ScRect r;
        if (e->getKind() != kElMeasure || e->time != tick || !e->getBounds(r, 1))
            continue;
        const ScRect d = staff->rectToDevice(r);
        at = UPoint((d.left + d.right) / 2, (d.top + d.bottom) / 2);
        frame->getView()->localToGlobal(at);
        return true;
    }
    return false;
}

// In page mode the bar line between two bars of a line is dragged: the bar before grows as
// much as the one after shrinks, one "Move Bars" step that Ctrl+Z takes back; a drag past
// what the bar after needs stops where its notes still fit.
TEST_F(AutoLayoutInTheProgram, DraggingABarLineMovesTheBorderOfTheTwoBars)
{
    PApplication* application = startOnTheDemo(&importThreeTrackFile);
    ASSERT_NE(application, nullptr);
    ScoreFrame* frame = nullptr;
    std::vector<float> laidOut;
    UPoint at;
    int32_t pixels = 0;
    std::vector<AppStep> steps = layOutInTwoBarLines(host, *application, frame);
    steps.push_back([&] {
        laidOut = firstLineBars(frame);
        EXPECT_EQ(laidOut.size(), 4u);
        if (!barLineBetweenTheFirstBars(frame, at)) {
            ADD_FAILURE() << "no bar line between the first line's bars";
            return true;
        }
        // 24 pixels to the right, in the page's zoom.
        pixels = 24;
        host.drag(raster::pt(at.x, at.y), raster::pt(at.x + pixels, at.y + 3), 6, 300).hold(300);
        return true;
    });
    steps.push_back([&] {
        if (!scriptPlayed(host) || laidOut.size() != 4)
            return scriptPlayed(host);
        const std::vector<float> dragged = firstLineBars(frame);
        if (dragged == laidOut)
            return false;
        Score* score = frame->getScore();
        const double shift = double(pixels) * score->zoomDen / score->zoomNum;
        EXPECT_EQ(dragged.size(), 4u);
        EXPECT_EQ(dragged[0], laidOut[0]);
        EXPECT_NEAR(dragged[1], laidOut[1] + shift, 2.0 * score->zoomDen / score->zoomNum);
        EXPECT_NEAR(dragged[2], laidOut[2] + (dragged[1] - laidOut[1]), 0.01);
        EXPECT_NEAR(dragged[3], laidOut[3] - (dragged[1] - laidOut[1]), 0.01);
        host.key(keyOf('z'), ui::kCommand).hold(300);
        return true;
    });
    steps.push_back([&] { return scriptPlayed(host) && firstLineBars(frame) == laidOut; });
    steps.push_back([&] {
        // Left past what the bar before needs, in steps of 2 pixels: the border stops at the
        // last step that leaves the bar before its natural width.
        if (!barLineBetweenTheFirstBars(frame, at))
            return false;
        Score* score = frame->getScore();
        const Xmarker* before = score->layout.tree->firstSystem()->firstBar;
        const auto room = int32_t((before->width - before->naturalWidth) * score->zoomNum / score->zoomDen);
        EXPECT_GT(room, 10);
        EXPECT_LT(room + 20, at.x - frame->getView()->getWindow()->getFrame().left) << "the drag stays on the window";
        host.drag(raster::pt(at.x, at.y), raster::pt(at.x - room - 20, at.y), (room + 20) / 2, 1000).hold(300);
        return true;
    });
    steps.push_back([&] {
        const std::vector<float> dragged = firstLineBars(frame);
        if (!scriptPlayed(host) || dragged == laidOut)
            return false;
        Score* score = frame->getScore();
        const Xmarker* before = score->layout.tree->firstSystem()->firstBar;
        EXPECT_GE(before->width, before->naturalWidth);
        EXPECT_LE(before->width, before->naturalWidth + 2.0f * float(score->zoomDen) / float(score->zoomNum));
        EXPECT_NEAR(dragged[1] + dragged[3], laidOut[1] + laidOut[3], 0.01);
        return true;
    });
    runSteps(*application, std::move(steps));
    EXPECT_EQ(application->exitCode(), 0);
    ScoreLayout::defaultBarsPerLine = 4;
    AutoLayoutBars::instance().bars = AutoLayoutBars::kDefault;
    application->release();
}

}} // namespace
} // namespace lumetra::testing
