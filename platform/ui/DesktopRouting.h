#pragma once
// A plain event loop over the window server, for the test host and the demo until the
// application's own dispatch takes over: clicks in the menu bar track the menus and a
// key pressed with Command runs the menu item it is the command key of, the
// title-bar boxes close, zoom and collapse, the title bar drags and the grow box grows;
// a click in a window behind brings it to the front; update events erase the update area
// and call the window's drawing; high-level events go to their handlers. What the loop
// does with a menu choice, a click in front content, a key or a close is the caller's.

#include "platform/ui/WindowServer.h"

#include <functional>

namespace lumetra::ui {

class DesktopRouting {
public:
    explicit DesktopRouting(WindowServer& server) : server_(server) {}

    // Waits for the next event (at most `sleepTicks`) and dispatches it; false for none.
    bool step(uint32_t sleepTicks = 2);
    void dispatch(const EventRecord& event);

    std::function<void(int32_t choice)> onMenu;            // after the title highlight is removed
    std::function<void(Window*, const EventRecord&)> onContent;
    std::function<void(const EventRecord&)> onKey;         // key down, auto key, key up
    std::function<void(Window*)> onDraw;                   // inside begin and end of update
    std::function<bool(Window*)> onClose;                  // true: close it; default disposes the window
    std::function<void(Window*)> onResize;                 // after the grow box or a zoom changed its size
    std::function<void(const EventRecord&)> onOther;       // activate, os, null

    int32_t lastMenuChoice() const { return lastChoice_; }

private:
    WindowServer& server_;
    int32_t lastChoice_ = 0;
};

} // namespace lumetra::ui
