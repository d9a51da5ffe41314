// Gain, silence, reverse, normalize and DC offset removal run over ranges of float clips: the
// results against the rules worked out here, the ranges they refuse, their setups and their
// stored forms.
#include "audio/processing/processes/PDCOffset.h"
#include "audio/processing/processes/PGain.h"
#include "audio/processing/processes/PNormalize.h"
#include "audio/processing/processes/PReverse.h"
#include "audio/processing/processes/PSilence.h"
#include "audio/processing/tests/ProcessTestSupport.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"

#include <cmath>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

// Only makeClip uses the rate. Ranges, lengths and expected values here are counted in frames or
// samples, so no expected result depends on it.
constexpr double kRate = 44100.0;

// Adds two helpers to the shared fixture: makeClip writes a clip into the test's folder, and run
// sends a process over a range of it. The tests then read the clip back with framesOf and compare
// sample by sample.
class ProcessesTest : public ProcessFixture {
protected:
    // The samples are interleaved, so their count is frames x channels. The counter goes up before
    // it is used: the first clip of a test is Take1.wav, the second Take2.wav, and clips of one
    // test don't share a file.
    PAudioClip* makeClip(const std::vector<float>& samples, int32_t channels = 1)
    {
        std::filesystem::create_directories(folder / "Audio");
        return floatClip(folder / ("Audio/Take" + std::to_string(++clips) + ".wav"), channels, kRate, samples);
    }
    // Start and length count frames, not samples. The source and the range have to be in place
    // before process() is called; its result comes back unchanged, so false means the process
    // refused or failed.
    bool run(PAudioProcess& process, PAudioClip* clip, int32_t start, int32_t length)
    {
        process.setSource(clip);
        process.setStart(start);
        process.setLength(length);
        Ref<FNPath> project(projectFolder());
        return process.process(project.get());
    }
    int clips = 0;
};

// Interleaved sine in which channel c runs at c + 1 times the first channel's frequency. The
// channels therefore differ, and a process that swapped or mixed them would show. Frame 1 of
// channel 1, for example, is amplitude x sin(0.02) + offset.
std::vector<float> sine(int64_t frames, double amplitude, int32_t channels = 1, double offset = 0.0)
{
    std::vector<float> samples(size_t(frames * channels));
    for (int64_t f = 0; f < frames; ++f)
        for (int32_t c = 0; c < channels; ++c)
            samples[size_t(f * channels + c)] = float(amplitude * std::sin(0.01 * double(f) * (c + 1)) + offset);
    return samples;
}

// Largest absolute value over the half-open range [from, to). The bounds are sample indices, so
// they equal frame numbers only for mono audio; an empty range gives 0.
float peakOf(const std::vector<float>& samples, size_t from, size_t to)
{
    float peak = 0.0f;
    for (size_t i = from; i < to; ++i)
        peak = std::max(peak, std::fabs(samples[i]));
    return peak;
}

TEST_F(ProcessesTest, EveryProcessIsAComponentOfTheAudioProcessCategory)
{
    // The initializers come first, because the lookups below need the components and default
    // sections to be in place.
    ASSERT_TRUE(FInitializer::runAll());
    for (const char* name : {"Gain", "Silence", "Reverse", "Normalize", "Remove DC Offset"}) {
        SCOPED_TRACE(name);
        FComponent* component = FComponentManager::findComponent("Audio Process", name);
        ASSERT_NE(component, nullptr);
        // The flags are looked up by index, not by name, so the lambda first searches the category
        // for the name's index. It gives -1 when the name is not listed.
        EXPECT_EQ(FComponentManager::getComponentFlags("Audio Process", [&] {
                      for (int32_t i = 0; i < FComponentManager::countComponents("Audio Process"); ++i)
                          if (std::string(FComponentManager::getComponentName("Audio Process", i)) == name)
                              return i;
                      return -1;
                  }()),
                  0x7FFFFFFF);
        // Creating by category and name goes through the registered factory; the class check then
        // shows that it makes an audio process and not just some object.
        Ref<CmObject> made(FComponentManager::createComponent(nullptr, "Audio Process", name));
        ASSERT_TRUE(made);
        EXPECT_TRUE(made->isA("PAudioProcess"));
    }
    FDefaults* gain = FDefaultPool::getSection("Gain", 0, false);
    ASSERT_NE(gain, nullptr);
    EXPECT_EQ(gain->getDouble("Factor"), 1.0);
    EXPECT_EQ(gain->getDouble("Wet Coefficient"), 1.0);
    FDefaults* normalize = FDefaultPool::getSection("Normalize", 0, false);
    ASSERT_NE(normalize, nullptr);
    EXPECT_EQ(normalize->getDouble("Maximum Level"), 1.0);
}

// Gain multiplies by the factor without limiting and notes clipping; a factor within 1e-5 of
// 1 makes no worker (no run, no edit file) unless a preview runs.
TEST_F(ProcessesTest, GainMultipliesTheRangeAndRefusesAFactorOfOne)
{
    struct Row {
        const char* what;
        double factor;
        bool runs;
    };
    // +6 dB is a factor of about 1.9953 and -6 dB about 0.5012. The last three rows sit on both
    // sides of the tolerance: a distance of 0.9e-5 from 1 is refused above and below, 1.1e-5 runs.
    const Row rows[] = {
        {"+6 dB", std::pow(10.0, 6.0 / 20.0), true},
        {"-6 dB", std::pow(10.0, -6.0 / 20.0), true},
        {"0 dB", 1.0, false},
        {"just inside the tolerance above", 1.0 + 0.9e-5, false},
        {"just inside the tolerance below", 1.0 - 0.9e-5, false},
        {"just outside the tolerance", 1.0 + 1.1e-5, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Clears the edit files of the row before, so that the count further down belongs to this
        // row alone.
        std::filesystem::remove_all(folder / "Edits");
        const std::vector<float> before = sine(3000, 0.6);
        Ref<PAudioClip> clip(makeClip(before));
        Ref<PGain> gain(new PGain);
        gain->setFactor(row.factor);
        EXPECT_EQ(run(*gain, clip.get(), 1000, 1000), row.runs);
        const std::vector<float> after = framesOf(clip.get());
        ASSERT_EQ(after.size(), before.size());
        for (size_t i = 0; i < after.size(); ++i) {
            const bool inRange = i >= 1000 && i < 2000;
            // The product is formed in double and then narrowed to float. The comparison is exact,
            // so the order of these conversions matters. Samples outside the range, and the whole
            // clip when the run is refused, must be untouched bit for bit.
            const float expected = row.runs && inRange ? float(double(before[i]) * row.factor) : before[i];
            ASSERT_EQ(after[i], expected) << "sample " << i;
        }
        EXPECT_EQ(editFiles().size(), row.runs ? 1u : 0u);
        // Only the +6 dB row has a factor above 1.5, so it alone is expected to report clipping.
        EXPECT_EQ(gain->isClipDetected(), row.factor > 1.5) << "0.6 x 2 leaves [-1, 1]";
        if (row.factor > 1.5) {
            // The range covers 10 to 20 radians of the sine, which includes several crests. The
            // peak is thus about 0.6 x 1.9953 = 1.197, a value that a limiter at 1.0 would have
            // cut.
            EXPECT_GT(peakOf(after, 1000, 2000), 1.19f) << "not limited";
        }
    }
    // While previewing, a factor of 1 still makes a worker, so the preview plays.
    Ref<PGain> unity(new PGain);
    unity->setFactor(1.0);
    PAudioRunState::instance().previewing = true;
    // The flag is shared state, so it is set only around this call and cleared before the check.
    // The worker is declared after its process and is therefore destroyed before it.
    std::unique_ptr<PAudioWorker> worker(unity->createWorker());
    PAudioRunState::instance().previewing = false;
    EXPECT_NE(worker, nullptr);
}

TEST_F(ProcessesTest, GainSetupConvertsDecibelsAndShowsPercentAndClipping)
{
    Ref<PGain> gain(new PGain);
    PGainSetup setup(gain.get());
    struct Row {
        const char* control;
        double value;
        double dB;
        int32_t slider;
        const char* percent;
    };
    // The slider counts hundredths of a decibel. Values typed into "Gain" are held to -50 to 20
    // dB, so 21 becomes 20. Slider positions are cut to whole decibels towards zero: -399 gives -3
    // dB and not -4, while the slider itself stays at -399. The percent is 100 x 10^(dB / 20), so
    // -3 dB shows 70.8%.
    const Row rows[] = {
        {"Gain", -6.0, -6.0, -600, "(50.1%)"},
        {"Gain", 20.0, 20.0, 2000, "(1000.0%)"},
        {"Gain", 21.0, 20.0, 2000, "(1000.0%)"},
        {"Gain", -50.0, -50.0, -5000, "(0.3%)"},
        {"Gain", -51.0, -50.0, -5000, "(0.3%)"},
        {"Gain Slider", -350.0, -3.0, -350, "(70.8%)"},
        {"Gain Slider", -399.0, -3.0, -399, "(70.8%)"},
        {"Gain Slider", 199.0, 1.0, 199, "(112.2%)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.control) + " " + std::to_string(row.value));
        // One setup serves all rows, so each row also shows that a new value replaces the one left
        // by the row before.
        setup.setValue(row.control, row.value);
        EXPECT_EQ(setup.getValue("Gain"), row.dB);
        EXPECT_EQ(setup.getValue("Gain Slider"), row.slider);
        EXPECT_NEAR(gain->getFactor(), std::pow(10.0, row.dB / 20.0), 1e-12);
        EXPECT_EQ(setup.getPercentText(), row.percent);
        // exchange reads the restart request and clears it in one step, so each row has to raise
        // it anew.
        EXPECT_TRUE(PAudioRunState::instance().restart.exchange(false));
    }
    // A run that clips shows in the clip text until a control changes.
    setup.setValue("Gain", 6.0);
    Ref<PAudioClip> clip(makeClip(sine(2000, 0.6)));
    ASSERT_TRUE(run(*gain, clip.get(), 0, 2000));
    EXPECT_EQ(setup.getClipText(), "Clip Detected");
    // At 5 dB the same audio would still clip (0.6 x 1.778 is about 1.07). No run follows, so it
    // is the control change itself that resets the text.
    setup.setValue("Gain", 5.0);
    EXPECT_EQ(setup.getClipText(), "No Clip Detected");
}

// Silence edits the cluster directly: no edit file, the length stays, the range is zero.
TEST_F(ProcessesTest, SilenceZeroesTheRangeWithoutAnEditFile)
{
    const std::vector<float> before = sine(1000, 0.5, 2);
    Ref<PAudioClip> clip(makeClip(before, 2));
    Ref<PSilence> silence(new PSilence);
    ASSERT_TRUE(run(*silence, clip.get(), 100, 250));
    // Counts frames, not samples: 250 for this stereo range, although 500 samples were zeroed.
    EXPECT_EQ(silence->getFramesWritten(), 250);
    const std::vector<float> after = framesOf(clip.get());
    ASSERT_EQ(after.size(), before.size());
    // Frames 100 to 349 of a stereo clip are samples 200 to 699, since each frame holds two.
    for (size_t i = 0; i < after.size(); ++i)
        ASSERT_EQ(after[i], i >= 200 && i < 700 ? 0.0f : before[i]) << i;
    EXPECT_TRUE(editFiles().empty());
    // This process never gets a source, so process() has to return false instead of working on a
    // missing clip.
    Ref<PSilence> without(new PSilence);
    EXPECT_FALSE(without->process(nullptr)) << "no clip";
}

// Reverse reads 8192-frame blocks from the range's end: ranges at and either side of one and
// two blocks come out in the opposite frame order (channels kept in order), twice gives the
// range back, one frame stays.
TEST_F(ProcessesTest, ReverseGivesTheFramesInTheOppositeOrder)
{
    for (int32_t length : {1, 8191, 8192, 8193, 16384, 20000}) {
        SCOPED_TRACE(length);
        // The range begins off any block boundary and leaves 7 frames before it and 13 after it,
        // which must not move.
        const int32_t start = 7, frames = length + 20;
        const std::vector<float> before = sine(frames, 0.5, 2);
        Ref<PAudioClip> clip(makeClip(before, 2));
        Ref<PReverse> reverse(new PReverse);
        ASSERT_TRUE(run(*reverse, clip.get(), start, length));
        const std::vector<float> after = framesOf(clip.get());
        ASSERT_EQ(after.size(), before.size());
        for (int32_t f = 0; f < frames; ++f) {
            // Inside the range the source frame is mirrored. With start 7 and length 8192, frame 7
            // comes from frame 8198 and frame 8198 from frame 7. Frames outside map to themselves.
            const int32_t from = f >= start && f < start + length ? start + length - 1 - (f - start) : f;
            // Left is compared with left and right with right. The two channels hold different
            // sines, so reversing single samples instead of whole frames would fail here.
            ASSERT_EQ(after[size_t(2 * f)], before[size_t(2 * from)]) << f;
            ASSERT_EQ(after[size_t(2 * f + 1)], before[size_t(2 * from + 1)]) << f;
        }
        // The second run works on the clip already reversed. Samples only change places and are
        // never recalculated, so the comparison with the start can be exact.
        Ref<PReverse> again(new PReverse);
        ASSERT_TRUE(run(*again, clip.get(), start, length));
        EXPECT_EQ(framesOf(clip.get()), before);
    }
}

// Normalize scales by (float)level / peak; a silent range or one at the level is refused.
TEST_F(ProcessesTest, NormalizeScalesThePeakToTheLevel)
{
    struct Row {
        const char* what;
        double amplitude;
        double level;
        bool runs;
    };
    const Row rows[] = {
        {"peak 0.5 to 0 dB doubles", 0.5, 1.0, true},
        {"peak 0.5 to -6 dB", 0.5, std::pow(10.0, -6.0 / 20.0), true},
        {"a silent range", 0.0, 1.0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Only the size matters here: the 4000 zeros are overwritten next.
        std::vector<float> before = sine(4000, 0.0);
        // Every hundredth sample, starting at 50, carries the peak and the rest a quarter of it.
        // The gain must therefore come from the largest sample and not from an average.
        for (size_t i = 0; i < before.size(); ++i)
            before[i] = i % 100 == 50 ? float(row.amplitude) : float(row.amplitude * 0.25);
        Ref<PAudioClip> clip(makeClip(before));
        Ref<PNormalize> normalize(new PNormalize);
        normalize->setMaximumLevel(row.level);
        EXPECT_EQ(run(*normalize, clip.get(), 0, 4000), row.runs);
        const std::vector<float> after = framesOf(clip.get());
        // The division is done in float, as the exact comparison below needs. For the -6 dB row it
        // gives about 0.5012 / 0.5 = 1.0024. A refused row takes 1, which also avoids dividing by
        // the silent row's peak of 0.
        const float gain = row.runs ? float(row.level) / float(row.amplitude) : 1.0f;
        for (size_t i = 0; i < after.size(); ++i)
            ASSERT_EQ(after[i], before[i] * gain) << i;
    }
    // A range whose peak is the level already.
    Ref<PAudioClip> clip(makeClip(std::vector<float>(500, 0.5f)));
    Ref<PNormalize> same(new PNormalize);
    // 0.5 is exact in both float and double, so the level equals the peak without any rounding and
    // there is nothing to scale.
    same->setMaximumLevel(double(0.5f));
    EXPECT_FALSE(run(*same, clip.get(), 0, 500));
    EXPECT_TRUE(editFiles().size() == 2u) << "only the two runs that changed audio left edits";
}

TEST_F(ProcessesTest, NormalizeSetupTakesWholeDecibelsFromTheSlider)
{
    Ref<PNormalize> normalize(new PNormalize);
    PNormalizeSetup setup(normalize.get());
    // -6 dB is 10^(-6 / 20) = 0.501187 as a factor, which is what the process stores; the setup
    // shows decibels.
    setup.setValue("Maximum", -6.0);
    EXPECT_NEAR(normalize->getMaximumLevel(), 0.501187, 1e-6);
    EXPECT_EQ(setup.getPercentText(), "(50.1%)");
    // The slider counts hundredths of a decibel and is cut towards zero, so -350 gives -3 and not
    // -4.
    setup.setValue("Maximum Slider", -350.0);
    EXPECT_EQ(setup.getValue("Maximum"), -3.0);
    setup.setValue("Maximum", 1.0);
    EXPECT_EQ(setup.getValue("Maximum"), 0.0) << "0 dB at most";
    // The lower end is held as well: anything below -50 dB becomes -50.
    setup.setValue("Maximum", -50.5);
    EXPECT_EQ(setup.getValue("Maximum"), -50.0);
}

// A normalize around a process: before the run the range is brought to its level, after it
// the result (frames written long) to the other.
TEST_F(ProcessesTest, ProcessesWithNormalizeNormalizeBeforeAndAfter)
{
    // Overrides nothing but the worker, so any scaling beyond the halving comes from the base
    // class.
    class Halve : public PAProcessWithNormalize {
    public:
        PAudioWorker* createWorker() override
        {
            return new TableWorker(this, {}, [](float x) { return x * 0.5f; }, 256, nullptr);
        }
    };
    // The peak of 0.25 is a single sample, so both the peak and the quieter samples around it can
    // be followed through the runs.
    std::vector<float> before(1000, 0.1f);
    before[500] = 0.25f;
    Ref<PAudioClip> clip(makeClip(before));
    Ref<Halve> halve(new Halve);
    // The gain before the run is 1.0 / 0.25 = 4. Sample 500 goes 0.25, 1.0, 0.5 and sample 0 goes
    // 0.1, 0.4, 0.2. Several float steps are involved, hence the comparisons that allow for
    // rounding.
    halve->setNormalizeBefore(true, 1.0);
    ASSERT_TRUE(run(*halve, clip.get(), 0, 1000));
    std::vector<float> after = framesOf(clip.get());
    EXPECT_FLOAT_EQ(after[500], 0.5f) << "brought to 1.0, then halved";
    EXPECT_FLOAT_EQ(after[0], 0.2f);

    Ref<Halve> then(new Halve);
    // This run starts from the result of the first: the peak of 0.5 is halved to 0.25 and then
    // scaled by 3.2 to reach 0.8.
    then->setNormalizeAfter(true, 0.8);
    ASSERT_TRUE(run(*then, clip.get(), 0, 1000));
    after = framesOf(clip.get());
    EXPECT_FLOAT_EQ(after[500], 0.8f);
}

// DC offset: each channel's mean (double sums) is removed when some channel's mean is beyond
// 1.6e-05; a channel within it is shifted by its own small mean too.
TEST_F(ProcessesTest, DCOffsetRemovesEachChannelsMean)
{
    struct Row {
        const char* what;
        double left, right;
        bool runs;
    };
    // One channel beyond the limit is enough for a run, as the rows with 0.0 on the right show.
    // The row with 1.59e-05 and -1.59e-05 shows that the size of a mean counts and not its sign,
    // and that the two means are not added up.
    const Row rows[] = {
        {"0.1 and -0.05", 0.1, -0.05, true},
        {"0.0001 in one channel", 0.0001, 0.0, true},
        {"0.00001 in both", 0.00001, 0.00001, false},
        {"just under the limit", 1.59e-05, -1.59e-05, false},
        {"just over the limit", 1.61e-05, 0.0, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // An even number of frames gives as many high as low samples, 1000 each, so the wave
        // itself adds nothing to the mean.
        const int64_t frames = 2000;
        std::vector<float> before(size_t(frames * 2));
        for (int64_t f = 0; f < frames; ++f) {
            // A symmetric square wave around the offset: the mean is the offset.
            const float wave = f % 2 == 0 ? 0.25f : -0.25f;
            before[size_t(2 * f)] = wave + float(row.left);
            before[size_t(2 * f + 1)] = wave + float(row.right);
        }
        Ref<PAudioClip> clip(makeClip(before, 2));
        Ref<PDCOffset> dc(new PDCOffset);
        EXPECT_EQ(run(*dc, clip.get(), 0, int32_t(frames)), row.runs);
        const std::vector<float> after = framesOf(clip.get());
        // The means are worked out again from the stored samples and not taken from the row:
        // adding an offset to 0.25f rounds, so the real mean can differ slightly from the nominal
        // one.
        double sums[2] = {0.0, 0.0};
        for (int64_t f = 0; f < frames; ++f)
            for (int c = 0; c < 2; ++c)
                sums[c] += double(before[size_t(2 * f + c)]);
        for (int64_t f = 0; f < frames; ++f)
            for (int c = 0; c < 2; ++c) {
                // The mean is divided and negated in double, narrowed to float and then added in
                // float. The exact comparison holds only with these steps in this order.
                const float offset = row.runs ? float(-(sums[c] / double(frames))) : 0.0f;
                ASSERT_EQ(after[size_t(2 * f + c)], before[size_t(2 * f + c)] + offset) << f << " " << c;
            }
    }
}

// Each process's own fields follow the process's stored form and come back.
TEST_F(ProcessesTest, StoredFormsKeepTheirOwnFields)
{
    // The values differ from the default factor and level of 1.0 and are exact in binary, so
    // equality after reading shows that they were really stored.
    Ref<PGain> gain(new PGain);
    gain->setFactor(1.75);
    Ref<PNormalize> normalize(new PNormalize);
    normalize->setMaximumLevel(0.25);
    Ref<PAProcessWithNormalize> around(new PAProcessWithNormalize);
    around->setNormalizeBefore(true, 0.5);
    // The level is set although the step is off: it has to survive storing even while it is not in
    // use.
    around->setNormalizeAfter(false, 0.125);
    for (PAudioProcess* process : std::initializer_list<PAudioProcess*>{gain.get(), normalize.get(), around.get()}) {
        SCOPED_TRACE(process->getClassName());
        Ref<FMemoryStream> stream(new FMemoryStream);
        {
            // The inner scope ends the writing archive before the stream is rewound and read.
            FBinaryArchive out(stream.get(), true);
            ASSERT_TRUE(out.writeObject(process, true));
        }
        stream->seek(0, 0);
        FBinaryArchive in(stream.get(), false);
        // The reader asks only for the base class; the concrete class has to come from the stored
        // form, which the name check confirms.
        Ref<CmObject> back(in.readObject("PAudioProcess", true));
        ASSERT_TRUE(back);
        EXPECT_STREQ(back->getClassName(), process->getClassName());
        // The casts pick the checks that fit the class read back. An object of a wrong class could
        // skip all three blocks, so the name check above is what catches it.
        if (auto* g = dynamic_cast<PGain*>(back.get())) {
            EXPECT_EQ(g->getFactor(), 1.75);
        }
        if (auto* n = dynamic_cast<PNormalize*>(back.get())) {
            EXPECT_EQ(n->getMaximumLevel(), 0.25);
        }
        if (auto* a = dynamic_cast<PAProcessWithNormalize*>(back.get())) {
            EXPECT_TRUE(a->normalizesBefore());
            EXPECT_FALSE(a->normalizesAfter());
            EXPECT_EQ(a->getLevelBefore(), 0.5);
            EXPECT_EQ(a->getLevelAfter(), 0.125);
        }
    }
}

}} // namespace
} // namespace lumetra::test
