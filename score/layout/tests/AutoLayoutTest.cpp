// Auto layout in page mode: pages filled line by line from where the staves go, lines
// justified, the progress shown through the window's hooks, and a Cancel that stops it after
// the page being laid out and leaves the next run unharmed.

#include "score/layout/AutoLayout.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MMarkerEvent.h"
#include "model/MMarkerTrackEvent.h"
#include "model/MRoot.h"
#include "model/PMarkerDevice.h"
#include "score/symbols/MarkerEvent.h"
#include "score/layout/LayoutMarkerTree.h"
#include "score/layout/MLayout.h"
#include "score/layout/ScoreLayout.h"
#include "score/model/ElVisitor.h"
#include "score/model/WholeScoreBuild.h"
#include "score/model/Voice.h"
#include "score/settings/ScSettingsSets.h"
#include "score/symbols/LayoutValues.h"
#include "score/spacing/ScoreRespacer.h"
#include "score/spacing/tests/BuiltScoreFixture.h"
#include "score/elements/SysName.h"
#include "score/layout/Xmarker.h"
#include "score/model/ScoreStaffAccess.h"
#include "score/symbols/SystemStarts.h"
#include "score/model/ScDimInfo.h"
#include "score/symbols/tests/SymbolTestPainter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace lumetra::test {
namespace {

// The window's side of auto layout: every hook call, and a Cancel pressed on a given call.
class ProgressHooks : public ScoreEditHelper {
public:
    int32_t autoLayoutHook(int16_t mode, int32_t a, int32_t b) override
    {
        calls.push_back({mode, a, b});
        if (score && cancelOnCall >= 0 && int32_t(calls.size()) - 1 == cancelOnCall)
            score->layoutAbort = 1;
        return 0;
    }
    int32_t count(int16_t mode) const
    {
        int32_t n = 0;
        for (const auto& c : calls)
            n += c[0] == mode ? 1 : 0;
        return n;
    }
    std::vector<std::array<int32_t, 3>> calls;
    Score* score = nullptr;
    int32_t cancelOnCall = -1;
};

class AutoLayout : public BuiltScore {
protected:
    void TearDown() override
    {
        setScoreUnit(4);
        ScoreLayout::defaultBarsPerLine = 4;
        BuiltScore::TearDown();
    }
    // A page-mode score of two staves with a note in every beat, laid out once, on pages of
    // the given height.
    void open(int32_t bars, int32_t pageHeight, bool page = true, size_t staves = 2)
    {
        frame.viewFlags = page ? frame.viewFlags | ScoreFrameState::kPageMode : frame.viewFlags & ~ScoreFrameState::kPageMode;
        setScoreUnit(page ? 16 : 4);
        std::vector<Played> notes;
        for (int32_t beat = 0; beat < bars * 4; ++beat)
            notes.push_back({beat * 480, 480, 60 + beat % 12});
        build(std::vector<std::vector<Played>>(staves, notes), 4, bars);
        score->paperRect = ScRect{0, 0, 11000, pageHeight + 800};
        score->pageRect = ScRect{400, 400, 10600, pageHeight + 400};
        score->pageContentWidth = 10000;
        score->pageContentHeight = int16_t(pageHeight);
        score->visibleRect = score->paperRect;
        score->layout.attach();
        layOutScore(*score);
        hooks.score = score;
        score->helper = &hooks;
    }
    std::vector<GrandStaff*> pageStarts() const
    {
        std::vector<GrandStaff*> starts;
        for (GrandStaff* s = score->layout.tree->firstSystem(); s; s = s->following())
            if (s->startsPage())
                starts.push_back(s);
        return starts;
    }
    ProgressHooks hooks;
};

TEST_F(AutoLayout, PagesAreFilledLineByLineAndEveryLineIsJustified)
{
    open(24, 4000);
    EXPECT_FALSE(root->isModified());
    AutoLayoutRequest request;
    ASSERT_TRUE(autoLayout(*score, request));
    LayoutMarkerTree& tree = *score->layout.tree;
    const std::vector<GrandStaff*> starts = pageStarts();
    ASSERT_GE(starts.size(), 2u) << "six lines of two staves do not fit one page";
    EXPECT_LT(starts.size(), size_t(tree.systemCount())) << "nor does each take a page";
    EXPECT_EQ(starts.front(), tree.firstSystem());
    // One progress display, a step per later page, closed at the end.
    EXPECT_EQ(hooks.count(ScoreEditHelper::kAutoLayoutOpenProgress), 1);
    EXPECT_EQ(hooks.count(ScoreEditHelper::kAutoLayoutProgress), int32_t(starts.size()) - 1);
    EXPECT_EQ(hooks.calls.back()[0], ScoreEditHelper::kAutoLayoutCloseProgress);
    EXPECT_EQ(hooks.calls.front()[1], 1) << "the first page is position 1";
    const float lineWidth = float(score->pageContentWidth);
    for (GrandStaff* s = tree.firstSystem(); s; s = s->following()) {
        // The bars follow one another from 0, each its natural width plus the same extra; the
        // last line, when its bars fill less than the fill limit, keeps their natural widths.
        double natural = 0.0;
        LayoutMarkerTree::forEachBar(*s, [&](const Xmarker& bar) { natural += bar.naturalWidth; });
        const bool ragged = !s->following() && s != tree.firstSystem() && !fillsLastLine(natural, lineWidth);
        double x = 0.0;
        double extra = 0.0;
        bool first = true;
        LayoutMarkerTree::forEachBar(*s, [&](const Xmarker& bar) {
            EXPECT_EQ(bar.x, float(x)) << s->start;
            if (first)
                extra = double(bar.width) - bar.naturalWidth;
            if (ragged)
                EXPECT_EQ(bar.width, lastLineBarWidth(std::ceil(bar.naturalWidth), lineWidth)) << s->start;
            else
                EXPECT_NEAR(double(bar.width) - bar.naturalWidth, extra, 0.01) << s->start;
            x = std::trunc(double(bar.x) + bar.width);
            first = false;
        });
        // A later staff's distance is where the stacking put it: below the one above.
        for (Ymarker* m = s->firstStaffMarker(); m && m->following(); m = m->following())
            EXPECT_GT(m->following()->y, 0.0f);
    }
    EXPECT_EQ(score->layout.mode, 0);
    EXPECT_TRUE(root->isModified()) << "the stored layout changed: the project is to be saved";
    // A second run from the first page finds the lines justified and the pages where they were.
    showPage(*score, 0);
    ASSERT_TRUE(autoLayout(*score, request));
    EXPECT_EQ(pageStarts(), starts);
}

// Page mode shows one page at a time: the shown ticks are the page's, only its lines' staves
// are placed and visible, each page's first staff at its line's distance from the page's
// top; a page past the last is refused, and when the pages move under the shown one it is
// shown again where it now is.
TEST_F(AutoLayout, OnePageIsShownAtATime)
{
    open(24, 3000);
    ASSERT_TRUE(autoLayout(*score, AutoLayoutRequest{}));
    const std::vector<GrandStaff*> starts = pageStarts();
    ASSERT_GE(starts.size(), 3u);
    const int32_t pages = int32_t(starts.size());
    EXPECT_EQ(pageCount(*score), pages);
    int32_t from = 0, to = 0;
    EXPECT_EQ(score->countPages(9999, from, to), pages) << "the score counts the layout's pages";
    EXPECT_EQ(to, score->rangeEnd);
    const float top = float(score->pageRect.top - score->paperRect.top);
    auto expectShown = [&](int32_t page) {
        SCOPED_TRACE(page);
        const int32_t end = page + 1 < pages ? starts[size_t(page) + 1]->start : score->rangeEnd;
        EXPECT_EQ(score->currentPage, page);
        EXPECT_EQ(score->shownStart, starts[size_t(page)]->start);
        EXPECT_EQ(score->shownEnd, end);
        int32_t visible = 0;
        const Voice* first = nullptr;
        for (Voice* staff = score->firstStaff; staff; staff = staff->nextStaff) {
            ASSERT_NE(staff->marker, nullptr);
            const bool onPage = score->layout.pageOf(staff->marker->owner) == page + 1;
            EXPECT_EQ(staff->isVisible(), onPage) << staff->time;
            if (onPage) {
                first = first ? first : staff;
                ++visible;
                EXPECT_LT(staff->y, float(score->pageRect.bottom - score->paperRect.top)) << staff->time;
            }
        }
        int32_t lines = 0;
        for (GrandStaff* s = starts[size_t(page)]; s && s->start < end; s = s->following())
            ++lines;
        EXPECT_EQ(visible, 2 * lines);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->y, top + starts[size_t(page)]->y * float(scoreUnit()));
    };
    expectShown(0);
    EXPECT_FALSE(showPage(*score, 0)) << "the shown page";
    EXPECT_FALSE(showPage(*score, -1));
    EXPECT_FALSE(showPage(*score, pages)) << "one past the last";
    expectShown(0);
    for (int32_t page : {pages - 1, 1}) {
        EXPECT_TRUE(showPage(*score, page));
        expectShown(page);
    }
    EXPECT_FALSE(pageChanged(*score)) << "the pages stayed";
    // The shown ticks no longer the page's (the page's lines were cut short), then a page
    // past what the score now has: the page, then the last, is shown anew.
    score->shownEnd = starts[1]->start + 1920;
    EXPECT_TRUE(pageChanged(*score));
    expectShown(1);
    score->currentPage = int16_t(pages + 1);
    EXPECT_TRUE(pageChanged(*score));
    expectShown(pages - 1);
    EXPECT_FALSE(pageChanged(*score));
}

// A staff name above its staff takes the first line's offsets on the score's first line and,
// with display option 128, on the shown page's first line too; other lines take the others.
TEST_F(AutoLayout, APagesFirstLineTakesTheFirstLinesNameOffsetsWithTheOption)
{
    open(24, 3000);
    ASSERT_TRUE(autoLayout(*score, AutoLayoutRequest{}));
    const std::vector<GrandStaff*> starts = pageStarts();
    ASSERT_GE(starts.size(), 2u);
    ASSERT_TRUE(showPage(*score, 1));
    SymbolPainter painter;
    setScorePainter(&painter);
    // The first staff of the line starting at the tick.
    const auto lineAt = [&](int32_t tick) -> Voice* {
        for (Voice* staff = score->firstStaff; staff; staff = staff->nextStaff)
            if (staff->time == tick && staff->systemFirst == staff)
                return staff;
        return nullptr;
    };
    Voice* scoreFirst = score->firstStaff;
    Voice* pageFirst = lineAt(starts[1]->start);
    ASSERT_NE(pageFirst, nullptr);
    ASSERT_NE(pageFirst, scoreFirst);
    GrandStaff* afterIt = starts[1]->following();
    ASSERT_NE(afterIt, nullptr);
    Voice* pageSecond = lineAt(afterIt->start);
    ASSERT_NE(pageSecond, nullptr);
    const int16_t offsets[4] = {10, -4, 100, 40};
    std::copy(std::begin(offsets), std::end(offsets), score->staffNameOffsets);
    struct Case {
        uint32_t options;
        Voice* line;
        int32_t pair; // 0 the first line's offsets, 2 the others
    };
    const Case cases[] = {
        {0, scoreFirst, 0},
        {0, pageFirst, 2},
        {0, pageSecond, 2},
        {SysName::kPageFirstOffsets, scoreFirst, 0},
        {SysName::kPageFirstOffsets, pageFirst, 0},
        {SysName::kPageFirstOffsets, pageSecond, 2},
    };
    for (const Case& c : cases) {
        score->displayOptions = c.options;
        auto* name = new SysName();
        name->insertInStaff(c.line, c.line->time);
        const int32_t u = ScDimInfo::current()->dims[ScDimInfo::kSpaceUnit];
        ScRect r;
        ASSERT_EQ(name->getBounds(r, 1), 2);
        EXPECT_EQ(r.left, int32_t(name->x) + 2 * u + offsets[c.pair]) << c.options << " line at " << c.line->time;
        EXPECT_EQ(r.bottom, int32_t(-22 * u + offsets[c.pair + 1])) << c.options << " line at " << c.line->time;
        name->unlinkAndDelete();
    }
    setScorePainter(nullptr);
}

// Each staff line hidden on the shown page is stood for at the start of a shown line: the
// last before it in its system, else the next after it (in a later system when its system
// shows none), else the last shown line of all; every one of several hidden lines gets its own.
TEST_F(AutoLayout, EachLineHiddenOnThePageIsStoodForOnAShownLine)
{
    open(24, 12000, true, 3);
    ASSERT_TRUE(autoLayout(*score, AutoLayoutRequest{}));
    // The shown page's systems by their start, each line by its slot (0, 2, 4).
    std::vector<int32_t> systems;
    for (Voice* line = score->firstStaff; line; line = line->nextStaff)
        if (!line->isHidden() && line == line->systemFirst)
            systems.push_back(line->time);
    ASSERT_GE(systems.size(), 3u);
    const int32_t last = int32_t(systems.size()) - 1;
    const auto lineAt = [&](int32_t system, int16_t slot) -> Voice* {
        for (Voice* line = score->firstStaff; line; line = line->nextStaff)
            if (line->time == systems[size_t(system)] && line->verticalSlot == slot && line->voiceIndex == 0)
                return line;
        return nullptr;
    };
    const auto nameOf = [&](int16_t slot) {
        const char* name = ScoreStaffAccess(*lineAt(0, slot)).trackName();
        return std::string("Hide; ") + (name ? name : "");
    };
    using Line = std::pair<int32_t, int16_t>; // system, slot
    struct Placeholder {
        Line on;
        int16_t standsFor;
        bool above; // 12 spaces over its staff
        bool operator==(const Placeholder&) const = default;
    };
    struct Case {
        const char* what;
        std::vector<Line> hidden;
        std::vector<Placeholder> made;
    };
    const Case cases[] = {
        {"none hidden", {}, {}},
        {"the middle staff: on the one over it", {{0, 2}}, {{{0, 0}, 2, false}}},
        {"the top staff: on the one under it", {{0, 0}}, {{{0, 2}, 0, true}}},
        {"two at the top: both on the third", {{0, 0}, {0, 2}}, {{{0, 4}, 0, true}, {{0, 4}, 2, true}}},
        {"a whole system: on the next system's first",
         {{1, 0}, {1, 2}, {1, 4}},
         {{{2, 0}, 0, false}, {{2, 0}, 2, false}, {{2, 0}, 4, false}}},
        {"the page's last system: on the last shown line",
         {{last, 0}, {last, 2}, {last, 4}},
         {{{last - 1, 4}, 0, true}, {{last - 1, 4}, 2, true}, {{last - 1, 4}, 4, false}}},
    };
    const int32_t s = ScDimInfo::current()->dims[ScDimInfo::kSpaceUnit];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (Voice* line = score->firstStaff; line; line = line->nextStaff)
            if (line->marker)
                line->marker->flags &= ~Ymarker::kHidden;
        for (const auto& [system, slot] : c.hidden) {
            Voice* line = lineAt(system, slot);
            ASSERT_NE(line, nullptr);
            line->marker->flags |= Ymarker::kHidden;
        }
        std::vector<std::string> errors;
        ASSERT_TRUE(buildWholeScore(*score, errors));
        try {
            layOutScore(*score);
        } catch (const ScoreError& error) {
            FAIL() << "Score Error " << error.code;
        }
        std::vector<Placeholder> made;
        for (int32_t system = 0; system <= last; ++system)
            for (const int16_t slot : {int16_t(0), int16_t(2), int16_t(4)}) {
                Voice* line = lineAt(system, slot);
                ASSERT_NE(line, nullptr);
                for (El* e = line->firstElement(); e && !e->isListEnd(); e = e->next)
                    if (auto* placeholder = dynamic_cast<HiddenVoice*>(e)) {
                        EXPECT_EQ(placeholder->time, line->time) << "at the line's start";
                        EXPECT_EQ(placeholder->getName(), nameOf(placeholder->hiddenSlot));
                        const int16_t y = placeholder->getLabelY();
                        EXPECT_TRUE(y == LayoutFlagLabel::kAutomaticY || y == -12 * s) << y;
                        made.push_back({{system, slot}, placeholder->hiddenSlot, y == -12 * s});
                    }
            }
        EXPECT_EQ(made, c.made);
    }
}

// The project's markers go onto the first staff of the system whose time holds them, at their
// tick: one at a line's start or a tick before its end on that line, one at its end on the
// next, one at the score's end nowhere; made afresh at each layout, shown under bit 12 only.
TEST_F(AutoLayout, TheProjectsMarkersStandOnTheFirstStaffOfTheirSystem)
{
    open(24, 12000, true, 2);
    ASSERT_TRUE(autoLayout(*score, AutoLayoutRequest{}));
    std::vector<Voice*> firsts;
    for (Voice* line = score->firstStaff; line; line = line->nextStaff)
        if (line == line->systemFirst)
            firsts.push_back(line);
    ASSERT_GE(firsts.size(), 3u);
    const int32_t start = firsts[1]->time;
    const int32_t end = firsts[1]->end;
    ASSERT_EQ(firsts[2]->time, end);
    MMarkerTrackEvent* track = root->getMarkerDevice()->getTrack();
    MDataNode* node = track->getNode();
    auto* frameOfNode = new MContext(root, node);
    struct Case {
        const char* name;
        int32_t tick;
        int32_t system; // -1: on none
    };
    const Case cases[] = {
        {"at the start", start, 1},
        {"inside", start + 480, 1},
        {"a tick before the end", end - 1, 1},
        {"at the end", end, 2},
        {"a tick after the end", end + 1, 2},
        {"at the score's end", score->rangeEnd, -1},
    };
    for (const Case& c : cases) {
        auto* marker = new MMarkerEvent();
        marker->setName(c.name);
        frameOfNode->setEventStartFromGlobal(marker, frameOfNode->ppqToSeconds(c.tick));
        ASSERT_TRUE(node->addEvent(marker));
    }
    frameOfNode->release();
    const auto shownMarkers = [&] {
        std::vector<std::tuple<std::string, int32_t, int32_t>> shown; // name, system, tick
        for (Voice* line = score->firstStaff; line; line = line->nextStaff)
            for (El* e = line->firstElement(); e && !e->isListEnd(); e = e->next)
                if (auto* marker = dynamic_cast<MarkerEvent*>(e)) {
                    EXPECT_EQ(line, line->systemFirst) << marker->getName() << " on a later staff";
                    EXPECT_TRUE(marker->flags & HiddenVoice::kGenerated);
                    const auto at = std::find(firsts.begin(), firsts.end(), line->systemFirst);
                    shown.emplace_back(marker->getName(), int32_t(at - firsts.begin()), marker->time);
                }
        return shown;
    };
    std::vector<std::tuple<std::string, int32_t, int32_t>> expected;
    for (const Case& c : cases)
        if (c.system >= 0)
            expected.emplace_back(c.name, c.system, c.tick);
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "laid out" : "laid out again");
        std::vector<std::string> errors;
        ASSERT_TRUE(buildWholeScore(*score, errors));
        try {
            layOutScore(*score);
        } catch (const ScoreError& error) {
            FAIL() << "Score Error " << error.code;
        }
        // The lines are made again: the system starts stay where they were.
        firsts.clear();
        for (Voice* line = score->firstStaff; line; line = line->nextStaff)
            if (line == line->systemFirst)
                firsts.push_back(line);
        ASSERT_EQ(firsts[2]->time, end);
        EXPECT_EQ(shownMarkers(), expected);
    }
    // Shown only under the filter bit.
    SymbolPainter painter;
    setScorePainter(&painter);
    MarkerEvent* inside = nullptr;
    for (El* e = firsts[1]->firstElement(); e && !e->isListEnd() && !inside; e = e->next)
        inside = dynamic_cast<MarkerEvent*>(e);
    ASSERT_NE(inside, nullptr);
    ScRect r;
    frame.status = int16_t(~(1 << MarkerEvent::kFilterBit));
    EXPECT_EQ(inside->getBounds(r, 1), 0);
    frame.status = int16_t(1 << MarkerEvent::kFilterBit);
    EXPECT_EQ(inside->getBounds(r, 1), 2);
    setScorePainter(nullptr);
}

// Past the last system's end element nothing is left when the ends are trimmed: an element
// after it at the end tick or later goes, one before it stays; untrimmed all stay.
TEST_F(AutoLayout, TheElementsPastTheLastLinesEndAreTrimmed)
{
    open(8, 12000, true, 2);
    Voice* last = nullptr;
    for (Voice* line = score->firstStaff; line; line = line->nextStaff)
        if (line->systemFirst && line->systemFirst->nextStaff == line)
            last = line; // the second staff of the last system
    ASSERT_NE(last, nullptr);
    El* end = lineEndElement(*last);
    ASSERT_EQ(end->time, score->rangeEnd);
    struct Case {
        int32_t tick;
        bool after; // linked after the end element
        bool trimmed;
    };
    const Case cases[] = {
        {score->rangeEnd - 1, false, false},
        {score->rangeEnd, true, true},
        {score->rangeEnd + 1, true, true},
    };
    for (const bool trim : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.tick) + (trim ? " trimmed" : " kept"));
            auto* stray = new HiddenVoice();
            stray->time = c.tick;
            if (c.after)
                stray->insertAfter(end);
            else
                stray->insertBefore(end);
            bool found = false;
            buildSystemStarts(*score, trim);
            for (El* e = last->firstElement(); e && !e->isListEnd(); e = e->next)
                found = found || e == stray;
            EXPECT_EQ(found, !(trim && c.trimmed));
            EXPECT_EQ(lineEndElement(*last), end);
            if (found)
                stray->unlinkAndDelete();
        }
}

// With the option key held exactly one page is laid out; the line after it starts the next
// page, its first staff far enough down to keep it there.
TEST_F(AutoLayout, TheOptionKeyLaysOutOnePage)
{
    open(24, 4000);
    AutoLayoutRequest request;
    request.onePage = true;
    ASSERT_TRUE(autoLayout(*score, request));
    EXPECT_EQ(hooks.count(ScoreEditHelper::kAutoLayoutOpenProgress), 1);
    EXPECT_EQ(hooks.count(ScoreEditHelper::kAutoLayoutProgress), 0);
    const std::vector<GrandStaff*> starts = pageStarts();
    ASSERT_GE(starts.size(), 2u);
    EXPECT_EQ(starts[1]->firstStaffMarker()->y, 5000.0f);
}

// A tick limit ends a page before the first line from it on (never the page's first line);
// from the shown start (operation 4) only the first page is limited.
TEST_F(AutoLayout, ATickLimitEndsThePageBeforeIt)
{
    struct Case {
        int16_t operation;
        std::vector<int32_t> pageStartLines;
    } cases[] = {
        {1, {0, 2, 3, 4, 5}},
        {4, {0, 2, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        if (score)
            score->release();
        score = nullptr;
        open(24, 4000);
        std::vector<GrandStaff*> lines;
        for (GrandStaff* s = score->layout.tree->firstSystem(); s; s = s->following())
            lines.push_back(s);
        ASSERT_EQ(lines.size(), 6u);
        AutoLayoutRequest request;
        request.operation = c.operation;
        request.limitTick = lines[2]->start;
        ASSERT_TRUE(autoLayout(*score, request));
        std::vector<int32_t> starts;
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i]->startsPage())
                starts.push_back(int32_t(i));
        EXPECT_EQ(starts, c.pageStartLines);
    }
}

// However tall, a page's first line stays on it: on pages lower than one line of two staves
// each line has a page of its own.
TEST_F(AutoLayout, APagesFirstLineIsNeverMovedOn)
{
    open(12, 1000);
    ASSERT_TRUE(autoLayout(*score, AutoLayoutRequest{}));
    EXPECT_EQ(int32_t(pageStarts().size()), score->layout.tree->systemCount());
}

// The Cancel of the progress display stops the run after its page with false; the abort is
// cleared and the next run lays out every page.
TEST_F(AutoLayout, ACancelStopsAfterThePageAndTheNextRunGoesNormally)
{
    open(24, 4000);
    hooks.cancelOnCall = 0;
    EXPECT_FALSE(autoLayout(*score, AutoLayoutRequest{}));
    EXPECT_EQ(score->layoutAbort, 0);
    EXPECT_EQ(hooks.count(ScoreEditHelper::kAutoLayoutOpenProgress), 1);
    EXPECT_EQ(hooks.count(ScoreEditHelper::kAutoLayoutProgress), 0);
    EXPECT_EQ(hooks.calls.back()[0], ScoreEditHelper::kAutoLayoutCloseProgress);
    hooks.calls.clear();
    hooks.cancelOnCall = -1;
    ASSERT_TRUE(autoLayout(*score, AutoLayoutRequest{}));
    EXPECT_EQ(hooks.count(ScoreEditHelper::kAutoLayoutProgress), int32_t(pageStarts().size()) - 1);
    EXPECT_GE(pageStarts().size(), 2u);
}

// Only in page mode; the whole-score form starts at page 0 with no staff hidden.
TEST_F(AutoLayout, OnlyPageModeAndTheWholeScoreFormShowsEveryStaff)
{
    open(8, 16000, false);
    EXPECT_FALSE(autoLayout(*score, AutoLayoutRequest{}));
    EXPECT_TRUE(hooks.calls.empty());
    score->release();
    score = nullptr;
    hooks.calls.clear();

    open(8, 16000);
    Ymarker* hidden = score->layout.tree->firstSystem()->lastStaffMarker();
    hidden->flags |= Ymarker::kHidden;
    ScoreLayout::defaultBarsPerLine = 6;
    score->currentPage = 3;
    ASSERT_TRUE(autoLayoutPage(*score));
    EXPECT_FALSE(score->layout.tree->firstSystem()->lastStaffMarker()->isHidden());
    EXPECT_EQ(ScoreLayout::defaultBarsPerLine, 4);
    EXPECT_EQ(score->currentPage, 0);
}

// A staff name of a given width, as the builder would put at a line's start.
class StaffName : public El {
public:
    explicit StaffName(int32_t w) : width(w) {}
    CmObject* clone() const override { return new StaffName(*this); }
    bool accept(ElVisitor& visitor) override { return visitor.visitSysName(this); }
    int16_t getKind() const override { return kElSysName; }
    uint16_t getBounds(ScRect& out, int16_t) override
    {
        out = ScRect{-width - 20, -10, -20, 30};
        return 1;
    }
    int32_t width;
};

TEST_F(AutoLayout, TheNameWidthIsTheWidestStaffName)
{
    open(8, 16000);
    EXPECT_EQ(staffNameWidth(*score), 0);
    Voice* first = score->firstStaff;
    ASSERT_NE(first->nextStaff, nullptr);
    auto* narrow = new StaffName(120);
    auto* wide = new StaffName(340);
    narrow->insertAfter(first);
    wide->insertAfter(first->nextStaff);
    EXPECT_EQ(staffNameWidth(*score), 340);
    wide->unlink();
    wide->release();
    EXPECT_EQ(staffNameWidth(*score), 120);
    narrow->unlink();
    narrow->release();
}

// With the name switch a run from the current staff takes each line's indent into its first
// bar: the indent becomes minus the names' width (none here) and the line ends where it did;
// another operation, or the switch off, keeps the indent.
TEST_F(AutoLayout, TheNameSwitchMovesTheIndentIntoTheLine)
{
    struct Case {
        bool switchOn;
        int16_t operation;
        float indent;
    } cases[] = {
        {false, 1, 300.0f},
        {true, 2, 300.0f},
        {true, 1, 0.0f},
        {true, 0, 0.0f},
    };
    const int32_t savedSwitches = ScSetSwitches::global().flags;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.switchOn << " " << c.operation);
        if (score)
            score->release();
        score = nullptr;
        open(24, 4000);
        ASSERT_TRUE(autoLayout(*score, AutoLayoutRequest{}));
        auto lineEnds = [&] {
            std::vector<double> ends;
            for (GrandStaff* s = score->layout.tree->firstSystem(); s; s = s->following()) {
                double end = 0.0;
                LayoutMarkerTree::forEachBar(*s, [&end](const Xmarker& bar) { end = double(bar.x) + bar.width; });
                ends.push_back(double(s->indent) + end);
            }
            return ends;
        };
        for (GrandStaff* s = score->layout.tree->firstSystem(); s; s = s->following())
            s->indent = 300.0f;
        const std::vector<double> before = lineEnds();
        ScSetSwitches::global().flags = c.switchOn ? savedSwitches | 0x0040 : savedSwitches & ~0x0040;
        AutoLayoutRequest request;
        request.operation = c.operation;
        ASSERT_TRUE(autoLayout(*score, request));
        ScSetSwitches::global().flags = savedSwitches;
        for (GrandStaff* s = score->layout.tree->firstSystem(); s; s = s->following())
            EXPECT_EQ(s->indent, c.indent) << s->start;
        const std::vector<double> after = lineEnds();
        ASSERT_EQ(after.size(), before.size());
        for (size_t i = 0; i < after.size(); ++i)
            EXPECT_NEAR(after[i], before[i], 4.0) << "line " << i << " ends where it did (each bar truncated)";
        // The first staff of every line starts at the page's left plus the indent.
        for (Voice* staff = score->firstStaff; staff; staff = staff->nextStaff) {
            if (staff->marker) {
                EXPECT_EQ(staff->x, float(score->pageRect.left - score->paperRect.left) + c.indent);
            }
        }
    }
}

// A hiding element at the start of a line with the line-start bit names what ends the line
// before on its staff (the bar line there), not what starts its own line.
using LinesOfAPage = AutoLayout;

TEST_F(LinesOfAPage, AHideElAtALinesStartHidesWhatEndsTheLineBefore)
{
    open(8, 16000);
    std::vector<Voice*> headers;
    for (Voice* staff = score->firstStaff; staff; staff = staff->nextStaff)
        headers.push_back(staff);
    ASSERT_EQ(headers.size(), 4u) << "two lines of two staves";
    const int32_t lineStart = headers[2]->time;
    ASSERT_GT(lineStart, 0);
    auto measureAt = [](Voice* header, int32_t tick) -> El* {
        for (El* e = header->firstElement(); e && !e->isListEnd(); e = e->next)
            if (e->getKind() == kElMeasure && e->time == tick)
                return e;
        return nullptr;
    };
    struct Case {
        size_t header;
        int32_t tick;
        int32_t value;
        size_t hiddenIn; // the header whose bar line is hidden
    } cases[] = {
        {2, lineStart, kElMeasure | HideEl::kFromLineStart, 0},
        {3, lineStart, kElMeasure | HideEl::kFromLineStart, 1},
        {2, lineStart, kElMeasure, 2},
        // Inside a line the bit changes nothing; on the first line there is no line before.
        {2, lineStart + 1920, kElMeasure | HideEl::kFromLineStart, 2},
        {0, 1920, kElMeasure | HideEl::kFromLineStart, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.header << " " << c.tick << " " << c.value);
        El* expected = measureAt(headers[c.hiddenIn], c.tick);
        ASSERT_NE(expected, nullptr);
        auto* hide = new HideEl();
        hide->value = c.value;
        hide->insertAt(headers[c.header], c.tick, true);
        EXPECT_EQ(applyHideEl(*hide), expected);
        EXPECT_TRUE(expected->isHidden());
        expected->flags &= ~El::kHidden;
        hide->unlink();
        hide->release();
    }
}

} // namespace
} // namespace lumetra::test
