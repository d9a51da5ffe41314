// The layout engine: lines filled to a width, staves placed, pages formed; and a built score
// laid out over several lines.

#include "midi/data/MMidiPart.h"
#include "model/MContext.h"
#include "model/MRoot.h"
#include "score/elements/Clef.h"
#include "score/elements/Key.h"
#include "score/elements/Measure.h"
#include "score/elements/Note.h"
#include "score/data/ScLayoutForm.h"
#include "score/layout/LayoutCommands.h"
#include "score/layout/LayoutMarkerTree.h"
#include "score/layout/MLayout.h"
#include "score/layout/ScoreLayout.h"
#include "score/model/Voice.h"
#include "score/spacing/ScoreRespacer.h"
#include "score/spacing/tests/BuiltScoreFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace lumetra::test {
namespace {

class LayoutEngine : public BuiltScore {
protected:
    // A score of `bars` empty bars on `staves` tracks with the engine's fresh tree.
    ScoreLayout& engineOf(int32_t bars, int32_t staves = 1)
    {
        build(std::vector<std::vector<Played>>(size_t(staves)), 4, bars);
        ScoreLayout& engine = score->layout;
        engine.prepareTree();
        return engine;
    }
    static std::vector<std::vector<float>> linesOf(const LayoutMarkerTree& tree)
    {
        std::vector<std::vector<float>> lines;
        for (GrandStaff* s = tree.firstSystem(); s; s = s->following()) {
            lines.emplace_back();
            LayoutMarkerTree::forEachBar(*s, [&](const Xmarker& b) { lines.back().push_back(b.width); });
        }
        return lines;
    }
    void setPage(bool on)
    {
        frame.viewFlags = on ? frame.viewFlags | ScoreFrameState::kPageMode : frame.viewFlags & ~ScoreFrameState::kPageMode;
        setScoreUnit(on ? 16 : 4);
    }
    void TearDown() override
    {
        setScoreUnit(4);
        BuiltScore::TearDown();
    }
};

// Bars of natural width 100: as many as fit, the first always; what is left is shared out in
// whole units (the remainder dropped), a line never longer than the default four bars. The
// last of several lines is stretched only when its bars fill three quarters of it.
TEST_F(LayoutEngine, FillingByWidthSharesTheRestOfTheLine)
{
    struct Case {
        int16_t width;
        std::vector<std::vector<float>> lines;
    } cases[] = {
        {305, {{101, 101, 101}}},
        {300, {{100, 100, 100}}},
        {299, {{149, 149}, {100}}},
        {301, {{100, 100, 100}}},
        {100, {{100}, {100}, {100}}},
        {50, {{50}, {50}, {50}}},
        // A lone last bar as wide as a bar of a full line of four.
        {1000, {{250, 250, 250, 250}, {250}}},
        // The fill limit: 100 fills 3/4 of 133 and of 132, not of 134.
        {132, {{132}, {132}, {132}}},
        {133, {{133}, {133}, {133}}},
        {134, {{134}, {134}, {100}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        if (score)
            score->release();
        score = nullptr;
        const int32_t bars = c.width == 1000 ? 5 : 3;
        ScoreLayout& engine = engineOf(bars);
        for (Xmarker* b = engine.tree->firstBarMarker(); b; b = b->following())
            b->naturalWidth = 100.0f;
        ScoreLayout::FillRequest request;
        request.operation = ScoreLayout::kFitWidth;
        request.cursor = engine.tree->firstBarMarker();
        request.width = c.width;
        engine.fillSystems(request);
        EXPECT_EQ(linesOf(*engine.tree), c.lines);
        // Each line's bars lie side by side from 0.
        for (GrandStaff* s = engine.tree->firstSystem(); s; s = s->following()) {
            float x = 0.0f;
            LayoutMarkerTree::forEachBar(*s, [&](const Xmarker& b) {
                EXPECT_EQ(b.x, x);
                x += b.width;
            });
        }
    }
}

// The range taken again from the parts: whole bars, the last one's end unless that bar starts
// at or after the old end (then its start); the lines follow the new bars and the bar holding
// the tick is shown from.
TEST_F(LayoutEngine, ANewRangeEndsOnWholeBarsAndTheLinesFollow)
{
    constexpr int32_t kBar = 1920;
    struct Case {
        int32_t end;
        int32_t rangeEnd;
    } cases[] = {
        {6 * kBar - 1, 6 * kBar}, {6 * kBar, 6 * kBar}, {6 * kBar + 1, 7 * kBar},
        {8 * kBar, 8 * kBar},     {8 * kBar + 1, 8 * kBar}, {10 * kBar, 9 * kBar},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.end);
        if (score)
            score->release();
        score = nullptr;
        ScoreLayout& engine = engineOf(8);
        ASSERT_EQ(score->rangeEnd, 8 * kBar);
        score->context->rangeEnd = c.end;
        engine.updateRange(3 * kBar + 5);
        EXPECT_EQ(score->rangeStart, 0);
        EXPECT_EQ(score->rangeEnd, c.rangeEnd);
        EXPECT_EQ(engine.tree->barCount(), c.rangeEnd / kBar);
        int32_t bars = 0;
        for (GrandStaff* s = engine.tree->firstSystem(); s; s = s->following())
            bars += s->barCount;
        EXPECT_EQ(bars, c.rangeEnd / kBar) << "every bar on a line";
        EXPECT_EQ(score->shownStart, 3 * kBar);
    }
}

TEST_F(LayoutEngine, LinesPerPageStayBetweenOneAndSixtyFour)
{
    ScoreLayout& engine = engineOf(1);
    engine.betweenStaves = 0;
    // Edit mode: a line's step is its height plus 40 units of 4.
    struct Case {
        int16_t height;
        int16_t lines;
    } cases[] = {{0, 1}, {159, 1}, {160, 1}, {319, 1}, {320, 2}, {10079, 62}, {10080, 63}, {10239, 63},
                 {10240, 64}, {10400, 64}, {32000, 64}};
    for (const Case& c : cases) {
        score->pageContentHeight = c.height;
        EXPECT_EQ(engine.linesPerPage(0), c.lines) << c.height;
    }
    score->pageContentHeight = 100;
    EXPECT_EQ(engine.linesPerPage(30000), 1);
}

TEST_F(LayoutEngine, DefaultsFollowTheScoresSize)
{
    ScoreLayout& engine = engineOf(1);
    struct Case {
        int16_t percent;
        int16_t gap, staff, minor;
    } cases[] = {{100, 20, 65, 10}, {50, 10, 32, 5}, {99, 19, 64, 9}, {101, 20, 65, 10}, {200, 40, 130, 20}};
    for (const Case& c : cases) {
        score->sizePercent = c.percent;
        engine.scaleDefaults(20);
        EXPECT_EQ(engine.systemGap, c.gap) << c.percent;
        EXPECT_EQ(engine.defaultStaffDistance, c.staff) << c.percent;
        EXPECT_EQ(engine.minorDistance, c.minor) << c.percent;
    }
}

TEST_F(LayoutEngine, RowsPerSystemEstimateCountsVisibleStavesAndAThirdOfTheFirstLines)
{
    ScoreLayout& engine = engineOf(2, 9);
    struct Case {
        int32_t staves, hidden, rows;
    } cases[] = {{3, 0, 3}, {9, 0, 9}, {9, 9, 3}, {9, 8, 3}, {9, 5, 4}, {2, 2, 0}, {0, 0, 1}};
    for (const Case& c : cases) {
        for (GrandStaff* s = engine.tree->firstSystem(); s; s = s->following()) {
            s->staves.removeAll();
            for (int32_t i = 0; i < c.staves; ++i) {
                auto* m = new Ymarker(s);
                m->flags = i < c.hidden ? Ymarker::kHidden : 0;
                s->staves.addLast(m);
            }
        }
        EXPECT_EQ(engine.rowsPerSystemEstimate(), c.rows) << c.staves << " " << c.hidden;
    }
}

// A hidden staff takes no room: the staff below it stands at its own distance from the
// staff above the hidden one.
TEST_F(LayoutEngine, AHiddenStaffTakesNoRoom)
{
    setPage(true);
    ScoreLayout& engine = engineOf(2, 3);
    GrandStaff& line = *engine.tree->firstSystem();
    Ymarker* m = line.firstStaffMarker();
    m->y = 65.0f;
    m->following()->y = 40.0f;
    m->following()->following()->y = 30.0f;
    EXPECT_EQ(engine.systemHeight(line, true), (40 + 30 + 25) * 16);
    m->following()->flags = Ymarker::kHidden;
    EXPECT_EQ(engine.systemHeight(line, true), (30 + 25) * 16);
    EXPECT_EQ(engine.systemHeight(line, false), (65 + 65 + 25) * 16);
    ASSERT_TRUE(engine.placeStaves());
    Voice* top = score->firstStaff;
    Voice* hidden = top->nextStaff;
    Voice* below = hidden->nextStaff;
    EXPECT_FALSE(top->isHidden());
    EXPECT_TRUE(hidden->isHidden());
    EXPECT_EQ(below->y - top->y, 30.0f * 16);
    EXPECT_EQ(hidden->y, top->y);
    // The group start passes over the hidden staff to the next shown one only when asked for.
    EXPECT_NE(top->flags & Voice::kBarGroupStart, 0u);
    EXPECT_EQ(below->flags & Voice::kBarGroupStart, 0u);
    EXPECT_TRUE(ScoreLayout::allStavesHidden(line) == false);
}

// Lines fill pages by their heights; a line too tall for any page has one to itself.
TEST_F(LayoutEngine, PaginationBreaksBeforeTheLineThatDoesNotFit)
{
    setPage(true);
    ScoreLayout& engine = engineOf(8, 1);
    LayoutMarkerTree& tree = *engine.tree;
    for (GrandStaff* s = tree.firstSystem(); s; s = s->following())
        tree.setBarCount(*s, 1);
    tree.relink();
    while (tree.systemCount() < 8)
        tree.newSystemAfter(tree.lastSystem())->barCount = 1;
    tree.relink();
    // One staff: the first line of a page stands 65 × 16 below its top and is 25 × 16 high; a
    // further line stands 65 × 16 below the one above less a row. A page holds what ends
    // within its height plus one.
    struct Case {
        int32_t pageHeight;
        std::vector<int32_t> pages;
    } cases[] = {
        {1438, {1, 2, 3, 4, 5, 6, 7, 8}},          {1439, {1, 2, 3, 4, 5, 6, 7, 8}},
        {2478, {1, 2, 3, 4, 5, 6, 7, 8}},          {2479, {1, 1, 2, 2, 3, 3, 4, 4}},
        {3518, {1, 1, 2, 2, 3, 3, 4, 4}},          {3519, {1, 1, 1, 2, 2, 2, 3, 3}},
        {100, {1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (const Case& c : cases) {
        score->pageRect = ScRect{0, 0, 1000, c.pageHeight};
        engine.paginate(true);
        std::vector<int32_t> pages;
        for (GrandStaff* s = tree.firstSystem(); s; s = s->following())
            pages.push_back(engine.pageOf(s));
        EXPECT_EQ(pages, c.pages) << c.pageHeight;
        EXPECT_EQ(engine.pageCount, c.pages.back()) << c.pageHeight;
    }
    // Keeping positions, only the page starts keep their y.
    score->pageRect = ScRect{0, 0, 1000, 2479};
    engine.paginate(false);
    EXPECT_EQ(tree.firstSystem()->y, 65.0f);
    EXPECT_EQ(tree.firstSystem()->following()->y, 0.0f);
    EXPECT_EQ(tree.firstSystem()->following()->following()->y, 65.0f);
}

// A built score laid out on a narrow line: each line's staves hold only its bars, begin with
// their clef and key, and the bar line at each break closes one line and opens the next.
TEST_F(LayoutEngine, ABuiltScoreIsDealtIntoItsLines)
{
    std::vector<Played> melody;
    for (int32_t t = 0; t < 6 * 1920; t += 480)
        melody.push_back({t, 480, 60 + (t / 480) % 7});
    build({melody, {{0, 6 * 1920, 48}}}, 4, 6);
    score->pageContentWidth = 900;
    layOutScore(*score);
    LayoutMarkerTree& tree = *score->layout.tree;
    ASSERT_GE(tree.systemCount(), 2);
    int32_t systems = 0, notes = 0;
    for (Voice* staff = score->firstStaff; staff; staff = staff->nextStaff) {
        systems += staff == staff->systemFirst ? 1 : 0;
        ASSERT_NE(staff->marker, nullptr);
        EXPECT_EQ(staff->time, staff->marker->owner->start);
        EXPECT_EQ(staff->end, staff->marker->owner->start + staff->marker->owner->length);
        bool clef = false, key = false, closing = false;
        for (El* e = staff->firstElement(); e && !e->isListEnd(); e = e->next) {
            if (e->getKind() == kElChord && (e->flags & Chord::kPlaceholder))
                continue;
            EXPECT_GE(e->time, staff->time);
            EXPECT_LE(e->time, staff->end);
            clef = clef || (e->isKindOf(kElClef) && e->time == staff->time);
            key = key || (e->isKindOf(kElKey) && e->time == staff->time);
            closing = closing || (e->getKind() == kElMeasure && e->time == staff->end);
            if (e->getKind() == kElNote) {
                ++notes;
                EXPECT_EQ(static_cast<Note*>(e)->staff, staff);
            }
            if (e->getKind() == kElChord) {
                EXPECT_EQ(static_cast<Chord*>(e)->staff, staff);
            }
        }
        EXPECT_TRUE(clef && key && closing) << staff->time;
        // The staff stands right of the left margin, where its header is, and its lines reach
        // the end of its line's bars, within the line width.
        EXPECT_EQ(int32_t(staff->x), score->pageLeftMargin);
        EXPECT_LE(int32_t(staff->x) + staff->length, score->pageLeftMargin + score->pageContentWidth);
    }
    EXPECT_EQ(systems, tree.systemCount());
    EXPECT_GE(notes, 6 * 4 + 6);
    // The lines stack down the view.
    for (Voice* staff = score->firstStaff; staff && staff->nextStaff; staff = staff->nextStaff)
        EXPECT_GT(staff->nextStaff->y, staff->y);
}

// In page mode a layout asking for it hides the clef of every line but the first.
TEST_F(LayoutEngine, TheLayoutHidesTheClefsOfLaterLinesWhenItAsks)
{
    for (const bool hide : {false, true}) {
        SCOPED_TRACE(hide);
        if (score)
            score->release();
        score = nullptr;
        setPage(true);
        build(std::vector<std::vector<Played>>(1), 4, 9);
        score->pageRect = score->paperRect = ScRect{0, 0, 11000, 16000};
        score->pageContentWidth = 10000;
        score->pageContentHeight = 16000;
        score->layout.attach();
        ASSERT_NE(score->layout.layout, nullptr);
        score->layout.layout->pageValues[6] = hide ? MLayout::kHideSystemClef : 0;
        layOutScore(*score);
        int32_t lines = 0;
        for (Voice* staff = score->firstStaff; staff; staff = staff->nextStaff, ++lines) {
            El* clef = nullptr;
            for (El* e = staff->firstElement(); e && !e->isListEnd() && e->time == staff->time; e = e->next)
                if (e->isKindOf(kElClef))
                    clef = e;
            ASSERT_NE(clef, nullptr) << lines;
            EXPECT_EQ(clef->isHidden(), hide && lines > 0) << lines;
        }
        EXPECT_EQ(lines, 3);
    }
}

// The engine edits the layout's form and the project's score text part through contexts of
// its own; the text part is one for the whole project, kept as the root's 'ScTx', and a
// score that goes leaves neither the form nor the text part telling it of changes.
TEST_F(LayoutEngine, TheEditContextsReachTheFormAndTheProjectsTextPart)
{
    constexpr uint32_t kTextPart = eventAttributeId("ScTx");
    build(std::vector<std::vector<Played>>(1), 4, 2);
    const size_t contextsBefore = MEditContext::liveContexts().size();
    ScoreLayout& engine = score->layout;
    EXPECT_EQ(engine.formContext(), nullptr);
    ASSERT_TRUE(engine.attach());
    auto* text = static_cast<MDataNode*>(root->getAttributes().getObject(kTextPart, "MMidiPart"));
    ASSERT_NE(text, nullptr);
    ASSERT_NE(engine.formContext(), nullptr);
    ASSERT_NE(engine.textContext(), nullptr);
    EXPECT_EQ(engine.formContext()->getNode(), engine.layout->form);
    EXPECT_EQ(engine.textContext()->getNode(), text);
    EXPECT_EQ(engine.formContext()->getRoot(), root);
    EXPECT_EQ(score->layoutForm, engine.layout->form);
    EXPECT_EQ(score->textPart, text);
    EXPECT_EQ(MEditContext::liveContexts().size(), contextsBefore + 2);

    // Attaching again replaces the contexts, it does not add to them; a second score of the
    // same tracks shares the layout (once it names them) and the text part.
    ASSERT_TRUE(engine.attach());
    EXPECT_EQ(MEditContext::liveContexts().size(), contextsBefore + 2);
    engine.prepareTree();
    auto* second = new Score(&frame, context);
    second->init(0);
    ASSERT_TRUE(second->layout.attach());
    EXPECT_EQ(second->layout.layout, engine.layout);
    EXPECT_EQ(second->layout.textContext()->getNode(), text);
    EXPECT_EQ(root->getAttributes().getObject(kTextPart, "MMidiPart"), text);
    second->release();
    EXPECT_EQ(MEditContext::liveContexts().size(), contextsBefore + 2);

    engine.detach();
    EXPECT_EQ(engine.formContext(), nullptr);
    EXPECT_EQ(engine.textContext(), nullptr);
    EXPECT_EQ(score->layoutForm, nullptr);
    EXPECT_EQ(score->textPart, nullptr);
    EXPECT_EQ(MEditContext::liveContexts().size(), contextsBefore);

    // Gone with its contexts attached: changes of the form and the text part reach no
    // freed score (the sanitizer sees it).
    ASSERT_TRUE(engine.attach());
    MDataNode* form = engine.layout->form;
    form->retain();
    score->release();
    score = nullptr;
    text->changed(0);
    form->changed(0);
    form->release();
    EXPECT_EQ(MEditContext::liveContexts().size(), contextsBefore);
}

// A text part the project already holds is the one the engine edits.
TEST_F(LayoutEngine, AStoredTextPartIsKept)
{
    constexpr uint32_t kTextPart = eventAttributeId("ScTx");
    build(std::vector<std::vector<Played>>(1), 4, 2);
    auto* stored = new MMidiPart("Text");
    stored->setRoot(root);
    root->getAttributes().setObject(kTextPart, stored, CmContainer::kModeShared);
    stored->release();
    ASSERT_TRUE(score->layout.attach());
    EXPECT_EQ(score->layout.textContext()->getNode(), stored);
    EXPECT_EQ(ScoreLayout::textPartOf(nullptr), nullptr);
}

// A replaced form is the one the engine edits and hears from from the next build on; the
// replacement undone, the first one again.
TEST_F(LayoutEngine, AReplacedFormGetsTheEditContext)
{
    build(std::vector<std::vector<Played>>(1), 4, 2);
    ScoreLayout& engine = score->layout;
    ASSERT_TRUE(engine.attach());
    ScLayoutForm* first = engine.layout->form;
    auto* replacement = new ScLayoutForm;
    auto* command = new MReplaceLayoutCommand(engine.layout, replacement);
    replacement->release();
    command->execute();
    engine.prepareTree();
    EXPECT_EQ(engine.layout->form, replacement);
    EXPECT_EQ(engine.formContext()->getNode(), replacement);
    EXPECT_EQ(score->layoutForm, replacement);
    command->undo();
    engine.prepareTree();
    EXPECT_EQ(engine.formContext()->getNode(), first);
    EXPECT_EQ(score->layoutForm, first);
    command->release();
}

} // namespace
} // namespace lumetra::test
