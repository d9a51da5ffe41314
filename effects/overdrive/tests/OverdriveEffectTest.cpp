#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "effects/framework/zov/ZovEntry.h"
#include "effects/overdrive/OverdriveAlgo.h"
#include "effects/overdrive/OverdriveOpcodes.h"
#include "effects/overdrive/OverdrivePlugIn.h"
#include "effects/overdrive/Overdrive_Qmt.h"
#include "effects/shared/testing/EffectHarness.h"

namespace { namespace LUMETRA_UNIT {

using namespace overdrive;
using effecttest::EffectHarness;
using effecttest::StereoBuffer;

using Started = effecttest::StartedEffect<OverdrivePlugIn>;

TEST(OverdriveEffect, Identity) {
    Started fx;
    ZovEffectRecord* e = fx.host.effect();
    EXPECT_EQ(e->uniqueID, 0x4F564452);
    EXPECT_EQ(e->numParams, 8);
    EXPECT_EQ(e->numPrograms, 8);
    EXPECT_EQ(e->numInputs, 2);
    EXPECT_EQ(e->numOutputs, 2);
    EXPECT_EQ(fx.host.dispatch(effGetPlugCategory), 1);
    char text[kZovMaxVendorStrLen] = {};
    EXPECT_EQ(fx.host.dispatch(effGetVendorString, 0, 0, text), 1);
    EXPECT_STREQ(text, "Valdren Digital Audio");
    EXPECT_EQ(fx.host.dispatch(effGetVendorString, 0, 0, nullptr), 0);
    const char* names[] = {"Bass", "Mid", "Hi", "Drive", "Input", "Output", "Speaker", "Style"};
    const char* labels[] = {"dB", "dB", "dB", "%", "dB", "dB", "", ""};
    for (int i = 0; i < 8; ++i) {
        fx.host.dispatch(effGetParamName, i, 0, text);
        EXPECT_STREQ(text, names[i]);
        fx.host.dispatch(effGetParamLabel, i, 0, text);
        EXPECT_STREQ(text, labels[i]);
    }
}

// The shipped bank as the table gives it: host values and names.
const effecttest::BankRow<8> kBank[] = {
    {"Default", {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0, 0}},
    {"Boost", {0.566667f, 0.666667f, 0.566667f, 0.7f, 0.5f, 0.6f, 1, 0}},
    {"Rock", {0.6f, 0.2f, 0.5f, 0.75f, 0.5f, 0.5f, 0, 0.6f}},
    {"Lead Drive", {0.4f, 0.5f, 0.6f, 0.8f, 0.5f, 0.5f, 1, 0.4f}},
    {"Come to Papa", {0.7f, 0.833333f, 0.7f, 0.85f, 0.5f, 0.5f, 1, 1}},
    {"Psycho 70's", {0.6f, 0.1f, 0.1f, 0.902f, 0.5f, 0.6f, 0, 0.6f}},
    {"Crazy Metal", {0.666667f, 0.6f, 0.666667f, 0.95f, 0.5f, 0.6f, 1, 0.6f}},
    {"Thrash", {0.7f, 0.6f, 0.7f, 0.95f, 0.5f, 0.5f, 0, 0.6f}},
};

// Values outside the range from a chunk or from automation (Output 4 once gave a peak near 150,000 and Bass 40 or NaN made every sample NaN).
TEST(OverdriveEffect, ValuesOutsideTheRangeAreHeldAndTheOutputStaysBounded) {
    effecttest::expectHeldValuesGiveTheirOutput<OverdrivePlugIn>(4096, 64.0f);
}

TEST(OverdriveEffect, ShippedBankHoldsTheTable) {
    effecttest::expectBank(kBank, 1537);
    Started fx;
    char name[kZovMaxProgNameLen];
    const struct { int program; int index; const char* display; } rows[] = {
        {0, kStyle, "warm"},      {1, kBass, "2.0"},     {1, kMid, "5.0"},       {1, kOutput, "3.0"},
        {1, kSpeaker, "on"},      {2, kStyle, "fat drive"}, {2, kMid, "-9.0"},   {3, kStyle, "magic OD"},
        {4, kStyle, "bluesy"},    {4, kMid, "10.0"},     {5, kDrive, "90"},      {5, kHi, "-12.0"},
        {6, kDrive, "95"},        {7, kBass, "6.0"}};
    for (const auto& r : rows) {
        fx.host.dispatch(effSetProgram, 0, r.program);
        fx.host.dispatch(effGetProgramName, 0, 0, name);
        EXPECT_STREQ(name, kBank[r.program].name);
        EXPECT_EQ(fx.display(r.index), r.display) << r.program << " " << r.index;
    }
    fx.host.dispatch(effSetProgram, 0, 2);
    EXPECT_FLOAT_EQ(fx.table()->showParamValue(kStyle), 3.0f);  // floor(0.5 + 0.6 * 5)
}

TEST(OverdriveEffect, ABankTextOfAnotherLengthLeavesTheInitPrograms) {
    const int32_t shipped = lPresetLength;
    lPresetLength = 1536;
    Started fx;
    lPresetLength = shipped;
    char name[kZovMaxProgNameLen];
    for (int p = 0; p < 8; ++p) {
        fx.host.dispatch(effSetProgram, 0, p);
        fx.host.dispatch(effGetProgramName, 0, 0, name);
        EXPECT_EQ(std::string(name), "Init " + std::to_string(p + 1));
        EXPECT_FLOAT_EQ(fx.table()->showParamValue(kDrive), 50.0f);
    }
}

TEST(OverdriveEffect, DisplayAndParseTable) {
    Started fx;
    const struct { int index; float host; const char* display; } shown[] = {
        {kBass, 0.5f, "0.0"},   {kBass, 1.0f, "15.0"}, {kBass, 0.0f, "-15.0"}, {kDrive, 0.902f, "90"},
        {kDrive, 0.0f, " 0"},  {kSpeaker, 0.0f, "off"}, {kSpeaker, 1.0f, "on"}, {kStyle, 1.0f, "bluesy"},
        {kStyle, 0.4f, "magic OD"}, {kOutput, 0.6f, "3.0"}};
    for (const auto& r : shown) {
        fx.host.setParameter(r.index, r.host);
        EXPECT_EQ(fx.display(r.index), r.display) << r.index << " " << r.host;
    }
    const struct { int index; const char* text; float value; } typed[] = {
        {kStyle, "bluesy", 5.0f},  {kStyle, "2,6", 2.6f},    {kStyle, "warm", 0.0f}, {kStyle, "9", 5.0f},
        {kSpeaker, "on", 1.0f},    {kSpeaker, "xyz", 1.0f},  {kSpeaker, "off", 0.0f},
        {kBass, "3,5", 3.5f},      {kBass, "abc", 0.0f},     {kBass, "99", 15.0f},   {kDrive, "-5", 0.0f},
        {kInput, " -7.25 dB", -7.25f}};
    for (const auto& r : typed) {
        EXPECT_TRUE(fx.typeValue(r.index, r.text));
        EXPECT_FLOAT_EQ(fx.table()->showParamValue(r.index), r.value) << r.index << " " << r.text;
    }
    EXPECT_EQ(fx.host.dispatch(effString2Parameter, kBass, 0, nullptr), 1);
    // A value outside the voicings (from a chunk, say) still shows a voicing.
    fx.table()->setParamValue(kStyle, 40.0f);
    EXPECT_EQ(fx.display(kStyle), "bluesy");
    fx.table()->setParamValue(kStyle, -3.0f);
    EXPECT_EQ(fx.display(kStyle), "warm");
}

TEST(OverdriveEffect, StyleTypedAsTwoPointSixActsAsTwo) {
    Started fx;
    fx.typeValue(kStyle, "2,6");
    StereoBuffer in = effecttest::testSignal(512), out(512);
    fx.run(in, out, false);
    EXPECT_EQ(fx.plugIn()->algorithm()->core().style(), 2);
}

TEST(OverdriveEffect, ReplacingAndAccumulating) {
    Started a, b;
    for (Started* fx : {&a, &b}) fx->host.dispatch(effSetProgram, 0, 4);
    StereoBuffer in = effecttest::testSignal(5000);
    StereoBuffer replaced(5000, 9.0f), added(5000, 0.25f);
    a.run(in, replaced, false);
    b.run(in, added, true, 300);  // other block lengths: same result
    float peak = 0;
    for (int i = 0; i < 5000; ++i) {
        ASSERT_NEAR(added.left[i], replaced.left[i] + 0.25f, 1e-6) << i;
        ASSERT_NEAR(added.right[i], replaced.right[i] + 0.25f, 1e-6) << i;
        peak = std::max(peak, std::fabs(replaced.left[i]));
    }
    EXPECT_GT(peak, 0.1f);
}

// Silence at rest: nothing runs, the output is silence or the host's sum, and the filters
// continue as if the silent blocks were not there.
TEST(OverdriveEffect, SilentBlocksAtRestWriteSilenceOrLeaveTheSumAndKeepTheFilters) {
    Started gap, straight;
    StereoBuffer zeros(512), replaced(512, 5.0f), summed(512, 0.75f);
    gap.run(zeros, replaced, false);
    gap.run(zeros, summed, true);
    for (int i = 0; i < 512; ++i) {
        ASSERT_EQ(replaced.left[i], 0.0f);
        ASSERT_EQ(replaced.right[i], 0.0f);
        ASSERT_EQ(summed.left[i], 0.75f);  // the host's sum survives
    }
    StereoBuffer first = effecttest::testSignal(1024), after1(1024), after2(1024);
    gap.run(first, after1, false);
    straight.run(first, after2, false);
    EXPECT_EQ(after1.left, after2.left);
    EXPECT_EQ(after1.right, after2.right);

    // A block whose only sound is the last sample of the second input is processed.
    StereoBuffer almost(512), result(512, 5.0f);
    almost.right[511] = 0.5f;
    gap.run(almost, result, false);
    EXPECT_NE(result.right[511], 0.0f);
}

// Silence right after sound keeps the filters' tail, however the host cuts its blocks (bit
// for bit: the tail ends on the same frame); once the tail has died away below a step of 16
// bits, silence is silence again.
TEST(OverdriveEffect, SilenceAfterSoundPlaysTheTailOnUntilItDecayed) {
    for (const bool accumulate : {false, true}) {
        SCOPED_TRACE(accumulate);
        Started cut, whole;
        StereoBuffer signal = effecttest::testSignal(1024), out(1024);
        cut.run(signal, out, false);
        whole.run(signal, out, false);

        // Three seconds of silence: in pieces of 7 frames, and in blocks of 512.
        const int frames = 3 * 44100;
        StereoBuffer zeros(frames), pieces(frames, 0.25f), blocks(frames, 0.25f);
        cut.run(zeros, pieces, accumulate, 7);
        whole.run(zeros, blocks, accumulate, 512);
        const float sum = accumulate ? 0.25f : 0.0f;
        float tailPeak = 0.0f;
        for (int i = 0; i < 256; ++i) tailPeak = std::max(tailPeak, std::fabs(blocks.left[i] - sum));
        EXPECT_GT(tailPeak, 0.01f) << "the DC blocker's tail (about -30 dBFS)";
        for (int i = 0; i < frames; ++i) {
            ASSERT_EQ(pieces.left[i], blocks.left[i]) << i;
            ASSERT_EQ(pieces.right[i], blocks.right[i]) << i;
        }
        EXPECT_TRUE(cut.algo()->settled());
        EXPECT_TRUE(whole.algo()->settled());

        // Settled: silence gives exactly silence (or the sum) again.
        StereoBuffer more(512), after(512, 0.5f);
        cut.run(more, after, accumulate);
        for (int i = 0; i < 512; ++i) ASSERT_EQ(after.left[i], accumulate ? 0.5f : 0.0f) << i;
    }
}

// The host suspends and resumes an effect before each render: what it plays then is what a
// fresh instance with the same values plays, bit for bit, whatever it played before (a drive
// ramp under way, the filters' and the DC blocker's state, a tail not yet settled).
TEST(OverdriveEffect, AResumeAfterPlayingRendersAsAFreshInstance) {
    for (const int stopAfter : {300, 44100}) {  // the tail ringing, and long settled
        SCOPED_TRACE(stopAfter);
        Started fresh, played;
        for (Started* fx : {&fresh, &played}) fx->host.setParameter(kDrive, 0.8f);
        StereoBuffer before = effecttest::testSignal(2048), ignored(stopAfter + 2048);
        StereoBuffer longer(stopAfter + 2048);
        for (int i = 0; i < 2048; ++i) {
            longer.left[i] = before.left[i];
            longer.right[i] = before.right[i];
        }
        played.run(longer, ignored, false);
        played.host.setParameter(kDrive, 0.3f);  // a ramp starts in the next block...
        StereoBuffer block = effecttest::testSignal(64), blockOut(64);
        played.run(block, blockOut, false);
        played.host.setParameter(kDrive, 0.8f);  // ...and is asked back to the fresh one's value
        played.host.dispatch(effMainsChanged, 0, 0);
        played.host.dispatch(effMainsChanged, 0, 1);
        StereoBuffer signal = effecttest::testSignal(4096), a(4096), b(4096);
        fresh.run(signal, a, false);
        played.run(signal, b, false);
        EXPECT_EQ(a.left, b.left);
        EXPECT_EQ(a.right, b.right);
    }
}

// A fresh instance starts with its DC blocker at rest: the first block with sound plays no
// bias transient (it once began at about -30 dBFS and took a second to die away), whatever
// the program or the drive, up to the drive's bounds.
TEST(OverdriveEffect, AFreshInstancePlaysNoBiasTransient) {
    struct Case {
        int program;
        float drive;  // the host's value; below 0 the program's own
    };
    std::vector<Case> cases;
    for (int p = 0; p < 8; ++p) cases.push_back({p, -1.0f});
    for (float drive : {0.0f, 0.01f, 0.99f, 1.0f}) cases.push_back({0, drive});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "program " << c.program << ", drive " << c.drive);
        Started fx;
        fx.host.dispatch(effSetProgram, 0, c.program);
        if (c.drive >= 0.0f) fx.host.setParameter(kDrive, c.drive);
        // One second whose only sound is a sample far below anything audible.
        StereoBuffer in(44100), out(44100, 5.0f);
        in.left[0] = in.right[0] = 1e-9f;
        fx.run(in, out, false);
        float peak = 0.0f;
        for (int i = 0; i < in.frames(); ++i)
            peak = std::max({peak, std::fabs(out.left[i]), std::fabs(out.right[i])});
        EXPECT_LT(peak, 1e-6f) << "below -120 dBFS";
        EXPECT_TRUE(fx.algo()->settled());
    }
}

TEST(OverdriveEffect, MonoToStereoSilenceIsWrittenToo) {
    OverdriveAlgo algo(1, 44100, 2, 256);
    float zeros[64] = {}, left[64], right[64];
    std::fill_n(left, 64, 3.0f);
    std::fill_n(right, 64, 3.0f);
    float* in[1] = {zeros};
    float* out[2] = {left, right};
    algo.processSamples(in, out, 64, 0);
    for (int i = 0; i < 64; ++i) {
        ASSERT_EQ(left[i], 0.0f);
        ASSERT_EQ(right[i], 0.0f);
    }
}

TEST(OverdriveEffect, BeforeTheAlgorithmExistsReplacingWritesSilence) {
    effecttest::expectSilenceBeforeTheAlgorithm<OverdrivePlugIn>();
}

TEST(OverdriveEffect, ParametersReachTheCoreAtTheNextBlock) {
    Started fx;
    fx.host.setParameter(kInput, 1.0f);
    fx.host.setParameter(kSpeaker, 1.0f);
    fx.host.setParameter(kStyle, 0.8f);
    Overdrive_Qmt& core = fx.plugIn()->algorithm()->core();
    EXPECT_EQ(core.style(), 0);
    StereoBuffer in = effecttest::testSignal(64), out(64);
    fx.run(in, out, false);
    EXPECT_EQ(core.style(), 4);
    EXPECT_EQ(core.speaker(), 1);
    EXPECT_NEAR(core.inputGain(), std::pow(10.0, 0.75), 1e-5);
    EXPECT_EQ(fx.table()->getModifiedCount(), 0);
    // A sample-rate change builds a new algorithm that receives every value.
    fx.host.dispatch(effSetSampleRate, 0, 0, nullptr, 48000.0f);
    fx.run(in, out, false);
    EXPECT_EQ(fx.plugIn()->algorithm()->core().style(), 4);
}

TEST(OverdriveEffect, ProcessingAllocatesNothing) {
    {
        effecttest::AllocationGuard counting;  // the counter sees this program's allocations
        auto probe = std::make_unique<std::vector<float>>(16);
        EXPECT_GT(counting.allocations(), 0);
    }
    Started fx;
    EXPECT_EQ(effecttest::allocationsWhileProcessing(fx, [&](int k) {
                  fx.host.setParameter(kStyle, k / 5.0f);
                  fx.host.setParameter(kBass, 0.2f * k);
                  fx.host.setParameter(kSpeaker, float(k & 1));
              }),
              0);
}

}}  // namespace
