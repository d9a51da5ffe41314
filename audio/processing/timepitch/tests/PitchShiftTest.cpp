// "Pitch Shift" over the scripted library and the real one: levels and intervals, multi-shift
// passes mixed into one result of the range's length, the curve page's ratio at every block,
// the resampling path, what it refuses, and its stored forms.
#include "audio/fades/MInterpolator.h"
#include "audio/processing/timepitch/PQuoravelPitchProcess.h"
#include "audio/processing/timepitch/tests/TimePitchTestSupport.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

constexpr double kRate = 44100.0;

// A new process takes its starting values from the "Pitch Shift" defaults section, which outlives
// a single test and which rememberSettings writes to. Each test therefore begins by putting the
// stored values back.
class PitchShiftTest : public TimePitchFixture {
protected:
    // The defaults the start-up hook stored, for each test.
    void SetUp() override
    {
        TimePitchFixture::SetUp();
        FDefaults* section = FDefaultPool::getSection("Pitch Shift", 0, false);
        ASSERT_NE(section, nullptr);
        // Only these keys are reset here. Root, accuracy, formant mode, fine tune, curve range and
        // curve are put back by StoredFormsAndSettings, the test that changes them.
        section->setInt("TC Shiftcount", 1);
        section->setInt("TC MultiShift", 0);
        section->setInt("TC ModeUI", 0);
        section->setInt("TC Quality", 0);
        section->setInt("TC Time Correction", 1);
        section->setInt("TC Transpose", 2);
        section->setInt("TC Volume", 100);
    }
};

// Where the page word lies in a stored process: before the curve range and the curve's
// first class definition (here always new: tag -2, "MInterpolator").
size_t pageAt(const std::vector<uint8_t>& record)
{
    // The search pattern is the class tag -2 as a big-endian word, then the word 14, one more than
    // the 13 letters of the name, then the letters. The page and the curve range are one 4-byte
    // word each and come just before it, hence the 8 taken off at the end.
    const std::string name = "MInterpolator";
    std::vector<uint8_t> head = {0xFF, 0xFF, 0xFF, 0xFE, 0, 0, 0, uint8_t(name.size() + 1)};
    head.insert(head.end(), name.begin(), name.end());
    const auto found = std::search(record.begin(), record.end(), head.begin(), head.end());
    EXPECT_NE(found, record.end());
    return size_t(found - record.begin()) - 8;
}

// With two points of equal height, each block reads the same value whatever its position, so the
// expected shift depends on y and the curve range alone. Over the y range 0 to 1, the middle
// height 0.5 means no shift.
MInterpolator* flatCurve(double y)
{
    auto* curve = new MLinearInterpolator;
    curve->setRanges(0.0, 1.0, 0.0, 1.0);
    curve->addPoint(MPoint(0.0, y));
    curve->addPoint(MPoint(1.0, y));
    return curve;
}

TEST(PitchShiftRules, LevelsInIntegerDecibelSteps)
{
    // Each row is a level and its decibels. The rows sit on both sides of a step: 49 gives -7,
    // while 50 and 51 both give -6. Level 0 drops to -80 instead of following on from the -20 of
    // level 1, levels above 100 stay at 0 dB, and the two int32 extremes must land on the same
    // limits.
    const int32_t rows[][2] = {{0, -80}, {1, -20}, {4, -19}, {49, -7}, {50, -6}, {51, -6},
                               {75, -3}, {99, -1}, {100, 0}, {101, 0}, {-1, -80},
                               {INT32_MAX, 0}, {INT32_MIN, -80}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row[0]);
        EXPECT_EQ(PQuoravelPitchProcess::levelDb(row[0]), row[1]);
        // The gain follows from the whole-decibel step and not from the level itself, so levels 50
        // and 51 share one gain, 10^(-6/20) or about 0.501.
        EXPECT_DOUBLE_EQ(PQuoravelPitchProcess::levelGain(row[0]), std::pow(10.0, row[1] / 20.0));
    }
}

TEST(PitchShiftRules, IntervalsAndCurveShifts)
{
    struct Row {
        int32_t transpose, fineTune;
        double ratio;
    };
    // Fine tune counts in hundredths of a semitone and adds to the transpose before the power is
    // taken: -1 and -50 make -1.5 semitones, a ratio of 2^(-1.5/12) or about 0.917.
    const Row rows[] = {{12, 0, 2.0},  {0, 0, 1.0},  {-12, 0, 0.5}, {-1, -50, std::pow(2.0, -1.5 / 12.0)},
                        {16, 0, std::pow(2.0, 16.0 / 12.0)}, {0, 100, std::pow(2.0, 1.0 / 12.0)}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.transpose) + " " + std::to_string(row.fineTune));
        EXPECT_NEAR(PQuoravelPitchProcess::intervalRatio(row.transpose, row.fineTune), row.ratio, 1e-12);
    }
    // The height's place in the y range is stretched to -1..1 and multiplied by the curve range:
    // 0.75 lies halfway between the middle and the top, so 0.5 x 12 gives 6 semitones. The bottom
    // of the range gives the full shift downwards.
    EXPECT_DOUBLE_EQ(PQuoravelPitchProcess::curveSemitones(0.75, 0.0, 1.0, 12), 6.0);
    EXPECT_DOUBLE_EQ(PQuoravelPitchProcess::curveSemitones(0.5, 0.0, 1.0, 12), 0.0);
    EXPECT_DOUBLE_EQ(PQuoravelPitchProcess::curveSemitones(1.0, 0.0, 1.0, 16), 16.0);
    EXPECT_DOUBLE_EQ(PQuoravelPitchProcess::curveSemitones(0.0, 0.0, 1.0, 1), -1.0);
    // With yMin equal to yMax the height has no place within the range, and dividing by the
    // range's width would be 0 / 0; the rule is no shift.
    EXPECT_DOUBLE_EQ(PQuoravelPitchProcess::curveSemitones(0.5, 0.5, 0.5, 12), 0.0) << "an empty y range";
}

// Three voices: three passes over the whole range, each adding a third of its output at its
// level; a library that delivers fewer frames leaves silence up to the range's length.
TEST_F(PitchShiftTest, MultiShiftMixesEveryVoiceIntoOneResultOfTheRangesLength)
{
    StubLibrary stub = useStub();
    // The length is one full block of 8192 frames and a short one of 1000, so three voices make
    // six process calls. The range starts 300 frames into the clip and ends 200 before its end, so
    // a result of the wrong length or in the wrong place shows.
    const int32_t channels = 2, length = 8192 + 1000, before = 300, shortfall = 40;
    const std::vector<float> samples = sines(before + length + 200, channels, 330.0, kRate, 0.6f);
    Ref<PAudioClip> clip(makeClip(samples, channels));
    Ref<PQuoravelPitchProcess> process(new PQuoravelPitchProcess);
    process->setMultiShift(1);
    ASSERT_TRUE(process->setVoiceCount(3));
    process->setVoice(0, 2, 0, 100);
    process->setVoice(1, 4, 10, 50);
    process->setVoice(2, 7, -20, 0);
    stub.script(0, -1, 0, shortfall);
    ASSERT_TRUE(run(*process, clip.get(), before, length));

    const StubLibrary::Counts counts = stub.get();
    EXPECT_EQ(counts.news, 3);
    EXPECT_EQ(counts.processes, 6);
    EXPECT_EQ(counts.deletes, 3);
    const double ratios[] = {PQuoravelPitchProcess::intervalRatio(2, 0), PQuoravelPitchProcess::intervalRatio(4, 10),
                             PQuoravelPitchProcess::intervalRatio(7, -20)};
    // The passes run one after another, two calls each: call / 2 names the voice, an even call
    // carries the full block and an odd one the remainder. The time ratio stays 1 because only the
    // pitch may change.
    for (int32_t call = 0; call < 6; ++call) {
        float time = 0.0f, pitch = 0.0f;
        int32_t frames = 0;
        ASSERT_TRUE(stub.call(call, &time, &pitch, &frames));
        EXPECT_EQ(pitch, float(ratios[call / 2])) << "call " << call;
        EXPECT_EQ(time, 1.0f);
        EXPECT_EQ(frames, call % 2 == 0 ? 8192 : 1000);
    }
    EXPECT_EQ(stub.setup()->mode, 4);
    EXPECT_EQ(stub.setup()->quality, 2.0f);

    // The stub echoes at its gain: each frame is x (g0 + g1 + g2) / 3, the last frames silence.
    const float gains[] = {float(PQuoravelPitchProcess::levelGain(100)), float(PQuoravelPitchProcess::levelGain(50)),
                           float(PQuoravelPitchProcess::levelGain(0))};
    // The three levels are 0, -6 and -80 dB, so the gains add up to about 1.5013 and a frame
    // inside the delivered part comes out at about 0.5004 of its input. The silent voice still
    // counts in the division by three.
    const std::vector<float> result = framesOf(clip.get());
    ASSERT_EQ(result.size(), samples.size()) << "the range keeps its length";
    for (int64_t f = 0; f < length; ++f)
        for (int32_t c = 0; c < channels; ++c) {
            // Samples are interleaved, and f counts from the start of the range, not of the clip.
            const size_t i = size_t((before + f) * channels + c);
            float expected = 0.0f;
            if (f < length - shortfall)
                for (float g : gains)
                    expected = expected + (samples[i] * g) / 3.0f;
            ASSERT_NEAR(result[i], expected, 1e-6f) << "frame " << f;
        }
    // Frames ahead of the range are compared exactly, because they must not pass through the
    // library or the mix at all.
    for (int64_t i = 0; i < before * channels; ++i)
        ASSERT_EQ(result[size_t(i)], samples[size_t(i)]);
}

// The voice's level reaches the library as the gain in the setup record: 75 is -3 dB, about 0.708.
// The result must be the input times that gain once; a process that scaled the output again would
// give about 0.501 instead.
TEST_F(PitchShiftTest, OneVoiceWithoutMultiShiftIsOnePassAtItsLevel)
{
    StubLibrary stub = useStub();
    const std::vector<float> samples = sines(5000, 1, 330.0, kRate, 0.6f);
    Ref<PAudioClip> clip(makeClip(samples, 1));
    Ref<PQuoravelPitchProcess> process(new PQuoravelPitchProcess);
    process->setVoice(0, -5, 0, 75);
    process->setAccuracy(-4);
    process->setFormantMode(1);
    ASSERT_TRUE(run(*process, clip.get(), 0, 5000));
    EXPECT_EQ(stub.get().news, 1);
    EXPECT_EQ(stub.setup()->formantMode, 1.0f);
    EXPECT_EQ(stub.setup()->accuracy, -4.0f);
    EXPECT_FLOAT_EQ(stub.setup()->gain, float(std::pow(10.0, -3.0 / 20.0)));
    const std::vector<float> result = framesOf(clip.get());
    ASSERT_EQ(result.size(), samples.size());
    for (size_t i = 0; i < result.size(); ++i)
        ASSERT_FLOAT_EQ(result[i], samples[i] * stub.setup()->gain);
}

// The curve page: one pass in blocks of 512, the library's consistent-pitch mode, and the
// curve's ratio at every block (R 12, flat at 0.75: +6 semitones).
TEST_F(PitchShiftTest, TheCurvePageTakesTheCurvesRatioAtEveryBlock)
{
    StubLibrary stub = useStub();
    // Four full blocks and one of 100 frames, which makes the five process calls expected below.
    const int32_t length = 512 * 4 + 100;
    // The four rows share this clip, so each run works on the result of the one before. Only the
    // settings passed to the library and the frame counts are checked, and the length does not
    // change.
    Ref<PAudioClip> clip(makeClip(sines(length, 1, 330.0, kRate, 0.6f), 1));
    struct Row {
        double y;
        int32_t range;
        double semitones;
    };
    const Row rows[] = {{0.75, 12, 6.0}, {0.5, 12, 0.0}, {1.0, 16, 16.0}, {0.0, 1, -1.0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.y);
        // The counts below are those of a single run, so the stub starts afresh for each row.
        stub.reset();
        Ref<PQuoravelPitchProcess> process(new PQuoravelPitchProcess);
        process->setPage(1);
        process->setMultiShift(1); // one pass all the same
        ASSERT_TRUE(process->setVoiceCount(3));
        process->setCurveRange(row.range);
        Ref<MInterpolator> curve(flatCurve(row.y));
        process->setCurve(curve.get());
        ASSERT_TRUE(run(*process, clip.get(), 0, length));
        const StubLibrary::Counts counts = stub.get();
        EXPECT_EQ(counts.news, 1);
        ASSERT_EQ(counts.processes, 5);
        for (int32_t call = 0; call < counts.processes; ++call) {
            float time = 0.0f, pitch = 0.0f;
            int32_t frames = 0;
            ASSERT_TRUE(stub.call(call, &time, &pitch, &frames));
            EXPECT_FLOAT_EQ(pitch, float(std::pow(2.0, row.semitones / 12.0))) << "block " << call;
            EXPECT_EQ(frames, call < 4 ? 512 : 100);
        }
        EXPECT_EQ(stub.setup()->mode, 5);
        // The engine quality depends on the page as well as on the algorithm: the same algorithm 0
        // asks for 2 on the transpose page, as the multi-shift test checks.
        EXPECT_EQ(stub.setup()->quality, 1.0f) << "algorithm 0 on the curve page";
        EXPECT_EQ(stub.setup()->gain, 1.0f);
        EXPECT_EQ(process->getPosition(), 0);
        EXPECT_EQ(process->getPositionMaximum(), length);
    }
}

TEST_F(PitchShiftTest, WhatItRefuses)
{
    useLibrary(nullptr);
    const std::vector<float> samples = sines(3000, 1, 330.0, kRate, 0.6f);
    Ref<PAudioClip> clip(makeClip(samples, 1));
    // Both settings of time correction must behave alike here, although only one of them uses the
    // library to change the pitch.
    for (int32_t correction : {1, 0}) {
        SCOPED_TRACE(correction);
        Ref<PQuoravelPitchProcess> process(new PQuoravelPitchProcess);
        process->setTimeCorrection(correction);
        process->setSource(clip.get());
        EXPECT_FALSE(process->beginProcessing()) << "the resampling path needs the library too";
        // Algorithm 2 can begin with no library loaded, which also makes it the right setting for
        // the preview check below: the refusal there can only come from the preview flag.
        process->setAlgorithm(2);
        EXPECT_TRUE(process->beginProcessing());
        process->finishProcessing();
        // The flag belongs to a single shared run state, so it is cleared again at once; left set,
        // it would make later calls to beginProcessing fail.
        PAudioRunState::instance().previewing = true;
        EXPECT_FALSE(process->beginProcessing());
        PAudioRunState::instance().previewing = false;
    }
    StubLibrary stub = useStub();
    // A multi-shift preview on the Transpose page, and algorithm 2, render nothing.
    Ref<PQuoravelPitchProcess> process(new PQuoravelPitchProcess);
    // render is called directly here, without run or beginProcessing, so the source and the range
    // have to be set by hand.
    process->setSource(clip.get());
    process->setStart(0);
    process->setLength(3000);
    Ref<AudioAccessor> reader(new AudioAccessor(clip->getAudio(), 0, 0));
    reader->takeStreamFormat();
    process->setMultiShift(1);
    PAudioRunState::instance().previewing = true;
    EXPECT_FALSE(process->render(*reader, nullptr));
    // Multi-shift and the preview flag are both still on; changing the page alone turns the
    // refusal into a successful render.
    process->setPage(1);
    EXPECT_TRUE(process->render(*reader, nullptr)) << "the curve page previews";
    PAudioRunState::instance().previewing = false;
    // The preview flag is off by now and the page is still the curve page, which rendered a moment
    // ago, so the algorithm alone causes this refusal.
    process->setAlgorithm(2);
    EXPECT_FALSE(process->render(*reader, nullptr));
    // Library failures: New skips Delete, a failed block still deletes.
    process->setAlgorithm(0);
    // Back to a single pass on the transpose page, so that the only reason left for the runs below
    // to fail is the script.
    process->setPage(0);
    process->setMultiShift(0);
    // The first three columns go to the stub, the last is the number of deletes expected. In the
    // first row New itself fails, so there is nothing to delete; in the other two New succeeds and
    // its record must be deleted once, although the run fails.
    const int32_t scripts[][4] = {{1, -1, 0, 0}, {0, 0, 0, 1}, {0, -1, 3, 1}};
    for (const auto& script : scripts) {
        stub.reset();
        stub.script(script[0], script[1], script[2], 0);
        EXPECT_FALSE(run(*process, clip.get(), 0, 3000));
        EXPECT_EQ(stub.get().deletes, script[3]);
    }
    // After three failed runs the clip must still hold its original samples: a failure leaves no
    // partial result behind.
    EXPECT_EQ(framesOf(clip.get()), samples);
}

// Without time correction the range is resampled: 12 semitones up halve its length; a ratio
// of exactly 1 copies it with the gain alone.
TEST_F(PitchShiftTest, WithoutTimeCorrectionTheRangeIsResampled)
{
    // The stub has to be loaded although this path resamples, because beginProcessing refuses to
    // start without a library whether time correction is on or off.
    useLibrary(QUORAVEL_STUB);
    const int32_t channels = 2, length = 44100;
    const std::vector<float> samples = sines(length, channels, 440.0, kRate, 0.5f);
    struct Row {
        int32_t transpose, volume;
        double factor; // result length / range length
    };
    // The factor is the inverse of the interval's ratio: 12 semitones up double the speed, so
    // 44100 frames become about 22050, and 12 down make about 88200.
    const Row rows[] = {{12, 100, 0.5}, {-12, 100, 2.0}, {0, 50, 1.0}, {0, 100, 1.0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.transpose);
        Ref<PAudioClip> clip(makeClip(samples, channels));
        Ref<PQuoravelPitchProcess> process(new PQuoravelPitchProcess);
        process->setTimeCorrection(0);
        process->setVoice(0, row.transpose, 0, row.volume);
        ASSERT_TRUE(run(*process, clip.get(), 0, length));
        const std::vector<float> result = framesOf(clip.get());
        const double frames = double(result.size() / channels);
        EXPECT_NEAR(frames, length * row.factor, 64.0);
        if (row.transpose == 0) {
            ASSERT_EQ(result.size(), samples.size());
            const float gain = float(PQuoravelPitchProcess::levelGain(row.volume));
            // These comparisons are exact: with a ratio of 1 a sample is at most multiplied by the
            // gain, and at level 100 it must come back unchanged.
            for (size_t i = 0; i < result.size(); ++i)
                ASSERT_EQ(result[i], row.volume == 100 ? samples[i] : samples[i] * gain);
        } else {
            // Played at the same rate, the resampled sine sounds at ratio x 440 Hz.
            const std::vector<float> left = channelOf(result, channels, 0);
            // A factor of 0.5 gives 880 Hz and 2.0 gives 220 Hz, both inside the searched 100 to
            // 2000 Hz. Only the middle half of the result is measured, which keeps its edges out
            // of the reading.
            EXPECT_NEAR(peakFrequency(left, left.size() / 4, left.size() / 2, kRate, 100.0, 2000.0),
                        440.0 / row.factor, 4.0);
        }
    }
}

TEST_F(PitchShiftTest, StoredFormsAndSettings)
{
    Ref<PQuoravelPitchProcess> fresh(new PQuoravelPitchProcess);
    EXPECT_STREQ(fresh->getName().text(), "Pitch Shift");
    EXPECT_EQ(fresh->getOptions(), 0);
    EXPECT_EQ(fresh->getRoot(), 48);
    // All 15 entries are filled from the one stored transpose and volume, even though only one
    // voice is in use; index 14 is the last.
    EXPECT_EQ(fresh->getTranspose(14), 2) << "every entry takes the stored transpose";
    EXPECT_EQ(fresh->getVolume(14), 100);
    EXPECT_EQ(fresh->getCurveRange(), 1);
    // getCurve hands out a reference that the caller has to release, so each result goes into a
    // Ref.
    Ref<MInterpolator> stored(fresh->getCurve());
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->isA("MLinearInterpolator"));
    EXPECT_DOUBLE_EQ(stored->getValueAt(0.3), 0.5);
    EXPECT_EQ(PQuoravelPitchProcess::defaultTranspose(), 2);
    EXPECT_EQ(PQuoravelPitchProcess::defaultVolume(), 100);

    // The values set from here on differ from those of a fresh process, so a field that is lost or
    // read from the wrong place shows up after the round trip.
    Ref<PQuoravelPitchProcess> process(new PQuoravelPitchProcess);
    ASSERT_TRUE(process->setVoiceCount(3));
    process->setVoice(0, 3, 5, 90);
    process->setVoice(1, -7, -10, 40);
    process->setVoice(2, 12, 0, 0);
    process->setRoot(60);
    process->setAccuracy(2);
    process->setFormantMode(1);
    process->setTimeCorrection(0);
    process->setMultiShift(1);
    process->setPage(1);
    process->setCurveRange(9);
    Ref<MInterpolator> curve(flatCurve(0.25));
    process->setCurve(curve.get());
    const std::vector<uint8_t> record = recordOf(process.get());
    {
        Ref<CmObject> back(readRecord(record, "PQuoravelPitchProcess"));
        auto* read = dynamic_cast<PQuoravelPitchProcess*>(back.get());
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->getVoiceCount(), 3);
        EXPECT_EQ(read->getTranspose(1), -7);
        EXPECT_EQ(read->getFineTune(1), -10);
        EXPECT_EQ(read->getVolume(1), 40);
        EXPECT_EQ(read->getTranspose(2), 12);
        EXPECT_EQ(read->getRoot(), 60);
        EXPECT_EQ(read->getAccuracy(), 2);
        EXPECT_EQ(read->getFormantMode(), 1);
        EXPECT_EQ(read->getTimeCorrection(), 0);
        EXPECT_EQ(read->getMultiShift(), 1);
        EXPECT_EQ(read->getPage(), 1);
        EXPECT_EQ(read->getCurveRange(), 9);
        Ref<MInterpolator> readCurve(read->getCurve());
        EXPECT_DOUBLE_EQ(readCurve->getValueAt(0.5), 0.25);
    }
    // Version 0 stored no page, range or curve: the constructor's stay.
    const size_t tail = record.size() - pageAt(record);
    {
        Ref<CmObject> back(readRecord(olderRecord(record, "PQuoravelPitchProcess", 0, tail), "PQuoravelPitchProcess"));
        auto* read = dynamic_cast<PQuoravelPitchProcess*>(back.get());
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->getVoiceCount(), 3);
        EXPECT_EQ(read->getPage(), 0);
        EXPECT_EQ(read->getCurveRange(), 1);
        Ref<MInterpolator> readCurve(read->getCurve());
        EXPECT_DOUBLE_EQ(readCurve->getValueAt(0.5), 0.5);
    }
    // Voice counts outside 1..15 are no document of ours.
    for (int32_t count : {0, 1, 15, 16, -1}) {
        SCOPED_TRACE(count);
        Ref<PQuoravelPitchProcess> voices(new PQuoravelPitchProcess);
        std::vector<uint8_t> bytes = recordOf(voices.get());
        // The count is the first word after the process part: found as the stored 1.
        const std::vector<uint8_t> one = {0, 0, 0, 1};
        // Counting back from the page, a one-voice body has five words, the 2-byte root, three
        // words for the single voice and the count itself, 38 bytes in all. The assertion below
        // checks this layout before any byte is changed.
        const size_t bodyEnd = pageAt(bytes);
        // voice count (4) + 3 x 4 + root (2) + 5 x 4 come before the page.
        const size_t countAt = bodyEnd - (4 + 12 + 2 + 20);
        ASSERT_TRUE(std::equal(one.begin(), one.end(), bytes.begin() + long(countAt)));
        if (count >= 1 && count <= 15) {
            // A valid count needs its entries.
            std::vector<uint8_t> entries(size_t(count - 1) * 12, 0);
            std::vector<uint8_t> grown(bytes.begin(), bytes.begin() + long(countAt + 4 + 12));
            // transposes, fine tunes, volumes: 1 entry each in the original, count here.
            grown.resize(countAt + 4);
            // The stored order is by kind, not by voice: all transposes, then all fine tunes, then
            // all volumes. Each entry holds its own index, so with 15 voices the last transpose
            // reads back as 14, which proves that the whole list was read.
            for (int part = 0; part < 3; ++part)
                for (int32_t i = 0; i < count; ++i)
                    grown.insert(grown.end(), {0, 0, 0, uint8_t(i)});
            // The rest is taken from 16 bytes past the count's position, after the old count and
            // its three single entries.
            grown.insert(grown.end(), bytes.begin() + long(countAt + 16), bytes.end());
            bytes = olderRecord(grown, "PQuoravelPitchProcess", 1, 0);
        }
        // The count is written high byte first, like the other words of the record, so -1 becomes
        // four bytes of 0xFF.
        bytes[countAt] = uint8_t(uint32_t(count) >> 24);
        bytes[countAt + 1] = uint8_t(uint32_t(count) >> 16);
        bytes[countAt + 2] = uint8_t(uint32_t(count) >> 8);
        bytes[countAt + 3] = uint8_t(count);
        Ref<CmObject> back(readRecord(bytes, "PQuoravelPitchProcess"));
        EXPECT_EQ(back.get() != nullptr, count >= 1 && count <= 15);
        if (back) {
            auto* read = static_cast<PQuoravelPitchProcess*>(back.get());
            EXPECT_EQ(read->getVoiceCount(), count);
            EXPECT_EQ(read->getTranspose(count - 1), count - 1);
        }
    }

    process->rememberSettings();
    FDefaults* section = FDefaultPool::getSection("Pitch Shift", 0, false);
    EXPECT_EQ(section->getInt("TC Root"), 60);
    // Only the first voice's transpose is remembered. A new process therefore has three voices
    // again, but each entry starts at 3, not at the -7 and 12 of the second and third.
    EXPECT_EQ(section->getInt("TC Transpose"), 3);
    EXPECT_EQ(section->getInt("TC Shiftcount"), 3);
    EXPECT_EQ(section->getInt("TC ModeUI"), 1);
    EXPECT_EQ(section->getInt("TC MinMax Transpose"), 9);
    Ref<PQuoravelPitchProcess> remembered(new PQuoravelPitchProcess);
    EXPECT_EQ(remembered->getVoiceCount(), 3);
    EXPECT_EQ(remembered->getTranspose(14), 3);
    Ref<MInterpolator> rememberedCurve(remembered->getCurve());
    EXPECT_DOUBLE_EQ(rememberedCurve->getValueAt(0.5), 0.25);
    // These keys are not covered by SetUp, so they are put back here; otherwise a process made in
    // a later test would start with root 60, curve range 9 and a curve at 0.25.
    section->setInt("TC Root", 48);
    section->setInt("TC MinMax Transpose", 1);
    section->setInt("TC Accuracy", 0);
    section->setInt("TC Formant Mode", 0);
    section->setInt("TC Fine Tune", 0);
    section->setObject("Curve", flatCurve(0.5));
}

#ifdef QUORAVEL_SHIM
// The real library: +12 semitones double a sine's frequency at the same length.
TEST_F(PitchShiftTest, TheRealLibraryShiftsAnOctaveAtTheSameLength)
{
    useLibrary(QUORAVEL_SHIM);
    const int32_t channels = 2, length = int32_t(kRate * 2);
    const std::vector<float> samples = sines(length, channels, 440.0, kRate, 0.5f);
    Ref<PAudioClip> clip(makeClip(samples, channels));
    Ref<PQuoravelPitchProcess> process(new PQuoravelPitchProcess);
    process->setVoice(0, 12, 0, 100);
    ASSERT_TRUE(run(*process, clip.get(), 0, length));
    const std::vector<float> result = framesOf(clip.get());
    ASSERT_EQ(result.size(), samples.size()) << "padded to the range's length";
    for (int32_t c = 0; c < channels; ++c) {
        SCOPED_TRACE(c);
        const std::vector<float> channel = channelOf(result, channels, c);
        // Channel c carries a sine of 440 x (c + 1) Hz, so an octave up gives 880 and 1760 Hz. The
        // 22050 samples measured start half a second in, past the start of the output, and at this
        // rate they resolve about 2 Hz, which is the tolerance.
        EXPECT_NEAR(peakFrequency(channel, channel.size() / 4, 22050, kRate, 200.0, 4000.0), 880.0 * (c + 1), 2.0);
    }
}
#endif

}} // namespace
} // namespace lumetra::test
