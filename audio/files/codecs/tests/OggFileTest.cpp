// Ogg Vorbis files through AudioFile: round trips, seeks, comments, the encoder's settings
// and their archive form, and damaged or refusing inputs and outputs.
#include "audio/files/codecs/ID3v1Tag.h"
#include "audio/files/codecs/OggCoderStreams.h"
#include "audio/files/codecs/OggFileHandler.h"
#include "audio/files/codecs/tests/OggTestSupport.h"
#include "audio/files/formats/tests/support/FormatTestSupport.h"
#include "foundation/text/CmString.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/files/tests/FileSizeLimit.h"
#include "persistence/files/tests/TempFolder.h"
#include "persistence/streams/FMemoryStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using namespace lumetra::testing;

// Drives the codec at three levels: whole files through AudioFile, an OggFileHandler opened by
// hand, and a bare OggDecoder or OggEncoder on a memory stream. Most tests write a file into the
// fixture's folder, reopen it and compare what comes out with the input signal or with a full
// decode. GoogleTest builds a new fixture for each test, so SetUp runs before each body and file
// names such as w.ogg can recur between tests. The small subclasses further down count seeks,
// force an archive version or make an output refuse bytes, so that a test can reach states a
// normal file does not show.
class OggFileTest : public ::testing::Test {
protected:
    void SetUp() override { startFormats(); }
    std::string path(const std::string& name) const { return folder / name; }
    TempFolder folder;
};

// Scales the float reference to 16-bit range and returns signal energy over error energy in
// decibels: an error a tenth as large as the signal gives 10 log10(1 / 0.01) = 20 dB. The loop
// stops at the shorter input, so a cut-off decode does not lower the figure and callers must check
// the length themselves.
double snrDb(const std::vector<float>& reference, const std::vector<int16_t>& decoded)
{
    double signal = 0, noise = 0;
    for (size_t i = 0; i < reference.size() && i < decoded.size(); ++i) {
        const double r = reference[i] * 32767.0;
        signal += r * r;
        noise += (r - decoded[i]) * (r - decoded[i]);
    }
    // The floor on the noise keeps an exact match from dividing by zero.
    return 10.0 * std::log10(signal / std::max(noise, 1e-9));
}

// Width and byte order vary on the encoder's side alone; the file read back must report signed
// 16-bit little-endian samples whatever went in.
TEST_F(OggFileTest, RoundTripsEveryInputFormat)
{
    struct Case {
        int32_t channels;
        int32_t bits;
        bool bigEndian;
    };
    const Case cases[] = {{1, 16, false}, {1, 16, true}, {1, 32, false}, {2, 16, false}, {2, 16, true}, {2, 32, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.channels << " ch, " << c.bits << " bit, big " << c.bigEndian);
        const std::string file = path("round.ogg");
        const int64_t frames = 30000; // not a multiple of any block size
        const std::vector<float> signal = testSignal(c.channels, frames, 44100.0);
        ASSERT_TRUE(writeOgg(file, signal, c.channels, 44100.0, c.bits, c.bigEndian));

        Held<AudioFile> audio(oggFileAt(file));
        EXPECT_EQ(audio->getNumChannels(), c.channels);
        EXPECT_EQ(audio->getSampleRate(), 44100.0);
        EXPECT_EQ(audio->getBitsPerSample(), 16);
        EXPECT_EQ(audio->getSampleType(), kSampleSigned);
        EXPECT_EQ(audio->isBigEndian(), 0);
        EXPECT_EQ(audio->getBytesPerFrame(), 2 * c.channels);
        // Length is in frames, while decodeAll returns single samples: 30000 frames of stereo make
        // 60000 values.
        EXPECT_EQ(audio->getLength(), frames);
        EXPECT_TRUE(audio->hasFileFlag(AudioFile::kCompressed));

        int32_t channels = 0;
        const std::vector<int16_t> decoded = decodeAll(file, &channels);
        EXPECT_EQ(int64_t(decoded.size()), frames * c.channels) << "the length is the stream's total";
        // Vorbis is lossy, so samples cannot be compared for equality. Above 20 dB the error
        // energy is below a hundredth of the signal's, which swapped bytes or channels out of step
        // would miss.
        EXPECT_GT(snrDb(signal, decoded), 20.0);
    }
}

TEST_F(OggFileTest, ReadsOfAnySizeDeliverTheWholeStream)
{
    // Three channels: a frame of 6 bytes divides neither the reader's blocks nor odd reads.
    const int64_t frames = 30000;
    ASSERT_TRUE(writeOgg(path("three.ogg"), testSignal(3, frames, 48000.0), 3, 48000.0));
    const std::vector<int16_t> whole = decodeAll(path("three.ogg"));
    ASSERT_EQ(int64_t(whole.size()), frames * 3);

    // One large read through the file.
    Held<AudioFile> file(oggFileAt(path("three.ogg")));
    ASSERT_TRUE(file->openInMode(kAudioOpenRead));
    // Room for 100 frames more than the file has: the read asks for 30100 and must answer 30000.
    std::vector<uint8_t> all(size_t(frames + 100) * 6);
    EXPECT_EQ(file->readFrames(frames + 100, all.data()), frames);
    file->close();
    // Each sample is put together from its low and high byte, so the check does not depend on the
    // host's byte order.
    for (int64_t i = 0; i < frames * 3; ++i)
        ASSERT_EQ(int16_t(all[size_t(2 * i)] | all[size_t(2 * i + 1)] << 8), whole[size_t(i)]) << i;

    // The decoder alone, in pieces that split frames and samples.
    const std::vector<uint8_t> bytes = readFileBytes(path("three.ogg"));
    // One byte splits a sample, 5 and 7 split a 6-byte frame, 6001 is one byte past 1000 frames,
    // and 70000 is 11666 frames and 4 bytes. The decoder must carry the rest of a frame over to
    // the next read.
    for (const int64_t piece : {1, 5, 7, 6 * 1000 + 1, 70000}) {
        SCOPED_TRACE(piece);
        Held<FMemoryStream> input(new FMemoryStream(const_cast<uint8_t*>(bytes.data()), int64_t(bytes.size())));
        Held<OggDecoder> decoder(new OggDecoder());
        ASSERT_TRUE(decoder->open(input.get()));
        std::vector<uint8_t> pcm;
        std::vector<uint8_t> chunk(static_cast<size_t>(piece), 0);
        // A read error ends this loop just as the end of the stream does; the size check below
        // tells the two apart.
        for (int64_t got; (got = decoder->read(chunk.data(), piece)) > 0;) {
            ASSERT_LE(got, piece);
            pcm.insert(pcm.end(), chunk.begin(), chunk.begin() + got);
        }
        // The decoder's position counts PCM bytes delivered, not compressed bytes consumed: 180000
        // at the end here.
        EXPECT_EQ(decoder->tell(), int64_t(pcm.size()));
        // Must stay fatal: equal sizes keep the memcmp below inside both buffers.
        ASSERT_EQ(int64_t(pcm.size()), frames * 6);
        EXPECT_EQ(std::memcmp(pcm.data(), all.data(), pcm.size()), 0);
        decoder->close();
        EXPECT_EQ(decoder->read(chunk.data(), piece), -1) << "nothing open";
    }
}

TEST_F(OggFileTest, RefusesWhatItCannotEncode)
{
    const std::vector<float> signal = testSignal(1, 1000, 44100.0);
    // 24-bit and 8-bit input, and 16-bit samples called floats.
    for (const int32_t bits : {24, 8}) {
        Held<AudioFile> file(oggFileAt(path("w.ogg")));
        file->setBitsPerSample(bits);
        // The settings are attached so that the sample width is the reason for the refusal; a file
        // without them is refused too, as the end of this test shows.
        file->setObjectAttribute(OggEncoderAttribute::kName, new OggEncoderAttribute());
        EXPECT_FALSE(file->create()) << bits;
        EXPECT_FALSE(std::filesystem::exists(path("w.ogg"))) << "no headerless file stays";
    }
    Held<AudioFile> floats(oggFileAt(path("f.ogg")));
    floats->setBitsPerSample(16);
    // Sixteen bits pass as signed samples, so here the type alone is at fault.
    floats->setSampleType(kSampleFloat);
    floats->setObjectAttribute(OggEncoderAttribute::kName, new OggEncoderAttribute());
    EXPECT_FALSE(floats->create());
    // Without its settings nothing is written.
    Held<AudioFile> bare(oggFileAt(path("b.ogg")));
    EXPECT_FALSE(bare->create());
    // Settings the library refuses fail the open, not the first write.
    auto* impossible = new OggEncoderAttribute();
    impossible->nominalBitrate = 1;
    EXPECT_FALSE(writeOgg(path("i.ogg"), signal, 1, 44100.0, 16, false, impossible));
}

TEST_F(OggFileTest, ManagedEncodingWhenAnyRateIsSet)
{
    // This file is never created on disk; it only carries the sample format that configure is
    // given.
    Held<AudioFile> file(oggFileAt(path("m.ogg")));
    file->setNumChannels(2);
    file->setBitsPerSample(16);
    Held<OggEncoder> encoder(new OggEncoder());
    OggEncoderAttribute settings;
    ASSERT_TRUE(encoder->configure(*file.get(), &settings));
    EXPECT_FALSE(encoder->isManaged());
    // With all three rates at their default of -1 the encoder is not managed; the nominal rate
    // alone is enough to switch it. The same encoder is configured again, so the second call must
    // replace the mode chosen by the first.
    settings.nominalBitrate = 128000;
    ASSERT_TRUE(encoder->configure(*file.get(), &settings));
    EXPECT_TRUE(encoder->isManaged());

    // A managed file decodes at about its nominal rate.
    auto* managed = new OggEncoderAttribute();
    managed->nominalBitrate = 96000;
    const std::vector<float> signal = testSignal(2, 88200, 44100.0);
    ASSERT_TRUE(writeOgg(path("n.ogg"), signal, 2, 44100.0, 16, false, managed));
    Held<AudioFile> back(oggFileAt(path("n.ogg")));
    ASSERT_TRUE(back->openInMode(kAudioOpenRead));
    // The average of the audio pages: above nothing, below the whole file's (headers too).
    const double whole = double(readFileBytes(path("n.ogg")).size()) * 8.0 / 2.0;
    EXPECT_GT(back->getHandler()->getBitRate(), 8000.0);
    EXPECT_LT(back->getHandler()->getBitRate(), whole);
    EXPECT_FALSE(back->getHandler()->getEncoderFlag());
    auto* info = dynamic_cast<CmString*>(back->getObjectAttribute("Info String Attribute"));
    // The cast yields null for a missing attribute and for one of another type, so this covers
    // both.
    ASSERT_NE(info, nullptr);
    // The text holds whole kilobits, cut rather than rounded: 95999 bit/s reads as 95 kbps.
    const std::string expected =
        "Ogg Vorbis File\nBitrate: " + std::to_string(int(back->getHandler()->getBitRate() / 1000)) + " kbps";
    EXPECT_EQ(std::string(info->text()), expected);
    back->close();
}

// A decoder that counts its seeks.
class CountingDecoder : public OggDecoder {
public:
    // Counts the call before forwarding it, so a seek that fails counts too.
    int64_t seekFrame(int64_t frame) override
    {
        ++seeks;
        return OggDecoder::seekFrame(frame);
    }
    int32_t seeks = 0;
};

// Puts a CountingDecoder in place through the virtual makeDecoder. The result of setPosition does
// not tell whether the decoder was really moved; the counter does.
class CountingHandler : public OggFileHandler {
public:
    using OggFileHandler::OggFileHandler;
    // A borrowed pointer to the decoder handed to the base class. It is null until makeDecoder has
    // run and must not be used once the handler has let go of the decoder.
    CountingDecoder* counting = nullptr;

protected:
    OggDecoder* makeDecoder() override { return counting = new CountingDecoder(); }
};

TEST_F(OggFileTest, SeeksReadWhatAFullDecodeHasThere)
{
    const int64_t frames = 50000;
    ASSERT_TRUE(writeOgg(path("s.ogg"), testSignal(2, frames, 44100.0), 2, 44100.0));
    const std::vector<int16_t> whole = decodeAll(path("s.ogg"));
    ASSERT_EQ(int64_t(whole.size()), frames * 2);

    Held<AudioFile> file(oggFileAt(path("s.ogg")));
    ASSERT_TRUE(file->openInMode(kAudioOpenRead));
    // The list mixes steps forward and back, the frames on either side of 2048, the last full
    // block of 64 and the last single frame.
    const int64_t positions[] = {1, 0, 2047, 2048, 2049, 30000, 4, frames - 64, 0, frames - 1};
    std::vector<uint8_t> block(64 * 4);
    // Each round begins where the one before stopped. After the round at frames - 64 the position
    // is 49936 + 64 = 50000, the end, so the next round's first read must give 0 instead of data.
    for (const int64_t at : positions) {
        SCOPED_TRACE(at);
        // Decode something first, so that stale bytes would show.
        if (file->getPosition() < frames)
            ASSERT_GT(file->readFrames(10, block.data()), 0);
        else
            EXPECT_EQ(file->readFrames(10, block.data()), 0) << "the end";
        ASSERT_EQ(file->setPosition(at), at);
        EXPECT_EQ(file->getPosition(), at);
        // At 49999 one frame is left, so a request for 64 must answer 1.
        const int64_t want = std::min<int64_t>(64, frames - at);
        ASSERT_EQ(file->readFrames(64, block.data()), want);
        for (int64_t i = 0; i < want * 2; ++i)
            ASSERT_EQ(int16_t(block[size_t(2 * i)] | block[size_t(2 * i + 1)] << 8), whole[size_t(at * 2 + i)]) << i;
        EXPECT_EQ(file->getPosition(), at + want);
    }
    // Past the end the position stays.
    const int64_t before = file->getPosition();
    EXPECT_EQ(file->setPosition(frames + 1000), before);
    file->close();
}

TEST_F(OggFileTest, SeekToTheCurrentPositionTouchesNothing)
{
    ASSERT_TRUE(writeOgg(path("c.ogg"), testSignal(1, 20000, 44100.0), 1, 44100.0));
    Held<AudioFile> file(oggFileAt(path("c.ogg")));
    ASSERT_TRUE(file->ensureFormat());
    // The handler is made and driven directly, since AudioFile would work through a handler of its
    // own that counts nothing.
    Held<CountingHandler> handler(new CountingHandler(file.get()));
    ASSERT_TRUE(handler->openRead(fileSystemModeFor(kAudioOpenRead)));
    // Null would mean that openRead did not go through makeDecoder; the lines below dereference
    // it.
    ASSERT_NE(handler->counting, nullptr);
    EXPECT_EQ(handler->setPosition(0), 0);
    EXPECT_EQ(handler->counting->seeks, 0);
    std::vector<uint8_t> block(200);
    ASSERT_EQ(handler->readFrames(100, block.data()), 100);
    // Reading 100 frames has already brought the position to 100, so this is no move and the count
    // stays at 0. Going back to 0 afterwards is a real move and costs exactly one seek.
    EXPECT_EQ(handler->setPosition(100), 100);
    EXPECT_EQ(handler->counting->seeks, 0);
    EXPECT_EQ(handler->setPosition(0), 0);
    EXPECT_EQ(handler->counting->seeks, 1);
    // Reads ask for whole frames; a write while reading is refused.
    EXPECT_EQ(handler->readFrames(0, block.data()), -1);
    EXPECT_EQ(handler->writeFrames(10, block.data()), -1);
    // Closed first, so that the refusal below comes from the read-write mode and not from a
    // handler still open.
    EXPECT_TRUE(handler->close());
    EXPECT_FALSE(handler->openRead(fileSystemModeFor(kAudioOpenReadWrite)));
}

TEST_F(OggFileTest, NoReadsWhileWriting)
{
    Held<AudioFile> file(oggFileAt(path("w.ogg")));
    file->setNumChannels(1);
    file->setBitsPerSample(16);
    file->setObjectAttribute(OggEncoderAttribute::kName, new OggEncoderAttribute());
    ASSERT_TRUE(file->create());
    auto* handler = dynamic_cast<OggFileHandler*>(file->getHandler());
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(handler->getMode(), OggFileHandler::kWriting);
    // 200 zero bytes are 100 frames of mono 16-bit silence.
    std::vector<uint8_t> block(200);
    EXPECT_EQ(file->readFrames(10, block.data()), -1);
    EXPECT_EQ(file->setPosition(5), -1);
    EXPECT_EQ(file->writeFrames(100, block.data()), 100);
    // The length follows the frames accepted so far, before the file is closed.
    EXPECT_EQ(file->getLength(), 100);
    EXPECT_TRUE(file->close());
}

ID3v1Tag* readTag(const std::string& file)
{
    // The AudioFile is held only inside this function, so the tag needs a reference of its own to
    // outlive it. The caller takes over that reference and must release it, here through Held. The
    // result is null when the file has no such tag.
    Held<AudioFile> audio(oggFileAt(file));
    auto* tag = dynamic_cast<ID3v1Tag*>(audio->getObjectAttribute("ID3v1Tag"));
    if (tag)
        tag->retain();
    return tag;
}

TEST_F(OggFileTest, CommentsBecomeTheTag)
{
    struct Case {
        const char* name;
        std::vector<std::string> comments;
        const char* artist;
        const char* title;
        const char* album;
        int32_t genre;
        int32_t track;
        int32_t year;
    };
    // Fields that no comment sets keep their defaults: empty texts, genre 0, track 0, year 2000.
    // Genre 0 is thus the default, while a name not in the list gives 255; Rock is 17 in the ID3v1
    // list. Numbers stop at the first character that is not a digit, so 12/14 gives 12 and
    // 2003-05-01 gives 2003. ARTISTS shows that a name must match in full, not just by its
    // beginning.
    const Case cases[] = {
        {"none", {}, "", "", "", 0, 0, 2000},
        {"repeats", {"ARTIST=Ann", "ARTIST=Bo", "TITLE=T", "TITLE=U"}, "Ann/Bo", "T/U", "", 0, 0, 2000},
        {"lower-case names", {"artist=a", "Title=t", "album=x", "genre=Rock", "tracknumber=7", "date=1999"}, "a",
         "t", "x", 17, 7, 1999},
        {"unknown genre", {"GENRE=No Such Genre"}, "", "", "", 255, 0, 2000},
        {"numbers as atoi", {"TRACKNUMBER=12/14", "DATE=2003-05-01"}, "", "", "", 0, 12, 2003},
        {"other names and no '='", {"ARTISTS=no", "COMMENT=x", "ARTIST"}, "", "", "", 0, 0, 2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeRawOgg(path("t.ogg"), c.comments));
        Held<ID3v1Tag> tag(readTag(path("t.ogg")));
        ASSERT_NE(tag.get(), nullptr) << "every file gets a tag";
        EXPECT_STREQ(tag->artist.text(), c.artist);
        EXPECT_STREQ(tag->title.text(), c.title);
        EXPECT_STREQ(tag->album.text(), c.album);
        EXPECT_EQ(tag->genre, c.genre);
        EXPECT_EQ(tag->track, c.track);
        EXPECT_EQ(tag->year, c.year);
    }
}

TEST_F(OggFileTest, CommentTextsAreUtf8AndBounded)
{
    // "Café" in UTF-8; a character the application's encoding lacks; a run past the bound.
    const std::string longName(1500, 'x');
    // C3 A9 is é, which Mac Roman stores as 8E; E2 82 AC is the euro sign, DB there; E4 B8 80 has
    // no Mac Roman form and becomes a question mark. The two album texts would join to 3001
    // characters with the slash between them.
    ASSERT_TRUE(writeRawOgg(path("u.ogg"), {"ARTIST=Caf\xC3\xA9", "TITLE=\xE2\x82\xAC\xE4\xB8\x80", "ALBUM=" + longName,
                                            "ALBUM=" + longName}));
    Held<ID3v1Tag> tag(readTag(path("u.ogg")));
    ASSERT_NE(tag.get(), nullptr);
    EXPECT_STREQ(tag->artist.text(), "Caf\x8E") << "Mac Roman in memory";
    EXPECT_STREQ(tag->title.text(), "\xDB?") << "the euro sign is Mac Roman's; the CJK character is not";
    EXPECT_EQ(tag->album.length(), 1024) << "a joined field stops at 1 KB";

    // Written back: UTF-8 in the file, upper-case names; an empty field and a genre past the
    // list are left out.
    auto* out = new ID3v1Tag();
    out->artist = CmStr("Caf\x8E");
    // The value an unknown genre reads back as, so a tag taken from such a file does not gain a
    // genre name when written.
    out->genre = 255;
    out->track = 3;
    out->year = 1987;
    ASSERT_TRUE(writeOgg(path("v.ogg"), testSignal(1, 5000, 44100.0), 1, 44100.0, 16, false, nullptr, out));
    Held<AudioFile> audio(oggFileAt(path("v.ogg")));
    ASSERT_TRUE(audio->openInMode(kAudioOpenRead));
    OggDecoder* decoder = static_cast<OggFileHandler*>(audio->getHandler())->getDecoder();
    ASSERT_NE(decoder, nullptr);
    std::vector<std::string> fields;
    // The decoder belongs to the handler, so the comments are copied into strings before the file
    // is closed. Each copy uses the returned length and does not rely on a terminator.
    for (int32_t i = 0; i < decoder->countComments(); ++i) {
        int32_t length = 0;
        const char* text = decoder->getComment(i, length);
        fields.emplace_back(text, size_t(length));
    }
    // Comparing vectors checks the order of the fields as well as their number; title, album and
    // genre must be absent.
    const std::vector<std::string> expected = {"ARTIST=Caf\xC3\xA9", "TRACKNUMBER=3", "DATE=1987"};
    EXPECT_EQ(fields, expected);
    audio->close();
}

// An archive of the given class version.
class VersionedArchive : public FBinaryArchive {
public:
    // Sets the inherited classVersion_ directly, so the settings see the chosen version although
    // the stream has no class header. That is why the expected bytes below consist of the fields
    // alone.
    VersionedArchive(FStream* stream, bool writing, int32_t version) : FBinaryArchive(stream, writing)
    {
        classVersion_ = version;
    }
};

TEST_F(OggFileTest, EncoderSettingsArchive)
{
    OggEncoderAttribute defaults;
    EXPECT_FLOAT_EQ(defaults.quality, 0.5f);
    EXPECT_EQ(defaults.unused, 0.0f);
    EXPECT_EQ(defaults.serialNumber, 0);
    EXPECT_EQ(defaults.maxBitrate, -1);
    EXPECT_EQ(defaults.minBitrate, -1);
    EXPECT_EQ(defaults.nominalBitrate, -1);

    OggEncoderAttribute settings;
    // Four different bytes make a wrong byte order visible, and -2 in the next field differs from
    // the default of -1, so a field that was not read would show.
    settings.maxBitrate = 0x01020304;
    settings.minBitrate = -2;
    settings.nominalBitrate = 128000;
    settings.unused = 1.0f;
    settings.serialNumber = 77;
    settings.quality = 0.75f;
    Held<FMemoryStream> stream(new FMemoryStream());
    {
        VersionedArchive out(stream.get(), true, 1);
        ASSERT_TRUE(settings.write(out));
    }
    // Six big-endian fields of 4 bytes: maximum, minimum and nominal rate, unused, serial number,
    // quality. 128000 is 00 01 F4 00, 1.0f is 3F 80 00 00, 77 is 4D and 0.75f is 3F 40 00 00.
    // Changing the order or a width breaks settings already stored.
    const std::vector<uint8_t> golden = {0x01, 0x02, 0x03, 0x04, 0xFF, 0xFF, 0xFF, 0xFE, 0x00, 0x01, 0xF4, 0x00,
                                         0x3F, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x4D, 0x3F, 0x40, 0x00, 0x00};
    ASSERT_EQ(stream->getSize(), int64_t(golden.size()));
    EXPECT_EQ(std::memcmp(stream->getBuffer(), golden.data(), golden.size()), 0);

    for (const int32_t version : {0, 1}) {
        SCOPED_TRACE(version);
        // Version 0 stored no quality: it stops after the serial number.
        const size_t size = version == 0 ? golden.size() - 4 : golden.size();
        Held<FMemoryStream> in(new FMemoryStream(const_cast<uint8_t*>(golden.data()), int64_t(size)));
        VersionedArchive archive(in.get(), false, version);
        OggEncoderAttribute back;
        ASSERT_TRUE(back.read(archive));
        EXPECT_EQ(back.maxBitrate, 0x01020304);
        EXPECT_EQ(back.minBitrate, -2);
        EXPECT_EQ(back.nominalBitrate, 128000);
        EXPECT_EQ(back.unused, 1.0f);
        EXPECT_EQ(back.serialNumber, 77);
        // Reading version 0 must leave the constructor's 0.5 in place, because its 20 bytes hold
        // no quality.
        EXPECT_FLOAT_EQ(back.quality, version == 0 ? 0.5f : 0.75f);
        // One byte short fails.
        Held<FMemoryStream> shortIn(new FMemoryStream(const_cast<uint8_t*>(golden.data()), int64_t(size - 1)));
        // Version 0 gets 19 bytes and breaks off in the serial number; version 1 gets 23 and
        // breaks off in the quality.
        VersionedArchive shortArchive(shortIn.get(), false, version);
        EXPECT_FALSE(OggEncoderAttribute().read(shortArchive));
    }
}

// Byte offsets of every page of a file.
std::vector<size_t> pageStarts(const std::vector<uint8_t>& bytes)
{
    std::vector<size_t> starts;
    // Ogg pages begin with the four letters OggS. Adding 4 to the index, rather than taking it
    // from the size, keeps inputs under 4 bytes from wrapping the unsigned number.
    for (size_t i = 0; i + 4 <= bytes.size(); ++i)
        if (std::memcmp(bytes.data() + i, "OggS", 4) == 0)
            starts.push_back(i);
    return starts;
}

TEST_F(OggFileTest, ReadsOnPastAMissingPage)
{
    const int64_t frames = 44100 * 10;
    auto* best = new OggEncoderAttribute();
    best->quality = 1.0f;
    ASSERT_TRUE(writeOgg(path("h.ogg"), testSignal(2, frames, 44100.0), 2, 44100.0, 16, false, best));
    std::vector<uint8_t> bytes = readFileBytes(path("h.ogg"));
    const std::vector<size_t> starts = pageStarts(bytes);
    // With at least 9 pages the cut is at index 4 or later, past the headers at the front, and the
    // page after it exists to mark where the erased range ends.
    ASSERT_GT(starts.size(), 8u);
    // A page from the middle of the audio goes.
    const size_t cut = starts.size() / 2;
    // The pages behind the gap keep their sequence numbers, so the decoder meets a jump in the
    // numbering and must go on from there.
    bytes.erase(bytes.begin() + long(starts[cut]), bytes.begin() + long(starts[cut + 1]));
    writeFileBytes(path("h.ogg"), bytes);
    const std::vector<int16_t> decoded = decodeAll(path("h.ogg"));
    // All but about a page's worth of audio is still there.
    EXPECT_GT(int64_t(decoded.size()), frames * 2 * 3 / 4);
}

TEST_F(OggFileTest, DamagedFilesAreRefused)
{
    ASSERT_TRUE(writeOgg(path("d.ogg"), testSignal(2, 10000, 44100.0), 2, 44100.0));
    const std::vector<uint8_t> good = readFileBytes(path("d.ogg"));
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> noChannels = good;
    // The identification header's channel byte (page header of 28 bytes + 11).
    noChannels[28 + 11] = 0;
    // The cut at 58 leaves the 28-byte page header and the 30-byte identification packet, so the
    // comment and setup headers are missing.
    const Case cases[] = {
        {"empty", {}},
        {"not ogg", std::vector<uint8_t>(4000, 0x55)},
        {"first page only", std::vector<uint8_t>(good.begin(), good.begin() + 58)},
        {"no channels", noChannels},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFileBytes(path("x.ogg"), c.bytes);
        Held<AudioFile> file(oggFileAt(path("x.ogg")));
        EXPECT_FALSE(file->isValid());
        EXPECT_FALSE(file->openInMode(kAudioOpenRead));
    }
}

// An output that takes a set number of bytes, then nothing (or half of what it is given).
class RefusingStream : public FMemoryStream {
public:
    // The budget is checked before the write, not against its size: with 10 left, a write of 100
    // is still taken whole and the next is refused. In half mode a refusal is a short write, so
    // the encoder must compare the count and not just look for 0.
    int64_t write(const void* buffer, int64_t count) override
    {
        if (budget <= 0)
            return half ? FMemoryStream::write(buffer, count / 2) : 0;
        budget -= count;
        return FMemoryStream::write(buffer, count);
    }
    using FMemoryStream::write;
    int64_t budget = 0;
    bool half = false;
};

TEST_F(OggFileTest, AnOutputThatTakesNothingFailsTheWrite)
{
    Held<AudioFile> format(oggFileAt(path("o.ogg")));
    format->setNumChannels(2);
    format->setBitsPerSample(16);
    // One second of stereo at 16 bits: 176400 bytes for each write.
    const std::vector<uint8_t> pcm = encodeSamples(testSignal(2, 44100, 44100.0), 16, false);
    for (const bool half : {false, true}) {
        SCOPED_TRACE(half);
        OggEncoderAttribute settings;
        Held<OggEncoder> encoder(new OggEncoder());
        ASSERT_TRUE(encoder->configure(*format.get(), &settings));
        Held<RefusingStream> out(new RefusingStream());
        out->half = half;
        // Headers first: a refusing output fails the start.
        EXPECT_FALSE(encoder->start(out.get()));
        // Ends the failed attempt so that the same encoder can be configured again.
        encoder->finish();
        ASSERT_TRUE(encoder->configure(*format.get(), &settings));
        out->budget = 1 << 20;
        ASSERT_TRUE(encoder->start(out.get()));
        // The headers went out under the large budget; from here on audio pages are what the
        // output refuses.
        out->budget = 0;
        int64_t answer = 1;
        // The encoder may hold samples back until a page is full, so the refusal can surface some
        // writes later. The loop allows ten seconds of audio for it and stops at the first answer
        // that is not positive.
        for (int i = 0; i < 10 && answer > 0; ++i)
            answer = encoder->write(pcm.data(), int64_t(pcm.size()));
        EXPECT_EQ(answer, 0) << "a page the output did not take fails the write";
        encoder->finish();
    }
}

TEST_F(OggFileTest, AFullDiskFailsTheFile)
{
    // The limit takes effect only if these four seconds encode to more than 16384 bytes, that is,
    // to more than 32768 bit/s.
    const std::vector<float> signal = testSignal(2, 44100 * 4, 44100.0);
    bool written = true;
    {
        // The limit has a scope of its own, so it is gone before the result is checked and cannot
        // affect what the test writes afterwards.
        test::FileSizeLimit limit(16384);
        written = writeOgg(path("full.ogg"), signal, 2, 44100.0);
    }
    EXPECT_FALSE(written);
}

}} // namespace
} // namespace lumetra
