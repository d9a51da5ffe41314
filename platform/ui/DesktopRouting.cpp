/*
 * Takes one event at a time from the window server and turns it into server calls and optional
 * callbacks. step hands its record to dispatch even when the wait brought nothing, so a null event
 * ends in onOther. dispatch switches on the event kind and, for a press, on the part hit.
 */
#include "platform/ui/DesktopRouting.h"

namespace lumetra::ui {

bool DesktopRouting::step(uint32_t sleepTicks)
{
    EventRecord e;
    const bool got = server_.waitNextEvent(everyEvent, e, sleepTicks);
    dispatch(e);
    return got;
}

void DesktopRouting::dispatch(const EventRecord& e)
{
    switch (e.what) {
    case mouseDown: {
        Window* w = nullptr;
        const int16_t part = server_.findWindow(e.where, &w);
        switch (part) {
        case inMenuBar:
            lastChoice_ = server_.menuSelect(e.where);
            server_.hiliteMenu(0);
            if (lastChoice_ && onMenu)
                onMenu(lastChoice_);
            break;
        case inDrag:
            server_.dragWindow(w, e.where, raster::insetRect(server_.desktopRect(), 4, 4));
            break;
        case inGoAway:
            // onClose is asked only after trackGoAway succeeds; unset counts as yes, and false
            // keeps the window.
            if (server_.trackGoAway(w, e.where) && (!onClose || onClose(w)))
                server_.disposeWindow(w);
            break;
        case inGrow: {
            const int32_t size = server_.growWindow(w, e.where, raster::rect(80, 20, 10000, 10000));
            if (size) {
                // Both dimensions come packed in one number: 0x012C0190 passes 400 from the low
                // half, then 300 from the high half.
                server_.sizeWindow(w, size & 0xFFFF, size >> 16);
                if (onResize)
                    onResize(w);
            }
            break;
        }
        case inZoomIn:
        case inZoomOut:
            if (server_.trackBox(w, e.where, part)) {
                server_.zoomWindow(w, part);
                if (onResize)
                    onResize(w);
            }
            break;
        case inCollapseBox:
            if (server_.trackBox(w, e.where, part))
                server_.collapseWindow(w, !w->isCollapsed());
            break;
        case inContent:
            // The click that selects a window is used up by that and does not reach onContent;
            // floating and overlay windows get theirs without being selected.
            if (w != server_.frontNonFloatingWindow() && w->windowClass() != WindowClass::floating &&
                w->windowClass() != WindowClass::overlay)
                server_.selectWindow(w);
            else if (onContent)
                onContent(w, e);
            break;
        default:
            break;
        }
        break;
    }
    case mouseUp:
        break;
    case keyDown:
        // A command key runs its menu item, as a choice with the mouse does.
        if (e.modifiers & cmdKey) {
            // Without a matching item the choice is 0 and the key goes on to onKey.
            if (const int32_t choice = server_.menuKey(charCodeOf(e))) {
                lastChoice_ = choice;
                server_.hiliteMenu(0);
                if (onMenu)
                    onMenu(choice);
                break;
            }
        }
        [[fallthrough]];
    case autoKey:
    case keyUp:
        if (onKey)
            onKey(e);
        break;
    case updateEvt: {
        Window* w = reinterpret_cast<Window*>(e.message);
        // The event carries a bare pointer, so ownership is checked before w is dereferenced: the
        // window may have been disposed since.
        if (!server_.owns(w))
            break;
        server_.beginUpdate(w);
        w->port().setBackColor(raster::kWhite);
        w->port().eraseRect(w->pixels().bounds());
        if (onDraw)
            onDraw(w);
        server_.endUpdate(w);
        break;
    }
    case kHighLevelEvent:
        server_.processAppleEvent(e);
        break;
    default:
        if (onOther)
            onOther(e);
        break;
    }
}

} // namespace lumetra::ui
