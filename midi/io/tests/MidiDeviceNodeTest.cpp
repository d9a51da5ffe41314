/*
 * Checks channel answers, filters and the stored form of PMidiDeviceNode. The storage tests build
 * records by hand with nodeHead and nodeTail: a child count goes between the two, followed by that
 * many children, so nested nodes become nested head and tail pairs. The bytes are then compared
 * with what a live node writes, or read back to see whether the reader accepts or refuses them. A
 * refused record reads back as null.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "foundation/object/FInitializer.h"
#include "midi/devicemanager/MidiMessageCatalogue.h"
#include "midi/devicemanager/MidiMessageFilter.h"
#include "midi/devicemanager/tests/ArchiveFixture.h"
#include "midi/io/PMidiDeviceManager.h"

using namespace lumetra;
using lumetra::stored::Fixture;

namespace {

// Class names from the most derived to the base, passed to begin() for every node record.
const std::initializer_list<const char*> kNodeChain = {"PMidiDeviceNode", "PDeviceNode", "FNode", "FShared",
                                                       "CmObject"};

// A node's record by hand: magic, version, channel, flag, no filters, routing, no banks,
// the children written by the caller, then the name and the state without a preset.
void nodeHead(Fixture& f, int32_t version, int8_t channel, bool flag)
{
    // begin() opens a record that only nodeTail closes, so each call needs a matching nodeTail
    // after the children. Callers pass the flag as true for nodes with a channel of 0 or more and
    // false for -1.
    f.begin(kNodeChain).i32(0x504D444E).i32(version).i8(channel).i16(flag ? 1 : 0).i32(0);
    f.i32(2).text("").text("").i32(-1).i32(0);
}

void nodeTail(Fixture& f, const char* name) { f.text(name).raw({2, 0}).end(); }

// A chain of nodes each holding the next, depth deep.
Fixture chain(int32_t depth)
{
    // All heads are written first, then the tails from the innermost outwards. Depth 2 gives head,
    // 1, head, 0, tail "N2", tail "N1".
    Fixture f;
    for (int32_t i = 0; i < depth; ++i) {
        nodeHead(f, 0, -1, false);
        // The innermost node must announce 0 children, or the reader would take its name for
        // another child.
        f.i32(i + 1 < depth ? 1 : 0);
    }
    for (int32_t i = depth; i > 0; --i) {
        char name[16];
        std::snprintf(name, sizeof name, "N%d", int(i));
        nodeTail(f, name);
    }
    return f;
}

class MidiDeviceNodeTest : public ::testing::Test {
protected:
    // Runs once before the first test; the assertion reports a failed initialization here.
    static void SetUpTestSuite() { ASSERT_TRUE(FInitializer::runAll()); }
};

} // namespace

TEST_F(MidiDeviceNodeTest, PortLevelsAlternateAndChannelNodesAnswerTheTopChannel)
{
    auto* root = new PMidiDeviceNode(nullptr, "Synth", nullptr, -1);
    std::vector<PMidiDeviceNode*> channels;
    for (int8_t channel = 0; channel < 16; ++channel) {
        char name[16];
        // Names count from 1 and channels from 0, so channel 2 is "Channel 3".
        std::snprintf(name, sizeof name, "Channel %d", channel + 1);
        auto* node = new PMidiDeviceNode(nullptr, name, root, channel);
        root->addChild(node);
        channels.push_back(node);
    }
    EXPECT_TRUE(root->isRoot());
    EXPECT_TRUE(root->isPortLevel());
    EXPECT_FALSE(root->isTopChannelNode());
    EXPECT_EQ(root->getChannel(), -1);
    for (int8_t channel = 0; channel < 16; ++channel) {
        PMidiDeviceNode* node = channels[size_t(channel)];
        EXPECT_FALSE(node->isRoot());
        EXPECT_FALSE(node->isPortLevel());
        EXPECT_TRUE(node->isTopChannelNode());
        EXPECT_EQ(node->getChannel(), channel);
        EXPECT_EQ(node->findRootNode(), root);
    }
    // A channel node below a channel node is not a top one and answers its parent's channel.
    auto* inner = new PMidiDeviceNode(nullptr, "Layer", channels[2], 9);
    channels[2]->addChild(inner);
    EXPECT_FALSE(inner->isTopChannelNode());
    EXPECT_EQ(inner->getChannel(), 2);

    // Non-channel nodes: root yes, its children no, theirs yes again.
    auto* group = new PMidiDeviceNode(nullptr, "Group", root, -1);
    root->addChild(group);
    auto* part = new PMidiDeviceNode(nullptr, "Part", group, -1);
    group->addChild(part);
    EXPECT_FALSE(group->isPortLevel());
    EXPECT_TRUE(part->isPortLevel());
    EXPECT_EQ(part->getChannel(), -1);
    root->release();
}

TEST_F(MidiDeviceNodeTest, AFirstFilterDecidesWhetherANodeIsAChannelNode)
{
    auto* node = new PMidiDeviceNode(nullptr, "Part", nullptr, -1);
    EXPECT_FALSE(node->addFilter(nullptr));
    // The node was made with channel -1 and no parent, so only this filter can make it a channel
    // node. The count of 1 below also shows that the refused null left no entry.
    ASSERT_TRUE(node->addFilter(midi_catalogue::getController(7)));
    EXPECT_TRUE(node->isChannelNode());
    EXPECT_EQ(node->getFilterCount(), 1);
    // The index runs over all filters: the plain one at 0 answers null, and the specific one added
    // next is found at 1, not 0.
    EXPECT_EQ(node->getSpecificFilter(0), nullptr);
    auto* specific = new MidiSpecificMessageFilter(midi_catalogue::getController(7), "Volume", 1025, 127);
    node->addFilter(specific);
    // The pointer is still compared after this release, so the test relies on the node holding its
    // own reference.
    specific->release();
    EXPECT_EQ(node->getSpecificFilter(1), specific);
    EXPECT_EQ(node->getMidiParameter(1), specific);
    EXPECT_FALSE(node->insertBankFirst(nullptr));
    EXPECT_EQ(node->getPresetBankCount(), 0);
    node->release();
}

TEST_F(MidiDeviceNodeTest, ANodeIsStoredFieldByFieldWithItsChildren)
{
    auto* root = new PMidiDeviceNode(nullptr, "Synth", nullptr, -1);
    auto* channel = new PMidiDeviceNode(nullptr, "Channel 3", root, 2);
    root->addChild(channel);
    Fixture f;
    nodeHead(f, 0, -1, false);
    f.i32(1);
    // The child's whole record sits inside the root's, which is why "Channel 3" is written before
    // "Synth".
    nodeHead(f, 0, 2, true);
    f.i32(0);
    nodeTail(f, "Channel 3");
    nodeTail(f, "Synth");
    EXPECT_EQ(stored::hex(stored::written(root)), stored::hex(f.bytes));
    root->release();

    // The cast gives null for a failed read as well as for an object of another class, so the
    // assertion covers both.
    auto* back = dynamic_cast<PMidiDeviceNode*>(stored::readBack(f.bytes, "PMidiDeviceNode"));
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back->getName().text(), "Synth");
    ASSERT_EQ(back->getChildCount(), 1);
    auto* child = static_cast<PMidiDeviceNode*>(back->getChild(0));
    EXPECT_TRUE(child->isTopChannelNode());
    EXPECT_EQ(child->getChannel(), 2);
    back->release();
}

TEST_F(MidiDeviceNodeTest, StoredVersionsMagicAndDepthAreBounded)
{
    struct Case {
        int32_t version;
        // Both ends of the accepted range, 0 and 100, are tried along with the first value outside
        // each.
        bool loads;
    } versions[] = {{-1, false}, {0, true}, {99, true}, {100, true}, {101, false}};
    for (const Case& c : versions) {
        Fixture f;
        nodeHead(f, c.version, -1, false);
        f.i32(0);
        nodeTail(f, "Node");
        CmObject* read = stored::readBack(f.bytes, "PMidiDeviceNode");
        EXPECT_EQ(read != nullptr, c.loads) << c.version;
        if (read)
            read->release();
    }
    Fixture wrong;
    // Differs from the magic in nodeHead only in its lowest byte.
    wrong.begin(kNodeChain).i32(0x504D4420).i32(0).end();
    EXPECT_EQ(stored::readBack(wrong.bytes, "PMidiDeviceNode"), nullptr);

    // Depth counts the root too: 32 nested nodes load and 33 do not.
    for (auto [depth, loads] : {std::pair{31, true}, {32, true}, {33, false}}) {
        CmObject* read = stored::readBack(chain(depth).bytes, "PMidiDeviceNode");
        EXPECT_EQ(read != nullptr, loads) << depth;
        if (read)
            read->release();
    }
}

TEST_F(MidiDeviceNodeTest, AStoredNodeCannotHoldItselfOrOneNodeTwice)
{
    // The child is a reference to the record being read.
    Fixture self;
    nodeHead(self, 0, -1, false);
    // The count promises one child, and the record number stands where the child's own record
    // would begin. The root is still open here, so lastRecord() is the root itself.
    self.i32(1).i32(self.lastRecord());
    nodeTail(self, "Loop");
    EXPECT_EQ(stored::readBack(self.bytes, "PMidiDeviceNode"), nullptr);

    // The second child is a reference to the first.
    Fixture twice;
    nodeHead(twice, 0, -1, false);
    twice.i32(2);
    nodeHead(twice, 0, 0, true);
    // Taken while the child is the latest record begun, so that it names the child and not the
    // root.
    const int32_t first = twice.lastRecord();
    twice.i32(0);
    nodeTail(twice, "Channel 1");
    twice.i32(first);
    nodeTail(twice, "Root");
    EXPECT_EQ(stored::readBack(twice.bytes, "PMidiDeviceNode"), nullptr);

    // The same with two records of their own loads.
    Fixture two;
    nodeHead(two, 0, -1, false);
    two.i32(2);
    for (const char* name : {"Channel 1", "Channel 2"}) {
        // Both children use channel 0, so a shared channel is no reason for refusal; only the
        // repeated reference above is.
        nodeHead(two, 0, 0, true);
        two.i32(0);
        nodeTail(two, name);
    }
    nodeTail(two, "Root");
    CmObject* read = stored::readBack(two.bytes, "PMidiDeviceNode");
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(static_cast<PMidiDeviceNode*>(read)->getChildCount(), 2);
    read->release();
}
