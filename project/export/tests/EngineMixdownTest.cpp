// The export through the real engine over the fake driver: two playback channels fed a
// sine from memory, the engine's offline render through the engine's call interface, and
// the engine's main pair handed to the export's tap block by block, as the master does.

#include "ExportTestSupport.h"
#include "EngineTapDeck.h"

#include "engine/EngineCalls.h"
#include "engine/bus/tests/EngineFixture.h"

namespace lumetra::test {
namespace {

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
    job->setSelectedEngine(job->addEngine(new WaveEngine()));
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
                wave.sample16(c, f) != int16_t(std::round(deck.heard[size_t(c)][size_t(f)] * 32767.0f));
            sourceDifferences += wave.sample16(c, f) != sourceSample(c, start + f);
        }
    EXPECT_EQ(heardDifferences, 0) << "the file holds what the master carried";
    EXPECT_EQ(sourceDifferences, 0) << "the file is the source, sample for sample";
    EXPECT_EQ(deck.tap, nullptr);
    EXPECT_EQ(currentExportState(), nullptr);
}

} // namespace
} // namespace lumetra::test
