#pragma once
// The small arrow of menus and pop-up buttons: three one-pixel lines 6, 4 and 2 pixels long
// in the device's current pen, centred on (left + width / 2 - 1, top + height / 2).

#include <cstdint>

namespace lumetra {

class UDrawDevice;
class URect;

// Direction 0 left, 1 right, 2 up, 3 down; any other draws nothing.
void drawArrow(UDrawDevice& device, const URect& rect, int32_t direction);

} // namespace lumetra
