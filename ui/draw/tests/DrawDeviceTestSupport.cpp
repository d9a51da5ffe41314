/*
 * Finds the painted area of a test canvas and passes its pixels, with the test data folder, to the
 * shared golden comparison.
 */
#include "DrawDeviceTestSupport.h"

#include <cstdlib>
#include <string>

#include "platform/ui/testsupport/GoldenImage.h"

namespace lumetra::testing {

URect Canvas::inkBounds()
{
    // Starts inside out, so the first set pixel fixes all four edges: a lone pixel (3, 2) gives
    // (3, 2, 4, 3).
    URect r(pixels().width(), pixels().height(), 0, 0);
    bool any = false;
    for (int y = 0; y < pixels().height(); ++y)
        for (int x = 0; x < pixels().width(); ++x)
            if (isSet(x, y)) {
                any = true;
                r.left = std::min(r.left, x);
                r.top = std::min(r.top, y);
                r.right = std::max(r.right, x + 1);
                r.bottom = std::max(r.bottom, y + 1);
            }
    return any ? r : URect();
}

void expectGolden(Canvas& canvas, const char* name)
{
    expectGolden(canvas.pixels(), LUMETRA_DRAW_TEST_DATA, name, 0);
}

} // namespace lumetra::testing
