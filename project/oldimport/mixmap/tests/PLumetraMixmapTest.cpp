// The mixer-map tree on its own: finding and making its levels, tidying it, handing its
// ports to the device manager, its stored form, and the older byte order's record swap.
#include <gtest/gtest.h>

#include <cstdlib>
#include <numeric>
#include <string>
#include <vector>

#include <algorithm>

#include "midi/devicemanager/tests/ArchiveFixture.h"
#include "foundation/object/FInitializer.h"
#include "midi/devicemanager/MidiFilterRegistry.h"
#include "midi/devicemanager/MidiMessageFilter.h"
#include "midi/io/PMidiDeviceManager.h"
#include "midi/io/PMidiParameterDevice.h"
#include "persistence/streams/FMemoryStream.h"
#include "project/oldimport/mixmap/PLumetraMixmap.h"
#include "persistence/files/tests/TempFolder.h"

namespace lumetra {
namespace {

// Builds mixer-map trees by hand, without reading a file, and checks how they grow, fold together,
// become devices and survive being stored. control() makes a control over a registered message and
// give() passes it to a node, while findOrCreate() supplies the nodes; throughArchive() writes a
// node and reads it back as a new one. The nodes found along the way are borrowed from the root,
// so releasing the root ends them. The last case stands apart and checks the byte swap of a
// 176-byte record.
class PLumetraMixmapTest : public ::testing::Test {
protected:
    // A folder of each case's own, gone with it: shards of this program run side by side.
    ::lumetra::testing::TempFolder config_;
    static void SetUpTestSuite() { ASSERT_TRUE(FInitializer::runAll()); }
    void SetUp() override
    {
        ::setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);
        // control() asks this registry for its message filter, so it has to be running before a
        // case starts, and the restart keeps earlier cases out of it.
        MidiFilterRegistry::shutDown();
        MidiFilterRegistry::startUp();
    }
    void TearDown() override { ::unsetenv("XDG_CONFIG_HOME"); }
};

// A control over a registered controller message at the frame.
MixmapMessageFilter* control(const char* name, const MixmapFrame& frame)
{
    const MidiPatternEntry entries[] = {{0xB0, 0xF0}, {0x07, 0xFF}, {0x00, 0xFF}};
    auto* simple = new MidiSimpleMessageFilter(entries, 3);
    auto* known = MidiFilterRegistry::get()->getStandardFilter(simple);
    simple->release();
    // The stored-form case reads these fixed arguments back: identifier 4096, a knob, the low text
    // "L" and control flags 1.
    auto* made = new MixmapMessageFilter(known, name, 4096, MixmapMessageFilter::kKnob, 0x000000,
                                         frame, "L", "", 1, 0, nullptr);
    // Released only once the control has been built on it. From then on the control's own hold
    // keeps the filter alive.
    known->release();
    return made;
}

// The node takes the control over.
void give(PLumetraMixmap* node, MixmapMessageFilter* filter)
{
    ASSERT_NE(node, nullptr);
    // The node holds its own reference, so after the release it is the control's only owner and
    // the caller must not release it again.
    node->addFilter(filter);
    filter->release();
}

std::vector<std::string> childNames(const FNode& node)
{
    // Names are gathered in child order, so comparing the lists checks the order of the children
    // as well as their names.
    std::vector<std::string> names;
    for (int32_t i = 0; i < node.getChildCount(); ++i)
        names.push_back(node.getChild(i)->getName().text());
    return names;
}

TEST_F(PLumetraMixmapTest, FindOrCreateMakesEachMissingLevelOnceAndRefusesWhatNoNodeHolds)
{
    auto* root = new PLumetraMixmap("Mixmap desk");
    // The arguments are port, channel and map, all counted from 0. In the names only the port
    // keeps its number: channel 3 becomes "Channel 4" and map 0 becomes "Mixmap 1".
    PLumetraMixmap* map = root->findOrCreate(0, 3, 0);
    ASSERT_NE(map, nullptr);
    EXPECT_STREQ(map->getName().text(), "Mixmap 1");
    EXPECT_TRUE(map->isMapNode());
    EXPECT_EQ(childNames(*root), std::vector<std::string>{"Port 0"});
    auto* port = dynamic_cast<PLumetraMixmap*>(root->getChild(0));
    ASSERT_NE(port, nullptr);
    EXPECT_TRUE(port->isPortNode());
    EXPECT_EQ(childNames(*port), std::vector<std::string>{"Channel 4"});
    EXPECT_TRUE(map->isUnder(port));
    EXPECT_FALSE(port->isUnder(map));

    // The same numbers again: the same node, nothing new.
    EXPECT_EQ(root->findOrCreate(0, 3, 0), map);
    EXPECT_EQ(port->getChildCount(), 1);
    // A message without a channel puts its map right under the port.
    PLumetraMixmap* exclusive = root->findOrCreate(0, -1, 1);
    ASSERT_NE(exclusive, nullptr);
    EXPECT_EQ(exclusive->getParent(), port);
    EXPECT_EQ(childNames(*port), (std::vector<std::string>{"Channel 4", "Mixmap 2"}));

    // A channel node asked for another port, or a map asked for a level, holds nothing.
    auto* channel = dynamic_cast<PLumetraMixmap*>(port->getChild(0));
    // The channel node lies under port 0 and cannot answer for port 1. A map node is the lowest
    // level and can hold no other map.
    EXPECT_EQ(channel->findOrCreate(1, 3, 0), nullptr);
    EXPECT_EQ(map->findOrCreate(0, 3, 5), nullptr);
    EXPECT_EQ(root->findOrCreate(-1, 3, 0), nullptr);
    // The file's bytes bound the numbers: 127 is the last one made.
    EXPECT_NE(root->findOrCreate(127, 15, 127), nullptr);
    // Each number goes one past 127 on its own while the others stay valid, so each limit is
    // checked separately. A channel or map of -1 means that the level is left out, but a port is
    // required.
    EXPECT_EQ(root->findOrCreate(128, 0, 0), nullptr);
    EXPECT_EQ(root->findOrCreate(0, 128, 0), nullptr);
    EXPECT_EQ(root->findOrCreate(0, 0, 128), nullptr);
    EXPECT_EQ(root->findOrCreate(-2, 0, 0), nullptr);
    root->release();
}

TEST_F(PLumetraMixmapTest, TidyingMergesSingleLevelsAndKeepsTheInnermostNumbers)
{
    auto* root = new PLumetraMixmap("Mixmap desk");
    // This port has one channel with one map, so both fold into the port's node, which ends up
    // with port 0, channel 3, map 0 and the control.
    give(root->findOrCreate(0, 3, 0), control("Volume", MixmapFrame(0, 0, 10, 10)));
    // Port 1: two channels, the second with a filter of its own and two maps.
    give(root->findOrCreate(1, 0, 0), control("A", MixmapFrame(0, 0, 10, 10)));
    // With map -1 the search stops at the channel, so the control given to it next belongs to the
    // channel itself and not to a map.
    PLumetraMixmap* busy = root->findOrCreate(1, 1, -1);
    give(busy, control("Own", MixmapFrame(0, 0, 10, 10)));
    root->findOrCreate(1, 1, 0);
    root->findOrCreate(1, 1, 1);
    ASSERT_TRUE(root->tidy());

    auto* single = dynamic_cast<PLumetraMixmap*>(root->getChild(0));
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single->getPort(), 0);
    EXPECT_EQ(single->getMixmapChannel(), 3);
    EXPECT_EQ(single->getMapNumber(), 0);
    EXPECT_EQ(single->getChildCount(), 0);
    EXPECT_EQ(single->getControlCount(), 1);

    auto* two = dynamic_cast<PLumetraMixmap*>(root->getChild(1));
    ASSERT_NE(two, nullptr);
    // With two channels below it the port has nothing single to fold in, so it remains a plain
    // port node.
    EXPECT_TRUE(two->isPortNode());
    // Channel 1's single map merged into it; channel 2 has filters and two maps and stays.
    EXPECT_EQ(childNames(*two), (std::vector<std::string>{"Channel 1", "Channel 2"}));
    auto* first = dynamic_cast<PLumetraMixmap*>(two->getChild(0));
    // The folded node keeps the name of its channel here but takes over the map's number and
    // control.
    EXPECT_EQ(first->getMapNumber(), 0);
    EXPECT_EQ(first->getControlCount(), 1);
    EXPECT_EQ(childNames(*two->getChild(1)), (std::vector<std::string>{"Mixmap 1", "Mixmap 2"}));

    // A port without any child cannot merge.
    auto* empty = new PLumetraMixmap("Mixmap empty");
    // Without channel and map only the port node is made, which leaves it with no child to fold in
    // and makes tidy() report false.
    empty->findOrCreate(2, -1, -1);
    EXPECT_FALSE(empty->tidy());
    empty->release();
    root->release();
}

TEST_F(PLumetraMixmapTest, FinishInstallsEveryPortAsADeviceNamedLikeItsNode)
{
    PMidiDeviceManager manager;
    auto* root = new PLumetraMixmap("Mixmap desk");
    // Port 0 gets two channels and port 3 only one, so the first stays a port with two children
    // while the second folds down to its single map.
    give(root->findOrCreate(0, 0, 0), control("Volume", MixmapFrame(0, 0, 10, 10)));
    give(root->findOrCreate(0, 1, 0), control("Pan", MixmapFrame(0, 0, 10, 10)));
    give(root->findOrCreate(3, 0, 0), control("Level", MixmapFrame(0, 0, 10, 10)));
    EXPECT_TRUE(root->finish(&manager));
    // The ports have moved out of the tree into the manager, so the root can be released later
    // without touching the installed devices.
    EXPECT_EQ(root->getChildCount(), 0);
    ASSERT_EQ(manager.getDeviceCount(), 2);
    EXPECT_STREQ(manager.getDevice(0)->getName().text(), "Port 0");
    // The name is that of the folded map, not "Port 3", which shows that finish() tidies the tree
    // before installing it.
    EXPECT_STREQ(manager.getDevice(1)->getName().text(), "Mixmap 1");
    auto* port = dynamic_cast<PLumetraMixmap*>(manager.getDevice(0)->getRoot());
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(childNames(*port), (std::vector<std::string>{"Channel 1", "Channel 2"}));
    // The root no longer knows the installed port and makes a new one when asked for the same
    // numbers.
    EXPECT_FALSE(root->findOrCreate(0, 0, 0) == port);
    root->release();

    // Without a manager nothing is installed, and finish says so.
    auto* lost = new PLumetraMixmap("Mixmap lost");
    give(lost->findOrCreate(0, 0, 0), control("Volume", MixmapFrame(0, 0, 10, 10)));
    EXPECT_FALSE(lost->finish(nullptr));
    lost->release();
}

// The node written and read back through the object archive.
PLumetraMixmap* throughArchive(PLumetraMixmap& node, std::vector<uint8_t>* bytes = nullptr)
{
    // The result is a separate node that the caller releases, or null when reading was refused.
    // The stored bytes are handed out on request so that a case can alter them.
    const std::vector<uint8_t> stored = stored::written(&node);
    EXPECT_FALSE(stored.empty());
    if (bytes)
        *bytes = stored;
    return dynamic_cast<PLumetraMixmap*>(stored::readBack(stored, "PLumetraMixmap"));
}

TEST_F(PLumetraMixmapTest, TheStoredFormKeepsNumbersLabelsAndControlsWithTheirTexts)
{
    auto* root = new PLumetraMixmap("Mixmap desk");
    // Port 2, channel 5 and map 1 all differ, so numbers stored or read in the wrong order would
    // show.
    PLumetraMixmap* map = root->findOrCreate(2, 5, 1);
    give(map, control("Volume", MixmapFrame(1, 2, 30, 40)));
    // Labels are not released after being added, unlike the controls in give(): the node takes
    // over the new object.
    map->insertObjectFirst(new MixmapLabel("Group", MixmapFrame(0, 0, 100, 50), MixmapLabel::kShowText, 3, 0x11));
    map->addObject(new MixmapLabel("", MixmapFrame(5, 5, 6, 6), 0, -1, 0));
    PLumetraMixmap* read = throughArchive(*map);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->getPort(), 2);
    EXPECT_EQ(read->getMixmapChannel(), 5);
    EXPECT_EQ(read->getMapNumber(), 1);
    EXPECT_FALSE(read->hasPanelFrame());
    ASSERT_EQ(read->getObjectCount(), 2);
    EXPECT_STREQ(read->getObject(0)->getText(), "Group");
    EXPECT_EQ(read->getObject(0)->getBackground(), 3);
    EXPECT_EQ(read->getObject(0)->getAlignment(), 0x11);
    EXPECT_EQ(read->getObject(0)->getFrame().right, 100);
    EXPECT_EQ(read->getObject(1)->getTextValue(), nullptr);
    ASSERT_EQ(read->getControlCount(), 1);
    MixmapMessageFilter* volume = read->getControl(0);
    EXPECT_STREQ(volume->getName().text(), "Volume");
    EXPECT_EQ(volume->getKind(), MixmapMessageFilter::kKnob);
    EXPECT_EQ(volume->getControlFlags(), 1);
    EXPECT_STREQ(volume->getLowText(), "L");
    // Frames hold edges and not sizes, so the bottom is the 40 passed in, not 2 + 40.
    EXPECT_EQ(volume->getFrame().bottom, 40);
    EXPECT_EQ(volume->getParameterId(), 4096);
    read->release();
    root->release();
}

TEST_F(PLumetraMixmapTest, AStoredNodeWithABadFlagOrLabelCountIsRefused)
{
    // The three numbers are distinctive on purpose: they are stored next to each other and serve
    // below to find the node's data among the other bytes.
    auto* map = new PLumetraMixmap("Mixmap 1", 0x55, 0x0A, 0x0B);
    map->addObject(new MixmapLabel("Text", MixmapFrame(0, 0, 10, 10), 1, 0, 0));
    std::vector<uint8_t> bytes;
    // Reading the unchanged bytes first proves that a later refusal comes from the altered count
    // alone.
    PLumetraMixmap* good = throughArchive(*map, &bytes);
    ASSERT_NE(good, nullptr);
    good->release();
    // The node's own data: port, channel, map, the frame (16 bytes), the label count.
    const std::vector<uint8_t> pattern = {0x55, 0x0A, 0x0B};
    auto at = std::search(bytes.begin(), bytes.end(), pattern.begin(), pattern.end());
    ASSERT_NE(at, bytes.end());
    // The count starts 3 + 16 = 19 bytes after the match, behind the three numbers and the frame.
    const size_t count = size_t(at - bytes.begin()) + 3 + 16;
    const struct {
        // One label is stored, so only 1 fits. 65537 is 0x00010001: a reader that looked at the
        // lower 16 bits alone would see 1 and accept it.
        int32_t labels;
        bool read;
    } cases[] = {{-1, false}, {0, false}, {1, true}, {2, false}, {65537, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.labels);
        std::vector<uint8_t> changed = bytes;
        // The highest byte goes first, with shifts of 24, 16, 8 and 0. The cast to unsigned turns
        // -1 into four FF bytes.
        for (int32_t i = 0; i < 4; ++i)
            changed[count + size_t(i)] = uint8_t(uint32_t(c.labels) >> (24 - 8 * i));
        CmObject* read = stored::readBack(changed, "PLumetraMixmap");
        EXPECT_EQ(read != nullptr, c.read);
        if (read)
            read->release();
    }
    map->release();
}

TEST_F(PLumetraMixmapTest, TheRecordSwapReversesExactlyTheListedFields)
{
    uint8_t record[kOldSongRecordBytes];
    // Each byte holds its own offset, and with 176 bytes no value repeats, so a byte moved
    // anywhere it does not belong is noticed.
    std::iota(std::begin(record), std::end(record), uint8_t(0));
    uint8_t expected[kOldSongRecordBytes];
    std::iota(std::begin(expected), std::end(expected), uint8_t(0));
    // These offsets start four-byte fields and the next list two-byte ones. The field at 174 ends
    // exactly with the record.
    for (int32_t at : {12, 20, 24, 72, 88, 116, 120, 128, 164})
        std::reverse(expected + at, expected + at + 4);
    for (int32_t at : {28, 30, 36, 38, 40, 80, 94, 124, 150, 152, 158, 174})
        std::reverse(expected + at, expected + at + 2);
    swapOldSongRecord(record);
    // The whole record is compared, so bytes outside the listed fields must stay untouched too.
    EXPECT_EQ(std::vector<uint8_t>(record, record + 176), std::vector<uint8_t>(expected, expected + 176));
    // The field at 12 changes from 12 13 14 15 to 15 14 13 12, while byte 11 just before it keeps
    // its place.
    EXPECT_EQ(record[12], 15);
    EXPECT_EQ(record[15], 12);
    EXPECT_EQ(record[11], 11);
    // Twice is the record as it was.
    swapOldSongRecord(record);
    for (int32_t i = 0; i < kOldSongRecordBytes; ++i)
        ASSERT_EQ(record[i], uint8_t(i));
}

} // namespace
} // namespace lumetra
