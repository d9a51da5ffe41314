#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "effects/framework/zov/ZovEntry.h"
#include "effects/phaser/SorvaneDelayPlugIn.h"
#include "effects/shared/TempoSync.h"
#include "effects/shared/testing/EffectHarness.h"

namespace { namespace LUMETRA_UNIT {

using namespace phaser;
using effecttest::EffectHarness;
using effecttest::RecordingEditor;
using effecttest::StereoBuffer;

using Started = effecttest::StartedEffect<SorvaneDelayPlugIn>;

TEST(PhaserEffect, Identity) {
    Started fx;
    ZovEffectRecord* e = fx.host.effect();
    EXPECT_EQ(e->uniqueID, 0x5753506E);
    EXPECT_EQ(e->numParams, 8);
    EXPECT_EQ(e->numPrograms, 8);
    EXPECT_EQ(fx.plugIn()->getChunkSize(), 100);
    EXPECT_EQ(fx.host.dispatch(effGetPlugCategory), 1);
    char text[kZovMaxVendorStrLen] = {};
    EXPECT_EQ(fx.host.dispatch(effGetVendorString, 0, 0, text), 1);
    EXPECT_STREQ(text, "Valdren Digital Audio");
    const char* names[] = {"Feedback", "Stereo", "Switch", "Rate", "SyncBeat", "TmpSync", "Output", "Mix"};
    for (int i = 0; i < 8; ++i) {
        fx.host.dispatch(effGetParamName, i, 0, text);
        EXPECT_STREQ(text, names[i]);
    }
}

const effecttest::BankRow<9> kBank[] = {
    {"Default", {0.5f, 0.5f, 0, 0.183673f, 0, 0, 1, 0.5f, 1}},
    {"Why Oh Why", {0.8f, 0.8f, 1, 0.383673f, 0.176471f, 0.111111f, 1, 0.5f, 1}},
    {"Buzz", {0.85f, 1, 0, 0.585714f, 0.588235f, 0, 1, 0.5f, 0.166667f}},
    {"Slow Poke", {0.7f, 1, 0, 0.040816f, 0, 0, 1, 0.5f, 1}},
    {"Flimmer", {0.6f, 0.7f, 0, 1, 0, 0.222222f, 1, 0.6f, 12}},
    {"Phaser X", {0.6f, 0.7f, 0, 0.277551f, 0, 0, 1, 0.7f, 4}},
    {"Undertow", {1, 0.74f, 0, 0.589796f, 0, 0, 1, 0.75f, 4}},
    {"Slow Cycle", {0.85f, 0.5f, 1, 0, 0.705882f, 1, 1, 0.8f, 60}},
};

// Values outside the range from a chunk or from automation (Output 50 once gave a peak of 58).
TEST(PhaserEffect, ValuesOutsideTheRangeAreHeldAndTheOutputStaysBounded) {
    effecttest::expectHeldValuesGiveTheirOutput<SorvaneDelayPlugIn>(4096, 64.0f);
}

TEST(PhaserEffect, ShippedBankHoldsTheTable) {
    effecttest::expectBank(kBank, 1601);
    Started fx;
    const struct { int program; int index; const char* display; } rows[] = {
        {0, kRate, "1.0"},       {1, kSyncBeat, "1/8"},  {1, kTmpSync, "2.0"},  {1, kSwitch, "on"},
        {1, kRate, "2.0"},       {2, kSyncBeat, "1/16 T"}, {3, kRate, "0.3"},   {4, kRate, "5.0"},
        {4, kTmpSync, "3.0"},    {7, kSyncBeat, "1/1 D"}, {7, kTmpSync, "10.0"}, {7, kRate, "0.1"},
        {6, kStereo, "74.0"},    {7, kMix, "80.0"}};
    for (const auto& r : rows) {
        fx.host.dispatch(effSetProgram, 0, r.program);
        EXPECT_EQ(fx.display(r.index), r.display) << r.program << " " << r.index;
    }
    // Value 8 of programs 1 and 4 is kept as stored although it is not TmpSync x the beat.
    fx.host.dispatch(effSetProgram, 0, 0);
    EXPECT_FLOAT_EQ(fx.table()->showParamValue(kSyncLength), 1.0f);
    fx.host.dispatch(effSetProgram, 0, 7);
    EXPECT_FLOAT_EQ(fx.table()->showParamValue(kSyncLength), 60.0f);
}

TEST(PhaserEffect, SyncLengthIsTmpSyncTimesTheNoteValue) {
    Started fx;
    const struct { int beat, multiplier; float length; } rows[] = {
        {17, 10, 1.875f}, {12, 10, 60.0f}, {11, 1, 1.0f / 12}, {2, 3, 3.0f}};
    for (const auto& r : rows) {
        fx.host.setParameter(kSyncBeat, r.beat / 17.0f);
        fx.host.setParameter(kTmpSync, (r.multiplier - 1) / 9.0f);
        EXPECT_NEAR(fx.table()->showParamValue(kSyncLength), r.length, 1e-6) << r.beat;
    }
}

TEST(PhaserEffect, EditorIsToldByTheSwitchRules) {
    Started fx;
    auto* editor = new RecordingEditor(fx.plugIn());
    // Switch off: the note value is stored silently, the rate is shown.
    fx.host.setParameter(kSyncBeat, 3 / 17.0f);
    EXPECT_FALSE(editor->wasTold(kSyncBeat));
    EXPECT_FLOAT_EQ(fx.table()->showParamValue(kSyncLength), 0.5f);
    fx.host.setParameter(kRate, 0.5f);
    EXPECT_TRUE(editor->wasTold(kRate));
    fx.host.setParameter(kSwitch, 1.0f);
    EXPECT_TRUE(editor->wasTold(kSwitch));
    // Switch on: the reverse.
    editor->told.clear();
    fx.host.setParameter(kRate, 0.2f);
    EXPECT_FALSE(editor->wasTold(kRate));
    EXPECT_NEAR(fx.table()->showParamValue(kRate), 1.08f, 1e-6);
    fx.host.setParameter(kTmpSync, 1.0f);
    ASSERT_EQ(editor->told.size(), 1u);
    EXPECT_EQ(editor->told[0].first, kTmpSync);
    EXPECT_EQ(editor->told[0].second, 1.0f);  // the value as received
    fx.host.setParameter(kSyncLength, 2.5f);   // plain value
    EXPECT_TRUE(editor->wasTold(kSyncLength));
    EXPECT_FLOAT_EQ(fx.table()->showParamValue(kSyncLength), 2.5f);
}

TEST(PhaserEffect, DisplayAndTypedValues) {
    Started fx;
    const struct { int index; const char* text; float value; } rows[] = {
        {kRate, "2,5", 2.5f},      {kSyncBeat, "1/8 T", 9.0f}, {kSyncBeat, "1/9", 9.0f},  // no match: kept
        {kFeedback, "500", 100.0f}, {kMix, "-20", 0.0f},       {kRate, "x", 0.1f},       {kTmpSync, "4", 4.0f}};
    for (const auto& r : rows) {
        EXPECT_TRUE(fx.typeValue(r.index, r.text));
        EXPECT_FLOAT_EQ(fx.table()->showParamValue(r.index), r.value) << r.index << " " << r.text;
    }
    EXPECT_NEAR(fx.table()->showParamValue(kSyncLength), 4.0f / 3.0f, 1e-6);  // 4 x "1/8 T"
    EXPECT_EQ(fx.display(kSyncBeat), "1/8 T");
    EXPECT_EQ(fx.display(kRate), "0.1");
    EXPECT_EQ(fx.display(kSwitch), "off");
    EXPECT_EQ(fx.host.dispatch(effString2Parameter, kRate, 0, nullptr), 1);
    // A note value outside the table (from a chunk) still shows one of its texts.
    fx.table()->setParamValue(kSyncBeat, 31.0f);
    EXPECT_EQ(fx.display(kSyncBeat), "1/32 D");
    fx.table()->setParamValue(kSyncBeat, -2.0f);
    EXPECT_EQ(fx.display(kSyncBeat), "1/1");
}

// An older-generation program: mix, rate (0-5 Hz), feedback, stereo, sync note, multiplier,
// sync length, unused; then the name.
std::vector<uint8_t> oldProgram(const float (&v)[8], const char* name) {
    std::vector<uint8_t> bytes(96, 0);
    for (int i = 0; i < 8; ++i) effecttest::storeBEFloat(bytes.data() + 4 * i, v[i]);
    std::strcpy(reinterpret_cast<char*>(bytes.data() + 32), name);
    return bytes;
}

TEST(PhaserEffect, OldChunksAreConverted) {
    Started fx;
    std::vector<uint8_t> bank;
    const float first[8] = {0.3f, 0.2f, 0.9f, 0.4f, 0.5f, 0.25f, 2.0f, 0.0f};
    const float second[8] = {0.6f, 0.0f, 0.1f, 0.2f, 0.0f, 0.0f, 1.0f, 0.0f};  // no sync, 0 Hz
    for (int p = 0; p < 8; ++p) {
        const auto program = oldProgram(p == 1 ? second : first, p == 1 ? "Old Two" : "Old One");
        bank.insert(bank.end(), program.begin(), program.end());
    }
    ASSERT_EQ(bank.size(), 768u);
    EXPECT_EQ(fx.host.dispatch(effSetChunk, 0, 768, bank.data()), 0);
    void* data = nullptr;
    fx.host.dispatch(effSetProgram, 0, 0);
    ASSERT_EQ(fx.host.dispatch(effGetChunk, 1, 0, &data), 100);
    const uint8_t* p0 = static_cast<const uint8_t*>(data);
    // As stored after the table's quantisation (the chunk reads the table back): the old
    // multiplier 0.25 lands on the step 2/9 (x3).
    const float expected[9] = {0.9f, 0.4f, 1.0f, 0.183673f, 8.0f / 17, 2.0f / 9, 1.0f, 0.3f, 2.0f};
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(effecttest::loadBEFloat(p0 + 4 * i), expected[i], 1e-6) << i;
    EXPECT_STREQ(reinterpret_cast<const char*>(p0 + 36), "Old One");
    EXPECT_EQ(fx.display(kSyncBeat), "1/4 T");
    EXPECT_EQ(fx.display(kMix), "30.0");

    fx.host.dispatch(effSetProgram, 0, 1);
    EXPECT_EQ(fx.display(kSwitch), "off");
    EXPECT_EQ(fx.display(kSyncBeat), "1/1");  // a negative note value is held at the first
    EXPECT_EQ(fx.display(kRate), "0.1");      // below 0.1 Hz: 0
    char name[kZovMaxProgNameLen];
    fx.host.dispatch(effGetProgramName, 0, 0, name);
    EXPECT_STREQ(name, "Old Two");

    // One old program replaces the current one only.
    const float third[8] = {0.8f, 1.0f, 0.5f, 0.5f, 1.0f, 1.0f, 60.0f, 0.0f};
    auto single = oldProgram(third, "Single");
    fx.host.dispatch(effSetProgram, 0, 2);
    EXPECT_EQ(fx.host.dispatch(effSetChunk, 1, 96, single.data()), 0);
    fx.host.dispatch(effGetProgramName, 0, 0, name);
    EXPECT_STREQ(name, "Single");
    EXPECT_EQ(fx.display(kSyncBeat), "1/32 D");
    EXPECT_EQ(fx.display(kRate), "5.0");
    fx.host.dispatch(effSetProgram, 0, 3);
    fx.host.dispatch(effGetProgramName, 0, 0, name);
    EXPECT_STREQ(name, "Old One");
}

TEST(PhaserEffect, ChunksOfTodaysSizeAreCopiedOthersIgnored) {
    Started fx;
    fx.host.dispatch(effSetProgram, 0, 1);
    void* data = nullptr;
    ASSERT_EQ(fx.host.dispatch(effGetChunk, 1, 0, &data), 100);
    std::vector<uint8_t> program(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + 100);
    effecttest::storeBEFloat(program.data() + 4 * kMix, 0.9f);
    std::strcpy(reinterpret_cast<char*>(program.data() + 36), "Edited");
    std::vector<uint8_t> wrong(program.begin(), program.begin() + 99);
    EXPECT_EQ(fx.host.dispatch(effSetChunk, 1, 99, wrong.data()), 0);
    EXPECT_EQ(fx.display(kMix), "50.0");
    EXPECT_EQ(fx.host.dispatch(effSetChunk, 1, 100, program.data()), 0);
    EXPECT_EQ(fx.display(kMix), "90.0");  // reapplied at once
    char name[kZovMaxProgNameLen];
    fx.host.dispatch(effGetProgramName, 0, 0, name);
    EXPECT_STREQ(name, "Edited");
    fx.host.dispatch(effSetProgram, 0, 0);
    fx.host.dispatch(effGetProgramName, 0, 0, name);
    EXPECT_STREQ(name, "Default");
    // A whole bank back in.
    ASSERT_EQ(fx.host.dispatch(effGetChunk, 0, 0, &data), 800);
    std::vector<uint8_t> bank(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + 800);
    Started other;
    EXPECT_EQ(other.host.dispatch(effSetChunk, 0, 800, bank.data()), 0);
    other.host.dispatch(effSetProgram, 0, 1);
    EXPECT_EQ(other.display(kMix), "90.0");
}

TEST(PhaserEffect, RatesFollowTheModeAndTheExactHostTempo) {
    auto coreRate = [](float r) {
        const double v = float(0.7 * r);
        return float(1.75 * v * v + 0.005);
    };
    {
        Started fx(120.0);
        fx.typeValue(kSyncBeat, "1/4");
        fx.typeValue(kTmpSync, "1");
        fx.host.setParameter(kSwitch, 1.0f);
        fx.tick();
        WideSpacePhaseAlgo* algo = fx.algo();
        EXPECT_FLOAT_EQ(algo->beatsPerSecond(), float(120 * 0.016666666));
        EXPECT_FLOAT_EQ(algo->engine().leftCore().lfoRate, coreRate(0.25f * 0.4f));
        EXPECT_FLOAT_EQ(algo->secondEngine().leftCore().lfoRate, coreRate(0.25f * 0.02f));
        EXPECT_NEAR(algo->autoPan().frequency, 0.08f, 1e-6);
        // A fractional tempo is followed as it is.
        fx.time.tempo = 90.5;
        fx.tick();
        EXPECT_FLOAT_EQ(algo->beatsPerSecond(), float(90.5 * 0.016666666));
        EXPECT_NEAR(algo->autoPan().frequency, 0.04 * 90.5 / 60, 1e-6);
        // A negative tempo changes nothing.
        fx.algo()->SetTempo(-1);
        EXPECT_FLOAT_EQ(algo->beatsPerSecond(), float(90.5 * 0.016666666));
    }
    {
        Started fx;
        fx.typeValue(kRate, "2");
        fx.tick();
        WideSpacePhaseAlgo* algo = fx.algo();
        EXPECT_FLOAT_EQ(algo->engine().leftCore().lfoRate, coreRate(0.25f * 0.4f));
        EXPECT_FLOAT_EQ(algo->secondEngine().leftCore().lfoRate, coreRate(0.25f * 0.1f));
        EXPECT_NEAR(algo->autoPan().frequency, 0.4f, 1e-6);
        // In free mode the tempo is stored but the rates stay.
        fx.time.tempo = 140;
        fx.time.flags = kZovTempoValid;
        fx.tick();
        EXPECT_NEAR(algo->autoPan().frequency, 0.4f, 1e-6);
    }
}

TEST(PhaserEffect, MixZeroIsTheInputScaledByTheOutput) {
    // At 0.005 % the main engine is wet by 0.00005 but nothing comes from the side buffers.
    for (auto [mix, tolerance] : {std::pair{"0", 1e-6}, std::pair{"0,005", 1e-4}}) {
        Started fx;
        fx.typeValue(kMix, mix);
        fx.typeValue(kOutput, "50");
        StereoBuffer in = effecttest::testSignal(4096), out(4096);
        fx.run(in, out, false);
        for (int i = 2048; i < 4096; ++i) {
            ASSERT_NEAR(out.left[i], 0.5f * in.left[i], tolerance) << mix << " " << i;
            ASSERT_NEAR(out.right[i], 0.5f * in.right[i], tolerance) << mix << " " << i;
        }
    }
}

TEST(PhaserEffect, ReplacingAccumulatingAndInPlace) {
    Started a, b, c;
    StereoBuffer in = effecttest::testSignal(6000);
    StereoBuffer replaced(6000), added(6000, -0.5f);
    StereoBuffer inPlace = in;
    a.run(in, replaced, false);
    b.run(in, added, true);
    c.run(inPlace, inPlace, false);  // the host's input buffers are its outputs
    double peakSide = 0;
    for (int i = 0; i < 6000; ++i) {
        ASSERT_NEAR(added.left[i], replaced.left[i] - 0.5f, 1e-5) << i;
        ASSERT_NEAR(added.right[i], replaced.right[i] - 0.5f, 1e-5) << i;
        ASSERT_FLOAT_EQ(inPlace.left[i], replaced.left[i]) << i;
        ASSERT_FLOAT_EQ(inPlace.right[i], replaced.right[i]) << i;
        peakSide = std::max(peakSide, std::fabs(double(replaced.left[i]) - in.left[i]));
    }
    EXPECT_GT(peakSide, 0.05);  // the phaser did something
}

// A fresh effect sounds from its first frame, and where the host cuts its first blocks
// changes no sample: the output gain's ramp from 0 once made the whole first call silent.
TEST(PhaserEffect, TheOutputDoesNotDependOnHowTheHostCutsItsFirstBlocks) {
    StereoBuffer in = effecttest::testSignal(4096);
    Started whole;
    StereoBuffer expected(4096);
    whole.run(in, expected, false);
    float firstBlock = 0.0f;
    for (int i = 0; i < 512; ++i) firstBlock = std::max(firstBlock, std::fabs(expected.left[i]));
    EXPECT_GT(firstBlock, 0.05f) << "the first call is not silent";
    // Around the engines' 32-frame chunk, the 200-frame gain ramp and the 512-frame block.
    for (int cut : {1, 31, 32, 33, 199, 200, 201, 511}) {
        Started fx;
        StereoBuffer out(4096);
        float* inputs[2] = {in.left.data(), in.right.data()};
        float* outputs[2] = {out.left.data(), out.right.data()};
        fx.host.processReplacing(inputs, outputs, cut);
        for (int at = cut; at < 4096; at += 512) {
            const int n = std::min(512, 4096 - at);
            float* i[2] = {in.left.data() + at, in.right.data() + at};
            float* o[2] = {out.left.data() + at, out.right.data() + at};
            fx.host.processReplacing(i, o, n);
        }
        for (int i = 0; i < 4096; ++i) {
            ASSERT_EQ(out.left[i], expected.left[i]) << "cut " << cut << ", frame " << i;
            ASSERT_EQ(out.right[i], expected.right[i]) << "cut " << cut << ", frame " << i;
        }
    }
}

// The host suspends and resumes an effect before each render: what it plays then is what a
// fresh instance with the same values plays, bit for bit, whatever it played before (the
// sweeps under way, the all-pass chains and loops ringing, the auto-pan turned, a mix ramp
// under way).
TEST(PhaserEffect, AResumeAfterPlayingRendersAsAFreshInstance) {
    for (const int playedFor : {300, 44100}) {
        SCOPED_TRACE(playedFor);
        Started fresh, played;
        for (Started* fx : {&fresh, &played}) {
            fx->host.setParameter(kMix, 0.6f);
            fx->host.setParameter(kFeedback, 0.8f);
        }
        StereoBuffer before = effecttest::testSignal(playedFor), ignored(playedFor);
        played.run(before, ignored, false);
        played.host.setParameter(kMix, 0.1f);  // a ramp starts in the next block...
        StereoBuffer block = effecttest::testSignal(64), blockOut(64);
        played.run(block, blockOut, false);
        played.host.setParameter(kMix, 0.6f);  // ...and is asked back to the fresh one's value
        played.host.dispatch(effMainsChanged, 0, 0);
        played.host.dispatch(effMainsChanged, 0, 1);
        StereoBuffer signal = effecttest::testSignal(8192), a(8192), b(8192);
        fresh.run(signal, a, false);
        played.run(signal, b, false);
        EXPECT_EQ(a.left, b.left);
        EXPECT_EQ(a.right, b.right);
    }
}

TEST(PhaserEffect, BeforeTheAlgorithmExistsReplacingWritesSilence) {
    effecttest::expectSilenceBeforeTheAlgorithm<SorvaneDelayPlugIn>();
}

TEST(PhaserEffect, OneOutputGetsTheLeftHalfOfTheSide) {
    // A single output is exactly the left channel two outputs get, side signal included.
    WideSpacePhaseAlgo mono(2, 44100, 1, 256), stereo(2, 44100, 2, 256);
    SorvaneDelayOpcodes monoTable, stereoTable;  // the defaults: half wet, full output
    mono.SetParameter(&monoTable);
    stereo.SetParameter(&stereoTable);
    StereoBuffer in = effecttest::testSignal(2560), two(2560);
    std::vector<float> one(2560, 0.0f);
    double side = 0.0;
    for (int k = 0; k < 10; ++k) {
        float* i[2] = {in.left.data() + 256 * k, in.right.data() + 256 * k};
        float* o1[1] = {one.data() + 256 * k};
        float* o2[2] = {two.left.data() + 256 * k, two.right.data() + 256 * k};
        mono.ProcessSamples(i, o1, 256, 0);
        stereo.ProcessSamples(i, o2, 256, 0);
    }
    for (int i = 0; i < 2560; ++i) {
        ASSERT_EQ(one[i], two.left[i]) << i;
        side = std::max(side, std::fabs(double(two.left[i]) - two.right[i]));
    }
    EXPECT_GT(side, 0.01);  // the right half is something else
}

TEST(PhaserEffect, ProcessingAllocatesNothing) {
    Started fx(120.0);
    EXPECT_EQ(effecttest::allocationsWhileProcessing(fx, [&](int k) {
                  fx.host.setParameter(kSwitch, float(k & 1));
                  fx.host.setParameter(kRate, 0.2f * k);
                  fx.host.setParameter(kStereo, 0.25f * k);
                  fx.time.tempo = 100 + k;
              }),
              0);
}

}}  // namespace
