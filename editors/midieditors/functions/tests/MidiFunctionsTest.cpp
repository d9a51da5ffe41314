// The MIDI functions through the MIDI parts' operations, as an editor and the project
// window reach them: which parts they work on, one undo step per run, and what each
// function does to the notes.
#include "midi/logical/LogicalPreset.h"
#include "editors/eventframework/tests/EventViewFixture.h"
#include "editors/midi/tests/MidiViewerFixture.h"
#include "editors/midieditors/functions/MMidiOperations.h"
#include "editors/midieditors/functions/MMidiFunctionScope.h"
#include "editors/midieditors/functions/MMidiQuantizeFunctions.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FAutoRelease.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "midi/data/MMidiEvent.h"
#include "midi/data/MMidiPartEvent.h"
#include "midi/setup/MMidiQuantize.h"
#include "midi/setup/PMidiEditSettings.h"
#include "midi/setup/PMidiLengthSnap.h"
#include "midi/setup/PMidiSetup.h"
#include "midi/tracks/MMidiTrackEvent.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MRoot.h"
#include "platform/ui/KeyCodes.h"
#include "transport/TTimeDomain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

namespace lumetra::testing {
namespace {

// An editor's holder without a view: its contexts are the edited parts, nothing selected.
class PartHolder : public CmObject, public MEditContextHolder {};

// Drives the functions the way an editor does: edit() fills a PartHolder with part contexts, and
// send() asks that holder for its operations and performs a named action on them. The four lists
// are indexed alike, so partContexts[i] stands for parts[i] within trackContexts[i]. Positions are
// ticks, 480 to a quarter note. Parts 1 and 2 are separate events over one node, so a holder over
// {0, 1, 2} edits two nodes through three parts.
class MidiFunctionsTest : public EditorWindowTest {
protected:
    void SetUp() override
    {
        // The setup is one object for the whole process, so it goes back to its defaults before
        // the project is opened and a test reads it.
        resetMidiSetupAndSchemes();
        openProject();
        for (const char* name : {"One", "Two", "Three"}) {
            auto* track = new MMidiTrackEvent(root, PortReference(), name);
            // The node takes the track and the list keeps a plain pointer. TearDown releases the
            // contexts but neither tracks nor parts.
            rootNode->addEvent(track);
            tracks.push_back(track);
            trackContexts.push_back(new MEditContext(context, track));
        }
        const TTimeDomain musical(root->getTempoMap(), root->getSignatureMap());
        // The domain is built from the project's tempo and signature maps, so these parts count in
        // musical ticks.
        for (int i = 0; i < 2; ++i) {
            auto* part = new MMidiPartEvent("Part", musical);
            // Sixteen quarters. The Legato test relies on this end when it stretches the last
            // note.
            part->setLength(7680.0);
            tracks[size_t(i)]->getNode()->addEvent(part);
            parts.push_back(part);
        }
        // The third track holds a shared copy of the second track's part.
        auto* shared = static_cast<MMidiPartEvent*>(parts[1]->copy(2));
        tracks[2]->getNode()->addEvent(shared);
        parts.push_back(shared);
        // Runs over all three parts, so the shared copy gets a context of its own although its
        // node already belongs to part 1.
        for (size_t i = 0; i < parts.size(); ++i)
            partContexts.push_back(new MEditContext(trackContexts[i], parts[i]));
        // Points every 120 ticks. Most expected starts follow from this: 130 goes to 120 and 250
        // to 240.
        grid(4);
    }
    void TearDown() override
    {
        // The random source is a global function pointer. Left in place, fixedRandom would decide
        // the random shifts of later tests.
        setQuantizeRandomSource(nullptr);
        // The part contexts were made on top of the track contexts, so they go first, and both go
        // before the project closes with the events they refer to.
        for (MEditContext* c : partContexts)
            c->release();
        for (MEditContext* c : trackContexts)
            c->release();
        closeProject();
        PMidiSetup::resetForTesting();
        UScheme::resetSchemes();
    }
    // The value is an index of note values, not a tick count: 3 gives eighths (240 ticks) and 4
    // gives sixteenths (120 ticks).
    static void grid(int16_t value) { PMidiSetup::get().makeCurrentQuantize(MGridQuantize(value, MGridQuantize::kStraight)); }
    // Adds the note to the part's node, so a note made for part 1 shows up in part 2 as well.
    // Start and length are set before the note goes in. The caller may keep the pointer to read
    // results, and releases the note only after removing it from the node.
    MMidiNote* note(size_t part, double start, double length = 60.0, int32_t key = 60, int32_t velocity = 100)
    {
        auto* made = new MMidiNote(key, velocity);
        made->setStart(start);
        made->setLength(length);
        parts[part]->getNode()->addEvent(made);
        return made;
    }
    // The action through the operations of the holder's current part, as an editor hands it.
    int32_t send(PartHolder& holder, const char* name, bool query = false)
    {
        auto* action = new GAction("MIDI", name);
        // A query asks only whether the function is available and a perform runs it. Both take the
        // same path through performAction.
        FMessage message{uint32_t(query ? kActionQuery : kActionPerform)};
        message.setObject("Action", action, 0);
        MEventOperations* operations = holder.getEventOperations(nullptr);
        // -99 is none of the answers the tests expect (1, 0 and -1), so a holder without
        // operations fails the comparison instead of crashing on a null pointer.
        const int32_t answer = operations ? operations->performAction(&holder, action, &message) : -99;
        // The message refers to the action during the call, so the release has to wait until
        // performAction has returned.
        action->release();
        return answer;
    }
    // An editor over the given parts.
    void edit(PartHolder& holder, std::initializer_list<size_t> which)
    {
        // Giving both 1 and 2 puts the same node into the holder twice, which is how the tests
        // check that shared notes are changed once.
        for (size_t i : which)
            holder.addContext(partContexts[i]);
    }
    int32_t undoCount() const { return root->getActionProcessor()->countUndoActions(); }
    // An empty history gives an empty text, so a wrong expectation shows as a failed comparison.
    std::string lastUndo() const
    {
        GAction* action = root->getActionProcessor()->getUndoAction();
        return action ? action->getDescription().text() : "";
    }
    void undo() { root->getActionProcessor()->undo(); }

    std::vector<MMidiTrackEvent*> tracks;
    std::vector<MEditContext*> trackContexts;
    std::vector<MMidiPartEvent*> parts;
    std::vector<MEditContext*> partContexts;
};

// Compares addresses with the objects that get() returns, so it proves which operations object is
// installed and not just its type.
TEST_F(MidiFunctionsTest, OperationsAreInstalledOnPartsAndTracks)
{
    EXPECT_EQ(parts[0]->getOperations(), &MMidiPartFunctionOperations::get());
    EXPECT_EQ(tracks[0]->getOperations(), &MMidiTrackFunctionOperations::get());
    // The bases still do what they did: parts take MIDI events.
    MMidiNote probe(60, 100);
    EXPECT_TRUE(parts[0]->getOperations()->accepts(&probe));
}

TEST_F(MidiFunctionsTest, TracksMakeNewPartsNamedAfterThemAndPartsMakeNone)
{
    // The new part is never added to the track, so the pointer that releases it at the end of the
    // scope is its only clean-up here.
    FReleasedPtr<MEvent> made(tracks[1]->getOperations()->createEvent(*trackContexts[1], 0));
    auto* part = dynamic_cast<MMidiPartEvent*>(made.get());
    ASSERT_NE(part, nullptr);
    EXPECT_STREQ(part->getNode()->getName().text(), "Two");
    EXPECT_TRUE(part->getNode()->getDomain().isSameDomain(trackContexts[1]->getDomain()));
    EXPECT_EQ(parts[0]->getOperations()->createEvent(*partContexts[0], 0), nullptr);
}

// The offset is the unquantized start less the current one, so start plus offset keeps giving 130
// through both runs: 120 + 10, then 240 - 110.
TEST_F(MidiFunctionsTest, QuantizeWorksFromTheUnquantizedStartAndUndoQuantizeRestoresIt)
{
    MMidiNote* played = note(0, 130.0);
    PartHolder holder;
    edit(holder, {0});
    EXPECT_EQ(send(holder, "Quantize"), 1);
    EXPECT_DOUBLE_EQ(played->getStart(), 120.0);
    EXPECT_DOUBLE_EQ(played->getInitialStartOffset(), 10.0);
    EXPECT_EQ(lastUndo(), "Quantize");

    // Working from the current 120 would be a tie between 0 and 240, so the offset of -110
    // afterwards is what shows that 130 was the base.
    grid(3); // eighths: the nearest point to the unquantized 130 is 240
    EXPECT_EQ(send(holder, "Quantize"), 1);
    EXPECT_DOUBLE_EQ(played->getStart(), 240.0);
    EXPECT_DOUBLE_EQ(played->getInitialStartOffset(), -110.0);

    EXPECT_EQ(send(holder, "Undo Quantize"), 1);
    EXPECT_DOUBLE_EQ(played->getStart(), 130.0);
    EXPECT_DOUBLE_EQ(played->getInitialStartOffset(), 0.0);
    EXPECT_EQ(lastUndo(), "Undo Quantize");
    // Two quantizes and one Undo Quantize. The command adds an entry of its own and does not step
    // back in the history.
    EXPECT_EQ(undoCount(), 3);

    // Nothing quantized any more: no entry, still handled.
    EXPECT_EQ(send(holder, "Undo Quantize"), 1);
    EXPECT_EQ(undoCount(), 3);
}

// A note stays only while it is less than 20 ticks from its nearest grid point. From 120, 139 is
// 19 away and stays, while 140 is exactly 20 away and moves. On the early side 101 stays and 100
// moves.
TEST_F(MidiFunctionsTest, TheNonQuantizeRangeKeepsNearNotesAndTheToleranceHoldsAtItsBound)
{
    PMidiSetup::get().setNonQuantize(20);
    struct Case {
        double start;
        double expected;
    } cases[] = {{125.0, 125.0}, {139.0, 139.0}, {140.0, 120.0}, {141.0, 120.0}, {150.0, 120.0}, {101.0, 101.0},
                 {100.0, 120.0}, {99.0, 120.0}};
    // Kept in the order of the cases, because their starts do not rise and the node's order need
    // not match.
    std::vector<MMidiNote*> made;
    // The size is read before the list grows, so the keys run from 40 to 47 and no two notes share
    // a pitch.
    for (const Case& c : cases)
        made.push_back(note(0, c.start, 10.0, 40 + int32_t(made.size())));
    PartHolder holder;
    edit(holder, {0});
    EXPECT_EQ(send(holder, "Quantize"), 1);
    for (size_t i = 0; i < made.size(); ++i)
        EXPECT_DOUBLE_EQ(made[i]->getStart(), cases[i].expected) << "from " << cases[i].start;
}

// Each run covers half of what is left to 120: 100 goes to 110, then 110 goes to 115. Working from
// the unquantized start would give 110 both times. The offset still leads back to it: 115 - 15 =
// 100.
TEST_F(MidiFunctionsTest, IterativeQuantizeMovesByTheStrengthFromTheCurrentStart)
{
    PMidiSetup::get().setIterativeStrength(0.5f);
    PMidiSetup::get().setRandomQuantize(10); // never applies to the iterative form
    MMidiNote* played = note(0, 100.0);
    PartHolder holder;
    edit(holder, {0});
    EXPECT_EQ(send(holder, "Iterative Quantize"), 1);
    EXPECT_DOUBLE_EQ(played->getStart(), 110.0);
    EXPECT_EQ(send(holder, "Iterative Quantize"), 1);
    EXPECT_DOUBLE_EQ(played->getStart(), 115.0);
    EXPECT_DOUBLE_EQ(played->getInitialStartOffset(), -15.0);
    EXPECT_EQ(lastUndo(), "Iterative Quantize");
}

// The random source is a plain function pointer and can carry no state, so each case passes its
// number through this global.
int32_t gRandomValue = 0;
int32_t fixedRandom() { return gRandomValue; }

// The three numbers are the lowest, the highest and the middle one. With a range of 8 they put the
// note at 120 - 8, 120 + 8 and 120.
TEST_F(MidiFunctionsTest, RandomQuantizeStaysWithinItsRangeAtBothEnds)
{
    PMidiSetup::get().setRandomQuantize(8);
    setQuantizeRandomSource(&fixedRandom);
    struct Case {
        int32_t r;
        double expected;
    } cases[] = {{0, 112.0}, {2147483647, 128.0}, {1073741823, 120.0}};
    PartHolder holder;
    edit(holder, {0});
    for (const Case& c : cases) {
        MMidiNote* played = note(0, 130.0, 10.0, 50);
        gRandomValue = c.r;
        EXPECT_EQ(send(holder, "Quantize"), 1);
        // 2147483647 is odd, so the middle case is not an exact half and the result is only close
        // to 120.
        EXPECT_NEAR(played->getStart(), c.expected, 0.0001) << "r " << c.r;
        // Without the removal the next pass would quantize this note as well. The removed note is
        // then released by the test.
        parts[0]->getNode()->removeEvent(played);
        played->release();
    }
}

// A second run first takes back the earlier one, then quantizes the unquantized starts with the
// new grid. The note at 250 lands on 240 under both grids, so it is the note at 130 that shows the
// difference.
TEST_F(MidiFunctionsTest, AutoQuantizeReplacesItsOwnLastQuantize)
{
    MMidiNote* played = note(0, 130.0);
    MMidiNote* other = note(1, 250.0);
    PartHolder holder;
    edit(holder, {0, 1});
    EXPECT_EQ(send(holder, "Auto Quantize"), 1);
    EXPECT_DOUBLE_EQ(played->getStart(), 120.0);
    const int32_t after = undoCount();
    grid(3);
    EXPECT_EQ(send(holder, "Auto Quantize"), 1);
    EXPECT_DOUBLE_EQ(played->getStart(), 240.0);
    EXPECT_DOUBLE_EQ(other->getStart(), 240.0);
    EXPECT_EQ(undoCount(), after) << "the second run replaced the first";
    // The entry carries the name of the plain quantize, not the name of the command that was sent.
    EXPECT_EQ(lastUndo(), "Quantize");
    // One undo has to reach 130 in one part and 250 in the other. With two entries stacked up it
    // would stop at the first result, 120.
    undo();
    EXPECT_DOUBLE_EQ(played->getStart(), 130.0);
    EXPECT_DOUBLE_EQ(other->getStart(), 250.0);
    EXPECT_DOUBLE_EQ(played->getInitialStartOffset(), 0.0);
}

TEST_F(MidiFunctionsTest, AutoQuantizeThatChangesNothingPutsTheEarlierQuantizeBack)
{
    MMidiNote* played = note(0, 130.0);
    PartHolder holder;
    edit(holder, {0});
    EXPECT_EQ(send(holder, "Auto Quantize"), 1);
    const int32_t after = undoCount();
    // Settings under which the unquantized 130 stays: the earlier result is done again.
    PMidiSetup::get().setNonQuantize(20);
    EXPECT_EQ(send(holder, "Auto Quantize"), 1);
    // 130 lies 10 ticks from the grid, inside the range of 20, so the new settings alone would
    // leave the note at 130. The 120 shows that the earlier result was restored.
    EXPECT_DOUBLE_EQ(played->getStart(), 120.0);
    EXPECT_EQ(undoCount(), after);
    undo();
    EXPECT_DOUBLE_EQ(played->getStart(), 130.0);
}

// The last entry belongs to part 0 and the second holder edits only part 1. Replacing that entry
// would undo work in a part this run does not touch, so both entries stand.
TEST_F(MidiFunctionsTest, AutoQuantizeLeavesAQuantizeOfOtherPartsInTheHistory)
{
    note(0, 130.0);
    MMidiNote* other = note(1, 130.0);
    PartHolder first;
    edit(first, {0});
    EXPECT_EQ(send(first, "Quantize"), 1);
    PartHolder second;
    edit(second, {1});
    EXPECT_EQ(send(second, "Auto Quantize"), 1);
    EXPECT_DOUBLE_EQ(other->getStart(), 120.0);
    EXPECT_EQ(undoCount(), 2);
}

TEST_F(MidiFunctionsTest, AHandMovedNoteKeepsItsPlaceAfterUndoQuantize)
{
    MMidiNote* played = note(0, 130.0);
    PartHolder holder;
    edit(holder, {0});
    EXPECT_EQ(send(holder, "Quantize"), 1);
    played->setStart(300.0); // an ordinary move forgets the quantize
    // Had the offset of 10 outlived the move, this would put the note at 310.
    EXPECT_EQ(send(holder, "Undo Quantize"), 1);
    EXPECT_DOUBLE_EQ(played->getStart(), 300.0);
}

// The end goes to the nearest grid point, but if that point is not after the start, the next one
// is taken. A note from 120 to 170 has its nearest point at 120, its own start, so it ends at 240
// and is 120 long.
TEST_F(MidiFunctionsTest, QuantizeEndsNeverGivesAnEmptyNote)
{
    struct Case {
        double start, length, expected;
    } cases[] = {
        {0.0, 130.0, 120.0},  // nearest end
        {100.0, 10.0, 140.0}, // nearest end 120 is after the start: 20 long
        {110.0, 5.0, 10.0},   // nearest 120, 10 long
        {120.0, 50.0, 120.0}, // nearest end 120 is the start: the next point 240
    };
    // The field holds a length, not an end: from 100 to 120 that is 20. This value is in place
    // before the checks read the table.
    cases[1].expected = 20.0;
    std::vector<MMidiNote*> made;
    for (const Case& c : cases)
        made.push_back(note(0, c.start, c.length, 30 + int32_t(made.size())));
    PartHolder holder;
    edit(holder, {0});
    EXPECT_EQ(send(holder, "Quantize Ends"), 1);
    for (size_t i = 0; i < made.size(); ++i)
        EXPECT_DOUBLE_EQ(made[i]->getLength(), cases[i].expected) << "note " << i;
    // The unquantized length stays.
    EXPECT_DOUBLE_EQ(made[0]->getLength() + made[0]->getInitialLengthOffset(), 130.0);
    // Undo Quantize restores lengths as well as starts: the length 120 plus its offset 10 gives
    // 130 again.
    EXPECT_EQ(send(holder, "Undo Quantize"), 1);
    EXPECT_DOUBLE_EQ(made[0]->getLength(), 130.0);
}

TEST_F(MidiFunctionsTest, FreezeQuantizeMakesTheQuantizedValuesTheUnquantizedOnes)
{
    MMidiNote* played = note(0, 130.0);
    PartHolder holder;
    edit(holder, {0});
    EXPECT_EQ(send(holder, "Quantize"), 1);
    EXPECT_EQ(send(holder, "Freeze Quantize"), 1);
    EXPECT_DOUBLE_EQ(played->getInitialStartOffset(), 0.0);
    // After the freeze the offset is 0, so this finds nothing to restore and makes no entry. That
    // is why the single undo below takes back the freeze itself.
    EXPECT_EQ(send(holder, "Undo Quantize"), 1);
    EXPECT_DOUBLE_EQ(played->getStart(), 120.0);
    undo(); // the freeze
    EXPECT_DOUBLE_EQ(played->getInitialStartOffset(), 10.0);
}

TEST_F(MidiFunctionsTest, SharedCopiesAreChangedOnceAndEachRunIsOneUndoStep)
{
    note(0, 130.0);
    MMidiNote* sharedNote = note(1, 250.0);
    PartHolder holder;
    edit(holder, {0, 1, 2});
    const int32_t before = undoCount();
    EXPECT_EQ(send(holder, "Iterative Quantize"), 1);
    // Once, not twice: a second pass over the shared node would move it further.
    PMidiSetup& setup = PMidiSetup::get();
    // The strength is left at its default and read back from the setup. With a strength of 0.5,
    // for example, one pass would give 245 and a second one 242.5.
    EXPECT_DOUBLE_EQ(sharedNote->getStart(), 240.0 + (1.0 - setup.getIterativeStrength()) * 10.0);
    // Both nodes are changed, yet they share a single entry, which one undo takes back as a whole.
    EXPECT_EQ(undoCount(), before + 1);
    undo();
    EXPECT_DOUBLE_EQ(sharedNote->getStart(), 250.0);
}

// The answer depends on whether the parts hold notes, not on whether a run would change them: Undo
// Quantize is offered for a note that was never quantized.
TEST_F(MidiFunctionsTest, QueriesAnswerByTheEventsOfTheEditedParts)
{
    PartHolder empty;
    edit(empty, {0});
    for (const char* name : {"Quantize", "Legato", "Undo Quantize", "Reverse", "Fixed Velocity"})
        EXPECT_EQ(send(empty, name, true), 0) << name;
    // The holder was filled before this note existed. It sees the note because the query looks
    // into the part's node at the time of asking.
    note(0, 10.0);
    for (const char* name : {"Quantize", "Legato", "Undo Quantize", "Reverse", "Fixed Velocity", "Quantize Lengths"})
        EXPECT_EQ(send(empty, name, true), 1) << name;
    // Only a track that uses a drum map offers the O-note conversion.
    EXPECT_EQ(send(empty, "ONote Conversion", true), 0);
    // Names the functions do not know are left to others.
    EXPECT_EQ(send(empty, "Quantize Setup", true), 0);
    // This one is performed, not queried: an unknown name has to answer 0 there too, so that the
    // caller can pass it on.
    EXPECT_EQ(send(empty, "Drummap Setup"), 0);
}

TEST_F(MidiFunctionsTest, LogicalPresetRunsTheCurrentPresetOverEachNodeOnceAsOneStep)
{
    note(0, 10.0);
    note(1, 10.0);
    // The only note with key 62, and it lies in the node that parts 1 and 2 share.
    note(1, 20.0, 60.0, 62);
    PartHolder holder;
    edit(holder, {0, 1, 2});
    // A reference to the global pointer itself, so the test sees when a run makes a preset or
    // drops one.
    logicalPreset*& current = leCurrentPreset();
    // A fresh program has no current preset: the default one (which adds 0) is made.
    if (current)
        current->release();
    current = nullptr;
    // Asked while the pointer is still null: the function has to be offered before there is any
    // preset.
    EXPECT_EQ(send(holder, "Logical Preset", true), 1);
    ASSERT_EQ(send(holder, "Logical Preset"), 1);
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->function->getValue(), 1);
    current->release();
    // Value1 stands for a note's key here, so the condition picks only the note 62. The matching
    // note is deleted, as the counts below show.
    current = new logicalPreset("Value1 = 62", nullptr, 0, 0);
    const int32_t before = undoCount();
    ASSERT_EQ(send(holder, "Logical Preset"), 1);
    // The shared copy's node is edited once: the note 62 goes, the rest stays.
    EXPECT_EQ(parts[0]->getNode()->getEventCount(), 1);
    ASSERT_EQ(parts[1]->getNode()->getEventCount(), 1);
    EXPECT_EQ(static_cast<MMidiNote*>(parts[1]->getNode()->getEvent(0))->getKey(), 60);
    EXPECT_EQ(undoCount(), before + 1);
    undo();
    EXPECT_EQ(parts[1]->getNode()->getEventCount(), 2);
    // An unbalanced preset is given up and changes nothing.
    current->release();
    current = new logicalPreset("( Value1 = 62", nullptr, 0, 0);
    EXPECT_FALSE(current->balanced);
    EXPECT_EQ(send(holder, "Logical Preset"), 1);
    // The run has dropped the preset and cleared the global, so nothing is left here for the test
    // to release.
    EXPECT_EQ(current, nullptr);
    EXPECT_EQ(parts[1]->getNode()->getEventCount(), 2);
}

// A note grows only if it ends before the next start at 480. A note 480 long therefore stays at
// 480, although the overlap of 10 would allow 490. Before a note of the same pitch the overlap is
// not used, and one tick is left free.
TEST_F(MidiFunctionsTest, LegatoExtendsToTheNextStartAndNeverShortens)
{
    struct Case {
        const char* what;
        int32_t overlap;
        int32_t secondKey;
        double firstLength;
        double expected;
    } cases[] = {
        {"different pitch, overlap 10", 10, 62, 100.0, 490.0},
        {"same pitch: a tick short", 10, 60, 100.0, 479.0},
        {"already reaching", 10, 62, 480.0, 480.0},
        {"longer stays", 10, 62, 600.0, 600.0},
        {"negative overlap adds nothing", -5, 62, 100.0, 480.0},
        {"overlap 0", 0, 62, 100.0, 480.0},
    };
    for (const Case& c : cases) {
        PMidiSetup::resetForTesting();
        // Has to follow the reset, which would otherwise wipe out the overlap of this case.
        PMidiSetup::get().setOption(PMidiSetup::kTagLegatoOverlap, c.overlap);
        MDataNode* node = parts[0]->getNode();
        // Takes from the front and asks for the count again each time, since it shrinks with every
        // removal.
        while (node->getEventCount() > 0) {
            MEvent* gone = node->getEvent(0);
            node->removeEvent(gone);
            gone->release();
        }
        MMidiNote* first = note(0, 0.0, c.firstLength, 60);
        // Has no note after it, so its length depends on the part's end: 7680 - 480 + 10 = 7210
        // with an overlap of 10, and 7200 with -5.
        MMidiNote* second = note(0, 480.0, 100.0, c.secondKey);
        PartHolder holder;
        edit(holder, {0});
        EXPECT_EQ(send(holder, "Legato"), 1) << c.what;
        EXPECT_DOUBLE_EQ(first->getLength(), c.expected) << c.what;
        // The last note reaches the part's end (7,680) plus a positive overlap.
        EXPECT_DOUBLE_EQ(second->getLength(), 7680.0 - 480.0 + std::max(0, c.overlap)) << c.what;
    }
}

// The notes of a part as (start, length, pitch, channel, velocity), in node order.
struct Shape {
    double start, length;
    int32_t key, channel, velocity;
    // Compares member by member and the doubles exactly, so expected values must be ones the
    // functions reach without rounding.
    bool operator==(const Shape&) const = default;
};

// Lets the test library print readable notes when a comparison fails. It has to stand in the
// namespace of Shape to be found.
std::ostream& operator<<(std::ostream& out, const Shape& s)
{
    return out << "(" << s.start << ", " << s.length << ", key " << s.key << ", ch " << s.channel << ", vel "
               << s.velocity << ")";
}

// Checks a function by comparing the whole note list of part 0 before and after it. add() fills
// the part, shapes() reads it and run() ties the two to the undo history.
class NoteFunctionsTest : public MidiFunctionsTest {
protected:
    MMidiNote* add(const Shape& s)
    {
        MMidiNote* made = note(0, s.start, s.length, s.key, s.velocity);
        made->setChannel(s.channel);
        return made;
    }
    std::vector<Shape> shapes() const
    {
        std::vector<Shape> out;
        MDataNode* node = parts[0]->getNode();
        // Events that are not notes are skipped, so a test about controllers has to read the node
        // itself.
        for (int32_t e = 0; e < node->getEventCount(); ++e)
            if (auto* n = dynamic_cast<MMidiNote*>(node->getEvent(e)))
                out.push_back({n->getStart(), n->getLength(), n->getKey(), n->getChannel(), n->getValue()});
        return out;
    }
    // Works on its own copy of the list. All five values take part in the order, so two lists with
    // the same notes end up equal whatever their first order was.
    static std::vector<Shape> sorted(std::vector<Shape> list)
    {
        std::sort(list.begin(), list.end(), [](const Shape& a, const Shape& b) {
            return std::tie(a.start, a.length, a.key, a.channel, a.velocity) <
                   std::tie(b.start, b.length, b.key, b.channel, b.velocity);
        });
        return list;
    }
    // Runs the function over the first part: its notes afterwards, and after an undo the
    // notes before (when the run made an entry).
    std::vector<Shape> run(const char* name, bool expectEntry = true)
    {
        const std::vector<Shape> before = shapes();
        const int32_t count = undoCount();
        PartHolder holder;
        edit(holder, {0});
        EXPECT_EQ(send(holder, name), 1) << name;
        const std::vector<Shape> after = shapes();
        EXPECT_EQ(undoCount(), count + (expectEntry ? 1 : 0)) << name;
        if (expectEntry) {
            // The function's name is also the description of its undo entry, so one argument
            // serves for both.
            EXPECT_EQ(lastUndo(), name);
            undo();
            // Events of one start may come back in another order.
            EXPECT_EQ(sorted(shapes()), sorted(before)) << "undo of " << name;
            // Puts the function's result back after the undo check, so that the caller can look at
            // the node or run the function again.
            root->getActionProcessor()->redo();
        }
        // Read before the undo and redo, so the order of the notes is the one the function itself
        // left.
        return after;
    }
};

// Notes are doubles if start, key and channel agree. Length and velocity do not count, so the
// notes of 50 and 70 go although they differ from the first.
TEST_F(NoteFunctionsTest, DeleteDoublesKeepsTheFirstOfEqualNotesAndNotesOnOtherChannels)
{
    add({0, 100, 60, 0, 100});
    add({0, 50, 60, 0, 90});
    add({0, 70, 60, 0, 80});
    add({0, 100, 60, 1, 100});
    add({10, 100, 60, 0, 100});
    EXPECT_EQ(run("Delete Doubles"), (std::vector<Shape>{{0, 100, 60, 0, 100}, {0, 100, 60, 1, 100},
                                                          {10, 100, 60, 0, 100}}));
    // Nothing is left to delete now, so the run must still count as handled but add no undo entry.
    run("Delete Doubles", false);
}

TEST_F(NoteFunctionsTest, DeleteControllersKeepsNotesAndProgramChanges)
{
    add({0, 100, 60, 0, 100});
    auto place = [&](MMidiEvent* event, double start) {
        event->setStart(start);
        parts[0]->getNode()->addEvent(event);
    };
    // The pitch bend counts as a controller and goes with this one, while the program change
    // stays.
    place(new MMidiController(7, 100), 0);
    place(new MMidiProgramChange(5), 10);
    place(new MMidiPitchBend(), 20);
    run("Delete Controllers");
    // Class names, because shapes() would not show the events other than notes.
    std::vector<std::string> left;
    MDataNode* node = parts[0]->getNode();
    for (int32_t e = 0; e < node->getEventCount(); ++e)
        left.emplace_back(node->getEvent(e)->getClassName());
    EXPECT_EQ(left, (std::vector<std::string>{"MMidiNote", "MMidiProgramChange"}));
}

TEST_F(NoteFunctionsTest, FixedVelocityTakesTheInsertVelocity)
{
    add({0, 100, 60, 0, 30});
    add({100, 100, 62, 0, 100});
    // The velocity belongs to the editor layout of this project, so it is fetched through the
    // root's attributes.
    getMidiEditorLayoutData(PMidiSetup::get(), &root->getAttributes())->getInsertVelocity()->setValue(77);
    EXPECT_EQ(run("Fixed Velocity"), (std::vector<Shape>{{0, 100, 60, 0, 77}, {100, 100, 62, 0, 77}}));
}

// Controller 64 is the MIDI sustain pedal, 127 for down and 0 for up. The note on the pedal's
// channel is held from 0 until the release at 960, while the note on channel 1 keeps its length of
// 100.
TEST_F(NoteFunctionsTest, PedalsBecomeNoteLengthsOnTheirOwnChannel)
{
    add({0, 100, 60, 0, 100});
    add({0, 100, 62, 1, 100});
    auto* down = new MMidiController(64, 127);
    down->setStart(0);
    parts[0]->getNode()->addEvent(down);
    auto* up = new MMidiController(64, 0);
    up->setStart(960);
    parts[0]->getNode()->addEvent(up);
    EXPECT_EQ(run("Pedals To Note Length"), (std::vector<Shape>{{0, 960, 60, 0, 100}, {0, 100, 62, 1, 100}}));
    // The pedal-down went, the pedal-up stays.
    int32_t pedals = 0;
    MDataNode* node = parts[0]->getNode();
    // A pedal-up adds 1 and any other controller adds 100, so a sum of 1 means exactly one
    // pedal-up and nothing else.
    for (int32_t e = 0; e < node->getEventCount(); ++e)
        if (auto* c = dynamic_cast<MMidiController*>(node->getEvent(e)))
            pedals += c->getData2() == 0 ? 1 : 100;
    EXPECT_EQ(pedals, 1);
}

// A new start is the first start plus the last less the old one: 0 + 400 - 100 = 300. Lengths
// stay, and the list comes back in time order, so the keys read 64, 62, 60.
TEST_F(NoteFunctionsTest, ReverseMirrorsStartsAndALoneNoteKeepsItsPlace)
{
    add({0, 50, 60, 0, 100});
    add({100, 50, 62, 0, 100});
    add({400, 50, 64, 0, 100});
    EXPECT_EQ(run("Reverse"), (std::vector<Shape>{{0, 50, 64, 0, 100}, {300, 50, 62, 0, 100}, {400, 50, 60, 0, 100}}));
}

// First and last start are the same here: 240 + 240 - 240 = 240. Nothing changes, so no entry is
// made.
TEST_F(NoteFunctionsTest, ReverseOfALoneNoteLeavesItWhereItPlays)
{
    add({240, 50, 60, 0, 100});
    EXPECT_EQ(run("Reverse", false), (std::vector<Shape>{{240, 50, 60, 0, 100}}));
}

// The first note ends at 100, where the same pitch begins on another channel. The note 62 sounds
// at the same time as both but is left alone, because only equal pitches cut each other.
TEST_F(NoteFunctionsTest, DeleteOverlapsMonoCutsAtTheNextNoteOfThePitchWhateverItsChannel)
{
    add({0, 200, 60, 0, 100});
    add({100, 200, 60, 1, 100});
    add({150, 300, 62, 0, 100});
    EXPECT_EQ(run("Delete Overlaps (mono)"),
              (std::vector<Shape>{{0, 100, 60, 0, 100}, {100, 200, 60, 1, 100}, {150, 300, 62, 0, 100}}));
}

// Cutting at the note with the same start would leave a length of 0, so the next later start
// counts: 150. The second note already ends at 100 and stays.
TEST_F(NoteFunctionsTest, DeleteOverlapsMonoNeverCutsANoteToNothing)
{
    add({0, 200, 60, 0, 100});
    add({0, 100, 60, 1, 100}); // the same pitch at the same start: a double, not an overlap
    add({150, 100, 60, 0, 100});
    EXPECT_EQ(run("Delete Overlaps (mono)"),
              (std::vector<Shape>{{0, 150, 60, 0, 100}, {0, 100, 60, 1, 100}, {150, 100, 60, 0, 100}}));
}

// Here the pitch does not matter: all notes at 0 are held against the next later start, 100. The
// note of 200 is cut to 100, and the one that ends exactly there is not changed.
TEST_F(NoteFunctionsTest, DeleteOverlapsPolyCutsAChordWhereTheNextBegins)
{
    add({0, 200, 60, 0, 100});
    add({0, 100, 64, 0, 100});
    add({0, 40, 67, 0, 100}); // ends before the next chord: stays
    add({100, 100, 62, 0, 100});
    EXPECT_EQ(run("Delete Overlaps (poly)"), (std::vector<Shape>{{0, 100, 60, 0, 100}, {0, 100, 64, 0, 100},
                                                                  {0, 40, 67, 0, 100}, {100, 100, 62, 0, 100}}));
}

TEST_F(NoteFunctionsTest, FixedLengthsTakeTheLengthSnap)
{
    PMidiEditSettings* settings = getMidiEditorLayoutData(PMidiSetup::get(), &root->getAttributes());
    settings->getLengthSnap()->setValue(3); // a quarter note's snap setting
    // Taken from the same setting the function uses, so the test does not depend on a written-out
    // tick count.
    const double snap = PMidiLengthSnap::getSnapLength(3);
    add({0, 100, 60, 0, 100});
    add({500, 7, 62, 0, 100});
    EXPECT_EQ(run("Fixed Lengths"), (std::vector<Shape>{{0, snap, 60, 0, 100}, {500, snap, 62, 0, 100}}));
}

TEST_F(NoteFunctionsTest, RestrictPolyphonyAsksForTheVoicesAndCutsTheOldestNotes)
{
    // A three-note chord at one tick with one voice: the first two go, the last stays; a
    // later note cuts the one still sounding where it begins.
    add({0, 480, 60, 0, 100});
    add({0, 480, 64, 0, 100});
    add({0, 480, 67, 0, 100});
    add({240, 480, 72, 0, 100});
    // The keys are queued before the run, because the command waits for its dialog and returns
    // only when that has closed.
    host.hold(400).type("1").key(ui::kKeyReturn);
    // Cutting 60 and 64 at the tick where 67 begins would leave them empty, so they are removed.
    // The note 67 sounds until 240, where 72 takes the only voice.
    EXPECT_EQ(run("Restrict Polyphony"), (std::vector<Shape>{{0, 240, 67, 0, 100}, {240, 480, 72, 0, 100}}));
}

TEST_F(NoteFunctionsTest, RestrictPolyphonyTakesTheVoicesAtTheirBounds)
{
    for (int i = 0; i < 3; ++i)
        add({0, 480, 60 + i, 0, 100});
    // 0 counts as one voice and 101 as a hundred. With three notes sounding, every number from 3
    // up keeps them all.
    struct Case {
        const char* typed;
        size_t left;
    } cases[] = {{"0", 1}, {"1", 1}, {"2", 2}, {"3", 3}, {"4", 3}, {"99", 3}, {"100", 3}, {"101", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const int32_t count = undoCount();
        host.hold(400).type(c.typed).key(ui::kKeyReturn);
        PartHolder holder;
        edit(holder, {0});
        // The field holds the voices within 1 .. 100.
        EXPECT_EQ(send(holder, "Restrict Polyphony"), 1);
        EXPECT_EQ(shapes().size(), c.left);
        // Undoes only what this case added, so each case starts from three notes again and the
        // entry of no other step is touched.
        if (undoCount() > count)
            undo();
    }
}

TEST_F(NoteFunctionsTest, ACancelledVoicesDialogEndsTheCommandWithoutAnEntry)
{
    add({0, 480, 60, 0, 100});
    add({0, 480, 64, 0, 100});
    const int32_t count = undoCount();
    host.hold(400).key(ui::kKeyEscape);
    PartHolder holder;
    edit(holder, {0});
    // -1 sets a cancelled command apart from a handled one (1) and from an unknown name (0).
    EXPECT_EQ(send(holder, "Restrict Polyphony"), -1);
    EXPECT_EQ(undoCount(), count);
    EXPECT_EQ(shapes().size(), 2u);
}

} // namespace
} // namespace lumetra::testing
