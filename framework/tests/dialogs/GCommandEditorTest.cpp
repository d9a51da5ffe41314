// The key command editor on the headless window server: its layout, the assignment rules
// with scripted alerts (a conflicting key and its fallback, a key the command holds, Reset
// against a taken own key, removing rows), "SelectCommand", the file written only by OK;
// and the key list and search dialogs with their shared column layout.
#include "framework/tests/dialogs/DialogTestSupport.h"

#include "foundation/messaging/FMessage.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/text/CmString.h"
#include "framework/GCommand.h"
#include "framework/GCommandEditor.h"
#include "framework/GCommandEditorView.h"
#include "framework/GCommandManager.h"
#include "framework/UKeyListDialogs.h"
#include "platform/ui/KeyCodes.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UStringList.h"
#include "ui/controls/UTextEdit.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UColumnList.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

constexpr uint8_t kCmd = UKeyCode::kCommand;
// Command is the default modifier, so key('W') is the key that the editor shows as "Ctrl+W".
constexpr UKeyCode key(char c, uint8_t mods = kCmd) { return UKeyCode(int8_t(c), 0, mods); }
// Expected strings are built with the same spelling that the key list and the alerts use, so they
// hold whatever the modifiers are called.
std::string text(const UKeyCode& k) { return k.getText(true); }
using Texts = std::vector<std::string>;

// Fills the command manager with four commands in two categories and opens an editor on it. The
// tests then act like a user: select() picks a command, type() fills the key entry, press() pushes
// a button. keysOf() reads back what the manager holds, so the rows in the view can be compared
// with the real assignments.
class EditorTest : public DialogTest {
protected:
    // The base fixture has just emptied the manager. The key given to findOrCreateCommand() is the
    // command's own key, the one a reset brings back. Keys added with assignKey() are extras that
    // a reset drops: Save starts with Ctrl+S and F2 and is left with Ctrl+S after Reset All.
    EditorTest()
    {
        GCommandManager& m = manager();
        // With macros off the dialog has no button for them, which the layout test counts on.
        m.setMacrosEnabled(false);
        m.findOrCreateCommand("File", "Save", key('S'));
        // The function keys are numbered in sequence, so one past F1 is F2.
        m.assignKey("File", "Save", UKeyCode(0, UKeyCode::kF1 + 1, 0));
        m.findOrCreateCommand("File", "Close", key('W'));
        m.findOrCreateCommand("Edit", "Copy", key('C'));
        m.assignKey("Edit", "Copy", key('C', kCmd | UKeyCode::kShift));
        // An empty key code creates the command without any key.
        m.findOrCreateCommand("Edit", "Paste", UKeyCode());
        editor = new GCommandEditor(m);
        // Borrowed from the editor, so it must not be used once the editor has been released.
        view = editor->getEditorView();
    }
    ~EditorTest() override
    {
        // Some tests release the editor themselves and set the pointer to null, which keeps this
        // from releasing it a second time.
        if (editor)
            editor->release();
    }
    static GCommandManager& manager() { return GCommandManager::instance(); }
    // Selects by message instead of by row number, so the tests do not depend on how the lists are
    // sorted.
    void select(const char* category, const char* command)
    {
        auto* message = new FMessage("SelectCommand");
        message->setObject("Category", new CmString(category), 1);
        message->setObject("Title", new CmString(command), 1);
        EXPECT_TRUE(view->handleMessage(message));
        message->release();
    }
    // The button's action, including an alert it opens, has run by the time this returns. Answers
    // to alerts must therefore be queued before the press.
    void press(int32_t tag) { view->getButton(tag)->getValue()->changeValue(1); }
    // Fills the entry with the key's spelling. An empty key code leaves the entry empty.
    void type(const UKeyCode& k) { view->getKeyEntry()->setText(text(k).c_str()); }
    // Asks the manager and not the view. The order matters: the last key in the list is the
    // command's current one.
    Texts keysOf(const char* category, const char* command)
    {
        std::vector<GKeyCommand*> list;
        manager().collectAssignments(category, command, list);
        Texts out;
        for (GKeyCommand* a : list)
            out.push_back(text(a->getKey()));
        return out;
    }
    // Counts all alerts since the test began, not just those of the last press.
    size_t alertCount() { return host.alerts().records().size(); }

    GCommandEditor* editor = nullptr;
    GCommandEditorView* view = nullptr;
};

TEST_F(EditorTest, TheDialogAndPanelFollowTheLayoutRules)
{
    UScheme* scheme = editor->getScheme();
    // Gaps and button heights come from the scheme. The dialog's size and a few offsets are fixed
    // numbers.
    const int32_t m0 = scheme->getMetric(0), m1 = scheme->getMetric(1), m3 = scheme->getMetric(3);
    EXPECT_STREQ(editor->getName().text(), "Key Commands");
    EXPECT_EQ(editor->getWidth(), 540);
    EXPECT_EQ(editor->getHeight(), 330);
    URect limits;
    editor->getSizeLimits(limits);
    EXPECT_EQ(limits, URect(540, 330, 10000, 10000));
    // Macros off: three buttons, right to left, m0 apart, OK the default.
    ASSERT_NE(editor->getButton(1), nullptr);
    EXPECT_EQ(editor->getButton(GCommandEditor::kTagShowMacros), nullptr);
    const URect ok = editor->getButton(1)->getFrame();
    const URect reset = editor->getButton(GCommandEditor::kTagResetAll)->getFrame();
    const URect search = editor->getButton(GCommandEditor::kTagSearch)->getFrame();
    // A resizable dialog has the grow box: the row starts a scroll bar width further left.
    ASSERT_TRUE(editor->getStyle() & GCommandEditor::kGrowBoxFlag);
    EXPECT_EQ(ok.right, 540 - m0 - scheme->getMetric(6));
    EXPECT_EQ(ok.bottom, 330 - m0);
    EXPECT_EQ(reset.right, ok.left - m0);
    EXPECT_EQ(search.right, reset.left - m0);
    EXPECT_EQ(editor->getDefaultButton(), editor->getButton(1));
    // The editor's frame stops above the button row: the button height m1 and two gaps of m0 come
    // off the 330.
    EXPECT_EQ(editor->getEditorFrame()->getFrame(), URect(m0, m0, 540 - m0, 330 - 2 * m0 - m1));

    const int32_t w = view->getWidth(), h = view->getHeight();
    // A third of the width that two gaps leave, rounded down. The categories list gives up 30 of
    // it, and the keyboard area gains them together with the rounding rest. If m0 were 10 and w
    // 520, c would be 166: categories 0 to 136, commands 146 to 312, keyboard area 322 to 520.
    const int32_t c = (w - 2 * m0) / 3;
    EXPECT_EQ(view->getCategoriesList()->getFrame().left, 0);
    EXPECT_EQ(view->getCategoriesList()->getFrame().right, c - 30);
    EXPECT_EQ(view->getCommandsList()->getFrame().left, c - 30 + m0);
    EXPECT_EQ(view->getCommandsList()->getFrame().getWidth(), c);
    EXPECT_EQ(view->getKeyboardArea()->getFrame().left, 2 * m0 + 2 * c - 30);
    EXPECT_EQ(view->getKeyboardArea()->getFrame().right, w);
    EXPECT_EQ(view->getKeysList()->getFrame().top, 0);
    EXPECT_LE(view->getKeysList()->getFrame().bottom, 106);
    EXPECT_EQ(view->getKeyEntry()->getFrame().top, 132);
    EXPECT_EQ(view->getKeyEntry()->getFrame().getHeight(), m3);
    // Reset at the bottom right, Remove and Assign above it; Export bottom left.
    const URect resetKey = view->getButton(GCommandEditorView::kTagReset)->getFrame();
    EXPECT_EQ(resetKey.bottom, h);
    EXPECT_EQ(view->getButton(GCommandEditorView::kTagRemove)->getFrame().bottom, resetKey.top - m0);
    EXPECT_EQ(view->getButton(GCommandEditorView::kTagExport)->getFrame().left, 0);
    EXPECT_EQ(view->getButton(GCommandEditorView::kTagExport)->getFrame().bottom, h);
    // The first category is selected: "Edit" sorts first.
    EXPECT_EQ(view->getCategoryRow(), 0);
    EXPECT_STREQ(view->getCategoriesList()->getItemAt(0, true), "Edit");
}

TEST_F(EditorTest, AConflictingAssignAsksAndTheHolderFallsBackToItsLastKey)
{
    select("File", "Close");
    ASSERT_EQ(view->getCurrentCommand(), manager().findCommand("File", "Close"));
    EXPECT_EQ(view->keyTexts(), Texts{text(key('W'))});
    EXPECT_EQ(view->keyTexts(), Texts{"Ctrl+W"}) << "the keys as this keyboard names them, as the menus show them";
    type(key('S'));
    // Queued before the press, because the alert opens and is answered inside press().
    host.answerNextAlert(2); // Cancel
    press(GCommandEditorView::kTagAssign);
    ASSERT_EQ(alertCount(), 1u);
    // GCC 12 bug 105651: a false -Wrestrict on "literal" + std::string&&.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
    EXPECT_EQ(host.alerts().records()[0].request.message,
              "\"" + text(key('S')) + "\" is already used as key command by \"File->Save\".\nDo you want to reassign "
                                      "this existing key command?");
#pragma GCC diagnostic pop
    // Cancel changes neither side: Save keeps both keys and Close gains none.
    EXPECT_EQ(keysOf("File", "Save"), (Texts{text(key('S')), "F2"}));
    EXPECT_EQ(view->keyTexts(), Texts{text(key('W'))});

    host.answerNextAlert(1); // Assign
    // The entry still holds the key from the first try, so pressing the button again is enough.
    press(GCommandEditorView::kTagAssign);
    EXPECT_EQ(keysOf("File", "Save"), Texts{"F2"});
    // Save loses only the disputed key. F2 is the one left in its list and so becomes the current
    // key.
    EXPECT_EQ(manager().getCurrentKey("File", "Save"), UKeyCode(0, UKeyCode::kF1 + 1, 0));
    EXPECT_EQ(keysOf("File", "Close"), (Texts{text(key('W')), text(key('S'))}));
    // The new key goes behind the existing one and does not replace it.
    EXPECT_EQ(view->keyTexts(), (Texts{text(key('W')), text(key('S'))}));
    // Each alert so far met an answer that the test had queued, so no extra question came up.
    EXPECT_TRUE(host.alerts().unscripted().empty());
    // An empty entry assigns nothing.
    type(UKeyCode());
    press(GCommandEditorView::kTagAssign);
    EXPECT_EQ(view->keyTexts().size(), 2u);
}

TEST_F(EditorTest, AKeyTheCommandHoldsMovesToTheEndUnasked)
{
    select("Edit", "Copy");
    const Texts both{text(key('C')), text(key('C', kCmd | UKeyCode::kShift))};
    EXPECT_EQ(view->keyTexts(), both);
    type(key('C'));
    press(GCommandEditorView::kTagAssign);
    EXPECT_EQ(alertCount(), 0u);
    // The key is taken out of its old place and added at the end, not listed twice. Being last
    // makes it the current key.
    EXPECT_EQ(view->keyTexts(), (Texts{both[1], both[0]}));
    EXPECT_EQ(keysOf("Edit", "Copy"), (Texts{both[1], both[0]}));
    // The case of the letter makes no difference: the key was given as 'C' and still equals
    // key('c').
    EXPECT_EQ(manager().getCurrentKey("Edit", "Copy"), key('c'));
}

TEST_F(EditorTest, ResetAgainstATakenOwnKeyAsksAndCancelLeavesItOut)
{
    select("File", "Close");
    type(key('S'));
    // Hands Save's own key to Close, which sets up the conflict for the reset. This is the first
    // of the three alerts counted below.
    host.answerNextAlert(1);
    press(GCommandEditorView::kTagAssign);
    select("File", "Save");
    EXPECT_EQ(view->keyTexts(), Texts{"F2"});
    // Answers are used up in the order they are queued. The reset question takes this one, and the
    // reassign question, asked because Close holds the key, takes the next.
    host.answerNextAlert(1); // "Reset"
    host.answerNextAlert(2); // the reassign question: Cancel
    press(GCommandEditorView::kTagReset);
    ASSERT_EQ(alertCount(), 3u);
    EXPECT_EQ(host.alerts().records()[1].request.message, "Do you want to reset this key command\n\"File->Save\" ?");
    // The reset has already dropped F2 when the second question comes. Cancel there does not bring
    // it back, so Save ends up without any key.
    EXPECT_TRUE(view->keyTexts().empty());
    EXPECT_TRUE(keysOf("File", "Save").empty());
    EXPECT_EQ(keysOf("File", "Close"), (Texts{text(key('W')), text(key('S'))}));

    // Reset All, asked and confirmed, gives every command its own keys back.
    host.answerNextAlert(1);
    editor->getButton(GCommandEditor::kTagResetAll)->getValue()->changeValue(1);
    // This is still the last alert after the reset, so no reassign question follows, although
    // Close held Save's own key until then.
    EXPECT_EQ(host.alerts().records().back().request.message, "Do you want to reset all key commands?");
    EXPECT_EQ(keysOf("File", "Save"), Texts{text(key('S'))});
    EXPECT_EQ(keysOf("File", "Close"), Texts{text(key('W'))});
    EXPECT_EQ(keysOf("Edit", "Copy"), Texts{text(key('C'))});
    // Save is still the selected command, and its rows are refreshed without a new selection.
    EXPECT_EQ(view->keyTexts(), Texts{text(key('S'))});
}

TEST_F(EditorTest, RemovingRowsAsksAndTheLastRowFallsBackToTheOneBefore)
{
    select("Edit", "Copy");
    view->getKeysList()->selectRow(1);
    EXPECT_EQ(view->getKeyRow(), 1);
    // The first answer is Cancel, so both rows must still be there after the press.
    host.answerNextAlert(2);
    press(GCommandEditorView::kTagRemove);
    EXPECT_EQ(view->keyTexts().size(), 2u);
    EXPECT_EQ(host.alerts().records()[0].request.message,
              "Do you want to remove this key command\n\"" + text(key('C', kCmd | UKeyCode::kShift)) + "\" ?");
    host.answerNextAlert(1);
    press(GCommandEditorView::kTagRemove);
    EXPECT_EQ(view->keyTexts(), Texts{text(key('C'))});
    EXPECT_EQ(manager().getCurrentKey("Edit", "Copy"), key('c'));
    // Row 1 no longer exists, so the selection falls back to row 0. The next Remove works on that
    // row without another selectRow().
    EXPECT_EQ(view->getKeyRow(), 0);
    // Removing the only row leaves the command without keys.
    host.answerNextAlert(1);
    press(GCommandEditorView::kTagRemove);
    EXPECT_TRUE(view->keyTexts().empty());
    // A command without keys reports an empty key code as its current key.
    EXPECT_EQ(manager().getCurrentKey("Edit", "Copy"), UKeyCode());
}

TEST_F(EditorTest, SelectCommandWithAnUnknownCategoryLooksInTheCurrentCommands)
{
    select("File", "Close");
    // There is no such category, so the category stays at "File" and only the title is looked up,
    // among the commands listed there.
    select("Nowhere", "Save");
    EXPECT_STREQ(view->getCategoriesList()->getItemAt(view->getCategoryRow(), true), "File");
    EXPECT_EQ(view->getCurrentCommand(), manager().findCommand("File", "Save"));
    // Without both attributes nothing changes.
    auto* message = new FMessage("SelectCommand");
    message->setObject("Category", new CmString("Edit"), 1);
    // An incomplete message still counts as handled. False is kept for messages with another name.
    EXPECT_TRUE(view->handleMessage(message));
    message->release();
    EXPECT_EQ(view->getCurrentCommand(), manager().findCommand("File", "Save"));
    auto* other = new FMessage("Other");
    EXPECT_FALSE(view->handleMessage(other));
    other->release();
}

TEST_F(EditorTest, TheKeyEntryNamesTheKeysHolder)
{
    UKeyCodeEdit* entry = view->getKeyEntry();
    entry->setText("");
    // The entry's typed key is what the label looks up.
    view->update(entry, 0);
    // The entry is empty, so there is no holder to name.
    EXPECT_STREQ(view->getInfoLabel()->getName().text(), "");
    select("Edit", "Copy");
    // Selecting a key row puts that key into the entry, which is read back below.
    view->getKeysList()->selectRow(0);
    CmStr shown;
    entry->getText(shown);
    EXPECT_STREQ(shown.text(), text(key('C')).c_str());
}

// Searches the whole tree, so the test does not depend on the subfolder in which the settings are
// kept.
bool keyFileExists(const std::filesystem::path& root)
{
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (entry.path().filename() == "Key Commands.xml")
            return true;
    return false;
}

TEST_F(EditorTest, OnlyOkWritesTheKeyCommandsFile)
{
    // createView() opens an editor of its own, so the fixture's one goes first. Setting the
    // pointer to null keeps the destructor from releasing it again.
    editor->release();
    editor = nullptr;
    // The input has to be queued in advance, because createView() runs the dialog to its end
    // before it returns.
    host.hold(300).key(ui::kKeyEscape);
    EXPECT_EQ(manager().createView(0), nullptr);
    EXPECT_FALSE(keyFileExists(folders.root()));
    host.hold(300).key(ui::kKeyReturn);
    EXPECT_EQ(manager().createView(0), nullptr);
    EXPECT_TRUE(keyFileExists(folders.root()));
    EXPECT_FALSE(controller->isModalLoopRunning());
}

// A disk that takes no more bytes (the file size limit stands in for a full disk): OK keeps
// the file as it was and says so with the system's reason.
TEST_F(EditorTest, OkOnAFullDiskKeepsTheFileAndSaysWhy)
{
    editor->release();
    editor = nullptr;
    // This first OK succeeds and writes the file that the failing save further down must leave
    // alone.
    host.hold(300).key(ui::kKeyReturn);
    EXPECT_EQ(manager().createView(0), nullptr);
    std::filesystem::path file;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folders.root()))
        if (entry.path().filename() == "Key Commands.xml")
            file = entry.path();
    ASSERT_FALSE(file.empty());
    // Reads the bytes from disk anew on each call, so the later comparison sees what is really
    // stored.
    const auto contents = [&file] {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const std::string old = contents();
    // Gives the second save something different to write. Without it, a file that had been
    // overwritten could look the same as the old one.
    manager().assignKey("File", "Close", key('Q'));

    // The limit applies to a whole process, and an ordinary process cannot raise a hard limit
    // again. A child takes it on, so the rest of the test run can still write. The child works on
    // its own copy of memory but on the same files.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // Both the soft and the hard limit are 0, so even the first byte is too many. By default
        // the system would end the process with SIGXFSZ. With the signal ignored, the write fails
        // with EFBIG instead, and that is the reason the alert has to give.
        const struct rlimit limit = {0, 0};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // The child starts with a copy of the parent's alert records, so only the difference
        // counts.
        const size_t before = alertCount();
        host.hold(300).key(ui::kKeyReturn);
        manager().createView(0);
        // Takes the last message only if a new alert came. Otherwise it would read an old record,
        // or call back() on an empty list.
        const std::string message = alertCount() > before ? host.alerts().records().back().request.message : "";
        // Exactly one new alert, which begins with the fixed sentence and contains the system's
        // text for EFBIG. rfind() with position 0 can match only at the very start.
        const bool said = alertCount() == before + 1 &&
                          message.rfind("The key commands could not be saved, because:\n", 0) == 0 &&
                          message.find(std::strerror(EFBIG)) != std::string::npos;
        if (!said)
            std::fprintf(stderr, "alerts: %zu, last: %s\n", alertCount() - before, message.c_str());
        ::_exit(said && !controller->isModalLoopRunning() ? 0 : 1);
    }
    // The child leaves through _exit(), which skips destructors and the test framework's report.
    // Its verdict reaches the parent only as the exit status, with 0 for success.
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "no alert with the system's reason";
    // Waiting for the child comes first, so its attempt to save is over when the file is read
    // again.
    EXPECT_EQ(contents(), old);
    // Adds 1 for each name in the folder that contains "Key Commands". The file itself makes 1,
    // and a leftover whose name is built on it would make 2.
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path()))
        files += entry.path().filename().string().find("Key Commands") != std::string::npos;
    EXPECT_EQ(files, 1u) << "a temporary file was left behind";
}

// --- The key list and the search ---------------------------------------------------------------

class KeyListTest : public EditorTest {
protected:
    KeyListTest()
    {
        // The column layout is kept in a pool that outlives a single dialog. It is removed before
        // and after each test, or the width of 222 set in one test would turn up in another. The
        // removal has to come before the fill, because a filled section is left as it is.
        FDefaultPool::removeSection(kKeyListSection, 0);
        fillDefaultKeyListColumns();
    }
    ~KeyListTest() override { FDefaultPool::removeSection(kKeyListSection, 0); }
    // Joins key, category and command with bars. A command without a key starts with the bar, as
    // in "|Edit|Paste".
    static std::string row(const GKeyCommand* r)
    {
        return text(r->getKey()) + "|" + r->getCategory().text() + "|" + r->getCommand().text();
    }
};

TEST_F(KeyListTest, TheListHasOneRowPerAssignedKeyAndNoKeylessCommand)
{
    manager().assignKey("Edit", "Copy", UKeyCode(0, UKeyCode::kF1, 0));
    CmLinkedList records;
    GCommandEditorView::collectKeyRecords(manager(), records);
    std::vector<std::string> rows;
    for (int32_t i = 0; i < records.getCount(); ++i)
        rows.push_back(row(static_cast<GKeyCommand*>(records.at(i))));
    const std::string shiftC = text(key('C', kCmd | UKeyCode::kShift));
    // The commands come in the order they were created, not sorted, and the keys of each in the
    // order they were assigned. Save has 2, Close 1 and Copy 3, which makes 6 rows. Paste has no
    // key and gets none.
    EXPECT_EQ(rows, (std::vector<std::string>{text(key('S')) + "|File|Save", "F2|File|Save",
                                              text(key('W')) + "|File|Close", text(key('C')) + "|Edit|Copy",
                                              shiftC + "|Edit|Copy", "F1|Edit|Copy"}));

    auto* dialog = new UListKeyDialog(URect(0, 0, 390, 330), 1, "List of key commands", &records);
    UMatrixKeyView* table = dialog->getMatrixView();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->getRowCount(), 6);
    EXPECT_EQ(table->getColumnList()->countColumns(), 3);
    // Typing a listed key selects its first row; another key goes on as usual.
    EXPECT_TRUE(table->onKeyDown(key('w')));
    // Rows count from 0, so Close's key, the third record, is row 2. A lower-case w finds it as
    // well.
    EXPECT_EQ(table->getFirstSelectedRow(), 2);
    EXPECT_TRUE(table->onKeyDown(UKeyCode(0, UKeyCode::kF1 + 1, 0)));
    EXPECT_EQ(table->getFirstSelectedRow(), 1);
    // The result is not checked, since an unlisted key takes the table's usual path. What matters
    // is that the selection stays at row 1.
    table->onKeyDown(key('q'));
    EXPECT_EQ(table->getFirstSelectedRow(), 1);
    dialog->release();
}

TEST_F(KeyListTest, TheDefinitionDrawsFromItsIteratorAndByIndex)
{
    CmLinkedList records;
    GCommandEditorView::collectKeyRecords(manager(), records);
    UKeyListDef def(&records);
    CellCanvas cell(60, 14);
    EXPECT_TRUE(cell.draw(def, 2, 0));
    // Rows run from 0 to the count less one. One past the end draws nothing and has no text.
    EXPECT_FALSE(cell.draw(def, 0, records.getCount()));
    // Save's two keys and Close's one fill rows 0 to 2, so row 3 is Copy's first key. The row text
    // is the command's title, without key or category.
    EXPECT_STREQ(def.getRowText(3), "Copy");
    EXPECT_EQ(def.getRowText(records.getCount()), nullptr);
    // A walk over every row costs one step per row.
    def.resetAccesses();
    // Between beginRows() and endRows() the definition draws from an iterator that nextRow() moves
    // on, so the rows have to be drawn in order with one nextRow() after each.
    def.beginRows();
    for (int32_t r = 0; r < records.getCount(); ++r) {
        EXPECT_TRUE(cell.draw(def, 1, r));
        def.nextRow();
    }
    def.endRows();
    // The fixture gives 5 records, so the walk may cost 6 accesses: one for each row and one more.
    EXPECT_EQ(def.countAccesses(), records.getCount() + 1);
}

TEST_F(KeyListTest, TheSearchMatchesAPrefixIgnoringCaseAndShowsTheFirstKey)
{
    auto* dialog = new UCommandSearchDialog();
    ASSERT_NE(dialog->getResultView(), nullptr);
    struct Case {
        const char* text;
        std::vector<std::string> rows;
    };
    // The search gives one row for each matching command, with its first key. Save therefore
    // appears with its S key and not again with F2. An empty text matches nothing rather than
    // everything.
    const Case cases[] = {
        {"s", {text(key('S')) + "|File|Save"}},
        {"PA", {"|Edit|Paste"}}, // keyless: an empty key column
        {"c", {text(key('W')) + "|File|Close", text(key('C')) + "|Edit|Copy"}},
        {"ave", {}}, // only at the start
        {"", {}},
    };
    for (const Case& c : cases) {
        // The results are up to date when this returns, so the dialog need not be run.
        dialog->getSearchText()->changeText(c.text);
        std::vector<std::string> rows;
        for (int32_t i = 0; i < dialog->getResults().getCount(); ++i)
            rows.push_back(row(static_cast<GKeyCommand*>(dialog->getResults().at(i))));
        EXPECT_EQ(rows, c.rows) << c.text;
        EXPECT_EQ(dialog->getResultView()->getRowCount(), int32_t(c.rows.size()));
    }
    dialog->getSearchText()->changeText("cop");
    // The caller creates both strings for getSelection() to fill, and releases them afterwards.
    auto* category = new CmString();
    auto* command = new CmString();
    // "cop" finds Copy, but a single match does not select itself. There is no selection until a
    // row is chosen.
    EXPECT_FALSE(dialog->getSelection(category, command));
    dialog->getResultView()->selectRow(0);
    EXPECT_TRUE(dialog->getSelection(category, command));
    EXPECT_STREQ(category->text(), "Edit");
    EXPECT_STREQ(command->text(), "Copy");
    category->release();
    command->release();
    dialog->release();
}

TEST_F(KeyListTest, AColumnWidthSetInTheListReachesTheSearch)
{
    CmLinkedList records;
    auto* list = new UListKeyDialog(URect(0, 0, 390, 330), 1, "List", &records);
    // setColumnWidth() wants the column's number and not its position, so the third column is
    // fetched by position and asked for its number.
    list->getMatrixView()->getColumnList()->setColumnWidth(list->getMatrixView()->getColumnList()->getColumnAt(2)->getNumber(), 222);
    // The list dialog is gone before the search dialog is created, so the width can only travel
    // through the stored columns.
    list->release();
    auto* search = new UCommandSearchDialog();
    EXPECT_EQ(search->getResultView()->getColumnList()->getColumnAt(2)->getWidth(), 222);
    // The first column was not touched and keeps its default width.
    EXPECT_EQ(search->getResultView()->getColumnList()->getColumnAt(0)->getWidth(), 100);
    search->release();
    // A filled section is left as it is.
    fillDefaultKeyListColumns();
    // The cast gives null if the entry is missing or of another type, and the assertion then stops
    // the test before the pointer is used.
    auto* stored = dynamic_cast<UColumnList*>(FDefaultPool::getObject(kKeyListSection, kKeyListColumns, "UColumnList", 0));
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->getColumnAt(2)->getWidth(), 222);
    EXPECT_EQ(stored->getColumnAt(0)->getMinWidth(), 50);
}

}} // namespace
} // namespace lumetra::testing
