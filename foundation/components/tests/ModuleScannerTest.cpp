#include <gtest/gtest.h>

#include "foundation/components/FModule.h"
#include "foundation/components/tests/ComponentTestSupport.h"
#include "foundation/settings/FDefaults.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using testing::ComponentFixture;
using testing::ComponentTree;

class ModuleScanner : public ComponentFixture {
protected:
    ModuleScanner() : ComponentFixture("module-scanner") {}

    FDefaults* section(const char* name) { return FDefaultPool::getSection(name, 1, false); }
};

TEST_F(ModuleScanner, AMissingFolderGivesNothing)
{
    FNPath missing((tree.top() / "NoSuchFolder").c_str(), kPathFolder);
    EXPECT_EQ(scanner().scanFolder(missing), 0);
    EXPECT_EQ(scanner().getModuleCount(), 0);
    EXPECT_EQ(FDefaultPool::getPool().getSectionCount(), 0);
}

TEST_F(ModuleScanner, EachBundleRegistersOnceAndTheCacheCoversItWhileItIsUnchanged)
{
    const auto bundle = tree.addBundle("", "TwoClasses", "TwoClasses");
    ASSERT_EQ(scan(), 1);
    EXPECT_EQ(scan(), 0); // known modules are skipped before any cache or bundle access
    EXPECT_EQ(scanner().getModuleCount(), 1);
    FDefaults* cached = section("Components/TwoClasses.bundle");
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(cached->getInt("LastModified"), 1000000000);

    // An equal time: restored without examining.
    restart();
    forbidExamining();
    EXPECT_EQ(scan(), 1);
    EXPECT_EQ(FComponentManager::getComponentCount(), 2);

    // A newer bundle is examined again (which this scan program cannot do)...
    restart();
    ComponentTree::setTime(bundle, 1000000001);
    EXPECT_EQ(scan(), 0);
    EXPECT_EQ(section("Components/TwoClasses.bundle"), nullptr); // the stale entry went
    // ... and with it, the entry is written anew with the new time.
    restart();
    FModuleProbe::setProgram(SCAN_HELPER);
    EXPECT_EQ(scan(), 1);
    ASSERT_NE(section("Components/TwoClasses.bundle"), nullptr);
    EXPECT_EQ(section("Components/TwoClasses.bundle")->getInt("LastModified"), 1000000001);
}

// A component registered from a module keeps its module: after the scanner let its modules
// go (a reset, as a later run of the process begins), the component still answers its
// module's texts and name.
TEST_F(ModuleScanner, ARegisteredComponentKeepsItsModuleAfterTheScannerLetsItGo)
{
    tree.addBundle("", "TwoClasses", "TwoClasses");
    ASSERT_EQ(scan(), 1);
    ASSERT_EQ(FComponentManager::getComponentCount(), 2);
    FComponent* component = FComponentManager::findComponent("Fixture Effect", 0);
    ASSERT_NE(component, nullptr);
    CmStr before;
    component->getModuleName(before);
    scanner().resetForTesting();
    CmStr after;
    component->getModuleName(after);
    EXPECT_STREQ(after.text(), before.text());
    EXPECT_STRNE(after.text(), "");
}

TEST_F(ModuleScanner, ANewerExecutableInsideAnUnchangedFolderIsExaminedAgain)
{
    const auto bundle = tree.addBundle("", "TwoClasses", "TwoClasses");
    ASSERT_EQ(scan(), 1);
    restart();
    forbidExamining();
    const timespec newer[2] = {{1000000500, 0}, {1000000500, 0}};
    const auto executable = bundle / "Contents" / bundle::platformFolderName() / "TwoClasses.so";
    ASSERT_EQ(::utimensat(AT_FDCWD, executable.c_str(), newer, 0), 0);
    EXPECT_EQ(scan(), 0);
}

TEST_F(ModuleScanner, SectionNamesKeepThePlaceBelowTheScannedFolder)
{
    tree.addBundle("", "Direct", "TwoClasses");
    tree.addBundle("Sub/Deeper", "Nested", "TwoClasses", "zov");
    ASSERT_EQ(scan(), 2);
    EXPECT_NE(section("Components/Direct.bundle"), nullptr);
    EXPECT_NE(section("Components/Sub/Deeper/Nested"), nullptr);

    ComponentTree outside("module-scanner-outside");
    FNPath path((outside.components() / "Away.bundle").c_str(), kPathPackage);
    FModule away(&path);
    CmStr name;
    scanner().getSectionName(&away, name);
    EXPECT_STREQ(name.text(), "Components\\Away.bundle");
}

TEST_F(ModuleScanner, PackagesAreModulesAndTheWalkDoesNotEnterThem)
{
    const auto outer = tree.addBundle("", "Outer", "TwoClasses");
    tree.addBundle("", "Other", "TwoClasses", "zov");
    // A bundle inside a bundle's resources is part of it, not a module of its own.
    std::filesystem::create_directories(outer / "Contents" / "Resources");
    std::filesystem::rename(tree.addBundle("", "Inner", "TwoClasses"), outer / "Contents" / "Resources" / "Inner.bundle");
    std::filesystem::create_directories(tree.components() / "Plain Folder");
    ASSERT_EQ(scan(), 2);
    EXPECT_NE(scanner().findModule("Outer.bundle"), nullptr);
    EXPECT_NE(scanner().findModule("Other"), nullptr);
    EXPECT_EQ(scanner().findModule("Inner.bundle"), nullptr);

    FNPath package("/x/Some.bundle", kPathPackage);
    FNPath file("/x/some.bundle", kPathFile); // "bundle" is too long to be an extension...
    EXPECT_FALSE(scanner().isModule(&file));
    file.setFileType(scanner().getModuleFileType()); // ... but a file of the module type is one
    FNPath folder("/x/Some", kPathFolder);
    EXPECT_TRUE(scanner().isModule(&package));
    EXPECT_TRUE(scanner().isModule(&file));
    EXPECT_FALSE(scanner().isModule(&folder));
    EXPECT_FALSE(scanner().isModule(nullptr));
}

TEST_F(ModuleScanner, AModuleNameSharedByTwoBundlesFindsTheFirstRegistered)
{
    tree.addBundle("A", "Twin", "TwoClasses");
    tree.addBundle("B", "Twin", "TwoClasses");
    ASSERT_EQ(scan(), 2);
    FModuleBase* found = scanner().findModule("Twin.bundle");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found, scanner().getModuleAt(0));
    EXPECT_NE(found, scanner().getModuleAt(1));
    EXPECT_EQ(scanner().findModule("twin"), nullptr);
}

TEST_F(ModuleScanner, ClassesThatMustNotBeCachedAreExaminedAtEveryStart)
{
    tree.addBundle("", "Discardable", "Discardable");
    ASSERT_EQ(scan(), 1);
    FDefaults* cached = section("Components/Discardable.bundle");
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(cached->getInt("NumClasses"), -1);
    EXPECT_EQ(cached->getInt("Flags"), 1);
    EXPECT_EQ(cached->findEntry("Class 00 - CID"), nullptr);
    EXPECT_EQ(FComponentManager::countComponents("Fixture Effect"), 2);

    restart();
    forbidExamining();
    EXPECT_EQ(scan(), 0);
    EXPECT_EQ(section("Components/Discardable.bundle"), nullptr);
}

TEST_F(ModuleScanner, ModulesThatFailInTheScanAreReportedDroppedAndNotAskedAgain)
{
    FModuleProbe::setTimeout(1000);
    tree.addBundle("", "Crashing", "Crashing");
    tree.addBundle("", "Hanging", "Hanging");
    tree.addBundle("", "NoEntry", "NoEntry");
    tree.addBundle("", "NullFactory", "NullFactory");
    tree.addBundle("", "TwoClasses", "TwoClasses");
    EXPECT_EQ(scan(), 1);
    EXPECT_EQ(scanner().getModuleCount(), 1);
    EXPECT_NE(scanner().findModule("TwoClasses.bundle"), nullptr);

    const auto& dropped = scanner().getDroppedModules();
    ASSERT_EQ(dropped.size(), 4u);
    auto reasonFor = [&](const char* name) {
        for (const auto& d : dropped)
            if (d.path.find(name) != std::string::npos)
                return d.reason;
        return std::string("(not dropped)");
    };
    EXPECT_EQ(reasonFor("Crashing").rfind("crashed (signal", 0), 0u) << reasonFor("Crashing");
    EXPECT_EQ(reasonFor("Hanging"), "did not answer in time");
    EXPECT_EQ(reasonFor("NoEntry"), "has no \"bundleEntry\"");
    EXPECT_EQ(reasonFor("NullFactory"), "answers no factory");
    for (const char* name : {"Components/Crashing.bundle", "Components/NoEntry.bundle"})
        EXPECT_EQ(section(name), nullptr) << name;

    // Remembered: a later scan does not examine them again.
    EXPECT_EQ(scan(), 0);
    EXPECT_EQ(scanner().getDroppedModules().size(), 4u);
    // Until the program ends: the next program's scan examines them again (and drops them
    // again), the module it uses already staying known.
    scanner().forgetDroppedModules();
    EXPECT_TRUE(scanner().getDroppedModules().empty());
    EXPECT_EQ(scan(), 0);
    EXPECT_EQ(scanner().getDroppedModules().size(), 4u);
    EXPECT_EQ(scanner().getModuleCount(), 1);
}

TEST_F(ModuleScanner, AfterTheSettingsClosedNothingRegisters)
{
    tree.addBundle("", "TwoClasses", "TwoClasses");
    FDefaultPool::close();
    EXPECT_EQ(scan(), 0);
    EXPECT_EQ(scanner().getModuleCount(), 0);
}

}} // namespace
} // namespace lumetra
