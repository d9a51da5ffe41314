// The server's menus: the menu bar, its layout and the menu tracking of MenuSelect and
// PopUpMenuSelect.
#include "platform/ui/WindowServer.h"

#include "platform/raster/Port.h"
#include "platform/ui/KeyCodes.h"

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace lumetra::ui {

namespace {

const raster::FontSpec kMenuFont{raster::kSystemFontFamily, 12, 0};
constexpr int kTitlePadding = 10;
constexpr int kBarLeft = 10;

int itemHeight(const MenuItem& item) { return item.isSeparator() ? kMenuSeparatorHeight : kMenuItemHeight; }

bool selectable(const Menu& menu, const MenuItem& item) { return menu.enabled() && item.enabled && !item.isSeparator(); }

bool samePlace(const MenuPane& a, const MenuPane& b) { return a.menuId == b.menuId && a.frame == b.frame && a.items == b.items; }

// What the desktop must redraw when the open menus go from `before` to `after`: a pane that
// stays where it was redraws only the items whose highlight changed (an item draws within
// its row); one that opens, closes or moves redraws its whole frame. A tracking step that
// changes nothing redraws nothing.
template <typename Mark>
void markMenuChanges(const std::vector<std::pair<MenuPane, int>>& before,
                     const std::vector<std::pair<MenuPane, int>>& after, Mark mark)
{
    auto itemRect = [](const MenuPane& pane, int item) {
        return item >= 1 && item <= int(pane.items.size()) ? pane.items[size_t(item - 1)] : Rect{};
    };
    for (size_t i = 0; i < std::max(before.size(), after.size()); ++i) {
        if (i < before.size() && i < after.size() && samePlace(before[i].first, after[i].first)) {
            if (before[i].second != after[i].second) {
                mark(itemRect(before[i].first, before[i].second));
                mark(itemRect(after[i].first, after[i].second));
            }
            continue;
        }
        if (i < before.size())
            mark(before[i].first.frame);
        if (i < after.size())
            mark(after[i].first.frame);
    }
}

} // namespace

std::string commandKeyText(uint8_t key)
{
    // Command is the Ctrl key here, and that is what the menu says.
    std::string s = "Ctrl+";
    s += char(key >= 'a' && key <= 'z' ? key - 32 : key);
    return s;
}

Menu* WindowServer::newMenu(int16_t id, std::string title)
{
    auto& slot = menus_[id];
    if (std::find(bar_.begin(), bar_.end(), id) != bar_.end())
        markAllDirty();
    slot = std::make_unique<Menu>(id, std::move(title));
    return slot.get();
}

void WindowServer::disposeMenu(Menu* menu)
{
    if (!menu)
        return;
    const int16_t id = menu->id();
    auto it = menus_.find(id);
    if (it == menus_.end() || it->second.get() != menu)
        return;
    deleteMenu(id);
    menus_.erase(it);
}

Menu* WindowServer::menu(int16_t id) const
{
    auto it = menus_.find(id);
    return it == menus_.end() ? nullptr : it->second.get();
}

void WindowServer::insertMenu(Menu* menu, int16_t beforeId)
{
    if (!menu || this->menu(menu->id()) != menu || beforeId == -1)
        return;
    if (std::find(bar_.begin(), bar_.end(), menu->id()) != bar_.end())
        return;
    auto at = std::find(bar_.begin(), bar_.end(), beforeId);
    bar_.insert(beforeId == 0 ? bar_.end() : at, menu->id());
    markDirty(menuBarRect());
}

void WindowServer::deleteMenu(int16_t id)
{
    auto it = std::find(bar_.begin(), bar_.end(), id);
    if (it == bar_.end())
        return;
    bar_.erase(it);
    if (hilitedMenu_ == id)
        hilitedMenu_ = 0;
    markDirty(menuBarRect());
}

void WindowServer::clearMenuBar()
{
    bar_.clear();
    hilitedMenu_ = 0;
    markDirty(menuBarRect());
}

int32_t WindowServer::menuKey(uint8_t character)
{
    auto fold = [](uint8_t c) { return c >= 'a' && c <= 'z' ? uint8_t(c - 'a' + 'A') : c; };
    if (character == 0)
        return 0;
    // Sub-menus are searched too, a few levels down (a menu may name itself).
    std::function<int32_t(const Menu&, int)> search = [&](const Menu& m, int depth) -> int32_t {
        if (!m.enabled() || depth > 4)
            return 0;
        for (int i = 1; i <= m.countItems(); ++i) {
            const MenuItem& item = *m.item(i);
            if (!item.enabled)
                continue;
            // Command alone, with a character: other keys are the toolkit's to match.
            if (item.commandKey && !item.glyph && item.modifiers == kMenuNoModifiers && fold(item.commandKey) == fold(character))
                return menuChoice(m.id(), i);
            if (const Menu* sub = item.subMenu ? menu(item.subMenu) : nullptr)
                if (const int32_t choice = search(*sub, depth + 1))
                    return choice;
        }
        return 0;
    };
    for (int16_t id : bar_) {
        const Menu* m = menu(id);
        if (const int32_t choice = m ? search(*m, 0) : 0) {
            hiliteMenu(id);
            return choice;
        }
    }
    return 0;
}

void WindowServer::hiliteMenu(int16_t id)
{
    if (hilitedMenu_ == id)
        return;
    hilitedMenu_ = id;
    markDirty(menuBarRect());
}

Rect WindowServer::menuTitleRect(int16_t id) const
{
    const Rect bar = menuBarRect();
    int x = bar.left + kBarLeft;
    for (int16_t m : bar_) {
        const Menu* menu = this->menu(m);
        if (!menu)
            continue;
        const int w = raster::textWidth(kMenuFont, menu->title()) + 2 * kTitlePadding;
        if (m == id)
            return raster::rect(x, bar.top, x + w, bar.bottom);
        x += w;
    }
    return Rect{};
}

MenuPane WindowServer::menuPane(const Menu& menu, raster::Point topLeft) const
{
    // The painter's sizes when it measures every item, else the server's own.
    std::vector<int> heights(size_t(menu.countItems()), 0);
    int width = 0;
    bool painted = painter_ != nullptr;
    for (int i = 1; painted && i <= menu.countItems(); ++i) {
        int w = 0;
        painted = painter_->measureItem(menu, i, w, heights[size_t(i - 1)]);
        width = std::max(width, w + 2);
    }
    if (!painted) {
        width = 0;
        for (int i = 1; i <= menu.countItems(); ++i) {
            const MenuItem& item = *menu.item(i);
            int w = 20 + raster::textWidth(kMenuFont, item.text) + 20;
            if (!item.keyText.empty())
                w += raster::textWidth(kMenuFont, item.keyText) + 10;
            else if (item.commandKey)
                w += raster::textWidth(kMenuFont, commandKeyText(item.commandKey)) + 10;
            if (item.subMenu)
                w += 12;
            width = std::max(width, w);
            heights[size_t(i - 1)] = itemHeight(item);
        }
    }
    width = std::max(width, 120);
    int height = 2;
    for (int h : heights)
        height += h;

    // Kept on the screen under the point (the main screen when none is).
    Rect screen = mainScreenRect();
    for (const raster::GraphicsDevice& d : devices_.devices())
        if (d.bounds.contains(topLeft.h, topLeft.v))
            screen = d.bounds;
    int left = topLeft.h;
    int top = topLeft.v;
    left = std::min(left, screen.right - width);
    left = std::max(left, int(screen.left));
    top = std::min(top, screen.bottom - height);
    const int minTop = screen == mainScreenRect() ? screen.top + kMenuBarHeight : screen.top;
    top = std::max(top, minTop);

    MenuPane pane;
    pane.menuId = menu.id();
    pane.frame = raster::rect(left, top, left + width, top + height);
    int y = top + 1;
    for (int i = 1; i <= menu.countItems(); ++i) {
        const int h = heights[size_t(i - 1)];
        pane.items.push_back(raster::rect(left + 1, y, left + width - 1, y + h));
        y += h;
    }
    return pane;
}

MenuPane WindowServer::barMenuPane(int16_t id) const
{
    const Menu* m = menu(id);
    const Rect title = menuTitleRect(id);
    if (!m || title.isEmpty())
        return MenuPane{};
    return menuPane(*m, raster::pt(title.left, title.bottom));
}

MenuPane WindowServer::subMenuPane(const MenuPane& parent, int item) const
{
    const Menu* p = menu(parent.menuId);
    const MenuItem* it = p ? p->item(item) : nullptr;
    const Menu* sub = it && it->subMenu ? menu(it->subMenu) : nullptr;
    if (!sub || item < 1 || item > int(parent.items.size()))
        return MenuPane{};
    const Rect at = parent.items[size_t(item - 1)];
    MenuPane pane = menuPane(*sub, raster::pt(parent.frame.right - 2, at.top - 1));
    if (pane.frame.left < parent.frame.right - 2) {
        // No room on the right: open on the left of the parent.
        const int w = pane.frame.width();
        pane = menuPane(*sub, raster::pt(parent.frame.left - w + 2, at.top - 1));
    }
    return pane;
}

namespace {

// The item of a pane under a point: 0 when none.
int itemAt(const MenuPane& pane, raster::Point p)
{
    if (!pane.frame.contains(p.h, p.v))
        return 0;
    for (size_t i = 0; i < pane.items.size(); ++i)
        if (pane.items[i].contains(p.h, p.v))
            return int(i + 1);
    return 0;
}

// How far the pointer may move between the press and the release of a click that leaves a
// pop-up open.
constexpr int kClickSlop = 3;

} // namespace

int32_t WindowServer::trackMenus(std::vector<MenuPane> panes, bool fromBar, raster::Point from, int32_t startTick)
{
    std::vector<int> hilite(panes.size(), 0);
    // The bar as the program has set it up by now (its titles' enabling is drawn from the menus).
    markDirty(menuBarRect());
    bool sticky = false; // opened by a quick click on a title: stays open until the next click
    int32_t result = 0;

    auto hover = [&](raster::Point p) {
        if (fromBar && menuBarRect().contains(p.h, p.v)) {
            for (int16_t id : bar_) {
                if (!menuTitleRect(id).contains(p.h, p.v))
                    continue;
                if (panes.empty() || panes.front().menuId != id) {
                    panes = {barMenuPane(id)};
                    hilite = {0};
                    hiliteMenu(id);
                }
            }
            return;
        }
        for (size_t i = panes.size(); i-- > 0;) {
            const int item = itemAt(panes[i], p);
            if (!item && !panes[i].frame.contains(p.h, p.v))
                continue;
            const Menu* m = menu(panes[i].menuId);
            const MenuItem* it = m ? m->item(item) : nullptr;
            const bool ok = it && selectable(*m, *it);
            hilite[i] = ok ? item : 0;
            // Panes opened from another item close; a sub-menu under the item opens.
            const bool keepsChild = i + 1 < panes.size() && ok && it->subMenu && panes[i + 1].menuId == it->subMenu;
            if (!keepsChild) {
                panes.resize(i + 1);
                hilite.resize(i + 1);
                if (ok && it->subMenu) {
                    MenuPane sub = subMenuPane(panes[i], item);
                    if (!sub.items.empty() || sub.menuId) {
                        panes.push_back(sub);
                        hilite.push_back(0);
                    }
                }
            }
            return;
        }
        if (!panes.empty())
            hilite.back() = 0;
    };
    auto mark = [this](const Rect& r) { markDirty(r); };
    auto show = [&] {
        std::vector<std::pair<MenuPane, int>> shown;
        for (size_t i = 0; i < panes.size(); ++i)
            shown.emplace_back(panes[i], hilite[i]);
        markMenuChanges(openPanes_, shown, mark);
        openPanes_ = std::move(shown);
        flush();
        if (menusShown_)
            menusShown_();
    };
    auto chosen = [&](raster::Point p) -> int32_t {
        for (size_t i = panes.size(); i-- > 0;) {
            const int item = itemAt(panes[i], p);
            if (!item)
                continue;
            const Menu* m = menu(panes[i].menuId);
            const MenuItem* it = m ? m->item(item) : nullptr;
            if (it && selectable(*m, *it) && !it->subMenu)
                return menuChoice(m->id(), item);
            return 0;
        }
        return 0;
    };

    // The release of the press being tracked: the first mouse-up queued after it, with where
    // and when it happened. A click of any length ends there, even one whose release was
    // already queued when the press was taken (a tap, a synthetic click).
    auto released = [&](raster::Point& at, int32_t& when) {
        const bool held = stillDown();
        EventRecord up;
        if (take(mUpMask, up, true)) {
            at = up.where;
            when = int32_t(up.when);
            return true;
        }
        if (held)
            return false;
        at = mouse_;
        when = int32_t(backend_->clock().ticks());
        return true;
    };

    // Where the pointer is as far as the tracking has come: the press, then the mouse while
    // the button is held, then the release (queued events carry their own places).
    raster::Point at = from;
    for (;;) {
        hover(at);
        show();
        // A scripted timeline that ends with the button held lets the menu go unchosen.
        if (backend_->inputExhausted() && buttonDown_) {
            result = 0;
            break;
        }
        int32_t when = 0;
        if (!released(at, when)) {
            at = mouse_;
            continue;
        }
        // A quick click leaves the menu open: on a bar title, or where a pop-up opened (the
        // pointer still on the press, over the item the pop-up put there).
        const bool clickedOpen = fromBar ? menuBarRect().contains(at.h, at.v)
                                         : std::abs(at.h - lastPress_.h) <= kClickSlop &&
                                               std::abs(at.v - lastPress_.v) <= kClickSlop;
        if (!sticky && clickedOpen && !panes.empty() && when - startTick < int32_t(doubleClickTicks_)) {
            sticky = true;
            // The press ends here; the menu waits open for the click that chooses.
            bool pressed = false;
            for (;;) {
                EventRecord e;
                if (take(mDownMask, e, true)) {
                    pressed = true;
                    at = e.where;
                    break;
                }
                if (take(keyDownMask, e, true) && keyCodeOf(e) == kKeyEscape)
                    break;
                // A script that ends without another press lets the menu go.
                if (backend_->inputExhausted() && !buttonDown_)
                    break;
                backend_->poll(*this, false);
                // Only moves that no queued press comes before are where the pointer is now.
                if (!eventAvail(mDownMask, e)) {
                    hover(mouse_);
                    show();
                }
            }
            if (!pressed)
                break;
            continue; // track the choosing press like any other
        }
        hover(at);
        result = chosen(at);
        break;
    }
    markMenuChanges(openPanes_, {}, mark);
    openPanes_.clear();
    if (!result)
        hiliteMenu(0);
    flush();
    return result;
}

int32_t WindowServer::menuSelect(raster::Point start)
{
    return trackMenus({}, true, start, int32_t(backend_->clock().ticks()));
}

int32_t WindowServer::popUpMenuSelect(Menu* m, int top, int left, int popUpItem)
{
    if (!m || this->menu(m->id()) != m)
        return 0;
    // Put the item at (left, top): the pane moves up by the item's offset in it.
    MenuPane at = menuPane(*m, raster::pt(left, top));
    int offset = 0;
    if (popUpItem >= 1 && popUpItem <= int(at.items.size()))
        offset = at.items[size_t(popUpItem - 1)].top - at.frame.top - 1;
    MenuPane pane = menuPane(*m, raster::pt(left, top - offset - 1));
    return trackMenus({pane}, false, mouse(), int32_t(backend_->clock().ticks()));
}

} // namespace lumetra::ui
