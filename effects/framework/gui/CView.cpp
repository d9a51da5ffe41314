/*
 * Gives views their default behaviour and runs the frame that holds them. Views paint through a
 * port into an off-screen 32-bit pixel map, and flushWindow copies the changed areas to the host
 * surface. Host events come in through the editor functions and go to the focus view, the modal
 * view or the list, where the last added view is on top and is asked first. Edit gestures travel
 * the other way, from a control's tag through the tag table to the effect's parameters.
 */
#include "effects/framework/gui/CView.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "effects/framework/editor/AEffGUIEditor.h"
#include "effects/framework/zov/ZovEffectX.h"

namespace raster = lumetra::raster;

CView::CView(const CRect& s) : size(s), mouseableArea(s) {}

void CView::draw(CDrawContext*) { setDirty(false); }

bool CView::checkUpdate(CRect& r)
{
    return r.left <= size.right && r.right >= size.left && r.top <= size.bottom && r.bottom >= size.top;
}

void CView::update(CDrawContext* context)
{
    if (isDirty()) {
        draw(context);
        // Cleared here as well, because an override of draw need not clear the flag, and the view
        // would then be painted on every update.
        setDirty(false);
    }
}

bool CView::onDrop(void**, int32_t, int32_t, CPoint&) { return false; }
bool CView::onWheel(CDrawContext*, const CPoint&, float) { return false; }

void CView::setViewSize(CRect& r)
{
    size = r;
    setDirty();
}

AEffGUIEditor* CView::getEditor() { return parent ? parent->getEditor() : nullptr; }

// May delete the view, so the caller must not use the pointer afterwards unless it holds a
// reference of its own. A count that is already zero is left alone.
void CView::forget()
{
    if (nbReference > 0 && --nbReference == 0)
        delete this;
}

// Goes through the frame, which supplies the context and flushes at once. Without a parent nothing
// happens.
void CView::redraw()
{
    if (parent)
        parent->draw(this);
}

// ---------------------------------------------------------------------------------------------

CFrame::CFrame(const CRect& s, ZovSurface* w, AEffGUIEditor* e) : CView(s), editor(e), window(w)
{
    // The buffer reaches from the origin to the right and bottom edges, so right and bottom serve
    // as width and height. Negative edges become 0, and large ones are capped at kMaxExtent.
    int32_t width = std::max(0, s.right), height = std::max(0, s.bottom);
    try {
        windowBuffer = std::make_unique<raster::PixelMap>(std::min(width, int32_t(raster::PixelMap::kMaxExtent)),
                                                          std::min(height, int32_t(raster::PixelMap::kMaxExtent)), 32);
        windowPort = std::make_unique<raster::Port>(*windowBuffer);
    } catch (const std::exception&) {
        // The port was built on the buffer, so it goes first. With both empty the frame still
        // exists, but flushWindow and editorMouse return early.
        windowPort.reset();
        windowBuffer.reset();
    }
    if (window)
        setDropActive(true);
    // Built last because it takes the port's pointer, which is null if the buffer could not be
    // made.
    frameContext = std::make_unique<CDrawContext>(this, window, windowPort.get());
}

CFrame::~CFrame()
{
    setCursor(0);
    // The host holds this frame as the handler's user pointer, so the handler is withdrawn before
    // anything is torn down.
    setDropActive(false);
    removeAll(true);
    if (background)
        background->forget();
}

bool CFrame::setDropActive(bool active)
{
    if (!window || !window->setDropHandler)
        return false;
    window->setDropHandler(window, active ? &CFrame::dropProc : nullptr, active ? this : nullptr);
    dropActive = active;
    return true;
}

void CFrame::flushWindow()
{
    if (!windowPort || !windowBuffer)
        return;
    raster::Region dirtyArea = windowPort->takeDirty();
    if (dirtyArea.isEmpty() || !window || !window->pixels)
        return;
    int32_t w = 0, h = 0, rowBytes = 0;
    uint8_t* dst = window->pixels(window, &w, &h, &rowBytes);
    if (!dst)
        return;
    for (const raster::Rect& r : dirtyArea.rects()) {
        // Clipped to the smaller of surface and buffer, as their sizes can differ: with a buffer
        // 400 wide and a surface 300 wide, copying stops before column 300.
        raster::Rect c = raster::sect(r, raster::rect(0, 0, std::min(w, windowBuffer->width()),
                                                      std::min(h, windowBuffer->height())));
        if (c.isEmpty())
            continue;
        for (int y = c.top; y < c.bottom; ++y) {
            const uint8_t* src = windowBuffer->row(y) + c.left * 4;   // A, R, G, B
            uint8_t* out = dst + int64_t(y) * rowBytes + c.left * 4;  // R, G, B, A
            for (int x = c.left; x < c.right; ++x, src += 4, out += 4) {
                // Alpha moves from the first byte to the last: FF 10 20 30 becomes 10 20 30 FF.
                out[0] = src[1];
                out[1] = src[2];
                out[2] = src[3];
                out[3] = src[0];
            }
        }
        if (window->invalidate) {
            ERect e{c.top, c.left, c.bottom, c.right};
            window->invalidate(window, &e);
        }
    }
}

// Paints from back to front: background, views in list order, then the modal view. Input walks the
// list backwards to match. Clearing firstDrawPending is what lets idle start its updates.
void CFrame::draw(CDrawContext* context)
{
    firstDrawPending = false;
    if (background) {
        CRect all(0, 0, background->getWidth(), background->getHeight());
        background->draw(context, all);
    }
    for (CView* v : views)
        v->draw(context);
    if (modalView)
        modalView->draw(context);
    setDirty(false);
}

void CFrame::drawRect(CDrawContext* context, CRect& r)
{
    if (background) {
        CRect part = r;
        // The offset equals the corner of the rectangle, so the patch lines up with a full draw:
        // an area starting at 50, 20 gets the picture from 50, 20 on.
        background->draw(context, part, CPoint(r.left, r.top));
    }
    for (CView* v : views)
        if (v->checkUpdate(r))
            v->drawRect(context, r);
    if (modalView && modalView->checkUpdate(r))
        modalView->drawRect(context, r);
}

void CFrame::draw(CView* view)
{
    if (!frameContext)
        return;
    // A null view, or one that is neither in the list nor modal, leads to a redraw of the whole
    // frame.
    if (view && (isChild(view) || view == modalView))
        view->draw(frameContext.get());
    else
        draw(frameContext.get());
    flushWindow();
}

void CFrame::update(CDrawContext* context)
{
    if (!visible)
        return;
    // While a modal view is open only it is updated; dirty views beneath it keep their flags until
    // it closes.
    if (modalView)
        modalView->update(context);
    else if (isDirty()) {
        draw(context);
        setDirty(false);
    } else {
        for (CView* v : views)
            v->update(context);
    }
    flushWindow();
    if (window && window->flush)
        window->flush(window, nullptr);
}

bool CFrame::isSomethingDirty()
{
    // An open modal view always counts, so idle keeps calling update; that in turn paints the view
    // only when it is dirty.
    if (modalView || isDirty())
        return true;
    return std::any_of(views.begin(), views.end(), [](CView* v) { return v->isDirty(); });
}

// Waits for the first full draw, so that no single view is painted before the background is there.
void CFrame::idle()
{
    if (visible && !firstDrawPending && isSomethingDirty())
        update(frameContext.get());
}

void CFrame::mouse(CDrawContext* context, CPoint& where)
{
    // Every click first ends the current edit, even a click on the edited field itself. The
    // pointer is cleared before looseFocus, so code called from there finds no edit view.
    if (CView* old = editView) {
        editView = nullptr;
        old->looseFocus(context);
    }
    if (modalView) {
        // A click outside the modal view is dropped and does not reach the views beneath.
        if (modalView->hitTest(where))
            modalView->mouse(context, where);
        return;
    }
    for (auto it = views.rbegin(); it != views.rend(); ++it) {
        CView* v = *it;
        if (v->getMouseEnabled() && v->hitTest(where)) {
            v->mouse(context, where);
            // Only the topmost enabled view under the point gets the click. Returning at once also
            // matters because the handler may have changed the list, which would invalidate the
            // iterator.
            return;
        }
    }
}

// A result of -1 means "not handled" and passes the key on: edit view, modal view, then the list
// from the top. The first other result ends the search. An edit view that is also in the list is
// asked a second time if it declined.
int32_t CFrame::onKeyDown(ZovKeyCode& key)
{
    int32_t result = -1;
    if (editView)
        result = editView->onKeyDown(key);
    if (result == -1 && modalView)
        result = modalView->onKeyDown(key);
    for (auto it = views.rbegin(); result == -1 && it != views.rend(); ++it)
        result = (*it)->onKeyDown(key);
    return result;
}

int32_t CFrame::onKeyUp(ZovKeyCode& key)
{
    int32_t result = -1;
    if (editView)
        result = editView->onKeyUp(key);
    if (result == -1 && modalView)
        result = modalView->onKeyUp(key);
    for (auto it = views.rbegin(); result == -1 && it != views.rend(); ++it)
        result = (*it)->onKeyUp(key);
    return result;
}

bool CFrame::onWheel(CDrawContext* context, const CPoint&, float distance)
{
    CView* view = getCurrentView();
    if (!view)
        return false;
    // The location passed in is ignored and the pointer's present position used, since editorWheel
    // has only a distance to give.
    CPoint where;
    getCurrentLocation(where);
    return view->onWheel(context ? context : frameContext.get(), where, distance);
}

bool CFrame::onDrop(void** items, int32_t count, int32_t type, CPoint& where)
{
    if (modalView || editView)
        return false;
    for (auto it = views.rbegin(); it != views.rend(); ++it) {
        CView* v = *it;
        // Unlike a click, a drop that a view declines goes on to the next view under the point.
        if (v->getMouseEnabled() && v->hitTest(where) && v->onDrop(items, count, type, where))
            return true;
    }
    return false;
}

int32_t CFrame::dropProc(void* user, int32_t kind, const char* data, size_t length, int32_t h, int32_t v)
{
    auto* frame = static_cast<CFrame*>(user);
    if (!frame || !data)
        return 0;
    CPoint where(h, v);
    if (kind == kZovDropPaths) {
        // One path a line; each becomes a terminated text the views are handed.
        std::vector<std::string> paths;
        std::string text(data, length);
        size_t start = 0;
        // Empty lines are skipped: "a\n\nb" gives "a" and "b". After the last piece start is one
        // past the size, which ends the loop.
        while (start <= text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            if (end > start)
                paths.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        if (paths.empty())
            return 0;
        std::vector<void*> items;
        // Filled only once paths is complete, because a later push_back could move the strings.
        // The pointers die with this call, so a view must copy what it wants to keep.
        for (std::string& p : paths)
            items.push_back(p.data());
        frame->onDrop(items.data(), int32_t(items.size()), 0, where);
        return 1;
    }
    if (kind == kZovDropText) {
        std::string text(data, length);
        void* items[1] = {text.data()};
        // For text, type is 1 and count is the length in bytes; for paths, type is 0 and count is
        // the number of items.
        frame->onDrop(items, int32_t(std::min<size_t>(length, INT32_MAX)), 1, where);
    }
    return 0;
}

// Takes no reference of its own: the caller's passes to the frame, and removal with forget drops
// it. On failure the list is unchanged and the view still belongs to the caller.
bool CFrame::addView(CView* view)
{
    if (!view)
        return false;
    try {
        if (views.size() == views.capacity())
            views.reserve(views.size() + 20);
        views.push_back(view);
    } catch (const std::exception&) {
        return false;
    }
    // The parent is set first so that attached can already use it.
    view->setParent(this);
    view->attached(this);
    return true;
}

bool CFrame::removeView(CView* view, const bool& withForget)
{
    auto it = std::find(views.begin(), views.end(), view);
    if (it == views.end())
        return false;
    // The view leaves the list and the focus before it is told, and forget comes last because it
    // may delete the view.
    views.erase(it);
    if (editView == view)
        editView = nullptr;
    view->removed(this);
    if (withForget)
        view->forget();
    return true;
}

// False can also mean that the view was added but its mapping failed, as with a negative tag; the
// view then stays in the frame.
bool CFrame::addViewExt(CView* view, int tag, int count, int* parameters)
{
    if (!addView(view))
        return false;
    return setTag2OpcodeMapping(tag, count, parameters);
}

bool CFrame::setTag2OpcodeMapping(int tag, int count, int* parameters)
{
    if (tag < 0)
        return false;
    if (tag > highestTag) {
        try {
            // Grows with room to spare: tag 5 on an empty table makes 26 entries, and highestTag
            // becomes 25, the last valid index. It changes only after the resize has succeeded.
            tagTable.resize(size_t(tag) + 20 + 1);
        } catch (const std::exception&) {
            return false;
        }
        highestTag = tag + 20;
    }
    TagEntry& entry = tagTable[size_t(tag)];
    // At most 20 parameters are kept; a null list maps the tag to none.
    entry.count = parameters ? std::clamp(count, 0, kMaxParametersPerTag) : 0;
    for (int i = 0; i < entry.count; ++i)
        entry.parameters[i] = parameters[i];
    return true;
}

bool CFrame::removeAll(const bool& withForget)
{
    if (editView) {
        editView->looseFocus(nullptr);
        editView = nullptr;
    }
    std::vector<CView*> old;
    // The list is emptied before any view is called, so callbacks see a frame without views and
    // cannot disturb the loop.
    old.swap(views);
    for (CView* v : old) {
        v->removed(this);
        if (withForget)
            v->forget();
    }
    tagTable.clear();
    // Back to the state without mappings, in which beginEdit and endEdit pass tags straight
    // through.
    highestTag = -1;
    return true;
}

bool CFrame::isChild(CView* view) { return view && std::find(views.begin(), views.end(), view) != views.end(); }

CView* CFrame::getView(int32_t index)
{
    return index >= 0 && index < int32_t(views.size()) ? views[size_t(index)] : nullptr;
}

bool CFrame::setModalView(CView* view)
{
    // One modal view at a time: a second is refused until the slot has been cleared with null. The
    // slot takes no reference.
    if (modalView && view)
        return false;
    if (modalView)
        modalView->removed(this);
    modalView = view;
    if (modalView)
        modalView->attached(this);
    return true;
}

void CFrame::setEditView(CView* view)
{
    CView* old = editView;
    // Stored before the old view loses focus, so a looseFocus that asks the frame already sees the
    // new edit view.
    editView = view;
    if (old && old != view)
        old->looseFocus(nullptr);
}

void CFrame::setBackground(CBitmap* bitmap) { swapCounted(background, bitmap); }

CView* CFrame::getCurrentView()
{
    if (modalView)
        return modalView;
    CPoint where;
    getCurrentLocation(where);
    for (auto it = views.rbegin(); it != views.rend(); ++it)
        if ((*it)->hitTest(where))
            return *it;
    return nullptr;
}

bool CFrame::getCurrentLocation(CPoint& where)
{
    if (!frameContext)
        return false;
    frameContext->getMouseLocation(where);
    return true;
}

void CFrame::setCursor(int32_t type)
{
    if (!window || !window->setCursor)
        return;
    switch (type) {
    case 0: window->setCursor(window, kZovCursorArrow); break;
    case 1: window->setCursor(window, kZovCursorNotAllowed); break;   // the nearest to a watch
    case 2: case 3: case 5: case 6: window->setCursor(window, kZovCursorCrosshair); break;
    case 4: window->setCursor(window, kZovCursorCopy); break;
    default: break;
    }
}

int32_t CFrame::getKnobMode() { return AEffGUIEditor::getKnobMode(); }
uint32_t CFrame::getTicks() { return AEffGUIEditor::getTicks(); }

void CFrame::doIdleStuff()
{
    if (editor)
        editor->doIdleStuff();
}

namespace {
ZovEffectX* effectOf(AEffGUIEditor* editor)
{
    // An effect of another type gives null, and the edit calls then do nothing.
    return editor ? dynamic_cast<ZovEffectX*>(editor->getEffect()) : nullptr;
}
}

void CFrame::beginEdit(int32_t tag)
{
    ZovEffectX* effect = effectOf(editor);
    if (!effect)
        return;
    // Until a mapping is set, the tag itself is the parameter index. With a table one gesture fans
    // out: tag 3 mapped to 7 and 8 begins an edit on both.
    if (kZovFrameworkOld || highestTag < 0) {
        effect->beginEdit(tag);
        return;
    }
    // A tag outside the table stands for no parameter.
    if (tag < 0 || tag >= int32_t(tagTable.size()))
        return;
    const TagEntry& entry = tagTable[size_t(tag)];
    for (int i = 0; i < entry.count; ++i)
        effect->beginEdit(entry.parameters[i]);
}

// Looks the tag up again, so the mapping must not change between beginEdit and endEdit, or edits
// that were begun would stay open.
void CFrame::endEdit(int32_t tag)
{
    ZovEffectX* effect = effectOf(editor);
    if (!effect)
        return;
    if (kZovFrameworkOld || highestTag < 0) {
        effect->endEdit(tag);
        return;
    }
    if (tag < 0 || tag >= int32_t(tagTable.size()))
        return;
    const TagEntry& entry = tagTable[size_t(tag)];
    for (int i = 0; i < entry.count; ++i)
        effect->endEdit(entry.parameters[i]);
}

void CFrame::editorDraw(const ERect*)
{
    if (frameContext)
        draw(frameContext.get());
    flushWindow();
}

void CFrame::editorMouse(int32_t x, int32_t y)
{
    if (!windowPort)
        return;
    // Lives for this one event only, so a view must not keep the pointer after its handler
    // returns.
    CDrawContext context(this, window, windowPort.get());
    CPoint where(x, y);
    mouse(&context, where);
    flushWindow();
}

intptr_t CFrame::editorKeyDown(ZovKeyCode& key)
{
    int32_t result = onKeyDown(key);
    flushWindow();
    return result;
}

intptr_t CFrame::editorKeyUp(ZovKeyCode& key) { return onKeyUp(key); }

bool CFrame::editorWheel(float distance)
{
    bool result = onWheel(nullptr, CPoint(), distance);
    flushWindow();
    return result;
}
