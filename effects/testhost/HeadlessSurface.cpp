/*
 * Implements the surface's function table in memory, so that an editor can run without a window.
 * Input, time and menu choices come from queues and fields set beforehand, while repaint requests,
 * pumps and popups are recorded for later inspection. Each callback gets back to its object
 * through the surface pointer it is handed.
 */
#include "effects/testhost/HeadlessSurface.h"

#include <algorithm>

namespace lumetra {

// pixels is sized from the members width and height, so both must be declared before it.
HeadlessSurface::HeadlessSurface(int32_t w, int32_t h)
    : width(w > 0 ? w : 1), height(h > 0 ? h : 1), pixels(size_t(width) * size_t(height) * 4, 0)
{
    table.version = kZovSurfaceVersion;
    // The table points back at this object and editorParent points at the table, so the object
    // must stay where it was built.
    table.host = this;
    table.pixels = [](ZovSurface* s, int32_t* w, int32_t* h, int32_t* rowBytes) -> uint8_t* {
        HeadlessSurface* me = self(s);
        if (w)
            *w = me->width;
        if (h)
            *h = me->height;
        if (rowBytes)
            *rowBytes = me->width * 4;
        return me->pixels.data();
    };
    table.invalidate = [](ZovSurface* s, const ERect* area) {
        HeadlessSurface* me = self(s);
        // A null area stands for the whole surface.
        me->invalidated.push_back(area ? *area : ERect{0, 0, int16_t(me->height), int16_t(me->width)});
    };
    table.flush = [](ZovSurface* s, const ERect*) { ++self(s)->flushCount; };
    table.getMouse = [](ZovSurface* s, int32_t* h, int32_t* v) {
        if (h)
            *h = self(s)->current.h;
        if (v)
            *v = self(s)->current.v;
    };
    table.getButtons = [](ZovSurface* s) { return self(s)->current.buttons; };
    table.getModifiers = [](ZovSurface* s) { return self(s)->current.modifiers; };
    table.pump = [](ZovSurface* s, int32_t ms) {
        HeadlessSurface* me = self(s);
        me->pumpCalls.push_back(ms);
        me->clock += uint32_t(std::max(ms, 0));
        // One scripted state is taken per pump, and the last stays current once the queue is
        // empty: with two queued, a third pump repeats the second.
        if (!me->scripted.empty()) {
            me->current = me->scripted.front();
            me->scripted.pop_front();
        }
    };
    table.dispatchUpdate = [](ZovSurface* s) -> int32_t {
        HeadlessSurface* me = self(s);
        if (me->invalidated.empty())
            return 0;
        // Cleared before onUpdate runs, so areas invalidated during the callback wait for the next
        // dispatchUpdate instead of being lost.
        me->invalidated.clear();
        ++me->updateCount;
        if (me->onUpdate)
            me->onUpdate();
        return 1;
    };
    table.popupMenu = [](ZovSurface* s, const ZovMenu* root, int32_t h, int32_t v, int32_t anchor, int32_t* menuId,
                         int32_t* item) -> int32_t {
        HeadlessSurface* me = self(s);
        std::vector<std::string> texts;
        if (root)
            for (int32_t i = 0; i < root->count; ++i)
                texts.push_back(root->items[i].text ? root->items[i].text : "");
        me->popups.push_back(texts);
        PopupRecord record{h, v, anchor, {}};
        // The list is read from the front while submenus join at the back, so the root comes
        // first, then its submenus in item order, then theirs. A null root is skipped and leaves a
        // record without menus.
        std::vector<const ZovMenu*> pending{root};
        // Menus in depth-first order; a bound keeps a malformed (cyclic) tree from looping.
        for (size_t next = 0; next < pending.size() && pending.size() < 4096; ++next) {
            const ZovMenu* menu = pending[next];
            if (!menu)
                continue;
            std::vector<PopupItem> items;
            for (int32_t i = 0; i < menu->count; ++i) {
                const ZovMenuItem& it = menu->items[i];
                items.push_back({it.text ? it.text : "", it.flags, it.commandKey, it.glyph, it.modifiers,
                                 it.submenu ? it.submenu->id : 0});
                if (it.submenu)
                    pending.push_back(it.submenu);
            }
            record.menus.emplace_back(menu->id, std::move(items));
        }
        me->popupRecords.push_back(std::move(record));
        // The popup is already recorded here, so a test can inspect it even when no answer was
        // queued.
        if (me->popupAnswers.empty())
            return 0;
        PopupAnswer answer = me->popupAnswers.front();
        me->popupAnswers.pop_front();
        // An answer without a choice is used up all the same, and menuId and item stay untouched.
        if (!answer.chosen)
            return 0;
        if (menuId)
            *menuId = answer.menuId;
        if (item)
            *item = answer.item;
        return 1;
    };
    table.setCursor = [](ZovSurface* s, int32_t cursor) { self(s)->cursor = cursor; };
    table.setDropHandler = [](ZovSurface* s, ZovDropProc handler, void* user) {
        self(s)->dropHandler = handler;
        self(s)->dropUser = user;
    };
    table.doubleClickTime = [](ZovSurface* s) { return std::max<int32_t>(self(s)->doubleClickMs, 250); };
    editorParent.version = kZovEditorParentVersion;
    editorParent.surface = &table;
}

int32_t HeadlessSurface::drop(int32_t kind, const std::string& data, int32_t h, int32_t v)
{
    // The size goes along with the pointer, so data may contain zero bytes. Without a handler the
    // drop returns 0.
    return dropHandler ? dropHandler(dropUser, kind, data.data(), data.size(), h, v) : 0;
}

uint32_t HeadlessSurface::pixel(int32_t x, int32_t y) const
{
    if (x < 0 || y < 0 || x >= width || y >= height)
        return 0;
    // Rows follow each other without padding, matching the rowBytes reported above: at width 10,
    // pixel (1, 2) starts at byte 84.
    const uint8_t* p = &pixels[(size_t(y) * size_t(width) + size_t(x)) * 4];
    // The first byte ends up highest, so bytes 12 34 56 FF read as 0x123456FF on any host.
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

}
