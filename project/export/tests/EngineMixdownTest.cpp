// The export through the real engine over the fake driver: two playback channels fed a
// sine from memory, the engine's offline render through the engine's call interface, and
// the engine's main pair handed to the export's tap block by block, as the master does.

#include "ExportTestSupport.h"
#include "EngineTapDeck.h"

#include "engine/EngineCalls.h"
#include "engine/bus/tests/EngineFixture.h"
#include "effects/testhost/ZovTestHost.h"

#include <algorithm>
#include <cmath>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

class EngineMixdownTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        static const bool started = FInitializer::runAll();
        (void)started;
        engineCallsReset();
        one.config().sampleRate = 44100;
        one.config().preferredBlock = 512;
        openOne(false);
        ASSERT_EQ(engineOpen(nullptr), 1);
        pool().setFeeder(&feed);
        folder = makeTestFolder("engine-export");
        ASSERT_FALSE(folder.empty());
        TGTransport::resetForTesting();
        TGTransport::instance().setSampleRate(44100.0f);
        EngineTapDeck::current = &deck;
        setAudioExportDeck(&deck);
        // The sine from memory, one side a channel; the channels' strips put each on its
        // own side.
        for (int32_t c = 0; c < 2; ++c) {
            std::vector<uint8_t>& m = memory[size_t(c)];
            m.resize(size_t(kFrames) * 2);
            for (int32_t f = 0; f < kFrames; ++f) {
                const uint16_t v = uint16_t(sourceSample(c, f));
                m[size_t(f) * 2] = uint8_t(v >> 8);
                m[size_t(f) * 2 + 1] = uint8_t(v);
            }
            PlayRequest r;
            r.channel = c;
            r.length = kFrames;
            r.kind = 2;
            r.memory = m.data();
            r.gainLeft = r.gainRight = 1.0f; // the segment's own gain, as the deck hands it on
            script.push_back(r);
        }
    }
    void TearDown() override
    {
        setAudioExportDeck(nullptr);
        EngineTapDeck::current = nullptr;
        std::filesystem::remove_all(folder);
        engineCallsReset();
        EngineTest::TearDown();
    }

    static constexpr int32_t kFrames = 44100;
    std::filesystem::path folder;
    std::vector<uint8_t> memory[2];
    EngineTapDeck deck;
};

TEST_F(EngineMixdownTest, TheEnginesMainPairReachesTheFileSampleForSampleAndExactlyTheRange)
{
    const int64_t start = 4410, end = 4410 + 20 * 512 + 77;
    // The two channels as the mixer sets a stereo pair at the centre of its balance: each
    // side at unity on its own output.
    engineSetChannelParameter(0, 1, 16384, 0, 0);
    engineSetChannelParameter(1, 1, 0, 16384, 0);
    auto* job = new PAudioExport();
    const std::string target = (folder / "engine.wav").string();
    job->setPath(FNPath(target.c_str(), kPathFile));
    job->setSelectedEngine(job->addEngine(newStereoEngine()));
    const TTimeDomain samples(kDomainSamples, 44100.0);
    const bool ok = job->renderRange(TTime(samples, double(start)), TTime(samples, double(end)));
    const MixdownExportResult result = job->getLastResult();
    job->release();
    ASSERT_TRUE(ok) << result.message;
    ASSERT_TRUE(result.ok()) << result.message;
    const WaveContents wave = readWave(target);
    ASSERT_EQ(wave.frames, end - start);
    ASSERT_GE(int64_t(deck.heard[0].size()), end - start);
    // The master carries the source, and the file holds what the master carried.
    int32_t heardDifferences = 0, sourceDifferences = 0;
    for (int64_t f = 0; f < wave.frames; ++f)
        for (int32_t c = 0; c < 2; ++c) {
            heardDifferences +=
                wave.sample16(c, f) != integerOf(deck.heard[size_t(c)][size_t(f)], 16);
            sourceDifferences += wave.sample16(c, f) != sourceSample(c, start + f);
        }
    EXPECT_EQ(heardDifferences, 0) << "the file holds what the master carried";
    EXPECT_EQ(sourceDifferences, 0) << "the file is the source, sample for sample";
    EXPECT_EQ(deck.tap, nullptr);
    EXPECT_EQ(currentExportState(), nullptr);
}

// An own effect as an insert on a channel whose one event ends in the first half of a
// block: the engine split over two processors hands the insert the silent second half as a
// piece of its own, and the export is what the bundle gives when it is run alone on the same
// timeline in whole blocks, within one step of 16 bits.
TEST_F(EngineMixdownTest, AnInsertsOutputIsWhatTheBundleAloneGivesOnTheSameTimeline)
{
    ASSERT_EQ(engineSetChannelMultiProcessing(1), 1) << "the split needs two processors";
    const int64_t start = 4410, end = start + 176 * 512 + 77; // two seconds: the echoes come back
    // From the first block's start to 100 frames into the third.
    const int32_t eventStart = int32_t(start), eventLength = 2 * 512 + 100;
    script.clear();
    PlayRequest event;
    event.channel = 0;
    event.start = eventStart;
    event.offset = 100;
    event.length = eventLength;
    event.kind = 2;
    event.memory = memory[0].data();
    script.push_back(event);
    engineSetChannelParameter(0, 1, 16384, 0, 0);
    const TTimeDomain samples(kDomainSamples, 44100.0);
    const auto render = [&](const std::string& target) {
        deck.heard[0].clear();
        deck.heard[1].clear();
        auto* job = new PAudioExport();
        job->setPath(FNPath(target.c_str(), kPathFile));
        job->setSelectedEngine(job->addEngine(newStereoEngine()));
        const bool ok = job->renderRange(TTime(samples, double(start)), TTime(samples, double(end)));
        const MixdownExportResult result = job->getLastResult();
        job->release();
        EXPECT_TRUE(ok && result.ok()) << result.message;
        return readWave(target);
    };
    // What the insert is given: the channel as it plays without one.
    render((folder / "dry.wav").string());
    const std::vector<float> dry(deck.heard[0].begin(), deck.heard[0].begin() + (end - start));
    ASSERT_EQ(int64_t(dry.size()), end - start);

    for (const char* name : {"Overdrive", "Phaser", "Twindelay"}) {
        SCOPED_TRACE(name);
        const auto started = [&](ZovTestHost& host) {
            std::string error;
            ASSERT_TRUE(host.load(std::string(REAL_BUNDLES) + "/" + name + ".zov", &error)) << error;
            host.dispatch(effOpen);
            host.dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
            host.dispatch(effSetBlockSize, 0, 512);
            host.dispatch(effMainsChanged, 0, 1);
        };
        ZovTestHost inserted, alone;
        started(inserted);
        started(alone);
        ASSERT_EQ(engineSetChannelInsert(0, 0, inserted.effect()), 1);
        const WaveContents wave = render((folder / (std::string(name) + ".wav")).string());
        engineSetChannelInsert(0, 0, nullptr);
        ASSERT_EQ(wave.frames, end - start);

        std::vector<float> in(dry), left(dry.size()), right(dry.size());
        for (size_t at = 0; at < dry.size(); at += 512) {
            const int32_t n = int32_t(std::min<size_t>(512, dry.size() - at));
            float* inputs[2] = {in.data() + at, in.data() + at};
            float* outputs[2] = {left.data() + at, right.data() + at};
            alone.processReplacing(inputs, outputs, n);
        }
        int32_t beyond = 0;
        float tail = 0.0f;
        for (int64_t f = 0; f < wave.frames; ++f) {
            const float expected = std::clamp(left[size_t(f)], -1.0f, 1.0f) * 32768.0f;
            if (std::fabs(float(wave.sample16(0, f)) - expected) > 1.0f && beyond++ < 5)
                ADD_FAILURE() << "frame " << f << ": " << wave.sample16(0, f) << " for " << expected;
            if (f >= eventStart + eventLength - start)
                tail = std::max(tail, std::fabs(left[size_t(f)]));
        }
        EXPECT_EQ(beyond, 0);
        EXPECT_GT(tail, 1e-3f) << "the effect sounds on after the event";
        inserted.close();
        alone.close();
    }
    engineSetChannelMultiProcessing(0);
}

}} // namespace
} // namespace lumetra::test
