/*
 * Drives a column header with direct calls and scripted mouse input, then checks the column list
 * behind it. The view turns a pointer position into an edge to resize or a cell to press, and a
 * click, drag or menu command then changes the list's sorting, order, widths or shown columns. A
 * listener attached to the list notes its flags at each announcement, since some of them are set
 * only for that moment. The fixture builds list, window and view through make, which a test calls
 * first with the flags it needs.
 */
#include "ui/windows/UColumnView.h"

#include <string>
#include <vector>

#include "foundation/messaging/FMessage.h"
#include "ui/windows/UColumnList.h"
#include "ui/windows/UContextMenu.h"
#include "ui/windows/UCursor.h"
#include "ui/windows/UMenu.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// Records the list's flags as each announcement reaches it.
class Listener : public CmObject {
public:
    // The cast relies on the listener being attached to column lists only. The flags are copied
    // during the call, because the change bits are gone again by the time a test can look at the
    // list.
    void update(CmObject* sender, int32_t) override { flags.push_back(static_cast<UColumnList*>(sender)->getFlags()); }
    std::vector<uint16_t> flags;
};

// A header of columns 100, 80 and 50 wide (numbers 0, 1, 2) across a window.
class ColumnHeader : public testing::WindowTest {
protected:
    void make(uint16_t listFlags)
    {
        list = new UColumnList(listFlags);
        // The first letter picks the width, giving extents of 0 to 100, 100 to 180 and 180 to 230.
        // The positions used in the tests are worked out from these.
        for (const char* name : {"Name", "Size", "Kind"})
            list->addColumn(name[0] == 'N' ? 100 : name[0] == 'S' ? 80 : 50, name, 10, 0);
        window = open<testing::UDocWindow>(URect(100, 100, 500, 300), "table");
        view = new UColumnView(URect(0, 0, 400, 20), list, nullptr);
        view->show();
        window->addChild(view);
        // The listener is attached after the columns have been added, so the records hold nothing
        // from the setup.
        list->addDependent(&listener);
        host.runTicks(5);
    }
    ~ColumnHeader() override
    {
        // The list is null if a test never called make. The listener is a member of the fixture,
        // so it is detached before it dies, in case the view still holds the list.
        if (list) {
            list->removeDependent(&listener);
            list->release();
        }
        UCursor::releaseAll();
    }
    // Answers the column numbers from left to right. Numbers stay with their columns, so the
    // result shows how positions have changed.
    std::vector<int32_t> order() const
    {
        std::vector<int32_t> out;
        for (int32_t i = 0; i < list->countColumns(); ++i)
            out.push_back(list->getColumnAt(i)->getNumber());
        return out;
    }
    // Scripts a press at x, a move through the given positions and a release, then lets run play
    // it. The last position decides where the drag ends.
    void dragFrom(int32_t x, std::vector<int32_t> through)
    {
        host.hold(20).press(at(window, x, 10));
        for (int32_t to : through)
            host.moveTo(at(window, to, 12), 40);
        host.hold(40).release().hold(50);
        run();
    }

    UColumnList* list = nullptr;
    testing::UDocWindow* window = nullptr;
    UColumnView* view = nullptr;
    Listener listener;
};

TEST_F(ColumnHeader, HoverFindsEdgesWithinThreePixelsAndPressableCells)
{
    make(UColumnList::kMovable | UColumnList::kTracksMouse);
    // The edges lie at 100, 180 and 230, and each reaches 3 pixels to either side, so 97 and 103
    // resize while 96 and 104 press. At 0 there is neither, as the header's left border is no edge
    // to resize, and from 234 on the pointer is past the last column.
    const struct {
        int32_t x;
        int32_t resize, press; // column numbers, -1 for none
    } cases[] = {
        {50, -1, 0},  {96, -1, 0}, {97, 0, -1}, {100, 0, -1}, {103, 0, -1}, {104, -1, 1}, {176, -1, 1},
        {177, 1, -1}, {183, 1, -1}, {227, 2, -1}, {233, 2, -1}, {234, -1, -1}, {0, -1, -1}, {300, -1, -1},
    };
    auto number = [](const UColumn* c) { return c ? c->getNumber() : -1; };
    for (const auto& c : cases) {
        view->onMouseMove(UPoint(c.x, 5));
        EXPECT_EQ(number(view->getResizeColumn()), c.resize) << c.x;
        EXPECT_EQ(number(view->getPressColumn()), c.press) << c.x;
    }
    // A column neither movable nor sortable is not pressed; leaving clears both.
    list->findColumn(1)->setFlag(UColumn::kMovable, false);
    view->onMouseMove(UPoint(140, 5));
    EXPECT_EQ(view->getPressColumn(), nullptr);
    view->onMouseMove(UPoint(100, 5));
    view->onMouseLeave(UPoint(100, 5));
    EXPECT_EQ(view->getResizeColumn(), nullptr);
    // Without the mouse flag, or with a single column, the header does not react.
    list->setFlags(UColumnList::kMovable);
    view->onMouseMove(UPoint(100, 5));
    EXPECT_EQ(view->getResizeColumn(), nullptr);
    list->setFlags(UColumnList::kMovable | UColumnList::kTracksMouse);
    // The higher index goes first, so that the lower one still names the same column. Column 0
    // remains, and its edge at 100 no longer answers.
    list->removeShownColumnAt(2);
    list->removeShownColumnAt(1);
    view->onMouseMove(UPoint(100, 5));
    EXPECT_EQ(view->getResizeColumn(), nullptr);
}

TEST_F(ColumnHeader, TheCursorsShowOverEdgesAndMovableCells)
{
    make(UColumnList::kMovable | UColumnList::kTracksMouse);
    UCursor* resize = UCursor::createStandard();
    UCursor* move = UCursor::createStandard();
    UCursor::setThemeCursor(UColumnView::kResizeCursor, resize);
    UCursor::setThemeCursor(UColumnView::kMoveCursor, move);
    // The edge at 100 takes the resize cursor and the middle of the first cell the move cursor.
    // The cursors are compared by address, so two separate objects are needed.
    view->onMouseMove(UPoint(100, 5));
    EXPECT_EQ(controller->getCursor(), resize);
    view->onMouseMove(UPoint(50, 5));
    EXPECT_EQ(controller->getCursor(), move);
    view->onMouseLeave(UPoint(50, 5));
    EXPECT_NE(controller->getCursor(), move);
    resize->release();
    move->release();
}

TEST_F(ColumnHeader, SortClicksReverseTheSameColumnAndSortAnotherAscending)
{
    make(UColumnList::kMovable | UColumnList::kTracksMouse | UColumnList::kSortable);
    controller->setDragDelay(300);
    list->setSortingColumn(0);
    // The clicks build on one another, starting from column 0. The first three at 150, 150 and 151
    // sort column 1 ascending, descending and ascending again. The last moves to column 2 and
    // returns to ascending, yet announces only an order change: the direction bit marks a reversal
    // of the same column.
    const struct {
        int32_t x;
        int32_t sortColumn;
        bool descending;
        uint16_t transient;
    } clicks[] = {
        {150, 1, false, UColumnList::kOrderChanged},
        {150, 1, true, UColumnList::kOrderChanged | UColumnList::kDirectionChanged},
        {151, 1, false, UColumnList::kOrderChanged | UColumnList::kDirectionChanged},
        {160, 1, true, UColumnList::kOrderChanged | UColumnList::kDirectionChanged},
        {200, 2, false, UColumnList::kOrderChanged},
    };
    for (const auto& c : clicks) {
        listener.flags.clear();
        // The button is down for 40, well under the drag delay of 300, so the press counts as a
        // click.
        host.hold(20).press(at(window, c.x, 10)).hold(40).release().hold(400);
        run();
        EXPECT_EQ(list->getSortingColumn(), c.sortColumn) << c.x;
        EXPECT_EQ(list->hasFlag(UColumnList::kDescending), c.descending) << c.x;
        // One click makes exactly one announcement. The assertion also guards the access to the
        // first record below.
        ASSERT_EQ(listener.flags.size(), 1u) << c.x;
        EXPECT_EQ(listener.flags[0] & 0x1C0, c.transient) << c.x;
        EXPECT_EQ(list->getFlags() & 0x1C0, 0) << c.x;
    }
    // A press that leaves the square and outlasts the drag delay is no sort click.
    listener.flags.clear();
    // The pointer moves 6 pixels within column 2 and stays down for 50 + 400 = 450, past the delay
    // of 300. A click would have turned that column to descending.
    host.hold(20).press(at(window, 220, 10)).moveTo(at(window, 226, 10), 50).hold(400).release().hold(100);
    run();
    EXPECT_EQ(list->getSortingColumn(), 2);
    EXPECT_FALSE(list->hasFlag(UColumnList::kDescending));
}

TEST_F(ColumnHeader, DraggingAColumnMovesItAfterTheColumnItLandsIn)
{
    make(UColumnList::kMovable | UColumnList::kTracksMouse);
    controller->setDragDelay(0);
    // Column 2 starts at 180 and is gripped 20 pixels in, so a release at 70 puts its left edge at
    // 50, within the first column's 0 to 100.
    dragFrom(200, {150, 70}); // its left edge lands inside the first column
    EXPECT_EQ(order(), (std::vector<int32_t>{0, 2, 1}));
    ASSERT_FALSE(listener.flags.empty());
    EXPECT_EQ(listener.flags.back() & 0x1C0, UColumnList::kOrderChanged);
    // Column 2 now covers 100 to 150 and is again gripped 20 pixels in; a release at 5 puts its
    // left edge at -15.
    dragFrom(120, {30, 5}); // left of everything: first
    EXPECT_EQ(order(), (std::vector<int32_t>{2, 0, 1}));
    dragFrom(20, {200, 260}); // to the right: after the column it lands in
    EXPECT_EQ(order(), (std::vector<int32_t>{0, 1, 2}));
    // A column that may not move, between the old and the new place, prevents the move.
    list->findColumn(1)->setFlag(UColumn::kMovable, false);
    listener.flags.clear();
    // The left edge would land at 40, in column 0, which means passing the fixed column 1. The
    // drag is dropped without an announcement.
    dragFrom(200, {60});
    EXPECT_EQ(order(), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_TRUE(listener.flags.empty());
}

TEST_F(ColumnHeader, ResizingFollowsTheMouseButNotBelowTheMinimum)
{
    make(UColumnList::kMovable | UColumnList::kTracksMouse);
    // The press is one pixel past the edge at 100 and that distance is kept: a release at 141
    // gives a width of 140, not 141.
    dragFrom(101, {121, 141});
    EXPECT_EQ(list->findColumn(0)->getWidth(), 140);
    EXPECT_FALSE(listener.flags.empty());
    // Following the mouse to 0 would give a width of -1, so the column stops at 10, the value make
    // passes for each column.
    dragFrom(141, {60, 0});
    EXPECT_EQ(list->findColumn(0)->getWidth(), 10);
    int32_t left = 0, right = 0;
    list->getColumnExtent(2, left, right);
    // Column 2 starts after the narrowed column and the untouched one: 10 + 80 = 90.
    EXPECT_EQ(left, 90);
}

TEST_F(ColumnHeader, TheContextMenuOffersTheHideableColumns)
{
    make(UColumnList::kMovable | UColumnList::kTracksMouse | UColumnList::kHideable);
    // Column 0 cannot be hidden and so gets no entry. Column 2 is hidden but hideable, so it is
    // listed without a check mark.
    list->findColumn(0)->setFlag(UColumn::kHideable, false);
    list->setColumnShown(2, false);
    auto ask = [&](UContextMenu& menu) {
        auto* message = new FMessage(UContextMenu::kContextMenuMessage);
        message->setObject("ContextMenu", &menu, 0);
        const bool answer = view->handleMessage(message);
        message->release();
        return answer;
    };
    {
        UContextMenu menu;
        EXPECT_TRUE(ask(menu));
        UMenu* items = menu.getMenu();
        ASSERT_EQ(items->countItems(), 5);
        EXPECT_EQ(items->getItem(0)->getTitle(), "Size");
        // An entry's tag is 102 plus the column number, 103 for Size and 104 for Kind, which
        // leaves 100 and 101 to the two commands for all columns.
        EXPECT_EQ(items->getItem(0)->getTag(), 103);
        EXPECT_TRUE(items->getItem(0)->isChecked());
        EXPECT_EQ(items->getItem(0)->getTarget(), view);
        EXPECT_EQ(items->getItem(1)->getTag(), 104);
        EXPECT_FALSE(items->getItem(1)->isChecked());
        EXPECT_TRUE(items->getItem(2)->isSeparator());
        EXPECT_EQ(items->getItem(3)->getTitle(), "Show All");
        EXPECT_EQ(items->getItem(3)->getTag(), 100);
        EXPECT_EQ(items->getItem(4)->getTitle(), "Hide All");
        EXPECT_EQ(items->getItem(4)->getTag(), 101);

        // The commands: an entry toggles by its check mark; "Hide All" keeps the
        // always-shown column; "Show All" shows every one; other tags are not handled.
        auto command = [&](int32_t tag, UMenuItem* item) {
            auto* message = new FMessage(UController::kMenuCommandMessage);
            message->setInt("Tag", tag);
            message->setObject("MenuItem", item, 0);
            const bool answer = view->handleMessage(message);
            message->release();
            return answer;
        };
        // The handler is given the item along with the tag, because the check mark decides the
        // direction: the checked Size is hidden, the unchecked Kind shown.
        EXPECT_TRUE(command(103, items->getItem(0)));
        EXPECT_FALSE(list->findColumn(1)->isShown());
        EXPECT_TRUE(command(104, items->getItem(1)));
        EXPECT_TRUE(list->findColumn(2)->isShown());
        EXPECT_TRUE(command(100, items->getItem(3)));
        EXPECT_EQ(list->countShownColumns(), 3);
        EXPECT_TRUE(command(101, items->getItem(4)));
        EXPECT_EQ(list->countShownColumns(), 1);
        EXPECT_TRUE(list->findColumn(0)->isShown());
        EXPECT_FALSE(command(105, nullptr)); // 102 + 3: no such column
        EXPECT_FALSE(command(99, nullptr));
    }
    {
        // Only column 1 can still be hidden, so the separator and the two commands for all columns
        // drop out as well.
        list->findColumn(2)->setFlag(UColumn::kHideable, false);
        UContextMenu menu;
        EXPECT_TRUE(ask(menu));
        ASSERT_EQ(menu.getMenu()->countItems(), 1); // one hideable column: its entry alone
        EXPECT_EQ(menu.getMenu()->getItem(0)->getTag(), 103);
    }
    {
        list->findColumn(1)->setFlag(UColumn::kHideable, false);
        UContextMenu menu;
        // With nothing to hide the view adds no items and answers false.
        EXPECT_FALSE(ask(menu));
        EXPECT_EQ(menu.getMenu()->countItems(), 0);
    }
}

}} // namespace
} // namespace lumetra
