// Preference pages of plug-in classes over a module of three classes scanned for real: the
// class that offers a page gets one under its category, the others none, every query
// instance is released, and the folder cached in the module's settings files the page on
// the next start without examining the module.
#include "foundation/components/FModule.h"
#include "foundation/components/tests/ComponentTestSupport.h"
#include "foundation/object/FInitializer.h"
#include "foundation/settings/FDefaults.h"
#include "framework/preferences/GPreferenceManager.h"
#include "framework/skins/GPlugPreference.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>

namespace lumetra::testing {
namespace {

// The module fills the whole 32-byte category field; the scan keeps its last byte for the
// terminator.
constexpr const char* kCategory = "Audio Settings and Other Things";

class PlugPreferences : public ComponentFixture {
protected:
    PlugPreferences() : ComponentFixture("plug-preferences") {}
    static void SetUpTestSuite() { ASSERT_TRUE(FInitializer::runAll()); }
    void SetUp() override
    {
        ComponentFixture::SetUp();
        manager = GPreferenceManager::createInstance();
        ASSERT_TRUE(GPlugPrefInitHook());
    }
    void TearDown() override
    {
        manager->release();
        GPreferenceManager::resetForTesting();
        ComponentFixture::TearDown();
    }
    GPreference* page(const char* name)
    {
        const char* path[] = {kCategory, name, nullptr};
        return manager->getPreference(path);
    }
    GPreferenceManager* manager = nullptr;
};

TEST(PlugPreferenceKeys, TheIndexHasAtLeastTwoDigits)
{
    EXPECT_STREQ(GPlugPrefScanListener::keyOf(3).text(), "Class 03 - Preference");
    EXPECT_STREQ(GPlugPrefScanListener::keyOf(12).text(), "Class 12 - Preference");
    EXPECT_STREQ(GPlugPrefScanListener::keyOf(105).text(), "Class 105 - Preference");
}

TEST_F(PlugPreferences, AScannedClassThatOffersAPageGetsOneAndTheCacheFilesItAgain)
{
    const auto bundle = tree.addBundle("", "Prefs", "PreferenceModule", "zov");
    // Held open here, so that the module's counters outlive the scan's unloading.
    const std::string executable = (bundle / "Contents" / bundle::platformFolderName() / "Prefs.so").string();
    void* handle = ::dlopen(executable.c_str(), RTLD_NOW);
    ASSERT_NE(handle, nullptr) << ::dlerror();
    ASSERT_EQ(scan(), 1);
    GPreference* gain = page("Gain Page");
    ASSERT_NE(gain, nullptr);
    ASSERT_TRUE(gain->isA("GPlugPreference"));
    auto* plug = static_cast<GPlugPreference*>(gain);
    EXPECT_STREQ(plug->getModuleName().text(), "Prefs");
    EXPECT_EQ(plug->getClassID()[0], 0x40);
    EXPECT_EQ(plug->getClassID()[15], 0x4F);
    EXPECT_EQ(page("No Page"), nullptr) << "a class that answers 0";
    EXPECT_EQ(page("Plain"), nullptr) << "a class without the query";

    // The two classes with a query were asked, and every instance was released.
    auto alive = reinterpret_cast<int (*)()>(::dlsym(handle, "fixtureAlive"));
    auto made = reinterpret_cast<int (*)()>(::dlsym(handle, "fixtureMade"));
    ASSERT_TRUE(alive && made);
    EXPECT_EQ(made(), 2);
    EXPECT_EQ(alive(), 0);

    // The folder is cached under the class's key, for that class only.
    FDefaults* section = FDefaultPool::getSection("Components/Prefs", 1, false);
    ASSERT_NE(section, nullptr);
    EXPECT_STREQ(section->getString("Class 00 - Preference"), kCategory);
    EXPECT_EQ(section->getString("Class 01 - Preference"), nullptr);
    EXPECT_EQ(section->getString("Class 02 - Preference"), nullptr);

    // The next start: the cache answers, nothing is examined, and the page is filed.
    manager->release();
    GPreferenceManager::resetForTesting();
    manager = GPreferenceManager::createInstance();
    restart();
    ASSERT_TRUE(GPlugPrefInitHook()); // the new start's hook
    forbidExamining();
    ASSERT_EQ(scan(), 1);
    ASSERT_NE(page("Gain Page"), nullptr);
    EXPECT_EQ(page("No Page"), nullptr);
    EXPECT_EQ(made(), 2) << "no class was asked again";
    ::dlclose(handle);
}

TEST_F(PlugPreferences, NothingIsFiledWithoutAStoredFolder)
{
    FDefaults section("Components/None", 1);
    FClassInfo info{};
    std::strcpy(info.name, "Nothing Stored");
    GPlugPrefScanListener::instance().classCached(nullptr, &info, 4, &section);
    const char* path[] = {"Nothing Stored", nullptr};
    EXPECT_EQ(manager->getPreference(path), nullptr);
    section.setString("Class 04 - Preference", "Elsewhere");
    GPlugPrefScanListener::instance().classCached(nullptr, &info, 4, &section);
    const char* filed[] = {"Elsewhere", "Nothing Stored", nullptr};
    EXPECT_NE(manager->getPreference(filed), nullptr);
}

} // namespace
} // namespace lumetra::testing
