// The switch on its own: bits, followers, groups and the order in which it goes.
#include <gtest/gtest.h>

#include <memory>

#include "SoloMuteTestSupport.h"

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

class SwitchTest : public ::testing::Test {
protected:
    std::unique_ptr<RecordingChannel> make(const char* name) { return std::make_unique<RecordingChannel>(name, log); }
    std::vector<std::string> log;
};

TEST_F(SwitchTest, BitsFollowTheLowByteAndRestoringCallsTheOwnerOnlyOnADifference)
{
    auto a = make("A");
    EXPECT_EQ(a->getFlags(), 0u);
    a->setSolo(0x100); // the low byte is 0
    EXPECT_EQ(a->isSolo(), 0);
    a->setSolo(0x101);
    a->setMute(1);
    EXPECT_EQ(a->getFlags(), SoloMuteSwitch::kSolo | SoloMuteSwitch::kMute);
    EXPECT_EQ(a->setSoloDefeat(1), 1);
    EXPECT_EQ(a->isSoloDefeat(), 1);
    EXPECT_EQ(a->setSoloDefeat(0x200), 0x200);
    EXPECT_EQ(a->isSoloDefeat(), 0);
    EXPECT_EQ(a->setSoloDefeat(0), 0);

    a->saveMute();
    a->saveFolderMute();
    EXPECT_EQ(a->getFlags(), SoloMuteSwitch::kSolo | SoloMuteSwitch::kMute | SoloMuteSwitch::kSavedMute |
                                 SoloMuteSwitch::kFolderMute);
    EXPECT_EQ(a->isSavedMute(), 1);
    EXPECT_EQ(a->getRememberedMute(), 1);
    a->restoreMute(); // saved equals mute: the owner hears nothing
    EXPECT_TRUE(log.empty());
    a->setMute(0);
    a->restoreMute();
    EXPECT_EQ(log, (std::vector<std::string>{"A mute"}));
    EXPECT_EQ(a->isMute(), 1);
}

TEST_F(SwitchTest, TheDefaultSoloAnswersTrue)
{
    struct MuteOnly : SoloMuteSwitch {
        bool applyMute(bool on) override { return on; }
    } plain;
    EXPECT_TRUE(plain.applySolo(false));
    EXPECT_TRUE(plain.applySolo(true));
}

TEST_F(SwitchTest, NoSwitchFollowsOrJoinsItself)
{
    auto a = make("A");
    a->addFollower(a.get());
    a->joinGroup(a.get());
    a->setLeader(a.get());
    EXPECT_EQ(a->getFollowers(), nullptr);
    EXPECT_EQ(a->getGroup(), nullptr);
    EXPECT_EQ(a->getLeader(), nullptr);
    EXPECT_FALSE(a->isInGroup(a.get()));
}

TEST_F(SwitchTest, FollowersKnowTheirLeaderAndAnEmptiedListGoes)
{
    auto leader = make("L");
    auto one = make("F1");
    auto two = make("F2");
    leader->addFollower(one.get());
    leader->addFollower(two.get());
    leader->addFollower(two.get()); // no duplicate check
    ASSERT_NE(leader->getFollowers(), nullptr);
    EXPECT_EQ(leader->getFollowers()->getCount(), 3);
    EXPECT_EQ(one->getLeader(), leader.get());
    EXPECT_EQ(two->getMaster(), leader.get());

    // Destroying a follower takes it out of its leader's list.
    one.reset();
    EXPECT_EQ(leader->getFollowers()->getCount(), 2);
    leader->removeFollower(two.get());
    EXPECT_EQ(leader->getFollowers()->getCount(), 1);
    EXPECT_EQ(two->getLeader(), nullptr);
    leader->addFollower(two.get());
    leader->removeFollower(two.get());
    leader->removeFollower(two.get());
    EXPECT_EQ(leader->getFollowers(), nullptr);
}

TEST_F(SwitchTest, DestroyingALeaderLeavesItsFollowersWithoutOne)
{
    auto leader = make("L");
    auto one = make("F1");
    auto two = make("F2");
    leader->addFollower(one.get());
    leader->addFollower(two.get());
    leader.reset();
    EXPECT_EQ(one->getLeader(), nullptr);
    EXPECT_EQ(two->getLeader(), nullptr);
}

TEST_F(SwitchTest, AGroupOfTwo)
{
    // Leaving: the list goes and neither member is in a group.
    {
        auto a = make("A");
        auto b = make("B");
        a->link(b.get());
        ASSERT_NE(a->getGroup(), nullptr);
        EXPECT_EQ(a->getGroup(), b->getGroup());
        EXPECT_EQ(a->getGroup()->getCount(), 2);
        EXPECT_TRUE(a->groupContains(b.get()));
        EXPECT_TRUE(b->isInGroup(a.get()));
        a->unlink(b.get());
        EXPECT_EQ(a->getGroup(), nullptr);
        EXPECT_EQ(b->getGroup(), nullptr);
    }
    // Destroying one member: the survivor keeps a list that holds only itself.
    {
        auto a = make("A");
        auto b = make("B");
        a->joinGroup(b.get());
        b.reset();
        ASSERT_NE(a->getGroup(), nullptr);
        EXPECT_EQ(a->getGroup()->getCount(), 1);
        EXPECT_TRUE(a->isInGroup(a.get()));
    }
}

TEST_F(SwitchTest, JoiningNeverDuplicatesAndLeavesTheOldGroupFirst)
{
    auto a = make("A");
    auto b = make("B");
    auto c = make("C");
    a->joinGroup(b.get());
    a->joinGroup(b.get());
    b->joinGroup(a.get());
    EXPECT_EQ(a->getGroup()->getCount(), 2);

    // B moves to C's group: A is left alone, so it is in no group at all.
    c->joinGroup(b.get());
    EXPECT_EQ(a->getGroup(), nullptr);
    ASSERT_NE(c->getGroup(), nullptr);
    EXPECT_EQ(c->getGroup(), b->getGroup());
    EXPECT_EQ(c->getGroup()->getCount(), 2);

    // Joining a member of a larger group leaves the others together.
    a->joinGroup(c.get());
    a->joinGroup(b.get());
    EXPECT_EQ(a->getGroup()->getCount(), 3);
    auto d = make("D");
    d->joinGroup(c.get());
    EXPECT_EQ(a->getGroup()->getCount(), 2);
    EXPECT_TRUE(a->isInGroup(b.get()));
    EXPECT_FALSE(a->isInGroup(c.get()));
    EXPECT_TRUE(d->isInGroup(c.get()));
}

TEST_F(SwitchTest, ALastMemberNeverKeepsADeletedList)
{
    auto a = make("A");
    auto b = make("B");
    a->joinGroup(b.get());
    // A takes itself out: B, the one left, is no longer in a group (and must not point
    // at the list that went).
    a->leaveGroup(a.get());
    EXPECT_EQ(a->getGroup(), nullptr);
    EXPECT_EQ(b->getGroup(), nullptr);
    EXPECT_FALSE(b->isInGroup(b.get()));

    // A switch that is not a member cannot be taken out of a group.
    auto c = make("C");
    auto d = make("D");
    a->joinGroup(b.get());
    c->joinGroup(d.get());
    a->leaveGroup(c.get());
    EXPECT_EQ(c->getGroup(), d->getGroup());
    EXPECT_EQ(a->getGroup()->getCount(), 2);
}

}} // namespace
} // namespace lumetra::test
