// LV2 plug-ins in program (fxp) and bank (fxb) records through the plug-in manager, the
// shell scanned by the real scanner child: a record restores the plug-in exactly; a record
// whose chunk is damaged changes nothing (the host reads on, as ZOV plug-ins' answers to a
// chunk carry no meaning), another plug-in's is refused.
#include "persistence/streams/FMemoryStream.h"
#include "zovhost/plugins/tests/PlugInTestSupport.h"

#include <cstdlib>
#include <filesystem>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

namespace fs = std::filesystem;

class Lv2ProgramFilesTest : public PlugInTest {
protected:
    void SetUp() override
    {
        PlugInTest::SetUp();
        const std::string root = makeTemporaryFolder("lv2");
        fs::create_directories(root + "/zov");
        fs::create_directories(root + "/lv2");
        fs::create_directories(root + "/data");
        for (const char* bundle : {"lowpass_iir-swh.lv2", "fil4.lv2"}) {
            if (!fs::exists(fs::path("/usr/lib/lv2") / bundle / "manifest.ttl")) {
                missing = true;
                return;
            }
            fs::create_directory_symlink(fs::path("/usr/lib/lv2") / bundle, fs::path(root + "/lv2") / bundle);
        }
        copyBundle(LV2_BUNDLE, root + "/zov");
        ::setenv("LV2_PATH", (root + "/lv2").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (root + "/data").c_str(), 1);
        build(root + "/zov");
    }
    void TearDown() override
    {
        for (ANEffect* effect : effects)
            manager().deleteEffect(effect);
        ::unsetenv("XDG_DATA_HOME");
        ::unsetenv("XDG_CACHE_HOME");
        PlugInTest::TearDown();
    }
    bool skipped()
    {
        const char* v = std::getenv("LUMETRA_REQUIRE_SMOKE");
        if (missing && v && *v && std::string(v) != "0")
            ADD_FAILURE() << "the LV2 plug-ins the test needs are not installed (scripts/bootstrap installs them)";
        return missing;
    }
    ANEffect* make(const char* name)
    {
        const int32_t index = indexOf(name);
        EXPECT_GE(index, 0) << name;
        ANEffect* effect = index >= 0 ? manager().newEffect(index) : nullptr;
        EXPECT_NE(effect, nullptr) << name;
        if (effect) {
            effect->open();
            effects.push_back(effect);
        }
        return effect;
    }
    static std::vector<uint8_t> bytes(FMemoryStream& stream)
    {
        return std::vector<uint8_t>(stream.getBuffer(), stream.getBuffer() + stream.getSize());
    }

    bool missing = false;
    std::vector<ANEffect*> effects;
};

constexpr int32_t kGain1 = 16; // the equaliser's first band gain, -18 to 18 dB

TEST_F(Lv2ProgramFilesTest, ProgramsAndBanksRestoreAndDamagedOnesChangeNothing)
{
    if (skipped())
        GTEST_SKIP() << "the LV2 plug-ins the test needs are not installed";
    ANEffect* eq = make("x42-eq - Parametric Equalizer Stereo");
    ANEffect* lowpass = make("Glame Lowpass Filter");
    ASSERT_TRUE(eq && lowpass);
    eq->setParameter(kGain1, 0.75f);

    FMemoryStream program, bank, other;
    ASSERT_GT(manager().writeProgram(program, eq), 0);
    ASSERT_GT(manager().writeBank(bank, eq), 0);
    ASSERT_GT(manager().writeProgram(other, lowpass), 0);
    eq->setParameter(kGain1, 0.25f);
    program.rewind();
    EXPECT_TRUE(manager().readProgram(program, eq));
    EXPECT_FLOAT_EQ(eq->getParameter(kGain1), 0.75f);
    eq->setParameter(kGain1, 0.25f);
    bank.rewind();
    EXPECT_TRUE(manager().readBank(bank, eq));
    EXPECT_FLOAT_EQ(eq->getParameter(kGain1), 0.75f);

    // The chunk follows the program record's 60-byte head and the bank's 160: its first byte
    // damaged, the plug-in keeps its state.
    eq->setParameter(kGain1, 0.5f);
    std::vector<uint8_t> damagedProgram = bytes(program);
    damagedProgram.at(60) ^= 0xFF;
    FMemoryStream p(damagedProgram.data(), int64_t(damagedProgram.size()));
    manager().readProgram(p, eq);
    EXPECT_FLOAT_EQ(eq->getParameter(kGain1), 0.5f);
    std::vector<uint8_t> damagedBank = bytes(bank);
    damagedBank.at(160) ^= 0xFF;
    FMemoryStream b(damagedBank.data(), int64_t(damagedBank.size()));
    manager().readBank(b, eq);
    EXPECT_FLOAT_EQ(eq->getParameter(kGain1), 0.5f);
    other.rewind();
    EXPECT_FALSE(manager().readProgram(other, eq));
    EXPECT_FLOAT_EQ(eq->getParameter(kGain1), 0.5f);
}

}} // namespace
} // namespace lumetra::testing
