// Mixer groups: the relative spread of group-following values, the copy of other linked
// values, rebasing, naming, the selection commands and restoring by name; the group
// value's scale and its stored forms.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "devices/core/tests/SoloMuteTestSupport.h"
#include "persistence/archives/FBinaryArchive.h"
#include "foundation/object/FClassRegistry.h"
#include "mixer/model/PMixerGroup.h"
#include "mixer/model/tests/MixerTestSupport.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/streams/FMemoryStream.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using test::LinkedChannel;
using test::addLinked;

// A channel class of its own, for the spread over one class.
class OtherChannel : public LinkedChannel {
    LUMETRA_DECLARE_CLASS(OtherChannel, LinkedChannel)
public:
    using LinkedChannel::LinkedChannel;
};

// Each test gets a fresh device and an empty group list. The list is static and so outlives a
// test; without the reset, groups of one test would change the names and counts in the next.
class MixerGroupTest : public ::testing::Test {
protected:
    void SetUp() override { PMixerGroup::resetGroupList(); }
    void TearDown() override
    {
        PMixerGroup::resetGroupList();
        mixer->release();
    }

    // Channels a, b, c… selected as `selected` says, grouped.
    std::vector<LinkedChannel*> channels(int32_t count)
    {
        std::vector<LinkedChannel*> made;
        // The ids rise with the names, so the list order is the order of the returned vector.
        for (int32_t i = 0; i < count; ++i)
            made.push_back(addLinked(*mixer, std::string(1, char('a' + i)).c_str(), uint32_t(i)));
        return made;
    }
    void select(const std::vector<LinkedChannel*>& which)
    {
        // Switches the selection values directly instead of calling selectChannel(), so several
        // channels can be on whatever the modifiers say. All are cleared first, and an empty list
        // therefore deselects everything.
        for (int32_t i = 0; i < mixer->getChannelCount(); ++i)
            mixer->getChannel(i)->queryParameterKind5(4000)->setValue(0);
        for (LinkedChannel* channel : which)
            channel->queryParameterKind5(4000)->setValue(1);
    }
    CmArray& groups() { return PMixerGroup::getGroupList(); }

    test::SettableModifiers modifiers;
    PMixerDevice* mixer = new PMixerDevice("Mixer");
};

TEST_F(MixerGroupTest, GroupValueScaleFormula)
{
    // tenth = (max - min) / 10 in integers; scale = (tenth + v - min) / (tenth + min - max).
    PMixerGroupValue value(0, 32767);
    value.setValue(25856);
    // 32767 / 10 is cut to 3276, which makes the scale 29132 / -29491, about -0.988.
    EXPECT_DOUBLE_EQ(value.getScale(), (3276.0 + 25856.0) / (3276.0 - 32767.0));
    value.setValue(25856);
    EXPECT_DOUBLE_EQ(value.getScale(), (3276.0 + 25856.0) / (3276.0 - 32767.0)) << "same value, no change";

    // Every value of a range of 10 or more comes back from its own scale.
    for (auto [min, max] : {std::pair{0, 32767}, std::pair{-50, 50}, std::pair{0, 10}, std::pair{5, 15}}) {
        PMixerGroupValue probe(min, max);
        // Takes about a hundred steps through a wide range; 32767 / 97 gives steps of 337. For the
        // ranges of 10 the division gives 0, and max() keeps the loop moving.
        for (int32_t v = min; v <= max; v += std::max(1, (max - min) / 97)) {
            probe.setValue(v);
            const double scale = probe.getScale();
            probe.setScale(scale);
            // valueOf() truncates, so a rounding error just below a whole number can cost one.
            EXPECT_NEAR(probe.getValue(), v, 1) << min << ".." << max << " at " << v;
        }
    }

    // Scales past either end are clamped; a scale that is not a number gives the minimum.
    PMixerGroupValue clamp(0, 100);
    // The tenth is 10, so -10 stands for -10 * -90 - 10 = 890, which is held at 100. The scale
    // runs against the number, which is why the negative end gives the maximum.
    clamp.setScale(-10.0);
    EXPECT_EQ(clamp.getValue(), 100);
    clamp.setScale(10.0);
    EXPECT_EQ(clamp.getValue(), 0);
    clamp.setScale(std::numeric_limits<double>::infinity());
    EXPECT_EQ(clamp.getValue(), 0);
    clamp.setScale(-std::numeric_limits<double>::infinity());
    EXPECT_EQ(clamp.getValue(), 100);
    clamp.setScale(std::nan(""));
    EXPECT_EQ(clamp.getValue(), 0);
}

TEST_F(MixerGroupTest, GroupValueShowsNegativeNumbersAsOff)
{
    // The range has to reach below 0, or setValue() would raise -5 and -1 to 0 and "Off" could not
    // appear.
    PMixerGroupValue value(-5, 5);
    for (auto [number, text] : {std::pair{-5, "Off"}, std::pair{-1, "Off"}, std::pair{0, "0"}, std::pair{1, "1"}}) {
        value.setValue(number);
        CmStr shown;
        value.getString(shown);
        EXPECT_STREQ(shown.text(), text) << number;
    }
}

// Two volumes are grouped at 20000 and 10000, and each change by one must move the other in the
// proportion fixed at grouping, until the other's range ends.
TEST_F(MixerGroupTest, RelativeSpreadStopsAMemberAtItsRangeEnd)
{
    auto made = channels(2);
    select(made);
    made[0]->volume.setValue(20000);
    made[1]->volume.setValue(10000);
    mixer->groupSelectedChannels();
    ASSERT_EQ(groups().getCount(), 1);

    // (tenth + value - min) keeps its proportion between the two.
    const double proportion = (3276.0 + 10000) / (3276.0 + 20000);
    made[0]->userChanges(LinkedChannel::kVolumeTag, 22000, 1.5);
    // The proportion is 13276 / 23276, about 0.5704. At 22000 the follower gets 0.5704 * 25276 -
    // 3276, about 11141; the tolerance of 1 allows for truncation.
    EXPECT_NEAR(3276.0 + made[1]->volume.getValue(), proportion * (3276.0 + 22000), 1.0);
    ASSERT_FALSE(made[1]->applied.empty());
    EXPECT_EQ(made[1]->applied.back().tag, LinkedChannel::kVolumeTag);
    EXPECT_DOUBLE_EQ(made[1]->applied.back().time, 1.5) << "the time passes through";
    EXPECT_TRUE(made[0]->applied.empty() || made[0]->applied.back().tag != LinkedChannel::kVolumeTag ||
                made[0]->applied.size() == 1);

    // Down to 0 the second member stops at its minimum while the first goes on.
    made[0]->userChanges(LinkedChannel::kVolumeTag, 0);
    // By proportion it would be 0.5704 * 3276 - 3276, about -1407.
    EXPECT_EQ(made[1]->volume.getValue(), 0);
    // The leader's top end pushes the follower past nothing: the follower takes its share.
    made[1]->userChanges(LinkedChannel::kVolumeTag, 32767);
    // By proportion it would be 36043 / 0.5704 - 3276, about 59900, far beyond the range.
    EXPECT_EQ(made[0]->volume.getValue(), 32767) << "the other member stops at its maximum";
}

// The editing state travels with a change. beginEdit() and endEdit() are therefore each followed
// by a new volume before the other member is asked.
TEST_F(MixerGroupTest, EditingStateIsCarriedToTheOtherMembers)
{
    auto made = channels(2);
    made[0]->volume.setValue(10000);
    made[1]->volume.setValue(10000);
    select(made);
    mixer->groupSelectedChannels();
    made[0]->volume.beginEdit();
    made[0]->userChanges(LinkedChannel::kVolumeTag, 12000);
    EXPECT_TRUE(made[1]->volume.isEditing());
    made[0]->volume.endEdit();
    made[0]->userChanges(LinkedChannel::kVolumeTag, 13000);
    EXPECT_FALSE(made[1]->volume.isEditing());
}

// With shift or option held, a change moves the one member and sets its relation to the group
// anew; without them the next change spreads by that new relation.
TEST_F(MixerGroupTest, RebaseMovesOneMemberAndTheNextChangeKeepsTheNewRelation)
{
    auto made = channels(2);
    select(made);
    made[0]->volume.setValue(16000);
    made[1]->volume.setValue(16000);
    mixer->groupSelectedChannels();

    for (uint32_t modifier : {1u, 2u}) { // shift, option
        modifiers.last = modifier;
        made[0]->userChanges(LinkedChannel::kVolumeTag, 24000);
        EXPECT_EQ(made[1]->volume.getValue(), 16000) << "a rebase moves that member alone";
        made[0]->userChanges(LinkedChannel::kVolumeTag, 20000);
        EXPECT_EQ(made[1]->volume.getValue(), 16000);
    }
    modifiers.last = 0;
    // The relation is now the one at the rebase: 20000 against 16000.
    const double relation = (3276.0 + 16000) / (3276.0 + 20000);
    made[0]->userChanges(LinkedChannel::kVolumeTag, 26000);
    // The relation is 19276 / 23276, about 0.828, which puts the other member near 20969. The
    // relation of 1 from grouping would have given 26000.
    EXPECT_NEAR(3276.0 + made[1]->volume.getValue(), relation * (3276.0 + 26000), 1.0);
}

// Values that are linked but have no scale take the same number in the other members. The change
// starts at the middle channel, so it has to reach members on both sides.
TEST_F(MixerGroupTest, SwitchesAreCopiedExactlyAndUnlinkedValuesStay)
{
    auto made = channels(3);
    select(made);
    mixer->groupSelectedChannels();
    made[1]->userChanges(LinkedChannel::kSwitchTag, 1);
    EXPECT_EQ(made[0]->onOff.getValue(), 1);
    EXPECT_EQ(made[2]->onOff.getValue(), 1);
    ASSERT_FALSE(made[2]->applied.empty());
    EXPECT_EQ(made[2]->applied.back().tag, LinkedChannel::kSwitchTag);

    modifiers.last = 1;
    made[1]->userChanges(LinkedChannel::kSwitchTag, 0);
    EXPECT_EQ(made[0]->onOff.getValue(), 1) << "with shift the switch is not copied";
    modifiers.last = 0;

    made[1]->userChanges(LinkedChannel::kPlainTag, 90);
    EXPECT_EQ(made[0]->plain.getValue(), 0) << "a value without the flag never reaches the group";
}

TEST_F(MixerGroupTest, ZeroScalesAndRatiosChangeNothing)
{
    // A range of 5 has a tenth of 0: the scale of the minimum is 0 and so can the ratio be.
    auto made = channels(2);
    for (LinkedChannel* channel : made) {
        channel->volume.setMax(5);
        channel->volume.setValue(0);
        channel->volume.setRatio(0.0);
    }
    select(made);
    mixer->groupSelectedChannels();
    // Set again after grouping, so that the change below meets a ratio of 0. Its scale is 2 / -5 =
    // -0.4, and -0.4 divided by 0 is infinite.
    made[0]->volume.setRatio(0.0);
    made[1]->volume.setValue(3);
    made[0]->userChanges(LinkedChannel::kVolumeTag, 2);
    EXPECT_EQ(made[1]->volume.getValue(), 3) << "an infinite quotient changes nothing";
    modifiers.last = 1;
    made[0]->userChanges(LinkedChannel::kVolumeTag, 0);
    EXPECT_TRUE(std::isfinite(made[0]->volume.getRatio()));
}

// Follows seven channels through grouping, regrouping and ungrouping. A new group takes the first
// free name in the row "Group", "Group 1", "Group 2".
TEST_F(MixerGroupTest, NamingRegroupingAndDissolving)
{
    auto made = channels(7);
    select({made[0], made[1]});
    mixer->groupSelectedChannels();
    select({made[2], made[3], made[4]});
    mixer->groupSelectedChannels();
    select({made[5], made[6]});
    mixer->groupSelectedChannels();
    ASSERT_EQ(groups().getCount(), 3);
    EXPECT_STREQ(made[0]->getGroupName().text(), "Group");
    EXPECT_STREQ(made[2]->getGroupName().text(), "Group 1");
    EXPECT_STREQ(made[6]->getGroupName().text(), "Group 2");

    // Regrouping one member of the pair "Group" dissolves it: a is left without a group.
    select({made[1], made[2]});
    mixer->groupSelectedChannels();
    EXPECT_EQ(made[0]->getGroup(), nullptr);
    // b came from a pair and c from a group of three. One member is not enough for a group here,
    // so the pair goes, while d and e keep "Group 1".
    EXPECT_EQ(PMixerGroup::findGroup("Group 1")->getMemberCount(), 2) << "three less one stays";
    EXPECT_EQ(made[1]->getGroup(), made[2]->getGroup());
    EXPECT_STREQ(made[1]->getGroupName().text(), "Group") << "the freed name is taken again";

    // Ungrouping takes the group of the first selected channel apart.
    select({made[5]});
    mixer->ungroupSelectedChannels();
    EXPECT_EQ(made[5]->getGroup(), nullptr);
    EXPECT_EQ(made[6]->getGroup(), nullptr);
    EXPECT_EQ(PMixerGroup::findGroup("Group 2"), nullptr);
    select({});
    mixer->ungroupSelectedChannels();
    mixer->groupSelectedChannels();
    EXPECT_EQ(groups().getCount(), 2) << "no selection, nothing happens";

    // A renamed group shows its name on every member.
    PMixerGroup* group = made[1]->getGroup();
    group->setName("Keys");
    EXPECT_EQ(group->getMemberCount(), 2);
    EXPECT_STREQ(made[1]->getGroupName().text(), "Keys");
    EXPECT_STREQ(made[2]->getGroupName().text(), "Keys");
}

// setChannelGroup() makes the group when the name is new and joins it when it exists, leaving the
// ratios alone. Stored channels can so be put back one by one with the ratios they were saved
// with.
TEST_F(MixerGroupTest, RestoringByNameKeepsTheStoredRatios)
{
    auto made = channels(3);
    made[0]->volume.setValue(10000);
    // Not the scale of 10000, which is about -0.45, so a ratio recomputed from the scale would
    // show.
    made[0]->volume.setRatio(-0.25);
    made[1]->volume.setValue(20000);
    made[1]->volume.setRatio(-0.5);
    mixer->setChannelGroup(made[0], "Drums");
    mixer->setChannelGroup(made[1], "Drums");
    ASSERT_EQ(groups().getCount(), 1);
    PMixerGroup* drums = PMixerGroup::findGroup("Drums");
    ASSERT_NE(drums, nullptr);
    EXPECT_EQ(drums->getMemberCount(), 2);
    EXPECT_DOUBLE_EQ(made[0]->volume.getRatio(), -0.25);
    EXPECT_DOUBLE_EQ(made[1]->volume.getRatio(), -0.5);

    // Adding a member elsewhere leaves the old group standing, even with one member.
    mixer->setChannelGroup(made[2], "Bass");
    // made[1] is still in "Drums" here; a channel has one group, so joining "Bass" takes it out of
    // the other.
    PMixerGroup::findGroup("Bass")->addMember(made[1]);
    EXPECT_EQ(drums->getMemberCount(), 1);
    EXPECT_EQ(PMixerGroup::findGroup("Drums"), drums);

    // An empty name leaves; a group left with fewer than two goes.
    mixer->setChannelGroup(made[1], "");
    EXPECT_EQ(PMixerGroup::findGroup("Bass"), nullptr);
    EXPECT_EQ(made[2]->getGroup(), nullptr);
}

// Destroying a channel takes it out of its group, so the group keeps no pointer to it. The group
// itself stays, with one member.
TEST_F(MixerGroupTest, ChannelLeavesItsGroupWhenDestroyed)
{
    auto made = channels(2);
    select(made);
    mixer->groupSelectedChannels();
    PMixerGroup* group = made[0]->getGroup();
    mixer->removeChannel(made[1]);
    made[1]->release();
    EXPECT_EQ(group->getMemberCount(), 1);
    EXPECT_EQ(group->findMember(made[0]), 0);
}

// With a class name given, the spread reaches members whose class name is the same; base and
// derived classes do not count.
TEST_F(MixerGroupTest, ClassFilteredSpread)
{
    auto made = channels(2);
    auto* other = new OtherChannel("other", mixer, 9);
    mixer->insertChannelSorted(other);
    select({made[0], made[1], other});
    mixer->groupSelectedChannels();
    UValue* changed = made[0]->queryParameterKind5(LinkedChannel::kSwitchTag);
    changed->setValue(1);
    // applyToGroup() is called directly, because the class name is passed here; setValue() alone
    // has not spread the switch.
    made[0]->applyToGroup(changed, false, "PMixerChannel", 0.0);
    EXPECT_EQ(made[1]->onOff.getValue(), 0) << "no member is exactly a PMixerChannel";
    made[0]->applyToGroup(changed, false, made[1]->getClassName(), 0.0);
    EXPECT_EQ(made[1]->onOff.getValue(), 1);
    EXPECT_EQ(other->onOff.getValue(), 0) << "a derived class is not the same class";
}

TEST_F(MixerGroupTest, GroupValueStreamAndAttributes)
{
    PMixerGroupValue stored(0, 32767);
    stored.setValue(12345);
    stored.setRatio(-0.75);
    const double scale = stored.getScale();

    FMemoryStream stream;
    {
        FBinaryArchive archive(&stream, true);
        ASSERT_TRUE(stored.write(archive));
    }
    EXPECT_EQ(stream.getSize(), 4 + 8 + 8);
    stream.rewind();
    PMixerGroupValue read(0, 32767);
    {
        FBinaryArchive archive(&stream, false);
        ASSERT_TRUE(read.read(archive));
    }
    EXPECT_EQ(read.getValue(), 12345);
    EXPECT_DOUBLE_EQ(read.getScale(), scale);
    EXPECT_DOUBLE_EQ(read.getRatio(), -0.75);

    // Reading the value it already has keeps the stored scale as it is.
    FMemoryStream odd;
    {
        FBinaryArchive archive(&odd, true);
        // A record made by hand: the number that read holds already, with a scale that does not
        // belong to it. setValue() returns early on the equal number, so -9.0 is not replaced by
        // the computed scale.
        ASSERT_TRUE(archive.getStream()->writeInt32(12345));
        archive.getStream()->writeDouble(-9.0);
        archive.getStream()->writeDouble(1.0);
    }
    odd.rewind();
    {
        FBinaryArchive archive(&odd, false);
        ASSERT_TRUE(read.read(archive));
    }
    EXPECT_DOUBLE_EQ(read.getScale(), -9.0);

    // A short record fails.
    FMemoryStream shortStream;
    {
        FBinaryArchive archive(&shortStream, true);
        archive.getStream()->writeInt32(5);
    }
    shortStream.rewind();
    {
        FBinaryArchive archive(&shortStream, false);
        EXPECT_FALSE(read.read(archive));
    }

    FAttributes attributes;
    ASSERT_TRUE(stored.saveAttributes(attributes));
    int64_t number = 0;
    ASSERT_TRUE(attributes.getInt64("Value", number));
    EXPECT_EQ(number, 12345);
    PMixerGroupValue loaded(0, 32767);
    ASSERT_TRUE(loaded.loadAttributes(attributes));
    EXPECT_EQ(loaded.getValue(), 12345);
    EXPECT_DOUBLE_EQ(loaded.getScale(), scale);
    EXPECT_DOUBLE_EQ(loaded.getRatio(), -0.75);

    // Stored numbers outside the range are clamped.
    FAttributes wide;
    wide.setInt("Value", int64_t(1) << 40);
    ASSERT_TRUE(loaded.loadAttributes(wide));
    // 2^40 is first limited to the int32 maximum and then by setValue() to 32767. A plain cast
    // would have given 0.
    EXPECT_EQ(loaded.getValue(), 32767);

    CmObject* byName = FClassRegistry::getRegistry().createObject("PMixerGroupValue");
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(static_cast<UValue*>(byName)->getMin(), 0);
    EXPECT_EQ(static_cast<UValue*>(byName)->getMax(), 1);
    byName->release();
    CmObject* copy = stored.clone();
    EXPECT_DOUBLE_EQ(static_cast<PMixerGroupValue*>(copy)->getRatio(), -0.75);
    EXPECT_EQ(static_cast<PMixerGroupValue*>(copy)->getValue(), 12345);
    copy->release();
}

}} // namespace
} // namespace lumetra
