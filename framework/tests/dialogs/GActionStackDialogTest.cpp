// The action history: the rows of both stacks around the line, the fills and the line,
// moving the line by keys and clicks (undoing and redoing at once), a locked processor,
// and the dialog's modal run, whose Cancel keeps what was undone.
#include "framework/tests/dialogs/DialogTestSupport.h"

#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "framework/GActionStackDialog.h"
#include "platform/ui/KeyCodes.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UColumnList.h"
#include "ui/windows/UKeyCode.h"

#include <string>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class HistoryTest : public DialogTest {
protected:
    // Actions "A1" … "An" done in that order.
    void doActions(int n)
    {
        for (int i = 1; i <= n; ++i) {
            auto* action = new GAction("Edit", "Step");
            action->setReversible(true);
            // GCC 12 bug 105651: a false -Wrestrict on "literal" + std::string&&.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
            action->setDescription(("A" + std::to_string(i)).c_str());
#pragma GCC diagnostic pop
            ASSERT_TRUE(processor.add(action));
            action->release();
        }
    }
    GActionStackDialog* open()
    {
        return new GActionStackDialog(&processor, &processor.getUndoStack(), &processor.getRedoStack());
    }
    static std::string rows(const UActionStackDef& def)
    {
        std::string out;
        for (int32_t r = 0; r < def.getRowCount(); ++r)
            out += std::string(r ? " " : "") + def.getAction(r)->getDescription().text();
        return out;
    }
    static bool key(UStackView* view, uint8_t named) { return view->onKeyDown(UKeyCode(0, named, 0)); }

    GActionProcessor processor;
};

TEST_F(HistoryTest, OpeningWithThreeDoneActionsPutsTheLineAboveAndFillsEveryRowAsDone)
{
    doActions(3);
    GActionStackDialog* dialog = open();
    UActionStackDef* def = dialog->getStackView()->getStackDef();
    UStackView* view = dialog->getStackView()->getStackView();
    EXPECT_EQ(def->getCurrentRow(), -1);
    EXPECT_EQ(view->getRowCount(), 3);
    EXPECT_EQ(rows(*def), "A3 A2 A1");
    EXPECT_EQ(def->getAction(3), nullptr);
    EXPECT_EQ(def->getAction(-1), nullptr);
    for (int32_t r = 0; r < 3; ++r)
        EXPECT_EQ(cellFill(*def, 0, r), UColor::getNamedRGB(UActionStackDef::kDoneColor)) << r;
    // Columns beyond the second and rows without an action draw nothing.
    CellCanvas cell(20, 10);
    EXPECT_FALSE(cell.draw(*def, 2, 0));
    EXPECT_FALSE(cell.draw(*def, 0, 3));
    dialog->release();
}

TEST_F(HistoryTest, EndUndoesEverythingAndHomeRedoesEverything)
{
    doActions(3);
    GActionStackDialog* dialog = open();
    UActionStackDef* def = dialog->getStackView()->getStackDef();
    UStackView* view = dialog->getStackView()->getStackView();
    EXPECT_TRUE(key(view, UKeyCode::kEnd));
    EXPECT_EQ(def->getCurrentRow(), 2);
    EXPECT_EQ(processor.countUndoActions(), 0);
    EXPECT_EQ(processor.countRedoActions(), 3);
    // The rows read the same: the redo stack from its bottom, the first undone first.
    EXPECT_EQ(rows(*def), "A3 A2 A1");
    for (int32_t r = 0; r < 3; ++r)
        EXPECT_EQ(cellFill(*def, 0, r), UColor::getNamedRGB(UActionStackDef::kUndoneColor)) << r;
    EXPECT_TRUE(key(view, UKeyCode::kHome));
    EXPECT_EQ(def->getCurrentRow(), -1);
    EXPECT_EQ(processor.countUndoActions(), 3);
    EXPECT_EQ(processor.countRedoActions(), 0);
    dialog->release();
}

TEST_F(HistoryTest, TheKeysMoveTheLineByRowsAndStopAtTheEnds)
{
    doActions(4);
    GActionStackDialog* dialog = open();
    UActionStackDef* def = dialog->getStackView()->getStackDef();
    UStackView* view = dialog->getStackView()->getStackView();
    struct Step {
        uint8_t key;
        int32_t line;
    };
    // PgDown with four rows below the line stops at the last row; PgUp at the top.
    const Step steps[] = {{UKeyCode::kDown, 0},  {UKeyCode::kDown, 1}, {UKeyCode::kUp, 0},
                          {UKeyCode::kPageDown, 3}, {UKeyCode::kDown, 3}, {UKeyCode::kPageUp, -1},
                          {UKeyCode::kUp, -1}};
    for (const Step& step : steps) {
        EXPECT_TRUE(key(view, step.key));
        EXPECT_EQ(def->getCurrentRow(), step.line) << int(step.key);
        EXPECT_EQ(processor.countRedoActions(), step.line + 1);
    }
    // The side arrows and other keys are not the history's.
    EXPECT_FALSE(key(view, UKeyCode::kLeft));
    EXPECT_FALSE(key(view, UKeyCode::kRight));
    EXPECT_FALSE(view->onKeyDown(UKeyCode('a', 0, 0)));
    dialog->release();
}

TEST_F(HistoryTest, AClickSnapsTheLineToTheNearerEdgeOfTheRow)
{
    doActions(4);
    GActionStackDialog* dialog = open();
    UActionStackDef* def = dialog->getStackView()->getStackDef();
    UStackView* view = dialog->getStackView()->getStackView();
    const int32_t h = view->getRowHeight();
    ASSERT_GT(h, 4);
    // The mouse button is up, so each track takes one position.
    def->track(UPoint(5, 2 * h + 1)); // upper half of row 2: the line above it
    EXPECT_EQ(def->getCurrentRow(), 1);
    EXPECT_EQ(processor.countRedoActions(), 2);
    def->track(UPoint(5, 2 * h + h - 1)); // lower half: below it
    EXPECT_EQ(def->getCurrentRow(), 2);
    def->track(UPoint(5, 1)); // the top edge of the first row
    EXPECT_EQ(def->getCurrentRow(), -1);
    def->track(UPoint(5, 40 * h)); // below the last row: the last row
    EXPECT_EQ(def->getCurrentRow(), 3);
    EXPECT_EQ(processor.countUndoActions(), 0);
    dialog->release();
}

TEST_F(HistoryTest, ALockedProcessorLeavesTheLineWhereTheStacksAre)
{
    doActions(3);
    GActionStackDialog* dialog = open();
    UActionStackDef* def = dialog->getStackView()->getStackDef();
    processor.setLocked(true);
    def->setCurrentRow(2);
    EXPECT_EQ(def->getCurrentRow(), -1);
    EXPECT_EQ(processor.countUndoActions(), 3);
    processor.setLocked(false);
    def->setCurrentRow(1);
    EXPECT_EQ(def->getCurrentRow(), 1);
    EXPECT_EQ(processor.countRedoActions(), 2);
    dialog->release();
}

TEST_F(HistoryTest, TheDialogLaysOutTheViewAndLetsWindowsCloseWhileItLives)
{
    doActions(2);
    EXPECT_FALSE(UWindow::canCloseDuringModal());
    GActionStackDialog* dialog = open();
    UScheme* scheme = dialog->getScheme();
    const int32_t m0 = scheme->getMetric(0), m1 = scheme->getMetric(1);
    EXPECT_STREQ(dialog->getName().text(), "Edit History");
    EXPECT_EQ(dialog->getStyle() & 0x3001u, 0x3001u);
    EXPECT_EQ(dialog->getStackView()->getFrame(), URect(m0, m0, m0 + 350, m0 + 320));
    EXPECT_EQ(dialog->getWidth(), 350 + 2 * m0);
    EXPECT_EQ(dialog->getHeight(), 320 + 3 * m0 + m1);
    EXPECT_STREQ(dialog->getHelpTopic().text(), "edit/history");
    UStackView* view = dialog->getStackView()->getStackView();
    UColumnList* columns = view->getColumnList();
    ASSERT_EQ(columns->countColumns(), 2);
    EXPECT_EQ(columns->getColumnAt(0)->getWidth(), 350 / 3);
    EXPECT_EQ(columns->getColumnAt(1)->getWidth(), 350 - 350 / 3);
    EXPECT_EQ(columns->getColumnAt(0)->getMinWidth(), 10);
    EXPECT_TRUE(UWindow::canCloseDuringModal());
    dialog->release();
    EXPECT_FALSE(UWindow::canCloseDuringModal());
}

TEST_F(HistoryTest, ShowHistoryRunsTheDialogAndCancelKeepsTheSteps)
{
    GActionProcessor empty;
    EXPECT_FALSE(empty.showHistory());
    doActions(3);
    // Two steps down (two undos), then Esc.
    host.hold(300).key(ui::kKeyDown).key(ui::kKeyDown).key(ui::kKeyEscape);
    EXPECT_TRUE(processor.showHistory());
    EXPECT_EQ(processor.countUndoActions(), 1);
    EXPECT_EQ(processor.countRedoActions(), 2);
    EXPECT_FALSE(controller->isModalLoopRunning());
    EXPECT_FALSE(UWindow::canCloseDuringModal());
}

}} // namespace
} // namespace lumetra::testing
