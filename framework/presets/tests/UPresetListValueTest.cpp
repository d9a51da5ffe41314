/*
 * Drives the preset list value and its menu through selecting, storing, renaming, removing and
 * building menus, with presets held in memory or in files under a temporary folder. The fixture
 * swaps the alert and text prompt backends for scripted ones. A test therefore queues its answers
 * first and then makes the call that consumes them. Teardown fails a test that raised a dialog
 * without a queued answer. Most cases work on one tree whose setting values equal the expected
 * preset numbers, so a wrong lookup shows up as a wrong value.
 */
#include "framework/presets/UPresetListValue.h"

#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/presets/FFilePresetList.h"
#include "foundation/presets/FPresetList.h"
#include "foundation/presets/FPresetPool.h"
#include "framework/presets/UPresetMenu.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/files/FPath.h"
#include "persistence/files/tests/TempFolder.h"
#include "platform/dialogs/Alerts.h"
#include "platform/dialogs/TextPrompt.h"
#include "platform/fsmeta/FsMeta.h"
#include "platform/ui/UiTestHost.h"
#include "ui/windows/UMenu.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// A small preset object carrying one integer. Its clone, comparison and attribute methods are what
// the value needs to copy it, match it against the list and take snapshots of it.
class Setting : public FShared {
    LUMETRA_DECLARE_CLASS(Setting, FShared)
public:
    Setting() = default;
    explicit Setting(int32_t value) : value(value) {}
    CmObject* clone() const override { return new Setting(*this); }
    bool isEqual(const CmObject* other) const override
    {
        // The cast gives null for a null pointer or another class, so both compare as unequal.
        const auto* same = dynamic_cast<const Setting*>(other);
        return same && same->value == value;
    }
    bool saveAttributes(FAttributes& attributes) override { return attributes.setInt("Value", value); }
    bool loadAttributes(FAttributes& attributes) override { return attributes.getInt32("Value", value); }
    int32_t value = 0;
};

// Answers -1 for null or for an object of another class. The settings made in these tests hold no
// negative value, so -1 cannot be mistaken for a real one.
int32_t valueOf(const CmObject* object)
{
    const auto* setting = dynamic_cast<const Setting*>(object);
    return setting ? setting->value : -1;
}

// Counts the value's announced changes.
class Watcher : public CmObject {
public:
    void update(CmObject*, int32_t hint) override
    {
        // Notifications with other hints pass by uncounted, so the counter stands for changes
        // alone and not for all traffic from the watched object.
        if (hint == 1)
            ++changes;
    }
    int32_t changes = 0;
};

// Each test gets its own folder, dialog scripts, watcher and empty root list. State kept outside
// the fixture (environment, pool, dialog backends, dependency table) is set or reset around every
// test, so that none leans on another.
class PresetListValueTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // A static local is initialised once per process, so the class is registered a single time
        // even if the suite is set up again, as when the tests are repeated in one run.
        static const bool registered = [] {
            registerClass<Setting>(FShared::classRecord(), &createDefaultInstance<Setting>);
            return true;
        }();
        (void)registered;
    }
    void SetUp() override
    {
        ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        // The environment already points into the temporary folder here. The file tests later look
        // for their presets under its data folder, so the two variables have to be set before a
        // list is asked for.
        FPresetPool::resetForTesting();
        FPresetPool::allowPresetClass("Setting");
        // The backends are plain pointers to members of this fixture. TearDown has to put null
        // back before those members are destroyed.
        dialogs::setAlertBackend(&alerts);
        dialogs::setTextPromptBackend(&prompts);
        // The fixture owns this one reference and gives it up in TearDown. Tests use root without
        // counting it.
        root = new FPresetList("Quantize");
    }
    void TearDown() override
    {
        root->release();
        dialogs::setAlertBackend(nullptr);
        dialogs::setTextPromptBackend(nullptr);
        // The dependency table outlives the test, so whatever is still deferred is flushed here
        // and not left for the next test to run into.
        FDependencies::getTable().flushDeferred(nullptr);
        FPresetPool::resetForTesting();
        ::unsetenv("XDG_DATA_HOME");
        ::unsetenv("XDG_CONFIG_HOME");
        // The message after the check is built on failure alone, so taking element 0 is valid: a
        // failure means the list has at least one entry.
        EXPECT_TRUE(alerts.unscripted().empty()) << "an alert nobody expected: " << alerts.unscripted()[0].request.message;
        EXPECT_EQ(prompts.unscriptedCount(), 0);
    }
    // The tree a, b; S (c, d) with U (f); T (e).
    void buildTree()
    {
        // Each setting's value is the number the preset should get: root holds 0 and 1, S holds 2
        // and 3, T holds 4, and U, one level deeper, holds 5. Changing this order or these values
        // breaks the numbers written out in the tests.
        root->addPreset(new Setting(0), "a", true);
        root->addPreset(new Setting(1), "b", true);
        FPresetList* s = root->addSubList("S");
        s->addPreset(new Setting(2), "c", true);
        s->addPreset(new Setting(3), "d", true);
        root->addSubList("T")->addPreset(new Setting(4), "e", true);
        s->addSubList("U")->addPreset(new Setting(5), "f", true);
    }
    UPresetListValue* watched(UPresetListValue* value)
    {
        // With immediate notification the watcher's counter can be checked right after a call,
        // without flushing deferred updates first.
        value->setImmediateNotify(true);
        value->addDependent(&watcher);
        return value;
    }
    static std::string text(const UValue& value)
    {
        CmStr out;
        value.getString(out);
        return out.text();
    }
    static std::string names(FPresetList& list)
    {
        // Joins the names of this list's own presets with spaces and leaves sub-lists out. For the
        // built tree, root gives "a b".
        std::string out;
        for (int32_t i = 0; i < list.getPresetCount(); ++i)
            out += std::string(i ? " " : "") + list.getPresetName(i);
        return out;
    }
    void release(UPresetListValue* value)
    {
        // Counterpart of watched(): the watcher is detached before the reference is dropped, so a
        // value made with watched() should end here and not with a bare release.
        value->removeDependent(&watcher);
        value->release();
    }

    testing::TempFolder dir;
    dialogs::ScriptedAlerts alerts;
    dialogs::ScriptedTextPrompts prompts;
    Watcher watcher;
    // Null until SetUp makes the list.
    FPresetList* root = nullptr;
};

TEST_F(PresetListValueTest, TheTreeIsNumberedBreadthFirst)
{
    buildTree();
    auto* value = new UPresetListValue(nullptr, root, UPresetListValue::kKindObjects);
    // Six presets are numbered 0 to 5, and -1 below them stands for no selection.
    EXPECT_EQ(value->getMax(), 5);
    EXPECT_EQ(value->getMin(), -1);
    // A preset in a sub-list is shown with the name of its own list in front. The nested list
    // appears as "U - f", without its parent S.
    const char* expected[] = {"a", "b", "S - c", "S - d", "T - e", "U - f"};
    for (int32_t number = 0; number < 6; ++number) {
        FPresetList* list = nullptr;
        int32_t index = -1;
        // A failed lookup has to stop the test, because the next line goes through the list
        // pointer.
        ASSERT_TRUE(UPresetMenu::resolveNumber(root, number, list, index)) << number;
        EXPECT_EQ(valueOf(list->getPresetObject(index)), number);
        value->setValue(number);
        EXPECT_EQ(text(*value), expected[number]);
    }
    FPresetList* list = nullptr;
    int32_t index = -1;
    // Root takes 0 and 1 and S takes 2 and 3, so 4 is the first preset of T and comes back as
    // index 0 within that list.
    ASSERT_TRUE(UPresetMenu::resolveNumber(root, 4, list, index));
    EXPECT_STREQ(list->getName().text(), "T");
    EXPECT_EQ(index, 0);
    // In a tree with sub-lists, a number past the last preset is refused. A flat list behaves
    // differently, as the next test shows.
    EXPECT_FALSE(UPresetMenu::resolveNumber(root, 6, list, index));
    EXPECT_FALSE(UPresetMenu::resolveNumber(root, -1, list, index));
    // A list's offset is the number of its first preset: two in root plus two in S put T at 4, and
    // T's single preset puts U at 5.
    EXPECT_EQ(value->getListOffset(root->findSubList("T")), 4);
    EXPECT_EQ(value->getListOffset(root->findSubList("S")->findSubList("U")), 5);
    EXPECT_EQ(value->getListOffset(root), 0);
    // A list outside the tree answers -1, which keeps it apart from root's valid offset 0.
    FPresetList stranger("X");
    EXPECT_EQ(value->getListOffset(&stranger), -1);
    value->setValue(-1);
    EXPECT_EQ(text(*value), "-");
    value->release();
}

TEST_F(PresetListValueTest, ValuesAreLimitedAndNumbersPastAFlatListDoNotFindAPreset)
{
    // The empty name is deliberate: such a preset is shown by its position counted from 1, here
    // "Preset 1" for index 0.
    root->addPreset(new Setting(0), "", true);
    root->addPreset(new Setting(1), "b", true);
    auto* value = new UPresetListValue(nullptr, root, UPresetListValue::kKindObjects);
    // With two presets the range is -1 to 1, so 7 is pulled down to 1 and -5 up to -1.
    value->setValue(7);
    EXPECT_EQ(value->getValue(), 1);
    value->setValue(-5);
    EXPECT_EQ(value->getValue(), -1);
    FPresetList* list = nullptr;
    int32_t index = -1;
    // Without sub-lists the number is handed back as the index even when it is out of range.
    // Success alone does not promise a preset, so callers must also check the object for null.
    ASSERT_TRUE(UPresetMenu::resolveNumber(root, 7, list, index));
    EXPECT_EQ(list, root);
    EXPECT_EQ(index, 7);
    EXPECT_EQ(list->getPresetObject(index), nullptr);
    value->setValue(0);
    EXPECT_EQ(text(*value), "Preset 1");
    // Looking up another number's text keeps the selection.
    CmStr other;
    value->getStringForValue(1, other);
    EXPECT_EQ(std::string(other.text()), "b");
    EXPECT_EQ(value->getValue(), 0);
    // While muted the value is stored as it comes, and the minimum is 0.
    value->setNotifying(false);
    EXPECT_EQ(value->getMin(), 0);
    // The highest number is 1, so reading back 7 shows that the limits are not applied while
    // muted.
    value->setValue(7);
    EXPECT_EQ(value->getValue(), 7);
    value->setNotifying(true);
    value->release();
}

TEST_F(PresetListValueTest, SelectingAppliesACopyToEveryHolderAndAnnouncesOnlyAChange)
{
    buildTree();
    // 42 equals none of the presets, so the value starts with nothing selected.
    auto* live = new Setting(42);
    // A second holder of the live object, independent of the value. It shows whether selecting
    // reaches other holders too.
    FPresetPointer editor(live, nullptr);
    UPresetListValue* value = watched(new UPresetListValue(live, root, UPresetListValue::kKindObjects));
    // The editor and the value hold the object from here on. Once a preset is selected they move
    // to another object, so the test must not use this pointer again.
    live->release();
    EXPECT_EQ(value->getValue(), -1);

    value->setValue(3);
    EXPECT_EQ(watcher.changes, 1);
    EXPECT_EQ(valueOf(editor.getPreset()), 3);
    // Both holders end up on the same new object. Separate copies would let the editor and the
    // value drift apart.
    EXPECT_EQ(value->getLiveObject(), editor.getPreset());
    EXPECT_NE(editor.getPreset(), root->findSubList("S")->getPresetObject(1)) << "a stored preset never goes live";

    // The same number again applies again, unannounced.
    static_cast<Setting*>(editor.getPreset())->value = 99;
    // The edit to 99 is undone because the preset is applied afresh. The counter stays at 1
    // because the number itself did not change.
    value->setValue(3);
    EXPECT_EQ(watcher.changes, 1);
    EXPECT_EQ(valueOf(editor.getPreset()), 3);

    // Message 1002 selects its tag.
    FMessage* choose = new FMessage(uint32_t(1002));
    choose->setInt("Tag", 1);
    // The message takes the same road as a direct selection: tag 1 picks b, and the editor
    // receives a copy holding 1.
    EXPECT_TRUE(value->handleMessage(choose));
    choose->release();
    EXPECT_EQ(value->getValue(), 1);
    EXPECT_EQ(valueOf(editor.getPreset()), 1);
    release(value);
}

TEST_F(PresetListValueTest, TheValueFollowsTheLiveObjectWithoutApplying)
{
    buildTree();
    auto* live = new Setting(1);
    UPresetListValue* value = watched(new UPresetListValue(live, root, UPresetListValue::kKindObjects));
    EXPECT_EQ(value->getValue(), 1) << "made with a live object equal to b";
    EXPECT_EQ(watcher.changes, 0);
    live->value = 0;
    // The field was written directly, so the value learns of it through this notification and then
    // compares the object with the presets again.
    live->changed(7);
    EXPECT_EQ(value->getValue(), 0);
    EXPECT_EQ(watcher.changes, 1);
    // The two references are the test's and the value's. Applying a preset would have replaced the
    // object and lowered this count.
    EXPECT_EQ(live->getRetainCount(), 2) << "following applies nothing";
    live->value = 3; // only the root's own presets are compared
    live->changed(7);
    // S - d also holds 3, yet it is not matched, so the selection drops from 0 to none. That drop
    // is the second announced change.
    EXPECT_EQ(text(*value), "-");
    EXPECT_EQ(watcher.changes, 2);
    release(value);
    live->release();
}

TEST_F(PresetListValueTest, StoringAsksForANameAndSelectsTheNewPreset)
{
    buildTree();
    auto* live = new Setting(77);
    UPresetListValue* value = watched(new UPresetListValue(live, root, UPresetListValue::kKindObjects));
    // The answer is queued before the call because storePreset asks for the name while it runs.
    prompts.type("Swing");
    EXPECT_TRUE(value->storePreset());
    ASSERT_EQ(prompts.requests().size(), 1u);
    EXPECT_EQ(prompts.requests()[0].title, "Type In Preset Name");
    EXPECT_EQ(prompts.requests()[0].label, "Name");
    EXPECT_EQ(prompts.requests()[0].defaultText, "");
    EXPECT_EQ(names(*root), "a b Swing");
    // Root held a and b, so the new preset gets index 2. The numbers of all sub-list presets move
    // up by one.
    EXPECT_EQ(value->getValue(), 2);
    EXPECT_EQ(text(*value), "Swing");
    EXPECT_NE(root->getPresetObject(2), live) << "the list holds a copy";
    EXPECT_EQ(valueOf(root->getPresetObject(2)), 77);
    // Storing and selecting the new preset count as one announced change together.
    EXPECT_EQ(watcher.changes, 1);

    // Stored into the selected preset's sub-list, offering that preset's name.
    value->setValue(5); // T - e, now that the root holds three
    prompts.type("Late");
    EXPECT_TRUE(value->storePreset());
    // The selected preset supplies both the target list and the default name: e lies in T, so
    // "Late" lands in T.
    EXPECT_EQ(prompts.requests().back().defaultText, "e");
    EXPECT_EQ(names(*root->findSubList("T")), "e Late");
    EXPECT_EQ(text(*value), "T - Late");

    // Cancelled: nothing changes.
    prompts.cancel();
    EXPECT_FALSE(value->storePreset());
    EXPECT_EQ(names(*root->findSubList("T")), "e Late");
    release(value);
    live->release();
}

TEST_F(PresetListValueTest, StoringUnderATakenNameAsksToOverwriteOrAgain)
{
    // The false argument makes the preset read only. This is what the tests call a factory preset.
    root->addPreset(new Setting(1), "Factory", false);
    root->addPreset(new Setting(2), "Mine", true);
    root->addPreset(new Setting(3), "Last", true);
    auto* live = new Setting(9);
    UPresetListValue* value = watched(new UPresetListValue(live, root, UPresetListValue::kKindObjects));

    // The cases run in order on one list and one value, so what the "Overwrite" case stores is
    // still there for the checks after the loop.
    struct Case {
        const char* typed;
        const char* button; // the alert's answer; null: none expected
        bool stored;
        const char* after;
    } cases[] = {
        {"Mine", "Cancel", false, "Factory Mine Last"},
        {"Mine", "Overwrite", true, "Factory Mine Last"},
        {"", nullptr, false, "Factory Mine Last"}, // empty: asked again, then cancelled
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        prompts.type(c.typed);
        // An empty name leads to a second prompt, which needs an answer of its own. Here that
        // answer is the cancel that ends storing.
        if (!*c.typed)
            prompts.cancel();
        if (c.button)
            alerts.press(c.button);
        EXPECT_EQ(value->storePreset(), c.stored);
        EXPECT_EQ(names(*root), c.after);
    }
    // The live object's 9 replaces the stored 2 at index 1. The neighbours keep their positions,
    // and with them their numbers.
    EXPECT_EQ(valueOf(root->getPresetObject(1)), 9) << "the new preset took the old one's place";
    EXPECT_EQ(value->getValue(), 1);
    ASSERT_GE(alerts.records().size(), 2u);
    EXPECT_EQ(alerts.records()[0].request.message, "There already is a preset named\n\"Mine\"!\nDo you want to overwrite it?");
    EXPECT_EQ(alerts.records()[0].request.buttons, (std::vector<std::string>{"Overwrite", "Cancel"}));

    // A factory preset cannot be overwritten: OK asks again, with the same default.
    value->setValue(-1);
    // The answers are used up in turn: "Factory" is taken, OK returns to the prompt, and "Other"
    // is free and gets stored.
    prompts.type("Factory");
    alerts.press("OK");
    prompts.type("Other");
    EXPECT_TRUE(value->storePreset());
    EXPECT_EQ(alerts.records().back().request.message,
              "There already is a preset named\n\"Factory\"!\nIt is read only. You can not overwrite it!");
    EXPECT_EQ(names(*root), "Factory Mine Last Other");
    // ... and Cancel ends storing.
    prompts.type("Factory");
    alerts.press("Cancel");
    EXPECT_FALSE(value->storePreset());
    // An alert closed without a button overwrites nothing.
    prompts.type("Last");
    // Answer 0 stands for no button. Preset "Last" keeps its 3, so only an explicit "Overwrite"
    // replaces anything.
    alerts.answer(0);
    EXPECT_FALSE(value->storePreset());
    EXPECT_EQ(valueOf(root->getPresetObject(2)), 3);
    release(value);
    live->release();
}

// Supplies a preset name without a dialog and counts how often it is asked. With accept set to
// false it reports that there is no name, although the text is still written.
class FixedNamer : public UPresetNamer {
public:
    bool makeName(FShared*, CmStr& name) override
    {
        ++calls;
        name = text;
        return accept;
    }
    const char* text = "Named";
    bool accept = true;
    int32_t calls = 0;
};

TEST_F(PresetListValueTest, ANamerNamesWithoutAskingAndAnyCollisionEndsStoring)
{
    root->addPreset(new Setting(1), "Named", true);
    auto* live = new Setting(5);
    auto* value = new UPresetListValue(live, root, UPresetListValue::kKindObjects);
    FixedNamer namer;
    value->setNamer(&namer);
    // "Named" is taken. A namer would offer the same name again, so storing gives up at once,
    // without an alert or a second call.
    EXPECT_FALSE(value->storePreset());
    namer.text = "Fresh";
    EXPECT_TRUE(value->storePreset());
    namer.accept = false;
    EXPECT_FALSE(value->storePreset());
    EXPECT_EQ(names(*root), "Named Fresh");
    // One call for each of the three attempts: a collision, a stored preset and a refusal by the
    // namer.
    EXPECT_EQ(namer.calls, 3);
    EXPECT_TRUE(prompts.requests().empty());
    EXPECT_TRUE(alerts.records().empty());
    value->release();
    live->release();
}

TEST_F(PresetListValueTest, CheckingANameAnswersByTheTable)
{
    root->addPreset(new Setting(1), "Mine", true);
    // The two long names lie on either side of a limit: a taken name of 255 characters can still
    // be offered for overwriting, one of 256 cannot.
    root->addPreset(new Setting(2), std::string(255, 'x').c_str(), true);
    root->addPreset(new Setting(3), std::string(256, 'y').c_str(), true);
    auto* value = new UPresetListValue(nullptr, root, UPresetListValue::kKindObjects);
    EXPECT_EQ(value->checkName(root, "", true), UPresetListValue::kNameAskAgain);
    EXPECT_EQ(value->checkName(root, "New", true), UPresetListValue::kNameFree);
    // Length alone refuses nothing here: 300 characters are accepted as free because no preset has
    // that name.
    EXPECT_EQ(value->checkName(root, std::string(300, 'z').c_str(), true), UPresetListValue::kNameFree);
    EXPECT_EQ(value->checkName(root, std::string(256, 'y').c_str(), true), UPresetListValue::kNameCancel);
    EXPECT_TRUE(alerts.records().empty()) << "a name at the limit is refused without a message";
    alerts.press("Overwrite");
    // Agreeing to overwrite returns the index of the preset to replace, here 1 for the name made
    // of x.
    EXPECT_EQ(value->checkName(root, std::string(255, 'x').c_str(), true), 1);
    alerts.press("OK");
    // With false as the last argument overwriting is not on offer. Even the modifiable "Mine"
    // brings up the OK alert and a request for another name, which is what renaming relies on.
    EXPECT_EQ(value->checkName(root, "Mine", false), UPresetListValue::kNameAskAgain);
    value->release();
}

TEST_F(PresetListValueTest, RenamingAsksForTheNameAndRefusesTakenOnes)
{
    root->addPreset(new Setting(1), "Factory", false);
    root->addPreset(new Setting(2), "Mine", true);
    UPresetListValue* value = watched(new UPresetListValue(nullptr, root, UPresetListValue::kKindObjects));
    // No prompt is queued, so teardown would also catch a dialog opened for an empty selection.
    EXPECT_FALSE(value->renamePreset()) << "nothing selected";
    value->setValue(0);
    EXPECT_FALSE(value->isPresetModifiable());
    EXPECT_FALSE(value->renamePreset()) << "a factory preset keeps its name";
    value->setValue(1);
    // The selections above were announced too. The count is taken here so that the rename can be
    // measured on its own.
    const int32_t changes = watcher.changes;
    prompts.type("Factory");
    alerts.press("OK");
    prompts.type("Groove");
    EXPECT_TRUE(value->renamePreset());
    EXPECT_EQ(prompts.requests()[0].defaultText, "Mine");
    // The second prompt offers the preset's present name again, not the refused "Factory".
    EXPECT_EQ(prompts.requests()[1].defaultText, "Mine");
    EXPECT_EQ(names(*root), "Factory Groove");
    EXPECT_TRUE(root->isRenamed(1));
    EXPECT_EQ(watcher.changes, changes + 1);
    // Accepting the default leaves "Mine" behind as "Groove": the name is unchanged, and the call
    // still answers true.
    prompts.accept(); // the same name: nothing to do
    EXPECT_TRUE(value->renamePreset());
    prompts.cancel();
    EXPECT_FALSE(value->renamePreset());
    EXPECT_EQ(names(*root), "Factory Groove");

    // Removing deselects; a factory preset stays.
    EXPECT_TRUE(value->removePreset());
    EXPECT_EQ(names(*root), "Factory");
    EXPECT_EQ(value->getValue(), -1);
    value->setValue(0);
    // True does not mean that the preset is gone: the read only one stays in the list. The call
    // does clear the selection, which is why the next one has nothing to remove and answers false.
    EXPECT_TRUE(value->removePreset());
    EXPECT_EQ(names(*root), "Factory");
    EXPECT_FALSE(value->removePreset());
    release(value);
}

TEST_F(PresetListValueTest, AttributeSnapshotsAreStoredAndLoadedIntoTheLiveObject)
{
    auto* live = new Setting(12);
    // Watches the live object through the holder, separately from the fixture's watcher, to tell
    // loading into the object from replacing it.
    Watcher liveWatcher;
    FPresetPointer holder(live, &liveWatcher);
    auto* value = new UPresetListValue(live, root, UPresetListValue::kKindAttributes);
    prompts.type("Snap");
    EXPECT_TRUE(value->storePreset());
    // For this kind the list receives the saved attributes of the live object instead of a clone
    // of it.
    EXPECT_TRUE(root->getPresetObject(0)->isA("FAttributes"));
    live->value = 0;
    // Storing left preset 0 selected. Clearing that makes the next line a new selection.
    value->setValue(-1);
    value->setValue(0);
    EXPECT_EQ(value->getLiveObject(), live) << "a snapshot is loaded, not swapped in";
    // The stored "Value" of 12 overwrites the 0 set above, while the object, and every pointer to
    // it, stays the same.
    EXPECT_EQ(live->value, 12);
    EXPECT_EQ(liveWatcher.changes, 1);
    value->release();
    holder.setPreset(nullptr);
    live->release();
}

TEST_F(PresetListValueTest, AttributeSnapshotsGoThroughPresetFilesToo)
{
    // The same round trip as before, but the snapshot now has to survive being written to a file
    // and read back.
    FPresetList* files = FPresetPool::getFileList("Snapshots", true);
    auto* live = new Setting(21);
    auto* value = new UPresetListValue(live, files, UPresetListValue::kKindAttributes);
    files->relinquish();
    prompts.type("Warm");
    EXPECT_TRUE(value->storePreset());
    live->value = 0;
    value->setValue(-1);
    value->setValue(0);
    EXPECT_EQ(live->value, 21);
    value->release();
    live->release();
}

// Makes settings from a chosen number and records the values it is asked to apply. Both calls
// check that they receive the target given to the value.
class CountingHandler : public UPresetHandler {
public:
    FShared* createPreset(CmObject* target) override
    {
        EXPECT_EQ(target, expectedTarget);
        // Null tells the value that no preset could be made, and storing then fails.
        return make ? new Setting(next) : nullptr;
    }
    void applyPreset(CmObject* target, FShared* object) override
    {
        EXPECT_EQ(target, expectedTarget);
        applied.push_back(valueOf(object));
    }
    CmObject* expectedTarget = nullptr;
    int32_t next = 31;
    bool make = true;
    std::vector<int32_t> applied;
};

TEST_F(PresetListValueTest, AHandlerMakesAndAppliesThePresets)
{
    // A bare object is enough as a target, since creating and applying are left to the handler.
    CmObject target;
    CountingHandler handler;
    handler.expectedTarget = &target;
    auto* value = new UPresetListValue(&target, root, &handler);
    EXPECT_EQ(value->getKind(), UPresetListValue::kKindHandler);
    prompts.type("Made");
    EXPECT_TRUE(value->storePreset());
    value->setValue(-1);
    value->setValue(0);
    // A single entry shows that neither storing nor clearing the selection applied anything. Only
    // choosing preset 0 did.
    EXPECT_EQ(handler.applied, (std::vector<int32_t>{31}));
    handler.make = false;
    prompts.type("Nothing");
    EXPECT_FALSE(value->storePreset());
    value->release();
}

TEST_F(PresetListValueTest, FileBackedPresetsAreStoredAsFilesAndAMissingOneIsInvalid)
{
    FPresetList* files = FPresetPool::getFileList("Quantize", true);
    ASSERT_NE(files, nullptr);
    auto* live = new Setting(5);
    FPresetPointer holder(live, nullptr);
    auto* value = new UPresetListValue(live, files, UPresetListValue::kKindObjects);
    files->relinquish(); // the value holds the list now
    EXPECT_EQ(files->getRetainCount(), 1);

    // An unsafe name is asked for again.
    prompts.type("../Escape");
    alerts.press("OK");
    prompts.type("Swing 16");
    EXPECT_TRUE(value->storePreset());
    const std::string folder = dir / "data/Lumetra/Presets/Quantize";
    EXPECT_TRUE(std::filesystem::exists(folder + "/Swing 16.xml"));
    // "../Escape" would have ended up one level above the list's folder, so that is where the test
    // looks for a stray file.
    EXPECT_FALSE(std::filesystem::exists(dir / "data/Lumetra/Presets/Escape.xml"));
    EXPECT_EQ(value->getValue(), 0);

    // Overwriting keeps exactly one file, with the new settings.
    live->value = 6;
    prompts.type("Swing 16");
    alerts.press("Overwrite");
    EXPECT_TRUE(value->storePreset());
    EXPECT_EQ(names(*files), "Swing 16");
    // Counting directory entries also catches a leftover of the replaced file, which the list of
    // names would not show.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
    live->value = 0;
    value->setValue(-1);
    // The live object was set to 0 in between, so the 6 found below must come from the overwritten
    // file.
    value->setValue(0);
    EXPECT_EQ(valueOf(holder.getPreset()), 6);
    EXPECT_NE(holder.getPreset(), live) << "the file's object replaced the live one";
    EXPECT_EQ(holder.getPreset()->getRetainCount(), 2) << "the holder and the value's pointer";

    // A file that went: the preset is invalid and nothing is selected.
    std::filesystem::remove(folder + "/Swing 16.xml");
    alerts.press("OK");
    // The selection is cleared and made again so that the missing file is noticed on choosing the
    // preset.
    value->setValue(-1);
    value->setValue(0);
    EXPECT_EQ(alerts.records().back().request.message, "Preset is invalid!");
    EXPECT_EQ(value->getValue(), -1);
    value->release();
    holder.setPreset(nullptr);
    live->release();
}

TEST_F(PresetListValueTest, AStoreThatCannotWriteSaysSoAndKeepsTheOldPreset)
{
    FPresetList* files = FPresetPool::getFileList("Fades", true);
    auto* live = new Setting(1);
    auto* value = new UPresetListValue(live, files, UPresetListValue::kKindObjects);
    files->relinquish();
    prompts.type("Slow");
    EXPECT_TRUE(value->storePreset());
    const std::string folder = dir / "data/Lumetra/Presets/Fades";
    // The file's contents from before the failure are kept, to prove below that the failed
    // overwrite left them untouched.
    const std::string before = testing::readFile(folder + "/Slow.xml");
    // Renames fail (as across volumes): neither can the old file step aside nor the new
    // one take its name.
    fsmeta::setRenameErrorForTesting(EIO);
    live->value = 2;
    prompts.type("Slow");
    // Two alerts follow each other: the question about overwriting, then the report that storing
    // failed.
    alerts.press("Overwrite");
    alerts.press("OK");
    EXPECT_FALSE(value->storePreset());
    EXPECT_EQ(alerts.records().back().request.message, "The preset could not be stored.");
    EXPECT_EQ(testing::readFile(folder + "/Slow.xml"), before);
    EXPECT_EQ(names(*files), "Slow");
    // A new name cannot be written either, and leaves no file behind.
    prompts.type("Fast");
    alerts.press("OK");
    EXPECT_FALSE(value->storePreset());
    // The simulated error is global and would reach later tests, so it is cleared as soon as the
    // failing calls are done.
    fsmeta::setRenameErrorForTesting(0);
    // Slow.xml is the one entry left: no partly written "Fast" and no temporary file remain.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
    value->release();
    live->release();
}

TEST_F(PresetListValueTest, TheMenuIsBuiltBreadthFirstWithTheSelectionChecked)
{
    buildTree();
    auto* value = new UPresetListValue(nullptr, root, UPresetListValue::kKindObjects);
    // Number 3 is d in sub-list S, so the check mark is expected inside a sub-menu.
    value->setValue(3);
    UMenu* menu = value->createMenu();
    // The root menu: sub-menus S and T, then a and b.
    ASSERT_EQ(menu->countItems(), 4);
    // Menu items are counted from 1, while preset numbers start at 0.
    EXPECT_EQ(menu->getItemByNumber(1)->getTitle(), "S");
    EXPECT_EQ(menu->getItemByNumber(2)->getTitle(), "T");
    EXPECT_EQ(menu->getItemByNumber(3)->getTitle(), "a");
    // A tag is the preset's number in the tree, not its place in the menu: b is the fourth item
    // but carries tag 1.
    EXPECT_EQ(menu->getItemByNumber(4)->getTag(), 1);
    UMenu* s = menu->getItemByNumber(1)->getSubMenu();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->countItems(), 3);
    EXPECT_EQ(s->getItemByNumber(1)->getTitle(), "U");
    EXPECT_EQ(s->getItemByNumber(1)->getSubMenu()->getItemByNumber(1)->getTag(), 5);
    EXPECT_EQ(s->getItemByNumber(3)->getTitle(), "d");
    EXPECT_TRUE(s->getItemByNumber(3)->isChecked());
    EXPECT_FALSE(s->getItemByNumber(2)->isChecked());
    EXPECT_EQ(menu->getItemByNumber(2)->getSubMenu()->getItemByNumber(1)->getTag(), 4);
    // Choosing an item sends 1002 with its tag to the value.
    menu->findItemByTag(4)->execute();
    // Tag 4 belongs to e inside T, so the search by tag reaches into sub-menus as well.
    EXPECT_EQ(value->getValue(), 4);
    menu->release();

    // Into a given menu, after one separator.
    auto* given = new UMenu("Presets");
    given->addItem("Store", 900);
    // Used without a list value: this menu keeps the chosen number itself and starts with none.
    UPresetMenu presetMenu(root, -1);
    EXPECT_EQ(presetMenu.createMenu(given, true, &presetMenu), given);
    // The six are Store, the separator, S, T, a and b.
    ASSERT_EQ(given->countItems(), 6);
    EXPECT_TRUE(given->getItemByNumber(2)->isSeparator());
    EXPECT_EQ(given->getItemByNumber(3)->getTitle(), "S");
    FMessage* choose = new FMessage(uint32_t(1002));
    choose->setInt("Tag", 2);
    EXPECT_TRUE(presetMenu.handleMessage(choose));
    choose->release();
    FPresetList* list = nullptr;
    int32_t index = -1;
    // Tag 2 has become the menu's selection, and this form of the lookup needs no number: it
    // resolves to c, the first preset of S.
    ASSERT_TRUE(presetMenu.resolveNumber(list, index));
    EXPECT_STREQ(list->getPresetName(index), "c");
    given->release();
    value->release();
}

TEST_F(PresetListValueTest, APoppedUpMenuAnswersTheChosenPresetsObject)
{
    root->addPreset(new Setting(10), "a", true);
    root->addPreset(new Setting(11), "b", true);
    root->addPreset(new Setting(12), "c", true);
    UPresetMenu menu(root, 0);
    // The count is still the fixture's single reference, so an in-memory list has to outlive a
    // menu made on it.
    EXPECT_EQ(root->getRetainCount(), 1) << "an in-memory list is not counted";
    {
        ui::UiTestHost host;
        // The pane opens with its first item at the point; the second item lies one item
        // height lower.
        const int32_t left = 200;
        const int32_t top = 150;
        // The whole gesture is queued before the menu opens. The pointer ends 9 below the first
        // item's lower edge, inside the second item, and letting go there chooses it.
        host.press(raster::pt(left + 5, top + 5)).moveTo(raster::pt(left + 20, top + ui::kMenuItemHeight + 9), 100).hold(50).release();
        ui::EventRecord down;
        // The press is taken off the queue first, as a caller reacting to a click would do. The
        // movement and release are left for popUp.
        ASSERT_TRUE(host.server().waitNextEvent(ui::mDownMask, down, 5));
        FShared* chosen = menu.popUp(left, top);
        EXPECT_EQ(valueOf(chosen), 11);
        EXPECT_EQ(menu.getSelected(), 1);

        // Dismissed: nothing is chosen and nothing stays selected.
        host.press(raster::pt(5, 700)).hold(50).release();
        ASSERT_TRUE(host.server().waitNextEvent(ui::mDownMask, down, 5));
        EXPECT_EQ(menu.popUp(left, top), nullptr);
        EXPECT_EQ(menu.getSelected(), -1);
    }
    // Without a window server nothing pops up.
    EXPECT_EQ(menu.popUp(10, 10), nullptr);
}

}} // namespace
} // namespace lumetra
