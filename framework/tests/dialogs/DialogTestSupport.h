#pragma once
// Fixtures of the framework dialog tests: the headless window server with a controller,
// the default scheme, the command manager emptied before and after, and an offscreen on
// which a table definition draws single cells.

#include <gtest/gtest.h>

#include "ui/draw/tests/DrawDeviceTestSupport.h"
#include "ui/windows/UView.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra {
class UMatrixDef;
class UView;
}

namespace lumetra::testing {

class DialogTest : public WindowTest {
protected:
    DialogTest();
    ~DialogTest() override;
    // Lets the scripted input run into the current modal loop.
    void settle() { host.runUntilIdle(); }
};

// A white canvas behind a view outside any window, on which a definition draws one cell
// filling the canvas.
struct CellCanvas {
    CellCanvas(int width, int height);
    ~CellCanvas();
    bool draw(UMatrixDef& definition, int32_t column, int32_t row);
    Canvas canvas;
    UView view;
};

// The packed colour near the right end of a cell that the definition drew on a fresh canvas.
uint32_t cellFill(UMatrixDef& definition, int32_t column, int32_t row, int width = 40, int height = 14);

} // namespace lumetra::testing
