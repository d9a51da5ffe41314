// The macro editor inside the key command editor: showing and hiding the panel, creating
// macros (only while none is empty), renaming in place with the macro menus following,
// adding commands after the selected row or at the end, removing them, and deleting a
// macro with its key assignment.
#include "framework/tests/dialogs/DialogTestSupport.h"

#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FDependencies.h"
#include "foundation/text/CmString.h"
#include "framework/GCommand.h"
#include "framework/GCommandEditor.h"
#include "framework/GCommandEditorView.h"
#include "framework/GCommandManager.h"
#include "framework/GMacroCommandView.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UMatrixView.h"
#include "ui/controls/UTextEdit.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UMenu.h"

#include <string>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class MacroTest : public DialogTest {
protected:
    MacroTest()
    {
        GCommandManager& m = manager();
        m.findOrCreateCommand("File", "Save", UKeyCode('s', 0, UKeyCode::kCommand));
        m.findOrCreateCommand("File", "Close", UKeyCode('w', 0, UKeyCode::kCommand));
        m.findOrCreateCommand("Edit", "Copy", UKeyCode('c', 0, UKeyCode::kCommand));
        editor = new GCommandEditor(m);
        view = editor->getEditorView();
    }
    ~MacroTest() override
    {
        editor->release();
        FDependencies::getTable().flushDeferred(nullptr);
    }
    static GCommandManager& manager() { return GCommandManager::instance(); }
    GMacroCommandView* panel()
    {
        editor->showMacros(true);
        return editor->getMacroView();
    }
    void press(GMacroCommandView* macros, int32_t tag) { macros->getButton(tag)->getValue()->changeValue(1); }
    void selectMacro(GMacroCommandView* macros, int32_t row)
    {
        macros->getMacroList()->deselectAll();
        macros->getMacroList()->selectRow(row);
        FDependencies::getTable().flushDeferred(nullptr);
    }
    void selectCommand(const char* category, const char* command)
    {
        auto* message = new FMessage("SelectCommand");
        message->setObject("Category", new CmString(category), 1);
        message->setObject("Title", new CmString(command), 1);
        view->handleMessage(message);
        message->release();
    }
    static std::vector<std::string> members(const GMacroCommand* macro)
    {
        std::vector<std::string> out;
        for (int32_t i = 0; i < macro->countCommands(); ++i)
            out.emplace_back(macro->getCommandAt(i)->getName().text());
        return out;
    }
    GMacroCommand* macroAt(int32_t i)
    {
        GCommandCategory* category = manager().findCategory("Macro");
        return category ? dynamic_cast<GMacroCommand*>(category->getCommandAt(i)) : nullptr;
    }

    GCommandEditor* editor = nullptr;
    GCommandEditorView* view = nullptr;
};

TEST_F(MacroTest, ShowMacrosGrowsTheDialogByThePanelAndHideShrinksItBack)
{
    UScheme* scheme = editor->getScheme();
    const int32_t m0 = scheme->getMetric(0), m1 = scheme->getMetric(1);
    UControl* button = editor->getButton(GCommandEditor::kTagShowMacros);
    ASSERT_NE(button, nullptr);
    EXPECT_STREQ(button->getName().text(), "Show Macros");
    const int32_t height = editor->getHeight();
    const URect editorFrame = editor->getEditorFrame()->getFrame();
    button->getValue()->changeValue(1);
    ASSERT_TRUE(editor->areMacrosShown());
    EXPECT_STREQ(button->getName().text(), "Hide Macros");
    const int32_t h = 4 * m1 + 3 * m0;
    EXPECT_EQ(GMacroCommandView::panelHeight(), h);
    EXPECT_EQ(editor->getMacroPanel()->getFrame(),
              URect(editorFrame.left, editorFrame.bottom + m0, editorFrame.right, editorFrame.bottom + m0 + h + 2 * m0));
    EXPECT_EQ(editor->getHeight(), height + m0 + h + 2 * m0);
    EXPECT_EQ(editor->getEditorFrame()->getFrame(), editorFrame);
    URect limits;
    editor->getSizeLimits(limits);
    EXPECT_EQ(limits.top, 330 + m0 + h + 2 * m0);
    // The panel's lists and its button column.
    GMacroCommandView* macros = editor->getMacroView();
    // The panel was made m0 inside the frame (it fits itself to its children afterwards).
    const int32_t c = (editorFrame.getWidth() - 2 * m0 - 2 * m0) / 3;
    EXPECT_EQ(macros->getMacroList()->getFrame(), URect(0, 0, c - 30, h));
    EXPECT_EQ(macros->getContentList()->getFrame().left, c - 30 + m0);
    EXPECT_EQ(macros->getButton(GMacroCommandView::kTagRemove)->getFrame().top, 3 * (m1 + m0));

    button->getValue()->changeValue(0);
    EXPECT_FALSE(editor->areMacrosShown());
    EXPECT_EQ(editor->getHeight(), height);
    EXPECT_STREQ(button->getName().text(), "Show Macros");
    // Shown again, the same panel comes back.
    editor->showMacros(true);
    EXPECT_EQ(editor->getMacroView(), macros);
    editor->showMacros(true);
    EXPECT_EQ(editor->getHeight(), height + m0 + h + 2 * m0);
}

TEST_F(MacroTest, NewMacroTwiceMakesOneAndRenamingInPlaceReachesTheMenus)
{
    auto* menu = new UMenu("Macros");
    manager().addMacroMenu(menu);
    GMacroCommandView* macros = panel();
    press(macros, GMacroCommandView::kTagNew);
    press(macros, GMacroCommandView::kTagNew);
    ASSERT_NE(manager().findCategory("Macro"), nullptr);
    EXPECT_EQ(manager().findCategory("Macro")->countCommands(), 1);
    EXPECT_EQ(macros->getMacroList()->getRowCount(), 1);
    EXPECT_EQ(macros->getMacroList()->getFirstSelectedRow(), 0);
    ASSERT_EQ(menu->countItems(), 1);
    EXPECT_EQ(menu->getItem(0)->getTitle(), "New Command");
    // The new macro's name is being edited; the edit's text renames it.
    auto* edit = dynamic_cast<UTextEdit*>(macros->getMacroList()->getCellEditor());
    ASSERT_NE(edit, nullptr);
    static_cast<UStringValue*>(edit->getValue())->changeText("Save and Close");
    GMacroCommand* macro = macroAt(0);
    ASSERT_NE(macro, nullptr);
    EXPECT_STREQ(macro->getName().text(), "Save and Close");
    EXPECT_STREQ(macro->getDisplayName().text(), "Save and Close");
    EXPECT_EQ(menu->getItem(0)->getTitle(), "Save and Close");
    // A macro with a command is not empty: New Macro makes a second one.
    macro->addCommand(manager().findCommand("File", "Save"));
    press(macros, GMacroCommandView::kTagNew);
    EXPECT_EQ(manager().findCategory("Macro")->countCommands(), 2);
    manager().removeMacroMenu(menu);
    menu->release();
}

TEST_F(MacroTest, AddCommandGoesAfterTheSelectedRowOrToTheEnd)
{
    GMacroCommandView* macros = panel();
    // No macro: nothing.
    selectCommand("File", "Save");
    press(macros, GMacroCommandView::kTagAdd);
    EXPECT_EQ(manager().findCategory("Macro"), nullptr);

    press(macros, GMacroCommandView::kTagNew);
    GMacroCommand* macro = macroAt(0);
    ASSERT_NE(macro, nullptr);
    selectMacro(macros, 0);
    UMatrixView* content = macros->getContentList();
    struct Step {
        const char* category;
        const char* command;
        int32_t selectedRow; // -1: none
        std::vector<std::string> after;
    };
    const Step steps[] = {
        {"File", "Save", -1, {"Save"}},                          // nothing selected: the end
        {"File", "Close", 0, {"Save", "Close"}},                 // the last row: the end
        {"Edit", "Copy", 0, {"Save", "Copy", "Close"}},          // after the first row
        {"File", "Save", -1, {"Save", "Copy", "Close", "Save"}}, // none again
    };
    for (const Step& step : steps) {
        selectCommand(step.category, step.command);
        content->deselectAll();
        if (step.selectedRow >= 0)
            content->selectRow(step.selectedRow);
        press(macros, GMacroCommandView::kTagAdd);
        EXPECT_EQ(members(macro), step.after) << step.command;
        EXPECT_EQ(content->getRowCount(), int32_t(step.after.size()));
    }
    // Remove takes the selected row out.
    content->deselectAll();
    content->selectRow(1);
    press(macros, GMacroCommandView::kTagRemove);
    EXPECT_EQ(members(macro), (std::vector<std::string>{"Save", "Close", "Save"}));
    EXPECT_EQ(content->getRowCount(), 3);
}

TEST_F(MacroTest, DeletingAMacroDropsItsKey)
{
    GMacroCommandView* macros = panel();
    press(macros, GMacroCommandView::kTagNew);
    GMacroCommand* macro = macroAt(0);
    ASSERT_NE(macro, nullptr);
    macro->addCommand(manager().findCommand("File", "Save"));
    manager().assignKey("Macro", macro->getName().text(), UKeyCode(0, UKeyCode::kF1, 0));
    std::vector<GKeyCommand*> holders;
    ASSERT_TRUE(manager().findAssignmentByKey(UKeyCode(0, UKeyCode::kF1, 0), holders));
    selectMacro(macros, 0);
    press(macros, GMacroCommandView::kTagDelete);
    EXPECT_EQ(manager().findCategory("Macro")->countCommands(), 0);
    holders.clear();
    EXPECT_FALSE(manager().findAssignmentByKey(UKeyCode(0, UKeyCode::kF1, 0), holders));
    EXPECT_EQ(macros->getMacroList()->getRowCount(), 0);
    // Nothing selected: Delete does nothing.
    press(macros, GMacroCommandView::kTagDelete);
}

}} // namespace
} // namespace lumetra::testing
