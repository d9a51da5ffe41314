/*
 * Forwards drawing, mouse, key and wheel calls to the frame while one is set. open only records
 * the window and posts an update; a derived open makes the frame and hands it to setFrame, and
 * close destroys it. idle runs a posted update, then the frame's idle, then the surface's flush,
 * and doIdleStuff drives that same idle from a mouse-tracking loop.
 */
#include "effects/framework/editor/AEffGUIEditor.h"

#include "effects/framework/editor/CEditorFrame.h"
#include "effects/framework/editor/ZovBundle.h"
#include "effects/framework/editor/ZovClock.h"
#include "effects/framework/zov/ZovEffect.h"

int32_t AEffGUIEditor::knobMode = 0;

AEffGUIEditor::AEffGUIEditor(ZovEffect* e) : AEffEditor(e)
{
    lastTicks = getTicks();
    InitMachOLibrary();
    if (e)
        e->setEditor(this);
}

AEffGUIEditor::~AEffGUIEditor()
{
    delete frame;
    frame = nullptr;
    ExitMachOLibrary();
}

uint32_t AEffGUIEditor::getTicks() { return zovclock::nowMs(); }

// Answers null unless both the parent and its surface have at least the known version, so callers
// must test the result.
ZovSurface* AEffGUIEditor::getSurface() const
{
    auto* parent = static_cast<ZovEditorParent*>(systemWindow);
    if (!parent || parent->version < kZovEditorParentVersion || !parent->surface ||
        parent->surface->version < kZovSurfaceVersion)
        return nullptr;
    return parent->surface;
}

void AEffGUIEditor::setFrame(CEditorFrame* newFrame)
{
    if (frame != newFrame)
        delete frame;
    frame = newFrame;
}

intptr_t AEffGUIEditor::getRect(ERect** r)
{
    if (r)
        *r = &rect;
    return 1;
}

intptr_t AEffGUIEditor::open(void* window)
{
    postUpdate();
    systemWindow = window;
    return 0;
}

void AEffGUIEditor::close()
{
    setFrame(nullptr);
    systemWindow = nullptr;
}

void AEffGUIEditor::idle()
{
    if (updateFlag.exchange(0, std::memory_order_relaxed))
        update();
    if (frame)
        frame->editorIdle();
    if (ZovSurface* surface = getSurface(); surface && surface->flush)
        surface->flush(surface, nullptr);
}

void AEffGUIEditor::draw(ERect* area)
{
    if (frame)
        frame->editorDraw(area);
}

intptr_t AEffGUIEditor::mouse(int32_t x, int32_t y)
{
    if (frame)
        frame->editorMouse(x, y);
    return 1;
}

intptr_t AEffGUIEditor::onKeyDown(ZovKeyCode& key) { return frame ? frame->editorKeyDown(key) : -1; }
intptr_t AEffGUIEditor::onKeyUp(ZovKeyCode& key) { return frame ? frame->editorKeyUp(key) : -1; }

intptr_t AEffGUIEditor::setKnobMode(int32_t mode)
{
    knobMode = mode;
    return 1;
}

bool AEffGUIEditor::onWheel(float distance) { return frame ? frame->editorWheel(distance) : false; }

void AEffGUIEditor::setParameter(int32_t, float) { postUpdate(); }
void AEffGUIEditor::setParamArray(int32_t, void*, int32_t, unsigned long) {}
void AEffGUIEditor::setSampleRate(float) {}

// Called while a control tracks the mouse: lets the host's loop run, idles the editor at most
// every 100 ms, and gives the host its idle call. Times compare by signed difference so the
// millisecond counter may wrap.
void AEffGUIEditor::doIdleStuff()
{
    uint32_t now = getTicks();
    ZovSurface* surface = getSurface();
    // lastTicks holds the time the next idle is due. With 1100 due and now 1030, the pump moves
    // now to 1034, 66 ms remain and the call returns; at 1060 only 36 remain, so it idles and the
    // next is due at 1164.
    if (int32_t(now - lastTicks) < 0) {
        if (surface && surface->pump)
            surface->pump(surface, 4);
        now += 4;
        if (int32_t(lastTicks - now) > 50)
            return;
    }
    idle();
    if (surface && surface->dispatchUpdate)
        surface->dispatchUpdate(surface);
    lastTicks = now + 100;
    // masterIdle may lead the host back into this method; the flag keeps such a nested call from
    // calling the host again.
    if (!inIdleStuff && effect) {
        inIdleStuff = true;
        effect->masterIdle();
        inIdleStuff = false;
    }
}
