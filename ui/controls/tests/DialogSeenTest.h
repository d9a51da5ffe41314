#pragma once
// The fixture of the dialogs' Seen tests: the test font, the program's schemes as the
// application makes them (dialogs take their background from them), and a picture of the
// headless screen after a flush.

#include <functional>
#include <memory>

#include "platform/raster/Fonts.h"
#include "platform/raster/PixelMap.h"
#include "ui/controls/tests/SmallDialogScene.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {

class DialogSeenTest : public WindowTest {
protected:
    DialogSeenTest()
    {
        raster::setTestFontMode(true);
        auto* made = new UScheme;
        UScheme::setSchemes(made, made, made);
        made->release();
        UScheme::initSchemes();
        screen = [this] {
            host.server().flush();
            return copyOf(host.server().composite());
        };
    }
    ~DialogSeenTest() override
    {
        UScheme::resetSchemes();
        raster::setTestFontMode(false);
    }

    std::function<raster::PixelMap()> screen;
};

// Runs a scene on the server with the program's schemes and a controller of its own, as an
// SDL2 twin shows it on each backend.
inline raster::PixelMap showWithProgramSchemes(ui::WindowServer& server, const std::function<raster::PixelMap()>& scene)
{
    ui::WindowServer::setInstance(&server);
    auto* made = new UScheme;
    UScheme::setSchemes(made, made, made);
    made->release();
    UScheme::initSchemes();
    raster::PixelMap shown(1, 1, 32);
    {
        auto controller = std::make_unique<UController>();
        shown = scene();
    }
    UScheme::resetSchemes();
    return shown;
}

} // namespace lumetra::testing
