// The processes against sox on the same files: gain (gain), normalize (gain -n), reverse,
// silence and DC offset removal (dcshift per channel), whole and over ranges cut with sox's
// trim. Float files agree within 1e-6, 16-bit files within one step (sox -D: no dither).
#include "audio/processing/processes/PDCOffset.h"
#include "audio/processing/processes/PGain.h"
#include "audio/processing/processes/PNormalize.h"
#include "audio/processing/processes/PReverse.h"
#include "audio/processing/processes/PSilence.h"
#include "audio/processing/tests/ProcessTestSupport.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

// Asks the shell for the program and discards its output; only the exit status counts.
bool haveSox() { return std::system("command -v sox >/dev/null 2>&1") == 0; }

// Collects the command's standard output and drops its error output. The status is pclose's
// answer, or -1 when the pipe can't be opened.
std::string run(const std::string& command, int& status)
{
    std::string output;
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe) {
        status = -1;
        return output;
    }
    std::array<char, 65536> buffer;
    size_t got = 0;
    // Appends by count, since raw samples contain zero bytes that would end a C string.
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        output.append(buffer.data(), got);
    status = pclose(pipe);
    return output;
}

// Keeps spaces in a path from splitting it in the shell; the path itself must contain no single
// quote.
std::string quoted(const std::string& path) { return "'" + path + "'"; }

// A failed assertion leaves only this function, so the calling test records the failure and goes
// on.
void sox(const std::string& arguments)
{
    int status = 0;
    run("sox -D " + arguments, status);
    ASSERT_EQ(status, 0) << "sox -D " << arguments;
}

// The file's samples as sox reads them: floats, or 16-bit integers as they are.
std::vector<double> soxSamples(const std::string& path, bool floats)
{
    int status = 0;
    const std::string raw =
        run("sox " + quoted(path) + (floats ? " -t raw -e floating-point -b 32 -L -" : " -t raw -e signed -b 16 -L -"),
            status);
    EXPECT_EQ(status, 0) << path;
    std::vector<double> samples;
    if (floats) {
        for (size_t i = 0; i + 4 <= raw.size(); i += 4) {
            uint32_t bits = 0;
            // Puts the bytes together lowest first: 00 00 80 3F becomes 0x3F800000, which is 1.0.
            // The cast to uint8_t stops a negative char from spreading its sign over the higher
            // bits.
            for (int b = 0; b < 4; ++b)
                bits |= uint32_t(uint8_t(raw[i + size_t(b)])) << (8 * b);
            samples.push_back(double(std::bit_cast<float>(bits)));
        }
    } else {
        // The bytes FF FF make 65535, which the cast to int16_t turns into -1. An odd byte at the
        // end is left out.
        for (size_t i = 0; i + 2 <= raw.size(); i += 2)
            samples.push_back(double(int16_t(uint16_t(uint8_t(raw[i])) | uint16_t(uint8_t(raw[i + 1])) << 8)));
    }
    return samples;
}

// The clip's samples in its own format: floats, or the 16-bit integers.
std::vector<double> clipSamples(PAudioClip* clip, bool floats)
{
    AudioCluster* audio = clip->getAudio();
    Ref<AudioAccessor> reader(new AudioAccessor(audio, 0, 0));
    EXPECT_TRUE(reader->isOpen());
    // The format has to be settled before the first read, because the buffers below are sized and
    // typed for it.
    reader->takeStreamFormat();
    if (floats)
        PAudioWork::setFloatFormat(*reader);
    else
        reader->setBigEndian(0);
    const int64_t length = audio->getLength();
    // Samples are interleaved, so the count is frames times channels, while readFrames counts
    // frames.
    const size_t count = size_t(length) * size_t(clip->getNumChannels());
    std::vector<double> samples;
    reader->setPosition(0);
    if (floats) {
        std::vector<float> values(count);
        EXPECT_EQ(reader->readFrames(length, values.data()), length);
        samples.assign(values.begin(), values.end());
    } else {
        std::vector<int16_t> values(count);
        EXPECT_EQ(reader->readFrames(length, values.data()), length);
        samples.assign(values.begin(), values.end());
    }
    return samples;
}

class ProcessesInteropTest : public ProcessFixture {
protected:
    // The base goes first because it is expected to provide the folder used below. The skip
    // returns from here at once and keeps the test body from running.
    void SetUp() override
    {
        ProcessFixture::SetUp();
        if (!haveSox())
            GTEST_SKIP() << "sox is not installed";
        std::filesystem::create_directories(folder / "Audio");
    }
    std::string file(const std::string& name) const { return folder / name; }
    // A stereo source of two sines, a little DC in each channel.
    std::string source(const std::string& name, bool floats)
    {
        const std::string path = file("Audio/" + name);
        // One second at 44100 Hz gives the 44100 frames the tests count on. The peak is about
        // 0.355 + 0.03 = 0.385, so a gain of 6 dB reaches about 0.77 and doesn't clip. Different
        // tones in the two channels make a swap show up.
        sox("-n -r 44100 -c 2 " + std::string(floats ? "-e floating-point -b 32 " : "-e signed -b 16 ") +
            quoted(path) + " synth 1 sine 440 sine 660 gain -9 dcshift 0.03");
        return path;
    }
    bool run(PAudioProcess& process, PAudioClip* clip, int32_t start, int32_t length)
    {
        process.setSource(clip);
        process.setStart(start);
        process.setLength(length);
        Ref<FNPath> project(projectFolder());
        return process.process(project.get());
    }
    // sox's effect over frames [start, start + length) of the source, the rest as it was.
    std::string soxOverRange(const std::string& source, int64_t start, int64_t length, int64_t frames,
                             const std::string& effect, const std::string& name)
    {
        // The range 10000 + 20000 of 44100 frames gives pre 0 to 9999, mid 10000 to 29999 and post
        // 30000 to 44099.
        const std::string pre = file(name + "-pre.wav"), mid = file(name + "-mid.wav"), post = file(name + "-post.wav");
        const std::string out = file(name + "-sox.wav");
        std::string pieces;
        // A range at the very start has no piece before it, and one that reaches the end has none
        // after it.
        if (start > 0) {
            sox(quoted(source) + " " + quoted(pre) + " trim 0s " + std::to_string(start) + "s");
            pieces += quoted(pre) + " ";
        }
        // The effect follows the trim, so a normalize measures its peak over the range alone, as
        // the prepare analysis does.
        sox(quoted(source) + " " + quoted(mid) + " trim " + std::to_string(start) + "s " + std::to_string(length) +
            "s " + effect);
        pieces += quoted(mid) + " ";
        if (start + length < frames) {
            sox(quoted(source) + " " + quoted(post) + " trim " + std::to_string(start + length) + "s");
            pieces += quoted(post) + " ";
        }
        // Given several inputs, sox joins them end to end, so the order of the pieces matters.
        sox(pieces + quoted(out));
        return out;
    }
};

void expectClose(const std::vector<double>& ours, const std::vector<double>& theirs, double tolerance)
{
    // Must come before the loop, which indexes both vectors with one counter.
    ASSERT_EQ(ours.size(), theirs.size());
    size_t worst = 0;
    double most = 0.0;
    // Only the largest difference is kept, so a mismatch gives one message with its position
    // instead of thousands.
    for (size_t i = 0; i < ours.size(); ++i)
        if (std::fabs(ours[i] - theirs[i]) > most)
            most = std::fabs(ours[i] - theirs[i]), worst = i;
    EXPECT_LE(most, tolerance) << "sample " << worst << ": ours " << ours[worst] << ", sox " << theirs[worst];
}

std::vector<double> framesOfAsDouble(PAudioClip* clip)
{
    const std::vector<float> values = framesOf(clip);
    return std::vector<double>(values.begin(), values.end());
}

// The channel means of [start, start + length) as our prepare sums them: double sums of the
// samples the clip delivers.
std::array<double, 2> meansOf(const std::vector<double>& samples, int64_t start, int64_t length)
{
    // Two interleaved channels: the right sample of frame 3 is at index 7. The length must not be
    // 0, as it divides the sums.
    std::array<double, 2> sums{0.0, 0.0};
    for (int64_t f = start; f < start + length; ++f)
        for (int c = 0; c < 2; ++c)
            sums[size_t(c)] += samples[size_t(2 * f + c)];
    return {sums[0] / double(length), sums[1] / double(length)};
}

TEST_F(ProcessesInteropTest, ProcessesAgreeWithSoxOnWholeFilesAndRanges)
{
    const int64_t frames = 44100;
    struct Row {
        const char* name;
        // A factory rather than an object, since each row runs once per sample format and needs a
        // fresh process each time.
        std::function<PAudioProcess*()> make;
        std::string effect;
        int64_t start, length;
    };
    // The factors are about 1.995 and 0.501, the linear forms of sox's "gain 6" and "gain -6".
    const double up6 = std::pow(10.0, 6.0 / 20.0), down6 = std::pow(10.0, -6.0 / 20.0);
    // The ranges cover a whole file, a middle part and a part that reaches the end. The 20001
    // frames of reverse-range take three blocks of 8192, 8192 and 3617, so block joins and a short
    // last block are tested too.
    const std::vector<Row> rows = {
        {"gain-up", [&] { auto* g = new PGain; g->setFactor(up6); return g; }, "gain 6", 0, frames},
        {"gain-down", [&] { auto* g = new PGain; g->setFactor(down6); return g; }, "gain -6", 0, frames},
        {"gain-range", [&] { auto* g = new PGain; g->setFactor(up6); return g; }, "gain 6", 10000, 20000},
        {"gain-to-end", [&] { auto* g = new PGain; g->setFactor(down6); return g; }, "gain -6", 30000, frames - 30000},
        {"normalize", [] { auto* n = new PNormalize; n->setMaximumLevel(std::pow(10.0, -3.0 / 20.0)); return n; },
         "gain -n -3", 0, frames},
        {"normalize-range", [] { auto* n = new PNormalize; n->setMaximumLevel(std::pow(10.0, -3.0 / 20.0)); return n; },
         "gain -n -3", 5000, 12345},
        {"reverse", [] { return new PReverse; }, "reverse", 0, frames},
        {"reverse-range", [] { return new PReverse; }, "reverse", 8000, 20001},
        {"silence-range", [] { return new PSilence; }, "vol 0", 1000, 30000},
    };
    for (bool floats : {true, false}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.name) + (floats ? " float" : " 16-bit"));
            const std::string name = std::string(row.name) + (floats ? "-f" : "-i");
            // Row and format both go into the name, so no case works on a file of another.
            const std::string src = source(name + ".wav", floats);
            Ref<FNPath> where(new FNPath(src.c_str(), kPathFile));
            Ref<PAudioClip> clip(new PAudioClip(where.get()));
            // soxOverRange is told this frame count and uses it to decide whether a piece follows
            // the range.
            ASSERT_EQ(clip->getLength(), frames);
            Ref<PAudioProcess> process(row.make());
            ASSERT_TRUE(run(*process, clip.get(), int32_t(row.start), int32_t(row.length)));
            // sox reads the source after our run, so the comparison also relies on the process
            // leaving that file as it was.
            const std::string theirs = soxOverRange(src, row.start, row.length, frames, row.effect, name);
            // Float samples are compared on the scale of 1.0, 16-bit ones as integers, where 1.0
            // is one step.
            expectClose(clipSamples(clip.get(), floats), soxSamples(theirs, floats), floats ? 1e-6 : 1.0);
        }
    }
}

// DC offset removal against sox's dcshift of each channel by minus its mean.
TEST_F(ProcessesInteropTest, DCOffsetRemovalAgreesWithSoxDcshiftPerChannel)
{
    const int64_t frames = 44100;
    for (bool floats : {true, false}) {
        SCOPED_TRACE(floats ? "float" : "16-bit");
        const std::string name = floats ? "dc-f" : "dc-i";
        const std::string src = source(name + ".wav", floats);
        Ref<FNPath> where(new FNPath(src.c_str(), kPathFile));
        Ref<PAudioClip> clip(new PAudioClip(where.get()));
        // Taken before the run, which is meant to remove these very means.
        const std::array<double, 2> means = meansOf(framesOfAsDouble(clip.get()), 0, frames);
        Ref<PDCOffset> dc(new PDCOffset);
        ASSERT_TRUE(run(*dc, clip.get(), 0, int32_t(frames)));
        char left[64], right[64];
        // Each command picks one channel and shifts it by the negated mean: a mean of 0.03 gives
        // "dcshift -0.030000000". Nine decimals keep the rounding far below the tolerance of 1e-6.
        std::snprintf(left, sizeof left, "remix 1 dcshift %.9f", -means[0]);
        std::snprintf(right, sizeof right, "remix 2 dcshift %.9f", -means[1]);
        const std::string l = file(name + "-l.wav"), r = file(name + "-r.wav"), out = file(name + "-sox.wav");
        sox(quoted(src) + " " + quoted(l) + " " + left);
        sox(quoted(src) + " " + quoted(r) + " " + right);
        // Merges the two mono files into one stereo file; the left one comes first to match the
        // clip's channel order.
        sox("-M " + quoted(l) + " " + quoted(r) + " " + quoted(out));
        expectClose(clipSamples(clip.get(), floats), soxSamples(out, floats), floats ? 1e-6 : 1.0);
    }
}

}} // namespace
} // namespace lumetra::test
