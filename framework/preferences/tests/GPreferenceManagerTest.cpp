// The preference manager: filing by folder path, lookups, page names and indices, the
// record of all titled preferences, the store hooks over a real settings file, and the
// translator's language preference.

#include "framework/preferences/GPreferenceManager.h"

#include "foundation/settings/FDefaultPool.h"
#include "foundation/text/UTranslator.h"
#include "framework/GPreference.h"
#include "framework/trees/GTree.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/files/tests/TempFolder.h"
#include "ui/controls/UValue.h"
#include "ui/controls/UValueBox.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using Path = std::initializer_list<const char*>;

class PreferenceManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        FDefaultPool::resetForTesting();
        GPreferenceManager::addStoreHooks();
        manager = GPreferenceManager::createInstance();
    }
    void TearDown() override
    {
        if (manager)
            manager->release();
        GPreferenceManager::resetForTesting();
        FDefaultPool::resetForTesting();
        ::unsetenv("XDG_CONFIG_HOME");
    }

    // A null-terminated copy of the names.
    static std::vector<const char*> path(Path names)
    {
        std::vector<const char*> out(names);
        out.push_back(nullptr);
        return out;
    }
    GPreferenceValue* addNumber(const char* name, Path folders, const char* section = nullptr,
                                const char* key = nullptr)
    {
        auto* preference = new GPreferenceValue(3, name, nullptr);
        if (key)
            preference->setKey(section, key);
        EXPECT_TRUE(manager->addPreference(preference, path(folders).data(), nullptr));
        return preference;
    }
    GPreference* get(Path folders) const { return manager->getPreference(path(folders).data()); }

    testing::TempFolder dir;
    GPreferenceManager* manager = nullptr;
};

TEST_F(PreferenceManagerTest, FoldersAreSharedAndPathsPassThroughPages)
{
    GPreferenceValue* a = addNumber("A", {"Editing"});
    GPreferenceValue* b = addNumber("B", {"Editing"});
    auto* page = new GPreference("Tool Modifiers");
    ASSERT_TRUE(manager->addPreference(page, path({"Editing"}).data(), "k"));
    EXPECT_STREQ(page->getSortKey().text(), "k");
    GPreferenceValue* below = addNumber("C", {"Editing", "Tool Modifiers"});

    GTreeEntry* root = manager->getTree()->getRoot();
    EXPECT_EQ(root->countChildren(false), 1); // one "Editing" folder
    GTreeEntry* editing = root->getFirstChild();
    EXPECT_EQ(editing->countChildren(false), 3);
    EXPECT_EQ(get({"Editing", "A"}), a);
    EXPECT_EQ(get({"Editing", "B"}), b);
    EXPECT_EQ(get({"Editing", "Tool Modifiers"}), page);
    EXPECT_EQ(get({"Editing", "Tool Modifiers", "C"}), below); // below the page preference

    // Nothing, or a folder: none; no folder is made by looking.
    EXPECT_EQ(get({"Editing"}), nullptr);
    EXPECT_EQ(get({"Editing", "Missing"}), nullptr);
    EXPECT_EQ(get({"Nowhere", "A"}), nullptr);
    EXPECT_EQ(root->countChildren(false), 1);
    EXPECT_EQ(manager->lookupPreference(path({"Editing", "A"}).data()), a);

    // Items are invisible entries; page preferences stay visible.
    EXPECT_FALSE(manager->getTree()->findEntry(a)->hasFlag(GTreeEntry::kFolder));
    EXPECT_TRUE(manager->getTree()->findEntry(page)->hasFlag(GTreeEntry::kFolder));
    EXPECT_FALSE(manager->addPreference(nullptr, nullptr, nullptr));
}


TEST_F(PreferenceManagerTest, PageNamesAndIndices)
{
    GPreferenceValue* rootItem = addNumber("Top", {});
    addNumber("Knob", {"User Interface", "Controls"});
    addNumber("Snap", {"Editing"});
    auto* page = new GPreference("Plug-ins");
    ASSERT_TRUE(manager->addPreference(page, path({"Audio"}).data(), nullptr));
    GTreeEntry* empty = manager->getTree()->addEntry(manager->getTree()->getRoot(), "Empty");
    ASSERT_NE(empty, nullptr);

    // The item under the root is invisible but still a page; "User Interface" holds no
    // preference directly and is no page; nor is the empty folder.
    std::vector<std::pair<const char*, bool>> pages;
    int32_t found = 0;
    for (const char* name : {"Top", "User Interface-Controls", "Editing", "Audio", "Audio-Plug-ins"}) {
        const int32_t index = manager->findPageIndex(name);
        EXPECT_GE(index, 0) << name;
        EXPECT_NE(manager->findPage(name), nullptr) << name;
        found += index >= 0;
    }
    EXPECT_EQ(found, 5);
    EXPECT_FALSE(manager->getTree()->findEntry(rootItem)->hasFlag(GTreeEntry::kFolder));
    // Indices count the page entries depth-first, each page before its children.
    EXPECT_EQ(manager->findPageIndex("Audio") + 1, manager->findPageIndex("Audio-Plug-ins"));
    for (const char* name : {"User Interface", "Empty", "Preferences-Editing", "Controls", "", "editing"}) {
        EXPECT_EQ(manager->findPageIndex(name), -1) << name;
        EXPECT_EQ(manager->findPage(name), nullptr) << name;
    }
    EXPECT_EQ(manager->findPageIndex(nullptr), -1);
}

TEST_F(PreferenceManagerTest, RecordHoldsTitledPreferencesOnly)
{
    GPreferenceValue* keyed = addNumber("Keyed", {"Editing"}, "GApplication", "Knob Mode");
    GPreferenceValue* titled = addNumber("Titled", {"Editing"});
    titled->setTitle("GApplication - AutosaveOnOff");
    GPreferenceValue* untitled = addNumber("Untitled", {"Editing"});
    keyed->getValue()->setValue(3);
    titled->getValue()->setValue(4);
    untitled->getValue()->setValue(5);

    FAttributes record;
    ASSERT_TRUE(manager->saveAttributes(record));
    FAttributes copy;
    ASSERT_TRUE(copy.setInt("Value", 0));
    EXPECT_TRUE(record.restoreMember("GApplicationKnob Mode", &*std::make_unique<UIntValue>(0, 1000)));
    EXPECT_TRUE(record.restoreMember("GApplication - AutosaveOnOff", &*std::make_unique<UIntValue>(0, 1000)));
    EXPECT_FALSE(record.restoreMember("Untitled", &*std::make_unique<UIntValue>(0, 1000)));
    EXPECT_FALSE(record.restoreMember("", &*std::make_unique<UIntValue>(0, 1000)));

    keyed->getValue()->setValue(30);
    titled->getValue()->setValue(40);
    untitled->getValue()->setValue(50);
    ASSERT_TRUE(manager->loadAttributes(record));
    EXPECT_EQ(keyed->getValue()->getValue(), 3);
    EXPECT_EQ(titled->getValue()->getValue(), 4);
    EXPECT_EQ(untitled->getValue()->getValue(), 50);

    // While editing, the record holds what the editor shows.
    keyed->prepareEditValue();
    keyed->getEditValue()->setValue(9);
    FAttributes editing;
    manager->saveAttributes(editing);
    auto probe = std::make_unique<UIntValue>(0, 1000);
    ASSERT_TRUE(editing.restoreMember("GApplicationKnob Mode", probe.get()));
    EXPECT_EQ(probe->getValue(), 9);
}

TEST_F(PreferenceManagerTest, StoreHooksSaveAndLoadEveryPreference)
{
    FDefaultPool::load("Defaults", "Test", 1); // no file yet
    GPreferenceValue* a = addNumber("A", {"Editing"}, "Prefs", "A");
    GPreferenceValue* b = addNumber("B", {"Editing", "Deep"}, "Prefs", "B");
    ASSERT_TRUE(FDefaultPool::applyLoaded());
    a->getValue()->setValue(11);
    b->getValue()->setValue(22);
    ASSERT_TRUE(FDefaultPool::save());

    // A fresh run: a new store and manager, the same preferences filed before the load.
    manager->release();
    manager = nullptr;
    FDefaultPool::resetForTesting();
    GPreferenceManager::addStoreHooks();
    manager = GPreferenceManager::createInstance();
    ASSERT_TRUE(FDefaultPool::load("Defaults", "Test", 1));
    a = addNumber("A", {"Editing"}, "Prefs", "A");
    b = addNumber("B", {"Editing", "Deep"}, "Prefs", "B");
    EXPECT_EQ(a->getValue()->getValue(), 0);
    ASSERT_TRUE(FDefaultPool::applyLoaded());
    EXPECT_EQ(a->getValue()->getValue(), 11);
    EXPECT_EQ(b->getValue()->getValue(), 22);
}

TEST_F(PreferenceManagerTest, LanguagePreferenceAppearsInItsFolder)
{
    UTranslator translator;
    ULanguagePreference offer;
    offer.name = "Language";
    offer.folder = "User Interface";
    offer.entries = {CmStr("English"), CmStr("Deutsch")};
    UTranslatorHost host;
    ASSERT_TRUE(host.addLanguagePreference(offer));
    GPreference* language = get({"User Interface", "Language"});
    ASSERT_NE(language, nullptr);
    ASSERT_TRUE(language->isA("GPreferenceValue"));
    auto* value = static_cast<GPreferenceValue*>(language);
    EXPECT_EQ(value->getKind(), 2);
    EXPECT_EQ(value->getValue()->getTag(), ULanguagePreference::kTag);
    EXPECT_EQ(value->getValue()->getMax(), 1);
    EXPECT_GE(manager->findPageIndex("User Interface"), 0);

    // The translator's own offer goes the same way; none without a manager.
    UTranslator::instance().addLanguagePreference();
    EXPECT_EQ(manager->getTree()->getRoot()->getFirstChild()->countChildren(false), 2);
    manager->release();
    manager = nullptr;
    EXPECT_FALSE(host.addLanguagePreference(offer));
}

TEST_F(PreferenceManagerTest, TheValueBoxMouseModeIsAListPreferenceUnderControls)
{
    UValueBox::setMouseMode(2);
    UValueBox::registerMouseModePreference();
    GPreference* mode = get({"User Interface", "Controls", "Valuebox/TimeControl Mode"});
    ASSERT_NE(mode, nullptr);
    ASSERT_TRUE(mode->isA("GPreferenceValue"));
    auto* preference = static_cast<GPreferenceValue*>(mode);
    UValue* list = preference->getValue();
    EXPECT_EQ(preference->getKind(), 2);
    EXPECT_EQ(list->getTag(), UValueBox::kMouseModeTag);
    EXPECT_EQ(list->getOwner(), preference);
    ASSERT_TRUE(list->isA("UStringListValue"));
    EXPECT_STREQ(static_cast<UStringListValue*>(list)->getStringAt(1), "Increment/Decrement on Left/Right-Click");
    EXPECT_EQ(list->getValue(), 2) << "filled from the mode at once";
    // A change of the list value reaches the mode; a value of another tag does nothing.
    list->changeValue(1);
    EXPECT_EQ(UValueBox::getMouseMode(), 1);
    UIntValue stranger(0, 2);
    stranger.setValue(0);
    UValueBox::mouseModeChanged(&stranger, 1);
    EXPECT_EQ(UValueBox::getMouseMode(), 1);
    // Without a manager nothing is filed and the mode stays.
    manager->release();
    manager = nullptr;
    UValueBox::registerMouseModePreference();
    EXPECT_EQ(UValueBox::getMouseMode(), 1);
    UValueBox::setMouseMode(0);
}

}} // namespace
} // namespace lumetra
