// Auto layout as a user reaches it in the program: the score window opened from the menu on
// the imported parts, MIDI > Scores > "Auto Layout..." greyed out in edit mode; the window's
// own "Page Mode" item puts the score on pages, and the "Auto Layout" dialog the item then
// opens, answered with Return, lays out lines of the remembered number of bars into pages.
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/ScoreEditorScenes.h"

#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MMarkerEvent.h"
#include "model/MMarkerTrackEvent.h"
#include "model/MRoot.h"
#include "model/PMarkerDevice.h"
#include "platform/raster/Fonts.h"
#include "platform/raster/PixelMap.h"
#include "platform/raster/Port.h"
#include "platform/ui/KeyCodes.h"
#include "platform/ui/Window.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "framework/GActionProcessor.h"
#include "framework/GCommandManager.h"
#include "project/app/PApplication.h"
#include "project/document/PArrangement.h"
#include "score/draw/ScoreGeometry.h"
#include "score/editor/ScoreEditTools.h"
#include "score/editor/ScoreEditor.h"
#include "score/editor/ScoreFrame.h"
#include "score/editor/UScoreView.h"
#include "score/layout/LayoutMarkerTree.h"
#include "score/layout/ScoreLayout.h"
#include "score/elements/Measure.h"
#include "score/elements/SysName.h"
#include "score/draw/ScoreText.h"
#include "score/data/ScTextAttrib.h"
#include "score/settings/ScSettingsSets.h"
#include "ui/draw/UFont.h"
#include "score/model/Score.h"
#include "score/model/Voice.h"
#include "score/symbols/MarkerEvent.h"
#include "score/ui/AutoLayoutDialog.h"
#include "score/ui/BraceGroupsDialog.h"
#include "score/layout/MLayout.h"
#include "score/symbols/Braces.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UDialog.h"
#include "ui/windows/UWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class AutoLayoutInTheProgram : public AppTest {
protected:
    // Runs the steps and ends the program, whose end puts back the bars per line and the
    // dialog's number the run changed.
    void runAndRestore(PApplication& application, std::vector<AppStep> steps)
    {
        runSteps(application, std::move(steps));
        EXPECT_EQ(application.exitCode(), 0);
        application.release();
    }
};

ScoreFrame* frameOfTheOpenScore()
{
    const std::vector<OpenScoreWindow> windows = openScoreWindows();
    UScoreView* view = windows.empty() ? nullptr : windows.front().unit->getScoreView();
    return view ? view->getScoreFrame() : nullptr;
}

// The steps that bring the three imported parts into a page-mode score window laid out by
// MIDI > Scores > "Auto Layout..." in lines of two bars; `frame` is that window's frame. A
// held key is pressed before the item is chosen and let go once the dialog has closed.
std::vector<AppStep> layOutInTwoBarLines(ui::UiTestHost& host, PApplication& application, ScoreFrame*& frame,
                                         uint8_t heldKey = 0)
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
        [&host, item, heldKey] {
            if (!scriptPlayed(host))
                return false;
            if (heldKey)
                host.keyDown(heldKey).hold(50);
            if (!host.scriptMenuChoice(item))
                return false;
            host.hold(400).key(ui::kKeyReturn).hold(100);
            return true;
        },
        [&host, heldKey] {
            if (!scriptPlayed(host) || autoLayoutProgress())
                return false;
            if (heldKey)
                host.keyUp(heldKey).hold(50);
            return true;
        },
        [&host] { return scriptPlayed(host); },
    };
}

// The start ticks of the lines that start a page after the first whose first staff marker
// still stands at the distance an auto layout leaves on the page after the last it laid out.
std::vector<int32_t> pageStartsLeftAtTheFarDistance(const LayoutMarkerTree& tree)
{
    std::vector<int32_t> starts;
    for (GrandStaff* s = tree.firstSystem() ? tree.firstSystem()->following() : nullptr; s; s = s->following())
        if (s->startsPage() && s->firstStaffMarker() && s->firstStaffMarker()->y == 5000.0f)
            starts.push_back(s->start);
    return starts;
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
        // Every page was laid out: no page's first staff is left at the far distance that
        // marks a page not yet laid out.
        EXPECT_EQ(pageStartsLeftAtTheFarDistance(tree), std::vector<int32_t>{});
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
    runAndRestore(*application, std::move(steps));
}

// The project's markers show on the page: one inside the first line over its first staff, one
// at that line's end over the next line's first staff, each with its name, while the score's
// filter shows markers, which MIDI > Scores > Show > "Markers" turns on.
TEST_F(AutoLayoutInTheProgram, TheProjectsMarkersShowOverTheirLinesOnThePage)
{
    PApplication* application = startOnTheDemo(&importThreeTrackFile);
    ASSERT_NE(application, nullptr);
    ScStatusSet& status = ScStatusSet::global();
    const int16_t savedStatus = status.unvisible;
    ASSERT_EQ(status.unvisible & (1 << MarkerEvent::kFilterBit), 0);
    ScoreFrame* frame = nullptr;
    std::vector<AppStep> steps = {[&] {
        MRoot* root = activeProjectOf(*application)->getRoot();
        MDataNode* node = root->getMarkerDevice()->getTrack()->getNode();
        auto* frameOfNode = new MContext(root, node);
        // The second bar, and the third, where the second two-bar line starts.
        for (const auto& [name, tick] : {std::pair<const char*, int32_t>{"Verse", 1920}, {"Chorus", 3840}}) {
            auto* marker = new MMarkerEvent();
            marker->setName(name);
            frameOfNode->setEventStartFromGlobal(marker, frameOfNode->ppqToSeconds(tick));
            EXPECT_TRUE(node->addEvent(marker));
        }
        frameOfNode->release();
        return true;
    }};
    std::vector<AppStep> layout = layOutInTwoBarLines(host, *application, frame);
    // Once the score window is open: Show > "Markers".
    const std::vector<AppStep> show = {
        [&] { return scriptPlayed(host) && frameOfTheOpenScore() && host.scriptMenuChoice({"MIDI", "Scores", "Show", "Markers"}); },
        [&] { return scriptPlayed(host) && (status.unvisible & (1 << MarkerEvent::kFilterBit)) != 0; },
    };
    layout.insert(layout.begin() + 2, show.begin(), show.end());
    for (AppStep& step : layout)
        steps.push_back(std::move(step));
    steps.push_back([&] {
        Score* score = frame->getScore();
        if (!score) {
            ADD_FAILURE() << "no score";
            return true;
        }
        // Name, tick, the line's start.
        std::vector<std::tuple<std::string, int32_t, int32_t>> shown;
        for (Voice* line = score->firstStaff; line; line = line->nextStaff)
            for (El* e = line->firstElement(); e && !e->isListEnd(); e = e->next)
                if (auto* marker = dynamic_cast<MarkerEvent*>(e)) {
                    EXPECT_EQ(line, line->systemFirst) << marker->getName();
                    shown.emplace_back(marker->getName(), marker->time, line->time);
                    ScRect box;
                    EXPECT_EQ(marker->getBounds(box, 1), 2) << marker->getName();
                }
        EXPECT_EQ(shown, (std::vector<std::tuple<std::string, int32_t, int32_t>>{{"Verse", 1920, 0},
                                                                                 {"Chorus", 3840, 3840}}));
        const std::vector<OpenScoreWindow> windows = openScoreWindows();
        if (!windows.empty()) {
            const raster::PixelMap& desktop = host.server().composite();
            expectGolden(cropped(desktop, windows.front().window->getFrame()), LUMETRA_APP_TEST_DATA,
                         "score-page-markers");
        }
        return true;
    });
    runAndRestore(*application, std::move(steps));
    status.unvisible = savedStatus;
}

// With Option held as the dialog closes, only the first page is laid out: the line that
// starts the second page keeps the far distance that marks a page not yet laid out.
TEST_F(AutoLayoutInTheProgram, WithOptionHeldOnlyTheFirstPageIsLaidOut)
{
    PApplication* application = startOnTheDemo(&importLongThreeTrackFile);
    ASSERT_NE(application, nullptr);
    ScoreFrame* frame = nullptr;
    std::vector<AppStep> steps = layOutInTwoBarLines(host, *application, frame, ui::kKeyOption);
    steps.push_back([&] {
        Score* score = frame->getScore();
        if (!score || !score->layout.tree) {
            ADD_FAILURE() << "no laid-out score";
            return true;
        }
        const LayoutMarkerTree& tree = *score->layout.tree;
        GrandStaff* second = tree.firstSystem();
        while (second && (second == tree.firstSystem() || !second->startsPage()))
            second = second->following();
        if (!second) {
            ADD_FAILURE() << "the score fits one page";
            return true;
        }
        EXPECT_EQ(ScoreLayout::defaultBarsPerLine, 2);
        EXPECT_EQ(pageStartsLeftAtTheFarDistance(tree), std::vector<int32_t>{second->start});
        return true;
    });
    runAndRestore(*application, std::move(steps));
}

// The view under a view named so, depth first; none when there is none.
UView* viewNamed(UView* from, const char* name)
{
    if (!from || from->getName().compare(name) == 0)
        return from;
    std::vector<UView*> children;
    from->getChildren(children);
    for (UView* child : children)
        if (UView* found = viewNamed(child, name))
            return found;
    return nullptr;
}

// The middle of the upper (up) or lower half of the page box's arrows, in global pixels.
bool pageArrow(ScoreFrame* frame, bool up, raster::Point& at)
{
    UView* arrows = frame ? viewNamed(frame->getView()->getWindow(), "Page Arrows") : nullptr;
    if (!arrows)
        return false;
    UPoint middle(arrows->getWidth() / 2, up ? arrows->getHeight() / 4 : 3 * arrows->getHeight() / 4);
    arrows->localToGlobal(middle);
    at = raster::pt(middle.x, middle.y);
    return true;
}

// Page mode shows one page: the page box's up arrow shows the second page alone, its first
// line at the page's top, and the down arrow the first page again.
TEST_F(AutoLayoutInTheProgram, ThePageBoxsArrowsShowTheNextPageAloneAndGoBack)
{
    PApplication* application = startOnTheDemo(&importLongThreeTrackFile);
    ASSERT_NE(application, nullptr);
    ScoreFrame* frame = nullptr;
    int32_t firstEnd = 0;
    std::vector<AppStep> steps = layOutInTwoBarLines(host, *application, frame);
    steps.push_back([&] {
        Score* score = frame->getScore();
        if (!score || score->layout.pageCount < 2) {
            ADD_FAILURE() << "the score is not on two pages";
            return true;
        }
        EXPECT_EQ(frame->getShownPage(), 0);
        EXPECT_EQ(score->shownStart, score->rangeStart);
        EXPECT_LT(score->shownEnd, score->rangeEnd) << "the first page only";
        firstEnd = score->shownEnd;
        raster::Point up;
        if (!pageArrow(frame, true, up)) {
            ADD_FAILURE() << "no page box in the window";
            return true;
        }
        host.click(up).hold(300);
        return true;
    });
    steps.push_back([&] {
        Score* score = frame->getScore();
        UView* view = frame->getView();
        if (!scriptPlayed(host) || !score || frame->getShownPage() != 1 || !view->getWindow()->getInvalidArea().isEmpty())
            return scriptPlayed(host) && firstEnd == 0;
        ScStatusValues* status = nullptr;
        for (const OpenScoreWindow& w : openScoreWindows())
            status = w.unit->getStatusValues();
        EXPECT_EQ(status ? status->getPageValue()->getValue() : 0, 2);
        EXPECT_EQ(score->currentPage, 1);
        EXPECT_EQ(score->shownStart, firstEnd) << "the second page starts where the first ended";
        // Only the second page's staves show, from its top down.
        int32_t shown = 0;
        for (Voice* staff = score->firstStaff; staff; staff = staff->nextStaff)
            if (staff->isVisible()) {
                ++shown;
                EXPECT_EQ(score->layout.pageOf(staff->marker ? staff->marker->owner : nullptr), 2) << staff->time;
                EXPECT_GE(staff->time, score->shownStart);
                EXPECT_LT(staff->time, score->shownEnd);
            }
        EXPECT_GT(shown, 0);
        URect visible;
        view->getVisibleRect(visible);
        EXPECT_EQ(visible.top, 0) << "the page from its top";
        const URect window = view->getWindow()->getFrame();
        const raster::PixelMap& desktop = host.server().composite();
        int32_t dark = 0;
        for (int32_t y = window.top + 40; y < window.bottom - 20; ++y)
            for (int32_t x = window.left + 20; x < window.right - 40; ++x)
                if (const raster::Rgb c = desktop.color(x, y); c.red < 0x6000 && c.green < 0x6000 && c.blue < 0x6000)
                    ++dark;
        EXPECT_GT(dark, 1000) << "nothing drawn on the second page";
        expectGolden(cropped(desktop, window), LUMETRA_APP_TEST_DATA, "auto-layout-second-page");
        raster::Point down;
        EXPECT_TRUE(pageArrow(frame, false, down));
        host.click(down).hold(300);
        return true;
    });
    steps.push_back([&] {
        Score* score = frame->getScore();
        if (!scriptPlayed(host) || !score || frame->getShownPage() != 0)
            return scriptPlayed(host) && firstEnd == 0;
        EXPECT_EQ(score->shownStart, score->rangeStart);
        EXPECT_EQ(score->shownEnd, firstEnd);
        return true;
    });
    runAndRestore(*application, std::move(steps));
}

// Outside page mode the lines fit the window: the window made 160 pixels wider by a drag on
// its grow box lays the lines out again, each filling the wider screen.
TEST_F(AutoLayoutInTheProgram, AWiderWindowFitsTheLinesToItsWidthOutsidePageMode)
{
    PApplication* application = startOnTheDemo(&importLongThreeTrackFile);
    ASSERT_NE(application, nullptr);
    ScoreFrame* frame = nullptr;
    int32_t lines = 0;
    int32_t width = 0;
    auto lineWidth = [](const GrandStaff& line) {
        double sum = 0.0;
        LayoutMarkerTree::forEachBar(line, [&](const Xmarker& bar) { sum += bar.width; });
        return sum;
    };
    runSteps(*application,
             {[&] { return scriptSelectThreeParts(host, activeProjectOf(*application)); },
              [&] {
                  if (!scriptPlayed(host))
                      return false;
                  host.key(keyOf('r'), ui::kCommand).hold(300);
                  return true;
              },
              [&] {
                  frame = frameOfTheOpenScore();
                  Score* score = frame ? frame->getScore() : nullptr;
                  if (!scriptPlayed(host) || !score || !score->layout.tree)
                      return false;
                  lines = score->layout.tree->systemCount();
                  width = score->pageContentWidth;
                  // Every line but the last fills the screen's width.
                  EXPECT_NEAR(lineWidth(*score->layout.tree->firstSystem()), width, 4.0);
                  const UWindow* window = frame->getView()->getWindow();
                  const ui::Window* shown = nullptr;
                  for (const ui::UiTestHost::WindowInfo& info : host.listWindows())
                      if (info.visible && info.plane == ui::WindowClass::document && !shown)
                          shown = info.window;
                  if (!shown || !window) {
                      ADD_FAILURE() << "no score window on the desktop";
                      return true;
                  }
                  const raster::Rect grow = shown->growBoxRect();
                  EXPECT_FALSE(grow.isEmpty()) << "the score window has a grow box";
                  const raster::Point from = raster::pt((grow.left + grow.right) / 2, (grow.top + grow.bottom) / 2);
                  host.drag(from, raster::pt(from.h + 160, from.v), 8, 400).hold(300);
                  return true;
              },
              [&] {
                  Score* score = frame->getScore();
                  if (!scriptPlayed(host) || !score || !score->layout.tree || score->pageContentWidth == width)
                      return false;
                  const LayoutMarkerTree& tree = *score->layout.tree;
                  EXPECT_GT(score->pageContentWidth, width);
                  EXPECT_LE(tree.systemCount(), lines) << "no fewer bars a line";
                  EXPECT_NEAR(lineWidth(*tree.firstSystem()), score->pageContentWidth, 4.0);
                  return true;
              }});
    EXPECT_EQ(application->exitCode(), 0);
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
    runAndRestore(*application, std::move(steps));
}

// The dark pixels of a picture in a box, as rows of '#' and '.' cut to their bounding box.
std::vector<std::string> darkShape(const std::vector<std::vector<bool>>& dark)
{
    int32_t top = INT32_MAX, bottom = -1, left = INT32_MAX, right = -1;
    for (size_t y = 0; y < dark.size(); ++y)
        for (size_t x = 0; x < dark[y].size(); ++x)
            if (dark[y][x]) {
                top = std::min(top, int32_t(y));
                bottom = std::max(bottom, int32_t(y));
                left = std::min(left, int32_t(x));
                right = std::max(right, int32_t(x));
            }
    std::vector<std::string> rows;
    for (int32_t y = top; y <= bottom; ++y) {
        std::string row;
        for (int32_t x = left; x <= right; ++x)
            row += dark[size_t(y)][size_t(x)] ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

bool isDark(const raster::Rgb& c) { return c.red < 0x5555 && c.green < 0x5555 && c.blue < 0x5555; }

// The text's shape drawn in black on white in the family, face and size.
std::vector<std::string> textShape(const char* text, int16_t family, uint8_t face, int16_t size)
{
    raster::PixelMap map(16 * size, 3 * size, 32);
    raster::Port port(map);
    port.setBackColor(raster::kWhite);
    port.setForeColor(raster::Rgb{0, 0, 0});
    port.eraseRect(map.bounds());
    port.setTextFont(family);
    port.setTextFace(face);
    port.setTextSize(size);
    port.setTextMode(raster::TextMode::Or);
    port.moveTo(size, 2 * size);
    port.drawString(text);
    std::vector<std::vector<bool>> dark;
    for (int32_t y = 0; y < map.height(); ++y) {
        dark.emplace_back();
        for (int32_t x = 0; x < map.width(); ++x)
            dark.back().push_back(isDark(map.color(x, y)));
    }
    return darkShape(dark);
}

// In the program's own fonts each staff's name draws in its text style's font: the pixels
// of the first staff's name in the window are the name set in that font, not a row of
// blocks. The test host draws every text in its built-in font of blocks, so this test
// turns the real fonts on.
// The kinds of the braces the lines of a score start with, line by line ("{" a curly brace,
// "[" a bracket), each with the first and last staff slot it joins.
std::vector<std::string> bracesOfTheLines(Score& score)
{
    std::vector<std::string> lines;
    for (Voice* staff = score.firstStaff; staff; staff = staff->nextStaff) {
        if (staff != staff->systemFirst)
            continue;
        std::string line;
        for (Voice* s = staff; s; s = s->nextStaff) {
            for (El* e = s->firstElement(); e && !e->isListEnd(); e = e->next)
                if (e->isKindOf(kElBrace)) {
                    auto* brace = static_cast<Brace*>(e);
                    line += std::string(brace->isCurly() ? "{" : "[") + std::to_string(brace->firstSlot) + "-" +
                            std::to_string(brace->lastSlot) + " ";
                }
            if (s == s->systemLast)
                break;
        }
        lines.push_back(line);
    }
    return lines;
}

// MIDI > Scores > "Braces and Brackets..." on the page: a brace over the first two tracks
// (Add with the first and second chosen), a bracket over all three (Bracket and the third
// chosen from the menus, Add), OK. Every line starts with both, the layout keeps them, and
// Ctrl+Z takes them back as one step.
TEST_F(AutoLayoutInTheProgram, TheBracesDialogJoinsTheStavesOfEveryLineByClicks)
{
    PApplication* application = startOnTheDemo(&importThreeTrackFile);
    ASSERT_NE(application, nullptr);
    ScoreFrame* frame = nullptr;
    BraceGroupsDialog* dialog = nullptr;
    const auto controlOfDialog = [&](UValue* value) {
        return dialog && dialog->getDialog() ? controlOf(dialog->getDialog(), value) : nullptr;
    };
    const auto settled = [&] { return frame && frame->getScore() && !frame->rebuildPending() && !frame->updatePending(); };
    std::vector<AppStep> steps = layOutInTwoBarLines(host, *application, frame);
    steps.push_back([&] {
        if (!scriptPlayed(host) || !settled())
            return false;
        EXPECT_EQ(bracesOfTheLines(*frame->getScore()).front(), "") << "no groups before the dialog";
        return host.scriptMenuChoice({"MIDI", "Scores", "Braces and Brackets..."});
    });
    steps.push_back([&] {
        dialog = BraceGroupsDialog::running();
        UControl* add = controlOfDialog(dialog ? dialog->addValue() : nullptr);
        if (!scriptPlayed(host) || !add || !dialog->getDialog()->getInvalidArea().isEmpty())
            return false;
        // The first track and the second are chosen as the dialog opens.
        EXPECT_EQ(dialog->fromValue()->getValue(), 0);
        EXPECT_EQ(dialog->toValue()->getValue(), 1);
        host.click(centreOf(add)).hold(200);
        return true;
    });
    steps.push_back([&] {
        if (!scriptPlayed(host) || dialog->groups(BraceGroupsDialog::kBrace).empty())
            return false;
        return scriptOptionMenuChoice(host, controlOfDialog(dialog->kindValue()), dialog->kindValue(), 1);
    });
    steps.push_back([&] {
        if (!scriptPlayed(host) || dialog->kindValue()->getValue() != BraceGroupsDialog::kBracket)
            return false;
        return scriptOptionMenuChoice(host, controlOfDialog(dialog->toValue()), dialog->toValue(), 2);
    });
    steps.push_back([&] {
        if (!scriptPlayed(host) || dialog->toValue()->getValue() != 2)
            return false;
        host.click(centreOf(controlOfDialog(dialog->addValue()))).hold(200);
        return true;
    });
    steps.push_back([&] {
        if (!scriptPlayed(host) || dialog->groups(BraceGroupsDialog::kBracket).empty())
            return false;
        EXPECT_EQ(dialog->describe(), "Braces 1-2; Brackets 1-3");
        host.click(centreOf(controlOfDialog(dialog->okValue()))).hold(300);
        return true;
    });
    steps.push_back([&] {
        if (!scriptPlayed(host) || BraceGroupsDialog::running() || !settled() ||
            !frame->getView()->getWindow()->getInvalidArea().isEmpty())
            return false;
        Score* score = frame->getScore();
        const MLayout* layout = score->layout.layout;
        EXPECT_NE(layout, nullptr);
        if (!layout)
            return true;
        // Track k opens at bit 2k and closes at bit 2k + 1.
        EXPECT_EQ(layout->braceMask[0], int32_t(1u << 0 | 1u << 3));
        EXPECT_EQ(layout->bracketMask[0], int32_t(1u << 0 | 1u << 5));
        const std::vector<std::string> lines = bracesOfTheLines(*score);
        EXPECT_GE(lines.size(), 2u);
        for (const std::string& line : lines)
            EXPECT_EQ(line, "[0-4 {0-2 ");
        const std::vector<OpenScoreWindow> windows = openScoreWindows();
        if (!windows.empty()) {
            const raster::PixelMap& desktop = host.server().composite();
            expectGolden(cropped(desktop, windows.front().window->getFrame()), LUMETRA_APP_TEST_DATA,
                         "score-page-braces");
        }
        host.key(keyOf('z'), ui::kCommand).hold(300);
        return true;
    });
    steps.push_back([&] {
        if (!scriptPlayed(host) || !settled())
            return false;
        const MLayout* layout = frame->getScore()->layout.layout;
        EXPECT_EQ(layout->braceMask[0], 0) << "one undo step takes both groups back";
        EXPECT_EQ(layout->bracketMask[0], 0);
        for (const std::string& line : bracesOfTheLines(*frame->getScore()))
            EXPECT_EQ(line, "");
        return true;
    });
    runAndRestore(*application, std::move(steps));
}

// A curly brace joining the first two tracks (the braces dialog by clicks), dragged to the left
// with the layout tool (chosen by its key) and the option key (Alt) held, makes the distance it
// was dragged to the default of every curly brace: the brace of every line moves by the drag,
// the layout keeps the default and the brackets' stays. Dragged again without the option key,
// it stands further from its line by the drag, sideways only, and the braces of the other lines
// stay where the default put them: the distance is its own. Each drag is one undo step, and
// Ctrl+Z takes them back in turn.
TEST_F(AutoLayoutInTheProgram, ABraceDraggedWithTheLayoutToolStandsWhereItWasLetGo)
{
    constexpr uint8_t kToolKeys = ui::kShift | ui::kOption | ui::kCommand;
    EXPECT_FALSE(GCommandManager::instance().assignKey("Tool", "PSpacerTool", UKeyCode('p', 0, kToolKeys)));
    PApplication* application = startOnTheDemo(&importThreeTrackFile);
    ASSERT_NE(application, nullptr);
    ScoreFrame* frame = nullptr;
    BraceGroupsDialog* dialog = nullptr;
    const auto controlOfDialog = [&](UValue* value) {
        return dialog && dialog->getDialog() ? controlOf(dialog->getDialog(), value) : nullptr;
    };
    const auto settled = [&] { return frame && frame->getScore() && !frame->rebuildPending() && !frame->updatePending(); };
    // The curly braces of the lines, the first line's first.
    const auto curlyBraces = [&] {
        std::vector<Brace*> braces;
        Score* score = frame ? frame->getScore() : nullptr;
        for (Voice* s = score ? score->firstStaff : nullptr; s; s = s->nextStaff)
            for (El* e = s->firstElement(); e && !e->isListEnd(); e = e->next)
                if (e->isKindOf(kElBrace) && static_cast<Brace*>(e)->isCurly())
                    braces.push_back(static_cast<Brace*>(e));
        return braces;
    };
    const auto boxOnDesktop = [&](Brace& brace) {
        ScRect r;
        brace.getBounds(r, 1);
        const ScRect device = brace.getStaff()->rectToDevice(r);
        UPoint topLeft(device.left, device.top), bottomRight(device.right, device.bottom);
        frame->getView()->localToGlobal(topLeft);
        frame->getView()->localToGlobal(bottomRight);
        return URect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
    };
    const auto boxes = [&] {
        std::vector<URect> all;
        for (Brace* brace : curlyBraces())
            all.push_back(boxOnDesktop(*brace));
        return all;
    };
    const auto undoCount = [&] { return frame->currentRoot()->getActionProcessor()->countUndoActions(); };
    // A press in the upper half of the brace, a drag of `dx` to the left and a little down;
    // a second apart from the last click, so that it starts no double-click.
    const auto dragBrace = [&](const URect& box, int32_t dx, bool withOption) {
        const UPoint at(box.left + box.getWidth() / 2, box.top + box.getHeight() / 4);
        host.hold(1000);
        if (withOption)
            host.keyDown(ui::kKeyOption);
        host.press(raster::pt(at.x, at.y)).hold(100).moveTo(raster::pt(at.x - dx, at.y + 3)).hold(200).release();
        if (withOption)
            host.keyUp(ui::kKeyOption);
        host.hold(300);
    };
    constexpr int32_t kOwnDrag = 15, kDefaultDrag = 10;
    std::vector<URect> before, afterDefault;
    float defaultDistance = 0.0f;
    int32_t undoSteps = 0;
    std::vector<AppStep> steps = layOutInTwoBarLines(host, *application, frame);
    steps.push_back([&] {
        if (!scriptPlayed(host) || !settled())
            return false;
        return host.scriptMenuChoice({"MIDI", "Scores", "Braces and Brackets..."});
    });
    steps.push_back([&] {
        dialog = BraceGroupsDialog::running();
        UControl* add = controlOfDialog(dialog ? dialog->addValue() : nullptr);
        if (!scriptPlayed(host) || !add || !dialog->getDialog()->getInvalidArea().isEmpty())
            return false;
        host.click(centreOf(add)).hold(200);
        return true;
    });
    steps.push_back([&] {
        if (!scriptPlayed(host) || dialog->groups(BraceGroupsDialog::kBrace).empty())
            return false;
        host.click(centreOf(controlOfDialog(dialog->okValue()))).hold(300);
        return true;
    });
    steps.push_back([&] {
        if (!scriptPlayed(host) || BraceGroupsDialog::running() || !settled() || curlyBraces().empty())
            return false;
        host.key(keyOf('p'), kToolKeys).hold(100);
        return true;
    });
    steps.push_back([&] {
        if (!scriptPlayed(host) || frame->currentTool() != ScoreEditTools::kSpacer)
            return false;
        before = boxes();
        EXPECT_GE(before.size(), 3u) << "a brace on every line";
        undoSteps = undoCount();
        EXPECT_GT(before[0].getHeight(), 20) << "the brace spans two staves";
        dragBrace(before[0], kDefaultDrag, true);
        return true;
    });
    steps.push_back([&] {
        if (!scriptPlayed(host) || !settled() || boxes().size() != before.size() || boxes()[0].left == before[0].left)
            return false;
        afterDefault = boxes();
        for (size_t i = 0; i < before.size(); ++i) {
            EXPECT_NEAR(afterDefault[i].left, before[i].left - kDefaultDrag, 1) << "line " << i + 1;
            EXPECT_EQ(afterDefault[i].top, before[i].top) << "line " << i + 1 << ", only sideways";
            EXPECT_EQ(afterDefault[i].getHeight(), before[i].getHeight()) << "line " << i + 1;
        }
        const MLayout* layout = frame->getScore()->layout.layout;
        EXPECT_LT(layout->braceDistances[0], 0.0f) << "the layout keeps the default, left of the lines";
        defaultDistance = layout->braceDistances[0];
        EXPECT_EQ(layout->braceDistances[1], MLayout::kDefaultBraceDistances[1]) << "the brackets' stays";
        EXPECT_EQ(undoCount(), undoSteps + 1) << "one step";
        dragBrace(afterDefault[0], kOwnDrag, false);
        return true;
    });
    steps.push_back([&] {
        if (!scriptPlayed(host) || !settled() || boxes().size() != before.size() ||
            boxes()[0].left == afterDefault[0].left)
            return false;
        const std::vector<URect> afterOwn = boxes();
        EXPECT_NEAR(afterOwn[0].left, afterDefault[0].left - kOwnDrag, 1) << "moved by the drag";
        EXPECT_EQ(afterOwn[0].top, before[0].top) << "only sideways";
        EXPECT_EQ(afterOwn[0].getHeight(), before[0].getHeight());
        for (size_t i = 1; i < before.size(); ++i)
            EXPECT_EQ(afterOwn[i], afterDefault[i]) << "line " << i + 1 << "'s brace keeps the default";
        EXPECT_EQ(frame->getScore()->layout.layout->braceDistances[0], defaultDistance);
        EXPECT_EQ(undoCount(), undoSteps + 2) << "one step";
        host.key(keyOf('z'), ui::kCommand).hold(300);
        return true;
    });
    steps.push_back([&] {
        if (!scriptPlayed(host) || !settled() || boxes().size() != before.size() ||
            boxes()[0].left != afterDefault[0].left)
            return false;
        EXPECT_EQ(boxes(), afterDefault) << "undone, the first line's brace takes the default again";
        host.key(keyOf('z'), ui::kCommand).hold(300);
        return true;
    });
    steps.push_back([&] {
        if (!scriptPlayed(host) || !settled() || boxes().size() != before.size() || boxes()[0].left != before[0].left)
            return false;
        EXPECT_EQ(boxes(), before) << "undone, every brace stands where it stood";
        EXPECT_EQ(frame->getScore()->layout.layout->braceDistances[0], MLayout::kDefaultBraceDistances[0]);
        return true;
    });
    runAndRestore(*application, std::move(steps));
}

// The staff names' boxes on the page's first line, in its staves' coordinates, with the
// staff each names.
std::vector<std::pair<Voice*, ScRect>> namesOfTheFirstLine(Score& score)
{
    std::vector<std::pair<Voice*, ScRect>> names;
    for (Voice* s = score.firstStaff; s; s = s->nextStaff) {
        for (El* e = s->firstElement(); e && !e->isListEnd(); e = e->next) {
            ScRect box;
            if (e->getKind() == kElSysName && e->getBounds(box, 1) != 0)
                names.emplace_back(s, box);
        }
        if (s == s->systemLast)
            break;
    }
    return names;
}

// "Staff Names Beside the Staves" in the braces dialog, clicked on, and OK: each name of the
// first line stands left of its staff's start and of the braces, centred on the staff, on a
// line that starts further right to make room; Ctrl+Z puts them back over the staves.
TEST_F(AutoLayoutInTheProgram, TheBracesDialogPutsTheStaffNamesBesideTheStaves)
{
    PApplication* application = startOnTheDemo(&importThreeTrackFile);
    ASSERT_NE(application, nullptr);
    ScoreFrame* frame = nullptr;
    BraceGroupsDialog* dialog = nullptr;
    const auto controlOfDialog = [&](UValue* value) {
        return dialog && dialog->getDialog() ? controlOf(dialog->getDialog(), value) : nullptr;
    };
    const auto settled = [&] { return frame && frame->getScore() && !frame->rebuildPending() && !frame->updatePending(); };
    float lineStartAbove = 0.0f;
    std::vector<AppStep> steps = layOutInTwoBarLines(host, *application, frame);
    steps.push_back([&] {
        if (!scriptPlayed(host) || !settled() || !frame->getView()->getWindow()->getInvalidArea().isEmpty())
            return false;
        Score* score = frame->getScore();
        const auto names = namesOfTheFirstLine(*score);
        EXPECT_EQ(names.size(), 3u);
        for (const auto& [staff, box] : names) {
            int32_t bottom = 0;
            EXPECT_LT(box.bottom, staff->staffTop(bottom)) << "above the staff at first";
        }
        lineStartAbove = score->firstStaff->x;
        return host.scriptMenuChoice({"MIDI", "Scores", "Braces and Brackets..."});
    });
    steps.push_back([&] {
        dialog = BraceGroupsDialog::running();
        UControl* names = controlOfDialog(dialog ? dialog->namesValue() : nullptr);
        if (!scriptPlayed(host) || !names || !dialog->getDialog()->getInvalidArea().isEmpty())
            return false;
        EXPECT_EQ(dialog->namesValue()->getValue(), 0);
        host.click(boxOf(*names)).hold(200);
        return true;
    });
    steps.push_back([&] {
        if (!scriptPlayed(host) || dialog->namesValue()->getValue() != 1)
            return false;
        host.click(centreOf(controlOfDialog(dialog->okValue()))).hold(300);
        return true;
    });
    steps.push_back([&] {
        if (!scriptPlayed(host) || BraceGroupsDialog::running() || !settled() ||
            !frame->getView()->getWindow()->getInvalidArea().isEmpty())
            return false;
        Score* score = frame->getScore();
        EXPECT_TRUE(score->layout.layout->pageFlags() & MLayout::kNamesBeside);
        const auto names = namesOfTheFirstLine(*score);
        EXPECT_EQ(names.size(), 3u);
        const int32_t room = score->layout.namesRoom();
        EXPECT_GT(room, 0);
        EXPECT_EQ(score->firstStaff->x, lineStartAbove + float(room)) << "the line starts right of the names";
        for (const auto& [staff, box] : names) {
            int32_t bottom = 0;
            const int32_t top = staff->staffTop(bottom);
            EXPECT_LE(box.right, braceLeftEdge(staff) - 6 * int32_t(scoreUnit())) << "left of the staff";
            EXPECT_GE(box.left + int32_t(staff->x), 0) << "on the page";
            EXPECT_NEAR((box.top + box.bottom) / 2, (top + bottom) / 2, 1) << "centred on the staff";
        }
        const std::vector<OpenScoreWindow> windows = openScoreWindows();
        if (!windows.empty()) {
            const raster::PixelMap& desktop = host.server().composite();
            expectGolden(cropped(desktop, windows.front().window->getFrame()), LUMETRA_APP_TEST_DATA,
                         "score-page-names-beside");
        }
        host.key(keyOf('z'), ui::kCommand).hold(300);
        return true;
    });
    steps.push_back([&] {
        if (!scriptPlayed(host) || !settled() || (frame->getScore()->layout.layout->pageFlags() & MLayout::kNamesBeside))
            return false;
        Score* score = frame->getScore();
        EXPECT_EQ(score->firstStaff->x, lineStartAbove);
        for (const auto& [staff, box] : namesOfTheFirstLine(*score)) {
            int32_t bottom = 0;
            EXPECT_LT(box.bottom, staff->staffTop(bottom)) << "above the staff again";
        }
        return true;
    });
    runAndRestore(*application, std::move(steps));
}

// A bracket over the three tracks (Bracket and the third track chosen from the dialog's menus,
// Add) and "Staff Names Beside the Staves" clicked on, OK: the bracket stands further out than a
// curly brace, and the line starts far enough right that each name still ends left of it and
// stands on the printable page.
TEST_F(AutoLayoutInTheProgram, NamesBesideABracketStandOnThePageLeftOfIt)
{
    PApplication* application = startOnTheDemo(&importThreeTrackFile);
    ASSERT_NE(application, nullptr);
    ScoreFrame* frame = nullptr;
    BraceGroupsDialog* dialog = nullptr;
    const auto controlOfDialog = [&](UValue* value) {
        return dialog && dialog->getDialog() ? controlOf(dialog->getDialog(), value) : nullptr;
    };
    const auto settled = [&] { return frame && frame->getScore() && !frame->rebuildPending() && !frame->updatePending(); };
    std::vector<AppStep> steps = layOutInTwoBarLines(host, *application, frame);
    steps.push_back([&] {
        if (!scriptPlayed(host) || !settled())
            return false;
        return host.scriptMenuChoice({"MIDI", "Scores", "Braces and Brackets..."});
    });
    steps.push_back([&] {
        dialog = BraceGroupsDialog::running();
        UControl* kind = controlOfDialog(dialog ? dialog->kindValue() : nullptr);
        if (!scriptPlayed(host) || !kind || !dialog->getDialog()->getInvalidArea().isEmpty())
            return false;
        return scriptOptionMenuChoice(host, kind, dialog->kindValue(), 1);
    });
    steps.push_back([&] {
        if (!scriptPlayed(host) || dialog->kindValue()->getValue() != BraceGroupsDialog::kBracket)
            return false;
        return scriptOptionMenuChoice(host, controlOfDialog(dialog->toValue()), dialog->toValue(), 2);
    });
    steps.push_back([&] {
        if (!scriptPlayed(host) || dialog->toValue()->getValue() != 2)
            return false;
        host.click(centreOf(controlOfDialog(dialog->addValue()))).hold(200);
        return true;
    });
    steps.push_back([&] {
        UControl* names = controlOfDialog(dialog->namesValue());
        if (!scriptPlayed(host) || dialog->groups(BraceGroupsDialog::kBracket).empty() || !names)
            return false;
        host.click(boxOf(*names)).hold(200);
        return true;
    });
    steps.push_back([&] {
        if (!scriptPlayed(host) || dialog->namesValue()->getValue() != 1)
            return false;
        EXPECT_EQ(dialog->describe(), "Brackets 1-3");
        host.click(centreOf(controlOfDialog(dialog->okValue()))).hold(300);
        return true;
    });
    steps.push_back([&] {
        if (!scriptPlayed(host) || BraceGroupsDialog::running() || !settled() ||
            !frame->getView()->getWindow()->getInvalidArea().isEmpty())
            return false;
        Score* score = frame->getScore();
        const int32_t unit = int32_t(scoreUnit());
        EXPECT_LT(braceLeftEdge(score->firstStaff), -5 * unit) << "the bracket stands out past a brace's place";
        const auto names = namesOfTheFirstLine(*score);
        EXPECT_EQ(names.size(), 3u);
        // The printable page's left edge, where the lines of names over the staves start.
        const int32_t printable = score->pageRect.left - score->paperRect.left;
        for (const auto& [staff, box] : names) {
            EXPECT_LE(box.right, braceLeftEdge(staff) - 6 * unit) << "left of the bracket";
            EXPECT_GE(box.left + int32_t(staff->x), printable) << "on the printable page";
        }
        return true;
    });
    runAndRestore(*application, std::move(steps));
}

TEST_F(AutoLayoutInTheProgram, StaffNamesDrawInTheirTextStylesFont)
{
    struct RealFonts {
        RealFonts() { raster::setTestFontMode(false); }
        ~RealFonts() { raster::setTestFontMode(false); }
    } realFonts;
    PApplication* application = startOnTheDemo(&importThreeTrackFile);
    ASSERT_NE(application, nullptr);
    ScoreFrame* frame = nullptr;
    std::vector<AppStep> steps = layOutInTwoBarLines(host, *application, frame);
    steps.push_back([&] {
        UView* view = frame->getView();
        if (!scriptPlayed(host) || !view->getWindow()->getInvalidArea().isEmpty())
            return false;
        Score* score = frame->getScore();
        Voice* staff = score ? score->firstStaff : nullptr;
        ScRect box;
        bool found = false;
        for (El* e = staff ? staff->firstElement() : nullptr; e && !e->isListEnd() && !found; e = e->next)
            found = e->getKind() == kElSysName && e->getBounds(box, 1) != 0;
        if (!found) {
            ADD_FAILURE() << "the first staff has no name";
            return true;
        }
        const ScRect d = staff->rectToDevice(box);
        UPoint topLeft(d.left - 1, d.top - 1), bottomRight(d.right + 1, d.bottom + 1);
        view->localToGlobal(topLeft);
        view->localToGlobal(bottomRight);
        // The bar number over the staff may reach into the name's box: its pixels are not the name's.
        std::vector<URect> numbers;
        for (El* e = staff->firstElement(); e && !e->isListEnd(); e = e->next) {
            ScRect number;
            if (e->getKind() == kElBarnum && e->getBounds(number, 1)) {
                const ScRect n = staff->rectToDevice(number);
                UPoint a(n.left, n.top), b(n.right, n.bottom);
                view->localToGlobal(a);
                view->localToGlobal(b);
                numbers.push_back(URect(a.x, a.y, b.x, b.y));
            }
        }
        const auto inNumber = [&numbers](int32_t x, int32_t y) {
            return std::any_of(numbers.begin(), numbers.end(),
                               [&](const URect& r) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; });
        };
        const raster::PixelMap& desktop = host.server().composite();
        std::vector<std::vector<bool>> dark;
        for (int32_t y = topLeft.y; y < bottomRight.y; ++y) {
            dark.emplace_back();
            for (int32_t x = topLeft.x; x < bottomRight.x; ++x)
                dark.back().push_back(isDark(desktop.color(x, y)) && !inNumber(x, y));
        }
        const std::vector<std::string> drawn = darkShape(dark);
        if (drawn.empty()) {
            ADD_FAILURE() << "nothing drawn where the name stands";
            return true;
        }
        // The name's text style: its font, italic, at whatever size the page's zoom makes.
        ScTextStyle style;
        ScTextSet::global().getFontDesc(SysName::kTextStyle)->toStyle(style);
        UFont font;
        makeScoreFont(style, font, score);
        const auto face = uint8_t(style.style & (raster::kFaceBold | raster::kFaceItalic));
        bool matches = false, blocks = false;
        for (int16_t size = 6; size <= 40; ++size) {
            matches = matches || textShape("Melody", font.fontNumber, face, size) == drawn;
            blocks = blocks || textShape("Melody", raster::kTestFontFamily, face, size) == drawn;
        }
        EXPECT_FALSE(blocks) << "the name draws as a row of blocks";
        std::string picture;
        for (const std::string& row : drawn)
            picture += row + "\n";
        EXPECT_TRUE(matches) << "the name's pixels are not \"Melody\" in " << font.name.text() << ":\n" << picture;
        expectGolden(cropped(desktop, view->getWindow()->getFrame()), LUMETRA_APP_TEST_DATA,
                     "auto-layout-staff-names");
        return true;
    });
    runAndRestore(*application, std::move(steps));
}

// Programs one after the other: a page-mode score window of the second lays its lines out
// as the first's did before its Auto Layout, not in the two-bar lines that layout chose.
TEST_F(AutoLayoutInTheProgram, ASecondProgramsPagesKeepTheDefaultBarsWhateverTheFirstLaidOut)
{
    folders.installProgramSkin();
    const std::filesystem::path folder = folders.root() / "demo";
    const std::string project = makeDemoProject(folder);
    ASSERT_FALSE(project.empty());
    ASSERT_TRUE(importThreeTrackFile(folder, project));
    // The bars of each line of the page-mode score the program opens on the three parts.
    const auto linesOfAPageModeScore = [&](PApplication& application) {
        std::vector<int16_t> bars;
        ScoreFrame* editFrame = nullptr;
        runSteps(application,
                 {[&] { return scriptSelectThreeParts(host, activeProjectOf(application)); },
                  [&] { return scriptPlayed(host) && host.scriptMenuChoice({"MIDI", "Scores", "Open Scores"}); },
                  [&] {
                      if (!scriptPlayed(host) || !(editFrame = frameOfTheOpenScore()))
                          return false;
                      return host.scriptMenuChoice({"MIDI", "Scores", "Page Mode"});
                  },
                  [&] {
                      ScoreFrame* frame = frameOfTheOpenScore();
                      Score* score = frame ? frame->getScore() : nullptr;
                      if (!scriptPlayed(host) || frame == editFrame || !score || !score->pageMode() ||
                          !score->layout.tree || frame->rebuildPending() || frame->updatePending())
                          return false;
                      for (GrandStaff* s = score->layout.tree->firstSystem(); s; s = s->following())
                          bars.push_back(s->barCount);
                      return true;
                  }});
        return bars;
    };
    std::vector<int16_t> first, second;
    for (int program = 0; program < 3; ++program) {
        SCOPED_TRACE(program);
        auto* application = new PApplication();
        application->setStartupProjects({project});
        if (program == 1) {
            ScoreFrame* frame = nullptr;
            runSteps(*application, layOutInTwoBarLines(host, *application, frame));
        } else {
            (program == 0 ? first : second) = linesOfAPageModeScore(*application);
        }
        EXPECT_EQ(application->exitCode(), 0);
        application->release();
    }
    ASSERT_FALSE(first.empty());
    EXPECT_GT(*std::max_element(first.begin(), first.end()), 2) << "the default lines hold more than two bars";
    EXPECT_EQ(second, first);
}

}} // namespace
} // namespace lumetra::testing
