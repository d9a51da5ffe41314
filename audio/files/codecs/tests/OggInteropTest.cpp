// Ogg Vorbis against the reference tools: files their encoder made decode here as their
// decoder decodes them, and files we write pass their checker, list their comments in
// order and decode to the length we wrote. Each case skips when a tool is missing.
#include "audio/files/codecs/ID3v1Tag.h"
#include "audio/files/codecs/tests/OggTestSupport.h"
#include "audio/files/codecs/tests/ToolSupport.h"
#include "audio/files/formats/tests/support/FormatTestSupport.h"
#include "persistence/files/tests/TempFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using namespace lumetra::testing;

// The command's output and whether it succeeded.
std::string run(const std::string& command, bool& ok, bool withErrors = false)
{
    return output(command, &ok, withErrors);
}

class OggInteropTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        startFormats();
        if (!haveTools({"oggenc", "oggdec", "ogginfo", "vorbiscomment"}))
            GTEST_SKIP() << "vorbis-tools are not installed";
    }
    TempFolder folder;
};

TEST_F(OggInteropTest, TheirFilesDecodeSampleIdentical)
{
    struct Case {
        int32_t channels;
        int32_t rate;
    };
    for (const Case c : {Case{1, 22050}, Case{2, 44100}, Case{6, 48000}}) {
        SCOPED_TRACE(::testing::Message() << c.channels << " ch " << c.rate);
        const std::string raw = folder / "in.raw";
        const std::string ogg = folder / "in.ogg";
        writeFileBytes(raw, encodeSamples(testSignal(c.channels, c.rate * 2 + 123, c.rate), 16, false));
        bool ok = false;
        run("oggenc -Q -r -B 16 -C " + std::to_string(c.channels) + " -R " + std::to_string(c.rate) +
                " --raw-endianness 0 -q 4 -o '" + ogg + "' '" + raw + "'",
            ok);
        ASSERT_TRUE(ok);
        const std::string theirs = run("oggdec -Q -R -b 16 -e 0 -s 1 -o - '" + ogg + "'", ok);
        ASSERT_TRUE(ok);
        int32_t channels = 0;
        double rate = 0;
        const std::vector<int16_t> ours = decodeAll(ogg, &channels, &rate);
        EXPECT_EQ(channels, c.channels);
        EXPECT_EQ(rate, double(c.rate));
        ASSERT_EQ(ours.size() * 2, theirs.size());
        size_t differing = 0;
        for (size_t i = 0; i < ours.size(); ++i)
            differing += ours[i] != int16_t(uint8_t(theirs[2 * i]) | uint8_t(theirs[2 * i + 1]) << 8);
        EXPECT_EQ(differing, 0u);
    }
}

TEST_F(OggInteropTest, OurFilesPassTheirTools)
{
    const std::string ogg = folder / "ours.ogg";
    const int64_t frames = 44100 * 2 + 77;
    auto* tag = new ID3v1Tag();
    tag->artist = CmStr("Ann");
    tag->title = CmStr("Song");
    tag->album = CmStr("Record");
    tag->track = 4;
    tag->genre = 17; // Rock
    tag->year = 2024;
    for (const int32_t channels : {1, 2}) {
        SCOPED_TRACE(channels);
        tag->retain();
        ASSERT_TRUE(writeOgg(ogg, testSignal(channels, frames, 44100.0), channels, 44100.0, 16, false, nullptr, tag));
        bool ok = false;
        const std::string info = run("ogginfo '" + ogg + "'", ok, true);
        EXPECT_TRUE(ok) << info;
        EXPECT_EQ(info.find("WARNING"), std::string::npos) << info;
        EXPECT_EQ(info.find("arning"), std::string::npos) << info;
        const std::string comments = run("vorbiscomment -l '" + ogg + "'", ok);
        EXPECT_TRUE(ok);
        EXPECT_EQ(comments, "ARTIST=Ann\nTITLE=Song\nALBUM=Record\nTRACKNUMBER=4\nGENRE=Rock\nDATE=2024\n");
        const std::string decoded = run("oggdec -Q -R -b 16 -e 0 -s 1 -o - '" + ogg + "'", ok);
        EXPECT_TRUE(ok);
        EXPECT_EQ(int64_t(decoded.size()), frames * channels * 2) << "the input's length";
    }
    tag->release();
}

}} // namespace
} // namespace lumetra
