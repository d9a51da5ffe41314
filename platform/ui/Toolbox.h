/*
 * Forwards classic free-function calls to the one WindowServer, which holds the state behind them.
 * Most are a single call; a few add a convention of their own, such as default limits for a null
 * rectangle or selecting a window after moving it. Pointers to events and points are dereferenced
 * without a check, so callers must pass real ones.
 */
#pragma once
// The classic calls over the process-wide window server (WindowServer::instance()), for
// code written against them. Points are global: the server keeps no current port, so
// GetMouse answers what GetMouse and LocalToGlobal answer together.

#include "platform/ui/WindowServer.h"

namespace lumetra::ui {

inline WindowServer& server() { return WindowServer::instance(); }

// --- events
inline bool WaitNextEvent(uint16_t mask, EventRecord* e, uint32_t sleep)
{
    return server().waitNextEvent(mask, *e, sleep);
}
inline bool GetNextEvent(uint16_t mask, EventRecord* e) { return server().getNextEvent(mask, *e); }
inline bool EventAvail(uint16_t mask, EventRecord* e) { return server().eventAvail(mask, *e); }
inline void FlushEvents(uint16_t mask, uint16_t stopMask) { server().flushEvents(mask, stopMask); }
inline void PostEvent(uint16_t what, uintptr_t message) { server().postEvent(what, message); }
inline bool Button() { return server().button(); }
inline bool StillDown() { return server().stillDown(); }
inline bool WaitMouseUp() { return server().waitMouseUp(); }
inline void GetMouse(Point* where) { *where = server().mouse(); }
inline void GetKeys(KeyMap& keys) { keys = server().keys(); }
inline uint32_t GetDblTime() { return server().doubleClickTicks(); }
inline bool CheckEventQueueForUserCancel() { return server().checkUserCancel(); }
inline int16_t AEProcessAppleEvent(const EventRecord* e) { return server().processAppleEvent(*e); }

// --- windows
inline int16_t FindWindow(Point where, WindowRef* window) { return server().findWindow(where, window); }
inline WindowRef FrontWindow() { return server().frontWindow(); }
inline WindowRef FrontNonFloatingWindow() { return server().frontNonFloatingWindow(); }
inline void ShowWindow(WindowRef w) { server().showWindow(w); }
inline void HideWindow(WindowRef w) { server().hideWindow(w); }
// The expression picks one of two void calls; neither selects the window here.
inline void ShowHide(WindowRef w, bool show) { show ? server().showWindow(w) : server().hideWindow(w); }
inline void SelectWindow(WindowRef w) { server().selectWindow(w); }
inline void BringToFront(WindowRef w) { server().bringToFront(w); }
inline void SendBehind(WindowRef w, WindowRef behind) { server().sendBehind(w, behind); }
inline void HiliteWindow(WindowRef w, bool on) { server().hiliteWindow(w, on); }
inline void DisposeWindow(WindowRef w) { server().disposeWindow(w); }
// The window is moved first and selected only if `front` is set; otherwise no selection is asked
// for.
inline void MoveWindow(WindowRef w, int h, int v, bool front)
{
    server().moveWindow(w, h, v);
    if (front)
        server().selectWindow(w);
}
// The last argument is accepted for the classic signature and has no effect.
inline void SizeWindow(WindowRef w, int width, int height, bool) { server().sizeWindow(w, width, height); }
inline void CollapseWindow(WindowRef w, bool collapse) { server().collapseWindow(w, collapse); }
// A null window counts as not collapsed.
inline bool IsWindowCollapsed(WindowRef w) { return w && w->isCollapsed(); }
inline void SetWTitle(WindowRef w, std::string title) { server().setTitle(w, std::move(title)); }
// This and GetWRefCon go straight to the window, not through the server, so `w` must not be null.
inline void SetWRefCon(WindowRef w, uintptr_t value) { w->setRefCon(value); }
inline uintptr_t GetWRefCon(WindowRef w) { return w->refCon(); }
inline void InvalWindowRect(WindowRef w, const Rect& r) { server().invalidate(w, r); }
inline void InvalWindowRgn(WindowRef w, const Region& r) { server().invalidate(w, r); }
inline void ValidWindowRect(WindowRef w, const Rect& r) { server().validate(w, r); }
inline void BeginUpdate(WindowRef w) { server().beginUpdate(w); }
inline void EndUpdate(WindowRef w) { server().endUpdate(w); }
inline bool TrackGoAway(WindowRef w, Point start) { return server().trackGoAway(w, start); }
inline bool TrackBox(WindowRef w, Point start, int16_t part) { return server().trackBox(w, start, part); }
// Null bounds become the desktop inset by 4 on each side. They limit the pointer, not the window's
// frame, so parts of the window may still leave the desktop.
inline void DragWindow(WindowRef w, Point start, const Rect* bounds)
{
    server().dragWindow(w, start, bounds ? *bounds : raster::insetRect(server().desktopRect(), 4, 4));
}
// Null limits allow widths from 80 and heights from 20, both up to 10000. The answer is 0 for no
// change, else height in the high word and width in the low one, which the caller passes on to
// SizeWindow.
inline int32_t GrowWindow(WindowRef w, Point start, const Rect* limits)
{
    return server().growWindow(w, start, limits ? *limits : raster::rect(80, 20, 10000, 10000));
}
inline void ZoomWindowIdeal(WindowRef w, int16_t part) { server().zoomWindow(w, part); }
inline int getTitleBarHeight() { return kTitleBarHeight; }
inline const Region& GetGrayRgn() { return server().grayRegion(); }
inline int16_t GetMBarHeight() { return kMenuBarHeight; }

// --- menus
inline int32_t MenuSelect(Point start) { return server().menuSelect(start); }
// `top` comes before `left`, the reverse of the horizontal-first order of MoveWindow. The pane is
// placed so that item `popUpItem` lies at that point, as far as the screen allows; 0 comes back
// when nothing is chosen.
inline int32_t PopUpMenuSelect(Menu* menu, int top, int left, int popUpItem)
{
    return server().popUpMenuSelect(menu, top, left, popUpItem);
}
// A choice from MenuSelect leaves its title highlighted, so the program calls this with 0 once the
// command has been carried out.
inline void HiliteMenu(int16_t id) { server().hiliteMenu(id); }
inline void DrawMenuBar() { server().drawMenuBar(); }

// --- cursor and clipboard
inline void SetCursor(const Cursor& c) { server().setCursor(c); }
// Hides nest, so one ShowCursor may not be enough: after three hides the loop has three to undo.
// The arrow is set first, so the pointer already has that shape when it reappears.
inline void InitCursor()
{
    server().setCursor(arrowCursor());
    while (!server().cursorShown())
        server().showCursor();
}
inline void HideCursor() { server().hideCursor(); }
inline void ShowCursor() { server().showCursor(); }
// Empties the host's clipboard text as well as the server's own copy.
inline void ClearCurrentScrap() { server().clearScrap(); }

} // namespace lumetra::ui
