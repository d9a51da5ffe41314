// Fades and envelope, echo, phase reverse, stereo functions and merge clipboard
// run over ranges of float clips: the results against values worked out here,
// their start-up sections, setups, refusals and stored forms.
#include "audio/fades/MInterpolator.h"
#include "audio/fades/MSpline.h"
#include "audio/processing/shaping/PAudioMerger.h"
#include "audio/processing/shaping/PChannelProcesses.h"
#include "audio/processing/shaping/PEcho.h"
#include "audio/processing/shaping/PFadeProcess.h"
#include "audio/processing/shaping/PNoiseGate.h"
#include "audio/processing/shaping/tests/ShapingTestSupport.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/misc/UClipboard.h"
#include "foundation/presets/FPresetPointer.h"
#include "foundation/settings/FDefaults.h"
#include "foundation/text/CmString.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"

#include <memory>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

// Runs the shaping processes over ranges of generated float clips and checks the frames, inside
// and outside the range, against values computed in the test. Most tests walk a table of rows,
// build a fresh clip for each, run the process in place and read the result with framesOf().
// Settings travel between objects through the default sections: startUp() fills an empty one,
// rememberSettings() writes the current values and the next object's constructor picks them up.
// The sections, the clipboard and the run state are shared by all objects, so tests put them into
// a known state before relying on them.
class ShapingTest : public ShapingFixture {};

// Copies the points into plain pairs so that a whole curve can be compared with one ==, exactly
// and in order. The curve must not be null.
std::vector<std::pair<double, double>> pointsOf(MInterpolator* curve)
{
    std::vector<std::pair<double, double>> points;
    for (int32_t i = 0; i < curve->getPointCount(); ++i)
        points.emplace_back(curve->getPoint(i)->x, curve->getPoint(i)->y);
    return points;
}

TEST_F(ShapingTest, StartUpRegistersTheComponentsAndFillsOnlyEmptySections)
{
    // The entry goes in before the start-up hooks run, so that PFadeOut::startUp() meets a section
    // that is not empty.
    FDefaults* kept = FDefaultPool::getSection("Fade Out", 0, true);
    kept->setInt("Something Else", 7);
    // The hooks ran at registration; the fixture emptied their sections, so run
    // them again.
    for (bool (*hook)() : {&PFadeIn::startUp, &PFadeOut::startUp, &PEnvelope::startUp, &PEcho::startUp,
             &PPhaseReverse::startUp, &PStereoProcess::startUp, &PNoiseGate::startUp, &PAudioMerger::startUp})
        ASSERT_TRUE(hook());
    for (const char* name : {"Fade In", "Fade Out", "Envelope", "Simple Echo", "Phase Reverse", "Stereo Flip",
             "Noise Gate", "Merge Clipboard"}) {
        SCOPED_TRACE(name);
        // Components are created by category and display name, so this fails for a process that
        // was not registered under exactly this name.
        Ref<CmObject> made(FComponentManager::createComponent(nullptr, "Audio Process", name));
        ASSERT_TRUE(made);
        EXPECT_TRUE(made->isA("PAudioProcess"));
    }
    auto* fadeIn = dynamic_cast<MInterpolator*>(FDefaultPool::getObject("Fade In", "Curve", "MInterpolator", 0));
    ASSERT_NE(fadeIn, nullptr);
    EXPECT_TRUE(fadeIn->isA("MFramedSpline"));
    using Points = std::vector<std::pair<double, double>>;
    // The default curve counts in percent on both axes; a run stretches it to frames and to a gain
    // of 0 to 1.
    EXPECT_EQ(pointsOf(fadeIn), (Points{{0, 0}, {50, 50}, {100, 100}}));
    // A section that holds anything is left as it is, even without a curve.
    EXPECT_EQ(FDefaultPool::getObject("Fade Out", "Curve", "MInterpolator", 0), nullptr);
    EXPECT_EQ(FDefaultPool::getSection("Fade Out", 0, false)->getInt("Something Else"), 7);
    // makeDefaultFadeCurve() hands over a reference that the caller must release, which the
    // deleter does even when an expectation fails. The falling curve is checked directly because
    // the section above holds none.
    std::unique_ptr<MInterpolator, void (*)(MInterpolator*)> fadeOut(
        makeDefaultFadeCurve(false), [](MInterpolator* c) { c->release(); });
    EXPECT_EQ(pointsOf(fadeOut.get()), (Points{{0, 100}, {50, 50}, {100, 0}}));
    // The envelope's hook succeeds without storing anything, so its section may be absent or
    // empty.
    FDefaults* envelope = FDefaultPool::getSection("Envelope", 0, false);
    EXPECT_TRUE(!envelope || envelope->isEmpty());
    EXPECT_EQ(FDefaultPool::getSection("Phase Reverse", 0, false)->getInt("Mode"), 0);
    EXPECT_EQ(FDefaultPool::getSection("Stereo Flip", 0, false)->getInt("Mode"), 0);
    EXPECT_EQ(FDefaultPool::getSection("Merge Clipboard", 0, false)->getDouble("Default Relation"), 0.5);
    FDefaults* gate = FDefaultPool::getSection("Noise Gate", 0, false);
    EXPECT_EQ(gate->getDouble("Threshold"), 0.1);
    EXPECT_EQ(gate->getInt("OpeningTime"), 100);
    EXPECT_EQ(gate->getInt("AttackTime"), 5);
    EXPECT_EQ(gate->getInt("ReleaseTime"), 30);
    EXPECT_EQ(gate->getInt("LinkedChannel"), 1);
    EXPECT_NE(gate->getDouble("Wet Coefficient"), 0.0) << "the framework's entries";
    // The echo's section gets no defaults: a first echo starts from the
    // constructor's values.
    Ref<PEcho> echo(new PEcho);
    EXPECT_EQ(echo->getEchoTime(), 500);
    EXPECT_EQ(echo->getRelation(), 0.5);
    EXPECT_FALSE(echo->normalizesBefore() || echo->normalizesAfter());
    EXPECT_EQ(echo->getLevelBefore(), 1.0);
    EXPECT_EQ(echo->getLevelAfter(), 1.0);
    EXPECT_EQ(echo->getOptions(), 26);
    EXPECT_EQ(Ref<PNoiseGate>(new PNoiseGate)->getOptions(), 27);
    EXPECT_EQ(Ref<PFadeIn>(new PFadeIn)->getOptions(), 0);
}

// Every frame of a stereo range is multiplied by the curve's value at its
// offset, the curve stretched over the range (x 0 .. 1000, y 0 .. 1); both
// channels get the same gain and the gain is not clamped.
TEST_F(ShapingTest, FadesMultiplyEachFrameByTheCurveAtItsOffset)
{
    auto rising = [] { return makeDefaultFadeCurve(true); };
    auto falling = [] { return makeDefaultFadeCurve(false); };
    auto above = [] {
        // A curve above its own top: a gain of 2 at the end.
        auto* curve = new MLinearInterpolator;
        // The ranges are set before the points, since stretching a curve to new ranges moves its
        // points along. The second point lies above the y range of 0 to 1 on purpose.
        curve->setRanges(0.0, 1.0, 0.0, 1.0);
        curve->addPoint(MPoint(0.0, 1.0));
        curve->addPoint(MPoint(1.0, 2.0));
        curve->pointsChanged();
        return static_cast<MInterpolator*>(curve);
    };
    struct Row {
        const char* what;
        std::function<PFadeProcess*()> make;
        std::function<MInterpolator*()> curve;
    };
    const Row rows[] = {
        {"fade in", [] { return new PFadeIn; }, rising},
        {"fade out", [] { return new PFadeOut; }, falling},
        {"envelope over its top", [] { return new PEnvelope; }, above},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::vector<float> before = tones(20000, 2);
        Ref<PAudioClip> clip(makeClip(before, 2));
        Ref<PFadeProcess> fade(row.make());
        MInterpolator* curve = row.curve();
        fade->setCurve(curve);
        // The range covers frames 3000 to 3999, leaving audio on both sides that must stay
        // untouched.
        ASSERT_TRUE(run(*fade, clip.get(), 3000, 1000));
        // The value the run reads, from a copy stretched as the run stretches it.
        auto* expected = static_cast<MInterpolator*>(curve->clone());
        expected->setRanges(0.0, 1000.0, 0.0, 1.0);
        expected->pointsChanged();
        const std::vector<float> after = framesOf(clip.get());
        ASSERT_EQ(after.size(), before.size());
        for (size_t f = 0; f < 20000; ++f)
            for (size_t c = 0; c < 2; ++c) {
                const size_t i = 2 * f + c;
                // The last frame inside has offset 999, not 1000, so a curve's end point is never
                // quite reached: the linear one gives 1.999 there instead of 2.
                const bool inside = f >= 3000 && f < 4000;
                // The product is formed in double and rounded to float once. The comparison below
                // is exact, so a run that rounds at another point fails it.
                const float want
                    = inside ? float(double(before[i]) * expected->getValueAt(double(f - 3000))) : before[i];
                ASSERT_EQ(after[i], want) << "frame " << f << " channel " << c;
            }
        expected->release();
        curve->release();
    }
}

TEST_F(ShapingTest, TheEnvelopeStartsFlatAndAFadeWithoutCurveRefusesToRun)
{
    const std::vector<float> before = tones(5000, 1);
    Ref<PAudioClip> clip(makeClip(before, 1));
    Ref<PEnvelope> envelope(new PEnvelope);
    // No start-up hook has run in this test, so the curve comes from the envelope itself. A gain
    // of exactly 1 returns every sample bit for bit.
    ASSERT_TRUE(run(*envelope, clip.get(), 0, 5000));
    EXPECT_EQ(framesOf(clip.get()), before) << "a flat curve at full level";
    // A stored envelope comes back in the next one.
    auto* stored = makeDefaultFadeCurve(true);
    envelope->setCurve(stored);
    // The process keeps its own reference to the curve, so the test can drop its own before the
    // settings are stored.
    stored->release();
    envelope->rememberSettings();
    Ref<PEnvelope> next(new PEnvelope);
    // getCurve() returns a reference that the caller has to release. Three points starting at 0
    // tell the stored rising curve from the flat one at full level.
    MInterpolator* curve = next->getCurve();
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->getPointCount(), 3);
    EXPECT_EQ(curve->getPoint(0)->y, 0.0);
    curve->release();
    // Without a curve there is no worker, no run and no edit file.
    std::filesystem::remove_all(folder / "Edits");
    Ref<PFadeIn> bare(new PFadeIn);
    bare->setCurve(nullptr);
    EXPECT_FALSE(run(*bare, clip.get(), 0, 5000));
    EXPECT_TRUE(editFiles().empty());
    // Storing the settings of a process without a curve must succeed and leave no curve in the
    // section.
    bare->rememberSettings();
    EXPECT_EQ(FDefaultPool::getObject("Fade In", "Curve", "MInterpolator", 0), nullptr);
}

TEST_F(ShapingTest, EditingTheCurveRestartsAPreviewAndOtherSendersDoNot)
{
    Ref<PFadeOut> fade(new PFadeOut);
    MInterpolator* curve = makeDefaultFadeCurve(false);
    fade->setCurve(curve);
    PAudioRunState& state = PAudioRunState::instance();
    // The run state is a single shared object. The flag is cleared before each step, so that a
    // true can only come from that step.
    state.restart = false;
    Ref<MFramedSpline> other(new MFramedSpline);
    // update() is called directly with an object that is not the fade's curve; the sender decides
    // whether a preview restarts.
    fade->update(other.get(), 1);
    EXPECT_FALSE(state.restart);
    curve->movePoint(1, MPoint(50.0, 80.0));
    curve->pointsChanged();
    EXPECT_TRUE(state.restart);
    // A curve let go of reports nothing any more.
    fade->setCurve(other.get());
    state.restart = false;
    curve->pointsChanged();
    EXPECT_FALSE(state.restart);
    curve->release();
}

// An editor that replaces the curve wherever it is shared (another kind of curve with the
// same points) gives the process the new curve and restarts a preview; the old curve then
// reports nothing to it.
TEST_F(ShapingTest, ACurveReplacedWhereItIsSharedBecomesTheProcesssCurve)
{
    Ref<PFadeIn> fade(new PFadeIn);
    MInterpolator* curve = makeDefaultFadeCurve(true);
    fade->setCurve(curve);
    // The editor is a bare object that only serves as the identity passed to the preset pointer.
    CmObject editor;
    FPresetPointer shown;
    shown.set(curve, &editor);
    auto* linear = new MLinearInterpolator;
    // The replacement has the same points but another class, so the check below compares the
    // pointers and not the points.
    linear->copyPoints(*curve);
    linear->setRanges(0.0, 100.0, 0.0, 100.0);
    linear->pointsChanged();
    PAudioRunState& state = PAudioRunState::instance();
    state.restart = false;
    // The fade is not told directly: it has to learn of the new curve because it shares the old
    // one with the preset pointer.
    shown.applyTo(linear, &editor);
    EXPECT_TRUE(state.restart);
    MInterpolator* now = fade->getCurve();
    EXPECT_EQ(now, linear);
    // The failed expectation above would not end the test, so a null curve must be kept from the
    // release.
    if (now)
        now->release();
    state.restart = false;
    curve->pointsChanged();
    EXPECT_FALSE(state.restart) << "the replaced curve is let go of";
    // The process must now listen to the replacement, or edits made after the swap would no longer
    // reach a preview.
    linear->pointsChanged();
    EXPECT_TRUE(state.restart);
    // The preset pointer lets go of its curve before the test gives up its own two references.
    shown.set(nullptr, nullptr);
    linear->release();
    curve->release();
}

// D = trunc(time x rate), at least one frame; the block is the largest multiple
// of D up to 16384, or D itself from 16384 on.
TEST_F(ShapingTest, TheEchoDelayAndItsBlockAreWholeDelayLengths)
{
    struct Row {
        int32_t ms;
        double rate;
        int32_t delay, block;
    };
    // At 100 ms the delay is 4410 frames and three of them fit into 16384, giving 13230. A delay
    // of 8192 fits twice, but 8193 only once, since two would need 16386. A time of 0 still gives
    // one frame, because no block could be built from a delay of nothing.
    const Row rows[] = {
        {500, 44100.0, 22050, 22050},
        {100, 44100.0, 4410, 13230},
        {0, 44100.0, 1, 16384},
        {1, 1000.0, 1, 16384},
        {8192, 1000.0, 8192, 16384},
        {16383, 1000.0, 16383, 16383},
        {16384, 1000.0, 16384, 16384},
        {16385, 1000.0, 16385, 16385},
        {8193, 1000.0, 8193, 8193},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.ms) + " ms at " + std::to_string(row.rate));
        EXPECT_EQ(PEcho::delayFrames(row.ms, row.rate), row.delay);
        // The block size is computed from the row's expected delay, not from the result above, so
        // an error in one function does not hide or cause one in the other.
        EXPECT_EQ(PEcho::blockSizeFor(row.delay), row.block);
    }
}

// out[t] = r x[t] + (1 - r) x[t - D], silence before the range; blocks of
// several delay lengths and a last short block carry the delay line across.
TEST_F(ShapingTest, TheEchoAddsTheRangeOneDelayLater)
{
    struct Row {
        const char* what;
        int32_t ms;
        double relation;
        int32_t length;
    };
    // The first row fills three blocks of 13230 frames and leaves 310, the second fills two of
    // 22050 and leaves 5900. In the last row the range ends before the delay of 22050 frames is
    // over, so the result is just 0.7 times the input.
    const Row rows[] = {
        {"100 ms, three delays a block", 100, 0.3, 40000},
        {"500 ms, a block per delay", 500, 0.5, 50000},
        {"relation 1 leaves the audio", 100, 1.0, 30000},
        {"relation 0 gives the delayed copy", 100, 0.0, 30000},
        {"a range shorter than the delay", 500, 0.7, 20000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::vector<float> before = tones(60000, 2);
        Ref<PAudioClip> clip(makeClip(before, 2));
        Ref<PEcho> echo(new PEcho);
        echo->setEchoTime(row.ms);
        echo->setRelation(row.relation);
        // A start inside the clip puts real audio before the range, which must not leak into the
        // echo.
        const int32_t start = 5000;
        ASSERT_TRUE(run(*echo, clip.get(), start, row.length));
        // 44100 frames a second are 441 for every 10 ms, so integer arithmetic gives the delay
        // exactly for these times, without using PEcho's own function.
        const int64_t d = int64_t(row.ms) * 441 / 10;
        const std::vector<float> after = framesOf(clip.get());
        for (int64_t f = 0; f < 60000; ++f)
            for (int64_t c = 0; c < 2; ++c) {
                const size_t i = size_t(2 * f + c);
                float want = before[i];
                if (f >= start && f < start + row.length) {
                    // The first delayed sample at 100 ms appears at frame 5000 + 4410 = 9410 and
                    // is the input of frame 5000. The sample is taken from the unprocessed input,
                    // so the echo repeats once and does not feed back.
                    const double delayed = f - d >= start ? double(before[size_t(2 * (f - d) + c)]) : 0.0;
                    want = float(row.relation * double(before[i]) + (1.0 - row.relation) * delayed);
                }
                ASSERT_EQ(after[i], want) << "frame " << f << " channel " << c;
            }
    }
}

TEST_F(ShapingTest, TheEchoSetupKeepsTheTimeInItsRangeAndTheSectionKeepsTheSettings)
{
    Ref<PEcho> echo(new PEcho);
    // The setup works on the echo and is declared after it, so it is destroyed first.
    std::unique_ptr<PAudioSetup> setup(echo->createSetup());
    ASSERT_TRUE(setup);
    struct Row {
        double set;
        int32_t time;
    };
    // The values lie below, on and just above the limits 1 and 10000. The echo time is read after
    // valueTest(), whereas the mix further down is read straight after setValue().
    for (const Row& row :
        {Row{0.0, 1}, Row{1.0, 1}, Row{2.0, 2}, Row{9999.0, 9999}, Row{10000.0, 10000}, Row{10001.0, 10000}}) {
        setup->setValue("Echo length", row.set);
        EXPECT_EQ(setup->valueTest(), 0);
        EXPECT_EQ(echo->getEchoTime(), row.time) << row.set;
    }
    setup->setValue("Effect mix (%)", 25.0);
    EXPECT_EQ(echo->getRelation(), 0.25) << "the relation follows at once";
    echo->setNormalizeAfter(true, 0.8);
    echo->rememberSettings();
    Ref<PEcho> next(new PEcho);
    // The last row asked for 10001, so it is the limited value that was stored and comes back.
    EXPECT_EQ(next->getEchoTime(), 10000);
    EXPECT_EQ(next->getRelation(), 0.25);
    EXPECT_TRUE(next->normalizesAfter());
    EXPECT_EQ(next->getLevelAfter(), 0.8);
    EXPECT_FALSE(next->normalizesBefore());
}

// Mode 0 inverts every channel; otherwise channel k (1 .. c) when mode AND k is
// not 0.
TEST_F(ShapingTest, PhaseReverseInvertsTheChannelsOfItsMode)
{
    struct Row {
        const char* what;
        int32_t channels, mode;
        std::vector<bool> inverted;
    };
    // The third channel flips in both modes, since 3 AND 1 is 1 and 3 AND 2 is 2.
    const Row rows[] = {
        {"mono", 1, 0, {true}},
        {"stereo, all", 2, 0, {true, true}},
        {"stereo, left", 2, 1, {true, false}},
        {"stereo, right", 2, 2, {false, true}},
        {"three channels, left", 3, 1, {true, false, true}},
        {"three channels, right", 3, 2, {false, true, true}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::vector<float> before = tones(3000, row.channels);
        Ref<PAudioClip> clip(makeClip(before, row.channels));
        Ref<PPhaseReverse> phase(new PPhaseReverse);
        phase->setMode(row.mode);
        // The source is set before createSetup(), because its channel count decides whether there
        // is a setup at all: with one channel there is nothing to choose.
        phase->setSource(clip.get());
        std::unique_ptr<PAudioSetup> setup(phase->createSetup());
        if (row.channels == 1) {
            EXPECT_FALSE(setup) << "a mono clip runs without a dialog";
            EXPECT_EQ(phase->getMode(), 0);
        } else {
            ASSERT_TRUE(setup);
            EXPECT_EQ(setup->getValue("Phase Reverse on"), row.mode);
        }
        ASSERT_TRUE(run(*phase, clip.get(), 1000, 1500));
        const std::vector<float> after = framesOf(clip.get());
        for (size_t f = 0; f < 3000; ++f)
            for (size_t c = 0; c < size_t(row.channels); ++c) {
                const size_t i = f * size_t(row.channels) + c;
                const bool flips = f >= 1000 && f < 2500 && row.inverted[c];
                ASSERT_EQ(after[i], flips ? -before[i] : before[i]) << "frame " << f << " channel " << c;
            }
        // The same process runs again over its own result. Negation loses no bits, so the
        // comparison with the input can be exact.
        ASSERT_TRUE(run(*phase, clip.get(), 1000, 1500));
        EXPECT_EQ(framesOf(clip.get()), before) << "twice gives the input back";
    }
}

TEST_F(ShapingTest, StereoModesRearrangeTheChannels)
{
    struct Row {
        const char* what;
        int32_t mode;
        float left, right, wantLeft, wantRight;
    };
    // Merge gives half the sum: (0.25 - 0.5) / 2 = -0.125. Subtract gives right minus left,
    // limited to -1 .. 1: 0.8 + 0.8 = 1.6 becomes 1, while 0.5 + 0.25 = 0.75 passes unchanged. A
    // mode outside 0 to 4 leaves the frames alone.
    const Row rows[] = {
        {"flip", 0, 0.25f, -0.5f, -0.5f, 0.25f},
        {"left to stereo", 1, 0.25f, -0.5f, 0.25f, 0.25f},
        {"right to stereo", 2, 0.25f, -0.5f, -0.5f, -0.5f},
        {"merge", 3, 0.25f, -0.5f, -0.125f, -0.125f},
        {"merge of opposites", 3, 1.0f, -1.0f, 0.0f, 0.0f},
        {"subtract above the limit", 4, -0.8f, 0.8f, 1.0f, 1.0f},
        {"subtract below the limit", 4, 0.8f, -0.8f, -1.0f, -1.0f},
        {"subtract at the limit", 4, -0.5f, 0.5f, 1.0f, 1.0f},
        {"subtract just inside", 4, -0.25f, 0.5f, 0.75f, 0.75f},
        {"subtract of equals", 4, 0.3f, 0.3f, 0.0f, 0.0f},
        {"an unknown mode", 5, 0.25f, -0.5f, 0.25f, -0.5f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The frame is given twice to show that the work goes on past the first one.
        float frames[] = {row.left, row.right, row.left, row.right};
        PStereoProcess::apply(frames, 2, row.mode);
        EXPECT_EQ(frames[0], row.wantLeft);
        EXPECT_EQ(frames[1], row.wantRight);
        EXPECT_EQ(frames[2], row.wantLeft);
        EXPECT_EQ(frames[3], row.wantRight);
    }
    // A run over a range of a stereo clip; flip twice gives the input back.
    const std::vector<float> before = tones(4000, 2);
    Ref<PAudioClip> clip(makeClip(before, 2));
    Ref<PStereoProcess> stereo(new PStereoProcess);
    std::unique_ptr<PAudioSetup> setup(stereo->createSetup());
    setup->setValue("Mode", 0);
    ASSERT_TRUE(run(*stereo, clip.get(), 500, 3000));
    const std::vector<float> flipped = framesOf(clip.get());
    for (size_t f = 0; f < 4000; ++f) {
        const bool inside = f >= 500 && f < 3500;
        ASSERT_EQ(flipped[2 * f], before[2 * f + (inside ? 1 : 0)]) << f;
        ASSERT_EQ(flipped[2 * f + 1], before[2 * f + (inside ? 0 : 1)]) << f;
    }
    ASSERT_TRUE(run(*stereo, clip.get(), 500, 3000));
    EXPECT_EQ(framesOf(clip.get()), before);
    // The setup limits the mode to 0 .. 4, so -1 becomes 0 and 5 becomes 4, and the mode that
    // changes nothing cannot be chosen here.
    for (double set : {-1.0, 4.0, 5.0}) {
        setup->setValue("Mode", set);
        EXPECT_EQ(stereo->getMode(), set < 0 ? 0 : 4) << set;
    }
}

TEST_F(ShapingTest, StereoFunctionsRefuseAClipWithoutTwoChannels)
{
    // One channel too few and one too many: anything but exactly two is refused.
    for (int32_t channels : {1, 3}) {
        SCOPED_TRACE(channels);
        Ref<PAudioClip> clip(makeClip(tones(1000, channels), channels));
        Ref<PStereoProcess> stereo(new PStereoProcess);
        stereo->setSource(clip.get());
        stereo->setLength(1000);
        // The alert records are kept across both turns of the loop, so the test checks that
        // exactly one was added.
        const size_t alertsBefore = alerts.records().size();
        EXPECT_FALSE(stereo->runDialog(0));
        ASSERT_EQ(alerts.records().size(), alertsBefore + 1);
        EXPECT_EQ(alerts.records().back().request.message, "Only works with stereo audio!");
        // A run started without the dialog must be refused as well.
        EXPECT_FALSE(run(*stereo, clip.get(), 0, 1000));
    }
}

// The clipboard audio is mixed in at the same offset from the range start; a
// range longer than it is cut to its length, and mono audio reaches both
// channels of a stereo clip.
TEST_F(ShapingTest, MergeMixesTheClipboardAudioIntoTheRange)
{
    struct Row {
        const char* what;
        int32_t clipboardChannels, clipboardFrames, rangeLength;
        double relation;
    };
    const Row rows[] = {
        {"stereo into stereo", 2, 5000, 4000, 0.25},
        {"mono into stereo", 1, 5000, 4000, 0.5},
        {"shorter than the range by one", 2, 3999, 4000, 0.5},
        {"as long as the range", 2, 4000, 4000, 0.5},
        {"relation 1 leaves the range", 2, 5000, 4000, 1.0},
        {"relation 0 replaces it", 2, 5000, 4000, 0.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::vector<float> before = tones(10000, 2);
        Ref<PAudioClip> clip(makeClip(before, 2));
        std::vector<float> copied(size_t(row.clipboardFrames) * size_t(row.clipboardChannels));
        // A ramp from -100/128 to 99/128, in steps that a float holds exactly. Neighbouring values
        // differ, so swapped channels or an offset of one frame would show.
        for (size_t i = 0; i < copied.size(); ++i)
            copied[i] = float(int(i % 200) - 100) / 128.0f;
        Ref<PAudioClip> source(makeClip(copied, row.clipboardChannels));
        UClipboard& clipboard = UClipboard::getClipboard();
        // The clipboard is shared, so it is emptied before and after each row to keep audio from
        // reaching the next.
        clipboard.removeAllItems();
        Ref<CmString> text(new CmString("not audio"));
        // The text goes in first, so the merger has to look past an item that is not audio.
        clipboard.addItem(text.get());
        clipboard.addItem(source->getAudio());
        Ref<PAudioMerger> merger(new PAudioMerger);
        merger->setRelation(row.relation);
        ASSERT_TRUE(merger->takeClipboardAudio());
        ASSERT_TRUE(run(*merger, clip.get(), 2000, row.rangeLength));
        const int32_t cut = std::min(row.clipboardFrames, row.rangeLength);
        // The run shortens the merger's own length to the audio at hand. With 3999 clipboard
        // frames, frame 5999, the last of the requested range, keeps its input.
        EXPECT_EQ(merger->getLength(), cut);
        const std::vector<float> after = framesOf(clip.get());
        for (int32_t f = 0; f < 10000; ++f)
            for (int32_t c = 0; c < 2; ++c) {
                const size_t i = size_t(2 * f + c);
                float want = before[i];
                if (f >= 2000 && f < 2000 + cut) {
                    const int32_t k = f - 2000;
                    const float other
                        = copied[size_t(k * row.clipboardChannels + (row.clipboardChannels == 2 ? c : 0))];
                    want = float(row.relation * double(before[i]) + (1.0 - row.relation) * double(other));
                }
                ASSERT_EQ(after[i], want) << "frame " << f << " channel " << c;
            }
        clipboard.removeAllItems();
    }
}

TEST_F(ShapingTest, MergeWithoutClipboardAudioAlertsAndOpensNoDialog)
{
    UClipboard::getClipboard().removeAllItems();
    Ref<PAudioClip> clip(makeClip(tones(1000, 1), 1));
    Ref<PAudioMerger> merger(new PAudioMerger);
    merger->setSource(clip.get());
    merger->setLength(1000);
    EXPECT_FALSE(merger->runDialog(0));
    ASSERT_FALSE(alerts.records().empty());
    EXPECT_EQ(alerts.records().back().request.message, "No audio in the clipboard!");
    // The alert takes the place of the dialog: no modal window may have been opened.
    EXPECT_TRUE(modal.records().empty());
    EXPECT_FALSE(run(*merger, clip.get(), 0, 1000));
    // The relation is kept as the next merge's default.
    std::unique_ptr<PAudioSetup> setup(merger->createSetup());
    setup->setValue("Sources mix (%)", 30.0);
    setup->valueTest();
    merger->rememberSettings();
    EXPECT_EQ(Ref<PAudioMerger>(new PAudioMerger)->getRelation(), 0.3);
}

// Each process written and read back through the object archive keeps its
// fields; a stored form cut short is refused.
TEST_F(ShapingTest, StoredFormsComeBack)
{
    Ref<PAudioClip> clip(makeClip(tones(1000, 2), 2));
    auto echo = [] {
        // The time and relation differ from the constructor's 500 and 0.5, so a field that is not
        // read back shows up.
        auto* p = new PEcho;
        p->setEchoTime(321);
        p->setRelation(0.625);
        p->setNormalizeBefore(true, 0.5);
        return static_cast<PAudioProcess*>(p);
    };
    auto phase = [] {
        auto* p = new PPhaseReverse;
        p->setMode(2);
        return static_cast<PAudioProcess*>(p);
    };
    auto stereo = [] {
        auto* p = new PStereoProcess;
        p->setMode(4);
        return static_cast<PAudioProcess*>(p);
    };
    auto gate = [] {
        auto* p = new PNoiseGate;
        p->setThreshold(0.25f);
        p->setAttackTime(7);
        p->setReleaseTime(11);
        p->setOpeningTime(13);
        p->setLinked(true);
        return static_cast<PAudioProcess*>(p);
    };
    auto fade = [] {
        auto* p = new PFadeOut;
        // A rising curve in a fade out: its first point is at 0, where the default falling curve
        // has 100, so a default put in its place would be noticed.
        MInterpolator* curve = makeDefaultFadeCurve(true);
        p->setCurve(curve);
        curve->release();
        return static_cast<PAudioProcess*>(p);
    };
    // The clip is captured by reference and has to outlive the calls in the loop below.
    auto merger = [&clip] {
        auto* p = new PAudioMerger;
        p->setRelation(0.125);
        p->setClipboardAudio(clip->getAudio());
        return static_cast<PAudioProcess*>(p);
    };
    for (const auto& make : std::vector<std::function<PAudioProcess*()>>{echo, phase, stereo, gate, fade, merger}) {
        Ref<PAudioProcess> process(make());
        SCOPED_TRACE(process->getClassName());
        process->setStart(17);
        process->setLength(400);
        Ref<FMemoryStream> stream(new FMemoryStream);
        {
            // The writing archive ends with this block, before the same stream is rewound and
            // read.
            FBinaryArchive out(stream.get(), true);
            ASSERT_TRUE(out.writeObject(process.get(), true));
        }
        stream->seek(0, 0);
        FBinaryArchive in(stream.get(), false);
        // Only the base class is asked for; the stored form itself has to name the concrete class,
        // which is compared below.
        Ref<CmObject> back(in.readObject("PAudioProcess", true));
        ASSERT_TRUE(back);
        EXPECT_STREQ(back->getClassName(), process->getClassName());
        EXPECT_EQ(static_cast<PAudioProcess*>(back.get())->getLength(), 400);
        if (auto* e = dynamic_cast<PEcho*>(back.get())) {
            EXPECT_EQ(e->getEchoTime(), 321);
            EXPECT_EQ(e->getRelation(), 0.625);
            EXPECT_TRUE(e->normalizesBefore());
            EXPECT_EQ(e->getLevelBefore(), 0.5);
        } else if (auto* p = dynamic_cast<PPhaseReverse*>(back.get())) {
            EXPECT_EQ(p->getMode(), 2);
        } else if (auto* s = dynamic_cast<PStereoProcess*>(back.get())) {
            EXPECT_EQ(s->getMode(), 4);
        } else if (auto* g = dynamic_cast<PNoiseGate*>(back.get())) {
            EXPECT_EQ(g->getThreshold(), 0.25f);
            EXPECT_EQ(g->getAttackTime(), 7);
            EXPECT_EQ(g->getReleaseTime(), 11);
            EXPECT_EQ(g->getOpeningTime(), 13);
            EXPECT_TRUE(g->isLinked());
        } else if (auto* f = dynamic_cast<PFadeProcess*>(back.get())) {
            MInterpolator* curve = f->getCurve();
            ASSERT_NE(curve, nullptr);
            EXPECT_EQ(curve->getPointCount(), 3);
            EXPECT_EQ(curve->getPoint(0)->y, 0.0);
            curve->release();
        } else if (auto* m = dynamic_cast<PAudioMerger*>(back.get())) {
            EXPECT_EQ(m->getRelation(), 0.125);
            // The clipboard audio is stored along with the merger and comes back as an object with
            // all its 1000 frames.
            ASSERT_NE(m->getClipboardAudio(), nullptr);
            EXPECT_EQ(m->getClipboardAudio()->getLength(), 1000);
        }
        // Every shorter copy of the form is refused.
        const std::vector<uint8_t> bytes(stream->getBuffer(), stream->getBuffer() + stream->getSize());
        // Cuts of 1 to 11 bytes remove the end of the form, and reading must then give no object
        // rather than one with some fields unset. The form has to be longer than 11 bytes, or the
        // unsigned subtraction would wrap.
        for (size_t cut = 1; cut < 12; ++cut) {
            Ref<FMemoryStream> shortStream(new FMemoryStream);
            shortStream->write(bytes.data(), int64_t(bytes.size() - cut));
            shortStream->seek(0, 0);
            FBinaryArchive shortIn(shortStream.get(), false);
            Ref<CmObject> none(shortIn.readObject("PAudioProcess", true));
            EXPECT_FALSE(none) << "cut by " << cut;
        }
    }
}

}} // namespace
} // namespace lumetra::test
