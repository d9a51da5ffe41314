// Stored window state from a corrupt settings file: the "Size" and "Location" points of a
// window's settings section and the 20-byte state record. Whatever they hold, the window
// opens and restores on the desktop: at least 50 px of it (all of a smaller one) on the
// desktop below the menu bar both ways, no larger than the desktop, within its size limits, and nothing
// crashes.
//
// Input: flags (1 byte: bit 0 a "Size", bit 1 a "Location", bits 2-3 the window's
// collapse and zoom boxes), then Size x, y and Location x, y (int32, big-endian), then the
// state record (any length; a short one applies nothing).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "foundation/settings/FDefaultPool.h"
#include "persistence/streams/FMemoryStream.h"
#include "platform/ui/UiTestHost.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/WindowsRegistration.h"

using namespace lumetra;

namespace {

class FuzzWindow : public UWindow {
    LUMETRA_DECLARE_CLASS(FuzzWindow, UWindow)
public:
    FuzzWindow(uint32_t style) : UWindow(URect(100, 100, 400, 300), style, "fuzz")
    {
        uint32_t attributes = ui::kWindowCloseBox | ui::kWindowResizable;
        if (style & kStyleCollapseBox)
            attributes |= ui::kWindowCollapseBox;
        if (style & kStyleZoomBox)
            attributes |= ui::kWindowZoomBox;
        setWindowRef(ui::WindowServer::instance().newWindow(ui::WindowClass::document, attributes,
                                                            raster::rect(100, 100, 400, 300), "fuzz"));
    }
    ~FuzzWindow() override { ui::WindowServer::instance().disposeWindow(static_cast<ui::Window*>(getWindowRef())); }
};

int32_t int32At(const uint8_t* p)
{
    return int32_t(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]));
}

void check(const UWindow& window)
{
    // A hidden collapsed window keeps its last frame until it comes back.
    if (window.getState() & UWindow::kStateHiddenCollapsed)
        return;
    URect desktop = UDesktop::getDesktopRect();
    const URect& frame = window.getFrame();
    if (frame.getWidth() > desktop.getWidth() || frame.getHeight() > desktop.getHeight())
        std::abort();
    URect limits;
    window.getSizeLimits(limits);
    if (window.getWidth() < limits.left || window.getHeight() < limits.top)
        std::abort();
    desktop.top += UWindow::kMenuBarOffset;
    if (frame.left < desktop.left || frame.top < desktop.top)
        std::abort();
    // At least 50 px of the window (all of a smaller one) lie on the desktop both ways.
    const int64_t across = int64_t(std::min(frame.right, desktop.right)) - std::max(frame.left, desktop.left);
    const int64_t down = int64_t(std::min(frame.bottom, desktop.bottom)) - std::max(frame.top, desktop.top);
    if (across < std::min<int64_t>(UWindow::kMinimumOnDesktop, frame.getWidth()) ||
        down < std::min<int64_t>(UWindow::kMinimumOnDesktop, frame.getHeight()))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (registerWindows(), true);
    (void)registered;
    static ui::UiTestHost* host = new ui::UiTestHost; // the server for every input
    (void)host;
    if (size < 17)
        return 0;
    const uint8_t flags = data[0];
    uint32_t style = UWindow::kStyleResizable | UWindow::kStyleCloseBox | UWindow::kStyleKeepSize |
                     UWindow::kStyleKeepPosition;
    if (flags & 4)
        style |= UWindow::kStyleCollapseBox;
    if (flags & 8)
        style |= UWindow::kStyleZoomBox;

    FDefaultPool::resetForTesting();
    const char* key = "FuzzWindow";
    if (flags & 1)
        FDefaultPool::setObject(key, "Size", new UPoint(int32At(data + 1), int32At(data + 5)), 0);
    if (flags & 2)
        FDefaultPool::setObject(key, "Location", new UPoint(int32At(data + 9), int32At(data + 13)), 0);

    auto controller = std::make_unique<UController>();
    auto* window = new FuzzWindow(style);
    controller->addDocumentWindow(window);
    window->show();
    check(*window);

    auto* record = new FMemoryStream(const_cast<uint8_t*>(data + 17), int64_t(size - 17));
    window->readState(*record);
    record->release();
    check(*window);

    window->retain();
    window->close();
    window->release();
    controller.reset();
    FDefaultPool::resetForTesting();
    return 0;
}
