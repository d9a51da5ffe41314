// Preference pages of plug-in classes over a module of four classes scanned for real: the
// classes that offer a page get one under their category, the others none, every instance
// is released, the folder cached in the module's settings files the page on the next start
// without examining the module, and a page builds its view from the module with one use.
#include "foundation/containers/CmArray.h"
#include "foundation/components/FComponentScanner.h"
#include "foundation/components/FModule.h"
#include "foundation/components/tests/ComponentTestSupport.h"
#include "foundation/object/FInitializer.h"
#include "foundation/settings/FDefaults.h"
#include "framework/preferences/GPreferenceManager.h"
#include "framework/skins/GPlugPreference.h"
#include "framework/skins/GPluginsView.h"
#include "ui/controls/UMatrixView.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/settings/FDefaultPool.h"
#include "persistence/attributes/FAttributes.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UScheme.h"
#include "ui/skin/UPlugDescriptionClient.h"
#include "ui/windows/UView.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// The module fills the whole 32-byte category field; the scan keeps its last byte for the
// terminator.
constexpr const char* kCategory = "Audio Settings and Other Things";

// Adds a preference manager and the plug-in page hook to the component fixture, both new for each
// test, and finds pages by category and name.
class PlugPreferences : public ComponentFixture {
protected:
    PlugPreferences() : ComponentFixture("plug-preferences") {}
    static void SetUpTestSuite() { ASSERT_TRUE(FInitializer::runAll()); }
    // The base fixture comes first, then the manager, then the hook. Tests that play a second
    // start create the manager and run the hook in the same order.
    void SetUp() override
    {
        ComponentFixture::SetUp();
        manager = GPreferenceManager::createInstance();
        ASSERT_TRUE(GPlugPrefInitHook());
    }
    // Releases whatever the manager member points to, so a test that replaces the manager has to
    // leave a live one behind.
    void TearDown() override
    {
        manager->release();
        GPreferenceManager::resetForTesting();
        ComponentFixture::TearDown();
    }
    GPreference* page(const char* name)
    {
        // The path runs from the folder to the page and is ended by a null pointer.
        const char* path[] = {kCategory, name, nullptr};
        return manager->getPreference(path);
    }
    GPreferenceManager* manager = nullptr;
};

// The number is padded but never cut: 3 becomes 03, 12 stays as it is and 105 keeps its three
// digits. The format must stay stable, since a cached folder is found again only under the same
// key.
TEST(PlugPreferenceKeys, TheIndexHasAtLeastTwoDigits)
{
    EXPECT_STREQ(GPlugPrefScanListener::keyOf(3).text(), "Class 03 - Preference");
    EXPECT_STREQ(GPlugPrefScanListener::keyOf(12).text(), "Class 12 - Preference");
    EXPECT_STREQ(GPlugPrefScanListener::keyOf(105).text(), "Class 105 - Preference");
}

// Plays two starts over one module. The first examines it, files the pages and stores their
// folder; the second may not examine anything, so its page can come only from what the first one
// stored.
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
    // Checking the first and the last of the sixteen bytes catches an identifier that was shifted
    // or cut short on its way to the page.
    EXPECT_EQ(plug->getClassID()[0], 0x40);
    EXPECT_EQ(plug->getClassID()[15], 0x4F);
    EXPECT_EQ(page("No Page"), nullptr) << "a class that answers 0";
    EXPECT_EQ(page("Plain"), nullptr) << "a class without the query";
    EXPECT_NE(page("Listless Page"), nullptr);

    // The three classes with a query were asked, and every instance was released.
    auto alive = reinterpret_cast<int (*)()>(::dlsym(handle, "fixtureAlive"));
    auto made = reinterpret_cast<int (*)()>(::dlsym(handle, "fixtureMade"));
    ASSERT_TRUE(alive && made);
    EXPECT_EQ(made(), 3);
    EXPECT_EQ(alive(), 0);

    // The folder is cached under the class's key, for that class only.
    FDefaults* section = FDefaultPool::getSection("Components/Prefs", 1, false);
    ASSERT_NE(section, nullptr);
    // The stored text has 31 characters, which is what the 32-byte field leaves once its last byte
    // is the terminator. Two keys hold it, matching the two pages found above.
    EXPECT_STREQ(section->getString("Class 00 - Preference"), kCategory);
    EXPECT_EQ(section->getString("Class 01 - Preference"), nullptr);
    EXPECT_EQ(section->getString("Class 02 - Preference"), nullptr);
    EXPECT_STREQ(section->getString("Class 03 - Preference"), kCategory);

    // The next start: the cache answers, nothing is examined, and the page is filed.
    manager->release();
    // The old manager goes together with the pages filed in it, so a page found below must have
    // been filed by the second start.
    GPreferenceManager::resetForTesting();
    manager = GPreferenceManager::createInstance();
    restart();
    ASSERT_TRUE(GPlugPrefInitHook()); // the new start's hook
    forbidExamining();
    ASSERT_EQ(scan(), 1);
    ASSERT_NE(page("Gain Page"), nullptr);
    EXPECT_EQ(page("No Page"), nullptr);
    // The count of 3 from the first start is still there because the open handle kept the
    // library's static data alive; a further instance would have made it 4.
    EXPECT_EQ(made(), 3) << "no class was asked again";
    ::dlclose(handle);
}

// The module's counters, read through the handle the test holds open.
struct ModuleCounters {
    // Pairs each exported name with the member that receives its address. dlsym gives null for a
    // missing symbol, so all five have to be checked before one is called, and they are valid only
    // while the handle stays open.
    explicit ModuleCounters(void* handle)
    {
        for (auto [name, slot] : {std::pair{"fixtureAlive", &alive}, std::pair{"fixtureControllers", &controllers},
                                  std::pair{"fixtureInitialised", &initialised},
                                  std::pair{"fixtureTerminated", &terminated},
                                  std::pair{"fixtureResourcesAsked", &resources}})
            *slot = reinterpret_cast<int (*)()>(::dlsym(handle, name));
    }
    int (*alive)() = nullptr;
    int (*controllers)() = nullptr;
    int (*initialised)() = nullptr;
    int (*terminated)() = nullptr;
    int (*resources)() = nullptr;
};

// Runs the same checks twice, first after a real scan and then after a restart from the cache.
// Each round opens the page, saves and loads its values, closes and reopens it, and expects the
// module's counts of controllers and living objects to be back at zero.
TEST_F(PlugPreferences, APageViewIsBuiltFromTheModuleWithOneUseAndItsValuesAreSavedAndLoaded)
{
    const auto bundle = tree.addBundle("", "Prefs", "PreferenceModule", "zov");
    const std::string executable = (bundle / "Contents" / bundle::platformFolderName() / "Prefs.so").string();
    void* handle = ::dlopen(executable.c_str(), RTLD_NOW);
    ASSERT_NE(handle, nullptr) << ::dlerror();
    const ModuleCounters counters(handle);
    ASSERT_TRUE(counters.alive && counters.controllers && counters.initialised && counters.terminated &&
                counters.resources);

    // Carried from the first round into the second, which checks that dropping the manager
    // returned the uses its pages had taken.
    FModuleBase* shown = nullptr;
    int32_t usesBefore = 0;
    for (const bool fromCache : {false, true}) {
        SCOPED_TRACE(fromCache ? "from the cache" : "from the scan");
        if (fromCache) {
            manager->release();
            GPreferenceManager::resetForTesting();
            // Compared before restart(), while the pointer still stands for the first round's
            // module; it is set anew after the next scan.
            EXPECT_EQ(shown->getUseCount(), usesBefore) << "the pages gave their uses back";
            manager = GPreferenceManager::createInstance();
            restart();
            ASSERT_TRUE(GPlugPrefInitHook());
            forbidExamining();
        }
        ASSERT_EQ(scan(), 1);
        auto* plug = dynamic_cast<GPlugPreference*>(page("Gain Page"));
        ASSERT_NE(plug, nullptr);
        FModuleBase* module = FComponentScanner::instance().findModule("Prefs");
        ASSERT_NE(module, nullptr);
        // Taken before the page opens, so the later checks are relative to it and do not depend on
        // how many uses the scan itself holds.
        const int32_t uses = module->getUseCount();
        shown = module;
        usesBefore = uses;
        const int initialised = counters.initialised();
        CmStr title;
        EXPECT_FALSE(plug->getTitle(title)) << "no title without a view";

        auto* view = dynamic_cast<UView*>(plug->createEditor(0, 0, 100, 50));
        ASSERT_NE(view, nullptr);
        // The margin is the scheme's metric 0, or 8 without a scheme. With 8 the frame runs from
        // (8, 8) to (128, 48), so the view keeps its own 120 by 40 and ignores the 100 by 50 asked
        // for.
        UScheme* scheme = UScheme::getCurrentScheme();
        const int32_t m = scheme ? scheme->getMetric(0) : 8;
        EXPECT_EQ(m, 8);
        EXPECT_EQ(view->getFrame(), URect(m, m, m + 120, m + 40));
        EXPECT_EQ(counters.initialised(), initialised + 1) << "the host context came before the description";
        // The counts are equal while the view is still open, so what was initialised to build the
        // view had been terminated again before createEditor returned.
        EXPECT_EQ(counters.terminated(), counters.initialised());
        EXPECT_GT(counters.resources(), 0) << "the picture came from the module";
        EXPECT_EQ(module->getUseCount(), uses + 1) << "the page keeps one use";
        ASSERT_TRUE(plug->getTitle(title));
        // The expected title is the page's name and the module's name run together.
        EXPECT_STREQ(title.text(), "Gain PagePrefs");
        ASSERT_NE(plug->getViewController(), nullptr);
        EXPECT_EQ(plug->getViewController()->getModule(), module);
        UValue* gain = plug->getViewController()->getValue("Gain");
        ASSERT_NE(gain, nullptr);
        EXPECT_EQ(gain->getValue(), 64);

        // Saving writes the controller's values as integers under their own names, here 64 for
        // "Gain" and 2 for "Mode".
        FAttributes saved;
        EXPECT_TRUE(plug->saveAttributes(saved));
        int64_t number = 0;
        EXPECT_TRUE(saved.getInt64("Gain", number));
        EXPECT_EQ(number, 64);
        EXPECT_TRUE(saved.getInt64("Mode", number));
        EXPECT_EQ(number, 2);
        EXPECT_EQ(saved.findNamedAttribute(std::string(127, 'N').c_str()), nullptr) << "no such value";

        // One attribute has the right type and one the wrong type: "Gain" moves from 64 to 100,
        // "Mode" stays at 2, and the unusable text does not make the load fail.
        FAttributes loaded;
        loaded.setInt("Gain", 100);
        loaded.setString("Mode", "1", true);
        EXPECT_TRUE(plug->loadAttributes(loaded));
        EXPECT_EQ(gain->getValue(), 100);
        EXPECT_EQ(plug->getViewController()->getValue("Mode")->getValue(), 2) << "a text is no integer attribute";

        // Opened again: a view of its own, no further use.
        plug->closeEditor();
        EXPECT_FALSE(plug->getTitle(title));
        // The view belongs to the test, not to the page. This one is released after closeEditor
        // and the next one before it, and both orders have to leave no controller behind.
        view->release();
        auto* again = dynamic_cast<UView*>(plug->createEditor(0, 0, 100, 50));
        ASSERT_NE(again, nullptr);
        // The use taken at the first opening stays with the page when its view closes, so the
        // count is still one above the start and not two.
        EXPECT_EQ(module->getUseCount(), uses + 1);
        again->release();
        plug->closeEditor();
        EXPECT_EQ(counters.controllers(), 0) << "every controller was released";
        EXPECT_EQ(counters.alive(), 0) << "every page object was released";

        // A page whose controller lists nothing saves nothing.
        auto* listless = dynamic_cast<GPlugPreference*>(page("Listless Page"));
        ASSERT_NE(listless, nullptr);
        auto* bare = dynamic_cast<UView*>(listless->createEditor(0, 0, 100, 50));
        ASSERT_NE(bare, nullptr);
        FAttributes nothing;
        listless->saveAttributes(nothing);
        // A set that never received a member may have no array at all, so a missing array and an
        // empty one both count as nothing saved.
        EXPECT_TRUE(!nothing.getMembers().array || nothing.getMembers().array->getCount() == 0);
        bare->release();
        listless->closeEditor();
    }
    // The pages are dropped while the library is still held open. A new manager is then put in
    // place because TearDown will release the one it finds.
    manager->release();
    GPreferenceManager::resetForTesting();
    manager = GPreferenceManager::createInstance();
    ::dlclose(handle);
}

// The information page over the scanned module's classes: their rows, and a check box
// whose change reaches the settings when the page closes.
TEST_F(PlugPreferences, TheInformationPageListsTheModulesClassesAndStoresTheirAvailability)
{
    tree.addBundle("", "Prefs", "PreferenceModule", "zov");
    ASSERT_EQ(scan(), 1);
    // The program installs the scanner as the component manager's settings layer.
    FComponentModules* modules = FComponentManager::getModules();
    // The layer is process-wide, so the previous one is remembered above and put back at the end.
    FComponentManager::setModules(&FComponentScanner::instance());
    GPluginsPreference info;
    // The category selects the components that the page lists and also names the settings section
    // checked below.
    info.setCategory(kCategory);
    auto* view = dynamic_cast<GPluginsView*>(info.createEditor(0, 0, 200, 100));
    ASSERT_NE(view, nullptr);
    // A width of 200 was asked for, but the view takes 300.
    EXPECT_EQ(view->getFrame().getWidth(), 300);
    UMatrixView* matrix = view->getMatrix();
    ASSERT_EQ(matrix->getRowCount(), 4);
    auto* def = static_cast<PluginsMatrixDef*>(matrix->getMatrixDef());
    FComponent* first = def->componentAt(0);
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(PluginsMatrixDef::shownText(first, PluginsMatrixDef::kVendor).text(), "Fixture Works");
    EXPECT_STREQ(PluginsMatrixDef::shownText(first, PluginsMatrixDef::kFile).text(), "Prefs.zov");
    EXPECT_TRUE(first->isAvailable());
    // Editing the cell turns the component's availability off in memory at once, before the page
    // is closed and the stored value is looked up.
    EXPECT_TRUE(def->editCell(URect(), PluginsMatrixDef::kEnabled, 0, false));
    EXPECT_FALSE(first->isAvailable());
    // Four rows have the indexes 0 to 3, so 4 is the first one past the end and yields null.
    EXPECT_EQ(def->componentAt(4), nullptr);
    info.closeEditor();
    view->release();
    CmStr section;
    // The section's name comes from the scanner's own format and the category, and the key is the
    // component's name. The start value of -1 tells a missing entry from a stored 0.
    section.format(FComponentScanner::kAvailabilityFormat, kCategory);
    int32_t stored = -1;
    EXPECT_TRUE(FDefaultPool::lookupInt(section.text(), first->getName().text(), stored)) << section.text();
    EXPECT_EQ(stored, 0);
    // The change was made on a live component, so it is undone here together with the modules
    // layer.
    first->setAvailable(true);
    FComponentManager::setModules(modules);
}

// No module of this name was scanned, so there is no view and no title. Loading and saving still
// answer true: having no values to transfer does not count as a failure.
TEST_F(PlugPreferences, APageOfAMissingModuleHasNoView)
{
    // The language sets the fifteen bytes that are not given to zero.
    const uint8_t id[16] = {0x40};
    GPlugPreference page("Nowhere", id, "Lost");
    EXPECT_EQ(page.createEditor(0, 0, 100, 100), nullptr);
    CmStr title;
    EXPECT_FALSE(page.getTitle(title));
    FAttributes attributes;
    attributes.setInt("Gain", 1);
    EXPECT_TRUE(page.loadAttributes(attributes));
    EXPECT_TRUE(page.saveAttributes(attributes));
}

// Calls the listener directly, so neither a scan nor a module is needed. The first call finds no
// key for class 4 and files nothing; once the key holds "Elsewhere", the same call files the page
// in that folder.
TEST_F(PlugPreferences, NothingIsFiledWithoutAStoredFolder)
{
    FDefaults section("Components/None", 1);
    // The braces clear the whole structure, so the fields other than the name are zero when the
    // listener reads them.
    FClassInfo info{};
    std::strcpy(info.name, "Nothing Stored");
    GPlugPrefScanListener::instance().classCached(nullptr, &info, 4, &section);
    // A path without a folder checks that the page did not end up at the top level either.
    const char* path[] = {"Nothing Stored", nullptr};
    EXPECT_EQ(manager->getPreference(path), nullptr);
    section.setString("Class 04 - Preference", "Elsewhere");
    GPlugPrefScanListener::instance().classCached(nullptr, &info, 4, &section);
    const char* filed[] = {"Elsewhere", "Nothing Stored", nullptr};
    EXPECT_NE(manager->getPreference(filed), nullptr);
}

}} // namespace
} // namespace lumetra::testing
