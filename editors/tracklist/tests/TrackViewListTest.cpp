// The track view list keeping its rows in step with the track list, its construction, its
// row layout and locator strips, and its messages.

#include "editors/tracklist/tests/TrackViewListFixture.h"

#include "model/commands/MAttributeCommand.h"
#include "persistence/attributes/FAttributeList.h"

#include "editors/timeview/PColorController.h"
#include "model/MTempoTrackEvent.h"
#include "ui/draw/UColorSet.h"
#include "editors/timeview/PRangeSelection.h"
#include "foundation/misc/FComponentManager.h"
#include "framework/GCommand.h"
#include "framework/GCommandManager.h"
#include "ui/windows/UWindow.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

TEST_F(TrackViewListTest, ConstructionSetsOptionsAndDependsOnLocatorsAndPunch)
{
    EXPECT_EQ(view->getFrame().left, 0);
    EXPECT_TRUE(view->hasViewerFlag(PTrackViewList::kResizeOption));
    EXPECT_TRUE(view->hasViewerFlag(PTimeView::kAutoSelect));
    EXPECT_TRUE(view->canTakeFocus());
    // The fixture's list is the one listener so far. Comparing the whole vector also catches a
    // double registration.
    EXPECT_EQ(transport.locatorListeners, std::vector<CmObject*>{view});
    UScale* vertical = view->getVerticalScaleObject();
    EXPECT_EQ(vertical->getZoom(), 1.0);
    EXPECT_EQ(vertical->getMinZoom(), 1.0);
    EXPECT_EQ(vertical->getMaxZoom(), 15.0);
    EXPECT_EQ(view->getVerticalZoom(), 1.0);
    // The zoom is set on the scale object and read through the list, which shows that the list
    // keeps no separate value of its own.
    vertical->setZoom(3.0);
    EXPECT_EQ(view->getVerticalZoom(), 3.0);

    // A second list registers and unregisters itself; the first stays.
    {
        auto* other = new PTrackViewList(list, context);
        EXPECT_EQ(transport.locatorListeners.size(), 2u);
        // This drops the only reference, so the second list is destroyed and takes itself out of
        // the listeners. Otherwise the transport would be left with a pointer to a dead list.
        other->release();
    }
    EXPECT_EQ(transport.locatorListeners, std::vector<CmObject*>{view});
    // The transport's punches reach the list (and no released list).
    TGTransport::instance().onEvent(TGTransport::kPunchInEvent, 2.0);
    // The fixture notes a punch out as a negative time, so one vector holds kind and order: in at
    // 2 gives 2.0, out at 3 gives -3.0.
    TGTransport::instance().onEvent(TGTransport::kPunchOutEvent, 3.0);
    EXPECT_EQ(view->punches, (std::vector<double>{2.0, -3.0}));
}

// Checks that a clone is a listener and scale owner in its own right. Shared state would show up
// as a zoom that moves in both lists or as a registration lost when one of them is released.
TEST_F(TrackViewListTest, ACloneListensOnItsOwnAndSharesNeitherRowsNorScaleNorImage)
{
    TestTrack* a = addTrack("A");
    addTrack("B");
    // A second list besides the fixture's, so the listeners must read view, source and then copy,
    // in order of creation.
    auto* source = new PTrackViewList(list, context);
    source->getVerticalScaleObject()->setZoom(3.0);
    source->setSizingMode(2);
    ASSERT_EQ(transport.locatorListeners, (std::vector<CmObject*>{view, source}));

    // The clone comes with a reference count of 1 that belongs to the caller, and the release
    // further down ends it.
    auto* copy = dynamic_cast<PTrackViewList*>(source->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->getClassName(), "PTrackViewList");
    EXPECT_EQ(copy->getRetainCount(), 1);
    EXPECT_EQ(copy->getTrackList(), list);
    EXPECT_EQ(copy->getSizingMode(), 2);
    EXPECT_EQ(copy->getViewerFlags(), source->getViewerFlags());
    EXPECT_NE(copy->getVerticalScaleObject(), source->getVerticalScaleObject());
    EXPECT_EQ(copy->getVerticalZoom(), 3.0);
    EXPECT_EQ(copy->getVerticalScaleObject()->getMaxZoom(), 15.0);
    // Having no image yet is fine for the copy. What must not happen is that both lists hold the
    // same image.
    EXPECT_TRUE(copy->getEventImage() == nullptr || copy->getEventImage() != source->getEventImage());
    EXPECT_EQ(transport.locatorListeners, (std::vector<CmObject*>{view, source, copy}));
    // Rows are children, which stay with the list that holds them.
    for (int32_t i = 0; PTrackView* row = source->getTrackView(i); ++i)
        EXPECT_EQ(row->getParent(), source) << i;
    // Both scales stood at 3.0. Setting the copy's to 5.0 must leave the source at 3.0, which
    // equal values alone would not prove.
    copy->getVerticalScaleObject()->setZoom(5.0);
    EXPECT_EQ(source->getVerticalZoom(), 3.0);
    copy->release();
    // Releasing the copy removes its own registration and leaves the source's in place.
    EXPECT_EQ(transport.locatorListeners, (std::vector<CmObject*>{view, source}));
    source->release();

    // A row's copy keeps the track's entry without joining its views.
    PTrackView* row = view->getTrackView(0);
    ASSERT_NE(row, nullptr);
    PTrackListEntry* entry = row->getEntry();
    // The counts are taken before cloning, so the checks measure the difference the copy makes and
    // do not depend on how many owners the entry already has.
    const int32_t entryCount = entry->getRetainCount();
    const int32_t viewCount = entry->getViewCount();
    auto* rowCopy = dynamic_cast<PTrackView*>(row->clone());
    ASSERT_NE(rowCopy, nullptr);
    EXPECT_STREQ(rowCopy->getClassName(), "PTrackView");
    EXPECT_EQ(rowCopy->getEntry(), entry);
    EXPECT_EQ(rowCopy->getObserved(), row->getObserved());
    EXPECT_EQ(rowCopy->getParent(), nullptr);
    // The copy retains the entry, which must outlive it, but is not counted among the entry's
    // views. The track list would otherwise treat a loose copy as a shown row.
    EXPECT_EQ(entry->getRetainCount(), entryCount + 1);
    EXPECT_EQ(entry->getViewCount(), viewCount);
    rowCopy->release();
    EXPECT_EQ(entry->getRetainCount(), entryCount);
    EXPECT_EQ(entry->getViewCount(), viewCount);
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"A", "B"}));
    // After copies have come and gone the original list must still follow its track list: removing
    // A leaves B.
    removeTrack(a);
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"B"}));
}

TEST_F(TrackViewListTest, RowsFollowInsertRemoveAndReorderOfTheTrackList)
{
    TestTrack* a = addTrack("A");
    TestTrack* b = addTrack("B");
    TestTrack* c = addTrack("C");
    ASSERT_EQ(rowNames(), (std::vector<std::string>{"A", "B", "C"}));
    // The view pointers are kept to tell a row that moved from a row that was built anew under the
    // same name.
    PTrackView* viewB = view->getTrackView(1);
    PTrackView* viewC = view->getTrackView(2);

    // A track in the middle gets a new row there; the rows below keep their views.
    addTrack("M", a);
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"A", "M", "B", "C"}));
    // The child views must stand in the same order as the rows, as the two are kept separately and
    // could drift apart.
    EXPECT_EQ(childNames(), rowNames());
    // B has moved from index 1 to index 2 with the same view object.
    EXPECT_EQ(view->getTrackView(2), viewB);
    EXPECT_EQ(view->getTrackView(3), viewC);
    for (int32_t row = 0; row < 4; ++row) {
        const URect frame = view->getTrackView(row)->getFrame();
        EXPECT_EQ(frame.top, rowTop(row)) << row;
        // A row's bottom is the next row's top, so the rows touch without gap or overlap.
        EXPECT_EQ(frame.bottom, rowTop(row + 1)) << row;
        EXPECT_EQ(frame.left, 0);
        EXPECT_EQ(frame.right, view->getWidth());
        EXPECT_EQ(view->getTrackView(row)->getEntry(), list->getEntry(row));
        // One view per entry: a second would mean that an insert left an old view registered.
        EXPECT_EQ(view->getTrackView(row)->getEntry()->getViewCount(), 1);
    }

    // Removing a track removes exactly its view; the rows below close up.
    removeTrack(b);
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"A", "M", "C"}));
    EXPECT_EQ(view->getTrackView(2), viewC);
    EXPECT_EQ(viewC->getFrame().top, rowTop(2));
    EXPECT_EQ(view->getTrackEntries().size(), 3u);

    // A reorder of the track list reorders views and entries in one pass.
    MTrackListAccessor accessor(static_cast<MTrackList*>(root->getNode()), MAccessor::kWrite);
    // The extra reference keeps C alive between its removal and its insertion, whatever the track
    // list does with its own.
    c->retain();
    accessor.remove(c);
    // The first argument is the place, the second the track: A, M, C becomes C, A, M.
    accessor.insertBefore(a, c);
    c->release();
    // The accessor changes the track node itself. The rows are compared only after the rebuild.
    rebuild();
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"C", "A", "M"}));
    EXPECT_EQ(childNames(), rowNames());
    // The reorder moved C's view from index 2 to index 0 and did not replace it.
    EXPECT_EQ(view->getTrackView(0), viewC);
    EXPECT_EQ(viewC->getFrame().top, 0);
    for (int32_t row = 0; row < 3; ++row)
        EXPECT_EQ(view->getTrackEntries()[size_t(row)], list->getEntry(row));
}

// Rows are looked up here in both directions: from the row to its track's event and node, and from
// an event back to the row and context that show it.
TEST_F(TrackViewListTest, EachRowHasItsOwnContextOnItsTrack)
{
    TestTrack* a = addTrack("A");
    TestTrack* b = addTrack("B");
    TestEvent* onA = addEvent(a, 1.0, 2.0);
    TestEvent* onB = addEvent(b, 3.0, 2.0);
    EXPECT_EQ(view->getTrackView(0)->currentContext()->getEvent(), a);
    EXPECT_EQ(view->getTrackView(1)->currentContext()->getNode(), b->getNode());
    // The context is compared by pointer. An equal but separate context would not do, as edits are
    // made through the row's own.
    EXPECT_EQ(view->contextOf(onB), view->getTrackView(1)->currentContext());
    EXPECT_EQ(view->contextOf(onA), view->getTrackView(0)->currentContext());
    EXPECT_EQ(view->findContext(onB), view->getTrackView(1)->currentContext());
    EXPECT_EQ(view->trackViewOf(onB), view->getTrackView(1));

    // A shared node is visited once.
    std::vector<MEvent*> seen;
    view->forEachEvent(
        [](MEvent* event, MEditContext*, void* data) {
            // The callback has no captures, so the vector travels through the data pointer and is
            // cast back here.
            static_cast<std::vector<MEvent*>*>(data)->push_back(event);
            return true;
        },
        &seen);
    EXPECT_EQ(seen, (std::vector<MEvent*>{onA, onB}));
}

TEST_F(TrackViewListTest, ContentHeightIsTheLastRowPlusARowAndAtLeastTheScrollView)
{
    // Without rows the height falls back to that of the scroll view.
    EXPECT_EQ(view->getContentHeight(), unit->scroll->getHeight());
    for (const char* name : {"A", "B", "C", "D", "E"})
        addTrack(name);
    const int32_t rowSize = list->getScale()->getDefaultSize();
    const int32_t bottom = view->getTrackView(4)->getFrame().bottom;
    // One spare row of the default size follows the last row. The scroll view's height wins when
    // the rows are too few to fill it.
    EXPECT_EQ(view->getContentHeight(), std::max(bottom + rowSize, unit->scroll->getHeight()));
    EXPECT_EQ(view->getFrame().getHeight(), view->getContentHeight());
}

TEST_F(TrackViewListTest, AResizeBringsTheHeightBackToTheContent)
{
    for (const char* name : {"A", "B", "C", "D", "E", "F"})
        addTrack(name);
    // Here "right" means the correct frame, not an edge: the rectangle before the height is
    // spoilt.
    const URect right = view->getFrame();
    ASSERT_EQ(right.getHeight(), view->getContentHeight());
    // The height is forced to 10 pixels. The call of onResized that follows has to bring it back
    // to the content height.
    view->setFrame(URect(right.left, right.top, right.right, right.top + 10), false);
    view->onResized(view->getBounds());
    EXPECT_EQ(view->getFrame().getHeight(), view->getContentHeight());
    // Correcting the frame must leave resize notification switched on, or later resizes would go
    // unnoticed.
    EXPECT_TRUE(view->getFlags() & UView::kResizeNotify);
}

TEST_F(TrackViewListTest, LocatorMovesRedrawTheWidenedStripClippedToTheView)
{
    addTrack("A");
    addTrack("B");
    transport.setLocator(MTransportDeviceHook::kLeftLocatorTag, seconds(10.0));
    transport.setLocator(MTransportDeviceHook::kRightLocatorTag, seconds(20.0));
    EXPECT_EQ(view->getLocatorLeftX(), pixelOf(10.0));
    EXPECT_EQ(view->getLocatorRightX(), pixelOf(20.0));
    // Setting up the locators has caused redraws too. Clearing them leaves just those of the next
    // move.
    view->updates.clear();

    // Left locator a few pixels right: old extent widened by 15, new by 10.
    transport.setLocator(MTransportDeviceHook::kLeftLocatorTag, seconds(11.0));
    ASSERT_EQ(view->updates.size(), 1u);
    // The old strip, 10 s to 20 s widened by 15, contains the new one, 11 s to 20 s widened by 10,
    // so the joined area equals the old one.
    EXPECT_EQ(view->updates[0], URect(pixelOf(10.0) - 15, 0, pixelOf(20.0) + 15, view->getHeight()));
    // Right locator far right: the new extent widened by 10 wins on the right.
    view->updates.clear();
    transport.setLocator(MTransportDeviceHook::kRightLocatorTag, seconds(30.0));
    ASSERT_EQ(view->updates.size(), 1u);
    // On the left the old edge at 11 s less 15 reaches further than the new edge less 10. On the
    // right the new edge at 30 s plus 10 passes the old one at 20 s plus 15.
    EXPECT_EQ(view->updates[0], URect(pixelOf(11.0) - 15, 0, pixelOf(30.0) + 10, view->getHeight()));
    // The same positions again: the whole visible part.
    view->updates.clear();
    transport.setLocator(MTransportDeviceHook::kRightLocatorTag, seconds(30.0));
    ASSERT_EQ(view->updates.size(), 1u);
    EXPECT_EQ(view->updates[0], URect(0, 0, view->getWidth(), view->getHeight()));

    // Without the values (project deactivated) the last drawn positions stay.
    FMessage deactivate("Project Deactivate");
    EXPECT_EQ(offerMessage(view, &deactivate), 2);
    EXPECT_FALSE(view->holdsLocators());
    URect rect;
    // The rectangle still answers 11 s to 30 s, the last positions set, although the list no
    // longer holds the locators.
    view->getLocatorRect(rect);
    EXPECT_EQ(rect.left, pixelOf(11.0));
    EXPECT_EQ(rect.right, pixelOf(30.0));
    FMessage activate("Project Activate");
    EXPECT_EQ(offerMessage(view, &activate), 2);
    EXPECT_TRUE(view->holdsLocators());
}

TEST_F(TrackViewListTest, LocatorsSwappedAndClippedAtTheLeftEdge)
{
    addTrack("A");
    transport.setLocator(MTransportDeviceHook::kLeftLocatorTag, seconds(20.0));
    // The left locator is now at 20 s and the right one at 0 s. The rectangle puts them in order,
    // so its left is not above its right.
    transport.setLocator(MTransportDeviceHook::kRightLocatorTag, seconds(0.0));
    URect rect;
    view->getLocatorRect(rect);
    EXPECT_EQ(rect.left, pixelOf(0.0));
    EXPECT_EQ(rect.right, pixelOf(20.0));
    view->updates.clear();
    transport.setLocator(MTransportDeviceHook::kLeftLocatorTag, seconds(10.0));
    // 0 - 15 lies outside the view: the strip starts at the view's left edge.
    ASSERT_EQ(view->updates.size(), 1u);
    // The old strip ran from 0 s to 20 s. Widened by 15 it reaches further on the right than the
    // new one, which ends at 10 s plus 10.
    EXPECT_EQ(view->updates[0], URect(0, 0, pixelOf(20.0) + 15, view->getHeight()));
    // Equal locators: an empty range, nothing redrawn when nothing moved.
    transport.setLocator(MTransportDeviceHook::kLeftLocatorTag, seconds(20.0));
    transport.setLocator(MTransportDeviceHook::kRightLocatorTag, seconds(20.0));
    view->updates.clear();
    transport.setLocator(MTransportDeviceHook::kRightLocatorTag, seconds(20.0));
    // In contrast to a strip with some width, where setting the same position redraws the whole
    // view, an empty strip that has not moved redraws nothing.
    EXPECT_TRUE(view->updates.empty());
}

TEST_F(TrackViewListTest, ARootChangeTellsTheSelectionAndAsksForARefresh)
{
    TestTrack* a = addTrack("A");
    TestEvent* event = addEvent(a, 1.0, 1.0);
    auto* selection = new PTrackListSelection(view, root);
    view->setSelection(selection);
    EXPECT_EQ(selection->getSize(), 0);
    // The flag is set on the event itself, so the selection object learns of it only through the
    // update below.
    event->setSelected(true); // by another editor
    // Cleared beforehand, so that finding the flag set afterwards can only be the work of the
    // update.
    view->setViewerFlag(PTimeView::kRefreshPending, false);
    view->update(root, 1);
    EXPECT_TRUE(selection->isStale());
    // A stale selection gathers its objects again when asked: its size goes from 0 to 1 although
    // nothing was added to it.
    EXPECT_EQ(selection->getSize(), 1);
    EXPECT_TRUE(view->hasViewerFlag(PTimeView::kRefreshPending));
    // While recording the root cannot be resized: no refresh is asked for.
    root->setFlag(MEvent::kRecording, true);
    view->setViewerFlag(PTimeView::kRefreshPending, false);
    view->update(root, 1);
    EXPECT_FALSE(view->hasViewerFlag(PTimeView::kRefreshPending));
    root->setFlag(MEvent::kRecording, false);
}

TEST_F(TrackViewListTest, ATempoChangeRedrawsTheMusicalRowsOnly)
{
    addTrack("A");
    addTrack("B");
    ASSERT_NE(root->getTempoTrack(), nullptr);
    // Row 1 is switched to the musical domain of the root's tempo map, while row 0 stays in
    // seconds and must not be redrawn.
    view->getTrackView(1)->currentContext()->setDomain(TTimeDomain(root->getTempoMap(), root->getSignatureMap()));
    run();
    // Drawing is finished first and the invalid area emptied, so that what is invalid later comes
    // from the tempo change.
    window->validate();
    view->update(static_cast<CmObject*>(root->getTempoTrack()), 0);
    URect musical = view->getTrackView(1)->getFrame();
    UPoint origin(0, 0);
    view->localToWindow(origin);
    // Row frames are in the list's coordinates and the invalid area in the window's, so the frame
    // is moved by the list's origin before comparing.
    musical.offset(origin.x, origin.y);
    const URect invalid = window->getInvalidArea();
    EXPECT_LE(invalid.top, musical.top);
    EXPECT_GE(invalid.bottom, musical.bottom - 1);
    EXPECT_GT(invalid.top, view->getTrackView(0)->getFrame().top + origin.y); // row 0 is in seconds
}

TEST_F(TrackViewListTest, RecordSnapPassesItsModeUnchanged)
{
    // Mode 5 is outside 0 to 2: the time scale's snap gets it as it is.
    for (int32_t mode : {0, 1, 2, 5}) {
        FMessage message("Record Snap");
        auto* time = new TTime(gSecondsDomain, 3.3);
        message.setObject("Time", time, 1);
        message.setInt("Mode", mode);
        // The expected time comes from the scale's own snap with the same mode, so the test holds
        // no snap rules of its own.
        TTime expected(gSecondsDomain, 3.3);
        scale->snapToSnapValue(expected, mode);
        EXPECT_EQ(offerMessage(view, &message), 1) << mode;
        // The answer is written back into the time object the message carries, which is why the
        // test reads that object and not a return value.
        EXPECT_EQ(time->convertInto(gSecondsDomain), expected.convertInto(gSecondsDomain)) << mode;
    }
    FMessage noTime("Record Snap");
    // Without a time there is nothing to snap, and the answer is -1 instead of 1.
    EXPECT_EQ(offerMessage(view, &noTime), -1);
}

TEST_F(TrackViewListTest, SelectionChangedOfTheRootFromElsewhereAutoSelectsAtTheCursor)
{
    TestTrack* a = addTrack("A");
    a->setSelected(true);
    // The event runs from 1 s to 21 s, so the cursor set to 5 s below lies inside it.
    TestEvent* event = addEvent(a, 1.0, 20.0);
    view->setSelection(new PTrackListSelection(view, root));
    // The switch is shared by all time views. Its old state is put back at the end so that other
    // tests do not inherit it.
    const bool wasOn = PTimeView::isAutoSelectOn();
    PTimeView::setAutoSelectOn(true);
    view->setCursorPosition(pixelOf(5.0), false);
    struct Case {
        CmObject* model;
        CmObject* initiator;
        bool selects;
    };
    CmObject other;
    // A change of the root by another object or by no named one selects. The list's own change
    // must not make it select again, and a change of another model does not concern it.
    const Case cases[] = {{root, &other, true}, {root, nullptr, true}, {root, view, false}, {&other, &other, false}};
    for (const Case& c : cases) {
        // Deselected before each message, so a selection from an earlier case cannot pass for the
        // result of this one.
        event->setSelected(false);
        FMessage message("Selection Changed");
        message.setObject("Model", c.model, 0);
        message.setObject("Initiator", c.initiator, 0);
        offerMessage(view, &message);
        EXPECT_EQ(event->isSelected(), c.selects);
    }
    PTimeView::setAutoSelectOn(wasOn);
}

// Notes what the track list offers to the rows' views and controllers.
class OfferHooks : public PTrackListHooks {
public:
    bool offer(CmObject* receiver, FMessage*) override
    {
        // The receiver is noted before the answer false is given, so the offer counts whatever
        // follows from the answer.
        offered.push_back(receiver);
        return false;
    }
    std::vector<CmObject*> offered;
};

TEST_F(TrackViewListTest, SoloMuteAndRecordEnableGoToTheTrackList)
{
    addTrack("A");
    TestTrack* b = addTrack("B");
    // B alone is selected, so row 1 must be the sole receiver and row 0 must be left out.
    b->setSelected(true);
    OfferHooks hooks;
    PTrackList::setHooks(&hooks);
    view->setSelection(new PTrackListSelection(view, root));
    for (const char* name : {"Solo", "Mute", "Record Enable"}) {
        hooks.offered.clear();
        view->reached.clear();
        act("Edit", name);
        EXPECT_EQ(hooks.offered, std::vector<CmObject*>{view->getTrackView(1)}) << name;
        EXPECT_TRUE(view->reached.empty());
    }
    // The hooks object lives on this test's stack, so the pointer kept by PTrackList has to be
    // cleared before the object is gone.
    PTrackList::setHooks(nullptr);
}

TEST_F(TrackViewListTest, NamedMessages)
{
    TestTrack* a = addTrack("A");
    FMessage prepare("Prepare Move");
    EXPECT_EQ(offerMessage(view, &prepare), 1);
    FMessage select("Select Objects");
    // The message names no objects, and the answer is -1.
    EXPECT_EQ(offerMessage(view, &select), -1);
    FMessage times("Get Object Times");
    times.setObject("Object", a, 0);
    EXPECT_EQ(offerMessage(view, &times), 0); // a track is shown by no row
}


TEST_F(TrackViewListTest, NudgeOfARangeGoesToEventsOnlyInEventSnapModes)
{
    TestTrack* a = addTrack("A");
    addEvent(a, 5.0, 1.0);
    auto* range = new PRangeSelection(view, list->getScale());
    view->setSelection(range);
    editor->getSnapValue()->setValue(0); // a plain nudge steps by a millisecond
    for (int32_t mode = 0; mode < PSnapper::kModeCount; ++mode) {
        snapper->setMode(mode);
        for (const char* name : {"Left", "Right"}) {
            // A nudge moves the range, so it is put back to 3 s to 4 s before each one.
            range->setRange(seconds(3.0), seconds(4.0));
            range->setTracks(0, 0);
            act("Nudge", name);
            const bool toEvents = mode == 1 || mode == 5 || mode == 6;
            // The event starts at 5 s. From a range starting at 3 s a jump to the right lands on
            // 5, and one to the left finds no event and lands on 0. A plain nudge of a millisecond
            // gives 3.001 or 2.999 and so cannot be mistaken for either.
            const double jumped = std::string(name) == "Left" ? 0.0 : 5.0;
            // Comparing the two truth values checks both cases at once: event modes must jump and
            // the others must not.
            EXPECT_EQ(range->getStart().convertInto(gSecondsDomain) == jumped, toEvents) << mode << name;
        }
    }
}

// The "Remove Track" command the empty "Delete" executes.
class CountingCommand : public GCommand {
public:
    // Category and name must match the pair the list looks up, and the same pair takes the command
    // out again at the end of the test.
    CountingCommand() : GCommand("Project", "Remove Track", "Remove Track") {}
    int32_t execute(int32_t) override
    {
        ++executed;
        // The command counts and answers 1 without touching the track list, so the track and its
        // event stay for the next checks.
        return 1;
    }
    int32_t executed = 0;
};

TEST_F(TrackViewListTest, DeleteWithNothingSelectedRemovesTheTrack)
{
    TestTrack* a = addTrack("A");
    TestEvent* event = addEvent(a, 1.0, 1.0);
    auto* command = new CountingCommand();
    GCommandManager::instance().addCommand(command);
    // First an empty object selection, then a range selection that was given no range: both count
    // as nothing selected.
    for (int32_t kind : {1, 2}) {
        SCOPED_TRACE(kind);
        if (kind == 2)
            view->setSelection(new PRangeSelection(view, list->getScale()));
        else
            view->setSelection(new PTrackListSelection(view, root));
        command->executed = 0;
        view->reached.clear();
        EXPECT_EQ(act("Edit", "Delete"), 1);
        EXPECT_EQ(command->executed, 1);
        EXPECT_TRUE(view->reached.empty());
        // A query, or an action naming its object, deletes instead.
        act("Edit", "Delete", true);
        GAction* named = new GAction("Edit", "Delete");
        named->addAttribute("Object", event, false);
        act(named);
        named->release();
        // The count is still 1 from the first Delete, so neither the query nor the action with an
        // object has run the command.
        EXPECT_EQ(command->executed, 1);
        // Both Deletes are built (RangeTimeEditTest, TransferTest): nothing is pending.
        EXPECT_TRUE(view->reached.empty());
    }
    view->setSelection(new PTrackListSelection(view, root));
    view->getSelection()->add(event);
    command->executed = 0;
    act("Edit", "Delete");
    // With an event selected, Delete concerns that event and the track command stays untouched.
    EXPECT_EQ(command->executed, 0);
    // The command manager is shared by the whole process, so a command left in it would be found
    // by later tests.
    GCommandManager::instance().removeCommand("Project", "Remove Track");
}

TEST_F(TrackViewListTest, ColourIsAppliedOnlyWithTheRootsColourSet)
{
    TestTrack* a = addTrack("A");
    TestEvent* event = addEvent(a, 1.0, 1.0);
    view->setSelection(new PTrackListSelection(view, root));
    view->getSelection()->add(event);
    // Starts at a value that no check expects, so an attribute that was not written cannot pass
    // for 3.
    int64_t index = -1;
    GAction* own = new GAction("Color", "Apply");
    // The set passed along is the very one that belongs to the root, since the list compares the
    // action's set with it before it applies the index.
    own->addAttribute("ColorSet", static_cast<CmObject*>(PColorController::getEventColors(root)), false);
    own->addIntAttribute("ColorIndex", 3);
    act(own);
    own->release();
    EXPECT_TRUE(event->getAttributes().getInt64(MColorCommand::kIndexId, index));
    EXPECT_EQ(index, 3);
    EXPECT_TRUE(view->reached.empty());
}

TEST_F(TrackViewListTest, FallThroughQueryWithEmptyObjectSelectionAnswersZero)
{
    addTrack("A");
    view->setSelection(new PTrackListSelection(view, root));
    // The last argument makes this a query. No handler knows the name and no object is selected,
    // so the answer is 0 and not an error.
    EXPECT_EQ(act("Project", "Something Else", true), 0);
}

// A row that answers one action with 2 and a target, and notes what it was offered.
class OfferedRow : public PTrackView {
public:
    using PTrackView::PTrackView;
    // Three kinds of message arrive here. An execute message is counted, one without an action
    // goes to the base class, and an action is noted by name and answered with the value the test
    // has set.
    bool handleMessage(FMessage* message) override
    {
        if (message->isID(kExecute)) {
            ++executed;
            return true;
        }
        CmObject* object = message->getObject("Action");
        if (!object || !object->isA("GAction"))
            return PTrackView::handleMessage(message);
        auto* action = static_cast<GAction*>(object);
        offered.push_back(action->getName().text());
        // With answer 2 the row names itself as target, which is what lets the offer turn into a
        // sub-action and later reach this row as an execute message.
        if (answer == 2)
            action->setTarget(this);
        setMessageAnswer(message, answer);
        // Answer 0 also returns false, so the message counts as not handled and the next row is
        // asked.
        return answer != 0;
    }
    static constexpr uint32_t kExecute = 2002;
    std::vector<std::string> offered;
    int32_t answer = 0;
    int32_t executed = 0;
};

CmObject* makeOfferedRow(CmObject* track, CmObject* context)
{
    // The factory receives plain objects, so both kinds are checked before the static casts. A
    // wrong or null argument gives no row.
    if (!track || !track->isA("MTrackEvent") || !context || !context->isA("MEditContext"))
        return nullptr;
    return new OfferedRow(static_cast<MTrackEvent*>(track), static_cast<MEditContext*>(context));
}

// A track kind whose rows are offered rows.
class OfferTrack : public TestTrack {
    LUMETRA_DECLARE_CLASS(OfferTrack, MTrackEvent)
public:
    // The default constructor is needed by createDefaultInstance, which is registered for this
    // class below.
    OfferTrack() : TestTrack("Offer") {}
    explicit OfferTrack(const char* name) : TestTrack(name) {}
};

TEST_F(TrackViewListTest, PerformsAreOfferedToRowsWithinTheRange)
{
    // A static initialiser runs once per process, so repeating the test does not register the
    // class and its view component twice.
    static const bool registered = [] {
        registerClass<OfferTrack>(MTrackEvent::classRecord(), &createDefaultInstance<OfferTrack>);
        // The component is registered under the track's class name, which is how rows for these
        // tracks come to be made by makeOfferedRow.
        FComponentManager::registerViewComponent("OfferTrack", "Track View", "Offered", &makeOfferedRow);
        return true;
    }();
    (void)registered;
    for (const char* name : {"A", "B", "C", "D"}) {
        root->getNode()->addEvent(new OfferTrack(name));
        rebuild();
    }
    auto row = [this](int32_t i) { return dynamic_cast<OfferedRow*>(view->getTrackView(i)); };
    // The cast gives null for a row of another class, so this proves both that four rows exist and
    // that the factory made the last one.
    ASSERT_NE(row(3), nullptr);
    TestEvent* event = addEvent(view->getTrackView(0)->getTrackEvent(), 1.0, 1.0);

    // Answers 2 with a target become sub-actions; 1 stops the offer.
    view->setSelection(new PTrackListSelection(view, root));
    // The answers are now 0, 2, 1, 0: row 0 passes, row 1 becomes a sub-action, row 2 stops the
    // offer and row 3 is not asked.
    row(1)->answer = 2;
    row(2)->answer = 1;
    GAction* action = new GAction("Project", "Fold");
    EXPECT_EQ(act(action), 1);
    EXPECT_EQ(row(0)->offered, std::vector<std::string>{"Fold"});
    EXPECT_EQ(row(2)->offered, std::vector<std::string>{"Fold"});
    EXPECT_TRUE(row(3)->offered.empty());
    EXPECT_EQ(action->countSubActions(false), 1); // row 1's, not performed: row 2 stopped the offer
    action->release();

    // Without a stop: the sub-action of row 1 is performed as the action's.
    row(2)->answer = 0;
    for (int32_t i = 0; i < 4; ++i)
        row(i)->offered.clear();
    // A new action, as the first one already holds a sub-action that would distort the result.
    action = new GAction("Project", "Fold");
    // The answers are 0, 2, 0, 0. No row answered 1, so the 1 comes from performing the sub-action
    // of row 1.
    EXPECT_EQ(act(action), 1);
    EXPECT_EQ(row(1)->executed, 1); // through the controller's processor
    EXPECT_EQ(action->getDescription().compare("Fold"), 0);
    EXPECT_EQ(row(3)->offered, std::vector<std::string>{"Fold"});
    action->release();
    // -1 stops with -1.
    row(1)->answer = -1;
    // Row 1 is asked second and ends the offer, and its -1 comes back unchanged.
    EXPECT_EQ(act("Project", "Fold"), -1);

    // A query with an empty object selection asks no row; a selection asks them in order.
    for (int32_t i = 0; i < 4; ++i) {
        row(i)->offered.clear();
        // All answers return to 0, since the -1 of row 1 would otherwise end the queries below too
        // early.
        row(i)->answer = 0;
    }
    EXPECT_EQ(act("Project", "Fold", true), 0);
    EXPECT_TRUE(row(0)->offered.empty());
    // The event lies on row 0's track, yet rows 1 and 2 are asked too: an object selection opens
    // the query to the rows in general, not just to its own.
    view->getSelection()->add(event);
    row(2)->answer = 5;
    // Rows 0 and 1 answer 0 and pass the query on. Row 2's 5 is returned as it is, and row 3 is
    // not reached.
    EXPECT_EQ(act("Project", "Fold", true), 5);
    EXPECT_EQ(row(1)->offered.size(), 1u);
    EXPECT_TRUE(row(3)->offered.empty());

    // A range limits the offer to the rows it includes.
    for (int32_t i = 0; i < 4; ++i)
        row(i)->offered.clear();
    auto* range = new PRangeSelection(view, list->getScale());
    view->setSelection(range);
    range->setRange(seconds(1.0), seconds(2.0));
    // Both ends are included, so rows 1 and 2 are in the range and row 0 is not.
    range->setTracks(1, 2);
    act("Project", "Fold", true);
    EXPECT_TRUE(row(0)->offered.empty());
    EXPECT_EQ(row(1)->offered.size(), 1u);
    EXPECT_EQ(row(2)->offered.size(), 1u);
    EXPECT_TRUE(row(3)->offered.empty());
}

TEST_F(TrackViewListTest, PlaySelectionRangeAtAPositionStartsOrStops)
{
    addTrack("A");
    auto* range = new PRangeSelection(view, list->getScale());
    view->setSelection(range);
    // Start and end are equal, which makes the range a position. The state is asserted because the
    // rest of the test depends on it.
    range->setRange(seconds(4.0), seconds(4.0));
    ASSERT_EQ(range->getState(), PRangeSelection::kPosition);
    // The query answers 1 without moving the transport: after the performed action below there is
    // still just one locate and one start.
    EXPECT_EQ(act("Transport2", "Play Selection Range", true), 1);
    EXPECT_EQ(act("Transport2", "Play Selection Range"), 1);
    EXPECT_EQ(transport.locates, std::vector<double>{4.0});
    EXPECT_EQ(transport.starts, 1);
    // The transport is running now, so the same action stops it. The start count staying at 1
    // shows that it was not started a second time.
    EXPECT_EQ(act("Transport2", "Play Selection Range"), 1);
    EXPECT_EQ(transport.stops, 1);
    EXPECT_EQ(transport.starts, 1);
}

}} // namespace
} // namespace lumetra::testing
