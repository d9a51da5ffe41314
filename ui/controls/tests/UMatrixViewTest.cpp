// Tables in a window of the headless window server: the row count and selection rules,
// the cell geometry, clicks, Shift ranges and drags, Command and Control clicks, the keys
// of row selection and of the cell cursor, type-ahead on the virtual clock, in-place
// editing and its navigation, the dialog table's reports and drops through the drag hooks.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessenger.h"
#include "platform/ui/KeyCodes.h"
#include "ui/controls/UMatrixDef.h"
#include "ui/controls/UMatrixView.h"
#include "ui/controls/UScale.h"
#include "ui/controls/UTextEdit.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UColumnList.h"
#include "ui/windows/UController.h"
#include "ui/windows/UKeyCode.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Classic key codes of the modifier and page keys.
constexpr uint8_t kShiftKey = 0x38, kCommandKey = 0x37, kControlKey = 0x3B;
constexpr uint8_t kPageDownKey = 0x79, kEndKey = 0x77;

// The table's definition in these tests. The view calls its hooks, and each hook either logs the
// call or answers from what the test has put into editable, refused, ownCommandColumns or texts.
// The logs keep growing, so a test clears the ones it compares just before the step it checks.
class TableDef : public UMatrixDef {
public:
    bool drawCell(UDrawPort*, const URect&, int32_t, int32_t) override
    {
        ++draws;
        return true;
    }
    bool editCell(const URect& cell, int32_t column, int32_t row, bool fromKeyboard) override
    {
        // Logged before the answer is decided, so a refused attempt is recorded too. With editable
        // = {2, 5}, a search that goes down from row 2 logs "0:3 key", "0:4 key" and "0:5 key",
        // although just the last one opens an editor.
        edits.push_back(std::to_string(column) + ":" + std::to_string(row) + (fromKeyboard ? " key" : " click"));
        if (row < 0 || !editable.count(row))
            return false;
        // The editor is handed to the view here, and true tells the caller that editing has begun.
        // A search for an editable cell stops on that answer.
        getView()->setCellEditor(new UTextEdit(cell, 0, "text", nullptr, 0));
        return true;
    }
    bool canSelectCell(int32_t column, int32_t row) override { return !refused.count({column, row}); }
    bool takesCommandClick(int32_t column, int32_t) override { return ownCommandColumns.count(column) != 0; }
    const char* getRowText(int32_t row) override
    {
        // A negative row becomes a huge size_t and fails the comparison, so -1 gives nullptr just
        // like a row past the texts. The returned pointer belongs to the string in texts and holds
        // until that string changes.
        return size_t(row) < texts.size() ? texts[size_t(row)].c_str() : nullptr;
    }
    bool canAcceptDrop(UDragPack*, int32_t column, int32_t row) override
    {
        // Accepting and dropping share one log, so the order of entries shows that the cell was
        // asked about before the drop arrived.
        drops.push_back("accept " + std::to_string(column) + ":" + std::to_string(row));
        return true;
    }
    bool dropOnCell(UDragPack*, int32_t column, int32_t row) override
    {
        drops.push_back("drop " + std::to_string(column) + ":" + std::to_string(row));
        return true;
    }
    void beginDrawing() override { walk.push_back("begin"); }
    void nextRow() override { ++nextRows; }
    void endDrawing() override { walk.push_back("end"); }

    int draws = 0;
    int nextRows = 0;
    std::vector<std::string> walk;
    std::vector<std::string> edits;
    std::set<int32_t> editable;
    // Pairs are column first, then row: {1, 1} is the second cell of the second row.
    std::set<std::pair<int32_t, int32_t>> refused;
    std::set<int32_t> ownCommandColumns;
    std::vector<std::string> texts;
    std::vector<std::string> drops;
};

// The window records the standard-button reports it gets.
class ReportWindow : public UDocWindow {
public:
    using UDocWindow::UDocWindow;
    void update(CmObject* sender, int32_t hint) override
    {
        // Reports come from senders of other kinds as well. The cast lets through those that carry
        // a tag, and the base class still gets the report whatever the sender was.
        if (auto* value = dynamic_cast<UValue*>(sender))
            tags.push_back(value->getTag());
        UDocWindow::update(sender, hint);
    }
    std::vector<int32_t> tags;
};

// Asks the view row by row, so the result is ascending whatever order the rows were selected in,
// and tests can compare it with a plain list. An empty list means that no row is selected.
std::vector<int32_t> selected(const UMatrixView& view)
{
    std::vector<int32_t> rows;
    for (int32_t r = 0; r < view.getRowCount(); ++r)
        if (view.isRowSelected(r))
            rows.push_back(r);
    return rows;
}

class Tables : public WindowTest {
protected:
    Tables()
    {
        // One scheme serves all three slots. The fixture lets go of its own reference only after
        // setSchemes has been given the object, and the schemes are ready before the window is
        // built and shown.
        auto* scheme = new UScheme;
        UScheme::setSchemes(scheme, scheme, scheme);
        scheme->release();
        UScheme::initSchemes();
        window = new ReportWindow(URect(40, 60, 440, 360), UWindow::kStyleCloseBox, "tables", &journal);
        registerWindow(window);
        window->show();
    }
    // The schemes are static state shared by all tests, so they are reset here, before the
    // WindowTest base is destroyed.
    ~Tables() override { UScheme::resetSchemes(); }
    // A table of 10 visible rows of 14 pixels over a 200-pixel client.
    UMatrixView* table(int32_t style, int32_t rows = 200, UColumnList* columns = nullptr)
    {
        // def follows the latest table. After a second call it no longer refers to the first
        // table's definition, so a test with two tables must look at the first one's logs before
        // it makes the second.
        def = new TableDef;
        const char* words[] = {"apple", "apricot", "banana", "blueberry", "cherry", "date"};
        // The first six rows have real words for type-ahead; the rest are "zz6", "zz7" and so on,
        // which no prefix typed in these tests can match. Rows added later with setRowCount have
        // no text.
        for (int32_t r = 0; r < rows; ++r)
            def->texts.push_back(r < 6 ? words[r] : "zz" + std::to_string(r));
        // The frame is 216 wide, which leaves a client of 200 beside the vertical bar, and 140
        // high, which is ten rows of 14.
        auto* view = new UMatrixView(URect(10, 10, 226, 150), style | lumetra::UScrollView::kVerticalBar, def, columns, 16);
        window->addChild(view);
        view->setRowCount(rows);
        run();
        return view;
    }
    raster::Point at(const UMatrixView* view, int32_t x, int32_t row)
    {
        // The middle of the row in client coordinates: row 3 gives 3 * 14 + 7 = 49. The client
        // itself moves when the table scrolls, so localToGlobal accounts for the scroll position.
        // A row past the last one gives a point below the rows, which tests use to click on no
        // cell.
        UPoint p(x, row * 14 + 7);
        view->getMatrixClient()->localToGlobal(p);
        return raster::pt(p.x, p.y);
    }
    void click(const UMatrixView* view, int32_t row, uint8_t modifierKey = 0, int button = 1)
    {
        // The pause keeps this click apart from the previous one, so that two calls on the same
        // row count as two single clicks and not as a double click.
        host.hold(400);
        if (modifierKey)
            host.keyDown(modifierKey);
        host.click(at(view, 50, row), button);
        if (modifierKey)
            host.keyUp(modifierKey);
        run();
    }
    void key(uint8_t code, uint32_t modifiers = 0)
    {
        host.key(code, modifiers);
        run();
    }
    ReportWindow* window = nullptr;
    TableDef* def = nullptr;
};

TEST_F(Tables, RowCountsKeepASelectionAndTellTheDependentsOnlyOfChanges)
{
    UMatrixView* view = table(UMatrixView::kRowSelection | UMatrixView::kKeepSelection, 0);
    // -2 is the answer for no selected row, not -1.
    EXPECT_EQ(view->getFirstSelectedRow(), -2);
    Journal heard;
    struct Listener : CmObject {
        int count = 0;
        void update(CmObject*, int32_t) override { ++count; }
    } listener;
    view->addDependent(&listener);
    // kKeepSelection wants a selected row as soon as there are rows, so going from 0 to 5 rows
    // selects row 0 without a call to selectRow.
    view->setRowCount(5);
    EXPECT_EQ(selected(*view), std::vector<int32_t>{0});
    EXPECT_EQ(view->getCurrentRow(), 0);
    // Dependents are told on a deferred flush, not inside setRowCount. Without this call the count
    // below would be read before the listener had heard anything.
    FDependencies::getTable().flushDeferred(nullptr);
    const int told = listener.count;
    EXPECT_GT(told, 0);
    view->setRowCount(5);
    view->setRowCount(-1);
    FDependencies::getTable().flushDeferred(nullptr);
    EXPECT_EQ(listener.count, told) << "the same or a negative count changes nothing";
    view->setRowCount(10);
    view->deselectAll();
    view->selectRow(7);
    view->setRowCount(3);
    // The selected row 7 has gone with the shrink to 3 rows, so the selection moves to the last
    // row that is left, row 2.
    EXPECT_EQ(selected(*view), std::vector<int32_t>{2});
    view->selectRow(3);
    view->selectRow(-1);
    EXPECT_EQ(selected(*view), std::vector<int32_t>{2}) << "outside the rows";
    // The listener lives on the stack, and the row count changes again below, so it is taken off
    // the list while it still exists.
    view->removeDependent(&listener);

    // With no rows the client is as high as the view less a row (and the header).
    view->setRowCount(0);
    URect data;
    view->getDataRect(data);
    EXPECT_EQ(data.getHeight(), 140 - 14);
    EXPECT_EQ(data.getWidth(), 200);
}

TEST_F(Tables, SingleSelectionAndASelectionKeptByTheDefinition)
{
    UMatrixView* single = table(UMatrixView::kRowSelection | UMatrixView::kSingleSelection, 10);
    single->selectRow(1);
    single->selectRow(3);
    EXPECT_EQ(selected(*single), std::vector<int32_t>{3});
    EXPECT_EQ(single->getMatrixClient()->getAnchorRow(), 3);
    // A base definition keeping the selection: every row counts as selected.
    auto* kept = new UMatrixView(URect(240, 10, 340, 100), UMatrixView::kDefinitionSelects, new UMatrixDef, nullptr, 16);
    window->addChild(kept);
    kept->setRowCount(4);
    EXPECT_EQ(selected(*kept), (std::vector<int32_t>{0, 1, 2, 3}));
    // The definition answers for the selection in this style, so deselecting through the view has
    // no effect: row 2 still counts as selected. A row number outside the table is refused all the
    // same.
    kept->deselectRow(2);
    EXPECT_TRUE(kept->isRowSelected(2));
    EXPECT_EQ(kept->getFirstSelectedRow(), 0);
    EXPECT_FALSE(kept->isRowSelected(-1));
}

TEST_F(Tables, CellGeometryStretchesTheLastColumnAndClearsAMiss)
{
    auto* columns = new UColumnList;
    // Widths 50, 60 and 40 put the columns at 0 .. 50, 50 .. 110 and 110 .. 150 of a 200-pixel
    // client. The point (55, 30) is therefore in column 1, and 30 / 14 puts it in row 2, whose
    // cell runs from 28 to 42.
    columns->addColumn(50, "a", 10, 0);
    columns->addColumn(60, "b", 10, 0);
    columns->addColumn(40, "c", 10, 0);
    UMatrixView* view = table(UMatrixView::kHorizontalGrid | UMatrixView::kVerticalGrid, 20, columns);
    UMatrixClient* client = view->getMatrixClient();
    int32_t column = -1, row = -1;
    URect rect;
    EXPECT_TRUE(client->hitTest(UPoint(55, 30), column, row, rect));
    EXPECT_EQ(column, 1);
    EXPECT_EQ(row, 2);
    EXPECT_EQ(rect, URect(50, 28, 110, 42));
    EXPECT_FALSE(client->hitTest(UPoint(160, 30), column, row, rect)) << "right of the unstretched last column";
    EXPECT_EQ(column, 0);
    EXPECT_EQ(row, 0);
    EXPECT_EQ(rect, URect(0, 0, 0, 0));
    EXPECT_TRUE(client->getCellRect(2, 1, rect));
    EXPECT_EQ(rect, URect(110, 14, 150, 28));
    // A column past the last one still succeeds, with a rectangle of no width at the right edge of
    // the columns, x = 150.
    EXPECT_TRUE(client->getCellRect(7, 1, rect)) << "beyond the shown columns";
    EXPECT_EQ(rect, URect(150, 14, 150, 28));
    // A hidden column before the current one shifts the positions, not the numbers.
    columns->getColumnAt(0)->setFlag(UColumn::kShown, false);
    EXPECT_TRUE(client->hitTest(UPoint(5, 3), column, row, rect));
    EXPECT_EQ(column, 1);
    // With the stretch bit the last column reaches the right edge.
    view->setStyle(view->getStyle() | UMatrixView::kStretchLastColumn);
    // With column 0 hidden the other two take 60 + 40 = 100 pixels, so x = 190 would miss them;
    // stretched, column 2 runs from 60 to 200.
    EXPECT_TRUE(client->hitTest(UPoint(190, 3), column, row, rect));
    EXPECT_EQ(column, 2);
    EXPECT_EQ(rect.right, 200);
    // One column is always stretched; no rows: no hit and nothing written.
    UMatrixView* one = table(0, 0);
    // 77 is a marker that no hit or miss would produce here. It tells a table without rows, which
    // leaves the arguments alone, from a miss in a table with rows, which sets them to 0.
    column = row = 77;
    EXPECT_FALSE(one->getMatrixClient()->hitTest(UPoint(1, 1), column, row, rect));
    EXPECT_EQ(column, 77);
    EXPECT_EQ(row, 77);
    one->setRowCount(3);
    EXPECT_TRUE(one->getMatrixClient()->hitTest(UPoint(180, 1), column, row, rect));
    EXPECT_EQ(rect.right, 200);
}

TEST_F(Tables, AFullRedrawWalksEveryRowAboveTheAreaAndDrawsOnlyVisibleCells)
{
    UMatrixView* view = table(UMatrixView::kRowSelection);
    view->getVScrollValue()->setValue(140 * 5); // rows 50 .. 59 visible
    FDependencies::getTable().flushDeferred(nullptr);
    run();
    // Reset after the redraw caused by the scroll has run, so that the counts below belong to the
    // full invalidation alone.
    def->draws = def->nextRows = 0;
    def->walk.clear();
    view->getMatrixClient()->invalidateAll();
    run();
    EXPECT_EQ(def->walk, (std::vector<std::string>{"begin", "end"}));
    // The area is 700 .. 840: rows 50 .. 59 are drawn; every row up to 59 gets nextRow.
    EXPECT_EQ(def->draws, 10);
    // Rows 0 .. 59 make 60 calls, although 50 of those rows lie above the area and draw nothing. A
    // definition that steps through its data in nextRow thus stays in step with the row being
    // drawn.
    EXPECT_EQ(def->nextRows, 60);

    // A scroll by one row of 14 moves the pixels and draws the one row uncovered.
    view->setScrollUnits(-1, 14);
    // The scroll value now counts units of 14 pixels, not pixels: 51 means 714 pixels. This first
    // scroll is settled before the count is reset, so that just the step from 51 to 52 is
    // measured.
    view->getVScrollValue()->setValue(51);
    FDependencies::getTable().flushDeferred(nullptr);
    run();
    def->draws = 0;
    view->getVScrollValue()->setValue(52);
    FDependencies::getTable().flushDeferred(nullptr);
    run();
    EXPECT_EQ(view->getMatrixClient()->getFrame().top, -52 * 14);
    EXPECT_EQ(def->draws, 1);
}

TEST_F(Tables, ScrollingToACellBelowBringsItToTheTopAndAboveJustIntoView)
{
    UMatrixView* view = table(UMatrixView::kRowSelection);
    view->scrollToCell(0, 40);
    FDependencies::getTable().flushDeferred(nullptr);
    EXPECT_EQ(view->getVScrollPosition(), 40 * 14);
    // Row 35 is above the visible rows 40 .. 49, and the smallest scroll that shows it puts it at
    // the top. Rows 35 .. 44 are then visible, so the next request, for row 36, has nothing to
    // move.
    view->scrollToCell(0, 35);
    FDependencies::getTable().flushDeferred(nullptr);
    EXPECT_EQ(view->getVScrollPosition(), 35 * 14);
    view->scrollToCell(0, 36);
    FDependencies::getTable().flushDeferred(nullptr);
    EXPECT_EQ(view->getVScrollPosition(), 35 * 14) << "already shown";
}

// A cell that takes its Command-click gets it as a click and the selection stays; a plain
// click there selects as ever, and a Command-click elsewhere toggles its row.
TEST_F(Tables, ACommandClickOnACellThatTakesItReachesTheCellAndKeepsTheSelection)
{
    auto* columns = new UColumnList(UColumnList::kMovable);
    columns->addColumn(100, "own", 100, UColumn::kShown);
    columns->addColumn(100, "plain", 100, UColumn::kShown);
    UMatrixView* view = table(UMatrixView::kRowSelection | UMatrixView::kClickSelects, 200, columns);
    // The columns are 100 pixels wide and the click helper uses x = 50, so its clicks land in
    // column 0. The click on the other column has to be built by hand with x = 150.
    def->ownCommandColumns = {0};
    click(view, 2);
    def->edits.clear();
    click(view, 5, kCommandKey);
    EXPECT_EQ(selected(*view), std::vector<int32_t>{2}) << "the Command-click was the cell's";
    EXPECT_EQ(def->edits, std::vector<std::string>{"0:5 click"});
    click(view, 5);
    EXPECT_EQ(selected(*view), std::vector<int32_t>{5});
    def->edits.clear();
    host.hold(400).keyDown(kCommandKey).click(at(view, 150, 7)).keyUp(kCommandKey);
    run();
    EXPECT_EQ(selected(*view), (std::vector<int32_t>{5, 7})) << "the other column's Command-click selects";
    EXPECT_TRUE(def->edits.empty());
}

TEST_F(Tables, ClicksShiftRangesAndDragsFollowTheKeepRules)
{
    UMatrixView* view = table(UMatrixView::kRowSelection);
    click(view, 5);
    EXPECT_EQ(selected(*view), std::vector<int32_t>{5});
    EXPECT_EQ(def->edits, std::vector<std::string>{"0:5 click"});
    click(view, 2);
    EXPECT_EQ(selected(*view), std::vector<int32_t>{2});
    // Command adds row 5 and never edits.
    def->edits.clear();
    click(view, 5, kCommandKey);
    EXPECT_EQ(selected(*view), (std::vector<int32_t>{2, 5}));
    // Two Command-clicks on row 7 select it and deselect it again, which leaves the selection as
    // it was and the anchor at row 2.
    click(view, 7, kCommandKey);
    click(view, 7, kCommandKey);
    EXPECT_EQ(selected(*view), (std::vector<int32_t>{2, 5}));
    EXPECT_TRUE(def->edits.empty());
    // Shift-click on 6 from the anchor 2: rows 2 .. 6; dragging back to 4 leaves 5, which
    // was selected before the Shift-click.
    ASSERT_EQ(view->getMatrixClient()->getAnchorRow(), 2);
    host.hold(400).keyDown(kShiftKey).press(at(view, 50, 6)).hold(150).moveTo(at(view, 50, 5), 0).hold(150)
        .moveTo(at(view, 50, 4), 0).hold(150).release().keyUp(kShiftKey);
    run();
    EXPECT_EQ(selected(*view), (std::vector<int32_t>{2, 3, 4, 5}));
    // Without row 5 before: 2 .. 6, then back to 4.
    click(view, 2);
    host.hold(400).keyDown(kShiftKey).press(at(view, 50, 6)).hold(150).moveTo(at(view, 50, 4), 0).hold(150)
        .release().keyUp(kShiftKey);
    run();
    EXPECT_EQ(selected(*view), (std::vector<int32_t>{2, 3, 4}));
    // A Control-click on a selected row keeps the selection for a context menu.
    click(view, 3, kControlKey);
    EXPECT_EQ(selected(*view), (std::vector<int32_t>{2, 3, 4}));
    // The second mouse button follows the same rule as the Control-click: row 3 is already
    // selected, so the whole selection stays.
    click(view, 3, 0, 2);
    EXPECT_EQ(selected(*view), (std::vector<int32_t>{2, 3, 4}));
    // A plain drag from 6 down to 9 and back up to 7 selects 6 and 7.
    host.hold(400).press(at(view, 50, 6)).hold(150).moveTo(at(view, 50, 9), 0).hold(150).moveTo(at(view, 50, 7), 0)
        .hold(150).release();
    run();
    EXPECT_EQ(selected(*view), (std::vector<int32_t>{6, 7}));
    // A click below the last row reaches editCell with row -1.
    view->setRowCount(3);
    def->edits.clear();
    // With 3 rows the cells end at y = 42, and this click is at 5 * 14 + 7 = 77.
    click(view, 5);
    EXPECT_EQ(def->edits, std::vector<std::string>{"-1:-1 click"});
}

TEST_F(Tables, ClickSelectsAtOnceAndKeepOnClickKeepsAClickedSelection)
{
    UMatrixView* view = table(UMatrixView::kRowSelection | UMatrixView::kClickSelects | UMatrixView::kKeepOnClick);
    view->selectRow(1);
    view->selectRow(2);
    // Row 2 is part of the selection, so kKeepOnClick leaves both rows selected. Row 4 below is
    // not, so clicking it replaces the selection.
    click(view, 2);
    EXPECT_EQ(selected(*view), (std::vector<int32_t>{1, 2}));
    click(view, 4);
    EXPECT_EQ(selected(*view), std::vector<int32_t>{4});
    // A click on no cell deselects all rows (no 0x4000 here).
    view->setRowCount(5);
    click(view, 7);
    EXPECT_TRUE(selected(*view).empty());
}

TEST_F(Tables, AutoScrollDuringAMouseSelectionMovesAtMostOneRowPer100Ms)
{
    UMatrixView* view = table(UMatrixView::kRowSelection);
    // The mouse held 2 pixels below the visible rows: each scroll brings one row (and the
    // 2 pixels after it) into view, at most one scroll per 100 ms.
    UPoint below(50, 142);
    view->getMatrixClient()->localToGlobal(below);
    // 1000 ms at one scroll per 100 ms gives about ten rows. The bounds below are looser, 5 to 11,
    // because the exact number depends on when the first scroll falls.
    host.hold(400).press(at(view, 50, 8)).hold(50).moveTo(raster::pt(below.x, below.y), 0).hold(1000).release();
    run();
    const int32_t rows = view->getVScrollPosition() / 14;
    EXPECT_GE(rows, 5);
    EXPECT_LE(rows, 11);
    EXPECT_TRUE(view->isRowSelected(8));
    EXPECT_GT(selected(*view).size(), 2u);
}

TEST_F(Tables, RowSelectionKeysMoveFromTheAnchorAndShiftExtends)
{
    UMatrixView* view = table(UMatrixView::kRowSelection);
    key(ui::kKeyDown);
    EXPECT_EQ(selected(*view), std::vector<int32_t>{0}) << "nothing selected: row 0";
    // Rows 3 .. 5 with the anchor at 3: Up selects 4; with the anchor at 5: 2.
    view->deselectAll();
    // The first row selected becomes the anchor, so the order of these three calls matters and not
    // just the set of rows.
    view->selectRow(3);
    view->selectRow(4);
    view->selectRow(5);
    ASSERT_EQ(view->getMatrixClient()->getAnchorRow(), 3);
    key(ui::kKeyUp);
    EXPECT_EQ(selected(*view), std::vector<int32_t>{4});
    view->deselectAll();
    view->selectRow(5);
    view->selectRow(3);
    view->selectRow(4);
    ASSERT_EQ(view->getMatrixClient()->getAnchorRow(), 5);
    // The move starts from the end of the selection away from the anchor. With the anchor at 5
    // that end is row 3, and Up gives 2; with the anchor at 3 it was row 5, and Up gave 4.
    key(ui::kKeyUp);
    EXPECT_EQ(selected(*view), std::vector<int32_t>{2});
    key(ui::kKeyDown, UKeyCode::kShift);
    EXPECT_EQ(selected(*view), (std::vector<int32_t>{2, 3}));
    key(kEndKey);
    EXPECT_EQ(selected(*view), std::vector<int32_t>{199});
    // The last row ends up at the bottom of the view, not at the top: 199 * 14 - 126 = 2660, which
    // is also the height of all rows less the view, 2800 - 140.
    EXPECT_EQ(view->getVScrollPosition(), 199 * 14 - (140 - 14));
    key(kEndKey);
    EXPECT_EQ(selected(*view), std::vector<int32_t>{199}) << "already there";
}

TEST_F(Tables, TypeAheadFindsByPrefixAndForgetsItAfterASecond)
{
    UMatrixView* view = table(UMatrixView::kRowSelection | UMatrixView::kTypeAhead);
    host.hold(100).type("b");
    run();
    EXPECT_EQ(selected(*view), std::vector<int32_t>{2});
    // 200 ms is within the second, so the letter joins the prefix: "bl" skips "banana" and finds
    // "blueberry" in row 3.
    host.hold(200).type("l");
    run();
    EXPECT_EQ(selected(*view), std::vector<int32_t>{3});
    host.hold(200).type("a");
    run();
    EXPECT_EQ(selected(*view), std::vector<int32_t>{3}) << "no row starts with \"bla\"";
    // More than a second has passed, so this "a" starts a new prefix instead of extending the old
    // one.
    host.hold(1100).type("a");
    run();
    EXPECT_EQ(selected(*view), std::vector<int32_t>{0}) << "a fresh prefix, wrapping to the top";
    host.hold(100).type("p");
    run();
    EXPECT_EQ(selected(*view), std::vector<int32_t>{0}) << "\"ap\" still matches the selected row";
    host.hold(100).type("r");
    run();
    EXPECT_EQ(selected(*view), std::vector<int32_t>{1});
    EXPECT_EQ(view->getMatrixClient()->getKeySelector()->getPrefix(), "apr");
    // No key is typed here: run() alone gives the idle handling its turn, and that clears the
    // prefix.
    host.hold(1100);
    run();
    EXPECT_EQ(view->getMatrixClient()->getKeySelector()->getPrefix(), "") << "idle passes after a second";
    host.hold(100).type("a");
    run();
    EXPECT_EQ(view->getMatrixClient()->getKeySelector()->getPrefix(), "a");
    host.hold(100).type("X");
    run();
    EXPECT_EQ(view->getMatrixClient()->getKeySelector()->getPrefix(), "a") << "no row starts with \"ax\": the prefix stays";
    host.hold(100).key(ui::kKeyLeft);
    run();
    EXPECT_EQ(view->getMatrixClient()->getKeySelector()->getPrefix(), "") << "a named key ends the search";
}

TEST_F(Tables, ReturnEditsAndDownWhileEditingSkipsRefusedCells)
{
    UMatrixView* view = table(UMatrixView::kCellCursor);
    ASSERT_EQ(view->getCurrentRow(), 0);
    ASSERT_EQ(view->getCurrentColumn(), 0);
    def->editable = {2, 5};
    key(ui::kKeyDown);
    key(ui::kKeyDown);
    EXPECT_EQ(view->getCurrentRow(), 2);
    key(ui::kKeyReturn);
    EXPECT_EQ(def->edits, std::vector<std::string>{"0:2 key"});
    ASSERT_NE(view->getCellEditor(), nullptr);
    def->edits.clear();
    // With an editor open, Down moves the cursor and also tries to edit each cell it reaches,
    // until one accepts. Rows 3 and 4 refuse, and row 5 opens the next editor.
    key(ui::kKeyDown);
    EXPECT_EQ(def->edits, (std::vector<std::string>{"0:3 key", "0:4 key", "0:5 key"}));
    EXPECT_EQ(view->getCurrentRow(), 5);
    ASSERT_NE(view->getCellEditor(), nullptr);
    // No editable cell further down: the cursor goes back to where it started.
    def->edits.clear();
    key(ui::kKeyDown);
    // Rows 6 .. 199 are each tried once: 199 - 5 = 194 attempts.
    EXPECT_EQ(def->edits.size(), 194u);
    EXPECT_EQ(view->getCurrentRow(), 5);
    EXPECT_EQ(view->getCellEditor(), nullptr);
}

TEST_F(Tables, TheCellCursorWrapsAtTheRowEndsAndSkipsRefusedCells)
{
    auto* columns = new UColumnList;
    columns->addColumn(50, "a", 10, 0);
    columns->addColumn(60, "b", 10, 0);
    UMatrixView* view = table(UMatrixView::kCellCursor, 3, columns);
    key(ui::kKeyRight);
    EXPECT_EQ(view->getCurrentColumn(), 1);
    key(ui::kKeyRight);
    EXPECT_EQ(view->getCurrentColumn(), 0);
    EXPECT_EQ(view->getCurrentRow(), 1);
    def->refused = {{1, 1}};
    // From column 0 of row 1 the next cell is the refused (1, 1). The cursor passes over it and
    // wraps to column 0 of row 2.
    key(ui::kKeyRight);
    EXPECT_EQ(view->getCurrentColumn(), 0);
    EXPECT_EQ(view->getCurrentRow(), 2);
    key(ui::kKeyRight);
    key(ui::kKeyRight);
    EXPECT_EQ(view->getCurrentColumn(), 1);
    EXPECT_EQ(view->getCurrentRow(), 2) << "the last cell stays";
    key(kPageDownKey);
    EXPECT_EQ(view->getCurrentRow(), 2);
    // A click on a refused cell is ignored.
    click(view, 1);
    // The helper clicks at x = 50, which is the first pixel of column 1, so the click in row 1 hit
    // the refused cell (1, 1).
    EXPECT_EQ(view->getCurrentRow(), 2);
}

TEST_F(Tables, ADialogTableReportsTheDefaultAndTheCancelButton)
{
    UMatrixView* view = table(UMatrixView::kRowSelection | UMatrixView::kDialogTable);
    key(ui::kKeyEscape);
    key(ui::kKeyReturn);
    host.hold(400).doubleClick(at(view, 50, 3));
    run();
    // Escape reports -1 and Return reports 1. The double click adds a single 1, so its first click
    // selects row 3 without reporting.
    EXPECT_EQ(window->tags, (std::vector<int32_t>{-1, 1, 1}));
    EXPECT_TRUE(view->isRowSelected(3));
}

TEST_F(Tables, TheEditorClosesOnlyAfterItsOwnNotification)
{
    UMatrixView* view = table(UMatrixView::kCellCursor);
    def->editable = {0};
    key(ui::kKeyReturn);
    UView* editor = view->getCellEditor();
    ASSERT_NE(editor, nullptr);
    // The editor's report posts the close; it happens when the messenger delivers.
    editor->changed(1);
    // This delivers the editor's report, but the close is a separate message still waiting, so the
    // same editor must be in place. After dispatch the pointer is not used again, since the editor
    // may be gone.
    FDependencies::getTable().flushDeferred(nullptr);
    EXPECT_EQ(view->getCellEditor(), editor);
    FMessenger::getMessenger()->dispatch();
    EXPECT_EQ(view->getCellEditor(), nullptr);
}

TEST_F(Tables, ADropReachesTheDefinitionThroughTheDragHooks)
{
    UMatrixView* view = table(UMatrixView::kRowSelection | UMatrixView::kAcceptsDrops);
    const ui::DragItem text{0, {ui::DragFlavor{ui::kFlavorTypeText, 0, {'a'}, false}}};
    host.foreignDragEnter(at(view, 50, 3), {text}).foreignDragMove(at(view, 50, 4), 20).foreignDrop(at(view, 50, 4));
    run();
    ASSERT_FALSE(def->drops.empty());
    EXPECT_EQ(def->drops.front(), "accept 0:3");
    EXPECT_EQ(def->drops.back(), "drop 0:4");
    // Without the drop bit the table refuses at drag enter.
    UMatrixView* closed = table(UMatrixView::kRowSelection);
    // Both tables are created at the same place, so the second is moved clear of the first.
    closed->setFrame(URect(240, 10, 390, 150), true);
    run();
    UPoint p(50, 10);
    // def now belongs to the closed table. Its empty log shows that the refusal came from the
    // style and that the definition was never asked.
    EXPECT_FALSE(closed->getMatrixClient()->onDragEnter(p, nullptr));
    EXPECT_TRUE(def->drops.empty());
}

TEST_F(Tables, AOneColumnTableWithAHeaderShowsItsNameAsTheTitle)
{
    UMatrixView* view = table(lumetra::UScrollView::kHeader);
    EXPECT_NE(view->getHeaderView(), nullptr);
    EXPECT_TRUE(view->getStyle() & lumetra::UScrollView::kHeaderFollows);
    // No column list was passed, so the view made its own single column, and the table's name
    // becomes that column's title. With two columns, as below, the titles stay as they were given.
    view->setName("Ports");
    EXPECT_STREQ(view->getColumnList()->getColumnAt(0)->getTitle().text(), "Ports");
    auto* columns = new UColumnList;
    columns->addColumn(50, "a", 10, 0);
    columns->addColumn(60, "b", 10, 0);
    UMatrixView* two = table(lumetra::UScrollView::kHeader, 5, columns);
    two->setName("Ports");
    EXPECT_STREQ(columns->getColumnAt(0)->getTitle().text(), "a");
}

}} // namespace
} // namespace lumetra::testing
