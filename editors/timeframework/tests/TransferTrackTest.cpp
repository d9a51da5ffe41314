/*
 * Checks ownership and order in transfer tracks and folders by counting destructor calls. Each
 * test fills its object inside an inner scope, compares the contents there and reads the counter
 * after the scope has ended. The counter and the source are declared outside that scope, because
 * the helper objects keep a reference to the counter and the track keeps a plain pointer to the
 * source.
 */
#include "editors/timeframework/MTransferFolder.h"
#include "editors/timeframework/MTransferTrack.h"

#include <gtest/gtest.h>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// A link that reports its destruction.
class Copy : public CmIDLink {
public:
    explicit Copy(int& destroyed) : destroyed_(destroyed) {}
    ~Copy() override { ++destroyed_; }

private:
    int& destroyed_;
};

TEST(TransferTrackTest, KeepsTheSourceAndOwnsTheCopiesInOrder)
{
    int destroyed = 0;
    CmIDLink source;
    {
        MTransferTrack track("MTrackEvent", &source, TTimeDomain(), 2);
        EXPECT_FALSE(track.isFolder());
        EXPECT_STREQ(track.getKindName().text(), "MTrackEvent");
        EXPECT_EQ(track.getSource(), &source);
        EXPECT_EQ(track.getIndex(), 2);
        auto* first = new Copy(destroyed);
        auto* second = new Copy(destroyed);
        EXPECT_TRUE(track.addEvent(first));
        EXPECT_TRUE(track.addEvent(second));
        // A refused null leaves the list alone, so the count below stays at two.
        EXPECT_FALSE(track.addEvent(nullptr));
        EXPECT_EQ(track.countEvents(), 2);
        EXPECT_EQ(track.getEvents().getFirst(), first);
        EXPECT_EQ(track.getEvents().getLast(), second);
        // Still zero here: adding hands the copies over without destroying them.
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(destroyed, 2);
}

// A transfer track that reports its destruction.
class CountedTrack : public MTransferTrack {
public:
    explicit CountedTrack(int& destroyed) : destroyed_(destroyed) {}
    ~CountedTrack() override { ++destroyed_; }

private:
    int& destroyed_;
};

TEST(TransferTrackTest, AFolderOwnsItsChildrenInOrderBesidesItsOwnCopies)
{
    int destroyed = 0;
    CmIDLink source;
    {
        MTransferFolder folder("MFolderTrackEvent", &source, TTimeDomain(), 0);
        EXPECT_TRUE(folder.isFolder());
        EXPECT_STREQ(folder.getKindName().text(), "MFolderTrackEvent");
        auto* first = new CountedTrack(destroyed);
        auto* second = new CountedTrack(destroyed);
        EXPECT_TRUE(folder.addChild(first));
        EXPECT_TRUE(folder.addChild(second));
        EXPECT_FALSE(folder.addChild(nullptr));
        // The copy shares the counter with the two children but goes into the event list, so the
        // child count stays at two.
        EXPECT_TRUE(folder.addEvent(new Copy(destroyed)));
        EXPECT_EQ(folder.countChildren(), 2);
        EXPECT_EQ(folder.getChildren().getFirst(), first);
        EXPECT_EQ(folder.getChildren().getLast(), second);
        EXPECT_FALSE(first->isFolder());
    }
    // Two children and one copy make three, which shows that the folder empties its own list and
    // the inherited one.
    EXPECT_EQ(destroyed, 3) << "both children and the folder's own copy";
}

}} // namespace
} // namespace lumetra
