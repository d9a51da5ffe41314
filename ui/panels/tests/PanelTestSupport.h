#pragma once
// The panels' fixture: the window tests' controller over the headless server, the test
// font and one plain scheme (windows take their backgrounds from it), and helpers that read
// a window's content from a capture and paint the expected picture into a bitmap.

#include "platform/raster/Fonts.h"
#include "platform/raster/PixelMap.h"
#include "platform/ui/WindowServer.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UOffscreen.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <memory>

namespace lumetra::testing {

class PanelTest : public WindowTest {
protected:
    PanelTest()
    {
        raster::setTestFontMode(true);
        auto* made = new lumetra::UScheme;
        lumetra::UScheme::setSchemes(made, made, made);
        made->release();
        lumetra::UScheme::initSchemes();
    }
    ~PanelTest() override
    {
        lumetra::UScheme::resetSchemes();
        raster::setTestFontMode(false);
    }

    // The window's content area as the server shows it.
    raster::PixelMap contentOf(lumetra::UWindow* window)
    {
        host.server().flush();
        auto* shown = static_cast<ui::Window*>(window->getWindowRef());
        const raster::PixelMap capture = host.server().captureWindow(shown);
        const raster::Rect structure = shown->structureRect(), content = shown->contentRect();
        raster::PixelMap out(content.width(), content.height(), 32);
        for (int y = 0; y < content.height(); ++y)
            for (int x = 0; x < content.width(); ++x)
                out.setColor(x, y, capture.color(content.left - structure.left + x, content.top - structure.top + y));
        return out;
    }
};

// A bitmap the test paints the expected picture into, through the toolkit's own devices.
struct Painted {
    Painted(int32_t w, int32_t h) : bitmap(new UBitmap(UPoint(w, h))), device(new UOffscreen(bitmap)) {}
    ~Painted()
    {
        device->release();
        bitmap->release();
    }
    const raster::PixelMap& pixels() { return *bitmap->getPixels(); }
    UBitmap* bitmap;
    UOffscreen* device;
};

} // namespace lumetra::testing
