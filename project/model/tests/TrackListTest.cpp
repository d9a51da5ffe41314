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
#include <vector>

namespace lumetra {
namespace {

// A folder track: its node holds its tracks.
class FolderTrack : public MTrackEvent {
public:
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
        offered.push_back(receiver);
        return receiver == accepting;
    }

    int announcements = 0;
    CmObject* model = nullptr;
    CmObject* initiator = nullptr;
    std::map<MTrackEvent*, UValue*> solos;
    bool soloActive = false;
    std::vector<CmObject*> offered;
    CmObject* accepting = nullptr;
};

class TrackListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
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
        FMessenger::getMessenger()->cancelPosted(list, nullptr);
        root->release();
        MProject::resetForTesting();
        FDependencies::getTable().flushDeferred(nullptr);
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
    const struct {
        int32_t rows;
        int32_t pixels;
    } rowCases[] = {{-1, 13}, {0, 13}, {1, 19}, {2, 36}, {3, 53}, {21, 359}, {22, 376}, {23, 393}};
    for (const auto& c : rowCases)
        EXPECT_EQ(PTrackList::pixelsOfRows(c.rows), c.pixels) << c.rows;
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
    EXPECT_FALSE(entry->setHeight(13 - 1)); // already 13: unchanged
    list->setSnapped(true);
    EXPECT_TRUE(entry->setHeight(50));
    EXPECT_EQ(entry->getHeight(), 53);
    EXPECT_EQ(entry->getRows(), 3);
    const struct {
        int32_t rows;
        int32_t pixels;
    } rowCases[] = {{0, 13}, {1, 19}, {21, 359}, {22, 376}, {23, 376}, {-1, 13}};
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
    twoRows->getAttributes().setInt64(PTrackList::kMinRowsKey, 2);
    twoRows->getAttributes().setInt64(PTrackList::kMaxRowsKey, 4);
    MTrackEvent* zeroRows = addTrack();
    zeroRows->getAttributes().setInt64(PTrackList::kMinRowsKey, 0);
    rebuild();
    ASSERT_EQ(list->getEntryCount(), 4);
    EXPECT_EQ(list->findEntry(common)->getHeight(), 36);
    EXPECT_EQ(common->getHeight(), 0); // the common height is not stored
    EXPECT_EQ(list->findEntry(stored)->getHeight(), 376);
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
    add(automation, lane(PTrackList::kTrackOpen | PTrackList::kTrackHidden));
    add(automation, lane(0));
    automation->setExpanded(true);
    MTrackEvent* last = addTrack();

    rebuild();
    EXPECT_EQ(rows(), (std::vector<MEvent*>{first, folder, shown, last}));
    folder->setTrackFlags(PTrackList::kTrackOpen);
    rebuild();
    EXPECT_EQ(rows(), (std::vector<MEvent*>{first, folder, child, shown, last}));

    // Closing removes the rows on the next rebuild, with one announcement.
    pass();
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
    MTrackEvent::setMixerSelectionFollowing(false);
    rebuild();
    list->setTrackSelected(a, true);
    pass();

    // A pure deselection from the mixer is ignored.
    switchA->setValue(0);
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
    list->findEntry(b)->removeView(&viewB1);
    list->findEntry(b)->removeView(&viewB2);
    list->findEntry(a)->removeView(&viewA);
    EXPECT_EQ(list->removeTrack(b), 1);
    EXPECT_EQ(rows(), (std::vector<MEvent*>{a}));
}

TEST_F(TrackListTest, AnOlderFilesListIsReadAndDropped)
{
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

} // namespace
} // namespace lumetra
