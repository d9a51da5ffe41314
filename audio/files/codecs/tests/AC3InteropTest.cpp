// AC-3 streams made by another encoder: our frame walk agrees with its prober on the rate,
// the channels, the bit rate and every frame's size, in all three byte layouts. Skips when
// the prober is missing.
#include "audio/files/codecs/AC3FrameInfo.h"
#include "audio/files/codecs/tests/ToolSupport.h"

#include "foundation/text/CmStr.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using namespace lumetra::testing;

// LUMETRA_AC3_FIXTURES must expand to a string: the directory of the fixture files, without a
// trailing slash, since the tests add "/" and the name.
const std::string kFixtures = LUMETRA_AC3_FIXTURES;

// A file that does not open gives an empty vector, because the iterator of a failed stream equals
// the end at once. The walk then finds no frames and the comparison with the prober fails.
std::vector<uint8_t> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// What the prober reports on one file: the rate in Hz, bitRate in bits per second, and the packet
// sizes in bytes in stream order. Fields that it does not print stay 0.
struct Probe {
    int32_t rate = 0, channels = 0, bitRate = 0;
    std::vector<int32_t> sizes;
};

Probe probe(const std::string& path)
{
    // Two runs of ffprobe fill this, one for the stream's properties as key=value lines, one for
    // the packet sizes as one number a line. Both force the ac3 demuxer, so the format is not
    // guessed from the content.
    Probe p;
    std::istringstream stream(output("ffprobe -v error -f ac3 -show_entries stream=sample_rate,channels,bit_rate "
                                     "-of default=nw=1 '" + path + "'"));
    std::string line;
    while (std::getline(stream, line)) {
        const auto eq = line.find('=');
        const std::string key = line.substr(0, eq);
        // Any key but sample_rate and channels lands in bitRate, so an entry added to the ffprobe
        // command needs its own branch here. A value that is no number makes stoi throw, which
        // fails the test.
        const int32_t value = std::stoi(line.substr(eq + 1));
        (key == "sample_rate" ? p.rate : key == "channels" ? p.channels : p.bitRate) = value;
    }
    std::istringstream packets(output("ffprobe -v error -f ac3 -show_entries packet=size -of csv=p=0 '" + path + "'"));
    while (std::getline(packets, line))
        if (!line.empty())
            p.sizes.push_back(std::stoi(line));
    return p;
}

// Walks the frames from the start; answers their sizes without any prefix.
std::vector<int32_t> walk(const std::vector<uint8_t>& bytes, AC3FrameInfo& first, int32_t prefix = 0)
{
    std::vector<int32_t> sizes;
    size_t at = 0;
    while (at < bytes.size()) {
        AC3FrameInfo info;
        const int32_t size = info.parseFrame(bytes.data() + at, int32_t(bytes.size() - at));
        // Besides ending the walk at bytes that do not parse, this keeps the loop finite: a size
        // of 0 would never move the offset.
        if (size <= 0)
            break;
        // Set from the first frame only. When nothing parses, the caller's object keeps its
        // defaults, so callers check the sizes too.
        if (sizes.empty())
            first = info;
        // parseFrame counts the prefix as part of the frame. With a prefix of 16, a 768-byte frame
        // comes back as 784: 768 is recorded, but the offset must advance by the full 784.
        sizes.push_back(size - prefix);
        at += size_t(size);
    }
    return sizes;
}

class AC3InteropTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running at all.
        if (!haveTools({"ffprobe"}))
            GTEST_SKIP() << "ffprobe is not installed";
    }
};

TEST_P(AC3InteropTest, FramesParseAsTheProberSeesThem)
{
    const std::string path = kFixtures + "/" + GetParam() + ".ac3";
    const Probe expected = probe(path);
    // At least two frames, so that the walk must cross a frame boundary. It also stops here when
    // the prober printed nothing, before an empty list could match an empty walk.
    ASSERT_GT(expected.sizes.size(), 1u) << path;
    const auto bytes = readFile(path);

    AC3FrameInfo info;
    EXPECT_EQ(walk(bytes, info), expected.sizes);
    EXPECT_EQ(info.layout, AC3FrameInfo::kNonIntel);
    EXPECT_EQ(info.sampleRate, expected.rate);
    EXPECT_EQ(info.channelCount(), expected.channels);
    // AC3FrameInfo counts in kilobits, the prober in bits: 192 against 192000.
    EXPECT_EQ(info.bitRate * 1000, expected.bitRate);

    // The same stream with its words byte-swapped, as dd conv=swab writes it.
    std::vector<uint8_t> swab = bytes;
    // An odd last byte would stay in place. AC-3 frames are whole 16-bit words, so each swap stays
    // inside one frame and the frame sizes do not change.
    for (size_t i = 0; i + 1 < swab.size(); i += 2)
        std::swap(swab[i], swab[i + 1]);
    AC3FrameInfo swapped;
    EXPECT_EQ(walk(swab, swapped), expected.sizes);
    EXPECT_EQ(swapped.layout, AC3FrameInfo::kIntel);
    EXPECT_EQ(swapped.channelCount(), expected.channels);
    EXPECT_EQ(swapped.sampleRate, expected.rate);

    // Every frame behind a time-code prefix.
    std::vector<uint8_t> prefixed;
    // Offset into the bare stream; the inserted prefixes do not count towards it.
    size_t at = 0;
    for (int32_t size : expected.sizes) {
        // The 16-bit words after the first hold 1, 2, 3 and 4, which describe() must print below
        // as 01:02:03:04. The six bytes not listed are zero.
        const uint8_t prefix[16] = {0x01, 0x10, 0x00, 0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x04};
        prefixed.insert(prefixed.end(), prefix, prefix + 16);
        prefixed.insert(prefixed.end(), bytes.begin() + long(at), bytes.begin() + long(at + size_t(size)));
        at += size_t(size);
    }
    AC3FrameInfo smpte;
    EXPECT_EQ(walk(prefixed, smpte, 16), expected.sizes);
    EXPECT_EQ(smpte.layout, AC3FrameInfo::kSmpte);
    EXPECT_EQ(smpte.channelCount(), expected.channels);
    CmStr text;
    smpte.describe(text);
    EXPECT_NE(std::string(text.text()).find("Start of Frame: 01:02:03:04:00"), std::string::npos);
}

// acmod 1, 2, 3, 6 and 7, with and without LFE, at 32, 44.1 and 48 kHz.
INSTANTIATE_TEST_SUITE_P(Fixtures, AC3InteropTest,
                         ::testing::Values("mono48", "stereo441", "c3032", "quad48", "five48", "five1_48",
                                           "two1_441"));

// Needs no prober and therefore does not use the fixture class: the expected values are written
// out here, and the file is stored already swapped.
TEST(AC3Interop, ASwabbedFileOnDiskReadsAsIntel)
{
    const auto bytes = readFile(kFixtures + "/stereo441-swab.ac3");
    AC3FrameInfo info;
    const auto sizes = walk(bytes, info);
    // walk fills info only when a frame parsed, so the checks below mean nothing without one.
    ASSERT_FALSE(sizes.empty());
    EXPECT_EQ(info.acmod, 2);
    EXPECT_EQ(info.sampleRate, 44100);
    CmStr text;
    info.describe(text);
    EXPECT_NE(std::string(text.text()).find("Type:  Intel (0x77)\n"), std::string::npos);
}

}} // namespace
} // namespace lumetra
