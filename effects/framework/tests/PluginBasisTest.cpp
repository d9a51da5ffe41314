// The effect base: programs, chunks, the shipped bank, texts, automation and host tracking.

#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "effects/framework/tests/TestSupport.h"

using namespace zovtest;

namespace {
constexpr int32_t kChunk = 4 * 4 + kCurveBytes + 64;   // four scalars, the curve, the name
constexpr int32_t kNameOffset = 4 * 4 + kCurveBytes;

std::string programName(lumetra::ZovTestHost& host, int32_t p)
{
    char name[kZovMaxProgNameLen];
    static_cast<CPluginBasis*>(static_cast<ZovEffect*>(host.effect()->object))->getProgramName(name, p);
    return name;
}

std::vector<uint8_t> bankOf(lumetra::ZovTestHost& host)
{
    void* data = nullptr;
    intptr_t size = host.dispatch(effGetChunk, 0, 0, &data);
    auto* bytes = static_cast<uint8_t*>(data);
    return std::vector<uint8_t>(bytes, bytes + size);
}

// The shipped bank text for the next effect made, and back to none afterwards.
struct ShippedBank {
    std::string text;
    ShippedBank(const std::vector<uint8_t>& bank, int32_t lengthAdjust = 0)
    {
        char pair[3];
        for (uint8_t b : bank) {
            std::snprintf(pair, sizeof pair, "%02X", b);
            text += pair;
        }
        strPresetData = text.c_str();
        lPresetLength = int32_t(text.size()) + 1 + lengthAdjust;
    }
    ~ShippedBank()
    {
        strPresetData = "";
        lPresetLength = 1;
    }
};
}

TEST(PluginBasis, ProgramsStartAsInitWithTheDeclaredDefaults)
{
    InProcess p;
    ASSERT_NE(p.effect, nullptr);
    EXPECT_EQ(p.effect->getChunkSize(), kChunk);
    EXPECT_EQ(programName(p.host, 3), "Init 4");
    EXPECT_EQ(programName(p.host, 0), "Init 1");
    EXPECT_EQ(programName(p.host, 9), "");   // outside the bank
    std::vector<uint8_t> bank = bankOf(p.host);
    ASSERT_EQ(bank.size(), size_t(kChunk * kNumPrograms));
    const uint8_t* program3 = bank.data() + 3 * kChunk;
    EXPECT_FLOAT_EQ(loadFloatBE(program3 + 0), 24.0f / 36.0f);   // gain 0 dB normalised
    EXPECT_EQ(loadFloatBE(program3 + 4), 0.0f);
    EXPECT_EQ(loadFloatBE(program3 + 8), 1.0f);                   // mix 100 %
    EXPECT_EQ(loadFloatBE(program3 + 12), 10.0f);                 // internal: real units
    // Big-endian on the wire: 1.0f is 3F 80 00 00.
    EXPECT_EQ(program3[8], 0x3F);
    EXPECT_EQ(program3[9], 0x80);
    EXPECT_EQ(program3[10], 0x00);
    EXPECT_STREQ(reinterpret_cast<const char*>(program3 + kNameOffset), "Init 4");
}

TEST(PluginBasis, ProgramSwitchKeepsEdits)
{
    InProcess p;
    ASSERT_NE(p.effect, nullptr);
    p.host.setParameter(kGain, 0.25f);
    float edited = p.host.getParameter(kGain);
    p.host.dispatch(effSetProgram, 0, 1);
    EXPECT_EQ(p.host.dispatch(effGetProgram), 1);
    EXPECT_FLOAT_EQ(p.host.getParameter(kGain), 24.0f / 36.0f);
    p.host.dispatch(effSetProgram, 0, 0);
    EXPECT_EQ(p.host.getParameter(kGain), edited);
    char name[kZovMaxProgNameLen];
    std::string longName(100, 'q');
    p.host.dispatch(effSetProgramName, 0, 0, longName.data());
    p.host.dispatch(effGetProgramName, 0, 0, name);
    EXPECT_EQ(std::string(name), std::string(63, 'q'));
}

TEST(PluginBasis, BankRoundTripRestoresEveryProgram)
{
    InProcess p;
    ASSERT_NE(p.effect, nullptr);
    std::vector<uint8_t> bank = bankOf(p.host);
    // Program k gets mix k * 10 % (normalised k / 10) and a curve byte k, and a name.
    for (int32_t k = 0; k < kNumPrograms; ++k) {
        uint8_t* program = bank.data() + k * kChunk;
        lumetra::storeBE32(program + 8, std::bit_cast<uint32_t>(float(k) / 10.0f));
        program[16] = uint8_t(k + 1);
        std::snprintf(reinterpret_cast<char*>(program + kNameOffset), 64, "Bank %d", k);
    }
    // Surplus bytes after the bank are ignored.
    std::vector<uint8_t> withSurplus = bank;
    withSurplus.resize(withSurplus.size() + 50, 0xAB);
    EXPECT_EQ(p.host.dispatch(effSetChunk, 0, intptr_t(withSurplus.size()), withSurplus.data()), 0);
    EXPECT_EQ(programName(p.host, 2), "Bank 2");
    // The current program (0) is loaded into the table.
    EXPECT_FLOAT_EQ(p.host.getParameter(kMix), 0.0f);
    uint8_t curve[kCurveBytes];
    p.effect->getOpcodes()->showParamArray(kCurve, curve, 0, 0);
    EXPECT_EQ(curve[0], 1);
    EXPECT_EQ(p.effect->testEditor()->arrays, 2);   // one at creation, one now
    p.host.dispatch(effSetProgram, 0, 3);
    EXPECT_FLOAT_EQ(p.host.getParameter(kMix), 0.3f);
    EXPECT_EQ(bankOf(p.host), bank);

    // One program: the current one only.
    void* data = nullptr;
    EXPECT_EQ(p.host.dispatch(effGetChunk, 1, 0, &data), kChunk);
    std::vector<uint8_t> preset(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + kChunk);
    lumetra::storeBE32(preset.data() + 8, std::bit_cast<uint32_t>(0.75f));
    p.host.dispatch(effSetChunk, 1, kChunk, preset.data());
    EXPECT_FLOAT_EQ(p.host.getParameter(kMix), 0.75f);
    EXPECT_EQ(programName(p.host, 2), "Bank 2");
}

TEST(PluginBasis, ShippedBankIsLoadedThroughSetChunk)
{
    std::vector<uint8_t> bank;
    {
        InProcess p;
        ASSERT_NE(p.effect, nullptr);
        bank = bankOf(p.host);
    }
    for (int32_t k = 0; k < kNumPrograms; ++k) {
        uint8_t* program = bank.data() + k * kChunk;
        lumetra::storeBE32(program + 8, std::bit_cast<uint32_t>(0.5f + float(k) / 10.0f));
        std::snprintf(reinterpret_cast<char*>(program + kNameOffset), 64, "Shipped %d", k + 1);
    }
    {
        ShippedBank shipped(bank);
        InProcess p;
        ASSERT_NE(p.effect, nullptr);
        EXPECT_EQ(programName(p.host, 3), "Shipped 4");
        EXPECT_FLOAT_EQ(p.host.getParameter(kMix), 0.5f);
        EXPECT_EQ(bankOf(p.host), bank);
    }
    {
        ShippedBank wrongLength(bank, 2);
        InProcess p;
        ASSERT_NE(p.effect, nullptr);
        EXPECT_EQ(programName(p.host, 3), "Init 4");
    }
}

TEST(PluginBasis, ChunkWordsAndHostValuesAreHeldInRange)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each word of a program chunk as a host or a file could hold it, and what the table takes.
    const struct {
        float gain, mix, smooth;        // host, host, plain
        float wantGain, wantMix, wantSmooth;
    } cases[] = {
        {1.0f, 1.0f, 100.0f, 12.0f, 100.0f, 100.0f},        // at the top
        {1.5f, 40.0f, 100.5f, 12.0f, 100.0f, 100.0f},       // above it
        {0.0f, 0.0f, 0.0f, -24.0f, 0.0f, 0.0f},             // at the bottom
        {-0.5f, -1e30f, -1.0f, -24.0f, 0.0f, 0.0f},         // below it
        {nan, nan, nan, 0.0f, 100.0f, 10.0f},               // NaN: the defaults
    };
    for (const auto& c : cases) {
        InProcess p;
        ASSERT_NE(p.effect, nullptr);
        std::vector<uint8_t> preset(size_t(kChunk), 0);
        lumetra::storeBE32(preset.data() + 0, std::bit_cast<uint32_t>(c.gain));
        lumetra::storeBE32(preset.data() + 8, std::bit_cast<uint32_t>(c.mix));
        lumetra::storeBE32(preset.data() + 12, std::bit_cast<uint32_t>(c.smooth));
        p.host.dispatch(effSetChunk, 1, kChunk, preset.data());
        COpcodesBasis* table = p.effect->getOpcodes();
        EXPECT_FLOAT_EQ(table->showParamValue(kGain), c.wantGain) << c.gain;
        EXPECT_FLOAT_EQ(table->showParamValue(kMix), c.wantMix) << c.mix;
        EXPECT_FLOAT_EQ(table->showParamValue(kSmooth), c.wantSmooth) << c.smooth;
        // Automation takes the same path.
        p.host.setParameter(kMix, c.mix);
        EXPECT_FLOAT_EQ(table->showParamValue(kMix), c.wantMix) << c.mix;
    }
}

TEST(PluginBasis, String2Parameter)
{
    InProcess p;
    ASSERT_NE(p.effect, nullptr);
    COpcodesBasis* table = p.effect->getOpcodes();
    char text[16];
    std::strcpy(text, "3,5");
    EXPECT_EQ(p.host.dispatch(effString2Parameter, kMix, 0, text), 1);
    EXPECT_FLOAT_EQ(table->showParamValue(kMix), 3.5f);
    std::strcpy(text, " 250");
    EXPECT_EQ(p.host.dispatch(effString2Parameter, kMix, 0, text), 1);
    EXPECT_FLOAT_EQ(table->showParamValue(kMix), 100.0f);
    std::strcpy(text, "-99");
    p.host.dispatch(effString2Parameter, kGain, 0, text);
    EXPECT_FLOAT_EQ(table->showParamValue(kGain), -24.0f);
    // No text: true and nothing changes; a text without a number: false and nothing changes.
    EXPECT_EQ(p.host.dispatch(effString2Parameter, kMix, 0, nullptr), 1);
    std::strcpy(text, "loud");
    EXPECT_EQ(p.host.dispatch(effString2Parameter, kMix, 0, text), 0);
    EXPECT_FLOAT_EQ(table->showParamValue(kMix), 100.0f);
    // A typed "nan" is the default.
    std::strcpy(text, "nan");
    p.host.dispatch(effString2Parameter, kGain, 0, text);
    EXPECT_EQ(table->showParamValue(kGain), 0.0f);
}

TEST(PluginBasis, ParameterTextsAndQuantisedEcho)
{
    InProcess p;
    ASSERT_NE(p.effect, nullptr);
    char text[kZovMaxDisplayLen];
    p.host.dispatch(effGetParamName, kGain, 0, text);
    EXPECT_STREQ(text, "Gain");
    p.host.dispatch(effGetParamLabel, kGain, 0, text);
    EXPECT_STREQ(text, "dB");
    p.host.dispatch(effGetParamDisplay, kGain, 0, text);
    EXPECT_STREQ(text, "0.000000");
    // A host value between grid points is stored on the grid and the editor hears the grid value.
    p.host.setParameter(kGain, 0.5f + 0.0004f);
    TestEditor* editor = p.effect->testEditor();
    EXPECT_EQ(editor->lastIndex, kGain);
    float real = p.effect->getOpcodes()->showParamValue(kGain);
    EXPECT_NEAR(real, -6.0f, 1e-4f);
    EXPECT_FLOAT_EQ(editor->lastValue, p.effect->getOpcodes()->transformToZOVval(kGain, real));
    p.host.dispatch(effGetParamDisplay, kGain, 0, text);
    EXPECT_STREQ(text, "-6.00000");
    // Reading through the host does not clear the mark.
    EXPECT_TRUE(p.effect->getOpcodes()->isParamModified(kGain));
}

TEST(PluginBasis, AutomationSendsTheOldValueFirstForCoarseParameters)
{
    InProcess p;
    ASSERT_NE(p.effect, nullptr);
    p.host.calls.clear();
    p.effect->setParameterAutomated(kMute, 1.0f);   // one step: old value, then new
    auto automate = p.host.callsOf(audioMasterAutomate);
    ASSERT_EQ(automate.size(), 2u);
    EXPECT_EQ(automate[0].index, kMute);
    EXPECT_EQ(automate[0].opt, 0.0f);
    EXPECT_EQ(automate[1].opt, 1.0f);
    p.host.calls.clear();
    p.effect->setParameterAutomated(kGain, 0.25f);   // 360 steps: the new value only
    automate = p.host.callsOf(audioMasterAutomate);
    ASSERT_EQ(automate.size(), 1u);
    EXPECT_EQ(automate[0].opt, 0.25f);
    p.host.calls.clear();
    p.effect->setParameterAutomated(kMix, 0.5f);      // continuous (0 steps): old and new
    EXPECT_EQ(p.host.callsOf(audioMasterAutomate).size(), 2u);
}

TEST(PluginBasis, HostChangedTracksWhatTheAlgorithmDependsOn)
{
    InProcess p;
    ASSERT_NE(p.effect, nullptr);
    EXPECT_FALSE(p.effect->isAlgorithmReady());
    p.host.dispatch(effSetSampleRate, 0, 0, nullptr, 48000.0f);   // builds the algorithm
    EXPECT_EQ(p.effect->algorithmsMade, 1);
    p.host.dispatch(effSetBlockSize, 0, 256);
    p.host.dispatch(effMainsChanged, 0, 1);
    EXPECT_EQ(p.effect->algorithmsMade, 2);                         // first resume: changed
    p.host.dispatch(effMainsChanged, 0, 0);
    p.host.dispatch(effMainsChanged, 0, 1);
    EXPECT_EQ(p.effect->algorithmsMade, 2);                         // nothing changed
    EXPECT_EQ(p.host.dispatch(effSetSpeakerArrangement, 0, 0, nullptr), 1);
    p.host.dispatch(effMainsChanged, 0, 1);
    EXPECT_EQ(p.effect->algorithmsMade, 3);
    EXPECT_FALSE(p.effect->hostChanged());
    p.host.disconnectedInputs = 0b10;                               // input 1 went away
    EXPECT_EQ(p.effect->getInChannelsConnected(), 1);
    EXPECT_TRUE(p.effect->hostChanged());
    p.host.disconnectedOutputs = 0b11;
    EXPECT_EQ(p.effect->getOutChannelsConnected(), 0);
}

TEST(PluginBasis, ProcessingWaitsForTheAlgorithmAndAccumulates)
{
    InProcess p;
    ASSERT_NE(p.effect, nullptr);
    Buffers in(100, 0.5f), out(100, 7.0f);
    p.host.processReplacing(in.ptrs, out.ptrs, 100);
    EXPECT_EQ(out.left[50], 7.0f);   // untouched without an algorithm
    p.host.dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
    p.host.processReplacing(in.ptrs, out.ptrs, 100);
    EXPECT_FLOAT_EQ(out.left[99], 0.5f);
    p.host.process(in.ptrs, out.ptrs, 100);
    EXPECT_FLOAT_EQ(out.right[99], 1.0f);
    // Mute reaches the algorithm at the next block; the ramp lands on 0.
    p.host.setParameter(kMute, 1.0f);
    Buffers silent(100, 0.5f);
    p.host.processReplacing(in.ptrs, silent.ptrs, 100);
    EXPECT_EQ(silent.left[99], 0.0f);
    EXPECT_LT(silent.left[0], 0.5f);
}

TEST(PluginBasis, WheelMessageReachesTheEditor)
{
    InProcess p;
    ASSERT_NE(p.effect, nullptr);
    // No frame yet: the editor does not take it.
    EXPECT_EQ(p.host.dispatch(effVendorSpecific, kZovWheelIndex, kZovWheelValue, nullptr, 2.0f), 0);
    lumetra::HeadlessSurface surface(200, 100);
    p.host.dispatch(effEditOpen, 0, 0, surface.parent());
    EXPECT_EQ(p.host.dispatch(effVendorSpecific, kZovWheelIndex, kZovWheelValue, nullptr, 2.0f), 1);
    EXPECT_EQ(p.effect->testEditor()->testFrame()->wheel, 2.0f);
    EXPECT_EQ(p.host.dispatch(effVendorSpecific, kZovWheelIndex, 0x57686566, nullptr, 2.0f), 0);
    p.host.dispatch(effEditClose);
}
