// EQ presets: equality, the stored form with its band limit, attribute lists shorter than
// four bands, the channel's current preset following its bands and a recall; the channel's
// preset menu storing, recalling and removing EQs in the pool; and the channel's ports,
// which take audio segments only.

#include <gtest/gtest.h>

#include "foundation/presets/FPresetList.h"
#include "foundation/presets/FPresetPool.h"
#include "framework/presets/UPresetListValue.h"
#include "framework/presets/UPresetOptionMenu.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/streams/FMemoryStream.h"
#include "zovhost/mixer/tests/ZovChannelTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

TEST(ZovEqPresetTest, PresetsAreEqualExactlyWhenAllTwentyFieldsAre)
{
    ZOVEqPreset a;
    ZOVEqPreset b;
    EXPECT_TRUE(a.isEqual(&b));
    // The changed field is the last one of the last band, so a comparison that stopped early would
    // still say equal. An object of another class or a null compares as unequal.
    b.bands[3].q = 1;
    EXPECT_FALSE(a.isEqual(&b));
    ZOVEqPreset c(b);
    EXPECT_TRUE(c.isEqual(&b));
    UIntValue other;
    EXPECT_FALSE(a.isEqual(&other));
    EXPECT_FALSE(a.isEqual(nullptr));
    // The defaults, with a flat gain.
    EXPECT_EQ(a.bands[0], (ZOVEqPreset::Band{3, 0, 16383, 100, 0}));
    EXPECT_EQ(a.bands[3], (ZOVEqPreset::Band{2, 0, 16383, 12000, 0}));
}

TEST(ZovEqPresetTest, AStoredPresetReadsBackAndMoreThanFourBandsAreCut)
{
    ZOVEqPreset source;
    source.bands[1] = {4, 1, 20000, 440, 999};
    FMemoryStream stream;
    {
        FBinaryArchive archive(&stream, true);
        ASSERT_TRUE(source.write(archive));
    }
    // A count of four bytes, then 4 bands of 5 fields with 4 bytes each: 84 bytes.
    EXPECT_EQ(stream.getSize(), 4 + 4 * 5 * 4);
    stream.rewind();
    ZOVEqPreset copy;
    {
        FBinaryArchive archive(&stream, false);
        ASSERT_TRUE(copy.read(archive));
    }
    EXPECT_TRUE(copy.isEqual(&source));

    // Six bands said: four are taken, the stream stays after the fourth.
    FMemoryStream six;
    {
        FBinaryArchive archive(&six, true);
        // The numbers 0 to 29 are written straight to the stream, so field f of band b holds 5 * b
        // + f. Band 0 is stored as 0, 1, 2, 3, 4 with the switch before the type, which gives on 0
        // and type 1. The last field of band 3 is 5 * 3 + 4 = 19. The 40 bytes of the last two
        // bands stay unread.
        six.writeInt32(6);
        for (int32_t i = 0; i < 6 * 5; ++i)
            six.writeInt32(i);
    }
    six.rewind();
    ZOVEqPreset cut;
    FBinaryArchive archive(&six, false);
    ASSERT_TRUE(cut.read(archive));
    EXPECT_EQ(cut.bands[0], (ZOVEqPreset::Band{1, 0, 2, 3, 4})); // on, type, gain, freq, Q stored
    EXPECT_EQ(cut.bands[3].q, 19);
    EXPECT_EQ(six.tell(), 4 + 4 * 5 * 4);

    // A band cut short keeps its fields.
    FMemoryStream shortStream;
    // One band is announced but the data ends after its first two fields, on 1 and type 5. Gain,
    // frequency and Q keep the defaults the preset was built with. What read() returns is not
    // checked.
    shortStream.writeInt32(1);
    shortStream.writeInt32(1);
    shortStream.writeInt32(5);
    shortStream.rewind();
    ZOVEqPreset partial;
    FBinaryArchive shortArchive(&shortStream, false);
    partial.read(shortArchive);
    EXPECT_EQ(partial.bands[0], (ZOVEqPreset::Band{5, 1, 16383, 100, 0}));
}

TEST(ZovEqPresetTest, AttributesWithTwoBandsLeaveTheOtherTwo)
{
    ZOVEqPreset source;
    source.bands[0].gain = 100;
    source.bands[1].frequency = 900;
    source.bands[2].on = 1;
    FAttributes attributes;
    ASSERT_TRUE(source.saveAttributes(attributes));
    ZOVEqPreset all;
    ASSERT_TRUE(all.loadAttributes(attributes));
    EXPECT_TRUE(all.isEqual(&source));

    // Neither gain nor frequency is given. Such a field keeps the value it had: band 0 stays at
    // frequency 100 and band 1 at 800, so there is no common fallback. Bands 2 and 3 have no entry
    // and stay as built.
    FAttributes two;
    for (int32_t b = 0; b < 2; ++b) {
        auto* band = new FAttributes();
        band->setInt("Enable", 1);
        band->setInt("Type", 5);
        band->setInt("Q", 7);
        two.appendAttributes("Band", band);
    }
    ZOVEqPreset partial;
    ASSERT_TRUE(partial.loadAttributes(two));
    EXPECT_EQ(partial.bands[0], (ZOVEqPreset::Band{5, 1, 16383, 100, 7}));
    EXPECT_EQ(partial.bands[1], (ZOVEqPreset::Band{5, 1, 16383, 800, 7}));
    EXPECT_TRUE(partial.bands[2] == ZOVEqPreset().bands[2]);
    EXPECT_TRUE(partial.bands[3] == ZOVEqPreset().bands[3]);
}

class ZovChannelEqPresetTest : public ZovChannelTest {
protected:
    void SetUp() override
    {
        // The base is set up first and torn down last, so both calls of clearList() run inside the
        // environment it provides.
        ZovChannelTest::SetUp();
        clearList();
    }
    void TearDown() override
    {
        clearList();
        ZovChannelTest::TearDown();
    }
    // The pool is the process's: every test starts and ends with no stored EQ.
    static FPresetList& list() { return *FPresetPool::getFileList("ZOVEqPreset", false); }
    static void clearList()
    {
        // The list refuses to remove a preset that is not modifiable. The loop then makes it
        // modifiable and tries index 0 again, so a factory preset takes two passes and the loop
        // still ends.
        FPresetList& stored = list();
        while (stored.getPresetCount() > 0)
            if (!stored.removePreset(0))
                stored.getPreset(0)->setModifiable(true);
    }
    // Works once createEqPresetMenu() has been called on the channel. Ask again after another such
    // call, since the channel then has a different menu.
    static UPresetListValue& menuValue(ZOVChannel& channel)
    {
        auto* menu = dynamic_cast<UPresetOptionMenu*>(channel.getEqPresetMenu());
        EXPECT_NE(menu, nullptr);
        return *dynamic_cast<UPresetListValue*>(menu->getValue());
    }
    static const ZOVEqPreset& stored(int32_t index)
    {
        return *static_cast<const ZOVEqPreset*>(list().getPresetObject(index));
    }
    static void press(UValue& button) { button.changeValue(1); }
};

TEST_F(ZovChannelEqPresetTest, ANewMenuSelectsTheStoredPresetEqualToTheBandsOrNone)
{
    ZOVChannel channel("Audio", nullptr, 2, false);
    channel.resetChannel();
    ZOVEqPreset other;
    other.bands[1].gain = 1;
    list().addPreset(new ZOVEqPreset(other), "Other", true);
    UView* menu = channel.createEqPresetMenu(URect(0, 0, 180, 18));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->getFrame(), URect(0, 0, 180, 18));
    EXPECT_EQ(menuValue(channel).getValue(), -1);

    // A stored preset equal to the channel's EQ is selected, a factory one too.
    ZOVEqPreset flat;
    // Flat comes second in the list, so the match is index 1. Its false flag makes it a factory
    // preset, which does not matter to the search. The menu is created anew because the selection
    // at creation is what is tested.
    list().addPreset(new ZOVEqPreset(flat), "Flat", false);
    channel.createEqPresetMenu(URect(0, 0, 180, 18));
    EXPECT_NE(channel.getEqPresetMenu(), menu); // the first is released
    EXPECT_EQ(menuValue(channel).getValue(), 1);
    CmStr text;
    menuValue(channel).getString(text);
    EXPECT_STREQ(text.text(), "Flat");
}

TEST_F(ZovChannelEqPresetTest, StoreAppendsTheBandsUnnamedAndRecallAppliesACopy)
{
    ZOVChannel channel("Audio", nullptr, 2, false);
    channel.resetChannel();
    channel.createEqPresetMenu(URect(0, 0, 180, 18));
    channel.bands_[1].gain.changeValue(20000);
    channel.bands_[2].on.changeValue(1);
    // The stored preset is a new object equal to the channel's current one, so later edits of the
    // bands cannot reach it.
    press(channel.eqStore_);
    ASSERT_EQ(list().getPresetCount(), 1);
    EXPECT_STREQ(list().getPresetName(0), "");
    EXPECT_TRUE(list().isModifiable(0));
    EXPECT_TRUE(stored(0).isEqual(&channel.getEqPreset()));
    EXPECT_NE(&stored(0), &channel.getEqPreset());
    EXPECT_EQ(menuValue(channel).getValue(), 0);
    EXPECT_EQ(channel.eqStore_.getValue(), 0); // springs back: the next press stores again

    // An edit leaves the stored EQ and the menu shows none; a second press stores it too.
    channel.bands_[3].frequency.changeFrequency(5000.0f);
    // The edit changed the channel's own preset alone: the stored one keeps the default 12000. No
    // stored preset equals the bands now, so the menu falls to -1, and the next store appends at
    // index 1 instead of replacing index 0.
    EXPECT_EQ(stored(0).bands[3].frequency, 12000);
    EXPECT_EQ(menuValue(channel).getValue(), -1);
    press(channel.eqStore_);
    ASSERT_EQ(list().getPresetCount(), 2);
    EXPECT_EQ(stored(1).bands[3].frequency, 5000);
    EXPECT_EQ(menuValue(channel).getValue(), 1);

    // Choosing the first brings its bands back; edits afterwards go to a copy.
    menuValue(channel).setValue(0);
    EXPECT_EQ(channel.bands_[1].gain.getValue(), 20000);
    EXPECT_EQ(channel.bands_[2].on.getValue(), 1);
    EXPECT_EQ(int32_t(channel.bands_[3].frequency.getFrequency() + 0.5f), 12000);
    EXPECT_TRUE(stored(0).isEqual(&channel.getEqPreset()));
    // A recall copies as well. Were the stored preset itself in use, switching band 0 on below
    // would alter it in the list.
    EXPECT_NE(&stored(0), &channel.getEqPreset());
    EXPECT_EQ(menuValue(channel).getValue(), 0);
    channel.bands_[0].on.changeValue(1);
    EXPECT_EQ(stored(0).bands[0].on, 0);
    EXPECT_EQ(channel.getEqPreset().bands[0].on, 1);
}

TEST_F(ZovChannelEqPresetTest, RemoveTakesOnlyAStoredModifiablePresetAndSelectsNone)
{
    ZOVChannel channel("Audio", nullptr, 2, false);
    channel.resetChannel();
    list().addPreset(new ZOVEqPreset(), "Factory", false);
    channel.createEqPresetMenu(URect(0, 0, 180, 18));
    // The reset bands equal the factory preset, so it starts out selected. The remove press leaves
    // it in the list yet still clears the selection.
    ASSERT_EQ(menuValue(channel).getValue(), 0);
    press(channel.eqRemove_);
    EXPECT_EQ(list().getPresetCount(), 1); // a factory preset stays
    EXPECT_EQ(menuValue(channel).getValue(), -1);

    // A changed gain makes the new preset differ from the factory one, so it is the stored one at
    // index 1 that gets selected and then removed.
    channel.bands_[0].gain.changeValue(100);
    press(channel.eqStore_);
    ASSERT_EQ(list().getPresetCount(), 2);
    EXPECT_EQ(menuValue(channel).getValue(), 1);
    press(channel.eqRemove_);
    EXPECT_EQ(list().getPresetCount(), 1);
    EXPECT_STREQ(list().getPresetName(0), "Factory");
    EXPECT_EQ(menuValue(channel).getValue(), -1);
    EXPECT_EQ(channel.eqRemove_.getValue(), 0);
    // Nothing selected: a press removes nothing.
    press(channel.eqRemove_);
    EXPECT_EQ(list().getPresetCount(), 1);
}

TEST_F(ZovChannelEqPresetTest, WithoutAMenuStoreAndRemoveDoNothing)
{
    ZOVChannel channel("Audio", nullptr, 2, false);
    channel.resetChannel();
    // This preset is modifiable and equal to the reset bands, so the absence of a menu is what
    // keeps the remove press from taking it.
    list().addPreset(new ZOVEqPreset(), "Mine", true);
    press(channel.eqStore_);
    press(channel.eqRemove_);
    ASSERT_EQ(list().getPresetCount(), 1);
    EXPECT_STREQ(list().getPresetName(0), "Mine");
    EXPECT_EQ(channel.getEqPresetMenu(), nullptr);
}

TEST_F(ZovChannelEqPresetTest, TheCurrentPresetFollowsTheBandsAndARecallSetsThem)
{
    ZOVChannel channel("Audio", nullptr, 2, false);
    channel.resetChannel();
    const ZOVEqPreset defaults;
    EXPECT_TRUE(channel.getEqPreset().isEqual(&defaults));
    channel.bands_[1].gain.changeValue(20000);
    channel.bands_[2].on.changeValue(1);
    EXPECT_EQ(channel.getEqPreset().bands[1].gain, 20000);
    EXPECT_EQ(channel.getEqPreset().bands[2].on, 1);

    ZOVEqPreset recalled;
    recalled.bands[0] = {0, 1, 10000, 250, 5000}; // a type 0 is a peak band
    // A recall sets all four bands: band 2, switched on above, goes off because the recalled
    // preset has its default there. Type 0 comes out as kPeak both in the band's control and in
    // the channel's current preset.
    channel.applyEqPreset(recalled);
    EXPECT_EQ(channel.bands_[0].type.getValue(), ZOVChannel::kPeak);
    EXPECT_EQ(channel.bands_[0].on.getValue(), 1);
    EXPECT_EQ(channel.bands_[0].gain.getValue(), 10000);
    EXPECT_EQ(int32_t(channel.bands_[0].frequency.getFrequency() + 0.5f), 250);
    EXPECT_EQ(channel.bands_[0].q.getValue(), 5000);
    EXPECT_EQ(channel.bands_[2].on.getValue(), 0);
    EXPECT_EQ(channel.getEqPreset().bands[0].type, ZOVChannel::kPeak);
}

TEST_F(ZovChannelEqPresetTest, ChannelPortsTakeAudioSegmentsOnly)
{
    ZOVChannel channel("Audio", nullptr, 0, false);
    ASSERT_NE(channel.getInputPort(), nullptr);
    ASSERT_NE(channel.getOutputPort(), nullptr);
    // The casts bring the two ports to one type, which the braced list in the loop needs. A null
    // class name is refused like a foreign one.
    for (PPort* port : {static_cast<PPort*>(channel.getInputPort()), static_cast<PPort*>(channel.getOutputPort())}) {
        EXPECT_TRUE(port->acceptsEventClass("PAudioSegment"));
        EXPECT_FALSE(port->acceptsEventClass("PMidiEvent"));
        EXPECT_FALSE(port->acceptsEventClass(nullptr));
    }
    EXPECT_STREQ(channel.getInputPort()->getPortName().text(), "Input");
    EXPECT_STREQ(channel.getOutputPort()->getPortName().text(), "Output");
    EXPECT_EQ(channel.getInputPort()->queryWith(0), 0) << "no deck, no receiving port";
}

}} // namespace
} // namespace lumetra::testing
