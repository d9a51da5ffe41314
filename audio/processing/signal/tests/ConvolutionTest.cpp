// "Acoustic Stamp" against a direct time-domain convolution on mono and stereo
// data with impulses of several lengths and channel modes, the shaping
// envelope, block sizes at and around powers of two, an impulse at another
// rate, the refusals, the bands, the stored form and the settings.
#include "audio/files/streams/AudioFile.h"
#include "audio/processing/signal/PConvolutionSetup.h"
#include "audio/processing/signal/tests/ConvolutionSupport.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/object/FClassRegistry.h"
#include "foundation/settings/FDefaults.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"

#include <numbers>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

// Matches the default rate of makeClip. The test tones are computed from it, so their frequencies
// hold only while clip and constant agree.
constexpr double kRate = 44100.0;

class ConvolutionTest : public ConvolutionFixture {
protected:
    // A worker begun over a source of the channels with the impulse file; null
    // when begin refused.
    std::unique_ptr<PConvolutionWorker> begunWorker(PConvolution& process, PAudioClip* source)
    {
        // Source and range are set before the impulse is resolved and the worker made, because
        // run() with its call to process() is bypassed here.
        process.setSource(source);
        process.setStart(0);
        process.setLength(int32_t(source->getLength()));
        process.resolveImpulse();
        std::unique_ptr<PAudioWorker> worker(process.createWorker());
        // The cast gives null both for a worker of another type and for no worker at all, so one
        // test below covers both.
        auto* convolution = dynamic_cast<PConvolutionWorker*>(worker.get());
        if (!convolution || !convolution->begin())
            return nullptr;
        // Ownership passes from the base pointer to the derived one. On the refusal above, worker
        // still owns the object and deletes it; without the release here, two pointers would
        // delete the same worker.
        worker.release();
        return std::unique_ptr<PConvolutionWorker>(convolution);
    }
};

// Walks the length of ours, so expected must hold at least as many samples. The index in at is
// that of the first sample with the largest difference, and stays 0 when nothing differs.
double worstDifference(const std::vector<float>& ours, const std::vector<double>& expected, size_t& at)
{
    double worst = 0.0;
    at = 0;
    for (size_t i = 0; i < ours.size(); ++i)
        if (std::fabs(double(ours[i]) - expected[i]) > worst)
            worst = std::fabs(double(ours[i]) - expected[i]), at = i;
    return worst;
}

// The impulse channel of frames [0, count) as doubles, times a gain per frame.
std::vector<double> channelOf(const std::vector<float>& impulse, int32_t channels, int32_t channel, int64_t count,
                              const std::function<double(int64_t)>& gain)
{
    // The count also cuts the impulse: frames from count on are left out, which is how a shortened
    // length reaches the reference. It must not exceed the frames the impulse holds.
    std::vector<double> h(static_cast<size_t>(count));
    // Frame i of a channel sits at i * channels + channel, so frame 3 of the right channel in
    // stereo is index 7. The product is rounded to float before it is widened again, so the
    // reference works with single-precision impulse samples.
    for (int64_t i = 0; i < count; ++i)
        h[size_t(i)] = double(float(double(impulse[size_t(i * channels + channel)]) * gain(i)));
    return h;
}

// Each row writes noise to a clip and an impulse file, processes the clip in place and compares it
// with a reference computed in double from the same arrays. The last column of a row states which
// impulse channel each source channel should meet.
TEST_F(ConvolutionTest, AgreesWithADirectConvolutionForEveryChannelLayout)
{
    struct Row {
        int32_t sourceChannels, impulseChannels, impulseFrames, mode;
        std::vector<int32_t> impulseChannelOf; // per source channel
    };
    // The lengths cover an exact power of two (2048) and sizes that must be rounded up (100, 2500,
    // 3000). Where both files are stereo, the left and right modes send one impulse channel to
    // both source channels.
    const std::vector<Row> rows = {
        {1, 1, 100, PConvolution::kLeft, {0}},       {2, 1, 2048, PConvolution::kLeft, {0, 0}},
        {1, 1, 3000, PConvolution::kLeft, {0}},      {2, 2, 3000, PConvolution::kStereo, {0, 1}},
        {2, 2, 2048, PConvolution::kLeft, {0, 0}},   {2, 2, 100, PConvolution::kRight, {1, 1}},
        {1, 2, 2500, PConvolution::kStereo, {0}},    // a mono source uses the first channel
        {2, 1, 3000, PConvolution::kStereo, {0, 0}}, // one impulse channel: no mode
    };
    // No multiple of the half sizes in play: 11000 is 5 * 2048 + 760 and 2 * 4096 + 2808, so the
    // end of the clip falls inside a block part and not on its edge.
    const int64_t frames = 11000;
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.sourceChannels) + " x " + std::to_string(row.impulseChannels) + " channels, " +
                     std::to_string(row.impulseFrames) + " frames, mode " + std::to_string(row.mode));
        // DC in both: the first pair's terms matter.
        std::vector<float> x = noiseOf(frames * row.sourceChannels, uint32_t(row.impulseFrames), 0.5f);
        for (float& s : x)
            s += 0.1f;
        std::vector<float> h = noiseOf(int64_t(row.impulseFrames) * row.impulseChannels, 99u, 0.05f);
        // Over 3000 frames this offset sums to 30, and with the 0.1 in the source it gives an
        // output level near 3. The comparison therefore needs float files, which keep samples
        // beyond 1.0.
        for (float& s : h)
            s += 0.01f;
        Ref<PAudioClip> clip(makeClip(x, row.sourceChannels));
        Ref<FNPath> path(impulseFile(h, row.impulseChannels));
        Ref<PConvolution> process(new PConvolution);
        // Just the mode is changed. The reference uses a gain of 1.0 throughout, so this test also
        // relies on the defaults leaving envelope, gain and bands neutral.
        PConvolution::Parameters p = process->getParameters();
        p.channelMode = row.mode;
        process->setParameters(p);
        process->setImpulsePath(path.get());
        // The run rewrites the clip's audio, so framesOf(clip) gives the result from here on,
        // while x still holds the input for the reference.
        ASSERT_TRUE(run(*process, clip.get(), 0, int32_t(frames)));

        std::vector<std::vector<double>> impulses;
        for (int32_t channel : row.impulseChannelOf)
            impulses.push_back(
                channelOf(h, row.impulseChannels, channel, row.impulseFrames, [](int64_t) { return 1.0; }));
        // The reference is as long as the source: the tail that the impulse would add after the
        // last frame is not part of the comparison.
        const std::vector<double> expected = directConvolution(x, row.sourceChannels, impulses);
        size_t at = 0;
        // worstDifference fills in at while the condition is evaluated. The message is built after
        // that, and only on failure, so it names the right sample.
        EXPECT_LT(worstDifference(framesOf(clip.get()), expected, at), 2e-5) << "sample " << at;
    }
}

// Lowers the size limit so far that small impulses take the fallback too, then repeats the
// comparison with the direct convolution and adds a check of the bands.
TEST_F(ConvolutionTest, TheHartleyFallbackConvolvesAsThePackedFftDoes)
{
    // Beyond the packed FFT's sizes the worker falls back to the Hartley transform: its
    // product and its bands checked here at small sizes.
    PConvolutionWorker::setPackedFftLimitForTesting(8);
    struct Row {
        int32_t sourceChannels, impulseChannels, impulseFrames, mode;
        std::vector<int32_t> impulseChannelOf;
    };
    const std::vector<Row> rows = {
        {1, 1, 100, PConvolution::kLeft, {0}},
        {2, 2, 3000, PConvolution::kStereo, {0, 1}},
        {2, 2, 2048, PConvolution::kRight, {1, 1}},
    };
    const int64_t frames = 9000;
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.impulseFrames) + " frames, mode " + std::to_string(row.mode));
        std::vector<float> x = noiseOf(frames * row.sourceChannels, uint32_t(row.impulseFrames), 0.5f);
        for (float& s : x)
            s += 0.1f;
        // Unlike the source, the impulse gets no constant offset here, so the output stays at a
        // lower level than in the test above.
        std::vector<float> h = noiseOf(int64_t(row.impulseFrames) * row.impulseChannels, 98u, 0.05f);
        Ref<PAudioClip> clip(makeClip(x, row.sourceChannels));
        Ref<FNPath> path(impulseFile(h, row.impulseChannels));
        Ref<PConvolution> process(new PConvolution);
        PConvolution::Parameters p = process->getParameters();
        p.channelMode = row.mode;
        process->setParameters(p);
        process->setImpulsePath(path.get());
        {
            // A worker begun just to ask which transform it picked. Without this check the
            // comparison below could pass on the packed FFT and prove nothing about the fallback.
            // It is gone before run() makes its own.
            auto worker = begunWorker(*process, clip.get());
            ASSERT_TRUE(worker);
            EXPECT_TRUE(worker->usesHartley());
        }
        ASSERT_TRUE(run(*process, clip.get(), 0, int32_t(frames)));
        std::vector<std::vector<double>> impulses;
        for (int32_t channel : row.impulseChannelOf)
            impulses.push_back(
                channelOf(h, row.impulseChannels, channel, row.impulseFrames, [](int64_t) { return 1.0; }));
        size_t at = 0;
        EXPECT_LT(worstDifference(framesOf(clip.get()), directConvolution(x, row.sourceChannels, impulses), at), 2e-5)
            << "sample " << at;
    }
    // The bands weigh both halves of the Hartley spectrum alike: a band taken away goes.
    std::vector<float> unit(4096, 0.0f);
    // Convolving with a single 1.0 at frame 0 returns the source unchanged, so any change in level
    // comes from the bands.
    unit[0] = 1.0f;
    Ref<FNPath> path(impulseFile(unit, 1));
    std::vector<float> tone(44100);
    // At 5000 Hz the tone lies in the high band, the one the loop below varies.
    for (size_t n = 0; n < tone.size(); ++n)
        tone[n] = float(0.5 * std::sin(2.0 * std::numbers::pi * 5000.0 * double(n) / kRate));
    // With 100 the tone must pass at full level, with 0 it must vanish. A sine occupies a bin in
    // each half of a Hartley spectrum, so clearing one half alone would still leave about 0.71 of
    // its level, far outside the tolerance.
    for (double high : {100.0, 0.0}) {
        Ref<PAudioClip> clip(makeClip(tone, 1));
        Ref<PConvolution> process(new PConvolution);
        // The values go by position: zoom, length, first, after, split, gain, mode, low, middle,
        // high. This differs from the order in the stored form, where the split comes second and
        // the length fifth.
        process->setParameters({1.0, 1.0, 1.0, 1.0, 0.05, 1.0, 0, 100.0, 100.0, high});
        process->setImpulsePath(path.get());
        ASSERT_TRUE(run(*process, clip.get(), 0, 44100));
        const std::vector<float> y = framesOf(clip.get());
        double in = 0.0, out = 0.0;
        // Skips 8192 frames at the start and 8100 at the end, where the tone's onset and cut-off
        // spread energy over other frequencies and would blur the ratio.
        for (size_t n = 8192; n < 36000; ++n)
            in += double(tone[n]) * tone[n], out += double(y[n]) * y[n];
        EXPECT_NEAR(std::sqrt(out / in), high / 100.0, 0.05) << high;
    }
    // The limit is static and outlives this test. TearDown resets it as well, which covers an
    // ASSERT that returns before this line.
    PConvolutionWorker::setPackedFftLimitForTesting(0);
}

// Shapes the reference impulse with shapingGain, cuts it to the set length and convolves it
// directly, so envelope, length, split and gain are all checked through the finished audio.
TEST_F(ConvolutionTest, TheEnvelopeShapesTheImpulseBeforeTheConvolution)
{
    struct Row {
        double first, after, length, split, gain;
        int32_t impulseFrames;
    };
    // For the first row the shaped impulse has 2400 frames with the split at 300. In the third it
    // has 300 frames with the split at 750, so the rise is cut off well before it reaches full
    // level.
    const std::vector<Row> rows = {
        {0.25, 0.4, 0.8, 0.1, 0.5, 3000}, // both segments, a shorter impulse
        {0.0, 0.0, 1.0, 0.05, 1.0, 2048}, // from and to silence
        {0.3, 0.9, 0.1, 0.25, 2.0, 3000}, // the split past the length: only the rise
        {1.0, 0.2, 1.0, 0.0, 1.0, 1000},  // no first reflections: only the fall
    };
    const int64_t frames = 9000;
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.first) + " " + std::to_string(row.after) + " " + std::to_string(row.length) +
                     " " + std::to_string(row.split));
        std::vector<float> x = noiseOf(frames, 5u, 0.5f);
        std::vector<float> h = noiseOf(row.impulseFrames, 6u, 0.05f);
        Ref<PAudioClip> clip(makeClip(x, 1));
        Ref<FNPath> path(impulseFile(h, 1));
        Ref<PConvolution> process(new PConvolution);
        // Length comes second here, while Row lists first and after ahead of it; mind this when
        // adding a field to either.
        process->setParameters({1.0, row.length, row.first, row.after, row.split, row.gain, 0, 100.0, 100.0, 100.0});
        process->setImpulsePath(path.get());
        ASSERT_TRUE(run(*process, clip.get(), 0, int32_t(frames)));

        // Both are truncated to whole frames: a split of 0.05 over 2048 frames is 102.4 and gives
        // 102. The split is a share of the whole impulse file, not of the shortened length. With q
        // at 0 shapingGain takes the falling branch, so it never divides by q.
        const int64_t a = int64_t(row.length * row.impulseFrames), q = int64_t(row.split * row.impulseFrames);
        // Passing a as the count drops the frames past the set length. The envelope is rounded to
        // float before the gain is applied in double, and channelOf rounds the final product once
        // more.
        const std::vector<double> shaped = channelOf(h, 1, 0, a, [&](int64_t i) {
            return double(float(shapingGain(i, q, a, row.first, row.after))) * row.gain;
        });
        size_t at = 0;
        EXPECT_LT(worstDifference(framesOf(clip.get()), directConvolution(x, 1, {shaped}), at), 2e-5)
            << "sample " << at;
    }
}

// Checks the curve at its fixed points. The exponent runs from -5 up to 1 at the split and back
// towards -5: at 1 the gain is exactly 1, at -5 it is the first or after value.
TEST_F(ConvolutionTest, TheEnvelopeRisesToFullLevelAtTheSplitAndFallsToTheAfterHall)
{
    // (frame, split, frames, first, after) -> gain
    struct Row {
        int64_t i, q, a;
        double first, after, gain;
    };
    // Frame 4999 is the last of 5000, one step short of the end of the fall, so its gain is a hair
    // above 0.7. With first and after at 1.0 the curve is flat. With the split at 0 the first
    // value plays no part and frame 0 starts at 1.0.
    const Row rows[] = {
        {0, 500, 5000, 0.2, 0.7, 0.2}, {500, 500, 5000, 0.2, 0.7, 1.0}, {4999, 500, 5000, 0.2, 0.7, 0.7},
        {0, 500, 5000, 1.0, 1.0, 1.0}, {250, 500, 5000, 1.0, 1.0, 1.0}, {0, 0, 10, 0.3, 0.6, 1.0},
    };
    for (const Row& row : rows)
        EXPECT_NEAR(PConvolutionWorker::envelopeGain(row.i, row.q, row.a, row.first, row.after), row.gain, 2e-3)
            << row.i << " of " << row.a << " split " << row.q;
}

// Begins a worker for each impulse length and reads its sizes without processing any audio, which
// is why a single clip can serve all rows.
TEST_F(ConvolutionTest, BlocksAreTheImpulseRoundedUpSoThatItIsUsedWhole)
{
    struct Row {
        int32_t impulseFrames;
        double length;
        int32_t half, used;
    };
    // 2047, 2048 and 2049 pin the rounding: a power of two stays as it is, one frame more doubles
    // the half size. A single frame still gets 4, the smallest size here. In the last row the
    // length leaves 5000 of 10000 frames, and the size follows the 5000.
    const Row rows[] = {
        {3000, 1.0, 4096, 3000}, {2500, 1.0, 4096, 2500}, {2047, 1.0, 2048, 2047},
        {2048, 1.0, 2048, 2048}, {2049, 1.0, 4096, 2049}, {20000, 1.0, 32768, 20000},
        {1, 1.0, 4, 1},          {5, 1.0, 8, 5},          {10000, 0.5, 8192, 5000},
    };
    Ref<PAudioClip> clip(makeClip(noiseOf(2000, 1u, 0.5f), 1));
    for (const Row& row : rows) {
        Ref<FNPath> path(impulseFile(noiseOf(row.impulseFrames, 2u, 0.1f), 1));
        Ref<PConvolution> process(new PConvolution);
        PConvolution::Parameters p = process->getParameters();
        p.length = row.length;
        process->setParameters(p);
        process->setImpulsePath(path.get());
        auto worker = begunWorker(*process, clip.get());
        ASSERT_TRUE(worker) << row.impulseFrames;
        EXPECT_EQ(worker->getHalfSize(), row.half) << row.impulseFrames;
        // The block is as many whole halves as fit in 16384: four for a half of 4096. For 32768
        // the integer division gives 0, and the maximum makes the block one half long.
        EXPECT_EQ(worker->getBlockSize(), std::max(row.half, 16384 / row.half * row.half)) << row.impulseFrames;
        EXPECT_EQ(worker->getImpulseFrames(), row.used) << row.impulseFrames;
        EXPECT_FALSE(worker->usesHartley());
    }
    // Shaped to no frames at all: refused.
    Ref<FNPath> path(impulseFile(noiseOf(100, 2u, 0.1f), 1));
    Ref<PConvolution> process(new PConvolution);
    PConvolution::Parameters p = process->getParameters();
    // 100 frames * 0.005 is 0.5, which truncates to 0 frames.
    p.length = 0.005;
    process->setParameters(p);
    process->setImpulsePath(path.get());
    EXPECT_FALSE(begunWorker(*process, clip.get()));
}

TEST_F(ConvolutionTest, AnImpulseAtAnotherRateKeepsItsDuration)
{
    // A 48 kHz impulse of 0.1 s with its only peak at 50 ms, on a 44.1 kHz clip.
    std::vector<float> h(4800, 0.0f);
    // Frame 2400 at 48000 Hz is 50 ms. After conversion to the clip's rate the peak must still be
    // at 50 ms, which is then frame 2205.
    h[2400] = 1.0f;
    Ref<FNPath> path(impulseFile(h, 1, 48000.0));
    std::vector<float> x(8000, 0.0f);
    // A single pulse as source makes the output a copy of the converted impulse, shifted by 100
    // frames.
    x[100] = 1.0f;
    Ref<PAudioClip> clip(makeClip(x, 1, kRate));
    Ref<PConvolution> process(new PConvolution);
    process->setImpulsePath(path.get());
    {
        auto worker = begunWorker(*process, clip.get());
        ASSERT_TRUE(worker);
        // 0.1 s at 44100 Hz is 4410 frames, with two frames of leeway for rounding in the
        // conversion. The half size must follow this count and not the file's 4800 frames.
        EXPECT_NEAR(worker->getImpulseFrames(), 4410, 2);
        EXPECT_EQ(worker->getHalfSize(), 8192);
    }
    ASSERT_TRUE(run(*process, clip.get(), 0, 8000));
    const std::vector<float> y = framesOf(clip.get());
    // Compares magnitudes, so the largest excursion is found whatever its sign.
    const auto peak =
        std::max_element(y.begin(), y.end(), [](float a, float b) { return std::fabs(a) < std::fabs(b); });
    // An impulse used without conversion would peak at 100 + 2400 = 2500 and fail here.
    EXPECT_NEAR(double(peak - y.begin()), 100.0 + 2205.0, 2.0);
}

TEST_F(ConvolutionTest, ImpulsesAndSourcesItCannotTakeAreRefused)
{
    Ref<PAudioClip> mono(makeClip(noiseOf(1000, 1u, 0.5f), 1));
    // Kept to show at the end that refused runs leave the clip alone. The rows in between begin
    // workers on it but never process.
    const std::vector<float> before = framesOf(mono.get());
    struct Row {
        const char* what;
        int32_t channels;
        int64_t frames;
        double rate;
        bool begins;
    };
    // The limit of 12 s is inclusive: 96000 frames at 8000 Hz pass, 96001 do not. It is a matter
    // of duration at the file's own rate, and the low rate keeps the files small.
    const Row rows[] = {
        {"12 s", 1, 12 * 8000, 8000.0, true},
        {"12 s less a frame", 1, 12 * 8000 - 1, 8000.0, true},
        {"12 s and a frame", 1, 12 * 8000 + 1, 8000.0, false},
        {"13 s", 2, 13 * 8000, 8000.0, false},
        {"three channels", 3, 1000, 8000.0, false},
    };
    for (const Row& row : rows) {
        Ref<FNPath> path(impulseFile(noiseOf(row.frames * row.channels, 3u, 0.01f), row.channels, row.rate));
        Ref<PConvolution> process(new PConvolution);
        process->setImpulsePath(path.get());
        EXPECT_EQ(bool(begunWorker(*process, mono.get())), row.begins) << row.what;
    }
    // No impulse: no worker, no run, the clip as it was.
    Ref<PConvolution> none(new PConvolution);
    EXPECT_FALSE(run(*none, mono.get(), 0, 1000));
    Ref<FNPath> missing(new FNPath((folder / "Impulses/none.wav").c_str(), kPathFile));
    // The same process again, now with a path to a file that was never written: having a path is
    // not enough for a run.
    none->setImpulsePath(missing.get());
    EXPECT_FALSE(run(*none, mono.get(), 0, 1000));
    EXPECT_EQ(framesOf(mono.get()), before);
    EXPECT_TRUE(editFiles().empty());

    // More than two source channels: the dialog says why, and nothing runs.
    Ref<PAudioClip> three(makeClip(noiseOf(3000, 4u, 0.5f), 3));
    Ref<FNPath> path(impulseFile(noiseOf(100, 3u, 0.01f), 1));
    Ref<PConvolution> process(new PConvolution);
    process->setImpulsePath(path.get());
    process->setSource(three.get());
    EXPECT_FALSE(process->runDialog(0));
    // An ASSERT, because the next line reads the first record and must not do so on an empty list.
    ASSERT_EQ(alerts.records().size(), 1u);
    EXPECT_EQ(alerts.records()[0].request.message, "Only works with mono or stereo audio!");
    // Goes around the dialog: with a usable impulse resolved, createWorker must still refuse the
    // three-channel source by itself.
    process->resolveImpulse();
    EXPECT_EQ(std::unique_ptr<PAudioWorker>(process->createWorker()), nullptr);
}

TEST_F(ConvolutionTest, BandsWeightTheImpulseSpectrum)
{
    // A unit impulse (4096 frames, so 5.4 Hz bins): the bands alone filter.
    std::vector<float> h(4096, 0.0f);
    h[0] = 1.0f;
    Ref<FNPath> path(impulseFile(h, 1));
    const int64_t frames = 44100;
    // A sine of amplitude 0.5 over the whole second, with the frequency in hertz at the clip's
    // rate.
    auto tone = [&](double hz) {
        std::vector<float> x(static_cast<size_t>(frames));
        for (int64_t n = 0; n < frames; ++n)
            x[size_t(n)] = float(0.5 * std::sin(2.0 * std::numbers::pi * hz * double(n) / kRate));
        return x;
    };
    // Root mean square of the middle 27716 frames. Leaving out 8192 at each end keeps the tone's
    // start and stop out of the measurement.
    auto level = [&](const std::vector<float>& y) {
        double sum = 0.0;
        for (int64_t n = 8192; n < frames - 8192; ++n)
            sum += double(y[size_t(n)]) * y[size_t(n)];
        return std::sqrt(sum / double(frames - 16384));
    };
    struct Row {
        double hz, low, middle, high;
        double ratio; // output level over input level
    };
    // Band values are percentages of amplitude, so 25 gives a ratio of 0.25. The tones at 100,
    // 1000 and 5000 Hz stand for the low, middle and high band. The last row clears the other two
    // bands and expects the tone untouched. A leak of 27 dB is about 0.045, which is why the
    // tolerance is 0.05.
    const Row rows[] = {
        {100.0, 100.0, 100.0, 100.0, 1.0},  {100.0, 50.0, 100.0, 100.0, 0.5}, {100.0, 0.0, 100.0, 100.0, 0.0},
        {1000.0, 100.0, 25.0, 100.0, 0.25}, {5000.0, 100.0, 100.0, 0.0, 0.0}, {5000.0, 0.0, 0.0, 100.0, 1.0},
    };
    for (const Row& row : rows) {
        const std::vector<float> x = tone(row.hz);
        Ref<PAudioClip> clip(makeClip(x, 1));
        Ref<PConvolution> process(new PConvolution);
        process->setParameters({1.0, 1.0, 1.0, 1.0, 0.05, 1.0, 0, row.low, row.middle, row.high});
        process->setImpulsePath(path.get());
        ASSERT_TRUE(run(*process, clip.get(), 0, int32_t(frames)));
        // Weighting whole bins of a block-long spectrum is no designed filter: a
        // band taken away leaks some 27 dB below the tone.
        EXPECT_NEAR(level(framesOf(clip.get())) / level(x), row.ratio, 0.05)
            << row.hz << " Hz, bands " << row.low << " " << row.middle << " " << row.high;
    }
}

// Checks the stored form twice: through a full write and read of the object, then by reading the
// raw values from the body to fix their order.
TEST_F(ConvolutionTest, TheStoredFormKeepsEveryFieldInItsOrder)
{
    Ref<FNPath> path(new FNPath((folder / "Impulses/Hall \xc3\xa9t\xc3\xa9.wav").c_str(), kPathFile));
    Ref<PConvolution> process(new PConvolution);
    // Every value is different, so two fields swapped in writing or reading cannot go unnoticed.
    const PConvolution::Parameters p{250.0, 0.75, 0.3, 0.6, 0.07, 1.5, PConvolution::kStereo, 80.0, 60.0, 40.0};
    process->setParameters(p);
    process->setImpulsePath(path.get());
    Ref<FMemoryStream> stream(new FMemoryStream);
    {
        FBinaryArchive out(stream.get(), true);
        ASSERT_TRUE(out.writeObject(process.get(), true));
    }
    stream->seek(0, 0);
    {
        FBinaryArchive in(stream.get(), false);
        // Asked for by its base class, the object must still come back as a PConvolution, which
        // the cast below confirms.
        Ref<CmObject> back(in.readObject("PAudioProcess", true));
        auto* read = dynamic_cast<PConvolution*>(back.get());
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->getParameters(), p);
        Ref<FNPath> readPath(read->getImpulsePath());
        ASSERT_TRUE(readPath);
        EXPECT_EQ(std::string(readPath->fullPath().text()), std::string(path->fullPath().text()));
    }

    // The body: after the process's own part come zoom, split, first reflection,
    // after hall, length, gain, the mode and the bands.
    Ref<PAudioProcess> plain(new PAudioProcess);
    // Name and options are made equal so that the base part takes the same space in both streams.
    // Its size serves as the offset of the body below.
    plain->setName(process->getDisplayName());
    plain->setOptions(process->getOptions());
    Ref<FMemoryStream> head(new FMemoryStream), body(new FMemoryStream);
    {
        FBinaryArchive a(head.get(), true);
        ASSERT_TRUE(a.writeContents(plain.get()));
        FBinaryArchive b(body.get(), true);
        ASSERT_TRUE(b.writeContents(process.get()));
    }
    // Skips the base class part, leaving the reader at the first value PConvolution writes itself.
    body->seek(head->getSize(), 0);
    FBinaryArchive raw(body.get(), false);
    double values[6] = {};
    int32_t mode = 0;
    double bands[3] = {};
    // Reads in the order of writing, six doubles, a 32-bit integer and three doubles. Changing
    // this order would make existing stored data load into the wrong fields.
    for (double& v : values)
        ASSERT_TRUE(raw.getStream()->readDouble(v));
    ASSERT_TRUE(raw.getStream()->readInt32(mode));
    for (double& v : bands)
        ASSERT_TRUE(raw.getStream()->readDouble(v));
    EXPECT_EQ(values[0], 250.0);
    EXPECT_EQ(values[1], 0.07); // the split is the second double
    EXPECT_EQ(values[2], 0.3);
    EXPECT_EQ(values[3], 0.6);
    EXPECT_EQ(values[4], 0.75);
    EXPECT_EQ(values[5], 1.5);
    EXPECT_EQ(mode, 2);
    EXPECT_EQ(bands[2], 40.0);
}

// Builds an old body by hand, base part first and then the values and the path as a C string, and
// checks that the current class still reads it.
TEST_F(ConvolutionTest, AnOlderStoredFormHoldsThePathAsText)
{
    const std::string where = folder / "Impulses/Old Room.wav";
    Ref<PAudioProcess> plain(new PAudioProcess);
    Ref<FMemoryStream> stream(new FMemoryStream);
    {
        FBinaryArchive out(stream.get(), true);
        ASSERT_TRUE(out.writeContents(plain.get()));
        FByteStream* s = out.getStream();
        // In stored order: zoom 3.0, split 0.1, first 0.5, after 0.25, length 0.9, gain 0.8. The
        // expected Parameters below list the same numbers with length second and split fifth.
        for (double v : {3.0, 0.1, 0.5, 0.25, 0.9, 0.8})
            ASSERT_TRUE(s->writeDouble(v));
        ASSERT_TRUE(s->writeInt32(1));
        for (double v : {10.0, 20.0, 30.0})
            ASSERT_TRUE(s->writeDouble(v));
        ASSERT_TRUE(s->writeCString(where.c_str()));
    }
    stream->seek(0, 0);
    FBinaryArchive in(stream.get(), false);
    Ref<PConvolution> process(new PConvolution);
    ASSERT_TRUE(in.readContents(process.get())); // a bare body reads as version 0
    const PConvolution::Parameters expected{3.0, 0.9, 0.5, 0.25, 0.1, 0.8, 1, 10.0, 20.0, 30.0};
    EXPECT_EQ(process->getParameters(), expected);
    Ref<FNPath> path(process->getImpulsePath());
    ASSERT_TRUE(path);
    EXPECT_EQ(std::string(path->fullPath().text()), where);
}

TEST_F(ConvolutionTest, SettingsStartFromTheDefaultsAndKeepTheirSpelling)
{
    {
        // SetUp has reset the defaults pool, so nothing stored can alter what a new process starts
        // with.
        Ref<PConvolution> fresh(new PConvolution);
        EXPECT_EQ(fresh->getParameters(), PConvolution::Parameters{});
        EXPECT_EQ(fresh->getOptions(), 29);
        EXPECT_STREQ(fresh->getDisplayName(), "Acoustic Stamp");
        EXPECT_EQ(Ref<FNPath>(fresh->getImpulsePath()), nullptr);
    }
    // The section goes by the display name. It is filled before the next process is constructed,
    // since the constructor is where the settings are read.
    FDefaults* section = FDefaultPool::getSection("Acoustic Stamp", 0, true);
    ASSERT_NE(section, nullptr);
    // The key is spelled this way in the stored settings and feeds the length. Correcting it would
    // lose values saved under it.
    section->setDouble("Time Strech", 0.5);
    section->setDouble("Split", 0.125);
    section->setDouble("HPF Value", 33.0);
    section->setObject("Impulse Path", new FNPath((folder / "Impulses/Stored.wav").c_str(), kPathFile));
    Ref<PConvolution> stored(new PConvolution);
    // Starts from the defaults, so the fields without a stored entry are checked to keep theirs.
    PConvolution::Parameters expected;
    expected.length = 0.5;
    expected.split = 0.125;
    expected.high = 33.0;
    EXPECT_EQ(stored->getParameters(), expected);
    Ref<FNPath> path(stored->getImpulsePath());
    ASSERT_TRUE(path);
    EXPECT_STREQ(path->getName(), "Stored.wav");

    PConvolution::Parameters changed = expected;
    changed.zoom = 40.0;
    changed.channelMode = 2;
    changed.gain = 0.25;
    stored->setParameters(changed);
    stored->rememberSettings();
    EXPECT_EQ(section->getDouble("Zoom Y"), 40.0);
    EXPECT_EQ(section->getDouble("Gain"), 0.25);
    EXPECT_EQ(section->getInt("Impulse Channel Mode"), 2);
    // The test sets none of these keys itself, so finding them shows that rememberSettings writes
    // the unchanged fields too.
    for (const char* key : {"First Reflection", "After Hall", "LPF Value", "BPF Value", "Wet Coefficient"})
        EXPECT_NE(section->findEntry(key), nullptr) << key;
    EXPECT_NE(section->getObject("Impulse Path", "FNPath"), nullptr);
}

// Checks both ways of creating the process by text, by component category and display name and by
// class name. Renaming any of these strings breaks the lookup.
TEST_F(ConvolutionTest, IsAnAudioProcessComponentAndMadeByClassName)
{
    Ref<CmObject> component(FComponentManager::createComponent(nullptr, "Audio Process", "Acoustic Stamp"));
    EXPECT_NE(dynamic_cast<PConvolution*>(component.get()), nullptr);
    Ref<CmObject> byName(FClassRegistry::getRegistry().createObject("PConvolution"));
    EXPECT_NE(dynamic_cast<PConvolution*>(byName.get()), nullptr);
    // The version separates the two stored forms: 0 holds the path as text, as the test of the
    // older form shows.
    EXPECT_EQ(PConvolution::classRecord()->getVersion(), 1);
}

}} // namespace
} // namespace lumetra::test
