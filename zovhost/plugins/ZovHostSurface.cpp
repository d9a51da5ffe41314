// The host's editor surface: the plug-in gets pointers into one buffer of ours and nothing
// else, and every rectangle it invalidates or flushes is cut to that buffer.

#include "zovhost/plugins/ZovHostSurface.h"

#include <algorithm>

namespace lumetra {

// --- ZovHostSurface ----------------------------------------------------------------------

ZovHostSurface::ZovHostSurface()
{
    // The table holds the address of this object, and parent_ below the address of the table,
    // which is why the class cannot be copied.
    surface_.version = kZovSurfaceVersion;
    surface_.host = this;
    surface_.pixels = [](ZovSurface* s, int32_t* width, int32_t* height, int32_t* rowBytes) -> uint8_t* {
        ZovHostSurface* host = self(s);
        if (width != nullptr)
            *width = host->width_;
        if (height != nullptr)
            *height = host->height_;
        // A pixel takes 4 bytes and rows have no padding: a width of 100 gives 400 bytes a row.
        if (rowBytes != nullptr)
            *rowBytes = host->width_ * 4;
        return host->pixels_.empty() ? nullptr : host->pixels_.data();
    };
    surface_.invalidate = [](ZovSurface* s, const ERect* area) {
        // A null area marks nothing here, since clip refuses it, whereas flush takes null as the
        // whole surface.
        ZovHostSurface* host = self(s);
        URect r;
        if (host->clip(area, r))
            host->markDirty(r);
    };
    surface_.flush = [](ZovSurface* s, const ERect* area) {
        ZovHostSurface* host = self(s);
        URect r;
        if (area == nullptr)
            r = URect(0, 0, host->width_, host->height_);
        else if (!host->clip(area, r))
            return;
        host->markDirty(r);
    };
    surface_.getMouse = [](ZovSurface* s, int32_t* h, int32_t* v) {
        if (h != nullptr)
            *h = self(s)->mouseH_;
        if (v != nullptr)
            *v = self(s)->mouseV_;
    };
    surface_.getButtons = [](ZovSurface* s) { return self(s)->buttons_; };
    surface_.getModifiers = [](ZovSurface* s) { return self(s)->modifiers_; };
    // A pump from inside a pump (a plug-in waiting in its own event handler) does nothing:
    // the outer pass is still running.
    surface_.pump = [](ZovSurface* s, int32_t) {
        ZovHostSurface* me = self(s);
        if (me->host_ == nullptr || me->pumping_)
            return;
        // The flag is shared with popupMenu, so neither can start inside the other.
        me->pumping_ = true;
        me->host_->pump();
        me->pumping_ = false;
    };
    surface_.dispatchUpdate = [](ZovSurface*) { return int32_t(0); };
    surface_.popupMenu = [](ZovSurface* s, const ZovMenu* root, int32_t h, int32_t v, int32_t anchorItem,
                            int32_t* menuId, int32_t* item) {
        ZovHostSurface* me = self(s);
        // The results go into locals first, so the plug-in's variables stay untouched when nothing
        // is chosen.
        int32_t id = 0, index = -1;
        if (me->host_ == nullptr || root == nullptr || me->pumping_)
            return int32_t(0);
        // The menu runs its own event loop: no pump inside it.
        me->pumping_ = true;
        const bool chosen = me->host_->popupMenu(*root, h, v, anchorItem, id, index);
        me->pumping_ = false;
        if (!chosen)
            return int32_t(0);
        if (menuId != nullptr)
            *menuId = id;
        if (item != nullptr)
            *item = index;
        return int32_t(1);
    };
    surface_.setCursor = [](ZovSurface*, int32_t) {};
    surface_.setDropHandler = [](ZovSurface* s, ZovDropProc handler, void* user) {
        self(s)->dropHandler_ = handler;
        // Removing the handler also drops its user pointer, so no stale one is kept.
        self(s)->dropUser_ = handler != nullptr ? user : nullptr;
    };
    surface_.doubleClickTime = [](ZovSurface*) { return int32_t(500); };
    parent_.version = kZovEditorParentVersion;
    parent_.surface = &surface_;
}

bool ZovHostSurface::drop(int32_t kind, const std::string& data, int32_t h, int32_t v)
{
    // The right and bottom edges lie outside: on a surface 200 wide, h may be 0 to 199. An unsized
    // surface has sides of 0 and takes no drop.
    if (dropHandler_ == nullptr || h < 0 || v < 0 || h >= width_ || v >= height_)
        return false;
    try {
        return dropHandler_(dropUser_, kind, data.c_str(), data.size(), h, v) == 1;
    } catch (...) {
        return false; // the plug-in's failure is its own: the drop is not taken
    }
}

ZovHostSurface* ZovHostSurface::self(ZovSurface* surface) { return static_cast<ZovHostSurface*>(surface->host); }

bool ZovHostSurface::resize(int32_t width, int32_t height)
{
    // The bound also keeps the byte count small: 4000 x 4000 x 4 is 64000000. A refused size
    // leaves the old buffer and its size as they were.
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
        return false;
    width_ = width;
    height_ = height;
    // The assignment may move the buffer, so a pointer the plug-in got from pixels earlier must be
    // fetched again after a resize.
    pixels_.assign(size_t(width) * size_t(height) * 4, 0);
    // Dirty areas of the old size are forgotten, as they could reach past the new edges.
    dirty_ = URect();
    return true;
}

bool ZovHostSurface::clip(const ERect* area, URect& out) const
{
    if (area == nullptr)
        return false;
    // On a 200 x 100 surface, left -10, top 20, right 250, bottom 50 becomes 0, 20, 200, 50. An
    // area wholly outside ends with crossed or equal edges and counts as empty.
    out = URect(std::max<int32_t>(area->left, 0), std::max<int32_t>(area->top, 0),
                std::min<int32_t>(area->right, width_), std::min<int32_t>(area->bottom, height_));
    return !out.isEmpty();
}

void ZovHostSurface::markDirty(const URect& area)
{
    // One bounding rectangle is kept, not a list: (0, 0, 10, 10) and (90, 40, 100, 50) give (0, 0,
    // 100, 50). An empty rectangle is replaced, not joined, or its edges would stretch the result.
    if (dirty_.isEmpty())
        dirty_ = area;
    else
        dirty_ = URect(std::min(dirty_.left, area.left), std::min(dirty_.top, area.top),
                       std::max(dirty_.right, area.right), std::max(dirty_.bottom, area.bottom));
}

bool ZovHostSurface::takeDirty(URect& area)
{
    // Taking also clears, so a second call without new changes returns false.
    area = dirty_;
    dirty_ = URect();
    return !area.isEmpty();
}

void ZovHostSurface::setMouse(int32_t h, int32_t v, int32_t buttons, int32_t modifiers)
{
    mouseH_ = h;
    mouseV_ = v;
    buttons_ = buttons;
    modifiers_ = modifiers;
}

} // namespace lumetra
