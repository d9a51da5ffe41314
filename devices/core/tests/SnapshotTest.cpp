/*
 * Saves the parameters of device trees into attribute records, loads them back and checks which
 * nodes get which values. A record keeps tags and normalized values in two parallel queues, paired
 * by position, and one sub-record per child under "SubSnapshots". Each sub-record names its child
 * by current name, index and construction name, and loading uses these to find the target. The
 * queues are read through cursors, so a snapshot that has been inspected must be rewound before it
 * is loaded. A failed load returns false but keeps what was applied before the failure.
 */
#include <gtest/gtest.h>

#include "DeviceTestSupport.h"
#include "persistence/attributes/FAttributes.h"

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

class SnapshotTest : public StudioTest {};

// Devices are the nodes with parameters; the middle level adds a node without any.
struct ThreeLevels {
    // The nodes are handed over to their parents by addChild, so the destructor releases just the
    // top one.
    ThreeLevels()
    {
        top = new TestDevice("Top");
        middle = new TestDevice("Middle");
        leafA = new TestDevice("Leaf");
        leafB = new TestDevice("Leaf");
        bare = new PDeviceNode("Bare", nullptr);
        top->addChild(middle);
        middle->addChild(leafA);
        middle->addChild(leafB); // becomes "Leaf 2"
        top->addChild(bare);
    }
    ~ThreeLevels() { top->release(); }

    void set(int32_t base)
    {
        top->volume.setValue(base);
        // The remainder keeps pan within 0 to 99; the bases used here, 20 to 40 and 90, pass
        // unchanged.
        middle->pan.setValue(base % 100);
        leafA->volume.setValue(base + 1);
        leafB->volume.setValue(base + 2);
        leafB->mute.setValue(1);
    }

    TestDevice* top;
    TestDevice* middle;
    TestDevice* leafA;
    TestDevice* leafB;
    PDeviceNode* bare;
};

TEST_F(SnapshotTest, ThreeLevelsRoundTrip)
{
    ThreeLevels source;
    source.set(20);
    FAttributes snapshot;
    ASSERT_TRUE(source.top->saveSnapshot(snapshot));

    int64_t tag = 0;
    double value = 0;
    std::vector<int64_t> tags;
    // Reads until the queue is exhausted, which leaves its cursor at the end.
    while (snapshot.getNextInt("Parameter Tags", tag))
        tags.push_back(tag);
    EXPECT_EQ(tags, (std::vector<int64_t>{1025, 1026, 1027}));
    ASSERT_TRUE(snapshot.getNextFloat("Parameter Values", value));
    // Values are stored as a fraction of the parameter's range: volume 20 of 127 becomes about
    // 0.157. The narrowing to float allows for rounding.
    EXPECT_FLOAT_EQ(float(value), 20.0f / 127.0f);
    FAttributes* first = snapshot.getNextAttributes("SubSnapshots");
    ASSERT_NE(first, nullptr);
    CmStr text;
    first->getString("SubNodeName", text);
    EXPECT_STREQ(text.text(), "Middle");
    EXPECT_EQ(first->getInt("SubNodeIndex"), 0);
    first->release();
    // The parameterless node keeps a record of its names only.
    FAttributes* second = snapshot.getNextAttributes("SubSnapshots");
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->contains("SubNodeClass"));
    EXPECT_FALSE(second->contains("Parameter Tags"));
    EXPECT_FALSE(second->contains("SubSnapshots"));
    second->release();
    // Puts the cursors back to the start. Without it the load would find no tags and no
    // sub-records, and would begin at the second value.
    snapshot.rewindAll();

    ThreeLevels target;
    // Gives volume and pan other values than the source has (90 against 20, for instance), so the
    // checks below can only pass if the load wrote them.
    target.set(90);
    ASSERT_TRUE(target.top->loadSnapshot(snapshot));
    EXPECT_EQ(target.top->volume.getValue(), 20);
    EXPECT_EQ(target.middle->pan.getValue(), 20);
    EXPECT_EQ(target.leafA->volume.getValue(), 21);
    EXPECT_EQ(target.leafB->volume.getValue(), 22);
    EXPECT_EQ(target.leafB->mute.getValue(), 1);
}

TEST_F(SnapshotTest, ANodeWithNeitherParametersNorChildrenStoresNothing)
{
    PDeviceNode bare("Bare", nullptr);
    FAttributes snapshot;
    // As the root of a snapshot such a node has nothing to store and the save answers false. As a
    // child it still gets a record with its names, as the round trip shows.
    EXPECT_FALSE(bare.saveSnapshot(snapshot));
}

TEST_F(SnapshotTest, ReorderedChildrenAreFoundByName)
{
    ThreeLevels source;
    source.set(30);
    FAttributes snapshot;
    ASSERT_TRUE(source.middle->saveSnapshot(snapshot));

    auto* reordered = new TestDevice("Holder");
    auto* b = new TestDevice("Leaf");
    auto* a = new TestDevice("Leaf");
    reordered->addChild(b);
    reordered->addChild(a); // "Leaf 2"
    // Swap their names, so that index and name disagree.
    b->setName("Leaf X");
    // "Leaf" is free by now because b moved to "Leaf X" first; going through that third name means
    // that no two siblings ever share one. In the end b is "Leaf 2" at index 0 and a is "Leaf" at
    // index 1.
    a->setName("Leaf");
    b->setName("Leaf 2");
    // The snapshot was taken from "Middle" and goes into "Holder": the name of the root is not
    // compared. Matching by index first would have put 31 into b and 32 into a.
    ASSERT_TRUE(reordered->loadSnapshot(snapshot));
    EXPECT_EQ(a->volume.getValue(), 31); // by name "Leaf" (rule 2), index 1
    EXPECT_EQ(b->volume.getValue(), 32); // by name "Leaf 2"
    reordered->release();
}

TEST_F(SnapshotTest, ARenamedChildIsFoundByIndexAndAStrangerFailsTheLoad)
{
    ThreeLevels source;
    source.set(40);
    FAttributes snapshot;
    ASSERT_TRUE(source.middle->saveSnapshot(snapshot));

    auto* holder = new TestDevice("Holder");
    auto* renamed = new TestDevice("Leaf");
    auto* stranger = new TestDevice("Other");
    holder->addChild(renamed);
    holder->addChild(stranger);
    renamed->setName("Renamed");
    // Record 0 ("Leaf", index 0) reaches the renamed child by index; record 1 ("Leaf 2",
    // index 1) meets a child of another construction name: no target.
    EXPECT_FALSE(holder->loadSnapshot(snapshot));
    // 40 + 1 from record 0. The failure at record 1 does not take it back.
    EXPECT_EQ(renamed->volume.getValue(), 41);
    EXPECT_EQ(stranger->volume.getValue(), 0);
    holder->release();
}

TEST_F(SnapshotTest, AValueOutsideTheRangeStopsTheLoadKeepingEarlierPairs)
{
    TestDevice device("D");
    device.pan.setValue(10);
    device.mute.setValue(0);
    for (double bad : {1.5, -0.25}) {
        SCOPED_TRACE(bad);
        FAttributes snapshot;
        // Three pairs with the bad value in the middle: the first must be applied, the second
        // refused and the third never reached.
        snapshot.appendInt("Parameter Tags", 1025);
        snapshot.appendFloat("Parameter Values", 1.0);
        snapshot.appendInt("Parameter Tags", 1026);
        snapshot.appendFloat("Parameter Values", bad);
        snapshot.appendInt("Parameter Tags", 1027);
        snapshot.appendFloat("Parameter Values", 1.0);
        EXPECT_FALSE(device.loadSnapshot(snapshot));
        // 1.0 is the top of the range, 127. The pair before the bad one stays applied although the
        // load failed.
        EXPECT_EQ(device.volume.getValue(), 127);
        EXPECT_EQ(device.pan.getValue(), 10);
        EXPECT_EQ(device.mute.getValue(), 0);
    }
    // The limits themselves load; a negative or an unknown tag fails.
    FAttributes edges;
    edges.appendInt("Parameter Tags", 1026);
    edges.appendFloat("Parameter Values", 0.0);
    edges.appendInt("Parameter Tags", 1027);
    edges.appendFloat("Parameter Values", 1.0);
    EXPECT_TRUE(device.loadSnapshot(edges));
    EXPECT_EQ(device.pan.getValue(), 0);
    EXPECT_EQ(device.mute.getValue(), 1);
    // The value 0.5 is within range, so the tag alone makes these loads fail.
    for (int64_t tag : {int64_t(-1), int64_t(5)}) {
        FAttributes bad;
        bad.appendInt("Parameter Tags", tag);
        bad.appendFloat("Parameter Values", 0.5);
        EXPECT_FALSE(device.loadSnapshot(bad));
    }
}

TEST_F(SnapshotTest, ARecordLackingAKeyIsSkippedAndFailsTheLoad)
{
    TestDevice holder("Holder");
    auto* child = new TestDevice("Child");
    holder.addChild(child);
    FAttributes snapshot;
    // Everything but "SubNodeClass" is present. If the record were applied all the same, its 1.0
    // would raise the child's volume to 127.
    auto* incomplete = new FAttributes;
    incomplete->setString("SubNodeName", "Child", true);
    incomplete->setInt("SubNodeIndex", 0);
    incomplete->appendInt("Parameter Tags", 1025);
    incomplete->appendFloat("Parameter Values", 1.0);
    snapshot.appendAttributes("SubSnapshots", incomplete);
    auto* complete = new FAttributes;
    complete->setString("SubNodeName", "Child", true);
    complete->setInt("SubNodeIndex", 0);
    complete->setString("SubNodeClass", "Child", true);
    complete->appendInt("Parameter Tags", 1026);
    complete->appendFloat("Parameter Values", 1.0);
    // Points at the same child as the incomplete record, but with all three keys. It is still
    // loaded after the skipped one and sets pan to 100, while the load as a whole answers false.
    snapshot.appendAttributes("SubSnapshots", complete);
    EXPECT_FALSE(holder.loadSnapshot(snapshot));
    EXPECT_EQ(child->volume.getValue(), 0);
    EXPECT_EQ(child->pan.getValue(), 100);
}

TEST_F(SnapshotTest, NestingIsLimited)
{
    // A tree of records 65 levels deep: the 64 levels a reader follows, then one more.
    TestDevice root("Root");
    PDeviceNode* parent = &root;
    // 70 nodes below the root are more than the longest chain of 65 records needs, so a load that
    // fails does so for its depth and not for want of a target node. The tree itself is already
    // too deep to save.
    for (int i = 0; i < 70; ++i) {
        auto* child = new PDeviceNode("N", parent);
        parent->addChild(child);
        parent = child;
    }
    FAttributes snapshot;
    EXPECT_FALSE(root.saveSnapshot(snapshot));

    // Returns a root record with `depth` records nested below it, one inside the other. The root
    // record carries no names because no parent has to find it.
    auto makeChain = [](int32_t depth) {
        auto* top = new FAttributes;
        FAttributes* at = top;
        for (int32_t i = 0; i < depth; ++i) {
            auto* record = new FAttributes;
            record->setString("SubNodeName", "N", true);
            record->setInt("SubNodeIndex", 0);
            record->setString("SubNodeClass", "N", true);
            at->appendAttributes("SubSnapshots", record);
            // The loop goes on filling a record that has already been appended, so the chain
            // relies on appendAttributes storing the record itself and not a copy.
            at = record;
        }
        return top;
    };
    // The root record counts as a level: 63 nested records make 64 levels and load, 64 make 65 and
    // fail.
    for (auto [depth, expected] : {std::pair{63, true}, std::pair{64, false}, std::pair{65, false}}) {
        SCOPED_TRACE(depth);
        FAttributes* chain = makeChain(depth);
        EXPECT_EQ(root.loadSnapshot(*chain), expected);
        chain->release();
    }
}

}} // namespace
} // namespace lumetra::test
