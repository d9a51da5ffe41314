#pragma once
// The small dialogs as the window server shows them: the caution alert with three buttons
// and the check box and the layout name dialog, captured while they run, and the painting
// of an expected picture from views drawn one at a time in a scratch dialog.

#include <cstdint>
#include <functional>

#include "platform/raster/PixelMap.h"
#include "platform/ui/WindowServer.h"
#include "ui/draw/UGeometry.h"

namespace lumetra {
class UModalDialog;
class UView;
class UWindow;
} // namespace lumetra

namespace lumetra::testing {

inline constexpr const char* kAlertMessage = "Save the changes to \"Bass\" before closing?";
inline constexpr const char* kAlertButtons[3] = {"Save", "Cancel", "Don't Save"};

// A picture of its own of the map (the server's composite changes with the next flush).
raster::PixelMap copyOf(const raster::PixelMap& map);
// The dialog background: the control scheme's brush 14 over the whole area.
raster::PixelMap dialogBackground(int32_t width, int32_t height);

// The window's content area cut from a picture of the whole screen.
raster::PixelMap contentOf(const raster::PixelMap& screen, const UWindow* window);

// Shows the dialog in a modal session until it has drawn, takes its content from `screen`
// and ends the session; the dialog stays the caller's.
raster::PixelMap showInModalSession(lumetra::UModalDialog* dialog, const std::function<raster::PixelMap()>& screen);

// Runs `open`, which runs a modal dialog (the controller must exist); once the dialog has
// been up a while and has drawn, its content is taken from `screen` and the dialog closed; the
// test fails, saying what it waited for, when that takes over a minute.
raster::PixelMap captureModalDialog(ui::WindowServer& server, const std::function<raster::PixelMap()>& screen,
                                    const std::function<void()>& open);

inline constexpr const char* kLayoutName = "Mixing Desk";
inline constexpr const char* kLayoutDialogTitle = "New Window Layout";

// Shows the alert through the toolkit backend (the controller must exist), takes its
// content from `screen` once it has drawn, and closes it.
raster::PixelMap runAlertScene(ui::WindowServer& server, const std::function<raster::PixelMap()>& screen);

// The layout name dialog for a layout named kLayoutName, captured while it runs.
raster::PixelMap runLayoutNameScene(ui::WindowServer& server, const std::function<raster::PixelMap()>& screen);

// A scratch modal dialog of the given size and style, shown in a modal session, in which
// each view is drawn alone over the dialog's own background.
class ScratchDialog {
public:
    ScratchDialog(ui::WindowServer& server, int32_t width, int32_t height, uint32_t style,
                  std::function<raster::PixelMap()> screen);
    ~ScratchDialog();
    ScratchDialog(const ScratchDialog&) = delete;
    ScratchDialog& operator=(const ScratchDialog&) = delete;

    // The empty dialog's content.
    const raster::PixelMap& blank() const { return blank_; }
    // Adds the view (taking its reference), lets `prepare` mark it (default, focus), draws,
    // copies every pixel that differs from the blank dialog into `expected`, and removes
    // the view again.
    void paintAlone(UView* view, raster::PixelMap& expected, const std::function<void(lumetra::UModalDialog&, UView&)>& prepare = {});
    // The OK button (the default) at the bottom right of a dialog of that size, one margin
    // in, and Cancel one button width and one margin to its left, as the scheme makes them.
    void paintOkCancel(raster::PixelMap& expected, int32_t width, int32_t height);

private:
    raster::PixelMap shot();

    ui::WindowServer& server_;
    std::function<raster::PixelMap()> screen_;
    lumetra::UModalDialog* dialog_ = nullptr;
    raster::PixelMap blank_;
};

} // namespace lumetra::testing
