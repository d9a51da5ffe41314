// The noise gate over clips at 1000 Hz, where a millisecond is a frame: the
// gains of its attack and release ramps, the minimum opening time, linked
// channels and the time conversions at their bounds.
#include "audio/processing/shaping/PNoiseGate.h"
#include "audio/processing/shaping/tests/ShapingTestSupport.h"

#include <memory>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

class GateTest : public ShapingFixture {
protected:
    // The gate over all of a mono (or interleaved) signal at 1000 Hz.
    std::vector<float> gate(const std::vector<float>& in, int32_t channels, int32_t attack, int32_t release,
        int32_t opening, bool linked = false, float threshold = 0.1f)
    {
        Ref<PAudioClip> clip(makeClip(in, channels, 1000.0));
        Ref<PNoiseGate> process(new PNoiseGate);
        process->setThreshold(threshold);
        process->setAttackTime(attack);
        process->setReleaseTime(release);
        process->setOpeningTime(opening);
        process->setLinked(linked);
        EXPECT_TRUE(run(*process, clip.get(), 0, int32_t(in.size()) / channels));
        return framesOf(clip.get());
    }
};

TEST_F(GateTest, TimesBecomeFramesAndTheReleaseIsAtLeastOne)
{
    struct Row {
        int32_t ms;
        double rate;
        int32_t frames, release;
    };
    const Row rows[] = {
        // The time is narrowed to single precision before the product: 30 ms is
        // 0.0299999993 s.
        {0, 44100.0, 0, 1},
        {1, 44100.0, 44, 44},
        {30, 44100.0, 1322, 1322},
        {10, 1000.0, 9, 9},
        {1, 1000.0, 1, 1},
        {2, 1000.0, 2, 2},
        {1000, 48000.0, 48000, 48000},
    };
    for (const Row& row : rows) {
        Ref<PNoiseGate> gate(new PNoiseGate);
        gate->setReleaseTime(row.ms);
        gate->setAttackTime(row.ms);
        EXPECT_EQ(gate->attackFrames(row.rate), row.frames) << row.ms << " ms at " << row.rate;
        EXPECT_EQ(gate->releaseFrames(row.rate), row.release) << row.ms << " ms at " << row.rate;
    }
}

// Quiet from the start: the first sample passes and closes the gate (its
// counter starts at the opening length); the rest fades from full level to
// silence over the release.
TEST_F(GateTest, QuietAudioFadesOutOverTheRelease)
{
    struct Row {
        const char* what;
        int32_t release;
    };
    for (const Row& row :
        {Row{"release 0 ms: one frame", 0}, Row{"release 1 ms", 1}, Row{"release 4 ms", 4}, Row{"release 10 ms", 10}}) {
        SCOPED_TRACE(row.what);
        const std::vector<float> in(40, 0.05f);
        const std::vector<float> out = gate(in, 1, 5, row.release, 10);
        const int32_t r = std::max(1, PNoiseGate::framesOf(row.release, 1000.0));
        EXPECT_EQ(out[0], 0.05f);
        for (int32_t k = 0; k < 39; ++k) {
            const float g = k < r ? 1.0f - 1.0f / float(r) * float(k) : 0.0f;
            ASSERT_EQ(out[size_t(k + 1)], k < r ? 0.05f * g : 0.0f) << "frame " << k + 1;
        }
    }
}

// A loud burst shorter than the minimum opening time holds the gate open for
// the whole time; it closes at the first quiet frame once that has passed.
TEST_F(GateTest, TheGateStaysOpenForTheMinimumOpeningTime)
{
    struct Row {
        int32_t opening, burst;
    };
    for (const Row& row : {Row{20, 3}, Row{20, 19}, Row{20, 20}, Row{20, 21}, Row{1, 1}}) {
        SCOPED_TRACE("opening " + std::to_string(row.opening) + ", burst " + std::to_string(row.burst));
        std::vector<float> in(100, 0.05f);
        for (int32_t k = 0; k < row.burst; ++k)
            in[size_t(10 + k)] = 0.5f;
        const std::vector<float> out = gate(in, 1, 0, 0, row.opening);
        // The gate closed at frame 0 and reopens at frame 10 (closed frames fade
        // out in one frame, then silence): opened by frame 10 with its counter
        // at 1.
        for (int32_t f = 2; f < 10; ++f)
            ASSERT_EQ(out[size_t(f)], 0.0f) << f;
        ASSERT_EQ(out[10], 0.0f) << "the opening frame is still a closed one";
        const int32_t closeAt = 10 + std::max(PNoiseGate::framesOf(row.opening, 1000.0), row.burst);
        for (int32_t f = 11; f <= closeAt; ++f)
            ASSERT_EQ(out[size_t(f)], in[size_t(f)]) << "open at " << f;
        EXPECT_EQ(out[size_t(closeAt + 1)], in[size_t(closeAt + 1)]) << "the release's first frame at full gain";
        for (int32_t f = closeAt + 2; f < 100; ++f)
            ASSERT_EQ(out[size_t(f)], 0.0f) << "closed at " << f;
    }
}

// A gate that opens halfway through its release (gain 0.5) fades from 0.5 up to
// 1 over the attack; with no attack time the gain is 1 at once.
TEST_F(GateTest, TheAttackRisesFromTheLevelWhereTheGateOpened)
{
    struct Row {
        const char* what;
        int32_t attack;
    };
    for (const Row& row : {Row{"attack 4 ms", 4}, Row{"attack 1 ms", 1}, Row{"attack 0 ms", 0}}) {
        SCOPED_TRACE(row.what);
        std::vector<float> in(60, 0.05f);
        // Release of 4 frames after the first: gains 1, 0.75, 0.5 at frames 1, 2,
        // 3; a loud frame 3 opens the gate at release gain 0.5.
        for (size_t f = 3; f < 40; ++f)
            in[f] = 0.5f;
        const std::vector<float> out = gate(in, 1, row.attack, 4, 10);
        EXPECT_EQ(out[1], 0.05f);
        EXPECT_EQ(out[2], 0.05f * 0.75f);
        EXPECT_EQ(out[3], 0.5f * 0.5f);
        // Open from frame 4 with the counter at 1: gain 0.5 + 0.5 / A x counter.
        for (int32_t k = 1; k < 10; ++k) {
            const float g = k < row.attack ? 0.5f + (1.0f - 0.5f) / float(row.attack) * float(k) : 1.0f;
            ASSERT_EQ(out[size_t(3 + k)], 0.5f * g) << "open frame " << k;
        }
    }
}

// Linked channels share one gate that steps once per channel, so every time
// counts twice as many steps (the opening counter starts at the unscaled
// length: half the time); apart, each channel opens and closes on its own.
TEST_F(GateTest, LinkedChannelsOpenAndCloseTogether)
{
    std::vector<float> in(2 * 200, 0.05f);
    for (size_t f = 50; f < 55; ++f)
        in[2 * f] = 0.5f; // loud on the left only
    // The gain of each interleaved sample: 1 over the open spans, the two-step
    // release (1, then 0.5) after each closing, 0 elsewhere. 8 ms is 8 frames, 16
    // linked steps.
    struct Span {
        size_t first, last; // unchanged samples, inclusive
    };
    auto expected = [&in](std::vector<Span> spans, size_t releaseSteps, size_t stride, size_t channel) {
        std::vector<float> out(in.size() / stride, 0.0f);
        for (const Span& span : spans) {
            for (size_t k = span.first; k <= span.last; ++k)
                out[k] = in[k * stride + channel];
            for (size_t r = 0; r < releaseSteps; ++r)
                out[span.last + 1 + r]
                    = in[(span.last + 1 + r) * stride + channel] * (1.0f - 1.0f / float(releaseSteps) * float(r));
        }
        return out;
    };
    auto samplesOf = [](const std::vector<float>& all, size_t stride, size_t channel) {
        std::vector<float> out;
        for (size_t i = channel; i < all.size(); i += stride)
            out.push_back(all[i]);
        return out;
    };
    // Linked: steps 0 .. 8 pass (the ninth closes), and the burst at step 100
    // reopens the gate for both channels until the first quiet step 16 steps on
    // (116).
    const std::vector<float> linked = gate(in, 2, 0, 0, 8, true);
    const std::vector<float> want = expected({{0, 8}, {101, 116}}, 2, 1, 0);
    for (size_t k = 0; k < want.size(); ++k)
        ASSERT_EQ(linked[k], want[k]) << "step " << k;
    // Apart: the right channel closes at its first sample and never opens again;
    // the left reopens at frame 50 and closes at frame 58, 8 frames after.
    const std::vector<float> apart = gate(in, 2, 0, 0, 8, false);
    EXPECT_EQ(samplesOf(apart, 2, 1), expected({{0, 0}}, 1, 2, 1));
    EXPECT_EQ(samplesOf(apart, 2, 0), expected({{0, 0}, {51, 58}}, 1, 2, 0));
}

TEST_F(GateTest, TheSetupKeepsItsControlsInRange)
{
    Ref<PAudioClip> mono(makeClip(std::vector<float>(100, 0.0f), 1, 1000.0));
    Ref<PAudioClip> stereo(makeClip(std::vector<float>(200, 0.0f), 2, 1000.0));
    Ref<PNoiseGate> process(new PNoiseGate);
    process->setSource(mono.get());
    std::unique_ptr<PAudioSetup> setup(process->createSetup());
    EXPECT_FALSE(setup->hasControl("Linked Channels")) << "one channel has nothing to link";
    process->setSource(stereo.get());
    setup.reset(process->createSetup());
    ASSERT_TRUE(setup->hasControl("Linked Channels"));
    struct Row {
        const char* control;
        double set, want;
    };
    const Row rows[] = {
        {"Attack Time", -1, 0},
        {"Attack Time", 0, 0},
        {"Attack Time", 1000, 1000},
        {"Attack Time", 1001, 1000},
        {"Release Time", -1, 0},
        {"Release Time", 1001, 1000},
        {"Min. Opening Time", 0, 1},
        {"Min. Opening Time", 1, 1},
        {"Min. Opening Time", 2, 2},
        {"Min. Opening Time", 10000, 10000},
        {"Min. Opening Time", 10001, 10000},
        {"Threshold", -48, -47},
        {"Threshold", -47, -47},
        {"Threshold", 0, 0},
        {"Threshold", 1, 0},
    };
    for (const Row& row : rows) {
        setup->setValue(row.control, row.set);
        EXPECT_EQ(setup->getValue(row.control), row.want) << row.control << " set to " << row.set;
    }
    setup->setValue("Threshold", -20.0);
    setup->setValue("Linked Channels", 1.0);
    EXPECT_EQ(setup->valueTest(), 0);
    EXPECT_FLOAT_EQ(process->getThreshold(), 0.1f);
    EXPECT_TRUE(process->isLinked());
    EXPECT_EQ(process->getOpeningTime(), 10000);
    process->rememberSettings();
    Ref<PNoiseGate> next(new PNoiseGate);
    EXPECT_FLOAT_EQ(next->getThreshold(), 0.1f);
    EXPECT_EQ(next->getOpeningTime(), 10000);
    EXPECT_TRUE(next->isLinked());
}

}} // namespace
} // namespace lumetra::test
