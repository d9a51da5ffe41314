#include "DrawDeviceTestSupport.h"

#include <cstdlib>
#include <string>

#include "platform/raster/Png.h"

namespace lumetra::testing {

URect Canvas::inkBounds()
{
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
    const std::string path = std::string(LUMETRA_DRAW_TEST_DATA) + "/" + name + ".png";
    if (const char* update = std::getenv("LUMETRA_UPDATE_GOLDEN"); update && *update == '1') {
        ASSERT_TRUE(raster::writePng(canvas.pixels(), path));
        return;
    }
    std::string error;
    const auto golden = raster::readPngFile(path, &error);
    ASSERT_TRUE(golden) << path << ": " << error;
    ASSERT_EQ(golden->width(), canvas.pixels().width());
    ASSERT_EQ(golden->height(), canvas.pixels().height());
    for (int y = 0; y < golden->height(); ++y)
        for (int x = 0; x < golden->width(); ++x)
            ASSERT_EQ(golden->color(x, y).packed(), canvas.at(x, y)) << name << " at " << x << ", " << y;
}

} // namespace lumetra::testing
