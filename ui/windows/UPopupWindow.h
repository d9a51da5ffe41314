#pragma once
// A window of the pop-up plane: a plain overlay window over everything else (the popup
// slider, pop-up palettes), which never becomes the active window and takes no part in the
// document windows' activation. It shows the scheme's panel brush; with the state bit
// kStateCloseOnDeactivate it closes itself once it loses activation.

#include <cstdint>

#include "ui/windows/UWindow.h"

namespace lumetra {

class UPopupWindow : public UWindow {
    LUMETRA_DECLARE_CLASS(UPopupWindow, UWindow)
public:
    // An empty window without a server window (the class factory's).
    UPopupWindow() = default;
    static constexpr int32_t kBackgroundBrush = 15; // the scheme's "panelback"

    // A plain server window of the overlay class, hidden, in the controller's pop-up plane.
    // An empty frame becomes (50, 50, 100, 100).
    UPopupWindow(const URect& frame, uint32_t style, const char* name);
    ~UPopupWindow() override;

    void onWindowDeactivated() override;
};

void registerPopupWindowClasses();

} // namespace lumetra
