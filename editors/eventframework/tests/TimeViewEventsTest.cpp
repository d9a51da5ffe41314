// The time view over edit contexts: which events the drawing pass hands to the image in
// plain, step and overlap modes, muting before the part start as a display state only,
// hit testing and rectangle collection, object and content ranges, the redraws of changed
// ranges and of selections, and the reactions to the selection and the transport.

#include <memory>

#include "editors/eventframework/MEventSelection.h"
#include "editors/eventframework/tests/EventViewFixture.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using TimeViewEventsTest = EventViewTest;

TEST_F(TimeViewEventsTest, PlainModeDrawsWhatReachesTheWidenedColumnsAndStopsAfterThem)
{
    // Columns 100..200 widened by 10 and 11 pixels: 11.25 .. 26.375 s.
    add("ends-before", 0.0, 11.0);
    add("ends-at-left", 0.0, 11.25, 1);
    add("inside", 15.0, 2.0, 2);
    add("at-right", 26.375, 1.0, 3);
    add("after", 26.5, 1.0, 4);
    drawColumns(100, 200);
    EXPECT_EQ(view->lastDrawRect, URect(90, 0, 211, 100));
    EXPECT_EQ(drawnNames(), (std::vector<std::string>{"ends-at-left", "inside", "at-right"}));

    // Without a rectangle, or with one outside the drawing rectangle, nothing is drawn.
    rootNode->addEvent(new TestEvent(16.0, 1.0));
    add("below", 17.0, 1.0, 20); // rows 200..210 lie under the drawing rectangle
    drawColumns(100, 200);
    EXPECT_EQ(drawnNames(), (std::vector<std::string>{"ends-at-left", "inside", "at-right"}));
}

TEST_F(TimeViewEventsTest, AZeroWidthUpdateIsDrawnAsOneColumn)
{
    add("under", 18.5, 1.0);
    drawColumns(150, 150);
    EXPECT_EQ(view->lastDrawRect, URect(140, 0, 162, 100));
}

TEST_F(TimeViewEventsTest, StepModeDrawsEachEventWhoseSuccessorReachesTheWindowAndTheLast)
{
    view->setViewerFlag(MTimeView::kStepMode | MTimeView::kOverlapMode, true); // step takes precedence
    add("a", 0.0, 0.0);
    add("b", 5.0, 0.0, 1);   // next (c) starts before 11.25: not drawn
    add("c", 11.0, 0.0, 2);  // next (d) at 18 >= 11.25
    add("d", 18.0, 0.0, 3);
    add("e", 26.5, 0.0, 4);  // starts after 26.375 and ends the walk, drawn as its successor reaches the window
    add("f", 40.0, 0.0, 5);  // after the stop
    drawColumns(100, 200);
    EXPECT_EQ(drawnNames(), (std::vector<std::string>{"c", "d", "e"}));

    // The last event is drawn wherever it is: f lies left of 42.5 .. 51.375 s.
    drawColumns(350, 400);
    EXPECT_EQ(drawnNames(), (std::vector<std::string>{"f"}));
}

TEST_F(TimeViewEventsTest, OverlapModeDrawsInOrderNotesEachRectangleAndForgetsThemPerContext)
{
    view->setViewerFlag(MTimeView::kOverlapMode, true);
    view->ownedObjects();
    add("long", 0.0, 30.0);
    add("short", 15.0, 2.0);
    add("at-right", 26.375, 1.0); // starts at local2: collecting stops there
    drawColumns(100, 200);
    EXPECT_EQ(drawnNames(), (std::vector<std::string>{"long", "short"}));
    EXPECT_EQ(view->drawnCounts, (std::vector<int32_t>{0, 1})) << "the image sees the rectangles drawn before";
    EXPECT_EQ(view->getDrawnRects()->getCount(), 0) << "emptied after the context";

    // The collection grows past its first 100 places.
    for (int i = 0; i < 150; ++i)
        add("many", 15.0 + i * 0.01, 1.0);
    drawColumns(100, 200);
    EXPECT_EQ(view->drawn.size(), 152u);
}

TEST_F(TimeViewEventsTest, EventsBeforeThePartStartDrawMutedWithoutTouchingTheirFlags)
{
    // A track whose events before the part start are muted, holding a part that starts at
    // 10 s with its content from 9 s (offset 1): the part start is local 1.
    auto* track = new MTrackEvent();
    auto* trackNode = new MListNode("track");
    track->setNode(trackNode);
    trackNode->release();
    track->setTrackFlags(MTimeView::kMuteBeforePartStart);
    track->setLength(600.0);
    rootNode->addEvent(track);
    auto* part = new TestEvent(10.0, 20.0, 1.0);
    auto* partNode = new MListNode("part");
    part->setNode(partNode);
    partNode->release();
    trackNode->addEvent(part);
    auto* trackContext = new MEditContext(context, track);
    auto* partContext = new MEditContext(trackContext, part);
    view->removeContext(context);
    view->addContext(partContext);

    const struct {
        const char* name;
        double start;
        bool storedMute;
        bool shownMuted;
    } cases[] = {
        {"early", 0.5, false, true},
        {"inside-tolerance", 1.0 - 0.00009, false, false},
        {"at-tolerance", 1.0 - 0.0001, false, false},
        {"past-tolerance", 1.0 - 0.00011, false, true},
        {"at-start", 1.0, false, false},
        {"muted-early", 0.2, true, true},
    };
    std::vector<LaneView::Drawn> expected;
    std::vector<uint16_t> before;
    int32_t row = 0;
    for (const auto& c : cases) {
        TestEvent* event = add(c.name, c.start, 2.0, row++, partNode);
        event->setMuted(c.storedMute);
    }
    // In start order, as the list holds them.
    std::vector<size_t> order = {5, 0, 3, 2, 1, 4};
    for (size_t i : order) {
        expected.push_back({cases[i].name, cases[i].shownMuted});
        for (auto& [event, place] : view->rows)
            if (place.name == cases[i].name)
                before.push_back(event->getFlags());
    }
    drawColumns(0, 400);
    EXPECT_EQ(view->drawn, expected);
    EXPECT_EQ(view->flagsWhileDrawn, before) << "drawing writes no mute into an event";

    // Without the track flag, and in overlap mode, nothing is muted for display.
    for (const bool overlap : {false, true}) {
        SCOPED_TRACE(overlap);
        track->setTrackFlags(overlap ? MTimeView::kMuteBeforePartStart : 0);
        view->setViewerFlag(MTimeView::kOverlapMode, overlap);
        drawColumns(0, 400);
        for (const auto& d : view->drawn)
            EXPECT_EQ(d.muted, d.name == std::string("muted-early")) << d.name;
    }
    view->removeContext(partContext);
    partContext->release();
    trackContext->release();
}

TEST_F(TimeViewEventsTest, ContextsAreDrawnLastToFirstAndAContextWithoutEventsEndsThePass)
{
    auto* second = new MListNode("second");
    root->getNode(); // the second context shows a node outside the tree
    auto* secondContext = new MEditContext(root, second);
    add("current", 10.0, 1.0);
    add("other", 10.0, 1.0, 1, second);
    view->addContext(secondContext);
    drawColumns(0, 400);
    EXPECT_EQ(drawnNames(), (std::vector<std::string>{"other", "current"})) << "the current one on top";

    // A context that gives no accessor (its node is gone) ends the pass before the ones
    // drawn after it.
    auto* closed = new ClosedNode();
    auto* empty = new MEditContext(root, closed);
    view->addContext(empty);
    drawColumns(0, 400);
    EXPECT_TRUE(view->drawn.empty());
    // Hit tests skip it and find the current context's event.
    EXPECT_EQ(hitAt(84, 5), "current");
    view->removeContext(empty);
    empty->release();
    closed->release();
    view->removeContext(secondContext);
    secondContext->release();
    second->release();
}

TEST_F(TimeViewEventsTest, AClickOnAnEventOfAnotherContextMakesItCurrentFirst)
{
    auto* second = new MListNode("second");
    auto* secondContext = new MEditContext(root, second);
    add("current", 10.0, 1.0);      // 80..88, row 0
    add("other", 20.0, 1.0, 1, second); // 160..168, row 1
    view->addContext(secondContext);
    ASSERT_EQ(view->currentContext(), context);
    view->onMouseUp(UPoint(84, 5)); // no click is pending
    view->onMouseDown(UPoint(84, 5));
    view->onMouseUp(UPoint(84, 5));
    EXPECT_EQ(view->currentContext(), context) << "already current";
    view->onMouseDown(UPoint(164, 15));
    view->onMouseUp(UPoint(164, 15));
    EXPECT_EQ(view->currentContext(), secondContext);
    EXPECT_FALSE(window->isUpdateDeferred()) << "the deferral is restored";
    view->drawn.clear();
    view->draw(URect(0, 0, 400, 100));
    EXPECT_EQ(drawnNames(), (std::vector<std::string>{"current", "other"})) << "the new current one on top";
    view->removeContext(secondContext);
    secondContext->release();
    second->release();
}

TEST_F(TimeViewEventsTest, HitTestsFindTheLaterEventInPlainModeAndTheTopOneInOverlapMode)
{
    add("first", 10.0, 10.0);  // 80..160
    add("second", 15.0, 10.0); // 120..200, same row
    add("point", 30.0, 0.0, 0, nullptr, true); // 240..245
    add("after-point", 31.0, 5.0, 1);          // 248..288
    add("recording", 5.0, 40.0, 2)->setRecording(true);
    const struct {
        int32_t x, y;
        const char* plain;
    } cases[] = {
        {79, 5, "-"}, {80, 5, "first"}, {119, 5, "first"}, {120, 5, "second"}, {160, 5, "second"},
        // An event is a candidate while it ends at or after the column right of the point.
        {199, 5, "second"}, {200, 5, "-"}, {240, 5, "point"}, {245, 5, "point"}, {246, 5, "-"},
        {80, 10, "first"}, {80, 11, "-"}, {100, 25, "-"}, {260, 15, "after-point"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hitAt(c.x, c.y), c.plain) << c.x << "," << c.y;

    view->setViewerFlag(MTimeView::kOverlapMode, true);
    EXPECT_EQ(hitAt(140, 5), "second") << "drawn last";
    EXPECT_EQ(hitAt(100, 5), "first");
    EXPECT_EQ(hitAt(100, 25), "-") << "events being recorded are not hit";
}

TEST_F(TimeViewEventsTest, APointEventIsHitUntilTheNextEventStarts)
{
    // A point event is a candidate only while no next event starts before the probe.
    add("point", 10.0, 0.0, 0, nullptr, true); // 80..85
    add("next", 10.5, 5.0, 1);                 // starts at column 84
    EXPECT_EQ(hitAt(81, 5), "point");
    EXPECT_EQ(hitAt(83, 5), "point") << "the next one starts at the probe's right column";
    EXPECT_EQ(hitAt(84, 5), "-") << "the next event starts before column 85";
}

TEST_F(TimeViewEventsTest, RectangleCollectionTakesOverlappingCandidates)
{
    // Columns 100..200: 12.5 .. 25 s.
    add("before", 0.0, 12.0);
    add("a", 0.0, 12.5);
    add("b", 13.0, 3.0, 1);
    add("recording", 13.0, 3.0, 3)->setRecording(true);
    add("point", 20.0, 0.0, 2, nullptr, true);
    add("far", 45.0, 1.0, 4);
    GSelectionList list;
    EXPECT_TRUE(view->collectEventsInRect(URect(100, 0, 200, 100), list));
    std::vector<std::string> names;
    CmIterator* it = list.newIterator();
    while (CmObject* o = it->next())
        names.push_back(view->rows[static_cast<MEvent*>(o)].name);
    delete it;
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "point"}));
    GSelectionList none;
    EXPECT_FALSE(view->collectEventsInRect(URect(260, 0, 300, 100), none));
}

TEST_F(TimeViewEventsTest, ObjectAndContentRanges)
{
    TTime start(gSecondsDomain, -1.0), end(gSecondsDomain, -1.0);
    EXPECT_FALSE(view->getContentRange(start, end));
    EXPECT_EQ(start.getValue(), -1.0) << "unchanged without events";

    TestEvent* a = add("a", 4.0, 2.0);
    TestEvent* b = add("b", 1.0, 10.0, 1);
    add("point", 20.0, 0.0, 2, nullptr, true);
    ASSERT_TRUE(view->getContentRange(start, end));
    EXPECT_DOUBLE_EQ(start.getValue(), 1.0);
    EXPECT_DOUBLE_EQ(end.getValue(), 20.0) << "a last point event counts with its start";

    GSelection* selection = view->getSelection();
    selection->add(a);
    selection->add(b);
    ASSERT_TRUE(view->getObjectRange(nullptr, start, end));
    EXPECT_DOUBLE_EQ(start.getValue(), 1.0);
    EXPECT_DOUBLE_EQ(end.getValue(), 11.0);
    ASSERT_TRUE(view->getObjectStart(nullptr, start));
    EXPECT_DOUBLE_EQ(start.getValue(), 4.0) << "the first element's start when there are more";
    selection->remove(b);
    a->setSnapPoint(0.5);
    ASSERT_TRUE(view->getObjectStart(nullptr, start));
    EXPECT_DOUBLE_EQ(start.getValue(), 4.5) << "a single event's snap point";
    selection->removeAll();
    EXPECT_FALSE(view->getObjectRange(nullptr, start, end));
    EXPECT_FALSE(view->getObjectStart(nullptr, start));
}

TEST_F(TimeViewEventsTest, SelectionRedrawsCoverTheSelectionWidenedByOnePixel)
{
    TestEvent* a = add("a", 10.0, 2.0);
    TestEvent* b = add("b", 30.0, 1.0, 2);
    GSelection* selection = view->getSelection();
    selection->add(a);
    selection->add(b);
    URect rect;
    ASSERT_TRUE(view->getSelectionRect(selection, rect));
    EXPECT_EQ(rect, URect(80, 0, 248, 30));

    view->drawn.clear();
    view->hideSelection(selection);
    EXPECT_TRUE(view->hasViewerFlag(PTimeView::kSelectionShown)) << "set again after the one redraw";
    EXPECT_EQ(view->lastDrawRect, URect(79 - 10, 0, 249 + 11, 30));
    view->showSelection(selection);
    EXPECT_TRUE(view->hasViewerFlag(PTimeView::kSelectionShown));

    // At column 0 the left edge is not widened.
    TestEvent* zero = add("zero", 0.0, 1.0, 3);
    selection->removeAll();
    selection->add(zero);
    view->showSelection(selection);
    EXPECT_EQ(view->lastDrawRect, URect(0 - 10, 30, 9 + 11, 40));
}

TEST_F(TimeViewEventsTest, AChangeOfTheRootRedrawsOnlyTheChangedRange)
{
    add("a", 12.0, 1.0);
    rootNode->extendChangedRange(12.0, 13.0, true);
    view->drawn.clear();
    view->update(root, 0);
    // Columns 96..104 widened by the margins, then drawn with them again.
    EXPECT_EQ(view->lastDrawRect, URect(86 - 10, 0, 115 + 11, 100));
    EXPECT_EQ(drawnNames(), (std::vector<std::string>{"a"}));
}

TEST_F(TimeViewEventsTest, ASelectionAndAStopInEditModeLocateToTheSelection)
{
    TestEvent* a = add("a", 7.0, 1.0);
    GSelection* selection = view->getSelection();
    selection->add(a);
    const struct {
        bool editMode, running;
        int32_t hint;
        bool locates;
    } cases[] = {{true, false, 1, true}, {false, false, 1, false}, {true, true, 1, false}, {true, false, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.editMode << c.running << c.hint);
        transport.locate(seconds(0.0));
        transport.editMode = c.editMode;
        transport.running = c.running;
        view->update(selection, c.hint);
        EXPECT_EQ(transport.getPositionTime().convertInto(gSecondsDomain), c.locates ? 7.0 : 0.0);
    }

    // Stopping after a run in edit mode returns to the selection's start, once.
    transport.locate(seconds(30.0));
    transport.editMode = true;
    transport.running = true;
    view->update(&TGTransport::instance(), 0);
    EXPECT_TRUE(view->hasViewerFlag(MTimeView::kRanWhileEditing));
    EXPECT_TRUE(view->hasViewerFlag(PTimeView::kCursorVisible)) << "the line shows while running";
    EXPECT_EQ(transport.getPositionTime().convertInto(gSecondsDomain), 30.0);
    transport.running = false;
    view->update(&TGTransport::instance(), 0);
    EXPECT_FALSE(view->hasViewerFlag(MTimeView::kRanWhileEditing));
    EXPECT_FALSE(view->hasViewerFlag(PTimeView::kCursorVisible)) << "stopped in edit mode: hidden";
    EXPECT_EQ(transport.getPositionTime().convertInto(gSecondsDomain), 7.0);
    transport.locate(seconds(30.0));
    view->update(&TGTransport::instance(), 0);
    EXPECT_EQ(transport.getPositionTime().convertInto(gSecondsDomain), 30.0);

    // A preview keeps the line while stopped in edit mode.
    editor->setPreviewing(true);
    view->update(&TGTransport::instance(), 0);
    EXPECT_TRUE(view->hasViewerFlag(PTimeView::kCursorVisible));
    editor->setPreviewing(false);

    // Behind another document window, and not active, the view does not locate.
    UDocWindow* other = open<UDocWindow>(URect(60, 60, 300, 200), "other");
    run();
    ASSERT_NE(desktop->getFrontDocumentWindow(), window);
    transport.locate(seconds(0.0));
    view->update(selection, 1);
    EXPECT_EQ(transport.getPositionTime().convertInto(gSecondsDomain), 0.0);
    controller->removeWindow(other);
    other->release();
}

TEST_F(TimeViewEventsTest, TheEventSelectionIsTheEventsFlagsCountedOncePerNode)
{
    TestEvent* a = add("a", 1.0, 1.0);
    TestEvent* b = add("b", 3.0, 1.0);
    TestEvent* c = add("c", 5.0, 1.0);
    // A second context on the same node (a shared part) adds no events of its own.
    auto* twin = new MEditContext(root, rootNode);
    view->addContext(twin);
    auto* selection = new MEventSelection(view, view);
    EXPECT_EQ(selection->getKind(), GSelection::kKindList);
    EXPECT_TRUE(selection->needsRecount()) << "made stale";
    EXPECT_EQ(selection->getSize(), 0);
    EXPECT_FALSE(selection->needsRecount());

    EXPECT_TRUE(selection->add(a));
    EXPECT_TRUE(selection->add(c));
    EXPECT_FALSE(selection->needsRecount()) << "new members count up";
    EXPECT_TRUE(selection->add(a));
    EXPECT_TRUE(selection->needsRecount()) << "an event already selected makes the count stale";
    EXPECT_EQ(selection->getCount(), 2) << "and the recount counts it once";
    EXPECT_FALSE(selection->add(scale)) << "not an event";

    EXPECT_FALSE(selection->remove(b)) << "removing answers false";
    EXPECT_TRUE(selection->needsRecount()) << "b was not selected";
    EXPECT_EQ(selection->getCount(), 2);
    EXPECT_FALSE(selection->remove(a));
    EXPECT_FALSE(a->isSelected());
    EXPECT_FALSE(selection->needsRecount());
    EXPECT_EQ(selection->getCount(), 1);

    // The iterator follows the flags at the time it is taken, in the node's order.
    b->setSelected(true);
    selection->update(view, 1);
    std::vector<CmObject*> seen;
    std::unique_ptr<CmIterator> it(selection->newIterator());
    while (CmObject* member = it->next())
        seen.push_back(member);
    EXPECT_EQ(seen, (std::vector<CmObject*>{b, c}));
    EXPECT_TRUE(selection->contains(b));
    it.reset(selection->newIterator());
    ASSERT_EQ(it->current(), b);
    EXPECT_FALSE(selection->removeCurrent(*it));
    EXPECT_FALSE(b->isSelected());

    selection->removeAll();
    EXPECT_FALSE(a->isSelected() || b->isSelected() || c->isSelected());
    EXPECT_EQ(selection->getCount(), 0);
    EXPECT_TRUE(selection->isEmpty());
    view->removeContext(twin);
    twin->release();
    selection->release();
}

TEST_F(TimeViewEventsTest, AContextWithoutAnAccessorStopsTheCountAtZeroAndKeepsItStale)
{
    TestEvent* a = add("a", 1.0, 1.0);
    auto* closed = new ClosedNode();
    auto* closedContext = new MEditContext(root, closed);
    view->addContext(closedContext);
    auto* selection = new MEventSelection(view, view);
    a->setSelected(true);
    EXPECT_EQ(selection->getSize(), 0);
    EXPECT_TRUE(selection->needsRecount());
    view->setCurrentContext(closedContext);
    selection->removeAll();
    EXPECT_TRUE(a->isSelected()) << "removeAll stops at the closed context, now the first";
    EXPECT_TRUE(selection->needsRecount());
    view->removeContext(closedContext);
    EXPECT_EQ(selection->getSize(), 1) << "still stale: recounted without the closed context";
    selection->removeAll();
    EXPECT_FALSE(a->isSelected());
    closedContext->release();
    closed->release();
    selection->release();
}

}} // namespace
} // namespace lumetra::testing
