// The whole path through a bundle that CMake built: dlopen, main_macho, the dispatcher,
// parameters, programs, chunks, processing and close.

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "effects/framework/tests/TestSupport.h"

using namespace zovtest;

namespace {
const char* kBundle = ZOVTEST_BUNDLE;
}

TEST(Bundle, LoadsThroughDlopenAndFindsItsRoot)
{
    lumetra::ZovTestHost host;
    std::string error;
    ASSERT_TRUE(host.load(kBundle, &error)) << error;
    ASSERT_FALSE(host.calls.empty());
    EXPECT_EQ(host.calls[0].opcode, audioMasterVersion);
    EXPECT_FALSE(host.calls[0].withEffect);
    ZovEffectRecord* e = host.effect();
    EXPECT_EQ(e->uniqueID, kUniqueID);
    EXPECT_EQ(host.dispatch(effIdentify), 0x4E764566);

    char text[1024];
    EXPECT_EQ(host.dispatch(effVendorSpecific, kQuery, kQueryRoot, text), 1);
    EXPECT_EQ(std::string(text), std::filesystem::weakly_canonical(kBundle).string());
    host.dispatch(effVendorSpecific, kQuery, kQueryVersion, text);
    EXPECT_STREQ(text, " 1.0");
    host.dispatch(effVendorSpecific, kQuery, kQueryNotice, text);
    EXPECT_STREQ(text, " 1.0, test effect of the Lumetra plug-in framework");
    host.dispatch(effVendorSpecific, kQuery, kQueryArtwork, text);
    EXPECT_EQ(std::string(text), std::filesystem::weakly_canonical(kBundle).string() + "/Contents/Resources/bmp01000.bmp");
    EXPECT_EQ(std::filesystem::file_size(text), 58u);
    EXPECT_TRUE(std::filesystem::exists(std::string(kBundle) + "/Contents/Info"));
    // This bundle is built with the speaker queries, like the twin-tap delay.
    EXPECT_EQ(host.dispatch(effSetTotalSampleToProcess, 0, 4096), 4096);
    ZovSpeakerArrangement* in = nullptr;
    ZovSpeakerArrangement* out = nullptr;
    EXPECT_EQ(host.dispatch(effGetSpeakerArrangement, 0, reinterpret_cast<intptr_t>(&in), &out), 0);
    // The effect is the bundle's own: the test program's instance count never moved.
    EXPECT_EQ(TestPlugIn::live, 0);
    EXPECT_EQ(host.dispatch(effClose), 1);
}

TEST(Bundle, AVersionZeroHostGetsNoEffect)
{
    lumetra::ZovTestHost host;
    host.versionAnswer = 0;
    std::string error;
    EXPECT_FALSE(host.load(kBundle, &error));
    EXPECT_EQ(error, "the plug-in made no effect");
    EXPECT_FALSE(host.isLoaded());
    lumetra::ZovTestHost missing;
    EXPECT_FALSE(missing.load(std::string(kBundle) + "-missing", &error));
    EXPECT_NE(error.find("cannot load"), std::string::npos);
}

TEST(Bundle, WholeSession)
{
    lumetra::ZovTestHost host;
    ASSERT_TRUE(host.load(kBundle));
    host.dispatch(effOpen);
    host.dispatch(effSetSampleRate, 0, 0, nullptr, 48000.0f);
    host.dispatch(effSetBlockSize, 0, 128);
    host.dispatch(effMainsChanged, 0, 1);

    // Parameters.
    host.setParameter(kGain, 1.0f);   // +12 dB
    char text[kZovMaxDisplayLen];
    host.dispatch(effGetParamDisplay, kGain, 0, text);
    EXPECT_STREQ(text, "12.00000");
    host.dispatch(effGetParamName, kMix, 0, text);
    EXPECT_STREQ(text, "Mix");

    // Programs and chunks: edits stay, and a bank taken out comes back in.
    host.dispatch(effSetProgram, 0, 2);
    host.dispatch(effGetProgramName, 0, 0, text);
    EXPECT_STREQ(text, "Init 3");
    host.dispatch(effSetProgram, 0, 0);
    EXPECT_EQ(host.getParameter(kGain), 1.0f);
    void* data = nullptr;
    intptr_t size = host.dispatch(effGetChunk, 0, 0, &data);
    ASSERT_EQ(size, 96 * kNumPrograms);
    std::vector<uint8_t> bank(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    EXPECT_EQ(bank[0], 0x3F);   // normalised 1.0, big-endian
    EXPECT_EQ(bank[1], 0x80);
    host.setParameter(kGain, 0.0f);
    host.dispatch(effSetChunk, 0, size, bank.data());
    EXPECT_EQ(host.getParameter(kGain), 1.0f);

    // Processing: +12 dB is a factor of about 3.98.
    Buffers in(300, 0.25f), out(300, 0.0f);
    host.processReplacing(in.ptrs, out.ptrs, 300);
    EXPECT_NEAR(out.left[299], 0.25f * 3.98107f, 1e-4f);

    // An automated edit reaches the host's callback with the effect's record.
    host.calls.clear();
    host.dispatch(effEditOpen, 0, 0, nullptr);
    host.dispatch(effEditClose);
    EXPECT_TRUE(host.callsOf(audioMasterAutomate).empty());
    host.dispatch(effMainsChanged, 0, 0);
    EXPECT_EQ(host.dispatch(effClose), 1);
    EXPECT_EQ(host.effect(), nullptr);
}
