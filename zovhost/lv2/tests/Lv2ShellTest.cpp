// The LV2 shell as a user meets it through lumetra-cli: the real scanner child lists the
// installed plug-ins with stable ids, and an LV2 effect in a mixer insert renders the
// mixdown exactly as lilv's own lv2apply renders the same input with the same controls.
// The installed plug-ins come from Debian's swh-lv2 and x42-plugins; where lilv finds none
// of them the tests skip, unless LUMETRA_REQUIRE_SMOKE makes that a failure (as CI does).
#include "project/cli/tests/CliTestSupport.h"
#include "zovhost/lv2/tests/Lv2TestSupport.h"
#include "zovhost/lv2/Lv2ScanCache.h"

#include <sys/stat.h>

#include <bit>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

namespace fs = std::filesystem;
using test::CliRun;
using test::installCalf;
using test::installMonosynth;
using test::kSystemLv2;
using test::samples;

// A float as the shortest text that reads back as the same float.
std::string exact(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", double(value));
    return text;
}

class Lv2ShellTest : public test::Lv2Fixture {
protected:
    // A bundle of our own: one plug-in with a mono audio input and output.
    void ownBundle(const std::string& bundle, const std::string& uri, const std::string& name,
                   const std::string& binary = "crash.so")
    {
        const fs::path dir = fs::path(folder / "lv2") / bundle;
        fs::create_directories(dir);
        if (binary == "crash.so" && !fs::exists(dir / binary))
            fs::copy_file(LV2_CRASH, dir / binary);
        std::ofstream(dir / "manifest.ttl")
            << "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n@prefix doap: <http://usefulinc.com/ns/doap#> .\n<"
            << uri << "> a lv2:Plugin ; lv2:binary <" << binary << "> ; doap:name \"" << name
            << "\" ;\n  lv2:port [ a lv2:AudioPort , lv2:InputPort ; lv2:index 0 ; lv2:symbol \"in\" ; lv2:name \"In\" ] ,\n"
               "  [ a lv2:AudioPort , lv2:OutputPort ; lv2:index 1 ; lv2:symbol \"out\" ; lv2:name \"Out\" ] .\n";
    }
    // The scan cache the runs keep, or "" while there is none.
    std::string cacheFile()
    {
        const fs::path dir = folder / "cache/Lumetra/LV2";
        if (fs::is_directory(dir))
            for (const auto& entry : fs::directory_iterator(dir))
                if (entry.path().filename().string().rfind("scan-", 0) == 0 &&
                    entry.path().extension() != ".tmp")
                    return entry.path();
        return std::string();
    }
    bool installAll(std::initializer_list<const char*> bundles)
    {
        for (const char* b : bundles)
            if (!install(b))
                return false;
        return true;
    }

    // The ids the shell keeps, by URI.
    std::map<std::string, std::string> ids()
    {
        std::map<std::string, std::string> out;
        std::ifstream in(folder / "data/Lumetra/LV2/ids");
        std::string line;
        while (std::getline(in, line))
            if (line.size() > 9)
                out[line.substr(9)] = line.substr(0, 8);
        return out;
    }
    // A project with one stereo audio track holding a float sweep from its start, low enough
    // that 9 dB more stay below full scale (the float export clips there). With `inOneSession`
    // its commands run in one process (the tests whose point is not the tool's scans).
    std::string sweepProject(const std::string& name, bool inOneSession = false)
    {
        const std::string dir = folder / name;
        const std::string project = dir + "/" + name + ".lpr";
        const std::vector<std::vector<std::string>> lines = {
            {"new", dir}, {"add-track", project, "--kind", "Audio"}, {"import-audio", project, sweep(), "--track", "1", "--at", "0"}};
        if (inOneSession)
            stepsInOneSession(lines);
        else
            for (const std::vector<std::string>& line : lines)
                step(line);
        return project;
    }
    std::string sweep()
    {
        const std::string path = folder / "sweep.wav";
        if (!fs::exists(path)) {
            const CliRun run = test::runProgram("/usr/bin/sox", {"-n", "-r", "44100", "-e", "floating-point", "-b", "32",
                                                                 "-c", "2", path, "synth", "1", "sine", "100-8000",
                                                                 "sine", "8000-100", "vol", "0.1"});
            EXPECT_EQ(run.code, 0) << run.err;
        }
        return path;
    }
    // The sweep's channels as files of their own, and the pair.
    std::string channel(int which)
    {
        const std::string path = folder / ("sweep-" + std::to_string(which) + ".wav");
        if (!fs::exists(path)) {
            EXPECT_EQ(test::runProgram("/usr/bin/sox", {"-V1", sweep(), "-c", "1", path, "remix", std::to_string(which)}).code, 0);
        }
        return path;
    }

    // The bare lilv loop over interleaved floats, at the engine's block length (the equaliser
    // glides to new settings a block at a time).
    std::vector<float> render(const std::string& uri, const std::vector<float>& in, int channels,
                              const std::vector<std::string>& controls)
    {
        const std::string raw = folder / "render.in.raw", out = folder / "render.out.raw";
        std::ofstream(raw, std::ios::binary).write(reinterpret_cast<const char*>(in.data()),
                                                    std::streamsize(in.size() * sizeof(float)));
        std::vector<std::string> line = {uri, raw, out, std::to_string(channels), "1024"};
        line.insert(line.end(), controls.begin(), controls.end());
        const CliRun run = test::runProgram(LV2_RENDER, line);
        EXPECT_EQ(run.code, 0) << run.err;
        const std::string bytes = testing::readFile(out);
        std::vector<float> result(bytes.size() / 4);
        std::memcpy(result.data(), bytes.data(), result.size() * 4);
        return result;
    }
};

TEST_F(Lv2ShellTest, TheScannerChildListsThePlugInsAndTheirIdsStayAcrossARescan)
{
    SKIP_UNLESS_INSTALLED(installAll({"lowpass_iir-swh.lv2", "latency-swh.lv2", "fil4.lv2"}));
    const std::string project = sweepProject("Scan");
    // Asking for a plug-in that is not there lists those that are.
    CliRun listed = cli({"set-effect", project, "insert:1:1", "Nothing"});
    EXPECT_EQ(listed.code, 4);
    for (const char* name : {"\"Glame Lowpass Filter\"", "\"Artificial latency\"", "\"x42-eq - Parametric Equalizer Stereo\""})
        EXPECT_NE(listed.err.find(name), std::string::npos) << name << " in " << listed.err;
    const std::map<std::string, std::string> first = ids();
    ASSERT_EQ(first.count("http://plugin.org.uk/swh-plugins/lowpass_iir"), 1u);
    ASSERT_EQ(first.count("http://gareus.org/oss/lv2/fil4#stereo"), 1u);
    std::set<std::string> distinct;
    for (const auto& [uri, id] : first)
        EXPECT_TRUE(distinct.insert(id).second) << uri;

    // One bundle goes, another comes: the ids of those that stayed do not change.
    fs::remove(folder / "lv2/latency-swh.lv2");
    SKIP_UNLESS_INSTALLED(install("amp-swh.lv2"));
    listed = cli({"set-effect", project, "insert:1:1", "Nothing"});
    EXPECT_EQ(listed.err.find("\"Artificial latency\""), std::string::npos) << listed.err;
    EXPECT_NE(listed.err.find("\"Simple amplifier\""), std::string::npos) << listed.err;
    const std::map<std::string, std::string> second = ids();
    for (const char* uri : {"http://plugin.org.uk/swh-plugins/lowpass_iir", "http://gareus.org/oss/lv2/fil4#stereo",
                            "http://gareus.org/oss/lv2/fil4#mono"})
        EXPECT_EQ(second.at(uri), first.at(uri)) << uri;
    EXPECT_EQ(second.count("http://plugin.org.uk/swh-plugins/amp"), 1u);
}

ino_t inode(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

bool readsBack(const std::string& path, lv2::ScanResult& result)
{
    const std::string bytes = testing::readFile(path);
    return lv2::readScanCache(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), result) &&
           lv2::writeScanCache(result) == bytes;
}

// The scan is kept while no bundle changes, and the next run lists what it kept without
// parsing the bundles; a bundle edited in place is scanned again; a damaged cache is
// rebuilt, never believed.
TEST_F(Lv2ShellTest, TheScanIsKeptUntilABundleChangesAndADamagedOneIsRebuilt)
{
    SKIP_UNLESS_INSTALLED(installAll({"lowpass_iir-swh.lv2", "amp-swh.lv2"}));
    ownBundle("own.lv2", "urn:lumetra:test:own", "Own Plug-in");
    const std::string project = sweepProject("Cache");
    const std::string cache = cacheFile();
    ASSERT_FALSE(cache.empty()) << "the first run keeps its scan";
    const auto listing = [&] {
        const CliRun run = cli({"set-effect", project, "insert:1:1", "Nothing"});
        EXPECT_EQ(run.code, 4) << run.err;
        return run.err;
    };

    lv2::ScanResult kept;
    ASSERT_TRUE(readsBack(cache, kept));
    ASSERT_EQ(kept.plugIns.size(), 3u);
    const ino_t written = inode(cache);
    std::string listed = listing();
    for (const char* name : {"\"Glame Lowpass Filter\"", "\"Simple amplifier\"", "\"Own Plug-in\""})
        EXPECT_NE(listed.find(name), std::string::npos) << name << " in " << listed;
    EXPECT_EQ(inode(cache), written) << "an unchanged folder is not scanned again";

    // What the next run lists comes from the cache alone.
    for (lv2::PlugInInfo& info : kept.plugIns)
        if (info.uri == "urn:lumetra:test:own")
            info.name = "Own As Kept";
    ASSERT_TRUE(lv2::saveScanCache(cache, kept));
    listed = listing();
    EXPECT_NE(listed.find("\"Own As Kept\""), std::string::npos) << listed;

    // The manifest edited in place (its folder's time unchanged) is read again.
    const fs::path manifest = folder / "lv2/own.lv2/manifest.ttl";
    const auto folderTime = fs::last_write_time(manifest.parent_path());
    const auto before = fs::last_write_time(manifest);
    ownBundle("own.lv2", "urn:lumetra:test:own", "Own Edited");
    fs::last_write_time(manifest, before + std::chrono::seconds(2));
    fs::last_write_time(manifest.parent_path(), folderTime);
    listed = listing();
    EXPECT_NE(listed.find("\"Own Edited\""), std::string::npos) << listed;
    EXPECT_EQ(listed.find("\"Own As Kept\""), std::string::npos) << listed;

    const std::string good = testing::readFile(cache);
    std::string flipped = good;
    flipped[good.size() / 2] ^= 0x01;
    std::string renamed = good; // well formed, wrong checksum
    renamed.replace(renamed.find("Own Edited"), 10, "Own Forged");
    const struct {
        const char* what;
        std::string bytes;
    } damaged[] = {
        {"cut short", good.substr(0, good.size() / 2)},
        {"one bit changed", flipped},
        {"a field changed under its checksum", renamed},
        {"not a cache", "plugin\turn:lumetra:test:forged\tForged\n"},
        {"empty", ""},
    };
    for (const auto& [what, bytes] : damaged) {
        SCOPED_TRACE(what);
        std::ofstream(cache, std::ios::binary | std::ios::trunc) << bytes;
        listed = listing();
        EXPECT_NE(listed.find("\"Own Edited\""), std::string::npos) << listed;
        EXPECT_NE(listed.find("\"Glame Lowpass Filter\""), std::string::npos) << listed;
        EXPECT_EQ(listed.find("Forged"), std::string::npos) << listed;
        lv2::ScanResult rebuilt;
        EXPECT_TRUE(readsBack(cache, rebuilt)) << "the scan is kept again";
        EXPECT_EQ(rebuilt.plugIns.size(), 3u);
    }
}

// Listing the plug-ins makes none of them: a command that runs no plug-in makes no LV2
// instance anywhere, and one asked for is made first in the scanner child, whose crash
// then refuses it.
TEST_F(Lv2ShellTest, ACommandThatRunsNoPlugInMakesNone)
{
    SKIP_UNLESS_INSTALLED(installAll({"lowpass_iir-swh.lv2", "fil4.lv2"}));
    ownBundle("crash.lv2", "urn:lumetra:test:crash", "Crash On Load");
    const std::string mark = folder / "made";
    ::setenv("LUMETRA_TEST_LV2_MARK", mark.c_str(), 1);
    const std::string project = sweepProject("Quiet");
    const CliRun info = cli({"info", project});
    EXPECT_EQ(info.code, 0) << info.err;
    EXPECT_EQ(info.err.find("could not be examined"), std::string::npos) << info.err;
    EXPECT_FALSE(fs::exists(mark)) << "listing the plug-ins made one";

    const CliRun crashed = cli({"set-effect", project, "insert:1:1", "Crash On Load"});
    EXPECT_EQ(crashed.code, 4) << crashed.err;
    EXPECT_NE(crashed.err.find("\"Crash On Load\" could not be examined and is not offered"), std::string::npos)
        << crashed.err;
    EXPECT_TRUE(fs::exists(mark)) << "the plug-in asked for was made in the scanner child";
}

// The plug-in's controls, as lv2apply and the bare loop take them.
struct Peer {
    std::string uri;
    std::vector<std::pair<std::string, std::string>> controls; // symbol, exact value
    bool stereo = false; // run by the bare loop: lv2apply connects no atom ports
};

// What lv2apply makes of a mono float file.
std::vector<float> applied(const Peer& peer, const std::string& in, const std::string& out)
{
    std::vector<std::string> line = {"-i", in, "-o", out};
    for (const auto& [symbol, value] : peer.controls)
        line.insert(line.end(), {"-c", symbol, value});
    line.push_back(peer.uri);
    const CliRun run = test::runProgram("/usr/bin/lv2apply", line);
    EXPECT_EQ(run.code, 0) << run.err;
    return samples(out);
}

// Two URIs whose hashes collide: the first in URI order takes the hash, the second the next
// number; with the first gone, the second keeps its id.
TEST_F(Lv2ShellTest, CollidingIdsAreResolvedInUriOrderAndKept)
{
    const char* first = "urn:lumetra:test:id112789"; // both hash to f4b5b14b
    const char* second = "urn:lumetra:test:id349192";
    for (const auto& [uri, bundle] : {std::pair{first, "first.lv2"}, std::pair{second, "second.lv2"}}) {
        const fs::path dir = fs::path(folder / "lv2") / bundle;
        fs::create_directories(dir);
        fs::copy_file(LV2_CRASH, dir / "plug.so");
        std::ofstream(dir / "manifest.ttl")
            << "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n@prefix doap: <http://usefulinc.com/ns/doap#> .\n<" << uri
            << "> a lv2:Plugin ; lv2:binary <plug.so> ; doap:name \"" << bundle << "\" .\n";
    }
    const std::string project = sweepProject("Ids");
    cli({"set-effect", project, "insert:1:1", "Nothing"});
    std::map<std::string, std::string> kept = ids();
    EXPECT_EQ(kept[first], "f4b5b14b");
    EXPECT_EQ(kept[second], "f4b5b14c");
    fs::remove_all(folder / "lv2/first.lv2");
    cli({"set-effect", project, "insert:1:1", "Nothing"});
    kept = ids();
    EXPECT_EQ(kept[second], "f4b5b14c");
    EXPECT_EQ(kept[first], "f4b5b14b") << "a plug-in that went away keeps its id for its return";
}

TEST_F(Lv2ShellTest, AnInsertRendersAsThePlugInAloneRendersTheSameInput)
{
    SKIP_UNLESS_INSTALLED(installAll({"lowpass_iir-swh.lv2", "latency-swh.lv2", "fil4.lv2"}));
    struct Case {
        const char* name;
        std::vector<std::string> parameters; // index=normalised
        Peer peer;
        bool changes;
        size_t latency = 0; // the frames the plug-in reports, which its track plays ahead
    };
    // Stages is an integer port from 1 to 10 (2/9 of the way is 3); the cutoff stays at its
    // default, a fraction of the rate. The equaliser's first band gain runs from -18 to 18 dB
    // (3/4 is 9 dB); its low pass is switched on at its lowest frequency, 500 Hz. The delay
    // runs from 0 to 10000 ms: 1/1000 is 10 ms, 441 frames of reported latency, which it
    // reports without delaying anything.
    const Case cases[] = {
        {"Glame Lowpass Filter", {"1=0.2222222222"},
         {"http://plugin.org.uk/swh-plugins/lowpass_iir", {{"stages", "3"}, {"cutoff", exact(float(double(0.337525f) * 44100.0))}}},
         true},
        {"x42-eq - Parametric Equalizer Stereo", {"16=0.75", "6=1", "7=0"},
         {"http://gareus.org/oss/lv2/fil4#stereo", {{"gain1", "9"}, {"LowPass", "1"}, {"LPfreq", "500"}}, true},
         true},
        {"Artificial latency", {"0=0.001"}, {"http://plugin.org.uk/swh-plugins/artificialLatency", {{"delay", "10"}}}, false, 441},
    };
    const std::vector<float> input = samples(sweep());
    for (const Case& c : cases) {
        const std::string project = sweepProject(std::string("Insert") + char('A' + (&c - cases)), true);
        std::vector<std::string> set = {"set-effect", project, "insert:1:1", c.name};
        for (const std::string& p : c.parameters)
            set.insert(set.end(), {"--param", p});
        step(set);
        const std::string mix = folder / "mix.wav";
        step({"export-mixdown", project, mix, "--to", "1", "--float"});
        const std::vector<float> heard = samples(mix);
        std::vector<std::string> controls;
        for (const auto& [symbol, value] : c.peer.controls)
            controls.push_back(symbol + "=" + value);
        const std::vector<float> expected = c.peer.stereo ? render(c.peer.uri, input, 2, controls)
                                                          : applied(c.peer, channel(1), folder / "alone.wav");
        const size_t width = c.peer.stereo ? 2 : 1;
        ASSERT_EQ(heard.size(), input.size()) << c.name;
        ASSERT_EQ(expected.size() * 2 / width, heard.size()) << c.name;
        // The track plays its inserts' reported latency ahead: the output is the plug-in's,
        // sample for sample, that many frames early, and silent where that runs past the
        // track's audio.
        double worst = 0.0, change = 0.0;
        const size_t frames = heard.size() / 2;
        for (size_t f = 0; f < frames; ++f)
            for (size_t ch = 0; ch < 2; ++ch) {
                const float got = heard[2 * f + ch];
                const size_t from = f + c.latency;
                if (from >= frames) {
                    ASSERT_EQ(got, 0.0f) << c.name << " frame " << f;
                    continue;
                }
                change = std::max(change, double(std::fabs(got - input[2 * f + ch])));
                if (ch < width) {
                    worst = std::max(worst, double(std::fabs(got - expected[width * from + ch])));
                } else {
                    // A mono plug-in in a stereo strip leaves the right channel as it came.
                    ASSERT_EQ(got, input[2 * from + 1]) << c.name << " frame " << f;
                }
            }
        EXPECT_LE(worst, 1e-6) << c.name;
        if (c.changes) {
            EXPECT_GT(change, 0.002) << c.name << " changes the sound";
        }
    }
}

// One second of stereo silence with a click of 0.25 at kClick, as a float wave.
constexpr size_t kClick = 22050, kClickFrames = 44100;
std::string clickWave(const std::string& dir)
{
    const std::string raw = dir + "/click.raw", wave = dir + "/click.wav";
    if (fs::exists(wave))
        return wave;
    std::vector<float> click(2 * kClickFrames, 0.0f);
    click[2 * kClick] = click[2 * kClick + 1] = 0.25f;
    std::ofstream(raw, std::ios::binary)
        .write(reinterpret_cast<const char*>(click.data()), std::streamsize(click.size() * sizeof(float)));
    EXPECT_EQ(test::runProgram("/usr/bin/sox", {"-t", "raw", "-r", "44100", "-e", "floating-point", "-b", "32", "-c",
                                                "2", raw, wave})
                  .code,
              0);
    return wave;
}

// The peak's frame in one channel of an interleaved pair.
size_t peakFrame(const std::vector<float>& heard, size_t channel)
{
    size_t at = 0;
    for (size_t f = 0; f < heard.size() / 2; ++f)
        if (std::fabs(heard[2 * f + channel]) > std::fabs(heard[2 * at + channel]))
            at = f;
    return at;
}

// The same click on two tracks, one of them through a look-ahead limiter that delays it by
// the latency it reports: that track plays its latency ahead and the other as it is, so
// both clicks land on the click's own frame of the mixdown (each track panned to a side of
// its own). With the limiter on the master, the mixdown leaves out the frames it delays
// everything by. The click is well below either limiter's threshold, so it passes whole.
TEST_F(Lv2ShellTest, APlugInsLatencyIsCompensatedSoTheTracksStayAligned)
{
    SKIP_UNLESS_INSTALLED(installAll({"fast_lookahead_limiter-swh.lv2", "dpl.lv2"}));
    const std::string wave = clickWave(folder.path());
    struct Case {
        const char* plugIn;
        const char* slot;
    };
    const Case cases[] = {
        {"Fast Lookahead limiter", "insert:2:1"},
        {"x42-dpl - Digital Peak Limiter Stereo", "insert:2:1"},
        {"Fast Lookahead limiter", "master:1"},
    };
    for (const Case& c : cases) {
        const char* plugIn = c.plugIn;
        const bool master = std::string(c.slot) == "master:1";
        const std::string name = "Aligned" + std::to_string(&c - cases);
        const std::string dir = folder / name, project = dir + "/" + name + ".lpr";
        stepsInOneSession({{"new", dir},
                           {"add-track", project, "--kind", "Audio"},
                           {"import-audio", project, wave, "--track", "1", "--at", "0"},
                           {"add-track", project, "--kind", "Audio"},
                           {"import-audio", project, wave, "--track", "2", "--at", "0"},
                           {"set-mixer", project, "--track", "1", "--pan", "-1"},
                           {"set-mixer", project, "--track", "2", "--pan", "1"}});
        const std::string before = folder / (name + "-dry.wav"), mix = folder / (name + ".wav");
        step({"export-mixdown", project, before, "--to", "1", "--float"});
        step({"set-effect", project, c.slot, plugIn});
        step({"export-mixdown", project, mix, "--to", "1", "--float"});
        const std::vector<float> dry = samples(before), heard = samples(mix);
        ASSERT_EQ(heard.size(), 2 * kClickFrames) << plugIn;
        EXPECT_EQ(peakFrame(dry, 1), kClick) << plugIn;
        EXPECT_EQ(peakFrame(heard, 0), kClick) << c.slot << " " << plugIn << ": the left track moved";
        EXPECT_EQ(peakFrame(heard, 1), kClick) << c.slot << " " << plugIn << ": the right track moved";
        EXPECT_GT(std::fabs(heard[2 * kClick + 1]), 0.2f) << plugIn << ": the click did not pass";
        if (!master) {
            EXPECT_EQ(heard[2 * kClick], dry[2 * kClick]) << plugIn;
        }
    }
}

// A latent send effect's return meets the dry track on the click's frame: the dry mix waits
// for the send, and the mixdown leaves the wait out, so it starts where the project does.
TEST_F(Lv2ShellTest, ASendEffectsLatencyIsCompensatedSoItsReturnMeetsTheDryTrack)
{
    SKIP_UNLESS_INSTALLED(installAll({"fast_lookahead_limiter-swh.lv2", "dpl.lv2"}));
    const std::string wave = clickWave(folder.path());
    for (const char* plugIn : {"Fast Lookahead limiter", "x42-dpl - Digital Peak Limiter Stereo"}) {
        const std::string name = std::string("SendAligned") + char('A' + (plugIn[0] == 'x'));
        const std::string dir = folder / name, project = dir + "/" + name + ".lpr";
        stepsInOneSession({{"new", dir},
                           {"add-track", project, "--kind", "Audio"},
                           {"import-audio", project, wave, "--track", "1", "--at", "0"}});
        const std::string before = folder / (name + "-dry.wav"), mix = folder / (name + ".wav");
        step({"export-mixdown", project, before, "--to", "1", "--float"});
        step({"set-effect", project, "send:1", plugIn});
        step({"set-mixer", project, "--master", "--send", "1:0"});
        step({"set-mixer", project, "--track", "1", "--send", "1:0", "--send-on", "1", "on"});
        step({"export-mixdown", project, mix, "--to", "1", "--float"});
        const std::vector<float> dry = samples(before), heard = samples(mix);
        ASSERT_EQ(heard.size(), 2 * kClickFrames) << plugIn;
        ASSERT_EQ(peakFrame(dry, 0), kClick) << plugIn;
        for (size_t channel = 0; channel < 2; ++channel) {
            EXPECT_EQ(peakFrame(heard, channel), kClick) << plugIn << ": the click moved";
            // The return adds to the dry click on its frame, and leaves no echo of it.
            EXPECT_GT(std::fabs(heard[2 * kClick + channel]), 1.5f * std::fabs(dry[2 * kClick + channel])) << plugIn;
            float elsewhere = 0.0f;
            for (size_t f = 0; f < kClickFrames; ++f)
                if (f != kClick)
                    elsewhere = std::max(elsewhere, std::fabs(heard[2 * f + channel]));
            EXPECT_LT(elsewhere, 0.1f * std::fabs(heard[2 * kClick + channel])) << plugIn << ": the return is apart";
        }
    }
}

// Two LV2 inserts at settings of their own, in one project that every command saves and the
// next reopens: the mixdown is the chain of both plug-ins alone, and the same twice.
TEST_F(Lv2ShellTest, TwoInsertsKeepTheirStateThroughTheProject)
{
    SKIP_UNLESS_INSTALLED(installAll({"lowpass_iir-swh.lv2", "fil4.lv2"}));
    const std::string project = sweepProject("Chain", true);
    step({"set-effect", project, "insert:1:1", "Glame Lowpass Filter", "--param", "1=0.2222222222"});
    step({"set-effect", project, "insert:1:2", "x42-eq - Parametric Equalizer Stereo", "--param", "16=0.75", "--param", "6=1",
          "--param", "7=0"});
    const std::string first = folder / "first.wav", second = folder / "second.wav";
    step({"export-mixdown", project, first, "--to", "1", "--float"});
    step({"export-mixdown", project, second, "--to", "1", "--float"});
    const std::vector<float> heard = samples(first);
    EXPECT_EQ(heard, samples(second)) << "the same project renders the same twice";

    // The peer chain, in raw floats throughout (sox keeps 32-bit integers inside, which would
    // round the low pass's smallest outputs): the low pass on the left channel, the right as
    // it is, then the equaliser.
    const std::vector<float> input = samples(sweep());
    std::vector<float> mono(input.size() / 2);
    for (size_t f = 0; f < mono.size(); ++f)
        mono[f] = input[2 * f];
    const std::vector<float> left = render("http://plugin.org.uk/swh-plugins/lowpass_iir", mono, 1,
                                           {"stages=3", "cutoff=" + exact(float(double(0.337525f) * 44100.0))});
    std::vector<float> between(input);
    for (size_t f = 0; f < left.size() && f < mono.size(); ++f)
        between[2 * f] = left[f];
    const std::vector<float> expected =
        render("http://gareus.org/oss/lv2/fil4#stereo", between, 2, {"gain1=9", "LowPass=1", "LPfreq=500"});
    ASSERT_EQ(left.size() * 2, heard.size());
    ASSERT_EQ(expected.size(), heard.size());
    double worst = 0.0;
    for (size_t i = 0; i < heard.size(); ++i)
        worst = std::max(worst, double(std::fabs(heard[i] - expected[i])));
    EXPECT_LE(worst, 1e-6);
}

// The equaliser's bundle copied into the test's LV2_PATH, so that its description can change
// as a distribution's update changes it; false when it is not installed.
bool copyBundle(const fs::path& lv2, const std::string& bundle)
{
    const fs::path from = fs::path(kSystemLv2) / bundle;
    if (!fs::exists(from / "manifest.ttl"))
        return false;
    fs::copy(from, lv2 / bundle, fs::copy_options::recursive);
    return true;
}

// The versions every plug-in of the copied fil4 bundle declares, with the bundle's files
// dated later than any scan so far (the scan cache goes by those dates).
void setFil4Version(const fs::path& bundle, int minor, int micro)
{
    const fs::path ttl = bundle / "fil4.ttl";
    std::string text = testing::readFile(ttl.string());
    const std::string version = "lv2:microVersion ";
    size_t replaced = 0;
    for (size_t at = text.find(version); at != std::string::npos; at = text.find(version, at + 1)) {
        const size_t end = text.find(" ;", text.find(" ;", at) + 2);
        text.replace(at, end - at, version + std::to_string(micro) + " ;lv2:minorVersion " + std::to_string(minor));
        ++replaced;
    }
    ASSERT_EQ(replaced, 2u) << "the bundle describes its two plug-ins as the test expects";
    std::ofstream(ttl, std::ios::trunc) << text;
    static int shift = 0;
    const auto later = fs::file_time_type::clock::now() + std::chrono::seconds(10 + 10 * ++shift);
    for (const fs::path& file : {ttl, bundle / "manifest.ttl", bundle})
        fs::last_write_time(file, later);
}

// A distribution's bug-fix release of the equaliser (its micro version 0 -> 1) renders the
// project exactly as saved. One that cannot take the settings (an older version than the
// one they were saved with) says so, and the next save keeps them for a later version.
TEST_F(Lv2ShellTest, AnUpdatedPlugInKeepsTheSavedSettings)
{
    SKIP_UNLESS_INSTALLED(copyBundle(folder / "lv2", "fil4.lv2"));
    const fs::path bundle = folder / "lv2/fil4.lv2";
    const std::string project = sweepProject("Update");
    step({"set-effect", project, "insert:1:1", "x42-eq - Parametric Equalizer Stereo", "--param", "16=0.75", "--param",
          "6=1", "--param", "7=0"});
    const std::string saved = folder / "saved.wav", bumped = folder / "bumped.wav", older = folder / "older.wav",
                      again = folder / "again.wav";
    step({"export-mixdown", project, saved, "--to", "1", "--float"});

    setFil4Version(bundle, 2058, 1);
    const CliRun update = cli({"export-mixdown", project, bumped, "--to", "1", "--float"});
    ASSERT_EQ(update.code, 0) << update.err;
    EXPECT_EQ(update.err.find("did not take"), std::string::npos) << update.err;
    EXPECT_EQ(samples(bumped), samples(saved)) << "the update rendered other settings";

    setFil4Version(bundle, 2057, 0);
    const CliRun downgrade = cli({"export-mixdown", project, older, "--to", "1", "--float"});
    ASSERT_EQ(downgrade.code, 0) << downgrade.err;
    EXPECT_NE(downgrade.err.find("did not take its saved settings for Insert 1"), std::string::npos) << downgrade.err;
    EXPECT_NE(samples(older), samples(saved));
    // A command that saves the project with the settings refused keeps them as stored.
    step({"set-effect", project, "insert:1:2", "none"});
    setFil4Version(bundle, 2058, 1);
    step({"export-mixdown", project, again, "--to", "1", "--float"});
    EXPECT_EQ(samples(again), samples(saved)) << "the refused settings were lost in the save";
}

// The calf Monosynth alone, as a bundle of its own beside the installed one: calf's bundle
// holds some fifty plug-ins, each of which the scan would examine in a child of its own.

// A MIDI part routed to the Monosynth in the rack is heard from each note's frame (within one
// block of the engine's 1024 frames) and silent before; the same part renders the same twice.
TEST_F(Lv2ShellTest, AnInstrumentInTheRackPlaysAMidiPart)
{
    SKIP_UNLESS_INSTALLED(installMonosynth(folder / "lv2"));
    const std::string csv = folder / "two.csv";
    std::ofstream(csv) << "0, 0, Header, 0, 1, 480\n1, 0, Start_track\n1, 0, Tempo, 500000\n"
                          "1, 480, Note_on_c, 0, 69, 100\n1, 720, Note_off_c, 0, 69, 0\n"
                          "1, 960, Note_on_c, 0, 76, 64\n1, 1440, Note_off_c, 0, 76, 0\n"
                          "1, 1440, End_track\n0, 0, End_of_file\n";
    const std::string midi = folder / "two.mid";
    ASSERT_EQ(test::runProgram("/usr/bin/csvmidi", {csv, midi}).code, 0);
    const std::string dir = folder / "Synth";
    const std::string project = dir + "/Synth.lpr";
    step({"new", dir});
    step({"add-track", project, "--kind", "MIDI"});
    step({"import-midi", project, midi});
    step({"set-effect", project, "instrument:1", "Calf Monosynth"});
    step({"route-midi", project, "--track", "2", "--instrument", "1"});
    const std::string first = folder / "first.wav", second = folder / "second.wav";
    step({"export-mixdown", project, first, "--to", "2", "--float"});
    step({"export-mixdown", project, second, "--to", "2", "--float"});
    const std::vector<float> heard = samples(first);
    ASSERT_EQ(heard.size(), size_t(2 * 2 * 44100));
    EXPECT_EQ(heard, samples(second));
    // 120 BPM at 480 ticks a quarter: the notes start at 0.5 s and 1 s; the first one's
    // release has died away well before the second.
    const auto onset = [&](size_t from) {
        for (size_t f = from; f < heard.size() / 2; ++f)
            if (std::fabs(heard[2 * f]) > 1e-5f)
                return f;
        return heard.size();
    };
    for (const size_t note : {size_t(22050), size_t(44100)}) {
        const size_t at = onset(note - 4096);
        EXPECT_GE(at, note) << "sound before the note at frame " << note;
        EXPECT_LT(at, note + 1024) << "the note at frame " << note << " starts late";
    }
    float peak = 0.0f;
    for (const float v : heard)
        peak = std::max(peak, std::fabs(v));
    EXPECT_GT(peak, 0.05f);
}

// A send takes a stereo effect (both its inputs fed the send's signal) and is heard once the
// effect's input level and the strip's send are up: the reverb's tail rings on after the sweep
// ends, and not without them.
TEST_F(Lv2ShellTest, ASendTakesStereoEffectsAndIsHeard)
{
    SKIP_UNLESS_INSTALLED(installCalf(folder / "lv2", {"Reverb", "Compressor", "Flanger"}) && install("fil4.lv2"));
    const std::string project = sweepProject("Sends", true);
    for (const char* plugIn : {"Calf Compressor", "x42-eq - Parametric Equalizer Stereo", "Calf Flanger", "Calf Reverb"}) {
        const CliRun run = cli({"set-effect", project, "send:1", plugIn});
        EXPECT_EQ(run.code, 0) << plugIn << "\n" << run.err;
    }
    const auto tail = [&](const std::string& wave) {
        const std::vector<float> heard = samples(wave);
        float peak = 0.0f;
        for (size_t i = 2 * 44100 + 2 * 441; i < heard.size(); ++i)
            peak = std::max(peak, std::fabs(heard[i]));
        return peak;
    };
    const std::string dry = folder / "dry.wav", wet = folder / "wet.wav";
    step({"export-mixdown", project, dry, "--to", "1.5", "--float"});
    // The effect's input level (at -inf in a new project) and the strip's send.
    step({"set-mixer", project, "--master", "--send", "1:0"});
    step({"set-mixer", project, "--track", "1", "--send", "1:0", "--send-on", "1", "on"});
    step({"export-mixdown", project, wet, "--to", "1.5", "--float"});
    EXPECT_EQ(tail(dry), 0.0f);
    EXPECT_GT(tail(wet), 1e-4f) << "the reverb on the send is not heard";
}

// The CLI keeps the scan's answer: with it warm a command starts no scanner (the LV2 shell's
// contents and each plug-in the project uses come from the cache under XDG_CACHE_HOME), and
// what a plug-in prints goes nowhere unless asked for. A plug-in installed into the LV2
// folder makes the next run scan again and find it.
TEST_F(Lv2ShellTest, TheCliKeepsItsScanAndStartsNoScannerWhileItIsValid)
{
    SKIP_UNLESS_INSTALLED(install("fil4.lv2") && installMonosynth(folder / "lv2") && fs::exists(fs::path(kSystemLv2) /
                                                                                                  "lowpass_iir-swh.lv2"));
    const std::string project = sweepProject("Kept");
    step({"set-effect", project, "insert:1:1", "x42-eq - Parametric Equalizer Stereo", "--param", "16=0.75"});
    step({"set-effect", project, "instrument:1", "Calf Monosynth"});
    const auto examined = [](const CliRun& run) {
        size_t count = 0;
        for (size_t at = run.err.find("Examining the plug-in"); at != std::string::npos;
             at = run.err.find("Examining the plug-in", at + 1))
            ++count;
        return count;
    };
    // Warm: the same listing, no scanner, no word from any plug-in.
    const CliRun quiet = cli({"info", project});
    ASSERT_EQ(quiet.code, 0) << quiet.err;
    EXPECT_EQ(quiet.err, "");
    const CliRun warm = cli({"info", project, "--verbose"});
    ASSERT_EQ(warm.code, 0) << warm.err;
    EXPECT_EQ(examined(warm), 0u) << warm.err;
    EXPECT_EQ(warm.out, quiet.out);
    EXPECT_NE(warm.out.find("Slot instrument:1: Calf Monosynth"), std::string::npos) << warm.out;
    bool kept = false;
    for (const auto& entry : fs::recursive_directory_iterator(folder / "cache/Lumetra"))
        kept = kept || entry.path().filename().string().rfind("scan-", 0) == 0;
    EXPECT_TRUE(kept) << "no scan kept under XDG_CACHE_HOME/Lumetra";

    // A new bundle in the LV2 folder: the shell is asked again, and lists it.
    ASSERT_TRUE(install("lowpass_iir-swh.lv2"));
    const auto later = fs::file_time_type::clock::now() + std::chrono::seconds(5);
    fs::last_write_time(folder / "lv2", later);
    const CliRun grown = cli({"set-effect", project, "insert:1:2", "Glame Lowpass Filter", "--verbose"});
    ASSERT_EQ(grown.code, 0) << grown.err;
    EXPECT_GE(examined(grown), 1u) << grown.err;
    const CliRun after = cli({"info", project, "--verbose"});
    ASSERT_EQ(after.code, 0) << after.err;
    EXPECT_EQ(examined(after), 0u) << after.err;
}

// What the shell's kept contents depend on is every file directly in each bundle of the LV2
// folders: one file changed inside a bundle, the folders keeping their dates, has the shell
// asked again by the next command that looks the plug-ins over; unchanged, it is not.
TEST_F(Lv2ShellTest, AFileChangedInsideABundleHasTheShellAskedAgain)
{
    ownBundle("own.lv2", "urn:lumetra:test:own", "Own Plug-in");
    const std::string project = sweepProject("Inner");
    const auto examined = [&] {
        const CliRun run = cli({"set-effect", project, "insert:1:1", "Nothing", "--verbose"});
        EXPECT_EQ(run.code, 4) << run.err;
        size_t count = 0;
        for (size_t at = run.err.find("Examining the plug-in"); at != std::string::npos;
             at = run.err.find("Examining the plug-in", at + 1))
            ++count;
        return count;
    };
    EXPECT_EQ(examined(), 0u) << "the shell was asked again with nothing changed";

    const fs::path bundle = folder / "lv2/own.lv2";
    const fs::file_time_type bundleDate = fs::last_write_time(bundle);
    const fs::file_time_type folderDate = fs::last_write_time(folder / "lv2");
    fs::last_write_time(bundle / "manifest.ttl", fs::last_write_time(bundle / "manifest.ttl") + std::chrono::seconds(5));
    fs::last_write_time(bundle, bundleDate);
    fs::last_write_time(folder / "lv2", folderDate);
    EXPECT_GE(examined(), 1u) << "a changed file inside a bundle went unseen";
    EXPECT_EQ(examined(), 0u) << "asked again after the change was kept";
}

// Bundles that are broken in every way a download can be: a manifest that does not parse,
// a binary that is not there, a plug-in that crashes when it is made. The scan (its child
// contains the crash) goes on, the good plug-in works, and the bad ones are not offered.
TEST_F(Lv2ShellTest, HostileBundlesLeaveTheScanAndTheOtherPlugInsWorking)
{
    SKIP_UNLESS_INSTALLED(install("lowpass_iir-swh.lv2"));
    const fs::path lv2 = folder / "lv2";
    fs::create_directories(lv2 / "broken.lv2");
    std::ofstream(lv2 / "broken.lv2/manifest.ttl")
        << "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n<urn:lumetra:test:broken> a lv2:Plugin ; lv2:binary <";
    ownBundle("missing.lv2", "urn:lumetra:test:missing", "Missing Binary", "missing.so");
    ownBundle("crash.lv2", "urn:lumetra:test:crash", "Crash On Load");

    const std::string project = sweepProject("Hostile");
    const CliRun crashed = cli({"set-effect", project, "insert:1:1", "Crash On Load"});
    EXPECT_EQ(crashed.code, 4) << crashed.err;
    EXPECT_NE(crashed.err.find("\"Crash On Load\" could not be examined and is not offered"), std::string::npos)
        << crashed.err;
    // What the scan left out is said by the run that scans.
    fs::remove_all(folder / "cache");
    const CliRun listed = cli({"set-effect", project, "insert:1:1", "Nothing"});
    EXPECT_EQ(listed.code, 4) << listed.err;
    EXPECT_NE(listed.err.find("\"Glame Lowpass Filter\""), std::string::npos) << listed.err;
    EXPECT_EQ(listed.err.find("\"Missing Binary\""), std::string::npos) << listed.err;
    EXPECT_NE(listed.err.find("urn:lumetra:test:missing has no binary: not offered"), std::string::npos) << listed.err;

    step({"set-effect", project, "insert:1:1", "Glame Lowpass Filter"});
    const std::string mix = folder / "mix.wav";
    step({"export-mixdown", project, mix, "--to", "1", "--float"});
    const std::vector<float> heard = samples(mix);
    const std::vector<float> input = samples(sweep());
    ASSERT_EQ(heard.size(), input.size());
    double change = 0.0;
    for (size_t i = 0; i < heard.size(); i += 2)
        change = std::max(change, double(std::fabs(heard[i] - input[i])));
    EXPECT_GT(change, 0.002) << "the good plug-in still filters";
}

// Plug-ins are classed by their own LV2 class, not by their ports: the compressor has a MIDI
// input beside its audio, yet it is an effect, and the synth an instrument. An instrument slot
// refuses the effect and a track's insert the instrument, each saying why; each goes where
// it belongs.
TEST_F(Lv2ShellTest, PlugInsAreClassedByTheirLv2ClassAndSlotsRefuseTheOtherKind)
{
    SKIP_UNLESS_INSTALLED(installMonosynth(folder / "lv2") && installCalf(folder / "lv2", {"Compressor"}));
    const std::string project = sweepProject("Kinds", true);
    const struct Case {
        const char* slot;
        const char* plugIn;
        const char* refusal; // null: taken
    } cases[] = {
        {"instrument:1", "Calf Compressor", "an instrument is required here"},
        {"insert:1:1", "Calf Monosynth", "an instrument cannot be used as an insert effect"},
        {"instrument:1", "Calf Monosynth", nullptr},
        {"insert:1:1", "Calf Compressor", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.slot) + " " + c.plugIn);
        const CliRun run = cli({"set-effect", project, c.slot, c.plugIn});
        if (!c.refusal) {
            EXPECT_EQ(run.code, 0) << run.err;
            continue;
        }
        EXPECT_EQ(run.code, 4) << run.err;
        EXPECT_NE(run.err.find(c.refusal), std::string::npos) << run.err;
    }
}

}} // namespace
} // namespace lumetra
