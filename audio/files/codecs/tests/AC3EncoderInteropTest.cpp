// AC-3 streams from the codec module against another encoder on the same
// samples, and its frames against our own frame walk and another prober. The
// settings' bounds need no tool.
#include "audio/files/codecs/AC3Encoder.h"
#include "audio/files/codecs/AC3FrameInfo.h"
#include "audio/files/codecs/tests/ToolSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using namespace lumetra::testing;
namespace fs = std::filesystem;

// Generated tones go through AC3Encoder and through ffmpeg, and the two streams must match byte
// for byte; our stream is then walked frame by frame with AC3FrameInfo and summarised by ffprobe.
// The samples stay planar: encodeOurs hands out pointers into the planes, while writeInterleaved
// flattens them into the raw file that ffmpeg reads. Each case works in its own temporary
// directory, which is removed when the case's scope ends, also after a failed ASSERT. The second
// test holds checkSettings and create to the same verdict on each set of settings, and its
// checkSettings half runs without the encoder module.
struct TempDir {
    fs::path path;
    TempDir()
    {
        // mkdtemp overwrites the six X's in place, so the pattern has to be a writable string and
        // not a literal.
        std::string pattern = (fs::temp_directory_path() / "ac3enc-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~TempDir() { fs::remove_all(path); }
};

std::vector<uint8_t> readFile(const fs::path& path)
{
    // A file that cannot be opened gives an empty vector and no error, so callers must check first
    // that the file was written.
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A different tone and level on each channel, so that a swapped channel shows.
std::vector<std::vector<float>> tones(int32_t channels, int32_t rate, int64_t frames)
{
    std::vector<std::vector<float>> planes(size_t(channels), std::vector<float>(static_cast<size_t>(frames)));
    // Level and pitch both rise with the index: channel 0 has 0.1 at 110 Hz, channel 5 has 0.7 at
    // 660 Hz. Six channels therefore stay below full scale; a level above 1.0 would begin at
    // channel 8.
    for (int32_t c = 0; c < channels; ++c)
        for (int64_t i = 0; i < frames; ++i)
            planes[size_t(c)][size_t(i)]
                = float((0.1 + 0.12 * c) * std::sin(2.0 * M_PI * (110.0 * (c + 1)) * double(i) / rate));
    return planes;
}

void writeInterleaved(const fs::path& path, const std::vector<std::vector<float>>& planes)
{
    std::vector<float> all;
    // The first plane sets the frame count, so no other plane may be shorter. Plane order becomes
    // channel order in the file and must mean the same speakers to both encoders.
    for (size_t i = 0; i < planes[0].size(); ++i)
        for (const auto& plane : planes)
            all.push_back(plane[i]);
    // The temporary stream closes at the end of this statement, so the data is written out before
    // ffmpeg is started on the file.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(all.data()), std::streamsize(all.size() * sizeof(float)));
}

// The stream of our encoder, fed in chunks of uneven sizes (also above one
// frame).
std::vector<uint8_t> encodeOurs(const AC3Encoder::Settings& settings, const std::vector<std::vector<float>>& planes)
{
    auto encoder = AC3Encoder::create(settings);
    EXPECT_TRUE(encoder);
    // ASSERT_TRUE cannot be used in a function that returns a value, so a failed create returns an
    // empty stream, which the caller's own ASSERT then stops on.
    if (!encoder)
        return {};
    std::vector<uint8_t> out;
    // 1 and 1535 together fill exactly one frame, 1536 is a whole one, 1537 leaves a sample over,
    // and 4000 spans more than two.
    const int64_t chunks[] = {1, 1535, 1536, 1537, 4000, 700};
    int64_t done = 0;
    for (size_t k = 0; done < int64_t(planes[0].size()); ++k) {
        // The last chunk is cut to what remains: 1535 frames go in as 1 and 1534, 1537 frames as
        // 1, 1535 and 1.
        int64_t n = std::min<int64_t>(chunks[k % std::size(chunks)], int64_t(planes[0].size()) - done);
        std::vector<const float*> at;
        for (const auto& plane : planes)
            at.push_back(plane.data() + done);
        EXPECT_TRUE(encoder->encode(at.data(), n, out));
        done += n;
    }
    EXPECT_TRUE(encoder->flush(out));
    // A second flush adds nothing, nor do samples after it.
    size_t size = out.size();
    EXPECT_TRUE(encoder->flush(out));
    std::vector<const float*> at;
    for (const auto& plane : planes)
        at.push_back(plane.data());
    // The 100 samples are read from the start of the planes again, so every case needs at least
    // 100 frames.
    EXPECT_TRUE(encoder->encode(at.data(), 100, out));
    EXPECT_EQ(out.size(), size);
    return out;
}

// The other encoder's names of the service types.
std::string serviceName(int32_t type, int32_t channels)
{
    // Indexed by service type. Type 7 has two meanings: "vo" for one channel, "ka" for more, and
    // the cases cover both.
    const char* names[8] = {"ma", "ef", "vi", "hi", "di", "co", "em", "vo"};
    return type == 7 && channels > 1 ? "ka" : names[type];
}

// Indexed by channel count, so slot 0 is only a filler. The parentheses are why the command puts
// the layout in quotes.
const char* kLayouts[7] = {"", "mono", "stereo", "3.0", "quad(side)", "5.0(side)", "5.1(side)"};

TEST(AC3EncoderInterop, StreamsEqualTheOtherEncodersOnTheSameSamples)
{
    if (!AC3Encoder::available())
        GTEST_SKIP() << "no ac3encoder module";
    if (!haveTools({"ffmpeg", "ffprobe"}))
        GTEST_SKIP() << "ffmpeg is not installed";
    struct Case {
        int32_t rate, channels, bitRate, serviceType, dialnorm;
        int64_t frames;
        // Five and six channels both expect 7 here; only the lfe flag tells them apart.
        int32_t acmod;
        bool lfe;
    };
    const Case cases[] = {
        {48000, 6, 448000, 0, -31, 10 * 1536 + 77, 7, true}, // 5.1, the default rate
        {48000, 1, 32000, 7, -1, 1536, 1, false}, // exactly one frame
        {44100, 2, 192000, 1, -20, 1535, 2, false}, // one sample short of a frame
        {32000, 3, 640000, 2, -27, 1537, 3, false}, // one sample over a frame
        {48000, 4, 384000, 0, -31, 3000, 6, false}, {44100, 5, 448000, 0, -31, 5000, 7, false},
        {48000, 6, 640000, 7, -31, 2000, 7, true}, // karaoke
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("channels " + std::to_string(c.channels) + " at " + std::to_string(c.rate));
        TempDir dir;
        auto planes = tones(c.channels, c.rate, c.frames);
        writeInterleaved(dir.path / "in.f32", planes);
        // Filled by position, so this order must follow the member order of Settings.
        AC3Encoder::Settings settings {c.rate, c.channels, c.bitRate, c.serviceType, c.dialnorm};
        std::vector<uint8_t> ours = encodeOurs(settings, planes);
        std::string command = "ffmpeg -v error -y -f f32le -ar " + std::to_string(c.rate) + " -ch_layout '"
            + kLayouts[c.channels] + "' -i '" + (dir.path / "in.f32").string() + "' -c:a ac3 -b:a "
            + std::to_string(c.bitRate) + " -dialnorm " + std::to_string(c.dialnorm) + " -audio_service_type "
            + serviceName(c.serviceType, c.channels) + " -f ac3 '" + (dir.path / "theirs.ac3").string() + "'";
        bool ok = false;
        output(command, &ok, true);
        ASSERT_TRUE(ok) << command;
        std::vector<uint8_t> theirs = readFile(dir.path / "theirs.ac3");
        // Padding the last frame out gives ceil(frames / 1536) frames.
        const int64_t frameCount = (c.frames + 1535) / 1536;
        // Two empty streams would compare equal, so an empty one has to fail first.
        ASSERT_FALSE(ours.empty());
        EXPECT_EQ(ours, theirs);

        // Every frame walks with our parser and carries the settings.
        int32_t offset = 0, frames = 0;
        while (offset < int32_t(ours.size())) {
            AC3FrameInfo info;
            int32_t size = info.parseFrame(ours.data() + offset, int32_t(ours.size()) - offset);
            // A size of zero or less would keep the offset from advancing and the loop from
            // ending, hence ASSERT and not EXPECT.
            ASSERT_GT(size, 0) << "frame " << frames;
            EXPECT_EQ(info.sampleRate, c.rate);
            // The parser reports kbit/s and the settings hold bit/s: 448 against 448000.
            EXPECT_EQ(info.bitRate * 1000, c.bitRate);
            EXPECT_EQ(info.acmod, c.acmod);
            EXPECT_EQ(info.lfeOn, c.lfe);
            EXPECT_EQ(info.bsmod, c.serviceType);
            // The sign differs: a setting of -31 is parsed back as 31.
            EXPECT_EQ(info.dialogNorm, -c.dialnorm);
            offset += size;
            ++frames;
        }
        // 1535 and 1536 samples both give one frame, 1537 give two, and 15437 give eleven.
        EXPECT_EQ(frames, frameCount);

        std::ofstream(dir.path / "ours.ac3", std::ios::binary)
            .write(reinterpret_cast<const char*>(ours.data()), std::streamsize(ours.size()));
        std::string probe = output("ffprobe -v error -show_entries "
                                   "stream=sample_rate,channels,bit_rate -of csv=p=0 '"
            + (dir.path / "ours.ac3").string() + "'");
        // One line of bare values is expected, such as "48000,6,448000" for the first case.
        EXPECT_EQ(
            probe, std::to_string(c.rate) + "," + std::to_string(c.channels) + "," + std::to_string(c.bitRate) + "\n");
    }
}

TEST(AC3EncoderSettings, EveryBoundIsCheckedAtTheLimitAndBeyond)
{
    struct Case {
        AC3Encoder::Settings settings;
        bool valid;
    };
    // The defaults must be valid themselves, or a refusal below would not show that the changed
    // field caused it.
    const AC3Encoder::Settings base;
    auto with = [&](auto change) {
        AC3Encoder::Settings s = base;
        change(s);
        return s;
    };
    // Sample and bit rates are tested as lists of values, not ranges: a bit rate of 100000 is
    // refused although 32000 and 640000 pass.
    const Case cases[] = {
        {base, true},
        {with([](auto& s) { s.sampleRate = 32000; }), true},
        {with([](auto& s) { s.sampleRate = 31999; }), false},
        {with([](auto& s) { s.sampleRate = 44100; }), true},
        {with([](auto& s) { s.sampleRate = 48001; }), false},
        {with([](auto& s) { s.sampleRate = 96000; }), false},
        {with([](auto& s) { s.channels = 0; }), false},
        {with([](auto& s) { s.channels = 1; }), true},
        {with([](auto& s) { s.channels = 6; }), true},
        {with([](auto& s) { s.channels = 7; }), false},
        {with([](auto& s) { s.bitRate = 31000; }), false},
        {with([](auto& s) { s.bitRate = 32000; }), true},
        {with([](auto& s) { s.bitRate = 640000; }), true},
        {with([](auto& s) { s.bitRate = 641000; }), false},
        {with([](auto& s) { s.bitRate = 448001; }), false},
        {with([](auto& s) { s.bitRate = 100000; }), false},
        {with([](auto& s) { s.serviceType = -1; }), false},
        {with([](auto& s) {
             // Two fields change, because type 6 passes only with one channel; the next case shows
             // it refused with the default channel count.
             s.serviceType = 6;
             s.channels = 1;
         }),
            true},
        {with([](auto& s) { s.serviceType = 6; }), false}, // emergency is mono only
        {with([](auto& s) { s.serviceType = 7; }), true}, // karaoke, and voice over in mono
        {with([](auto& s) { s.serviceType = 8; }), false},
        {with([](auto& s) { s.dialogNormalization = -32; }), false},
        {with([](auto& s) { s.dialogNormalization = -1; }), true},
        {with([](auto& s) { s.dialogNormalization = 0; }), false},
    };
    for (const Case& c : cases) {
        const auto& s = c.settings;
        SCOPED_TRACE(std::to_string(s.sampleRate) + " Hz, " + std::to_string(s.channels) + " ch, "
            + std::to_string(s.bitRate) + " bit/s, type " + std::to_string(s.serviceType) + ", dialnorm "
            + std::to_string(s.dialogNormalization));
        EXPECT_EQ(AC3Encoder::checkSettings(s).empty(), c.valid);
        // Without the module only checkSettings can be tested, so the loop goes on to the next
        // case and the test is not skipped.
        if (!AC3Encoder::available())
            continue;
        std::string error;
        auto encoder = AC3Encoder::create(s, &error);
        EXPECT_EQ(encoder != nullptr, c.valid);
        // The error text must be empty on success and filled on refusal, so a create that fails
        // silently is caught too.
        EXPECT_EQ(error.empty(), c.valid) << error;
    }
}

}} // namespace
} // namespace lumetra
