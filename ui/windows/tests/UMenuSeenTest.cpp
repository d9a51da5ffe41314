// What open menus show on the headless desktop: the pane where the placement rule puts it
// and every entry as the current scheme draws it, compared with maps the tests paint.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "foundation/messaging/FMessage.h"
#include "platform/raster/CopyBits.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UMenu.h"
#include "ui/windows/tests/MenuScene.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Enables every entry and records the tags chosen.
class Heard : public CmObject {
public:
    bool handleMessage(FMessage* message) override
    {
        // Every entry is enabled (1003); the choices are recorded (1002).
        if (message->getID() == 1002)
            tags.push_back(message->getInt("Tag"));
        return true;
    }
    std::vector<int32_t> tags;
};

raster::PixelMap copyOf(const raster::PixelMap& map)
{
    raster::PixelMap copy(map.width(), map.height(), 32);
    raster::copyBits(map, copy, map.bounds(), copy.bounds(), raster::CopyMode::SrcCopy);
    return copy;
}

class MenusSeen : public WindowTest {
protected:
    MenusSeen()
    {
        // The program's scheme, as the application makes it.
        auto* scheme = new UScheme;
        UScheme::setSchemes(scheme, scheme, scheme);
        scheme->release();
        UScheme::initSchemes();
        // The last drawing of the open menus before the mouse lets go.
        host.server().setMenusShownHook([this] { shown = copyOf(host.server().composite()); });
    }
    ~MenusSeen() override { host.server().setMenusShownHook(nullptr); }

    static raster::Point centre(const URect& r) { return raster::pt((r.left + r.right) / 2, (r.top + r.bottom) / 2); }

    // Compares the last shown desktop with itself where the menu is painted over it by the
    // rules; the frame's colour is the server's own, read from the capture.
    void expectMenuShown(const UMenu* menu, const MenuLayout& layout, int hot, const std::string& name)
    {
        ASSERT_TRUE(shown.has_value()) << "the menu never opened";
        raster::PixelMap expected = copyOf(*shown);
        paintMenu(expected, menu, layout, hot, shown->color(layout.frame.left, layout.frame.top));
        expectGolden(*shown, expected, name);
    }

    std::optional<raster::PixelMap> shown;
    Heard heard;
};

TEST_F(MenusSeen, APullDownMenuShowsEveryEntryAsTheSchemeDrawsItUnderItsTitle)
{
    ASSERT_NE(UScheme::getCurrentScheme(), nullptr);
    auto* bar = new UMenuBar;
    UMenu* menu = makeSceneMenu(&heard);
    bar->addMenu(menu);
    controller->setMenuBar(bar);
    bar->release();
    const ui::Rect title = host.server().menuTitleRect(menu->getIdentity());
    const MenuLayout layout = layoutMenu(menu, UPoint(title.left, title.bottom));
    ASSERT_EQ(layout.rows[1].getHeight(), 5) << "separators are 5 high";

    // Pressed on the title, dragged onto the entry with the glyph, let go there.
    auto pick = [&](int entry) {
        shown.reset();
        host.press(raster::pt((title.left + title.right) / 2, (title.top + title.bottom) / 2))
            .moveTo(centre(layout.rows[size_t(entry)]), 150)
            .hold(50)
            .release();
        run();
    };
    pick(2);
    expectMenuShown(menu, layout, 2, "menu-pull-down");
    EXPECT_EQ(heard.tags, std::vector<int32_t>{62});

    // A skin's "select" colour shows in the highlighted row at once.
    USkinSchemeEntry select;
    select.kind = USkinSchemeEntry::kColor;
    select.name = "select";
    select.color = UColor(uint32_t(0x2A9D8F));
    applySkinScheme(UScheme::getCurrentScheme(), &select, 1);
    pick(3);
    expectMenuShown(menu, layout, 3, "menu-pull-down-skinned");
    const URect row = layout.rows[3];
    EXPECT_EQ(shown->color(row.right - 2, row.top + 1), raster::Rgb::from8(0x2A, 0x9D, 0x8F));
    EXPECT_EQ(heard.tags, (std::vector<int32_t>{62, 63}));
}

TEST_F(MenusSeen, APopUpAtAPointOpensThereWithTheEntryUnderTheMouseHighlighted)
{
    auto* menu = makeSceneMenu(&heard);
    URect screen;
    desktop->getScreenRect(desktop->getMainScreenIndex(), screen);
    const UPoint where(420, 300);
    // The first entry opens at the point; the frame starts one pixel above it.
    const MenuLayout layout = layoutMenu(menu, UPoint(where.x, where.y - 1));
    host.press(raster::pt(where.x, where.y)).moveTo(centre(layout.rows[0]), 100).hold(50).release();
    ui::EventRecord down;
    ASSERT_TRUE(host.server().waitNextEvent(ui::mDownMask, down, 5));
    int32_t tag = 0;
    EXPECT_EQ(menu->popUp(where, -1, &tag), 0);
    EXPECT_EQ(tag, 61);
    expectMenuShown(menu, layout, 0, "menu-pop-up");
    menu->release();
}

}} // namespace
} // namespace lumetra::testing
