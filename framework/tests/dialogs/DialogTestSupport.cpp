/*
 * Sets up and tears down the shared state that dialog tests rely on, and draws single table cells
 * off screen so that a test can read their colour back.
 */
#include "framework/tests/dialogs/DialogTestSupport.h"

#include "framework/GApplicationHooks.h"
#include "framework/GCommandManager.h"
#include "ui/controls/UMatrixDef.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UScheme.h"

namespace lumetra::testing {

DialogTest::DialogTest()
{
    auto* scheme = new UScheme();
    UScheme::setSchemes(scheme, scheme, scheme);
    // The scheme slots hold their own references, so the creating one is given up here.
    scheme->release();
    GCommandManager::reset();
}

DialogTest::~DialogTest()
{
    GCommandManager::reset();
    GApplicationHooks::reset();
    UScheme::resetSchemes();
}

CellCanvas::CellCanvas(int width, int height) : canvas(width, height), view(URect(0, 0, width, height), "cell")
{
    view.setDrawDevice(canvas.device);
}

// The device belongs to the canvas, so the view lets go of it before either member is destroyed.
CellCanvas::~CellCanvas() { view.setDrawDevice(nullptr); }

bool CellCanvas::draw(UMatrixDef& definition, int32_t column, int32_t row)
{
    UDrawPort port(&view);
    return definition.drawCell(&port, URect(0, 0, canvas.pixels().width(), canvas.pixels().height()), column, row);
}

uint32_t cellFill(UMatrixDef& definition, int32_t column, int32_t row, int width, int height)
{
    CellCanvas cell(width, height);
    cell.draw(definition, column, row);
    // With the default 40 by 14 cell this reads the pixel at (38, 7).
    return cell.canvas.at(width - 2, height / 2);
}

} // namespace lumetra::testing
