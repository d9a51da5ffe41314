#pragma once
// What the window server asks of a host: its screens, its clock, the raw input it
// delivers, and a place to show the desktop, the cursor and the clipboard.
//
// A backend hands raw input to the server (WindowServer::deliver) whenever the server
// pumps it; the server turns it into events and input state. Every call but wake() comes
// from the thread that runs the server.

#include "platform/raster/Graphics.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Drag.h"
#include "platform/ui/TickClock.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lumetra::ui {

class WindowServer;

// Raw input from the host.
struct HostInput {
    enum class Kind : uint8_t {
        mouseMove,
        buttonDown,   // button 1 primary, 2 secondary (right), 3 middle
        buttonUp,
        keyDown,      // keyCode; character 0 when the key types none
        keyUp,
        autoKey,      // the host's key repeat
        text,         // UTF-8 text typed by one key (after its keyDown, which then carries no character)
        wheel,        // delta: positive away from the user; axis 0 vertical, 1 horizontal
        quit,         // the host window was closed, or the program was asked to end
        openDocuments, // paths to open
        drop,         // paths dropped on the host window, at `where`: a drag of files from elsewhere
        foreignDrag,  // a step of a drag from another program (`drag`)
        displayChanged,
        activate,     // the host window gained (value 1) or lost (0) the input focus
    };
    Kind kind = Kind::mouseMove;
    uint32_t when = 0;          // ticks
    raster::Point where{};      // global
    int32_t value = 0;          // button, wheel delta, activation
    int32_t axis = 0;
    uint8_t keyCode = 0;
    uint8_t character = 0;      // application encoding
    bool relative = false;      // `where` is a move from the pointer's place at delivery
    std::string text;           // UTF-8
    std::vector<std::string> paths;
    std::shared_ptr<ForeignDragStep> drag;
};

class Backend {
public:
    virtual ~Backend() = default;

    virtual const char* name() const = 0;
    // The screens, the main one (with the menu bar) first.
    virtual std::vector<raster::GraphicsDevice> screens() const = 0;
    virtual TickClock& clock() = 0;

    // Delivers the input that is due now.
    virtual void pump(WindowServer& server) = 0;
    // Waits until input arrives, wake() is called or the clock reaches `tick`, then
    // delivers what is due. A headless backend moves its virtual clock instead of
    // sleeping.
    virtual void waitUntil(WindowServer& server, uint32_t tick) = 0;
    // Any thread: ends a wait early.
    virtual void wake() = 0;
    // One poll of a tracking loop (the button and the pointer are read in a loop): delivers
    // what is due, without spinning the processor. The headless backend lets a tick pass
    // when nothing is due.
    virtual void poll(WindowServer& server, bool buttonHeld) = 0;
    // True when no input can come any more (a headless script that has run out); loops
    // that wait for the user end then instead of waiting forever.
    virtual bool inputExhausted() const { return false; }

    // Shows the composited desktop; `changed` is the area (desktop coordinates) that
    // differs from the last one shown.
    virtual void present(const raster::PixelMap& desktop, const raster::Region& changed) = 0;
    virtual void setCursor(const Cursor& cursor) = 0;
    virtual void showCursor(bool shown) = 0;
    // Moves the pointer; false when the host refuses.
    virtual bool warpMouse(raster::Point where) = 0;
    virtual void setClipboardText(const std::string& utf8) = 0;
    virtual std::string clipboardText() = 0;
    // The host window's title (UTF-8), which the server keeps at the front document
    // window's title.
    virtual void setTitle(const std::string& utf8) = 0;
};

} // namespace lumetra::ui
