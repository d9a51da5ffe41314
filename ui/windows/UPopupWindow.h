#pragma once
// A window of the pop-up plane: a plain overlay window over everything else (the popup
// slider, pop-up palettes), which never becomes the active window and takes no part in the
// document windows' activation.

#include <cstdint>

#include "ui/windows/UWindow.h"

namespace lumetra {

class UPopupWindow : public UWindow {
    LUMETRA_DECLARE_CLASS(UPopupWindow, UWindow)
public:
    // An empty window without a server window (the class factory's).
    UPopupWindow() = default;
    // A plain server window of the overlay class, hidden, in the controller's pop-up plane.
    UPopupWindow(const URect& frame, uint32_t style, const char* name);
    ~UPopupWindow() override;
};

void registerPopupWindowClasses();

} // namespace lumetra
