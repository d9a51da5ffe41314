// The audio event context menu on the project window's audio rows: the "To Front" list of
// the events under the clicked one, the "Set To Region" list of its clip's regions with the
// check mark on the region it plays, and the undoable choices of both.

#include "audio/editing/views/PAudioEventMenu.h"
#include "editors/tracklist/rows/PAudioTrackControls.h"
#include "editors/tracklist/rows/PAudioTrackView.h"
#include "editors/tracklist/tests/TrackViewListFixture.h"

#include "audio/clips/PAudioClip.h"
#include "audio/clips/PRegionClip.h"
#include "devices/core/PortReference.h"
#include "framework/GActionProcessor.h"
#include "model/commands/MCommand.h"
#include "project/tracks/audio/MAudioTrackEvent.h"
#include "project/tracks/audio/tests/AudioTestSupport.h"
#include "ui/windows/UContextMenu.h"
#include "ui/windows/UMenu.h"

#include <ostream>
#include <string>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

constexpr double kRate = 44100.0;

struct Item {
    std::string title;
    int32_t tag;
    bool checked;
    bool operator==(const Item&) const = default;
};
void PrintTo(const Item& item, std::ostream* out)
{
    *out << "{" << item.title << ", " << item.tag << (item.checked ? ", checked}" : "}");
}
using Items = std::vector<Item>;

class EventMenuTest : public TrackViewListTest {
protected:
    void SetUp() override
    {
        TrackViewListTest::SetUp();
        // The start-up hook that gives audio tracks their rows.
        static const bool started = PAudioTrackControls::startup();
        (void)started;
        guitar = new MAudioTrackEvent(root, PortReference(), "Guitar");
        root->getTrackList()->addEvent(guitar);
        rebuild();
        selection = new PTrackListSelection(view, root);
        view->setSelection(selection);
        clip = test::makeClip("Take", kRate, 441000);
        // Added out of order: the clip keeps its regions by start.
        addRegion(new MRegionMarker(44100.0, 88200.0, "Verse"));
        addRegion(new MRegionMarker(220500.0, 44100.0, ""));
        addRegion(new MRegionMarker(0.0, 441000.0, "All"));
        run();
    }
    void TearDown() override
    {
        root->getActionProcessor()->clear();
        clip->release();
        TrackViewListTest::TearDown();
    }
    void addRegion(MEvent* region)
    {
        MAccessor* writer = clip->createAccessor(MAccessor::kWrite);
        writer->insert(region);
        writer->release();
    }
    // An event of the clip on the guitar track: start in seconds, offset and length in
    // frames, with its priority.
    MAudioEvent* place(double start, double offset, double length, int32_t priority)
    {
        MAudioEvent* event = test::makeEvent(clip, start, offset, length);
        event->setPriority(priority);
        guitar->getNode()->addEvent(event);
        return event;
    }
    PAudioTrackView* row()
    {
        PTrackView* shown = view->getTrackView(0);
        EXPECT_TRUE(shown && shown->isA("PAudioTrackView"));
        return static_cast<PAudioTrackView*>(shown);
    }
    UPoint at(double seconds) { return UPoint(pixelOf(seconds), row()->getHeight() / 2); }
    // What the row adds to a context menu for a click at the point.
    void build(UContextMenu& menu, const UPoint& where)
    {
        FMessage message(UContextMenu::kContextMenuMessage);
        message.setObject("ContextMenu", &menu, 0);
        message.setObject("Where", new UPoint(where), 1);
        offerMessage(row(), &message);
    }
    static UMenu* submenu(UContextMenu& menu, const char* title)
    {
        for (int32_t i = 0; i < menu.getMenu()->countItems(); ++i)
            if (UMenuItem* item = menu.getMenu()->getItem(i); item->getTitle() == title)
                return item->getSubMenu();
        return nullptr;
    }
    static Items itemsOf(UMenu* menu)
    {
        Items items;
        for (int32_t i = 0; menu && i < menu->countItems(); ++i) {
            UMenuItem* item = menu->getItem(i);
            items.push_back({item->getTitle(), item->getTag(), item->isChecked()});
        }
        return items;
    }
    int32_t undoSteps() { return root->getActionProcessor()->countUndoActions(); }

    MAudioTrackEvent* guitar = nullptr;
    PAudioClip* clip = nullptr;
};

TEST_F(EventMenuTest, ToFrontListsTheOthersUnderTheClickAndBringsTheChosenOneForward)
{
    MAudioEvent* a = place(5.0, 44100.0, 88200.0, 3);
    MAudioEvent* b = place(5.5, 0.0, 88200.0, 1);
    MAudioEvent* c = place(6.0, 0.0, 88200.0, 2);
    b->setDescription("Second");
    c->setDescription("Third");
    // A second row with an event at the same time and a higher priority: it is not under
    // the clicked event, and its node's priorities are not the guitar's.
    auto* bass = new MAudioTrackEvent(root, PortReference(), "Bass");
    root->getTrackList()->addEvent(bass);
    rebuild();
    MAudioEvent* other = test::makeEvent(clip, 5.0, 0.0, 88200.0);
    other->setPriority(50);
    bass->getNode()->addEvent(other);
    run();
    ASSERT_EQ(view->countTrackViews(), 2);
    UContextMenu menu("", row());
    build(menu, at(5.2));
    UMenu* front = submenu(menu, "To Front");
    ASSERT_NE(front, nullptr);
    EXPECT_EQ(itemsOf(front), (Items{{"Second (Take)", 20200, false}, {"Third (Take)", 20201, false}}));
    selection->add(a);
    selection->add(b);

    ASSERT_TRUE(front->getItem(1)->execute());
    EXPECT_GT(c->getPriority(), 3) << "above every priority of the track";
    EXPECT_LT(c->getPriority(), 50) << "the bass track's priorities are its own";
    EXPECT_EQ(other->getPriority(), 50);
    EXPECT_EQ(a->getPriority(), 3);
    EXPECT_EQ(b->getPriority(), 1);
    EXPECT_EQ(selection->getCount(), 1);
    EXPECT_TRUE(selection->contains(c));
    EXPECT_EQ(undoSteps(), 1);
    root->getActionProcessor()->undo();
    EXPECT_EQ(c->getPriority(), 2);
    root->getActionProcessor()->redo();
    EXPECT_GT(c->getPriority(), 3);
}

TEST_F(EventMenuTest, AnEventWithNothingUnderItGetsNoToFront)
{
    place(5.0, 44100.0, 88200.0, 0);
    place(7.0, 0.0, 44100.0, 0); // touches the first one's end only
    run();
    UContextMenu menu("", row());
    build(menu, at(5.5));
    EXPECT_EQ(submenu(menu, "To Front"), nullptr);
    EXPECT_NE(submenu(menu, "Set To Region"), nullptr);
    // Empty space and a message without its attributes add nothing.
    UContextMenu empty("", row());
    build(empty, at(20.0));
    EXPECT_EQ(empty.countItems(), 0);
    FMessage bare(UContextMenu::kContextMenuMessage);
    EXPECT_TRUE(buildEventContextMenu(row(), &bare));
    FMessage other(1003);
    EXPECT_FALSE(buildEventContextMenu(row(), &other));
}

TEST_F(EventMenuTest, SetToRegionListsTheClipsRegionsAndChecksTheOnePlayed)
{
    struct Case {
        double offset, length;
        std::vector<bool> checked;
    };
    // Exact comparison: one frame off on either value is no longer the region.
    const Case cases[] = {
        {44100.0, 88200.0, {false, true, false}},  {44101.0, 88200.0, {false, false, false}},
        {44099.0, 88200.0, {false, false, false}}, {44100.0, 88199.0, {false, false, false}},
        {44100.0, 88201.0, {false, false, false}}, {220500.0, 44100.0, {false, false, true}},
        {0.0, 441000.0, {true, false, false}},
    };
    MAudioEvent* event = place(5.0, 0.0, 1.0, 0);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.offset);
        SCOPED_TRACE(k.length);
        event->setOffset(k.offset);
        event->setLength(k.length);
        run();
        UContextMenu menu("", row());
        build(menu, at(5.0 + 0.5 * k.length / kRate));
        EXPECT_EQ(itemsOf(submenu(menu, "Set To Region")),
                  (Items{{"All", 20000, k.checked[0]}, {"Verse", 20001, k.checked[1]}, {"Region 3", 20002, k.checked[2]}}));
    }
}

TEST_F(EventMenuTest, ChoosingARegionKeepsTheStartAndPlaysItAsOneStep)
{
    MAudioEvent* event = place(5.0, 44100.0, 88200.0, 0);
    run();
    UContextMenu menu("", row());
    build(menu, at(5.5));
    UMenu* regions = submenu(menu, "Set To Region");
    ASSERT_NE(regions, nullptr);
    ASSERT_TRUE(regions->getItem(2)->execute());
    EXPECT_EQ(event->getStart(), 5.0);
    EXPECT_EQ(event->getOffset(), 220500.0);
    EXPECT_EQ(event->getLength(), 44100.0);
    ASSERT_NE(event->getDescription(), nullptr);
    EXPECT_STREQ(event->getDescription(), "Region 3");
    EXPECT_EQ(undoSteps(), 1);
    // Now the third region carries the mark.
    UContextMenu again("", row());
    build(again, at(5.5));
    EXPECT_EQ(itemsOf(submenu(again, "Set To Region")),
              (Items{{"All", 20000, false}, {"Verse", 20001, false}, {"Region 3", 20002, true}}));
    root->getActionProcessor()->undo();
    EXPECT_EQ(event->getOffset(), 44100.0);
    EXPECT_EQ(event->getLength(), 88200.0);
    EXPECT_EQ(event->getDescription(), nullptr);
    // A region index past the last does nothing.
    EXPECT_FALSE(setEventToRegion(row(), event, 3));
    EXPECT_FALSE(setEventToRegion(row(), event, -1));
    EXPECT_EQ(undoSteps(), 0);
    EXPECT_TRUE(setEventToRegion(row(), event, 0));
    EXPECT_EQ(event->getOffset(), 0.0);
    EXPECT_EQ(event->getLength(), 441000.0);
    EXPECT_STREQ(event->getDescription(), "All");
}

TEST_F(EventMenuTest, ALockedEventOrOneOfAClipWithoutRegionsGetsNoRegionMenu)
{
    MAudioEvent* locked = place(5.0, 44100.0, 88200.0, 0);
    locked->setFlag(MEvent::kPositionLocked, true);
    PAudioClip* bare = test::makeClip("Bare", kRate, 441000);
    MAudioEvent* plain = test::makeEvent(bare, 10.0, 0.0, 44100.0);
    guitar->getNode()->addEvent(plain);
    run();
    UContextMenu menu("", row());
    build(menu, at(5.5));
    EXPECT_EQ(submenu(menu, "Set To Region"), nullptr);
    UContextMenu other("", row());
    build(other, at(10.5));
    EXPECT_EQ(other.countItems(), 0);
    bare->release();
}

TEST_F(EventMenuTest, ATagOutsideTheListsOrAForeignItemIsNotHandled)
{
    MAudioEvent* a = place(5.0, 44100.0, 88200.0, 3);
    place(5.5, 0.0, 88200.0, 1);
    run();
    UContextMenu menu("", row());
    build(menu, at(5.2));
    UMenu* front = submenu(menu, "To Front");
    ASSERT_NE(front, nullptr);
    // The event list shrank since the menu was built: its index is gone.
    struct Case {
        int32_t tag;
        bool handled;
    };
    const Case cases[] = {{20199, true}, {20200, true}, {20201, false}, {19999, false}, {20300, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.tag);
        auto* item = new UMenuItem("x", k.tag, UKeyCode(), row());
        front->addItem(item);
        FMessage message(1002);
        message.setInt("Tag", k.tag);
        message.setObject("MenuItem", item, 0);
        EXPECT_EQ(handleEventMenuItem(row(), &message), k.handled);
        front->removeItem(item);
    }
    // 20199 asked for a region the clip lacks, 20200 brought the event under a forward.
    EXPECT_EQ(undoSteps(), 1);
    EXPECT_EQ(a->getPriority(), 3);
    UMenu plain("Plain");
    UMenuItem* foreign = plain.appendItem("y", 20200, row());
    FMessage message(1002);
    message.setInt("Tag", 20200);
    message.setObject("MenuItem", foreign, 0);
    EXPECT_FALSE(handleEventMenuItem(row(), &message));
}

}} // namespace
} // namespace lumetra::testing
