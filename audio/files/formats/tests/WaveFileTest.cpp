/*
 * Builds Wave files byte by byte, opens them through the audio file classes and checks which
 * headers are accepted, what is read from them and what is written back. A WaveLayout describes a
 * valid 16-bit stereo file; a test changes some of its parts, buildWave turns it into bytes, and
 * openBytes writes those to a temporary folder and tries to open them. Other tests go the opposite
 * way: they create a file, write frames, close it and compare the bytes on disk at fixed offsets.
 * A header is completed on close, so sizes are checked after it. The remaining tests cover
 * broadcast records, attribute import, damaged headers and writes cut short by a file size limit.
 */
#include "audio/files/formats/AudioAttribute.h"
#include "audio/files/formats/BroadcastAttributes.h"
#include "audio/files/formats/CodecAttributes.h"
#include "audio/files/formats/WaveFileHandler.h"
#include "audio/files/streams/AudioFile.h"
#include "audio/files/streams/AudioFileHandler.h"
#include "foundation/misc/CmDate.h"
#include "foundation/misc/CmTime.h"
#include "foundation/object/FClassRegistry.h"
#include "foundation/text/CmStr.h"
#include "persistence/files/FFileType.h"
#include "persistence/files/tests/FileSizeLimit.h"
#include "support/FormatTestSupport.h"

#include <gtest/gtest.h>

#include <bit>
#include <filesystem>
#include <map>
#include <cstring>
#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using namespace lumetra::testing;

// The parts of a hand-made Wave file.
struct WaveLayout {
    // The defaults make a valid file, so a test states only what differs. The tags used below are
    // 1 for PCM, 2 for a codec that is not decoded, 3 for float and 0xFFFE for the extensible
    // form, whose real format stands in the extension.
    uint32_t tag = 1;
    uint32_t channels = 2;
    uint32_t rate = 44100;
    uint32_t bits = 16;
    int32_t align = -1; // -1: whole bytes per sample times channels
    int32_t extraSize = -1; // -1: no extra-size field
    // Written only when extraSize is not negative. The vector's own size determines the chunk
    // size, while extraSize is merely the value stored in the field, so a test has to set both.
    std::vector<uint8_t> extra;
    // 40 bytes are 10 frames of 16-bit stereo, the length many rows expect.
    std::vector<uint8_t> data = std::vector<uint8_t>(40, 0x11);
    // Kept apart from the real data size so that a header can claim more or less than the file
    // holds.
    int64_t dataSizeField = -1; // -1: the data's size
    Bytes before = Bytes(false); // chunks before "fmt "
    Bytes between = Bytes(false); // chunks between "fmt " and "data"
};

std::vector<uint8_t> buildWave(const WaveLayout& s)
{
    Bytes b(false);
    b.id("RIFF").u32(0).id("WAVE").raw(s.before.data);
    // Bits are rounded up to whole bytes: 12 bits give (12 + 7) / 8 = 2 bytes, times 2 channels is
    // 4. An explicit 0 is taken as it is, since only negative values ask for the calculation.
    const uint32_t align = s.align >= 0 ? uint32_t(s.align) : (s.bits + 7) / 8 * s.channels;
    // The body is 16 bytes, or 18 plus the extra data when the size field is present: the 22-byte
    // extension gives 40.
    const uint32_t fmtSize = 16 + (s.extraSize >= 0 ? 2 + uint32_t(s.extra.size()) : 0);
    b.id("fmt ").u32(fmtSize).u16(s.tag).u16(s.channels).u32(s.rate).u32(align * s.rate).u16(align).u16(s.bits);
    if (s.extraSize >= 0)
        b.u16(uint32_t(s.extraSize)).raw(s.extra);
    b.raw(s.between.data);
    b.id("data").u32(s.dataSizeField >= 0 ? uint32_t(s.dataSizeField) : uint32_t(s.data.size())).raw(s.data);
    // The RIFF size can be filled in only when everything has been appended. It leaves out the 8
    // bytes of the chunk's own id and size field.
    b.patch32(4, uint32_t(b.size() - 8));
    return b.data;
}

// The 22-byte extension: valid bits, speaker mask, sub-format GUID.
std::vector<uint8_t> extensible(uint32_t bits, uint32_t mask, uint32_t subFormat)
{
    Bytes e(false);
    // The first 16 bits of the GUID carry the format tag, 1 for PCM or 3 for float, and the rest
    // is the fixed tail such sub-formats share. The fields add up to 2 + 4 + 16 = 22 bytes.
    e.u16(bits).u32(mask).u16(subFormat).u16(0).u32(0x00100000).u32(0xAA000080).u32(0x719B3800);
    return e.data;
}

class WaveFileTest : public ::testing::Test {
protected:
    void SetUp() override { startFormats(); }
    std::string path(const std::string& name) const { return folder / name; }
    // Writes the bytes and opens them as a file object (one reference); opened tells
    // whether the header was accepted.
    AudioFile* openBytes(const std::vector<uint8_t>& bytes, bool& opened, const std::string& name = "t.wav")
    {
        // Tests that use the default name overwrite the same file each time, so an earlier object
        // should be released before the next call.
        writeFileBytes(path(name), bytes);
        AudioFile* file = audioFileAt(path(name));
        // The result is handed out through opened while the object is returned in either case,
        // because tests also inspect files whose header was refused. The caller must release it.
        opened = file->openInMode(kAudioOpenRead);
        if (opened)
            file->close();
        return file;
    }
    bool accepts(const WaveLayout& layout)
    {
        bool opened = false;
        openBytes(buildWave(layout), opened)->release();
        return opened;
    }

    TempFolder folder;
};

TEST_F(WaveFileTest, ProbeNeedsFifteenBytes)
{
    // 15 bytes are just enough for "RIFF", the size, "WAVE" and "fmt" without its trailing blank.
    // The size bytes are arbitrary and do not keep the probe from matching.
    const char head[] = "RIFF\x01\x02\x03\x04WAVEfmt";
    EXPECT_NE(WaveFileHandler::probeWave(head, 15), nullptr);
    EXPECT_EQ(WaveFileHandler::probeWave(head, 14), nullptr);
    char other[16];
    std::memcpy(other, head, 15);
    other[8] = 'X';
    EXPECT_EQ(WaveFileHandler::probeWave(other, 15), nullptr);
    EXPECT_STREQ(WaveFileHandler::getFileType(0)->getExtension(), "wav");
    // A null result marks the end of the handler's file types, so index 0 is the only one.
    EXPECT_EQ(WaveFileHandler::getFileType(1), nullptr);
}

TEST_F(WaveFileTest, NewStereoFileHeaderAndItsUpdate)
{
    AudioFile* file = audioFileAt(path("new.wav"));
    file->setSampleRate(44100);
    file->setNumChannels(2);
    file->setBitsPerSample(16);
    ASSERT_TRUE(file->create());
    std::vector<uint8_t> header = readFileBytes(path("new.wav"));
    // The header is 12 bytes of RIFF and WAVE, 24 of "fmt ", 60 of "cue " and 8 of the data
    // chunk's header, 104 in all. The offsets checked below follow from these parts.
    ASSERT_EQ(header.size(), 104u);
    EXPECT_EQ(idAt(header, 0), "RIFF");
    EXPECT_EQ(le32(header, 4), 96u);
    EXPECT_EQ(idAt(header, 8), "WAVE");
    EXPECT_EQ(idAt(header, 12), "fmt ");
    EXPECT_EQ(le32(header, 16), 16u);
    const std::vector<uint32_t> fmt = {le16(header, 20), le16(header, 22), le32(header, 24),
                                       le32(header, 28), le16(header, 32), le16(header, 34)};
    // Tag, channels, rate, bytes per second, block align and bits: 2 channels * 2 bytes = 4 per
    // frame, and 44100 * 4 = 176400 per second.
    EXPECT_EQ(fmt, (std::vector<uint32_t>{1, 2, 44100, 176400, 4, 16}));
    EXPECT_EQ(idAt(header, 36), "cue ");
    // 52 bytes hold the 4-byte count and two cue points of 24 bytes, room for one loop. The zeroed
    // body has a count of 0, so the space is reserved without declaring a loop.
    EXPECT_EQ(le32(header, 40), 52u);
    EXPECT_TRUE(std::all_of(header.begin() + 44, header.begin() + 96, [](uint8_t c) { return c == 0; }));
    EXPECT_EQ(idAt(header, 96), "data");
    EXPECT_EQ(le32(header, 100), 0u);
    EXPECT_EQ(file->getDataOffset(), 104);

    // 2000 values are 1000 stereo frames. The ramp runs from -5000 to 8993, so it stays in the
    // 16-bit range and neighbouring samples differ, which makes shifted or swapped data visible.
    std::vector<int16_t> samples(2000);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t(i * 7 - 5000);
    ASSERT_EQ(file->writeFrames(1000, samples.data()), 1000);
    ASSERT_TRUE(file->close());
    file->release();
    std::vector<uint8_t> bytes = readFileBytes(path("new.wav"));
    // Closing has filled in the sizes: 1000 frames * 4 bytes = 4000 of data, and 104 + 4000 - 8 =
    // 4096 for RIFF.
    EXPECT_EQ(le32(bytes, 100), 4000u);
    EXPECT_EQ(le32(bytes, 4), 4096u);

    AudioFile* back = audioFileAt(path("new.wav"));
    EXPECT_EQ(back->getLength(), 1000);
    EXPECT_EQ(back->getNumChannels(), 2);
    EXPECT_EQ(back->getSampleRate(), 44100.0);
    EXPECT_EQ(back->isBigEndian(), 0);
    // The reserved cue chunk is what allows one loop here, although none is stored.
    EXPECT_EQ(back->getMaxLoops(), 1);
    EXPECT_EQ(back->getLoopCount(), 0);
    ASSERT_TRUE(back->openInMode(kAudioOpenRead));
    ASSERT_EQ(back->setPosition(0), 0);
    std::vector<int16_t> read(2000);
    ASSERT_EQ(back->readFrames(1000, read.data()), 1000);
    EXPECT_EQ(read, samples);
    back->close();
    back->release();
}

// Creating a 32-bit file switches it to float although no sample type was set. Its header differs
// from the PCM one by a 10-byte "Fake" chunk and a "fmt " body of 18 bytes, which moves the data
// from 104 to 116.
TEST_F(WaveFileTest, NewFloatFileHasTagThreeAndAFakeChunkAndReadsBack)
{
    AudioFile* file = audioFileAt(path("float.wav"));
    file->setSampleRate(48000);
    file->setNumChannels(1);
    file->setBitsPerSample(32);
    ASSERT_TRUE(file->create());
    EXPECT_EQ(file->getSampleType(), kSampleFloat);
    auto* codec = static_cast<CodecAttributes*>(file->getObjectAttribute("Codec Attributes"));
    ASSERT_NE(codec, nullptr);
    EXPECT_EQ(codec->formatTag, 3);
    EXPECT_EQ(file->getDataOffset(), 116);
    const float samples[3] = {0.5f, -1.0f, 0.25f};
    ASSERT_EQ(file->writeFrames(3, samples), 3);
    ASSERT_TRUE(file->close());
    file->release();

    std::vector<uint8_t> bytes = readFileBytes(path("float.wav"));
    // The "Fake" chunk has 8 bytes of header and 2 of body, so it fills 12 to 21 and "fmt " starts
    // at 22.
    EXPECT_EQ(idAt(bytes, 12), "Fake");
    EXPECT_EQ(le32(bytes, 16), 2u);
    EXPECT_EQ(idAt(bytes, 22), "fmt ");
    EXPECT_EQ(le32(bytes, 26), 18u);
    EXPECT_EQ(le16(bytes, 30), 3u);
    EXPECT_EQ(le16(bytes, 46), 0u); // extra-data size
    EXPECT_EQ(idAt(bytes, 108), "data");
    EXPECT_EQ(le32(bytes, 112), 12u);
    EXPECT_EQ(le32(bytes, 4), bytes.size() - 8);

    AudioFile* back = audioFileAt(path("float.wav"));
    ASSERT_TRUE(back->openInMode(kAudioOpenRead));
    EXPECT_EQ(back->getSampleType(), kSampleFloat);
    EXPECT_EQ(back->getBitsPerSample(), 32);
    float read[3] = {};
    ASSERT_EQ(back->readFrames(3, read), 3);
    // Compares the bit patterns, so the samples must come back without conversion.
    EXPECT_EQ(std::memcmp(read, samples, sizeof read), 0);
    back->close();
    back->release();
}

// A row spoils the file before building, through layout, or afterwards, through bytes; null skips
// that step. The members are plain function pointers, so the lambdas in the table must not capture
// anything.
struct Refusal {
    const char* what;
    void (*layout)(WaveLayout&);
    void (*bytes)(std::vector<uint8_t>&) = nullptr;
};

TEST_F(WaveFileTest, RefusesEveryMalformedHeader)
{
    // A row departs from a valid 16-bit stereo file in one respect. Where zero channels or zero
    // bits would also make the calculated block align zero, the row sets align to 2, so that the
    // wrong align is not simply the calculated 0. The byte patches rely on the default layout: the
    // "fmt " size is at 16 and the data id at 36.
    const Refusal rows[] = {
        {"first chunk not RIFF", nullptr, [](std::vector<uint8_t>& b) { std::memcpy(b.data(), "RIFX", 4); }},
        {"form not WAVE", nullptr, [](std::vector<uint8_t>& b) { std::memcpy(b.data() + 8, "AVI ", 4); }},
        {"second RIFF", [](WaveLayout& s) { s.between.id("RIFF").u32(4).id("WAVE"); }},
        {"second fmt", [](WaveLayout& s) {
             // This repeats the values of the default format exactly, so only the presence of a
             // second "fmt " chunk can cause the refusal.
             s.between.id("fmt ").u32(16).u16(1).u16(2).u32(44100).u32(176400).u16(4).u16(16);
         }},
        {"rate 384001", [](WaveLayout& s) { s.rate = 384001; }},
        {"rate 0", [](WaveLayout& s) { s.rate = 0; }},
        {"rate negative", [](WaveLayout& s) { s.rate = 0x80000000u; }},
        {"no channels", [](WaveLayout& s) { s.channels = 0, s.align = 2; }},
        {"257 channels", [](WaveLayout& s) { s.channels = 257; }},
        {"0 bits", [](WaveLayout& s) { s.bits = 0, s.align = 2; }},
        {"33 bits", [](WaveLayout& s) { s.bits = 33; }},
        {"block align 0", [](WaveLayout& s) { s.align = 0; }},
        {"block align below a frame", [](WaveLayout& s) { s.align = 3; }},
        {"block align above a frame", [](WaveLayout& s) { s.align = 8; }},
        {"float of 16 bits", [](WaveLayout& s) { s.tag = 3, s.extraSize = 0; }},
        {"float of 64 bits", [](WaveLayout& s) { s.tag = 3, s.bits = 64, s.extraSize = 0; }},
        {"extensible with another codec", [](WaveLayout& s) {
             // The extension agrees with the 16-bit stereo layout, leaving the sub-format 2 as the
             // only thing to refuse.
             s.tag = 0xFFFE, s.extra = extensible(16, 3, 2), s.extraSize = 22;
         }},
        {"fmt body of 14 bytes", nullptr, [](std::vector<uint8_t>& b) { b[16] = 14; }},
        {"no data chunk", nullptr, [](std::vector<uint8_t>& b) { std::memcpy(b.data() + 36, "date", 4); }},
        {"cut inside the fmt chunk", nullptr, [](std::vector<uint8_t>& b) { b.resize(30); }},
    };
    for (const Refusal& row : rows) {
        WaveLayout layout;
        if (row.layout)
            row.layout(layout);
        // The layout must be changed before this call and the bytes after it, since the patches
        // work on the finished file.
        std::vector<uint8_t> bytes = buildWave(layout);
        if (row.bytes)
            row.bytes(bytes);
        bool opened = true;
        AudioFile* file = openBytes(bytes, opened);
        EXPECT_FALSE(opened) << row.what;
        // A refused header must not leave a length behind from the part that was already parsed.
        EXPECT_EQ(file->getLength(), 0) << row.what;
        file->release();
    }
}

// A codec that cannot be decoded fails the open but is not treated like a malformed header: the
// file is flagged, and its format record stays available with block align and extra bytes
// unchanged.
TEST_F(WaveFileTest, UndecodableCodecKeepsItsRecord)
{
    WaveLayout layout;
    layout.tag = 2;
    layout.bits = 4;
    layout.align = 2048;
    layout.extraSize = 2;
    layout.extra = {0xF4, 0x07};
    bool opened = true;
    AudioFile* file = openBytes(buildWave(layout), opened);
    EXPECT_FALSE(opened);
    EXPECT_TRUE(file->hasFileFlag(AudioFile::kUndecodable));
    auto* attribute = AudioAttribute::findIn(file->getAttributeList(), "Codec Attributes");
    ASSERT_NE(attribute, nullptr);
    auto* codec = static_cast<CodecAttributes*>(attribute->getObject());
    EXPECT_EQ(codec->formatTag, 2);
    EXPECT_EQ(codec->blockAlign, 2048);
    ASSERT_EQ(codec->extraSize, 2);
    EXPECT_EQ(codec->extraData, (std::vector<uint8_t>{0xF4, 0x07}));
    file->release();
}

// A change to the default layout and the values expected after opening it. In sampleType, 0 is
// unsigned, 1 signed and 2 float. The length is in whole frames.
struct Acceptance {
    const char* what;
    void (*change)(WaveLayout&);
    int32_t bits;
    int32_t bytesPerFrame;
    int32_t sampleType;
    int64_t length;
};

TEST_F(WaveFileTest, AcceptsEveryFormItReads)
{
    // The length is the data really present divided by the frame size: 36 bytes of 24-bit stereo
    // are 36 / 6 = 6 frames. A size field of 7 gives 7 / 4 = 1 whole frame, and one of 4000 over
    // 40 bytes still gives 10. An odd chunk must be passed correctly with or without its pad byte,
    // or the chunk after it would be missed.
    const Acceptance rows[] = {
        {"16-bit stereo", [](WaveLayout&) {}, 16, 4, 1, 10},
        {"8-bit unsigned", [](WaveLayout& s) { s.bits = 8; }, 8, 2, 0, 20},
        {"tag 0 is 8 bits", [](WaveLayout& s) { s.tag = 0, s.bits = 8; }, 8, 2, 0, 20},
        {"12 bits as 16", [](WaveLayout& s) { s.bits = 12; }, 16, 4, 1, 10},
        {"24 bits", [](WaveLayout& s) { s.bits = 24, s.data.resize(36); }, 24, 6, 1, 6},
        {"32-bit integer", [](WaveLayout& s) { s.bits = 32; }, 32, 8, 1, 5},
        {"32-bit float", [](WaveLayout& s) { s.tag = 3, s.bits = 32, s.extraSize = 0; }, 32, 8, 2, 5},
        {"float without extra size", [](WaveLayout& s) { s.tag = 3, s.bits = 32; }, 32, 8, 2, 5},
        {"extensible int32", [](WaveLayout& s) {
             // Both this row and the next have the extensible tag and 32 bits, so only the
             // sub-format separates them: 1 means integer and 3 means float.
             s.tag = 0xFFFE, s.bits = 32, s.extra = extensible(32, 3, 1), s.extraSize = 22;
         }, 32, 8, 1, 5},
        {"extensible float", [](WaveLayout& s) {
             s.tag = 0xFFFE, s.bits = 32, s.extra = extensible(32, 3, 3), s.extraSize = 22;
         }, 32, 8, 2, 5},
        {"rate 384000", [](WaveLayout& s) { s.rate = 384000; }, 16, 4, 1, 10},
        {"one channel", [](WaveLayout& s) { s.channels = 1; }, 16, 2, 1, 20},
        {"256 channels", [](WaveLayout& s) { s.channels = 256, s.data.resize(512 * 3); }, 16, 512, 1, 3},
        {"data claims more than the file", [](WaveLayout& s) { s.dataSizeField = 4000; }, 16, 4, 1, 10},
        {"data of an odd size", [](WaveLayout& s) { s.dataSizeField = 7; }, 16, 4, 1, 1},
        {"data header at the end", [](WaveLayout& s) { s.data.clear(), s.dataSizeField = 100; }, 16, 4, 1, 0},
        {"odd LIST with its pad", [](WaveLayout& s) { s.between.id("LIST").u32(3).u8('a').u8('b').u8('c').u8(0); },
         16, 4, 1, 10},
        {"odd LIST without a pad", [](WaveLayout& s) { s.between.id("LIST").u32(3).u8('a').u8('b').u8('c'); },
         16, 4, 1, 10},
        {"odd bext before fmt", [](WaveLayout& s) { s.before.id("bext").u32(5).zeros(6); }, 16, 4, 1, 10},
    };
    for (const Acceptance& row : rows) {
        WaveLayout layout;
        row.change(layout);
        bool opened = false;
        AudioFile* file = openBytes(buildWave(layout), opened);
        EXPECT_TRUE(opened) << row.what;
        EXPECT_EQ(file->getBitsPerSample(), row.bits) << row.what;
        EXPECT_EQ(file->getBytesPerFrame(), row.bytesPerFrame) << row.what;
        EXPECT_EQ(file->getSampleType(), row.sampleType) << row.what;
        EXPECT_EQ(file->getLength(), row.length) << row.what;
        EXPECT_EQ(file->isBigEndian(), 0) << row.what;
        file->release();
    }
}

TEST_F(WaveFileTest, CuePointsPairIntoLoops)
{
    // Appends one cue point of 24 bytes: id, position, chunk id, chunk start, block start and
    // sample offset. The offset is stored as the position too, so a test does not show which of
    // the two is read.
    auto cue = [](uint32_t id, const char* chunk, uint32_t blockStart, uint32_t offset, Bytes& b) {
        b.u32(id).u32(offset).id(chunk).u32(0).u32(blockStart).u32(offset);
    };
    WaveLayout layout;
    // The count and the six points make a body of 4 + 24 * 6 = 148 bytes. Points that do not
    // belong to the data chunk's first block are passed over.
    layout.between.id("cue ").u32(4 + 24 * 6).u32(6);
    cue(0, "data", 0, 10, layout.between);
    cue(1, "LIST", 0, 11, layout.between); // not in the data chunk
    cue(2, "data", 5, 12, layout.between); // not at block start 0
    cue(3, "data", 0, 20, layout.between);
    cue(4, "data", 0, 30, layout.between);
    cue(5, "data", 0, 40, layout.between); // left without a partner
    bool opened = false;
    AudioFile* file = openBytes(buildWave(layout), opened);
    ASSERT_TRUE(opened);
    EXPECT_EQ(file->getMaxLoops(), 3); // from the chunk size: ((148 - 4) / 24) / 2
    // Capacity counts the skipped points as well, while the loops come from accepted points in
    // file order: 10 pairs with 20, and 30 with 40.
    EXPECT_EQ(file->getLoopPoints(), (std::vector<int64_t>{10, 20, 30, 40}));
    file->release();

    // A count beyond the chunk reads only the points the chunk holds.
    WaveLayout lying;
    lying.between.id("cue ").u32(4 + 24 * 2).u32(1000000);
    cue(0, "data", 0, 1, lying.between);
    cue(1, "data", 0, 9, lying.between);
    file = openBytes(buildWave(lying), opened);
    ASSERT_TRUE(opened);
    // The capacity comes from the chunk size too and ignores the stored count: ((52 - 4) / 24) / 2
    // = 1.
    EXPECT_EQ(file->getMaxLoops(), 1);
    EXPECT_EQ(file->getLoopPoints(), (std::vector<int64_t>{1, 9}));
    file->release();
}

// A loop set before create must survive a write and a read. Then a header update with more loops
// than the chunk can hold must leave the rest of the file as it is.
TEST_F(WaveFileTest, LoopsRoundTripAndTheUpdateWritesOnlyWhatTheCueChunkHolds)
{
    AudioFile* file = audioFileAt(path("loop.wav"));
    file->setNumChannels(1);
    ASSERT_TRUE(file->addLoop(100, 900));
    ASSERT_TRUE(file->create());
    std::vector<int16_t> silence(1000);
    ASSERT_EQ(file->writeFrames(1000, silence.data()), 1000);
    ASSERT_TRUE(file->close());
    file->release();

    AudioFile* back = audioFileAt(path("loop.wav"));
    int64_t start = 0, end = 0;
    ASSERT_TRUE(back->getLoop(0, start, end));
    EXPECT_EQ(start, 100);
    EXPECT_EQ(end, 900);
    // Two loops in a chunk with room for two cue points: only the first is written.
    back->getLoopPoints() = {5, 50, 60, 70};
    // The header is rewritten in place, which needs write access. The data chunk follows the cue
    // chunk directly, so the cue chunk cannot grow without running into it.
    ASSERT_TRUE(back->openInMode(kAudioOpenReadWrite));
    ASSERT_TRUE(back->flushHeader(true));
    back->close();
    back->release();
    std::vector<uint8_t> bytes = readFileBytes(path("loop.wav"));
    // The cue body starts at 44 with its count, and the points follow at 48 and 72. The sample
    // offset is the last field of a point, 20 bytes in, so the two are read at 68 and 92.
    EXPECT_EQ(le32(bytes, 44), 2u);
    EXPECT_EQ(le32(bytes, 44 + 4 + 20), 5u);
    EXPECT_EQ(le32(bytes, 44 + 28 + 20), 50u);
    // Still 1000 mono frames * 2 bytes: the data size behind the cue chunk was not overwritten by
    // the second loop.
    EXPECT_EQ(le32(bytes, 100), 2000u);
}

TEST_F(WaveFileTest, ChannelNamesComeFromTheSpeakerMask)
{
    struct Row {
        uint32_t channels;
        uint32_t mask;
        int32_t index;
        const char* name;
    };
    // A channel's name belongs to the set bit of the same rank, counted from the lowest. Mask
    // 0x60F has bits 0 to 3, 9 and 10, so index 4 is bit 9, "Sl", where 0x3F would give bit 4.
    // Bits beyond the channel count, as in 0x3FFFF, do not shift the names below them.
    const Row rows[] = {
        {6, 0x3F, 0, "L"},  {6, 0x3F, 3, "LFE"}, {6, 0x3F, 5, "Rs"}, {9, 0x1FF, 8, "Sc"},
        {6, 0x60F, 4, "Sl"}, {6, 0x60F, 5, "Sr"}, {6, 0x3FFFF, 5, "Rs"},
    };
    for (const Row& row : rows) {
        WaveLayout layout;
        layout.tag = 0xFFFE;
        layout.channels = row.channels;
        layout.extra = extensible(16, row.mask, 1);
        layout.extraSize = 22;
        // Four frames of 16-bit samples, sized by the channel count so that the data is whole
        // frames in each row.
        layout.data.assign(row.channels * 2 * 4, 0);
        bool opened = false;
        AudioFile* file = openBytes(buildWave(layout), opened);
        ASSERT_TRUE(opened);
        // The "?" is a marker that shows whether the call wrote a name at all.
        CmStr name("?");
        ASSERT_TRUE(file->getHandler()->getChannelName(row.index, name));
        EXPECT_STREQ(name.text(), row.name) << row.channels << " " << row.mask << " " << row.index;
        file->release();
    }
    // More channels than set bits: true, the name unchanged.
    WaveLayout layout;
    layout.tag = 0xFFFE;
    layout.channels = 4;
    layout.extra = extensible(16, 0x3, 1);
    layout.extraSize = 22;
    layout.data.assign(32, 0);
    bool opened = false;
    AudioFile* file = openBytes(buildWave(layout), opened);
    ASSERT_TRUE(opened);
    CmStr name("?");
    EXPECT_TRUE(file->getHandler()->getChannelName(3, name));
    EXPECT_STREQ(name.text(), "?");
    // A record whose extra data cannot hold the mask names nothing.
    auto* codec = static_cast<CodecAttributes*>(file->getObjectAttribute("Codec Attributes"));
    // The speaker mask occupies bytes 2 to 5 of the extension, so 5 bytes cut off its last one.
    // The call must then return false instead of reading past the data.
    codec->setExtraData(codec->getExtraData(), 5);
    EXPECT_FALSE(file->getHandler()->getChannelName(0, name));
    file->release();
    // Stereo uses the plain names.
    WaveLayout stereo;
    file = openBytes(buildWave(stereo), opened);
    // A plain PCM stereo file has no extension and thus no mask, yet its second channel still has
    // a name.
    ASSERT_TRUE(file->getHandler()->getChannelName(1, name));
    EXPECT_STREQ(name.text(), "R");
    file->release();
}

TEST_F(WaveFileTest, SixChannelExtensibleFileKeepsItsRecordWhenRewritten)
{
    WaveLayout layout;
    layout.tag = 0xFFFE;
    layout.channels = 6;
    layout.bits = 24;
    layout.extra = extensible(24, 0x3F, 1);
    layout.extraSize = 22;
    layout.data.assign(18 * 5, 0x22);
    bool opened = false;
    AudioFile* source = openBytes(buildWave(layout), opened, "six.wav");
    ASSERT_TRUE(opened);

    AudioFile* copy = audioFileAt(path("copy.wav"));
    // The format must be copied before create, which writes the header from it.
    copy->copyFormat(*source);
    ASSERT_TRUE(copy->create());
    // The 40-byte "fmt " body makes the header 24 bytes longer than the 104 of a plain PCM file.
    EXPECT_EQ(copy->getDataOffset(), 128);
    std::vector<uint8_t> frames(18 * 5, 0x33);
    ASSERT_EQ(copy->writeFrames(5, frames.data()), 5);
    ASSERT_TRUE(copy->close());
    std::vector<uint8_t> bytes = readFileBytes(path("copy.wav"));
    EXPECT_EQ(le16(bytes, 20), 0xFFFEu);
    EXPECT_EQ(le32(bytes, 16), 40u);
    // The data size stands in the last 4 bytes before the frames: 5 frames * 18 bytes = 90.
    EXPECT_EQ(le32(bytes, 124), 90u);
    // The extension starts behind the 16 basic bytes and the 2-byte size field, at 20 + 18 = 38,
    // and runs for 22 bytes.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 38, bytes.begin() + 60), extensible(24, 0x3F, 1));
    copy->release();
    source->release();
}

// Creating a 32-bit file yields float in each of these cases. The given record survives only if
// its sub-format is float and its channels and rate match the file; otherwise the file would carry
// a header that contradicts its frames.
TEST_F(WaveFileTest, ANew32BitFileKeepsOnlyAnExtensibleFloatRecordOfItsOwnLayout)
{
    // Every other record a new 32-bit file was given becomes the plain float header.
    struct Case {
        const char* what;
        int32_t channels, recordChannels, recordRate;
        uint32_t subFormat;
        bool kept;
    } cases[] = {
        {"six float channels", 6, 6, 48000, 3, true},
        {"the PCM sub-format", 6, 6, 48000, 1, false},
        {"five channels in the record", 6, 5, 48000, 3, false},
        {"another rate in the record", 6, 6, 44100, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AudioFile* file = audioFileAt(path("f32.wav"));
        file->setSampleRate(48000);
        file->setNumChannels(c.channels);
        file->setBitsPerSample(32);
        // The record is consistent in itself, with block align and byte rate derived from its own
        // channels and rate. A rejected row therefore differs from the file only in the point it
        // names.
        auto* codec = new CodecAttributes(0xFFFE, c.recordChannels, c.recordRate, 32, 4 * c.recordChannels,
                                          4 * c.recordRate * c.recordChannels);
        const std::vector<uint8_t> extra = extensible(32, 0x3F, c.subFormat);
        codec->setExtraData(extra.data(), int32_t(extra.size()));
        file->setObjectAttribute("Codec Attributes", codec);
        ASSERT_TRUE(file->create());
        EXPECT_EQ(file->getSampleType(), kSampleFloat);
        // The kept 40-byte record puts the data at 128. The plain float header, with its "Fake"
        // chunk, puts it at 116.
        EXPECT_EQ(file->getDataOffset(), c.kept ? 128 : 116);
        const std::vector<float> frame(size_t(c.channels), 0.25f);
        ASSERT_EQ(file->writeFrames(1, frame.data()), 1);
        ASSERT_TRUE(file->close());
        file->release();
        const std::vector<uint8_t> bytes = readFileBytes(path("f32.wav"));
        // Stops the test before the fixed offsets below are read if the file came out too short.
        ASSERT_GE(bytes.size(), 48u);
        const size_t fmt = c.kept ? 12 : 22; // the plain float header follows its "Fake" chunk
        EXPECT_EQ(idAt(bytes, fmt), "fmt ");
        EXPECT_EQ(le16(bytes, fmt + 8), c.kept ? 0xFFFEu : 3u);
        EXPECT_EQ(le16(bytes, fmt + 10), uint32_t(c.channels));
        if (c.kept) {
            // The extension lies 26 bytes into the chunk: 8 of header, 16 of basic fields and 2 of
            // size. Here it runs from 38 to 60 and must equal what was given.
            EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + long(fmt) + 26, bytes.begin() + long(fmt) + 48), extra);
        }
        AudioFile* back = audioFileAt(path("f32.wav"));
        ASSERT_TRUE(back->openInMode(kAudioOpenRead));
        EXPECT_EQ(back->getSampleType(), kSampleFloat);
        EXPECT_EQ(back->getNumChannels(), c.channels);
        back->close();
        back->release();
    }
}

// The size field is the fixed part of 602 bytes plus the coding history, so 40 bytes of history
// give 642. Each change of the history has to keep it in step.
TEST(BroadcastAttributes, SizeFollowsTheCodingHistory)
{
    startFormats();
    auto* record = static_cast<BroadcastAttributes*>(FClassRegistry::getRegistry().createObject("BroadcastAttributes"));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->size, 602);
    // A null pointer with a positive size is refused, and the record stays as it was.
    EXPECT_FALSE(record->setCodingHistory(nullptr, 4));
    EXPECT_EQ(record->size, 602);
    const std::vector<uint8_t> history(40, 'h');
    ASSERT_TRUE(record->setCodingHistory(history.data(), 40));
    EXPECT_EQ(record->size, 642);
    auto* copy = static_cast<BroadcastAttributes*>(record->clone());
    EXPECT_EQ(copy->size, 642);
    EXPECT_EQ(copy->codingHistory, history);
    // Size 0 empties the history even though the pointer is valid, and counts as success. The copy
    // was compared before this point.
    ASSERT_TRUE(record->setCodingHistory(history.data(), 0));
    EXPECT_EQ(record->size, 602);
    copy->release();
    record->release();
}

TEST(BroadcastAttributes, TextsAreCutToTheirFieldsAndStampsHaveFixedForms)
{
    const std::string longText(300, 'd');
    BroadcastAttributes record(longText.c_str(), "someone", nullptr);
    // 300 characters are cut to the 256 of the field, which leaves no room for a terminator. The
    // string is therefore built with an explicit length here and for the date and time below.
    EXPECT_EQ(std::string(record.description, 256), std::string(256, 'd'));
    EXPECT_EQ(std::string(record.originator), "someone");
    // A null text gives an empty field.
    EXPECT_EQ(record.originatorReference[0], 0);
    // The constructor's date: year-month-day.
    EXPECT_EQ(record.originationDate[4], '-');
    EXPECT_EQ(record.originationTime[2], ':');

    // The arguments are day, month and year: 7, 3, 2024 becomes "2024:03:07". The setter separates
    // with colons, whereas the constructor's date has hyphens.
    record.setOriginationDate(CmDate(7, 3, 2024));
    EXPECT_EQ(std::string(record.originationDate, 10), "2024:03:07");
    record.setOriginationTime(CmTime(9, 5, 30));
    EXPECT_EQ(std::string(record.originationTime, 8), "09:05:30");
    EXPECT_EQ(record.timeReferenceLow, 0u);
    EXPECT_EQ(record.version, 0);
}

TEST_F(WaveFileTest, ImportTakesCodecBroadcastAndOriginOnlyWithBroadcast)
{
    CmArray list;
    // The list owns the attributes added to it, so the test does not delete them.
    list.setOwnershipMode(CmContainer::kModeOwned);
    list.add(new AudioAttribute(CmStr("Origin Time Attribute"), 2.0));
    list.add(new AudioAttribute(CmStr("RexAttribute"), int32_t(1)));
    AudioFile* file = audioFileAt(path("import.wav"));
    file->getHandler()->importAttributes(list);
    // The list offers an origin time, but without a broadcast record nothing is taken, not even
    // that.
    EXPECT_EQ(file->getAttributeList().getCount(), 0);

    list.add(new AudioAttribute(CmStr("Broadcast Attributes"), new BroadcastAttributes("a", "b", "c")));
    list.add(new AudioAttribute(CmStr("Codec Attributes"), new CodecAttributes()));
    file->getHandler()->importAttributes(list);
    // Three of the four attributes arrive: the broadcast record, the codec record and the origin
    // time. "RexAttribute" is left behind.
    ASSERT_EQ(file->getAttributeList().getCount(), 3);
    EXPECT_NE(file->getObjectAttribute("Broadcast Attributes"), nullptr);
    EXPECT_NE(file->getObjectAttribute("Codec Attributes"), nullptr);
    double origin = 0;
    EXPECT_TRUE(file->getFloatAttribute("Origin Time Attribute", origin));
    EXPECT_EQ(origin, 2.0);
    file->getHandler()->validateAttributes(); // one channel: the codec record goes
    EXPECT_EQ(file->getObjectAttribute("Codec Attributes"), nullptr);
    file->release();
}

// Feeds the reader a few hundred damaged variants of one small valid file. It may accept or refuse
// them, but an accepted one must not describe frames beyond the end of the file.
TEST_F(WaveFileTest, CorruptedHeadersFailCleanly)
{
    WaveLayout layout;
    // The cue chunk with one point and the odd LIST chunk are there so that damage also hits the
    // parsing of cue counts and pad bytes.
    layout.between.id("cue ").u32(28).u32(1).u32(0).u32(0).id("data").u32(0).u32(0).u32(4);
    layout.between.id("LIST").u32(3).u8('a').u8('b').u8('c').u8(0);
    const std::vector<uint8_t> valid = buildWave(layout);
    std::vector<std::vector<uint8_t>> corpus;
    // One file for each shorter length, from empty up to one byte less than the whole, so the cut
    // falls inside each field once.
    for (size_t n = 0; n < valid.size(); ++n)
        corpus.emplace_back(valid.begin(), valid.begin() + ptrdiff_t(n));
    // Only header bytes are changed, since the data body is at the end and is not parsed. Each
    // gets 0, 0xFF, its top bit flipped and its value plus one, to reach extreme, negative and
    // slightly wrong sizes.
    for (size_t i = 0; i < valid.size() - layout.data.size(); ++i)
        for (uint8_t value : {uint8_t(0), uint8_t(0xFF), uint8_t(valid[i] ^ 0x80), uint8_t(valid[i] + 1)}) {
            corpus.push_back(valid);
            corpus.back()[i] = value;
        }
    for (const std::vector<uint8_t>& bytes : corpus) {
        bool opened = false;
        AudioFile* file = openBytes(bytes, opened);
        // Some changes leave a readable header, for instance when the new value equals the old
        // one, so acceptance itself is no failure.
        if (opened) {
            EXPECT_GE(file->getLength(), 0);
            if (file->getLength() > 0) {
                EXPECT_LE(file->getDataOffset() + file->getLength() * file->getBytesPerFrame(), int64_t(bytes.size()));
            }
        }
        file->release();
    }
}

TEST(FailedWrites, AFileThatRefusesBytesFailsItsWritesOrItsClose)
{
    startFormats();
    TempFolder folder;
    // 100,000 stereo 16-bit frames are 400,000 bytes: a file that takes the whole header
    // and only part of the frames (64 KiB), one that takes all but the last byte of the
    // whole file, and one that takes every byte.
    constexpr int64_t kFrames = 100000;
    // One block of 4096 stereo frames, written over and over, since only sizes matter here.
    std::vector<int16_t> block(2 * 4096);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = int16_t(i * 13);
    // Returns the result of close and reports through everyWriteWhole whether create and the
    // writes succeeded. The caller needs both, because an error may show in only one of them.
    // Close is called even after a failure.
    auto writeAll = [&](AudioFile* file, bool& everyWriteWhole) {
        file->setSampleRate(48000);
        file->setNumChannels(2);
        file->setBitsPerSample(16);
        file->setSampleType(kSampleSigned);
        everyWriteWhole = file->create();
        for (int64_t done = 0; everyWriteWhole && done < kFrames;) {
            // The last block is shorter: 24 blocks make 98304 frames, which leaves 1696.
            const int64_t n = std::min<int64_t>(4096, kFrames - done);
            everyWriteWhole = file->writeFrames(n, block.data()) == n;
            done += n;
        }
        return file->close();
    };
    // The size of each format's whole file, written without a limit.
    std::map<std::string, rlim_t> whole;
    for (const char* extension : {".wav", ".aif"}) {
        AudioFile* file = audioFileAt(folder / (std::string("free") + extension));
        bool written = false;
        ASSERT_TRUE(writeAll(file, written));
        ASSERT_TRUE(written);
        file->release();
        whole[extension] = rlim_t(std::filesystem::file_size(folder / (std::string("free") + extension)));
    }
    struct Case {
        const char* name;
        int64_t short_; // bytes fewer than the whole file; -1: 64 KiB in all
    };
    const Case cases[] = {
        {"part.wav", -1}, {"part.aif", -1}, {"short.wav", 1}, {"short.aif", 1}, {"whole.wav", 0}, {"whole.aif", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder / c.name;
        const std::string extension = std::filesystem::path(path).extension().string();
        // For short_ 1 the limit is one byte less than the whole file, and for 0 exactly the whole
        // file, which must still succeed.
        const rlim_t limit = c.short_ < 0 ? 65536 : whole[extension] - rlim_t(c.short_);
        const bool fits = c.short_ == 0;
        AudioFile* file = audioFileAt(path);
        bool closed = false;
        bool everyWriteWhole = true;
        {
            // The limit has its own block so that it ends before the remaining closes and the
            // reading back.
            test::FileSizeLimit sizeLimit(limit);
            closed = writeAll(file, everyWriteWhole);
        }
        // A close that failed can leave the file counted as open, so it is closed until the count
        // is 0 and the object can be released.
        while (file->getOpenCount() > 0)
            file->close();
        // Whatever the disk refused is reported, by the write or at the latest by the close.
        EXPECT_EQ(closed && everyWriteWhole, fits);
        // The object remembers a failed write even after it was closed, and a file that fitted
        // must not be marked.
        EXPECT_EQ(file->hasWriteFailed(), !fits);
        file->release();
        if (fits) {
            // In this case the limit equals the whole size, so the file must reach it to the byte.
            EXPECT_EQ(std::filesystem::file_size(path), limit);
            AudioFile* back = audioFileAt(path);
            ASSERT_TRUE(back->openInMode(kAudioOpenRead));
            EXPECT_EQ(back->getLength(), kFrames);
            back->close();
            back->release();
        }
    }
}

}} // namespace
} // namespace lumetra
