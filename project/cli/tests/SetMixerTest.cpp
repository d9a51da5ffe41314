// set-mixer from the command line: its values checked at every bound before anything runs,
// the settings kept with the project (a copied folder reopens and renders the same mixdown),
// and the mix the mixer makes equal to the one sox makes of the same gains and pans.
#include "project/cli/tests/CliFixture.h"
#include "project/cli/tests/JsonValue.h"

#include <cmath>
#include <cstring>
#include <filesystem>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

namespace fs = std::filesystem;
using test::CliRun;

class SetMixerTest : public test::CliFixture {
protected:
    void SetUp() override
    {
        CliFixture::SetUp();
        addBundles(REAL_BUNDLES, {"Overdrive", "Twindelay"});
    }
    // A mono float tone at a quarter of full scale.
    std::string tone(const std::string& name, double frequency)
    {
        const std::string path = folder / name;
        const CliRun run = test::runProgram("/usr/bin/sox", {"-n", "-r", "44100", "-e", "floating-point", "-b", "32",
                                                             "-c", "1", path, "synth", "1", "sine",
                                                             std::to_string(frequency), "vol", "0.25"});
        EXPECT_EQ(run.code, 0) << run.err;
        return path;
    }
    // Three mono audio tracks, each with its tone from the start (made in one process).
    std::string threeTracks(const std::string& name)
    {
        const std::string dir = folder / name;
        const std::string project = dir + "/" + name + ".lpr";
        std::vector<std::vector<std::string>> lines = {{"new", dir}};
        const double frequencies[] = {220.0, 330.0, 550.0};
        for (int t = 1; t <= 3; ++t) {
            lines.push_back({"add-track", project, "--kind", "Audio"});
            lines.push_back({"import-audio", project, tone("t" + std::to_string(t) + ".wav", frequencies[t - 1]),
                             "--track", std::to_string(t), "--at", "0"});
        }
        stepsInOneSession(lines);
        return project;
    }
    static std::vector<float> samples(const std::string& wave) { return test::soxSamples<float>(wave); }
    test::JsonValue info(const std::string& project)
    {
        const CliRun run = cli({"info", project, "--json", "--answer", "1"});
        EXPECT_EQ(run.code, 0) << run.err;
        test::JsonValue value;
        EXPECT_TRUE(test::JsonReader(run.out).read(value)) << run.out;
        return value;
    }
};

// Every value at its bounds, one inside and one outside; a refused line changes nothing and
// exits with the usage code before the project is opened.
TEST_F(SetMixerTest, EveryValueIsCheckedAtItsBounds)
{
    const std::string dir = folder / "Bounds";
    const std::string project = dir + "/Bounds.lpr";
    stepsInOneSession({{"new", dir}, {"add-track", project, "--kind", "Audio"}});
    ASSERT_FALSE(HasFailure());
    struct Case {
        std::vector<std::string> options;
        int code;
    };
    const Case cases[] = {
        {{"--track", "1", "--volume", "6"}, 0},
        {{"--track", "1", "--volume", "5.99"}, 0},
        {{"--track", "1", "--volume", "6.01"}, 1},
        {{"--track", "1", "--volume", "-inf"}, 0},
        {{"--track", "1", "--volume", "loud"}, 1},
        {{"--track", "1", "--pan", "-1"}, 0},
        {{"--track", "1", "--pan", "-0.999"}, 0},
        {{"--track", "1", "--pan", "-1.001"}, 1},
        {{"--track", "1", "--pan", "1"}, 0},
        {{"--track", "1", "--pan", "1.001"}, 1},
        {{"--track", "1", "--mute", "on"}, 0},
        {{"--track", "1", "--mute", "yes"}, 1},
        {{"--track", "1", "--solo", "off"}, 0},
        {{"--track", "1", "--send", "0:-6"}, 1},
        {{"--track", "1", "--send", "1:-6"}, 0},
        {{"--track", "1", "--send", "4:-6"}, 0},
        {{"--track", "1", "--send", "5:-6"}, 1},
        {{"--track", "1", "--send", "1:0"}, 0},
        {{"--track", "1", "--send", "1:-0.01"}, 0},
        {{"--track", "1", "--send", "1:0.01"}, 1}, // a channel's send is at most its signal
        {{"--track", "1", "--send", "1"}, 1},
        {{"--track", "1", "--send-on", "4", "on"}, 0},
        {{"--track", "1", "--send-on", "5", "on"}, 1},
        {{"--track", "1", "--send-on", "1", "maybe"}, 1},
        {{"--track", "1", "--send-on", "1"}, 1},
        {{"--master", "--volume", "-3"}, 0},
        {{"--master", "--send", "1:6"}, 0}, // the master's return fader goes to +6 dB
        {{"--master", "--send", "1:6.01"}, 1},
        {{"--master", "--pan", "0"}, 1},
        {{"--master", "--mute", "on"}, 1},
        {{"--master", "--track", "1", "--volume", "0"}, 1},
        {{"--volume", "0"}, 1},
        {{"--track", "1"}, 1},
        {{"--track", "2", "--volume", "0"}, 4}, // there is no track 2
        {{"--track", "0", "--volume", "0"}, 4},
    };
    for (const Case& c : cases) {
        std::vector<std::string> line = {"set-mixer", project};
        line.insert(line.end(), c.options.begin(), c.options.end());
        const std::string prior = testing::readFile(project);
        const CliRun run = cli(line);
        EXPECT_EQ(run.code, c.code) << test::joined(line) << "\n" << run.err;
        if (c.code != 0) {
            EXPECT_EQ(testing::readFile(project), prior) << test::joined(line);
            EXPECT_NE(run.err, "") << test::joined(line);
        }
    }
}

// Three tracks set from the command line (volume, pan, mute, two sends into a delay, an
// insert), saved, the folder copied: the copy reopens with the same strips and renders the
// same mixdown. Without the sends and the insert, the mix is the one sox makes of the tones
// with the same gains under the mixer's pan law, the "-3 dB" law: with x = (pan + 1) / 2 the
// left gain is 1 - 0.5842 x and the right 1.4158 x left of the centre, mirrored right of it
// (0.7079 on both sides at the centre), times the fader's gain.
TEST_F(SetMixerTest, TheMixerIsKeptWithTheProjectAndMixesAsSoxDoes)
{
    const std::string project = threeTracks("Mix");
    step({"set-effect", project, "send:1", "Twindelay"});
    step({"set-effect", project, "insert:2:1", "Overdrive", "--param", "0=0.8"});
    step({"set-mixer", project, "--master", "--send", "1:-1.5", "--send-on", "1", "on"});
    step({"set-mixer", project, "--track", "1", "--volume", "-6", "--pan", "-0.5", "--send", "1:-3", "--send-on", "1",
          "on"});
    step({"set-mixer", project, "--track", "2", "--volume", "-2.5", "--pan", "0.75", "--send", "1:-9", "--send-on",
          "1", "on"});
    step({"set-mixer", project, "--track", "3", "--mute", "on", "--volume", "-1"});
    const std::string first = folder / "first.wav";
    step({"export-mixdown", project, first, "--to", "1.5", "--float"});

    // Moved, the project asks which folder it is in: --answer 1 takes the new one.
    const fs::path copy = folder / "Copied";
    fs::copy(folder / "Mix", copy, fs::copy_options::recursive);
    const std::string copied = (copy / "Mix.lpr").string();
    const test::JsonValue tracks = info(copied)["project"]["tracks"];
    ASSERT_EQ(tracks.items.size(), 3u);
    EXPECT_DOUBLE_EQ(tracks[0]["mixer"]["volume"].value, -6.0);
    EXPECT_DOUBLE_EQ(tracks[0]["mixer"]["pan"].value, -0.5);
    EXPECT_DOUBLE_EQ(tracks[0]["mixer"]["sends"][0]["level"].value, -3.0);
    EXPECT_TRUE(tracks[0]["mixer"]["sends"][0]["on"].flag);
    EXPECT_DOUBLE_EQ(tracks[1]["mixer"]["pan"].value, 0.75);
    EXPECT_TRUE(tracks[1]["mixer"]["sends"][0]["on"].flag);
    EXPECT_TRUE(tracks[2]["mixer"]["mute"].flag);
    EXPECT_FALSE(tracks[0]["mixer"]["mute"].flag);
    const std::string again = folder / "again.wav";
    step({"export-mixdown", copied, again, "--to", "1.5", "--float", "--answer", "1"});
    const std::vector<float> heard = samples(first);
    EXPECT_EQ(samples(again), heard) << "the copied project renders another mix";

    // The delay is heard: after the tones end (1 s) the sends still sound.
    const auto tailOf = [](const std::vector<float>& mix) {
        float tail = 0.0f;
        for (size_t i = 2 * 44100 + 2 * 2205; i < mix.size(); ++i)
            tail = std::max(tail, std::fabs(mix[i]));
        return tail;
    };
    EXPECT_GT(tailOf(heard), 1e-4f) << "the sends into the delay are not heard";

    // The sends off and the insert out: the mix of the gains and pans alone.
    step({"set-mixer", copied, "--track", "1", "--send-on", "1", "off", "--answer", "1"});
    step({"set-mixer", copied, "--track", "2", "--send-on", "1", "off", "--answer", "1"});
    step({"set-effect", copied, "insert:2:1", "none", "--answer", "1"});
    const std::string dry = folder / "dry.wav", dryTail = folder / "dry-tail.wav";
    step({"export-mixdown", copied, dryTail, "--to", "1.5", "--float", "--answer", "1"});
    EXPECT_EQ(tailOf(samples(dryTail)), 0.0f) << "the tail is the sends'";
    step({"export-mixdown", copied, dry, "--to", "1", "--float", "--answer", "1"});
    const auto gain = [](double db) { return std::pow(10.0, db / 20.0); };
    const auto left = [](double pan) {
        const double x = (pan + 1.0) / 2.0;
        return x < 0.5 ? 1.0 - 0.5842 * x : 1.4158 * (1.0 - x);
    };
    const auto right = [](double pan) {
        const double x = (pan + 1.0) / 2.0;
        return x < 0.5 ? 1.4158 * x : 1.0 - 0.5842 * (1.0 - x);
    };
    const double l1 = gain(-6) * left(-0.5), r1 = gain(-6) * right(-0.5);
    const double l2 = gain(-2.5) * left(0.75), r2 = gain(-2.5) * right(0.75);
    const std::string soxMix = folder / "sox.wav";
    const CliRun mixed = test::runProgram(
        "/usr/bin/sox", {"-M", folder / "t1.wav", folder / "t2.wav", "-e", "floating-point", "-b", "32", soxMix, "remix",
                         "1v" + std::to_string(l1) + ",2v" + std::to_string(l2),
                         "1v" + std::to_string(r1) + ",2v" + std::to_string(r2)});
    ASSERT_EQ(mixed.code, 0) << mixed.err;
    const std::vector<float> ours = samples(dry), theirs = samples(soxMix);
    ASSERT_EQ(ours.size(), theirs.size());
    double worst = 0.0;
    for (size_t i = 0; i < ours.size(); ++i)
        worst = std::max(worst, double(std::fabs(ours[i] - theirs[i])));
    // The fader's steps and the gain words' 15 bits: well below 1e-3 of a quarter-scale tone.
    EXPECT_LT(worst, 2.5e-4);
}

}} // namespace
} // namespace lumetra
