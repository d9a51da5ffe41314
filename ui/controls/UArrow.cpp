#include "ui/controls/UArrow.h"

#include "ui/draw/UDrawDevice.h"
#include "ui/draw/UGeometry.h"

namespace lumetra {

void drawArrow(UDrawDevice& device, const URect& rect, int32_t direction)
{
    // End points of the three lines, as offsets from the centre: the long one at the base.
    static constexpr int8_t kLines[4][3][4] = {
        {{-1, 0, -1, -1}, {0, -2, 0, 1}, {1, -3, 1, 2}},
        {{-1, -3, -1, 2}, {0, -2, 0, 1}, {1, -1, 1, 0}},
        {{-3, 1, 2, 1}, {-2, 0, 1, 0}, {-1, -1, 0, -1}},
        {{-2, -1, 3, -1}, {-1, 0, 2, 0}, {0, 1, 1, 1}},
    };
    if (direction < 0 || direction > 3)
        return;
    const int32_t cx = rect.left + rect.getWidth() / 2 - 1, cy = rect.top + rect.getHeight() / 2;
    for (const auto& line : kLines[direction]) {
        device.moveTo(UPoint(cx + line[0], cy + line[1]));
        device.lineTo(UPoint(cx + line[2], cy + line[3]));
    }
}

} // namespace lumetra
