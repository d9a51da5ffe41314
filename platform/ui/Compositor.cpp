// The compositor: the desktop, the windows with the frames the server draws, the menu
// bar, open menus, the help tag and tracking outlines, composited into one pixel map.
#include "platform/ui/WindowServer.h"

#include "platform/raster/CopyBits.h"
#include "platform/raster/Png.h"
#include "platform/raster/Port.h"

#include <algorithm>

namespace lumetra::ui {

namespace {

using raster::Rgb;

constexpr Rgb kDesktop = Rgb::fromPacked(0x5A6E82);
constexpr Rgb kOutside = Rgb::fromPacked(0x000000);
constexpr Rgb kBorder = Rgb::fromPacked(0x404040);
constexpr Rgb kTitleActive = Rgb::fromPacked(0xD4D4D4);
constexpr Rgb kTitleInactive = Rgb::fromPacked(0xF0F0F0);
constexpr Rgb kTextInactive = Rgb::fromPacked(0x909090);
constexpr Rgb kClose = Rgb::fromPacked(0xE0604F);
constexpr Rgb kZoom = Rgb::fromPacked(0x5FB35F);
constexpr Rgb kCollapse = Rgb::fromPacked(0xE2B43C);
constexpr Rgb kPressed = Rgb::fromPacked(0x303030);
constexpr Rgb kMenuBack = Rgb::fromPacked(0xF7F7F7);
constexpr Rgb kMenuHilite = Rgb::fromPacked(0x2F5FB3);
constexpr Rgb kDisabled = Rgb::fromPacked(0xA0A0A0);
constexpr Rgb kHelpBack = Rgb::fromPacked(0xFFFFC8);

const raster::FontSpec kSystemFont{raster::kSystemFontFamily, 12, 0};

void fill(raster::Port& port, const Rect& r, Rgb c)
{
    port.setForeColor(c);
    port.paintRect(r);
}

void frame(raster::Port& port, const Rect& r, Rgb c)
{
    port.setForeColor(c);
    port.penNormal();
    port.frameRect(r);
}

// The port is shared with the item painter and other drawing, so the font, size, face and mode are
// set on every call instead of relying on what was left there. Or mode puts down the glyphs and
// keeps the background already filled.
void text(raster::Port& port, int h, int baseline, const std::string& s, Rgb c)
{
    port.setForeColor(c);
    port.setTextFont(kSystemFont.family);
    port.setTextSize(kSystemFont.size);
    port.setTextFace(0);
    port.setTextMode(raster::TextMode::Or);
    port.moveTo(h, baseline);
    port.drawString(s);
}

} // namespace

// Two regions grow together here. dirty_ is what the next composite() has to redraw, and it is
// emptied there; presented_ gathers until flush() hands it to the backend. Areas composited for a
// capture between two flushes are therefore still reported to the host with the next present.
void WindowServer::markDirty(const Rect& area)
{
    if (!area.isEmpty()) {
        dirty_.unite(area);
        presented_.unite(area);
    }
}

void WindowServer::markAllDirty() { markDirty(desktopRect()); }

void WindowServer::ensureDesktop()
{
    const Rect d = desktopRect();
    // An empty desktop still gets a map of one pixel by one, so the callers have a world to draw
    // in.
    const int width = std::max(1, int(d.right)), height = std::max(1, int(d.bottom));
    if (desktop_ && desktop_->pixelMap().width() == width && desktop_->pixelMap().height() == height)
        return;
    // The new world holds nothing of the old picture, so all of it has to be painted again. This
    // replaces the map that composite() returned earlier, which ends any reference to it.
    desktop_ = std::make_unique<raster::GWorld>(width, height, 32);
    markAllDirty();
}

void WindowServer::drawFrame(raster::Port& port, const Window& w)
{
    const Rect s = w.structureRect();
    if (w.has(kWindowPlain))
        return;
    const Rect bar = w.titleBarRect();
    fill(port, bar, w.isHilited() ? kTitleActive : kTitleInactive);
    frame(port, s, kBorder);
    frame(port, bar, kBorder);
    // An empty rectangle means the window has no such box. In an inactive window only the grey
    // outline is drawn; in an active one the fill is inset by a pixel to stay inside the border.
    // The pressed box is recognised by comparing rectangles.
    auto drawBox = [&](const Rect& box, Rgb color) {
        if (box.isEmpty())
            return;
        const bool pressed = pressedBox_ && *pressedBox_ == box;
        if (w.isHilited())
            fill(port, raster::insetRect(box, 1, 1), pressed ? kPressed : color);
        frame(port, box, w.isHilited() ? kBorder : kTextInactive);
    };
    drawBox(w.closeBoxRect(), kClose);
    drawBox(w.zoomBoxRect(), kZoom);
    drawBox(w.collapseBoxRect(), kCollapse);
    // The title, centred between the boxes and cut to fit.
    int left = bar.left + 8;
    int right = bar.right - 8;
    if (!w.closeBoxRect().isEmpty())
        left = w.closeBoxRect().right + 8;
    // The collapse box is asked first: where a window has both boxes, its left edge limits the
    // title, not the zoom box's.
    if (!w.collapseBoxRect().isEmpty())
        right = w.collapseBoxRect().left - 8;
    else if (!w.zoomBoxRect().isEmpty())
        right = w.zoomBoxRect().left - 8;
    std::string title = w.title();
    // Bytes are dropped from the end until the title fits; with no room at all it ends empty,
    // which also ends the loop.
    while (!title.empty() && raster::textWidth(kSystemFont, title) > right - left)
        title.pop_back();
    const int tw = raster::textWidth(kSystemFont, title);
    // Centres the ascent in the bar. With a bar 20 high and an ascent of 10 the baseline would be
    // 15 below the top, the glyphs filling 5 to 15.
    const int baseline = bar.top + (kTitleBarHeight + raster::fontInfo(kSystemFont).ascent) / 2;
    text(port, left + std::max(0, (right - left - tw) / 2), baseline, title, w.isHilited() ? raster::kBlack : kTextInactive);
}

void WindowServer::drawMenuPane(raster::Port& port, const MenuPane& pane, int hilitedItem)
{
    const Menu* m = menu(pane.menuId);
    if (!m)
        return;
    fill(port, pane.frame, kMenuBack);
    frame(port, pane.frame, kBorder);
    const int ascent = raster::fontInfo(kSystemFont).ascent;
    for (size_t i = 0; i < pane.items.size(); ++i) {
        // Items are numbered from 1, so rectangle i belongs to item i + 1 and a hilitedItem of 0
        // matches none. The pane must not hold more rectangles than the menu has items.
        const MenuItem& item = *m->item(int(i + 1));
        const Rect r = pane.items[i];
        int w = 0, h = 0;
        // A painter that measures the item also draws it, hilite included, and the standard
        // drawing is skipped. The size it returns is not needed here, since the pane already has
        // the row's rectangle.
        if (painter_ && painter_->measureItem(*m, int(i + 1), w, h)) {
            painter_->drawItem(port, *m, int(i + 1), r, int(i + 1) == hilitedItem);
            continue;
        }
        if (item.isSeparator()) {
            fill(port, raster::rect(r.left + 4, r.top + r.height() / 2, r.right - 4, r.top + r.height() / 2 + 1), kDisabled);
            continue;
        }
        const bool hot = int(i + 1) == hilitedItem;
        if (hot)
            fill(port, r, kMenuHilite);
        // Hilite is tested before enabling, so a hilited row has white text even if disabled; a
        // disabled menu greys its other rows whatever their own state.
        const Rgb color = hot ? raster::kWhite : (m->enabled() && item.enabled) ? raster::kBlack : kDisabled;
        const int baseline = r.top + (r.height() + ascent) / 2 - 1;
        if (item.mark == kCheckMark)
            text(port, r.left + 5, baseline, "\xC3", color); // the check-like radical sign of the encoding
        else if (item.mark)
            text(port, r.left + 5, baseline, std::string(1, char(item.mark)), color);
        text(port, r.left + 20, baseline, item.text, color);
        // An explicit key text takes precedence over the one made from the command key. Either is
        // set flush right, ending 10 pixels inside the row.
        if (item.commandKey || !item.keyText.empty()) {
            const std::string k = item.keyText.empty() ? commandKeyText(item.commandKey) : item.keyText;
            text(port, r.right - 10 - raster::textWidth(kSystemFont, k), baseline, k, color);
        }
        if (item.subMenu) {
            // The submenu arrow points right with its tip at (cx, cy). In a row with right edge
            // 200, top 0 and height 16 the tip is at (190, 8) and the base runs from (186, 4) to
            // (186, 12).
            const int cx = r.right - 10, cy = r.top + r.height() / 2;
            port.setForeColor(color);
            const raster::Point tri[] = {raster::pt(cx - 4, cy - 4), raster::pt(cx, cy), raster::pt(cx - 4, cy + 4)};
            port.paintPolygon(tri);
        }
    }
}

void WindowServer::drawMenuBarInto(raster::Port& port)
{
    const Rect bar = menuBarRect();
    fill(port, bar, kMenuBack);
    fill(port, raster::rect(bar.left, bar.bottom - 1, bar.right, bar.bottom), kBorder);
    const int baseline = bar.top + (kMenuBarHeight + raster::fontInfo(kSystemFont).ascent) / 2 - 1;
    for (int16_t id : bar_) {
        const Menu* m = menu(id);
        const Rect r = menuTitleRect(id);
        if (!m || r.isEmpty())
            continue;
        const bool hot = id == hilitedMenu_;
        // The hilite stops one pixel above the bottom so that the rule drawn under the bar stays
        // unbroken.
        if (hot)
            fill(port, raster::rect(r.left, r.top, r.right, r.bottom - 1), kMenuHilite);
        text(port, r.left + 10, baseline, m->title(), hot ? raster::kWhite : m->enabled() ? raster::kBlack : kDisabled);
    }
}

void WindowServer::drawOverlays(raster::Port& port)
{
    // Panes are painted in list order, so a later one covers an earlier one where they overlap.
    for (const auto& [pane, item] : openPanes_)
        drawMenuPane(port, pane, item);
    if (helpTag_) {
        const int w = raster::textWidth(kSystemFont, helpTag_->text) + 12;
        const int h = kMenuItemHeight + 2;
        Rect r = raster::rect(helpTag_->hot.left, helpTag_->hot.bottom + 4, helpTag_->hot.left + w,
                              helpTag_->hot.bottom + 4 + h);
        const Rect d = desktopRect();
        // Moves a tag that would run off the bottom to the other side of its hot rectangle, with
        // the same gap of 4. For a hot rectangle from 100 to 120 and a tag 20 high, 124 to 144
        // moves up by 48 to 76 to 96.
        if (r.bottom > d.bottom)
            r = raster::offsetRect(r, 0, -(r.height() + helpTag_->hot.height() + 8));
        if (r.right > d.right)
            r = raster::offsetRect(r, d.right - r.right, 0);
        fill(port, r, kHelpBack);
        frame(port, r, kBorder);
        text(port, r.left + 6, r.top + (h + raster::fontInfo(kSystemFont).ascent) / 2 - 1, helpTag_->text, raster::kBlack);
    }
    if (outline_) {
        port.setPenPattern(raster::Pattern::gray());
        port.setForeColor(raster::kBlack);
        port.setBackColor(raster::kWhite);
        port.frameRect(*outline_);
        // Puts the pen back so that the gray pattern does not carry over into later drawing in
        // this port.
        port.penNormal();
    }
}

void WindowServer::drawDesktop(raster::Port& port, const Rect& area)
{
    (void)area;
    // Black goes down first and the screens over it, so parts of the desktop rectangle that no
    // screen covers stay black.
    fill(port, desktopRect(), kOutside);
    for (const raster::GraphicsDevice& d : devices_.devices())
        fill(port, d.bounds, kDesktop);
    // Back to front: each window paints over the ones behind it.
    for (auto it = order_.rbegin(); it != order_.rend(); ++it) {
        Window& w = **it;
        if (!w.visible_)
            continue;
        drawFrame(port, w);
        // A collapsed window keeps its frame but shows no content.
        if (!w.collapsed_)
            raster::copyBits(w.pixels(), port, w.pixels().bounds(), w.content_, raster::CopyMode::SrcCopy);
        const Rect grow = w.growBoxRect();
        if (!grow.isEmpty() && !w.has(kWindowPlain)) {
            port.setForeColor(kTextInactive);
            // Three diagonal grip lines. With the grow box's right and bottom at 100 the shortest
            // runs from (98, 94) to (94, 98), the longest from (98, 86) to (86, 98).
            for (int k = 4; k <= 12; k += 4) {
                port.moveTo(grow.right - 2, grow.bottom - 2 - k);
                port.lineTo(grow.right - 2 - k, grow.bottom - 2);
            }
        }
    }
    drawMenuBarInto(port);
    drawOverlays(port);
    // Last, over everything: the desktop overlay, white leaving what lies below.
    if (overlay_)
        raster::copyBits(overlay_->pixels(), port, overlay_->pixels().bounds(), overlay_->content_, raster::CopyMode::SrcXor);
}

// Brings the desktop map up to date and returns the server's own map, not a copy. Drawing reported
// by the ports is moved from window to global coordinates first; for windows it is cut to the
// visible region, so drawing under another window causes no repaint. A hidden window's report is
// left in its port.
const raster::PixelMap& WindowServer::composite()
{
    ensureDesktop();
    // Program drawing the ports reported since the last pass.
    for (Window* w : order_)
        if (w->visible_ && !w->port().dirtyRegion().isEmpty())
            markDirty(w->port().takeDirty().intersected(w->visRgn_).offset(w->content_.left, w->content_.top).bounds());
    if (overlay_ && !overlay_->port().dirtyRegion().isEmpty())
        markDirty(overlay_->port().takeDirty().offset(overlay_->content_.left, overlay_->content_.top).bounds());
    if (dirty_.isEmpty())
        return desktop_->pixelMap();
    // Screens lie at non-negative coordinates, so the map's pixels are the global ones.
    raster::PixelMap& map = desktop_->pixelMap();
    raster::Port& port = desktop_->port();
    // What the pass redraws is the port's visible region, as a window's is, and the clip is
    // open: a menu painter that sets the clip to its row and puts it back (the toolkit's
    // does) still draws only there.
    port.setVisibleRegion(dirty_);
    port.setClip(Region(map.bounds()));
    drawDesktop(port, dirty_.bounds());
    // presented_ is left as it is, because the host has not seen this area yet.
    dirty_.clear();
    return map;
}

void WindowServer::flush()
{
    // Only program drawing or server changes make a pass; an idle loop costs nothing.
    bool pending = !dirty_.isEmpty() || !desktop_;
    if (!pending)
        for (Window* w : order_)
            if (w->visible_ && !w->port().dirtyRegion().isEmpty()) {
                pending = true;
                break;
            }
    if (!pending && overlay_ && !overlay_->port().dirtyRegion().isEmpty())
        pending = true;
    if (!pending)
        return;
    // composite() has to run before presented_ is passed on, as it adds the areas the ports
    // reported.
    const raster::PixelMap& map = composite();
    backend_->present(map, presented_);
    presented_.clear();
}

// The cursor is drawn into a copy, so the desktop map stays free of it and nothing has to be
// repainted when the pointer moves.
raster::PixelMap WindowServer::compositeWithCursor()
{
    const raster::PixelMap& map = composite();
    raster::PixelMap out(map.width(), map.height(), 32);
    raster::copyBits(map, out, map.bounds(), out.bounds(), raster::CopyMode::SrcCopy);
    if (cursorHidden_ > 0)
        return out;
    // The hot spot lies on the mouse position: with the mouse at (100, 50) and a hot spot of (1,
    // 1) the image starts at (99, 49).
    const int left = mouse_.h - cursor_.hotSpot.h, top = mouse_.v - cursor_.hotSpot.v;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const int h = left + x, v = top + y;
            if (h < 0 || v < 0 || h >= out.width() || v >= out.height())
                continue;
            const uint16_t bit = uint16_t(0x8000u >> x);
            const bool data = cursor_.data[size_t(y)] & bit, mask = cursor_.mask[size_t(y)] & bit;
            // Mask and data together give black, mask alone white. Data without mask inverts the
            // pixel below, and with neither bit the desktop shows through.
            if (mask) {
                out.setColor(h, v, data ? raster::kBlack : raster::kWhite);
            } else if (data) {
                const raster::Rgb c = out.color(h, v);
                out.setColor(h, v, raster::Rgb{uint16_t(~c.red), uint16_t(~c.green), uint16_t(~c.blue)});
            }
        }
    return out;
}

// Cut out of the composited desktop, so whatever lies over the window is in the picture and parts
// beyond the desktop are cut off. A window the server does not own gives an empty map.
raster::PixelMap WindowServer::captureWindow(const Window* window)
{
    const raster::PixelMap& map = composite();
    if (!owns(window))
        return raster::PixelMap(0, 0, 32);
    const Rect s = raster::sect(window->structureRect(), map.bounds());
    raster::PixelMap out(s.width(), s.height(), 32);
    raster::copyBits(map, out, s, out.bounds(), raster::CopyMode::SrcCopy);
    return out;
}

raster::PixelMap WindowServer::captureContent(const Window* window)
{
    const raster::PixelMap& map = composite();
    if (!owns(window))
        return raster::PixelMap(0, 0, 32);
    // Unlike captureWindow(), the result keeps the full content size. If the content starts at
    // -30, the shown part begins at column 30 of the map.
    const Rect c = window->contentRect();
    raster::PixelMap out(c.width(), c.height(), 32);
    const Rect shown = raster::sect(c, map.bounds());
    if (!shown.isEmpty())
        raster::copyBits(map, out, shown, raster::offsetRect(shown, -c.left, -c.top), raster::CopyMode::SrcCopy);
    return out;
}

bool WindowServer::writeDesktopPng(const std::string& path, std::string* error)
{
    return raster::writePng(composite(), path, false, error);
}

bool WindowServer::writeWindowPng(const Window* window, const std::string& path, std::string* error)
{
    // Checked here as well, so that an unknown window is reported as an error instead of reaching
    // the PNG writer as an empty map.
    if (!owns(window)) {
        if (error)
            *error = "no such window";
        return false;
    }
    return raster::writePng(captureWindow(window), path, false, error);
}

} // namespace lumetra::ui
