/*
 * Runs the whole effect through the host's dispatcher, from the shipped programs and typed text to
 * chunks and audio. Parameter changes go to a table that also keeps two derived sync lengths, and
 * a tick brings the table and the host's tempo to the engine's two delay lines. The tests read the
 * result at whichever end shows it: display text, table values, delay in samples or the output
 * signal. Each test starts its own effect, since the delay lines and the table keep their state
 * between calls.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "effects/framework/zov/ZovEntry.h"
#include "effects/shared/testing/EffectHarness.h"
#include "effects/twindelay/EchoPan.h"
#include "effects/twindelay/SorvaneDelayPlugIn.h"

namespace { namespace LUMETRA_UNIT {

using namespace twindelay;
using effecttest::EffectHarness;
using effecttest::RecordingEditor;
using effecttest::StereoBuffer;

using Started = effecttest::StartedEffect<SorvaneDelayPlugIn>;

TEST(TwindelayEffect, Identity) {
    Started fx;
    ZovEffectRecord* e = fx.host.effect();
    EXPECT_EQ(e->uniqueID, 0x5457444C);
    EXPECT_EQ(e->numParams, 12);
    EXPECT_EQ(e->numPrograms, 8);
    // A program is 14 big-endian floats, 56 bytes, followed by 64 bytes that hold the name. The
    // older form tested below has 10 floats and the same 64 bytes, hence its 104.
    EXPECT_EQ(fx.plugIn()->getChunkSize(), 120);
    char text[kZovMaxVendorStrLen] = {};
    EXPECT_EQ(fx.host.dispatch(effGetVendorString, 0, 0, text), 1);
    EXPECT_STREQ(text, "Valdren Digital Audio");
    const char* names[] = {"Feedback", "Pan1", "Pan2", "Mix", "Switch1", "Switch2",
                           "Time1", "Time2", "SyncBeat1", "SyncBeat2", "TmpSync1", "TmpSync2"};
    // The order of the names fixes the parameter indexes that hosts use for automation, so a new
    // parameter can't be put in between.
    for (int i = 0; i < 12; ++i) {
        fx.host.dispatch(effGetParamName, i, 0, text);
        EXPECT_STREQ(text, names[i]);
    }
}

// Columns 1 to 12 follow the parameter order and are normalised. The last two are the stored sync
// lengths in quarters, not normalised, which is why they go above 1.
const effecttest::BankRow<14> kBank[] = {
    {"Default", {0.5f, 0, 1, 0.5f, 0, 0, 0.050005f, 0.050005f, 0.117647f, 0.117647f, 0, 0, 1, 1}},
    {"Flutter", {0.75f, 0.125f, 0.875f, 0.65f, 0, 0, 0.010001f, 0.020002f, 0.294118f, 0.235294f, 0.111111f, 0, 0.25f, 0.25f}},
    {"Follow Me", {0.4f, 0.35f, 0.65f, 0.4f, 1, 1, 0.080008f, 0.395604f, 0.764706f, 0.235294f, 0, 0.111111f, 3, 0.5f}},
    {"Fifty Fifty", {0.5f, 0.75f, 0.25f, 0.5f, 0, 0, 0.050005f, 0.050005f, 0.294118f, 0.294118f, 0, 0, 0.5f, 0.5f}},
    {"Ghost Tales", {0.4f, 0, 1, 0.4f, 1, 1, 0.020002f, 0.020002f, 0.176471f, 0.117647f, 0, 0.222222f, 0.5f, 3}},
    {"Marching", {0.8f, 0.325f, 0.675f, 0.3f, 1, 1, 0, 0.020002f, 0.176471f, 0.529412f, 0.444444f, 0.222222f, 2.5f, 1}},
    {"Odd Feeling", {0.6f, 0.875f, 0.25f, 0.4f, 1, 1, 0.020002f, 0.020002f, 0.294118f, 0.470588f, 0.444444f, 0.111111f, 0.625f, 1.333333f}},
    {"Straight On", {0.8f, 0.335f, 0.665f, 0.5f, 0, 0, 0.040004f, 0.120012f, 0.294118f, 0.294118f, 0, 0.222222f, 0.5f, 0.375f}},
};

// Values outside the range from a chunk or from automation (Feedback 1.5 once grew every echo by half again).
TEST(TwindelayEffect, ValuesOutsideTheRangeAreHeldAndTheOutputStaysBounded) {
    effecttest::expectHeldValuesGiveTheirOutput<SorvaneDelayPlugIn>(4096, 64.0f);
}

TEST(TwindelayEffect, ShippedBankHoldsTheTable) {
    effecttest::expectBank(kBank, 1921);
    Started fx;
    // Checks the conversion from stored value to text at both plain and awkward places: 0.395604
    // of the time range is 3955.6 ms, pan 0.335 is -33.0, and 5/17 is the sixth note value,
    // "1/32".
    const struct { int program; int index; const char* display; } rows[] = {
        {0, kTime1, "500.0"},   {0, kPan1, "-100.0"},    {0, kSyncBeat1, "1/4"},   {1, kTime2, "200.0"},
        {1, kPan1, "-75.0"},    {1, kSyncBeat1, "1/32"}, {1, kTmpSync1, "2.0"},    {2, kTime2, "3955.6"},
        {2, kSyncBeat1, "1/2 D"}, {2, kSwitch2, "on"},   {5, kTime1, "0.0"},       {5, kSyncBeat2, "1/8 T"},
        {5, kTmpSync1, "5.0"},  {6, kSyncBeat2, "1/4 T"}, {7, kPan1, "-33.0"},     {7, kTime2, "1200.0"}};
    for (const auto& r : rows) {
        fx.host.dispatch(effSetProgram, 0, r.program);
        EXPECT_EQ(fx.display(r.index), r.display) << r.program << " " << r.index;
    }
    fx.host.dispatch(effSetProgram, 0, 3);  // kept as stored, not TmpSync x the beat
    // Working it out again from "1/32" and multiplier 1 would give 0.125 quarters, not the stored
    // 0.5.
    EXPECT_FLOAT_EQ(fx.table()->showParamValue(kSyncLength1), 0.5f);
}

TEST(TwindelayEffect, SyncLengthsAndTheEditorRules) {
    Started fx;
    auto* editor = new RecordingEditor(fx.plugIn());
    fx.host.setParameter(kSyncBeat1, 12 / 17.0f);  // "1/1 D"
    fx.host.setParameter(kTmpSync1, 1.0f);         // 10
    // "1/1 D" is 6 quarters, times 10. The length must be kept up to date even while sync is off
    // and the editor is not told.
    EXPECT_FLOAT_EQ(fx.table()->showParamValue(kSyncLength1), 60.0f);
    EXPECT_FALSE(editor->wasTold(kSyncBeat1));  // Switch1 off: silent
    fx.host.setParameter(kTime1, 0.5f);
    EXPECT_TRUE(editor->wasTold(kTime1));
    fx.host.setParameter(kSwitch1, 1.0f);
    editor->told.clear();
    fx.host.setParameter(kTime1, 0.1f);
    // With sync on, the free time is stored without a word to the editor, whose time knob now
    // stands for the note value.
    EXPECT_FALSE(editor->wasTold(kTime1));
    EXPECT_NEAR(fx.table()->showParamValue(kTime1), 999.9f, 0.01f);
    fx.host.setParameter(kSyncBeat1, 2 / 17.0f);
    EXPECT_TRUE(editor->wasTold(kSyncBeat1));
    EXPECT_FLOAT_EQ(fx.table()->showParamValue(kSyncLength1), 10.0f);
    // Echo 2 follows its own switch.
    fx.host.setParameter(kSyncBeat2, 0.0f);
    EXPECT_FALSE(editor->wasTold(kSyncBeat2));
    EXPECT_FLOAT_EQ(fx.table()->showParamValue(kSyncLength2), 4.0f);
    fx.host.setParameter(kFeedback, 0.3f);
    EXPECT_TRUE(editor->wasTold(kFeedback));
}

TEST(TwindelayEffect, TypedValuesAreHeldInTheirRanges) {
    Started fx;
    // Numbers beyond a range end at its limit, and a comma counts as a decimal point. The unknown
    // "1/3" ends at 2, the "1/4" of the default program, and typing it still reports success.
    const struct { int index; const char* text; float value; } rows[] = {
        {kTime1, "250", 250.0f},     {kSyncBeat2, "1/2 D", 13.0f}, {kFeedback, "500", 100.0f},
        {kPan1, "-250", -100.0f},    {kPan2, "130", 100.0f},       {kTime2, "20000", 9999.0f},
        {kTmpSync1, "3,5", 3.5f},    {kSyncBeat1, "1/3", 2.0f}};
    for (const auto& r : rows) {
        EXPECT_TRUE(fx.typeValue(r.index, r.text));
        EXPECT_FLOAT_EQ(fx.table()->showParamValue(r.index), r.value) << r.index << " " << r.text;
    }
    EXPECT_FLOAT_EQ(fx.table()->showParamValue(kSyncLength2), 3.0f);  // 3 x TmpSync2 (1)
    // The multiplier holds 3.5, but only its whole part enters the length.
    EXPECT_FLOAT_EQ(fx.table()->showParamValue(kSyncLength1), 3.0f);  // whole note values: 3 x 1
    fx.typeValue(kTmpSync2, "2");
    EXPECT_FLOAT_EQ(fx.table()->showParamValue(kSyncLength2), 6.0f);
    EXPECT_EQ(fx.display(kSyncBeat2), "1/2 D");
    EXPECT_EQ(fx.display(kSwitch1), "off");
    EXPECT_EQ(fx.display(kTime1), "250.0");
}

TEST(TwindelayEffect, OldChunksAreConverted) {
    Started fx;
    // mix, feedback, sync 1, sync 2, pan 1, pan 2, multiplier 1, multiplier 2, lengths 1 and 2
    const float old[10] = {0.4f, 0.7f, 0.5f, 0.0f, 0.25f, 0.75f, 0.111111f, 0.0f, 12.0f, 60.0f};
    std::vector<uint8_t> program(104, 0);
    for (int i = 0; i < 10; ++i) effecttest::storeBEFloat(program.data() + 4 * i, old[i]);
    std::strcpy(reinterpret_cast<char*>(program.data() + 40), "Old Echo");
    fx.host.dispatch(effSetProgram, 0, 5);
    EXPECT_EQ(fx.host.dispatch(effSetChunk, 1, 104, program.data()), 0);
    void* data = nullptr;
    ASSERT_EQ(fx.host.dispatch(effGetChunk, 1, 0, &data), 120);
    const uint8_t* p = static_cast<const uint8_t*>(data);
    const float expected[14] = {0.7f, 0.25f, 0.75f, 0.4f, 1, 0, 0.1f, 0.5f, 8.0f / 17, 0.0f, 0.111111f, 0, 12, 60};
    for (int i = 0; i < 14; ++i) EXPECT_NEAR(effecttest::loadBEFloat(p + 4 * i), expected[i], 1e-6) << i;
    EXPECT_NEAR(fx.table()->showParamValue(kTime1), 1000.0f, 0.6f);  // on the 0.001 ms grid
    EXPECT_NEAR(fx.table()->showParamValue(kTime2), 5000.0f, 0.6f);
    EXPECT_EQ(fx.display(kSyncBeat1), "1/4 T");
    char name[kZovMaxProgNameLen];
    fx.host.dispatch(effGetProgramName, 0, 0, name);
    EXPECT_STREQ(name, "Old Echo");
    // A bank of eight old programs; other sizes are ignored.
    std::vector<uint8_t> bank;
    for (int k = 0; k < 8; ++k) bank.insert(bank.end(), program.begin(), program.end());
    // 832 is 8 x 104, which marks the data as a bank of old programs.
    EXPECT_EQ(fx.host.dispatch(effSetChunk, 0, 832, bank.data()), 0);
    fx.host.dispatch(effSetProgram, 0, 7);
    fx.host.dispatch(effGetProgramName, 0, 0, name);
    EXPECT_STREQ(name, "Old Echo");
    // The call returns 0 for accepted and for ignored data alike, so only the name read afterwards
    // shows that nothing changed.
    EXPECT_EQ(fx.host.dispatch(effSetChunk, 0, 831, bank.data()), 0);
    EXPECT_EQ(fx.host.dispatch(effSetChunk, 1, 119, bank.data()), 0);
    fx.host.dispatch(effGetProgramName, 0, 0, name);
    EXPECT_STREQ(name, "Old Echo");
}

TEST(TwindelayEffect, EchoesEvery22050SamplesAt500ms) {
    Started fx;  // program "Default": 500 ms, feedback 50 %, pans hard left and right
    const int n = 22050 * 3 + 2000;
    StereoBuffer in(n), out(n);
    in.left[1000] = 1.0f;
    fx.run(in, out, false);
    for (int k = 1; k <= 3; ++k) {
        EXPECT_NEAR(out.left[1000 + 22050 * k], std::pow(0.5, k - 1), 1e-5) << k;
        // The input is on the left only and echo 2 is panned hard right, so silence here shows
        // that the left input does not feed echo 2.
        EXPECT_NEAR(out.right[1000 + 22050 * k], 0.0, 1e-5) << k;
    }
    // At a mix of 50 % the dry signal has full gain, as has the first echo above.
    EXPECT_NEAR(out.left[1000], 1.0, 1e-6);
    EXPECT_NEAR(out.left[1000 + 22049], 0.0, 1e-6);
}

TEST(TwindelayEffect, SyncedTimesFollowTheExactTempoAndAreHeldAtTenSeconds) {
    Started fx(120.0);
    fx.typeValue(kSyncBeat1, "1/1 D");
    fx.typeValue(kTmpSync1, "10");  // 60 quarters: 30 s at 120 bpm
    fx.host.setParameter(kSwitch1, 1.0f);
    // The engine's delay is read only after a tick, which hands over the new note value,
    // multiplier and switch.
    fx.tick();
    const Twindelay_Qmt& engine = fx.algo()->engine();
    EXPECT_EQ(engine.echo1().delaySamples(), 441000);
    fx.typeValue(kSyncBeat1, "1/4");
    fx.typeValue(kTmpSync1, "1");
    fx.tick();
    EXPECT_EQ(engine.echo1().delaySamples(), 22050);
    fx.time.tempo = 100.5;  // not truncated to 100
    fx.tick();
    // Written in the same float steps as the engine, so that cutting to a whole sample agrees.
    // 100.5 bpm gives about 26328 samples, while a tempo cut to 100 would give 26460.
    EXPECT_EQ(engine.echo1().delaySamples(), int(1.0f / float(100.5 * 0.016666666) * 44100.0f));
    // Echo 2 is not synced: its time stays.
    EXPECT_EQ(engine.echo2().delaySamples(), 22050);
    // A tempo of -1 is ignored and the last good one stays.
    fx.algo()->SetTempo(-1);
    EXPECT_FLOAT_EQ(fx.algo()->beatsPerSecond(), float(100.5 * 0.016666666));
}

TEST(TwindelayEffect, ReplacingAccumulatingAndInPlace) {
    Started a, b, c;
    // Three separate effects, because a second run through the same one would start with the first
    // run's echoes in its lines.
    for (Started* fx : {&a, &b, &c}) fx->host.dispatch(effSetProgram, 0, 1);
    StereoBuffer in = effecttest::testSignal(20000), replaced(20000), added(20000, 0.125f);
    StereoBuffer inPlace = in;
    a.run(in, replaced, false);
    // The accumulating run also uses blocks of 333 samples, so the comparison covers the block
    // size too. Its buffer starts at 0.125, which must remain under the added signal.
    b.run(in, added, true, 333);
    c.run(inPlace, inPlace, false);
    for (int i = 0; i < 20000; ++i) {
        ASSERT_NEAR(added.left[i], replaced.left[i] + 0.125f, 1e-6) << i;
        ASSERT_NEAR(added.right[i], replaced.right[i] + 0.125f, 1e-6) << i;
        ASSERT_EQ(inPlace.left[i], replaced.left[i]) << i;
    }
}

TEST(TwindelayEffect, BeforeTheAlgorithmExistsReplacingWritesSilence) {
    effecttest::expectSilenceBeforeTheAlgorithm<SorvaneDelayPlugIn>();
}

TEST(TwindelayEffect, ProcessingAllocatesNothing) {
    Started fx(120.0);
    // The callback changes a switch, a time, the mix and the tempo along the way, so the work of
    // setting new delays is counted too, not only steady running.
    EXPECT_EQ(effecttest::allocationsWhileProcessing(fx, [&](int k) {
                  fx.host.setParameter(kSwitch1, float(k & 1));
                  fx.host.setParameter(kTime2, 0.01f * k);
                  fx.host.setParameter(kMix, 0.25f * k);
                  fx.time.tempo = 100 + k;
              }),
              0);
}

}}  // namespace
