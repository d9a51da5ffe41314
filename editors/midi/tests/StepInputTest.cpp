// Step input and the selection changer of a key editor in a real editor window, fed through
// their MIDI input ports as a keyboard's driver feeds them (the port's handler posts, the
// main thread enters the notes when the post is delivered).
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "devices/core/PMidiEvent.h"
#include "devices/core/PMidiPort.h"
#include "devices/core/PStudio.h"
#include "editors/midi/MDummyCommand.h"
#include "editors/midi/PMidiSelectionChanger.h"
#include "editors/midi/PMidiStepInput.h"
#include "editors/midi/tests/KeyEditorFixture.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "framework/GAction.h"
#include "framework/GSelection.h"
#include "midi/setup/MMidiQuantize.h"
#include "midi/setup/PMidiEditSettings.h"
#include "midi/setup/PMidiLengthSnap.h"
#include "model/commands/MCommand.h"
#include "transport/TGTransport.h"
#include "ui/controls/UValue.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Base fixture for both input paths: the keyboard is left unconnected here, and a derived fixture
// or the test body connects it to the input port under test. Times are global seconds unless a
// helper converts them; note starts and lengths are in the part's local time.
class MidiInputTest : public KeyEditorTest {
protected:
    void SetUp() override
    {
        KeyEditorTest::SetUp();
        // The transport is one instance shared by the whole process, so it is reset before and
        // after a test; otherwise locators and a cycle set by one test could reach the next.
        TGTransport::resetForTesting();
        // The ports connect through the studio.
        studio = new PStudio();
        open();
        editor->activateUnit(unit);
        // A straight quarter-note grid, the length snap linked to it: a step is 480 ticks.
        PMidiSetup::get().makeCurrentQuantize(MGridQuantize(2, MGridQuantize::kStraight));
        // With these three filters on, a played key supplies pitch, velocity and release velocity
        // itself. Tests that need another source switch a filter off after this point.
        for (UValue* filter : {settings()->getPitchFilter(), settings()->getOnVelocityFilter(),
                               settings()->getOffVelocityFilter()})
            filter->setValue(1);
        // Step insertion starts without moving later events; the Add Right test switches this on
        // halfway to compare both behaviours.
        settings()->getMoveInsert()->setValue(0);
        settings()->getLengthSnap()->setValue(PMidiLengthSnap::kLinked);
        keyboard = new PMidiOutput(nullptr, "Keyboard");
    }
    void TearDown() override
    {
        // The connections go first, while the ports still exist, then the keyboard, then the
        // editor window. The studio is deleted after all of these because the ports connect
        // through it.
        keyboard->disconnectAll();
        keyboard->release();
        KeyEditorTest::TearDown();
        studio->deactivate();
        studio->clear();
        delete studio;
        TGTransport::resetForTesting();
    }
    PMidiEditSettings* settings() { return getMidiEditorLayoutData(PMidiSetup::get(), &root->getAttributes()); }
    // Sends a menu-style action to the unit the way the window would and hands back the message
    // result; the tests take 1 to mean that the unit handled it.
    int32_t perform(const char* category, const char* name)
    {
        FMessage message(kActionPerform);
        message.setObject("Action", new GAction(category, name), 1);
        return offerMessage(unit, &message);
    }
    // The keyboard's messages arrive on the driver's thread; the main thread then delivers.
    void play(std::initializer_list<PMidiEvent> events)
    {
        // The lambda captures the events by reference, which holds because the thread is joined
        // before this call returns. The join also means the whole batch has been sent before the
        // main thread delivers any of it, so to observe a state between two keys a test must split
        // them over two calls.
        std::thread input([&] {
            for (const PMidiEvent& e : events) {
                auto* event = new PMidiEvent(e);
                keyboard->sendEvent(event);
                // Drops the test's own reference straight after sending; whatever still needs the
                // event when the main thread delivers must hold its own.
                event->release();
            }
        });
        input.join();
        FMessenger::getMessenger()->dispatch();
    }
    // Status 0x90 is note-on and 0x80 note-off, both on the first MIDI channel. The default
    // release of 64 equals the release a note has when none is taken from the keyboard, so tests
    // of the release pass a different number.
    static PMidiEvent on(uint8_t key, uint8_t velocity = 100) { return PMidiEvent(0x90, key, velocity); }
    static PMidiEvent off(uint8_t key, uint8_t velocity = 64) { return PMidiEvent(0x80, key, velocity); }
    // Reads the editor's insert position, whereas setPosition goes through the unit; a test using
    // both therefore also checks that the two stay in agreement.
    double position() { return editor->getInsertPosition().convertInto(gSecondsDomain); }
    void setPosition(double seconds) { unit->setStepPosition(TTime(gSecondsDomain, seconds)); }
    // The global time one quarter note after the time.
    double quarterAfter(double seconds) { return partContext->ppqToSeconds(partContext->secondsToPPQ(seconds) + 480.0); }
    // Start and length are global seconds. The length is the difference of two converted
    // positions, since the conversion maps points in time and not durations. The note goes
    // straight into the part's node without a command, so a later undo leaves it in place, and the
    // returned pointer can be compared by identity.
    MMidiNote* addNote(double start, double length, int32_t pitch, int32_t velocity = 80)
    {
        auto* note = new MMidiNote(pitch, velocity);
        note->setStart(partContext->globalToLocal(start));
        note->setLength(partContext->globalToLocal(start + length) - partContext->globalToLocal(start));
        part->getNode()->addEvent(note);
        return note;
    }
    std::vector<MMidiNote*> sortedNotes() const
    {
        std::vector<MMidiNote*> all = notes();
        // Chord notes share one start, and the stable sort leaves them in the order notes() gave
        // them; the chord test relies on this when it compares pitches by index.
        std::stable_sort(all.begin(), all.end(),
                         [](MMidiNote* a, MMidiNote* b) { return a->getStart() < b->getStart(); });
        return all;
    }
    // An empty history gives an empty string, so a string comparison fails with a readable message
    // instead of reading through null.
    const char* lastEntry()
    {
        GAction* done = history()->getUndoAction();
        return done ? done->getDescription().text() : "";
    }

    PMidiOutput* keyboard = nullptr;
    PStudio* studio = nullptr;
};

class StepInputTest : public MidiInputTest {
protected:
    void SetUp() override
    {
        MidiInputTest::SetUp();
        unit->getValue("stepInput");
        // These are fatal checks because the lines below use the step input and its port as
        // pointers. GoogleTest skips the test body after a fatal failure in SetUp but still runs
        // TearDown.
        ASSERT_EQ(perform("Edit", "Toggle Step Input"), 1);
        step = unit->getStepInput();
        ASSERT_TRUE(step->isActive());
        ASSERT_NE(step->getInputPort(), nullptr);
        EXPECT_STREQ(step->getInputPort()->getName().text(), "MidiStepInputPort");
        ASSERT_TRUE(keyboard->connect(step->getInputPort()));
    }
    PMidiStepInput* step = nullptr;
};

TEST_F(StepInputTest, AChordIsThreeNotesOfOneStepInOneUndoEntryAndThePositionAdvancesOnce)
{
    setPosition(1.0);
    const int32_t entries = history()->countUndoActions();
    // The three note-ons are delivered while no key has been released, which is what makes them
    // one chord and not three steps.
    play({on(60, 90), on(64, 100), on(67, 110)});
    EXPECT_TRUE(notes().empty()) << "nothing before the keys go up";
    EXPECT_EQ(step->getHeldCount(), 3);
    // Key 64 goes up first and completes the chord. Its release of 30 must not reach any note,
    // because 60 was the first key pressed. The two remaining releases must add neither notes nor
    // a second undo entry.
    play({off(64, 30), off(60), off(67)});
    const std::vector<MMidiNote*> chord = sortedNotes();
    ASSERT_EQ(chord.size(), 3u);
    const double start = partContext->globalToLocal(1.0);
    // A quarter in local time, taken as end minus start, in the same way as addNote does it.
    const double length = partContext->globalToLocal(quarterAfter(1.0)) - start;
    const int32_t pitches[] = {60, 64, 67}, velocities[] = {90, 100, 110};
    for (size_t i = 0; i < chord.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(chord[i]->getStart(), start);
        EXPECT_DOUBLE_EQ(chord[i]->getLength(), length);
        EXPECT_EQ(chord[i]->getKey(), pitches[i]);
        EXPECT_EQ(chord[i]->getData2(), velocities[i]);
        // The first key is not the one released: every note keeps the usual release.
        EXPECT_EQ(chord[i]->getData3(), 64);
    }
    EXPECT_EQ(history()->countUndoActions(), entries + 1);
    EXPECT_STREQ(lastEntry(), "Step Input");
    EXPECT_DOUBLE_EQ(position(), quarterAfter(1.0)) << "one step on";
    history()->undo();
    EXPECT_TRUE(notes().empty()) << "one undo takes the chord";
}

TEST_F(StepInputTest, EachStepOfAQuarterGridIs480TicksAndTheFiltersDecidePitchAndVelocities)
{
    struct Case {
        const char* what;
        int32_t pitchFilter, onVelocityFilter, offVelocityFilter;
        uint8_t key, velocity, release;
        // The values expected in the note. With the pitch filter off, key 72 is entered as 60 and
        // its release of 30 is replaced by 64; with the release filter off the release becomes 0.
        int32_t pitch, noteVelocity, noteRelease;
    } const cases[] = {
        {"all filters on", 1, 1, 1, 72, 90, 30, 72, 90, 30},
        {"pitch filter off", 0, 1, 1, 72, 90, 30, 60, 90, 64},
        {"note-on velocity off", 1, 0, 1, 72, 90, 30, 72, 100, 30},
        {"release velocity off", 1, 1, 0, 72, 90, 30, 72, 90, 0},
    };
    // Used when the note-on velocity filter is off. It differs from the played 90, so that case
    // shows which of the two was taken.
    settings()->getInsertVelocity()->setValue(100);
    setPosition(0.5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        settings()->getPitchFilter()->setValue(c.pitchFilter);
        settings()->getOnVelocityFilter()->setValue(c.onVelocityFilter);
        settings()->getOffVelocityFilter()->setValue(c.offVelocityFilter);
        // A case starts where the one before left off, 480 ticks later, so the note just entered
        // has the latest start and is the last of the sorted notes.
        const double at = position();
        const size_t before = notes().size();
        play({on(c.key, c.velocity), off(c.key, c.release)});
        ASSERT_EQ(notes().size(), before + 1);
        MMidiNote* note = sortedNotes().back();
        EXPECT_DOUBLE_EQ(note->getStart(), partContext->globalToLocal(at));
        EXPECT_EQ(note->getKey(), c.pitch);
        EXPECT_EQ(note->getData2(), c.noteVelocity);
        // With the pitch filter off the note's pitch is not the key released.
        EXPECT_EQ(note->getData3(), c.noteRelease);
        EXPECT_NEAR(partContext->secondsToPPQ(position()) - partContext->secondsToPPQ(at), 480.0, 1e-6);
    }
}

TEST_F(StepInputTest, ReleasingTheSecondKeyFirstEntersBothAndTheFirstKeysReleaseDoesNothing)
{
    setPosition(1.0);
    // 60 is held first, but the release of 62 already enters both notes. 60 is still down
    // afterwards, and its late release is the subject of the second half.
    play({on(60), on(62), off(62, 20)});
    const std::vector<MMidiNote*> both = sortedNotes();
    ASSERT_EQ(both.size(), 2u);
    for (MMidiNote* note : both)
        EXPECT_EQ(note->getData3(), 64) << "the second key's release is not the first note's";
    const int32_t entries = history()->countUndoActions();
    const double after = position();
    play({off(60, 10)});
    EXPECT_EQ(notes().size(), 2u);
    EXPECT_EQ(history()->countUndoActions(), entries);
    // An exact comparison is right here: the position must not be written at all, so no rounding
    // can arise.
    EXPECT_EQ(position(), after);
}

TEST_F(StepInputTest, WithTheCycleOnAStepThatReachesTheRightLocatorGoesBackToTheLeft)
{
    TGTransport& transport = TGTransport::instance();
    // Bars 1 and 2 of the 4/4 signature.
    const double bar2 = partContext->ppqToSeconds(1920.0);
    transport.setLocators(TTime(gSecondsDomain, 0.0), TTime(gSecondsDomain, bar2));
    transport.setCycleOn(true);
    const double lastQuarter = partContext->ppqToSeconds(1440.0);
    struct Case {
        const char* what;
        double from, to;
    } const cases[] = {
        {"the last quarter of the cycle", lastQuarter, 0.0},
        {"one quarter earlier", partContext->ppqToSeconds(960.0), lastQuarter},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setPosition(c.from);
        play({on(60), off(60)});
        EXPECT_NEAR(position(), c.to, 1e-9);
    }
    // "Left" at the left locator goes round to the right one.
    setPosition(0.0);
    EXPECT_EQ(perform("Navigate", "Left"), 1);
    // The target is the right locator itself at 1920 ticks, not the last step start at 1440.
    EXPECT_NEAR(position(), bar2, 1e-9);
    // Switched on outside the cycle (at its right end or after), step input starts at its left.
    for (const double outside : {bar2, bar2 + 1.0}) {
        // Step input is on when the loop body begins. It is switched off, the position is set
        // while it is off, and switching it on again applies the cycle rule. The right locator
        // itself counts as outside.
        ASSERT_EQ(perform("Edit", "Toggle Step Input"), 1);
        ASSERT_FALSE(step->isActive());
        setPosition(outside);
        ASSERT_EQ(perform("Edit", "Toggle Step Input"), 1);
        EXPECT_NEAR(position(), 0.0, 1e-9) << outside;
    }
    // Inside it the position stays.
    ASSERT_EQ(perform("Edit", "Toggle Step Input"), 1);
    setPosition(lastQuarter);
    ASSERT_EQ(perform("Edit", "Toggle Step Input"), 1);
    EXPECT_NEAR(position(), lastQuarter, 1e-9);
}

TEST_F(StepInputTest, RightAtThePartsEndLengthensItInOneEntryAndInsideOnlyMoves)
{
    const int32_t entries = history()->countUndoActions();
    setPosition(1.0);
    EXPECT_EQ(perform("Navigate", "Right"), 1);
    EXPECT_DOUBLE_EQ(position(), quarterAfter(1.0));
    EXPECT_EQ(history()->countUndoActions(), entries) << "inside the part: no entry";
    const double end = part->getStart() + part->getLength();
    setPosition(end);
    // Fatal, because the rest depends on the position being accepted exactly at the part's end; if
    // it were held back inside the part, "Right" would merely move.
    ASSERT_DOUBLE_EQ(position(), end);
    EXPECT_EQ(perform("Navigate", "Right"), 1);
    EXPECT_EQ(history()->countUndoActions(), entries + 1);
    EXPECT_STREQ(lastEntry(), "Insert Step Forward");
    EXPECT_NEAR(part->getStart() + part->getLength(), quarterAfter(end), 1e-9) << "one step longer";
    GAction* done = history()->getUndoAction();
    // Both the undo action and its command may be absent, so null is carried through to the
    // assertion instead of being dereferenced.
    auto* command = done ? dynamic_cast<MCommand*>(done->getAttribute("Command")) : nullptr;
    ASSERT_NE(command, nullptr);
    EXPECT_TRUE(command->containsClass("MDummyCommand")) << "the entry names the part's events";
    history()->undo();
    EXPECT_DOUBLE_EQ(part->getStart() + part->getLength(), end);
}

TEST_F(StepInputTest, AddRightAndAddLeftInsertAndDeleteAStepOfTime)
{
    // A note across the step start, one inside the step and one after it.
    const double q = quarterAfter(0.0);
    // In quarters the notes cover 1 to 2, 1.75 to 2.25 and 4 to 5. A step from 1.5 covers 1.5 to
    // 2.5: the first note crosses its start, the second begins inside it and the third lies beyond
    // it.
    addNote(q * 1.0, q * 1.0, 50);
    addNote(q * 1.75, q * 0.5, 52);
    MMidiNote* later = addNote(q * 4.0, q * 1.0, 54);
    const double laterStart = later->getStart();
    setPosition(q * 1.5);
    // Without move-insert the step's time is erased: the note across is cut at the start.
    EXPECT_EQ(perform("Navigate", "Add Right"), 1);
    EXPECT_STREQ(lastEntry(), "Insert Step Forward");
    const std::vector<MMidiNote*> left = sortedNotes();
    ASSERT_EQ(left.size(), 2u) << "what lies in the step goes";
    EXPECT_EQ(left[0]->getKey(), 50);
    EXPECT_NEAR(partContext->eventStartToGlobal(left[0]), q * 1.0, 1e-9);
    EXPECT_NEAR(partContext->eventEndToGlobal(left[0]), q * 1.5, 1e-9);
    // Compared by pointer: the note outside the step must be the same object, not a copy put in
    // its place.
    EXPECT_EQ(left[1], later);
    EXPECT_DOUBLE_EQ(later->getStart(), laterStart) << "later events stay";
    history()->undo();
    // The undo has to bring back the removed note and the cut one before the second half begins.
    ASSERT_EQ(notes().size(), 3u);
    // With move-insert later events make room and come back with "Add Left".
    settings()->getMoveInsert()->setValue(1);
    // A step inserted at quarter 2 pushes the note at 4 to 5. "Add Left" from quarter 3 then
    // removes the time from 2 to 3, which returns the note to 4 and leaves the position at 2.
    setPosition(q * 2.0);
    EXPECT_EQ(perform("Navigate", "Add Right"), 1);
    EXPECT_NEAR(partContext->eventStartToGlobal(later), q * 5.0, 1e-9);
    setPosition(q * 3.0);
    EXPECT_EQ(perform("Navigate", "Add Left"), 1);
    EXPECT_STREQ(lastEntry(), "Delete Step Backward");
    EXPECT_DOUBLE_EQ(later->getStart(), laterStart);
    EXPECT_NEAR(position(), q * 2.0, 1e-9);
}

TEST_F(StepInputTest, KeysStillDownWhenStepInputStopsEnterNothing)
{
    setPosition(1.0);
    play({on(60), on(64)});
    EXPECT_EQ(step->getHeldCount(), 2);
    ASSERT_EQ(perform("Edit", "Toggle Step Input"), 1);
    EXPECT_FALSE(step->isActive());
    // Stopping drops the held keys, so the release that follows finds nothing to complete and no
    // chord is entered late.
    EXPECT_EQ(step->getHeldCount(), 0);
    EXPECT_EQ(step->getInputPort(), nullptr) << "the port is closed";
    play({off(60)});
    EXPECT_TRUE(notes().empty());
}

// An editor with a step of its own for a pitch, as the drum editor has from its map.
class PitchStepClient : public PMidiStepInputClient {
public:
    explicit PitchStepClient(MEditContext* context) : context_(context) {}
    MEditContext* getCurrentContext() override { return context_; }
    bool getStepPosition(TTime& time) override
    {
        time = TTime(gSecondsDomain, position);
        return true;
    }
    void setStepPosition(const TTime& time) override { position = time.convertInto(gSecondsDomain); }
    void stepInputActivated(bool) override {}
    // Returning false leaves length and next untouched and makes the caller use the grid step.
    // Both outputs are ticks, but length is a duration while next is an absolute position, hence
    // start + 240.
    bool getPitchStep(int32_t pitch, double start, double& length, double& next) override
    {
        if (pitch != kOwnPitch)
            return false;
        length = 60.0;
        next = start + 240.0;
        return true;
    }
    static constexpr uint8_t kOwnPitch = 38;
    double position = 1.0;

private:
    MEditContext* context_;
};

// Built on the base fixture, so the unit's own step input is never switched on and the keyboard
// feeds just the one made here.
TEST_F(MidiInputTest, AnEditorsOwnStepForAPitchGivesTheNotesLengthAndTheNextPosition)
{
    PitchStepClient client(partContext);
    auto* step = new PMidiStepInput(&client);
    ASSERT_TRUE(step->setActive(true));
    ASSERT_TRUE(keyboard->connect(step->getInputPort()));
    struct Case {
        uint8_t key;
        // Pitch 38 uses the client's step: a note of 60 ticks and an advance of 240. Pitch 40 is
        // refused by the client, so the 480-tick grid gives both values.
        double length, advance; // ticks
    } const cases[] = {{PitchStepClient::kOwnPitch, 60.0, 240.0}, {40, 480.0, 480.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.key));
        const double at = client.position;
        const double startTicks = partContext->secondsToPPQ(at);
        play({on(c.key), off(c.key)});
        MMidiNote* note = sortedNotes().back();
        EXPECT_EQ(note->getKey(), c.key);
        EXPECT_NEAR(partContext->secondsToPPQ(partContext->eventEndToGlobal(note)) - startTicks, c.length, 1e-6);
        EXPECT_NEAR(partContext->secondsToPPQ(client.position) - startTicks, c.advance, 1e-6);
    }
    // The port is disconnected before its owner is released, and the release comes before the
    // client, a local variable that the step input points to, goes out of scope.
    keyboard->disconnectAll();
    step->release();
}

class SelectionChangerTest : public MidiInputTest {
protected:
    void SetUp() override
    {
        MidiInputTest::SetUp();
        const double q = quarterAfter(0.0);
        // Four adjoining quarters from time 0, all with pitch 60 and velocity 80, so that any
        // change made by a key stands out.
        for (int32_t i = 0; i < 4; ++i)
            phrase.push_back(addNote(q * i, q, 60, 80));
        unit->getValue("selChanger");
        ASSERT_EQ(perform("Edit", "Toggle MIDI Input"), 1);
        changer = unit->getSelectionChanger();
        ASSERT_TRUE(changer->isActive());
        ASSERT_NE(changer->getInputPort(), nullptr);
        EXPECT_STREQ(changer->getInputPort()->getName().text(), "MidiSelChangerInputPort");
        ASSERT_TRUE(keyboard->connect(changer->getInputPort()));
    }
    void select(std::initializer_list<MMidiNote*> notes)
    {
        GSelection* selection = viewer->getSelection();
        // Clearing first matters because the changer moves the selection itself, and leftovers
        // from an earlier key would take part in the next.
        selection->removeAll();
        for (MMidiNote* note : notes)
            selection->add(note);
    }
    std::vector<MMidiNote*> phrase;
    PMidiSelectionChanger* changer = nullptr;
};

TEST_F(SelectionChangerTest, OneSelectedNoteTakesEachKeyAndTheSelectionWalksThroughThePhrase)
{
    select({phrase[0]});
    const uint8_t keys[] = {62, 64, 65, 67};
    for (size_t i = 0; i < phrase.size(); ++i) {
        SCOPED_TRACE(i);
        play({on(keys[i], 90), off(keys[i])});
        EXPECT_EQ(phrase[i]->getKey(), keys[i]);
        EXPECT_EQ(phrase[i]->getData2(), 90);
        GSelection* selection = viewer->getSelection();
        // The changer selects the following note once a key has been taken, so one selected note
        // is enough to replay the whole phrase.
        if (i + 1 < phrase.size()) {
            EXPECT_EQ(selection->getCount(), 1);
            EXPECT_TRUE(selection->contains(phrase[i + 1])) << "the next note";
        } else {
            EXPECT_TRUE(selection->isEmpty()) << "the part's last note leaves nothing selected";
        }
        EXPECT_STREQ(lastEntry(), "MIDI Step Input");
    }
    // A key with nothing selected changes nothing and holds nothing.
    const int32_t entries = history()->countUndoActions();
    // Sent without its release so that the held count is read while the key is physically down.
    play({on(70)});
    EXPECT_EQ(changer->countHeldKeys(), 0);
    play({off(70)});
    EXPECT_EQ(history()->countUndoActions(), entries);
}

TEST_F(SelectionChangerTest, KeysHeldTogetherChangeTheSelectedNotesInOrderAsOneUndoEntry)
{
    select({phrase[1], phrase[2], phrase[3]});
    const int32_t entries = history()->countUndoActions();
    play({on(70, 101), on(71, 102), on(72, 103)});
    EXPECT_TRUE(viewer->getSelection()->isEmpty()) << "each key takes one selected note, the last the part's last";
    EXPECT_EQ(history()->countUndoActions(), entries) << "the entry waits for the last key";
    // The releases come in another order than the presses. Each must land on the note its own key
    // changed: 71 was the second key, so 11 goes to phrase[2]. This differs from step input, where
    // a chord keeps the usual release.
    play({off(71, 11), off(70, 10), off(72, 12)});
    // Pitch, velocity and release for each note of the phrase. The first row is the note that was
    // not selected and must keep its original values.
    const int32_t expected[][3] = {{60, 80, 64}, {70, 101, 10}, {71, 102, 11}, {72, 103, 12}};
    for (size_t i = 0; i < phrase.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(phrase[i]->getKey(), expected[i][0]);
        EXPECT_EQ(phrase[i]->getData2(), expected[i][1]);
        EXPECT_EQ(phrase[i]->getData3(), expected[i][2]);
    }
    EXPECT_EQ(history()->countUndoActions(), entries + 1);
    EXPECT_STREQ(lastEntry(), "MIDI Step Input");
    history()->undo();
    for (size_t i = 0; i < phrase.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(phrase[i]->getKey(), 60);
        EXPECT_EQ(phrase[i]->getData2(), 80);
        EXPECT_EQ(phrase[i]->getData3(), 64);
    }
}

TEST_F(SelectionChangerTest, TheFiltersChooseWhatAKeyChanges)
{
    struct Case {
        const char* what;
        int32_t pitchFilter, onVelocityFilter;
        int32_t pitch, velocity;
    } const cases[] = {
        {"both", 1, 1, 70, 110},
        {"velocity only", 0, 1, 60, 110},
        {"pitch only", 1, 0, 70, 80},
        {"neither", 0, 0, 60, 80},
    };
    // Keeps the played release of 5 out of the note. Here a filter that is off preserves the
    // note's existing value, unlike step input, which writes 0.
    settings()->getOffVelocityFilter()->setValue(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The note is put back directly, without a command, because the case before may have
        // changed it. It must also be selected again, since the last key moved the selection on to
        // the next note.
        phrase[0]->setKey(60);
        phrase[0]->setData2(80);
        select({phrase[0]});
        settings()->getPitchFilter()->setValue(c.pitchFilter);
        settings()->getOnVelocityFilter()->setValue(c.onVelocityFilter);
        play({on(70, 110), off(70, 5)});
        EXPECT_EQ(phrase[0]->getKey(), c.pitch);
        EXPECT_EQ(phrase[0]->getData2(), c.velocity);
        EXPECT_EQ(phrase[0]->getData3(), 64) << "the release filter is off";
    }
}

}} // namespace LUMETRA_UNIT
} // namespace lumetra::testing
