// lumetra-cli export-mixdown of a project whose audio event has rendered fades: the mixdown
// is sox's linear fade of the unfaded mixdown, within one 16-bit step. The fades are set
// and rendered in this process through the project operations, saved, and the job run on
// the saved project. Overlapping events without a crossfade mix as the top one alone.
#include "project/cli/tests/CliJobFixture.h"
#include "project/cli/tests/FadeRenderSupport.h"

#include "audio/fades/MCrossFade.h"
#include "audio/fades/MFade.h"
#include "audio/fades/MFadeModifier.h"
#include "audio/fades/MInterpolator.h"
#include "audio/files/streams/AudioStream.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/threads/FWorkerThread.h"
#include "model/MContext.h"
#include "model/MRoot.h"
#include "model/MTrackEvent.h"
#include "project/document/PAddTracks.h"
#include "project/document/PArrangement.h"
#include "project/tracks/audio/MAudioEvent.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using test::CliRun;

// GCC 12 bug 105651: a false -Wrestrict on "literal" + std::string&&.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
std::string quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }
#pragma GCC diagnostic pop
int sox(const std::string& arguments) { return std::system(("sox -D " + arguments + " 2>/dev/null").c_str()); }

std::vector<float> soxFloats(const std::filesystem::path& path)
{
    std::vector<float> samples;
    FILE* pipe = popen(("sox " + quoted(path) + " -t raw -e floating-point -b 32 -L - 2>/dev/null").c_str(), "r");
    if (!pipe)
        return samples;
    float value = 0.0f;
    while (std::fread(&value, sizeof value, 1, pipe) == 1)
        samples.push_back(value);
    pclose(pipe);
    return samples;
}

using test::RenderBarrier;
MInterpolator* line(double from, double to) { return test::linearFadeCurve(from, to); }

class CliFadesTest : public test::CliJobFixture {
protected:
    void SetUp() override
    {
        CliJobFixture::SetUp();
        if (std::system("command -v sox >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "sox is not installed";
    }
    // Renders what the events' fades need on the default worker and completes it here.
    void render(MAudioEvent* event, const MContext& context)
    {
        FWorkerThread* worker = FWorkerThread::getDefault();
        if (!worker)
            worker = own = new FWorkerThread("fades");
        event->renderFades(&context);
        RenderBarrier barrier;
        ASSERT_TRUE(worker->addJob(&barrier, 0));
        ASSERT_TRUE(barrier.wait()) << "the renders finished in time";
        FMessage idle(static_cast<uint32_t>(MFadeModifier::kIdleMessage));
        for (int32_t i = 0; i < 4; ++i)
            MFadeModifier::instance().handleMessage(&idle);
    }
    void TearDown() override
    {
        if (own)
            own->terminate();
        CliJobFixture::TearDown();
    }
    // A project of audio tracks from the steps (new comes first), its file; made in one process.
    std::string build(const std::string& name, const std::vector<std::vector<std::string>>& imports)
    {
        const std::string dir = (folder / name).string();
        const std::string project = dir + "/" + name + ".lpr";
        std::vector<std::vector<std::string>> lines = {{"new", dir}, {"add-track", project, "--kind", "Audio"}};
        for (const std::vector<std::string>& at : imports)
            lines.push_back({"import-audio", project, at[0], "--track", "1", "--at", at[1]});
        const CliRun made = test::runInOneSession(LUMETRA_TEST_SESSION, test::withHomes(folder, {}), lines);
        EXPECT_EQ(made.code, 0) << made.err;
        return project;
    }
    // The largest difference of the two sample lists over the first one's length.
    static double largest(const std::vector<float>& ours, const std::vector<float>& theirs, size_t channels,
                          size_t& worst)
    {
        double most = 0.0;
        for (size_t i = 0; i < ours.size() && i < theirs.size(); ++i) {
            const double difference = std::fabs(double(ours[i]) - double(theirs[i]));
            if (difference > most) {
                most = difference;
                worst = i / channels;
            }
        }
        return most;
    }
    FWorkerThread* own = nullptr;
};

// Fade-in over 4410 frames, fade-out over 8820 (its file runs two frames past the event's
// end, as sox's stop two frames later has it); two tracks, the faded one and a silent one.
TEST_F(CliFadesTest, AMixdownPlaysTheRenderedFadesAsSoxFadesTheSameFile)
{
    const std::filesystem::path tone = folder / "tone.wav";
    ASSERT_EQ(sox("-n -r 44100 -c 1 -b 16 " + quoted(tone) + " synth 1 sine 440 gain -12"), 0);
    const std::string dir = (folder / "Job").string();
    const std::string project = dir + "/Job.lpr";
    stepsInOneSession({{"new", dir},
                       {"add-track", project, "--kind", "Audio"},
                       {"import-audio", project, tone.string(), "--track", "1", "--at", "0"},
                       {"add-track", project, "--kind", "Audio"}});
    ASSERT_FALSE(HasFailure());
    const std::filesystem::path before = folder / "before.wav", after = folder / "after.wav";
    const std::filesystem::path expected = folder / "expected.wav";
    ASSERT_EQ(cli({"export-mixdown", project, before.string(), "--from", "0", "--to", "1", "--float"}).code, 0);

    PArrangement* document = open(project, true);
    ASSERT_NE(document, nullptr);
    MRoot* root = document->getRoot();
    const std::vector<MTrackEvent*> tracks = PAddTracks::listTracks(root);
    ASSERT_EQ(tracks.size(), 2u);
    auto* event = dynamic_cast<MAudioEvent*>(tracks[0]->getNode()->getEvent(0));
    ASSERT_NE(event, nullptr);
    event->setFadeInLength(4410.0);
    event->setFadeOutLength(8820.0);
    ASSERT_TRUE(event->getFadeIn()->setCurve(line(0.0, 1.0)));
    ASSERT_TRUE(event->getFadeOut()->setCurve(line(1.0, 0.0)));
    render(event, MContext(MContext(root), tracks[0]));
    ASSERT_NE(event->getFadeInClip(), nullptr) << "the fade-in was rendered";
    ASSERT_NE(event->getFadeOutClip(), nullptr) << "the fade-out was rendered";
    ASSERT_TRUE(save(document, project));

    const CliRun run = cli({"export-mixdown", project, after.string(), "--from", "0", "--to", "1", "--float"});
    ASSERT_EQ(run.code, 0) << run.err;
    ASSERT_EQ(sox(quoted(before) + " -e floating-point -b 32 " + quoted(expected) + " fade t 4410s 44102s 8822s"), 0);
    const std::vector<float> ours = soxFloats(after), theirs = soxFloats(expected);
    ASSERT_GE(ours.size(), size_t(44100));
    const size_t channels = ours.size() / 44100;
    ASSERT_GE(theirs.size(), ours.size());
    size_t worst = 0;
    EXPECT_LE(largest(ours, theirs, channels, worst), 1.0 / 32768.0) << "at frame " << worst;
    // The fades are there at all: the first frames are near silence, the middle is not.
    const std::vector<float> unfaded = soxFloats(before);
    EXPECT_LT(std::fabs(ours[10 * channels]), std::fabs(unfaded[10 * channels]) * 0.01 + 1e-6);
}

// Two events of two tones on one track, a (0 to 1 s) and b (0.5 s to 1.5 s), crossfaded
// linearly over [0.5 s, 1 s): the mixdown is the sum of sox's fade-out of a's own mixdown
// and sox's fade-in of b's, within one 16-bit step; b plays on after the crossfade from
// where the crossfade left it.
TEST_F(CliFadesTest, ACrossfadedPairMixesAsTheSumOfBothFadedFiles)
{
    const std::filesystem::path low = folder / "low.wav", high = folder / "high.wav";
    ASSERT_EQ(sox("-n -r 44100 -c 1 -b 16 " + quoted(low) + " synth 1 sine 440 gain -12"), 0);
    ASSERT_EQ(sox("-n -r 44100 -c 1 -b 16 " + quoted(high) + " synth 1 sine 1000 gain -12"), 0);
    const std::string alone = build("Low", {{low.string(), "0"}});
    const std::string later = build("High", {{high.string(), "0.5"}});
    const std::string pair = build("Pair", {{low.string(), "0"}, {high.string(), "0.5"}});
    const std::filesystem::path lowMix = folder / "low-mix.wav", highMix = folder / "high-mix.wav";
    const std::filesystem::path mix = folder / "pair-mix.wav", expected = folder / "expected.wav";
    ASSERT_EQ(cli({"export-mixdown", alone, lowMix.string(), "--from", "0", "--to", "1.5", "--float"}).code, 0);
    ASSERT_EQ(cli({"export-mixdown", later, highMix.string(), "--from", "0", "--to", "1.5", "--float"}).code, 0);

    PArrangement* document = open(pair, true);
    ASSERT_NE(document, nullptr);
    MRoot* root = document->getRoot();
    const std::vector<MTrackEvent*> tracks = PAddTracks::listTracks(root);
    ASSERT_EQ(tracks.size(), 1u);
    MDataNode* node = tracks[0]->getNode();
    ASSERT_EQ(node->getEventCount(), 2);
    auto* a = dynamic_cast<MAudioEvent*>(node->getEvent(0));
    auto* b = dynamic_cast<MAudioEvent*>(node->getEvent(1));
    ASSERT_TRUE(a && b);
    auto* crossfade = new MCrossFade(b);
    ASSERT_TRUE(a->setCrossFade(crossfade));
    crossfade->release();
    ASSERT_TRUE(crossfade->setLeftCurve(line(1.0, 0.0)));
    ASSERT_TRUE(crossfade->setRightCurve(line(0.0, 1.0)));
    crossfade->markDirty();
    render(a, MContext(MContext(root), tracks[0]));
    ASSERT_NE(a->getCrossFadeClip(), nullptr) << "the crossfade was rendered";
    ASSERT_TRUE(save(document, pair));

    const CliRun run = cli({"export-mixdown", pair, mix.string(), "--from", "0", "--to", "1.5", "--float"});
    ASSERT_EQ(run.code, 0) << run.err;
    const std::filesystem::path lowFaded = folder / "low-faded.wav", highFaded = folder / "high-faded.wav";
    ASSERT_EQ(sox(quoted(lowMix) + " " + quoted(lowFaded) + " trim 0 44100s fade t 0 44100s 22050s pad 0 22050s"), 0);
    ASSERT_EQ(sox(quoted(highMix) + " " + quoted(highFaded) + " trim 22050s fade t 22050s pad 22050s"), 0);
    ASSERT_EQ(sox("-m -v 1 " + quoted(lowFaded) + " -v 1 " + quoted(highFaded) + " -e floating-point -b 32 " +
                  quoted(expected)),
              0);
    const std::vector<float> ours = soxFloats(mix), theirs = soxFloats(expected);
    ASSERT_GE(ours.size(), size_t(66150));
    const size_t channels = ours.size() / 66150;
    ASSERT_EQ(theirs.size(), ours.size());
    size_t worst = 0;
    EXPECT_LE(largest(ours, theirs, channels, worst), 1.0 / 32768.0) << "at frame " << worst;
}

// A long take (24 s) and a short one (1 s at 21.5 s, past the player's look-ahead from the
// start) on one track, no crossfade: where they overlap only the top one plays, the later
// one while both have the same placement, the long one all through once it is placed over
// the other; the long one plays on after the short one from where it would have been.
TEST_F(CliFadesTest, OverlappingEventsMixAsTheTopOneAlone)
{
    const std::filesystem::path low = folder / "long.wav", high = folder / "short.wav";
    ASSERT_EQ(sox("-n -r 44100 -c 1 -b 16 " + quoted(low) + " synth 24 sine 440 gain -12"), 0);
    ASSERT_EQ(sox("-n -r 44100 -c 1 -b 16 " + quoted(high) + " synth 1 sine 1000 gain -12"), 0);
    const std::string alone = build("Long", {{low.string(), "0"}});
    const std::string later = build("Short", {{high.string(), "21.5"}});
    const std::filesystem::path lowMix = folder / "long-mix.wav", highMix = folder / "short-mix.wav";
    ASSERT_EQ(cli({"export-mixdown", alone, lowMix.string(), "--from", "0", "--to", "24", "--float"}).code, 0);
    ASSERT_EQ(cli({"export-mixdown", later, highMix.string(), "--from", "0", "--to", "24", "--float"}).code, 0);
    const std::vector<float> lows = soxFloats(lowMix), highs = soxFloats(highMix);
    const size_t frames = 24 * 44100;
    ASSERT_GE(lows.size(), frames);
    const size_t channels = lows.size() / frames;
    ASSERT_EQ(highs.size(), lows.size());

    for (const int32_t longOnTop : {0, 1}) {
        SCOPED_TRACE(longOnTop ? "the long one placed on top" : "the same placement");
        const std::string name = longOnTop ? "OnTop" : "Pair";
        const std::string pair = build(name, {{low.string(), "0"}, {high.string(), "21.5"}});
        if (longOnTop) {
            PArrangement* document = open(pair, true);
            ASSERT_NE(document, nullptr);
            const std::vector<MTrackEvent*> tracks = PAddTracks::listTracks(document->getRoot());
            ASSERT_EQ(tracks.size(), 1u);
            MDataNode* node = tracks[0]->getNode();
            ASSERT_EQ(node->getEventCount(), 2);
            node->getEvent(0)->setPriority(1);
            ASSERT_TRUE(save(document, pair));
        }
        const std::filesystem::path mix = folder / (name + "-mix.wav");
        const CliRun run = cli({"export-mixdown", pair, mix.string(), "--from", "0", "--to", "24", "--float"});
        ASSERT_EQ(run.code, 0) << run.err;
        const std::vector<float> ours = soxFloats(mix);
        ASSERT_EQ(ours.size(), lows.size());
        // Frame by frame the one mixdown that should sound there, to the bit.
        size_t wrong = 0, firstWrong = 0;
        for (size_t i = 0; i < ours.size(); ++i) {
            const size_t frame = i / channels;
            const bool shortOne = !longOnTop && frame >= 948150 && frame < 992250;
            if (ours[i] != (shortOne ? highs[i] : lows[i]) && wrong++ == 0)
                firstWrong = frame;
        }
        EXPECT_EQ(wrong, 0u) << "first at frame " << firstWrong;
    }
}

// The whole file, byte for byte; empty when it cannot be read.
std::string bytesOf(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The fade files in the folder, by name.
std::vector<std::filesystem::path> filesIn(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> files;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
        files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// A project of two tracks: on the first two events faded in and out, on the second a
// crossfaded pair whose right event fades out; six fade files, rendered and saved.
class CliFadeFilesGone : public CliFadesTest {
protected:
    void SetUp() override
    {
        CliFadesTest::SetUp();
        if (IsSkipped())
            return;
        tone = folder / "tone.wav";
        other = folder / "other.wav";
        ASSERT_EQ(sox("-n -r 44100 -c 2 -b 16 " + quoted(tone) + " synth 1 sine 440 sine 660 gain -12"), 0);
        ASSERT_EQ(sox("-n -r 44100 -c 2 -b 16 " + quoted(other) + " synth 1 sine 1000 gain -12"), 0);
        const std::string dir = (folder / "Faded").string();
        project = dir + "/Faded.lpr";
        stepsInOneSession({{"new", dir},
                           {"add-track", project, "--kind", "Audio"},
                           {"import-audio", project, tone.string(), "--track", "1", "--at", "0"},
                           {"import-audio", project, tone.string(), "--track", "1", "--at", "1.5"},
                           {"add-track", project, "--kind", "Audio"},
                           {"import-audio", project, tone.string(), "--track", "2", "--at", "0"},
                           {"import-audio", project, other.string(), "--track", "2", "--at", "0.5"}});
        ASSERT_FALSE(HasFailure());
        PArrangement* document = open(project, true);
        ASSERT_NE(document, nullptr);
        MRoot* root = document->getRoot();
        const std::vector<MTrackEvent*> tracks = PAddTracks::listTracks(root);
        ASSERT_EQ(tracks.size(), 2u);
        for (int32_t i = 0; i < 2; ++i) {
            auto* event = dynamic_cast<MAudioEvent*>(tracks[0]->getNode()->getEvent(i));
            ASSERT_NE(event, nullptr);
            event->setFadeInLength(4410.0);
            event->setFadeOutLength(8820.0);
            ASSERT_TRUE(event->getFadeIn()->setCurve(line(0.0, 1.0)));
            ASSERT_TRUE(event->getFadeOut()->setCurve(line(1.0, 0.0)));
            render(event, MContext(MContext(root), tracks[0]));
        }
        MDataNode* pair = tracks[1]->getNode();
        ASSERT_EQ(pair->getEventCount(), 2);
        auto* a = dynamic_cast<MAudioEvent*>(pair->getEvent(0));
        auto* b = dynamic_cast<MAudioEvent*>(pair->getEvent(1));
        ASSERT_TRUE(a && b);
        auto* crossfade = new MCrossFade(b);
        ASSERT_TRUE(a->setCrossFade(crossfade));
        crossfade->release();
        ASSERT_TRUE(crossfade->setLeftCurve(line(1.0, 0.0)));
        ASSERT_TRUE(crossfade->setRightCurve(line(0.0, 1.0)));
        crossfade->markDirty();
        b->setFadeOutLength(6615.0);
        ASSERT_TRUE(b->getFadeOut()->setCurve(line(1.0, 0.0)));
        const MContext second(MContext(root), tracks[1]);
        render(a, second);
        render(b, second);
        ASSERT_NE(a->getCrossFadeClip(), nullptr) << "the crossfade was rendered";
        ASSERT_NE(b->getFadeOutClip(), nullptr) << "the last fade-out was rendered";
        ASSERT_TRUE(save(document, project));
        fades = std::filesystem::path(dir) / "Fades";
        ASSERT_EQ(filesIn(fades).size(), 6u);
        kept = folder / "Fades kept";
        std::filesystem::copy(fades, kept);
        faded = folder / "faded.wav";
        const CliRun run = cli({"export-mixdown", project, faded.string(), "--from", "0", "--to", "2.5"});
        ASSERT_EQ(run.code, 0) << run.err;
    }
    // The fade files as they were saved, the given damage done to them.
    void restoreFades()
    {
        std::filesystem::remove_all(fades);
        std::filesystem::copy(kept, fades);
    }
    std::filesystem::path tone, other, fades, kept, faded;
    std::string project;
};

// Every way a fade's stored file can fail it: gone (all, or one of six), cut short, not
// audio at all, or a whole fade file of another length in its place. Each mixdown is the
// faded one byte for byte, and the saved project is left as it was.
TEST_F(CliFadeFilesGone, EachFadeIsRenderedAgainAndTheMixdownIsTheFadedOne)
{
    const std::vector<std::filesystem::path> saved = filesIn(fades);
    ASSERT_EQ(saved.size(), 6u);
    // The files by name: CFade (the crossfade), FadeIn (two), FadeOut (three).
    const std::filesystem::path crossfadeFile = saved[0], fadeIn = saved[1], fadeOut = saved[4];
    ASSERT_EQ(crossfadeFile.filename().string().rfind("CFade", 0), 0u);
    ASSERT_EQ(fadeIn.filename().string().rfind("FadeIn", 0), 0u);
    ASSERT_EQ(fadeOut.filename().string().rfind("FadeOut", 0), 0u);
    const std::string reference = bytesOf(faded);
    ASSERT_GT(reference.size(), size_t(2 * 44100 * 4));
    const std::string projectBytes = bytesOf(project);
    using Damage = std::function<void()>;
    auto cut = [](const std::filesystem::path& file) {
        std::filesystem::resize_file(file, std::filesystem::file_size(file) / 2);
    };
    const struct {
        const char* what;
        Damage damage;
    } cases[] = {
        {"nothing changed", [] {}},
        {"every fade file deleted", [&] { std::filesystem::remove_all(fades); }},
        {"the crossfade's file deleted", [&] { std::filesystem::remove(crossfadeFile); }},
        {"a fade-out's file deleted", [&] { std::filesystem::remove(fadeOut); }},
        {"a fade-in's file cut short", [&] { cut(fadeIn); }},
        {"the crossfade's file cut short", [&] { cut(crossfadeFile); }},
        {"a fade-out's file not audio",
         [&] {
             const auto size = std::filesystem::file_size(fadeOut);
             std::ofstream(fadeOut, std::ios::trunc) << std::string(size, 'x');
         }},
        {"a fade-in's file in a fade-out's place",
         [&] { std::filesystem::copy_file(fadeIn, fadeOut, std::filesystem::copy_options::overwrite_existing); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        restoreFades();
        c.damage();
        const std::vector<std::filesystem::path> damaged = filesIn(fades);
        const std::filesystem::path mix = folder / "mix.wav";
        std::filesystem::remove(mix);
        const CliRun run = cli({"export-mixdown", project, mix.string(), "--from", "0", "--to", "2.5"});
        ASSERT_EQ(run.code, 0) << run.err;
        EXPECT_TRUE(bytesOf(mix) == reference) << "the mixdown is not the faded one";
        EXPECT_EQ(bytesOf(project), projectBytes) << "an export changed the project";
        EXPECT_EQ(filesIn(fades), damaged) << "the renders the project does not keep are gone with the run";
    }
}

// A command that saves stores the fades it rendered again: opened after it, every fade has
// its file at once (whole, of its length), and the mixdown is the faded one.
TEST_F(CliFadeFilesGone, ASaveStoresTheFadesRenderedAgain)
{
    std::filesystem::remove_all(fades);
    const CliRun added = cli({"add-track", project, "--kind", "MIDI"});
    ASSERT_EQ(added.code, 0) << added.err;
    EXPECT_EQ(added.err.find("fades"), std::string::npos) << added.err;
    EXPECT_EQ(filesIn(fades).size(), 6u);

    PArrangement* document = open(project, true);
    ASSERT_NE(document, nullptr);
    int32_t withFiles = 0;
    for (MTrackEvent* track : PAddTracks::listTracks(document->getRoot()))
        for (int32_t i = 0; track->getNode() && i < track->getNode()->getEventCount(); ++i)
            if (auto* event = dynamic_cast<MAudioEvent*>(track->getNode()->getEvent(i)))
                for (AudioStream* file : {event->getFadeInClip(), event->getFadeOutClip(), event->getCrossFadeClip()})
                    withFiles += file ? 1 : 0;
    EXPECT_EQ(withFiles, 6) << "each fade found its stored file on opening";

    const std::filesystem::path mix = folder / "mix.wav";
    const CliRun run = cli({"export-mixdown", project, mix.string(), "--from", "0", "--to", "2.5"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(bytesOf(mix) == bytesOf(faded));
}

// Where no fade can be written (a plain file named "Fades" in the project's folder), the
// mixdown is refused, naming each fade, rather than exported unfaded; a save goes on with
// a warning and keeps the fades to render at the next open, which renders them once they
// can be written.
TEST_F(CliFadeFilesGone, FadesThatCannotBeRenderedStopTheMixdownAndAreRenderedAtTheNextOpen)
{
    std::filesystem::remove_all(fades);
    std::ofstream(fades) << "not a folder";
    const std::filesystem::path mix = folder / "mix.wav";
    const CliRun refused = cli({"export-mixdown", project, mix.string(), "--from", "0", "--to", "2.5"});
    EXPECT_EQ(refused.code, 5) << refused.err;
    EXPECT_NE(refused.err.find("lumetra-cli: the fades could not be rendered: the fade-in of \"tone\" on track 1, "
                               "the fade-out of \"tone\" on track 1"),
              std::string::npos)
        << refused.err;
    EXPECT_NE(refused.err.find("the crossfade of \"tone\" on track 2, the fade-out of \"other\" on track 2"),
              std::string::npos)
        << refused.err;
    EXPECT_FALSE(std::filesystem::exists(mix));

    const CliRun added = cli({"add-track", project, "--kind", "MIDI"});
    EXPECT_EQ(added.code, 0) << added.err;
    EXPECT_NE(added.err.find("lumetra-cli: warning: the fades could not be rendered: the fade-in of \"tone\""),
              std::string::npos)
        << added.err;
    EXPECT_NE(added.err.find("they render again at the next open"), std::string::npos) << added.err;
    const CliRun info = cli({"info", project});
    EXPECT_NE(info.out.find("Track 3: MIDI"), std::string::npos) << "the save went on\n" << info.out;

    std::filesystem::remove(fades);
    const CliRun run = cli({"export-mixdown", project, mix.string(), "--from", "0", "--to", "2.5"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(bytesOf(mix) == bytesOf(faded)) << "the fades rendered once they could be written";
}

// Fade files gone with their event's source: the source is named as missing and stops the
// mixdown as before; with --allow-missing that event is left out whole, and no fade of it
// is claimed or refused.
TEST_F(CliFadeFilesGone, FadesOfAMissingSourceAreLeftOutWithTheirEvent)
{
    std::filesystem::remove_all(fades);
    std::filesystem::remove(other);
    const std::filesystem::path mix = folder / "mix.wav";
    const CliRun refused = cli({"export-mixdown", project, mix.string(), "--from", "0", "--to", "2.5"});
    EXPECT_EQ(refused.code, 5) << refused.err;
    EXPECT_NE(refused.err.find("the mixdown needs media that are missing or changed: other (" + other.string() +
                               "): not found"),
              std::string::npos)
        << refused.err;
    EXPECT_EQ(refused.err.find("fades could not"), std::string::npos) << refused.err;
    const CliRun allowed =
        cli({"export-mixdown", project, mix.string(), "--from", "0", "--to", "2.5", "--allow-missing"});
    EXPECT_EQ(allowed.code, 0) << allowed.err;
    EXPECT_NE(allowed.err.find("missing: other (" + other.string() + "): not found"), std::string::npos)
        << allowed.err;
    EXPECT_EQ(allowed.err.find("fades could not"), std::string::npos) << allowed.err;
    EXPECT_TRUE(std::filesystem::exists(mix));
}

}} // namespace
} // namespace lumetra
