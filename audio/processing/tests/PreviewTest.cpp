// The preview: its thread renders passes of the range into a stream player (here one that
// captures what it is given) until Stop, Cancel or Process, and a parameter change starts a
// new pass at the range start. Runs under ThreadSanitizer too.
#include "audio/processing/PAudioProcessDialogModel.h"
#include "audio/processing/PAudioSetup.h"
#include "audio/processing/tests/ProcessTestSupport.h"
#include "zovhost/player/AudioStreamPlayer.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

// Runs previews on their real thread against a player that records what it gets. The worker adds
// an offset to blocks of 100 frames, the player stores them interleaved, and the test thread waits
// on the player's condition variable before comparing them with the clip. Cancel and restart
// travel through the flags of PAudioRunState, which both threads share. Each wait on the player is
// limited by this bound, so a stuck thread fails a test instead of hanging it. A preview has to be
// stopped before its process and player are released.
constexpr auto kBound = std::chrono::seconds(30);

// Keeps every frame written (planar floats, as the engine's player takes them); a hook
// runs on the writer's thread after each write, and a closed gate holds the writer.
class CapturingPlayer : public AudioStreamPlayer {
public:
    CapturingPlayer(int32_t rate, int32_t channels) : AudioStreamPlayer(rate, channels) {}
    bool openInMode(int32_t mode) override
    {
        // Any mode but read-write is refused.
        open_ = mode == kAudioOpenReadWrite;
        return open_;
    }
    // Announces a blocked writer before waiting, so a test can know that the preview is stuck. The
    // wait gives up the mutex, which lets setGate in; if the gate stays closed for the whole
    // bound, the write fails with -1.
    int64_t writeFrames(int64_t count, const void* buffer) override
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (!gateOpen) {
            held = true;
            changed.notify_all();
        }
        const bool open = changed.wait_for(lock, kBound, [this] { return gateOpen; });
        held = false;
        if (!open)
            return -1;
        const auto* samples = static_cast<const float*>(buffer);
        for (int64_t f = 0; f < count; ++f)
            for (int32_t c = 0; c < channels_; ++c)
                captured.push_back(samples[c * count + f]);
        ++writes;
        // Gets the total of frames so far, this write included. As the mutex is held and not
        // recursive, a hook that called snapshot or setGate would deadlock.
        if (afterWrite)
            afterWrite(int64_t(captured.size()) / channels_);
        changed.notify_all();
        return count;
    }
    // Waits, bounded, until the captured frames reach the count.
    bool waitForFrames(int64_t frames)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, kBound, [&] { return int64_t(captured.size()) / channels_ >= frames; });
    }
    // Waits, bounded, until a writer waits at the closed gate.
    bool waitForHeldWriter()
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, kBound, [&] { return held; });
    }
    void setGate(bool open)
    {
        std::lock_guard<std::mutex> lock(mutex);
        gateOpen = open;
        changed.notify_all();
    }
    // Returns a copy, so a test can read at leisure while the preview goes on writing.
    std::vector<float> snapshot()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return captured;
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<float> captured;
    bool gateOpen = true;
    bool held = false;
    int32_t writes = 0;
    std::function<void(int64_t)> afterWrite; // called with the mutex held
};

// The maker is a plain function without a context argument, so the fixture passes the player
// through this variable.
CapturingPlayer* thePlayer = nullptr;
std::atomic<int32_t> playersMade{0};

AudioStream* makePlayer(int32_t rate, int32_t channels)
{
    // Counts attempts, including those that find no player; the last test relies on that.
    ++playersMade;
    if (!thePlayer)
        return nullptr;
    // The caller gets a reference of its own to release, apart from the one the fixture holds.
    thePlayer->retain();
    EXPECT_EQ(rate, 44100);
    EXPECT_EQ(channels, 2);
    return thePlayer;
}

// A process whose worker adds an offset that a setup control sets.
class OffsetProcess : public PAudioProcess {
public:
    class Worker : public PAudioWorker {
    public:
        // With blocks of 100, a pass of 450 frames arrives as four full writes and one of 50.
        Worker(OffsetProcess* owner) : PAudioWorker(owner), process_(owner) { setBlockSize(100); }
        int32_t processBlock(float* samples, int32_t frames) override
        {
            // Read once per block, so a change from another thread takes effect between blocks and
            // not inside one.
            const float offset = process_->offset.load();
            for (int32_t k = 0; k < frames * channels_; ++k)
                samples[k] = samples[k] + offset;
            return kGoOn;
        }

    private:
        OffsetProcess* process_;
    };
    // Without options, the captured sound is the clip plus the offset and nothing else, which
    // allows exact comparison.
    OffsetProcess() { setOptions(0); }
    PAudioWorker* createWorker() override { return new Worker(this); }
    std::atomic<float> offset{0.5f};
};

class OffsetSetup : public PAudioSetup {
public:
    explicit OffsetSetup(OffsetProcess* process) : process_(process) {}
    std::vector<std::string> getControlNames() const override { return {"Offset"}; }
    bool hasControl(std::string_view name) const override { return name == "Offset"; }
    double getValue(std::string_view) const override { return value_; }
    void setValue(std::string_view, double value) override { value_ = value; }
    // Hands the value on only if it changed, since each restart begins a new pass. The offset is
    // stored before the flag is raised, so the new pass reads the new value. The comparison is
    // made in float, the type the process stores.
    int32_t valueTest() override
    {
        if (float(value_) != process_->offset.load()) {
            process_->offset = float(value_);
            PAudioRunState::instance().restart = true;
        }
        return 0;
    }

private:
    OffsetProcess* process_;
    double value_ = 0.5;
};

int32_t drivenMilliseconds = 0;
// Replaces the real sleep: it adds up the time asked for and returns at once, so a five-second
// wait takes no time.
void driven(int32_t milliseconds) { drivenMilliseconds += milliseconds; }

class PreviewTest : public ProcessFixture {
protected:
    void SetUp() override
    {
        ProcessFixture::SetUp();
        PAudioProcessDialogModel::resetForTesting();
        original = ramp(2 * 4000);
        clip.reset(floatClip(folder / "Take1.wav", 2, 44100.0, original));
        player = new CapturingPlayer(44100, 2);
        thePlayer = player;
        playersMade = 0;
        PAudioProcess::installPlayerMaker(&makePlayer);
        process = new OffsetProcess;
        process->setSource(clip.get());
        process->setStart(start);
        process->setLength(length);
    }
    // The order matters: the gate opens so that a held writer can leave, then the preview ends,
    // and only then are the process and the player it uses released.
    void TearDown() override
    {
        player->setGate(true);
        EXPECT_TRUE(process->stopPreview(30000));
        process->release();
        thePlayer = nullptr;
        player->release();
        PAudioProcessDialogModel::resetForTesting();
        ProcessFixture::TearDown();
    }
    // The captured frame's first channel against the range frame under the offset.
    float expected(int64_t rangeFrame, float offset) const
    {
        // The clip is interleaved stereo, so range frame 0 is sample (1000 + 0) × 2.
        return original[size_t((start + rangeFrame) * 2)] + offset;
    }

    const int32_t start = 1000;
    const int32_t length = 450; // four blocks and a half
    std::vector<float> original;
    Ref<PAudioClip> clip;
    CapturingPlayer* player = nullptr;
    OffsetProcess* process = nullptr;
};

TEST_F(PreviewTest, PassesRepeatTheRangeAndARestartBeginsANewPassAtItsStart)
{
    // Mid-way through the second pass the parameter changes, as a setup view does it.
    player->afterWrite = [this](int64_t frames) {
        // Writes end at 450, 550 and 650 frames, so this is met exactly once, two blocks into the
        // second pass. It runs on the preview's own thread, so no further block can slip in before
        // the change.
        if (frames == length + 200) {
            process->offset = 0.25f;
            PAudioRunState::instance().restart = true;
        }
    };
    ASSERT_TRUE(process->startPreview());
    EXPECT_TRUE(PAudioRunState::instance().previewing);
    EXPECT_TRUE(process->isProcessing());
    // 450 + 200 + 900 = 1550 frames: the old sound, then two complete passes with the new offset.
    ASSERT_TRUE(player->waitForFrames(length + 200 + 2 * length));
    PAudioRunState::instance().cancel = true;
    ASSERT_TRUE(process->stopPreview(30000));
    EXPECT_FALSE(PAudioRunState::instance().previewing);
    EXPECT_EQ(playersMade.load(), 1);

    const std::vector<float> frames = player->snapshot();
    // Pass 1 whole, pass 2 up to the change (whole blocks), then passes from the start.
    for (int64_t f = 0; f < length + 200; ++f)
        ASSERT_EQ(frames[size_t(f * 2)], expected(f % length, 0.5f)) << f;
    for (int64_t f = 0; f < 2 * length; ++f)
        ASSERT_EQ(frames[size_t((length + 200 + f) * 2)], expected(f % length, 0.25f)) << f;
    // Progress stays silent while previewing.
    EXPECT_TRUE(progress.records().empty());
}

TEST_F(PreviewTest, PressingPreviewTwiceStopsIt)
{
    bool result = false;
    OffsetSetup setup(process);
    PAudioProcessDialogModel dialog(&setup, process, &result, false);
    ASSERT_TRUE(dialog.isPreviewEnabled());
    dialog.setValue("Preview", 1);
    EXPECT_EQ(dialog.getButtonTitle(PAudioProcessDialogModel::kTagPreview), "Stop");
    ASSERT_TRUE(player->waitForFrames(length));
    dialog.setValue("Preview", 1);
    // The second press only asks for the end; the preview's thread still has to notice, hence the
    // wait below.
    EXPECT_TRUE(PAudioRunState::instance().cancel);
    ASSERT_TRUE(process->stopPreview(30000));
    // The button gets its title back on the idle pass after the preview has ended.
    dialog.idle();
    EXPECT_EQ(dialog.getButtonTitle(PAudioProcessDialogModel::kTagPreview), "Preview");
    EXPECT_FALSE(process->isProcessing());
    EXPECT_FALSE(dialog.isClosed());

    // A setup change while previewing restarts the pass with the new value.
    dialog.setValue("Preview", 1);
    // The capture is not cleared between previews, so this count includes the first one's frames.
    ASSERT_TRUE(player->waitForFrames(2 * length));
    dialog.setValue("Offset", 0.125);
    const int64_t before = int64_t(player->snapshot().size()) / 2;
    ASSERT_TRUE(player->waitForFrames(before + 2 * length));
    const std::vector<float> frames = player->snapshot();
    int64_t first = -1;
    // The new pass may have begun before the snapshot was taken, so the search starts one length
    // earlier.
    for (int64_t f = before - length; f < int64_t(frames.size()) / 2 && first < 0; ++f)
        if (frames[size_t(f * 2)] == expected(0, 0.125f))
            first = f;
    ASSERT_GE(first, 0);
    for (int64_t f = 0; f < length; ++f)
        ASSERT_EQ(frames[size_t((first + f) * 2)], expected(f, 0.125f)) << f;

    // While a preview runs, Cancel is only noted: the dialog closes on the first idle pass after
    // the preview has ended, still reporting Cancel.
    dialog.press(dialogs::ModalDialogModel::kCancel);
    EXPECT_FALSE(dialog.isClosed()); // the preview ends first
    ASSERT_TRUE(process->stopPreview(30000));
    dialog.idle();
    EXPECT_TRUE(dialog.isClosed());
    EXPECT_EQ(dialog.getClosedWith(), dialogs::ModalDialogModel::kCancel);
    EXPECT_FALSE(result);
}

// With the gate shut the preview can't see the cancel. OK then waits 5000 ms on the replaced
// sleeper, gives up and leaves the dialog open and the result false, so processing does not start
// beside a live preview.
TEST_F(PreviewTest, ProcessWaitsAtMostFiveSecondsForAPreviewThatWillNotEnd)
{
    PAudioProcessDialogModel::setSleeper(&driven);
    drivenMilliseconds = 0;
    bool result = false;
    OffsetSetup setup(process);
    PAudioProcessDialogModel dialog(&setup, process, &result, false);
    player->setGate(false);
    dialog.setValue("Preview", 1);
    // Makes sure the preview is really stuck in a write before OK is pressed.
    ASSERT_TRUE(player->waitForHeldWriter());

    dialog.press(dialogs::ModalDialogModel::kOK);
    EXPECT_EQ(drivenMilliseconds, 5000);
    EXPECT_FALSE(dialog.isClosed());
    EXPECT_FALSE(result);
    EXPECT_TRUE(process->isPreviewRunning());

    // Once the player takes frames again the preview sees the cancel and ends.
    player->setGate(true);
    ASSERT_TRUE(process->stopPreview(30000));
    // The first OK was dropped, not postponed, so it has to be pressed again.
    dialog.press(dialogs::ModalDialogModel::kOK);
    EXPECT_TRUE(dialog.isClosed());
    EXPECT_EQ(dialog.getClosedWith(), dialogs::ModalDialogModel::kOK);
    EXPECT_TRUE(result);
    EXPECT_FALSE(process->isProcessing());
}

class ShownProcess : public OffsetProcess {
public:
    PAudioSetup* createSetup() override { return new OffsetSetup(this); }
};

// Both endings must leave no preview running when runDialog returns. The offset entered while
// previewing reaches the process in both, as Cancel does not take it back.
TEST_F(PreviewTest, AScriptedDialogPreviewsThenProcessesOrCancels)
{
    for (const bool processIt : {true, false}) {
        SCOPED_TRACE(processIt ? "processed" : "cancelled");
        Ref<ShownProcess> shown(new ShownProcess);
        shown->setSource(clip.get());
        shown->setStart(start);
        shown->setLength(length);
        modal.set("Preview", 1);
        modal.set("Offset", 0.75);
        if (processIt)
            modal.ok();
        else
            modal.cancel();
        EXPECT_EQ(shown->runDialog(0), processIt);
        EXPECT_FALSE(shown->isPreviewRunning());
        EXPECT_FALSE(shown->isProcessing());
        EXPECT_FALSE(PAudioRunState::instance().previewing);
        EXPECT_EQ(shown->offset.load(), 0.75f);
    }
    EXPECT_TRUE(modal.mistakes().empty());
}

TEST_F(PreviewTest, APreviewWithoutAPlayerOrSourceEndsAtOnce)
{
    thePlayer = nullptr;
    // Starting succeeds even so: the missing player ends the preview afterwards, and it is asked
    // for only once.
    ASSERT_TRUE(process->startPreview());
    ASSERT_TRUE(process->stopPreview(30000));
    EXPECT_EQ(playersMade.load(), 1);
    EXPECT_FALSE(PAudioRunState::instance().previewing);
    thePlayer = player;

    Ref<OffsetProcess> lonely(new OffsetProcess);
    // Without a source there is no range to play, so the start itself is refused and the shared
    // flag stays false.
    EXPECT_FALSE(lonely->startPreview());
    EXPECT_FALSE(PAudioRunState::instance().previewing);
}

}} // namespace
} // namespace lumetra::test
