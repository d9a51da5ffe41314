/*
 * Runs an editor on a headless surface for tests: Gui opens a 200 x 100 frame, feeds it input and
 * turns the host calls it recorded into short gesture lines. at() and then() only place mouse
 * states on the surface; click() sends the mouse event, so a whole drag is prepared before it. A
 * changed control reaches GuiEditor::valueChanged, which notes it and passes it through the effect
 * to the host. The surface is also the clock, reached through one shared pointer, so only one Gui
 * may be alive at a time.
 */
#include "effects/framework/gui/tests/GuiTestSupport.h"

#include "effects/framework/editor/ZovClock.h"
#include "platform/raster/Fonts.h"

namespace guitest {

namespace {
// The clock source is a plain function without a context argument, so it finds the surface here;
// with none set, the time is 0.
lumetra::HeadlessSurface* gClockSurface = nullptr;
uint32_t surfaceClock() { return gClockSurface ? gClockSurface->nowMs() : 0; }
}

intptr_t GuiEditor::open(void* window)
{
    AEffGUIEditor::open(window);
    setFrame(new CFrame(CRect(0, 0, 200, 100), getSurface(), this));
    return 1;
}

void GuiEditor::valueChanged(CDrawContext*, CControl* control)
{
    changes.push_back({control->getTag(), control->getValue()});
    changedControls.push_back(control);
    if (effect)
        effect->ZovEffect::setParameterAutomated(control->getTag(), control->getValue());   // one automate call each
}

Gui::Gui()
{
    lumetra::raster::setTestFontMode(true);
    gClockSurface = &surface;
    zovclock::setSource(&surfaceClock);
    surface.advance(1000);
    if (!p.effect)
        return;
    editor = new GuiEditor(p.effect);   // the effect owns it from here
    p.host.dispatch(effEditOpen, 0, 0, surface.parent());
    p.host.calls.clear();
}

Gui::~Gui()
{
    // The editor closes while the clock and the surface still work; only then is the clock source
    // taken away.
    p.host.dispatch(effEditClose);
    zovclock::setSource(nullptr);
    gClockSurface = nullptr;
    lumetra::raster::setTestFontMode(false);
}

void Gui::at(int32_t h, int32_t v, int32_t buttons, int32_t modifiers) { surface.setInput({h, v, buttons, modifiers}); }

void Gui::then(int32_t h, int32_t v, int32_t buttons, int32_t modifiers)
{
    surface.queueInput({h, v, buttons, modifiers});
}

void Gui::click()
{
    int32_t h = 0, v = 0;
    // The event takes its position from the surface, so the two agree.
    surface.surface()->getMouse(surface.surface(), &h, &v);
    p.host.dispatch(effEditMouse, h, v);
}

void Gui::key(uint8_t virt, int32_t character, uint8_t modifiers)
{
    p.host.dispatch(effEditKeyDown, character, virt, nullptr, float(modifiers));
}

void Gui::draw() { p.host.dispatch(effEditDraw); }

std::vector<std::string> Gui::gestures() const { return gesturesOf(p.host.calls); }

std::vector<std::string> gesturesOf(const std::vector<lumetra::ZovHostCall>& calls)
{
    std::vector<std::string> out;
    for (const lumetra::ZovHostCall& c : calls) {
        if (c.opcode == audioMasterBeginEdit)
            out.push_back("begin " + std::to_string(c.index));
        else if (c.opcode == audioMasterEndEdit)
            out.push_back("end " + std::to_string(c.index));
        else if (c.opcode == audioMasterAutomate)
            out.push_back("automate " + std::to_string(c.index));
    }
    return out;
}

CBitmap* solidBitmap(int32_t w, int32_t h, CColor top, CColor bottom, int32_t split)
{
    // A negative split gives top everywhere; otherwise rows from split down take bottom. The
    // caller owns the returned reference.
    lumetra::raster::PixelMap map(w, h, 32);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            map.setColor(x, y, CColor2RGBColor(split >= 0 && y >= split ? bottom : top));
    return new CBitmap(std::move(map));
}

}
