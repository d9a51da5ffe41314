// Mouse handling over events: size-handle hit codes (edges, the visible area, a neighbour
// beside the edge, small events, locks), the sizing manipulator and its limits, creating
// events with the draw tool (points, dragged lengths, snapped starts, an existing point),
// and the time view's drag text, snapping and edit-mode locate during a scripted drag.

#include "editors/eventframework/MEventImage.h"
#include "editors/eventframework/PSizeEventManipulator.h"
#include "editors/eventframework/PSlipEventManipulator.h"
#include "editors/eventframework/PSnapper.h"
#include "editors/eventframework/tests/EventViewFixture.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "framework/editors/GManipulator.h"
#include "framework/editors/GTool.h"
#include "model/MEventOperations.h"
#include "platform/ui/Events.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UDragPack.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Makes the events a draw click creates: points or events of a length.
class CreatingOperations : public MEventOperations {
public:
    // Both arguments are ignored and the start is 0. The start that a test reads later, such as
    // 10.0 for a click at column 80, was therefore set by the mouse code.
    MEvent* createEvent(const MContext&, int32_t) override
    {
        // An event with length starts out 1 s long and a drag then sets its real length; in the
        // draw-drag test it ends up 8.25 s long.
        auto* event = new LaneEvent(0.0, point ? 0.0 : 1.0, point);
        if (point)
            event->setFlag(MEvent::kNotResizable, true);
        return event;
    }
    // Points are the default. A test that needs events with a length sets this to false before its
    // first mouse action.
    bool point = true;
};

// A part whose events the operations above make.
class OperatingPart : public TestEvent {
public:
    OperatingPart(double start, double length, MEventOperations* operations)
        : TestEvent(start, length), operations_(operations)
    {
    }
    // The copy constructor copies the pointer, so a clone asks the same operations object as its
    // original.
    CmObject* clone() const override { return new OperatingPart(*this); }
    MEventOperations* getOperations() const override { return operations_; }

private:
    MEventOperations* operations_;
};

class EventMouseTest : public EventViewTest {
protected:
    // The base fixture shows the root's own events; here the view is switched to a part inside the
    // root, so that drawing and creating act on partNode. The part starts at 0, which keeps its
    // local times equal to the global ones: second s lies at column 8 * s.
    void SetUp() override
    {
        EventViewTest::SetUp();
        // Twice the default height of 10. A handle takes the lower 8 px of a row, so in row 0 y
        // 12..19 can hit one and y 5 is plain body.
        view->rowHeight = 20;
        part = new OperatingPart(0.0, 600.0, &operations);
        partNode = new MListNode("part");
        part->setNode(partNode);
        // The part keeps the node, so this gives up the reference from new; partNode stays usable
        // as long as the part lives.
        partNode->release();
        rootNode->addEvent(part);
        partContext = new MEditContext(context, part);
        view->removeContext(context);
        view->addContext(partContext);
        view->setEventImage(new MEventImage(view));
        image = view->getEventImage();
        select = new GSelectTool();
        view->setTool(select);
    }
    // The undo list goes first, while the project its actions worked on still exists. Then the
    // view lets go of its contexts, before partContext is released and the base closes the window
    // and the project.
    void TearDown() override
    {
        root->getActionProcessor()->clear();
        view->removeAllContexts();
        partContext->release();
        EventViewTest::TearDown();
    }
    TestEvent* event(const char* name, double start, double length, int32_t row = 0)
    {
        return add(name, start, length, row, partNode);
    }
    // In the answers 0 is no handle, 1 the start and 2 the end; 4 is added to these (5, 6) when
    // the zone that was hit does not lie at the event's real edge.
    int32_t hit(MEvent* e, int32_t x, int32_t y) { return image->hitSizeHandle(partContext, e, UPoint(x, y), nullptr); }
    int32_t undoCount() { return root->getActionProcessor()->countUndoActions(); }
    // Lists start and end of the events that the mouse created. Events placed by event() are
    // entered in view->rows and created ones are not, so a missing entry tells them apart.
    std::vector<std::pair<double, double>> partEvents()
    {
        std::vector<std::pair<double, double>> out;
        for (int32_t i = 0; i < partNode->getEventCount(); ++i) {
            MEvent* e = partNode->getEvent(i);
            // count() looks without inserting; rows[e] would add an entry and hide the event from
            // the next call.
            if (!view->rows.count(e))
                out.emplace_back(e->getStart(), e->getStart() + e->getLength());
        }
        return out;
    }

    // A fixture member is destroyed after TearDown has run, so it outlives the parts and tracks
    // that hold a plain pointer to it.
    CreatingOperations operations;
    OperatingPart* part = nullptr;
    MListNode* partNode = nullptr;
    MEditContext* partContext = nullptr;
    MEventImage* image = nullptr;
    GSelectTool* select = nullptr;
};

TEST_F(EventMouseTest, HandleHitCodesAtTheEdges)
{
    // The zones are half open: column 87 still hits the start handle and 88 misses, and y 20
    // already belongs to the next row.
    TestEvent* e = event("e", 10.0, 10.0); // 80..160 x 0..20: handles 80..88 and 152..160 x 12..20
    const struct {
        int32_t x, y, code;
    } cases[] = {
        {80, 12, 1}, {87, 19, 1}, {88, 19, 0}, {84, 11, 0}, {84, 20, 0}, {79, 15, 0},
        {152, 12, 2}, {159, 19, 2}, {151, 19, 0}, {160, 15, 0}, {120, 15, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hit(e, c.x, c.y), c.code) << c.x << "," << c.y;

    // Locks: a size lock always, a position lock only while sizing moves contents or stretches.
    e->setFlag(MEvent::kPositionLocked, true);
    EXPECT_EQ(hit(e, 84, 15), 1);
    // With option 1 sizing moves the contents, and the lock that let the same point through a
    // moment ago now turns the answer to 0.
    view->setSelectToolOption(1);
    EXPECT_EQ(hit(e, 84, 15), 0);
    view->setSelectToolOption(0);
    // Cleared first, so that the last 0 can come from the size lock alone.
    e->setFlag(MEvent::kPositionLocked, false);
    e->setFlag(MEvent::kSizeLocked, true);
    EXPECT_EQ(hit(e, 84, 15), 0);
}

// updateCursor gets just the point and finds the event under it itself. True means that it set the
// sizing cursor, false leaves the cursor to the tool. Step mode is switched off again before the
// draw tool is set, so that each refusal has a single cause.
TEST_F(EventMouseTest, TheSizingCursorShowsOverHandlesWithTheSelectTool)
{
    event("e", 10.0, 10.0); // end handle 152..160 x 12..20
    EXPECT_TRUE(image->updateCursor(UPoint(155, 15)));
    EXPECT_FALSE(image->updateCursor(UPoint(120, 5))) << "over the body: the tool's cursor";
    view->setViewerFlag(MTimeView::kStepMode, true);
    EXPECT_FALSE(image->updateCursor(UPoint(155, 15))) << "no sizing in step mode";
    view->setViewerFlag(MTimeView::kStepMode, false);
    view->setTool(new GDrawTool());
    EXPECT_FALSE(image->updateCursor(UPoint(155, 15))) << "a tool that does not size";
}

TEST_F(EventMouseTest, HandlesOfAnEventBeyondTheVisibleAreaMoveIntoIt)
{
    // The view is 400 px wide, so a handle at an edge beyond 0..400 could not be reached; its zone
    // is moved to the border instead. The second event is in row 1, y 20..40, where y 35 lies in
    // the lower 8 px.
    TestEvent* left = event("left", -1.0, 5.0);  // -8..32: the start handle moves to 0..8
    TestEvent* right = event("right", 45.0, 10.0, 1); // 360..440: the end handle moves to 392..400
    EXPECT_EQ(hit(left, 0, 15), 5);
    EXPECT_EQ(hit(left, 7, 15), 5);
    EXPECT_EQ(hit(left, 8, 15), 0);
    EXPECT_EQ(hit(right, 392, 35), 6);
    EXPECT_EQ(hit(right, 399, 35), 6);
    EXPECT_EQ(hit(right, 391, 35), 0);

    // The drag starts at the real edge, without a grab offset.
    view->getSelection()->add(left);
    GManipulator* m = image->findSizeManipulator(select, UPoint(3, 15));
    ASSERT_NE(m, nullptr);
    // The cast relies on the case at hand: one selected event and tool option 0 give the live
    // manipulator and not the rubber band.
    auto* sizing = static_cast<PSizeEventManipulator*>(m);
    // The grab at column 3 is replaced by the real edge, -1 s * 8 = -8, which makes edge minus
    // grab 0. With 3 kept as the grab point the offset would be -11.
    EXPECT_EQ(sizing->getGrabPoint().x, -8);
    EXPECT_EQ(sizing->getOffset(), UPoint(0, 0));
    m->release();
}

TEST_F(EventMouseTest, ANeighbourOverTheEdgeLendsItsHandleZone)
{
    // a ends under b: the end probe (192, 10) finds b, whose start (160) gives a zone
    // strictly between 152 and 159 for a's end.
    TestEvent* a = event("a", 10.0, 15.0); // 80..200
    // b covers the place of a's own end handle, 192..200, so a's end needs another zone to be
    // grabbed by.
    event("b", 20.0, 10.0);                // 160..240, drawn later in the same row
    // Both bounds are exclusive, unlike the left bound of a drawn handle: 152 and 159 miss, 153
    // and 158 hit. The code is 6 and not 2 because the zone lies well left of a's end at 200.
    const struct {
        int32_t x, code;
    } cases[] = {{152, 0}, {153, 6}, {158, 6}, {159, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(hit(a, c.x, 15), c.code) << c.x;
}

TEST_F(EventMouseTest, SmallEventsAreSizedFromTheirBottomCorners)
{
    TestEvent* small = event("small", 10.0, 1.5); // 80..92: too narrow for drawn handles
    // Each bottom corner gives a zone three columns wide with both ends included: 80..82 for the
    // start, 90..92 for the end. Column 92 is the right edge itself and still hits, while the
    // right edge of a wide event, 160 in the first test, does not.
    const struct {
        int32_t x, y, code;
    } cases[] = {{90, 12, 2}, {92, 19, 2}, {89, 12, 0}, {80, 12, 1}, {82, 12, 1}, {83, 12, 0}, {90, 11, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(hit(small, c.x, c.y), c.code) << c.x << "," << c.y;
}

TEST_F(EventMouseTest, SizingIsLiveBelowTenSelectedEventsAndStopsAtLocks)
{
    TestEvent* grabbed = event("grabbed", 10.0, 10.0); // end handle 152..160
    std::vector<TestEvent*> others;
    // The others lie in rows 1 to 9, away from the grabbed event in row 0, so none of them covers
    // its end handle or lends it a zone.
    for (int32_t i = 0; i < 9; ++i)
        others.push_back(event("other", 1.0 + i, 2.0, 1 + i));
    GSelection* selection = view->getSelection();
    selection->add(grabbed);
    // Eight of the nine join the grabbed event, which makes 9 selected, one below the limit. The
    // last one is held back for the step to 10.
    for (int32_t i = 0; i < 8; ++i)
        selection->add(others[size_t(i)]);

    GManipulator* m = image->findSizeManipulator(select, UPoint(155, 15));
    ASSERT_NE(m, nullptr);
    ASSERT_TRUE(m->isA("PSizeEventManipulator")) << "9 events in all";
    auto* live = static_cast<PSizeEventManipulator*>(m);
    EXPECT_EQ(live->getMode(), MEventImage::kSizeEnd | MEventImage::kSizeSelection);
    EXPECT_EQ(live->getObjectRect(), URect(80, 0, 160, 20));
    EXPECT_EQ(live->getEvent(), grabbed);
    EXPECT_TRUE(live->isNormalSizing());
    // Keeping these 5 px between pointer and edge stops the edge from jumping to the pointer when
    // the drag begins.
    EXPECT_EQ(live->getOffset(), UPoint(160 - 155, 0)) << "edge minus grab point";
    // findSizeManipulator hands over a reference, so the caller releases what it gets, applied or
    // not.
    m->release();

    selection->add(others[8]);
    m = image->findSizeManipulator(select, UPoint(155, 15));
    ASSERT_NE(m, nullptr);
    EXPECT_FALSE(m->isA("PSizeEventManipulator")) << "10 events: the rubber band";
    EXPECT_TRUE(m->isA("GSizeManipulator"));
    m->release();

    // Stretching always takes the rubber band; the start edge has mode 1.
    selection->remove(others[8]);
    // The selection is back to 9 events, a count that gave the live manipulator above, so the
    // rubber band is now due to option 2.
    view->setSelectToolOption(2);
    m = image->findSizeManipulator(select, UPoint(84, 15));
    ASSERT_NE(m, nullptr);
    EXPECT_FALSE(m->isA("PSizeEventManipulator"));
    EXPECT_EQ(static_cast<GSizeManipulator*>(m)->getFlags(),
              MEventImage::kSizeStart | MEventImage::kSizeSelection | MEventImage::kSizeStretch);
    m->release();
    view->setSelectToolOption(0);

    // A size-locked member refuses; a position-locked one only while sizing moves contents.
    others[0]->setFlag(MEvent::kPositionLocked, true);
    m = image->findSizeManipulator(select, UPoint(155, 15));
    EXPECT_NE(m, nullptr);
    if (m)
        m->release();
    // The lock sits on another member of the selection and not on the grabbed event; one locked
    // member is enough to refuse the sizing for all of them.
    view->setSelectToolOption(1);
    EXPECT_EQ(image->findSizeManipulator(select, UPoint(155, 15)), nullptr);
    view->setSelectToolOption(0);
    // Cleared, with option 0 already back, so that the next nullptr comes from the size lock.
    others[0]->setFlag(MEvent::kPositionLocked, false);
    others[1]->setFlag(MEvent::kSizeLocked, true);
    EXPECT_EQ(image->findSizeManipulator(select, UPoint(155, 15)), nullptr);

    // Without the select tool's flag, or over a point event, there is nothing to size.
    GDrawTool draw;
    EXPECT_EQ(image->findSizeManipulator(&draw, UPoint(155, 15)), nullptr);
}

TEST_F(EventMouseTest, AGrabOutsideTheSelectionSelectsTheEventFirst)
{
    TestEvent* a = event("a", 10.0, 10.0);
    TestEvent* b = event("b", 30.0, 5.0, 1);
    GSelection* selection = view->getSelection();
    selection->add(b);
    GManipulator* m = image->findSizeManipulator(select, UPoint(155, 15));
    ASSERT_NE(m, nullptr);
    // Released without being applied: the selection changes when the manipulator is found and does
    // not wait for the drag.
    m->release();
    EXPECT_TRUE(selection->contains(a));
    EXPECT_FALSE(selection->contains(b)) << "emptied without Shift";
}

TEST_F(EventMouseTest, ADrawClickCreatesAPointOnceAsOneUndoableAction)
{
    GDrawTool draw;
    GManipulator* m = image->findManipulator(&draw, UPoint(80, 5));
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->apply()) << "something was created";
    m->release();
    ASSERT_EQ(partEvents().size(), 1u);
    EXPECT_EQ(partEvents()[0].first, 10.0);
    EXPECT_EQ(undoCount(), 1);
    EXPECT_STREQ(root->getActionProcessor()->getUndoAction()->getDescription().text(), "Create Event");
    EXPECT_EQ(view->getSelection()->getCount(), 1) << "the new event is selected";

    // Onto the existing point: nothing, and a null manipulator that says so.
    m = image->findManipulator(&draw, UPoint(80, 5));
    ASSERT_NE(m, nullptr);
    EXPECT_FALSE(m->apply());
    m->release();
    // The created point has no entry in view->rows, so getEventRect fails for it; it has to be
    // recognised by its time and not by a rectangle.
    EXPECT_EQ(partEvents().size(), 1u);
    EXPECT_EQ(undoCount(), 1);
}

TEST_F(EventMouseTest, OptionClickWithTheSelectToolDrawsOnlyBesideEvents)
{
    event("there", 10.0, 10.0); // 80..160
    host.keyDown(ui::kKeyOption);
    // Lets the key press be processed, so that Option counts as held when findManipulator asks for
    // it.
    run();
    GManipulator* m = image->findManipulator(select, UPoint(120, 5));
    EXPECT_EQ(m, nullptr) << "on an event: the tool's own behaviour";
    // Column 240 is 30 s, well past the end of the event at column 160.
    m = image->findManipulator(select, UPoint(240, 5));
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->apply());
    m->release();
    // The event named "there" is in view->rows and is left out, so the one counted is the new one.
    EXPECT_EQ(partEvents().size(), 1u);
    host.keyUp(ui::kKeyOption);
    run();
}

TEST_F(EventMouseTest, ADrawDragCreatesAnEventFromTheSnapPositionLeftOfTheClick)
{
    // The created event needs a length, so that the drag has an end to set.
    operations.point = false;
    view->setTool(new GDrawTool());
    auto* snapper = new PSnapper(unit, false);
    editor->setSnapper(snapper);
    // The editor keeps the snapper, so the pointer stays usable after this release.
    snapper->release();
    snapper->setMode(PSnapper::kEvents);
    editor->getSnapValue()->setValue(1);
    // Row 3 keeps this event away from the press at y 5; the snap goes by time and finds it across
    // the rows.
    event("edge", 13.125, 1.0, 3); // starts at column 105, 5 px right of the click

    // From column 100 the nearest snap lies right of it; the first column whose snap does
    // not is 84 (21 px from the edge).
    host.press(global(100, 5)).moveTo(global(150, 5), 40).hold(20).release();
    run();
    ASSERT_EQ(partEvents().size(), 1u);
    // 84 * 0.125 = 10.5. Column 85 is 20 px from the edge at 105 and still snaps to it, which
    // would start the event right of the click; at 21 px the edge no longer pulls.
    EXPECT_EQ(partEvents()[0].first, 10.5);
    // 150 * 0.125 = 18.75. The release is 37 px right of column 113, where the edge event ends, so
    // it is out of the snap's reach and taken as it is.
    EXPECT_EQ(partEvents()[0].second, 18.75);
    EXPECT_EQ(undoCount(), 1);
    EXPECT_FALSE(editor->hasSelectionSnapModifier()) << "set only while the drag runs";

    // A release where the press was creates nothing.
    host.press(global(300, 50)).hold(20).release();
    run();
    // Neither an event of the initial 1 s nor an empty action to undo is left behind.
    EXPECT_EQ(partEvents().size(), 1u);
    EXPECT_EQ(undoCount(), 1);
}

// A track that shows its own events, made by the operations above.
class OperatingTrack : public test::TestTrackEvent {
public:
    // The operations are shared and not owned, as in OperatingPart. A track as the view's context
    // is what the double-click and slip tests need.
    OperatingTrack(MEventOperations* operations) : TestTrackEvent(0.0, 600.0), operations_(operations) {}
    CmObject* clone() const override { return new OperatingTrack(*this); }
    MEventOperations* getOperations() const override { return operations_; }

private:
    MEventOperations* operations_;
};

TEST_F(EventMouseTest, ADoubleClickBetweenTheLocatorsOfATrackLaneCreatesAPartSpanningThem)
{
    operations.point = false;
    auto* track = new OperatingTrack(&operations);
    auto* trackNode = new MListNode("track");
    track->setNode(trackNode);
    trackNode->release();
    rootNode->addEvent(track);
    auto* trackContext = new MEditContext(context, track);
    // The clicks have to reach the track, so its context replaces the part's; TearDown still
    // releases partContext.
    view->removeAllContexts();
    view->addContext(trackContext);
    // No event is placed on this track by hand, so what the node holds was created by a click and
    // needs no filter.
    auto created = [&] {
        std::vector<std::pair<double, double>> out;
        for (int32_t i = 0; i < trackNode->getEventCount(); ++i)
            out.emplace_back(trackNode->getEvent(i)->getStart(),
                             trackNode->getEvent(i)->getStart() + trackNode->getEvent(i)->getLength());
        return out;
    };
    // A column divided by 8 gives seconds. 80 and 160 are the locators themselves and count as
    // inside; 79 (9.875 s) and 161 (20.125 s) do not. With equal locators column 80 still lies on
    // them, but the span is empty.
    const struct {
        const char* what;
        double left, right;
        int32_t x;
        bool recording, creates;
    } cases[] = {
        {"inside", 10.0, 20.0, 120, false, true},
        {"at the left locator", 10.0, 20.0, 80, false, true},
        {"at the right locator", 10.0, 20.0, 160, false, true},
        {"left of them", 10.0, 20.0, 79, false, false},
        {"right of them", 10.0, 20.0, 161, false, false},
        {"equal locators", 10.0, 10.0, 80, false, false},
        {"recording", 10.0, 20.0, 120, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Undo takes away the event of the case before. The break ends the loop if an event
        // remains with nothing left to undo, and the ASSERT below then reports it.
        while (trackNode->getEventCount() > 0) {
            root->getActionProcessor()->undo();
            if (undoCount() == 0)
                break;
        }
        ASSERT_EQ(trackNode->getEventCount(), 0);
        TGTransport::instance().setLocators(seconds(c.left), seconds(c.right));
        transport.recording = c.recording;
        host.doubleClick(global(c.x, 50));
        run();
        if (c.creates) {
            ASSERT_EQ(created().size(), 1u);
            // The locators give the span, whatever column was clicked: 80, 120 and 160 all lead to
            // 10..20.
            EXPECT_EQ(created()[0], std::make_pair(c.left, c.right));
            EXPECT_STREQ(root->getActionProcessor()->getUndoAction()->getDescription().text(), "Create Event");
        } else {
            EXPECT_TRUE(created().empty());
        }
    }
    transport.recording = false;

    // A single click creates nothing.
    TGTransport::instance().setLocators(seconds(10.0), seconds(20.0));
    while (trackNode->getEventCount() > 0)
        root->getActionProcessor()->undo();
    // Column and locators are those of the accepted case "inside", so the number of clicks is the
    // one difference.
    host.click(global(120, 50));
    run();
    EXPECT_TRUE(created().empty());
    view->removeAllContexts();
    trackContext->release();
}

TEST_F(EventMouseTest, TheSlipModifierSlipsTheContentOfAnUnlockedEventOnATrack)
{
    auto* track = new OperatingTrack(&operations);
    auto* trackNode = new MListNode("track");
    track->setNode(trackNode);
    trackNode->release();
    rootNode->addEvent(track);
    auto* trackContext = new MEditContext(context, track);
    view->removeAllContexts();
    view->addContext(trackContext);
    // Placed with add(), because event() would put it into partNode, which the view no longer
    // shows.
    TestEvent* e = add("e", 10.0, 10.0, 0, trackNode); // 80..160
    // A slip moves the content of an event, so this one gets a node of its own.
    auto* content = new MListNode("content");
    e->setNode(content);
    content->release();

    // At y 5 the point is on the body, above the handles in the lower 8 px, so sizing cannot
    // answer in place of the slip.
    GManipulator* m = image->findManipulator(select, UPoint(120, 5));
    EXPECT_EQ(m, nullptr) << "no modifier assigned: never a slip";
    // This is a static setting of GSelectTool and outlasts the test, so it is set back to 0 at the
    // end; otherwise later tests would start with Shift as the slip modifier.
    GSelectTool::addModifier(MEventImage::kSlipModifier, 1); // Shift
    m = image->findManipulator(select, UPoint(120, 5));
    EXPECT_EQ(m, nullptr) << "not held";
    host.keyDown(ui::kKeyShift);
    run();
    m = image->findManipulator(select, UPoint(120, 5));
    ASSERT_NE(m, nullptr);
    ASSERT_TRUE(m->isA("PSlipEventManipulator"));
    EXPECT_EQ(static_cast<PSlipEventManipulator*>(m)->getEvent(), e);
    EXPECT_EQ(m->getView(), view);
    m->release();
    const struct {
        const char* what;
        uint16_t flag;
    } refusals[] = {{"muted", MEvent::kMuted}, {"position locked", MEvent::kPositionLocked}};
    // A refusal is a null manipulator and not nullptr: the drag is taken and does nothing, where
    // nullptr would leave it to the tool's own behaviour. Each flag is taken off again, so that
    // the next refusal stands alone.
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.what);
        e->setFlag(r.flag, true);
        m = image->findManipulator(select, UPoint(120, 5));
        ASSERT_NE(m, nullptr);
        EXPECT_TRUE(m->isA("GNullManipulator"));
        EXPECT_FALSE(m->apply());
        m->release();
        e->setFlag(r.flag, false);
    }
    // The event itself is unlocked again by now; the lock on the track that holds it is enough.
    track->setFlag(MEvent::kOtherLocked, true);
    m = image->findManipulator(select, UPoint(120, 5));
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->isA("GNullManipulator")) << "a locked track";
    m->release();
    host.keyUp(ui::kKeyShift);
    run();
    GSelectTool::addModifier(MEventImage::kSlipModifier, 0);
    view->removeAllContexts();
    trackContext->release();
}

TEST_F(EventMouseTest, TheTimeViewSnapsThroughTheSnapperOnlyWithTheSwitchOn)
{
    editor->getSnapValue()->setValue(0);
    // snapTime works on t in place and tells whether it snapped. 10.3 s is column 82.4, which is
    // 2.4 px from the event edge added below at column 80.
    TTime t = seconds(10.3);
    EXPECT_FALSE(view->snapTime(t, 0, nullptr, 0)) << "switch off";
    EXPECT_EQ(t.getValue(), 10.3);
    editor->getSnapValue()->setValue(1);
    auto* snapper = new PSnapper(unit, false);
    editor->setSnapper(snapper);
    snapper->release();
    snapper->setMode(PSnapper::kEvents);
    event("edge", 10.0, 1.0);
    EXPECT_TRUE(view->snapTime(t, 0, nullptr, 0));
    // Converted and not read with getValue, so the check holds in whatever domain the snap wrote
    // the time.
    EXPECT_EQ(t.convertInto(gSecondsDomain), 10.0);

    // In shuffle mode a plain click is not snapped.
    snapper->setMode(PSnapper::kShuffle);
    t = seconds(10.3);
    // t was set again because the snap above had moved it to 10.0. The edge is still 2.4 px away,
    // so the mode makes the difference.
    EXPECT_FALSE(view->snapTime(t, 0, nullptr, 0));
    EXPECT_EQ(t.getValue(), 10.3);
}

TEST_F(EventMouseTest, TheDragTextShowsThePositionAndTheDistanceFromTheSelection)
{
    TestEvent* a = event("a", 10.0, 2.0);
    view->getSelection()->add(a);
    // The second argument is the view the drag comes from. The distance is shown when that is this
    // view, and left out for the pack with nullptr below.
    auto* pack = new UDragPack(a, view, 0);
    CmStr text, at, diff;
    ASSERT_TRUE(view->getDragText(UPoint(96, 5), pack, text)); // 12 s
    // Copied, since the next call writes into the same text. Brackets and sign are checked and the
    // digits are not, which keeps the test independent of the time format.
    const std::string shown = text.text();
    EXPECT_NE(shown.find(" (+"), std::string::npos) << shown;
    EXPECT_EQ(shown.back(), ')');
    ASSERT_TRUE(view->getDragText(UPoint(40, 5), pack, text)); // 5 s: before the selection
    const std::string before = text.text();
    EXPECT_EQ(before.find(" (+"), std::string::npos) << before;
    EXPECT_NE(before.find(" ("), std::string::npos) << before;
    pack->release();

    // From elsewhere only the position.
    auto* foreign = new UDragPack(a, nullptr, 0);
    ASSERT_TRUE(view->getDragText(UPoint(96, 5), foreign, text));
    EXPECT_EQ(std::string(text.text()).find(" ("), std::string::npos);
    foreign->release();
}

TEST_F(EventMouseTest, InEditModeADragShowsThePositionAndLocatesOnRelease)
{
    TestEvent* e = event("e", 10.0, 10.0); // end handle 152..160
    view->getSelection()->add(e);
    transport.editMode = true;
    host.press(global(156, 15)).moveTo(global(200, 15), 40).moveTo(global(240, 15), 40).hold(20).release();
    run();
    EXPECT_FALSE(transport.shown.empty()) << "the displayed position follows";
    ASSERT_EQ(transport.locates.size(), 1u) << "located on release only";
    // The pointer's own column counts. The grabbed edge lay 4 px right of the press, so adding
    // that offset would give column 244, or 30.5 s.
    EXPECT_EQ(transport.locates[0], 240 * 0.125);
    // No displayed position may lie beyond the farthest column of the drag, which is also where it
    // is released.
    for (double s : transport.shown)
        EXPECT_LE(s, 30.0);

    // Not while the transport runs, and never for the draw tool.
    transport.locates.clear();
    // Edit mode stays on, so the running transport has to win over it. The list was emptied
    // before, so a locate from the first drag cannot be taken for a new one.
    transport.running = true;
    host.press(global(156, 15)).moveTo(global(200, 15), 40).hold(20).release();
    run();
    EXPECT_TRUE(transport.locates.empty());
}

}} // namespace
} // namespace lumetra::testing
