#pragma once
// A document window: an ordinary titled window of the desktop's document plane, movable,
// optionally resizable, zoomable, collapsible and closable. Activated behind the front
// document window, it comes to the front of that plane and takes the keyboard focus.
// A plain (frameless) style makes a window that is all content, an overlay style an
// overlay window.

#include "ui/windows/UWindow.h"

namespace lumetra {

class UDocWindow : public UWindow {
    LUMETRA_DECLARE_CLASS(UDocWindow, UWindow)
public:
    static constexpr uint32_t kStyleOverlay = 0x40000000;
    // The frame given to a window made with an empty one.
    static constexpr int32_t kDefaultLeft = 50, kDefaultTop = 50, kDefaultRight = 500, kDefaultBottom = 400;
    // The scheme brush of the window's background.
    static constexpr int32_t kBackgroundBrush = 13;

    // No server window (the class factory's window).
    UDocWindow() = default;
    // Not shown; the controller lists it in front of the document plane.
    UDocWindow(const URect& frame, uint32_t style, const char* name = nullptr);
    ~UDocWindow() override;

    void onWindowActivated() override;
    void onWindowDeactivated() override;

    // The widths of a document window's frame around its content: 2, 25, 2, 2.
    static bool getFrameMargins(URect& out);
};

void registerDocWindowClass();

} // namespace lumetra
