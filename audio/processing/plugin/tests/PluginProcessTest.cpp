// A plug-in as an offline process: channel mapping, latency compensation with the dry
// signal aligned, the tail, variable-I/O plug-ins, the refusals, the program carried in the
// settings and in the archive, and the built Overdrive against its own process call.
#include "audio/processing/plugin/PAFxProcess.h"

#include "audio/processing/PAudioSetup.h"
#include "audio/processing/plugin/tests/FakeEffect.h"
#include "audio/processing/tests/ProcessTestSupport.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FAutoRelease.h"
#include "persistence/archives/FBinaryArchive.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "foundation/threads/FEpochReclaimer.h"
#include "persistence/streams/FMemoryStream.h"
#include "zovhost/plugins/AFxManager.h"
#include "zovhost/plugins/ANEffect.h"
#include "ui/windows/UView.h"
#include "zovhost/player/AudioStreamPlayer.h"
#include "zovhost/plugins/tests/PlugInTestSupport.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <cstdlib>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

constexpr double kRate = 44100.0;

class PluginProcessTest : public ProcessFixture {
protected:
    void SetUp() override
    {
        ProcessFixture::SetUp();
        FDefaultPool::resetForTesting();
        AFxManager::resetBuiltInsForTesting();
        PAFxProcess::setSkipLoadOnRead(false);
        resetFakes();
    }
    void TearDown() override
    {
        AFxManager::destroy();
        FEpochReclaimer::reclaim();
        AFxManager::resetBuiltInsForTesting();
        ::unsetenv("LUMETRA_ZOV_PATH");
        PAFxProcess::setSkipLoadOnRead(false);
        ProcessFixture::TearDown();
    }
    // The fakes of the given slots listed under "Fake <slot>", and the manager built.
    void list(std::initializer_list<int32_t> slots, const char* folders = "/nonexistent-zov-folder")
    {
        for (int32_t slot : slots)
            AFxManager::registerBuiltIn(name(slot).c_str(), fakeEntry(slot));
        ::setenv("LUMETRA_ZOV_PATH", folders, 1);
        AFxManager::destroy();
        ASSERT_TRUE(AFxManager::instance());
    }
    static std::string name(int32_t slot) { return "Fake " + std::to_string(slot); }

    // A clip of distinct samples per channel in the project's "Audio".
    PAudioClip* makeClip(int64_t frames, int32_t channels, bool sameChannels = false)
    {
        std::filesystem::create_directories(folder / "Audio");
        original.assign(size_t(frames * channels), 0.0f);
        for (int64_t f = 0; f < frames; ++f)
            for (int32_t c = 0; c < channels; ++c)
                original[size_t(f * channels + c)] =
                    float((f * 7 + (sameChannels ? 0 : c * 131)) % 1000) / 1000.0f - 0.5f;
        return floatClip(folder / "Audio/Take1.wav", channels, kRate, original);
    }
    bool run(PAFxProcess& process, PAudioClip* clip, int32_t start, int32_t length)
    {
        process.setSource(clip);
        process.setStart(start);
        process.setLength(length);
        if (!process.isReady())
            return false;
        Ref<FNPath> project(projectFolder());
        return process.process(project.get());
    }

    lumetra::testing::RecordingEngine engine; // block size 512
    std::vector<float> original;
};

// Frame f of channel c of the original, scaled.
float at(const std::vector<float>& samples, int32_t channels, int64_t f, int32_t c, float scale = 1.0f)
{
    return samples[size_t(f * channels + c)] * scale;
}

TEST_F(PluginProcessTest, ChannelsMapBetweenTheClipAndThePlugInsPins)
{
    struct Case {
        const char* what;
        int32_t clipChannels;
        int32_t inputs;
        int32_t outputs;
        bool sameChannels;        // a stereo clip narrowed to mono needs equal channels to compare
        int32_t processedChannels; // the clip's channels the plug-in changed; the rest pass through
    };
    const Case cases[] = {
        {"mono clip, stereo plug-in", 1, 2, 2, false, 1},
        {"stereo clip, mono plug-in", 2, 1, 1, true, 2},
        {"stereo clip, stereo plug-in", 2, 2, 2, false, 2},
        {"4 channels, 2-in/2-out: 3 and 4 copied", 4, 2, 2, false, 2},
        {"stereo clip, 6 pins each: none is null", 2, 6, 6, false, 2},
        {"mono clip, 1-in/2-out", 1, 1, 2, false, 1},
    };
    const int64_t frames = 3000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        fakeConfig(0).inputs = c.inputs;
        fakeConfig(0).outputs = c.outputs;
        list({0});
        {
            Ref<PAudioClip> clip(makeClip(frames, c.clipChannels, c.sameChannels));
            PAFxProcess process(name(0).c_str());
            ASSERT_NE(process.getEffect(), nullptr);
            ASSERT_TRUE(run(process, clip.get(), 100, 2000));
            const std::vector<float> result = framesOf(clip.get());
            ASSERT_EQ(result.size(), original.size());
            for (int64_t f = 0; f < frames; ++f)
                for (int32_t ch = 0; ch < c.clipChannels; ++ch) {
                    const bool inRange = f >= 100 && f < 2100 && ch < c.processedChannels;
                    ASSERT_FLOAT_EQ(at(result, c.clipChannels, f, ch), at(original, c.clipChannels, f, ch, inRange ? 0.5f : 1.0f))
                        << "frame " << f << " channel " << ch;
                }
            if (c.clipChannels == 1 && c.inputs == 2) {
                EXPECT_TRUE(fakeLog(0).planesEqual) << "the mono clip reaches both input pins";
            }
            EXPECT_EQ(fakeLog(0).mainsOn, 1);
            EXPECT_EQ(fakeLog(0).mainsOff, 1);
            // Run without its dialog: the clip's rate, not the engine's 48000, and the run's blocks.
            EXPECT_EQ(fakeLog(0).sampleRate, float(kRate));
            EXPECT_EQ(fakeLog(0).blockSize, 512);
        }
        TearDown();
    }
}

TEST_F(PluginProcessTest, LatencyIsSkippedFedAgainAndTheDryAudioStaysAligned)
{
    // Latencies around the block size of 512; a 50/50 mix shows the dry reader's alignment.
    for (int32_t latency : {0, 1, 255, 256, 257, 511, 512, 513}) {
        SCOPED_TRACE("latency " + std::to_string(latency));
        SetUp();
        fakeConfig(1).latency = latency;
        list({1});
        {
            Ref<PAudioClip> clip(makeClip(6000, 2));
            PAFxProcess process(name(1).c_str());
            process.setMix(0.5, 0.5);
            const int32_t start = 300, length = 4321;
            ASSERT_TRUE(run(process, clip.get(), start, length));
            EXPECT_EQ(process.getFramesWritten(), length);
            EXPECT_EQ(fakeLog(1).framesFed, (int64_t(length) + latency + 511) / 512 * 512);
            const std::vector<float> result = framesOf(clip.get());
            ASSERT_EQ(result.size(), original.size());
            for (int64_t f = 0; f < 6000; ++f)
                for (int32_t ch = 0; ch < 2; ++ch) {
                    const float x = at(original, 2, f, ch);
                    const float expected = (f >= start && f < start + length) ? 0.5f * (0.5f * x) + 0.5f * x : x;
                    ASSERT_NEAR(at(result, 2, f, ch), expected, 1e-6f) << "frame " << f;
                }
        }
        TearDown();
    }
}

TEST_F(PluginProcessTest, ATailHearsSilenceAndKeepsTheFollowingAudioUnderIt)
{
    // 10 ms at 44100 Hz is 441 frames of tail; the fake's output in the tail is its delayed
    // input, silence once the range ends, so the tail region keeps the original audio.
    // A range that ends 100 frames before the clip's end grows the clip by the rest of the
    // tail, which must be silence: the plug-in is never fed a stale block past the end.
    for (int32_t start : {200, 3900})
    for (int32_t latency : {0, 100, 512}) {
        SCOPED_TRACE("start " + std::to_string(start) + ", latency " + std::to_string(latency));
        SetUp();
        fakeConfig(2).latency = latency;
        list({2});
        {
            Ref<PAudioClip> clip(makeClip(5000, 1));
            PAFxProcess process(name(2).c_str());
            process.setTailEnabled(true);
            process.setTailLength(10);
            const int32_t length = 1000;
            ASSERT_TRUE(run(process, clip.get(), start, length));
            EXPECT_EQ(process.getFramesWritten(), length + 441);
            const std::vector<float> result = framesOf(clip.get());
            ASSERT_EQ(int64_t(result.size()), std::max<int64_t>(5000, start + length + 441));
            for (int64_t f = 0; f < int64_t(result.size()); ++f) {
                const float x = f < 5000 ? original[size_t(f)] : 0.0f;
                const float expected = (f >= start && f < start + length) ? 0.5f * x : x;
                ASSERT_NEAR(result[size_t(f)], expected, 1e-6f) << "frame " << f;
            }
        }
        TearDown();
    }
}

TEST_F(PluginProcessTest, AVariableIoPlugInIsWrittenAsProducedWithoutMixOrCrossfades)
{
    fakeConfig(3).varIo = true;
    list({3});
    Ref<PAudioClip> clip(makeClip(4000, 2));
    PAFxProcess process(name(3).c_str());
    // Every option that would change the result of an ordinary plug-in.
    process.setMix(0.5, 0.5);
    process.setPreCrossfadeEnabled(true);
    process.setPreCrossfadeLength(5);
    process.setPostCrossfadeEnabled(true);
    process.setPostCrossfadeLength(5);
    process.setTailEnabled(true);
    process.setTailLength(10); // 441 frames of the following audio, not silenced
    ASSERT_TRUE(run(process, clip.get(), 100, 1559));
    EXPECT_EQ(fakeLog(3).outputBlock, 3 * fakeLog(3).inputBlock);
    EXPECT_EQ(fakeLog(3).inputBlock, 512);
    EXPECT_EQ(fakeLog(3).framesFed, 2000);
    EXPECT_EQ(process.getFramesWritten(), 2000);
    const std::vector<float> result = framesOf(clip.get());
    for (int64_t f = 0; f < 4000; ++f)
        for (int32_t ch = 0; ch < 2; ++ch) {
            const bool processed = f >= 100 && f < 2100;
            ASSERT_FLOAT_EQ(at(result, 2, f, ch), at(original, 2, f, ch, processed ? 0.5f : 1.0f)) << "frame " << f;
        }
}

// A tail past the clip's end: what the stream no longer holds reaches the plug-in as
// silence, never as the samples of an earlier read.
TEST_F(PluginProcessTest, AVariableIoTailPastTheClipsEndHearsSilence)
{
    fakeConfig(3).varIo = true;
    list({3});
    Ref<PAudioClip> clip(makeClip(2000, 1));
    PAFxProcess process(name(3).c_str());
    process.setTailEnabled(true);
    // 859 + 441 frames in 13 calls of 100: the range ends at 1918, the tail 359 frames past
    // the clip's end, and the plug-in hears the clip's own audio up to the end.
    process.setTailLength(10);
    ASSERT_TRUE(run(process, clip.get(), 1059, 859));
    const std::vector<float> result = framesOf(clip.get());
    ASSERT_EQ(result.size(), 2359u);
    for (size_t f = 0; f < result.size(); ++f) {
        const float expected = f < 1059 ? original[f] : f < 2000 ? 0.5f * original[f] : 0.0f;
        ASSERT_FLOAT_EQ(result[f], expected) << "frame " << f;
    }
}

TEST_F(PluginProcessTest, RefusalsLeaveNoEffectAndSayWhy)
{
    fakeConfig(0).inputs = 0;
    fakeConfig(1).failInstances = true;
    fakeConfig(2).varIo = true;
    fakeConfig(2).refuseVarIo = true;
    list({0, 1, 2});
    Ref<PAudioClip> clip(makeClip(2000, 1));

    PAFxProcess noInput(name(0).c_str());
    EXPECT_EQ(noInput.getEffect(), nullptr);
    EXPECT_FALSE(run(noInput, clip.get(), 0, 100));

    PAFxProcess failing(name(1).c_str());
    EXPECT_EQ(failing.getEffect(), nullptr);

    PAFxProcess unknown("Not Listed Anywhere");
    EXPECT_EQ(unknown.getEffect(), nullptr);
    EXPECT_FALSE(run(unknown, clip.get(), 0, 100));

    ASSERT_EQ(alerts.records().size(), 2u);
    EXPECT_EQ(alerts.records()[0].request.message, "Sorry, but the plug-in Fake 0 must have at least 1 input!");
    EXPECT_EQ(alerts.records()[1].request.message, "Sorry, but the plug-in Fake 1 could not be installed.");
    EXPECT_EQ(fakeLog(0).closes, fakeLog(0).mainCalls) << "the refused instance is closed again";

    // A refused variable-I/O call fails the run: the clip and the edits folder stay as they were.
    PAFxProcess refusing(name(2).c_str());
    ASSERT_NE(refusing.getEffect(), nullptr);
    EXPECT_FALSE(run(refusing, clip.get(), 0, 1000));
    EXPECT_EQ(framesOf(clip.get()), original);
    EXPECT_TRUE(editFiles().empty());
}

TEST_F(PluginProcessTest, WrappedPlugInNamesAreCheckedOnlyWhenLongEnough)
{
    list({0});
    const struct {
        const char* name;
        bool available;
    } cases[] = {
        {"", true},
        {"Direct X", true},      // the prefix's first 8 characters and nothing after them
        {"Direct X/", false},    // an empty name after the prefix is listed nowhere
        {"Direct X/Fake 0", false}, // listed, but not as a wrapped plug-in
        {"Direct XYFake 0", false},
        {"Fake 0", true},
        {"Anything else", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PAFxProcess::isPlugInAvailable(c.name), c.available) << '"' << c.name << '"';
}

TEST_F(PluginProcessTest, TheProgramTravelsInTheSettingsAndTheArchive)
{
    list({0, 1});
    ASSERT_TRUE(PAFxProcess::initPlugInSettings());
    FDefaults* section = FDefaultPool::getSection("Fake 0", 0, false);
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->getDouble("Wet Coefficient"), 1.0);
    EXPECT_EQ(section->getDouble("Dry Coefficient"), 0.0);
    EXPECT_EQ(section->getInt("Tail Enable"), 0);

    {
        PAFxProcess first(name(0).c_str());
        ASSERT_NE(first.getEffect(), nullptr);
        first.getEffect()->setParameter(0, 0.25f);
        first.setMix(0.75, 0.125);
        first.rememberSettings();
    }
    EXPECT_NE(section->getObject(PAFxProcess::kProgramEntry, "FMemoryStream"), nullptr);
    PAFxProcess second(name(0).c_str());
    ASSERT_NE(second.getEffect(), nullptr);
    EXPECT_FLOAT_EQ(second.getEffect()->getParameter(0), 0.25f);
    float wet = 0, dry = 0;
    second.getMix(wet, dry);
    EXPECT_FLOAT_EQ(wet, 0.75f);
    EXPECT_FLOAT_EQ(dry, 0.125f);
    EXPECT_EQ(second.getOptions(), 29);

    // The archive: the process's record, then the program. Read back with loading on and off.
    second.getEffect()->setParameter(0, 0.625f);
    Ref<FMemoryStream> bytes(new FMemoryStream);
    {
        FBinaryArchive out(bytes.get(), true);
        ASSERT_TRUE(out.writeObject(&second, true));
    }
    static const FClassAllowList allowed{"PAudioWork", "PAudioProcess", "PAFxProcess"};
    for (bool skip : {false, true}) {
        SCOPED_TRACE(skip ? "loading off" : "loading on");
        PAFxProcess::setSkipLoadOnRead(skip);
        bytes->rewind();
        FBinaryArchive in(bytes.get(), false);
        in.setClassFilter(&allowed);
        FReleasedPtr<CmObject> object(in.readObject("PAudioWork", true));
        auto* read = dynamic_cast<PAFxProcess*>(object.get());
        ASSERT_NE(read, nullptr);
        EXPECT_STREQ(read->getPlugInName(), "Fake 0");
        EXPECT_EQ(bytes->tell(), bytes->getSize()) << "the program's bytes are consumed either way";
        if (skip) {
            EXPECT_EQ(read->getEffect(), nullptr);
        } else {
            ASSERT_NE(read->getEffect(), nullptr);
            EXPECT_FLOAT_EQ(read->getEffect()->getParameter(0), 0.625f);
        }
    }
    PAFxProcess::setSkipLoadOnRead(false);

    // A copy has its own instance with the original's program.
    FReleasedPtr<PAFxProcess> copy(static_cast<PAFxProcess*>(second.clone()));
    ASSERT_NE(copy->getEffect(), nullptr);
    EXPECT_NE(copy->getEffect(), second.getEffect());
    EXPECT_FLOAT_EQ(copy->getEffect()->getParameter(0), 0.625f);
}

TEST_F(PluginProcessTest, TheBuiltOverdriveOfflineEqualsItsOwnProcessCallBlockByBlock)
{
    AFxManager::setScanProgram(SCAN_HELPER);
    AFxManager::setScanTimeout(20000);
    list({}, REAL_BUNDLES);
    AFxManager& manager = *AFxManager::get();
    const int32_t index = manager.findPlugIn("Overdrive", 0);
    ASSERT_GE(index, 0) << "the built Overdrive bundle is listed";

    const int64_t frames = 20000;
    Ref<PAudioClip> clip(makeClip(frames, 2));
    const int32_t start = 1234, length = 15000;
    {
        PAFxProcess process("Overdrive");
        ASSERT_NE(process.getEffect(), nullptr);
        ASSERT_TRUE(run(process, clip.get(), start, length));
    }
    const std::vector<float> result = framesOf(clip.get());

    // The same plug-in driven here: its own instance, the same rate and block size, the
    // range in blocks of 512 frames, one plane per channel.
    ANEffect* effect = manager.newEffect(index);
    ASSERT_NE(effect, nullptr);
    ZovEffectRecord* record = effect->getRecord();
    ASSERT_EQ(record->numInputs, 2);
    ASSERT_EQ(record->initialDelay, 0);
    effect->open();
    effect->dispatch(effSetSampleRate, 0, 0, nullptr, float(kRate));
    effect->dispatch(effSetBlockSize, 0, 512, nullptr, 0.0f);
    effect->dispatch(effMainsChanged, 0, 1, nullptr, 0.0f);
    std::vector<float> expected = original;
    std::vector<float> in(2 * 512), out(2 * 512);
    float* inputs[8] = {in.data(), in.data() + 512};
    float* outputs[8] = {out.data(), out.data() + 512};
    for (int64_t at = 0; at < length; at += 512) {
        std::fill(in.begin(), in.end(), 0.0f);
        const int64_t n = std::min<int64_t>(512, length - at);
        for (int64_t f = 0; f < n; ++f)
            for (int32_t c = 0; c < 2; ++c)
                in[size_t(c * 512 + f)] = original[size_t((start + at + f) * 2 + c)];
        record->processReplacing(record, inputs, outputs, 512);
        for (int64_t f = 0; f < n; ++f)
            for (int32_t c = 0; c < 2; ++c)
                expected[size_t((start + at + f) * 2 + c)] = out[size_t(c * 512 + f)];
    }
    effect->dispatch(effMainsChanged, 0, 0, nullptr, 0.0f);
    manager.deleteEffect(effect);

    ASSERT_EQ(result.size(), expected.size());
    int64_t changed = 0;
    for (size_t k = 0; k < result.size(); ++k) {
        ASSERT_FLOAT_EQ(result[k], expected[k]) << "sample " << k;
        changed += result[k] != original[k] ? 1 : 0;
    }
    EXPECT_GT(changed, length) << "the overdrive changed the range";
}

// Editor panes as the effect editors' windows would make them.
class Panes : public ANEffectEditorFactory {
public:
    UView* createPane(ANEffect*, const char*, UView*, bool, bool) override
    {
        ++made;
        return new UView();
    }
    bool isValid(UView*) override { return true; }
    void closePane(UView* pane) override
    {
        ++closed;
        pane->release();
    }
    void bringToFront(UView*) override {}
    int32_t made = 0;
    int32_t closed = 0;
};

TEST_F(PluginProcessTest, TheDialogShowsThePlugInsEditorAndKeepsItsProgram)
{
    list({0});
    Ref<PAudioClip> clip(makeClip(1000, 2));
    Panes panes;
    ANEffect::setEditorFactory(&panes);
    {
        PAFxProcess process(name(0).c_str());
        process.setSource(clip.get());
        process.setStart(0);
        process.setLength(1000);
        process.getEffect()->setParameter(0, 0.375f);
        modal.ok();
        EXPECT_TRUE(process.runDialog(0));
        ASSERT_EQ(modal.records().size(), 1u);
        const std::vector<std::string>& controls = modal.records()[0].controls;
        // The plug-in's editor is the setup; the mix, tail and crossfade options wait behind
        // "More...".
        for (const char* control : {"More...", "Preview"})
            EXPECT_NE(std::find(controls.begin(), controls.end(), control), controls.end()) << control;
        EXPECT_EQ(panes.made, 1);
        EXPECT_EQ(panes.closed, 1) << "the editor closes with the dialog";
        EXPECT_EQ(process.getSetupView(), nullptr);

        // One "Update Parameter" at most waits for the editor.
        std::unique_ptr<PAudioSetup> setup(process.createSetup());
        ASSERT_TRUE(setup->isPluginEditor());
        UView* pane = process.getSetupView();
        ASSERT_NE(pane, nullptr);
        FMessage message("Update Parameter");
        EXPECT_TRUE(process.handleMessage(&message));
        EXPECT_TRUE(process.handleMessage(&message));
        FMessenger* messenger = FMessenger::getMessenger();
        ASSERT_NE(messenger, nullptr);
        EXPECT_TRUE(messenger->isPosted(pane));
        setup.reset();
        EXPECT_EQ(panes.closed, 2);
    }
    ANEffect::setEditorFactory(nullptr);
    // The next process of that plug-in starts from the program the dialog kept.
    PAFxProcess next(name(0).c_str());
    EXPECT_FLOAT_EQ(next.getEffect()->getParameter(0), 0.375f);
    // Without editor windows the dialog still has its setup, with no editor in it.
    std::unique_ptr<PAudioSetup> plain(next.createSetup());
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->isPluginEditor());
}

// What the preview plays into: the first channel of every planar block it is given.
class PreviewPlayer : public AudioStreamPlayer {
public:
    PreviewPlayer() : AudioStreamPlayer(44100, 2) {}
    bool openInMode(int32_t mode) override { return mode == kAudioOpenReadWrite; }
    int64_t writeFrames(int64_t count, const void* buffer) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        const auto* samples = static_cast<const float*>(buffer);
        left.insert(left.end(), samples, samples + count);
        changed.notify_all();
        return count;
    }
    bool waitFor(size_t frames)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(30), [&] { return left.size() >= frames; });
    }
    std::vector<float> snapshot()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return left;
    }
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<float> left;
};

PreviewPlayer* previewPlayer = nullptr;

AudioStream* makePreviewPlayer(int32_t, int32_t)
{
    previewPlayer->retain();
    return previewPlayer;
}

// The preview renders the range through the plug-in on its own thread, pass after pass; each
// pass skips the latency again, so no pass starts with the previous pass's delayed audio.
TEST_F(PluginProcessTest, ThePreviewRendersPassesThroughThePlugInOnItsThread)
{
    fakeConfig(1).latency = 100;
    list({1});
    Ref<PAudioClip> clip(makeClip(3000, 2));
    Ref<PreviewPlayer> player(new PreviewPlayer);
    previewPlayer = player.get();
    PAudioProcess::installPlayerMaker(&makePreviewPlayer);
    PAFxProcess process(name(1).c_str());
    process.setSource(clip.get());
    process.setStart(500);
    process.setLength(1000);
    ASSERT_TRUE(process.isReady());
    ASSERT_TRUE(process.startPreview());
    ASSERT_TRUE(player->waitFor(2500));
    PAudioRunState::instance().cancel = true;
    ASSERT_TRUE(process.stopPreview(30000));
    const std::vector<float> left = player->snapshot();
    for (size_t f = 0; f < 2500; ++f)
        ASSERT_FLOAT_EQ(left[f], at(original, 2, 500 + int64_t(f % 1000), 0, 0.5f)) << "frame " << f;
    EXPECT_TRUE(editFiles().empty()) << "a preview writes no edit file";
    PAudioProcess::installPlayerMaker(nullptr);
    previewPlayer = nullptr;
}

}} // namespace
} // namespace lumetra::test
