#pragma once
// A document window: a window of the desktop's document plane with a frame of its own.
// The window's content, menus and title come from its owner; the window kinds' own
// behaviour (zoom, tabs, the window menu's ordering) comes later.

#include "ui/windows/UWindow.h"

namespace lumetra {

class UDocWindow : public UWindow {
    LUMETRA_DECLARE_CLASS(UDocWindow, UWindow)
public:
    // Not shown; the controller lists it in front of the document plane.
    UDocWindow(const URect& frame, uint32_t style, const char* name = nullptr);
    ~UDocWindow() override;
};

void registerDocWindowClass();

} // namespace lumetra
