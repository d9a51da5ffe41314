#pragma once
// The server window of a window kind: made with the attributes its style asks for, and
// disposed when the window goes (unless the server is already gone).

#include <cstdint>

#include "platform/ui/WindowServer.h"
#include "ui/draw/UGeometry.h"

namespace lumetra {

class UWindow;

// Null without a window server.
ui::Window* newServerWindow(ui::WindowClass windowClass, uint32_t style, const URect& frame, const char* title);
void disposeServerWindow(UWindow& window);

} // namespace lumetra
