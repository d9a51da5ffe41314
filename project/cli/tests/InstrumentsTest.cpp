// Instruments put into the mixer by lumetra-cli: a MIDI track routed to "TestSine" is heard
// in the mixdown, exported in a process of its own, as the sines of its notes (checked
// against sox's sine), at their note times, and nothing else; without the route it is silent.
#include "project/cli/tests/CliFixture.h"
#include "project/cli/tests/ProjectInSession.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/threads/EngineThreads.h"
#include "engine/threads/RenderSplit.h"
#include "midi/tracks/MMidiTrack.h"
#include "midi/tracks/PMidiChannel.h"
#include "model/MTrackEvent.h"
#include "persistence/files/FPath.h"
#include "project/cli/CliSession.h"
#include "project/document/PAddTracks.h"
#include "project/document/PArrangement.h"
#include "project/document/PProjectFiles.h"
#include "zovhost/gains/ChannelGainTable.h"
#include "zovhost/instruments/ZOVSynthDevice.h"
#include "zovhost/plugins/AFxManager.h"
#include "zovhost/plugins/ANEffect.h"
#include "zovhost/mixer/ZOVChannel.h"
#include "zovhost/busses/AHostBusses.h"
#include "zovhost/instruments/ZovSynthRack.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

namespace fs = std::filesystem;
using test::CliRun;

constexpr double kRate = 44100.0;
// The MIDI setup's length correction (-2 of 480 ticks by default) ends every played note
// this much early, in seconds.
constexpr double kLengthCorrection = -2.0 / 480.0;

struct Note {
    double start; // seconds
    double length;
    int key;
    int velocity;
};
// 120 BPM, 480 ticks a quarter: a tick is 1/960 s.
const Note kNotes[] = {{0.5, 0.25, 69, 100}, {1.0, 0.5, 76, 64}};

std::vector<int16_t> samples16(const std::string& wave) { return test::soxSamples<int16_t>(wave); }

class InstrumentsTest : public test::CliFixture {
protected:
    void SetUp() override
    {
        CliFixture::SetUp();
        addBundles(TEST_BUNDLES, {"TestSine"});
        addBundles(REAL_BUNDLES, {"Overdrive", "Phaser", "Twindelay"});
        AFxManager::setScanProgram(LUMETRA_CLI);
    }
    // The two notes as a file that csvmidi writes.
    std::string twoNotes()
    {
        const std::string csv = folder / "two.csv";
        std::ofstream(csv) << "0, 0, Header, 0, 1, 480\n"
                              "1, 0, Start_track\n1, 0, Tempo, 500000\n"
                              "1, 480, Note_on_c, 0, 69, 100\n1, 720, Note_off_c, 0, 69, 0\n"
                              "1, 960, Note_on_c, 0, 76, 64\n1, 1440, Note_off_c, 0, 76, 0\n"
                              "1, 1440, End_track\n0, 0, End_of_file\n";
        const std::string made = folder / "two.mid";
        EXPECT_EQ(test::runProgram("/usr/bin/csvmidi", {csv, made}).code, 0);
        return made;
    }
    // The lines of a project with an empty MIDI track, the imported one (track 2) and TestSine
    // in instrument slot 1, routed from track 2 when asked.
    std::vector<std::vector<std::string>> instrumentLines(const std::string& name, bool routed)
    {
        const std::string dir = folder / name;
        const std::string project = dir + "/" + name + ".lpr";
        std::vector<std::vector<std::string>> lines = {{"new", dir},
                                                       {"add-track", project, "--kind", "MIDI"},
                                                       {"import-midi", project, twoNotes()},
                                                       {"set-effect", project, "instrument:1", "TestSine"}};
        if (routed)
            lines.push_back({"route-midi", project, "--track", "2", "--instrument", "1"});
        return lines;
    }
    // That project, made in one process.
    std::string instrumentProject(const std::string& name, bool routed)
    {
        stepsInOneSession(instrumentLines(name, routed));
        return folder / (name + "/" + name + ".lpr");
    }
    // The routed instrument project with an audio track (3) playing a second of a 220 Hz tone
    // through Overdrive in its insert, Overdrive in send slot 2 and Twindelay in master slot 2.
    std::string effectsProject(const std::string& name)
    {
        std::vector<std::vector<std::string>> lines = instrumentLines(name, true);
        const std::string project = folder / (name + "/" + name + ".lpr");
        const std::string tone = folder / "tone.wav";
        EXPECT_EQ(test::runProgram("/usr/bin/sox", {"-n", "-r", "44100", "-b", "16", "-c", "2", tone, "synth", "1",
                                                    "sine", "220", "vol", "0.3"})
                      .code,
                  0);
        for (std::vector<std::string> line : std::vector<std::vector<std::string>>{
                 {"add-track", project, "--kind", "Audio"},
                 {"import-audio", project, tone, "--track", "3", "--at", "0"},
                 {"set-effect", project, "insert:3:1", "Overdrive", "--param", "0=0.7"},
                 {"set-effect", project, "send:2", "Overdrive"},
                 {"set-effect", project, "master:2", "Twindelay"},
                 {"set-effect", project, "instrument:1", "TestSine", "--param", "0=0.75"},
                 {"route-midi", project, "--track", "2", "--instrument", "1"}})
            lines.push_back(std::move(line));
        stepsInOneSession(lines);
        return project;
    }
};

// The centre gain of a stereo channel at its default fader: a linked pair takes the balance
// law (2) whatever the project's pan law, and the table sends a gain this close to unity as
// unity.
double centreGain()
{
    const ChannelGains gains = ChannelGainTable::instance().computeGains(ZOVChannel::kDefaultVolume, 0x3FFF, 2);
    const int32_t left = gains.left >= 16000 && gains.left <= 16767 ? ChannelGainTable::kUnityGain : gains.left;
    return double(left) / double(ChannelGainTable::kUnityGain);
}

TEST_F(InstrumentsTest, ARoutedTrackIsHeardAsTheSinesOfItsNotesAndNothingElse)
{
    const std::string project = instrumentProject("Heard", true);
    const std::string mix = folder / "mix.wav";
    const CliRun exported = cli({"export-mixdown", project, mix, "--to", "2"});
    ASSERT_EQ(exported.code, 0) << exported.err;
    const std::vector<int16_t> heard = samples16(mix);
    ASSERT_EQ(heard.size(), size_t(2 * 2 * kRate));

    // sox's sine of the first note agrees with the one computed here.
    const std::string reference = folder / "a440.wav";
    ASSERT_EQ(test::runProgram("/usr/bin/sox", {"-D", "-r", "44100", "-n", "-e", "floating-point", "-b", "32", "-c",
                                                "1", reference, "synth", "0.25", "sine", "440"})
                  .code,
              0);
    const std::string refRaw = reference + ".raw";
    ASSERT_EQ(test::runProgram("/usr/bin/sox", {reference, "-t", "raw", refRaw}).code, 0);
    const std::string refBytes = testing::readFile(refRaw);
    std::vector<float> sine(refBytes.size() / 4);
    std::memcpy(sine.data(), refBytes.data(), sine.size() * 4);
    ASSERT_EQ(sine.size(), size_t(0.25 * kRate));
    for (size_t i = 0; i < sine.size(); ++i)
        ASSERT_NEAR(sine[i], std::sin(2.0 * M_PI * 440.0 * double(i) / kRate), 1e-5) << i;

    // Each note sounds from its onset (within one frame) to its played note-off.
    const double gain = centreGain();
    std::vector<double> expected(size_t(2 * kRate), 0.0);
    for (const Note& n : kNotes) {
        const int64_t on = std::llround(n.start * kRate);
        // Message times are cut to whole frames.
        const int64_t off = int64_t((n.start + n.length + kLengthCorrection) * kRate);
        const double f = 440.0 * std::pow(2.0, (n.key - 69) / 12.0);
        for (int64_t i = on; i < off; ++i)
            expected[size_t(i)] += n.velocity / 127.0 * 0.5 * std::sin(2.0 * M_PI * f * double(i - on) / kRate);
        // The first sample after the onset is already the sine's rise.
        EXPECT_EQ(heard[size_t(2 * on)], 0);
        EXPECT_GT(std::abs(heard[size_t(2 * (on + 2))]), 0) << "note " << n.key << " starts at " << on;
    }
    long worst = 0;
    size_t worstAt = 0;
    for (size_t i = 0; i < expected.size(); ++i)
        for (int c = 0; c < 2; ++c) {
            const long want = std::lround(std::clamp(expected[i] * gain * 32768.0, -32768.0, 32767.0));
            const long diff = std::labs(long(heard[2 * i + size_t(c)]) - want);
            if (diff > worst) {
                worst = diff;
                worstAt = i;
            }
        }
    EXPECT_LE(worst, 2) << "worst at frame " << worstAt;
}

// An instrument that reports a delay is fed its notes that much early, so it sounds on the
// frames of an instrument without one: the mixdown is the same, bound to bound of the
// parameter's range.
TEST_F(InstrumentsTest, AnInstrumentsLatencyIsCompensatedSoItsNotesStayOnTheirFrames)
{
    const std::string project = instrumentProject("Latent", true);
    const std::string dry = folder / "dry.wav";
    step({"export-mixdown", project, dry, "--to", "2"});
    const std::vector<int16_t> expected = samples16(dry);
    ASSERT_EQ(expected.size(), size_t(2 * 2 * kRate));
    const int64_t on = std::llround(kNotes[0].start * kRate);
    ASSERT_EQ(expected[size_t(2 * on)], 0);
    ASSERT_NE(expected[size_t(2 * (on + 2))], 0);
    // 1, 441 and 1000 frames (the parameter's full scale).
    for (const char* latency : {"0.001", "0.441", "1"}) {
        step({"set-effect", project, "instrument:1", "TestSine", "--param", std::string("2=") + latency});
        step({"route-midi", project, "--track", "2", "--instrument", "1"});
        const std::string mix = folder / (std::string("latent-") + latency + ".wav");
        step({"export-mixdown", project, mix, "--to", "2"});
        const std::vector<int16_t> heard = samples16(mix);
        ASSERT_EQ(heard.size(), expected.size()) << latency;
        size_t first = 0;
        while (first < heard.size() && heard[first] == expected[first])
            ++first;
        EXPECT_EQ(first, heard.size()) << "latency " << latency << ": the mixdowns part at frame " << first / 2;
    }
}

TEST_F(InstrumentsTest, AnUnroutedInstrumentIsSilent)
{
    const std::string project = instrumentProject("Unrouted", false);
    const std::string mix = folder / "mix.wav";
    const CliRun exported = cli({"export-mixdown", project, mix, "--to", "2"});
    ASSERT_EQ(exported.code, 0) << exported.err;
    const std::vector<int16_t> heard = samples16(mix);
    ASSERT_EQ(heard.size(), size_t(2 * 2 * kRate));
    EXPECT_TRUE(std::all_of(heard.begin(), heard.end(), [](int16_t s) { return s == 0; }));
}

TEST_F(InstrumentsTest, RoutingRefusesWhatCannotBeRoutedAndLeavesTheProjectAlone)
{
    const std::string project = instrumentProject("Refused", false);
    const std::string stored = testing::readFile(project);
    const std::vector<std::vector<std::string>> refused = {
        {"route-midi", project, "--track", "3", "--instrument", "1"},
        {"route-midi", project, "--track", "2", "--instrument", "2"},
        {"route-midi", project, "--track", "2", "--instrument", "3"},
        {"set-effect", project, "instrument:3", "TestSine"},
        {"set-effect", project, "instrument:1", "Nothing"},
    };
    for (const std::vector<std::string>& line : refused) {
        const CliRun run = cli(line);
        EXPECT_EQ(run.code, 4) << test::joined(line) << "\n" << run.err;
        EXPECT_FALSE(run.err.empty()) << test::joined(line);
    }
    const CliRun usage = cli({"route-midi", project, "--track", "2"});
    EXPECT_EQ(usage.code, 1) << usage.err;
    EXPECT_EQ(testing::readFile(project), stored);
}

// Inserts on two audio tracks, Twindelay on send 1, Phaser on master 1 and TestSine with a
// program, parameters and the route: opened again in new processes, info and the mixdown are
// the same, and a save that changes nothing writes the same bytes.
TEST_F(InstrumentsTest, TheInstrumentItsStateAndItsRouteAreKeptWithTheMixer)
{
    // The project, its two audio tracks, their effects and the instrument's route made in one
    // process: what the test checks is what a new run finds of them.
    std::vector<std::vector<std::string>> lines = instrumentLines("Kept", false);
    const std::string project = folder / "Kept/Kept.lpr";
    for (int i = 0; i < 2; ++i) {
        const std::string tone = folder / ("tone" + std::to_string(i) + ".wav");
        ASSERT_EQ(test::runProgram("/usr/bin/sox", {"-n", "-r", "44100", "-b", "16", "-c", "2", tone, "synth", "1",
                                                    "sine", i == 0 ? "220" : "330", "vol", "0.3"})
                      .code,
                  0);
        lines.push_back({"add-track", project, "--kind", "Audio"});
        lines.push_back({"import-audio", project, tone, "--track", std::to_string(3 + i), "--at", "0.25"});
    }
    for (std::vector<std::string> line : std::vector<std::vector<std::string>>{
             {"set-effect", project, "insert:3:1", "Overdrive", "--param", "0=0.8"},
             {"set-effect", project, "insert:4:2", "Phaser", "--param", "1=0.4"},
             {"set-effect", project, "send:1", "Twindelay"},
             {"set-effect", project, "master:1", "Phaser", "--param", "0=0.6"},
             {"set-effect", project, "instrument:1", "TestSine", "--program", "2", "--param", "0=0.5", "--param", "1=0.25"},
             {"route-midi", project, "--track", "2", "--instrument", "1"}})
        lines.push_back(std::move(line));
    stepsInOneSession(lines);
    ASSERT_FALSE(HasFailure());
    const std::string saved = testing::readFile(project);

    const CliRun info = cli({"info", project, "--json"});
    ASSERT_EQ(info.code, 0) << info.err;
    for (const char* slot : {"insert:3:1", "insert:4:2", "send:1", "master:1", "instrument:1"})
        EXPECT_NE(info.out.find(std::string("\"") + slot + "\""), std::string::npos) << slot << "\n" << info.out;
    const std::string first = folder / "first.wav";
    ASSERT_EQ(cli({"export-mixdown", project, first, "--to", "2"}).code, 0);
    // Opened here as lumetra-cli opens it: the instrument with its program and parameters,
    // and the MIDI track playing into its input.
    {
        cli::CliOptions options;
        options.configHome = folder / "config";
        options.dataHome = folder / "data";
        cli::CliSession session(options);
        std::string error;
        int code = 0;
        ASSERT_TRUE(session.start(error, code)) << error;
        FNPath path(project.c_str(), kPathFile);
        PArrangement* document = PProjectFiles::instance().openProject(&path, true);
        ASSERT_NE(document, nullptr);
        ANEffect* sine = AFxManager::get()->getInstrument(0);
        ASSERT_NE(sine, nullptr);
        EXPECT_EQ(sine->getProgram(), 2);
        EXPECT_FLOAT_EQ(sine->getParameter(0), 0.5f);
        EXPECT_FLOAT_EQ(sine->getParameter(1), 0.25f);
        ZOVSynthInput* input = ZOVSynthDevice::get()->findInputForEffect(sine);
        ASSERT_NE(input, nullptr);
        auto* track = dynamic_cast<MMidiTrack*>(PAddTracks::listTracks(document->getRoot())[1]->getTrack());
        ASSERT_NE(track, nullptr);
        ASSERT_NE(track->getOutputPort(), nullptr);
        EXPECT_TRUE(track->getOutputPort()->isConnectedTo(input));
        document->release();
    }

    EXPECT_EQ(cli({"info", project, "--json"}).out, info.out);
    const std::string again = folder / "again.wav";
    ASSERT_EQ(cli({"export-mixdown", project, again, "--to", "2"}).code, 0);
    EXPECT_EQ(testing::readFile(again), testing::readFile(first)) << "the reopened project sounds the same";
    EXPECT_EQ(testing::readFile(project), saved) << "an export leaves the project alone";
    // Emptying an empty slot opens, changes nothing and saves.
    step({"set-effect", project, "instrument:2", "none"});
    EXPECT_EQ(testing::readFile(project), saved) << "a second save is byte for byte the first";
    const std::string unrouted = folder / "unrouted.wav";
    step({"set-effect", project, "instrument:1", "none"});
    ASSERT_EQ(cli({"export-mixdown", project, unrouted, "--to", "2"}).code, 0);
    EXPECT_NE(testing::readFile(unrouted), testing::readFile(first)) << "the instrument was heard";
}

// The routed track's mixer channel between the track and TestSine: with its inserts
// bypassed, a send taking the notes before them and the track parameters switched off, the
// mixdown is the one of the untouched channel, sample for sample.
TEST_F(InstrumentsTest, TheMidiChannelsChainPassesTheNotesUnchangedInsertsBypassedOrNot)
{
    const std::string project = instrumentProject("Chain", true);
    const std::string plain = folder / "plain.wav";
    ASSERT_EQ(cli({"export-mixdown", project, plain, "--to", "2"}).code, 0);
    {
        test::ProjectInSession opened(folder.path(), project);
        ASSERT_NE(opened.document(), nullptr) << opened.error;
        auto* track = dynamic_cast<MMidiTrack*>(PAddTracks::listTracks(opened.document()->getRoot())[1]->getTrack());
        ASSERT_NE(track, nullptr);
        PMidiChannel* channel = track->getChannel();
        ASSERT_NE(channel, nullptr);
        channel->getInsertsBypassValue().changeValue(1);
        channel->getSendPreValue(0).changeValue(1);
        channel->getSendOnValue(0).changeValue(1);
        channel->getTrackParamsBypassValue().changeValue(1);
        ASSERT_TRUE(opened.save());
    }
    const std::string bypassed = folder / "bypassed.wav";
    ASSERT_EQ(cli({"export-mixdown", project, bypassed, "--to", "2"}).code, 0);
    EXPECT_NE(cli({"info", project}).out.find("inserts bypassed yes"), std::string::npos);
    EXPECT_EQ(samples16(bypassed), samples16(plain));
}

// A project saved where its plug-ins are not installed keeps every slot's stored state: with
// them back, the slots hold them again and the project sounds as before.
TEST_F(InstrumentsTest, SlotsOfPlugInsThatAreNotInstalledSurviveASave)
{
    const std::string project = effectsProject("Away");
    const CliRun info = cli({"info", project});
    ASSERT_EQ(info.code, 0) << info.err;
    const std::string first = folder / "first.wav";
    ASSERT_EQ(cli({"export-mixdown", project, first, "--to", "2"}).code, 0);

    const fs::path zov = folder / "data/zov";
    const fs::path aside = folder / "aside";
    fs::create_directories(aside);
    for (const char* bundle : {"Overdrive.zov", "Twindelay.zov", "TestSine.zov"})
        fs::rename(zov / bundle, aside / bundle);
    // Two saves without them: each reports what is missing and keeps it.
    for (const char* slot : {"master:1", "send:1"}) {
        const CliRun run = cli({"set-effect", project, slot, "none"});
        ASSERT_EQ(run.code, 0) << run.err;
        EXPECT_NE(run.err.find("\"TestSine\" could not be found"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("\"Overdrive\" could not be found for Insert 1"), std::string::npos) << run.err;
    }
    for (const char* bundle : {"Overdrive.zov", "Twindelay.zov", "TestSine.zov"})
        fs::rename(aside / bundle, zov / bundle);

    EXPECT_EQ(cli({"info", project}).out, info.out);
    const std::string back = folder / "back.wav";
    ASSERT_EQ(cli({"export-mixdown", project, back, "--to", "2"}).code, 0);
    // The same mix, sample for sample, whether or not a busy block engaged the render split.
    const std::vector<int16_t> before = samples16(first), after = samples16(back);
    ASSERT_GT(before.size(), 0u);
    EXPECT_EQ(after, before);
}

// An audio track through the overdrive in its insert and a send, the phaser in its second
// insert, the twin delay on the master and TestSine playing a MIDI track: each export of one session is the same mix bit for bit,
// the first one too, and it is the mix lumetra-cli writes; rendered with the split on every
// block, half of each block on the split's worker, it is still the same.
TEST_F(InstrumentsTest, EveryExportOfASessionAndTheSplitRenderAreTheSameMixBitForBit)
{
    const std::string project = effectsProject("Alike");
    step({"set-effect", project, "insert:3:2", "Phaser"});
    const std::string byTool = folder / "tool.wav";
    ASSERT_EQ(cli({"export-mixdown", project, byTool, "--to", "2"}).code, 0);

    struct Restore {
        ~Restore()
        {
            renderSplit().setChannelSplit(false);
            renderSplit().reset();
            engineThreads().setProcessorCountOverride(0);
        }
    } restore;
    const std::string first = folder / "first.wav", second = folder / "second.wav", third = folder / "third.wav",
                      split = folder / "split.wav", shortFirst = folder / "first16.wav";
    engineThreads().setProcessorCountOverride(1);
    {
        test::ProjectInSession session(folder.path(), project);
        ASSERT_EQ(session.error, "");
        ASSERT_TRUE(test::exportMixdown(first, 2.0, true));
        ASSERT_TRUE(test::exportMixdown(second, 2.0, true));
        ASSERT_TRUE(test::exportMixdown(shortFirst, 2.0));
        ASSERT_TRUE(test::exportMixdown(third, 2.0, true));
        EXPECT_EQ(renderSplit().lastParts(), 0) << "one processor split the channels' blocks";
        engineThreads().setProcessorCountOverride(4);
        ASSERT_TRUE(renderSplit().setChannelSplit(true));
        renderSplit().setWorkThreshold(0);
        ASSERT_TRUE(test::exportMixdown(split, 2.0, true));
        EXPECT_EQ(renderSplit().lastParts(), 4) << "the blocks went in fewer parts than processors";
    }
    const std::vector<float> alone = test::soxSamples<float>(first);
    ASSERT_EQ(alone.size(), size_t(2 * 2 * kRate));
    const auto firstApart = [&](const std::vector<float>& other) {
        for (size_t i = 0; i < std::min(alone.size(), other.size()); ++i)
            if (std::memcmp(&alone[i], &other[i], sizeof(float)) != 0)
                return int64_t(i / 2);
        return alone.size() == other.size() ? int64_t(-1) : int64_t(std::min(alone.size(), other.size()) / 2);
    };
    EXPECT_EQ(firstApart(test::soxSamples<float>(second)), -1) << "the second export differs from the first at this frame";
    EXPECT_EQ(firstApart(test::soxSamples<float>(third)), -1) << "the third export differs from the first at this frame";
    EXPECT_EQ(firstApart(test::soxSamples<float>(split)), -1) << "the split render differs at this frame";
    EXPECT_EQ(samples16(byTool), samples16(shortFirst)) << "lumetra-cli's export differs from the session's";
    // The delay is heard: its echoes ring on after the tone (1 s) and the last note (1.5 s).
    float tail = 0.0f;
    for (size_t i = size_t(2 * 1.6 * kRate); i < alone.size(); ++i)
        tail = std::max(tail, std::fabs(alone[i]));
    EXPECT_GT(tail, 1e-3f);
}

// The render split is the session's engine's: a session after one whose blocks went split
// starts with none of its passes or measured work, and renders as the first did.
TEST_F(InstrumentsTest, ASessionAfterOneThatSplitItsBlocksKnowsNoneOfItsPasses)
{
    const std::string project = instrumentProject("Twice", true);
    struct Restore {
        ~Restore()
        {
            renderSplit().setChannelSplit(false);
            renderSplit().reset();
            engineThreads().setProcessorCountOverride(0);
        }
    } restore;
    const std::string split = folder / "split.wav", alone = folder / "alone.wav";
    engineThreads().setProcessorCountOverride(4);
    {
        test::ProjectInSession session(folder.path(), project);
        ASSERT_EQ(session.error, "");
        ASSERT_TRUE(renderSplit().setChannelSplit(true));
        renderSplit().setWorkThreshold(0);
        ASSERT_TRUE(test::exportMixdown(split, 2.0, true));
        ASSERT_EQ(renderSplit().lastParts(), 4) << "the first session's blocks did not go split";
        ASSERT_GT(renderSplit().channels.work.estimate(), 0);
    }
    EXPECT_FALSE(renderSplit().channelSplitOn());
    EXPECT_EQ(renderSplit().lastParts(), 0) << "the ended session's last pass is still the split's";
    EXPECT_EQ(renderSplit().lastPartFrames(0), 0);
    EXPECT_EQ(renderSplit().channels.work.estimate(), 0) << "the ended session's work is still measured";
    EXPECT_EQ(renderSplit().strips.work.estimate(), 0);
    EXPECT_EQ(renderSplit().channels.work.aloneWork(), 0);
    EXPECT_EQ(renderSplit().workThreshold(), 0) << "a test's setting is the test's to undo";
    renderSplit().setWorkThreshold(RenderSplit::kWorkThresholdNs);
    engineThreads().setProcessorCountOverride(1);
    {
        test::ProjectInSession session(folder.path(), project);
        ASSERT_EQ(session.error, "");
        ASSERT_TRUE(test::exportMixdown(alone, 2.0, true));
        EXPECT_EQ(renderSplit().lastParts(), 0) << "one processor split the channels' blocks";
    }
    const std::vector<float> one = test::soxSamples<float>(alone);
    ASSERT_EQ(one.size(), size_t(2 * 2 * kRate));
    EXPECT_TRUE(one == test::soxSamples<float>(split)) << "the second session renders another mix";
}

// The bus strip records of a project's driver channel block ('vBus', big-endian): the strip
// count at 88, then 16 bytes a strip after the port and channel records.
struct StoredStrips {
    uint32_t count = 0;
    std::vector<std::string> records;
    bool operator==(const StoredStrips&) const = default;
};

StoredStrips storedStrips(const std::string& project)
{
    const std::string bytes = testing::readFile(project);
    const size_t at = bytes.find(std::string("vBus\0\0\0\x02", 8));
    auto word = [&](size_t offset) {
        uint32_t v = 0;
        for (size_t k = 0; k < 4; ++k)
            v = v << 8 | uint8_t(bytes.at(at + offset + k));
        return v;
    };
    StoredStrips strips;
    if (at == std::string::npos)
        return strips;
    strips.count = word(88);
    size_t record = at + 152 + 32 * size_t(word(8) + word(12)) + 16 * size_t(word(16));
    for (uint32_t s = 0; s < strips.count; ++s, record += 16)
        strips.records.push_back(bytes.substr(record, 16));
    return strips;
}

int16_t field(const std::string& record, size_t at)
{
    return int16_t(uint8_t(record.at(at)) << 8 | uint8_t(record.at(at + 1)));
}

// The instrument's strip routed elsewhere than its default keeps that route, and the driver
// channel block keeps its strip records, through saves made while the plug-in is missing.
TEST_F(InstrumentsTest, TheStripOfAnInstrumentThatIsNotInstalledKeepsItsRouteThroughASave)
{
    const std::string project = instrumentProject("Strips", true);
    const std::string plain = folder / "plain.wav";
    ASSERT_EQ(cli({"export-mixdown", project, plain, "--to", "2"}).code, 0);

    test::ProjectInSession opened(folder.path(), project);
    ASSERT_NE(opened.document(), nullptr) << opened.error;
    auto strip = [] {
        ZovSynth* synth = ZovSynthRack::get() ? ZovSynthRack::get()->getSynth(0) : nullptr;
        return synth ? synth->getOutputChannel(0) : nullptr;
    };
    // Both halves of the stereo strip to the second output, the first send to send bus 3.
    auto expectRouted = [&] {
        const ZOVChannel* channel = strip();
        ASSERT_NE(channel, nullptr);
        const AHostBusses* busses = AHostBusses::get();
        for (int32_t half : {0, 1}) {
            EXPECT_EQ(busses->getChannelOutput(channel->getNumber() + half), 1) << half;
            EXPECT_EQ(busses->getChannelSend(channel->getNumber() + half, 0), 2) << half;
        }
    };
    ASSERT_NE(strip(), nullptr);
    strip()->queryParameterKind5(ZOVChannel::kTagOutputBus)->changeValue(1);
    strip()->queryParameterKind5(ZOVChannel::kTagSendBus0)->changeValue(2);
    expectRouted();
    ASSERT_TRUE(opened.save());
    const StoredStrips routed = storedStrips(project);
    ASSERT_EQ(routed.count, 2u);
    for (const std::string& record : routed.records) {
        EXPECT_EQ(field(record, 2), 1);
        EXPECT_EQ(field(record, 4), 2);
    }

    const fs::path zov = folder / "data/zov";
    fs::create_directories(folder / "aside");
    fs::rename(zov / "TestSine.zov", folder / "aside/TestSine.zov");
    for (int save = 1; save <= 2; ++save) {
        const CliRun run = cli({"set-effect", project, "master:1", "none"});
        ASSERT_EQ(run.code, 0) << run.err;
        EXPECT_NE(run.err.find("\"TestSine\" could not be found"), std::string::npos) << run.err;
        EXPECT_EQ(storedStrips(project), routed) << "save " << save;
    }
    fs::rename(folder / "aside/TestSine.zov", zov / "TestSine.zov");

    const std::string back = folder / "back.wav";
    ASSERT_EQ(cli({"export-mixdown", project, back, "--to", "2"}).code, 0);
    EXPECT_EQ(samples16(back), samples16(plain)) << "the instrument sounds as before";
    // The routes here go back to their defaults: only the file can bring them back.
    for (int32_t half : {0, 1}) {
        ASSERT_TRUE(AHostBusses::get()->setChannelOutput(strip()->getNumber() + half, 0));
        ASSERT_TRUE(AHostBusses::get()->setChannelSend(strip()->getNumber() + half, 0, 0));
    }
    ASSERT_TRUE(opened.reopen()) << opened.error;
    expectRouted();
    ASSERT_TRUE(opened.save());
    EXPECT_EQ(storedStrips(project), routed);
}

}} // namespace
} // namespace lumetra
