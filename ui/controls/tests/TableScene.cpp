/*
 * Fills a window with two tables of the same columns, rows and selection that differ in place,
 * frame style, scroll and focus. The scheme has to exist before the tables are made, and the first
 * table is scrolled and deferred messages flushed before it takes the focus.
 */
#include "ui/controls/tests/TableScene.h"

#include <string>

#include "foundation/messaging/FDependencies.h"
#include "ui/controls/UMatrixDef.h"
#include "ui/controls/UMatrixView.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UColumnList.h"
#include "ui/windows/UController.h"

namespace lumetra::testing {

namespace {

// Cells show "row.column" at the left.
class SceneDef : public UMatrixDef {
public:
    bool drawCell(UDrawPort* port, const URect& cell, int32_t column, int32_t row) override
    {
        const std::string text = std::to_string(row) + "." + std::to_string(column);
        URect r = cell;
        // Keeps the text 3 pixels off the cell's left edge: a cell starting at 60 has its text box
        // start at 63.
        r.left += 3;
        port->drawTextInRect(text.c_str(), r, 1, 0);
        return true;
    }
};

UMatrixView* makeTable(UView* window, const URect& frame, int32_t extraStyle)
{
    auto* columns = new UColumnList;
    columns->addColumn(60, "a", 10, 0);
    columns->addColumn(120, "b", 10, 0);
    const int32_t style = UMatrixView::kCellCursor | UMatrixView::kRowSelection | UMatrixView::kHorizontalGrid |
                          UMatrixView::kVerticalGrid | UScrollView::kHorizontalBar | UScrollView::kVerticalBar |
                          extraStyle;
    auto* table = new UMatrixView(frame, style, new SceneDef, columns, 16);
    window->addChild(table);
    table->setRowCount(kSceneRows);
    table->selectRow(2);
    table->selectRow(3);
    table->setCurrentRow(2);
    table->setCurrentColumn(1);
    return table;
}

} // namespace

TableScene buildTableScene(UView* window)
{
    if (!UScheme::getCurrentScheme()) {
        auto* scheme = new UScheme;
        // One scheme serves in all three places; the release then gives up the reference that came
        // from new.
        UScheme::setSchemes(scheme, scheme, scheme);
        scheme->release();
        UScheme::initSchemes();
    }
    TableScene scene;
    scene.focused = makeTable(window, kFocusedTableFrame, 0);
    scene.unfocused = makeTable(window, kUnfocusedTableFrame, UMatrixView::kFrameUnfocused);
    // With rows 14 high, 28 is two whole rows, so row 2, the current one, starts at the client's
    // top: 2 * 14 - 28 = 0.
    scene.focused->getVScrollValue()->setValue(kSceneScroll);
    FDependencies::getTable().flushDeferred(nullptr);
    if (UController* controller = UController::getController())
        controller->setFocusView(scene.focused->getMatrixClient());
    return scene;
}

} // namespace lumetra::testing
