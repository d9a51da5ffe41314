// MPEG files written through MP3FileHandler and the MP3 codec module, checked with the
// reference tools: a constant-bit-rate file is byte for byte what lame makes of the same
// samples, rates the encoder does not take are converted, variable-bit-rate files get their
// index frame and decode to the input's length, the ID3v1 tag comes last, and what we read back
// is what mpg123 decodes. Each case skips when a tool is missing.
#include "audio/files/codecs/ID3v1Tag.h"
#include "audio/files/codecs/MP3FileHandler.h"
#include "audio/files/codecs/MP3ProCodec.h"
#include "audio/files/codecs/tests/OggTestSupport.h"
#include "audio/files/codecs/tests/ToolSupport.h"
#include "audio/files/formats/tests/support/FormatTestSupport.h"
#include "persistence/files/tests/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using namespace lumetra::testing;

// Every switch on: the encoder's own defaults.
constexpr int32_t kAllSwitches = MP3EncoderAttribute::kReservoir | MP3EncoderAttribute::kOriginal |
                                 MP3EncoderAttribute::kLowpass | MP3EncoderAttribute::kJointStereo |
                                 MP3EncoderAttribute::kInfoTag | MP3EncoderAttribute::kShortBlocks;

// The meaning of bitRate depends on the flags: the constant-rate tests pass bits per second, such
// as 192000, while the variable-rate test sets kVariableBitrate and passes its quality (2, 5 or 4)
// in the same argument. The default quality of 2 goes into word0 and matches the "-q 2" that the
// tests give lame, which the byte comparisons depend on.
MP3EncoderAttribute* settings(int32_t bitRate, int32_t flags = kAllSwitches, int16_t quality = 2)
{
    auto* attribute = new MP3EncoderAttribute();
    attribute->bitRate = bitRate;
    attribute->flags = flags;
    attribute->word0 = quality;
    return attribute;
}

// Writes the samples (host-order int16) in blocks of a render's size; false when a step fails.
bool writeMp3(const std::string& path, const std::vector<int16_t>& samples, int32_t channels, double rate,
              CmObject* attribute, CmObject* tag = nullptr, CmObject* formatList = nullptr)
{
    // The format is set in full before create(). Big-endian is switched off because the int16
    // values are handed over as they lie in memory, which fits a little-endian host.
    Held<AudioFile> file(oggFileAt(path));
    file->setNumChannels(channels);
    file->setSampleRate(rate);
    file->setBitsPerSample(16);
    file->setSampleType(kSampleSigned);
    file->setBigEndian(0);
    // A null attribute is left unset, so the file is then created without it. The objects go on
    // before create(), since a list index that is out of range has to make this function return
    // false.
    if (attribute)
        file->setObjectAttribute(MP3EncoderAttribute::kName, attribute);
    if (tag)
        file->setObjectAttribute("ID3v1Tag", tag);
    if (formatList)
        file->setObjectAttribute(MP3ProFormatListAttribute::kName, formatList);
    if (!file->create())
        return false;
    // The samples are interleaved, so the vector's size must be a multiple of the channel count; a
    // remainder would be dropped by the division.
    const int64_t frames = int64_t(samples.size()) / channels;
    bool ok = true;
    // The last block is cut to what is left: 88977 frames make 21 blocks of 4096 and one of 2961.
    // A block accepted in part counts as a failure and ends the loop.
    for (int64_t at = 0; at < frames && ok; at += 4096) {
        const int64_t n = std::min<int64_t>(4096, frames - at);
        ok = file->writeFrames(n, samples.data() + at * channels) == n;
    }
    // close() stands first in the condition so that it runs even after a failed write, and a
    // failing close makes the whole call fail too.
    return file->close() && ok;
}

// Scales samples from -1..1 to int16, with halves rounded away from zero: 0.5 gives 16383.5 and so
// 16384. A sample beyond that range would not fit the cast.
std::vector<int16_t> signal(int32_t channels, int64_t frames, double rate)
{
    std::vector<int16_t> out;
    for (const float s : testSignal(channels, frames, rate))
        out.push_back(int16_t(std::lround(s * 32767.0)));
    return out;
}

// Copies the samples' memory, with the length passed explicitly because zero bytes are part of the
// data. lame is told to read the result as little-endian, so the host must be little-endian as
// well.
std::string rawBytes(const std::vector<int16_t>& samples)
{
    return std::string(reinterpret_cast<const char*>(samples.data()), samples.size() * 2);
}

// Asks ffprobe for one entry, such as "stream=bit_rate", and strips the line end and commas its
// csv output may leave, so "192000\n" compares equal to "192000". The path goes into single quotes
// and must not contain one itself. An empty result means that nothing was reported.
std::string probe(const std::string& entry, const std::string& path)
{
    std::string text = output("ffprobe -v error -of csv=p=0 -show_entries " + entry + " '" + path + "'");
    while (!text.empty() && (text.back() == '\n' || text.back() == ','))
        text.pop_back();
    return text;
}

class MP3WriteInteropTest : public ::testing::Test {
protected:
    // A skip here returns from SetUp() and keeps the test body from running, so the tests below
    // can take the encoder and the three tools for granted.
    void SetUp() override
    {
        startFormats();
        if (!MP3ProLibrary::encoderAvailable())
            GTEST_SKIP() << "the MP3 codec module is not built";
        if (!haveTools({"lame", "mpg123", "ffprobe"}))
            GTEST_SKIP() << "lame, mpg123 or ffprobe is not installed";
    }

    // googletest builds a new fixture object for each test, so every test has its own TempFolder
    // object; inside one test, a loop that reuses a name overwrites the previous case's file.
    TempFolder folder;
};

TEST_F(MP3WriteInteropTest, AConstantBitRateFileIsWhatTheReferenceEncoderMakes)
{
    // 88977 frames are 77 full Layer III frames of 1152 samples plus 273, so the way the encoder
    // pads and flushes its last frame is compared too.
    const std::vector<int16_t> samples = signal(2, 44100 * 2 + 777, 44100);
    const std::string ours = folder / "ours.mp3";
    // Without the Info frame, which lame leaves out with -t.
    ASSERT_TRUE(writeMp3(ours, samples, 2, 44100, settings(192000, kAllSwitches & ~MP3EncoderAttribute::kInfoTag)));
    const std::string raw = folder / "in.raw";
    const std::string bytes = rawBytes(samples);
    writeFileBytes(raw, std::vector<uint8_t>(bytes.begin(), bytes.end()));
    const std::string theirs = folder / "theirs.mp3";
    bool ok = false;
    output("lame --quiet -r -s 44.1 --little-endian --bitwidth 16 -q 2 -b 192 -t '" + raw + "' '" + theirs + "'", &ok);
    ASSERT_TRUE(ok);
    // The sizes are compared separately so that a failure tells a different length from different
    // content, and the vectors are compared inside EXPECT_TRUE so that a mismatch does not print
    // whole files.
    const std::vector<uint8_t> a = readFileBytes(ours), b = readFileBytes(theirs);
    EXPECT_EQ(a.size(), b.size());
    EXPECT_TRUE(a == b) << "the files differ";
    EXPECT_EQ(probe("stream=bit_rate", ours), "192000");

    // Read back through the module's decoder, as mpg123 decodes it.
    Held<AudioFile> file(oggFileAt(ours));
    ASSERT_TRUE(file->openInMode(kAudioOpenRead));
    // The static_cast relies on an .mp3 being opened by MP3FileHandler; the dynamic_cast then
    // checks that the module's decoder was chosen, without which the comparison below would test
    // some other decoder.
    EXPECT_NE(dynamic_cast<MP3ProDecoder*>(static_cast<MP3FileHandler*>(file->getHandler())->getDecoder()), nullptr);
    const int64_t length = file->getLength();
    // One spare block lets the loop start a last read at total == length: it begins at byte length
    // * 4 and may fill 4096 * 4 more, exactly the buffer's end. A decoder that delivers too much
    // therefore shows up as total > length instead of writing past the buffer.
    std::vector<uint8_t> pcm(size_t(length + 4096) * 4);
    int64_t got = 0, total = 0;
    while (total <= length && (got = file->readFrames(4096, pcm.data() + total * 4)) > 0)
        total += got;
    EXPECT_EQ(total, length);
    file->close();
    const std::string decoded = output("mpg123 -q -s -e s16 '" + ours + "'", &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(total * 4, int64_t(decoded.size()));
    // Our samples are big-endian and mpg123's little-endian, so 0x1234 is 12 34 here and 34 12
    // there, and each byte is compared with its neighbour's place. The loop stops at the shorter
    // of the two; the size check above covers a missing tail.
    size_t differing = 0;
    for (size_t i = 0; i + 1 < size_t(total) * 4 && i + 1 < decoded.size(); i += 2)
        differing += pcm[i] != uint8_t(decoded[i + 1]) || pcm[i + 1] != uint8_t(decoded[i]);
    EXPECT_EQ(differing, 0u);
}

// With the Info frame the file is the reference encoder's too, its LAME tag included: the
// radio gain it finds, the music length, the music CRC over every byte after the frame (as
// the tag's CRC-16 computes it, checked here from the bytes) and the tag's own CRC.
TEST_F(MP3WriteInteropTest, TheInfoFramesGainAndCrcsAreTheReferenceEncodersAndHoldForTheBytes)
{
    struct Case {
        const char* name;
        int32_t channels;
        int32_t bitRate;
    };
    // The bit rate is in bits per second for our encoder and is divided by 1000 for lame, 192000
    // becoming 192.
    for (const Case& c : {Case{"stereo 192", 2, 192000}, Case{"mono 128", 1, 128000}}) {
        SCOPED_TRACE(c.name);
        const std::vector<int16_t> samples = signal(c.channels, 44100 * 2 + 777, 44100);
        const std::string ours = folder / "ours.mp3";
        ASSERT_TRUE(writeMp3(ours, samples, c.channels, 44100, settings(c.bitRate, kAllSwitches)));
        const std::string raw = folder / "in.raw";
        const std::string bytes = rawBytes(samples);
        writeFileBytes(raw, std::vector<uint8_t>(bytes.begin(), bytes.end()));
        const std::string theirs = folder / "theirs.mp3";
        bool ok = false;
        // Raw input has no header to give the channel count and lame takes it for stereo, so the
        // mono case has to say "-m m".
        output("lame --quiet -r -s 44.1 --little-endian --bitwidth 16 -q 2 " + std::string(c.channels == 1 ? "-m m " : "") +
                   "-b " + std::to_string(c.bitRate / 1000) + " '" + raw + "' '" + theirs + "'",
               &ok);
        ASSERT_TRUE(ok);
        const std::vector<uint8_t> a = readFileBytes(ours), b = readFileBytes(theirs);
        const auto lame = std::search(a.begin(), a.end(), std::begin("LAME"), std::end("LAME") - 1);
        ASSERT_NE(lame, a.end());
        // Offset of the LAME tag in the file, from which the field offsets below count. The check
        // after it covers the furthest field, whose two bytes lie at at + 34 and at + 35.
        const size_t at = size_t(lame - a.begin());
        ASSERT_LT(at + 36, a.size());
        // The first frame's length from its header: 144 x bit rate / rate, plus padding.
        const size_t frame = 144 * size_t(c.bitRate) / 44100 + ((a[2] >> 1) & 1);
        // Reads a 16-bit field with the high byte first, so bytes 12 34 give 0x1234.
        const auto field = [&](size_t offset) { return uint16_t(a[at + offset] << 8 | a[at + offset + 1]); };
        EXPECT_NE(field(15), 0) << "the radio gain is found";
        // The music CRC starts behind the first frame, which for 192 kbit/s at 44.1 kHz is 626
        // bytes, or 627 with padding, and runs to the end of the file.
        EXPECT_EQ(field(32), MP3FileHandler::lameCrc16(a.data() + frame, a.size() - frame)) << "the music CRC";
        // This CRC covers the file from its first byte up to its own field. The music CRC at
        // offset 32 lies inside that range, so a writer has to fill in the music CRC first.
        EXPECT_EQ(field(34), MP3FileHandler::lameCrc16(a.data(), at + 34)) << "the tag's CRC";
        EXPECT_EQ(a.size(), b.size());
        EXPECT_TRUE(a == b) << "the files differ";
    }
}

TEST_F(MP3WriteInteropTest, RatesAndBitRatesOutsideTheTableAreConverted)
{
    struct Case {
        const char* name;
        int32_t rate;
        int32_t channels;
        int32_t bitRate;
        int32_t writtenRate;
    };
    // The two 22.05 kHz cases sit on either side of a limit: 96 kbit/s keeps the source's rate,
    // while 112 kbit/s moves the file to 44.1 kHz with the bit rate unchanged.
    const Case cases[] = {
        {"48 kHz at the default bit rate", 48000, 2, 192000, 44100},
        {"mono 256 kbit/s at 44.1 kHz, in the stereo row", 44100, 1, 256000, 44100},
        {"22.05 kHz stereo at 96 kbit/s, the row's last", 22050, 2, 96000, 22050},
        {"22.05 kHz stereo at 112 kbit/s, one past it", 22050, 2, 112000, 44100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int64_t frames = c.rate * 2 + 333;
        // The bit rate is part of the name because two cases share the rate 22050.
        const std::string path = folder / (std::to_string(c.rate) + "-" + std::to_string(c.bitRate) + ".mp3");
        // Default switches (the attribute's), so the MPEG-2 rates come only from the source.
        ASSERT_TRUE(writeMp3(path, signal(c.channels, frames, c.rate), c.channels, c.rate,
                             settings(c.bitRate, MP3EncoderAttribute::kJointStereo, 5)));
        EXPECT_EQ(probe("stream=sample_rate", path), std::to_string(c.writtenRate));
        EXPECT_EQ(probe("stream=channels", path), std::to_string(c.channels));
        EXPECT_EQ(probe("stream=bit_rate", path), std::to_string(c.bitRate));
        // The length read back is what mpg123 decodes, at the written rate.
        Held<AudioFile> file(oggFileAt(path));
        ASSERT_TRUE(file->openInMode(kAudioOpenRead));
        EXPECT_EQ(file->getSampleRate(), double(c.writtenRate));
        bool ok = false;
        const std::string decoded = output("mpg123 -q -s -e s16 '" + path + "'", &ok);
        ASSERT_TRUE(ok);
        // The input's length is no measure here: the rate may have been converted, and without
        // kInfoTag the file has no Info frame to leave out the encoder's delay and padding.
        // mpg123's byte count, at two bytes per sample, is used instead.
        EXPECT_EQ(file->getLength() * 2 * c.channels, int64_t(decoded.size()));
        file->close();
    }
}

// isSupported() takes kbit/s, unlike the attribute's bits per second. Many cases straddle a limit:
// at 22050 Hz stereo takes 96 but not 112, and mono takes 56 but not 64.
TEST_F(MP3WriteInteropTest, TheSupportedCombinationsAreTheTables)
{
    struct Case {
        int32_t rate, kbps, channels;
        bool supported;
    };
    const Case cases[] = {
        // Mono: its 14 entries, then the stereo row's last two.
        {44100, 128, 1, true},
        {44100, 160, 1, false},
        {44100, 224, 1, false},
        {44100, 256, 1, true},
        {44100, 320, 1, true},
        {44100, 321, 1, false},
        {44100, 8, 1, true},
        {44100, 7, 1, false},
        {44100, 320, 2, true},
        {44100, 18, 2, false},
        {44100, 0, 2, false},
        {22050, 56, 1, true},
        {22050, 64, 1, false},
        {22050, 96, 2, true},
        {22050, 112, 2, false},
        {11025, 20, 1, true},
        {11025, 24, 1, false},
        {11025, 32, 2, true},
        {11025, 40, 2, false},
        // Bit rate 0 matches the rows' trailing zeros.
        {11025, 0, 2, true},
        {22050, 0, 1, true},
        {48000, 192, 2, false},
        {32000, 128, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz " + std::to_string(c.kbps) + " kbit/s " +
                     std::to_string(c.channels));
        // A refused pair can still be written after a rate conversion: 48000 Hz with 192 kbit/s is
        // false here, yet the conversion test above gets a 44100 Hz file from it.
        EXPECT_EQ(MP3ProEncoder::isSupported(c.rate, c.kbps, c.channels), c.supported);
    }
    // A bit rate of 0 keeps the source's rate, for which no format has that bit rate.
    Held<AudioFile> file(oggFileAt(folder / "zero.mp3"));
    // This file is never created on disk; the object just supplies configure() with the channels,
    // rate and sample type.
    file->setNumChannels(1);
    file->setSampleRate(22050);
    file->setBitsPerSample(16);
    file->setSampleType(kSampleSigned);
    MP3EncoderAttribute zero;
    zero.bitRate = 0;
    Held<MP3ProEncoder> encoder(MP3ProEncoder::create());
    ASSERT_NE(encoder.get(), nullptr);
    // After the refusal the encoder still reports the source's 22050 Hz and no conversion, which
    // shows that bit rate 0 did not fall back to 44100.
    EXPECT_FALSE(encoder->configure(*file.get(), &zero));
    EXPECT_EQ(encoder->getEncodingRate(), 22050);
    EXPECT_FALSE(encoder->isConverting());
    // Not 16-bit integers: refused before the module sees anything.
    file->setBitsPerSample(24);
    // No attribute is passed this time, so the zero bit rate cannot be the cause of the refusal
    // and the 24 bits must be.
    EXPECT_FALSE(encoder->configure(*file.get(), nullptr));
}

TEST_F(MP3WriteInteropTest, TheFormatListIndexChoosesTheFormatAndOnePastTheListFails)
{
    const std::vector<int16_t> samples = signal(2, 44100, 44100);
    // 44.1 kHz stereo: 14 bit rates at 44100, 14 at 32000, then 14 at each of six MPEG-2 and
    // 2.5 rates.
    const int32_t count = 14 * 8;
    struct Case {
        int32_t index;
        bool ok;
        const char* rate;
        const char* bitRate;
    };
    // Index / 14 picks the rate and index % 14 the bit rate, highest first. Index 13 is the last
    // entry at 44100, 14 the first at 32000, and 111 is rate 7, entry 13: 8000 Hz at 8000 bit/s.
    const Case cases[] = {
        {-1, false, "", ""},           {0, true, "44100", "320000"},      {13, true, "44100", "32000"},
        {14, true, "32000", "320000"}, {count - 1, true, "8000", "8000"}, {count, false, "", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        // Adding 1 keeps the minus sign of index -1 out of the name, and each case gets a path of
        // its own, which the check for a missing file needs.
        const std::string path = folder / ("list" + std::to_string(c.index + 1) + ".mp3");
        // The settings ask for 192000, but the expected bit rates are the list's, so the index has
        // to win over the encoder attribute.
        EXPECT_EQ(writeMp3(path, samples, 2, 44100, settings(192000), nullptr, new MP3ProFormatListAttribute(c.index)),
                  c.ok);
        if (!c.ok) {
            EXPECT_FALSE(std::filesystem::exists(path)) << "a refused configuration leaves no file";
            continue;
        }
        EXPECT_EQ(probe("stream=sample_rate", path), c.rate);
        EXPECT_EQ(probe("stream=bit_rate", path), c.bitRate);
    }
}

TEST_F(MP3WriteInteropTest, AVariableBitRateFileGetsItsIndexFrameAndDecodesToTheInputLength)
{
    const struct {
        int32_t rate;
        int32_t channels;
        int32_t quality;
        int32_t writtenRate;
    } cases[] = {{44100, 2, 2, 44100}, {48000, 1, 5, 44100}, {22050, 2, 4, 22050}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        // For 48000 Hz the input is 145111 frames, and 145111 * 44100 / 48000 gives 133320 after
        // truncation. The product is above 6 billion, so it needs the 64-bit type; for the other
        // two cases the rates cancel out.
        const int64_t input = c.rate * 3 + 1111;
        // A rate outside the table is converted first: the converter's exact length.
        const int64_t frames = input * c.writtenRate / c.rate;
        const std::string path = folder / ("vbr" + std::to_string(c.rate) + ".mp3");
        ASSERT_TRUE(writeMp3(path, signal(c.channels, input, c.rate), c.channels, c.rate,
                             settings(c.quality, kAllSwitches | MP3EncoderAttribute::kVariableBitrate |
                                                     MP3EncoderAttribute::kAllRates)));
        const std::vector<uint8_t> bytes = readFileBytes(path);
        // The placeholder was filled in: the first frame is the index frame.
        const std::string head(bytes.begin(), bytes.begin() + std::min<size_t>(bytes.size(), 200));
        // The search is confined to the first 200 bytes so that a match further into the audio
        // cannot pass for the index frame. "Xing" marks a variable bit rate, where a constant-rate
        // file has "Info".
        EXPECT_NE(head.find("Xing"), std::string::npos);
        EXPECT_NE(head.find("LAME"), std::string::npos);
        bool ok = false;
        const std::string decoded = output("mpg123 -q -s -e s16 '" + path + "'", &ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(int64_t(decoded.size()), frames * 2 * c.channels) << "gapless: the input's length";
        Held<AudioFile> file(oggFileAt(path));
        ASSERT_TRUE(file->openInMode(kAudioOpenRead));
        EXPECT_EQ(file->getLength(), frames);
        EXPECT_EQ(file->getSampleRate(), double(c.writtenRate));
        // The flag stands for a variable bit rate here; the constant-rate file in the tag test
        // below answers false.
        EXPECT_TRUE(file->getHandler()->getEncoderFlag());
        // The module's analysis: the index frame's frame count gives the duration, byte
        // offsets follow it in proportion.
        MP3ProStreamInfo* info = static_cast<MP3FileHandler*>(file->getHandler())->getStreamInfo();
        // The test does not release info, and it finishes with it before close().
        ASSERT_NE(info, nullptr);
        EXPECT_TRUE(info->isVariableBitrate());
        EXPECT_TRUE(info->hasFrameCount());
        EXPECT_TRUE(info->hasByteCount());
        EXPECT_EQ(info->getSampleRate(), c.writtenRate);
        EXPECT_EQ(info->getChannels(), c.channels);
        EXPECT_EQ(info->getLayer(), 3);
        const int32_t duration = info->getDurationMs();
        // The index counts whole frames, so the duration is somewhat longer than the audio. A
        // frame lasts about 26 ms at both written rates, which makes 60 ms a little over two
        // frames.
        EXPECT_NEAR(duration, frames * 1000 / c.writtenRate, 60) << "with the encoder's delay and padding";
        const int64_t size = int64_t(bytes.size());
        EXPECT_EQ(info->getByteOffsetForTime(0), 0);
        // The expected offsets are computed in float, in the same order of operations as the
        // formula being tested, because float holds whole numbers exactly just up to 16777216 and
        // a larger file would be rounded.
        EXPECT_EQ(info->getByteOffsetForTime(duration), int64_t(float(size)));
        EXPECT_EQ(info->getByteOffsetForTime(duration / 2),
                  int64_t(float(size) * float(duration / 2) / float(duration)));
        EXPECT_EQ(info->getByteOffsetForPercent(0.0f), 0);
        // Percentages run from 0 to 100, not from 0 to 1.
        EXPECT_EQ(info->getByteOffsetForPercent(100.0f), int64_t(float(size)));
        file->close();
    }
}

TEST_F(MP3WriteInteropTest, TheTagIsWrittenLastAndReadBack)
{
    auto* tag = new ID3v1Tag();
    tag->title = CmStr("Nachtstück");
    tag->artist = CmStr("Ensemble");
    tag->year = 2026;
    tag->track = 7;
    // The space and the accented letter also put the path through the handler and the quoted tool
    // commands.
    const std::string path = folder / "tagged é.mp3";
    const int64_t frames = 44100 + 5;
    ASSERT_TRUE(writeMp3(path, signal(2, frames, 44100), 2, 44100, settings(128000), tag));
    const std::vector<uint8_t> bytes = readFileBytes(path);
    ASSERT_GT(bytes.size(), 128u);
    // An ID3v1 tag is the last 128 bytes of a file and starts with "TAG"; the size check before
    // this keeps end() - 128 inside the vector.
    EXPECT_EQ(std::string(bytes.end() - 128, bytes.end() - 125), "TAG");
    EXPECT_EQ(probe("format_tags=artist", path), "Ensemble");
    EXPECT_EQ(probe("format_tags=track", path), "7");
    bool ok = false;
    const std::string decoded = output("mpg123 -q -s -e s16 '" + path + "'", &ok);
    ASSERT_TRUE(ok);
    Held<AudioFile> file(oggFileAt(path));
    ASSERT_TRUE(file->openInMode(kAudioOpenRead));
    // The file was opened through a new AudioFile, so this tag must come from the bytes on disk
    // and cannot be the object that was handed to the writer.
    auto* back = dynamic_cast<ID3v1Tag*>(file->getObjectAttribute("ID3v1Tag"));
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back->artist.text(), "Ensemble");
    EXPECT_EQ(back->year, 2026);
    // Four bytes per frame, two channels of 16 bits. A tag decoded as audio would make the two
    // lengths differ.
    EXPECT_EQ(file->getLength() * 4, int64_t(decoded.size()));
    // The Info frame leaves the encoder's delay and padding out, here and in mpg123; it
    // marks no variable bit rate.
    EXPECT_EQ(file->getLength(), frames);
    EXPECT_FALSE(file->getHandler()->getEncoderFlag());
    file->close();
}

// The two files differ in channels and source rate, and their reads are interleaved, so decoder
// state shared between them would disturb the reads or the seek.
TEST_F(MP3WriteInteropTest, SeveralFilesAreOpenAtOnceThroughTheModule)
{
    const std::string first = folder / "one.mp3", second = folder / "two.mp3";
    ASSERT_TRUE(writeMp3(first, signal(2, 30000, 44100), 2, 44100, settings(128000)));
    ASSERT_TRUE(writeMp3(second, signal(1, 20000, 22050), 1, 22050, settings(64000)));
    Held<AudioFile> a(oggFileAt(first)), b(oggFileAt(second));
    ASSERT_TRUE(a->openInMode(kAudioOpenRead));
    ASSERT_TRUE(b->openInMode(kAudioOpenRead));
    // Sized for the largest read below, 4000 stereo frames of 4 bytes.
    std::vector<uint8_t> block(4000 * 4);
    EXPECT_EQ(a->readFrames(1000, block.data()), 1000);
    EXPECT_EQ(b->readFrames(1000, block.data()), 1000);
    // The seek in the first file comes after a read from the second. From frame 20000 there are
    // 10000 of the 30000 frames left, so the read of 4000 must be delivered in full.
    EXPECT_EQ(a->setPosition(20000), 20000);
    EXPECT_EQ(a->readFrames(4000, block.data()), 4000);
    a->close();
    b->close();
}

}} // namespace
} // namespace lumetra
