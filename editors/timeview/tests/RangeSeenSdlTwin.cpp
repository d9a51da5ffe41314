// The SDL2 twin of the range's seen test: the editor window with a contiguous range, with
// tracks apart, and with the range a swap scrolled in, on the SDL2 backend shows, in the
// host window, the pixels the headless window server captures.
#include "editors/timeview/PRangeSelectTool.h"
#include "editors/timeview/PRangeSelection.h"
#include "editors/timeview/tests/RangeScene.h"
#include "ui/windows/tests/TwinCapture.h"
#include "platform/raster/PixelMap.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/testsupport/SdlTwin.h"
#include "transport/TTime.h"
#include "ui/windows/UController.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/tests/AppTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

enum class Shown { kContiguous, kSplit, kSwapped };

raster::PixelMap showScene(ui::WindowServer& server, const std::function<raster::PixelMap()>& screen, Shown what)
{
    return captureTwinWindow(server, screen, [what](UController& controller) {
        auto scene = std::make_unique<RangeScene>();
        settle(controller, 10);
        if (what == Shown::kContiguous) {
            scene->showContiguous();
        } else if (what == Shown::kSplit) {
            scene->showSplit();
        } else {
            PRangeSelection* own = scene->range();
            own->setRange(TTime(gSecondsDomain, 60.0), TTime(gSecondsDomain, 70.0));
            own->setTracks(5, 6);
            scene->tool()->swapSelection();
            scene->showSplit();
            scene->tool()->swapSelection();
            scene->window()->invalidateAll();
        }
        settle(controller, 30);
        return scene;
    });
}

void twinOf(Shown what, const char* name)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    UserFolders folders;
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        return showScene(server, screen, what);
    });
    expectGolden(twin.hostCapture(), twin.headlessCapture(), name, 0);
}

TEST(RangeSeenSdlTwin, AContiguousRange) { twinOf(Shown::kContiguous, "range-contiguous-sdl"); }
TEST(RangeSeenSdlTwin, TracksApart) { twinOf(Shown::kSplit, "range-split-sdl"); }
TEST(RangeSeenSdlTwin, TheSwappedInRange) { twinOf(Shown::kSwapped, "range-swapped-sdl"); }

}} // namespace
} // namespace lumetra::testing
