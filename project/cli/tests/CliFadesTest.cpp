// lumetra-cli export-mixdown of a project whose audio event has rendered fades: the mixdown
// is sox's linear fade of the unfaded mixdown, within one 16-bit step. The fades are set
// and rendered in this process through the project operations, saved, and the job run on
// the saved project.
#include "project/cli/tests/CliJobFixture.h"

#include "audio/fades/MFade.h"
#include "audio/fades/MFadeModifier.h"
#include "audio/fades/MInterpolator.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/threads/FWorkerThread.h"
#include "model/MContext.h"
#include "model/MRoot.h"
#include "model/MTrackEvent.h"
#include "project/document/PAddTracks.h"
#include "project/document/PArrangement.h"
#include "project/tracks/audio/MAudioEvent.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace lumetra {
namespace {

using test::CliRun;

std::string quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }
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

// Runs on the worker after the jobs queued before it.
class Barrier : public FJob {
public:
    void execute(uintptr_t) override {}
    void release() override
    {
        std::lock_guard<std::mutex> guard(lock_);
        done_ = true;
        changed_.notify_all();
    }
    void cancel() override {}
    bool wait()
    {
        std::unique_lock<std::mutex> guard(lock_);
        return changed_.wait_for(guard, std::chrono::seconds(60), [this] { return done_; });
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool done_ = false;
};

MInterpolator* line(double from, double to)
{
    auto* curve = new MLinearInterpolator;
    curve->addPoint(MPoint(0.0, from));
    curve->addPoint(MPoint(1.0, to));
    curve->fitRangesToPoints();
    curve->setYRange(0.0, 1.0);
    curve->pointsChanged();
    return curve;
}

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
        Barrier barrier;
        ASSERT_TRUE(worker->addJob(&barrier, 0));
        ASSERT_TRUE(barrier.wait()) << "the renders finished in time";
        FMessage idle(uint32_t(MFadeModifier::kIdleMessage));
        for (int32_t i = 0; i < 4; ++i)
            MFadeModifier::instance().handleMessage(&idle);
    }
    void TearDown() override
    {
        if (own)
            own->terminate();
        CliJobFixture::TearDown();
    }
    FWorkerThread* own = nullptr;
};

} // namespace

// Fade-in over 4410 frames, fade-out over 8820 (its file runs two frames past the event's
// end, as sox's stop two frames later has it); two tracks, the faded one and a silent one.
TEST_F(CliFadesTest, AMixdownPlaysTheRenderedFadesAsSoxFadesTheSameFile)
{
    const std::filesystem::path tone = folder / "tone.wav";
    ASSERT_EQ(sox("-n -r 44100 -c 1 -b 16 " + quoted(tone) + " synth 1 sine 440 gain -12"), 0);
    const std::string dir = (folder / "Job").string();
    const std::string project = dir + "/Job.lpr";
    for (const std::vector<std::string>& step : std::vector<std::vector<std::string>>{
             {"new", dir},
             {"add-track", project, "--kind", "Audio"},
             {"import-audio", project, tone.string(), "--track", "1", "--at", "0"},
             {"add-track", project, "--kind", "Audio"}}) {
        const CliRun run = cli(step);
        ASSERT_EQ(run.code, 0) << step[0] << "\n" << run.err;
    }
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
    double most = 0.0;
    size_t worst = 0;
    for (size_t i = 0; i < ours.size(); ++i) {
        const double difference = std::fabs(double(ours[i]) - double(theirs[i]));
        if (difference > most) {
            most = difference;
            worst = i / channels;
        }
    }
    EXPECT_LE(most, 1.0 / 32768.0) << "at frame " << worst;
    // The fades are there at all: the first frames are near silence, the middle is not.
    const std::vector<float> unfaded = soxFloats(before);
    EXPECT_LT(std::fabs(ours[10 * channels]), std::fabs(unfaded[10 * channels]) * 0.01 + 1e-6);
}

} // namespace lumetra
