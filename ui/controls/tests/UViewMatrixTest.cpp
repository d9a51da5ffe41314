// The view matrix in a window of the headless window server: row counts, Shift and
// Command clicks, the arrow keys, the resize zone and its cursor, a row-height drag held
// at the minimum and shared by the selected rows, and rows reordered edge to edge.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/messaging/FDependencies.h"
#include "platform/ui/KeyCodes.h"
#include "ui/controls/UScale.h"
#include "ui/controls/UViewMatrix.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UController.h"
#include "ui/windows/UKeyCode.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

constexpr uint8_t kShiftKey = 0x38, kCommandKey = 0x37;
constexpr int32_t kRowHeight = 20;

std::vector<int32_t> selected(const UViewMatrix& view)
{
    std::vector<int32_t> rows;
    for (int32_t r = 0; r < view.getRowCount(); ++r)
        if (view.isRowSelected(r))
            rows.push_back(r);
    return rows;
}

class ViewMatrices : public WindowTest {
protected:
    ViewMatrices()
    {
        auto* scheme = new UScheme;
        UScheme::setSchemes(scheme, scheme, scheme);
        scheme->release();
        UScheme::initSchemes();
        window = open<UDocWindow>(URect(40, 60, 440, 360), "matrix");
    }
    ~ViewMatrices() override { UScheme::resetSchemes(); }
    UViewMatrix* matrix(int32_t rows)
    {
        auto* view = new UViewMatrix(URect(10, 10, 226, 210), lumetra::UScrollView::kVerticalBar, nullptr, 16, 12);
        for (int32_t r = 0; r < rows; ++r)
            view->addRowView(new UViewMatrixRow(URect(0, 0, 200, kRowHeight), ("row " + std::to_string(r)).c_str()));
        window->addChild(view);
        view->setRowCount(rows);
        run();
        return view;
    }
    raster::Point at(const UViewMatrix* view, int32_t x, int32_t y)
    {
        UPoint p(x, y);
        view->getMatrixClient()->localToGlobal(p);
        return raster::pt(p.x, p.y);
    }
    void click(const UViewMatrix* view, int32_t row, uint8_t modifier = 0)
    {
        host.hold(400);
        if (modifier)
            host.keyDown(modifier);
        host.click(at(view, 50, row * kRowHeight + kRowHeight / 2));
        if (modifier)
            host.keyUp(modifier);
        run();
    }
    UDocWindow* window = nullptr;
};

TEST_F(ViewMatrices, RowCountsKeepOrResetTheSelection)
{
    UViewMatrix* view = matrix(0);
    view->setRowCount(5);
    EXPECT_EQ(selected(*view), std::vector<int32_t>{0}) << "from 0 rows";
    view->selectRow(3);
    view->setRowCount(8);
    EXPECT_EQ(selected(*view), (std::vector<int32_t>{0, 3})) << "growing keeps it";
    view->setRowCount(5);
    EXPECT_EQ(selected(*view), std::vector<int32_t>{0}) << "shrinking resets it";
    view->setRowCount(-1);
    view->setRowCount(5);
    EXPECT_EQ(view->getRowCount(), 5);
}

TEST_F(ViewMatrices, ShiftClicksToggleTheRowsBetweenAndCommandTogglesOne)
{
    UViewMatrix* view = matrix(10);
    click(view, 5);
    EXPECT_EQ(selected(*view), std::vector<int32_t>{5});
    click(view, 4, kCommandKey);
    click(view, 3, kCommandKey);
    EXPECT_EQ(view->getLastSelectedRow(), 3);
    EXPECT_EQ(selected(*view), (std::vector<int32_t>{3, 4, 5}));
    // From 3 to 7: 4 and 5 were selected and are deselected, 6 is selected, 7 too.
    click(view, 7, kShiftKey);
    EXPECT_EQ(selected(*view), (std::vector<int32_t>{3, 6, 7}));
    EXPECT_EQ(view->getLastSelectedRow(), 7);
    click(view, 6, kCommandKey);
    EXPECT_EQ(selected(*view), (std::vector<int32_t>{3, 7}));
    EXPECT_EQ(view->getLastSelectedRow(), -1);
}

TEST_F(ViewMatrices, ArrowsMoveASingleSelection)
{
    UViewMatrix* view = matrix(12);
    view->deselectAll();
    host.key(ui::kKeyDown);
    run();
    EXPECT_EQ(selected(*view), std::vector<int32_t>{0}) << "nothing selected: row 0";
    for (int i = 0; i < 11; ++i)
        host.key(ui::kKeyDown);
    run();
    EXPECT_EQ(selected(*view), std::vector<int32_t>{11});
    EXPECT_GT(view->getVScrollPosition(), 0) << "scrolled into view";
    host.key(ui::kKeyDown);
    host.key(ui::kKeyUp);
    run();
    EXPECT_EQ(selected(*view), std::vector<int32_t>{10});
}

TEST_F(ViewMatrices, TheResizeZoneIsFivePixelsAroundARowsBottomEdge)
{
    UViewMatrix* view = matrix(5);
    struct Case {
        int32_t y, row;
    };
    const Case cases[] = {{34, -1}, {35, 1}, {40, 1}, {45, 1}, {46, -1}, {54, -1}, {55, 2}, {105, 4}, {106, -1}};
    for (const Case& c : cases) {
        UPoint p(50, c.y);
        view->getMatrixClient()->localToParent(p);
        view->getClient()->localToParent(p);
        view->onMouseMove(p);
        EXPECT_EQ(view->getResizeRow(), c.row) << c.y;
        EXPECT_EQ(view->showsResizeCursor(), c.row >= 0) << c.y;
    }
}

TEST_F(ViewMatrices, DraggingABottomEdgeResizesTheRowAndTheOtherSelectedRowsNeverBelowTheMinimum)
{
    UViewMatrix* view = matrix(6);
    UScale* scale = view->getRowScale();
    // Row 1's bottom edge at y = 40 dragged 15 down.
    // The mouse comes to the edge over the table (entering is not yet a move).
    host.hold(400).moveTo(at(view, 50, 30)).hold(100).moveTo(at(view, 50, 40)).hold(100);
    run();
    ASSERT_EQ(view->getResizeRow(), 1);
    host.press(at(view, 50, 40)).hold(100)
        .drag(at(view, 50, 40), at(view, 50, 55), 5, 200).release();
    run();
    EXPECT_EQ(scale->getEntrySize(1), 35);
    EXPECT_EQ(scale->getEntrySize(0), kRowHeight);
    EXPECT_EQ(view->getRowView(2)->getFrame().top, 55) << "the rows below follow";
    // Rows 1 and 3 selected: a drag of row 3's edge far up ends at the minimum for both.
    view->deselectAll();
    view->selectRow(1);
    view->selectRow(3);
    int32_t top = 0, bottom = 0;
    view->getRowExtent(3, top, bottom);
    host.hold(400).moveTo(at(view, 50, bottom - 10)).hold(100).moveTo(at(view, 50, bottom)).hold(100).press(at(view, 50, bottom)).hold(100)
        .drag(at(view, 50, bottom), at(view, 50, bottom - 15), 5, 200).release();
    run();
    EXPECT_EQ(scale->getEntrySize(3), 12);
    EXPECT_EQ(scale->getEntrySize(1), 12);
    EXPECT_EQ(scale->getEntrySize(2), kRowHeight);
}

TEST_F(ViewMatrices, MovedRowsLieEdgeToEdgeFromTheTopInTheirNewOrder)
{
    UViewMatrix* view = matrix(6);
    // Row heights 20, 30, 20, 40, 20, 20.
    URect f = view->getRowView(1)->getFrame();
    view->getRowView(1)->setFrame(URect(f.left, f.top, f.right, f.top + 30), false);
    f = view->getRowView(3)->getFrame();
    view->getRowView(3)->setFrame(URect(f.left, f.top, f.right, f.top + 40), false);
    UView* views[6];
    for (int32_t r = 0; r < 6; ++r)
        views[r] = view->getRowView(r);
    view->deselectAll();
    view->selectRow(0);
    view->selectRow(3);
    view->moveSelectedRows(4, true, false); // below row 4
    const std::vector<UView*> expected = {views[1], views[2], views[4], views[0], views[3], views[5]};
    int32_t y = 0;
    for (int32_t r = 0; r < 6; ++r) {
        EXPECT_EQ(view->getRowView(r), expected[size_t(r)]) << r;
        EXPECT_EQ(view->getRowView(r)->getFrame().top, y) << r;
        EXPECT_EQ(view->getRowScale()->getEntrySize(r), view->getRowView(r)->getFrame().getHeight()) << r;
        y = view->getRowView(r)->getFrame().bottom;
    }
    EXPECT_EQ(selected(*view), (std::vector<int32_t>{3, 4}));
    // Above the first row: to the top.
    view->moveSelectedRows(0, false, false);
    EXPECT_EQ(view->getRowView(0), views[0]);
    EXPECT_EQ(view->getRowView(1), views[3]);
    EXPECT_EQ(view->getRowView(0)->getFrame().top, 0);
}

TEST_F(ViewMatrices, DraggingASelectedRowMovesItWhereTheMouseLetsGo)
{
    UViewMatrix* view = matrix(6);
    UView* views[6];
    for (int32_t r = 0; r < 6; ++r)
        views[r] = view->getRowView(r);
    click(view, 1);
    ASSERT_EQ(selected(*view), std::vector<int32_t>{1});
    // Pressed on the selected row 1 and let go over row 4, below the start: the target is
    // the row after 4, and row 1 goes below it.
    host.hold(400).press(at(view, 50, 30)).drag(at(view, 50, 30), at(view, 50, 92), 8, 300).hold(50).release();
    run();
    const std::vector<UView*> expected = {views[0], views[2], views[3], views[4], views[5], views[1]};
    for (int32_t r = 0; r < 6; ++r)
        EXPECT_EQ(view->getRowView(r), expected[size_t(r)]) << r;
    EXPECT_EQ(selected(*view), std::vector<int32_t>{5});
    // Let go over the dragged row itself: nothing moves.
    host.hold(400).press(at(view, 50, 110)).drag(at(view, 50, 110), at(view, 50, 112), 2, 200).hold(50).release();
    run();
    EXPECT_EQ(view->getRowView(5), views[1]);
}

// A view matrix that lets a test look at the window while a row is dragged.
class ProbedMatrix : public UViewMatrix {
public:
    using UViewMatrix::UViewMatrix;
    bool canDropOnRow(int32_t) override
    {
        if (probe)
            probe();
        return onto;
    }
    std::function<void()> probe;
    bool onto = false;
};

TEST_F(ViewMatrices, TheDragImageMarksTheTargetAndLeavesNoTrace)
{
    auto* view = new ProbedMatrix(URect(10, 10, 226, 210), lumetra::UScrollView::kVerticalBar, nullptr, 16, 12);
    for (int32_t r = 0; r < 6; ++r)
        view->addRowView(new UViewMatrixRow(URect(0, 0, 200, kRowHeight), "row"));
    window->addChild(view);
    view->setRowCount(6);
    run();
    const uint32_t green = UColor::getNamedRGB(UColor::kGreen);
    auto pixel = [&](const raster::PixelMap& map, int32_t x, int32_t y) {
        ui::Window* shown = window->server();
        const raster::Rect s = shown->structureRect(), c = shown->contentRect();
        UPoint p(x, y);
        view->getMatrixClient()->localToWindow(p);
        return map.color(c.left - s.left + p.x, c.top - s.top + p.y).packed();
    };
    std::vector<raster::PixelMap> seen;
    view->probe = [&] {
        host.server().flush();
        seen.push_back(host.server().captureWindow(window->server()));
    };
    click(view, 1);
    // Between rows: a 4-pixel green bar at the top of row 5 (y 100), as wide as the view.
    host.hold(400).press(at(view, 50, 30)).drag(at(view, 50, 30), at(view, 50, 92), 8, 300).hold(100).release();
    run();
    ASSERT_GE(seen.size(), 2u);
    const raster::PixelMap& during = seen.back();
    for (int32_t y : {98, 99, 100, 101})
        EXPECT_EQ(pixel(during, 50, y), green) << y;
    EXPECT_NE(pixel(during, 50, 97), green);
    EXPECT_NE(pixel(during, 50, 102), green);
    host.server().flush();
    const raster::PixelMap after = host.server().captureWindow(window->server());
    for (int32_t y = 0; y < 120; ++y)
        ASSERT_NE(pixel(after, 50, y), green) << y;
    // Onto a row: the arrow at the row's middle, its shaft 2 pixels high from x 2.
    seen.clear();
    view->onto = true;
    int32_t top = 0, bottom = 0;
    view->getRowExtent(5, top, bottom); // the dragged row now
    host.hold(400).press(at(view, 50, top + 10)).drag(at(view, 50, top + 10), at(view, 50, 52), 8, 300).hold(100)
        .release();
    run();
    ASSERT_GE(seen.size(), 2u);
    // Moving up over row 2 (40 .. 60): the target is row 2; in its half nearer the start
    // (the lower one) the rows go onto it, and the arrow sits at its middle, y 50.
    EXPECT_EQ(pixel(seen.back(), 10, 49), green);
    EXPECT_EQ(pixel(seen.back(), 10, 50), green);
    EXPECT_NE(pixel(seen.back(), 100, 50), green) << "an arrow, not a bar";
}

TEST_F(ViewMatrices, ACellViewIsTheChildCountedByTheBitsBelowItsPosition)
{
    auto* row = new UViewMatrixRow(URect(0, 0, 300, 20), "row");
    auto* a = new UView(URect(0, 0, 10, 10), "a");
    auto* c = new UView(URect(0, 0, 10, 10), "c");
    auto* b = new UView(URect(0, 0, 10, 10), "b");
    row->setCellView(1, a);
    row->setCellView(5, c);
    row->setCellView(3, b);
    EXPECT_EQ(UViewMatrix::getCellView(row, 1), a);
    EXPECT_EQ(UViewMatrix::getCellView(row, 3), b);
    EXPECT_EQ(UViewMatrix::getCellView(row, 5), c);
    EXPECT_EQ(UViewMatrix::getCellView(row, 0), nullptr);
    EXPECT_EQ(UViewMatrix::getCellView(row, 4), nullptr);
    EXPECT_EQ(UViewMatrix::getCellView(row, 40), nullptr);
    row->release();
}

}} // namespace
} // namespace lumetra::testing
