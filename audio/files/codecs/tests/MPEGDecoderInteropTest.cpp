// MPEGDecoder through the libmpg123 module against the reference decoder: files their
// encoders made (MPEG-1, 2 and 2.5 Layer III, CBR and VBR, mono, tags at either end, and
// Layer II) decode bit-identical to mpg123's own output after the byte swap. Each case
// skips when a tool is missing.
#include "audio/files/codecs/MPEGDecoder.h"
#include "audio/files/codecs/tests/OggTestSupport.h"
#include "audio/files/codecs/tests/ToolSupport.h"
#include "audio/files/formats/tests/support/FormatTestSupport.h"
#include "persistence/files/tests/TempFolder.h"
#include "persistence/streams/FMemoryStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using namespace lumetra::testing;

// An ID3v2.4 tag of `body` bytes (syncsafe size), with the footer when asked.
std::vector<uint8_t> id3v2Tag(uint32_t body, bool footer)
{
    std::vector<uint8_t> bytes{'I', 'D', '3', 4, 0, uint8_t(footer ? 0x10 : 0),
                               uint8_t((body >> 21) & 0x7f), uint8_t((body >> 14) & 0x7f),
                               uint8_t((body >> 7) & 0x7f), uint8_t(body & 0x7f)};
    // Bytes that look like frame syncs, so a tag reaching the decoder would show.
    bytes.resize(bytes.size() + body, 0xFF);
    if (footer) {
        std::vector<uint8_t> end(bytes.begin(), bytes.begin() + 10);
        end[0] = '3';
        end[1] = 'D';
        end[2] = 'I';
        bytes.insert(bytes.end(), end.begin(), end.end());
    }
    return bytes;
}

std::vector<uint8_t> decodeThroughModule(const std::vector<uint8_t>& file, int64_t chunk)
{
    Held<FMemoryStream> input(new FMemoryStream(const_cast<uint8_t*>(file.data()), int64_t(file.size())));
    Held<MPEGDecoder> decoder(new MPEGDecoder());
    EXPECT_TRUE(decoder->open(input.get()));
    std::vector<uint8_t> out;
    std::vector<uint8_t> buffer(static_cast<size_t>(chunk));
    int64_t n = 0;
    while ((n = decoder->read(buffer.data(), chunk)) > 0)
        out.insert(out.end(), buffer.begin(), buffer.begin() + n);
    EXPECT_EQ(decoder->tell(), int64_t(out.size()));
    decoder->close();
    return out;
}

class MPEGDecoderInteropTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        startFormats();
        if (!haveTools({"lame", "mpg123", "ffmpeg"}))
            GTEST_SKIP() << "lame, mpg123 or ffmpeg is not installed";
    }
    TempFolder folder;
};

TEST_F(MPEGDecoderInteropTest, TheirFilesDecodeBitIdenticalToTheirDecoder)
{
    struct Case {
        const char* name;
        int32_t channels;
        int32_t rate;
        std::string encode; // %IN%, %OUT% replaced
        uint32_t tagBody = 0;
        bool footer = false;
    };
    const std::string lame = "lame --quiet -r --little-endian --bitwidth 16 ";
    const Case cases[] = {
        {"MPEG-1 CBR stereo", 2, 44100, lame + "-s 44.1 -m j -b 192 %IN% %OUT%"},
        {"MPEG-2 mono", 1, 22050, lame + "-s 22.05 -m m -b 64 %IN% %OUT%"},
        {"MPEG-2.5 stereo", 2, 11025, lame + "-s 11.025 -m s -b 32 %IN% %OUT%"},
        {"VBR with Xing", 2, 48000, lame + "-s 48 -m j -V 2 %IN% %OUT%"},
        {"VBR without Xing", 2, 44100, lame + "-s 44.1 -m j -V 4 -t %IN% %OUT%"},
        {"ID3v1 at the end", 2, 44100, lame + "-s 44.1 -b 128 --id3v1-only --tt Übung %IN% %OUT%"},
        {"ID3v2 over a block", 2, 44100, lame + "-s 44.1 -b 128 %IN% %OUT%", 9000, false},
        {"ID3v2 with footer", 1, 32000, lame + "-s 32 -m m -b 96 %IN% %OUT%", 8172, true},
        {"Layer II", 2, 48000,
         "ffmpeg -nostdin -y -loglevel error -f s16le -ar 48000 -ac 2 -i %IN% -c:a mp2 -b:a 192k -f mp2 %OUT%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string raw = folder / "in.raw";
        const std::string coded = folder / "coded.mp3";
        const std::string tagged = folder / "tagged.mp3";
        writeFileBytes(raw, encodeSamples(testSignal(c.channels, c.rate * 3 + 321, c.rate), 16, false));
        std::string command = c.encode;
        command.replace(command.find("%IN%"), 4, "'" + raw + "'");
        command.replace(command.find("%OUT%"), 5, "'" + coded + "'");
        bool ok = false;
        output(command, &ok);
        ASSERT_TRUE(ok) << command;
        std::vector<uint8_t> file = readFileBytes(coded);
        if (c.tagBody) {
            std::vector<uint8_t> withTag = id3v2Tag(c.tagBody, c.footer);
            withTag.insert(withTag.end(), file.begin(), file.end());
            file = std::move(withTag);
        }
        writeFileBytes(tagged, file);
        const std::string theirs = output("mpg123 -q -s -e s16 '" + tagged + "'", &ok);
        ASSERT_TRUE(ok);
        ASSERT_GT(theirs.size(), 1000u);
        for (int64_t chunk : {int64_t(4096), int64_t(1152 * 2 * c.channels + 2)}) {
            const std::vector<uint8_t> ours = decodeThroughModule(file, chunk);
            ASSERT_EQ(ours.size(), theirs.size()) << "chunk " << chunk;
            size_t differing = 0;
            for (size_t i = 0; i + 1 < ours.size(); i += 2)
                differing += ours[i] != uint8_t(theirs[i + 1]) || ours[i + 1] != uint8_t(theirs[i]);
            EXPECT_EQ(differing, 0u) << "chunk " << chunk;
        }
    }
}

TEST_F(MPEGDecoderInteropTest, FlushAfterASeekDeliversOnlyTheNewPosition)
{
    // A CBR file decoded from a frame boundary in its middle after a flush matches a decode
    // of the same bytes alone: nothing from before the seek comes out.
    const std::string raw = folder / "in.raw";
    const std::string coded = folder / "coded.mp3";
    writeFileBytes(raw, encodeSamples(testSignal(2, 44100 * 4, 44100), 16, false));
    bool ok = false;
    output("lame --quiet -r --little-endian --bitwidth 16 -s 44.1 -b 128 -t '" + raw + "' '" + coded + "'", &ok);
    ASSERT_TRUE(ok);
    const std::vector<uint8_t> file = readFileBytes(coded);
    // 128 kbit/s at 44.1 kHz: frames of 417 or 418 bytes; start at a header found by its sync.
    size_t middle = file.size() / 2;
    while (middle + 1 < file.size() && !(file[middle] == 0xFF && (file[middle + 1] & 0xE0) == 0xE0))
        ++middle;
    ASSERT_LT(middle + 1, file.size());
    const std::vector<uint8_t> tail(file.begin() + long(middle), file.end());
    const std::vector<uint8_t> alone = decodeThroughModule(tail, 4096);

    Held<FMemoryStream> input(new FMemoryStream(const_cast<uint8_t*>(file.data()), int64_t(file.size())));
    Held<MPEGDecoder> decoder(new MPEGDecoder());
    ASSERT_TRUE(decoder->open(input.get()));
    std::vector<uint8_t> buffer(4096);
    ASSERT_GT(decoder->read(buffer.data(), 4096), 0);
    input->seek(int64_t(middle), 0);
    decoder->flush();
    std::vector<uint8_t> after;
    int64_t n = 0;
    while ((n = decoder->read(buffer.data(), 4096)) > 0)
        after.insert(after.end(), buffer.begin(), buffer.begin() + n);
    EXPECT_EQ(after, alone);
}

}} // namespace
} // namespace lumetra
