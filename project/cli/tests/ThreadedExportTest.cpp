// A mixdown rendered with the channels split over several processors equals the one
// rendered on one processor, bit for bit, with LV2 plug-ins in the inserts, the rack and a
// send: the project is made by lumetra-cli, then exported twice in this process, where the
// processors and the split can be chosen.
#include "project/cli/tests/CliTestSupport.h"
#include "project/cli/tests/ProjectInSession.h"
#include "zovhost/lv2/tests/Lv2TestSupport.h"

#include "engine/threads/EngineThreads.h"
#include "engine/threads/RenderSplit.h"
#include "zovhost/plugins/AFxManager.h"

#include <cmath>
#include <filesystem>
#include <fstream>

// What a third-party plug-in allocates and never frees is its leak, not the host's.
extern "C" const char* __lsan_default_suppressions() { return "leak:lumetra::lv2::Effect::setActive\nleak:.lv2/\n"; }

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

namespace fs = std::filesystem;
using test::CliRun;

class ThreadedExportTest : public test::Lv2Fixture {
protected:
    void SetUp() override
    {
        Lv2Fixture::SetUp();
        // The plug-ins are examined by the tool's own scanner mode.
        AFxManager::setScanProgram(LUMETRA_CLI);
    }
    void TearDown() override
    {
        renderSplit().setChannelSplit(false);
        renderSplit().setWorkThreshold(RenderSplit::kWorkThresholdNs);
        renderSplit().reset();
        engineThreads().setProcessorCountOverride(0);
        Lv2Fixture::TearDown();
    }
    std::string wave(const std::string& name, const std::string& frequencies)
    {
        const std::string path = folder / name;
        const CliRun run = test::runProgram("/usr/bin/sox", {"-n", "-r", "44100", "-e", "floating-point", "-b", "32",
                                                             "-c", "2", path, "synth", "1", "sine", frequencies, "vol",
                                                             "0.1"});
        EXPECT_EQ(run.code, 0) << run.err;
        return path;
    }
};

// Four tracks: a low pass and an equaliser in two tracks' inserts, a third track sent into a
// reverb, and a MIDI track playing the Monosynth in the rack. The split is forced onto every
// block, so the channels (and their inserts) have rendered in runs on the run workers
// beside the rendering thread. Every render of the session is the same, the first one
// too: each starts from new instances of the plug-ins (the equaliser glides to its settings and the reverb rings on
// from where the last render left them otherwise), and the send is at its level from the
// first frame (the project's first render faded it in).
TEST_F(ThreadedExportTest, TheSplitRenderEqualsTheOneProcessorRender)
{
    SKIP_UNLESS_INSTALLED(install("lowpass_iir-swh.lv2") && install("fil4.lv2") &&
                          test::installCalf(folder / "lv2", {"Reverb"}) && test::installMonosynth(folder / "lv2"));
    const std::string csv = folder / "notes.csv", midi = folder / "notes.mid";
    std::ofstream(csv) << "0, 0, Header, 0, 1, 480\n1, 0, Start_track\n1, 0, Tempo, 500000\n"
                          "1, 240, Note_on_c, 0, 62, 100\n1, 720, Note_off_c, 0, 62, 0\n"
                          "1, 960, Note_on_c, 0, 69, 90\n1, 1200, Note_off_c, 0, 69, 0\n"
                          "1, 1440, End_track\n0, 0, End_of_file\n";
    ASSERT_EQ(test::runProgram("/usr/bin/csvmidi", {csv, midi}).code, 0);
    const std::string dir = folder / "Four", project = dir + "/Four.lpr";
    // The project the renders start from, made in one process.
    std::vector<std::vector<std::string>> lines = {{"new", dir}};
    const char* sweeps[] = {"100-8000", "8000-100", "300-3000"};
    for (int t = 1; t <= 3; ++t) {
        lines.push_back({"add-track", project, "--kind", "Audio"});
        lines.push_back({"import-audio", project, wave("t" + std::to_string(t) + ".wav", sweeps[t - 1]), "--track",
                         std::to_string(t), "--at", "0"});
    }
    for (std::vector<std::string> line : std::vector<std::vector<std::string>>{
             {"import-midi", project, midi},
             {"set-effect", project, "insert:1:1", "Glame Lowpass Filter", "--param", "1=0.2222222222"},
             {"set-effect", project, "insert:2:1", "x42-eq - Parametric Equalizer Stereo", "--param", "16=0.75"},
             {"set-effect", project, "send:1", "Calf Reverb"},
             {"set-mixer", project, "--master", "--send", "1:0"},
             {"set-mixer", project, "--track", "3", "--send", "1:-3", "--send-on", "1", "on"},
             {"set-effect", project, "instrument:1", "Calf Monosynth"},
             {"route-midi", project, "--track", "4", "--instrument", "1"}})
        lines.push_back(std::move(line));
    stepsInOneSession(lines);
    ASSERT_FALSE(HasFailure());

    const std::string alone = folder / "alone.wav", split = folder / "split.wav";
    engineThreads().setProcessorCountOverride(1);
    {
        test::ProjectInSession session(folder.path(), project);
        ASSERT_EQ(session.error, "");
        ASSERT_TRUE(test::exportMixdown(folder / "first.wav", 2.0));
        ASSERT_TRUE(test::exportMixdown(alone, 2.0));
        EXPECT_EQ(renderSplit().lastParts(), 0) << "one processor split the channels' blocks";
        engineThreads().setProcessorCountOverride(4);
        ASSERT_TRUE(renderSplit().setChannelSplit(true));
        renderSplit().setWorkThreshold(0);
        ASSERT_TRUE(test::exportMixdown(split, 2.0));
        EXPECT_EQ(renderSplit().lastParts(), 4) << "the blocks went in fewer parts than processors";
    }
    const std::vector<float> one = test::samples(alone), two = test::samples(split);
    ASSERT_EQ(one.size(), size_t(2 * 2 * 44100));
    EXPECT_TRUE(one == two) << "the split render differs from the one-processor render";
    EXPECT_TRUE(test::samples(folder / "first.wav") == one) << "the session's first render differs from the second";
    // Every part is heard: the reverb rings on after the audio ends (1 s), and the synth's
    // second note sounds there too.
    float tail = 0.0f;
    for (size_t i = 2 * 44100 + 2 * 441; i < one.size(); ++i)
        tail = std::max(tail, std::fabs(one[i]));
    EXPECT_GT(tail, 1e-4f);
}

}} // namespace
} // namespace lumetra
