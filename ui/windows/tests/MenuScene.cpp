/*
 * Builds a small menu, works out where its frame and rows fall when it is opened, and paints the
 * expected picture into a pixel map. Layout and painting both turn a menu item into the scheme's
 * own item record first, so the measured sizes and the drawing rest on the same title, shortcut,
 * icon and sub-menu flag. The layout has to be made from the same menu before painting, because
 * painting picks its row by the item's index. While painting, the draw device's shared port switch
 * points at the map, and the earlier port is put back at the end.
 */
#include "ui/windows/tests/MenuScene.h"

#include <algorithm>
#include <string>

#include "platform/raster/Graphics.h"
#include "platform/raster/Port.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UPhysicalDrawDevice.h"
#include "ui/draw/UScheme.h"
#include "ui/draw/UScreen.h"
#include "ui/windows/UMenu.h"

namespace lumetra::testing {

namespace {

// Owns the title and shortcut text whose c_str() is handed to item, so the text lives as long as
// the record beside it. Callers keep the entry in a local until the scheme call has returned.
struct SchemeEntry {
    explicit SchemeEntry(const UMenuItem& entry)
        : title(entry.isSeparator() ? USchemeMenuItem::kSeparatorTitle : entry.getTitle()),
          shortcut(entry.getKey().getText(true))
    {
        item.title = title.c_str();
        // A key shown at all: a character, or a named key the menus have a glyph for.
        const UKeyCode& key = entry.getKey();
        if (key.character > 0 || UMenuItem::getMenuGlyph(key.virtualKey))
            item.shortcut = shortcut.c_str();
        item.hasSubMenu = entry.getSubMenu() != nullptr;
        item.icon = entry.getIcon();
    }
    std::string title, shortcut;
    USchemeMenuItem item;
};

} // namespace

UMenu* makeSceneMenu(CmObject* target)
{
    auto* menu = new UMenu("Tools");
    menu->addItem("Cut Events", 61, UKeyCode('x', 0, UKeyCode::kCommand), target);
    menu->addSeparator();
    menu->addItem("Go to Locator", 62, UKeyCode(0, UKeyCode::kF1 + 4, 0), target);
    // A 12 × 12 icon of one colour.
    auto* icon = new UBitmap(UPoint(12, 12));
    icon->fillColor(UColor(uint32_t(0xC0392B)));
    menu->appendItem("Quantize (1/16)", 63, target, icon);
    icon->release();
    return menu;
}

MenuLayout layoutMenu(const UMenu* menu, const UPoint& topLeft)
{
    UScheme* scheme = UScheme::getCurrentScheme();
    MenuLayout out;
    // Height starts at 2 for the top and bottom border lines. Three entries 18 high give 56: the
    // rows start at top + 1 and the last ends at top + 55, one short of the frame's bottom.
    int32_t width = 0, height = 2;
    std::vector<int32_t> heights;
    for (int32_t i = 0; i < menu->countItems(); ++i) {
        UPoint size;
        const SchemeEntry entry(*menu->getItem(i));
        scheme->measureMenuItem(entry.item, size);
        // A sub-menu's arrow takes 12 pixels more.
        width = std::max(width, size.x + 2 + (entry.item.hasSubMenu ? 12 : 0));
        heights.push_back(size.y);
        height += size.y;
    }
    width = std::max(width, 120);
    out.frame = URect(topLeft.x, topLeft.y, topLeft.x + width, topLeft.y + height);
    int32_t y = topLeft.y + 1;
    for (int32_t h : heights) {
        out.rows.emplace_back(topLeft.x + 1, y, topLeft.x + width - 1, y + h);
        y += h;
    }
    return out;
}

void paintMenu(raster::PixelMap& map, const UMenu* menu, const MenuLayout& layout, int hot, raster::Rgb border)
{
    const URect& f = layout.frame;
    for (int32_t x = f.left; x < f.right; ++x) {
        map.setColor(x, f.top, border);
        map.setColor(x, f.bottom - 1, border);
    }
    for (int32_t y = f.top; y < f.bottom; ++y) {
        map.setColor(f.left, y, border);
        map.setColor(f.right - 1, y, border);
    }
    raster::Port port(map);
    raster::PortSwitch& ports = UPhysicalDrawDevice::portSwitch();
    // The devices below are made for the current port, so the map's port must be set before the
    // first of them is created.
    const raster::PortSwitch::Current saved = ports.setPort(&port);
    UScheme* scheme = UScheme::getCurrentScheme();
    for (int32_t i = 0; i < menu->countItems(); ++i) {
        auto* device = new UScreen(nullptr, UScreen::kCurrentPort);
        device->setClipRect(layout.rows[size_t(i)]);
        const UMenuItem& item = *menu->getItem(i);
        const SchemeEntry entry(item);
        const URect& row = layout.rows[size_t(i)];
        const bool enabled = item.isEnabled() && !item.isSeparator();
        int32_t flags = i == hot ? kMenuItemHilited : 0;
        // A separator counts as disabled here. A disabled entry that is also hot keeps its
        // highlight flag and gets these two as well.
        if (!enabled)
            flags |= kMenuItemDisabled | kMenuItemGrayed;
        scheme->drawMenuItem(entry.item, device, row, flags);
        device->release();
        // A sub-menu's arrow: a triangle 4 wide pointing right, 6 from the row's end, in the
        // entry's text colour.
        if (entry.item.hasSubMenu) {
            const int32_t tip = row.right - 6, cy = row.top + row.getHeight() / 2;
            const raster::Point arrow[] = {raster::pt(tip - 4, cy - 4), raster::pt(tip, cy), raster::pt(tip - 4, cy + 4)};
            raster::Rgb grey;
            UColor(UColor::kGray50).getPlatformColor(grey);
            port.setForeColor(i == hot && enabled ? raster::kWhite : enabled ? raster::kBlack : grey);
            port.paintPolygon(arrow);
        }
    }
    ports.restore(saved);
}

} // namespace lumetra::testing
