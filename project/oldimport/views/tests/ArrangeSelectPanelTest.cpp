// The arrangement selection panel on the headless window server: its table over a song's
// slot statistics, one selected row at a time, and what OK and Cancel answer.
#include "project/oldimport/views/LumetraArrangeSelectPanel.h"

#include "ui/controls/UControl.h"
#include "ui/controls/UMatrixView.h"
#include "ui/controls/UValue.h"
#include "ui/controls/tests/DialogSeenTest.h"
#include "ui/windows/UColumnList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumetra::testing {
namespace {

// Tracks in slots 2 and 5; slot 0 holds part records only.
ArrangeSlotStats songStats()
{
    // The slots not set below are expected to read as no tracks, no parts and no names; the first
    // test checks this on rows 1 and 15.
    ArrangeSlotStats stats;
    // One part but no track: the slot that the panel selects at the start is therefore one OK must
    // refuse.
    stats[0] = {0, 1, 0, " Loose"};
    stats[2] = {1, 0, 0, ""};
    stats[5] = {2, 3, 0, " Intro Verse Chorus"};
    return stats;
}

class ArrangeSelectPanelTest : public DialogSeenTest {
protected:
    // Gathers every selected row instead of stopping at the first, so that a second row left
    // selected by mistake shows up in the comparison.
    static std::vector<int32_t> selectedRows(LumetraArrangeSelectPanel& panel)
    {
        std::vector<int32_t> rows;
        for (int32_t row = 0; row < panel.getMatrixView()->getRowCount(); ++row)
            if (panel.getMatrixView()->isRowSelected(row))
                rows.push_back(row);
        return rows;
    }
    static bool okEnabled(LumetraArrangeSelectPanel& panel) { return panel.getDefaultButton()->isEnabled(); }
    // Acts as a button press by driving the value behind the control with the given tag to its
    // maximum. The change goes through the value and not through a mouse click, so it also reaches
    // the panel's update when the button is disabled.
    static void press(LumetraArrangeSelectPanel& panel, int32_t tag)
    {
        std::vector<UView*> children;
        panel.getChildren(children);
        for (UView* child : children)
            if (auto* control = dynamic_cast<UControl*>(child); control && control->getValue() &&
                                                                 control->getValue()->getTag() == tag)
                control->getValue()->changeValue(control->getValue()->getMax());
    }
};

TEST_F(ArrangeSelectPanelTest, TheTableListsTheSixteenSlotsWithRowZeroSelected)
{
    const ArrangeSlotStats stats = songStats();
    auto* panel = new LumetraArrangeSelectPanel(&stats);
    EXPECT_STREQ(panel->getName().text(), "Select From Arrangement List");
    // The size follows from the panel's edges: 910 - 300 = 610 and 660 - 400 = 260.
    EXPECT_EQ((std::vector<int32_t>{panel->getWidth(), panel->getHeight()}), (std::vector<int32_t>{610, 260}));
    UMatrixView* table = panel->getMatrixView();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->getRowCount(), 16);
    EXPECT_EQ(table->getFrame(), URect(8, 8, 602, 204)) << "the dialog less six margins, inset by one";
    UColumnList* columns = table->getColumnList();
    ASSERT_EQ(columns->countColumns(), 3);
    const std::vector<std::pair<const char*, int32_t>> expected = {
        {"Tracks", 50}, {"Parts", 50}, {"Names of first Tracks", 500}};
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_STREQ(columns->getColumnAt(i)->getName().text(), expected[size_t(i)].first);
        EXPECT_EQ(columns->getColumnAt(i)->getWidth(), expected[size_t(i)].second);
    }
    EXPECT_EQ(selectedRows(*panel), std::vector<int32_t>{0});
    EXPECT_FALSE(okEnabled(*panel)) << "row 0 holds no track records";
    // Rows 16 and -1 lie just outside the table and must give empty cells, while the unused slots
    // 1 and 15 still show their zeros.
    const struct {
        int32_t row;
        std::vector<std::string> cells;
    } rows[] = {{0, {"0", "1", " Loose"}}, {1, {"0", "0", ""}}, {5, {"2", "3", " Intro Verse Chorus"}},
                {15, {"0", "0", ""}}, {16, {"", "", ""}}, {-1, {"", "", ""}}};
    for (const auto& r : rows)
        for (int32_t column = 0; column < 3; ++column)
            EXPECT_EQ(panel->getList()->getCellText(column, r.row), r.cells[size_t(column)])
                << "row " << r.row << " column " << column;
    panel->release();
}

TEST_F(ArrangeSelectPanelTest, NamesAreCutAtAHundredCharacters)
{
    // One below the limit, the limit itself and one above: 99 and 100 come back whole, 101 comes
    // back as 100.
    for (const size_t length : {99u, 100u, 101u}) {
        SCOPED_TRACE(length);
        ArrangeSlotStats stats;
        stats[3].names = std::string(length, 'n');
        // Needs neither a view nor a panel, as getCellText reads the statistics alone.
        LumetraArrangeSelectList list(&stats);
        EXPECT_EQ(list.getCellText(2, 3).size(), std::min<size_t>(length, 100));
    }
}

TEST_F(ArrangeSelectPanelTest, AClickSelectsItsRowAloneAndOkFollowsTheRow)
{
    const ArrangeSlotStats stats = songStats();
    auto* panel = new LumetraArrangeSelectPanel(&stats);
    LumetraArrangeSelectList* list = panel->getList();
    // The clicks run in order on one panel, so each row starts from the selection the one before
    // left. The second click on 5 changes nothing, and -1 and 16 leave 5 selected. Row 15 then
    // turns OK off, row 2 turns it on again, and row 0 turns it off because a part record alone is
    // not enough.
    const struct {
        int32_t row;
        bool answer;
        std::vector<int32_t> selected;
        bool ok;
    } clicks[] = {
        {5, true, {5}, true},   {5, false, {5}, true},  {-1, false, {5}, true}, {16, false, {5}, true},
        {15, true, {15}, false}, {2, true, {2}, true},   {0, true, {0}, false},
    };
    for (const auto& c : clicks) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(list->clickRow(c.row), c.answer);
        EXPECT_EQ(selectedRows(*panel), c.selected);
        EXPECT_EQ(okEnabled(*panel), c.ok);
    }
    panel->release();
}

TEST_F(ArrangeSelectPanelTest, OkTakesOnlyASlotWithTracksAndCancelTakesNone)
{
    const ArrangeSlotStats stats = songStats();
    // Rows 0 and 1 have no tracks, so OK is disabled there and press still sends its value: these
    // cases prove that update makes its own check. Cancel on row 5 shows that a selected row with
    // tracks is not reported unless OK accepted it.
    const struct {
        const char* what;
        int32_t click; // -1: none
        int32_t button;
        bool accepted;
        int32_t selection;
    } cases[] = {
        {"OK on row 0, which has no tracks", -1, LumetraArrangeSelectPanel::kOkTag, false, -1},
        {"row 5 and OK", 5, LumetraArrangeSelectPanel::kOkTag, true, 5},
        {"row 2 and OK", 2, LumetraArrangeSelectPanel::kOkTag, true, 2},
        {"row 5 and Cancel", 5, LumetraArrangeSelectPanel::kCancelTag, false, -1},
        {"row 1 and OK", 1, LumetraArrangeSelectPanel::kOkTag, false, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new panel for each case, since an accepted_ set by one case would otherwise carry over
        // into the next.
        auto* panel = new LumetraArrangeSelectPanel(&stats);
        EXPECT_EQ(panel->getSelection(), -1) << "nothing before OK";
        if (c.click >= 0)
            panel->getList()->clickRow(c.click);
        press(*panel, c.button);
        EXPECT_EQ(panel->isAccepted(), c.accepted);
        EXPECT_EQ(panel->getSelection(), c.selection);
        panel->release();
    }
}

} // namespace
} // namespace lumetra::testing
