// The patch bank editor's tree of a device's banks (moving, removing, renaming and the
// editable switch), its commands, and the MIDI preset editor's edits, undo and commit.
#include "devices/midi/editors/tests/EditorsFixture.h"

#include "devices/midi/editors/PMidiPresetEditor.h"
#include "devices/midi/editors/PPresetBankEditor.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "ui/windows/UColumnList.h"
#include "foundation/messaging/FMessage.h"
#include "framework/trees/GTree.h"
#include "framework/treeviewers/GTreeView.h"
#include "framework/treeviewers/GTreeViewer.h"
#include "ui/windows/UContextMenu.h"
#include "ui/windows/UMenu.h"
#include "midi/devicemanager/MidiValue.h"
#include "midi/io/PMidiParameterDevice.h"
#include "platform/dialogs/TextPrompt.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UMatrixView.h"
#include "ui/windows/UView.h"

#include <initializer_list>
#include <vector>

namespace lumetra::testing {
namespace {

// Builds one device with a known bank tree and can open the whole editor over it. The bank
// pointers are borrowed and stay null when a step of the setup fails, so a test that asserts on
// the deepest bank it needs has checked the steps before it too.
class BankEditor : public EditorsTest {
protected:
    // "Synth": its root bank "Empty Bank" ("Off") with "A" holding "B", and "C" beside A.
    PMidiParameterDevice* makeDevice()
    {
        if (!manager.newEmptyDevice("Synth"))
            return nullptr;
        // The new device is picked up as the last one in the manager's list.
        PMidiParameterDevice* device = manager.getDevice(manager.getDeviceCount() - 1);
        root = dynamic_cast<PMidiRomBank*>(device->getBank(0));
        a = root ? dynamic_cast<PMidiRomBank*>(root->newSubBank("A", -1)) : nullptr;
        b = a ? dynamic_cast<PMidiRomBank*>(a->newSubBank("B", -1)) : nullptr;
        c = root ? dynamic_cast<PMidiRomBank*>(root->newSubBank("C", -1)) : nullptr;
        if (a) {
            // A sub-bank starts without presets, unlike a root bank with its "Off", so "One" is
            // index 0 and "Two" is index 1. The tests below count on these indices.
            a->addPreset(new PMidiPreset("One"));
            a->addPreset(new PMidiPreset("Two"));
        }
        return device;
    }
    // The entry of the object among the entry's children, fetched.
    static GTreeEntry* childOf(GTree* tree, GTreeEntry* entry, const char* title)
    {
        // Children are fetched before the walk, since an entry that was not opened yet may have
        // none to show.
        tree->fetchChildren(entry);
        for (GTreeEntry* child = entry->getFirstChild(); child; child = child->getNextSibling()) {
            CmObject* data = child->getDataObject();
            // An entry stands either for a preset item or for a bank, which is a node; the two
            // have no common name lookup here, so both casts are tried.
            auto* preset = dynamic_cast<PBrowsePreset*>(data);
            auto* node = dynamic_cast<FNode*>(data);
            if ((preset && preset->getName().compare(title) == 0) || (node && node->getName().compare(title) == 0))
                return child;
        }
        return nullptr;
    }
    // The editor's view over the device (held by the view) and its tree.
    struct Editor {
        PPresetBankEditController* controller = nullptr;
        UView* view = nullptr;
        GTreeViewer* viewer = nullptr;
        GTree* tree = nullptr;
        // Releasing the view is the only cleanup, and it also happens when a failed assertion
        // leaves the test early. The controller pointer is uncounted after open(), so it must not
        // be used once the view is gone.
        ~Editor()
        {
            if (view)
                view->release();
        }
    };
    // The entry down the path of titles from the tree's root, fetched; none when one is missing.
    static GTreeEntry* entryAt(GTree* tree, std::initializer_list<const char*> path)
    {
        GTreeEntry* entry = tree ? tree->getRoot() : nullptr;
        // One missing title turns the rest of the walk into null: {"Empty Bank", "X", "One"} gives
        // null at "X" and stays null.
        for (const char* title : path)
            entry = entry ? childOf(tree, entry, title) : nullptr;
        return entry;
    }
    static void open(PMidiParameterDevice* device, Editor& editor)
    {
        editor.controller = new PPresetBankEditController(device);
        editor.view = editor.controller->createView(URect(0, 0, 600, 300));
        editor.controller->release(); // the view holds it
        // The tree is reached through the informer, which knows the tree view only after
        // createView. Each step passes null on, so tests need to check just the viewer.
        auto* tree = editor.view ? dynamic_cast<GTreeView*>(editor.controller->getInformer()->getTreeView()) : nullptr;
        editor.viewer = tree ? tree->getViewer() : nullptr;
        editor.tree = editor.viewer ? editor.viewer->getTree() : nullptr;
    }
    PMidiRomBank *root = nullptr, *a = nullptr, *b = nullptr, *c = nullptr;
};

TEST_F(BankEditor, BanksMoveOnlyOutsideTheirOwnTreeAndPresetsMoveBetweenBanks)
{
    PMidiParameterDevice* device = makeDevice();
    ASSERT_NE(device, nullptr);
    ASSERT_NE(c, nullptr);
    auto* informer = new PDeviceBankInformer(device);
    ASSERT_TRUE(informer->isEditable());
    // A tree item made by hand from bank, name and index; canMove and moveObjects can be tried on
    // it without building a tree.
    PBrowsePreset one(a, "One", 0);
    struct Case {
        const char* title;
        CmObject* object;
        CmObject* target;
        bool allowed;
    };
    // B lies under A and A under the root, so the first three moves would hang a bank below itself
    // and cut the branch off from the device. C is outside A's branch, which makes it a valid
    // target for both A and B. A null object is allowed because only the target is left to judge,
    // and the device as target fails because it is not a bank.
    const Case cases[] = {
        {"a bank into itself", a, a, false},
        {"a bank into its own sub-bank", a, b, false},
        {"the root into a grandchild", root, b, false},
        {"a bank into an unrelated bank", b, c, true},
        {"a bank into its parent's sibling", a, c, true},
        {"a preset into a bank", &one, c, true},
        {"nothing into a bank", nullptr, c, true},
        {"into something not a bank", a, device, false},
    };
    for (const Case& t : cases)
        EXPECT_EQ(informer->canMove(t.object, t.target), t.allowed) << t.title;

    // B goes from A to C, at its end.
    CmLinkedList banks;
    banks.add(b);
    ASSERT_TRUE(informer->moveObjects(banks, a, c));
    EXPECT_EQ(a->getSubBankCount(), 0);
    ASSERT_EQ(c->getSubBankCount(), 1);
    EXPECT_EQ(c->getSubBank(0), b);
    // A's second preset goes to C.
    PBrowsePreset two(a, "Two", 1);
    CmLinkedList presets;
    presets.add(&two);
    ASSERT_TRUE(informer->moveObjects(presets, a, c));
    ASSERT_EQ(a->getPresetCount(), 1);
    EXPECT_STREQ(a->getPresetName(0), "One");
    ASSERT_EQ(c->getPresetCount(), 1);
    EXPECT_STREQ(c->getPresetName(0), "Two");
    EXPECT_FALSE(informer->moveObjects(presets, a, device)) << "only between message banks";

    informer->setEditable(false);
    EXPECT_FALSE(informer->canMove(&one, c));
    // Masked and compared with the whole mask, so all three flags must be set; a plain non-zero
    // test would pass with just one of them.
    EXPECT_EQ(informer->getOptions() & PDeviceBankInformer::kLockedFlags, PDeviceBankInformer::kLockedFlags);
    informer->release();
}

TEST_F(BankEditor, EntriesOfDifferentParentsRemoveNothingAndOneParentsGoTogether)
{
    PMidiParameterDevice* device = makeDevice();
    ASSERT_NE(a, nullptr);
    auto* informer = new PDeviceBankInformer(device);
    GTree* tree = informer->getTree();
    // The entries come from the informer's own tree, because removal goes by entries and their
    // parents rather than by banks and indices.
    GTreeEntry* rootEntry = childOf(tree, tree->getRoot(), "Empty Bank");
    ASSERT_NE(rootEntry, nullptr);
    GTreeEntry* aEntry = childOf(tree, rootEntry, "A");
    GTreeEntry* cEntry = childOf(tree, rootEntry, "C");
    ASSERT_NE(aEntry, nullptr);
    ASSERT_NE(cEntry, nullptr);
    GTreeEntry* oneEntry = childOf(tree, aEntry, "One");
    GTreeEntry* twoEntry = childOf(tree, aEntry, "Two");
    ASSERT_NE(oneEntry, nullptr);
    ASSERT_NE(twoEntry, nullptr);

    // C hangs under the root bank and "One" under A. Both counts are checked afterwards, so a
    // removal that took the first entry and then stopped at the second would show up.
    CmLinkedList mixed;
    mixed.add(cEntry);
    mixed.add(oneEntry);
    EXPECT_EQ(informer->removeEntries(mixed), -1);
    EXPECT_EQ(root->getSubBankCount(), 2) << "C stays";
    EXPECT_EQ(a->getPresetCount(), 2) << "One stays";

    informer->setEditable(false);
    CmLinkedList presets;
    presets.add(oneEntry);
    presets.add(twoEntry);
    EXPECT_EQ(informer->removeEntries(presets), -1) << "not while editing is off";
    informer->setEditable(true);
    // The same list that was refused a moment ago now works. Once "One" is gone, "Two" slides from
    // index 1 to 0, so removing by the old indices would leave one behind; the count of 0 shows
    // that both went.
    EXPECT_EQ(informer->removeEntries(presets), 1);
    EXPECT_EQ(a->getPresetCount(), 0);

    CmLinkedList bank;
    bank.add(cEntry);
    EXPECT_EQ(informer->removeEntries(bank), 1);
    // The root had A and C; only A is left, still with B below it.
    EXPECT_EQ(root->getSubBankCount(), 1);
    informer->release();
}

TEST_F(BankEditor, RenamesGoToTheBankAndItsPresetsButNotToTheRootsOff)
{
    PMidiParameterDevice* device = makeDevice();
    ASSERT_NE(a, nullptr);
    auto* informer = new PDeviceBankInformer(device);
    // Both items have index 0, but in different banks: in A that is an ordinary preset, in the
    // root it is the fixed "Off", whose name is refused below.
    PBrowsePreset one(a, "One", 0), off(root, "Off", 0);
    EXPECT_TRUE(informer->setTitle(&one, "Uno"));
    EXPECT_STREQ(a->getPresetName(0), "Uno");
    EXPECT_STREQ(one.getName().text(), "Uno") << "the tree's item follows";
    EXPECT_FALSE(informer->setTitle(&off, "On"));
    EXPECT_TRUE(informer->setTitle(a, "Strings"));
    EXPECT_STREQ(a->getName().text(), "Strings");
    // A null title is refused rather than taken as an empty name.
    EXPECT_FALSE(informer->setTitle(a, nullptr));
    informer->setEditable(false);
    EXPECT_FALSE(informer->setTitle(a, "Brass"));
    EXPECT_STREQ(a->getName().text(), "Strings");
    informer->release();
}

TEST_F(BankEditor, ADeviceWithAScriptBankOpensWithEditingOffAndItsCommandsRefused)
{
    PMidiParameterDevice* device = makeDevice();
    ASSERT_NE(device, nullptr);
    // The script bank is what makes the device open locked; the same device without it is
    // editable.
    auto* script = new PSoundscriptBank;
    script->setName("Script");
    device->addBank(script);
    // The test gives up its own reference after addBank; the device keeps the bank, as the count
    // of 2 below shows.
    script->release();

    auto* editor = new PPresetBankEditController(device);
    UView* view = editor->createView(URect(0, 0, 600, 300));
    ASSERT_NE(view, nullptr);
    editor->release(); // the view holds it
    EXPECT_FALSE(editor->getInformer()->isEditable());
    EXPECT_EQ(editor->getEnableEditValue()->getValue(), 0);
    EXPECT_FALSE(editor->getCommandsMenu()->isEnabled());
    EXPECT_FALSE(editor->runCommand(PPresetBankEditController::kCreateBank));
    // "Empty Bank" and the script bank: the refused command has added nothing.
    EXPECT_EQ(device->getBankCount(), 2);

    // The switch overrides the locked start. Its change reaches the menu and the informer before
    // changeValue returns, so the next lines can check them directly.
    editor->getEnableEditValue()->changeValue(1);
    EXPECT_TRUE(editor->getCommandsMenu()->isEnabled());
    EXPECT_TRUE(editor->getInformer()->isEditable());
    EXPECT_TRUE(editor->runCommand(PPresetBankEditController::kCreateBank));
    // The new bank goes behind the two existing ones, hence index 2.
    ASSERT_EQ(device->getBankCount(), 3);
    EXPECT_STREQ(device->getBank(2)->getName().text(), "New Bank");
    EXPECT_EQ(device->getBank(2)->getPresetCount(), 1) << "a root bank starts with Off";
    view->release();
}

TEST_F(BankEditor, TheContextMenuOffersWhatTheSelectedEntryCanTake)
{
    PMidiParameterDevice* device = makeDevice();
    ASSERT_NE(a, nullptr);
    Editor opened;
    open(device, opened);
    ASSERT_NE(opened.viewer, nullptr);
    PPresetBankEditController* editor = opened.controller;
    GTreeViewer* viewer = opened.viewer;
    GTreeEntry* aEntry = entryAt(opened.tree, {"Empty Bank", "A"});
    GTreeEntry* oneEntry = entryAt(opened.tree, {"Empty Bank", "A", "One"});
    ASSERT_NE(oneEntry, nullptr);
    // The titles a context-menu request adds; none when the request is refused.
    auto offered = [&](GTreeEntry* selected) {
        // The selection comes first, because the menu is filled according to the entry selected
        // when the message arrives.
        viewer->setCurrentEntry(selected, true);
        UContextMenu menu;
        FMessage message(UContextMenu::kContextMenuMessage);
        message.setObject("ContextMenu", &menu, 0);
        std::vector<std::string> titles;
        // Keeps two outcomes apart: a request that is handled but has nothing to offer gives an
        // empty list, while one that is turned down gives "(refused)".
        if (!editor->handleMessage(&message))
            titles.push_back("(refused)");
        for (int32_t i = 0; i < menu.getMenu()->countItems(); ++i)
            titles.push_back(menu.getMenu()->getItem(i)->getTitle());
        return titles;
    };
    EXPECT_EQ(offered(aEntry), (std::vector<std::string>{"New Preset", "Add Multiple Presets", "New Folder"}));
    EXPECT_EQ(offered(oneEntry), (std::vector<std::string>{})) << "a preset takes nothing";
    // With editing off the request itself is turned down, even for a bank that was offered three
    // commands before.
    editor->getEnableEditValue()->changeValue(0);
    EXPECT_EQ(offered(aEntry), (std::vector<std::string>{"(refused)"}));
}

TEST_F(BankEditor, CommandsMakeFoldersAndPresetsInTheSelectedBank)
{
    PMidiParameterDevice* device = makeDevice();
    ASSERT_NE(c, nullptr);
    dialogs::ScriptedTextPrompts prompts;
    dialogs::setTextPromptBackend(&prompts);
    // Answers are used up in order: the first kNewFolder gets "Pads", the second the empty text.
    prompts.type("Pads");
    prompts.type(""); // an empty name makes no folder
    Editor opened;
    open(device, opened);
    ASSERT_NE(opened.viewer, nullptr);
    PPresetBankEditController* editor = opened.controller;
    GTreeViewer* viewer = opened.viewer;
    GTreeEntry* cEntry = entryAt(opened.tree, {"Empty Bank", "C"});
    ASSERT_NE(cEntry, nullptr);
    viewer->setCurrentEntry(cEntry, true);
    EXPECT_TRUE(editor->runCommand(PPresetBankEditController::kNewFolder));
    // Still true although no folder comes of it: the result says that the command was handled, not
    // that something was made. The count of 1 below tells the difference.
    EXPECT_TRUE(editor->runCommand(PPresetBankEditController::kNewFolder));
    ASSERT_EQ(c->getSubBankCount(), 1);
    EXPECT_STREQ(c->getSubBank(0)->getName().text(), "Pads");
    EXPECT_TRUE(editor->runCommand(PPresetBankEditController::kNewPreset));
    ASSERT_EQ(c->getPresetCount(), 1);
    EXPECT_EQ(bytes(*c->getPreset(0)), "C0 00|") << "a new preset is a program change";
    // Two prompts for three commands: a new preset is made without asking for a name.
    ASSERT_EQ(prompts.requests().size(), 2u);
    EXPECT_EQ(prompts.requests()[0].title, "Enter Folder Name");
    // The scripted prompts are a local object, so the backend is taken away before they go out of
    // scope.
    dialogs::setTextPromptBackend(nullptr);
}

TEST_F(BankEditor, EditsGoToTheirPresetBeforePresetsAboveItAreRemoved)
{
    PMidiParameterDevice* device = makeDevice();
    ASSERT_NE(a, nullptr);
    Editor opened;
    open(device, opened);
    ASSERT_NE(opened.viewer, nullptr);
    PPresetBankEditController* editor = opened.controller;
    GTreeViewer* viewer = opened.viewer;
    GTreeEntry* oneEntry = entryAt(opened.tree, {"Empty Bank", "A", "One"});
    GTreeEntry* twoEntry = entryAt(opened.tree, {"Empty Bank", "A", "Two"});
    ASSERT_NE(twoEntry, nullptr);
    // "Two" (index 1) gets a program change while it is edited.
    viewer->setCurrentEntry(twoEntry, true);
    // Selecting the entry has already made the preset's editor; no further call is needed.
    auto* presetEditor = dynamic_cast<PMidiPresetController*>(editor->getPresetEditor());
    ASSERT_NE(presetEditor, nullptr);
    MidiStandardMessageFilter* program = manager.getStandardFilter(midi_catalogue::getProgramChangeFilter());
    // "Two" has no messages, so row 0 is the empty last row and the message is added there. The
    // edit now waits in the editor and is not yet in the preset.
    ASSERT_TRUE(presetEditor->setRowMessage(0, program));
    program->release();
    // "One" goes: "Two" becomes index 0, and the edit is already in it.
    CmLinkedList gone;
    gone.add(oneEntry);
    // The informer announces kHintPresetsShifting before it removes anything, and the edit is
    // committed while index 1 still means "Two". Committed after the removal, it would aim at
    // index 1 in a bank that has only index 0 left.
    EXPECT_EQ(editor->getInformer()->removeEntries(gone), 1);
    ASSERT_EQ(a->getPresetCount(), 1);
    EXPECT_STREQ(a->getPresetName(0), "Two");
    EXPECT_EQ(bytes(*a->getPreset(0)), "C0 00|");
}

// The preset "Lead": a program change to 5.
class PresetEditor : public BankEditor {
protected:
    void SetUp() override
    {
        // The base setup runs first, since makeDevice needs the manager it prepares.
        BankEditor::SetUp();
        device = makeDevice();
        ASSERT_NE(a, nullptr);
        auto* lead = new PMidiPreset("Lead");
        MidiKnownMessage* program = newMessage(midi_catalogue::getProgramChangeFilter());
        ASSERT_NE(program, nullptr);
        // The value object writes 5 into the message's own bytes, which gives the "C0 05" that the
        // tests below start from.
        program->getMainValue(0)->writeTo(*program, 5);
        lead->insertMessage(-1, program);
        program->release();
        a->addPreset(lead); // index 2
    }
    PMidiParameterDevice* device = nullptr;
};

TEST_F(PresetEditor, TypedValuesAreClampedToTheValidRange)
{
    // Made straight from the bank, without view or patch bank editor, so the test holds the
    // reference and has to release it.
    auto* editor = dynamic_cast<PMidiPresetController*>(a->createPresetEditor(2));
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(editor->getMessageCount(), 1);
    const struct {
        int32_t typed, stored;
    } cases[] = {{-1, 0}, {0, 0}, {1, 1}, {126, 126}, {127, 127}, {128, 127}, {1000, 127}};
    // One editor serves all cases, each overwriting the last. The values sit on and around both
    // limits: -1 becomes 0, while 128 and 1000 become 127.
    for (const auto& c : cases) {
        ASSERT_TRUE(editor->setRowValue(0, c.typed));
        // Starts outside the valid range, so a read that leaves it alone cannot pass for a stored
        // value.
        int32_t value = -1;
        ASSERT_TRUE(editor->getMessage(0)->getMainValue(0)->readFrom(*editor->getMessage(0), value));
        EXPECT_EQ(value, c.stored) << c.typed;
    }
    // Row 1 equals the message count: it is there to take a new message but has no value to
    // change.
    EXPECT_FALSE(editor->setRowValue(1, 3)) << "the empty last row";
    EXPECT_EQ(bytes(*a->getPreset(2)), "C0 05|") << "nothing reaches the preset before the commit";
    editor->release();
}

TEST_F(PresetEditor, UndoRestoresThePresetAndCommitWritesTheRowsInOrder)
{
    auto* editor = dynamic_cast<PMidiPresetController*>(a->createPresetEditor(2));
    ASSERT_NE(editor, nullptr);
    MidiStandardMessageFilter* volume = manager.getStandardFilter(midi_catalogue::getController(7));
    ASSERT_NE(volume, nullptr);
    // A new message on the empty last row, then a changed value.
    ASSERT_TRUE(editor->setRowMessage(1, volume));
    ASSERT_TRUE(editor->setRowValue(1, 100));
    ASSERT_TRUE(editor->setRowValue(0, 9));
    EXPECT_TRUE(editor->isModified());
    editor->revertChanges();
    EXPECT_FALSE(editor->isModified());
    EXPECT_EQ(editor->getMessageCount(), 1);
    EXPECT_EQ(bytes(*a->getPreset(2)), "C0 05|");

    // The rows become program 5, volume 100 and volume 1; removing row 0 moves the volumes up. 100
    // is 64 in hex, so the commit writes "B0 07 64|B0 07 01|". Both rows are filled from the same
    // volume object yet keep different values, so a row must not share its bytes with the message
    // it was given.
    ASSERT_TRUE(editor->setRowMessage(1, volume));
    ASSERT_TRUE(editor->setRowValue(1, 100));
    ASSERT_TRUE(editor->setRowMessage(2, volume));
    ASSERT_TRUE(editor->setRowValue(2, 1));
    ASSERT_TRUE(editor->removeRow(0));
    editor->commitChanges();
    EXPECT_FALSE(editor->isModified());
    EXPECT_EQ(bytes(*a->getPreset(2)), "B0 07 64|B0 07 01|");

    // Switching editing off drops what is not committed and refuses edits.
    ASSERT_TRUE(editor->setRowValue(0, 3));
    editor->setEditEnabled(false);
    EXPECT_FALSE(editor->isModified());
    EXPECT_EQ(bytes(*a->getPreset(2)), "B0 07 64|B0 07 01|");
    // Row 2 is the empty last row after the two volumes and would take a message, so the refusal
    // comes from the switch alone.
    EXPECT_FALSE(editor->setRowMessage(2, volume));
    volume->release();
    editor->release();
}

TEST_F(PresetEditor, TheTableKeepsItsColumnLayoutInTheSettings)
{
    // A layout saved earlier would replace the default width of 170 that is checked below.
    FDefaultPool::resetForTesting();
    auto* editor = dynamic_cast<PMidiPresetController*>(a->createPresetEditor(2));
    ASSERT_NE(editor, nullptr);
    UView* view = editor->createView(URect(0, 0, 400, 200));
    ASSERT_EQ(editor->getMatrixView()->getColumnList()->getColumnAt(0)->getWidth(), 170);
    editor->getMatrixView()->getColumnList()->getColumnAt(0)->setWidth(99);
    // Releasing the view detaches the table from its definition, and that is the moment the layout
    // is stored; the changed width is not saved before.
    view->release();
    // With false the section is only looked up, not created, so a null result would mean that
    // nothing was saved.
    FDefaults* section = FDefaultPool::getSection(PMidiPresetController::kSettingsSection, 0, false);
    ASSERT_NE(section, nullptr);
    EXPECT_NE(section->getObject("Columns", "UColumnList"), nullptr);
    // A second view from the same editor builds a new table, which can know the width of 99 only
    // from the settings.
    view = editor->createView(URect(0, 0, 400, 200));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(editor->getMatrixView()->getColumnList()->getColumnAt(0)->getWidth(), 99);
    view->release();
    editor->release();
    // Clears the saved width again, so that it does not reach later tests.
    FDefaultPool::resetForTesting();
}

TEST_F(PresetEditor, APresetWithoutMessagesShowsOneEmptyRowThatTakesTheFirst)
{
    auto* editor = dynamic_cast<PMidiPresetController*>(a->createPresetEditor(0));
    ASSERT_NE(editor, nullptr);
    UView* view = editor->createView(URect(0, 0, 400, 200));
    ASSERT_NE(view, nullptr);
    // The table shows one row more than there are messages: 0 messages give 1 row, and 2 rows
    // follow once the first is added.
    EXPECT_EQ(editor->getMatrixView()->getRowCount(), 1);
    MidiStandardMessageFilter* program = manager.getStandardFilter(midi_catalogue::getProgramChangeFilter());
    // Only row 0 exists here. Accepting row 2 would leave a gap, as a new message may go only on
    // the row right behind the last one.
    EXPECT_FALSE(editor->setRowMessage(2, program)) << "past the empty row";
    ASSERT_TRUE(editor->setRowMessage(0, program));
    program->release();
    EXPECT_EQ(editor->getMatrixView()->getRowCount(), 2);
    // A holds indices 0 to 2, so 7 gives null instead of an editor without a preset.
    EXPECT_EQ(a->createPresetEditor(7), nullptr) << "no preset there";
    view->release();
    editor->release();
}

} // namespace
} // namespace lumetra::testing
