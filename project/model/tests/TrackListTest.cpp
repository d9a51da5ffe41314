/*
 * Checks the track list of a project root: row heights, which tracks become rows, selection
 * messages, solo and zooming. A fresh root supplies the list for each test, and RecordingHooks
 * plays the windows, dialogs and solo values around it. Tests change tracks, call rebuild() to
 * turn them into rows, and call pass() to deliver what was posted; until then a selection change
 * is announced to nobody. The zoom fixtures add a row view, send actions or messages to the list,
 * and compare heights, scroll position and redraws.
 */
#include "project/model/PTrackList.h"

#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/settings/FDefaultPool.h"
#include "framework/GAction.h"
#include "model/MListNode.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "model/MTrackEvent.h"
#include "model/MTrackList.h"
#include "model/automation/MAutomationNode.h"
#include "model/automation/MAutomationTrackEvent.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"
#include "ui/controls/UScale.h"
#include "ui/controls/UScrollValue.h"
#include "ui/controls/UValue.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// A folder track: its node holds its tracks.
class FolderTrack : public MTrackEvent {
public:
    // The release gives up the reference from creation, so the node lives as long as the track
    // that holds it.
    FolderTrack() : MTrackEvent(new MTrackList("Folder"), nullptr) { getNode()->release(); }
    bool isFolder() const override { return true; }
};

// An automation lane with its track flags.
MAutomationTrackEvent* lane(uint32_t flags)
{
    auto* made = new MAutomationTrackEvent();
    made->setTrackFlags(flags);
    return made;
}

// Answers the list's calls to its surroundings from plain fields and notes what it was asked, so a
// test sets the fields first and reads the records afterwards. The pointers are compared or handed
// back, never owned.
class RecordingHooks : public PTrackListHooks {
public:
    void announceSelection(FMessage* message) override
    {
        ++announcements;
        model = message->getObject("Model");
        initiator = message->getObject("Initiator");
    }
    UValue* getSoloValue(MTrackEvent* track) override
    {
        auto at = solos.find(track);
        return at == solos.end() ? nullptr : at->second;
    }
    bool isSoloActive() override { return soloActive; }
    bool offer(CmObject* receiver, FMessage*) override
    {
        // Noted before the answer, so refused receivers show up too and a test can see where the
        // offering stopped.
        offered.push_back(receiver);
        return receiver == accepting;
    }
    bool getRowArea(CmObject* view, int32_t& top, int32_t& height) override
    {
        // Any view but the row view gets false and leaves top and height untouched; the cases with
        // a stray view depend on that refusal.
        if (view != rowView)
            return false;
        top = visibleTop;
        height = areaHeight;
        return true;
    }
    CmObject* getWindow(CmObject* view) override { return view ? window : nullptr; }
    bool deferUpdates(CmObject*) override
    {
        // Hands back the earlier state, which the caller later gives to restoreUpdates(), so a
        // batch inside a batch leaves the outer one deferred.
        const bool was = deferred;
        deferred = true;
        return was;
    }
    void restoreUpdates(CmObject*, bool wasDeferred, bool redraw) override
    {
        deferred = wasDeferred;
        // With wasDeferred true an outer batch is still open, so the redraw is left to that batch
        // and not counted.
        if (redraw && !wasDeferred)
            ++redraws;
    }
    bool askNumber(const char* title, const char*, int32_t initial, int32_t min, int32_t max, int32_t& number) override
    {
        asked.push_back({title, initial, min, max});
        // A negative answer means cancel and leaves number alone. Other answers go back as set,
        // without being held to min and max.
        if (numberAnswer < 0)
            return false;
        number = numberAnswer;
        return true;
    }

    int announcements = 0;
    CmObject* model = nullptr;
    CmObject* initiator = nullptr;
    std::map<MTrackEvent*, UValue*> solos;
    bool soloActive = false;
    std::vector<CmObject*> offered;
    CmObject* accepting = nullptr;
    // The row scroll view: the view inside it, its visible top and height.
    CmObject* rowView = nullptr;
    int32_t visibleTop = 0;
    int32_t areaHeight = 0;
    CmObject* window = nullptr;
    bool deferred = false;
    int redraws = 0;
    struct Asked {
        std::string title;
        int32_t initial, min, max;
        bool operator==(const Asked&) const = default;
    };
    std::vector<Asked> asked;
    int32_t numberAnswer = -1; // cancelled
};

class TrackListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Stored settings outlast a test, and setSnapped() writes to this section, so it is
        // emptied before the list is built and again in TearDown.
        FDefaultPool::removeSection("Tracklist", 0);
        PTrackList::setHooks(&hooks);
        root = new MRoot(nullptr, "Tracks");
        list = dynamic_cast<PTrackList*>(root->getTrackListModel());
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->getSource(), root);
    }
    void TearDown() override
    {
        for (UValue* value : values)
            value->release();
        // The list goes with its root, so a message still posted to it has to leave the queue
        // before the root is released.
        FMessenger::getMessenger()->cancelPosted(list, nullptr);
        root->release();
        MProject::resetForTesting();
        FDependencies::getTable().flushDeferred(nullptr);
        // The hooks are a member of this fixture, so the static pointer to them must be cleared
        // before the fixture ends, but after the list that may still call them is gone.
        PTrackList::setHooks(nullptr);
        FDefaultPool::removeSection("Tracklist", 0);
        MTrackEvent::setRecordOnSelectEnabled(false);
    }

    template <class Track = MTrackEvent>
    Track* add(MDataNode* node, Track* track)
    {
        node->addEvent(track); // the node takes the reference
        return track;
    }
    // A null node means the root's own. The new track appears among the rows only after rebuild().
    MTrackEvent* addTrack(MDataNode* node = nullptr)
    {
        auto* content = new MListNode("Content");
        auto* track = new MTrackEvent(content, nullptr);
        content->release();
        return add(node ? node : root->getNode(), track);
    }
    // The track structure changed: the rebuild the root's pass would start.
    void rebuild()
    {
        root->getNode()->setChangeFlags(MDataNode::kChangedEvents);
        list->update(root, 1);
        root->getNode()->clearChangeFlags(MDataNode::kChangedEvents);
    }
    std::vector<MEvent*> rows() const
    {
        std::vector<MEvent*> tracks;
        for (int32_t i = 0; i < list->getEntryCount(); ++i)
            tracks.push_back(list->getEntry(i)->getTrackEvent());
        return tracks;
    }
    UIntValue* value(int32_t v)
    {
        auto* made = new UIntValue(0, 1);
        made->setValue(v);
        values.push_back(made);
        return made;
    }
    void pass() { FMessenger::getMessenger()->dispatch(); }

    RecordingHooks hooks;
    MRoot* root = nullptr;
    PTrackList* list = nullptr;
    std::vector<UValue*> values;
};

TEST_F(TrackListTest, RowsAndPixels)
{
    // From one row up the height is 2 + 17 x rows: 19, 36, 53, and 376 for 22. No rows or a
    // negative count still give 13 pixels. The case of 23 rows shows that there is no upper limit
    // here; the entries apply it.
    const struct {
        int32_t rows;
        int32_t pixels;
    } rowCases[] = {{-1, 13}, {0, 13}, {1, 19}, {2, 36}, {3, 53}, {21, 359}, {22, 376}, {23, 393}};
    for (const auto& c : rowCases)
        EXPECT_EQ(PTrackList::pixelsOfRows(c.rows), c.pixels) << c.rows;
    // On the way back a height counts as the next row before that row is full: 25 pixels are one
    // row, 26 are two. Anything above 13 is at least one row, and 377 stays at 22.
    const struct {
        int32_t pixels;
        int32_t rows;
    } pixelCases[] = {{12, 0}, {13, 0}, {14, 1}, {25, 1}, {26, 2}, {53, 3}, {375, 22}, {376, 22}, {377, 22}};
    for (const auto& c : pixelCases)
        EXPECT_EQ(PTrackList::rowsOfPixels(c.pixels), c.rows) << c.pixels;
    EXPECT_EQ(PTrackList::snapped(50), 53);
    EXPECT_EQ(PTrackList::snapped(44), 53);
    EXPECT_EQ(PTrackList::snapped(43), 53);
    EXPECT_EQ(PTrackList::snapped(42), 36);
}

TEST_F(TrackListTest, HeightsStayWithinTheirLimits)
{
    MTrackEvent* track = addTrack();
    rebuild();
    PTrackListEntry* entry = list->getEntry(0);
    ASSERT_NE(entry, nullptr);
    // Without row limits on the track a height is held between 13 and 376 pixels, the heights of
    // no rows and of 22.
    const struct {
        int32_t asked;
        int32_t got;
    } pixelCases[] = {{12, 13}, {13, 13}, {14, 14}, {50, 50}, {375, 375}, {376, 376}, {377, 376}, {-5, 13}};
    for (const auto& c : pixelCases) {
        entry->setHeight(c.asked);
        EXPECT_EQ(entry->getHeight(), c.got) << c.asked;
        EXPECT_EQ(track->getHeight(), c.got) << c.asked;
        EXPECT_EQ(list->getScale()->getEntrySize(0), c.got) << c.asked;
    }
    // The loop's last case, -5, left the row at 13, and 12 is cut to the same height before the
    // comparison.
    EXPECT_FALSE(entry->setHeight(13 - 1)); // already 13: unchanged
    list->setSnapped(true);
    EXPECT_TRUE(entry->setHeight(50));
    EXPECT_EQ(entry->getHeight(), 53);
    EXPECT_EQ(entry->getRows(), 3);
    const struct {
        int32_t rows;
        int32_t pixels;
    } rowCases[] = {{0, 13}, {1, 19}, {21, 359}, {22, 376}, {23, 376}, {-1, 13}};
    // 23 rows would be 393 pixels and are cut to 376, unlike in pixelsOfRows() alone.
    for (const auto& c : rowCases) {
        entry->setRows(c.rows);
        EXPECT_EQ(entry->getHeight(), c.pixels) << c.rows;
    }
}

TEST_F(TrackListTest, NewRowsTakeTheStoredOrTheCommonHeightAndTheirRowLimits)
{
    MTrackEvent* common = addTrack();
    MTrackEvent* stored = addTrack();
    stored->setHeight(400);
    MTrackEvent* twoRows = addTrack();
    // The limits are given in rows: 2 and 4 become 36 and 2 + 17 x 4 = 70 pixels.
    twoRows->getAttributes().setInt64(PTrackList::kMinRowsKey, 2);
    twoRows->getAttributes().setInt64(PTrackList::kMaxRowsKey, 4);
    MTrackEvent* zeroRows = addTrack();
    zeroRows->getAttributes().setInt64(PTrackList::kMinRowsKey, 0);
    rebuild();
    ASSERT_EQ(list->getEntryCount(), 4);
    EXPECT_EQ(list->findEntry(common)->getHeight(), 36);
    EXPECT_EQ(common->getHeight(), 0); // the common height is not stored
    EXPECT_EQ(list->findEntry(stored)->getHeight(), 376);
    // The cut from 400 to 376 is written back to the track, not just applied to its row.
    EXPECT_EQ(stored->getHeight(), 376);
    EXPECT_EQ(list->findEntry(twoRows)->getMinHeight(), 36);
    EXPECT_EQ(list->findEntry(twoRows)->getMaxHeight(), 70);
    EXPECT_EQ(list->findEntry(zeroRows)->getMinHeight(), 13);
    // The scale holds one row per entry, numbered from 1.
    EXPECT_EQ(list->getScale()->getSizeCount(), 4);
    EXPECT_EQ(list->getScale()->getEntryRow(1), 2);
    EXPECT_EQ(list->getScale()->getEntrySize(1), 376);
    EXPECT_EQ(list->getScale()->getDefaultSize(), 35);
}

TEST_F(TrackListTest, AnOpenFolderListsItsTracksBeforeItsLanesAndHiddenLanesNeverShow)
{
    MTrackEvent* first = addTrack();
    auto* folder = add(root->getNode(), new FolderTrack);
    MTrackEvent* child = addTrack(folder->getNode());
    auto* automation = new MAutomationNode("Automation");
    folder->setAutomation(automation);
    automation->release();
    auto* shown = add(automation, lane(PTrackList::kTrackOpen));
    // Being hidden wins over being open, and the next lane, with neither flag, stays out as well.
    add(automation, lane(PTrackList::kTrackOpen | PTrackList::kTrackHidden));
    add(automation, lane(0));
    automation->setExpanded(true);
    MTrackEvent* last = addTrack();

    rebuild();
    // The folder is still closed, so its child is missing, yet its lane shows: lanes do not wait
    // for the folder to open.
    EXPECT_EQ(rows(), (std::vector<MEvent*>{first, folder, shown, last}));
    folder->setTrackFlags(PTrackList::kTrackOpen);
    rebuild();
    EXPECT_EQ(rows(), (std::vector<MEvent*>{first, folder, child, shown, last}));

    // Closing removes the rows on the next rebuild, with one announcement.
    pass();
    // The pass before has delivered what the earlier rebuilds posted, so the count covers the
    // closing alone.
    hooks.announcements = 0;
    folder->setTrackFlags(0);
    rebuild();
    EXPECT_EQ(rows(), (std::vector<MEvent*>{first, folder, shown, last}));
    pass();
    EXPECT_EQ(hooks.announcements, 1);
    EXPECT_EQ(hooks.model, root);
    EXPECT_EQ(hooks.initiator, list);
}

TEST_F(TrackListTest, TheHeightValueMovesEveryRow)
{
    addTrack();
    addTrack()->setHeight(53);
    rebuild();
    // Pixel mode: the common height is the mean; one more pixel for every row.
    EXPECT_EQ(list->getHeightValue()->getValue(), (36 + 53) / 2);
    // The difference is added to each row instead of making them equal: the value goes from 44 to
    // 45, the rows from 36 to 37 and from 53 to 54.
    list->getHeightValue()->changeValue(list->getHeightValue()->getValue() + 1);
    EXPECT_EQ(list->getEntry(0)->getHeight(), 37);
    EXPECT_EQ(list->getEntry(1)->getHeight(), 54);
    // Row mode: one more row for every row.
    list->setSnapped(true);
    int32_t stored = 0;
    EXPECT_TRUE(FDefaultPool::lookupInt("Tracklist", "Snapped", stored));
    EXPECT_EQ(stored, 1);
    EXPECT_EQ(list->getHeightValue()->getMax(), 22);
    list->getEntry(0)->setRows(2);
    list->getEntry(1)->setRows(3);
    list->getHeightValue()->changeValue(list->getHeightValue()->getValue() + 1);
    EXPECT_EQ(list->getEntry(0)->getRows(), 3);
    EXPECT_EQ(list->getEntry(1)->getRows(), 4);
    // The value keeps to its range.
    list->getHeightValue()->changeValue(100);
    EXPECT_EQ(list->getHeightValue()->getValue(), 22);
    EXPECT_EQ(list->getEntry(1)->getHeight(), 376);
}

TEST_F(TrackListTest, ABurstOfSelectionChangesIsOneMessage)
{
    MTrackEvent* a = addTrack();
    MTrackEvent* b = addTrack();
    rebuild();
    pass();
    hooks.announcements = 0;
    const int32_t before = FMessenger::getMessenger()->getPostedCount();
    // Four changes arrive by three ways, the list, the mixer notice and the entry. One message is
    // posted for all of them, and the pending flags tell it what it stands for.
    list->setTrackSelected(a, true);
    list->setTrackSelected(b, true);
    list->mixerSelectionChanged();
    list->findEntry(a)->setSelected(false);
    EXPECT_EQ(FMessenger::getMessenger()->getPostedCount(), before + 1);
    EXPECT_EQ(list->getFlags() & (PTrackList::kSelectionPending | PTrackList::kMixerPending),
              PTrackList::kSelectionPending | PTrackList::kMixerPending);
    pass();
    EXPECT_EQ(hooks.announcements, 1);
    EXPECT_EQ(list->getFlags() & (PTrackList::kSelectionPending | PTrackList::kMixerPending), 0);
    // a was taken out again before delivery, so b is the first one left.
    EXPECT_EQ(list->getFirstSelected(), list->findEntry(b));
    list->deselectAll();
    EXPECT_EQ(list->getFirstSelected(), nullptr);
}

TEST_F(TrackListTest, TheMixerSelectsButDoesNotDeselectOnItsOwn)
{
    MTrackEvent* a = addTrack();
    MTrackEvent* b = addTrack();
    UIntValue* switchA = value(1);
    UIntValue* switchB = value(0);
    a->getAttributes().setObject(MTrackEvent::kSelectionId, switchA, 2);
    b->getAttributes().setObject(MTrackEvent::kSelectionId, switchB, 2);
    // A static setting, so it is put back to true at the end for the tests that follow.
    MTrackEvent::setMixerSelectionFollowing(false);
    rebuild();
    list->setTrackSelected(a, true);
    pass();

    // A pure deselection from the mixer is ignored.
    switchA->setValue(0);
    // Now neither switch is on, and the list keeps a rather than end up with nothing selected.
    list->mixerSelectionChanged();
    pass();
    EXPECT_TRUE(a->isSelected());
    // Selecting a channel selects its track, and the other goes with it.
    switchB->setValue(1);
    list->mixerSelectionChanged();
    pass();
    EXPECT_TRUE(b->isSelected());
    EXPECT_FALSE(a->isSelected());
    MTrackEvent::setMixerSelectionFollowing(true);
}

TEST_F(TrackListTest, SoloFollowsTheSelectionOnlyWhileASoloIsActive)
{
    MTrackEvent* a = addTrack();
    MTrackEvent* b = addTrack();
    UIntValue* soloA = value(1);
    UIntValue* soloB = value(0);
    hooks.solos = {{a, soloA}, {b, soloB}};
    MTrackEvent::setRecordOnSelectEnabled(true);
    rebuild();
    pass();

    // No solo active: nothing changes.
    list->setTrackSelected(b, true);
    pass();
    EXPECT_EQ(soloA->getValue(), 1);
    EXPECT_EQ(soloB->getValue(), 0);

    // b is already selected, so it is taken out and put back, with a pass after each step, to give
    // the list a real change now that a solo is active.
    hooks.soloActive = true;
    list->setTrackSelected(b, false);
    pass();
    list->setTrackSelected(b, true);
    pass();
    EXPECT_EQ(soloA->getValue(), 0);
    EXPECT_EQ(soloB->getValue(), 1);
}

TEST_F(TrackListTest, TrackActionsGoToTheSelectedRows)
{
    MTrackEvent* a = addTrack();
    MTrackEvent* b = addTrack();
    rebuild();
    CmObject viewA, viewB1, viewB2;
    list->findEntry(a)->addView(&viewA);
    list->findEntry(b)->addView(&viewB1);
    list->findEntry(b)->addView(&viewB2);
    list->setTrackSelected(b, true);
    hooks.accepting = &viewB1;
    // Asking and performing go the same way. The view of a is not offered the action because a is
    // not selected, and viewB2 is not because viewB1 has already accepted it.
    for (uint32_t id : {2000u, 2001u}) {
        hooks.offered.clear();
        FMessage message(id);
        auto* action = new GAction("Edit", "Solo");
        message.setObject("Action", action, 1);
        EXPECT_TRUE(list->handleMessage(&message));
        EXPECT_EQ(hooks.offered, (std::vector<CmObject*>{&viewB1}));
    }
    FMessage other(2000u);
    other.setObject("Action", new GAction("Edit", "Copy"), 1);
    EXPECT_FALSE(list->handleMessage(&other));
    FMessage none(2000u);
    EXPECT_FALSE(list->handleMessage(&none));
    // The views are locals and have to leave their entries before they end, and before b's row
    // goes with its track.
    list->findEntry(b)->removeView(&viewB1);
    list->findEntry(b)->removeView(&viewB2);
    list->findEntry(a)->removeView(&viewA);
    EXPECT_EQ(list->removeTrack(b), 1);
    EXPECT_EQ(rows(), (std::vector<MEvent*>{a}));
}

TEST_F(TrackListTest, AnOlderFilesListIsReadAndDropped)
{
    // Writes the older layout: a count, then for each row an empty object reference and five
    // numbers. Count and rows are separate arguments so that a wrong count can be made.
    auto bytesOf = [](int32_t count, int32_t rows) {
        auto* stream = new FMemoryStream;
        {
            FBinaryArchive archive(stream, true);
            stream->writeInt32(count);
            for (int32_t i = 0; i < rows; ++i) {
                archive.writeObject(nullptr, false);
                for (int k = 0; k < 5; ++k)
                    stream->writeInt32(k);
            }
        }
        return stream;
    };
    // Three rows announced but two present run out of data, and -1 is refused outright. The huge
    // count checks that a damaged number ends in a failure too.
    const struct {
        int32_t count;
        int32_t rows;
        bool ok;
    } cases[] = {{0, 0, true}, {2, 2, true}, {3, 2, false}, {-1, 0, false}, {1 << 30, 1, false}};
    for (const auto& c : cases) {
        FMemoryStream* stream = bytesOf(c.count, c.rows);
        stream->rewind();
        PTrackList stored;
        {
            FBinaryArchive archive(stream, false);
            EXPECT_EQ(stored.read(archive), c.ok) << c.count;
        }
        EXPECT_EQ(stored.getEntryCount(), 0);
        stream->release();
    }
}


// --- Zooming -------------------------------------------------------------------------------

class TrackListZoomTest : public TrackListTest {
protected:
    void SetUp() override
    {
        TrackListTest::SetUp();
        hooks.rowView = &rowView;
        hooks.window = &window;
        // A wide range, so that scroll targets are not cut and the tests see the position the zoom
        // asked for.
        list->getScrollValue()->setMax(100000);
    }
    // The action's answer for perform (2000) or available (2001), read as a receiver's
    // integer answer.
    int32_t zoom(const char* name, uint32_t id = 2000, CmObject* view = nullptr)
    {
        // An answer of 1 means the action was taken, -1 that it is known but refused, and 0 that
        // the list has no such action.
        FMessage message(id);
        auto* action = new GAction("Zoom", name);
        action->addAttribute("View", view ? view : &rowView, false);
        message.setObject("Action", action, 1);
        return offerMessage(list, &message);
    }
    std::vector<int32_t> heights() const
    {
        std::vector<int32_t> out;
        for (int32_t i = 0; i < list->getEntryCount(); ++i)
            out.push_back(list->getEntry(i)->getHeight());
        return out;
    }
    std::vector<MTrackEvent*> addTracks(int n)
    {
        std::vector<MTrackEvent*> made;
        for (int i = 0; i < n; ++i)
            made.push_back(addTrack());
        rebuild();
        return made;
    }
    // The first row's controls sit in the window.
    void showFirstRow() { list->getEntry(0)->addView(&rowView); }
    // The view is a member of this fixture and must leave the row while the list still exists.
    // This also runs when no row was shown, or when the list is empty.
    void TearDown() override
    {
        if (list->getEntryCount() > 0)
            list->getEntry(0)->removeView(&rowView);
        TrackListTest::TearDown();
    }

    CmObject rowView;
    CmObject window;
};

TEST_F(TrackListZoomTest, ExclusiveZoomGrowsTheSelectedRowTwiceAndShrinksTheOthers)
{
    auto tracks = addTracks(3);
    list->setTrackSelected(tracks[1], true);
    // Without a window around the first row nothing changes.
    EXPECT_EQ(zoom("Zoom Tracks Exclusive"), 1);
    EXPECT_EQ(heights(), (std::vector<int32_t>{36, 36, 36}));
    showFirstRow();
    EXPECT_EQ(zoom("Zoom Tracks Exclusive"), 1);
    // The selected row gets ten rows, 2 + 17 x 10 = 172 pixels, and the others one row each. The
    // second step goes to 18 rows, 308 pixels.
    EXPECT_EQ(heights(), (std::vector<int32_t>{19, 172, 19}));
    EXPECT_EQ(list->getScale()->getEntrySize(1), 172);
    EXPECT_EQ(hooks.redraws, 1);
    EXPECT_FALSE(hooks.deferred);
    EXPECT_EQ(zoom("Zoom Tracks Exclusive"), 1);
    EXPECT_EQ(heights(), (std::vector<int32_t>{19, 308, 19}));
    EXPECT_EQ(hooks.redraws, 2);
    // Nothing left to change: no redraw.
    EXPECT_EQ(zoom("Zoom Tracks Exclusive"), 1);
    EXPECT_EQ(hooks.redraws, 2);
    // One row more and less, on the selected row only; never below no rows.
    EXPECT_EQ(zoom("Zoom In Tracks"), 1);
    EXPECT_EQ(list->getEntry(1)->getRows(), 19);
    EXPECT_EQ(zoom("Zoom Out Tracks"), 1);
    EXPECT_EQ(zoom("Zoom Out Tracks"), 1);
    // Down two steps from 19 rows leaves 17, which is 2 + 17 x 17 = 291 pixels.
    EXPECT_EQ(heights(), (std::vector<int32_t>{19, 291, 19}));
    list->getEntry(1)->setRows(0);
    EXPECT_EQ(zoom("Zoom Out Tracks"), 1);
    EXPECT_EQ(list->getEntry(1)->getHeight(), 13);
}

TEST_F(TrackListZoomTest, TheCommonHeightStepsOnceAndAWindowOutsideABatchRedraws)
{
    addTracks(2);
    showFirstRow();
    EXPECT_EQ(zoom("Zoom In Vertical"), 1);
    EXPECT_EQ(heights(), (std::vector<int32_t>{37, 37}));
    EXPECT_EQ(hooks.redraws, 1);
    EXPECT_EQ(zoom("Zoom Out Vertical"), 1);
    EXPECT_EQ(zoom("Zoom Out Vertical"), 1);
    EXPECT_EQ(heights(), (std::vector<int32_t>{35, 35}));
    // Inside a deferred batch the window waits for the batch's end.
    hooks.deferred = true;
    EXPECT_EQ(zoom("Zoom In Vertical"), 1);
    // Still the three redraws from before, and the outer batch stays deferred because its earlier
    // state was put back.
    EXPECT_EQ(hooks.redraws, 3);
    EXPECT_TRUE(hooks.deferred);
}

TEST_F(TrackListZoomTest, RowCountZoomSetsEveryRowAndScrollsToTheSelection)
{
    auto tracks = addTracks(3);
    list->setTrackSelected(tracks[2], true);
    EXPECT_EQ(zoom("Zoom Tracks 2 Rows"), 1);
    EXPECT_EQ(heights(), (std::vector<int32_t>{36, 36, 36}));
    // The rows had this height already, but the list still scrolls to the selected third row,
    // whose top is 2 x 36 = 72; at 13 pixels it is 26.
    EXPECT_EQ(list->getScrollValue()->getValue(), 72);
    EXPECT_EQ(zoom("Zoom Tracks Minimal"), 1);
    EXPECT_EQ(heights(), (std::vector<int32_t>{13, 13, 13}));
    EXPECT_EQ(list->getScrollValue()->getValue(), 26);
    // Without a selection the row at the visible top stays at the top.
    list->setTrackSelected(tracks[2], false);
    // With rows of 13 pixels, 14 lies inside the second row. After the zoom that row starts at 53,
    // and the list scrolls there.
    hooks.visibleTop = 14;
    EXPECT_EQ(zoom("Zoom Tracks 3 Rows"), 1);
    EXPECT_EQ(heights(), (std::vector<int32_t>{53, 53, 53}));
    EXPECT_EQ(list->getScrollValue()->getValue(), 53);
    EXPECT_EQ(hooks.redraws, 3);
    // The number dialog: its bounds, a cancel that changes nothing, the largest count.
    EXPECT_EQ(zoom("Zoom Tracks N Rows"), 1);
    EXPECT_EQ(heights(), (std::vector<int32_t>{53, 53, 53}));
    hooks.numberAnswer = 22;
    EXPECT_EQ(zoom("Zoom Tracks N Rows"), 1);
    EXPECT_EQ(heights(), (std::vector<int32_t>{376, 376, 376}));
    EXPECT_EQ(hooks.asked.back(), (RecordingHooks::Asked{"Type in number of rows", 4, 0, 22}));
    // A view outside any scroll view is refused.
    CmObject stray;
    EXPECT_EQ(zoom("Zoom Tracks 1 Row", 2000, &stray), -1);
    EXPECT_EQ(heights(), (std::vector<int32_t>{376, 376, 376}));
}

TEST_F(TrackListZoomTest, TrackCountZoomFillsTheAreaCarryingTheRemainder)
{
    auto tracks = addTracks(3);
    hooks.areaHeight = 100;
    // Eight tracks with three entries fit three; the remainder is carried down.
    EXPECT_EQ(zoom("Zoom 8 Tracks"), 1);
    // 100 / 3 is 33, then 67 / 2 is 33, and the last row takes the 34 left, so no pixel is lost.
    EXPECT_EQ(heights(), (std::vector<int32_t>{33, 33, 34}));
    hooks.areaHeight = 300;
    list->setTrackSelected(tracks[1], true);
    list->getScrollValue()->changeValue(40);
    EXPECT_EQ(zoom("Zoom Tracks Full"), 1);
    EXPECT_EQ(heights(), (std::vector<int32_t>{100, 100, 100}));
    EXPECT_EQ(list->getScrollValue()->getValue(), 0);
    EXPECT_EQ(zoom("Zoom 4 Tracks"), 1);
    // Four tracks are cut to the three there are, so the heights stay, but this zoom scrolls to
    // the selected row while the full zoom goes to the top.
    EXPECT_EQ(list->getScrollValue()->getValue(), 100);
    // A fixed-height row down to the visible top is discounted and keeps its height.
    MTrackEvent* fixed = addTrack();
    fixed->getAttributes().setInt64(PTrackList::kMinRowsKey, 1);
    fixed->getAttributes().setInt64(PTrackList::kMaxRowsKey, 1);
    rebuild();
    list->getEntry(3)->setHeight(19);
    // The fixed row starts at 3 x 100 = 300, above this position, so the other three share the
    // area: 300 / 3 = 100, without taking off its 19 pixels.
    hooks.visibleTop = 310;
    EXPECT_EQ(zoom("Zoom Tracks Full"), 1);
    EXPECT_EQ(heights(), (std::vector<int32_t>{100, 100, 100, 19}));
    EXPECT_EQ(list->getScrollValue()->getValue(), 0);
    // Below the visible top it still counts: four share the area.
    hooks.visibleTop = 0;
    EXPECT_EQ(zoom("Zoom Tracks Full"), 1);
    // Now the fixed row counts as one of four, 300 / 4 = 75, although it keeps its own 19 pixels.
    EXPECT_EQ(heights(), (std::vector<int32_t>{75, 75, 75, 19}));
}

TEST_F(TrackListZoomTest, FixedRowsUpToTheVisibleTopCanLeaveNothingToShare)
{
    for (int i = 0; i < 2; ++i) {
        MTrackEvent* track = addTrack();
        track->getAttributes().setInt64(PTrackList::kMinRowsKey, 2);
        track->getAttributes().setInt64(PTrackList::kMaxRowsKey, 2);
        track->setHeight(36);
    }
    rebuild();
    hooks.areaHeight = 300;
    // The rows start at 0 and 36, both above 40, so both are discounted and no row is left to
    // share the area.
    hooks.visibleTop = 40;
    EXPECT_EQ(zoom("Zoom 8 Tracks"), -1);
    hooks.visibleTop = 0;
    EXPECT_EQ(zoom("Zoom 8 Tracks"), 1);
    EXPECT_EQ(heights(), (std::vector<int32_t>{36, 36}));
}

TEST_F(TrackListZoomTest, TrackCountBoundsAreRefused)
{
    addTracks(1);
    hooks.areaHeight = 300;
    // One entry: nothing to share.
    EXPECT_EQ(zoom("Zoom Tracks Full"), -1);
    EXPECT_EQ(zoom("Zoom N Tracks"), -1);
    EXPECT_TRUE(hooks.asked.empty());
    addTracks(2);
    // Here a cancelled dialog answers -1, while the dialog for the number of rows answers 1.
    EXPECT_EQ(zoom("Zoom N Tracks"), -1); // cancelled
    hooks.numberAnswer = 2;
    EXPECT_EQ(zoom("Zoom N Tracks"), 1);
    // 300 / 2 = 150, and the third row gets it too although it no longer fits the area.
    EXPECT_EQ(heights(), (std::vector<int32_t>{150, 150, 150}));
    EXPECT_EQ(hooks.asked.back(), (RecordingHooks::Asked{"Type in number of tracks", 8, 2, 3}));
    hooks.numberAnswer = 3;
    EXPECT_EQ(zoom("Zoom N Tracks"), 1);
    EXPECT_EQ(heights(), (std::vector<int32_t>{100, 100, 100}));
}

TEST_F(TrackListZoomTest, AskingAboutAZoomAnswersAndChangesNothing)
{
    auto tracks = addTracks(2);
    list->setTrackSelected(tracks[0], true);
    showFirstRow();
    hooks.areaHeight = 300;
    // Would confirm a dialog if one opened, so the empty list at the end proves that asking opens
    // none.
    hooks.numberAnswer = 5;
    for (const char* name : {"Zoom In Tracks", "Zoom Out Tracks", "Zoom Tracks Exclusive", "Zoom Out Vertical",
                             "Zoom In Vertical", "Zoom Tracks Minimal", "Zoom Tracks 1 Row", "Zoom Tracks 2 Rows",
                             "Zoom Tracks 3 Rows", "Zoom Tracks N Rows", "Zoom Tracks Full", "Zoom 4 Tracks",
                             "Zoom 8 Tracks", "Zoom N Tracks"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(zoom(name, 2001), 1);
        EXPECT_EQ(heights(), (std::vector<int32_t>{36, 36}));
    }
    EXPECT_TRUE(hooks.asked.empty());
    EXPECT_EQ(hooks.redraws, 0);
    CmObject stray;
    // Zooming by track count needs the row area, so a stray view is refused even when only asking.
    // The vertical zoom does without it.
    EXPECT_EQ(zoom("Zoom Tracks Full", 2001, &stray), -1);
    EXPECT_EQ(zoom("Zoom In Vertical", 2001, &stray), 1);
    EXPECT_EQ(zoom("Zoom Sideways", 2001), 0);
    EXPECT_EQ(zoom("Zoom Sideways"), 0);
}

class ZoomVerticalTest : public TrackListZoomTest {
protected:
    // The message is kept because the zoom leaves its undo state in it, and offering the same
    // message again is what undoes the zoom. TearDown releases it.
    FMessage* band(int32_t top, int32_t bottom, CmObject* view = nullptr)
    {
        auto* message = new FMessage("Zoom Vertical");
        message->setObject("View", view ? view : &rowView, 0);
        message->setInt("Top", top);
        message->setInt("Bottom", bottom);
        messages.push_back(message);
        return message;
    }
    void TearDown() override
    {
        for (FMessage* message : messages)
            message->release();
        TrackListZoomTest::TearDown();
    }
    std::vector<FMessage*> messages;
};

TEST_F(ZoomVerticalTest, TheBandFillsTheAreaAndItsUndoRestoresHeightsAndPosition)
{
    addTracks(3);
    list->getEntry(2)->setHeight(50);
    hooks.areaHeight = 200;
    list->getScrollValue()->changeValue(10);
    // The band is 76 - 36 = 40 pixels high, and 200 / 40 gives the factor five. Its top, 36, is
    // also the top of the second row.
    FMessage* message = band(36, 76);
    EXPECT_EQ(offerMessage(list, message), 1);
    // Five times: 180, 180, 250; the row at the band's top moves to the view's top.
    EXPECT_EQ(heights(), (std::vector<int32_t>{180, 180, 250}));
    EXPECT_EQ(list->getScrollValue()->getValue(), 180);
    ASSERT_NE(message->getObject("UndoObject"), nullptr);
    EXPECT_EQ(offerMessage(list, message), 1);
    EXPECT_EQ(heights(), (std::vector<int32_t>{36, 36, 50}));
    EXPECT_EQ(list->getScrollValue()->getValue(), 10);
}

TEST_F(ZoomVerticalTest, AnUndoAfterRowsWereAddedRestoresOnlyTheRowsItHolds)
{
    addTracks(2);
    hooks.areaHeight = 72;
    FMessage* message = band(0, 36);
    EXPECT_EQ(offerMessage(list, message), 1);
    EXPECT_EQ(heights(), (std::vector<int32_t>{72, 72}));
    addTracks(1);
    // This row came after the zoom, so the undo state has no height for it.
    list->getEntry(2)->setHeight(90);
    EXPECT_EQ(offerMessage(list, message), 1);
    EXPECT_EQ(heights(), (std::vector<int32_t>{36, 36, 90}));
}

TEST_F(ZoomVerticalTest, ABandWithoutHeightOrRowsOrViewIsRefused)
{
    hooks.areaHeight = 100;
    EXPECT_EQ(offerMessage(list, band(0, 10)), -1); // no rows
    addTracks(2);
    CmObject stray;
    EXPECT_EQ(offerMessage(list, band(0, 10, &stray)), -1);
    EXPECT_EQ(offerMessage(list, band(10, 10)), -1);
    EXPECT_EQ(offerMessage(list, band(11, 10)), -1);
    EXPECT_EQ(heights(), (std::vector<int32_t>{36, 36}));
    // The last refused band left no undo state, so offering it again would not undo anything.
    EXPECT_EQ(messages.back()->getObject("UndoObject"), nullptr);
    // One pixel high: the largest zoom, every row at its maximum.
    EXPECT_EQ(offerMessage(list, band(9, 10)), 1);
    // The factor is 100 / 1, so 36 would become 3600 and is cut to 376.
    EXPECT_EQ(heights(), (std::vector<int32_t>{376, 376}));
}

}} // namespace
} // namespace lumetra
