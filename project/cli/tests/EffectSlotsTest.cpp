// Effects put into the mixer by lumetra-cli's set-effect: an insert is heard in the mixdown
// exactly as the plug-in alone renders the track's audio (zovhost-test --process at the
// engine's block size), the slots show in info, and every refusal leaves the project as it
// was.
#include "project/cli/tests/CliFixture.h"
#include "project/cli/tests/JsonValue.h"
#include "zovhost/plugins/AFxManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <type_traits>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

namespace fs = std::filesystem;
using test::CliRun;

using test::soxSamples;

class EffectSlotsTest : public test::CliFixture {
protected:
    void SetUp() override
    {
        CliFixture::SetUp();
        addBundles(REAL_BUNDLES, {"Overdrive", "Phaser", "Twindelay"});
    }
    // A project with one stereo audio track holding a sweep from its start, then the set-up
    // lines `after` (made in one process).
    std::string sweepProject(const std::string& name, const std::vector<std::vector<std::string>>& after = {})
    {
        const std::string dir = folder / name;
        const std::string project = dir + "/" + name + ".lpr";
        std::vector<std::vector<std::string>> lines = {
            {"new", dir}, {"add-track", project, "--kind", "Audio"}, {"import-audio", project, sweep(), "--track", "1", "--at", "0"}};
        lines.insert(lines.end(), after.begin(), after.end());
        stepsInOneSession(lines);
        return project;
    }
    // The file of the project NAME.
    std::string projectFile(const std::string& name) const { return folder / (name + "/" + name + ".lpr"); }
    std::string sweep()
    {
        const std::string path = folder / "sweep.wav";
        if (!fs::exists(path)) {
            // Undithered: sox dithers a 16-bit synth with fresh noise each run, and a test
            // should hear the same sweep every time.
            const CliRun run = test::runProgram("/usr/bin/sox", {"-D", "-n", "-r", "44100", "-b", "16", "-c", "2", path,
                                                                 "synth", "1", "sine", "100-8000", "vol", "0.5"});
            EXPECT_EQ(run.code, 0) << run.err;
        }
        return path;
    }
};

TEST_F(EffectSlotsTest, AnInsertIsHeardAsThePlugInAloneRendersTheTrack)
{
    struct Case {
        const char* plugIn;
        std::vector<std::string> parameters;
    };
    const Case cases[] = {{"Overdrive", {"0=0.8"}}, {"Phaser", {"0=0.7", "1=0.4"}}, {"Twindelay", {"0=0.3"}}};
    const std::string dryProject = sweepProject("Dry");
    const std::string dry = folder / "dry.wav";
    ASSERT_EQ(cli({"export-mixdown", dryProject, dry, "--to", "1"}).code, 0);
    const std::vector<int16_t> drySamples = soxSamples<int16_t>(dry);
    // The engine reads and writes 16-bit samples in steps of 1/32768, as sox does: the
    // plug-in alone gets the same floats.
    const std::string input = folder / "sweep-engine.wav";
    ASSERT_EQ(test::runProgram("/usr/bin/sox", {sweep(), "-e", "floating-point", "-b", "32", input}).code, 0);
    for (const Case& c : cases) {
        const std::string project = sweepProject(c.plugIn);
        std::vector<std::string> set = {"set-effect", project, "insert:1:1", c.plugIn};
        std::vector<std::string> process = {fs::path(folder / "data/zov") / (std::string(c.plugIn) + ".zov"),
                                            "--process", input, folder / "alone.wav", "--block", "512"};
        for (const std::string& p : c.parameters) {
            set.insert(set.end(), {"--param", p});
            process.insert(process.end(), {"--param", p});
        }
        const CliRun placed = cli(set);
        ASSERT_EQ(placed.code, 0) << placed.err;
        const std::string mix = folder / "mix.wav";
        const CliRun exported = cli({"export-mixdown", project, mix, "--to", "1"});
        ASSERT_EQ(exported.code, 0) << exported.err;
        const CliRun alone = test::runProgram(ZOVHOST_TEST, process);
        ASSERT_EQ(alone.code, 0) << alone.err;

        const std::vector<int16_t> heard = soxSamples<int16_t>(mix);
        const std::vector<float> expected = soxSamples<float>(folder / "alone.wav");
        ASSERT_EQ(heard.size(), expected.size()) << c.plugIn;
        // A stereo channel's centre gain is unity.
        long worst = 0;
        for (size_t i = 0; i < heard.size(); ++i) {
            const long step = std::lround(std::clamp(double(expected[i]) * 32768.0, -32768.0, 32767.0));
            worst = std::max(worst, std::labs(long(heard[i]) - step));
        }
        EXPECT_LE(worst, 1) << c.plugIn << ": within one step of what the plug-in gives alone";
        EXPECT_NE(heard, drySamples) << c.plugIn << " changes the sound";
    }
}

TEST_F(EffectSlotsTest, InfoListsEverySlotAndRefusalsLeaveTheProjectAlone)
{
    const std::string slotsFile = projectFile("Slots");
    const std::string project = sweepProject("Slots", {{"set-effect", slotsFile, "send:1", "Twindelay"},
                                                       {"set-effect", slotsFile, "master:2", "Phaser", "--program", "0"},
                                                       {"set-effect", slotsFile, "insert:1:2", "Overdrive", "--param", "0=1"}});
    ASSERT_FALSE(HasFailure());

    const std::string stored = testing::readFile(project);
    const std::vector<std::vector<std::string>> refused = {
        {"set-effect", project, "insert:1:3", "Overdrive"}, {"set-effect", project, "insert:2:1", "Overdrive"},
        {"set-effect", project, "insert:0:1", "Overdrive"}, {"set-effect", project, "send:5", "Overdrive"},
        {"set-effect", project, "master:3", "Phaser"},      {"set-effect", project, "instrument:1", "Phaser"},
        {"set-effect", project, "bus:1", "Phaser"},         {"set-effect", project, "send:1", "Reverb"},
        {"set-effect", project, "send:1", "Phaser", "--program", "999"},
        {"set-effect", project, "send:1", "Phaser", "--param", "999=0.5"},
    };
    for (const std::vector<std::string>& line : refused) {
        const CliRun run = cli(line);
        EXPECT_EQ(run.code, 4) << test::joined(line) << "\n" << run.err;
        EXPECT_FALSE(run.err.empty()) << test::joined(line);
        EXPECT_EQ(testing::readFile(project), stored) << test::joined(line);
    }
    EXPECT_EQ(cli({"set-effect", project, "send:1", "Phaser", "--param", "0=2"}).code, 1);

    const CliRun info = cli({"info", project});
    ASSERT_EQ(info.code, 0) << info.err;
    EXPECT_NE(info.out.find("Slot insert:1:2: Overdrive\nSlot send:1: Twindelay\nSlot master:2: Phaser\n"),
              std::string::npos)
        << info.out;
    EXPECT_EQ(info.out.find("insert:1:1"), std::string::npos) << "an empty slot is not listed";
    const CliRun json = cli({"--json", "info", project});
    ASSERT_EQ(json.code, 0);
    test::JsonValue parsed;
    ASSERT_TRUE(test::JsonReader(json.out).read(parsed)) << json.out;
    const test::JsonValue& slots = parsed["project"]["effects"];
    ASSERT_EQ(slots.items.size(), 3u);
    EXPECT_EQ(slots[0]["slot"].text, "insert:1:2");
    EXPECT_EQ(slots[0]["plugin"].text, "Overdrive");
    EXPECT_EQ(slots[2]["slot"].text, "master:2");

    // A plug-in no longer installed leaves its slot empty and is named on stderr once.
    fs::remove_all(fs::path(folder / "data/zov") / "Twindelay.zov");
    const CliRun missing = cli({"info", project});
    ASSERT_EQ(missing.code, 0) << missing.err;
    EXPECT_EQ(missing.out.find("Slot send:1:"), std::string::npos) << missing.out;
    const std::string note = "The plug-in \"Twindelay\" could not be found for Send Effect 1!";
    EXPECT_NE(missing.err.find(note), std::string::npos) << missing.err;
    EXPECT_EQ(missing.err.find(note), missing.err.rfind(note)) << missing.err;
    addBundles(REAL_BUNDLES, {"Twindelay"});

    // Emptied again, and gone after a reopen.
    ASSERT_EQ(cli({"set-effect", project, "send:1", "none"}).code, 0);
    EXPECT_EQ(cli({"info", project}).out.find("Slot send:1:"), std::string::npos);
}

// info only lists: a project that names no plug-in is listed without the plug-ins being
// looked over (no scan is kept), while one that names a plug-in has them looked over and its
// slot listed.
TEST_F(EffectSlotsTest, InfoLooksThePlugInsOverOnlyForAProjectThatNamesOne)
{
    const std::string plain = sweepProject("Plain");
    const std::string named = sweepProject("Named", {{"set-effect", projectFile("Named"), "insert:1:1", "Overdrive"}});
    ASSERT_FALSE(HasFailure());
    const std::string cache = AFxManager::getScanCachePath();
    ASSERT_FALSE(cache.empty());
    fs::remove(cache);

    const CliRun listed = cli({"info", plain});
    ASSERT_EQ(listed.code, 0) << listed.err;
    EXPECT_NE(listed.out.find("Track 1: Audio"), std::string::npos) << listed.out;
    EXPECT_FALSE(fs::exists(cache)) << "the plug-ins were looked over";

    const CliRun slots = cli({"info", named});
    ASSERT_EQ(slots.code, 0) << slots.err;
    EXPECT_NE(slots.out.find("Slot insert:1:1: Overdrive\n"), std::string::npos) << slots.out;
    EXPECT_TRUE(fs::exists(cache)) << "the plug-ins were not looked over";
    // The next listing takes the kept scan: nothing is examined again.
    const CliRun kept = cli({"--verbose", "info", named});
    ASSERT_EQ(kept.code, 0) << kept.err;
    EXPECT_NE(kept.out.find("Slot insert:1:1: Overdrive\n"), std::string::npos) << kept.out;
    EXPECT_EQ(kept.err.find("Examining the plug-in"), std::string::npos) << kept.err;
    fs::remove(cache);
    const CliRun fresh = cli({"--verbose", "info", named});
    EXPECT_NE(fresh.err.find("Examining the plug-in"), std::string::npos) << fresh.err;
    fs::remove(cache);
}

// A track added to a project with inserts leaves every insert with its own track: the new
// channel, not numbered yet when the project is saved, takes no plug-in of another.
TEST_F(EffectSlotsTest, InsertsStayWithTheirTracksWhenTracksAreAdded)
{
    const std::string grown = projectFile("Grow");
    const std::string project = sweepProject("Grow", {{"add-track", grown, "--kind", "Audio"},
                                                      {"import-audio", grown, sweep(), "--track", "2", "--at", "0"},
                                                      {"set-effect", grown, "insert:1:1", "Overdrive"},
                                                      {"set-effect", grown, "insert:2:2", "Phaser"}});
    ASSERT_FALSE(HasFailure());
    for (const std::vector<std::string>& step : std::vector<std::vector<std::string>>{
             {"add-track", project, "--kind", "Audio"},
             {"import-audio", project, sweep(), "--track", "3", "--at", "0"},
             {"add-track", project, "--kind", "Audio"}}) {
        ASSERT_EQ(cli(step).code, 0) << test::joined(step);
        const CliRun info = cli({"info", project});
        const size_t first = info.out.find("Slot ");
        ASSERT_NE(first, std::string::npos) << test::joined(step) << "\n" << info.out;
        EXPECT_EQ(info.out.substr(first), "Slot insert:1:1: Overdrive\nSlot insert:2:2: Phaser\n")
            << test::joined(step);
    }
}

}} // namespace
} // namespace lumetra
