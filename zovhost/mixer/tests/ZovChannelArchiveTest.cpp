// The channel's archive body and the insert slot state: a round trip, an older channel
// without the format marker, hand-built records with more bands, sends and insert slots
// than a channel holds, and stored counts and sizes that the bytes cannot back.

#include <gtest/gtest.h>

#include <functional>

#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"
#include "zovhost/mixer/tests/ZovChannelTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using C = ZOVChannel;

// Writes a record by hand through an archive, then reads it with `read`.
class Record {
public:
    Record() : archive_(&stream_, true) {}
    Record& i32(int32_t v)
    {
        stream_.writeInt32(v);
        return *this;
    }
    Record& i16(int16_t v)
    {
        stream_.writeInt16(v);
        return *this;
    }
    Record& f32(float v)
    {
        stream_.writeFloat(v);
        return *this;
    }
    Record& f64(double v)
    {
        stream_.writeDouble(v);
        return *this;
    }
    // Writes text in the archive's string form, which the channel records use for names. The
    // insert states use the stream's own C string through cstr.
    Record& str(const char* text)
    {
        archive_.writeString(CmStr(text));
        return *this;
    }
    Record& cstr(const char* text)
    {
        stream_.writeCString(text);
        return *this;
    }
    Record& bytes(size_t count, uint8_t fill)
    {
        std::vector<uint8_t> data(count, fill);
        stream_.writeBytes(data.data(), int64_t(count));
        return *this;
    }
    bool readInto(CmObject& object)
    {
        // The same stream is rewound and read through a second archive opened for reading, so a
        // record has to be complete before this call. Afterwards the stream stands where the read
        // stopped.
        stream_.rewind();
        FBinaryArchive archive(&stream_, false);
        return object.read(archive);
    }
    FMemoryStream& stream() { return stream_; }

private:
    // The archive is given this stream's address, so the stream is declared first: it is built
    // before the archive and destroyed after it.
    FMemoryStream stream_;
    FBinaryArchive archive_;
};

std::vector<uint8_t> written(CmObject& object)
{
    FMemoryStream stream;
    {
        FBinaryArchive archive(&stream, true);
        EXPECT_TRUE(object.write(archive));
    }
    // The bytes are copied out, so the result outlives the local stream and two saves can be
    // compared as a whole.
    return {stream.getBuffer(), stream.getBuffer() + stream.getSize()};
}

bool readBack(const std::vector<uint8_t>& bytes, CmObject& object)
{
    FMemoryStream stream;
    stream.write(bytes.data(), int64_t(bytes.size()));
    stream.rewind();
    FBinaryArchive archive(&stream, false);
    return object.read(archive);
}

// A send as stored: on, level, pre-fader, bus identifier.
void sendRecord(Record& r, int32_t on, int32_t level) { r.i32(on).i32(level).i32(0).i32(0); }
// A band as stored: on, type, gain, frequency, Q, lower and upper bound.
void bandRecord(Record& r, int32_t on, int32_t type, int32_t gain)
{
    // Frequency, Q and bounds are the same for every band. The tests tell bands apart by type and
    // gain.
    r.i32(on).i32(type).i32(gain).f32(0.5f).i32(1000).f32(30.0f).f32(15000.0f);
}
// An insert state: reference, program, parameter index, on, bank size and bytes.
void stateRecord(Record& r, const char* reference, int16_t on, int32_t bankSize)
{
    // The size written and the number of bytes behind it come from one argument, so these states
    // are consistent. A mismatch has to be built by hand, as the bank size test does.
    r.cstr(reference).i16(3).i16(0).i16(on).i32(bankSize).bytes(size_t(bankSize), 0xAB);
}

class ZovChannelArchiveTest : public ZovChannelTest {
protected:
    void SetUp() override
    {
        ZovChannelTest::SetUp();
        // The messages are reached through the class, not a channel, so they outlast a test.
        // Without clearing them, the comparisons with an exact or empty list would depend on which
        // tests ran before.
        C::loadMessages().clear();
    }
};

TEST_F(ZovChannelArchiveTest, AChannelReadsBackWhatItWrote)
{
    ZOVChannel channel("Vocals", nullptr, 7, false);
    channel.setChannelFormat(7);
    channel.resetChannel();
    channel.volume_.setValue(30000);
    channel.pan_.setValue(100);
    channel.panFrontRear_.setValue(200);
    channel.solo_.setValue(1);
    channel.mute_.setValue(1);
    channel.soloDefeat_.setValue(1);
    channel.sendsBypass_.setValue(1);
    channel.sends_[2].on.setValue(1);
    channel.sends_[2].level.setValue(12345);
    channel.sends_[3].pre.setValue(1);
    channel.eqBypass_.setValue(1);
    channel.bands_[1].on.setValue(1);
    channel.bands_[1].type.setValue(C::kLowPass);
    channel.bands_[1].gain.setValue(20000);
    channel.bands_[1].frequency.setFrequency(440.0f);
    channel.bands_[1].q.setValue(5000);
    channel.bands_[0].lowerBound.setFloatValue(40.0f);
    channel.insertsBypass_.setValue(1);
    channel.insertOnMask_ = 2;
    channel.monitor_.setValue(1);
    const std::vector<uint8_t> bytes = written(channel);

    ZOVChannel copy("", nullptr, 7, false);
    // The copy is given the same format number as the source before it reads.
    copy.setChannelFormat(7);
    ASSERT_TRUE(readBack(bytes, copy));
    EXPECT_STREQ(copy.getName().text(), "Vocals");
    EXPECT_EQ(copy.volume_.getValue(), 30000);
    EXPECT_EQ(copy.pan_.getValue(), 100);
    EXPECT_EQ(copy.panFrontRear_.getValue(), 200);
    EXPECT_EQ(copy.solo_.getValue(), 1);
    EXPECT_EQ(copy.mute_.getValue(), 1);
    EXPECT_EQ(copy.soloDefeat_.getValue(), 1);
    EXPECT_EQ(copy.getFlags(), SoloMuteSwitch::kSoloDefeat);
    EXPECT_EQ(copy.sendsBypass_.getValue(), 1);
    EXPECT_EQ(copy.sends_[2].level.getValue(), 12345);
    // Send 2 is on, which sets bit 2, so the mask is 1 << 2 = 4. Send 3 had only its pre-fader
    // switch set and adds no bit.
    EXPECT_EQ(copy.sendOnMask_, 4);
    EXPECT_EQ(copy.sends_[3].pre.getValue(), 1);
    EXPECT_EQ(copy.bands_[1].type.getValue(), C::kLowPass);
    // The Q value holds a filter type of its own, which must follow the band's type when a channel
    // is read.
    EXPECT_EQ(copy.bands_[1].q.getFilterType(), C::kLowPass);
    EXPECT_EQ(copy.bands_[1].gain.getValue(), 20000);
    // Adding 0.5 before the cast rounds to the nearest hertz, so a small conversion error in the
    // stored frequency does not matter.
    EXPECT_EQ(int32_t(copy.bands_[1].frequency.getFrequency() + 0.5f), 440);
    EXPECT_EQ(copy.bands_[0].lowerBound.getFloatValue(), 40.0f);
    EXPECT_EQ(copy.insertsBypass_.getValue(), 1);
    EXPECT_EQ(copy.insertOnMask_, 2);
    // The test set only the mask by hand, and the copy must show its inserts as active.
    EXPECT_EQ(copy.insertActive_.getValue(), 1);
    EXPECT_EQ(copy.monitor_.getValue(), 1);
    // Saving the copy again and comparing all bytes also covers stored fields that have no check
    // above.
    EXPECT_EQ(written(copy), bytes);
}

TEST_F(ZovChannelArchiveTest, AStereoChannelStoresItsInputAsAMonoBus)
{
    ZOVChannel channel("Pair", nullptr, 10, true);
    channel.setChannelFormat(10);
    channel.resetChannel();
    channel.inputBus_.setValue(3); // the fourth input pair: mono input 6
    const std::vector<uint8_t> bytes = written(channel);
    // Writing converts the bus for the record only: the channel itself must still hold stereo pair
    // 3 afterwards.
    EXPECT_EQ(channel.inputBus_.getKind(), ZOVBusValue::kStereoInput);
    EXPECT_EQ(channel.inputBus_.getValue(), 3);

    ZOVChannel mono("Mono", nullptr, 10, false);
    mono.setChannelFormat(10);
    ASSERT_TRUE(readBack(bytes, mono));
    // The record holds 3 * 2 = 6. A mono channel takes that number as it is, and a stereo one
    // halves it back to 3.
    EXPECT_EQ(mono.inputBus_.getValue(), 6);
    ZOVChannel stereo("Stereo", nullptr, 10, true);
    stereo.setChannelFormat(10);
    ASSERT_TRUE(readBack(bytes, stereo));
    EXPECT_EQ(stereo.inputBus_.getValue(), 3);
}

TEST_F(ZovChannelArchiveTest, AnOlderChannelHasNoMarkerAndNoLaterFields)
{
    Record r;
    // The volume follows the name directly, where a newer record has the format marker, and there
    // is no group name. The closing 0x01 is what mutes the channel.
    r.str("Old").i32(20000).i32(16383).i32(0).i32(0).i32(0x01);
    r.i32(4).i32(0);
    for (int s = 0; s < 4; ++s)
        sendRecord(r, s == 1, 100 * s);
    r.i32(4).i32(0);
    // Band 2 is stored with type 0 and the others with 2, to test both the replacement by peak and
    // a type that is kept.
    for (int b = 0; b < 4; ++b)
        bandRecord(r, 1, b == 2 ? 0 : 2, 9000);
    r.i32(0).i32(0).i32(0);
    ZOVChannel channel("", nullptr, 2, false);
    channel.setChannelFormat(2);
    channel.resetChannel();
    // Set to 1 beforehand, so that a field the read leaves alone can be told from one read as 0.
    channel.insertsBypass_.setValue(1);
    ASSERT_TRUE(r.readInto(channel));
    EXPECT_STREQ(channel.getName().text(), "Old");
    EXPECT_EQ(channel.volume_.getValue(), 20000);
    EXPECT_EQ(channel.mute_.getValue(), 1);
    // Only send 1 is stored as on, so the mask is 1 << 1 = 2.
    EXPECT_EQ(channel.sendOnMask_, 2);
    EXPECT_EQ(channel.sends_[3].level.getValue(), 300);
    EXPECT_EQ(channel.bands_[2].type.getValue(), C::kPeak) << "a stored type 0 reads as peak";
    EXPECT_EQ(channel.bands_[3].type.getValue(), C::kHighShelf);
    EXPECT_EQ(channel.bands_[0].upperBound.getFloatValue(), 15000.0f);
    EXPECT_EQ(channel.insertsBypass_.getValue(), 1) << "not in the older format";
    EXPECT_TRUE(channel.getStoredGroupName().isEmpty());
}

// Six bands (four read), six sends (two dropped) and inserts in slots 0, 2 and 5 (two
// reported), then the later fields still in place.
TEST_F(ZovChannelArchiveTest, RecordsBeyondTheChannelsSlotsAreDroppedAndReported)
{
    Record fixed;
    // The marker after the name selects the newer layout, which adds the group name and, behind
    // the volume, two doubles.
    fixed.str("Drums").i32(C::kFormatMarker).str("Group A").i32(25000).f64(0.0).f64(1.0).i32(16383).i32(0).i32(0).i32(0);
    fixed.i32(6).i32(0);
    // Each level carries its index, so 1003 in the last send shows that the surplus records 1004
    // and 1005 did not overwrite it. The band gains work the same way.
    for (int s = 0; s < 6; ++s)
        sendRecord(fixed, 0, 1000 + s);
    fixed.i32(6).i32(0);
    for (int b = 0; b < 6; ++b)
        bandRecord(fixed, 0, 1, 8000 + b);
    fixed.i32(1).i32(0);
    // Three inserts follow, each with its slot number ahead of its state. Slot 2 is already beyond
    // the channel.
    fixed.i32(3);
    fixed.i32(0);
    stateRecord(fixed, "Echo", 1, 8);
    fixed.i32(2);
    stateRecord(fixed, "Chorus", 0, 4);
    fixed.i32(5);
    stateRecord(fixed, "Flanger", 0, 0);
    // These fields come after the dropped inserts. They read correctly only if the dropped states,
    // banks included, were consumed to their last byte.
    fixed.i32(0).i32(0).i16(1).i32(1).i32(0).i32(0);
    ZOVChannel channel("", nullptr, 4, false);
    channel.setChannelFormat(4);
    channel.resetChannel();
    ASSERT_TRUE(fixed.readInto(channel));
    EXPECT_EQ(channel.sends_[3].level.getValue(), 1003);
    EXPECT_EQ(channel.bands_[3].gain.getValue(), 8003);
    EXPECT_STREQ(channel.inserts_[0].getReference().text(), "Echo");
    EXPECT_EQ(channel.inserts_[0].getBankData(), std::vector<uint8_t>(8, 0xAB));
    // Echo is the only insert that is kept, and it is stored as on in slot 0, so just bit 0 is
    // set.
    EXPECT_EQ(channel.insertOnMask_, 1);
    EXPECT_EQ(channel.monitor_.getValue(), 1);
    EXPECT_STREQ(channel.getStoredGroupName().text(), "Group A");
    // One heading names the channel, then each dropped plug-in gets a line in stored order.
    const std::vector<std::string> expected = {
        "There are more Inserts than available slots in Channel \"Drums\"!",
        "\tThe plug-in \"Chorus\" could not be loaded!",
        "\tThe plug-in \"Flanger\" could not be loaded!",
    };
    EXPECT_EQ(C::loadMessages(), expected);
}

// Counts a stream cannot hold end the read instead of driving it.
TEST_F(ZovChannelArchiveTest, StoredCountsAreBoundByTheBytesLeft)
{
    // Four sends are present. The count 5 is the smallest that overruns them, and 0x7FFFFFFF would
    // keep a loop running long after the bytes end.
    for (int32_t sends : {0x7FFFFFFF, 5}) {
        Record r;
        r.str("X").i32(C::kFormatMarker).str("").i32(1).f64(0.0).f64(1.0).i32(2).i32(3).i32(0).i32(0);
        r.i32(sends).i32(0);
        for (int s = 0; s < 4; ++s)
            sendRecord(r, 0, 0);
        ZOVChannel channel("", nullptr, 0, false);
        EXPECT_FALSE(r.readInto(channel)) << sends;
    }
    Record r;
    r.str("X").i32(C::kFormatMarker).str("").i32(1).f64(0.0).f64(1.0).i32(2).i32(3).i32(0).i32(0).i32(0).i32(0).i32(4).i32(0);
    for (int b = 0; b < 4; ++b)
        bandRecord(r, 0, 1, 1);
    // Sends and bands are consistent here, so the read gets as far as the insert count,
    // 0x40000000, with a single word behind it.
    r.i32(0).i32(0).i32(0x40000000).i32(0);
    ZOVChannel channel("", nullptr, 0, false);
    EXPECT_FALSE(r.readInto(channel));
    // A read that fails on the count reports no lost plug-ins.
    EXPECT_TRUE(C::loadMessages().empty());
}

TEST_F(ZovChannelArchiveTest, AStateKeepsItsUserWordThroughASave)
{
    ZOVFxState state;
    state.bind(3, 1);
    state.setReference("1A2B3C4D0000000000000000000000000000Overdrive");
    state.programValue_.setValue(7);
    state.setActive(true);
    state.setBankData({1, 2, 3, 4, 5});
    state.setUserWord(0x1234);
    const std::vector<uint8_t> bytes = written(state);
    // In order: the reference's length word, its text with the closing zero (46), three 16-bit
    // fields, the bank size, the five bank bytes, and then 4 + 4 + 120 bytes that an older state
    // does not have.
    EXPECT_EQ(bytes.size(), 4 + 46u + 6 + 4 + 5 + 4 + 4 + 120);

    ZOVFxState copy;
    ASSERT_TRUE(readBack(bytes, copy));
    EXPECT_STREQ(copy.getReference().text(), state.getReference().text());
    EXPECT_EQ(copy.programValue_.getValue(), 7);
    EXPECT_TRUE(copy.isActive());
    EXPECT_EQ(copy.activeValue_.getValue(), 1);
    EXPECT_EQ(copy.getBankData(), state.getBankData());
    EXPECT_EQ(copy.getUserWord(), 0x1234);
    EXPECT_FALSE(copy.isCaptureEnabled());
    copy.bind(3, 1);
    // Reading turns capture off, so even a bound state refuses it and keeps the bank it has read.
    // A save made before the restore therefore writes the same bytes again.
    EXPECT_FALSE(copy.capture()) << "a read state waits for its restore";
    EXPECT_EQ(written(copy), bytes);
    // A reset drops the waiting bank and allows capture again.
    copy.reset();
    EXPECT_TRUE(copy.isCaptureEnabled());
    EXPECT_TRUE(copy.getBankData().empty());
}

TEST_F(ZovChannelArchiveTest, AnOlderStateEndsAtItsBankAndTheStreamStaysThere)
{
    Record r;
    stateRecord(r, "Comp", 1, 2);
    // This word stands for whatever follows the state, as the next slot number does in a channel
    // record. Reading an older state must not consume it, or everything behind would be read from
    // the wrong place.
    r.i32(0x11223344);
    ZOVFxState state;
    r.stream().rewind();
    FBinaryArchive archive(&r.stream(), false);
    ASSERT_TRUE(state.read(archive));
    EXPECT_EQ(state.getUserWord(), 0);
    int32_t next = 0;
    ASSERT_TRUE(r.stream().readInt32(next));
    EXPECT_EQ(next, 0x11223344);

    Record missing;
    // The leading 0 is an empty reference's length. The read still succeeds and puts "Error" in
    // its place.
    missing.i32(0).i16(0).i16(0).i16(0).i32(0);
    ZOVFxState unnamed;
    ASSERT_TRUE(missing.readInto(unnamed));
    EXPECT_STREQ(unnamed.getReference().text(), "Error");
}

// The bank size at the bytes left and one above, and at the 64 MiB cap and one above.
TEST_F(ZovChannelArchiveTest, TheBankSizeIsBoundByTheBytesLeftAndTheCap)
{
    struct Case {
        int32_t size;
        size_t present;
        bool ok;
    };
    const int32_t cap = int32_t(ZOVFxState::kMaxBankSize);
    // The case above the cap has all its bytes present, so only the cap can refuse it, whereas 17
    // of 16 fails for want of bytes. With 15 of 16 one byte is left over, and the read still
    // succeeds.
    for (const Case& c : {Case{16, 16, true}, {17, 16, false}, {15, 16, true}, {-1, 0, false},
                          {cap, size_t(cap), true}, {cap + 1, size_t(cap) + 1, false}, {cap - 1, size_t(cap), true}}) {
        Record r;
        r.cstr("Big").i16(0).i16(0).i16(0).i32(c.size).bytes(c.present, 1);
        ZOVFxState state;
        EXPECT_EQ(r.readInto(state), c.ok) << c.size;
        if (c.ok) {
            // The bank takes the stored size, not the number of bytes present: 15 for 15 of 16.
            EXPECT_EQ(state.getBankData().size(), size_t(c.size));
        }
    }
}

}} // namespace
} // namespace lumetra::testing
