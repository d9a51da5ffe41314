// lumetra-cli as a user runs it: the job from a new project to its exports, the form of
// every subcommand's output, the options and their bounds, and bad inputs that must
// leave the project file as it was.
#include "project/cli/DemoInputs.h"
#include "project/cli/tests/CliTestSupport.h"
#include "project/cli/tests/JsonValue.h"

#include "foundation/object/FInitializer.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <random>

namespace lumetra {
namespace {

using test::CliRun;
using test::fileState;

class CliTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The audio formats register their file types in start-up hooks.
        static const bool started = FInitializer::runAll();
        (void)started;
    }
    void SetUp() override
    {
        std::filesystem::create_directories(folder / "config");
        std::filesystem::create_directories(folder / "data");
    }

    CliRun cli(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), {"--config-home", folder / "config", "--data-home", folder / "data"});
        return test::runProgram(LUMETRA_CLI, arguments);
    }
    std::string sine()
    {
        const std::string path = folder / "sine.wav";
        if (!std::filesystem::exists(path)) {
            std::string error;
            EXPECT_TRUE(cli::writeDemoWave(path, cli::DemoTone{}, error)) << error;
        }
        return path;
    }
    std::string bar()
    {
        const std::string path = folder / "bar.mid";
        if (!std::filesystem::exists(path)) {
            std::string error;
            EXPECT_TRUE(cli::writeDemoMidi(path, error)) << error;
        }
        return path;
    }
    // A new project DIR/Song/Song.lpr.
    std::string newProject(const std::string& name = "Song")
    {
        const CliRun run = cli({"new", folder / name});
        EXPECT_EQ(run.code, 0) << run.err;
        return folder / (name + "/" + name + ".lpr");
    }

    testing::TempFolder folder;
};

TEST_F(CliTest, NewMakesTheFolderAndTheProjectNamedAfterIt)
{
    const CliRun run = cli({"new", folder / "Songs/First"});
    ASSERT_EQ(run.code, 0) << run.err;
    const std::string file = folder / "Songs/First/First.lpr";
    EXPECT_TRUE(std::filesystem::is_regular_file(file));
    EXPECT_EQ(run.out, "Project \"First\" (" + file + "): 44100 Hz, 16 bits, 0 tracks\n");

    const CliRun named = cli({"new", folder / "Songs/First", "--name", "Second", "--rate", "48000", "--bits", "24"});
    ASSERT_EQ(named.code, 0) << named.err;
    const CliRun info = cli({"info", folder / "Songs/First/Second.lpr"});
    ASSERT_EQ(info.code, 0) << info.err;
    EXPECT_EQ(info.out, "Project \"Second\" (" + (folder / "Songs/First/Second.lpr") + "): 48000 Hz, 24 bits, 0 tracks\n");
}

TEST_F(CliTest, NumbersAreCheckedAtTheirBounds)
{
    struct Case {
        std::vector<std::string> options;
        int code;
    };
    const Case cases[] = {
        {{"--rate", "9999"}, 1},    {{"--rate", "10000"}, 0}, {{"--rate", "10001"}, 0},
        {{"--rate", "1023999"}, 4}, {{"--rate", "1024000"}, 4}, {{"--rate", "1024001"}, 1},
        {{"--rate", "44100.5"}, 1}, {{"--rate", "+44100"}, 1}, {{"--rate", ""}, 1},
        {{"--bits", "15"}, 1},      {{"--bits", "16"}, 0},    {{"--bits", "24"}, 0},
        {{"--bits", "32"}, 1},      {{"--answer", "0"}, 1},   {{"--answer", "1"}, 0},
        {{"--answer", "3"}, 0},     {{"--answer", "4"}, 0},   {{"--answer", "-1"}, 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string dir = folder / ("p" + std::to_string(n++));
        std::vector<std::string> arguments = {"new", dir};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const CliRun run = cli(arguments);
        EXPECT_EQ(run.code, c.code) << c.options[0] << " " << c.options[1] << "\n" << run.err;
        EXPECT_EQ(std::filesystem::exists(dir), c.code == 0) << c.options[0] << " " << c.options[1];
        if (c.code == 1) {
            EXPECT_NE(run.err.find(c.options[0]), std::string::npos) << run.err;
        }
        // The virtual device runs no faster than its own limit, below the stored forms' one.
        if (c.code == 4) {
            EXPECT_NE(run.err.find("Samplerate could not be set."), std::string::npos) << run.err;
        }
    }
}

TEST_F(CliTest, UnsafeProjectNamesAreRefusedAndNothingIsMade)
{
    for (const char* name : {"a/b", ".", "..", ".hidden", ""}) {
        const CliRun run = cli({"new", folder / "Unsafe", "--name", name});
        EXPECT_EQ(run.code, 1) << name;
        EXPECT_NE(run.err.find("project name"), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(folder / "Unsafe")) << name;
    }
    // What the file system cannot take is made valid.
    const CliRun run = cli({"new", folder / "Safe", "--name", "Take*1?"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(std::filesystem::exists(folder / "Safe/Take_1_.lpr"));
}

TEST_F(CliTest, TheCommandLineItselfIsChecked)
{
    const std::string project = newProject();
    struct Case {
        std::vector<std::string> arguments;
        int code;
        const char* message; // in stderr, or in stdout for exit 0
    };
    const Case cases[] = {
        {{}, 1, "usage: lumetra-cli"},
        {{"--help"}, 0, "usage: lumetra-cli"},
        {{"frobnicate", project}, 1, "unknown command \"frobnicate\""},
        {{"info", project, "--verbose"}, 1, "unknown option \"--verbose\""},
        {{"info", project, "--kind", "MIDI"}, 1, "info takes no option \"--kind\""},
        {{"info"}, 1, "info takes 1 operand, not 0"},
        {{"info", project, "extra"}, 1, "info takes 1 operand, not 2"},
        {{"add-track", project}, 1, "add-track needs --kind"},
        {{"import-audio", project, "x.wav", "--track", "1"}, 1, "import-audio needs --track and --at"},
        {{"info", project, "--audio", "pulse"}, 1, "--audio takes"},
        {{"info", project, "--audio", "alsa:"}, 1, "--audio takes"},
        {{"--json", "info", project}, 0, "{\"project\":"},
        {{"info", "--json", project}, 0, "{\"project\":"},
        {{"info", project, "--answer=2"}, 0, "Project \"Song\""},
    };
    for (const Case& c : cases) {
        const CliRun run = cli(c.arguments);
        const std::string line = test::joined(c.arguments);
        EXPECT_EQ(run.code, c.code) << line << "\n" << run.err;
        EXPECT_NE((c.code == 0 ? run.out : run.err).find(c.message), std::string::npos) << line << "\n" << run.err;
    }
}

TEST_F(CliTest, TrackKindsAndTheirRefusals)
{
    const std::string project = newProject();
    struct Step {
        const char* kind;
        int code;
        const char* output; // stdout on success, else in stderr
    };
    const Step steps[] = {
        {"MIDI", 0, "Track 1: MIDI \"MIDI 01\"\n"},
        {"MIDI", 0, "Track 2: MIDI \"MIDI 02\"\n"},
        {"Marker", 0, "Track 3: Marker \"Marker\"\n"},
        {"Marker", 4, "This project already contains a marker track!\n"},
        {"Video", 4, "Track kind \"Video\" is not available.\n"},
        {"Drums", 1, "unknown track kind \"Drums\""},
        {"midi", 1, "unknown track kind \"midi\""},
    };
    for (const Step& step : steps) {
        const test::FileState before = fileState(project);
        const CliRun run = cli({"add-track", project, "--kind", step.kind});
        EXPECT_EQ(run.code, step.code) << step.kind << "\n" << run.err;
        if (step.code == 0) {
            EXPECT_EQ(run.out, step.output) << step.kind;
        } else {
            EXPECT_NE(run.err.find(step.output), std::string::npos) << run.err;
            EXPECT_TRUE(fileState(project) == before) << step.kind << ": the project file changed";
        }
    }
}

TEST_F(CliTest, MidiFilesGoInAndComeBackOut)
{
    const std::string project = newProject();
    const CliRun imported = cli({"import-midi", project, bar()});
    ASSERT_EQ(imported.code, 0) << imported.err;

    const CliRun info = cli({"info", project});
    ASSERT_EQ(info.code, 0) << info.err;
    EXPECT_NE(info.out.find(": MIDI \"Notes\"\n  Event 1: \"Notes\" at 0.000 s, length 4.000 s, 4 events\n"),
              std::string::npos)
        << info.out;

    for (int type : {0, 1}) {
        const std::string out = folder / ("back" + std::to_string(type) + ".mid");
        const CliRun exported = cli({"export-midi", project, out, "--type", std::to_string(type)});
        ASSERT_EQ(exported.code, 0) << exported.err;
        EXPECT_NE(exported.err.find("Export Midifile as\n(answered: Type " + std::to_string(type) + ")\n"),
                  std::string::npos)
            << exported.err;
        int division = 0, format = -1;
        const std::vector<test::SmfNote> notes = test::smfNotes(testing::readFile(out), division, format);
        EXPECT_EQ(format, type);
        ASSERT_EQ(notes.size(), 4u) << type;
        for (size_t i = 0; i < 4; ++i) {
            const int64_t quarter = division;
            EXPECT_EQ(notes[i], (test::SmfNote{int64_t(i) * quarter, cli::kDemoNotes[i], cli::kDemoVelocity, quarter}))
                << "note " << i << " of type " << type;
        }
    }
    EXPECT_EQ(test::folderEntries(folder.path()),
              (std::vector<std::string>{"Song", "back0.mid", "back1.mid", "bar.mid", "config", "data"}))
        << "no temporary file is left";
}

TEST_F(CliTest, ExportMidiOfAProjectWithoutMidiTracksIsRefused)
{
    const std::string project = newProject();
    const CliRun run = cli({"export-midi", project, folder / "none.mid"});
    EXPECT_EQ(run.code, 4);
    EXPECT_NE(run.err.find("This project contains no MIDI track!\n"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(folder / "none.mid"));
}

TEST_F(CliTest, InfoAsJsonHoldsTheFieldsOfTheTextLines)
{
    const std::string project = newProject();
    ASSERT_EQ(cli({"import-midi", project, bar()}).code, 0);
    const CliRun run = cli({"info", project, "--json"});
    ASSERT_EQ(run.code, 0) << run.err;
    test::JsonValue value;
    ASSERT_TRUE(test::JsonReader(run.out).read(value)) << run.out;
    const test::JsonValue& p = value["project"];
    EXPECT_EQ(p["name"].text, "Song");
    EXPECT_EQ(p["file"].text, project);
    EXPECT_EQ(p["rate"].value, 44100);
    EXPECT_EQ(p["bits"].value, 16);
    ASSERT_EQ(p["tracks"].kind, test::JsonValue::array);
    const test::JsonValue& notes = p["tracks"][p["tracks"].items.size() - 1];
    EXPECT_EQ(notes["kind"].text, "MIDI");
    EXPECT_EQ(notes["name"].text, "Notes");
    EXPECT_EQ(notes["number"].value, double(p["tracks"].items.size()));
    ASSERT_EQ(notes["events"].items.size(), 1u);
    EXPECT_EQ(notes["events"][0]["name"].text, "Notes");
    EXPECT_EQ(notes["events"][0]["start"].value, 0.0);
    EXPECT_EQ(notes["events"][0]["length"].value, 4.0) << "the part ends on the bar line after the file's last bar";
    EXPECT_EQ(notes["events"][0]["events"].value, 4);
}

// The 16-bit samples of a Wave file's data chunk (interleaved), or none.
std::vector<int16_t> waveSamples(const std::string& path, int& channels, int& rate)
{
    const std::string bytes = testing::readFile(path);
    std::vector<int16_t> samples;
    auto le = [&](size_t at, int count) {
        uint32_t value = 0;
        for (int i = count - 1; i >= 0; --i)
            value = value << 8 | uint8_t(bytes[at + size_t(i)]);
        return value;
    };
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const uint32_t size = le(at + 4, 4);
        if (bytes.compare(at, 4, "fmt ") == 0) {
            channels = int(le(at + 10, 2));
            rate = int(le(at + 12, 4));
        }
        if (bytes.compare(at, 4, "data") == 0) {
            for (size_t i = 0; i + 1 < size && at + 8 + i + 1 < bytes.size(); i += 2)
                samples.push_back(int16_t(le(at + 8 + i, 2)));
            return samples;
        }
        at += 8 + size + (size & 1);
    }
    return samples;
}

class CliJobTest : public CliTest {
protected:
    // The job up to the mixdown; the project's file.
    std::string buildJob()
    {
        const std::string project = folder / "Job/Job.lpr";
        const std::vector<std::vector<std::string>> steps = {
            {"new", folder / "Job"},
            {"add-track", project, "--kind", "Audio"},
            {"import-audio", project, sine(), "--track", "1", "--at", "1.0"},
            {"add-track", project, "--kind", "MIDI"},
            {"import-midi", project, bar()},
        };
        for (const std::vector<std::string>& step : steps) {
            const CliRun run = cli(step);
            EXPECT_EQ(run.code, 0) << step[0] << "\n" << run.err;
        }
        return project;
    }
};

TEST_F(CliJobTest, TheJobBuildsAProjectThatReopensWithItsTracksAndExportsBack)
{
    const std::string project = buildJob();
    const std::string mix = folder / "mix.wav";
    const test::FileState before = fileState(project);
    const CliRun mixdown = cli({"export-mixdown", project, mix, "--from", "0", "--to", "5"});
    ASSERT_EQ(mixdown.code, 0) << mixdown.err;
    EXPECT_EQ(mixdown.out, "Mixdown: " + mix + ", 220500 frames, 5.000 s, 44100 Hz, 16-bit, 2 channels\n");
    EXPECT_TRUE(fileState(project) == before) << "a mixdown does not save the project";
    int channels = 0, rate = 0;
    const std::vector<int16_t> samples = waveSamples(mix, channels, rate);
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(rate, 44100);
    ASSERT_EQ(samples.size(), size_t(2 * 5 * 44100));
    EXPECT_TRUE(std::all_of(samples.begin(), samples.begin() + 2 * 44100, [](int16_t v) { return v == 0; }))
        << "silence before the event at 1 s";

    const CliRun info = cli({"info", project});
    ASSERT_EQ(info.code, 0) << info.err;
    EXPECT_EQ(info.out, "Project \"Job\" (" + project +
                            "): 44100 Hz, 16 bits, 3 tracks\n"
                            "Track 1: Audio \"Audio 01\"\n"
                            "  Event 1: \"sine\" at 1.000 s, length 2.000 s\n"
                            "Track 2: MIDI \"MIDI 01\"\n"
                            "Track 3: MIDI \"Notes\"\n"
                            "  Event 1: \"Notes\" at 0.000 s, length 4.000 s, 4 events\n");
    const CliRun json = cli({"info", project, "--json"});
    ASSERT_EQ(json.code, 0) << json.err;
    test::JsonValue value;
    ASSERT_TRUE(test::JsonReader(json.out).read(value)) << json.out;
    const test::JsonValue& tracks = value["project"]["tracks"];
    ASSERT_EQ(tracks.items.size(), 3u);
    EXPECT_EQ(tracks[0]["kind"].text, "Audio");
    EXPECT_EQ(tracks[0]["events"][0]["name"].text, "sine");
    EXPECT_EQ(tracks[0]["events"][0]["start"].value, 1.0);
    EXPECT_EQ(tracks[0]["events"][0]["length"].value, 2.0);
    EXPECT_EQ(tracks[0]["events"][0]["events"].kind, test::JsonValue::null) << "an event is no part";
    EXPECT_EQ(tracks[2]["events"][0]["events"].value, 4);

    const std::string back = folder / "back.mid";
    ASSERT_EQ(cli({"export-midi", project, back}).code, 0);
    int division = 0, format = -1;
    const std::vector<test::SmfNote> notes = test::smfNotes(testing::readFile(back), division, format);
    EXPECT_EQ(format, 1);
    ASSERT_EQ(notes.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(notes[i], (test::SmfNote{int64_t(i) * division, cli::kDemoNotes[i], cli::kDemoVelocity, division}));
}

// An audio track sounds in the mixdown through its mixer channel at the centre of its
// panner: a stereo track's balance passes each side at unity, a mono track's pan law (the
// project's default, -3 dB) puts the source on both sides at that gain.
TEST_F(CliJobTest, TheMixdownHoldsTheSourceAtTheCentreGainOfThePanLaw)
{
    cli::DemoTone mono;
    mono.channels = 1;
    const std::string monoSine = folder / "mono.wav";
    {
        std::string error;
        ASSERT_TRUE(cli::writeDemoWave(monoSine, mono, error)) << error;
    }
    const std::string monoProject = folder / "Mono/Mono.lpr";
    for (const std::vector<std::string>& step : std::vector<std::vector<std::string>>{
             {"new", folder / "Mono"},
             {"add-track", monoProject, "--kind", "Audio"},
             {"import-audio", monoProject, monoSine, "--track", "1", "--at", "1.0"}}) {
        const CliRun run = cli(step);
        ASSERT_EQ(run.code, 0) << step[0] << "\n" << run.err;
    }
    struct Case {
        std::string project;
        double centre;
    };
    // -3 dB (0.7079) in the engine's gain steps of 1/16384.
    const Case cases[] = {{buildJob(), 1.0}, {monoProject, 11597.0 / 16384.0}};
    for (const Case& c : cases) {
        const std::string mix = folder / "mix.wav";
        const CliRun run = cli({"export-mixdown", c.project, mix, "--from", "0", "--to", "5"});
        ASSERT_EQ(run.code, 0) << run.err;
        int channels = 0, rate = 0;
        const std::vector<int16_t> samples = waveSamples(mix, channels, rate);
        ASSERT_EQ(samples.size(), size_t(2 * 5 * 44100)) << c.project;
        EXPECT_TRUE(std::all_of(samples.begin(), samples.begin() + 2 * 44100, [](int16_t v) { return v == 0; }))
            << c.project << ": silence before the event at 1 s";
        const cli::DemoTone tone;
        int worst = 0;
        for (int64_t f = 0; f < 2 * 44100; ++f) {
            const int expected = int(std::lround(cli::demoToneSample(tone, f) * c.centre));
            for (int side = 0; side < 2; ++side)
                worst = std::max(worst, std::abs(samples[size_t(2 * (44100 + f) + side)] - expected));
        }
        EXPECT_LE(worst, 1) << c.project << ": within one step of the source times the centre gain";
        EXPECT_TRUE(std::all_of(samples.begin() + 2 * 3 * 44100, samples.end(), [](int16_t v) { return v == 0; }))
            << c.project << ": silence after the event";
    }
}

// An empty audio track takes the width of the first file put on it; one that holds an
// event refuses a file of the other width, which it could not play. A file of the track's
// width at another rate than the project's is refused too.
TEST_F(CliJobTest, AnAudioTrackTakesItsFirstFilesWidthAndRefusesAnother)
{
    const std::string project = buildJob();
    cli::DemoTone mono;
    mono.channels = 1;
    cli::DemoTone surround;
    surround.channels = 3;
    cli::DemoTone faster;
    faster.rate = 48000.0;
    faster.seconds = 0.1;
    const std::string monoSine = folder / "mono.wav";
    const std::string threeChannels = folder / "three.wav";
    const std::string otherRate = folder / "48k.wav";
    {
        std::string error;
        ASSERT_TRUE(cli::writeDemoWave(monoSine, mono, error)) << error;
        ASSERT_TRUE(cli::writeDemoWave(threeChannels, surround, error)) << error;
        ASSERT_TRUE(cli::writeDemoWave(otherRate, faster, error)) << error;
    }
    const test::FileState before = fileState(project);
    const CliRun refused = cli({"import-audio", project, monoSine, "--track", "1", "--at", "4"});
    EXPECT_EQ(refused.code, 4);
    EXPECT_NE(refused.err.find("track 1 is stereo and \"" + monoSine + "\" is mono"), std::string::npos) << refused.err;
    const CliRun wide = cli({"import-audio", project, threeChannels, "--track", "1", "--at", "4"});
    EXPECT_EQ(wide.code, 4);
    EXPECT_NE(wide.err.find("has 3 channels; an audio track plays mono or stereo files"), std::string::npos)
        << wide.err;
    const CliRun rate = cli({"import-audio", project, otherRate, "--track", "1", "--at", "4"});
    EXPECT_EQ(rate.code, 4);
    EXPECT_NE(rate.err.find("the audio file \"" + otherRate + "\" is at 48000 Hz, the project at 44100 Hz"),
              std::string::npos)
        << rate.err;
    EXPECT_TRUE(fileState(project) == before);
    // The stereo file that made the track stereo goes on again.
    const CliRun again = cli({"import-audio", project, sine(), "--track", "1", "--at", "4"});
    EXPECT_EQ(again.code, 0) << again.err;
}

TEST_F(CliJobTest, AMixdownOverAFileOfThePoolTakesANumberedNameOnlyWhenContinued)
{
    const std::string project = buildJob();
    const test::FileState source = fileState(sine());
    const CliRun cancelled = cli({"export-mixdown", project, sine(), "--to", "1"});
    EXPECT_EQ(cancelled.code, 4);
    EXPECT_NE(cancelled.err.find("This file is already used in a pool!\nThe new name \"sine-01.wav\" will be used.\n"
                                 "(answered: Cancel)\n"),
              std::string::npos)
        << cancelled.err;
    const CliRun continued = cli({"export-mixdown", project, sine(), "--to", "1", "--answer", "1"});
    ASSERT_EQ(continued.code, 0) << continued.err;
    EXPECT_NE(continued.err.find("(answered: Continue)\n"), std::string::npos) << continued.err;
    EXPECT_EQ(continued.out, "Mixdown: " + (folder / "sine-01.wav") + ", 44100 frames, 1.000 s, 44100 Hz, 16-bit, 2 channels\n");
    EXPECT_TRUE(fileState(sine()) == source) << "the pool's file stays as it was";
}

TEST_F(CliJobTest, AnInterruptedMixdownLeavesNoFileAndAnOldOneAsItWas)
{
    const std::string project = buildJob();
    const std::string mix = folder / "out/mix.wav";
    std::filesystem::create_directories(folder / "out");
    for (const bool existing : {false, true}) {
        if (existing)
            std::ofstream(mix) << "the old mixdown";
        const test::FileState before = fileState(mix);
        // Long enough that the interrupt lands while the render runs: it is sent once the
        // render's temporary file exists.
        const CliRun run = test::runProgram(
            LUMETRA_CLI,
            {"--config-home", folder / "config", "--data-home", folder / "data", "export-mixdown", project, mix, "--to",
             "36000"},
            nullptr, [&](pid_t child, const std::atomic<bool>& ended) {
                // The child stays a zombie, its pid taken, until the run reaps it.
                while (!ended.load()) {
                    for (const std::string& name : test::folderEntries(folder / "out"))
                        if (name != "mix.wav") {
                            ::kill(child, SIGINT);
                            return;
                        }
                    std::this_thread::yield();
                }
            });
        EXPECT_EQ(run.code, 130) << run.err;
        EXPECT_NE(run.err.find("interrupted"), std::string::npos) << run.err;
        EXPECT_EQ(test::folderEntries(folder / "out"), existing ? std::vector<std::string>{"mix.wav"}
                                                                : std::vector<std::string>{})
            << "no temporary file is left";
        EXPECT_TRUE(fileState(mix) == before) << "existing " << existing;
    }
}

// Every bad input leaves the project's bytes and time as they were.
TEST_F(CliTest, BadInputsAreRefusedWithTheirCodesAndLeaveTheProjectAlone)
{
    const std::string project = newProject();
    ASSERT_EQ(cli({"add-track", project, "--kind", "MIDI"}).code, 0);

    const std::string random = folder / "random.lpr";
    {
        std::mt19937 generator(7);
        std::string bytes(4096, '\0');
        for (char& c : bytes)
            c = char(generator());
        std::ofstream(random, std::ios::binary) << bytes;
    }
    // The version root is the file's last chunk; its last four bytes are the file version.
    const std::string newer = folder / "newer.lpr";
    {
        std::string bytes = testing::readFile(project);
        size_t at = 12, last = 0;
        while (at + 8 <= bytes.size()) {
            last = at;
            at += 8 + test::be(bytes, at + 4, 4);
        }
        const size_t version = last + 8 + test::be(bytes, last + 4, 4) - 4;
        ASSERT_EQ(test::be(bytes, version, 4), 101u);
        bytes[version + 3] = char(102);
        std::ofstream(newer, std::ios::binary) << bytes;
    }
    const std::string truncatedWave = folder / "short.wav";
    {
        const std::string whole = testing::readFile(sine());
        std::ofstream(truncatedWave, std::ios::binary) << whole.substr(0, 30);
    }
    // A file cut short, and one whose second track chunk claims more than the file holds.
    const std::string cutMidi = folder / "cut.mid";
    const std::string longChunkMidi = folder / "long.mid";
    {
        std::string bytes = testing::readFile(bar());
        std::ofstream(cutMidi, std::ios::binary) << bytes.substr(0, bytes.size() - 9);
        const size_t second = 14 + 8 + test::be(bytes, 18, 4);
        ASSERT_EQ(bytes.compare(second, 4, "MTrk"), 0);
        bytes[second + 6] = char(0x7f);
        std::ofstream(longChunkMidi, std::ios::binary) << bytes;
    }
    struct Case {
        std::vector<std::string> arguments;
        int code;
        std::string message;
    };
    const std::string missing = folder / "missing.lpr";
    const std::vector<Case> cases = {
        {{"info", missing}, 2, "cannot open project file \"" + missing + "\""},
        {{"add-track", missing, "--kind", "MIDI"}, 2, "cannot open project file"},
        {{"info", random}, 2, "invalid project file \"" + random + "\""},
        {{"info", newer}, 3, "was written by a newer version"},
        {{"add-track", newer, "--kind", "MIDI"}, 3, "newer version"},
        {{"import-audio", project, folder / "none.wav", "--track", "1", "--at", "1"}, 2, "cannot read the audio file"},
        {{"import-audio", project, truncatedWave, "--track", "1", "--at", "1"}, 2, "is not an audio file"},
        {{"import-midi", project, folder / "none.mid"}, 2, "cannot open the MIDI file"},
        {{"import-midi", project, cutMidi}, 2, "is not a valid Standard MIDI File"},
        {{"import-midi", project, longChunkMidi}, 2, "is not a valid Standard MIDI File"},
        {{"import-midi", project, sine()}, 2, "is not a valid Standard MIDI File"},
        {{"import-audio", project, sine(), "--track", "0", "--at", "1"}, 1, "there is no track 0"},
        {{"import-audio", project, sine(), "--track", "2", "--at", "1"}, 1, "there is no track 2"},
        {{"import-audio", project, sine(), "--track", "99", "--at", "1"}, 1, "there is no track 99"},
        {{"import-audio", project, sine(), "--track", "1", "--at", "1"}, 4, "track 1 is not an audio track"},
        {{"import-audio", project, sine(), "--track", "1", "--at", "-1"}, 1, "--at takes a time"},
        {{"import-audio", project, sine(), "--track", "1", "--at", "nan"}, 1, "--at takes a time"},
        {{"import-audio", project, sine(), "--track", "1", "--at", "inf"}, 1, "--at takes a time"},
        {{"import-audio", project, sine(), "--track", "1", "--at", "abc"}, 1, "--at takes a time"},
        {{"import-audio", project, sine(), "--track", "1", "--at", "1,5"}, 1, "--at takes a time"},
        {{"import-audio", project, sine(), "--track", "x", "--at", "1"}, 1, "--track takes a track number"},
        {{"export-mixdown", project, folder / "mix.wav", "--from", "2", "--to", "2"}, 1, "--from must be before --to"},
        {{"export-mixdown", project, folder / "mix.wav", "--from", "3", "--to", "2"}, 1, "--from must be before --to"},
        {{"add-track", project, "--kind", "Drums"}, 1, "unknown track kind \"Drums\""},
        {{"new", folder / "Song", "--bits", "32"}, 1, "--bits takes 16 or 24"},
        {{"new", folder / "Song"}, 4, "exists already"},
        {{"export-midi", project, folder / "x.mid", "--type", "2"}, 1, "--type takes 0 or 1"},
    };
    const test::FileState before = fileState(project);
    for (const Case& c : cases) {
        const CliRun run = cli(c.arguments);
        const std::string line = test::joined(c.arguments);
        EXPECT_EQ(run.code, c.code) << line << "\n" << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << line << "\n" << run.err;
        const test::FileState after = fileState(project);
        EXPECT_TRUE(after == before) << line << ": the project file changed " << after.bytes.size() << " "
                                     << before.bytes.size() << " " << after.mtime.tv_sec << "." << after.mtime.tv_nsec
                                     << " " << before.mtime.tv_sec << "." << before.mtime.tv_nsec;
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "mix.wav"));
    EXPECT_FALSE(std::filesystem::exists(folder / "x.mid"));
}

TEST_F(CliTest, AlertsGoToStderrWithTheAnswerGiven)
{
    // An auto save newer than the project is offered when it opens: "Open" or "No".
    const std::string project = newProject();
    const std::string backup = folder / "Song/Song.bak";
    std::filesystem::copy_file(project, backup);
    const auto later = std::filesystem::last_write_time(project) + std::chrono::seconds(5);
    std::filesystem::last_write_time(backup, later);
    for (const char* past : {"3", "4"}) {
        // Past the alerts' two buttons: their safe answers.
        const CliRun run = cli({"info", project, "--answer", past});
        ASSERT_EQ(run.code, 0) << run.err;
        EXPECT_NE(run.err.find("(answered: No)\n"), std::string::npos) << past << "\n" << run.err;
    }
    const CliRun safe = cli({"info", project});
    ASSERT_EQ(safe.code, 0) << safe.err;
    EXPECT_NE(safe.err.find("A backup project newer than this project exists!\nDo you want to open this backup "
                            "project?\n(answered: No)\nDo you want to delete the backup project?\n(answered: Keep)\n"),
              std::string::npos)
        << safe.err;
    EXPECT_TRUE(std::filesystem::exists(backup));
}

} // namespace
} // namespace lumetra
