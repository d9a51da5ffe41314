// Edit modifiers: the group entries and their text form, the pool and its record, the
// page preference with its editing copy, and the "Edit Modifiers.xml" file in a real
// preferences folder, including a write that fails.

#include "framework/preferences/GEditModifiers.h"

#include "foundation/settings/FDefaultPool.h"
#include "framework/GCommandManager.h"
#include "framework/GKeyCommandsFile.h"
#include "platform/dialogs/Alerts.h"

#include "framework/preferences/GPreferenceManager.h"
#include "framework/trees/GTree.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/files/tests/TempFolder.h"
#include "ui/windows/UController.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// The string attributes of a group's member, read back in entry order.
class TextProbe : public CmObject {
public:
    explicit TextProbe(std::vector<std::string> names) : names(std::move(names)) {}
    bool loadAttributes(FAttributes& attributes) override
    {
        for (const std::string& name : names) {
            CmStr text;
            texts.push_back(attributes.getString(name.c_str(), text) ? std::string(text.text()) : "<missing>");
        }
        return true;
    }
    std::vector<std::string> names;
    std::vector<std::string> texts;
};

// Runs `step` while no file may grow past 16 bytes (as on a full disk, the writes fail).
template <class Step>
void whileFilesStaySmall(Step step)
{
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 16;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    step();
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
}

class EditModifiersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        GEditModifierPool::resetForTesting();
        manager = GPreferenceManager::createInstance();
    }
    void TearDown() override
    {
        manager->release();
        GPreferenceManager::resetForTesting();
        GEditModifierPool::resetForTesting();
        ::unsetenv("XDG_CONFIG_HOME");
    }
    std::string file() const { return dir / "config/Lumetra/Edit Modifiers.xml"; }
    static std::string read(const std::string& path)
    {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static GEditModifierPool& global() { return GEditModifierPool::getGlobal(); }
    static int32_t bits(const char* group, const char* entry) { return global().findGroup(group)->getEntry(entry); }

    testing::TempFolder dir;
    GPreferenceManager* manager = nullptr;
};

TEST_F(EditModifiersTest, ModifierTextsBothWays)
{
    struct Case {
        uint32_t bits;
        const char* text;
    };
    for (const Case& c : {Case{0, "none"}, Case{1, "Shift"}, Case{2, "Option"}, Case{3, "Shift+Option"},
                          Case{6, "Command+Option"}, Case{15, "Shift+Command+Option+Control"}}) {
        EXPECT_STREQ(UController::getModifierText(c.bits), c.text) << c.bits;
        EXPECT_EQ(UController::parseModifierText(c.text), c.bits) << c.text;
    }
    struct Read {
        const char* text;
        uint32_t bits;
    };
    for (const Read& r : {Read{"Ctrl+Alt", 6}, Read{"Meta", 8}, Read{"Control", 8}, Read{"Ctrl", 4},
                          Read{"shift", 0}, Read{"", 0}, Read{"nonsense", 0}, Read{"AltOptionAlt", 2}}) {
        EXPECT_EQ(UController::parseModifierText(r.text), r.bits) << r.text;
    }
    EXPECT_EQ(UController::parseModifierText(nullptr), 0u);
}

TEST_F(EditModifiersTest, GroupEntries)
{
    GEditModifiers group("Tool");
    group.addEntry("A", 2);
    group.addEntry("B", 0);
    group.addEntry("A", 5); // the same name replaces
    ASSERT_EQ(group.getCount(), 2);
    EXPECT_EQ(group.getEntry("A"), 5);
    EXPECT_EQ(group.getEntry("Missing"), 0);
    EXPECT_STREQ(group.getEntryName(1), "B");
    for (int32_t index : {-1, 2}) {
        EXPECT_EQ(group.getEntryName(index), nullptr) << index;
        EXPECT_EQ(group.getEntryBits(index), 0) << index;
        EXPECT_FALSE(group.setEntryBits(index, 1)) << index;
    }
    EXPECT_TRUE(group.setEntryBits(1, 8));
    EXPECT_EQ(group.getEntry("B"), 8);

    GEditModifiers copy(group);
    copy.setEntryBits(0, 1);
    EXPECT_EQ(group.getEntry("A"), 5);
    EXPECT_STREQ(copy.getName().text(), "Tool");

    // Attributes of other names are ignored; entries without one keep their bits.
    FAttributes record;
    record.setString("A", "Ctrl+Alt", true);
    record.setString("Unknown", "Shift", true);
    group.loadAttributes(record);
    EXPECT_EQ(group.getEntry("A"), 6);
    EXPECT_EQ(group.getEntry("B"), 8);
    EXPECT_EQ(group.getCount(), 2);
}

TEST_F(EditModifiersTest, DefaultsAndTheirRecord)
{
    GEditModifierPool::enablePreferencePage();
    registerDefaultEditModifiers();
    ASSERT_EQ(global().getCount(), 6);
    const char* order[] = {"Drag & Drop", "Select Tool", "Size Objects", "Erase Tool", "Mute Tool", "Split Tool"};
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_STREQ(global().getGroup(i)->getName().text(), order[i]);
    EXPECT_EQ(global().getGroup(6), nullptr);
    EXPECT_EQ(global().findGroup("Pencil Tool"), nullptr);
    EXPECT_EQ(bits("Drag & Drop", "Copy"), 2);
    EXPECT_EQ(bits("Drag & Drop", "Shared Copy"), 3);
    EXPECT_EQ(bits("Drag & Drop", "Constraint Direction"), 4);
    EXPECT_EQ(bits("Select Tool", "Slip Event"), 6);
    EXPECT_EQ(bits("Size Objects", "Disable Snapping"), 4);
    EXPECT_EQ(bits("Erase Tool", "Delete later events"), 2);
    EXPECT_EQ(bits("Mute Tool", "Rubberband Mute"), 1);
    EXPECT_EQ(bits("Mute Tool", "Rubberband Unmute"), 4);
    EXPECT_EQ(bits("Split Tool", "Split repeated"), 2);

    global().findGroup("Split Tool")->setEntryBits(0, 0);
    FAttributes record;
    ASSERT_TRUE(global().saveAttributes(record));
    TextProbe dragDrop({"Copy", "Shared Copy", "Constraint Direction"});
    ASSERT_TRUE(record.restoreMember("Drag & Drop", &dragDrop));
    EXPECT_EQ(dragDrop.texts, (std::vector<std::string>{"Option", "Shift+Option", "Command"}));
    TextProbe split({"Split repeated"});
    ASSERT_TRUE(record.restoreMember("Split Tool", &split));
    EXPECT_EQ(split.texts, std::vector<std::string>{"none"});

    // The page was filed once, in "Editing", as a page of its own.
    const char* path[] = {"Editing", "Tool Modifiers", nullptr};
    GPreference* page = manager->getPreference(path);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->isA("GEditModifierPreference"));
    EXPECT_FALSE(page->isItem());
    EXPECT_EQ(manager->getTree()->getRoot()->getFirstChild()->countChildren(false), 1);
    CmStr title;
    ASSERT_TRUE(page->getTitle(title));
    EXPECT_STREQ(title.text(), "Edit Modifiers");
    EXPECT_GE(manager->findPageIndex("Editing-Tool Modifiers"), 0);
}

TEST_F(EditModifiersTest, NoPageWithoutTheSwitchOrTheManager)
{
    registerDefaultEditModifiers();
    EXPECT_EQ(manager->getTree()->getRoot()->getFirstChild(), nullptr);
    GEditModifierPool::resetForTesting();
    manager->release();
    GPreferenceManager::resetForTesting();
    GEditModifierPool::enablePreferencePage();
    registerDefaultEditModifiers(); // no manager: nothing filed, nothing lost
    EXPECT_EQ(global().getCount(), 6);
    manager = GPreferenceManager::createInstance();
    // Another pool never files the page.
    GEditModifierPool other;
    other.addGroup(new GEditModifiers("X"));
    EXPECT_EQ(manager->getTree()->getRoot()->getFirstChild(), nullptr);
}

TEST_F(EditModifiersTest, EditingCopyAppliesByName)
{
    registerDefaultEditModifiers();
    GEditModifierPreference page;
    GEditModifierPool* copy = page.prepareEditingCopy();
    ASSERT_NE(copy, &global());
    EXPECT_EQ(page.prepareEditingCopy(), copy);
    copy->findGroup("Drag & Drop")->addEntry("Copy", 3);
    copy->findGroup("Drag & Drop")->addEntry("Shared Copy", 0);
    copy->addGroup(new GEditModifiers("Only in the copy"));

    // The record follows the copy while there is one.
    FAttributes record;
    page.saveAttributes(record);
    TextProbe seen({"Copy"});
    ASSERT_TRUE(record.restoreMember("Drag & Drop", &seen));
    EXPECT_EQ(seen.texts, std::vector<std::string>{"Shift+Option"});
    EXPECT_EQ(bits("Drag & Drop", "Copy"), 2);

    page.apply();
    EXPECT_EQ(bits("Drag & Drop", "Copy"), 3);
    EXPECT_EQ(bits("Drag & Drop", "Shared Copy"), 0);
    EXPECT_EQ(global().findGroup("Only in the copy"), nullptr);
    page.closeEditor();
    EXPECT_EQ(page.getEditingCopy(), nullptr);

    // Closing without applying leaves the pool.
    page.prepareEditingCopy()->findGroup("Mute Tool")->addEntry("Rubberband Mute", 8);
    page.closeEditor();
    EXPECT_EQ(bits("Mute Tool", "Rubberband Mute"), 1);
}

TEST_F(EditModifiersTest, FileRoundTripAndLateGroups)
{
    registerDefaultEditModifiers();
    global().findGroup("Drag & Drop")->addEntry("Copy", 6);
    GEditModifiers* late = new GEditModifiers("Late Tool");
    late->addEntry("Trick", 1);
    GEditModifierPreference page;
    global().addGroup(late);
    page.save();
    ASSERT_TRUE(page.lastSaveSucceeded());
    const std::string text = read(file());
    EXPECT_NE(text.find("EditModifiers"), std::string::npos);
    EXPECT_NE(text.find("Shift+Option"), std::string::npos);
    EXPECT_NE(text.find("Command+Option"), std::string::npos);

    // A fresh run: defaults first, the late group registered after the file was read.
    GEditModifierPool::resetForTesting();
    registerDefaultEditModifiers();
    page.load();
    EXPECT_EQ(bits("Drag & Drop", "Copy"), 6);
    EXPECT_EQ(bits("Drag & Drop", "Shared Copy"), 3);
    late = new GEditModifiers("Late Tool");
    late->addEntry("Trick", 4);
    global().addGroup(late);
    EXPECT_EQ(bits("Late Tool", "Trick"), 4);
    page.load(); // read again: now it takes its stored bits
    EXPECT_EQ(bits("Late Tool", "Trick"), 1);

    // A missing file changes nothing.
    std::filesystem::remove(file());
    global().findGroup("Drag & Drop")->addEntry("Copy", 8);
    page.load();
    EXPECT_EQ(bits("Drag & Drop", "Copy"), 8);
}

TEST_F(EditModifiersTest, FailedWriteKeepsTheOldFile)
{
    registerDefaultEditModifiers();
    GEditModifierPreference page;
    page.save();
    ASSERT_TRUE(page.lastSaveSucceeded());
    const std::string before = read(file());
    ASSERT_GT(before.size(), 64u);

    // Files may not grow past a few bytes: the new file's write fails.
    global().findGroup("Drag & Drop")->addEntry("Copy", 15);
    whileFilesStaySmall([&] { page.save(); });

    EXPECT_FALSE(page.lastSaveSucceeded());
    EXPECT_EQ(read(file()), before);
    global().findGroup("Drag & Drop")->addEntry("Copy", 0);
    page.load();
    EXPECT_EQ(bits("Drag & Drop", "Copy"), 2);
}


// The settings save with the hooks that write files of their own: each failure is named in
// one alert with the system's reason, and the save answers false.
TEST_F(EditModifiersTest, TheSettingsSaveReportsEveryFileItCouldNotWrite)
{
    registerDefaultEditModifiers();
    dialogs::ScriptedAlerts alerts;
    dialogs::setAlertBackend(&alerts);
    FDefaultPool::resetForTesting();
    FDefaultPool::load("Defaults", "Test", 1);
    ASSERT_TRUE(FDefaultPool::applyLoaded());
    registerKeyCommandsHooks();
    static GEditModifierPreference* page = nullptr;
    GEditModifierPreference modifiers;
    page = &modifiers;
    FDefaultPool::addSaveHook([] { page->save(); });
    GCommandManager::instance().findOrCreateCommand("Edit", "Undo", UKeyCode('z', 0, UKeyCode::kCommand));
    FDefaultPool::setInt("Kept", "x", 1);

    ASSERT_TRUE(FDefaultPool::save());
    EXPECT_TRUE(alerts.records().empty());
    const std::string keys = read(dir / "config/Lumetra/Key Commands.xml");
    ASSERT_NE(keys.find("Command+Z"), std::string::npos);

    // Files may not grow past a few bytes: every write fails as on a full disk.
    GCommandManager::instance().assignKey("Edit", "Undo", UKeyCode('u', 0, UKeyCode::kCommand));
    bool saved = true;
    whileFilesStaySmall([&] { saved = FDefaultPool::save(); });

    EXPECT_FALSE(saved);
    EXPECT_FALSE(modifiers.lastSaveSucceeded());
    EXPECT_EQ(read(dir / "config/Lumetra/Key Commands.xml"), keys);
    ASSERT_EQ(alerts.records().size(), 1u);
    const std::string message = alerts.records()[0].request.message;
    EXPECT_EQ(message.find("These settings could not be saved:\n"), 0u) << message;
    const std::string why = std::strerror(EFBIG);
    for (const char* name : {"\"Key Commands.xml\": ", "\"Edit Modifiers.xml\": ", "\"Test Defaults\": "}) {
        const size_t at = message.find(name);
        ASSERT_NE(at, std::string::npos) << name << message;
        const std::string line = message.substr(at, message.find('\n', at) - at);
        EXPECT_NE(line.find(why), std::string::npos) << line;
    }

    // Outside a settings save nothing is collected: the caller reports for itself.
    EXPECT_FALSE(FDefaultPool::reportSaveFailure("Other.xml", "reason"));
    GCommandManager::instance().removeAllAssignments();
    FDefaultPool::resetForTesting();
    dialogs::setAlertBackend(nullptr);
}

}} // namespace
} // namespace lumetra
