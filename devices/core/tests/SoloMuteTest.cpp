// The studio's solo and mute rules over channels that record what they are asked.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "DeviceTestSupport.h"
#include "SoloMuteTestSupport.h"
#include "foundation/object/FByteStream.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

// Registers three recording channels with the studio and offers their combined state as one line
// of text. The fixture owns the channels; the studio merely lists them, so they have to be
// unregistered or destroyed while the studio still exists.
class SoloMuteTest : public StudioTest {
protected:
    void SetUp() override
    {
        StudioTest::SetUp();
        for (const char* name : {"A", "B", "C"})
            add(name);
        log.clear();
    }
    void TearDown() override
    {
        // Runs before the base class tears down its part, because both unregistering and
        // destroying a channel involve the studio.
        for (auto& channel : channels)
            studio->removeSoloMuteSwitch(channel.get());
        channels.clear();
        StudioTest::TearDown();
    }

public:
    // Public from here on: the scenarios reach the fixture through a SoloMuteTest&, and a derived
    // test class cannot use protected members through a reference to its base. The returned
    // pointer stays valid when the vector grows, since just the owning pointers move.
    RecordingChannel* add(const char* name)
    {
        channels.push_back(std::make_unique<RecordingChannel>(name, log));
        studio->addSoloMuteSwitch(channels.back().get());
        return channels.back().get();
    }
    RecordingChannel* operator[](size_t i) { return channels[i].get(); }
    // Goes by position, not by name: once the first channel has been erased, A() returns the
    // channel named "B".
    RecordingChannel* A() { return channels[0].get(); }
    RecordingChannel* B() { return channels[1].get(); }
    RecordingChannel* C() { return channels[2].get(); }

    // "A:S- B:-M C:-M solo 1 lamps 11": each channel's solo and mute, the solo count, and
    // the solo and mute lamps.
    std::string state()
    {
        std::string text;
        for (auto& channel : channels)
            text += channel->name() + ":" + (channel->isSolo() ? "S" : "-") + (channel->isMute() ? "M" : "-") + " ";
        text += "solo " + std::to_string(studio->getSoloCount()) + " lamps " +
                std::to_string(studio->getSoloLamp().getValue()) + std::to_string(studio->getMuteLamp().getValue());
        return text;
    }

    // Declared before the log, so it would be destroyed after it. The channels write to that log,
    // which is why TearDown empties this list first.
    std::vector<std::unique_ptr<RecordingChannel>> channels;
    std::vector<std::string> log;
    // The modifier keys the studio sees when a solo is set. A value put into `last` stays until it
    // is overwritten.
    SettableModifiers keys;
};

// One row of the table: `act` does the clicks, `expected` is the text of state() afterwards.
struct Scenario {
    const char* name;
    std::function<void(SoloMuteTest&, PStudio&)> act;
    const char* expected;
};

TEST_F(SoloMuteTest, Scenarios)
{
    const Scenario scenarios[] = {
        {"one solo mutes the others", [](SoloMuteTest& t, PStudio& s) { s.setSolo(t.A(), true); },
         "A:S- B:-M C:-M solo 1 lamps 11"},
        {"unsoloing restores the mutes set before",
         [](SoloMuteTest& t, PStudio& s) {
             // This mute is remembered when the solo begins. Ending the solo brings C back to it
             // and leaves B unmuted, so the mute lamp stays lit.
             s.setMute(t.C(), true);
             s.setSolo(t.A(), true);
             s.setSolo(t.A(), false);
         },
         "A:-- B:-- C:-M solo 0 lamps 01"},
        {"a second solo without Command keeps the first",
         [](SoloMuteTest& t, PStudio& s) {
             s.setSolo(t.A(), true);
             // B was muted by A's solo; its own solo lifts that mute and raises the count to 2.
             s.setSolo(t.B(), true);
         },
         "A:S- B:S- C:-M solo 2 lamps 11"},
        {"a second solo with Command is exclusive",
         [](SoloMuteTest& t, PStudio& s) {
             s.setSolo(t.A(), true);
             // Pressed only after the first solo, so it affects the second one: A loses its solo
             // and falls under B's, and the count stays at 1.
             t.keys.last = PStudio::kCommandKey;
             s.setSolo(t.B(), true);
         },
         "A:-M B:S- C:-M solo 1 lamps 11"},
        {"Command among other modifiers is still exclusive",
         [](SoloMuteTest& t, PStudio& s) {
             s.setSolo(t.A(), true);
             // The Command bit counts even when other bits are set beside it; comparing the whole
             // value would miss this case.
             t.keys.last = PStudio::kCommandKey | PStudio::kShiftKey;
             s.setSolo(t.B(), true);
         },
         "A:-M B:S- C:-M solo 1 lamps 11"},
        {"muting a soloed channel during solo unsolos it",
         [](SoloMuteTest& t, PStudio& s) {
             s.setSolo(t.A(), true);
             s.setSolo(t.B(), true);
             // The count drops from 2 to 1, and since A is still soloed, B now stays muted like C.
             s.setMute(t.B(), true);
         },
         "A:S- B:-M C:-M solo 1 lamps 11"},
        {"muting the last soloed channel ends the solo",
         [](SoloMuteTest& t, PStudio& s) {
             s.setSolo(t.A(), true);
             // Once no solo is left, the mutes from before it come back. A had none, so it ends up
             // unmuted even though the request was to mute it.
             s.setMute(t.A(), true);
         },
         "A:-- B:-- C:-- solo 0 lamps 00"},
        {"unmuting a muted channel during solo solos it",
         [](SoloMuteTest& t, PStudio& s) {
             s.setSolo(t.A(), true);
             // During a solo, unmuting means wanting to hear the channel, so C joins the solo
             // instead of merely losing its mute.
             s.setMute(t.C(), false);
         },
         "A:S- B:-M C:S- solo 2 lamps 11"},
        {"a defeated channel stays audible and keeps its own mute",
         [](SoloMuteTest& t, PStudio& s) {
             s.setSoloDefeat(t.C(), true);
             s.setSolo(t.A(), true);
         },
         "A:S- B:-M C:-- solo 1 lamps 11"},
        {"a defeated channel's own mute outlives the solo",
         [](SoloMuteTest& t, PStudio& s) {
             s.setSoloDefeat(t.C(), true);
             // Set by the user and not by the solo, so it neither goes when the solo begins nor
             // when it ends.
             s.setMute(t.C(), true);
             s.setSolo(t.A(), true);
             s.setSolo(t.A(), false);
         },
         "A:-- B:-- C:-M solo 0 lamps 01"},
        {"defeating a soloed channel unsolos and unmutes it",
         [](SoloMuteTest& t, PStudio& s) {
             s.setSolo(t.A(), true);
             s.setSolo(t.B(), true);
             // B leaves the solo and would normally be muted under A's; the defeat keeps it
             // audible. A's solo goes on with a count of 1.
             s.setSoloDefeat(t.B(), true);
         },
         "A:S- B:-- C:-M solo 1 lamps 11"},
        {"ending a defeat during solo mutes that channel and keeps the solo",
         [](SoloMuteTest& t, PStudio& s) {
             s.setSoloDefeat(t.C(), true);
             s.setSolo(t.A(), true);
             // Without its defeat C is an ordinary channel under A's solo, so it is muted at once.
             s.setSoloDefeat(t.C(), false);
         },
         "A:S- B:-M C:-M solo 1 lamps 11"},
        {"a channel added during solo starts muted",
         [](SoloMuteTest& t, PStudio& s) {
             s.setSolo(t.A(), true);
             t.add("D");
         },
         "A:S- B:-M C:-M D:-M solo 1 lamps 11"},
        {"a channel that arrives soloed is soloed by the rules",
         [](SoloMuteTest& t, PStudio& s) {
             auto* d = new RecordingChannel("D", t.log);
             // Called on the channel itself, this just sets the bit; no rule runs until the studio
             // is told of the channel below. Registration then turns the bit into a real solo,
             // which mutes the other three.
             d->setSolo(true);
             // The fixture takes ownership before the studio learns of the channel, so that
             // cleaning up covers it.
             t.channels.emplace_back(d);
             s.addSoloMuteSwitch(d);
         },
         "A:-M B:-M C:-M D:S- solo 1 lamps 11"},
        {"a channel that arrives muted is muted by the rules",
         [](SoloMuteTest& t, PStudio& s) {
             auto* d = new RecordingChannel("D", t.log);
             d->setMute(true);
             t.channels.emplace_back(d);
             s.addSoloMuteSwitch(d);
         },
         "A:-- B:-- C:-- D:-M solo 0 lamps 01"},
        {"unregistering a soloed channel ends its solo but keeps its bit",
         [](SoloMuteTest& t, PStudio& s) {
             s.setSolo(t.A(), true);
             // A held the only solo, so taking it out lifts the mutes on B and C. The erase that
             // follows destroys A, and the state text therefore starts with B.
             s.removeSoloMuteSwitch(t.A());
             t.channels.erase(t.channels.begin());
         },
         "B:-- C:-- solo 0 lamps 00"},
        {"clicking the solo lamp ends every solo and restores the mutes",
         [](SoloMuteTest& t, PStudio& s) {
             s.setMute(t.C(), true);
             s.setSolo(t.A(), true);
             s.setSolo(t.B(), true);
             // Stands for a click on the lamp: the change reaches the studio, which drops both
             // solos and gives C its earlier mute back.
             s.getSoloLamp().changeValue(0);
         },
         "A:-- B:-- C:-M solo 0 lamps 01"},
        {"clicking the mute lamp unmutes every channel",
         [](SoloMuteTest& t, PStudio& s) {
             s.setMute(t.A(), true);
             s.setMute(t.C(), true);
             s.getMuteLamp().changeValue(0);
         },
         "A:-- B:-- C:-- solo 0 lamps 00"},
        {"clicking the mute lamp during solo only refreshes the lamps",
         [](SoloMuteTest& t, PStudio& s) {
             s.setSolo(t.A(), true);
             // The click writes 0 into the lamp, but the mutes belong to the solo, so they stay
             // and the lamp is set to 1 again.
             s.getMuteLamp().changeValue(0);
         },
         "A:S- B:-M C:-M solo 1 lamps 11"},
        {"a switch muted before the solo does not follow it as a follower",
         [](SoloMuteTest& t, PStudio& s) {
             // C would be soloed along with its leader A, but its earlier mute holds it back: the
             // count is 1. The next scenario differs just in using a group, and there the count is
             // 2.
             t.A()->addFollower(t.C());
             s.setMute(t.C(), true);
             s.setSolo(t.A(), true);
         },
         "A:S- B:-M C:-M solo 1 lamps 11"},
        {"a group member muted before the solo does follow it",
         [](SoloMuteTest& t, PStudio& s) {
             s.setMute(t.C(), true);
             t.A()->joinGroup(t.C());
             s.setSolo(t.A(), true);
         },
         "A:S- B:-M C:S- solo 2 lamps 11"},
        {"muting a group mutes its members, and followers follow",
         [](SoloMuteTest& t, PStudio& s) {
             t.A()->joinGroup(t.B());
             // The request takes two steps to reach C: from A to its group member B, and from B to
             // its own follower.
             t.B()->addFollower(t.C());
             s.setMute(t.A(), true);
         },
         "A:-M B:-M C:-M solo 0 lamps 01"},
    };
    for (const Scenario& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        scenario.act(*this, *studio);
        EXPECT_EQ(state(), scenario.expected);
        // Back to three plain channels for the next scenario.
        for (auto& channel : channels)
            studio->removeSoloMuteSwitch(channel.get());
        channels.clear();
        // Stops the whole test if a switch is left over, since it would distort the scenarios that
        // follow.
        ASSERT_EQ(studio->getSoloMuteSwitches().getCount(), 0);
        studio->getSoloLamp().changeValue(0);
        for (const char* name : {"A", "B", "C"})
            add(name);
        // A Command key left pressed would make every second solo in the later scenarios
        // exclusive.
        keys.last = 0;
        log.clear();
        // Checks the studio's count and lamps as well as the new channels, so that no scenario
        // starts with remains of the one before.
        ASSERT_EQ(state(), "A:-- B:-- C:-- solo 0 lamps 00");
    }
}

TEST_F(SoloMuteTest, TheOwnersAreCalledInTheOrderOfTheRules)
{
    studio->setSolo(A(), true);
    EXPECT_EQ(log, (std::vector<std::string>{"A solo", "B mute", "C mute"}));
    log.clear();
    studio->setSolo(A(), false);
    // The comparison is exact, repeats included. A's owner is called twice; B and C are unmuted
    // and then told to unsolo although they were never soloed. A change that drops or reorders
    // such calls fails here.
    EXPECT_EQ(log, (std::vector<std::string>{"A unsolo", "A unsolo", "B unmute", "B unsolo", "C unmute", "C unsolo"}));
    log.clear();

    // Mute: the switch, then its group, then its followers.
    A()->joinGroup(B());
    A()->addFollower(C());
    studio->setMute(A(), true);
    EXPECT_EQ(log, (std::vector<std::string>{"A mute", "B mute", "C mute"}));
    log.clear();
    studio->setMute(A(), false);
    EXPECT_EQ(log, (std::vector<std::string>{"A unmute", "B unmute", "C unmute"}));
    log.clear();

    // Defeat: unsolo first, then the owner is unmuted.
    studio->setSolo(B(), true);
    // Drops the calls made by the solo, so that log[0] is the first call made by the defeat.
    log.clear();
    studio->setSoloDefeat(B(), true);
    // Just the first and the last call are pinned. B is still grouped with A, so calls to other
    // owners may lie between them.
    EXPECT_EQ(log[0], "B unsolo");
    EXPECT_EQ(log.back(), "B unmute");
}

TEST_F(SoloMuteTest, ASoloReachesTheSwitchItsGroupItsLeaderThenItsFollowers)
{
    RecordingChannel* x = add("X");
    RecordingChannel* member = add("G");
    RecordingChannel* leader = add("L");
    RecordingChannel* follower = add("F");
    log.clear();
    // X sits in the middle: G shares its group, L leads it and F follows it. The solo must spread
    // in all three directions from one request.
    x->joinGroup(member);
    leader->addFollower(x);
    x->addFollower(follower);
    studio->setSolo(x, true);
    // The next check copies four entries, which would run past the end of a shorter log.
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 4),
              (std::vector<std::string>{"X solo", "G solo", "L solo", "F solo"}));
    // The spread counts as four solos, not one. The mutes of the remaining channels come after
    // these first four log entries.
    EXPECT_EQ(studio->getSoloCount(), 4);
    // Nothing went round twice.
    EXPECT_EQ(std::count(log.begin(), log.end(), "X solo"), 1);
}

TEST_F(SoloMuteTest, ALeaderStaysSoloedWhileAFollowerIs)
{
    RecordingChannel* leader = A();
    leader->addFollower(B());
    leader->addFollower(C());
    // The leader is soloed through its follower, without a request of its own.
    studio->setSolo(B(), true);
    studio->setSolo(C(), true);
    EXPECT_TRUE(leader->isSolo());
    // C still needs the leader, so it stays soloed. It goes with the last soloed follower, below.
    studio->setSolo(B(), false);
    EXPECT_TRUE(leader->isSolo());
    EXPECT_TRUE(C()->isSolo());
    studio->setSolo(C(), false);
    EXPECT_FALSE(leader->isSolo());
    EXPECT_FALSE(studio->isSoloActive());
}

TEST_F(SoloMuteTest, AGroupRequestDoesNotLoop)
{
    A()->joinGroup(B());
    A()->joinGroup(C());
    // B passes the request to A and C, whose own group contains B again. One log entry per owner
    // shows that the request ends there instead of going round.
    studio->setSolo(B(), true);
    EXPECT_EQ(std::count(log.begin(), log.end(), "A solo"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "B solo"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "C solo"), 1);
    log.clear();
    // Asking any member is enough: the solo was requested on B and is ended through C.
    studio->setSolo(C(), false);
    EXPECT_FALSE(studio->isSoloActive());
    studio->setMute(A(), true);
    EXPECT_EQ(std::count(log.begin(), log.end(), "B mute"), 1);
}

TEST_F(SoloMuteTest, LampsAreOwnedByTheStudioWithTheirTags)
{
    studio->setSolo(A(), true);
    EXPECT_EQ(studio->getSoloLamp().getOwner(), studio);
    EXPECT_EQ(studio->getSoloLamp().getTag(), 0x12002);
    EXPECT_EQ(studio->getMuteLamp().getOwner(), studio);
    EXPECT_EQ(studio->getMuteLamp().getTag(), 0x12001);
}

TEST_F(SoloMuteTest, AProjectReloadAppliesTheLoadedStatesThroughTheRules)
{
    for (auto& channel : channels)
        studio->removeSoloMuteSwitch(channel.get());
    channels.clear();

    // An empty project device block: four bytes of count 0.
    FMemoryStream block;
    block.writeInt32(0);
    // Back to the start, so that the archive reads the count just written.
    block.rewind();
    {
        FBinaryArchive archive(&block, false);
        ASSERT_TRUE(studio->readProjectDevices(archive));
    }
    // Reading the devices does not end the loading state; it lasts until projectLoaded, and
    // switches registered in between are treated differently.
    ASSERT_TRUE(studio->isProjectLoading());
    auto* a = new RecordingChannel("A", log);
    auto* b = new RecordingChannel("B", log);
    auto* c = new RecordingChannel("C", log);
    // Sets the loaded bits directly on the channels, before they are registered, so no owner is
    // called.
    b->setSolo(true);
    c->setMute(true);
    for (RecordingChannel* channel : {a, b, c}) {
        channels.emplace_back(channel);
        studio->addSoloMuteSwitch(channel);
    }
    // Only listed so far.
    EXPECT_TRUE(log.empty());
    // The bits are there, but the studio has not acted on them: no solo is counted, both lamps are
    // dark and A is still unmuted although B carries a solo.
    EXPECT_EQ(state(), "A:-- B:S- C:-M solo 0 lamps 00");
    studio->projectLoaded();
    EXPECT_FALSE(studio->isProjectLoading());
    // B's bit has become a real solo: it is counted, and A is now muted under it.
    EXPECT_EQ(state(), "A:-M B:S- C:-M solo 1 lamps 11");

    // Without a solo the loaded mutes go through the mute button.
    studio->setSolo(b, false);
    for (auto& channel : channels)
        studio->removeSoloMuteSwitch(channel.get());
    // The channels are unregistered but still owned by the fixture, so these pointers stay valid
    // and the bits can be set by hand again: A muted, nothing soloed.
    for (RecordingChannel* channel : {a, b, c}) {
        channel->setSolo(false);
        channel->setMute(channel == a);
    }
    // The first load read the block to its end; the second needs the same four bytes again.
    block.rewind();
    {
        FBinaryArchive archive(&block, false);
        ASSERT_TRUE(studio->readProjectDevices(archive));
    }
    for (RecordingChannel* channel : {a, b, c})
        studio->addSoloMuteSwitch(channel);
    log.clear();
    studio->projectLoaded();
    // One loaded mute gives exactly one call to an owner; B and C have nothing to apply and hear
    // nothing.
    EXPECT_EQ(log, (std::vector<std::string>{"A mute"}));
    EXPECT_EQ(state(), "A:-M B:-- C:-- solo 0 lamps 01");
}

TEST_F(SoloMuteTest, ASwitchDestroyedWhileRegisteredIsForgotten)
{
    // Destroys C without unregistering it first. The studio must drop it from its list by itself,
    // or the solo below would reach a channel that no longer exists.
    channels.pop_back();
    EXPECT_EQ(studio->getSoloMuteSwitches().getCount(), 2);
    studio->setSolo(A(), true);
    EXPECT_EQ(state(), "A:S- B:-M solo 1 lamps 11");
}

}} // namespace
} // namespace lumetra::test
