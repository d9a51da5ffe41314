// The actions every time view answers: the selection's sides and extent at the cursor, the
// locators, locate and play actions, the neighbour-event search, and the snap, object-time
// and tool messages; edit actions reach the current context's event operations first.

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "editors/eventframework/MTimeEditController.h"
#include "editors/eventframework/tests/EditContextFixture.h"
#include "editors/timeview/PRangeSelectTool.h"
#include "foundation/messaging/FMessage.h"
#include "framework/GAction.h"
#include "framework/GCommand.h"
#include "framework/GCommandManager.h"
#include "framework/editors/GTool.h"
#include "model/MPartEvent.h"
#include "model/MTrackEvent.h"
#include "transport/TGTransport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Notes the locators it is given, with the play flag.
class LocatorTransport final : public MTransportDeviceHook {
public:
    void setMaxTime(const TTime&) override {}
    void setMarkerDevice(PMarkerDevice*) override {}
    // Positions are kept in seconds whatever domain they arrive in, so a test can compare them
    // with plain numbers. Answering true reports each locate as done.
    bool locate(const TTime& position) override
    {
        locates.push_back(position.convertInto(gSecondsDomain));
        return true;
    }
    TTime getPositionTime() override { return TTime(); }
    void showPosition(const TTime&) override {}
    void setMetronomeOn(CmObject*) override {}
    bool isPrePostRollOn() override { return rolls; }
    TTime getPrerollTime() override { return TTime(gSecondsDomain, preroll); }
    TTime getPostrollTime() override { return TTime(gSecondsDomain, postroll); }
    // Calls are appended in order and none is dropped, so a test can tell a plain locator change
    // from one that also asks for playback, and an empty vector proves that no call came.
    void setLocators(const TTime& left, const TTime& right, bool play) override
    {
        locators.emplace_back(left.convertInto(gSecondsDomain), right.convertInto(gSecondsDomain), play);
    }
    std::vector<double> locates;
    std::vector<std::tuple<double, double, bool>> locators;
    bool rolls = false;
    double preroll = 0.0, postroll = 0.0;
};

// The operations of the tracks, which answer one edit action of their own.
class CountingOperations : public MEventOperations {
public:
    // Answering 0 for any action but Edit/Glue marks it as not handled and leaves the counters
    // alone. For Glue the answer is 1 in both phases; the phase is read from the message passed as
    // the extra object.
    int32_t performAction(CmObject* holder, GAction* action, CmObject* extra) override
    {
        if (!action->is("Edit", "Glue"))
            return 0;
        // The cast gives null when the extra object is absent or is no message. The call is then
        // still answered with 1 and noted in lastHolder, but counts as neither a query nor a
        // perform.
        auto* message = dynamic_cast<FMessage*>(extra);
        queries += message && message->isID(kActionQuery) ? 1 : 0;
        performs += message && message->isID(kActionPerform) ? 1 : 0;
        lastHolder = holder;
        return 1;
    }
    int32_t queries = 0, performs = 0;
    CmObject* lastHolder = nullptr;
};

// Fixture that sends actions to the view as messages and watches two places for the effect: the
// recording device for locators and locates, and the TGTransport singleton for pending commands,
// stop time and position.
class TimeViewActionsTest : public EditContextTest {
protected:
    // The tests cast editor to MTimeEditController with static_cast to reach the detached state
    // and the cursor pixel. That is valid only while this method creates that type.
    PTimeEditController* makeEditor() override { return new MTimeEditController(); }
    void SetUp() override
    {
        EditContextTest::SetUp();
        MModelServices::instance().transportDevice = &locators;
        // TGTransport is one instance shared by all tests in the process, so a pending command or
        // stop time left by an earlier test would otherwise show up in this one.
        TGTransport::resetForTesting();
    }
    void TearDown() override
    {
        EditContextTest::TearDown();
        TGTransport::resetForTesting();
    }
    // Offers one action in one phase and returns the raw answer, which callers compare exactly: 1
    // and 2 are both used for handled actions, 0 and -1 for two different kinds of refusal.
    // Without a receiver the message goes to the fixture's view.
    int32_t send(const char* category, const char* name, bool query, CmObject* receiver = nullptr)
    {
        auto* action = new GAction(category, name);
        // The cast selects the constructor that takes a numeric message id; the named messages
        // further down are built from a string instead.
        FMessage message{uint32_t(query ? kActionQuery : kActionPerform)};
        message.setObject("Action", action, 0);
        const int32_t answer = offerMessage(receiver ? receiver : view, &message);
        // The action is released only once the answer is in, so it stays alive while the receivers
        // look at it.
        action->release();
        return answer;
    }
    // Moves the editor's cursor, which the selection actions measure from. The song position that
    // the neighbour-event actions start from is a separate value, set by positionAt.
    void cursorAt(double s) { editor->setTransportPosition(seconds(s)); }
    // A locate is only queued until processCommands runs, so both calls are needed before the
    // position can be read. A failed assertion here leaves just this helper, not the calling test.
    void positionAt(double s)
    {
        TGTransport::instance().locate(seconds(s));
        TGTransport::instance().processCommands();
        ASSERT_DOUBLE_EQ(TGTransport::instance().getPositionSeconds(), s);
    }
    TestRange* showRange(double a, double b)
    {
        auto* range = new TestRange(view);
        range->setRange(seconds(a), seconds(b));
        view->setSelection(range);
        // The view now shows the range, so the fixture's pointer to the former list selection is
        // cleared to keep a test from using it by mistake.
        selection = nullptr;
        return range;
    }
    // A context on a real track event of the project, made the view's current one.
    MEditContext* trackEventContext(uint32_t trackFlags, std::vector<TestEvent*>& events,
                                    std::initializer_list<std::pair<double, double>> times, MTimeView* on = nullptr)
    {
        // The track keeps its own reference to the node, which is why the node can be released
        // right after the track is built and still be filled with events below.
        auto* node = new MListNode("events");
        auto* track = new MTrackEvent(node, nullptr);
        node->release();
        track->setTrackFlags(trackFlags);
        rootNode->addEvent(track);
        // New events are appended to the caller's vector without clearing it, so a vector passed
        // to two calls ends up with the events of both tracks. They all lie in row 0.
        for (auto [start, length] : times) {
            auto* event = new RowEvent(start, length, 0);
            node->addEvent(event);
            events.push_back(event);
        }
        auto* made = new MEditContext(context, track);
        // The creation reference is parked here because callers mostly ignore the returned
        // pointer; TearDownContexts gives it back.
        extraContexts.push_back(made);
        (on ? on : view)->addContext(made);
        (on ? on : static_cast<MTimeView*>(view))->setCurrentContext(made);
        return made;
    }
    // The test framework does not call this by itself. A test that used trackEventContext calls it
    // at its end, after taking the contexts out of their views, so that no view is left listing a
    // released context.
    void TearDownContexts()
    {
        for (MEditContext* each : extraContexts)
            each->release();
        extraContexts.clear();
    }
    // The result starts at -1, a time no case expects, so a search that writes nothing cannot pass
    // for one that answers with the starting time.
    double neighbour(MTimeView& on, double from, bool forwards)
    {
        TTime out(gSecondsDomain, -1.0);
        on.findNeighbourEventTime(seconds(from), out, forwards);
        return out.getValue();
    }

    LocatorTransport locators;
    std::vector<MEditContext*> extraContexts;
};

TEST_F(TimeViewActionsTest, TheStartUpHookRegistersTheKeyCommands)
{
    // Starting from an empty manager proves that the commands found below were registered by
    // startup and not by earlier code.
    GCommandManager::reset();
    ASSERT_TRUE(MTimeView::startup());
    struct Row {
        const char* category;
        const char* name;
        char key;
        uint8_t modifiers;
    };
    // A key of 0 stands for a command that is registered without a shortcut. Only the loop command
    // carries a modifier.
    for (const Row& row : {Row{"Edit", "Left Selection Side to Cursor", 'E', 0},
                           Row{"Edit", "Right Selection Side to Cursor", 'D', 0},
                           Row{"Edit", "Select from Start to Cursor", 0, 0},
                           Row{"Edit", "Select from Cursor to End", 0, 0},
                           Row{"Transport", "Locators to Selection", 'P', 0},
                           Row{"Transport", "Locate Selection", 'L', 0},
                           Row{"Transport", "Loop Selection", 'G', 1}}) {
        SCOPED_TRACE(row.name);
        GCommand* command = GCommandManager::instance().findCommand(row.category, row.name);
        ASSERT_NE(command, nullptr);
        // A command without keys must not reach the getKey(0) check below, so its row ends here
        // once the count is confirmed to be 0.
        if (!row.key) {
            EXPECT_EQ(command->countKeys(), 0);
            continue;
        }
        ASSERT_EQ(command->countKeys(), 1);
        EXPECT_TRUE(command->getKey(0).equals(UKeyCode(int8_t(row.key), 0, row.modifiers)));
    }
    // The manager is global, so the commands are cleared again to keep them out of later tests.
    GCommandManager::reset();
}

TEST_F(TimeViewActionsTest, TheSidesAndTheExtentOfARangeFollowTheCursor)
{
    TestRange* range = showRange(10.0, 20.0);
    cursorAt(15.0);
    EXPECT_EQ(send("Edit", "Left Selection Side to Cursor", true), 1);
    // A performed side change answers 2 where its query answers 1. With the cursor at 15 the range
    // 10 .. 20 becomes 15 .. 20: only the left side moves.
    EXPECT_EQ(send("Edit", "Left Selection Side to Cursor", false), 2);
    EXPECT_EQ(std::make_pair(range->startSeconds(), range->endSeconds()), std::make_pair(15.0, 20.0));
    EXPECT_TRUE(range->hasFlag(PRangeSelection::kAllTracks)) << "rows but no track: all tracks";
    // The cursor may lie outside the range: at 30 the right side moves outwards from 20, and the
    // range grows to 15 .. 30.
    cursorAt(30.0);
    EXPECT_EQ(send("Edit", "Right Selection Side to Cursor", false), 2);
    EXPECT_EQ(range->endSeconds(), 30.0);

    // At 0 the stretch from the start to the cursor has no length, so that action is refused with
    // -1, while the stretch from the cursor to the end is still available.
    cursorAt(0.0);
    EXPECT_EQ(send("Edit", "Select from Start to Cursor", true), -1) << "nothing lies before 0";
    EXPECT_EQ(send("Edit", "Select from Cursor to End", true), 1);
    // The range is 15 .. 30 at this point and the cursor lies left of it. The result 0 .. 12.5
    // shows that both sides are replaced, rather than one side being dragged.
    cursorAt(12.5);
    EXPECT_EQ(send("Edit", "Select from Start to Cursor", true), 1);
    EXPECT_EQ(send("Edit", "Select from Start to Cursor", false), 2);
    EXPECT_EQ(std::make_pair(range->startSeconds(), range->endSeconds()), std::make_pair(0.0, 12.5));
    EXPECT_TRUE(range->isShown());

    // A list selection knows no sides.
    view->setSelection(selection = new GSelectionList(view));
    EXPECT_EQ(send("Edit", "Left Selection Side to Cursor", true), 0);
    EXPECT_EQ(send("Edit", "Left Selection Side to Cursor", false), -1);
}

TEST_F(TimeViewActionsTest, SelectingFromTheCursorTakesTheEventsOnOneSideOfItsColumn)
{
    TestEvent* early = addTo(0, "early", 2.0, 2.0); // columns 16 .. 32
    TestEvent* late = addTo(0, "late", 30.0, 2.0);  // columns 240 .. 256
    // Starting with the early event selected shows that the action replaces the selection: a size
    // of 1 holding only the late event rules out adding to it.
    select({early});
    cursorAt(20.0); // column 160
    EXPECT_EQ(send("Edit", "Select from Cursor to End", true), 1);
    EXPECT_EQ(send("Edit", "Select from Cursor to End", false), 1);
    ASSERT_EQ(selection->getSize(), 1);
    EXPECT_TRUE(selection->contains(late));
    // The area now covers columns 0 .. 160, which takes in 16 .. 32 and leaves out 240 .. 256, so
    // the two events change places in the selection.
    EXPECT_EQ(send("Edit", "Select from Start to Cursor", false), 1);
    EXPECT_TRUE(selection->contains(early) && !selection->contains(late));

    // At the right edge the area is empty: not handled, the selection stays.
    cursorAt(view->getWidth() * 0.125);
    // One column is 0.125 s, so the width times 0.125 puts the cursor exactly on the right edge.
    // This is asserted because the two checks below mean nothing if the cursor lands a column
    // earlier.
    ASSERT_EQ(static_cast<MTimeEditController*>(editor)->getTransportCursorPixel(), view->getWidth());
    EXPECT_EQ(send("Edit", "Select from Cursor to End", true), 0);
    EXPECT_EQ(send("Edit", "Select from Cursor to End", false), 0);
    EXPECT_TRUE(selection->contains(early));
    // An area without events empties the selection.
    cursorAt(40.0);
    // 40 s is column 320, past the late event's end at 256. The area has a width here, so the
    // action counts as handled even though it finds nothing, unlike the zero-width area above.
    EXPECT_EQ(send("Edit", "Select from Cursor to End", false), 1);
    EXPECT_EQ(selection->getSize(), 0);
}

TEST_F(TimeViewActionsTest, LocatorsAndLocatesComeFromTheSelectionRange)
{
    showRange(8.0, 12.0);
    EXPECT_EQ(send("Transport", "Locators to Selection", true), 1);
    EXPECT_TRUE(locators.locators.empty()) << "a query changes nothing";
    EXPECT_EQ(send("Transport", "Locators to Selection", false), 1);
    EXPECT_EQ(send("Transport", "Loop Selection", false), 1);
    // Both actions pass the same 8 .. 12 s; only the play flag tells looping from merely setting
    // the locators.
    EXPECT_EQ(locators.locators, (std::vector<std::tuple<double, double, bool>>{{8.0, 12.0, false}, {8.0, 12.0, true}}));
    EXPECT_EQ(send("Transport", "Locate Selection", false), 1);
    EXPECT_EQ(send("Transport", "Locate Selection End", false), 1);
    EXPECT_EQ(send("Transport", "Locate Selection Grab", true), 1);
    EXPECT_EQ(locators.locates, (std::vector<double>{8.0, 12.0})) << "the grab's query does not move";
    EXPECT_EQ(send("Transport", "Locate Selection Grab", false), 1);
    // The grab goes to the start of the range. Checking the last entry is enough, as the list
    // already held 8 and 12 before it.
    EXPECT_EQ(locators.locates.back(), 8.0);
    // A transport action the view does not know is answered with 0, which leaves it open to other
    // receivers.
    EXPECT_EQ(send("Transport", "Rewind", false), 0);

    // A detached editor sets only its ruler's own locators, when it has any.
    static_cast<MTimeEditController*>(editor)->setDetached(true);
    EXPECT_EQ(send("Transport", "Locate Selection", true), -1);
    EXPECT_EQ(locators.locators.size(), 2u);
    // The editor is attached again so that the 0 expected below comes from the missing range; a
    // detached editor would answer -1.
    static_cast<MTimeEditController*>(editor)->setDetached(false);

    // Without a range there is nothing to locate to.
    view->setSelection(selection = new GSelectionList(view));
    EXPECT_EQ(send("Transport", "Locate Selection", true), 0);
}

TEST_F(TimeViewActionsTest, PlayActionsArmTheStopTimeAfterTheLocate)
{
    showRange(10.0, 20.0);
    // The first two times feed the recording device; the last two are the position and the stop
    // time expected from them.
    struct Case {
        const char* name;
        double preroll, postroll;
        double locateTo, stopAt;
    };
    // A roll time of 0 is replaced by 2 s: playing from 10 stops at 12, and playing to 10 starts
    // at 8. A given time is used as it is: 20 + 3 = 23 and 20 - 1.5 = 18.5. The roll switch is off
    // in all these cases, so these actions use the times regardless of it.
    for (const Case& c : {Case{"Play from Selection Start", 0, 0, 10, 12}, Case{"Play from Selection End", 0, 0, 20, 22},
                          Case{"Play from Selection End", 0, 3, 20, 23}, Case{"Play to Selection Start", 0, 0, 8, 10},
                          Case{"Play to Selection End", 1.5, 0, 18.5, 20}}) {
        // The post-roll is part of the trace because one action name appears twice and differs
        // only in that value.
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.postroll));
        // After a reset the pending command reads as a stop, which is the baseline the query check
        // below relies on.
        TGTransport::resetForTesting();
        locators.preroll = c.preroll;
        locators.postroll = c.postroll;
        EXPECT_EQ(send("Transport", c.name, true), 1);
        EXPECT_EQ(TGTransport::instance().getPendingCommand(), TGTransport::kPendingStop) << "a query plays nothing";
        EXPECT_EQ(send("Transport", c.name, false), 1);
        // The stop time is already armed while the start is still pending. The position is
        // compared only after processCommands, as the locate takes effect there.
        EXPECT_DOUBLE_EQ(TGTransport::instance().getAutoStopTime(), c.stopAt);
        EXPECT_EQ(TGTransport::instance().getPendingCommand(), TGTransport::kPendingStart);
        TGTransport::instance().processCommands();
        EXPECT_DOUBLE_EQ(TGTransport::instance().getPositionSeconds(), c.locateTo);
    }

    // The range with pre- and post-roll switched on.
    TGTransport::resetForTesting();
    // With the switch on, both rolls widen the range: playback starts at 10 - 1 = 9 and stops at
    // 20 + 2 = 22.
    locators.rolls = true;
    locators.preroll = 1.0;
    locators.postroll = 2.0;
    EXPECT_EQ(send("Transport", "Play Selection Range", false), 1);
    EXPECT_DOUBLE_EQ(TGTransport::instance().getAutoStopTime(), 22.0);
    TGTransport::instance().processCommands();
    EXPECT_DOUBLE_EQ(TGTransport::instance().getPositionSeconds(), 9.0);

    // While the transport runs, the range's play stops it.
    TGTransport::instance().setState(TGTransport::kRunning);
    // An answer of 0 does not mean that nothing happened: the pending stop on the next line is the
    // effect of this call.
    EXPECT_EQ(send("Transport", "Play Selection Range", false), 0);
    EXPECT_EQ(TGTransport::instance().getPendingCommand(), TGTransport::kPendingStop);

    // With the select tool and nothing selected it is the play switch.
    TGTransport::resetForTesting();
    view->setTool(new GSelectTool(view));
    view->setSelection(selection = new GSelectionList(view));
    // The query and the perform differ on purpose here: the query reports -1, yet performing the
    // action still requests a start, again with the answer 0.
    EXPECT_EQ(send("Transport", "Play Selection Range", true), -1) << "nothing to play";
    EXPECT_EQ(send("Transport", "Play Selection Range", false), 0);
    EXPECT_EQ(TGTransport::instance().getPendingCommand(), TGTransport::kPendingStart);
    // The state is set by hand to act as a transport that has begun to run, so that the same
    // action now has to ask for a stop.
    TGTransport::instance().setState(TGTransport::kRunning);
    send("Transport", "Play Selection Range", false);
    EXPECT_EQ(TGTransport::instance().getPendingCommand(), TGTransport::kPendingStop);
    view->setTool(nullptr);
}

TEST_F(TimeViewActionsTest, TheNeighbourSearchSkipsBoundariesInTheSameColumnAndTheMasterTrack)
{
    std::vector<TestEvent*> events;
    // The search works on four boundaries: 4, 6, 10 and 12 s, starts and ends alike.
    trackEventContext(0, events, {{4.0, 2.0}, {10.0, 2.0}}); // 4 .. 6 s, 10 .. 12 s
    struct Case {
        double from;
        bool forwards;
        double to;
    };
    // At 8 columns per second, 6.05 s falls in column 48 together with the boundary at 6 s, so
    // searching backwards skips that one and gives 4. Forwards from 12 nothing follows and the
    // start time comes back; backwards from 3 nothing precedes and the answer is 0.
    for (const Case& c : {Case{0.0, true, 4.0}, Case{4.0, true, 6.0}, Case{6.05, true, 10.0}, Case{12.0, true, 12.0},
                          Case{0.0, false, 0.0}, Case{5.0, false, 4.0}, Case{6.05, false, 4.0}, Case{3.0, false, 0.0},
                          Case{30.0, false, 12.0}}) {
        SCOPED_TRACE(std::to_string(c.from) + (c.forwards ? " forwards" : " backwards"));
        EXPECT_DOUBLE_EQ(neighbour(*view, c.from, c.forwards), c.to);
    }

    // Through the actions: no event after the position leaves the song position alone.
    positionAt(12.0);
    EXPECT_EQ(send("Transport", "Locate Next Event", true), 1);
    // The action still answers 1 when there is no later event; the empty locate list is what shows
    // that the position was left alone.
    EXPECT_EQ(send("Transport", "Locate Next Event", false), 1);
    EXPECT_TRUE(locators.locates.empty());
    // The position 12 is itself the end of the second event. That boundary shares the column and
    // is skipped, so the search lands on the event's start at 10.
    EXPECT_EQ(send("Transport", "Locate Previous Event", false), 1);
    EXPECT_EQ(locators.locates, (std::vector<double>{10.0}));

    // On the master track the position stays.
    std::vector<TestEvent*> marks;
    trackEventContext(MTrackEvent::kMasterTrack, marks, {{20.0, 1.0}});
    // Neither the mark at 20 s nor the other context's event at 4 s is found: with the master
    // track current, the starting time is returned unchanged.
    EXPECT_DOUBLE_EQ(neighbour(*view, 0.0, true), 0.0);
    view->removeAllContexts();
    TearDownContexts();
}

TEST_F(TimeViewActionsTest, AContainerOfRowsSearchesTheSelectedTracksOnly)
{
    // The container gets no context of its own, so what the search finds must come from the two
    // child rows. All three views share one time scale, which gives a column the same meaning in
    // each.
    auto* rows = new LaneView(URect(0, 0, 400, 100), nullptr, nullptr);
    rows->setTimeScale(scale);
    LaneView* row[2];
    std::vector<TestEvent*> events;
    MEditContext* contexts[2];
    for (int i = 0; i < 2; ++i) {
        row[i] = new LaneView(URect(0, i * 50, 400, 50), nullptr, nullptr);
        row[i]->setTimeScale(scale);
        rows->addChild(row[i]);
        // The later event is put in the first row, so neither row order nor creation order can
        // produce the expected 5.
        contexts[i] = trackEventContext(0, events, {{i == 0 ? 8.0 : 5.0, 1.0}}, row[i]);
    }
    EXPECT_DOUBLE_EQ(neighbour(*rows, 0.0, true), 5.0) << "the nearest over all tracks";
    // No track was selected in the first search, and then all of them counted. Selecting the one
    // with the event at 8 s shuts out the nearer event at 5 s.
    contexts[0]->getTrackEvent()->setSelected(true);
    EXPECT_DOUBLE_EQ(neighbour(*rows, 0.0, true), 8.0) << "only the selected track counts";
    EXPECT_EQ(send("Transport", "Locate Next Event", false, row[0]), 0) << "the enclosing view does the work";
    // Each row drops its contexts and leaves the container before it is released; the contexts
    // themselves are released last, when no view lists them.
    for (LaneView* each : row) {
        each->removeAllContexts();
        rows->removeChild(each);
        each->release();
    }
    rows->release();
    TearDownContexts();
}

TEST_F(TimeViewActionsTest, TheNamedMessagesAndTheEventOperations)
{
    // "Get Object Times": the event's global start and end in the given times' domains.
    TestEvent* event = addTo(1, "one", 3.0, 2.0);
    FMessage times("Get Object Times");
    // These times are both input and output: their domain tells the view how to express the
    // answer, and the view writes the result into them. An event at 3 s with a length of 2 s gives
    // 3 and 5.
    TTime left(gSecondsDomain, 0.0), right(gSecondsDomain, 0.0);
    times.setObject("Object", event, 0);
    times.setObject("Left", &left, 0);
    times.setObject("Right", &right, 0);
    EXPECT_EQ(offerMessage(view, &times), 1);
    EXPECT_EQ(std::make_pair(left.getValue(), right.getValue()), std::make_pair(3.0, 5.0));
    // This event is never added to a node, so no context of the view can lead to it.
    auto* stranger = new RowEvent(1.0, 1.0, 0);
    times.setObject("Object", stranger, 0);
    EXPECT_EQ(offerMessage(view, &times), 0) << "an event of no context of the view";
    stranger->release();

    // "ToolConfigure": the select tool's option is kept; the range tool's alternate
    // switches only when the option's state differs.
    auto* select = new GSelectTool();
    FMessage configure("ToolConfigure");
    configure.setObject("Tool", select, 0);
    configure.setInt("OptionTag", 3);
    EXPECT_EQ(offerMessage(view, &configure), 1);
    // The tool was never set on the view, so the option is stored by the view itself and does not
    // depend on the tool in use.
    EXPECT_EQ(view->getSelectToolOption(), 3);
    select->release();
    // A plain tool is neither of the two kinds the view configures, so the same message with the
    // same option is left unanswered.
    auto* other = new GTool();
    configure.setObject("Tool", other, 0);
    EXPECT_EQ(offerMessage(view, &configure), 0);
    other->release();

    // Any other edit action goes to the current context's operations, query or perform.
    CountingOperations operations;
    // Replaces the track's operations with the counting ones, so the test sees exactly what the
    // view forwards through its current context.
    class OwnTrack : public Track {
    public:
        using Track::Track;
        MEventOperations* getOperations() const override { return ops; }
        MEventOperations* ops = nullptr;
    };
    auto* track = new OwnTrack(0.0, 600.0);
    track->ops = &operations;
    auto* node = new MListNode("own");
    track->setNode(node);
    node->release();
    rootNode->addEvent(track);
    auto* own = new MEditContext(context, track);
    view->addContext(own);
    view->setCurrentContext(own);
    EXPECT_EQ(send("Edit", "Glue", true), 1);
    EXPECT_EQ(send("Edit", "Glue", false), 1);
    // Each phase must arrive once and under its own message id: a query passed on as a perform
    // would give 0 and 2.
    EXPECT_EQ(std::make_pair(operations.queries, operations.performs), std::make_pair(1, 1));
    // The holder handed to the operations is the view that received the action, not the editor or
    // the track.
    EXPECT_EQ(operations.lastHolder, static_cast<CmObject*>(view));
    view->removeContext(own);
    own->release();
}

TEST_F(TimeViewActionsTest, TheInsertCursorMovesToTheStartOfTheEditedPart)
{
    // The project's own context lies in no parent context.
    view->addContext(context);
    view->setCurrentContext(context);
    EXPECT_EQ(send("Edit", "Move Insert Cursor To Part Start", true), -1);
    view->removeContext(context);
    auto* part = new MPartEvent;
    auto* node = new MPartNode("part");
    part->setNode(node);
    node->release();
    part->setStart(7.0);
    part->setLength(4.0);
    nodeOf(0)->addEvent(part);
    // The part's context hangs below the context of track 0. Having a parent is what separates it
    // from the project's own context, which was refused above.
    auto* inPart = new MEditContext(trackContexts[0], part);
    view->addContext(inPart);
    view->setCurrentContext(inPart);
    EXPECT_EQ(send("Edit", "Move Insert Cursor To Part Start", true), 1);
    // Checked between the query and the perform, because afterwards a query that had already moved
    // the cursor would go unnoticed.
    EXPECT_NE(editor->getInsertPosition().convertInto(gSecondsDomain), 7.0) << "a query moves nothing";
    EXPECT_EQ(send("Edit", "Move Insert Cursor To Part Start", false), 1);
    EXPECT_DOUBLE_EQ(editor->getInsertPosition().convertInto(gSecondsDomain), 7.0);
    view->removeContext(inPart);
    inPart->release();
}

TEST_F(TimeViewActionsTest, TheRangeToolsAlternateFollowsTheToolOptionOnlyWhenItDiffers)
{
    showRange(1.0, 2.0);
    auto* tool = new PRangeSelectTool(view);
    view->setTool(tool); // takes over the reference
    FMessage configure("ToolConfigure");
    configure.setObject("Tool", tool, 0);
    // Reuses the one message, changing only its option, and returns whether the alternate is in
    // effect afterwards.
    auto option = [&](int32_t value) {
        configure.setInt("OptionTag", value);
        EXPECT_EQ(offerMessage(view, &configure), 1);
        return (tool->getToolFlags() & PRangeSelectTool::kAlternateCurrent) != 0;
    };
    EXPECT_FALSE(option(0)) << "already off";
    EXPECT_TRUE(option(5));
    // The option counts as on for any of the nonzero values tried here, so going from 5 to 1 is no
    // change. A swap on every message would switch the alternate off at this step.
    EXPECT_TRUE(option(1)) << "already on: no second swap";
    EXPECT_FALSE(option(0));
    view->setTool(nullptr); // the view held the only reference
}

}} // namespace
} // namespace lumetra::testing
