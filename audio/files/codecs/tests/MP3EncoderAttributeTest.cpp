// The MP3 encoder's settings on a file: their defaults, their archive form (big-endian, the
// byte only from class version 1 on) and the format-list index's attribute.
#include "audio/files/codecs/MP3ProCodec.h"
#include "audio/files/codecs/tests/OggTestSupport.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using namespace lumetra::testing;

// Sets the class version directly, so the test can write and read the fields under a chosen
// version. The base constructor runs first, so the value set here is the one that stays.
class VersionedArchive : public FBinaryArchive {
public:
    VersionedArchive(FStream* stream, bool writing, int32_t version) : FBinaryArchive(stream, writing)
    {
        classVersion_ = version;
    }
};

TEST(MP3EncoderAttributeTest, DefaultsAndArchiveForm)
{
    const MP3EncoderAttribute defaults;
    EXPECT_EQ(defaults.word0, 0);
    EXPECT_EQ(defaults.bitRate, 192000);
    EXPECT_EQ(defaults.word6, 0);
    EXPECT_EQ(defaults.unused, 0.0f);
    EXPECT_EQ(defaults.flags, 0);
    EXPECT_EQ(defaults.unusedByte, 0);
    EXPECT_STREQ(MP3EncoderAttribute::kName, "MP3EncoderAttribute");
    EXPECT_STREQ(MP3ProFormatListAttribute::kName, "MP3PROFormatListAttribute");
    EXPECT_EQ(MP3ProFormatListAttribute().index, 0);

    MP3EncoderAttribute settings;
    // Every field differs from its default, and the bytes of bitRate all differ from each other,
    // so a skipped field or a wrong byte order shows.
    settings.word0 = 7;
    settings.word6 = -2;
    settings.bitRate = 0x01020304;
    settings.unused = 1.0f;
    settings.flags = MP3EncoderAttribute::kVariableBitrate | MP3EncoderAttribute::kPro;
    settings.unusedByte = -1;
    Held<FMemoryStream> stream(new FMemoryStream());
    {
        // The block ends the archive before the stream's buffer is compared.
        VersionedArchive out(stream.get(), true, 1);
        ASSERT_TRUE(settings.write(out));
    }
    // In order: word0 7 as 00 07, word6 -2 as FF FE, bitRate, 1.0f as 3F 80 00 00, the two flags
    // as 00 00 04 01, and the byte -1 as FF. That makes 17 bytes, with word6 ahead of bitRate.
    const std::vector<uint8_t> golden = {0x00, 0x07, 0xFF, 0xFE, 0x01, 0x02, 0x03, 0x04, 0x3F,
                                         0x80, 0x00, 0x00, 0x00, 0x00, 0x04, 0x01, 0xFF};
    ASSERT_EQ(stream->getSize(), int64_t(golden.size()));
    EXPECT_EQ(std::memcmp(stream->getBuffer(), golden.data(), golden.size()), 0);

    for (const int32_t version : {0, 1}) {
        SCOPED_TRACE(version);
        // Version 0 stored no byte: it stops after the flags.
        const size_t size = version == 0 ? golden.size() - 1 : golden.size();
        // The stream takes a non-const pointer, hence the cast; the archive on it is opened for
        // reading.
        Held<FMemoryStream> in(new FMemoryStream(const_cast<uint8_t*>(golden.data()), int64_t(size)));
        VersionedArchive archive(in.get(), false, version);
        MP3EncoderAttribute back;
        ASSERT_TRUE(back.read(archive));
        EXPECT_EQ(back.word0, 7);
        EXPECT_EQ(back.word6, -2);
        EXPECT_EQ(back.bitRate, 0x01020304);
        EXPECT_EQ(back.unused, 1.0f);
        EXPECT_EQ(back.flags, MP3EncoderAttribute::kVariableBitrate | MP3EncoderAttribute::kPro);
        // Version 0 must leave the byte at its default of 0.
        EXPECT_EQ(back.unusedByte, version == 0 ? 0 : -1);
        // One byte short fails.
        Held<FMemoryStream> shortIn(new FMemoryStream(const_cast<uint8_t*>(golden.data()), int64_t(size - 1)));
        // Version 0 gets 15 bytes and breaks off inside the flags. Version 1 gets 16, the very
        // bytes that version 0 reads in full, and fails for want of the last one.
        VersionedArchive shortArchive(shortIn.get(), false, version);
        EXPECT_FALSE(MP3EncoderAttribute().read(shortArchive));
    }
    // A clone is a copy of its own.
    Held<CmObject> copy(settings.clone());
    // clone() is held as a CmObject, so the cast proves that the copy kept its real type and was
    // not cut down to a base.
    auto* cloned = dynamic_cast<MP3EncoderAttribute*>(copy.get());
    ASSERT_NE(cloned, nullptr);
    EXPECT_EQ(cloned->bitRate, 0x01020304);
    Held<CmObject> index(MP3ProFormatListAttribute(12).clone());
    // The attribute cloned here was a temporary that is already gone, so the index must live in
    // the copy.
    EXPECT_EQ(dynamic_cast<MP3ProFormatListAttribute*>(index.get())->index, 12);
}

}} // namespace
} // namespace lumetra
