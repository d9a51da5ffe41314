// Speaker arrangements: azimuth normalisation, the channel types and order a multichannel
// file takes from them, equality, and the binary and attribute forms.

#include <gtest/gtest.h>

#include "persistence/archives/FBinaryArchive.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/streams/FMemoryStream.h"
#include "zovhost/mixer/ZOVSpeakerArrangement.h"

#include <numbers>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// Degrees are wrapped into the range above -90 up to and including 270, so -90 becomes 270 while
// -89 stays, and 999 becomes 999 - 1080 = -81. 1000 and 1500 come back unwrapped. The radian case
// at -pi gives -180, so a converted value is not wrapped either.
TEST(SpeakerArrangement, AzimuthsAreBroughtIntoRange)
{
    const struct {
        double value;
        bool radians;
        float stored;
    } cases[] = {{-100, false, 260},  {630, false, 270},  {-90, false, 270},   {-89, false, -89},
                 {270, false, 270},   {271, false, -89},  {999, false, -81},   {1000, false, 1000},
                 {1500, false, 1500}, {std::numbers::pi / 2, true, 90}, {-std::numbers::pi, true, -180},
                 {-3600 - 100, false, 260}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        ZOVSpeakerProperties speaker;
        speaker.setAzimuth(c.value, c.radians);
        EXPECT_FLOAT_EQ(speaker.getAzimuth(), c.stored);
    }
    // Far out of range (a damaged file): still brought into range, in one step.
    ZOVSpeakerProperties far;
    // Neighbouring doubles near 1e30 lie far more than 360 apart, so adding one turn at a time
    // would leave the value unchanged and a loop would not end. Only the range is asserted, with
    // the same open lower and closed upper end as in the table.
    far.setAzimuth(-1e30);
    EXPECT_GT(far.getAzimuth(), -90.0f);
    EXPECT_LE(far.getAzimuth(), 270.0f);
    ZOVSpeakerProperties speaker;
    speaker.setElevation(std::numbers::pi / 4, true);
    EXPECT_FLOAT_EQ(speaker.getElevation(), 45.0f);
    // Unlike an azimuth, an elevation in degrees is kept as given, even past a full turn.
    speaker.setElevation(400, false);
    EXPECT_FLOAT_EQ(speaker.getElevation(), 400.0f);
}

TEST(SpeakerArrangement, TypeTableInRuleOrder)
{
    // A row holds an azimuth, the mask of types already taken and the one type bit expected, with
    // 0 for none. Many rows sit in pairs on an edge: 86 gives 0x80 and 86.01 gives 0x4. When the
    // bit is taken, the azimuth may fall to a neighbouring type, as 170 with 0x200 used gives 0x1,
    // or to none, as 170.01 does.
    const struct {
        float azimuth;
        uint32_t used;
        uint32_t type;
    } cases[] = {
        {90, 0, 0x4},         {86.01f, 0, 0x4},     {86, 0, 0x80},      {90, 0x4, 0},
        {270, 0, 0x100},      {-90, 0, 0x100},      {266, 0x100, 0x10}, {-10, 0, 0x400},
        {30, 0, 0x400},       {30.01f, 0, 0x2},     {-10.01f, 0, 0x20}, {150, 0, 0x200},
        {180, 0, 0x200},      {-170, 0, 0x200},     {149.99f, 0, 0x1},  {180, 0x200, 0},
        {-45, 0, 0x20},       {225, 0, 0x10},       {60.1f, 0, 0x80},   {60.09f, 0, 0x2},
        {60.1f, 0x80, 0x2},   {119.9f, 0, 0x40},    {119.91f, 0, 0x1},  {119.9f, 0x40, 0x1},
        {170, 0, 0x200},      {170, 0x200, 0x1},    {170.01f, 0x200, 0}, {10, 0x400, 0},
        {360, 0, 0x8},        {1000, 0, 0x8},       {359, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.azimuth << " used " << c.used);
        // 360 and 1000 lie above the 270 that a wrapped azimuth can reach, and both give 0x8,
        // while 359 gives no type. A speaker can hold 1000 because setAzimuth leaves that value
        // alone.
        EXPECT_EQ(ZOVSpeakerArrangement::getSpeakerTypeForAzimuth(c.azimuth, c.used), c.type);
    }
}

TEST(SpeakerArrangement, MaskAndChannelOrder)
{
    // The order agrees with ascending type bits: 45 and 135 give 0x2 and 0x1, so the pair is
    // swapped. With 90 twice the second speaker has type 0, which adds nothing to the mask and
    // sorts ahead of 0x4. With two entries a swap is its own inverse, so these rows do not show
    // which way the order array maps.
    const struct {
        float first, second;
        uint32_t mask;
        int32_t order0, order1;
    } cases[] = {{120, 60, 0x3, 0, 1}, {45, 135, 0x3, 1, 0}, {90, 90, 0x4, 1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << " " << c.second);
        ZOVSpeakerArrangement arrangement;
        arrangement.getSpeaker(0)->setAzimuth(c.first);
        arrangement.getSpeaker(1)->setAzimuth(c.second);
        // Starting from -1, which is no valid index, shows an entry that was left unwritten.
        int32_t order[2] = {-1, -1};
        EXPECT_EQ(arrangement.getChannelMask(order), c.mask);
        EXPECT_EQ(order[0], c.order0);
        EXPECT_EQ(order[1], c.order1);
    }
    // Two speakers ahead: the first is the centre, the second has no type of its own.
    ZOVSpeakerArrangement centre;
    centre.getSpeaker(0)->setAzimuth(90);
    centre.getSpeaker(1)->setAzimuth(90);
    EXPECT_EQ(ZOVSpeakerArrangement::getSpeakerType(*centre.getSpeaker(0), 0), 0x4u);
    // Passing the first speaker's 0x4 as used is what leaves the second without a type, as in the
    // 90 and 90 row above.
    EXPECT_EQ(ZOVSpeakerArrangement::getSpeakerType(*centre.getSpeaker(1), 0x4), 0u);
}

TEST(SpeakerArrangement, TheDefaultIsTheStereoPair)
{
    ZOVSpeakerArrangement arrangement;
    EXPECT_EQ(arrangement.getCount(), 2);
    EXPECT_STREQ(arrangement.getSpeaker(0)->getName().text(), "Left");
    EXPECT_STREQ(arrangement.getSpeaker(0)->getLabel().text(), "L");
    EXPECT_FLOAT_EQ(arrangement.getSpeaker(0)->getAzimuth(), 120.0f);
    EXPECT_EQ(arrangement.getSpeaker(0)->getOutput(), 0);
    EXPECT_STREQ(arrangement.getSpeaker(1)->getLabel().text(), "R");
    EXPECT_EQ(arrangement.getSpeaker(1)->getOutput(), 1);
    // An index outside the count gives null at both ends, so callers have to check the pointer.
    EXPECT_EQ(arrangement.getSpeaker(2), nullptr);
    EXPECT_EQ(arrangement.getSpeaker(-1), nullptr);
    // With true the three-byte UTF-8 name comes back whole, since its first byte alone would not
    // be a valid character. With false "Left" is shortened to "L".
    EXPECT_STREQ(ZOVSpeakerArrangement::labelFor("\xe5\xb7\xa6", true).text(), "\xe5\xb7\xa6");
    EXPECT_STREQ(ZOVSpeakerArrangement::labelFor("Left", false).text(), "L");
    // Two speakers are the most an arrangement holds, so asking for 3 leaves 2. Lowering the count
    // makes the speaker beyond it unreachable through getSpeaker.
    arrangement.setCount(3);
    EXPECT_EQ(arrangement.getCount(), 2);
    arrangement.setCount(1);
    EXPECT_EQ(arrangement.getSpeaker(1), nullptr);
}

TEST(SpeakerArrangement, EqualityIgnoresTheOutput)
{
    ZOVSpeakerArrangement a, b;
    b.getSpeaker(1)->setOutput(7);
    EXPECT_TRUE(a.isEqual(&b));
    b.getSpeaker(1)->setRadius(2.0f);
    EXPECT_FALSE(a.isEqual(&b));
    ZOVSpeakerArrangement c;
    c.setLfeGain(0.5f);
    EXPECT_FALSE(a.isEqual(&c));
    ZOVSpeakerArrangement d;
    d.getSpeaker(0)->setLabel("l");
    EXPECT_FALSE(a.isEqual(&d));
    // A speaker is a different kind of object, and the comparison answers false for it.
    EXPECT_FALSE(a.isEqual(a.getSpeaker(0)));
    auto* copy = static_cast<ZOVSpeakerArrangement*>(b.clone());
    EXPECT_TRUE(copy->isEqual(&b));
    // isEqual ignores the output, so the copied output needs a check of its own.
    EXPECT_EQ(copy->getSpeaker(1)->getOutput(), 7);
    copy->release();
}

// A record by hand: name, LFE gain, count, then `records` speakers.
std::vector<uint8_t> record(int32_t count, int32_t records)
{
    FMemoryStream stream;
    FBinaryArchive archive(&stream, true);
    CmStr("Quad").write(archive);
    stream.writeFloat(0.25);
    // The count is written separately from the number of speakers that follow, so a record can
    // claim more than it holds.
    stream.writeInt32(count);
    for (int32_t i = 0; i < records; ++i) {
        ZOVSpeakerProperties speaker;
        // GCC 12 bug 105651: a false -Wrestrict on "literal" + std::string&&.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
        speaker.setName(("S" + std::to_string(i)).c_str());
#pragma GCC diagnostic pop
        speaker.setAzimuth(10.0 * (i + 1));
        speaker.write(archive);
    }
    // A known value behind the last speaker shows whether a read stopped exactly at the record's
    // end.
    stream.writeInt32(0x7e57);
    return {stream.getBuffer(), stream.getBuffer() + stream.getSize()};
}

TEST(SpeakerArrangement, BinaryRecordsReadBoundedCounts)
{
    // With 3 of 3 the third speaker is read past and dropped, and the read succeeds. With 5 of 3
    // the bytes run out and it fails, though two speakers are kept. A count of -1 reads as none.
    const struct {
        int32_t count, records, read;
        bool ok;
    } cases[] = {{1, 1, 1, true}, {2, 2, 2, true}, {3, 3, 2, true}, {5, 5, 2, true}, {5, 3, 2, false},
                 {0x7fffffff, 2, 2, false}, {-1, 0, 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " of " << c.records);
        const std::vector<uint8_t> bytes = record(c.count, c.records);
        FMemoryStream stream;
        stream.writeBytes(bytes.data(), int64_t(bytes.size()));
        stream.rewind();
        FBinaryArchive archive(&stream, false);
        ZOVSpeakerArrangement arrangement;
        // The binary form does not carry the output, so this 9 must still be there after the read.
        arrangement.getSpeaker(1)->setOutput(9);
        EXPECT_EQ(arrangement.read(archive), c.ok);
        // Count and name are checked for failed reads too: a false result does not mean the
        // arrangement was left untouched.
        EXPECT_EQ(arrangement.getCount(), c.read);
        EXPECT_STREQ(arrangement.getName().text(), "Quad");
        if (c.ok) {
            // Every stored record was consumed: the next value is the one after them.
            int32_t after = 0;
            ASSERT_TRUE(stream.readInt32(after));
            EXPECT_EQ(after, 0x7e57);
        }
        if (c.read == 2 && c.records >= 2) {
            EXPECT_STREQ(arrangement.getSpeaker(1)->getName().text(), "S1");
            EXPECT_FLOAT_EQ(arrangement.getSpeaker(1)->getAzimuth(), 20.0f);
            EXPECT_EQ(arrangement.getSpeaker(1)->getOutput(), 9);
        }
    }
}

TEST(SpeakerArrangement, BinaryRoundTripInTheStoredByteOrder)
{
    ZOVSpeakerArrangement source;
    source.setName("Wide");
    source.setLfeGain(0.5f);
    source.getSpeaker(0)->setAzimuth(135);
    FMemoryStream stream;
    {
        FBinaryArchive archive(&stream, true);
        ASSERT_TRUE(source.write(archive));
    }
    // "Wide" with its zero: length 5 big-endian, then the bytes, then 0.5f as 3f 00 00 00.
    const uint8_t* b = stream.getBuffer();
    // 17 bytes are 4 for the length, 5 for the name, 4 for the gain and 4 for the count. The gain
    // therefore starts at byte 9, and byte 16 is the low byte of the big-endian count.
    ASSERT_GE(stream.getSize(), 17);
    EXPECT_EQ(b[3], 5);
    EXPECT_EQ(b[0], 0);
    EXPECT_EQ(b[9], 0x3f);
    EXPECT_EQ(b[16], 2);
    stream.rewind();
    FBinaryArchive reader(&stream, false);
    ZOVSpeakerArrangement back;
    ASSERT_TRUE(back.read(reader));
    EXPECT_TRUE(back.isEqual(&source));
}

TEST(SpeakerArrangement, AttributesRoundTripAndNormaliseOnLoad)
{
    ZOVSpeakerArrangement source;
    source.setName("Turned");
    source.getSpeaker(0)->setAzimuth(45);
    source.getSpeaker(1)->setAzimuth(135);
    source.getSpeaker(1)->setOutput(3);
    FAttributes attributes;
    ASSERT_TRUE(source.saveAttributes(attributes));
    ZOVSpeakerArrangement back;
    ASSERT_TRUE(back.loadAttributes(attributes));
    EXPECT_TRUE(back.isEqual(&source));
    // The attribute form keeps the output, unlike the binary one.
    EXPECT_EQ(back.getSpeaker(1)->getOutput(), 3);

    // One speaker stored, unnormalised; the count says two: the second keeps its values.
    FAttributes one;
    // The stored count of 5 exceeds what an arrangement holds, and the load ends with 2.
    one.setInt("NbChannels", 5);
    ZOVSpeakerProperties speaker;
    speaker.setName("Back");
    FAttributes stored;
    speaker.saveAttributes(stored);
    // Writing the attribute directly bypasses setAzimuth. A speaker loaded by itself keeps the
    // -100, and it is the arrangement's load that turns it into 260.
    stored.setFloat("Azimuth", -100);
    ZOVSpeakerProperties raw;
    raw.loadAttributes(stored);
    EXPECT_FLOAT_EQ(raw.getAzimuth(), -100.0f);
    one.appendObject("Speaker", &raw);
    ZOVSpeakerArrangement partial;
    ASSERT_TRUE(partial.loadAttributes(one));
    EXPECT_EQ(partial.getCount(), 2);
    EXPECT_STREQ(partial.getSpeaker(0)->getName().text(), "Back");
    EXPECT_FLOAT_EQ(partial.getSpeaker(0)->getAzimuth(), 260.0f);
    EXPECT_STREQ(partial.getSpeaker(1)->getName().text(), "Right");
}

}} // namespace
} // namespace lumetra
