/*
 * Checks a score over a small project: the order and range of its parts, its staves and event
 * iterators, and the way an edit travels from a command to the redraw. Project tests add tracks
 * and parts, open a context and usually call init on a Score before they look at it; geometry
 * tests fill a bare Score or Voice by hand. The RecordingFrame plays the window and collects
 * commands, posted masks, rebuilds and invalidated rectangles for comparison. An edit marks and
 * posts first, and processUpdates then finishes it. That leaves a marker in the idle queue, and
 * until drainIdle removes it the score ignores the echo of its own edit.
 */
#include "foundation/containers/CmBuffer.h"
#include "foundation/messaging/FMessage.h"
#include "midi/data/MMidiEvent.h"
#include "midi/data/MMidiPartEvent.h"
#include "midi/tracks/MMidiTrackEvent.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MListNode.h"
#include "model/MMarkerTrackEvent.h"
#include "model/PMarkerDevice.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "model/MSignatureTrackEvent.h"
#include "score/settings/ScMeasureGrid.h"
#include "score/data/MScoreEvent.h"
#include "score/elements/Chord.h"
#include "score/model/ScDimInfo.h"
#include "score/model/tests/ScoreProjectFixture.h"
#include "score/model/tests/ScoreTestSupport.h"

#include "score/settings/ScMeasureGrid.h"

#include <gtest/gtest.h>

namespace lumetra::test {
namespace {

// One 4/4 bar, four quarters of 480 ticks. A 3/4 bar, used where a test changes the signature, is
// 1440.
constexpr int32_t kBar = 1920;

// The contexts go in as late B, A, early B, so neither the order of the call nor that of creation
// can give the expected result by chance.
TEST_F(ScoreProject, TheContextOrdersTracksByProjectAndPartsByStart)
{
    MMidiTrackEvent* a = addTrack("A");
    MMidiTrackEvent* b = addTrack("B");
    MMidiPartEvent* late = addPart(b, 8 * kBar, 4 * kBar);
    MMidiPartEvent* onA = addPart(a, 2 * kBar, kBar);
    MMidiPartEvent* early = addPart(b, 0, 4 * kBar);
    MContext* bLate = contextOf(b, late);
    MContext* aPart = contextOf(a, onA);
    MContext* bEarly = contextOf(b, early);
    open({bLate, aPart, bEarly});
    ASSERT_EQ(context->trackCount(), 2);
    EXPECT_EQ(context->trackAt(0), a);
    EXPECT_EQ(context->trackAt(1), b);
    EXPECT_EQ(context->indexOfTrack(a), 0);
    EXPECT_EQ(context->indexOfTrack(b), 1);
    // The track order outranks the start: A's part comes first though it starts at bar 2 and B's
    // early part at 0. Starts decide only within one track.
    EXPECT_EQ(context->contexts(), (std::vector<MContext*>{aPart, bEarly, bLate}));
    EXPECT_EQ(context->rangeStart, 0);
    EXPECT_EQ(context->rangeEnd, 12 * kBar);
    // One bit for each track index, so tracks 0 and 1 give 1 + 2 = 3.
    EXPECT_EQ(context->staffMask[0], 3u);
    // The span of a track runs from its earliest start to its latest end and takes in the gap: B
    // has parts at bars 0 to 4 and 8 to 12, which gives 0 to 12 bars.
    EXPECT_EQ(context->firstTickOfTrack(1), 0);
    EXPECT_EQ(context->lastTickOfTrack(1), 12 * kBar);
    // Index 2 is one past the last track. It answers with the same pair of values that stands for
    // an empty range.
    EXPECT_EQ(context->firstTickOfTrack(2), kScoreNoTime);
    EXPECT_EQ(context->lastTickOfTrack(2), kScoreEmptyEnd);
    // Without parts the range is empty.
    open({});
    EXPECT_EQ(context->rangeStart, kScoreNoTime);
    EXPECT_EQ(context->rangeEnd, kScoreEmptyEnd);
    EXPECT_EQ(context->trackCount(), 0);
}

// The return value and the mask's kind say different things: false means that a part can't be
// read, while an empty selection is a success with kind kNone.
TEST_F(ScoreProject, CollectingTheSelectionMarksTheTracksThatHoldIt)
{
    MMidiTrackEvent* a = addTrack("A");
    MMidiTrackEvent* b = addTrack("B");
    MMidiPartEvent* onA = addPart(a, 0, 4 * kBar);
    MMidiPartEvent* onB = addPart(b, 4 * kBar, 4 * kBar);
    addNote(onA, 0, 480);
    MEvent* picked = addNote(onB, 960, 480);
    open({contextOf(a, onA), contextOf(b, onB)});
    ScMask selection;
    ASSERT_TRUE(context->collectSelection(selection));
    EXPECT_EQ(selection.kind, ScMask::kNone);
    EXPECT_FALSE(selection.anyStaff());
    picked->setSelected(true);
    ASSERT_TRUE(context->collectSelection(selection));
    EXPECT_EQ(selection.kind, ScMask::kSelection);
    // Bit 1 alone, for track B. The note on A is not selected and must add neither its bit nor its
    // ticks.
    EXPECT_EQ(selection.staffMask[0], 2u);
    // Song ticks, not part ticks: the part starts at 7680, so the note at 960 with length 480
    // spans 8640 to 9120.
    EXPECT_EQ(selection.from, 4 * kBar + 960);
    EXPECT_EQ(selection.to, 4 * kBar + 1440);
    // A part that left its track holds no data for the score any more.
    b->getNode()->removeEvent(onB);
    EXPECT_FALSE(context->collectSelection(selection));
    // The part returns to its track, so teardown finds the project in the form in which the
    // contexts were made.
    b->getNode()->addEvent(onB);
}

// Both ends move outward to bar lines, and the length of the bar at each end comes from the
// signature in force there, not from the first one.
TEST_F(ScoreProject, TheRangeWidensToWholeBarsOfTheirSignature)
{
    // 4/4, then 3/4 from bar 5.
    ASSERT_TRUE(root->getSignatureTrack()->setSignature(4 * kBar, 3, 4));
    MMidiTrackEvent* track = addTrack("A");
    // An end on a bar line stays. One tick more, 7681, lies in the 3/4 bar that starts at 7680, so
    // the end becomes 7680 + 1440 = 9120. The third case, 9130 to 10559, lies in the next 3/4 bar
    // and widens to 9120 and 10560.
    struct Case {
        int32_t start, end;
        int32_t rangeStart, rangeEnd;
    } cases[] = {
        {100, 4 * kBar, 0, 4 * kBar},                                   // ends on a bar line
        {100, 4 * kBar + 1, 0, 4 * kBar + 1440},                        // just inside a 3/4 bar
        {4 * kBar + 1440 + 10, 4 * kBar + 1440 + 1439, 4 * kBar + 1440, 4 * kBar + 2880}, // inside one
        {kBar - 1, 4 * kBar - 1, 0, 4 * kBar},                          // one short of the line
    };
    for (const Case& c : cases) {
        // The parts pile up on one track, but the context is opened over the new one alone, so
        // earlier cases don't widen the range.
        MMidiPartEvent* part = addPart(track, c.start, c.end - c.start);
        open({contextOf(track, part)});
        // The score lives inside the loop body because the next open() deletes the context it was
        // built on.
        Score score(&frame, context);
        score.init(c.start);
        EXPECT_EQ(score.rangeStart, c.rangeStart) << c.start << ".." << c.end;
        EXPECT_EQ(score.rangeEnd, c.rangeEnd) << c.start << ".." << c.end;
        // The first and last cases end where the 3/4 bars begin, so their bar map isn't asked
        // about a bar outside the score.
        if (c.rangeEnd > 4 * kBar) {
            EXPECT_EQ(score.barMap.getBarLength(4 * kBar), 1440);
        }
    }
}

// Outside page mode the view opens at the bar that holds the position; in page mode it opens at
// the range's start whatever the position is.
TEST_F(ScoreProject, TheShownStartFollowsAPositionInsideTheRange)
{
    MMidiTrackEvent* track = addTrack("A");
    MMidiPartEvent* part = addPart(track, 0, 8 * kBar);
    open({contextOf(track, part)});
    // 3 * 1920 + 5 = 5765 goes down to its bar line at 5760. The position 8 * kBar is the range's
    // end, which no longer belongs to it, so the view falls back to the start at 0.
    struct Case {
        int32_t position;
        bool pageMode;
        int32_t shownStart;
    } cases[] = {{0, false, 0}, {3 * kBar + 5, false, 3 * kBar}, {8 * kBar, false, 0}, {3 * kBar + 5, true, 0}};
    for (const Case& c : cases) {
        frame.viewFlags = c.pageMode ? ScoreFrameState::kPageMode : 0u;
        // The frame is shared by the cases, so the recorded positions must be cleared before each
        // init.
        frame.positions.clear();
        Score score(&frame, context);
        score.init(c.position);
        EXPECT_EQ(score.shownStart, c.shownStart) << c.position;
        // Both position controls of the window show the start.
        EXPECT_EQ(frame.positions, (std::vector<std::pair<int16_t, int32_t>>{
                                       {ScoreFrameState::kRangePosition, c.shownStart},
                                       {ScoreFrameState::kScrollPosition, c.shownStart}}));
        EXPECT_EQ(score.zoomNum, 1);
        EXPECT_EQ(score.zoomDen, c.pageMode ? 16 : 4);
        // scoreUnit() takes no score: the unit is shared state that init sets along with the zoom.
        EXPECT_EQ(scoreUnit(), c.pageMode ? 16 : 4);
    }
    // Page mode takes the window's page zoom.
    frame.viewFlags = ScoreFrameState::kPageMode;
    frame.zoom[0] = 1;
    frame.zoom[1] = 8;
    Score zoomed(&frame, context);
    zoomed.init(0);
    EXPECT_EQ(zoomed.zoomDen, 8);
    frame.viewFlags = 0;
    // The unit outlives both scores, so it goes back to 4 here; otherwise a later test would start
    // with the 8 of the page zoom.
    setScoreUnit(4);
}

// Holds the state between construction and init. The zoom is 1/16 here, while init picks 1/4
// outside page mode, and a score can be made without a context.
TEST_F(ScoreProject, AFreshScoreHasItsDefaults)
{
    Score score(&frame, nullptr);
    EXPECT_EQ(score.getRetainCount(), 1);
    EXPECT_EQ(score.selectionTo, kScoreNoTime);
    EXPECT_EQ(score.zoomNum, 1);
    EXPECT_EQ(score.zoomDen, 16);
    EXPECT_EQ(score.unbroken, 1);
    EXPECT_EQ(score.currentPage, 0);
    EXPECT_EQ(score.inEdit, 0);
    EXPECT_EQ(score.layoutAbort, 0);
    EXPECT_STREQ(score.getClassName(), "Score");
}

// Follows a change from update() to the frame and the edit helper. Which object is reported as
// changed decides between a rebuild of everything and an update applied through a staff mask.
TEST_F(ScoreProject, TheScoreReachesItsBarGridAndTheWindowsHooks)
{
    MMidiTrackEvent* track = addTrack("A");
    open({contextOf(track, addPart(track, 0, 4 * kBar))});
    // Declared outside the inner block so that it outlives the score, whose end still calls it.
    CountingEditHelper helper;
    {
        Score score(&frame, context, &helper);
        score.init(0);
        EXPECT_GE(helper.cacheResets, 1);
        // The bar grid answers from the score's own bars (4/4 here).
        const ScMeasureGrid& grid = score.barGrid(1000);
        // Beats of 480: tick 1000 lies in the third one, which runs from 960 to 1440.
        EXPECT_EQ(grid.beatStart, 960);
        EXPECT_EQ(grid.beatLength, 480);
        // A change of the signatures rebuilds the bar map and drops the extra elements.
        const int32_t resets = helper.cacheResets;
        // Helper calls made by init are already in the count, so the comparison is with the value
        // taken just before, not with zero.
        score.update(root->getSignatureTrack(), 0);
        EXPECT_EQ(helper.extraDeletes, 1);
        EXPECT_GT(helper.cacheResets, resets);
        EXPECT_EQ(frame.rebuilt.size(), 1u);
        // A change of one of its tracks rebuilds every staff.
        score.update(track, 0);
        ASSERT_EQ(frame.applied.size(), 1u);
        // Staff 127 is the last bit of the mask. Finding it set for a project of one track shows
        // that the mask names every staff and not just the changed one.
        EXPECT_TRUE(frame.applied[0].hasStaff(127));
        EXPECT_TRUE(frame.appliedFull[0]);
    }
    EXPECT_EQ(helper.extraDeletes, 2); // and the score's end drops them too
}

// An edit makes the model report changes back to the score that caused them. The marker lives from
// the update-done message until the idle queue runs, and in that time update() must not react to
// the echo.
TEST_F(ScoreProject, OneUpdateDoneMarkerAtATime)
{
    MMidiTrackEvent* track = addTrack("A");
    MMidiPartEvent* part = addPart(track, 0, 4 * kBar);
    open({contextOf(track, part)});
    Score score(&frame, context);
    score.init(0);
    FMessage done(Score::kUpdateDone);
    // The first byte holds staves 0 to 7, so 0x05 names staves 0 and 2 and the first mask word
    // reads 5.
    uint8_t bytes[16] = {0x05};
    auto* mask = new CmBuffer(bytes, 16);
    done.setObject(Score::kMaskAttribute, mask, 1);
    EXPECT_TRUE(score.handleMessage(&done));
    ASSERT_EQ(frame.idle.size(), 1u);
    ASSERT_NE(score.updateDoneMarker, nullptr);
    EXPECT_EQ(score.updateDoneMarker->mask.staffMask[0], 5u);
    // The second message is still accepted, but with a marker alive it queues nothing, so the idle
    // list keeps its single entry.
    EXPECT_TRUE(score.handleMessage(&done));
    EXPECT_EQ(frame.idle.size(), 1u);
    FMessage other("somethingElse");
    // False tells the caller that the message was not for the score.
    EXPECT_FALSE(score.handleMessage(&other));
    // The echo of the edit is ignored while the marker lives: not even a vanished part
    // closes the window then.
    track->getNode()->removeEvent(part);
    score.update(root, 0);
    EXPECT_EQ(frame.closes, 0);
    // Running the idle queue ends the marker and clears the score's pointer to it. From here the
    // next update sees that the part is gone.
    frame.drainIdle();
    EXPECT_EQ(score.updateDoneMarker, nullptr);
    score.update(root, 0);
    EXPECT_EQ(frame.closes, 1);
    EXPECT_NE(frame.flags2 & ScoreFrameState::kClosing, 0u);
    score.update(root, 0);
    EXPECT_EQ(frame.closes, 1); // asked once
    track->getNode()->addEvent(part);
    // Without a window nothing is looked at.
    frame.window = false;
    // The closing flag is cleared first. If it stayed set, the count could remain at 1 because
    // closing was already asked for, and the test would say nothing about the missing window.
    frame.flags2 = 0;
    track->getNode()->removeEvent(part);
    score.update(root, 0);
    EXPECT_EQ(frame.closes, 1);
    track->getNode()->addEvent(part);
}

// A mask of another size doesn't make the message fail: the message is taken and a marker is made,
// but its mask stays empty. Nothing is cut off or filled up.
TEST_F(ScoreProject, OnlyASixteenByteMaskIsTaken)
{
    // The lowest byte comes first, so bytes 1, 2, 3, 4 read as 0x04030201. Sizes 15 and 17 are the
    // neighbours of the one valid size.
    struct Case {
        int32_t size;
        uint32_t word0;
    } cases[] = {{15, 0}, {16, 0x04030201}, {17, 0}, {0, 0}};
    for (const Case& c : cases) {
        Score score(&frame, nullptr);
        FMessage done(Score::kUpdateDone);
        uint8_t bytes[17] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};
        done.setObject(Score::kMaskAttribute, new CmBuffer(bytes, c.size), 1);
        EXPECT_TRUE(score.handleMessage(&done));
        ASSERT_NE(score.updateDoneMarker, nullptr);
        EXPECT_EQ(score.updateDoneMarker->mask.staffMask[0], c.word0) << c.size;
        // Ends this case's marker while its score still exists, so that the next case starts with
        // an empty idle queue.
        frame.drainIdle();
    }
    ScMask mask;
    mask.setStaff(0);
    // Staves 0, 33 and 127 fall into different words of 32 bits: word 0 bit 0, word 1 bit 1 and
    // word 3 bit 31. The way through bytes must keep the word order as well as the bit order.
    mask.setStaff(33);
    mask.setStaff(127);
    uint8_t out[16];
    mask.maskToBytes(out);
    ScMask back;
    ASSERT_TRUE(back.maskFromBytes(out, 16));
    EXPECT_TRUE(back.hasStaff(0) && back.hasStaff(33) && back.hasStaff(127));
    // 128 is past the last bit, and the query has to answer false for it instead of reading beyond
    // the four words.
    EXPECT_FALSE(back.hasStaff(1) || back.hasStaff(128));
}

// Checks the form of the title only: the prefix with its comma, some text before the dash and some
// text after it. The wording of those two texts is left open.
TEST_F(ScoreProject, TheTitleOfAnUnnamedTrackKeepsItsForm)
{
    MMidiTrackEvent* track = addTrack(nullptr);
    track->setName("");
    MMidiPartEvent* part = addPart(track, kBar, 2 * kBar);
    open({contextOf(track, part)});
    Score score(&frame, context);
    score.init(kBar);
    score.createStaves(kBar);
    // Making a staff current is what sends the title to the window and sets the context's current
    // part, so both are checked after it.
    score.setCurrentStaff(score.firstStaff);
    const std::string& title = score.title();
    ASSERT_EQ(title.rfind("Scores: , ", 0), 0u) << title;
    const size_t dash = title.find(" - ");
    ASSERT_NE(dash, std::string::npos) << title;
    EXPECT_GT(dash, std::string("Scores: , ").size()) << title;
    EXPECT_GT(title.size(), dash + 3) << title;
    ASSERT_FALSE(frame.titles.empty());
    EXPECT_EQ(frame.titles.back(), title);
    EXPECT_EQ(context->currentPart(), parts.back());
}

// Each deleted symbol is a command of its own, but the redraw and the undo history treat the whole
// call as one edit.
TEST_F(ScoreProject, DeletingTwoSelectedSymbolsIsTwoCommandsInOneStep)
{
    MMidiTrackEvent* a = addTrack("A");
    MMidiTrackEvent* b = addTrack("B");
    MMidiPartEvent* onA = addPart(a, 0, 4 * kBar);
    MMidiPartEvent* onB = addPart(b, 0, 4 * kBar);
    MEvent* note = addNote(onA, 0, 480);
    note->setSelected(true); // a note is no symbol
    auto* first = new MScoreEvent;
    first->setStart(480);
    first->setSelected(true);
    onA->getNode()->addEvent(first);
    auto* second = new MScoreEvent;
    second->setStart(960);
    second->setSelected(true);
    onB->getNode()->addEvent(second);
    // Not selected, so it has to survive, as the selected note on the other part does. That is why
    // each part still holds one event at the end.
    auto* kept = new MScoreEvent;
    onB->getNode()->addEvent(kept);
    open({contextOf(a, onA), contextOf(b, onB)});
    Score score(&frame, context);
    score.init(0);
    score.deleteSelectedEvents();
    EXPECT_EQ(frame.commandNames, (std::vector<std::string>{"Delete Event", "Delete Event"}));
    // One mask is posted for both commands. It joins the two tracks, 1 + 2 = 3, and starts at the
    // earlier symbol, 480 and not 960.
    ASSERT_EQ(frame.posted.size(), 1u);
    EXPECT_EQ(frame.posted[0].kind, ScMask::kEventsChanged);
    EXPECT_EQ(frame.posted[0].staffMask[0], 3u);
    EXPECT_EQ(frame.posted[0].from, 480);
    EXPECT_EQ(onA->getNode()->getEventCount(), 1);
    EXPECT_EQ(onB->getNode()->getEventCount(), 1);
    score.processUpdates();
    EXPECT_EQ(frame.finishedEdits, 1);
    // processUpdates ends the edit and closes the two commands into one step, so a single undo
    // would bring both symbols back.
    EXPECT_EQ(frame.steps, (std::vector<std::string>{"Delete Event"}));
    EXPECT_EQ(frame.idle.size(), 1u); // the edit's update-done marker
}

// The iterator crosses from one part to the next by itself. A range that falls into the gap must
// end at once and not run on to the next part's first event.
TEST_F(ScoreProject, BarsBetweenTwoPartsYieldNoEvent)
{
    MMidiTrackEvent* track = addTrack("A");
    MMidiPartEvent* early = addPart(track, 0, 4 * kBar);
    MMidiPartEvent* late = addPart(track, 8 * kBar, 4 * kBar);
    for (int32_t at : {0, kBar, 4 * kBar - 480})
        addNote(early, at, 240);
    for (int32_t at : {0, 2 * kBar})
        addNote(late, at, 240);
    open({contextOf(track, early), contextOf(track, late)});
    // The start belongs to the range and the end does not: an end of 8 * kBar leaves out the event
    // at that tick and 8 * kBar + 1 takes it in. The pair -1, -1 sets no limits.
    struct Case {
        int32_t from, to;
        std::vector<int32_t> ticks;
    } cases[] = {
        {4 * kBar, 8 * kBar, {}},
        {-1, -1, {0, kBar, 4 * kBar - 480, 8 * kBar, 10 * kBar}},
        {kBar, 8 * kBar + 1, {kBar, 4 * kBar - 480, 8 * kBar}}, // a part entered from its middle
        {kBar + 1, 8 * kBar, {4 * kBar - 480}},
    };
    for (const Case& c : cases) {
        std::vector<int32_t> ticks;
        for (ScoreEventIterator it(context, 0, c.from, c.to); it.isValid(); it.next())
            ticks.push_back(it.eventTick());
        EXPECT_EQ(ticks, c.ticks) << c.from << ".." << c.to;
    }
    // This local hides the fixture's list of the same name. Its second nextPart() is null because
    // the track has two parts.
    ScoreEventIterator parts(context, 0);
    EXPECT_NE(parts.firstPart(), nullptr);
    EXPECT_NE(parts.nextPart(), nullptr);
    EXPECT_EQ(parts.nextPart(), nullptr);
}

// Guards the jump into the middle of a long event list. With several events at one start, landing
// on any but the first of them would lose the ones before it.
TEST_F(ScoreProject, ALongPartIsReadFromItsRangesStartToItsEnd)
{
    // More events than the list's position index starts at, in a part that does not start at
    // the song's start, three of them at each bar line.
    MMidiTrackEvent* track = addTrack("A");
    MMidiPartEvent* part = addPart(track, 2 * kBar, 40 * kBar);
    std::vector<int32_t> all;
    for (int32_t at = 0; at < 40 * kBar; at += 120)
        for (int32_t n = 0; n < (at % kBar == 0 ? 3 : 1); ++n) {
            // The pitch differs for events at the same start, while the part-relative start is
            // equal. The expected list below holds song ticks, hence the 2 * kBar added there.
            addNote(part, at, 60, 60 + n);
            all.push_back(2 * kBar + at);
        }
    // 40 bars of 16 steps make 640 events, and two extra at each bar line make 720. With a shorter
    // list the index would not come into play and the cases would prove nothing about it.
    ASSERT_GT(int32_t(all.size()), MListNode::kIndexStep);
    open({contextOf(track, part)});
    // A full bar holds 16 + 2 = 18 events. The first case yields those 18, the second adds the
    // three at the end line for 21, and the third loses the three at its start and yields 15.
    struct Case {
        int32_t from, to;
    } cases[] = {
        {20 * kBar, 21 * kBar},           // starts on three equal starts, ends before three
        {20 * kBar - 1, 21 * kBar + 1},   // one tick either side takes them in
        {20 * kBar + 1, 21 * kBar - 1},   // and one tick inside leaves them out
        {2 * kBar + 60, 2 * kBar + 181},  // between two events near the part's start
        {0, 2 * kBar + 1},                // the part's first bar line only
        {41 * kBar, 50 * kBar},           // the part's last bar and beyond
        {42 * kBar, 50 * kBar},           // past the part
    };
    for (const Case& c : cases) {
        // The expected ticks come from a plain scan over the full list, which uses neither the
        // index nor the parts.
        std::vector<int32_t> expected, ticks;
        for (int32_t tick : all)
            if (tick >= c.from && tick < c.to)
                expected.push_back(tick);
        for (ScoreEventIterator it(context, 0, c.from, c.to); it.isValid(); it.next())
            ticks.push_back(it.eventTick());
        EXPECT_EQ(ticks, expected) << c.from << ".." << c.to;
    }
}

// The staves of a track take numbers from twice its index: track 1, split in two, has 2 and 3, and
// tracks 0 and 2 have 0 and 4. The numbers 1 and 5 stay free, so they are gaps and not errors.
TEST_F(ScoreProject, StavesOfSplitTracksCountTwiceAndTheirSlotsFollow)
{
    MMidiTrackEvent* tracks[3] = {addTrack("1"), addTrack("2"), addTrack("3")};
    std::vector<MContext*> contexts;
    for (MMidiTrackEvent* track : tracks)
        contexts.push_back(contextOf(track, addPart(track, 0, 4 * kBar)));
    open(contexts);
    Score score(&frame, context);
    // Set before init and createStaves, since the second staff of track 1 has to be known when the
    // headers are made.
    score.setStavesOfTrack(1, 2);
    score.init(0);
    StaffIterator staves(&score);
    std::vector<int16_t> numbers;
    // The loop stores the -1 before it stops, so the expected list also proves that the iterator
    // ends right after staff 4.
    for (int16_t n = staves.nextStaff();; n = staves.nextStaff()) {
        numbers.push_back(n);
        if (n < 0)
            break;
    }
    EXPECT_EQ(numbers, (std::vector<int16_t>{0, 2, 3, 4, -1}));
    struct Select {
        int16_t number;
        // The invalid numbers are of three sorts: 1 and 5 belong to the missing second staves of
        // unsplit tracks, 6 would be a fourth track, and -1 is the iterator's own end value.
        bool valid;
    } selects[] = {{0, true}, {1, false}, {2, true}, {3, true}, {5, false}, {6, false}, {-1, false}};
    for (const Select& s : selects)
        EXPECT_EQ(StaffIterator(&score).selectStaff(s.number), s.valid) << s.number;
    // The track indexes of the score's context, -1 past the end.
    TrackIndexIterator indexes;
    indexes.init(&score);
    EXPECT_EQ(indexes.next(), 0);
    // A successful select(2) makes the following next() return 2. The failed select(3) in between
    // must leave that position alone.
    EXPECT_TRUE(indexes.select(2));
    EXPECT_FALSE(indexes.select(3));
    EXPECT_EQ(indexes.next(), 2);
    EXPECT_EQ(indexes.next(), -1);
    EXPECT_EQ(indexes.next(), -1);

    Voice* first = score.createStaves(0);
    ASSERT_EQ(score.staffRowsPerSystem, 4);
    std::vector<int16_t> trackIndexes, slots;
    std::vector<bool> main;
    // Walks the headers of the system. Each starts its own element list, so the checks on next,
    // prev and lastElement describe one staff and not the chain of staves.
    for (Voice* s = first; s; s = s->nextStaff) {
        trackIndexes.push_back(s->trackIndex);
        slots.push_back(s->verticalSlot);
        main.push_back((s->flags & Voice::kMainHeader) != 0);
        // The list: the placeholder chord, then its end, both at the open end.
        ASSERT_NE(s->next, nullptr);
        EXPECT_TRUE(s->next->isKind(kElChord));
        EXPECT_TRUE(static_cast<Chord*>(s->next)->isPlaceholder());
        EXPECT_EQ(s->next->time, kScoreNoTime);
        ASSERT_NE(s->next->next, nullptr);
        EXPECT_EQ(s->next->next->getKind(), kElVoiceEnd);
        EXPECT_EQ(s->next->next->time, kScoreNoTime);
        EXPECT_EQ(s->prev, nullptr);
        EXPECT_EQ(s->systemFirst, first);
        EXPECT_EQ(s->lastElement(), s->next->next);
        // The dimensions of 100 %, with the step of a line space of 3 units.
        ASSERT_NE(s->dims, nullptr);
        EXPECT_EQ(s->dims->percent, 100);
        EXPECT_EQ(s->stepHeight, 12);
        EXPECT_EQ(s->dims->stepHeight, 12);
    }
    EXPECT_EQ(trackIndexes, (std::vector<int16_t>{0, 1, 1, 2}));
    EXPECT_EQ(slots, (std::vector<int16_t>{0, 2, 3, 4}));
    // The second half of the split track is the one header without the main flag. Code that looks
    // for one header per track relies on this.
    EXPECT_EQ(main, (std::vector<bool>{true, true, false, true}));
    EXPECT_EQ(score.currentStaff, first);
    // A second system repeats the tracks and is marked as later.
    Voice* last = first;
    while (last->nextStaff)
        last = last->nextStaff;
    // Takes the last header of the first system and appends after it. The position counts from 1
    // again, so staves at the same place in two systems can be matched.
    Voice* second = score.buildStaves(last);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second->flags & Voice::kLaterSystem, 0u);
    EXPECT_EQ(second->trackIndex, 0);
    EXPECT_EQ(second->positionInSystem, 1);
    EXPECT_EQ(first->flags & Voice::kLaterSystem, 0u);
    // A header built for a further system starts with an empty list.
    EXPECT_EQ(second->next, second);
    EXPECT_EQ(second->lastElement(), nullptr);
}

// Pages of a fixed number of bars.
class BarsPerPage : public ScorePageBreaker {
public:
    explicit BarsPerPage(int32_t bars) : bars(bars) {}
    // Ends each page a fixed number of bars after its start, but never past the range. It also
    // notes the score's current page at each call, the one way for the test to see which number
    // the count had set.
    int16_t systemEnd(Score& score, int32_t from, int32_t& to) override
    {
        seenPages.push_back(score.currentPage);
        to = std::min(from + bars * kBar, score.rangeEnd);
        return 2;
    }
    // Answers the same as the exact method, so the result doesn't depend on which of the two the
    // count asks.
    int16_t estimatePageEnd(Score& score, int32_t from, int32_t& to) override { return systemEnd(score, from, to); }
    int32_t bars;
    std::vector<int16_t> seenPages;
};

// The limit is the number of pages after the first, so 0 still counts one page. The range of the
// last counted page comes back in from and to.
TEST_F(ScoreProject, CountingPagesStopsAtTheEndOrAfterMaxMorePages)
{
    MMidiTrackEvent* track = addTrack("A");
    open({contextOf(track, addPart(track, 0, 8 * kBar))});
    // Eight bars at two per page make four pages. A limit of 2 stops after the third, bars 4 to 6;
    // limits of 3 and 4 both end with the fourth, since the range is used up there.
    struct Case {
        int16_t max;
        int16_t pages;
        int32_t lastFrom, lastTo;
    } cases[] = {{0, 1, 0, 2 * kBar}, {2, 3, 4 * kBar, 6 * kBar}, {3, 4, 6 * kBar, 8 * kBar}, {4, 4, 6 * kBar, 8 * kBar}};
    for (const Case& c : cases) {
        Score score(&frame, context);
        score.init(0);
        BarsPerPage breaker(2);
        score.pageBreaker = &breaker;
        // A value that counting would not reach by itself. It must be back afterwards, although
        // the breaker sees the current page run from 0 to the last one counted.
        score.currentPage = 7;
        int32_t from = -1, to = -1;
        EXPECT_EQ(score.countPages(c.max, from, to), c.pages) << c.max;
        EXPECT_EQ(from, c.lastFrom) << c.max;
        EXPECT_EQ(to, c.lastTo) << c.max;
        EXPECT_EQ(score.currentPage, 7);
        ASSERT_FALSE(breaker.seenPages.empty());
        EXPECT_EQ(breaker.seenPages.front(), 0);
        EXPECT_EQ(breaker.seenPages.back(), c.pages - 1);
    }
}

// The kind of the finished edit picks the work: applying a mask, rebuilding everything, rebuilding
// a range, or just invalidating. Every kind, even 0, must finish the edit once.
TEST_F(ScoreProject, ProcessUpdatesDispatchesOnTheEditsKind)
{
    MMidiTrackEvent* track = addTrack("A");
    open({contextOf(track, addPart(track, 0, 4 * kBar))});
    // The columns after the kind are counts of frame calls. Kind 5 applies a mask and invalidates
    // once, kind 7 rebuilds a range and invalidates twice, and kinds 2, 4, 8 and 9 invalidate
    // twice without a rebuild.
    struct Case {
        int16_t kind;
        size_t applied, rebuilt, ranges, invalidated;
    } cases[] = {
        {0, 0, 0, 0, 0}, {1, 0, 1, 0, 1}, {3, 0, 1, 0, 1}, {4, 0, 0, 0, 2}, {5, 1, 0, 0, 1},
        {6, 0, 1, 0, 1}, {7, 0, 0, 1, 2}, {8, 0, 0, 0, 2}, {2, 0, 0, 0, 2}, {9, 0, 0, 0, 2},
    };
    for (const Case& c : cases) {
        // A frame for each case, so the counts start at zero and need no clearing.
        RecordingFrame local;
        Score score(&local, context);
        score.init(0);
        score.visibleRect = {0, 0, 50, 50};
        score.editState->updateKind = c.kind;
        // In score units. At a quarter this is 10 to 100 pixels, and the visible area ends at 50,
        // which leaves the 10 to 50 checked below.
        score.editState->rect = {40, 40, 400, 400};
        local.viewFlags |= ScoreFrameState::kSuspended | ScoreFrameState::kSuspendedFull;
        score.processUpdates();
        EXPECT_EQ(local.applied.size(), c.applied) << c.kind;
        // A suspended full rebuild is made once whatever the kind.
        EXPECT_EQ(local.rebuilt.size(), c.rebuilt + 1) << c.kind;
        EXPECT_EQ(local.rebuiltRanges.size(), c.ranges) << c.kind;
        EXPECT_EQ(local.invalidated.size(), c.invalidated) << c.kind;
        EXPECT_EQ(local.viewFlags & (ScoreFrameState::kSuspended | ScoreFrameState::kSuspendedFull), 0u);
        EXPECT_EQ(local.finishedEdits, 1);
        if (c.kind == 2 || c.kind == 9) {
            // Converted to device pixels (a quarter at this zoom) and clipped to what is seen.
            EXPECT_EQ(local.invalidated.back(), (ScRect{10, 10, 50, 50})) << c.kind;
        }
        if (c.kind == 7) {
            EXPECT_EQ(local.rebuiltRanges[0].staffMask[3], ~0u);
        }
        // Removes the marker left by processUpdates before the score and its frame go out of
        // scope.
        local.drainIdle();
    }
    // An invalid rectangle invalidates nothing.
    RecordingFrame local;
    Score score(&local, context);
    score.init(0);
    // The kind asks for a rectangle to be redrawn, but the rectangle keeps its initial state, and
    // the frame must not be called with it.
    score.editState->updateKind = 9;
    score.processUpdates();
    EXPECT_TRUE(local.invalidated.empty());
    local.drainIdle();
}

// The kind already present wins, so 1 merged with 5 stays 1, and 5 is taken only over 0. Range and
// staves don't depend on that choice: they always become the union.
TEST(ScoreUpdates, MergingTakesTheOthersKindOnlyWhenItHasNone)
{
    struct Case {
        int16_t into, other, result;
    } cases[] = {{0, 5, 5}, {1, 5, 1}, {5, 0, 5}, {0, 0, 0}};
    for (const Case& c : cases) {
        ScMask into, other;
        into.kind = c.into;
        // 100 to 200 joined with 50 to 150 gives 50 to 200. Staves 1 and 40 lie in different mask
        // words, so a merge of the first word alone would fail.
        into.from = 100;
        into.to = 200;
        into.setStaff(1);
        other.kind = c.other;
        other.from = 50;
        other.to = 150;
        other.setStaff(40);
        mergeUpdate(into, other);
        EXPECT_EQ(into.kind, c.result);
        EXPECT_EQ(into.from, 50);
        EXPECT_EQ(into.to, 200);
        EXPECT_TRUE(into.hasStaff(1) && into.hasStaff(40));
    }
    // An empty record merged into an empty one stays empty.
    ScMask empty, other;
    mergeUpdate(empty, other);
    EXPECT_FALSE(empty.hasRange());
}

// Staves of fewer lines share the middle line of the five-line staff, at 48 for this step. The
// padded variant makes narrow staves higher, which the plain one doesn't.
TEST(ScoreStaffGeometry, StaffTopsCentreFewerLinesOnTheMiddleLine)
{
    // Three lines lie one distance of 24 either side of 48, so 24 to 72. Four can't be centred and
    // take 24 to 96. Padding adds 24 on each side for three lines or one, 72 for none, and nothing
    // for four or five.
    struct Case {
        int16_t lines;
        int32_t top, bottom, paddedTop, paddedBottom;
    } cases[] = {
        // step 12: line distance 24; scaled unit 4.
        {5, 0, 96, 0, 96},
        {4, 24, 96, 24, 96},
        {3, 24, 72, 0, 96},
        {1, 48, 48, 24, 72},
        {0, 48, 48, -24, 120},   // no lines: on the middle line
    };
    for (const Case& c : cases) {
        Voice staff;
        staff.stepHeight = 12;
        staff.numLines = c.lines;
        int32_t bottom = 0;
        // The return value is the top; the bottom comes back through the argument, which the next
        // call overwrites.
        EXPECT_EQ(staff.staffTop(bottom), c.top) << c.lines;
        EXPECT_EQ(bottom, c.bottom) << c.lines;
        EXPECT_EQ(staff.paddedStaffTop(bottom), c.paddedTop) << c.lines;
        EXPECT_EQ(bottom, c.paddedBottom) << c.lines;
    }
}

// Device values are staff values plus the staff's offset, times the zoom. Neither frame nor
// context takes part, so both are null.
TEST(ScoreStaffGeometry, ConversionsRoundWithTheScoresConstant)
{
    Score score(nullptr, nullptr);
    Voice staff(&score);
    staff.x = 100;
    staff.y = 10;
    score.zoomNum = 1;
    score.zoomDen = 1;
    EXPECT_EQ(staff.deviceToStaffX(150), 50);
    EXPECT_EQ(staff.staffToDeviceX(50), 150);
    score.zoomNum = 1;
    score.zoomDen = 4;
    // A half goes down at each step and not just at the first: -94 gives 6/4 = 1.5 and becomes 1,
    // while -93 gives 7/4 = 1.75 and becomes 2.
    struct Case {
        int32_t staffValue, device;
    } cases[] = {{-98, 0}, {-97, 1}, {-96, 1}, {-95, 1}, {-94, 1}, {-93, 2}, {-92, 2}};
    // (v + 100) / 4 with 0.4999999: 2/4 = 0.5 rounds down, 3/4 up.
    for (const Case& c : cases)
        EXPECT_EQ(staff.staffToDeviceX(c.staffValue), c.device) << c.staffValue;
    // The way back multiplies first and then takes off the offset: 3 * 4 - 10 = 2. The rectangle
    // below does the same at each edge, so its right edge is 4 * 4 - 100 = -84.
    EXPECT_EQ(staff.deviceToStaffY(3), 2);
    const ScRect r = staff.rectToStaff({0, 0, 4, 4});
    EXPECT_EQ(r, (ScRect{-100, -10, -84, 6}));
}

// The space between two staves goes to the current staff, so a drag a little above or below it
// doesn't jump to the neighbour.
TEST(ScoreStaffGeometry, StaffAtYKeepsTheCurrentStaffBetweenItsNeighbours)
{
    Score score(nullptr, nullptr);
    score.zoomNum = 1;
    score.zoomDen = 1;
    Voice* staves[3];
    for (int32_t i = 0; i < 3; ++i) {
        staves[i] = appendStaff(score, int16_t(i), 0, 1920);
        staves[i]->y = float(200 * i);
        staves[i]->stepHeight = 12; // 96 units high
    }
    score.currentStaff = staves[1];
    // The staves cover 0 to 96, 200 to 296 and 400 to 496. The middle one is current and holds
    // everything from 96, the bottom of the one above, to 400, the top of the one below, both ends
    // included. Above the first staff the first still answers.
    struct Case {
        int32_t y;
        int32_t staff;
    } cases[] = {{95, 0}, {96, 1}, {97, 1}, {399, 1}, {400, 1}, {401, 2}, {5, 0}, {-20, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(score.staffAtY(c.y), staves[c.staff]) << c.y;
    // The pixel is converted before the comparison: 48 * 2 = 96 is the edge that belongs to the
    // current staff, and 47 * 2 = 94 is still in the first.
    score.zoomDen = 2; // device pixels are two units
    EXPECT_EQ(score.staffAtY(48), staves[1]);
    EXPECT_EQ(score.staffAtY(47), staves[0]);
}

} // namespace
} // namespace lumetra::test

namespace lumetra::test {
namespace {

// The event leaves the part at once, but the element stays in its staff until processUpdates,
// because the posted record still points to it.
TEST_F(ScoreProject, DeletingAnElementsEventPurgesTheElementAtTheEditsEnd)
{
    MMidiTrackEvent* track = addTrack("A");
    MMidiPartEvent* part = addPart(track, 0, 4 * kBar);
    MEvent* note = addNote(part, 480, 240);
    MEvent* other = addNote(part, 960, 240);
    open({contextOf(track, part)});
    Score score(&frame, context);
    score.init(0);
    // A staff made by hand holds just the elements inserted below, so their places in the list can
    // be checked exactly.
    Voice* staff = appendStaff(score, 0, 0, 4 * kBar);
    const ScEventRef ref(note, partContext(part));
    const ScEventRef otherRef(other, partContext(part));
    auto* doomed = new Probe(kElNote, 480, true, &ref);
    doomed->insertInStaff(staff, 480);
    auto* kept = new Probe(kElNote, 960, true, &otherRef);
    kept->insertInStaff(staff, 960);
    ASSERT_TRUE(doomed->deleteEvent(score));
    EXPECT_EQ(frame.commandNames, (std::vector<std::string>{"Delete Event"}));
    EXPECT_EQ(part->getNode()->getEventCount(), 1);
    ASSERT_EQ(frame.posted.size(), 1u);
    EXPECT_EQ(frame.posted[0].kind, ScMask::kDeleted);
    EXPECT_EQ(frame.posted[0].element.get(), doomed);
    EXPECT_TRUE(frame.posted[0].hasStaff(0));
    // Tells processUpdates that marked elements are waiting. Without it the list would not be
    // swept at the edit's end.
    EXPECT_EQ(score.cleanupPending, 1);
    // Until the edit ends the element stays, marked.
    EXPECT_NE(doomed->flags & El::kDeleted, 0u);
    EXPECT_TRUE(doomed->isMoving());
    EventSearchVisitor search(&score, otherRef);
    // False means that the walk was stopped before its end, which is how the search reports a hit.
    // The result itself is in found.
    EXPECT_FALSE(traverse(score, search));
    EXPECT_EQ(search.found, kept);
    score.processUpdates();
    EXPECT_EQ(score.cleanupPending, 0);
    // The element is gone from the list now, so the pointer to it must not be used below this
    // point.
    ASSERT_EQ(staff->next, kept);
    EXPECT_FALSE(kept->isMoving());
    EXPECT_EQ(frame.finishedEdits, 1);
    // An element without an event has nothing to delete.
    Probe bare(kElNote);
    EXPECT_FALSE(bare.deleteEvent(score));
    EXPECT_EQ(frame.commandNames.size(), 1u);
}

// Moving the view goes to a bar line and stays inside the range of bars 2 to 8. If the start
// doesn't change, nothing is rebuilt or invalidated.
TEST_F(ScoreProject, TheShownStartMovesByWholeBarsWithinTheRange)
{
    MMidiTrackEvent* track = addTrack("A");
    open({contextOf(track, addPart(track, 2 * kBar, 6 * kBar))});
    // The bar is the one that holds the tick after t. For 7679 that is 7680, so the view starts
    // there; for 7678 it is 7679, still in the bar that starts at 5760. Far beyond the end the
    // result is the last bar, 7, and not the end line, 8.
    struct Case {
        int32_t t;
        int32_t shownStart;
        size_t rebuilds;
    } cases[] = {
        {2 * kBar + 100, 2 * kBar, 0},      // inside the bar that starts the score
        {kBar, 2 * kBar, 0},                // before the range: nothing
        {4 * kBar + 5, 4 * kBar, 1},
        {4 * kBar - 1, 4 * kBar, 1},        // the tick after it lies in the next bar
        {4 * kBar - 2, 3 * kBar, 1},
        {20 * kBar, 7 * kBar, 1},           // limited to the range's last bar
    };
    for (const Case& c : cases) {
        RecordingFrame local;
        Score score(&local, context);
        score.init(2 * kBar);
        ScMask update;
        score.setShownStart(update, c.t, true);
        EXPECT_EQ(score.shownStart, c.shownStart) << c.t;
        EXPECT_EQ(local.rebuilt.size(), c.rebuilds) << c.t;
        EXPECT_EQ(local.invalidated.size(), c.rebuilds) << c.t;
    }
}

// A beam group can only be laid out as a whole, so the start goes back to a group's head and the
// end goes on to the head of a later group.
TEST(ScoreUpdates, WideningTakesInTheWholeBeamGroups)
{
    Score score(nullptr, nullptr);
    score.shownStart = 0;
    score.shownEnd = 4 * kBar;
    Voice* staff = appendStaff(score, 0, 0, 4 * kBar);
    // Chords every eighth; groups start at 0, 480 (a placeholder there does not count) and 960.
    for (int32_t at = 0; at <= 1200; at += 240) {
        auto* chord = new Chord;
        chord->time = at;
        chord->staff = staff;
        if (at == 0 || at == 960)
            chord->chordFlags |= Chord::kBeamGroupHead;
        chord->insertInStaff(staff, at);
        if (at == 480) {
            auto* placeholder = new Chord;
            placeholder->time = at;
            // It carries the head flag too, so the placeholder flag is the one thing that keeps
            // the group search from stopping here.
            placeholder->flags |= Chord::kPlaceholder;
            placeholder->chordFlags |= Chord::kBeamGroupHead;
            placeholder->insertInStaff(staff, at);
        }
    }
    // The heads that count are at 0 and 960. From 500 the start goes back to 0, past the
    // placeholder at 480, and an end of 1000 finds no later head and takes the shown end, 7680. A
    // range already on a head stays.
    struct Case {
        int32_t from, to;
        int32_t widenedFrom, widenedTo;
    } cases[] = {
        {240, 700, 0, 960},
        {960, 960, 960, 960},
        {500, 1000, 0, 4 * kBar}, // no group starts at or after the end: to the shown end
    };
    for (const Case& c : cases) {
        ScMask update;
        update.from = c.from;
        update.to = c.to;
        // The search starts at the second chord, at 240, so it has to look backward to find the
        // head at 0 and forward to find the one at 960.
        score.widenToChordGroups(update, staff->next->next);
        EXPECT_EQ(update.from, c.widenedFrom) << c.from << ".." << c.to;
        EXPECT_EQ(update.to, c.widenedTo) << c.from << ".." << c.to;
    }
}

} // namespace
} // namespace lumetra::test

namespace lumetra::test {
namespace {

// Bars of 1920 ticks come first and bars of 1440 from tick 7680 on, so a result computed from one
// fixed bar length would fail past the change.
TEST_F(ScoreProject, BarArithmeticFollowsTheSignatures)
{
    ASSERT_TRUE(root->getSignatureTrack()->setSignature(4 * kBar, 3, 4));
    MMidiTrackEvent* track = addTrack("A");
    open({contextOf(track, addPart(track, 0, 8 * kBar))});
    Score score(&frame, context);
    score.init(0);
    // The exact middle goes to the earlier line: 960 of 1920 gives 0 and 961 gives 1920. In the
    // 3/4 bar the middle is 720.
    struct Near {
        int32_t t, line;
    } nears[] = {{960, 0}, {961, 1920}, {4 * kBar + 720, 4 * kBar}, {4 * kBar + 721, 4 * kBar + 1440}};
    for (const Near& c : nears)
        EXPECT_EQ(score.nearestBarLine(c.t), c.line) << c.t;
    EXPECT_EQ(score.advanceBars(0, 4), 4 * kBar);
    EXPECT_EQ(score.advanceBars(0, 6), 4 * kBar + 2 * 1440);
    EXPECT_EQ(score.advanceBars(0, 0), 0);
    // A bar counts as soon as the range reaches one tick into it, so 0 to 1 is one bar and 0 to
    // 7681 is five. A range that ends on a bar line doesn't count the bar after it.
    struct Count {
        int32_t from, to;
        int16_t bars;
    } counts[] = {{0, 0, 0}, {0, 1, 1}, {0, 4 * kBar, 4}, {0, 4 * kBar + 1, 5}, {0, 4 * kBar + 1440, 5}};
    for (const Count& c : counts)
        EXPECT_EQ(score.countBars(c.from, c.to), c.bars) << c.to;
    // One of the two arguments is both input and result; the other is written only. The end is the
    // bar's last tick, 7680 + 1439, and not the next bar line.
    int32_t from = 4 * kBar + 100, to = 0;
    score.barRange(from, to);
    EXPECT_EQ(from, 4 * kBar);
    EXPECT_EQ(to, 4 * kBar + 1439);
}

// The same question has two rules. Unbroken, the shown range decides and both its ends count;
// broken into systems, each staff answers for its own span, whose end belongs to the next one.
TEST(ScoreStaffGeometry, AnUnbrokenScoreAnswersItsFirstStaffOverTheShownRange)
{
    Score score(nullptr, nullptr);
    score.shownStart = 1920;
    score.shownEnd = 3840;
    Voice* first = appendStaff(score, 0, 0, 7680);
    Voice* second = appendStaff(score, 1, 0, 7680);
    first->positionInSystem = 1;
    second->positionInSystem = 2;
    struct Case {
        int32_t t;
        Voice* staff;
    } cases[] = {{1919, nullptr}, {1920, first}, {1921, first}, {3839, first}, {3840, first}, {3841, nullptr}};
    for (const Case& c : cases)
        EXPECT_EQ(score.staffAt(c.t), c.staff) << c.t;
    // The position in the system picks among staves that cover the same ticks; a position that no
    // staff has gives null.
    EXPECT_EQ(score.findStaffAt(2000, 2), second);
    EXPECT_EQ(score.findStaffAt(2000, 3), nullptr);
    // Broken into systems, each staff holds its own span.
    score.unbroken = 0;
    // The two spans now meet at 3840 instead of overlapping, so that tick belongs to the second
    // staff alone.
    first->end = 3840;
    second->time = 3840;
    struct Broken {
        int32_t t;
        Voice* staff;
    } broken[] = {{-1, nullptr}, {0, first}, {3839, first}, {3840, second}, {7679, second}, {7680, nullptr}};
    for (const Broken& c : broken)
        EXPECT_EQ(score.staffAt(c.t), c.staff) << c.t;
}

// Writing the time doesn't move an element; reposition() must follow, or the list is no longer in
// order of time.
TEST(ScoreElement, ARepositionedElementFindsItsPlaceAgain)
{
    Score score(nullptr, nullptr);
    Voice* staff = appendStaff(score, 0, 0, 7680);
    Probe* elements[4];
    for (int32_t i = 0; i < 4; ++i) {
        elements[i] = new Probe(kElScTextEl, i * 480);
        // Tags name the elements by their first order, 1 to 4, so the lists below show who moved.
        // With the times 1000, 480, 960 and 1440 the order becomes 2, 3, 1, 4.
        elements[i]->tag = i + 1;
        elements[i]->insertInStaff(staff, i * 480);
    }
    elements[0]->time = 1000; // now between the third and the fourth
    elements[0]->reposition();
    EXPECT_EQ(tagsOf(staff), (std::vector<int32_t>{2, 3, 1, 4}));
    elements[3]->time = 1400; // still after its neighbour: it stays
    elements[3]->reposition();
    EXPECT_EQ(tagsOf(staff), (std::vector<int32_t>{2, 3, 1, 4}));
    // The longest way, from the end of the list to its front, where the element gets the header as
    // its neighbour.
    elements[3]->time = 0;
    elements[3]->reposition();
    EXPECT_EQ(tagsOf(staff), (std::vector<int32_t>{4, 2, 3, 1}));
    EXPECT_EQ(elements[2]->getStaff(), staff);
    EXPECT_EQ(elements[2]->getScore(), &score);
}

} // namespace
} // namespace lumetra::test

namespace lumetra::test {
namespace {

// Counts the events it meets and stops after `limit`.
class CountingFunctor : public EventFunctor {
public:
    // Returning false ends the walk. The event that reaches the limit is counted first, so a limit
    // of 2 stops with a count of 2. A null part shows that the event came from an extra node and
    // not from a part.
    bool apply(MEvent*, const MContext* part) override
    {
        ++count;
        withoutPart += part ? 0 : 1;
        return count < limit;
    }
    int32_t count = 0;
    int32_t withoutPart = 0;
    int32_t limit = 1000;
};

// The event takes the exact tick it is given, while the element is placed by the display's rules,
// so their times may differ after a move.
TEST_F(ScoreProject, MovingAnElementsEventIsOneCommandAndTheElementFollows)
{
    MMidiTrackEvent* track = addTrack("A");
    MMidiPartEvent* part = addPart(track, kBar, 4 * kBar);
    MEvent* note = addNote(part, 480, 240);
    MContext* partContext = contextOf(track, part);
    open({partContext});
    Score score(&frame, context);
    score.init(0);
    score.shownStart = kBar;
    Voice* staff = appendStaff(score, 0, kBar, 5 * kBar);
    // Gives the staff a quantum of 120 from its first bar on. Offset 1700 is 14 quanta and a rest
    // of 20, so the element goes to 14 * 120 = 1680.
    auto* quantize = new Probe(kElQuantize, kBar);
    quantize->quantum = 120;
    quantize->insertInStaff(staff, kBar);
    const ScEventRef ref(note, partContext);
    auto* shown = new Probe(kElNote, kBar + 480, true, &ref);
    shown->insertInStaff(staff, kBar + 480);
    auto* later = new Probe(kElScTextEl, kBar + 1500);
    later->insertInStaff(staff, kBar + 1500);
    ASSERT_TRUE(shown->moveEvent(staff, kBar + 1700));
    EXPECT_EQ(frame.commandNames, (std::vector<std::string>{"Move Event"}));
    EXPECT_EQ(ScoreContext::eventStart(*partContext, note), kBar + 1700);
    // The element snaps to its quantum and takes its place in the list.
    EXPECT_EQ(shown->time, kBar + 1680);
    // The text at offset 1500 was behind the note at 480 and is now before it, so the move also
    // changed the list and not just the time.
    EXPECT_EQ(later->next, shown);
    ASSERT_EQ(frame.posted.size(), 1u);
    EXPECT_EQ(frame.posted[0].kind, ScMask::kMoved);
    EXPECT_EQ(frame.posted[0].element.get(), shown);
    // Before the shown start the element stays at it; the event goes where it was asked.
    ASSERT_TRUE(shown->moveEvent(staff, 100));
    EXPECT_EQ(shown->time, kBar);
    EXPECT_EQ(ScoreContext::eventStart(*partContext, note), 100);
    // Takes back both moves, so the event returns to its first place and not to the one from the
    // first move.
    frame.undoAll();
    EXPECT_EQ(ScoreContext::eventStart(*partContext, note), kBar + 480);
    // Nothing to move: an element without an event, or one of a part the score does not show.
    Probe bare(kElNote);
    EXPECT_FALSE(bare.moveEvent(staff, 0));
    // Added after open(), so the context doesn't know this part although it lies on a track that
    // the score shows.
    MMidiPartEvent* elsewhere = addPart(track, 8 * kBar, kBar);
    // The qualified call is needed because the local variable partContext hides the fixture's
    // method.
    const ScEventRef foreign(addNote(elsewhere, 0, 240), this->partContext(elsewhere));
    auto* stranger = new Probe(kElNote, kBar, true, &foreign);
    stranger->insertInStaff(staff, kBar);
    EXPECT_FALSE(stranger->moveEvent(staff, kBar + 10));
    // The two refused moves add no command, so the names are still those of the two moves that
    // worked.
    EXPECT_EQ(frame.commandNames.size(), 2u);
}

// Several elements can show one event, here a note from 1440 to 2400 across the bar line at 1920.
// Removing the marked ones must delete the event once and not once per element.
TEST_F(ScoreProject, TheMarkedElementsOfAnEventGoWithOneDeletion)
{
    MMidiTrackEvent* track = addTrack("A");
    MMidiPartEvent* part = addPart(track, 0, 4 * kBar);
    MEvent* tied = addNote(part, 1440, 960);
    open({contextOf(track, part)});
    Score score(&frame, context);
    score.init(0);
    Voice* staff = appendStaff(score, 0, 0, 4 * kBar);
    const ScEventRef ref(tied, partContext(part));
    auto* head = new Probe(kElNote, 1440, true, &ref);
    head->flags |= El::kPurge;
    head->insertInStaff(staff, 1440);
    auto* kept = new Probe(kElNote, 1920, true, &ref);
    kept->insertInStaff(staff, 1920);
    auto* tail = new Probe(kElNote, 2000, true, &ref);
    tail->flags |= El::kPurge;
    tail->insertInStaff(staff, 2000);
    // The element passed in is returned and stays, though the event it shows is deleted. It only
    // leads to the others that show the same event.
    EXPECT_EQ(El::deleteEventElements(kept), kept);
    // The event is deleted once; the marked elements go at the clean-up (the records posted
    // name them until then), the one asked for stays.
    EXPECT_EQ(frame.commandNames, (std::vector<std::string>{"Delete Event"}));
    EXPECT_EQ(part->getNode()->getEventCount(), 0);
    ASSERT_EQ(frame.posted.size(), 2u);
    EXPECT_EQ(frame.posted[0].kind, ScMask::kDeleted);
    // The records come in reverse order of the list, the later element first.
    EXPECT_EQ(frame.posted[0].element.get(), tail);
    EXPECT_EQ(frame.posted[1].element.get(), head);
    EXPECT_TRUE(head->isHidden() && tail->isHidden());
    EXPECT_FALSE(kept->flags & El::kDeleted);
    EXPECT_EQ(score.cleanupPending, 1);
    // Until here the marked elements are hidden but still linked, which keeps the posted pointers
    // valid. The sweep then leaves the kept element directly before the end of the list.
    score.processUpdates();
    EXPECT_EQ(staff->next, kept);
    EXPECT_EQ(kept->next, staff->lastElement());
    // Nothing marked: nothing happens.
    EXPECT_EQ(El::deleteEventElements(kept), kept);
    EXPECT_EQ(frame.commandNames.size(), 1u);
}

// The score doesn't delete the events itself: it sends each selected element an action and lets
// the element decide. An element that deletes nothing stays in place and stays selected.
TEST_F(ScoreProject, DeletingTheSelectionDeletesItsElementsAndSelectsWhatFollowed)
{
    MMidiTrackEvent* track = addTrack("A");
    MMidiPartEvent* part = addPart(track, 0, 4 * kBar);
    MEvent* first = addNote(part, 0, 240);
    MEvent* second = addNote(part, 480, 240);
    MEvent* third = addNote(part, 960, 240);
    open({contextOf(track, part)});
    Score score(&frame, context);
    score.init(0);
    Voice* staff = appendStaff(score, 0, 0, 4 * kBar);
    const ScEventRef refs[3] = {{first, partContext(part)}, {second, partContext(part)}, {third, partContext(part)}};
    Probe* elements[3];
    for (int32_t i = 0; i < 3; ++i) {
        elements[i] = new Probe(kElScGrafic, 480 * i, false, &refs[i]);
        // Copied for the lambda, which keeps its own element by value; the score is held by
        // reference and must outlive the probes' actions.
        elements[i]->insertInStaff(staff, 480 * i);
        // Deleting removes the event as the element's own action does.
        Probe* e = elements[i];
        e->onAction = [e, &score](ScoreAction& a) -> intptr_t {
            // Code 2 is the request to delete. For other codes the probe answers 0, so selecting
            // and redrawing don't remove anything.
            if (a.code == 2)
                return e->deleteEvent(score) ? 1 : 0;
            return 0;
        };
    }
    // Has no event and no action of its own, so it takes the branch of an element that can't be
    // deleted.
    auto* unshown = new Probe(kElScGrafic, 100); // selected, but shows no event
    unshown->insertInStaff(staff, 100);
    for (Probe* e : {elements[0], elements[1], unshown})
        score.setSelected(e, staff, true, true, false);
    score.deleteSelection(false, true);
    EXPECT_EQ(frame.commandNames, (std::vector<std::string>{"Delete Event", "Delete Event"}));
    EXPECT_EQ(part->getNode()->getEventCount(), 1);
    // The clean-up ran with the edit's end; the element of the same kind after the first
    // deleted one is selected; the one without an event stays.
    EXPECT_EQ(staff->next, unshown);
    EXPECT_EQ(unshown->next, elements[2]);
    EXPECT_TRUE(elements[2]->isSelected());
    // Selecting the element that followed also selects the event it shows, so model and display
    // agree.
    EXPECT_TRUE(third->isSelected());
    EXPECT_TRUE(unshown->isSelected());
    EXPECT_EQ(frame.finishedEdits, 1);
    EXPECT_EQ(frame.clicksFinished, 1);
    // deleteSelection opens and closes the edit itself, so no separate processUpdates call is
    // needed.
    EXPECT_FALSE(score.editState->inEdit);
}

// The walk covers the events of all parts, and the functor filters them by track, start, kind and
// pitch. An element that shows a match is selected along with it.
TEST_F(ScoreProject, MatchingEventsOfATrackAreSelectedWithTheirElements)
{
    MMidiTrackEvent* a = addTrack("A");
    MMidiTrackEvent* b = addTrack("B");
    MMidiPartEvent* onA = addPart(a, 0, 4 * kBar);
    MMidiPartEvent* onB = addPart(b, 0, 4 * kBar);
    // The other notes each miss the match by one thing: this one starts before tick 480, one has
    // pitch 62 and one lies on track B.
    MEvent* early = addNote(onA, 0, 240, 60);
    MEvent* match = addNote(onA, 960, 240, 60);
    MEvent* otherPitch = addNote(onA, 1440, 240, 62);
    MEvent* otherTrack = addNote(onB, 960, 240, 60);
    open({contextOf(a, onA), contextOf(b, onB)});
    Score score(&frame, context);
    score.init(0);
    score.shownEnd = 4 * kBar;
    Voice* staff = appendStaff(score, 0, 0, 4 * kBar);
    const ScEventRef ref(match, partContext(onA));
    auto* shown = new Probe(kElNote, 960, true, &ref);
    shown->insertInStaff(staff, 960);
    // Track index 0, from tick 480, kind 1 for notes, pitch 60. The functor never stops the walk
    // here, so forEachEvent returns true.
    SelectMatchingFunctor select(&score, 0, 480, 1, 60);
    EXPECT_TRUE(forEachEvent(score, select));
    EXPECT_EQ(select.selected, 1);
    EXPECT_FALSE(early->isSelected());
    EXPECT_TRUE(match->isSelected());
    EXPECT_FALSE(otherPitch->isSelected());
    EXPECT_FALSE(otherTrack->isSelected());
    EXPECT_TRUE(shown->isSelected());
    EXPECT_EQ(staff->selectedCount, 1);
    // Another kind matches no note.
    SelectMatchingFunctor symbols(&score, 0, 0, 14, 60);
    forEachEvent(score, symbols);
    EXPECT_EQ(symbols.selected, 0);
}

// A staff can be current only if it is visible and a main header or the lower half of a split
// track. A further voice hands over to the header it belongs to.
TEST_F(ScoreProject, TheCurrentStaffMovesToVisibleMainHeadersAndLightsItsVoice)
{
    MMidiTrackEvent* a = addTrack("A");
    MMidiTrackEvent* b = addTrack("B");
    open({contextOf(a, addPart(a, 0, 4 * kBar)), contextOf(b, addPart(b, 0, 4 * kBar))});
    Score score(&frame, context);
    score.init(0);
    // Track A gets two staves, so the headers are A upper, A lower and B, with the indexes 0, 1
    // and 2.
    score.setStavesOfTrack(0, 2);
    Voice* first = score.createStaves(0);
    ASSERT_NE(first, nullptr);
    Voice* lower = first->nextStaff;
    Voice* second = lower->nextStaff;
    auto* further = new Voice(&score); // a further voice of track B's staff half
    // Linked behind B's header and on the same track index, which is how it is found to belong to
    // that header.
    linkHeaderAfter(further, second);
    further->trackIndex = 1;
    further->voiceFlags = Voice::kFurtherVoice;
    frame.voiceButtons.clear();
    EXPECT_TRUE(score.makeStaffCurrent(lower));
    EXPECT_EQ(score.currentStaff, lower);
    EXPECT_EQ(frame.voiceButtons, (std::vector<uint16_t>{16})); // the lower staff of a split track
    // False also means that nothing changed, so a caller can't read it as a failure.
    EXPECT_FALSE(score.makeStaffCurrent(lower)); // already
    EXPECT_TRUE(score.makeStaffCurrent(further));
    EXPECT_EQ(score.currentStaff, second);
    EXPECT_EQ(score.currentStaffIndex, 2);
    EXPECT_EQ(frame.voiceButtons.back(), 1);
    lower->flags |= El::kHidden;
    EXPECT_FALSE(score.makeStaffCurrent(lower));
    // A current staff that cannot be seen hands over to the next visible one, else the one before.
    score.currentStaff = lower;
    score.ensureCurrentStaffVisible();
    EXPECT_EQ(score.currentStaff, second);
    second->flags |= El::kHidden;
    // No visible main header follows B, and the one directly before it is hidden too, so the
    // search runs back to the first.
    score.currentStaff = second;
    score.ensureCurrentStaffVisible();
    EXPECT_EQ(score.currentStaff, first);
    // Clearing a track's staves.
    auto* text = new Probe(kElScTextEl, 0);
    text->insertInStaff(first, 0);
    auto* onSecond = new Probe(kElScTextEl, 0);
    onSecond->insertInStaff(second, 0);
    // The lower staff is given, but the whole track is meant: the text on the upper staff goes,
    // and that on B stays.
    score.clearTrackStaves(lower);
    EXPECT_TRUE(first->next->isKind(kElChord)); // the placeholder at 0x7FFFFFFF stays
    EXPECT_EQ(second->next, onSecond);
}

// The score holds one object at a time with a reference of its own. The option key, modifier 2, is
// needed to store it, and a call without the key clears what is stored.
TEST_F(ScoreProject, TheEditObjectIsKeptOnlyWithTheOptionKey)
{
    Score score(&frame, nullptr);
    ScoreAction plain;
    ScoreAction withOption;
    withOption.modifiers = 2;
    auto* object = new FShared;
    auto* other = new FShared;
    score.setEditObject(plain, object);
    EXPECT_EQ(score.editObject, nullptr);
    score.setEditObject(withOption, object);
    EXPECT_EQ(score.editObject, object);
    // One reference for the test and one for the score. A plain assignment without the retain
    // would leave a dangling pointer after the release below.
    EXPECT_EQ(object->getRetainCount(), 2);
    score.setEditObject(withOption, other); // one is stored already
    EXPECT_EQ(score.editObject, object);
    score.setEditObject(plain, nullptr);
    EXPECT_EQ(score.editObject, nullptr);
    EXPECT_EQ(object->getRetainCount(), 1);
    score.setEditObject(withOption, other); // released with the score
    object->release();
    EXPECT_EQ(other->getRetainCount(), 2);
    // Gives up the test's own reference. The score's is the last one and goes with the score.
    other->release();
}

// Markers are drawn over the layout and don't shape it, so a change there costs a redraw of the
// visible area and no new layout.
TEST_F(ScoreProject, AChangedMarkerTrackRedrawsWithoutARebuild)
{
    MMidiTrackEvent* track = addTrack("A");
    open({contextOf(track, addPart(track, 0, 4 * kBar))});
    Score score(&frame, context);
    score.init(0);
    score.visibleRect = {0, 0, 640, 480};
    MMarkerTrackEvent* markers = root->getMarkerDevice()->getTrack();
    ASSERT_NE(markers, nullptr);
    // Adding the track and part may have touched the markers, so the range is emptied first. The
    // next update then shows what happens without a marker change.
    markers->getNode()->resetChangedRange();
    score.update(root, 0);
    EXPECT_TRUE(frame.invalidated.empty());
    EXPECT_EQ(frame.infoUpdates, 1); // the selection may have changed: the info line follows
    markers->getNode()->extendChangedRange(0.0, 1.0, true);
    score.update(root, 0);
    ASSERT_EQ(frame.invalidated.size(), 1u);
    EXPECT_EQ(frame.invalidated[0], score.visibleRect);
    EXPECT_TRUE(frame.applied.empty());
    EXPECT_TRUE(frame.rebuilt.empty());
    markers->getNode()->resetChangedRange();
}

// Clears the selection in the model and in the display. Events are reached through the parts and
// elements through the staves, so neither list has to match the other.
TEST_F(ScoreProject, DeselectingAllReachesEveryPartsEventsAndTheElements)
{
    MMidiTrackEvent* a = addTrack("A");
    MMidiTrackEvent* b = addTrack("B");
    MMidiPartEvent* onA = addPart(a, 0, 4 * kBar);
    MMidiPartEvent* onB = addPart(b, 4 * kBar, 4 * kBar);
    std::vector<MEvent*> notes = {addNote(onA, 0, 240), addNote(onA, 480, 240), addNote(onB, 0, 240)};
    for (MEvent* note : notes)
        note->setSelected(true);
    open({contextOf(a, onA), contextOf(b, onB)});
    Score score(&frame, context);
    score.init(0);
    Voice* staff = appendStaff(score, 0, 0, 8 * kBar);
    staff->flags |= El::kSelected;
    auto* text = new Probe(kElScTextEl, 100);
    text->flags |= El::kSelected;
    text->insertInStaff(staff, 100);
    auto* note = new Probe(kElNote, 200);
    note->flags |= El::kSelected;
    note->insertInStaff(staff, 200);

    CountingFunctor counting;
    EXPECT_TRUE(forEachEvent(score, counting));
    EXPECT_EQ(counting.count, 3);
    CountingFunctor stopping;
    // With three events in all, a limit of 2 stops inside the walk and forEachEvent returns false.
    stopping.limit = 2;
    EXPECT_FALSE(forEachEvent(score, stopping));
    EXPECT_EQ(stopping.count, 2);
    CountingFunctor extra;
    // The node of B's part is visited as an extra container besides the normal walk, so its single
    // note is met twice: 3 + 1 = 4 calls, one of them without a part.
    extra.extra[1] = onB->getNode();
    EXPECT_TRUE(forEachEvent(score, extra));
    EXPECT_EQ(extra.count, 4);
    EXPECT_EQ(extra.withoutPart, 1);

    // With true only note elements are cleared; the text and the staff header keep their flags.
    // The events of the parts are deselected in either form.
    score.deselectAll(true);
    EXPECT_TRUE(text->isSelected()); // notes only
    EXPECT_FALSE(note->isSelected());
    EXPECT_NE(staff->flags & El::kSelected, 0u);
    for (MEvent* event : notes)
        EXPECT_FALSE(event->isSelected());
    auto* hidden = new Probe(kElScTextEl, 300);
    // Hidden elements can't be selected through setSelected, but one hidden while selected must
    // still lose the flag.
    hidden->flags |= El::kSelected | El::kHidden;
    hidden->insertInStaff(staff, 300);
    score.deselectAll(false);
    EXPECT_FALSE(text->isSelected());
    EXPECT_FALSE(hidden->isSelected());
    EXPECT_EQ(staff->flags & El::kSelected, 0u);
    // The elements are told.
    EXPECT_EQ(text->codes, (std::vector<int16_t>{8, 16}));
    EXPECT_EQ(note->codes, (std::vector<int16_t>{8, 16}));
    EXPECT_TRUE(hidden->codes.empty());
}

} // namespace
} // namespace lumetra::test

namespace lumetra::test {
namespace {

// A tick picks the system and the current staff picks the place in it, so the cursor keeps its
// line when it passes into the next system.
TEST(ScoreStaffGeometry, TheStaffForATickPrefersTheCurrentPosition)
{
    Score score(nullptr, nullptr);
    Voice* s[4];
    // Two staves in each system: the first two span 0 to 3840, the last two 3840 to 7680. With the
    // second staff current, tick 3840 gives the second staff of the second system.
    appendTwoSystems(score, s);
    score.currentStaff = s[1];
    struct Case {
        int32_t t;
        Voice* staff;
    } cases[] = {{0, s[1]}, {3839, s[1]}, {3840, s[3]}, {7679, s[3]}, {7680, nullptr}};
    for (const Case& c : cases)
        EXPECT_EQ(score.staffForTick(c.t), c.staff) << c.t;
    s[3]->flags |= El::kHidden; // not visible: the first visible staff of that system
    EXPECT_EQ(score.staffForTick(4000), s[2]);
    EXPECT_EQ(score.lastVisibleStaff(), s[2]);
    // The stored index names a staff that can't be shown, so both the staff and the index are
    // corrected, to 2.
    score.currentStaffIndex = 3; // hidden: the last visible one becomes current
    score.selectStaffByIndex();
    EXPECT_EQ(score.currentStaff, s[2]);
    EXPECT_EQ(score.currentStaffIndex, 2);
    score.currentStaffIndex = 0;
    score.selectStaffByIndex();
    EXPECT_EQ(score.currentStaff, s[0]);
}

} // namespace
} // namespace lumetra::test

namespace lumetra::test {
namespace {

// Updates that arrive while the window defers are kept in one record. Flushing during that time
// must neither apply nor drop it.
TEST(ScoreUpdates, APendingUpdateIsAppliedOnceDeferringEnds)
{
    RecordingFrame frame;
    Score score(&frame, nullptr);
    score.flushPendingUpdate();
    EXPECT_TRUE(frame.applied.empty()); // nothing pending
    // Allocated here and left to the score, which clears its pointer once the update is applied.
    score.pendingUpdate = new ScMask;
    score.pendingUpdate->from = 100;
    score.pendingUpdate->to = 200;
    frame.viewFlags = ScoreFrameState::kDeferred;
    score.flushPendingUpdate();
    EXPECT_TRUE(frame.applied.empty());
    ASSERT_NE(score.pendingUpdate, nullptr);
    frame.viewFlags = 0;
    score.flushPendingUpdate();
    ASSERT_EQ(frame.applied.size(), 1u);
    EXPECT_EQ(frame.applied[0].from, 100);
    EXPECT_TRUE(frame.appliedFull[0]);
    EXPECT_EQ(score.pendingUpdate, nullptr);
}

// The staff's count must equal the number of its selected elements, so only a real change of the
// flag may alter it. Repeated and refused calls leave it as it is.
TEST(ScoreUpdates, SelectingCountsOnTheStaffAndLeavesHiddenElementsAlone)
{
    Score score(nullptr, nullptr);
    Voice staff(&score);
    Probe element(kElNote);
    Probe hidden(kElNote);
    hidden.flags |= El::kHidden;
    score.setSelected(&element, &staff, true);
    score.setSelected(&element, &staff, true); // already: no second count
    score.setSelected(&hidden, &staff, true);
    EXPECT_TRUE(element.isSelected());
    EXPECT_FALSE(hidden.isSelected());
    EXPECT_EQ(staff.selectedCount, 1);
    score.setSelected(&element, &staff, false);
    EXPECT_EQ(staff.selectedCount, 0);
    EXPECT_FALSE(element.isSelected());
}

} // namespace
} // namespace lumetra::test


#include <cmath>

namespace lumetra::test {
namespace {

// A container whose changed range starts at no number.
class UnnumberedRangeNode : public MListNode {
public:
    UnnumberedRangeNode() : MListNode("unnumbered") {}
    // Reports a change with a start that is not a number. C++ leaves the conversion of such a
    // value to an integer undefined, so the score needs a rule of its own for it.
    bool getChangedRange(double& start, double& end) const override
    {
        start = std::nan("");
        end = 960.0;
        return true;
    }
};

// The score follows two containers and reads their changed range when they report. The window's
// flags decide whether that range is applied, kept for later or dropped.
TEST(ScoreUpdates, ARangeTheLayoutContainersReportRebuildsOrWaits)
{
    RecordingFrame frame;
    auto* form = new MListNode("form");
    auto* text = new MListNode("text");
    {
        Score score(&frame, nullptr);
        score.setLayoutContainers(form, text);
        // Nothing changed: nothing to rebuild.
        score.update(form, 0);
        EXPECT_TRUE(frame.applied.empty());
        form->extendChangedRange(480.7, 1920.2, true);
        score.update(form, 0);
        ASSERT_EQ(frame.applied.size(), 1u);
        // The fraction is cut off, so 480.7 becomes 480 and 1920.2 becomes 1920. The mask names
        // every staff, because a container's range says nothing about tracks.
        EXPECT_EQ(frame.applied[0].from, 480);
        EXPECT_EQ(frame.applied[0].to, 1920);
        EXPECT_EQ(frame.applied[0].staffMask[3], ~0u);
        EXPECT_TRUE(frame.appliedFull[0]);
        // Deferred: the first range becomes the pending update, the next one widens it.
        frame.viewFlags = ScoreFrameState::kDeferred;
        // The form still reports its old range, as nothing has reset it. Together with the text's
        // 3000 to 4000 the pending record spans 480 to 4000, gap included.
        score.update(form, 0);
        text->extendChangedRange(3000.0, 4000.0, true);
        score.update(text, 0);
        EXPECT_EQ(frame.applied.size(), 1u);
        ASSERT_NE(score.pendingUpdate, nullptr);
        EXPECT_EQ(score.pendingUpdate->from, 480);
        EXPECT_EQ(score.pendingUpdate->to, 4000);
        // Suspended: dropped.
        frame.viewFlags = ScoreFrameState::kSuspendedFull;
        score.update(text, 0);
        EXPECT_EQ(frame.applied.size(), 1u);
        frame.viewFlags = 0;
        auto* odd = new MListNode("odd");
        score.setLayoutContainers(odd, nullptr);
        odd->extendChangedRange(-10.0, 100.0, true);
        score.update(odd, 0);
        ASSERT_EQ(frame.applied.size(), 2u);
        EXPECT_EQ(frame.applied[1].from, -10);
        auto* unnumbered = new UnnumberedRangeNode;
        score.setLayoutContainers(nullptr, unnumbered);
        score.update(unnumbered, 0);
        ASSERT_EQ(frame.applied.size(), 3u);
        // The start that is no number becomes the lowest value in use, so the update reaches from
        // before the score to 960 and can't miss a bar.
        EXPECT_EQ(frame.applied[2].from, kScoreEmptyEnd);
        EXPECT_EQ(frame.applied[2].to, 960);
        // The score must stop following the container before the test gives up its reference to
        // it. The same order is kept for the other objects below.
        score.setLayoutContainers(odd, nullptr);
        unnumbered->release();
        // A container the score no longer follows is not heard.
        score.update(form, 0);
        EXPECT_EQ(frame.applied.size(), 3u);
        // While the update-done marker lives, the echo is ignored.
        score.processUpdates();
        score.update(odd, 0);
        EXPECT_EQ(frame.applied.size(), 3u);
        score.setLayoutContainers(nullptr, nullptr);
        odd->release();
        // A change of the text settings redraws without a rebuild.
        auto* settings = new FShared;
        score.setTextSettings(settings);
        score.visibleRect = {0, 0, 100, 50};
        frame.invalidated.clear();
        // The marker is still alive here, yet the settings are heard: it holds back the
        // containers' ranges and not this redraw.
        score.update(settings, 0);
        EXPECT_EQ(frame.invalidated, (std::vector<ScRect>{score.visibleRect}));
        EXPECT_EQ(frame.applied.size(), 3u);
        score.setTextSettings(nullptr);
        settings->release();
    }
    // The queue is drained after the score's end, so the marker's own end has to work without the
    // score.
    frame.drainIdle();
    form->release();
    text->release();
}

} // namespace
} // namespace lumetra::test
