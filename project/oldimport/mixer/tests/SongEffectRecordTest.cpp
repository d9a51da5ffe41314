// An old song's channel insert record through the link into a real mixer channel: the
// plug-in found by name goes into the track channel's slot and takes the stored bank; a
// record the link cannot place leaves its bank where it is for the caller to step over.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "model/MTrack.h"
#include "model/MTrackEvent.h"
#include "persistence/archives/FLegacyArchive.h"
#include "persistence/streams/FMemoryStream.h"
#include "project/oldimport/PSongMixer.h"
#include "project/oldimport/mixer/PSongMixerLink.h"
#include "zovhost/gains/ChannelGainTable.h"
#include "zovhost/mixer/tests/ZovMixerTestSupport.h"
#include "zovhost/plugins/tests/PlugInTestSupport.h"

namespace lumetra::testing {
namespace {

// Sets up a running mixer with one channel named "Guitar", a track event whose device is that
// channel, and a built-in plug-in listed as "Plain". The link under test is made last and works on
// that same mixer.
class SongEffectRecordTest : public PlugInTest {
protected:
    void SetUp() override
    {
        PlugInTest::SetUp();
        ChannelGainTable::resetForTesting();
        builtIn("Plain", fixture::kPlain);
        build("");
        ASSERT_TRUE(ZOVMixerDevice::startup());
        mixer = ZOVMixerDevice::get();
        deck.setMixer(mixer);
        channel = mixer->createChannel(0x01000000u, false, true);
        ASSERT_NE(channel, nullptr);
        channel->setName("Guitar");
        deck.number();
        track = new MTrack();
        track->setDevice(channel);
        event = new MTrackEvent();
        event->setTrack(track);
        // The maker returns null without a mixer, so this has to follow startup().
        link.reset(makeSongMixerLink());
        ASSERT_NE(link, nullptr);
    }
    void TearDown() override
    {
        // The link refers to the mixer and goes first. The track then lets go of its channel
        // before the shutdown. The null tests cover a SetUp that stopped at a failed assertion
        // before the track was made.
        link.reset();
        if (event)
            event->release();
        if (track) {
            track->setDevice(nullptr);
            track->release();
        }
        ZOVMixerDevice::shutdown();
        ChannelGainTable::resetForTesting();
        PlugInTest::TearDown();
    }

    // A bank of the plug-in with its first parameter at `value`, as a song stored it.
    std::vector<uint8_t> storedBank(float value)
    {
        // Slot 1 is only borrowed: the effect is installed, set and written out, then removed with
        // index -1, so the tests start with an empty slot.
        EXPECT_EQ(mixer->installEffect(kInsertEffectKind, channel->getNumber(), 1, indexOf("Plain")), 1);
        ANEffect* effect = manager().getInsertEffect(channel->getNumber(), 1);
        // A fatal assertion cannot be used in a function that returns a value, so the failure is
        // recorded here and the empty result stops the calling test.
        EXPECT_NE(effect, nullptr);
        if (!effect)
            return {};
        effect->setParameter(0, value);
        FMemoryStream bank;
        // Must match the byte order in which the link reads a bank back.
        bank.byteOrder = 1;
        EXPECT_GE(manager().writeBank(bank, effect), 0);
        mixer->installEffect(kInsertEffectKind, channel->getNumber(), 1, -1);
        return std::vector<uint8_t>(bank.getBuffer(), bank.getBuffer() + bank.getSize());
    }

    // A record the link accepts when the slot is 0 or 1 and the length fits the stream. Tests
    // change one thing at a time from here.
    PSongEffectRecord record(int32_t slot, int32_t length, const char* name = "Plain") const
    {
        PSongEffectRecord r;
        r.version = 2;
        r.name = name;
        r.section = kInsertEffectKind;
        r.slot = slot;
        r.active = 1;
        r.dataLength = length;
        return r;
    }

    LogEngine log;
    FakeDeck deck;
    ZOVMixerDevice* mixer = nullptr;
    ZOVChannel* channel = nullptr;
    MTrack* track = nullptr;
    MTrackEvent* event = nullptr;
    std::unique_ptr<PSongMixer> link;
};

// Tries both valid slots and the numbers just outside them, -1 and 2, with the same bank, and
// checks the effect, its parameter and the channel's type value after each accepted record.
TEST_F(SongEffectRecordTest, TheInsertTakesThePlugInAndItsBankInEachSlotAndNoOther)
{
    const std::vector<uint8_t> bank = storedBank(0.25f);
    ASSERT_FALSE(bank.empty());
    const int32_t length = int32_t(bank.size());
    std::vector<uint8_t> bytes = bank;
    bytes.push_back(0x5A); // what follows the bank stays unread

    struct Case {
        int32_t slot;
        bool taken;
    };
    for (const Case c : {Case{-1, false}, Case{0, true}, Case{1, true}, Case{2, false}}) {
        SCOPED_TRACE(c.slot);
        // Each case gets a fresh stream, so the position checked below counts from 0.
        FMemoryStream stream(bytes.data(), int64_t(bytes.size()));
        stream.byteOrder = 1;
        FLegacyArchive archive(&stream, false);
        EXPECT_EQ(link->applyEffectRecord(record(c.slot, length), archive, event), c.taken);
        // An accepted record stops at the bank's length, one byte short of the stream's end, which
        // shows that the byte added above was not taken.
        EXPECT_EQ(stream.tell(), c.taken ? length : 0) << "a bank not taken is left for the caller";
        if (!c.taken)
            continue;
        ANEffect* effect = manager().getInsertEffect(channel->getNumber(), c.slot);
        ASSERT_NE(effect, nullptr);
        EXPECT_FLOAT_EQ(effect->getParameter(0), 0.25f) << "the stored bank";
        EXPECT_TRUE(effect->isActive());
        // The type value is one more than the plug-in's index, matching how the link sets it.
        EXPECT_EQ(channel->queryParameterKind5(ZOVChannel::kTagInsertType0 + c.slot)->getValue(),
                  indexOf("Plain") + 1);
    }
    // A slot out of range is refused silently; only a plug-in that cannot be found leaves a
    // message.
    EXPECT_TRUE(mixer->getMessages().empty());
}

// Each case spoils one condition of a record that would otherwise be taken. All must leave the
// stream at 0 and the slot empty, and only the missing plug-in may add a message.
TEST_F(SongEffectRecordTest, ARecordTheLinkCannotPlaceLeavesItsBankAndAMissingPlugInIsNamed)
{
    const std::vector<uint8_t> bank = storedBank(0.5f);
    ASSERT_FALSE(bank.empty());
    const int32_t length = int32_t(bank.size());

    struct Case {
        const char* what;
        PSongEffectRecord record;
        // False passes a null track, so the link finds no channel.
        bool onTrack;
    };
    // Slot and length stay valid, so only the section can cause the refusal.
    PSongEffectRecord send = record(0, length);
    send.section = 0;
    const Case cases[] = {
        {"a bank past the stream's end", record(0, length + 1), true},
        {"a negative length", record(0, -1), true},
        {"a send section", send, true},
        {"no track", record(0, length), false},
        {"a plug-in not installed", record(0, length, "Gone"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = bank;
        FMemoryStream stream(bytes.data(), int64_t(bytes.size()));
        stream.byteOrder = 1;
        FLegacyArchive archive(&stream, false);
        EXPECT_FALSE(link->applyEffectRecord(c.record, archive, c.onTrack ? event : nullptr));
        EXPECT_EQ(stream.tell(), 0);
        // Every record here names slot 0, so one look at that slot covers them all.
        EXPECT_EQ(manager().getInsertEffect(channel->getNumber(), 0), nullptr);
    }
    // The whole list is compared, which also proves that the other four refusals added nothing.
    // Slot 0 appears as insert 1.
    EXPECT_EQ(mixer->getMessages(),
              std::vector<std::string>{"The plug-in \"Gone\" could not be found for insert 1 of \"Guitar\"!"});
    // Showing the messages raises one alert and empties the mixer's list.
    link->showMessages();
    ASSERT_EQ(alerts.records().size(), 1u);
    EXPECT_NE(alerts.records()[0].request.message.find("\"Gone\""), std::string::npos);
    EXPECT_TRUE(mixer->getMessages().empty()) << "shown once";
}

// The master section's final effect loads into its slot when the slot is empty, and leaves
// an effect there in place; the record is read either way.
TEST_F(SongEffectRecordTest, TheFinalEffectLoadsOnlyIntoAnEmptySlot)
{
    // These repeat the link's private section and slot numbers and have to change with them.
    constexpr int32_t kMaster = 1, kFinal = 1;
    ASSERT_EQ(mixer->installEffect(kMaster, 0, kFinal, indexOf("Plain")), 1);
    ANEffect* stored = manager().getEffect(kMaster, 0, kFinal);
    ASSERT_NE(stored, nullptr);
    stored->setParameter(0, 0.25f);
    FMemoryStream record;
    record.byteOrder = 1;
    // The record comes from the mixer's own writer, so the test follows its layout without
    // spelling it out.
    ASSERT_TRUE(mixer->writeEffectRecord(record, kFinal, stored));
    std::vector<uint8_t> bytes(record.getBuffer(), record.getBuffer() + record.getSize());
    bytes.push_back(0x5A); // what follows the record stays unread

    for (const bool empty : {true, false}) {
        SCOPED_TRACE(empty ? "an empty slot" : "a slot with an effect");
        // Index -1 empties the slot. Without it the first pass would meet the effect used for
        // writing the record, and the second the one just loaded.
        mixer->installEffect(kMaster, 0, kFinal, -1);
        ANEffect* there = nullptr;
        if (!empty) {
            ASSERT_EQ(mixer->installEffect(kMaster, 0, kFinal, indexOf("Plain")), 1);
            there = manager().getEffect(kMaster, 0, kFinal);
            ASSERT_NE(there, nullptr);
            // Differs from the stored 0.25, so the value read at the end tells which effect the
            // slot holds.
            there->setParameter(0, 0.75f);
        }
        FMemoryStream stream(bytes.data(), int64_t(bytes.size()));
        stream.byteOrder = 1;
        FLegacyArchive archive(&stream, false);
        EXPECT_TRUE(link->readFinalEffect(archive));
        // One byte is left in both passes, so a taken slot does not change how much is read.
        EXPECT_EQ(stream.tell(), int64_t(bytes.size()) - 1);
        ANEffect* now = manager().getEffect(kMaster, 0, kFinal);
        ASSERT_NE(now, nullptr);
        if (!empty) {
            // The same pointer shows that the effect was kept, not replaced by another of its
            // kind.
            EXPECT_EQ(now, there);
        }
        EXPECT_FLOAT_EQ(now->getParameter(0), empty ? 0.25f : 0.75f);
    }
    mixer->installEffect(kMaster, 0, kFinal, -1);
}

} // namespace
} // namespace lumetra::testing
