#include "framework/application/tests/ApplicationTestSupport.h"

#include "foundation/messaging/FMessage.h"
#include "foundation/settings/FDefaultPool.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "framework/GCommand.h"
#include "framework/GCommandManager.h"
#include "framework/application/GOpenDocumentOptions.h"
#include "framework/application/GRecentDocumentPaths.h"
#include "ui/windows/UController.h"
#include "ui/windows/UMenu.h"
#include "framework/preferences/GPreferenceEditor.h"
#include "platform/ui/KeyCodes.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using GenericApplicationTest = ApplicationTest;

TEST_F(GenericApplicationTest, TheGenericKeyTableHasItsTwentyEightRows)
{
    GCommandManager& manager = GCommandManager::instance();
    struct Row {
        const char* category;
        const char* name;
        UKeyCode key;
    };
    const uint8_t cmd = UKeyCode::kCommand;
    const uint8_t shift = UKeyCode::kShift;
    const Row rows[] = {
        {"File", "Save New Version", UKeyCode('S', 0, cmd | UKeyCode::kOption)},
        {"File", "Save As", UKeyCode('S', 0, cmd | shift)},
        {"Edit", "Redo", UKeyCode('Z', 0, cmd | shift)},
        {"Edit", "Select None", UKeyCode('A', 0, cmd | shift)},
        {"Navigate", "Add Down", UKeyCode(0, UKeyCode::kDown, shift)},
    };
    for (const Row& row : rows)
        EXPECT_TRUE(manager.getCurrentKey(row.category, row.name).equals(row.key)) << row.name;
    // Delete has two keys; the current one is the last.
    std::vector<GKeyCommand*> deletes;
    manager.collectAssignments("Edit", "Delete", deletes);
    ASSERT_EQ(deletes.size(), 2u);
    EXPECT_EQ(deletes[0]->getKey().virtualKey, UKeyCode::kDelete);
    EXPECT_EQ(deletes[1]->getKey().virtualKey, UKeyCode::kBack);
    // Rows without a key still make their command.
    for (const char* name : {"Revert", "Preferences", "Key Commands"})
        EXPECT_NE(manager.findCommand("File", name), nullptr) << name;
    EXPECT_NE(manager.findCommand("Edit", "History"), nullptr);
    int32_t commands = 0;
    for (const char* category : {"File", "Edit", "Navigate"})
        commands += manager.findCategory(category)->countCommands();
    EXPECT_EQ(commands, 27); // 28 rows, Delete twice
}

TEST_F(GenericApplicationTest, MenuItemsAreBoundToCommandsAndShowTheirKeys)
{
    UMenuBar* bar = app->createMenuBar();
    UMenu* file = app->getFirstStandardMenu();
    UMenu* edit = app->getSecondStandardMenu();
    GCommandManager& manager = GCommandManager::instance();
    EXPECT_EQ(file->findItemByTag(UApplication::kSave)->getTarget(), manager.findCommand("File", "Save"));
    EXPECT_EQ(file->findItemByTag(UApplication::kRevert)->getTarget(), manager.findCommand("File", "Revert"));
    EXPECT_EQ(edit->findItemByTag(UApplication::kSelectNone)->getTarget(), manager.findCommand("Edit", "Select None"));
    // Redo shows the command's key, not the menu's own default.
    EXPECT_TRUE(edit->findItemByTag(UApplication::kRedo)->getKey().equals(UKeyCode('Z', 0, 5)));

    // "Key Commands..." directly after Revert.
    int32_t revert = 0;
    for (int32_t n = 1; n <= file->countItems(); ++n)
        if (file->getItemByNumber(n)->getTag() == UApplication::kRevert)
            revert = n;
    ASSERT_GT(revert, 0);
    UMenuItem* keys = file->getItemByNumber(revert + 1);
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(keys->getTitle(), "Key Commands...");
    EXPECT_EQ(keys->getTarget(), manager.findCommand("File", "Key Commands"));

    // A recent menu goes before the File menu's last two items, behind a separator.
    const int32_t before = file->countItems();
    UMenu* recent = app->createRecentMenu("Recent Projects");
    ASSERT_EQ(file->countItems(), before + 2);
    EXPECT_TRUE(file->getItemByNumber(before - 1)->isSeparator());
    EXPECT_EQ(file->getItemByNumber(before)->getSubMenu(), recent);
    bar->release();
}

TEST_F(GenericApplicationTest, PreferencesAndKeyCommandsRunTheirDialogs)
{
    FDefaultPool::removeSection(GPreferenceEditor::kSection, 0);
    // Each dialog runs modally until Esc; neither leaves a note behind.
    host.hold(300).key(ui::kKeyEscape);
    perform("File", "Preferences");
    int32_t focus = -1;
    EXPECT_TRUE(FDefaultPool::lookupInt(GPreferenceEditor::kSection, GPreferenceEditor::kFocusKey, focus))
        << "the preferences dialog ran and remembered its page";
    host.hold(300).key(ui::kKeyEscape);
    perform("File", "Key Commands");
    EXPECT_TRUE(host.alerts().records().empty());
    EXPECT_EQ(host.alerts().pending(), 0u);
    ASSERT_NE(UController::getController(), nullptr);
    EXPECT_FALSE(UController::getController()->isModalLoopRunning());
}

TEST_F(GenericApplicationTest, FileAndEditActionsAnswerAsTheTableSays)
{
    // No document: Save, Save As and Revert are not available; Close without a window.
    EXPECT_EQ(query("File", "Save"), -1);
    EXPECT_EQ(query("File", "Save New Version"), -1);
    EXPECT_EQ(query("File", "Save As"), -1);
    EXPECT_EQ(query("File", "Revert"), -1);
    EXPECT_EQ(query("File", "Close"), -1);
    EXPECT_EQ(perform("File", "Close"), -1);
    for (const char* name : {"New", "Open", "Preferences", "Key Commands", "Quit"})
        EXPECT_EQ(query("File", name), 1) << name;
    EXPECT_EQ(query("Edit", "Undo"), 1);
    // Not the application's business.
    EXPECT_EQ(query("Edit", "Cut"), 0);
    EXPECT_EQ(query("Navigate", "Left"), 0);

    EXPECT_EQ(perform("File", "New"), 1);
    EXPECT_EQ(app->newDocuments, 1);

    auto* document = new TestDocument();
    app->active = document;
    EXPECT_EQ(query("File", "Save"), -1) << "an unmodified document";
    EXPECT_EQ(query("File", "Save As"), 1);
    EXPECT_EQ(query("File", "Revert"), -1) << "no path";
    document->setModified();
    EXPECT_EQ(query("File", "Save"), 1);
    app->active = nullptr;
    document->release();
}

TEST_F(GenericApplicationTest, UndoAndRedoItemsFollowTheProcessor)
{
    UMenuBar* bar = app->createMenuBar();
    UMenu* edit = app->getSecondStandardMenu();
    UMenuItem* undo = edit->findItemByTag(UApplication::kUndo);
    UMenuItem* redo = edit->findItemByTag(UApplication::kRedo);
    GActionProcessorBase* processor = app->getActionProcessor();

    app->updateUndoRedoItems(bar, processor);
    EXPECT_EQ(undo->getTitle(), "Undo");
    EXPECT_FALSE(undo->isEnabled());

    auto* target = new TestDocument();
    auto* action = new GAction("Edit", "Move");
    action->setDescription("Move");
    action->setTarget(target);
    action->setReversible(true);
    processor->perform(action);
    action->release();
    app->updateUndoRedoItems(bar, processor);
    EXPECT_EQ(undo->getTitle(), "Undo Move");
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_EQ(redo->getTitle(), "Redo");

    EXPECT_EQ(perform("Edit", "Undo"), 1);
    app->updateUndoRedoItems(bar, processor);
    EXPECT_EQ(undo->getTitle(), "Undo");
    EXPECT_EQ(redo->getTitle(), "Redo Move");

    processor->setLocked(true);
    app->updateUndoRedoItems(bar, processor);
    EXPECT_EQ(redo->getTitle(), "Redo");
    EXPECT_FALSE(redo->isEnabled());
    processor->setLocked(false);
    processor->clear();
    target->release();
    bar->release();
}

TEST_F(GenericApplicationTest, AutoSaveMakesTheApplicationAnIdleReceiver)
{
    UController* controller = app->getController();
    const int32_t before = controller->countIdleReceivers();
    app->setAutoSave(true);
    EXPECT_EQ(controller->countIdleReceivers(), before + 1);
    app->setAutoSave(true);
    EXPECT_EQ(controller->countIdleReceivers(), before + 1);
    app->setAutoSave(false);
    EXPECT_EQ(controller->countIdleReceivers(), before);
}

// --- Start-up actions ----------------------------------------------------------------------------

TEST_F(GenericApplicationTest, StartupActionsWithoutAnOpenDocument)
{
    int32_t dialogs = 0;
    GOpenDocumentOptions::setScript([&](GOpenDocumentOptions&) {
        ++dialogs;
        return GOpenDocumentOptions::kTagCancel;
    });
    struct Case {
        int32_t action;
        int32_t news;
        int32_t dialogs;
        size_t opened;
    };
    const Case cases[] = {
        {GApplication::kDoNothing, 0, 0, 0},
        {GApplication::kOpenLastProject, 0, 0, 0}, // the recent list is empty
        {GApplication::kShowTemplateDialog, 1, 0, 0},
        {GApplication::kShowOpenOptions, 0, 1, 0},
        {6, 0, 1, 0},
        {-1, 0, 1, 0},
        {GApplication::kShowOpenDialog, 0, 0, 1}, // the file selector is cancelled
    };
    for (const Case& c : cases) {
        app->newDocuments = 0;
        app->opened.clear();
        dialogs = 0;
        app->setStartupAction(c.action);
        FDefaultPool::setInt(GApplication::kSection, "Startup Action", c.action);
        app->processStartupEvents();
        dispatch();
        EXPECT_EQ(app->newDocuments, c.news) << c.action;
        EXPECT_EQ(dialogs, c.dialogs) << c.action;
        EXPECT_EQ(app->opened.size(), c.opened) << c.action;
    }
}

TEST_F(GenericApplicationTest, CommandHeldAtStartUpShowsTheOpenOptions)
{
    int32_t dialogs = 0;
    GOpenDocumentOptions::setScript([&](GOpenDocumentOptions&) {
        ++dialogs;
        return GOpenDocumentOptions::kTagNewProject;
    });
    FDefaultPool::setInt(GApplication::kSection, "Startup Action", GApplication::kDoNothing);
    host.keyDown(ui::kKeyCommand).hold(50);
    host.setStep([this] { app->getController()->runOnce(); });
    host.runUntilIdle();
    app->processStartupEvents();
    host.keyUp(ui::kKeyCommand);
    EXPECT_EQ(dialogs, 1);
    // The choice arrives as a posted message, on the pass after the next one.
    EXPECT_EQ(app->newDocuments, 0);
    dispatch();
    EXPECT_EQ(app->newDocuments, 0);
    dispatch();
    EXPECT_EQ(app->newDocuments, 1);
}

TEST_F(GenericApplicationTest, OpenLastProjectOpensTheNewestRecentPath)
{
    TestDocument* older = savedDocument(file("older.tdoc"), "older");
    TestDocument* newer = savedDocument(file("newer.tdoc"), "newer");
    older->release();
    newer->release();
    app->opened.clear();
    FDefaultPool::setInt(GApplication::kSection, "Startup Action", GApplication::kOpenLastProject);
    app->processStartupEvents();
    ASSERT_EQ(app->opened.size(), 1u);
    EXPECT_EQ(app->opened[0], file("newer.tdoc"));
    ASSERT_NE(app->active, nullptr);
    EXPECT_EQ(static_cast<TestDocument*>(app->active)->content, "newer");
}

TEST_F(GenericApplicationTest, OpenDefaultProjectReadsTheBundlesDefaultDocument)
{
    const std::string path = (root() / "bundle/Contents/Resources/default.tdoc").string();
    savedDocument(path, "template")->release();
    app->opened.clear();
    FDefaultPool::setInt(GApplication::kSection, "Startup Action", GApplication::kOpenDefaultProject);
    app->processStartupEvents();
    ASSERT_EQ(app->opened.size(), 1u);
    EXPECT_EQ(app->opened[0], path);
    ASSERT_NE(app->active, nullptr);
    EXPECT_EQ(static_cast<TestDocument*>(app->active)->content, "template");
}

}} // namespace
} // namespace lumetra::testing
