// The scan of the plug-in folders, the cache in the settings store, the scanner child and
// the references that name plug-ins.

#include <sys/stat.h>
#include <utime.h>

#include <ctime>
#include <filesystem>

#include "foundation/components/FChildProcess.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "platform/bundle/Bundle.h"
#include "zovhost/plugins/AFxScanAnswer.h"
#include "zovhost/plugins/tests/PlugInTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class ScanTest : public PlugInTest {};

const char* const kFixtures[] = {"Plain", "Shell", "Synth", "Mono", "FourOut", "WrongMagic",
                                 "WrongIdentify", "ZeroId", "CrashOpen", "Hang"};

std::string fullTree()
{
    const std::string folder = makeTemporaryFolder("plugins");
    for (const char* name : {"Overdrive", "Phaser", "Twindelay"})
        copyBundle(realBundle(name), folder);
    const std::string sub = folder + "/Fixtures";
    ::mkdir(sub.c_str(), 0755);
    for (const char* name : kFixtures)
        copyBundle(fixtureBundle(name), sub);
    return folder;
}

TEST_F(ScanTest, ListsTheTreeExaminesEachPlugInOnceAndReportsTheBadOnes)
{
    AFxManager& m = build(fullTree());

    // The real bundles, as the scanner found them.
    for (const auto& [name, params] : {std::pair{"Overdrive", 8}, {"Phaser", 8}, {"Twindelay", 12}}) {
        const int32_t index = indexOf(name);
        ASSERT_GE(index, 0) << name;
        FDefaults* section = AFxManager::getPlugInSettings(name, "");
        EXPECT_STREQ(section->getString("Vendor"), "Valdren Digital Audio") << name;
        EXPECT_EQ(section->getInt("Num Params"), params) << name;
        EXPECT_EQ(section->getInt("Num Inputs"), 2) << name;
        EXPECT_EQ(section->getInt("Num Outputs"), 2) << name;
        EXPECT_EQ(section->getInt("PMS"), 0) << name; // stereo, can mono
        EXPECT_EQ(section->getInt("Version"), 2200) << name; // stored as answered
        EXPECT_TRUE(m.isAvailable(m.getPlugInEntry(index)->id)) << name;
    }
    // A fixture in a sub-folder keeps its folder text.
    const AFxEntry* mono = m.getPlugInEntry(indexOf("Fixture Mono"));
    ASSERT_NE(mono, nullptr);
    EXPECT_EQ(mono->folder, "Fixtures/");
    FDefaults* monoSection = AFxManager::getPlugInSettings("Fixture Mono", "Fixtures/");
    EXPECT_EQ(monoSection->getInt("PMS"), 1);
    EXPECT_EQ(monoSection->getInt("Delay"), 7);
    EXPECT_EQ(monoSection->getInt("Unique ID"), int32_t(fourcc("Fx00")) + fixture::kMono);
    EXPECT_EQ(AFxManager::getPlugInSettings("Fixture FourOut", "Fixtures/")->getInt("PMS"), 2);
    EXPECT_EQ(AFxManager::getPlugInSettings("Fixture Synth", "Fixtures/")->getInt("Category"), 2);

    // The shell is not offered; its two named plug-ins are, inside a folder named after it.
    const AFxEntry* shell = m.getPlugInEntry(indexOf("Fixture Shell"));
    ASSERT_NE(shell, nullptr);
    EXPECT_FALSE(shell->available);
    for (int32_t i = 0; i < 2; ++i) {
        const AFxEntry* inside = m.getPlugInEntry(indexOf(fixture::kShellNames[i]));
        ASSERT_NE(inside, nullptr) << i;
        EXPECT_EQ(inside->kind, kFxKindShell);
        EXPECT_EQ(inside->uniqueId, fixture::kShellIds[i]);
        EXPECT_EQ(inside->folder, "Fixture Shell");
        EXPECT_TRUE(inside->available);
    }
    // A plug-in inside the shell opens through the shell, which is asked for its id.
    const int32_t alpha = m.newInstance(indexOf("Shell Alpha"));
    ASSERT_GE(alpha, 0);
    EXPECT_EQ(m.findInstanceEffect(alpha)->getUniqueId(), fixture::kShellIds[0]);
    m.closeInstance(alpha);
    uint32_t kind = 0;
    std::string name;
    int32_t shells = 0;
    for (int32_t i = 0; m.getPlugInInfo(i, &kind, &name, nullptr, nullptr); ++i)
        shells += kind == kFxKindShell ? 1 : 0;
    EXPECT_EQ(shells, 2); // the empty name is skipped

    // Those that crash, hang or are refused are bad, reported once in one alert.
    const std::vector<std::string> bad{"Fixture CrashOpen", "Fixture Hang", "Fixture WrongIdentify",
                                       "Fixture WrongMagic", "Fixture ZeroId"};
    std::vector<std::string> found = m.getBadPlugIns();
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, bad);
    ASSERT_EQ(alerts.records().size(), 1u);
    for (const std::string& b : bad) {
        EXPECT_NE(alerts.records()[0].request.message.find(b), std::string::npos) << b;
        EXPECT_FALSE(m.isAvailable(m.getPlugInEntry(indexOf(b.c_str()))->id)) << b;
    }
    // The examined child ran in its own process: the plug-in's code was never loaded here.
    EXPECT_FALSE(m.getPlugInEntry(indexOf("Overdrive"))->code->isLoaded());
}

// A shell that describes its contents has them all listed from its one scanner child, with
// their records' keys and without any being opened; each is examined in a child of its own
// only before it is first made, and one that dies there is refused from then on.
TEST_F(ScanTest, AShellThatDescribesItsContentsHasEachExaminedOnlyBeforeItsFirstUse)
{
    const std::string folder = makeTemporaryFolder("plugins");
    copyBundle(fixtureBundle("DescribingShell"), folder);
    AFxManager& m = build(folder);
    EXPECT_TRUE(m.getBadPlugIns().empty());
    EXPECT_TRUE(alerts.records().empty());
    for (int32_t i = 0; i < 2; ++i) {
        AFxEntry* inside = m.getPlugInEntry(indexOf(fixture::kShellNames[i]));
        ASSERT_NE(inside, nullptr) << i;
        EXPECT_EQ(inside->described, 1) << i;
        EXPECT_TRUE(inside->available) << "the one that dies when opened was not opened";
        FDefaults* section = AFxManager::getPlugInSettings(fixture::kShellNames[i], "Fixture DescribingShell");
        ASSERT_NE(section, nullptr);
        EXPECT_EQ(section->getInt("Unique ID"), fixture::kShellIds[i]);
        EXPECT_EQ(section->getInt("Num Params"), 3);
        EXPECT_EQ(section->getInt("Num Outputs"), 2);
        EXPECT_EQ(section->getInt("Delay"), 7);
        EXPECT_STREQ(section->getString("Vendor"), "Fixture Works");
    }

    const int32_t alpha = m.newInstance(indexOf("Shell Alpha"));
    ASSERT_GE(alpha, 0);
    EXPECT_EQ(m.findInstanceEffect(alpha)->getUniqueId(), fixture::kShellIds[0]);
    EXPECT_EQ(m.getPlugInEntry(indexOf("Shell Alpha"))->described, 0);
    m.closeInstance(alpha);

    const int32_t beta = indexOf("Shell Beta");
    EXPECT_EQ(m.newInstance(beta), -1);
    EXPECT_EQ(m.getPlugInEntry(beta)->bad, 1);
    EXPECT_FALSE(m.getPlugInEntry(beta)->available);
    EXPECT_EQ(m.getBadPlugIns(), std::vector<std::string>{"Shell Beta"});
    // Not made here afterwards, where opening it would take the program down.
    EXPECT_EQ(m.newInstance(beta), -1);
}

TEST_F(ScanTest, AValidCacheStartsNoScannerAndATouchedFileIsExaminedAgain)
{
    const std::string folder = makeTemporaryFolder("plugins");
    for (const char* name : {"Plain", "Mono", "CrashOpen"})
        copyBundle(fixtureBundle(name), folder);
    build(folder);
    ASSERT_EQ(manager().getBadPlugIns(), std::vector<std::string>{"Fixture CrashOpen"});

    // A scanner that cannot start would make every examination fail.
    AFxManager::setScanProgram("/nonexistent/lumetra-scanner");
    alerts.clear();
    build(folder);
    EXPECT_TRUE(manager().getBadPlugIns().empty());
    EXPECT_TRUE(alerts.records().empty());
    EXPECT_TRUE(manager().isAvailable(manager().getPlugInEntry(indexOf("Fixture Plain"))->id));
    EXPECT_FALSE(manager().isAvailable(manager().getPlugInEntry(indexOf("Fixture CrashOpen"))->id));

    // A newer file is examined again (here by the scanner that fails).
    const std::string info = folder + "/Mono.zov/Contents/Info";
    const time_t later = std::time(nullptr) + 100;
    utimbuf times{later, later};
    ASSERT_EQ(::utime(info.c_str(), &times), 0);
    build(folder);
    EXPECT_EQ(manager().getBadPlugIns(), std::vector<std::string>{"Fixture Mono"});

    // A forced refresh retries the bad ones.
    AFxManager::setScanProgram(SCAN_HELPER);
    manager().updatePlugInInfo(true, nullptr);
    EXPECT_EQ(manager().getBadPlugIns(), std::vector<std::string>{"Fixture CrashOpen"});
    EXPECT_TRUE(manager().isAvailable(manager().getPlugInEntry(indexOf("Fixture Mono"))->id));
}

// A program whose main has no scanner mode (a benchmark that links the manager, this test
// program) never runs itself as a scanner, and a scanner child starts none, even one chosen:
// the plug-in is not offered, not called bad, and why is said once.
TEST_F(ScanTest, NoScannerStartsWithoutTheModeNorInsideAScanner)
{
    const std::string folder = makeTemporaryFolder("plugins");
    copyBundle(fixtureBundle("Plain"), folder);
    struct Case {
        const char* what;
        const char* chosen;
        bool marked;
        const char* said;
    };
    for (const Case& c : {Case{"no scanner mode", "", false, "has no scanner mode"},
                          Case{"a scanner child", SCAN_HELPER, true, "a scanner starts no scanner"}}) {
        FDefaultPool::resetForTesting();
        FChildProcess::resetScanModeForTesting();
        AFxManager::setScanProgram(c.chosen);
        if (c.marked)
            ::setenv(FChildProcess::kScannerMark, "1", 1);
        alerts.clear();
        const int64_t before = FChildProcess::startedCount();
        ::testing::internal::CaptureStderr();
        AFxManager& m = build(folder);
        m.updatePlugInInfo(true, nullptr);
        const std::string said = ::testing::internal::GetCapturedStderr();
        ::unsetenv(FChildProcess::kScannerMark);
        EXPECT_EQ(FChildProcess::startedCount(), before) << c.what;
        const AFxEntry* plain = m.getPlugInEntry(indexOf("Fixture Plain"));
        ASSERT_NE(plain, nullptr) << c.what;
        EXPECT_FALSE(m.isAvailable(plain->id)) << c.what;
        EXPECT_TRUE(m.getBadPlugIns().empty()) << c.what;
        EXPECT_TRUE(alerts.records().empty()) << c.what;
        int32_t bad = 0;
        FDefaults* section = AFxManager::getPlugInSettings("Fixture Plain", "");
        EXPECT_FALSE(section != nullptr && section->lookupInt("Bad", bad)) << c.what;
        EXPECT_EQ(said.find(c.said), said.rfind(c.said)) << said;
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
    }
    // The same folder with a scanner: examined in one child, and offered.
    FDefaultPool::resetForTesting();
    FChildProcess::resetScanModeForTesting();
    AFxManager::setScanProgram(SCAN_HELPER);
    const int64_t before = FChildProcess::startedCount();
    AFxManager& m = build(folder);
    EXPECT_EQ(FChildProcess::startedCount(), before + 1);
    EXPECT_TRUE(m.isAvailable(m.getPlugInEntry(indexOf("Fixture Plain"))->id));
}

TEST_F(ScanTest, TheFirstFolderWinsOverDuplicates)
{
    const std::string first = makeTemporaryFolder("first");
    const std::string second = makeTemporaryFolder("second");
    copyBundle(fixtureBundle("Plain"), first);
    copyBundle(fixtureBundle("Plain"), second);
    copyBundle(fixtureBundle("Mono"), second);
    AFxManager& m = build(first + ":" + second);
    EXPECT_EQ(m.getListedCount(), 2);
    const AFxEntry* plain = m.getPlugInEntry(indexOf("Fixture Plain"));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->path, first + "/Plain.zov");
    // Indexes and ids were renumbered in list order.
    for (int32_t i = 0; i < m.getListedCount(); ++i)
        EXPECT_EQ(m.getPlugInEntry(i)->id, i);
}

TEST_F(ScanTest, NoFolderAndNoBuiltInsGiveAnEmptyList)
{
    AFxManager& m = build("");
    EXPECT_EQ(m.getListedCount(), 0);
    EXPECT_EQ(m.findPlugIn("Overdrive", 0), -1);
    EXPECT_EQ(m.findPlugInByReference("1100000000                        Overdrive", nullptr, 0), -1);
    EXPECT_EQ(m.getPlugInEntry(0), nullptr);
    EXPECT_FALSE(m.getPlugInInfo(0, nullptr, nullptr, nullptr, nullptr));
}

TEST_F(ScanTest, ReferencesNameAPlugInByKindIdAndName)
{
    builtIn("Alpha", fixture::kPlain);
    builtIn("Beta", fixture::kMono);
    AFxManager& m = build("");
    const AFxEntry* beta = m.getPlugInEntry(indexOf("Beta"));
    ASSERT_NE(beta, nullptr);
    std::string reference;
    AFxManager::makeReference(*beta, reference);
    EXPECT_EQ(reference, "11467830" + std::string("33") + std::string(24, ' ') + "Beta");
    ASSERT_EQ(reference.size(), 38u);

    struct Case {
        std::string text;
        int32_t expected;
        const char* nameOut;
    };
    const std::string blanks(24, ' ');
    const Case cases[] = {
        {reference, beta->listIndex, "Beta"},
        // Lower-case digits read another id; the name still finds it.
        {"114678303a" + blanks + "Beta", beta->listIndex, "Beta"},
        {"11" + std::string("FFFFFFFF") + blanks + "Beta", beta->listIndex, "Beta"},
        // The right id with another name: by name, which finds nothing.
        {"11467830" + std::string("33") + blanks + "Gamma", -1, "Gamma"},
        // 34 characters: looked up whole.
        {"11467830" + std::string("33") + blanks, -1, ""},
        {"alpha", indexOf("Alpha"), ""},
        {"", -1, ""},
        // Another kind digit: the whole text is the name.
        {"13" + std::string(32, ' ') + "Alpha", -1, ""},
    };
    for (const Case& c : cases) {
        std::string name;
        EXPECT_EQ(m.findPlugInByReference(c.text, &name, 0), c.expected) << c.text;
        if (c.text.size() > 34 && (c.text[1] == '1' || c.text[1] == '2')) {
            EXPECT_EQ(name, c.nameOut) << c.text;
        }
    }
    // A kind that does not match refuses.
    EXPECT_EQ(m.findPlugInByReference(reference, nullptr, int32_t(kFxKindShell)), -1);
}

// What scanning the hostile fixture alone found: the plug-ins found bad and what the scan printed.
struct HostileScan {
    std::vector<std::string> bad;
    std::string printed;
};

class HostileScanTest : public PlugInTest {
protected:
    // Scans the hostile fixture, doing what `behaviour` says, within that time-out.
    HostileScan scan(const char* behaviour, int32_t timeoutMs)
    {
        const std::string folder = makeTemporaryFolder("hostile");
        copyBundle(fixtureBundle("Hostile"), folder);
        FDefaultPool::resetForTesting();
        AFxManager::setScanTimeout(timeoutMs);
        ::setenv("FIXTURE_HOSTILE", behaviour, 1);
        ::testing::internal::CaptureStderr();
        HostileScan found;
        found.bad = build(folder).getBadPlugIns();
        found.printed = ::testing::internal::GetCapturedStderr();
        ::unsetenv("FIXTURE_HOSTILE");
        std::filesystem::remove_all(folder);
        return found;
    }
};

TEST_F(HostileScanTest, APlugInThatClosesItsAnswerAndSleepsIsStoppedAtTheTimeOut)
{
    const HostileScan hung = scan("close-and-sleep", 300);
    EXPECT_EQ(hung.bad, std::vector<std::string>{"Fixture Hostile"});
    EXPECT_NE(hung.printed.find("\"Fixture Hostile\" did not answer in time"), std::string::npos) << hung.printed;
}

// Helpers a valid plug-in starts hold copies of the scanner's descriptors after it ended.
TEST_F(HostileScanTest, HelperProcessesOfAValidPlugInDoNotSpoilItsScan)
{
    for (const char* behaviour : {"spawn-sleep", "fork-sleep"}) {
        const HostileScan helped = scan(behaviour, 6000);
        EXPECT_TRUE(helped.bad.empty()) << behaviour << ": " << helped.printed;
        FDefaults* section = AFxManager::getPlugInSettings("Fixture Hostile", "");
        ASSERT_NE(section, nullptr) << behaviour;
        EXPECT_EQ(section->getInt("Num Params"), 3) << behaviour;
        EXPECT_EQ(section->getInt("Delay"), 7) << behaviour;
    }
}

// At 48 kHz the longest initial delay is 480000 samples.
TEST_F(HostileScanTest, CountsAndDelaysOutsideTheBoundsAreRefusedWithTheReason)
{
    const struct {
        const char* claims;
        const char* refusal; // nullptr: offered
    } cases[] = {
        {"claims 1024 65536 480000", nullptr},
        {"claims 1023 65535 479999", nullptr},
        {"claims 0 0 0", nullptr},
        {"claims 1025 3 7", "claims 1025 programs (at most 1024)"},
        {"claims 2147483647 3 7", "claims 2147483647 programs (at most 1024)"},
        {"claims -1 3 7", "claims -1 programs (at most 1024)"},
        {"claims 2 65537 7", "claims 65537 parameters (at most 65536)"},
        {"claims 2 2147483647 7", "claims 2147483647 parameters (at most 65536)"},
        {"claims 2 3 480001", "claims 480001 samples of initial delay (at most 480000)"},
        {"claims 2 3 2147483647", "claims 2147483647 samples of initial delay (at most 480000)"},
        {"claims 2 3 -1", "claims -1 samples of initial delay (at most 480000)"},
        {"claims 2 3 -100000", "claims -100000 samples of initial delay (at most 480000)"},
    };
    for (const auto& c : cases) {
        const HostileScan claimed = scan(c.claims, 6000);
        if (c.refusal == nullptr) {
            EXPECT_TRUE(claimed.bad.empty()) << c.claims << ": " << claimed.printed;
            continue;
        }
        EXPECT_EQ(claimed.bad, std::vector<std::string>{"Fixture Hostile"}) << c.claims;
        EXPECT_NE(claimed.printed.find(std::string("\"Fixture Hostile\" ") + c.refusal), std::string::npos)
            << c.claims << ": " << claimed.printed;
    }
}

TEST_F(ScanTest, TheScannerAnswerIsReadStrictly)
{
    AFxScanAnswer answer;
    answer.numParams = 8;
    answer.vendor = "Someone";
    const std::string good = answer.format();
    AFxScanAnswer read;
    ASSERT_TRUE(AFxScanAnswer::parse(reinterpret_cast<const uint8_t*>(good.data()), good.size(), read));
    EXPECT_EQ(read.numParams, 8);
    EXPECT_EQ(read.vendor, "Someone");

    const std::string shell = "Category=10\nshell=5\tInside\n";
    ASSERT_TRUE(AFxScanAnswer::parse(reinterpret_cast<const uint8_t*>(shell.data()), shell.size(), read));
    EXPECT_TRUE(read.shell);
    ASSERT_EQ(read.contained.size(), 1u);
    EXPECT_EQ(read.contained[0], (std::pair<int32_t, std::string>{5, "Inside"}));

    // A described content follows its own line and gives every key, the vendor last.
    AFxScanAnswer described;
    described.shell = true;
    described.category = kPlugCategShell;
    described.contained = {{5, "Inside"}, {6, "Other"}};
    AFxScanAnswer content = answer;
    content.uniqueId = 6;
    content.vendor = "Tab\tIn Vendor";
    described.described = {content};
    const std::string describing = described.format();
    ASSERT_TRUE(AFxScanAnswer::parse(reinterpret_cast<const uint8_t*>(describing.data()), describing.size(), read))
        << describing;
    ASSERT_EQ(read.described.size(), 1u);
    EXPECT_EQ(read.described[0].uniqueId, 6);
    EXPECT_EQ(read.described[0].numParams, 8);
    EXPECT_EQ(read.described[0].vendor, "Tab\tIn Vendor");
    EXPECT_EQ(read.format(), describing);
    const std::string keys = describing.substr(describing.find("described="));

    const std::string bad[] = {
        "Category=10\nshell=5\tInside\n" + keys,          // names another content
        "Category=10\n" + keys,                           // no content before it
        "Category=10\nshell=6\tOther\n" + keys + keys,    // twice
        "Category=10\nshell=6\tOther\ndescribed=0\t0\t0\t0\t0\t0\t0\t0\t6\n", // keys missing
        good + keys,                                      // of a plain plug-in
        good.substr(0, good.size() - 1),                 // no final line end
        good + "Num Params=9\n",                         // twice
        good + "Other=1\n",                              // unknown key
        "Category=1\nshell=5\tInside\n",                 // contents of a non-shell
        "Category=10\nshell=5\t\n",                      // empty name
        "Category=10\nshell=5\t" + std::string(64, 'n') + "\n", // name one too long
        "Category=10\nshell=x\tName\n",
        "PMS=99999999999\n",
    };
    for (const std::string& text : bad)
        EXPECT_FALSE(AFxScanAnswer::parse(reinterpret_cast<const uint8_t*>(text.data()), text.size(), read)) << text;
    const std::string longest = "Category=10\nshell=5\t" + std::string(63, 'n') + "\n";
    EXPECT_TRUE(AFxScanAnswer::parse(reinterpret_cast<const uint8_t*>(longest.data()), longest.size(), read));
    std::string tooLong = shell;
    tooLong.resize(AFxScanAnswer::kMaxBytes + 1, '\n');
    EXPECT_FALSE(AFxScanAnswer::parse(reinterpret_cast<const uint8_t*>(tooLong.data()), tooLong.size(), read));
}

}} // namespace
} // namespace lumetra::testing
