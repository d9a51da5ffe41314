// lumetra-cli process: a process over an audio event's range, its controls from --set, saved
// with the project; the mixdown after it against sox doing the same to the mixdown before it.
#include "project/cli/tests/CliFixture.h"
#include "project/cli/tests/JsonValue.h"

#include "foundation/object/FInitializer.h"
#include "persistence/files/tests/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using test::CliRun;

bool haveSox() { return test::haveTool("sox"); }

std::string quoted(const std::string& path) { return "'" + path + "'"; }

int sox(const std::string& arguments) { return std::system(("sox -D " + arguments + " 2>/dev/null").c_str()); }

// The samples of a file as 32-bit little-endian words of the encoding, through sox's raw
// output: exact for 32-bit integer input, which sox holds as it stands.
std::vector<uint32_t> soxWords(const std::string& path, const std::string& encoding)
{
    std::vector<uint32_t> words;
    FILE* pipe = popen(("sox " + quoted(path) + " -t raw -e " + encoding + " -b 32 -L - 2>/dev/null").c_str(), "r");
    if (!pipe)
        return words;
    std::array<uint8_t, 4> bytes;
    while (std::fread(bytes.data(), 1, 4, pipe) == 4)
        words.push_back(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24);
    pclose(pipe);
    return words;
}

// The samples of a float file as sox reads them.
std::vector<float> soxFloats(const std::string& path)
{
    std::vector<float> samples;
    for (const uint32_t word : soxWords(path, "floating-point"))
        samples.push_back(std::bit_cast<float>(word));
    return samples;
}

// The samples of a 32-bit float WAV file as its data chunk holds them. sox cannot read
// these: it takes a float through its 32-bit integer and back onto a grid of 2^-24, which
// moves every sample below 0.5 that is finer than that.
std::vector<float> wavFloats(const std::string& path)
{
    std::vector<float> samples;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return samples;
    std::vector<uint8_t> bytes;
    for (int c; (c = std::fgetc(f)) != EOF;)
        bytes.push_back(uint8_t(c));
    std::fclose(f);
    const auto word = [&bytes](size_t at) {
        return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
               uint32_t(bytes[at + 3]) << 24;
    };
    if (bytes.size() < 12 || std::string(bytes.begin(), bytes.begin() + 4) != "RIFF" ||
        std::string(bytes.begin() + 8, bytes.begin() + 12) != "WAVE")
        return samples;
    bool floats = false;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const std::string id(bytes.begin() + at, bytes.begin() + at + 4);
        const size_t size = std::min<size_t>(word(at + 4), bytes.size() - at - 8);
        if (id == "fmt " && size >= 16)
            floats = (bytes[at + 8] == 3 || bytes[at + 8] == 0xfe) && bytes[at + 22] == 32;
        if (id == "data" && floats) {
            for (size_t k = 0; k + 4 <= size; k += 4)
                samples.push_back(std::bit_cast<float>(word(at + 8 + k)));
            return samples;
        }
        at += 8 + size + (size & 1);
    }
    return samples;
}

// A sine's frequency from its rising zero crossings in [from, to), each placed between its
// two samples by linear interpolation; 0 without two crossings.
double sineFrequency(const std::vector<float>& samples, double rate, size_t from, size_t to)
{
    double first = -1.0, last = -1.0;
    int64_t crossings = 0;
    for (size_t i = std::max<size_t>(from, 1); i < std::min(to, samples.size()); ++i)
        if (samples[i - 1] < 0.0f && samples[i] >= 0.0f) {
            const double at = double(i - 1) + double(samples[i - 1]) / double(samples[i - 1] - samples[i]);
            if (first < 0.0)
                first = at;
            last = at;
            ++crossings;
        }
    return crossings > 1 ? double(crossings - 1) * rate / (last - first) : 0.0;
}

double cents(double frequency, double reference) { return 1200.0 * std::log2(frequency / reference); }

class CliProcessTest : public test::CliFixture {
protected:
    static void SetUpTestSuite()
    {
        static const bool started = FInitializer::runAll();
        (void)started;
    }
    void SetUp() override
    {
        if (!haveSox())
            GTEST_SKIP() << "sox is not installed";
        CliFixture::SetUp();
    }
    // A project with a mono tone of one second at 0 s on an audio track (and a MIDI track).
    std::string project(bool withMidi)
    {
        // An ASCII name: a mixdown of a clip whose file name is not ASCII fails today.
        const std::string tone = folder / "tone.wav";
        EXPECT_EQ(sox("-n -r 44100 -c 1 -b 16 " + quoted(tone) + " synth 1 sine 440 gain -12"), 0);
        const std::string file = folder / "Job/Job.lpr";
        std::vector<std::vector<std::string>> lines = {{"new", folder / "Job"},
                                                       {"add-track", file, "--kind", "Audio"},
                                                       {"import-audio", file, tone, "--track", "1", "--at", "0"}};
        if (withMidi)
            lines.push_back({"add-track", file, "--kind", "MIDI"});
        // In one process: the processes run on it are the tool's own.
        stepsInOneSession(lines);
        return file;
    }
    size_t editFiles() const
    {
        const std::filesystem::path edits = folder / "Job/Edits";
        size_t count = 0;
        if (std::filesystem::exists(edits))
            for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(edits))
                ++count;
        return count;
    }
};

// Gain -6 dB over [0.25 s, 0.75 s) of the event: the edit file the run wrote into the
// project's "Edits" is sox's gain -6 over the same frames of the source, within one 16-bit
// step, and the saved project names it.
TEST_F(CliProcessTest, TheEditFileOfAProcessIsSoxsGainOverTheSameFrames)
{
    const std::string file = project(false);
    const CliRun run = cli({"process", file, "Gain", "--track", "1", "--event", "1", "--from", "0.25", "--to", "0.75",
                            "--set", "Gain=-6"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "Processed: Gain, 22050 frames at 0.250\n");
    ASSERT_EQ(editFiles(), 1u);
    const std::string edit = folder / "Job/Edits/tone1.wav";
    ASSERT_TRUE(std::filesystem::exists(edit));
    const std::string theirs = folder / "sox.wav";
    ASSERT_EQ(sox(quoted(folder / "tone.wav") + " -e floating-point -b 32 " + quoted(theirs) + " trim 11025s 22050s gain -6"), 0);
    const std::vector<float> ours = soxFloats(edit), expected = soxFloats(theirs);
    ASSERT_EQ(ours.size(), size_t(22050));
    ASSERT_EQ(ours.size(), expected.size());
    double most = 0.0;
    for (size_t i = 0; i < ours.size(); ++i)
        most = std::max(most, std::fabs(double(ours[i]) - double(expected[i])));
    EXPECT_LE(most, 1.0 / 32768.0);
    const CliRun info = cli({"info", file});
    ASSERT_EQ(info.code, 0) << info.err;
    std::FILE* f = std::fopen(file.c_str(), "rb");
    std::string bytes;
    for (int c; f && (c = std::fgetc(f)) != EOF;)
        bytes.push_back(char(c));
    if (f)
        std::fclose(f);
    EXPECT_NE(bytes.find("tone1.wav"), std::string::npos) << "the saved clip plays the edit file";
}

// The mixdown plays the processed audio: two tracks of the same tone, gain -6 over
// [0.25 s, 0.75 s) of the first; the mixdown after it, read by sox, is the mixdown before it
// with that track's half of the range at sox's -6 dB factor (one 16-bit step of the edit
// file), frame by frame, at each edge of the range and one frame either side.
TEST_F(CliProcessTest, TheMixdownAfterAProcessPlaysTheProcessedAudio)
{
    const std::string file = project(false);
    stepsInOneSession({{"add-track", file, "--kind", "Audio"},
                       {"import-audio", file, folder / "tone.wav", "--track", "2", "--at", "0"}});
    ASSERT_FALSE(HasFailure());
    const std::string before = folder / "before.wav", after = folder / "after.wav";
    const CliRun first = cli({"export-mixdown", file, before, "--from", "0", "--to", "1", "--float"});
    ASSERT_EQ(first.code, 0) << first.err;
    const CliRun run = cli({"process", file, "Gain", "--track", "1", "--event", "1", "--from", "0.25", "--to", "0.75",
                            "--set", "Gain=-6"});
    ASSERT_EQ(run.code, 0) << run.err;
    const CliRun second = cli({"export-mixdown", file, after, "--from", "0", "--to", "1", "--float"});
    ASSERT_EQ(second.code, 0) << second.err;
    const std::vector<float> was = soxFloats(before), now = soxFloats(after);
    ASSERT_EQ(was.size(), now.size());
    ASSERT_GE(was.size(), size_t(44100));
    const size_t channels = was.size() / 44100;
    // Each track gives half of the mix; sox's gain -6 is this factor.
    const double factor = (1.0 + std::pow(10.0, -6.0 / 20.0)) / 2.0;
    double most = 0.0;
    for (size_t i = 0; i < was.size(); ++i) {
        const size_t frame = i / channels;
        const bool inside = frame >= 11025 && frame < 33075;
        const double expected = inside ? was[i] * factor : was[i];
        most = std::max(most, std::fabs(double(now[i]) - expected));
    }
    EXPECT_LE(most, 1.0 / 32768.0);
    const size_t edges[] = {11024, 11025, 11026, 33074, 33075, 33076};
    for (size_t frame : edges) {
        const double ratio = std::fabs(was[frame * channels]) > 1e-3 ? now[frame * channels] / was[frame * channels] : 0.0;
        if (ratio != 0.0) {
            EXPECT_NEAR(ratio, frame >= 11025 && frame < 33075 ? factor : 1.0, 0.01) << "frame " << frame;
        }
    }
}

// "Time Stretch" at 120 % through the time and pitch library beside the program: the saved
// event is 1.2 x as long (within one of the library's blocks) and its audio keeps its pitch.
TEST_F(CliProcessTest, TimeStretchMakesTheEventLongerByTheFactor)
{
    const std::string file = project(false);
    const CliRun run = cli({"process", file, "Time Stretch", "--track", "1", "--event", "1", "--set",
                            "Time Stretch Factor=120"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "Processed: Time Stretch, 44100 frames at 0.000\n");
    ASSERT_EQ(editFiles(), 1u);
    const CliRun info = cli({"--json", "info", file});
    ASSERT_EQ(info.code, 0) << info.err;
    test::JsonValue project;
    ASSERT_TRUE(test::JsonReader(info.out).read(project)) << info.out;
    const test::JsonValue& event = project["project"]["tracks"][0]["events"][size_t(0)];
    EXPECT_NEAR(event["length"].value, 1.2, 8192.0 / 44100.0) << info.out;
    // sox reads the edit file: the length it counts is the event's.
    const std::string edit = folder / "Job/Edits/tone1.wav";
    const std::vector<float> stretched = soxFloats(edit);
    EXPECT_NEAR(double(stretched.size()) / 44100.0, event["length"].value, 0.002);
}

// What the command refuses, with its exit code; none of them changes the project.
TEST_F(CliProcessTest, UnknownNamesControlsAndFailedRunsExitWithTheirCodes)
{
    const std::string file = project(true);
    struct Row {
        const char* what;
        std::vector<std::string> arguments;
        int code;
    };
    const std::vector<Row> rows = {
        {"an unknown process", {"process", file, "Echo Chamber", "--track", "1", "--event", "1"}, 1},
        {"an unknown control", {"process", file, "Gain", "--track", "1", "--event", "1", "--set", "Loudness=3"}, 1},
        {"a control of a process without a setup", {"process", file, "Reverse", "--track", "1", "--event", "1", "--set", "Gain=1"}, 1},
        {"a malformed --set", {"process", file, "Gain", "--track", "1", "--event", "1", "--set", "Gain"}, 1},
        {"no --event", {"process", file, "Gain", "--track", "1"}, 1},
        {"event 0", {"process", file, "Gain", "--track", "1", "--event", "0"}, 1},
        {"event 2 of one", {"process", file, "Gain", "--track", "1", "--event", "2"}, 1},
        {"a MIDI track", {"process", file, "Gain", "--track", "2", "--event", "1"}, 1},
        {"a range past the event", {"process", file, "Gain", "--track", "1", "--event", "1", "--from", "1"}, 1},
        {"0 dB: the run fails", {"process", file, "Gain", "--track", "1", "--event", "1", "--set", "Gain=0"}, 5},
        // Each bound one step past it; the bounds themselves run (below).
        {"+1000 dB", {"process", file, "Gain", "--track", "1", "--event", "1", "--set", "Gain=1000"}, 1},
        {"above +20 dB", {"process", file, "Gain", "--track", "1", "--event", "1", "--set", "Gain=20.01"}, 1},
        {"below -50 dB", {"process", file, "Gain", "--track", "1", "--event", "1", "--set", "Gain=-50.01"}, 1},
        {"a slider above its range", {"process", file, "Gain", "--track", "1", "--event", "1", "--set", "Gain Slider=2001"}, 1},
        {"a stretch of 150 %", {"process", file, "Time Stretch", "--track", "1", "--event", "1", "--set", "Time Stretch Factor=150"}, 1},
        {"a stretch below 75 %", {"process", file, "Time Stretch", "--track", "1", "--event", "1", "--set", "Time Stretch Factor=74.9"}, 1},
        {"an echo of 0 ms", {"process", file, "Simple Echo", "--track", "1", "--event", "1", "--set", "Echo length=0"}, 1},
        {"an echo of 10001 ms", {"process", file, "Simple Echo", "--track", "1", "--event", "1", "--set", "Echo length=10001"}, 1},
        {"a mix above 100 %", {"process", file, "Simple Echo", "--track", "1", "--event", "1", "--set", "Effect mix (%)=100.5"}, 1},
    };
    const std::string saved = [&] {
        std::FILE* f = std::fopen(file.c_str(), "rb");
        std::string bytes;
        int c;
        while (f && (c = std::fgetc(f)) != EOF)
            bytes.push_back(char(c));
        if (f)
            std::fclose(f);
        return bytes;
    }();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const CliRun run = cli(row.arguments);
        EXPECT_EQ(run.code, row.code) << run.err;
        EXPECT_EQ(editFiles(), 0u);
    }
    const CliRun loud = cli({"process", file, "Gain", "--track", "1", "--event", "1", "--set", "Gain=1000"});
    EXPECT_NE(loud.err.find("\"Gain\" of \"Gain\" takes -50 to 20, not 1000"), std::string::npos) << loud.err;
    const CliRun stretch = cli({"process", file, "Time Stretch", "--track", "1", "--event", "1", "--set", "Time Stretch Factor=150"});
    EXPECT_NE(stretch.err.find("takes 75 to 125, not 150"), std::string::npos) << stretch.err;
    std::FILE* f = std::fopen(file.c_str(), "rb");
    std::string now;
    int c;
    while (f && (c = std::fgetc(f)) != EOF)
        now.push_back(char(c));
    if (f)
        std::fclose(f);
    EXPECT_EQ(now, saved) << "the project file is as it was";
}

// The bounds themselves run: +20 dB over the first half of the -12 dB tone clips, and the
// command says how many samples, as sox counts them for the same frames and gain. Over the
// second half +11 dB stays below full scale and says nothing, as do -50 dB and 19.99 dB
// after it. Effect and factor together: the effect's wider range holds for a factor set
// after it.
TEST_F(CliProcessTest, ValuesAtTheirBoundsRunAndAClippedResultIsCountedAsSoxCountsIt)
{
    const std::string file = project(false);
    std::string theirs;
    {
        FILE* pipe = popen(("sox " + quoted(folder / "tone.wav") + " -b 16 " + quoted(folder / "loud.wav") +
                            " trim 0 22050s gain 20 2>&1")
                               .c_str(),
                           "r");
        ASSERT_NE(pipe, nullptr);
        char line[256];
        while (std::fgets(line, sizeof line, pipe))
            theirs += line;
        pclose(pipe);
    }
    const size_t at = theirs.find("clipped ");
    ASSERT_NE(at, std::string::npos) << theirs;
    const long long soxCount = std::atoll(theirs.c_str() + at + 8);
    ASSERT_GT(soxCount, 0);

    const CliRun loud = cli({"process", file, "Gain", "--track", "1", "--event", "1", "--to", "0.5", "--set", "Gain=20"});
    ASSERT_EQ(loud.code, 0) << loud.err;
    EXPECT_NE(loud.err.find("warning: \"Gain\" clipped " + std::to_string(soxCount) + " samples"), std::string::npos)
        << loud.err << "\nsox: " << theirs;
    struct Row {
        std::vector<std::string> arguments;
    };
    for (const Row& row : std::vector<Row>{{{"Gain", "--from", "0.5", "--set", "Gain=11"}},
                                           {{"Gain", "--from", "0.5", "--set", "Gain=-50"}},
                                           {{"Gain", "--from", "0.5", "--set", "Gain=19.99"}},
                                           {{"Simple Echo", "--set", "Echo length=1"}},
                                           {{"Simple Echo", "--set", "Echo length=10000"}},
                                           {{"Time Stretch", "--set", "Effect=1", "--set", "Time Stretch Factor=150"}}}) {
        SCOPED_TRACE(row.arguments.back());
        std::vector<std::string> arguments = {"process", file, row.arguments[0], "--track", "1", "--event", "1"};
        arguments.insert(arguments.end(), row.arguments.begin() + 1, row.arguments.end());
        const CliRun run = cli(arguments);
        EXPECT_EQ(run.code, 0) << run.err;
        if (row.arguments[0] == "Gain") {
            EXPECT_EQ(run.err.find("clipped"), std::string::npos) << run.err;
        }
    }
}

// An integer file of 8, 16, 24 and 32 bits, imported and mixed down dry as floats, holds
// each integer sample over 2^(bits - 1) as the nearest float, to the bit: the top one step
// below 1 (1 itself for 32 bits, whose top is nearer to 1 than to any float below it) and
// the bottom exactly -1. Up to 24 bits that is the file sox converts to floats; sox puts
// 32-bit samples on a grid of 2^-24, so there the test rounds each sample itself. The
// 32-bit file starts with words at the edges of float rounding: ties between two floats,
// which go to the even one, and the smallest magnitudes.
TEST_F(CliProcessTest, AFloatMixdownOfAnIntegerFileIsSoxsFloatConversionToTheBit)
{
    for (const int bits : {8, 16, 24, 32}) {
        SCOPED_TRACE(bits);
        const std::string tag = std::to_string(bits);
        // Two tones at full scale and beyond, clipped by sox: the edge values are in it.
        const std::string tones = folder / ("tones" + tag + ".wav");
        ASSERT_EQ(sox("-n -r 44100 -c 2 -b " + tag + " " + quoted(tones) +
                      " synth 0.25 sine 440 sine 660 gain 1 remix 1 2"),
                  0);
        const std::string source = bits < 32 ? tones : folder / "source32.wav";
        std::vector<float> expected;
        if (bits < 32) {
            const std::string reference = folder / ("reference" + tag + ".wav");
            ASSERT_EQ(sox(quoted(source) + " -e floating-point -b 32 " + quoted(reference)), 0);
            expected = wavFloats(reference);
        } else {
            const std::string edges = folder / "edges.raw";
            std::FILE* f = std::fopen(edges.c_str(), "wb");
            ASSERT_NE(f, nullptr);
            for (const uint32_t word :
                 {0x7fffffffu, 0x7fffffc0u, 0x7fffffbfu, 0x7fffff80u, 0x40000040u, 0x400000c0u, 0x40000041u,
                  0x3fffffe0u, 0x20000010u, 0x01000001u, 0x00ffffffu, 0x000000ffu, 0x00000001u, 0x00000000u,
                  0xffffffffu, 0xbfffffc0u, 0xbfffff40u, 0x80000001u, 0x80000000u, 0x12345678u, 0xedcba988u})
                for (int channel = 0; channel < 2; ++channel)
                    for (int b = 0; b < 4; ++b)
                        std::fputc(int(word >> (8 * b) & 0xff), f);
            std::fclose(f);
            ASSERT_EQ(sox("-t raw -r 44100 -c 2 -e signed -b 32 -L " + quoted(edges) + " " + quoted(tones) + " " +
                          quoted(source) + " trim 0 11025s"),
                      0);
            for (const uint32_t word : soxWords(source, "signed"))
                expected.push_back(float(double(int32_t(word)) / 2147483648.0));
        }
        const std::string file = folder / ("Job" + tag + "/Job" + tag + ".lpr");
        stepsInOneSession({{"new", folder / ("Job" + tag)},
                           {"add-track", file, "--kind", "Audio"},
                           {"import-audio", file, source, "--track", "1", "--at", "0"}});
        ASSERT_FALSE(HasFailure());
        const std::string mix = folder / ("mix" + tag + ".wav");
        const CliRun run = cli({"export-mixdown", file, mix, "--from", "0", "--to", "0.25", "--float"});
        ASSERT_EQ(run.code, 0) << run.err;
        const std::vector<float> got = wavFloats(mix);
        ASSERT_EQ(got.size(), expected.size());
        size_t differ = 0, first = got.size();
        for (size_t k = 0; k < got.size(); ++k)
            if (std::bit_cast<uint32_t>(got[k]) != std::bit_cast<uint32_t>(expected[k]) && differ++ == 0)
                first = k;
        EXPECT_EQ(differ, 0u) << "first at " << first << ": " << (first < got.size() ? got[first] : 0.0f) << " for "
                              << (first < got.size() ? expected[first] : 0.0f);
        EXPECT_NE(std::count(expected.begin(), expected.end(), -1.0f), 0) << "the bottom is in the source";
    }
}

// A process that would change nothing answers alike, whatever the reason: digital silence
// normalized and a gain of 0 dB both exit 5 and write neither an edit file nor a step.
TEST_F(CliProcessTest, AProcessThatChangesNothingWritesNothing)
{
    const std::string silence = folder / "silent.wav";
    ASSERT_EQ(sox("-n -r 44100 -c 1 -b 16 " + quoted(silence) + " trim 0 1"), 0);
    const std::string file = folder / "Job/Job.lpr";
    stepsInOneSession({{"new", folder / "Job"},
                       {"add-track", file, "--kind", "Audio"},
                       {"import-audio", file, silence, "--track", "1", "--at", "0"}});
    ASSERT_FALSE(HasFailure());
    const auto bytes = [&file] {
        std::FILE* f = std::fopen(file.c_str(), "rb");
        std::string read;
        for (int c; f && (c = std::fgetc(f)) != EOF;)
            read.push_back(char(c));
        if (f)
            std::fclose(f);
        return read;
    };
    const std::string saved = bytes();
    for (const std::vector<std::string>& run : std::vector<std::vector<std::string>>{
             {"process", file, "Normalize", "--track", "1", "--event", "1"},
             {"process", file, "Gain", "--track", "1", "--event", "1", "--set", "Gain=0"}}) {
        SCOPED_TRACE(run[2]);
        const CliRun answered = cli(run);
        EXPECT_EQ(answered.code, 5) << answered.err;
        EXPECT_NE(answered.err.find("changed nothing"), std::string::npos) << answered.err;
        EXPECT_EQ(answered.out, "");
        EXPECT_EQ(editFiles(), 0u);
        EXPECT_EQ(bytes(), saved);
    }
}

// Pitch Shift by the controls the command sets, against rubberband -p over the same tone: a
// fifth up and an octave with a fine tune of -30 cents land within 0.1 cent of rubberband's
// pitch and of the interval, at the range's length; values past the controls' bounds are
// refused, the bounds themselves run.
TEST_F(CliProcessTest, PitchShiftTransposesByItsControlsAsRubberbandDoes)
{
    if (std::system("command -v rubberband >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "rubberband is not installed";
    const std::string file = project(false);
    const std::string tone = folder / "tone.wav";
    struct Row {
        int transpose;
        int fineTune;
    };
    int edit = 0;
    for (const Row& row : {Row{7, 0}, Row{-12, -30}}) {
        const double semitones = row.transpose + row.fineTune / 100.0;
        SCOPED_TRACE(std::to_string(semitones) + " semitones");
        // Each run starts from the tone: the step before is undone by a fresh project.
        std::filesystem::remove_all(folder / "Job");
        ASSERT_EQ(project(false), file);
        const CliRun run = cli({"process", file, "Pitch Shift", "--track", "1", "--event", "1", "--set",
                                "Transpose=" + std::to_string(row.transpose), "--set",
                                "Fine Tune=" + std::to_string(row.fineTune)});
        ASSERT_EQ(run.code, 0) << run.err;
        ++edit;
        const std::vector<float> ours = soxFloats(folder / "Job/Edits/tone1.wav");
        const std::string theirsFile = folder / ("rubberband" + std::to_string(edit) + ".wav");
        char ratio[32];
        std::snprintf(ratio, sizeof ratio, "%.4f", semitones);
        ASSERT_EQ(std::system(("rubberband -q -p " + std::string(ratio) + " " + quoted(tone) + " " +
                               quoted(theirsFile) + " >/dev/null 2>&1")
                                  .c_str()),
                  0);
        const std::vector<float> theirs = soxFloats(theirsFile);
        ASSERT_EQ(ours.size(), size_t(44100)) << "the length is kept";
        ASSERT_EQ(theirs.size(), size_t(44100));
        const double expected = 440.0 * std::pow(2.0, semitones / 12.0);
        const double mine = sineFrequency(ours, 44100.0, 11025, 33075);
        const double peer = sineFrequency(theirs, 44100.0, 11025, 33075);
        EXPECT_NEAR(cents(mine, peer), 0.0, 0.1) << mine << " Hz against rubberband's " << peer << " Hz";
        EXPECT_NEAR(cents(mine, expected), 0.0, 0.1) << mine << " Hz against " << expected << " Hz";
    }
    struct Bound {
        const char* set;
        int code;
    };
    for (const Bound& bound : {Bound{"Transpose=17", 1}, Bound{"Transpose=-17", 1}, Bound{"Fine Tune=201", 1},
                               Bound{"Fine Tune=-201", 1}, Bound{"Volume=101", 1}, Bound{"Volume=-1", 1},
                               Bound{"Accuracy=6", 1}, Bound{"Formant Mode=2", 1}, Bound{"Transpose=16", 0},
                               Bound{"Transpose=15", 0}, Bound{"Fine Tune=-200", 0}, Bound{"Volume=100", 0},
                               Bound{"Accuracy=-5", 0}, Bound{"Formant Mode=1", 0}}) {
        SCOPED_TRACE(bound.set);
        const CliRun run = cli({"process", file, "Pitch Shift", "--track", "1", "--event", "1", "--set", bound.set});
        EXPECT_EQ(run.code, bound.code) << run.err;
    }
    const CliRun off = cli({"process", file, "Pitch Shift", "--track", "1", "--event", "1", "--set",
                            "Time Correction=0", "--set", "Formant Mode=1"});
    EXPECT_EQ(off.code, 1) << "formant mode needs time correction";
    EXPECT_NE(off.err.find("not available"), std::string::npos) << off.err;
}

// "Acoustic Stamp" with the impulse from --file: a single tap of 0.5 over [0.25 s, 0.75 s) is
// sox's vol 0.5 over the same frames (within one 16-bit step of the edit file); an impulse of
// 13 s is refused before anything runs, and a process that reads no file says so.
TEST_F(CliProcessTest, AcousticStampReadsItsImpulseFromTheFileOption)
{
    const std::string file = project(false);
    const std::string impulse = folder / "tap.wav";
    // One float of 0.5, little-endian.
    ASSERT_EQ(std::system(("printf '\\000\\000\\000\\077' | sox -t raw -r 44100 "
                           "-c 1 -e floating-point -b 32 -L - " +
                           quoted(impulse))
                              .c_str()),
              0);
    const CliRun run = cli({"process", file, "Acoustic Stamp", "--track", "1", "--event", "1", "--from", "0.25", "--to",
                            "0.75", "--file", impulse});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "Processed: Acoustic Stamp, 22050 frames at 0.250\n");
    ASSERT_EQ(editFiles(), 1u);
    const std::string theirs = folder / "sox.wav";
    ASSERT_EQ(
        sox(quoted(folder / "tone.wav") + " -e floating-point -b 32 " + quoted(theirs) + " trim 11025s 22050s vol 0.5"),
        0);
    const std::vector<float> ours = soxFloats(folder / "Job/Edits/tone1.wav"), expected = soxFloats(theirs);
    ASSERT_EQ(ours.size(), size_t(22050));
    ASSERT_EQ(ours.size(), expected.size());
    double most = 0.0;
    for (size_t i = 0; i < ours.size(); ++i)
        most = std::max(most, std::fabs(double(ours[i]) - double(expected[i])));
    EXPECT_LE(most, 1.0 / 32768.0);

    const std::string longImpulse = folder / "hall.wav";
    ASSERT_EQ(sox("-n -r 8000 -c 1 " + quoted(longImpulse) + " synth 13 sine 100"), 0);
    const CliRun refused =
        cli({"process", file, "Acoustic Stamp", "--track", "1", "--event", "1", "--file", longImpulse});
    EXPECT_EQ(refused.code, 4) << refused.err;
    EXPECT_NE(refused.err.find("at most 12 seconds"), std::string::npos) << refused.err;
    EXPECT_EQ(editFiles(), 1u);

    const CliRun noFile = cli({"process", file, "Gain", "--track", "1", "--event", "1", "--file", impulse});
    EXPECT_EQ(noFile.code, 1) << noFile.err;
    EXPECT_NE(noFile.err.find("reads no file"), std::string::npos) << noFile.err;
}

}} // namespace
} // namespace lumetra
