/*
 * Checks staff headers: stepping between them across systems, tracks and voices, and the geometry,
 * selection, drawing and dimensions that hang on a header. The navigation tests share a fixture of
 * eight headers in two systems, where some change hidden flags or score pointers and put them back
 * before going on. The other tests build a small score of their own and set the system links by
 * hand or through assignSystems where they need them. The dimension tests also touch the current
 * record, which is shared state, so a scope must restore it on leaving.
 */
#include "score/elements/Note.h"
#include "score/model/ScDimInfo.h"
#include "score/model/tests/ScoreTestSupport.h"

#include <gtest/gtest.h>

namespace lumetra::test {
namespace {

// Two systems of four headers each: track 0 on a split staff (upper, lower), track 1 with a
// further voice on its staff half (not visible), every system repeating the tracks.
class HeaderNavigation : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The rows per system must be known before assignSystems runs, as eight headers in one
        // list have to be divided into two groups of four.
        score.staffRowsPerSystem = 4;
        for (int32_t system = 0; system < 2; ++system) {
            // Each system covers four bars of 1920 ticks: 0 to 7680, then 7680 to 15360.
            const int32_t start = system * 4 * 1920, end = start + 4 * 1920;
            Voice* upper = appendStaff(score, 0, start, end, system > 0);
            upper->flags |= Voice::kMainHeader;
            Voice* lower = appendStaff(score, 0, start, end, system > 0);
            // The lower staff belongs to the same track but counts its voices from 4 and has a
            // vertical slot of its own.
            lower->voiceIndex = 4;
            lower->verticalSlot = 1;
            Voice* second = appendStaff(score, 1, start, end, system > 0);
            second->flags |= Voice::kMainHeader;
            second->verticalSlot = 2;
            Voice* further = appendStaff(score, 1, start, end, system > 0);
            further->voiceIndex = 1;
            // The further voice shares slot 2 with its main header, so a slot alone does not
            // identify one header.
            further->voiceFlags = Voice::kFurtherVoice;
            further->verticalSlot = 2;
            // The push order fixes the numbers used in the tests: 0 to 3 are the first system, 4
            // to 7 the second, and h(i + 4) repeats h(i).
            for (Voice* h : {upper, lower, second, further})
                h_.push_back(h);
        }
        score.assignSystems();
    }
    Voice* h(int32_t i) { return h_[size_t(i)]; }

    Score score{nullptr, nullptr};
    std::vector<Voice*> h_;
};

TEST_F(HeaderNavigation, StepsAndDistancesOverAllAndOverVisibleHeaders)
{
    EXPECT_EQ(previousHeader(h(0)), nullptr);
    EXPECT_EQ(previousHeader(h(5)), h(4));
    EXPECT_EQ(headerAtOffset(h(1), 3), h(4));
    EXPECT_EQ(headerAtOffset(h(4), -4), h(0));
    // A step past either end of the list answers null and does not stop at the first or last
    // header.
    EXPECT_EQ(headerAtOffset(h(4), -5), nullptr);
    EXPECT_EQ(headerAtOffset(h(7), 1), nullptr);
    EXPECT_EQ(headerIndexDistance(h(1), h(6)), 5);
    EXPECT_EQ(headerIndexDistance(h(6), h(1)), -5);
    // Visible: 0 1 2 _ 4 5 6 _; the further voice counts as the header before it.
    EXPECT_EQ(visibleHeaderDistance(h(0), h(4)), 3);
    // h(3) counts as h(2), so h(4) is one visible step away. In the same way h(7) counts as h(6),
    // the visible header of index 5, which puts h(0) at -5.
    EXPECT_EQ(visibleHeaderDistance(h(3), h(4)), 1);
    EXPECT_EQ(visibleHeaderDistance(h(7), h(0)), -5);
    // The visible headers are 0, 1, 2, 4, 5, 6. From index 1 three steps lead to index 4, which is
    // h(5).
    EXPECT_EQ(visibleHeaderAtOffset(h(1), 3), h(5));
    EXPECT_EQ(visibleHeaderAtOffset(h(3), 1), h(4));
    EXPECT_EQ(visibleHeaderAtOffset(h(3), -2), h(0));
    EXPECT_EQ(visibleHeaderAtOffset(h(3), -3), nullptr);
    EXPECT_EQ(visibleHeaderAtOffset(h(6), 1), nullptr);
    EXPECT_EQ(lastVisibleBefore(h(4)), h(2));
    EXPECT_EQ(lastVisibleBefore(h(0)), nullptr);
    // The position is the one within the system: h(1) leads to its repeat h(5), and the last
    // system has no successor.
    EXPECT_EQ(nextHeaderAtSamePosition(h(1)), h(5));
    EXPECT_EQ(nextHeaderAtSamePosition(h(5)), nullptr);
}

TEST_F(HeaderNavigation, TracksVoicesAndSystems)
{
    EXPECT_EQ(mainHeader(h(3)), h(2));
    EXPECT_EQ(mainHeader(h(1)), h(1)); // the lower staff is no further voice
    EXPECT_EQ(findLowerStaff(h(0)), h(1));
    EXPECT_EQ(findLowerStaff(h(2)), nullptr);
    // The two searches differ in reach: the first header of the track is looked for from the first
    // system on, the first visible one within the header's own system.
    EXPECT_EQ(firstHeaderOfTrack(h(7)), h(2));
    EXPECT_EQ(firstVisibleOfTrack(h(7)), h(6));
    // With h(6) hidden, the second system ends visibly at h(5), since h(7) does not count as
    // visible. The flag is cleared again before the checks that need h(6).
    h(6)->flags |= El::kHidden;
    EXPECT_EQ(firstVisibleOfTrack(h(7)), nullptr); // its only other header is a further voice
    EXPECT_EQ(nextVisibleInSystem(h(5)), nullptr);
    EXPECT_TRUE(isLastVisibleInSystem(h(5)));
    EXPECT_EQ(lastVisibleInSystem(h(7)), h(5));
    h(6)->flags &= ~El::kHidden;
    EXPECT_EQ(nextVisibleInSystem(h(5)), h(6));
    EXPECT_EQ(nextVisibleInSystem(h(6)), nullptr);
    EXPECT_FALSE(isLastVisibleInSystem(h(5)));
    // The first visible header is h(4), and it moves on to h(5) while h(4) is hidden.
    EXPECT_EQ(firstVisibleInSystem(h(6)), h(4));
    h(4)->flags |= El::kHidden;
    EXPECT_EQ(firstVisibleInSystem(h(6)), h(5));
    h(4)->flags &= ~El::kHidden;
    EXPECT_EQ(nextHeaderOfVoice(h(2), 1), h(3));
    EXPECT_EQ(nextHeaderOfVoice(h(2), 2), nullptr);
    EXPECT_EQ(nextHeaderOfVoice(h(0), 1), nullptr); // the track changes first
    // Every header until one answers false.
    int32_t seen = 0;
    EXPECT_TRUE(forEachHeader(score, [&](Voice*) { return ++seen > 0; }));
    EXPECT_EQ(seen, 8);
    seen = 0;
    // The count goes up before the comparison, so the header that stops the walk is included:
    // h(0), h(1), h(2) make 3.
    EXPECT_FALSE(forEachHeader(score, [&](Voice* v) { return ++seen, v != h(2); }));
    EXPECT_EQ(seen, 3);
}

TEST_F(HeaderNavigation, TheActiveVoiceOfTheWindowPicksTheHeader)
{
    RecordingFrame frame;
    score.mode = &frame;
    // The frame's active voice is still at its start value here, and a further voice gives way to
    // its main header.
    EXPECT_EQ(headerForActiveVoice(h(3)), h(2));
    frame.active = 1;
    EXPECT_EQ(headerForActiveVoice(h(2)), h(3));
    EXPECT_EQ(headerForActiveVoice(h(3)), h(3));
    frame.active = 2;
    EXPECT_EQ(headerForActiveVoice(h(3)), h(3)); // none: the header itself
    // The lower staff counts from voice 4.
    frame.active = 0;
    EXPECT_EQ(headerForActiveVoice(h(1)), h(1));
    // The frame is local and ends before the fixture's score does, so the pointer to it is taken
    // out first.
    score.mode = nullptr;
}

TEST_F(HeaderNavigation, TheHeaderInAnotherSystemAtAVerticalSlot)
{
    score.unbroken = 0;
    struct Case {
        int16_t slot;
        bool nearestBelow;
        int32_t expected; // -1: null
    } cases[] = {{0, false, 4}, {1, false, 5}, {2, false, 6}, {3, false, -1}, {3, true, 7}};
    for (const Case& c : cases) {
        // The tick of 0 lies in the first system, yet the answers come from the system of h(5):
        // outside unbroken mode the tick does not choose the system.
        Voice* found = headerInSystemAt(h(5), c.slot, c.nearestBelow, 0);
        EXPECT_EQ(found, c.expected < 0 ? nullptr : h(c.expected)) << c.slot << c.nearestBelow;
    }
    // A hidden header of the slot is passed by: the next one above the slot stops the walk,
    // and with nearestBelow the last one below it answers instead.
    h(5)->flags |= El::kHidden;
    EXPECT_EQ(headerInSystemAt(h(4), 1, false, 0), h(6));
    EXPECT_EQ(headerInSystemAt(h(4), 1, true, 0), h(4));
    h(5)->flags &= ~El::kHidden;
    // Unbroken: the slots are read in the system at the tick; none there answers the system.
    score.unbroken = 1;
    EXPECT_EQ(headerInSystemAt(h(1), 2, false, 4 * 1920 + 5), h(2));
    EXPECT_EQ(headerInSystemAt(h(1), 2, false, 9 * 1920), h(0));
}

TEST(ScoreHeader, TheBarUnderAnXIsReadFromTheSystemsMeasures)
{
    Score score(nullptr, nullptr);
    Voice* staff = appendStaff(score, 0, 0, 3 * 1920);
    staff->systemFirst = staff;
    int32_t from = 0, to = 0;
    // Without any measure both ends fall back to the last tick of the staff, 5759.
    barRangeAtX(staff, 100, from, to);
    EXPECT_EQ(from, 3 * 1920 - 1);
    EXPECT_EQ(to, 3 * 1920 - 1);
    for (int32_t bar = 0; bar < 3; ++bar) {
        // The measures stand at x 100, 300 and 500 for the ticks 0, 1920 and 3840.
        auto* measure = new Probe(kElMeasure, bar * 1920);
        measure->x = float(100 + 200 * bar);
        measure->insertInStaff(staff, bar * 1920);
    }
    struct Case {
        int32_t x, from, to;
    } cases[] = {
        {99, 0, 0},             // before the first measure: from the staff's start
        {101, 0, 1920},
        {300, 0, 3840},         // exactly on a measure: it changes nothing
        {301, 1920, 3840},
        {499, 1920, 3840},
        {501, 3840, -1},        // only measures to the left
    };
    for (const Case& c : cases) {
        // The nearest measure left of x gives the start and the nearest one to the right gives the
        // end. At 300 the measure on the spot is ignored, so the range runs from 0 to 3840; at 501
        // nothing follows and the end is -1.
        barRangeAtX(staff, c.x, from, to);
        EXPECT_EQ(from, c.from) << c.x;
        EXPECT_EQ(to, c.to) << c.x;
    }
    // A measure at the staff's end is taken as one tick before it.
    auto* closing = new Probe(kElMeasure, 3 * 1920);
    closing->x = 700;
    closing->insertInStaff(staff, 3 * 1920);
    barRangeAtX(staff, 600, from, to);
    EXPECT_EQ(from, 3840);
    EXPECT_EQ(to, 3 * 1920 - 1);
}

TEST(ScoreHeader, TheHeaderAreaAndTheStaffSelectionAtTheirEdges)
{
    Score score(nullptr, nullptr);
    Voice* staff = appendStaff(score, 0, 0, 1920);
    staff->stepHeight = 12; // five lines from 0 to 96
    staff->length = 400;
    // The area reaches from x -40 to -5 and from y 0 to 95, with both limits included; one unit
    // further out misses.
    struct Case {
        int32_t x, y;
        bool hit;
    } cases[] = {{-40, 0, true}, {-41, 0, false}, {-5, 95, true}, {-4, 50, false}, {-20, -1, false},
                 {-20, 96, false}};
    for (const Case& c : cases) {
        ScoreAction action;
        action.code = 6;
        action.staffPoint = {c.x, c.y};
        // A hit answers with the header's own address as a number and a miss with -1, so 0 remains
        // for an action that is not handled.
        EXPECT_EQ(staff->handleAction(action), c.hit ? reinterpret_cast<intptr_t>(staff) : -1) << c.x << "," << c.y;
    }
    ScoreAction other;
    other.code = 3;
    EXPECT_EQ(staff->handleAction(other), 0);
    ScRect rects[1];
    ASSERT_EQ(staff->getSelectionRects(ScRect{}, rects), 1);
    // The staff of 400 by 96 is widened by 4 above, below and at the right, while the left edge
    // stays at 0.
    EXPECT_EQ(rects[0], (ScRect{0, -4, 404, 100}));
    staff->numLines = 1; // 6 units of padding
    staff->getSelectionRects(ScRect{}, rects);
    // A single line has no height of its own, so the rectangle is centred on 48 and takes 24 on
    // each side plus the margin of 4: 20 to 76.
    EXPECT_EQ(rects[0], (ScRect{0, 48 - 24 - 4, 404, 48 + 24 + 4}));
}

TEST_F(HeaderNavigation, StaffSettingsRunForTheTracksFirstHeaderAndNotFromALaterSystem)
{
    CountingEditHelper helper;
    score.helper = &helper;
    ScoreAction action;
    action.code = 9;
    EXPECT_EQ(h(3)->handleAction(action), reinterpret_cast<intptr_t>(h(3)));
    // The settings run for h(2), the first header of the track, although the action went to h(3)
    // and its answer names h(3).
    EXPECT_EQ(helper.settingsRunFor, (std::vector<Voice*>{h(2)}));
    // A header of the second system changes nothing.
    EXPECT_EQ(h(7)->handleAction(action), reinterpret_cast<intptr_t>(h(7)));
    EXPECT_EQ(helper.settingsRunFor.size(), 1u);
    // Without staff settings to run the action is not handled.
    helper.settingsAvailable = false;
    EXPECT_EQ(h(0)->handleAction(action), 0);
    score.helper = nullptr;
    EXPECT_EQ(h(0)->handleAction(action), 0);
}

TEST(ScoreHeader, OpeningLinesAndTheBracesLeftEdge)
{
    // The frame is declared before the score that points to it, so it is destroyed after the
    // score.
    RecordingFrame frame;
    Score score(&frame, nullptr);
    // The range starts at the first header and the display at the second, which lets the page mode
    // checks tell the two starts apart.
    score.rangeStart = 0;
    score.shownStart = 1920;
    Voice* first = appendStaff(score, 0, 0, 1920);
    Voice* shown = appendStaff(score, 0, 1920, 3840);
    EXPECT_TRUE(isOpeningLine(shown)); // outside page mode every line opens
    frame.viewFlags = ScoreFrameState::kPageMode;
    EXPECT_TRUE(isOpeningLine(first));
    EXPECT_FALSE(isOpeningLine(shown));
    // The switch adds the header at the display start to those that open.
    frame.switches = ScoreFrameState::kSwitchOpenAtDisplayStart;
    EXPECT_TRUE(isOpeningLine(shown));
    // Braces at the start of each header of the system.
    first->systemFirst = first->systemLast = first;
    EXPECT_EQ(braceLeftEdge(first), 0);
    auto* brace = new Probe(kElBracketBrace, 0);
    brace->bounds = {-30, 0, -10, 100};
    brace->insertInStaff(first, 0);
    auto* wider = new Probe(kElBezierBrace, 0);
    wider->bounds = {-50, 0, -35, 100};
    wider->insertInStaff(first, 0);
    auto* later = new Probe(kElBezierBrace, 10); // not at the start
    later->bounds = {-90, 0, -80, 100};
    later->insertInStaff(first, 10);
    // Both kinds of brace count and the leftmost edge wins: -50 against -30. The brace at tick 10
    // would give -90 if it were not passed over.
    EXPECT_EQ(braceLeftEdge(first), -50);
}

TEST(ScoreHeader, TheAdjacentNotePassesContinuationsAndMovingNotes)
{
    Score score(nullptr, nullptr);
    Voice* staff = appendStaff(score, 0, 0, 1920);
    auto* continued = new Note;
    continued->noteFlags = Note::kContinuation;
    continued->insertInStaff(staff, 0);
    auto* first = new Note;
    first->insertInStaff(staff, 480);
    auto* moving = new Note;
    moving->time = 960;
    moving->insertInStaff(staff, 960);
    auto* last = new Note;
    last->time = 1440;
    last->insertInStaff(staff, 1440);
    auto* text = new Probe(kElScTextEl, 1500);
    text->insertInStaff(staff, 1500);
    first->time = 480;
    moving->markMoving();
    // Searching forward from the header passes the continuation at 0 and stops at 480. Searching
    // backward passes the text at 1500, which is no note, and stops at 1440.
    EXPECT_EQ(adjacentNote(staff, true), first);
    EXPECT_EQ(adjacentNote(staff, false), last);
    last->markMoving();
    // Now the notes at 1440 and 960 are both moving, so the backward search goes on to the one at
    // 480.
    EXPECT_EQ(adjacentNote(staff, false), first);
}


TEST(ScoreHeader, DrawingAStaffCountsItsSelectionAndLeavesLayersAndNotes)
{
    Score score(nullptr, nullptr);
    Voice* staff = appendStaff(score, 0, 0, 1920);
    staff->flags |= El::kSelected;
    auto* text = new Probe(kElScTextEl, 0);
    text->bounds = {0, 0, 20, 10};
    text->flags |= El::kSelected;
    text->insertInStaff(staff, 0);
    auto* layered = new Probe(kElScGrafic, 100);
    layered->bounds = {0, 0, 20, 10};
    layered->flags |= 0x04000000; // the first symbol layer
    layered->insertInStaff(staff, 100);
    auto* note = new Note;
    note->flags |= El::kSelected;
    note->insertInStaff(staff, 200);
    auto* hidden = new Probe(kElScTextEl, 300);
    hidden->bounds = {0, 0, 20, 10};
    hidden->flags |= El::kSelected | El::kHidden;
    hidden->insertInStaff(staff, 300);
    auto* unbounded = new Probe(kElScTextEl, 400);
    unbounded->insertInStaff(staff, 400);
    staff->draw(ScRect{});
    // The hidden text is selected too but is not counted. The note is counted although drawing it
    // is left to others.
    EXPECT_EQ(staff->selectedCount, 3); // the header, the text and the note
    EXPECT_NE(staff->flags & Voice::kSelectionRedraw, 0u);
    EXPECT_NE(staff->flags & Voice::kLayerRedraw, 0u);
    EXPECT_EQ(text->drawn, (std::vector<ScRect>{{0, 0, 20, 10}}));
    EXPECT_TRUE(layered->drawn.empty());
    EXPECT_TRUE(hidden->drawn.empty());
    // An element whose bounds were never set has nothing to draw.
    EXPECT_TRUE(unbounded->drawn.empty());
    // A hidden header draws nothing and keeps its count.
    staff->flags |= El::kHidden;
    // The text is deselected before the second draw, so a fresh count would give 2 and the 3 below
    // shows that the old one was kept.
    text->flags &= ~El::kSelected;
    staff->draw(ScRect{});
    EXPECT_EQ(staff->selectedCount, 3);
    EXPECT_EQ(text->drawn.size(), 1u);
}


TEST(ScoreHeader, AStaffsDimensionsAreCurrentWithinItsScope)
{
    ScDimInfo::resetForTesting();
    struct Case {
        uint16_t unit;
        int16_t percent;
        int16_t staffHeight, clefGap, symbolScale, scaledUnit;
    } cases[] = {{4, 100, 100, 8, 192, 4}, {4, 50, 50, 4, 96, 2}, {4, 10, 10, 0, 19, 1}, {16, 100, 400, 32, 768, 16},
                 {16, 75, 300, 24, 576, 12}};
    for (const Case& c : cases) {
        setScoreUnit(c.unit);
        const ScDimInfo* dims = ScDimInfo::forPercent(c.percent);
        EXPECT_EQ(dims->staffHeight, c.staffHeight) << c.unit << " " << c.percent;
        EXPECT_EQ(dims->clefGap, c.clefGap) << c.unit << " " << c.percent;
        EXPECT_EQ(dims->symbolScale, c.symbolScale) << c.unit << " " << c.percent;
        EXPECT_EQ(dims->scaledUnit, c.scaledUnit) << c.unit << " " << c.percent;
    }
    setScoreUnit(4);
    RecordingFrame frame;
    Score score(&frame, nullptr);
    score.sizePercent = 80;
    Voice* staff = appendStaff(score, 0, 0, 1920);
    staff->dims = ScDimInfo::forPercent(50);
    staff->stepHeight = 6;
    ScDimInfo* before = ScDimInfo::current();
    // The step height is copied out because the pointer leads to a shared record, whose value
    // could change in place while a scope is active.
    const int16_t beforeStep = before->stepHeight;
    {
        DimScope scope(staff, false);
        EXPECT_EQ(ScDimInfo::current(), staff->dims);
        EXPECT_EQ(ScDimInfo::current()->stepHeight, 6);
        EXPECT_EQ(scoreDrawPercent(), 100); // outside page mode
        EXPECT_EQ(staff->scaledUnit(), 2);
        {
            // Scopes nest: the inner one switches to the defaults, and its end must bring back the
            // staff's record, not the one that was current before both.
            DimScope defaults(staff, true);
            EXPECT_EQ(ScDimInfo::current(), ScDimInfo::defaults());
            EXPECT_EQ(ScDimInfo::current()->stepHeight, 12);
        }
        EXPECT_EQ(ScDimInfo::current(), staff->dims);
    }
    EXPECT_EQ(ScDimInfo::current(), before);
    EXPECT_EQ(before->stepHeight, beforeStep);
    frame.viewFlags = ScoreFrameState::kPageMode;
    {
        DimScope scope(staff, false);
        EXPECT_EQ(scoreDrawPercent(), 40); // 50 % of a score at 80 %
    }
    // The frame is still in page mode here, so the 100 comes from the end of the scope.
    EXPECT_EQ(scoreDrawPercent(), 100);
    ScDimInfo::resetForTesting();
}


// A staff name whose width follows the dimensions current when it is measured.
class MeasuredName : public Probe {
public:
    MeasuredName() : Probe(kElSysName) {}
    uint16_t getBounds(ScRect& out, int16_t) override
    {
        // The name ends at 0 and grows to the left, so its edge tells which record was current:
        // -20 for a scaled unit of 2, -60 for 6.
        const int32_t width = 10 * ScDimInfo::current()->scaledUnit;
        out = {-width, 0, 0, 10};
        return 1;
    }
};

TEST(ScoreHeader, StaffNamesAreMeasuredInTheirStaffsDimensions)
{
    Score score(nullptr, nullptr);
    // With two rows per system the third header falls into the second system.
    score.staffRowsPerSystem = 2;
    Voice* small = appendStaff(score, 0, 0, 1920);
    small->dims = ScDimInfo::forPercent(50); // scaled unit 2
    Voice* large = appendStaff(score, 1, 0, 1920);
    large->dims = ScDimInfo::forPercent(150); // scaled unit 6
    Voice* later = appendStaff(score, 0, 1920, 3840, true);
    score.assignSystems();
    EXPECT_EQ(nameLeftEdge(score), 0);
    for (Voice* s : {small, large, later}) {
        auto* name = new MeasuredName;
        name->time = s->time;
        name->insertInStaff(s, s->time);
    }
    // At 300 percent this name would reach -120, so the -60 below also shows that the second
    // system is not measured.
    later->dims = ScDimInfo::forPercent(300); // not of the first system
    EXPECT_EQ(nameLeftEdge(score), -60);
    EXPECT_EQ(ScDimInfo::current(), ScDimInfo::defaults());
}

TEST(ScoreHeader, ElementBoundsOnTheStaffAndThePage)
{
    Score score(nullptr, nullptr);
    Voice* staff = appendStaff(score, 0, 0, 1920);
    // The fractions are cut when the position is added: 100.7 gives 100 and 50.2 gives 50.
    staff->x = 100.7f;
    staff->y = 50.2f;
    auto* symbol = new Probe(kElScGrafic, 0);
    symbol->bounds = {0, 0, 10, 20};
    symbol->insertInStaff(staff, 0);
    auto* text = new Probe(kElScTextEl, 0);
    text->bounds = {0, 0, 10, 20};
    text->insertInStaff(staff, 0);
    ScRect r;
    ASSERT_TRUE(symbol->getStaffBounds(r, false));
    EXPECT_EQ(r, (ScRect{100, 50, 110, 70}));
    ASSERT_TRUE(symbol->getStaffBounds(r, true));
    // The second argument asks for a margin, here 3 on every side of the symbol.
    EXPECT_EQ(r, (ScRect{97, 47, 113, 73}));
    ASSERT_TRUE(text->getStaffBounds(r, false));
    // Text gets 6 more at its right edge even without the margin; a symbol does not.
    EXPECT_EQ(r, (ScRect{100, 50, 116, 70}));
    score.unitCopy = 4;
    ASSERT_TRUE(text->getPageBounds(r));
    // The page rectangle goes 32 beyond the staff rectangle at the left, top and bottom, and 50 at
    // the right.
    EXPECT_EQ(r, (ScRect{68, 18, 166, 102}));
    ScRect acc = ScRect::empty();
    symbol->addStaffBounds(acc);
    // Each element is added with 4 on every side. The text then moves just the right edge, from
    // 114 to 120, as the rest lies within the rectangle already gathered.
    EXPECT_EQ(acc, (ScRect{96, 46, 114, 74}));
    text->addStaffBounds(acc);
    EXPECT_EQ(acc, (ScRect{96, 46, 120, 74}));
    Probe unlinked(kElScGrafic);
    unlinked.bounds = {0, 0, 1, 1};
    // An element in no staff has no position to add, so the call answers false.
    EXPECT_FALSE(unlinked.getStaffBounds(r, false));
}

} // namespace
} // namespace lumetra::test
