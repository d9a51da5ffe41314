// The note controller of the info line: the seven values a note shows, an edit of one note
// as one step, a multiple selection edited relative to its first note (absolute with the
// command key) with one note out of range cancelling all, and the sound of a pitch step.
#include "editors/eventframework/MEditContextHolder.h"
#include "editors/eventframework/MEventController.h"
#include "editors/eventframework/MRelativeTimeValue.h"
#include "editors/eventframework/tests/EventViewFixture.h"
#include "editors/midi/MMidiNoteController.h"
#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/object/FInitializer.h"
#include "framework/GActionProcessor.h"
#include "framework/GSelection.h"
#include "midi/data/MMidiCommands.h"
#include "midi/data/MMidiEvent.h"
#include "midi/data/MMidiPartEvent.h"
#include "midi/tracks/MMidiTrackEvent.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MRoot.h"
#include "platform/ui/Events.h"
#include "platform/ui/UiTestHost.h"
#include "transport/TTime.h"
#include "transport/TTimeDomain.h"
#include "transport/values/TTimeValue.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UController.h"
#include "ui/windows/UKeyCode.h"
#include "ui/windows/UWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Counts the "Play Feedback" messages it is sent.
class FeedbackWindow : public UWindow {
public:
    FeedbackWindow() : UWindow(URect(10, 10, 200, 200), UWindow::kStyleCloseBox, "feedback") {}
    // Returning true marks "Play Feedback" as handled here. Every other message, a null one
    // included, goes on to UWindow, so the window otherwise behaves as usual.
    bool handleMessage(FMessage* message) override
    {
        if (message && message->is("Play Feedback")) {
            ++played;
            return true;
        }
        return UWindow::handleMessage(message);
    }
    int32_t played = 0;
};

// Holds one project with a track and a part, and the chain of contexts from the project through
// the track to the part. Notes are placed in the part's own time, which partContext turns into
// global seconds. The holder carries that context for controllers made from a selection.
class MidiNoteControllerTest : public EditorWindowTest {
protected:
    void SetUp() override
    {
        static const bool started = FInitializer::runAll(); // the components' start-up hook
        (void)started;
        openProject();
        track = new MMidiTrackEvent(root, PortReference(), "Keys");
        rootNode->addEvent(track);
        trackContext = new MEditContext(context, track);
        part = new MMidiPartEvent("Part", TTimeDomain(root->getTempoMap(), root->getSignatureMap()));
        part->setLength(7680.0);
        track->getNode()->addEvent(part);
        partContext = new MEditContext(trackContext, part);
        holder.addContext(partContext);
    }
    void TearDown() override
    {
        // Taken down in the reverse order of SetUp(): the holder lets go of the part's context
        // first, each context goes before the one it was built on, and the project closes last.
        holder.removeAllContexts();
        partContext->release();
        trackContext->release();
        closeProject();
    }
    // Takes start and length in the part's time and the channel counted from 0. The pointer
    // returned stays usable until clearNotes() releases the note.
    MMidiNote* note(double start, double length, int32_t key, int32_t velocity, int32_t channel = 0, int32_t off = 64)
    {
        auto* made = new MMidiNote(key, velocity);
        made->setStart(start);
        made->setLength(length);
        made->setChannel(uint8_t(channel));
        made->setData3(uint8_t(off));
        part->getNode()->addEvent(made);
        return made;
    }
    // Always takes event 0 until none is left, and releases each event only once the node no
    // longer has it. Pointers from note() must not be used afterwards, so the tests release a
    // controller before they clear its notes.
    void clearNotes()
    {
        MDataNode* node = part->getNode();
        while (node->getEventCount() > 0) {
            MEvent* event = node->getEvent(0);
            node->removeEvent(event);
            event->release();
        }
    }
    // Meant only for an event that has a controller, as the result of createFor() is used at once.
    // The context is needed to show start and end as global times. The caller releases the
    // controller.
    MMidiNoteController* single(MMidiNote* shown)
    {
        auto* controller = static_cast<MMidiNoteController*>(MEventController::createFor(shown));
        controller->setContext(partContext);
        return controller;
    }
    // The selection is filled in the order of the vector, so notes[0] becomes the first selected
    // note, the one whose values are shown. It is a member because the controller is given its
    // address.
    MMidiNoteController* multiple(const std::vector<MMidiNote*>& notes)
    {
        selection.removeAll();
        for (MMidiNote* n : notes)
            selection.add(n);
        return static_cast<MMidiNoteController*>(MEventController::createMultiController(&selection, &holder));
    }
    int32_t undoCount() const { return root->getActionProcessor()->countUndoActions(); }
    std::string lastUndo() const
    {
        GAction* last = root->getActionProcessor()->getUndoAction();
        return last ? last->getDescription().text() : "";
    }

    MMidiTrackEvent* track = nullptr;
    MEditContext* trackContext = nullptr;
    MMidiPartEvent* part = nullptr;
    MEditContext* partContext = nullptr;
    MEditContextHolder holder;
    GSelectionList selection;
};

TEST_F(MidiNoteControllerTest, TheSevenValuesShowTheNoteAndOnlyNotesGetAController)
{
    MMidiNote* shown = note(480.0, 240.0, 64, 90, 2, 40);
    MMidiNoteController* controller = single(shown);
    ASSERT_NE(controller, nullptr);
    // Channel 2 of the note appears as 3: the value counts channels from 1 while the event counts
    // from 0. The other three are shown as stored.
    const struct {
        const char* name;
        int32_t tag;
        int32_t shownValue;
    } values[] = {
        {"pitch", 1003, 64}, {"noteOnVelocity", 1004, 90}, {"channel", 1005, 3}, {"noteOffVelocity", 1006, 40},
    };
    for (const auto& v : values) {
        SCOPED_TRACE(v.name);
        UValue* value = controller->findValue(v.name);
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->getTag(), v.tag);
        EXPECT_EQ(value->getValue(), v.shownValue);
        EXPECT_EQ(controller->findValue(v.name), value) << "made once";
    }
    auto* start = static_cast<TTimeValue*>(controller->findValue("start"));
    auto* end = static_cast<TTimeValue*>(controller->findValue("end"));
    auto* length = static_cast<MRelativeTimeValue*>(controller->findValue("length"));
    EXPECT_DOUBLE_EQ(start->getTime().convertInto(gSecondsDomain), partContext->eventStartToGlobal(shown));
    EXPECT_DOUBLE_EQ(end->getTime().convertInto(gSecondsDomain), partContext->eventEndToGlobal(shown));
    EXPECT_DOUBLE_EQ(length->getTimeValue(), 240.0);
    // The name for the lookup is "noteOnVelocity"; "Velocity" is only the title in the info line,
    // and an unknown name gives null.
    EXPECT_EQ(controller->findValue("velocity"), nullptr);
    const char* titles[] = {"Start Position", "End", "Length", "Pitch", "Velocity", "Channel", "Off Velocity"};
    EXPECT_EQ(controller->getInfoCount(), 7);
    // Runs from one below the first index to one above the last, so both -1 and 7 have to give no
    // title and no control.
    for (int32_t i = -1; i <= 7; ++i) {
        SCOPED_TRACE(i);
        const bool field = i >= 0 && i < 7;
        EXPECT_EQ(controller->getInfoTitle(i) != nullptr, field);
        if (field) {
            EXPECT_STREQ(controller->getInfoTitle(i), titles[i]);
        }
        UView* control = controller->createInfoControl(i);
        EXPECT_EQ(control != nullptr, field);
        if (control)
            control->release();
    }
    controller->release();
    auto* other = new MMidiController(7, 100);
    EXPECT_EQ(MEventController::createFor(other), nullptr);
    other->release();
}

// Once a value is shown, the controller hears the note's node and root: an edit made
// elsewhere and its undo show in the values, for one note and for a selection (whose first
// note is shown); a controller released hears nothing more.
TEST_F(MidiNoteControllerTest, TheValuesFollowAnEditMadeElsewhereAndItsUndo)
{
    MMidiNote* first = note(480.0, 240.0, 64, 90);
    MMidiNote* second = note(960.0, 240.0, 67, 70);
    // An open project tells the nodes' dependents of their changes from the idle pass.
    ASSERT_TRUE(root->activate());
    // Does the work of the idle pass at once: changes wait in the dependency table until it is
    // flushed, so each check of a shown value follows a flush.
    auto flush = [] { FDependencies::getTable().flushDeferred(nullptr); };
    // Both passes use the same two notes, which works because every command is undone before the
    // pass ends and the first note is back at pitch 64 and velocity 90.
    for (const bool several : {false, true}) {
        SCOPED_TRACE(several ? "selection" : "one note");
        MMidiNoteController* controller = several ? multiple({first, second}) : single(first);
        ASSERT_NE(controller, nullptr);
        UValue* velocity = controller->findValue("noteOnVelocity");
        UValue* pitch = controller->findValue("pitch");
        ASSERT_NE(velocity, nullptr);
        ASSERT_NE(pitch, nullptr);
        // Velocity is set first and pitch second, so they are undone the other way round: the
        // first undo brings pitch 70 back to 64 and leaves velocity at 101, the second brings
        // velocity back to 90.
        for (MCommand* command : {static_cast<MCommand*>(new MMidiCVerticalCommand(first, part->getNode(), 101)),
                                  static_cast<MCommand*>(new MMidiPitchCommand(first, part->getNode(), 70))}) {
            command->perform("Elsewhere", root);
            command->release();
        }
        flush();
        EXPECT_EQ(velocity->getValue(), 101);
        EXPECT_EQ(pitch->getValue(), 70);
        root->getActionProcessor()->undo();
        flush();
        EXPECT_EQ(pitch->getValue(), 64);
        EXPECT_EQ(velocity->getValue(), 101);
        root->getActionProcessor()->undo();
        flush();
        EXPECT_EQ(velocity->getValue(), 90);
        // Another note's change is seen as a change of the part: the shown note's values stay.
        auto* other = new MMidiCVerticalCommand(second, part->getNode(), 20);
        // In the selection pass this note is selected too, but the values show the first note, so
        // 20 must not appear in the velocity field.
        other->perform("Elsewhere", root);
        other->release();
        flush();
        EXPECT_EQ(velocity->getValue(), 90);
        root->getActionProcessor()->undo();
        flush();
        controller->release();
        // Released: the node and root no longer speak to it (a freed listener would be
        // reached here).
        auto* after = new MMidiCVerticalCommand(first, part->getNode(), 33);
        after->perform("After", root);
        after->release();
        flush();
        EXPECT_EQ(first->getValue(), 33);
        root->getActionProcessor()->undo();
        flush();
    }
    root->deactivate();
}

TEST_F(MidiNoteControllerTest, AnEditOfOneNoteIsOneStepAndAnEditThatChangesNothingIsNone)
{
    // Values are entered as they are shown, so channel 1 is stored as 0 and 16 as 15. The rows
    // with 0, 127, 1 and 16 try the ends of the ranges, where an edit must still be accepted.
    const struct {
        const char* name;
        int32_t entered;
        int32_t stored; // the note's field afterwards
        const char* undo;
    } cases[] = {
        {"noteOnVelocity", 70, 70, "Set Note Velocity"},
        {"noteOnVelocity", 0, 0, "Set Note Velocity"},
        {"noteOnVelocity", 127, 127, "Set Note Velocity"},
        {"pitch", 61, 61, "Set Note Pitch"},
        {"pitch", 127, 127, "Set Note Pitch"},
        {"channel", 1, 0, "Set Note Channel"},
        {"channel", 16, 15, "Set Note Channel"},
        {"noteOffVelocity", 0, 0, "Set Off Velocity"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.name << " " << c.entered);
        clearNotes();
        // Every entered value differs from this fresh note, whose channel 4 is shown as 5, so each
        // case is a real change and must add exactly one action.
        MMidiNote* shown = note(480.0, 240.0, 60, 80, 4, 64);
        MMidiNoteController* controller = single(shown);
        const int32_t before = undoCount();
        controller->findValue(c.name)->changeValue(c.entered);
        const int32_t field = std::string(c.name) == "pitch"            ? shown->getData1()
                              : std::string(c.name) == "noteOnVelocity" ? shown->getValue()
                              : std::string(c.name) == "channel"        ? shown->getChannel()
                                                                        : shown->getData3();
        EXPECT_EQ(field, c.stored);
        EXPECT_EQ(undoCount(), before + 1);
        EXPECT_EQ(lastUndo(), c.undo);
        controller->release();
    }
    // A start before the project's start moves the note to 0; its own start is no step.
    clearNotes();
    MMidiNote* shown = note(480.0, 240.0, 60, 80);
    MMidiNoteController* controller = single(shown);
    auto* start = static_cast<TTimeValue*>(controller->findValue("start"));
    int32_t before = undoCount();
    // Entering the time the note already has must leave the undo list alone, even though that time
    // has gone from the part's time into seconds.
    start->setTimeAndNotify(TTime(gSecondsDomain, partContext->eventStartToGlobal(shown)));
    EXPECT_EQ(undoCount(), before);
    start->setTimeAndNotify(TTime(gSecondsDomain, -1.0));
    EXPECT_DOUBLE_EQ(partContext->eventStartToGlobal(shown), 0.0);
    EXPECT_EQ(lastUndo(), "Move Note");
    EXPECT_EQ(undoCount(), before + 1);
    // A length of its own is no step; a new one is "Size Note".
    auto* length = static_cast<MRelativeTimeValue*>(controller->findValue("length"));
    before = undoCount();
    // Length is entered in the part's time, so 240.0 is exactly what the note has and 480.0
    // doubles it.
    length->changeValue(240.0);
    EXPECT_EQ(undoCount(), before);
    length->changeValue(480.0);
    EXPECT_DOUBLE_EQ(shown->getLength(), 480.0);
    EXPECT_EQ(lastUndo(), "Size Note");
    controller->release();
}

TEST_F(MidiNoteControllerTest, ASelectionMovesByTheFirstNotesDifferenceAndOneOutOfRangeCancelsEveryNote)
{
    // The difference is the typed value less the first note's velocity, and it is added to every
    // note. Typing 87 over 60 gives +27 and takes 100 to 127, which still fits; 88 gives +28 and
    // would take it to 128, so no note changes. Downwards, 20 over 80 gives -60 and takes the
    // second note to 0, while 19 would take it to -1.
    const struct {
        const char* what;
        bool command;
        std::vector<int32_t> before;
        int32_t typed;
        std::vector<int32_t> after;
        bool step;
    } cases[] = {
        {"relative", false, {60, 80, 100}, 70, {70, 90, 110}, true},
        {"the last note at the upper limit", false, {60, 80, 100}, 87, {87, 107, 127}, true},
        {"the last note one above", false, {60, 80, 100}, 88, {60, 80, 100}, false},
        {"far above", false, {60, 80, 100}, 90, {60, 80, 100}, false},
        {"the second note at the lower limit", false, {80, 60, 100}, 20, {20, 0, 40}, true},
        {"the second note one below", false, {80, 60, 100}, 19, {80, 60, 100}, false},
        {"absolute with the command key", true, {60, 80, 100}, 90, {90, 90, 90}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        clearNotes();
        std::vector<MMidiNote*> notes = {note(0.0, 100.0, 60, c.before[0]), note(200.0, 100.0, 62, c.before[1]),
                                         note(400.0, 100.0, 64, c.before[2])};
        MMidiNoteController* controller = multiple(notes);
        ASSERT_NE(controller, nullptr);
        UValue* velocity = controller->findValue("noteOnVelocity");
        EXPECT_EQ(velocity->getValue(), c.before[0]) << "the first selected note's";
        // The key has to be down, and run() has to process it, before the value changes, because
        // it decides between relative and absolute. It is let go after the edit so that the next
        // case starts without it.
        if (c.command)
            host.keyDown(ui::kKeyCommand);
        run();
        const int32_t before = undoCount();
        velocity->changeValue(c.typed);
        if (c.command)
            host.keyUp(ui::kKeyCommand);
        run();
        EXPECT_EQ((std::vector<int32_t>{notes[0]->getValue(), notes[1]->getValue(), notes[2]->getValue()}), c.after);
        EXPECT_EQ(undoCount(), before + (c.step ? 1 : 0));
        // After a cancelled edit the field has to go back from the typed 88 to the first note's
        // 60.
        EXPECT_EQ(velocity->getValue(), c.after[0]) << "the field shows the first note";
        if (c.step) {
            EXPECT_EQ(lastUndo(), "Set Note Velocity");
        }
        controller->release();
    }
    // The channel is never relative.
    clearNotes();
    std::vector<MMidiNote*> notes = {note(0.0, 100.0, 60, 60, 0), note(200.0, 100.0, 62, 80, 5)};
    MMidiNoteController* controller = multiple(notes);
    // Channels 0 and 5 both become 2, the stored form of 3. Adding the first note's difference of
    // 2 would have put the second note on 7.
    controller->findValue("channel")->changeValue(3);
    EXPECT_EQ(notes[0]->getChannel(), 2);
    EXPECT_EQ(notes[1]->getChannel(), 2);
    controller->release();
}

TEST_F(MidiNoteControllerTest, OnePitchStepSoundsTheNoteAndTypingTheSamePitchDoesNot)
{
    auto* window = new FeedbackWindow();
    // This is the fixture's inherited controller, which is told the active window; the note
    // controller is called notes in this test so as not to hide it.
    controller->setActiveWindow(window, true);
    const struct {
        const char* what;
        bool step;
        // For a step the sign gives the direction, and 60 plus this is the expected pitch; for
        // typing it is the pitch entered. "One step up" and "typed one above" both end at 61, so
        // the sound depends on how the edit is made and not on its size.
        int32_t typed;
        int32_t played;
    } cases[] = {
        {"one step up", true, +1, 1},
        {"one step down", true, -1, 1},
        {"typed one above", false, 61, 0},
        {"typed two above", false, 62, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        clearNotes();
        MMidiNote* shown = note(0.0, 100.0, 60, 90);
        MMidiNoteController* notes = single(shown);
        UValue* pitch = notes->findValue("pitch");
        window->played = 0;
        if (c.step)
            c.typed > 0 ? pitch->increment() : pitch->decrement();
        else
            pitch->changeValue(c.typed);
        // Messages wait in the messenger until dispatched. Without this the count would still be
        // 0, and the silent cases would prove nothing.
        FMessenger::getMessenger()->dispatch();
        EXPECT_EQ(window->played, c.played);
        EXPECT_EQ(shown->getData1(), c.step ? 60 + c.typed : c.typed);
        notes->release();
    }
    controller->setActiveWindow(window, false);
    window->release();
}

}} // namespace LUMETRA_UNIT
} // namespace lumetra::testing
