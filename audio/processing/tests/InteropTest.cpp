// The edit file a process writes, read by sox: its format is the clip's first file's, its
// frames are the processed range (and tail), within one step of the file's resolution.
#include "audio/processing/tests/ProcessTestSupport.h"

#include <cmath>
#include <cstdio>
#include <sstream>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

// Checks a written edit file with an independent reader. The test writes a source wave, reads it
// back with sox, processes a range of it, then reads the edit with sox and compares sample by
// sample. The sox helpers build a shell command, quote the path for it and go through one function
// that captures standard output, so the tests need sox on the PATH. A command that fails becomes a
// failed expectation, not an empty file taken for a result.
std::string shellQuote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text) {
        // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one
        // added and the quote reopened: a'b becomes 'a'\''b'.
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

// What the command wrote to its standard output, or nullopt when it failed.
std::optional<std::string> run(const std::string& command)
{
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return std::nullopt;
    std::string out;
    char buffer[65536];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, got);
    // The exit status is known only here, after the output was read. A failure drops all of it, so
    // half a file is not taken for a whole one.
    if (::pclose(pipe) != 0)
        return std::nullopt;
    return out;
}

// Every sample of the file as sox reads it, as host-order floats.
std::vector<float> soxSamples(const std::string& path)
{
    // Asks for raw 32-bit floats on standard output: no header, channels interleaved.
    const std::optional<std::string> raw = run("sox " + shellQuote(path) + " -t f32 -e floating-point -");
    EXPECT_TRUE(raw.has_value()) << path;
    if (!raw)
        return {};
    std::vector<float> samples(raw->size() / 4);
    // Copies the bytes instead of casting the pointer, since a string's buffer need not be aligned
    // for floats.
    std::memcpy(samples.data(), raw->data(), samples.size() * 4);
    return samples;
}

std::string soxInfo(const std::string& path, const char* what)
{
    const std::optional<std::string> out = run("sox --i " + std::string(what) + " " + shellQuote(path));
    EXPECT_TRUE(out.has_value());
    // Keeps the first line without its newline. If there is none, find gives npos and substr
    // returns the whole text.
    return out ? out->substr(0, out->find('\n')) : std::string();
}

class ProcessInteropTest : public ProcessFixture {};

// The range starts at frame 3000 and is 9000 long; with the tail, 4410 more frames follow. That
// ends at 16410, inside the 20000 frames of the source, so every edited sample has a source sample
// to compare with.
TEST_F(ProcessInteropTest, SoxReadsTheEditFileAsTheProcessedRange)
{
    struct Case {
        const char* name;
        int32_t bits;
        double tolerance; // one step of the file's resolution
        bool tail;
    };
    const Case cases[] = {
        {"16-bit stereo", 16, 1.0 / 32768.0, false},
        {"16-bit stereo with a tail", 16, 1.0 / 32768.0, true},
        {"float stereo", 32, 1e-6, false},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        // GCC 12 bug 105651: a false -Wrestrict on "literal" + std::string&&.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
        const std::string dir = folder / (std::string("p") + std::to_string(each.bits) + (each.tail ? "t" : ""));
#pragma GCC diagnostic pop
        // Each row has its own folder, so its Edits folder holds that row's file alone.
        std::filesystem::create_directories(dir + "/Audio");
        // A space and UTF-8 letters in the name test the quoting and the naming of the edit, where
        // the number 1 becomes 2.
        const std::string file = dir + "/Audio/Take \xc3\xa9t\xc3\xa9 1.wav";
        std::vector<float> samples(2 * 20000);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = 0.5f * std::sin(float(i) * 0.01f);
        if (each.bits == 32) {
            writeFloatWave(file, 2, 44100.0, samples);
        } else {
            Ref<FNPath> where(new FNPath(file.c_str(), kPathFile));
            Ref<AudioFile> out(new AudioFile(where.get()));
            out->setNumChannels(2);
            out->setSampleRate(44100.0);
            out->setBitsPerSample(16);
            ASSERT_TRUE(out->create());
            std::vector<uint8_t> bytes;
            for (float s : samples) {
                const int16_t v = int16_t(std::lround(s * 32767.0f));
                // Low byte first, the order in which a WAV file stores 16-bit samples.
                bytes.push_back(uint8_t(v & 0xFF));
                bytes.push_back(uint8_t((v >> 8) & 0xFF));
            }
            ASSERT_EQ(out->writeFrames(20000, bytes.data()), 20000);
            ASSERT_TRUE(out->close());
        }
        // The reference is the source as sox reads it, not the computed samples, so the rounding
        // to 16 bits in the source is not counted as an error of the process.
        const std::vector<float> before = soxSamples(file);
        ASSERT_EQ(before.size(), samples.size());

        Ref<FNPath> where(new FNPath(file.c_str(), kPathFile));
        Ref<PAudioClip> clip(new PAudioClip(where.get()));
        Ref<TableProcess> process(new TableProcess);
        // Source values lie within ±0.5, so results stay between -0.125 and 0.375 and nothing
        // clips.
        process->map = [](float x) { return -0.5f * x + 0.125f; };
        // The range is not a whole number of blocks: 9000 is 2 × 4096 + 808, so a short block is
        // covered too.
        process->blockSize = 4096;
        process->setOptions(27);
        process->setTailEnabled(each.tail);
        process->setTailLength(100); // 4410 frames
        process->setSource(clip.get());
        process->setStart(3000);
        process->setLength(9000);
        Ref<FNPath> project(new FNPath(dir.c_str(), kPathFolder));
        ASSERT_TRUE(process->process(project.get()));
        const int64_t written = 9000 + (each.tail ? 4410 : 0);
        ASSERT_EQ(process->getFramesWritten(), written);

        std::vector<std::string> edits;
        for (const auto& entry : std::filesystem::directory_iterator(dir + "/Edits"))
            edits.push_back(entry.path().string());
        ASSERT_EQ(edits.size(), 1u);
        EXPECT_EQ(std::filesystem::path(edits[0]).filename().string(), "Take \xc3\xa9t\xc3\xa9 2.wav");
        EXPECT_EQ(soxInfo(edits[0], "-s"), std::to_string(written));
        EXPECT_EQ(soxInfo(edits[0], "-c"), "2");
        EXPECT_EQ(soxInfo(edits[0], "-r"), "44100");
        EXPECT_EQ(soxInfo(edits[0], "-b"), std::to_string(each.bits));
        const std::vector<float> edit = soxSamples(edits[0]);
        ASSERT_EQ(edit.size(), size_t(written * 2));
        for (int64_t k = 0; k < written * 2; ++k) {
            const double dry = before[size_t(3000 * 2 + k)];
            // Within the range only the mapped sound is expected. In the tail it is the map of
            // silence, 0.125, added to what the clip plays there.
            const double expected = k < 9000 * 2 ? -0.5 * dry + 0.125 : 0.125 + dry;
            // The extra 1% keeps a difference of exactly one step from failing through rounding.
            ASSERT_NEAR(edit[size_t(k)], expected, each.tolerance * 1.01) << "sample " << k;
        }
        // The clip's file itself is untouched.
        EXPECT_EQ(soxSamples(file), before);
    }
}

}} // namespace
} // namespace lumetra::test
