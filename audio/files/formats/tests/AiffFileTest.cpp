/*
 * Checks how AIFF, AIFC and REX data is probed, read and written, mostly against files assembled
 * byte by byte in a temporary folder. An AiffLayout describes a header, buildAiff turns it into
 * bytes, and openBytes stores them and opens the result through AudioFile, whose getters the tests
 * then question. The writing tests go the other way: they create a file, compare fixed offsets in
 * its raw bytes and read it back through a second object. The formats have to be registered with
 * startFormats first, which the fixture does; the one test without the fixture calls it itself.
 */
#include "audio/files/formats/AIFFFileHandler.h"
#include "audio/files/formats/AiffRexData.h"
#include "audio/files/formats/AudioAttribute.h"
#include "audio/files/formats/ExtendedFloat.h"
#include "audio/files/streams/AudioFile.h"
#include "foundation/object/FArchive.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/files/FFileType.h"
#include "persistence/streams/FMemoryStream.h"
#include "support/FormatTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using namespace lumetra::testing;

std::vector<uint8_t> extended(double rate)
{
    // An 80-bit extended number takes ten bytes, and the buffer gets that size before its pointer
    // is handed over.
    std::vector<uint8_t> out(10);
    toExtended(rate, out.data());
    return out;
}

// The defaults describe a valid file: 10 mono frames of 16 bits are 10 * 2 = 20 bytes, the size of
// data. A row that widens the samples and still wants ten full frames has to resize data too, as
// the 32-bit rows do with 40 bytes.
struct AiffLayout {
    const char* form = "AIFF";
    uint32_t channels = 1;
    uint32_t frames = 10;
    uint32_t bits = 16;
    double rate = 44100;
    const char* compression = nullptr; // AIFC only
    uint32_t ssndOffset = 0;
    std::vector<uint8_t> data = std::vector<uint8_t>(20, 0x5A);
    Bytes before = Bytes(true); // chunks between COMM and SSND
    Bytes after = Bytes(true);  // chunks after SSND
};

// Lays the chunks out as FORM, COMM, before, SSND with its data, after. In a plain AIFF the
// channels are at offset 20, the frames at 22, the bits at 26, the rate at 28 and the next chunk
// at 38. Tests that patch finished bytes rely on these positions.
std::vector<uint8_t> buildAiff(const AiffLayout& s)
{
    Bytes b(true);
    // The FORM size is not known yet; a zero holds its place at offset 4 until patch32 fills it
    // in.
    b.id("FORM").u32(0).id(s.form);
    const bool aifc = std::strcmp(s.form, "AIFC") == 0;
    // An AIFC COMM adds 6 bytes to the 18 of AIFF: the four-character compression type and an
    // empty Pascal name, written as a zero count byte and a zero pad byte. 18 + 4 + 2 = 24.
    b.id("COMM").u32(aifc ? 24 : 18).u16(s.channels).u32(s.frames).u16(s.bits).raw(extended(s.rate));
    if (aifc)
        b.id(s.compression ? s.compression : "NONE").u8(0).u8(0);
    b.raw(s.before.data);
    // The SSND size counts its two 32-bit fields, the gap in front of the samples and the samples:
    // by default 8 + 0 + 20 = 28. The gap is really written as zeros, so the offset field and the
    // contents agree.
    b.id("SSND").u32(8 + s.ssndOffset + uint32_t(s.data.size())).u32(s.ssndOffset).u32(0).zeros(s.ssndOffset).raw(s.data);
    b.raw(s.after.data);
    // The FORM size leaves out the 8 bytes of its own id and size. The default layout is 74 bytes
    // long, which gives 66.
    b.patch32(4, uint32_t(b.size() - 8));
    return b.data;
}

// Appends one MARK entry: id, position and a counted name. Without a name it takes 2 + 4 + 1 + 1 =
// 8 bytes, the 8 found in the callers' chunk sizes. The callers write the chunk header and the
// marker count themselves.
void marker(Bytes& b, uint32_t id, uint32_t position, const std::string& name = "")
{
    b.u16(id).u32(position).u8(uint32_t(name.size()));
    for (char c : name)
        b.u8(uint8_t(c));
    // Count byte and text together must have an even length: "abcd" takes 1 + 4 = 5 bytes and gets
    // a pad byte, while a three-letter name fills 4 and gets none.
    if ((name.size() + 1) % 2)
        b.u8(0);
}

// Appends a whole INST chunk. s1 and s2 name the begin and end markers of the sustain loop, r1 and
// r2 those of the release loop. They are marker ids and not positions, so the reader has to look
// them up in MARK; the tests number their markers from 1 and pass 0 for a loop that is not there.
void inst(Bytes& b, uint32_t s1, uint32_t s2, uint32_t r1, uint32_t r2)
{
    // The 20 bytes are six single-byte fields, a 16-bit gain and two loops of three 16-bit words:
    // 6 + 2 + 12.
    b.id("INST").u32(20).u8(60).u8(0).u8(0).u8(127).u8(1).u8(127).u16(0);
    b.u16(1).u16(s1).u16(s2).u16(1).u16(r1).u16(r2);
}

// Each test gets a fixture object and thus a folder of its own, with the formats registered before
// its body runs.
class AiffFileTest : public ::testing::Test {
protected:
    void SetUp() override { startFormats(); }
    std::string path(const std::string& name) const { return folder / name; }
    // Writes the bytes under the given name, tries to open them for reading and reports the
    // outcome in opened. The file is returned even when it was refused, and the caller has to
    // release it either way.
    AudioFile* openBytes(const std::vector<uint8_t>& bytes, bool& opened, const std::string& name = "t.aif")
    {
        writeFileBytes(path(name), bytes);
        AudioFile* file = audioFileAt(path(name));
        opened = file->openInMode(kAudioOpenRead);
        // A file that opened is closed again at once, so callers put their questions to a closed
        // file.
        if (opened)
            file->close();
        return file;
    }
    TempFolder folder;
};

TEST_F(AiffFileTest, ProbesAndTypes)
{
    // The size field is zero in both arrays, so the probes must go by the two ids alone. Twelve
    // bytes are the least that hold the form type: with 11 its last letter lies outside the given
    // length, and the answer is null.
    const char aiff[] = "FORM\0\0\0\0AIFF";
    const char aifc[] = "FORM\0\0\0\0AIFC";
    EXPECT_EQ(AIFFFileHandler::probeAiff(aiff, 12), AIFFFileHandler::getFileType(0));
    EXPECT_EQ(AIFFFileHandler::probeAiff(aiff, 11), nullptr);
    EXPECT_EQ(AIFFFileHandler::probeAifc(aifc, 12), AIFFFileHandler::getFileType(1));
    EXPECT_EQ(AIFFFileHandler::probeAifc(aiff, 12), nullptr);
    EXPECT_EQ(AIFFFileHandler::getFileType(2), nullptr);
    EXPECT_STREQ(AIFFFileHandler::getRexFileType()->getExtension(), "rex");
}

TEST_F(AiffFileTest, HandlersRegisterInTableOrder)
{
    // Fatal on failure, because the lookups below need the indexes 0 to 2 to exist. An index
    // follows the order of registration, so a format registered at another place shifts these
    // numbers.
    ASSERT_GE(AudioFile::countHandlerTypes(), 4);
    EXPECT_STREQ(AudioFile::getHandlerFileType(0)->getDescription(), "AIFF File");
    EXPECT_STREQ(AudioFile::getHandlerFileType(1)->getDescription(), "AIFC File");
    EXPECT_STREQ(AudioFile::getHandlerFileType(2)->getDescription(), "REX File");
    // The PCM formats end with Wave; the compressed ones follow.
    std::vector<std::string> after;
    bool wave = false;
    for (int32_t i = 0; i < AudioFile::countHandlerTypes(); ++i) {
        const std::string name = AudioFile::getHandlerFileType(i)->getDescription();
        // The flag is still false while Wave itself is looked at and is set only further down, so
        // the list starts with the format behind it.
        if (wave)
            after.push_back(name);
        wave = wave || name == "Wave File";
    }
    EXPECT_EQ(after, (std::vector<std::string>{"Ogg Vorbis File", "MPEG Layer 3 File", "MPEG Layer 2 File", "MPEG File",
                                               "Dolby Digital File"}));
}

TEST_F(AiffFileTest, ExtendedRatesAreBitExact)
{
    struct Row {
        double rate;
        std::vector<uint8_t> bytes;
    };
    // The first two bytes hold the sign and the exponent, biased by 16383; the mantissa follows
    // with its leading 1 written out. 44100 lies between 2^15 and 2^16, so the exponent is 16383 +
    // 15 = 0x400E and the mantissa starts with 0xAC44, which is 44100. For 22050.5 the exponent is
    // one lower, and 0xAC45 is 44101, twice the rate.
    const Row rows[] = {
        {44100, {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}},
        {48000, {0x40, 0x0E, 0xBB, 0x80, 0, 0, 0, 0, 0, 0}},
        {8000, {0x40, 0x0B, 0xFA, 0x00, 0, 0, 0, 0, 0, 0}},
        {384000, {0x40, 0x11, 0xBB, 0x80, 0, 0, 0, 0, 0, 0}},
        {22050.5, {0x40, 0x0D, 0xAC, 0x45, 0, 0, 0, 0, 0, 0}},
        {1, {0x3F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Row& row : rows) {
        // Both directions are compared exactly, since these rates fit a double without rounding.
        EXPECT_EQ(extended(row.rate), row.bytes) << row.rate;
        EXPECT_EQ(fromExtended(row.bytes.data()), row.rate) << row.rate;
    }
    // The initializer leaves the other seven bytes zero. An exponent of all ones stands for
    // infinity in this format, and the reader turns it into NaN.
    const uint8_t infinity[10] = {0x7F, 0xFF, 0x80};
    EXPECT_TRUE(std::isnan(fromExtended(infinity)));
}

TEST_F(AiffFileTest, NewMonoFileHeaderAndItsUpdate)
{
    // Without samples the new file is 124 bytes long: 12 for FORM, 26 for COMM, 42 for MARK, 28
    // for INST and 16 for the head of SSND. The chunk offsets checked below are the running sums
    // 12, 38, 80 and 108.
    AudioFile* file = audioFileAt(path("new.aif"));
    file->setNumChannels(1);
    file->setBitsPerSample(16);
    file->setSampleRate(44100);
    ASSERT_TRUE(file->create());
    std::vector<uint8_t> h = readFileBytes(path("new.aif"));
    ASSERT_EQ(h.size(), 124u);
    EXPECT_EQ(idAt(h, 0), "FORM");
    EXPECT_EQ(be32(h, 4), 116u);
    EXPECT_EQ(idAt(h, 8), "AIFF");
    EXPECT_EQ(idAt(h, 12), "COMM");
    EXPECT_EQ(be32(h, 16), 18u);
    EXPECT_EQ(be16(h, 20), 1u);
    EXPECT_EQ(be16(h, 26), 16u);
    EXPECT_EQ(std::vector<uint8_t>(h.begin() + 28, h.begin() + 38), extended(44100));
    EXPECT_EQ(idAt(h, 38), "MARK");
    // A 2-byte count and four nameless markers of 8 bytes: 2 + 4 * 8 = 34.
    EXPECT_EQ(be32(h, 42), 34u);
    EXPECT_EQ(be16(h, 46), 4u);
    for (uint32_t k = 0; k < 4; ++k) {
        // Marker k starts at 48 + 8k with its id, and its position follows two bytes later; the
        // ids run from 1 to 4.
        EXPECT_EQ(be16(h, 48 + 8 * k), k + 1);
        EXPECT_EQ(be32(h, 50 + 8 * k), 0u);
    }
    EXPECT_EQ(idAt(h, 80), "INST");
    EXPECT_EQ(be32(h, 84), 20u);
    EXPECT_EQ(std::vector<uint8_t>(h.begin() + 88, h.begin() + 94), (std::vector<uint8_t>{60, 0, 0, 127, 1, 127}));
    // Gain, play modes and marker ids, 14 bytes together, stay zero while no loop is set.
    EXPECT_TRUE(std::all_of(h.begin() + 94, h.begin() + 108, [](uint8_t c) { return c == 0; }));
    EXPECT_EQ(idAt(h, 108), "SSND");
    EXPECT_EQ(be32(h, 112), 8u);
    EXPECT_EQ(file->getDataOffset(), 124);

    std::vector<uint8_t> samples(2000);
    // Neighbouring bytes differ, so swapped or shifted samples would show when the file is read
    // back.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = uint8_t(i * 13);
    ASSERT_EQ(file->writeFrames(1000, samples.data()), 1000);
    ASSERT_TRUE(file->close());
    file->release();
    h = readFileBytes(path("new.aif"));
    // 1000 frames of 2 bytes add 2000 to the FORM size, 116 to 2116, and to the SSND size, 8 to
    // 2008.
    EXPECT_EQ(be32(h, 4), 2116u);
    EXPECT_EQ(be32(h, 22), 1000u);
    EXPECT_EQ(be32(h, 112), 2008u);
    EXPECT_EQ(be32(h, 116), 0u);

    // A second object knows nothing of the first, so its answers come from disk. The getters are
    // asked before openInMode and have to read the header on their own.
    AudioFile* back = audioFileAt(path("new.aif"));
    EXPECT_EQ(back->getLength(), 1000);
    EXPECT_EQ(back->isBigEndian(), 1);
    // The empty loops of a new file are dropped; the four markers leave room for two.
    EXPECT_EQ(back->getLoopCount(), 0);
    EXPECT_EQ(back->getMaxLoops(), 2);
    ASSERT_TRUE(back->openInMode(kAudioOpenRead));
    ASSERT_EQ(back->setPosition(0), 0);
    std::vector<uint8_t> read(2000);
    ASSERT_EQ(back->readFrames(1000, read.data()), 1000);
    EXPECT_EQ(read, samples);
    back->close();
    back->release();
}

TEST_F(AiffFileTest, OneLoopIsWrittenTwiceAndReadBackMirrored)
{
    AudioFile* file = audioFileAt(path("loop.aif"));
    file->setNumChannels(2);
    file->setBitsPerSample(24);
    ASSERT_TRUE(file->addLoop(100, 900));
    ASSERT_TRUE(file->create());
    // The same offset as in a file without a loop: the room for four markers is there in either
    // case, and a loop only fills it.
    EXPECT_EQ(file->getDataOffset(), 124);
    // A stereo frame of 24 bits takes 2 * 3 = 6 bytes.
    std::vector<uint8_t> frames(6 * 1000, 1);
    ASSERT_EQ(file->writeFrames(1000, frames.data()), 1000);
    ASSERT_TRUE(file->close());
    file->release();
    std::vector<uint8_t> h = readFileBytes(path("loop.aif"));
    const uint32_t expected[4] = {100, 900, 100, 900};
    for (uint32_t k = 0; k < 4; ++k)
        EXPECT_EQ(be32(h, 50 + 8 * k), expected[k]);
    // The INST contents start at 88, and the two loops at 96, behind six single bytes and the
    // gain. The sustain loop has mode 1 and markers 1 and 2, the release loop mode 1 and markers 3
    // and 4, which hold the same positions.
    const std::vector<uint32_t> loops = {be16(h, 96), be16(h, 98), be16(h, 100), be16(h, 102), be16(h, 104), be16(h, 106)};
    EXPECT_EQ(loops, (std::vector<uint32_t>{1, 1, 2, 1, 3, 4}));

    AudioFile* back = audioFileAt(path("loop.aif"));
    // The count is that of the stored pairs. With kFirstLoopMirrored set the second pair is only
    // the copy of the first, so loop 0 can be asked for and loop 1 cannot.
    EXPECT_EQ(back->getLoopCount(), 2);
    EXPECT_TRUE(back->hasFileFlag(AudioFile::kFirstLoopMirrored));
    int64_t start = 0, end = 0;
    ASSERT_TRUE(back->getLoop(0, start, end));
    EXPECT_EQ(start, 100);
    EXPECT_EQ(end, 900);
    EXPECT_FALSE(back->getLoop(1, start, end));
    EXPECT_EQ(back->getBitsPerSample(), 24);
    back->release();
}

// One row of the loop table. The chunks function appends to the layout, points lists the expected
// starts and ends in turn, and maxLoops is the room the markers give: two markers for one loop,
// four for two.
struct LoopCase {
    const char* what;
    void (*chunks)(AiffLayout&);
    std::vector<int64_t> points;
    int16_t maxLoops;
    bool mirrored;
};

TEST_F(AiffFileTest, MarkersAndInstrumentLoopsResolveIntoLoops)
{
    // Loops named by INST come first, sustain before release: the ids 3, 4 and 1, 2 give {30, 40,
    // 10, 20}. Without INST the markers are paired in file order. Three markers give no loop and
    // no room for one, while a loop that ends before it starts is dropped but its room stays.
    const LoopCase rows[] = {
        {"sustain loop only",
         [](AiffLayout& s) {
             s.before.id("MARK").u32(2 + 8 * 2).u16(2);
             marker(s.before, 1, 1000), marker(s.before, 2, 5000);
             inst(s.before, 1, 2, 0, 0);
         },
         {1000, 5000}, 1, false},
        {"sustain and release alike",
         [](AiffLayout& s) {
             s.before.id("MARK").u32(2 + 8 * 2).u16(2);
             marker(s.before, 1, 1000), marker(s.before, 2, 5000);
             inst(s.before, 1, 2, 1, 2);
         },
         {1000, 5000, 1000, 5000}, 1, true},
        {"two different loops",
         [](AiffLayout& s) {
             s.before.id("MARK").u32(2 + 8 * 4).u16(4);
             marker(s.before, 1, 10), marker(s.before, 2, 20), marker(s.before, 3, 30), marker(s.before, 4, 40);
             inst(s.before, 3, 4, 1, 2);
         },
         {30, 40, 10, 20}, 2, false},
        {"four markers without loops",
         [](AiffLayout& s) {
             s.before.id("MARK").u32(2 + 8 * 4).u16(4);
             marker(s.before, 1, 10), marker(s.before, 2, 20), marker(s.before, 3, 30), marker(s.before, 4, 40);
         },
         {10, 20, 30, 40}, 2, false},
        {"three markers",
         [](AiffLayout& s) {
             s.before.id("MARK").u32(2 + 8 * 3).u16(3);
             marker(s.before, 1, 10), marker(s.before, 2, 20), marker(s.before, 3, 30);
         },
         {}, 0, false},
        {"named markers in two chunks",
         [](AiffLayout& s) {
             // The entry takes 2 + 4 + 1 + 4 + 1 = 12 bytes with its pad, which is 8 + 4. The
             // second marker sits in a chunk of its own, so the pair {10, 20} forms only if the
             // markers of both chunks are gathered.
             s.before.id("MARK").u32(2 + 8 + 4).u16(1);
             marker(s.before, 1, 10, "abcd");
             s.before.id("MARK").u32(2 + 8 + 2).u16(1);
             marker(s.before, 2, 20, "ab");
         },
         {10, 20}, 1, false},
        {"a backward loop is dropped",
         [](AiffLayout& s) {
             s.before.id("MARK").u32(2 + 8 * 2).u16(2);
             marker(s.before, 1, 500), marker(s.before, 2, 100);
         },
         {}, 1, false},
        {"a marker count beyond its chunk",
         [](AiffLayout& s) {
             // The count claims 60000 markers, but the 18 bytes of the chunk hold two, and reading
             // must stop there.
             s.before.id("MARK").u32(2 + 8 * 2).u16(60000);
             marker(s.before, 1, 1), marker(s.before, 2, 2);
         },
         {1, 2}, 1, false},
        {"markers after the sound data are not read",
         [](AiffLayout& s) {
             s.after.id("MARK").u32(2 + 8 * 2).u16(2);
             marker(s.after, 1, 1000), marker(s.after, 2, 5000);
         },
         {}, 0, false},
    };
    for (const LoopCase& row : rows) {
        AiffLayout layout;
        row.chunks(layout);
        bool opened = false;
        AudioFile* file = openBytes(buildAiff(layout), opened);
        EXPECT_TRUE(opened) << row.what;
        EXPECT_EQ(file->getLoopPoints(), row.points) << row.what;
        EXPECT_EQ(file->getMaxLoops(), row.maxLoops) << row.what;
        EXPECT_EQ(file->hasFileFlag(AudioFile::kFirstLoopMirrored), row.mirrored) << row.what;
        file->release();
    }
}

// One way to spoil a file. The layout function changes the description before buildAiff runs, so
// the sizes still fit; the bytes function patches the finished file and can make its fields lie.
// Either may be null.
struct AiffCase {
    const char* what;
    void (*layout)(AiffLayout&);
    void (*bytes)(std::vector<uint8_t>&) = nullptr;
};

TEST_F(AiffFileTest, RefusesEveryMalformedHeader)
{
    // The byte patches use the offsets of the default layout: 8 is the form type, 19 the low byte
    // of the COMM size, 28 and 29 the exponent of the rate, 38 the id of SSND. A cut at 30 leaves
    // two bytes of the rate. The limit of the rate is tried one step outside, as 384000 is
    // accepted in the next test.
    const AiffCase rows[] = {
        {"first chunk not FORM", nullptr, [](std::vector<uint8_t>& b) { std::memcpy(b.data(), "RIFF", 4); }},
        {"form type 8SVX", nullptr, [](std::vector<uint8_t>& b) { std::memcpy(b.data() + 8, "8SVX", 4); }},
        {"second FORM", [](AiffLayout& s) { s.before.id("FORM").u32(4).id("AIFF"); }},
        {"second COMM", [](AiffLayout& s) { s.before.id("COMM").u32(18).u16(1).u32(1).u16(16).raw(extended(8000)); }},
        {"rate 384001", [](AiffLayout& s) { s.rate = 384001; }},
        {"rate 0", [](AiffLayout& s) { s.rate = 0; }},
        {"rate negative", [](AiffLayout& s) { s.rate = -44100; }},
        {"rate infinite", nullptr, [](std::vector<uint8_t>& b) { b[28] = 0x7F, b[29] = 0xFF; }},
        {"no channels", [](AiffLayout& s) { s.channels = 0; }},
        {"257 channels", [](AiffLayout& s) { s.channels = 257; }},
        {"0 bits", [](AiffLayout& s) { s.bits = 0; }},
        {"33 bits", [](AiffLayout& s) { s.bits = 33; }},
        {"compression ima4", [](AiffLayout& s) { s.form = "AIFC", s.compression = "ima4"; }},
        {"COMM of 16 bytes", nullptr, [](std::vector<uint8_t>& b) { b[19] = 16; }},
        {"no SSND", nullptr, [](std::vector<uint8_t>& b) { std::memcpy(b.data() + 38, "SSNX", 4); }},
        {"cut inside COMM", nullptr, [](std::vector<uint8_t>& b) { b.resize(30); }},
    };
    for (const AiffCase& row : rows) {
        AiffLayout layout;
        if (row.layout)
            row.layout(layout);
        std::vector<uint8_t> bytes = buildAiff(layout);
        if (row.bytes)
            row.bytes(bytes);
        // Starts as true, the wrong answer here, so a row passes only when openBytes reports the
        // refusal.
        bool opened = true;
        AudioFile* file = openBytes(bytes, opened);
        EXPECT_FALSE(opened) << row.what;
        file->release();
    }
}

// One accepted variant and the properties it must show. The length counts frames, not bytes.
struct AiffAcceptance {
    const char* what;
    void (*layout)(AiffLayout&);
    int32_t bits;
    int32_t sampleType;
    int32_t bigEndian;
    int64_t length;
};

TEST_F(AiffFileTest, AcceptsEveryFormItReads)
{
    // 12 bits are read as 16, and fl32 means 32 bits even where COMM says 16. The length obeys
    // both limits: a million claimed frames over 20 bytes still give 10, and 20 bytes of 8-bit
    // samples stop at the 10 frames COMM states. The sowt row is the only one with the low byte
    // first.
    const AiffAcceptance rows[] = {
        {"16-bit", [](AiffLayout&) {}, 16, 1, 1, 10},
        {"8-bit", [](AiffLayout& s) { s.bits = 8; }, 8, 1, 1, 10},
        {"12 bits as 16", [](AiffLayout& s) { s.bits = 12; }, 16, 1, 1, 10},
        {"AIFC NONE", [](AiffLayout& s) { s.form = "AIFC"; }, 16, 1, 1, 10},
        {"AIFC sowt", [](AiffLayout& s) { s.form = "AIFC", s.compression = "sowt"; }, 16, 1, 0, 10},
        {"AIFC fl32", [](AiffLayout& s) { s.form = "AIFC", s.compression = "fl32", s.bits = 16, s.data.resize(40); },
         32, 2, 1, 10},
        {"AIFC FL32", [](AiffLayout& s) { s.form = "AIFC", s.compression = "FL32", s.bits = 32, s.data.resize(40); },
         32, 2, 1, 10},
        {"float marker after COMM", [](AiffLayout& s) {
             s.bits = 32, s.data.resize(40);
             // An APPL chunk with this signature turns the 32-bit samples of a plain AIFF into
             // floats, which its COMM has no field to say.
             s.before.id("APPL").u32(4).id("LZov");
         }, 32, 2, 1, 10},
        {"rate 384000", [](AiffLayout& s) { s.rate = 384000; }, 16, 1, 1, 10},
        {"frames beyond the file", [](AiffLayout& s) { s.frames = 1000000; }, 16, 1, 1, 10},
        {"SSND offset past the end", [](AiffLayout& s) { s.ssndOffset = 4, s.data.clear(); }, 16, 1, 1, 0},
        {"odd chunk with its pad", [](AiffLayout& s) { s.before.id("NAME").u32(3).u8('a').u8('b').u8('c').u8(0); },
         16, 1, 1, 10},
    };
    for (const AiffAcceptance& row : rows) {
        AiffLayout layout;
        row.layout(layout);
        bool opened = false;
        AudioFile* file = openBytes(buildAiff(layout), opened);
        EXPECT_TRUE(opened) << row.what;
        EXPECT_EQ(file->getBitsPerSample(), row.bits) << row.what;
        EXPECT_EQ(file->getSampleType(), row.sampleType) << row.what;
        EXPECT_EQ(file->isBigEndian(), row.bigEndian) << row.what;
        EXPECT_EQ(file->getLength(), row.length) << row.what;
        file->release();
    }
    // A data offset beyond the file holds no frames.
    AiffLayout far;
    far.ssndOffset = 0;
    std::vector<uint8_t> bytes = buildAiff(far);
    // The file is 74 bytes long, so this is byte 74 - 28 = 46, right behind the id and size of
    // SSND. The offset becomes 0x7F000000, far past the end; the file still opens, but with length
    // 0.
    bytes[bytes.size() - 20 - 8] = 0x7F; // the SSND offset's high byte
    bool opened = false;
    AudioFile* file = openBytes(bytes, opened);
    EXPECT_TRUE(opened);
    EXPECT_EQ(file->getLength(), 0);
    file->release();
}

TEST_F(AiffFileTest, FloatFilesAreWrittenAsAifcAndReadBack)
{
    AudioFile* file = audioFileAt(path("float.aif"));
    file->setNumChannels(2);
    file->setBitsPerSample(32);
    file->setSampleType(kSampleFloat);
    ASSERT_TRUE(file->create());
    EXPECT_EQ(file->getDataOffset(), 160);
    const float samples[4] = {0.5f, -0.5f, 1.0f, -1.0f};
    ASSERT_EQ(file->writeFrames(2, samples), 2);
    ASSERT_TRUE(file->close());
    file->release();
    std::vector<uint8_t> h = readFileBytes(path("float.aif"));
    EXPECT_EQ(idAt(h, 8), "AIFC");
    // 18 bytes as in AIFF, 4 for the compression type, 1 count byte and 21 characters make 44.
    // Count and text together are even, so no pad byte follows.
    EXPECT_EQ(be32(h, 16), 44u);
    EXPECT_EQ(be16(h, 26), 32u); // the sample size stays 32 after the update
    EXPECT_EQ(idAt(h, 38), "fl32");
    // The count byte is at 42, so the text runs from 43 up to 64, where the next chunk begins.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(h.data()) + 43, 21), "32-bit Floating Point");
    EXPECT_EQ(idAt(h, 64), "ANNO");
    EXPECT_EQ(be32(h, 4), h.size() - 8);

    AudioFile* back = audioFileAt(path("float.aif"));
    ASSERT_TRUE(back->openInMode(kAudioOpenRead));
    EXPECT_EQ(back->getSampleType(), kSampleFloat);
    EXPECT_EQ(back->getLength(), 2);
    back->close();
    back->release();
}

TEST_F(AiffFileTest, UpdateLeavesOtherCompressionsAlone)
{
    AiffLayout layout;
    layout.form = "AIFC";
    layout.compression = "sowt";
    std::vector<uint8_t> bytes = buildAiff(layout);
    writeFileBytes(path("sowt.aif"), bytes);
    AudioFile* file = audioFileAt(path("sowt.aif"));
    ASSERT_TRUE(file->openInMode(kAudioOpenReadWrite));
    // buildAiff has already written fitting sizes, so the update must not change a single byte.
    // Above all it must leave the sowt type in place, since another type would have the samples
    // read in the wrong byte order.
    ASSERT_TRUE(file->flushHeader(true));
    file->close();
    file->release();
    EXPECT_EQ(readFileBytes(path("sowt.aif")), bytes);
}

TEST_F(AiffFileTest, RexSlicesRoundTrip)
{
    AudioFile* file = audioFileAt(path("slices.aif"));
    // The argument adds no slices: AiffRexData(2) and two addSlice calls read back as two slices.
    // The object is handed to the file, and the test does not release it.
    auto* rex = new AiffRexData(2);
    rex->tempo = 123.456;
    rex->ticksPerQuarter = 15360;
    rex->addSlice({0, 100, 0});
    rex->addSlice({100, 50, 7680.75});
    file->setObjectAttribute("RexAttribute", rex);
    ASSERT_TRUE(file->create());
    // The APPL chunk stands in front of SSND and pushes the data back by its own length: 8 for the
    // header, 24 for the two slices at 12 bytes each, and 1020 for the rest of its contents.
    EXPECT_EQ(file->getDataOffset(), 124 + 8 + 1020 + 24);
    ASSERT_TRUE(file->close());
    file->release();
    std::vector<uint8_t> h = readFileBytes(path("slices.aif"));
    EXPECT_EQ(idAt(h, 108), "APPL");
    EXPECT_EQ(be32(h, 112), 1044u);
    EXPECT_EQ(idAt(h, 116), "REX ");
    EXPECT_EQ(be32(h, 120), 0xD1D1D1DAu);
    // The low byte of this word is at 125. Setting it to 1 further down turns 999 = 0x03E7 into
    // 0x0301 = 769, which the reader takes for another version.
    EXPECT_EQ(be16(h, 124), 999u);
    EXPECT_EQ(be16(h, 130), 2u);
    // The tempo is stored in thousandths, so 123.456 becomes 123456 and comes back exactly.
    EXPECT_EQ(be32(h, 132), 123456u);
    EXPECT_EQ(be32(h, 136), 15360u);

    AudioFile* back = audioFileAt(path("slices.aif"));
    auto* read = static_cast<AiffRexData*>(back->getObjectAttribute("RexAttribute"));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->ticksPerQuarter, 15360);
    EXPECT_EQ(read->tempo, 123.456);
    ASSERT_EQ(read->getSliceCount(), 2);
    EXPECT_EQ(read->slices[1].start, 100u);
    EXPECT_EQ(read->slices[1].length, 50u);
    EXPECT_EQ(read->slices[1].position, 7680.0); // stored as whole ticks
    EXPECT_TRUE(back->isReadOnly());
    back->release();

    // Another version keeps 960 ticks per quarter.
    h[125] = 0x01;
    writeFileBytes(path("old.aif"), h);
    AudioFile* old = audioFileAt(path("old.aif"));
    read = static_cast<AiffRexData*>(old->getObjectAttribute("RexAttribute"));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->ticksPerQuarter, 960);
    old->release();
    // A slice count beyond the chunk gives no slice record.
    h[131] = 200;
    // 200 slices of 12 bytes would need 2400 bytes, and the chunk has 1044 in all. The record is
    // refused as a whole and not cut down to the slices that fit.
    writeFileBytes(path("lying.aif"), h);
    AudioFile* lying = audioFileAt(path("lying.aif"));
    EXPECT_EQ(lying->getObjectAttribute("RexAttribute"), nullptr);
    EXPECT_FALSE(lying->getHandler()->hasRexData());
    lying->release();
}

TEST(AiffRexData, ArchiveRoundTripIsEqual)
{
    startFormats();
    AiffRexData rex(0);
    rex.tempo = 98.5;
    rex.ticksPerQuarter = 15360;
    rex.addSlice({1, 2, 3.5});
    rex.addSlice({4, 5, 6.25});
    auto* memory = new FMemoryStream();
    {
        // The inner blocks end each archive before the stream is touched again: the writer is gone
        // before the rewind, the reader before the release.
        FBinaryArchive out(memory, true);
        ASSERT_TRUE(out.writeObject(&rex, false));
    }
    memory->rewind();
    CmObject* object = nullptr;
    {
        FBinaryArchive in(memory, false);
        object = in.readObject("AiffRexData", false);
    }
    memory->release();
    ASSERT_NE(object, nullptr);
    auto* back = static_cast<AiffRexData*>(object);
    // The archive keeps the fractions 3.5 and 6.25, unlike the APPL chunk with its whole ticks.
    // That equals looks at positions too is shown by the change to 6.0.
    EXPECT_TRUE(back->equals(rex));
    back->slices[1].position = 6.0;
    EXPECT_FALSE(back->equals(rex));
    object->release();
}

TEST_F(AiffFileTest, CorruptedHeadersFailCleanly)
{
    // The compression stays null, so the valid file is of type NONE. With MARK and INST it has 114
    // bytes of headers and 20 of samples, 134 in total.
    AiffLayout layout;
    layout.before.id("MARK").u32(2 + 8 * 2).u16(2);
    marker(layout.before, 1, 1), marker(layout.before, 2, 5);
    inst(layout.before, 1, 2, 0, 0);
    layout.form = "AIFC";
    const std::vector<uint8_t> valid = buildAiff(layout);
    std::vector<std::vector<uint8_t>> corpus;
    // 134 cuts, from the empty file to one byte short of the full one.
    for (size_t n = 0; n < valid.size(); ++n)
        corpus.emplace_back(valid.begin(), valid.begin() + ptrdiff_t(n));
    // Only header bytes are changed: 114 positions with 4 values each give 456 files, 590 together
    // with the cuts. Some equal the valid file, for instance where a zero replaces a zero.
    for (size_t i = 0; i < valid.size() - layout.data.size(); ++i)
        for (uint8_t value : {uint8_t(0), uint8_t(0xFF), uint8_t(valid[i] ^ 0x80), uint8_t(valid[i] + 1)}) {
            corpus.push_back(valid);
            corpus.back()[i] = value;
        }
    for (const std::vector<uint8_t>& bytes : corpus) {
        bool opened = false;
        AudioFile* file = openBytes(bytes, opened);
        // Several variants still open, so neither outcome is demanded. What does open must keep
        // its frames inside the file: data offset plus frames times frame size may not pass the
        // last byte.
        if (opened) {
            EXPECT_GE(file->getLength(), 0);
            if (file->getLength() > 0) {
                EXPECT_LE(file->getDataOffset() + file->getLength() * file->getBytesPerFrame(), int64_t(bytes.size()));
            }
        }
        file->release();
    }
}

}} // namespace
} // namespace lumetra
