/*
 * Gives the window server a painter that draws open menus through the current scheme. For each
 * call the painter gathers the server's item and, when the menu is the toolkit's, the matching
 * UMenuItem into a short-lived Entry, which the scheme then measures or draws. Drawing lends the
 * server's port to the scheme, takes it back and adds tick and arrow afterwards. One painter
 * object serves for the whole run; installing and removing only pass its address.
 */
#include "ui/windows/UMenuPainter.h"

#include <string>

#include "platform/raster/Graphics.h"
#include "platform/raster/Port.h"
#include "platform/ui/WindowServer.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UPhysicalDrawDevice.h"
#include "ui/draw/UScheme.h"
#include "ui/draw/UScreen.h"
#include "ui/windows/UMenu.h"

namespace lumetra {

namespace {

// Room for the arrow of an entry that opens a sub-menu.
constexpr int kArrowRoom = 12;

// What the scheme is given of one server entry, from the toolkit's entry when the menu is
// the toolkit's.
struct Entry {
    // An unknown number leaves valid false, and both callers then stop before using the item. The
    // server's item decides whether the entry exists; the toolkit's, if found, supplies title and
    // icon.
    Entry(const ui::Menu& menu, int number)
    {
        const ui::MenuItem* shown = menu.item(number);
        if (!shown)
            return;
        valid = true;
        const UMenu* owner = UMenu::findShownMenu(menu.id());
        const UMenuItem* entry = owner ? owner->getItemByNumber(number) : nullptr;
        title = shown->isSeparator() ? USchemeMenuItem::kSeparatorTitle : entry ? entry->getTitle() : shown->text;
        // The item borrows its characters from title here and from the server's key text below, so
        // the Entry must stay in place and the menu unchanged while the scheme uses it.
        item.title = title.c_str();
        if (!shown->keyText.empty())
            item.shortcut = shown->keyText.c_str();
        item.hasSubMenu = shown->subMenu != 0;
        item.icon = entry ? entry->getIcon() : nullptr;
        checked = shown->mark == ui::kCheckMark;
        enabled = menu.enabled() && shown->enabled;
    }
    bool valid = false;
    std::string title;
    USchemeMenuItem item;
    bool checked = false;
    bool enabled = true;
};

class SchemeMenuPainter final : public ui::MenuPainter {
public:
    bool measureItem(const ui::Menu& menu, int number, int& width, int& height) override
    {
        UScheme* scheme = UScheme::getCurrentScheme();
        const Entry entry(menu, number);
        if (!scheme || !entry.valid)
            return false;
        UPoint size;
        scheme->measureMenuItem(entry.item, size);
        // With an arrow, a measured width of 100 is reported as 112, which leaves drawMarks its
        // strip at the right end.
        width = size.x + (entry.item.hasSubMenu ? kArrowRoom : 0);
        height = size.y;
        return true;
    }

    void drawItem(raster::Port& port, const ui::Menu& menu, int number, const ui::Rect& row, bool hilited) override
    {
        UScheme* scheme = UScheme::getCurrentScheme();
        const Entry entry(menu, number);
        if (!scheme || !entry.valid)
            return;
        int32_t flags = 0;
        if (entry.checked)
            flags |= kMenuItemChecked;
        if (!entry.enabled)
            flags |= kMenuItemDisabled | kMenuItemGrayed;
        if (hilited)
            flags |= kMenuItemHilited;
        URect rect;
        rect.fromPlatformRect(row);
        // The server's port is the toolkit's current one while the scheme draws; the
        // server's own state and clip are kept for what it draws next.
        const raster::PortState state = port.state();
        const raster::Region clip = port.clip();
        raster::PortSwitch& ports = UPhysicalDrawDevice::portSwitch();
        const raster::PortSwitch::Current saved = ports.setPort(&port);
        // Created after setPort and released before the port is restored, since the device draws
        // on the current port.
        auto* device = new UScreen(nullptr, UScreen::kCurrentPort);
        device->setClipRect(rect);
        scheme->drawMenuItem(entry.item, device, rect, flags);
        device->release();
        ports.restore(saved);
        // The marks are drawn with the server's clip back in place; the state follows last because
        // drawMarks changes colour and pen.
        port.setClip(clip);
        drawMarks(port, entry, row, hilited && entry.enabled);
        port.setState(state);
    }

private:
    // The scheme leaves the check column and the sub-menu arrow to the menu: a tick and a
    // triangle in the colour of the entry's text.
    static void drawMarks(raster::Port& port, const Entry& entry, const ui::Rect& row, bool hilited)
    {
        if (!entry.checked && !entry.item.hasSubMenu)
            return;
        UColor colour(hilited ? UColor::kWhite : entry.enabled ? UColor::kBlack : UColor::kGray50);
        raster::Rgb rgb;
        colour.getPlatformColor(rgb);
        port.setForeColor(rgb);
        // For a row with top 40 and height 18, cy is 49: the tick runs through y 48, 51 and 45,
        // and the arrow spans 45 to 53.
        const int cy = row.top + row.height() / 2;
        if (entry.checked) {
            port.setPenSize(2, 2);
            port.moveTo(row.left + 4, cy - 1);
            port.lineTo(row.left + 7, cy + 2);
            port.lineTo(row.left + 12, cy - 4);
        }
        if (entry.item.hasSubMenu) {
            const int cx = row.right - 6;
            const raster::Point tri[] = {raster::pt(cx - 4, cy - 4), raster::pt(cx, cy), raster::pt(cx - 4, cy + 4)};
            port.paintPolygon(tri);
        }
    }
};

SchemeMenuPainter& painter()
{
    // Never deleted, so the address held by the server stays valid while other statics are
    // destroyed.
    static auto* p = new SchemeMenuPainter;
    return *p;
}

} // namespace

void installMenuPainter()
{
    if (ui::WindowServer::hasInstance())
        ui::WindowServer::instance().setMenuPainter(&painter());
}

void removeMenuPainter()
{
    // A painter that has replaced ours in the meantime stays in place.
    if (ui::WindowServer::hasInstance() && ui::WindowServer::instance().menuPainter() == &painter())
        ui::WindowServer::instance().setMenuPainter(nullptr);
}

} // namespace lumetra
