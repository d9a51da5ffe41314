// The track view list's object selection across rows: arrow-key navigation, "Select
// Objects", the selection following the cursor, the punch-in, the shown mark and the
// collected nodes.

#include <map>
#include <set>
#include <thread>

#include "editors/eventframework/PRangeSelectionView.h"
#include "editors/eventframework/PSelectionInfoView.h"
#include "editors/timeview/PRangeSelection.h"
#include "editors/tracklist/tests/TrackViewListFixture.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/messaging/FMessenger.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class SelectionNavigationTest : public TrackViewListTest {
protected:
    // Row 0: a 1, b 4, c 8. Row 1: d 2, e 4. Row 2: f 3, r 4 (being recorded), g 5.
    void SetUp() override
    {
        TrackViewListTest::SetUp();
        addRowsAndSelection(3);
        name(0, 1.0, "a");
        name(0, 4.0, "b");
        name(0, 8.0, "c");
        name(1, 2.0, "d");
        name(1, 4.0, "e");
        name(2, 3.0, "f");
        name(2, 4.0, "r")->setRecording(true);
        name(2, 5.0, "g");
    }
    TestEvent* name(int32_t row, double start, const std::string& called)
    {
        TestEvent* event = addEvent(tracks[size_t(row)], start, 1.0);
        byName[called] = event;
        names[event] = called;
        return event;
    }
    void select(const std::string& events, const std::string& rows)
    {
        selection->removeAll();
        for (char c : events)
            selection->add(byName.at(std::string(1, c)));
        for (int32_t row = 0; row < 3; ++row)
            list->getEntry(row)->setSelected(rows.find(char('0' + row)) != std::string::npos);
    }
    std::string selectedEvents() const
    {
        std::string out;
        for (const auto& [event, called] : names)
            if (event->isSelected())
                out += called;
        std::sort(out.begin(), out.end());
        return out;
    }
    std::string selectedRows() const
    {
        std::string out;
        for (int32_t row = 0; row < 3; ++row)
            if (list->getEntry(row)->isSelected())
                out += char('0' + row);
        return out;
    }
    int32_t navigate(const char* command) { return act("Navigate", command); }

    std::map<std::string, TestEvent*> byName;
    std::map<MEvent*, std::string> names;
};

TEST_F(SelectionNavigationTest, NavigationTable)
{
    struct Case {
        const char* events;
        const char* rows;
        const char* command;
        const char* expectEvents;
        const char* expectRows;
    };
    const Case cases[] = {
        {"a", "", "Right", "b", ""},
        {"ab", "", "Right", "c", ""},          // from the last of several
        {"bc", "", "Left", "a", ""},           // from the first of several
        {"a", "", "Left", "", ""},             // nothing to the left: emptied
        {"ab", "", "Left", "a", ""},           // several, nothing to the left: collapses
        {"bc", "", "Right", "c", ""},          // several, nothing to the right: collapses
        {"", "1", "Right", "d", "1"},          // nothing selected: the selected row's first
        {"", "", "Right", "", ""},             // and without a selected row nothing
        {"c", "2", "Right", "f", "2"},         // the last of its row: the selected row's first
        {"", "", "Left", "", ""},              // nothing selected: nothing happens
        {"a", "", "Up", "", "0"},              // the top row: the track selection moves
        {"", "1", "Up", "", "0"},
        {"", "0", "Up", "", "0"},
        {"", "2", "Down", "", "2"},            // already at the bottom
        {"e", "0", "Down", "f", "2"},          // 3 and 5 equally near 4: the earlier; 4 is recorded
        {"e", "1", "Up", "b", "0"},            // an exact match
        {"d", "", "Up", "a", "0"},             // 1 and 4: 1 is nearer 2
        {"f", "", "Up", "d", "1"},             // 2 and 4 equally near 3: the earlier
        {"a", "", "Sideways", "a", ""},        // not a navigation name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " from '" + c.events + "' rows '" + c.rows + "'");
        select(c.events, c.rows);
        navigate(c.command);
        EXPECT_EQ(selectedEvents(), c.expectEvents);
        EXPECT_EQ(selectedRows(), c.expectRows);
    }
}

TEST_F(SelectionNavigationTest, UpAndDownSkipSelectedEvents)
{
    // From e (4) down: f and g are equally near; f is selected, so g.
    select("ef", "");
    EXPECT_EQ(view->findNeighbour(byName["e"], 14), byName["g"]);
    EXPECT_EQ(view->findNeighbour(byName["a"], 12), nullptr); // no row above
    EXPECT_EQ(view->findNeighbour(byName["f"], 14), nullptr); // no row below
    EXPECT_EQ(view->findNeighbour(byName["a"], 99), nullptr);
}

TEST_F(SelectionNavigationTest, ExtendingKeepsItsModeUntilAPlainCommand)
{
    select("a", "");
    navigate("Add Right");
    EXPECT_EQ(selectedEvents(), "ab");
    EXPECT_EQ(view->getNavigationMode(), 1);
    navigate("Add Right");
    EXPECT_EQ(selectedEvents(), "abc");
    navigate("Add Left"); // mode 1: shrinks from the last
    EXPECT_EQ(selectedEvents(), "ab");
    EXPECT_EQ(view->getNavigationMode(), 1);
    navigate("Right"); // a fresh start from the last
    EXPECT_EQ(selectedEvents(), "c");
    EXPECT_EQ(view->getNavigationMode(), 0);
    navigate("Add Left"); // mode 2 now
    EXPECT_EQ(selectedEvents(), "bc");
    EXPECT_EQ(view->getNavigationMode(), 2);
    navigate("Add Right"); // shrinks from the first
    EXPECT_EQ(selectedEvents(), "c");
}

TEST_F(SelectionNavigationTest, ARangeSelectionIsNotNavigatedHere)
{
    auto* range = new PRangeSelection(view, list->getScale());
    view->setSelection(range);
    byName["a"]->setSelected(true);
    EXPECT_EQ(view->navigate(CmStr("Right")), 0);
    EXPECT_TRUE(byName["a"]->isSelected());
    EXPECT_FALSE(byName["b"]->isSelected());
}

TEST_F(SelectionNavigationTest, SelectObjectsSelectsTheNamedEvents)
{
    CmLinkedList named;
    named.add(byName["c"]);
    named.add(byName["d"]);
    select("a", "");
    FMessage message("Select Objects");
    message.setObject("List", &named, 0);
    EXPECT_EQ(offerMessage(view, &message), 1);
    EXPECT_EQ(selectedEvents(), "cd");

    // The same set again changes nothing: not even a refresh is asked for.
    view->setViewerFlag(PTimeView::kRefreshPending, false);
    EXPECT_EQ(offerMessage(view, &message), 1);
    EXPECT_EQ(selectedEvents(), "cd");
    EXPECT_FALSE(view->hasViewerFlag(PTimeView::kRefreshPending));

    // A recorded event is not selectable: a list of it alone empties the selection.
    CmLinkedList recorded;
    recorded.add(byName["r"]);
    message.setObject("List", &recorded, 0);
    EXPECT_EQ(offerMessage(view, &message), 1);
    EXPECT_EQ(selectedEvents(), "");

    CmLinkedList nothing;
    select("ab", "");
    message.setObject("List", &nothing, 0);
    EXPECT_EQ(offerMessage(view, &message), 1);
    EXPECT_EQ(selectedEvents(), "");
}

TEST_F(SelectionNavigationTest, SelectObjectsOfATrackAloneSelectsItsRow)
{
    select("ab", "02");
    CmLinkedList named;
    named.add(tracks[1]);
    FMessage message("Select Objects");
    message.setObject("List", &named, 0);
    EXPECT_EQ(offerMessage(view, &message), 1);
    EXPECT_EQ(selectedEvents(), "");
    EXPECT_EQ(selectedRows(), "1");

    // A track with one of its events: the event is selected, the rows stay.
    named.add(byName["e"]);
    EXPECT_EQ(offerMessage(view, &message), 1);
    EXPECT_EQ(selectedEvents(), "e");
    EXPECT_EQ(selectedRows(), "1");
}

TEST_F(SelectionNavigationTest, SelectObjectsFindsTheEventHoldingAnObject)
{
    TestEvent* holder = byName["b"];
    auto* inner = new TestEvent(0.0, 1.0);
    auto* node = new MListNode("Inner");
    holder->setNode(node);
    node->addEvent(inner);
    node->release();
    CmLinkedList named;
    named.add(inner);
    FMessage message("Select Objects");
    message.setObject("List", &named, 0);
    EXPECT_EQ(offerMessage(view, &message), 1);
    EXPECT_EQ(selectedEvents(), "b");
}

TEST_F(SelectionNavigationTest, AutoSelectionActsOnSelectedTracksOnly)
{
    const bool wasOn = PTimeView::isAutoSelectOn();
    PTimeView::setAutoSelectOn(true);
    const int32_t x = pixelOf(4.5); // b, e and the recorded event lie under it
    struct Case {
        const char* rows;
        const char* expect;
    };
    const Case cases[] = {{"", "a"}, {"1", "e"}, {"12", "e"}, {"01", "b"}, {"2", "a"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows);
        select("a", "");
        for (int32_t row = 0; row < 3; ++row)
            tracks[size_t(row)]->setSelected(std::string(c.rows).find(char('0' + row)) != std::string::npos);
        view->autoSelectAt(x, false);
        EXPECT_EQ(selectedEvents(), c.expect);
    }
    // Switched off in the preferences: only a forced call acts.
    PTimeView::setAutoSelectOn(false);
    select("a", "");
    tracks[0]->setSelected(true);
    view->autoSelectAt(x, false);
    EXPECT_EQ(selectedEvents(), "a");
    view->autoSelectAt(x, true);
    EXPECT_EQ(selectedEvents(), "b");
    PTimeView::setAutoSelectOn(wasOn);
}

TEST_F(SelectionNavigationTest, APunchInEmptiesTheSelectionOnTheNextIdlePass)
{
    select("ab", "");
    FMessenger* messenger = FMessenger::getMessenger();
    ASSERT_NE(messenger, nullptr);
    messenger->dispatch(); // nothing left over from the set-up
    std::thread transportThread([this] { view->PTrackViewList::punchIn(2.0); });
    transportThread.join();
    EXPECT_EQ(selectedEvents(), "ab"); // not touched from the transport's thread
    EXPECT_TRUE(messenger->isPosted(view));
    messenger->dispatch();
    EXPECT_EQ(selectedEvents(), "");
    view->PTrackViewList::punchOut(3.0);
    EXPECT_FALSE(messenger->isPosted(view));
}

TEST_F(SelectionNavigationTest, AListGoneBeforeTheIdlePassGetsNoPost)
{
    auto* other = new PTrackViewList(nullptr, nullptr);
    other->punchIn(1.0);
    FMessenger* messenger = FMessenger::getMessenger();
    EXPECT_TRUE(messenger->isPosted(other));
    other->release();
    EXPECT_FALSE(messenger->isPosted(other));
    messenger->dispatch(); // would reach freed memory without the cancel
}

// A range of a class of its own.
class OtherRange : public PRangeSelection {
    LUMETRA_DECLARE_CLASS(OtherRange, PRangeSelection)
public:
    using PRangeSelection::PRangeSelection;
    CmObject* clone() const override { return nullptr; }
};

TEST_F(SelectionNavigationTest, TheInfoLineShowsWhatTheListSelected)
{
    auto* info = new PSelectionInfoView(URect(0, 0, 400, PTimeEditController::kInfoLineHeight), nullptr);
    editor->setInfoView(info); // retained
    auto text = [&] {
        UView* content = info->getContent();
        return content && content->isA("ULabel") ? std::string(content->getName().text()) : std::string("(none)");
    };
    // Outside a window the line is left alone.
    select("a", "");
    view->onDeferredRefresh();
    EXPECT_EQ(info->getContent(), nullptr);

    editor->getRootView()->addChild(info); // the root holds the creation reference
    struct Case {
        const char* events;
        const char* text;
    };
    // The test events have no controller of their own.
    const Case cases[] = {{"a", "Unknown Object Selected"},
                          {"ab", "Multiple Objects Selected"},
                          {"", "No Object Selected"},
                          {"bcg", "Multiple Objects Selected"}};
    for (const Case& c : cases) {
        select(c.events, "");
        view->onDeferredRefresh();
        EXPECT_EQ(text(), c.text) << c.events;
        EXPECT_EQ(info->getSelection(), selection) << c.events;
        EXPECT_EQ(info->getContext(), static_cast<MEditContextHolder*>(view)) << c.events;
    }

    // A range shows its panel; a range of another class is no exact range and clears the line.
    auto* range = new PRangeSelection(view, view->getRowScale());
    range->setRange(seconds(2.0), seconds(6.0));
    view->setSelection(range);
    view->onDeferredRefresh();
    ASSERT_NE(info->getContent(), nullptr);
    ASSERT_TRUE(info->getContent()->isA("PRangeSelectionView"));
    EXPECT_EQ(static_cast<PRangeSelectionView*>(info->getContent())->getRange(), range);
    EXPECT_EQ(info->getObject(), range);

    view->setSelection(new OtherRange(view, view->getRowScale()));
    view->onDeferredRefresh();
    EXPECT_EQ(text(), "No Object Selected");
    EXPECT_EQ(info->getObject(), nullptr);

    editor->getRootView()->removeChild(info); // the creation reference comes back
    editor->setInfoView(nullptr);
    info->release();
    // The active window's list posted "Selection Changed" to this test's desktop.
    FMessenger::getMessenger()->dispatch();
}

TEST_F(SelectionNavigationTest, MarkSelectionShownFlagsTheRowsOrTheRange)
{
    select("a", "");
    for (int32_t row = 0; row < 3; ++row)
        view->getTrackView(row)->setViewerFlag(PTimeView::kSelectionShown, false);
    selection->setNotifying(false);
    view->markSelectionShown();
    EXPECT_TRUE(selection->isNotifying());
    for (int32_t row = 0; row < 3; ++row)
        EXPECT_TRUE(view->getTrackView(row)->hasViewerFlag(PTimeView::kSelectionShown));
    auto* range = new PRangeSelection(view, list->getScale());
    view->setSelection(range);
    range->setFlag(PRangeSelection::kShown, false);
    view->markSelectionShown();
    EXPECT_TRUE(range->hasFlag(PRangeSelection::kShown));
}

TEST_F(SelectionNavigationTest, CollectSelectedNodesOnceEachOfTheAskedClass)
{
    auto* shared = new MListNode("Shared");
    byName["a"]->setNode(shared);
    byName["b"]->setNode(shared);
    shared->release();
    CmLinkedList nodes;
    EXPECT_FALSE(view->collectSelectedNodes(nullptr, nodes, true)); // nothing selected
    select("abd", ""); // d has no node
    EXPECT_TRUE(view->collectSelectedNodes("MListNode", nodes, true));
    EXPECT_EQ(nodes.getCount(), 0);
    EXPECT_TRUE(view->collectSelectedNodes(nullptr, nodes, false));
    EXPECT_EQ(nodes.getCount(), 1);
    EXPECT_TRUE(nodes.contains(shared));
    CmLinkedList none;
    EXPECT_FALSE(view->collectSelectedNodes("MTrackList", none, true));
}

}} // namespace
} // namespace lumetra::testing
