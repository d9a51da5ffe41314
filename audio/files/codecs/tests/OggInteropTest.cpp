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
#include <random>
#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using namespace lumetra::testing;

// The command's output and whether it succeeded.
std::string run(const std::string& command, bool& ok, bool withErrors = false)
{
    // Because the address of ok is passed, output returns the text even when the command fails, so
    // a failed check can still print what the tool said.
    return output(command, &ok, withErrors);
}

class OggInteropTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        startFormats();
        // All four tools must be found. A skip raised in SetUp also keeps the test body from
        // running, so the cases below can call the tools without checking again.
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
        // The odd 123 frames keep the length off a round number: at 22050 Hz the input is 44223
        // frames. A decoder that returned whole blocks without trimming the end would fail the
        // size check below.
        writeFileBytes(raw, encodeSamples(testSignal(c.channels, c.rate * 2 + 123, c.rate), 16, false));
        bool ok = false;
        // Raw input has no header, so the sample size, channels, rate and byte order given here
        // must match what encodeSamples wrote: 16 bits, low byte first.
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
        // This must be a fatal check, because the loop below indexes their bytes by our sample
        // count.
        ASSERT_EQ(ours.size() * 2, theirs.size());
        size_t differing = 0;
        // Their bytes are joined low byte first. The cast to uint8_t stops a negative char from
        // spreading its sign: 0x34 then 0xFF gives 0xFF34, which is -204. Differences are counted
        // so that a bad decode gives one failure with a total, not one per sample.
        for (size_t i = 0; i < ours.size(); ++i)
            differing += ours[i] != int16_t(uint8_t(theirs[2 * i]) | uint8_t(theirs[2 * i + 1]) << 8);
        EXPECT_EQ(differing, 0u);
    }
}

// Damaged files, as a copy cut or a disk flips them: every one that opens delivers, read to
// its end, exactly the frames its length announces.
TEST_F(OggInteropTest, DamagedFilesDeliverTheLengthTheyAnnounce)
{
    const std::string raw = folder / "in.raw";
    const std::string ogg = folder / "whole.ogg";
    writeFileBytes(raw, encodeSamples(testSignal(2, 44100 * 2 + 321, 44100), 16, false));
    bool ok = false;
    run("oggenc -Q -r -B 16 -C 2 -R 44100 --raw-endianness 0 -q 3 -o '" + ogg + "' '" + raw + "'", ok);
    ASSERT_TRUE(ok);
    const std::vector<uint8_t> whole = readFileBytes(ogg);
    // The damage below starts at offset 4000 and takes a remainder by the bytes left after it, so
    // the file must be longer than that.
    ASSERT_GT(whole.size(), 4000u);
    // The fixed seed gives the same sequence of draws on each run.
    std::mt19937 random(202);
    const std::string damaged = folder / "damaged.ogg";
    int32_t opened = 0;
    for (int32_t mutant = 0; mutant < 300; ++mutant) {
        std::vector<uint8_t> bytes = whole;
        // Past the header pages, most of the time, so that most mutants still open.
        const size_t from = random() % 8 == 0 ? 0 : 4000;
        // There are 0 to 8 flips. The XOR value is 1 to 255 and never zero, so each flip changes
        // the byte it hits. With no flips and no cut, the mutant is the whole file, which must
        // pass too.
        const int32_t flips = int32_t(random() % 9);
        for (int32_t f = 0; f < flips; ++f)
            bytes[from + random() % (bytes.size() - from)] ^= uint8_t(1 + random() % 255);
        // About one mutant in three is cut short, by less than half its size, so the front of the
        // file is still there.
        if (random() % 3 == 0)
            bytes.resize(bytes.size() - random() % (bytes.size() / 2));
        writeFileBytes(damaged, bytes);
        Held<AudioFile> file(oggFileAt(damaged));
        // Refusing a damaged file is an accepted result; only a file that opens has to keep to its
        // length.
        if (!file->openInMode(kAudioOpenRead))
            continue;
        ++opened;
        const int64_t length = file->getLength();
        // Room for 1000 frames of 16-bit samples. The channel count is asked of each mutant, since
        // a flip may have hit the header.
        std::vector<uint8_t> block(size_t(1000 * 2 * file->getNumChannels()));
        int64_t delivered = 0;
        // A read error ends the loop just as the end does, so frames lost to an error show up as a
        // difference from the announced length.
        for (int64_t got; (got = file->readFrames(1000, block.data())) > 0;)
            delivered += got;
        file->close();
        EXPECT_EQ(delivered, length) << "mutant " << mutant;
    }
    // Without this the test would pass even if no mutant opened at all.
    EXPECT_GT(opened, 100);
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
        // One reference is added for each writeOgg call, while the test keeps its own from new
        // until the release after the loop. That is what lets both files use the same tag.
        tag->retain();
        ASSERT_TRUE(writeOgg(ogg, testSignal(channels, frames, 44100.0), channels, 44100.0, 16, false, nullptr, tag));
        bool ok = false;
        // Error output is merged in here, so a complaint on either stream is found by the searches
        // below.
        const std::string info = run("ogginfo '" + ogg + "'", ok, true);
        EXPECT_TRUE(ok) << info;
        EXPECT_EQ(info.find("WARNING"), std::string::npos) << info;
        // The shortened word matches both "Warning" and "warning", which the upper-case search
        // misses.
        EXPECT_EQ(info.find("arning"), std::string::npos) << info;
        const std::string comments = run("vorbiscomment -l '" + ogg + "'", ok);
        EXPECT_TRUE(ok);
        // The whole text is compared, so an extra field, a missing one or a changed order fails.
        // Genre number 17 has to arrive as its name.
        EXPECT_EQ(comments, "ARTIST=Ann\nTITLE=Song\nALBUM=Record\nTRACKNUMBER=4\nGENRE=Rock\nDATE=2024\n");
        const std::string decoded = run("oggdec -Q -R -b 16 -e 0 -s 1 -o - '" + ogg + "'", ok);
        EXPECT_TRUE(ok);
        // Two bytes per sample: for stereo, 88277 frames make 353108 bytes.
        EXPECT_EQ(int64_t(decoded.size()), frames * channels * 2) << "the input's length";
    }
    tag->release();
}

}} // namespace
} // namespace lumetra
