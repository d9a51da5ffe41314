// "Acoustic Stamp" previewed on its own thread while the dialog's controls change on this
// one: the preview plays the convolved range, a new impulse and new levels restart it, and
// stopping ends it. Runs under ThreadSanitizer too.
#include "audio/processing/PAudioProcessDialogModel.h"
#include "audio/processing/signal/PConvolutionSetup.h"
#include "audio/processing/signal/tests/ConvolutionSupport.h"
#include "zovhost/player/AudioStreamPlayer.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

constexpr auto kBound = std::chrono::seconds(30);

// Keeps the first channel of every frame written (planar floats, as the engine's player
// takes them).
class ListeningPlayer : public AudioStreamPlayer {
public:
    ListeningPlayer(int32_t rate, int32_t channels) : AudioStreamPlayer(rate, channels) {}
    bool openInMode(int32_t mode) override { return mode == kAudioOpenReadWrite; }
    int64_t writeFrames(int64_t count, const void* buffer) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        const auto* samples = static_cast<const float*>(buffer);
        heard.insert(heard.end(), samples, samples + count);
        changed.notify_all();
        return count;
    }
    // Waits, bounded, until the frames heard reach the count.
    bool waitFor(size_t frames)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, kBound, [&] { return heard.size() >= frames; });
    }
    std::vector<float> snapshot()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return heard;
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(mutex);
        heard.clear();
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<float> heard;
};

ListeningPlayer* thePlayer = nullptr;

AudioStream* makePlayer(int32_t, int32_t)
{
    thePlayer->retain();
    return thePlayer;
}

TEST_F(ConvolutionFixture, APreviewPlaysTheConvolutionAndRestartsWithNewValues)
{
    PAudioProcessDialogModel::resetForTesting();
    // A unit pulse every 1000 frames: the preview plays the impulse after each.
    std::vector<float> x(2 * 8000, 0.0f);
    for (size_t f = 0; f < 8000; f += 1000)
        x[2 * f] = x[2 * f + 1] = 1.0f;
    Ref<PAudioClip> clip(makeClip(x, 2));
    std::vector<float> first(300, 0.0f), second(300, 0.0f);
    first[10] = 0.5f;
    second[20] = -0.25f;
    Ref<FNPath> firstPath(impulseFile(first, 1)), secondPath(impulseFile(second, 1));

    auto* player = new ListeningPlayer(44100, 2);
    thePlayer = player;
    PAudioProcess::installPlayerMaker(&makePlayer);
    Ref<PConvolution> process(new PConvolution);
    process->setSource(clip.get());
    process->setStart(0);
    process->setLength(8000);
    process->setImpulsePath(firstPath.get());
    std::unique_ptr<PConvolutionSetup> setup(static_cast<PConvolutionSetup*>(process->createSetup()));
    ASSERT_TRUE(process->startPreview());
    ASSERT_TRUE(player->waitFor(8000));
    std::vector<float> heard = player->snapshot();
    EXPECT_FLOAT_EQ(heard[10], 0.5f);
    EXPECT_FLOAT_EQ(heard[1010], 0.5f);
    EXPECT_NEAR(heard[20], 0.0f, 1e-6);

    // A new impulse and level while it plays: the next passes use them.
    ASSERT_TRUE(setup->loadImpulse(*secondPath));
    setup->setValue("Gain", 6.0);
    player->clear();
    bool changedOver = false;
    for (int round = 0; round < 20 && !changedOver; ++round) {
        ASSERT_TRUE(player->waitFor(size_t(16000)));
        heard = player->snapshot();
        for (size_t i = 0; i + 20 < heard.size(); ++i)
            if (std::fabs(heard[i + 20] - float(-0.25 * std::pow(10.0, 6.0 / 20.0))) < 1e-5f) {
                changedOver = true;
                break;
            }
        player->clear();
    }
    EXPECT_TRUE(changedOver) << "the preview plays the new impulse at the new gain";
    EXPECT_TRUE(process->stopPreview(30000));
    EXPECT_FALSE(process->isPreviewRunning());
    PAudioProcess::installPlayerMaker(nullptr);
    thePlayer = nullptr;
    player->release();
}

}} // namespace
} // namespace lumetra::test
