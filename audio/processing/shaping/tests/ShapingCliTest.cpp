// Every shaping process run by lumetra-cli on a real project: an event of a float file
// (samples on the 24-bit grid) on a track of its own, processed over [0.25 s, 0.75 s) with
// the controls --set gives; the edit file the run wrote is read by sox and compared with
// sox's own effect over the same frames of the source (fades against "fade t" within one
// ramp step, phase reverse against "vol -1" exactly, the stereo functions against "remix"
// and the echo against "echo" within 1e-6), or, for the envelope and the gate, with the
// values the test computes.
#include "project/cli/tests/CliTestSupport.h"

#include "persistence/files/tests/TempFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using test::CliRun;

constexpr int64_t kFrames = 44100;
constexpr int64_t kFirst = 11025; // --from 0.25
constexpr int64_t kLength = 22050; // to 0.75 s

bool haveSox() { return std::system("command -v sox >/dev/null 2>&1") == 0; }

std::string quoted(const std::string& path) { return "'" + path + "'"; }

// The samples of a file as sox reads them, as floats.
std::vector<float> soxFloats(const std::string& path, const std::string& effect = "")
{
    std::vector<float> samples;
    FILE* pipe = popen(("sox -D " + quoted(path) + " -t raw -e floating-point -b 32 -L - " + effect + " 2>/dev/null").c_str(),
                       "r");
    if (!pipe)
        return samples;
    std::array<uint8_t, 4> bytes;
    while (std::fread(bytes.data(), 1, 4, pipe) == 4)
        samples.push_back(std::bit_cast<float>(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 |
                                               uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24));
    pclose(pipe);
    return samples;
}

// A stereo float file at 44.1 kHz that sox writes from the samples.
bool writeThroughSox(const std::string& path, const std::vector<float>& samples)
{
    FILE* pipe = popen(("sox -t raw -r 44100 -e floating-point -b 32 -c 2 -L - -e floating-point -b 32 " + quoted(path) +
                        " 2>/dev/null")
                           .c_str(),
                       "w");
    if (!pipe)
        return false;
    for (const float s : samples) {
        const uint32_t bits = std::bit_cast<uint32_t>(s);
        const uint8_t bytes[4] = {uint8_t(bits), uint8_t(bits >> 8), uint8_t(bits >> 16), uint8_t(bits >> 24)};
        std::fwrite(bytes, 1, 4, pipe);
    }
    return pclose(pipe) == 0;
}

// Two sines on the 24-bit grid within +-0.45, so that no sum of two leaves [-1, 1].
std::vector<float> tones()
{
    std::vector<float> samples(size_t(2 * kFrames));
    for (int64_t f = 0; f < kFrames; ++f)
        for (int64_t c = 0; c < 2; ++c) {
            const double s = 0.9 * std::sin(0.013 * double(f) * double(c + 1) + 0.3 * double(c));
            samples[size_t(2 * f + c)] = float(std::round(s * 0.5 * 8388608.0) / 8388608.0);
        }
    return samples;
}

class ShapingCliTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!haveSox())
            GTEST_SKIP() << "sox is not installed";
        std::filesystem::create_directories(folder / "config");
        std::filesystem::create_directories(folder / "data/zov");
        ::setenv("LUMETRA_ZOV_PATH", (folder / "data/zov").c_str(), 1);
    }
    void TearDown() override { ::unsetenv("LUMETRA_ZOV_PATH"); }

    std::vector<std::string> homes() const
    {
        return {"--config-home", folder / "config", "--data-home", folder / "data"};
    }
    CliRun cli(std::vector<std::string> arguments)
    {
        const std::vector<std::string> options = homes();
        arguments.insert(arguments.begin(), options.begin(), options.end());
        return test::runProgram(LUMETRA_CLI, arguments);
    }
    // A project with one audio track per source file, each holding an event of its file at 0 s:
    // the tool's commands in one process (the processes run on it are the tool's own).
    std::string project(const std::vector<std::string>& sources)
    {
        const std::string file = folder / "Job/Job.lpr";
        std::vector<std::vector<std::string>> lines = {{"new", folder / "Job"}};
        for (size_t i = 0; i < sources.size(); ++i) {
            lines.push_back({"add-track", file, "--kind", "Audio"});
            lines.push_back({"import-audio", file, sources[i], "--track", std::to_string(i + 1), "--at", "0"});
        }
        const CliRun made = test::runInOneSession(LUMETRA_TEST_SESSION, homes(), lines);
        EXPECT_EQ(made.code, 0) << made.err;
        return file;
    }
    CliRun process(const std::string& file, const std::string& name, size_t track, const std::vector<std::string>& set)
    {
        std::vector<std::string> arguments = {"process", file, name, "--track", std::to_string(track), "--event", "1",
                                              "--from", "0.25", "--to", "0.75"};
        for (const std::string& control : set) {
            arguments.push_back("--set");
            arguments.push_back(control);
        }
        return cli(arguments);
    }
    std::string edit(const std::string& base) const { return folder / ("Job/Edits/" + base + "1.wav"); }

    testing::TempFolder folder;
};

TEST_F(ShapingCliTest, EachShapingProcessWritesWhatSoxOrTheTestComputes)
{
    const std::vector<float> input = tones();
    struct Row {
        const char* base; // the source's file name, one per track
        const char* name;
        std::vector<std::string> set;
        std::string effect;                                  // sox's over the range, or empty
        std::function<float(size_t f, size_t c)> computed;   // else the value of each sample
        double tolerance;
    };
    const auto at = [&input](size_t f, size_t c) { return input[2 * (size_t(kFirst) + f) + c]; };
    const double ramp = 1.0 / double(kLength) + 1e-6;
    const std::string length = std::to_string(kLength) + "s";
    const std::vector<Row> rows = {
        {"fadein", "Fade In", {}, "fade t " + length, nullptr, ramp},
        {"fadeout", "Fade Out", {}, "fade t 0 " + length + " " + length, nullptr, ramp},
        {"envelope", "Envelope", {}, "", at, 0.0},
        {"phaseall", "Phase Reverse", {"Phase Reverse on=0"}, "vol -1", nullptr, 0.0},
        {"phaseleft", "Phase Reverse", {"Phase Reverse on=1"}, "remix 1v-1 2", nullptr, 0.0},
        {"phaseright", "Phase Reverse", {"Phase Reverse on=2"}, "remix 1 2v-1", nullptr, 0.0},
        {"flip", "Stereo Flip", {"Mode=0"}, "remix 2 1", nullptr, 1e-6},
        {"lefttwice", "Stereo Flip", {"Mode=1"}, "remix 1 1", nullptr, 1e-6},
        {"righttwice", "Stereo Flip", {"Mode=2"}, "remix 2 2", nullptr, 1e-6},
        {"middle", "Stereo Flip", {"Mode=3"}, "remix 1v0.5,2v0.5 1v0.5,2v0.5", nullptr, 1e-6},
        {"difference", "Stereo Flip", {"Mode=4"}, "remix 1i,2 1i,2", nullptr, 1e-6},
        {"echohalf", "Simple Echo", {"Echo length=100", "Effect mix (%)=50"}, "echo 1 0.5 100 1", nullptr, 1e-6},
        {"echofifth", "Simple Echo", {"Echo length=250", "Effect mix (%)=80"}, "echo 1 0.8 250 0.25", nullptr, 1e-6},
    };
    std::vector<std::string> sources;
    for (const Row& row : rows) {
        sources.push_back(folder / (std::string(row.base) + ".wav"));
        ASSERT_TRUE(writeThroughSox(sources.back(), input)) << row.base;
    }
    const std::string file = project(sources);
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(std::string(row.base) + ": " + row.name);
        const CliRun run = process(file, row.name, i + 1, row.set);
        ASSERT_EQ(run.code, 0) << run.err;
        EXPECT_NE(run.out.find("Processed: " + std::string(row.name) + ", 22050 frames at 0.250"), std::string::npos)
            << run.out;
        const std::vector<float> ours = soxFloats(edit(row.base));
        ASSERT_EQ(ours.size(), size_t(2 * kLength));
        std::vector<float> theirs;
        if (!row.effect.empty()) {
            theirs = soxFloats(sources[i], "trim " + std::to_string(kFirst) + "s " + length + " " + row.effect);
            ASSERT_GE(theirs.size(), ours.size()) << row.effect;
        } else {
            for (size_t f = 0; f < size_t(kLength); ++f)
                for (size_t c = 0; c < 2; ++c)
                    theirs.push_back(row.computed(f, c));
        }
        double worst = 0.0;
        size_t where = 0;
        for (size_t k = 0; k < ours.size(); ++k)
            if (const double e = std::fabs(double(ours[k]) - double(theirs[k])); e > worst)
                worst = e, where = k;
        EXPECT_LE(worst, row.tolerance) << "sample " << where << ": ours " << ours[where] << ", expected " << theirs[where];
    }
    // The info lists every event as it was: the processes replace audio, not events.
    const CliRun info = cli({"info", file});
    ASSERT_EQ(info.code, 0) << info.err;
    EXPECT_NE(info.out.find("Track 13: Audio"), std::string::npos) << info.out;
}

// A loud square wave for the first half second, then a quiet hum: a gate at -20 dB with no
// attack, the shortest opening (1 ms) and the shortest release (one frame), channels apart,
// passes the loud part, closes on the first quiet sample (which passes), lets the next one
// through at the release's start, and silences the rest.
TEST_F(ShapingCliTest, TheNoiseGateClosesOnTheQuietPartAsTheTestComputes)
{
    std::vector<float> input(size_t(2 * kFrames));
    for (int64_t f = 0; f < kFrames; ++f)
        for (int64_t c = 0; c < 2; ++c)
            input[size_t(2 * f + c)] = f < 22050 ? (f % 2 ? 0.5f : -0.5f) : float(c + 1) / 1024.0f; // on the 24-bit grid
    const std::string source = folder / "gate.wav";
    ASSERT_TRUE(writeThroughSox(source, input));
    ASSERT_EQ(soxFloats(source), input) << "the file holds the samples exactly";
    const std::string file = project({source});
    const CliRun run = process(file, "Noise Gate", 1,
                               {"Threshold=-20", "Attack Time=0", "Min. Opening Time=1", "Release Time=0", "Linked Channels=0"});
    ASSERT_EQ(run.code, 0) << run.err;
    const std::vector<float> ours = soxFloats(edit("gate"));
    ASSERT_EQ(ours.size(), size_t(2 * kLength));
    // The loud part ends 11025 frames into the range.
    const size_t quiet = 22050 - size_t(kFirst);
    for (size_t f = 0; f < size_t(kLength); ++f)
        for (size_t c = 0; c < 2; ++c) {
            const float was = input[2 * (size_t(kFirst) + f) + c];
            const float want = f <= quiet + 1 ? was : 0.0f;
            ASSERT_EQ(ours[2 * f + c], want) << "frame " << f << " channel " << c;
        }
}

// Processes that cannot run here say so and leave the project and its folder as they were:
// no clipboard audio to merge, and silence detection, which is no process of the menu.
TEST_F(ShapingCliTest, MergeWithoutClipboardAudioAndDetectionAreRefused)
{
    const std::string source = folder / "plain.wav";
    ASSERT_TRUE(writeThroughSox(source, tones()));
    const std::string file = project({source});
    const test::FileState before = test::fileState(file);
    const struct {
        const char* name;
        int code;
    } rows[] = {{"Merge Clipboard", 5}, {"Detect Silence", 1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const CliRun run = process(file, row.name, 1, {});
        EXPECT_EQ(run.code, row.code) << run.err;
        EXPECT_FALSE(std::filesystem::exists(edit("plain")));
    }
    EXPECT_TRUE(test::fileState(file) == before) << "the project file is as it was";
}

}} // namespace
} // namespace lumetra
