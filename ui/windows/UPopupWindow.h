#pragma once
// A pop-up window: a frameless window of the desktop's pop-up plane, above every other
// window, for palettes that close when the user has chosen.

#include "ui/windows/UWindow.h"

namespace lumetra {

class UPopupWindow : public UWindow {
    LUMETRA_DECLARE_CLASS(UPopupWindow, UWindow)
public:
    // Not shown; the controller lists it in the pop-up plane.
    UPopupWindow(const URect& frame, uint32_t flags, const char* title = nullptr);
    ~UPopupWindow() override;
};

void registerPopupWindowClass();

} // namespace lumetra
