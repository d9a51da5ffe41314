// The SDL2 twin of the preset menu seen test: a press on a preset box opens its menu with
// the current preset checked; moved onto another entry, the open menu shows in the host
// window the pixels the headless server shows.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "devices/browser/PPresetChoice.h"
#include "devices/core/PDeviceNode.h"
#include "devices/core/PPresetBank.h"
#include "model/MTrack.h"
#include "model/MTrackEvent.h"
#include "platform/raster/CopyBits.h"
#include "platform/raster/PixelMap.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/testsupport/SdlTwin.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UDocWindow.h"
#include "ui/windows/UMenu.h"
#include "ui/windows/tests/AppTestSupport.h"
#include "ui/windows/tests/MenuScene.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Preset 1, "Bright Keys", is current whatever device is passed. A current preset below the first
// row makes the menu open shifted upward, which the layout in showPresetMenu has to reproduce.
class FourBank : public PPresetBank {
public:
    FourBank() : PPresetBank("Bank") {}
    int32_t getBankKind() const override { return 0; }
    int32_t getPresetCount() const override { return 4; }
    const char* getPresetName(int32_t index) const override
    {
        static const char* names[] = {"Warm Pad", "Bright Keys", "Deep Bass", "Soft Lead"};
        return index >= 0 && index < 4 ? names[index] : nullptr;
    }
    int32_t findCurrentPreset(PDeviceNode*) override { return 1; }
};

// The bank is held as a bare pointer and not released here, so it must outlive the device.
// showPresetMenu declares the bank first, and locals are destroyed in reverse order.
class MenuDevice : public PDeviceNode {
public:
    explicit MenuDevice(PPresetBank* bank) : PDeviceNode("Synth", nullptr), bank_(bank) {}
    int32_t getPresetBankCount() override { return 1; }
    PPresetBank* getPresetBank(int32_t index) override { return index == 0 ? bank_ : nullptr; }

private:
    PPresetBank* bank_;
};

class MenuTrack : public MTrack {
public:
    explicit MenuTrack(PDeviceNode* device) : device_(device) {}
    int32_t getPresetTargetCount() const override { return 1; }
    PDeviceNode* getPresetTarget(int32_t index) const override { return index == 0 ? device_ : nullptr; }

private:
    PDeviceNode* device_;
};

// The returned pixels are taken inside the menus-shown hook while the menu is open. If the hook
// never reaches its fourth call, the 1 by 1 placeholder map comes back instead. Reading the
// picture through screen and sending input through feed lets the same steps serve both backends.
raster::PixelMap showPresetMenu(ui::WindowServer& server, const std::function<raster::PixelMap()>& screen,
                                const std::function<void(const ui::HostInput&)>& feed)
{
    ui::WindowServer::setInstance(&server);
    raster::PixelMap shown(1, 1, 32);
    FourBank bank;
    MenuDevice device(&bank);
    auto* track = new MenuTrack(&device);
    auto* event = new MTrackEvent(nullptr, track);
    {
        // The inner block ends the controller's life before event and track are released, since
        // the box in its window was built on that event.
        auto controller = std::make_unique<UController>();
        auto* scheme = new UScheme;
        UScheme::setSchemes(scheme, scheme, scheme);
        scheme->release();
        UScheme::initSchemes();
        auto* window = new UDocWindow(URect(200, 100, 500, 300), 0, "Inspector");
        controller->addDocumentWindow(window);
        window->show();
        auto* box = new PPresetChoice(URect(20, 30, 140, 46), 0, event);
        window->addChild(box);
        for (int i = 0; i < 10; ++i)
            controller->runOnce();
        int32_t marked = -1;
        UMenu* menu = PPresetChoice::buildPresetMenu(&bank, 1, marked);
        UPoint anchor(0, 16);
        box->localToGlobal(anchor);
        // A first layout with row 0 at the box's bottom edge gives the distance from row 0 to the
        // marked row. The second layout starts higher by that distance, so the marked row lands
        // where row 0 was. With marked at 1, the lift is the offset of one row. The marked index
        // must be a valid row here, because it indexes flat.rows.
        const MenuLayout flat = layoutMenu(menu, UPoint(anchor.x, anchor.y - 1));
        const int32_t lift = flat.rows[size_t(marked)].top - flat.rows[0].top;
        const MenuLayout layout = layoutMenu(menu, UPoint(anchor.x, anchor.y - 1 - lift));
        // This menu served only to compute the layout, which is kept by value; the press below
        // makes the box open its own.
        menu->release();
        UPoint inBox(30, 8);
        box->localToGlobal(inBox);
        const URect row = layout.rows[3];
        const raster::Point onRow = raster::pt((row.left + row.right) / 2, (row.top + row.bottom) / 2);
        const uint32_t now = server.backend().clock().ticks();
        int shows = 0;
        // The hook drives the gesture from within the open menu: the first call moves the mouse to
        // "Soft Lead", and the fourth captures and lets go. Calls two and three only count,
        // leaving the menu time to show the moved highlight.
        server.setMenusShownHook([&] {
            ++shows;
            const uint32_t t = server.backend().clock().ticks();
            if (shows == 1) {
                feed(twinInput(ui::HostInput::Kind::mouseMove, onRow, t + 1));
            } else if (shows == 4) {
                // The capture has to come before the button goes up, because letting go ends the
                // menu.
                const raster::PixelMap all = screen();
                const raster::Rect cut = raster::rect(layout.frame.left, layout.frame.top, layout.frame.right + 1,
                                                      layout.frame.bottom + 1);
                shown = raster::PixelMap(cut.width(), cut.height(), 32);
                raster::copyBits(all, shown, cut, shown.bounds(), raster::CopyMode::SrcCopy);
                feed(twinInput(ui::HostInput::Kind::buttonUp, onRow, t + 1));
            }
        });
        feed(twinInput(ui::HostInput::Kind::buttonDown, raster::pt(inBox.x, inBox.y), now + 2));
        // The pass limit keeps a menu that never opens from hanging the test; the loop stops early
        // once the fourth showing is reached.
        for (int i = 0; i < 60 && shows < 4; ++i)
            controller->runOnce();
        for (int i = 0; i < 10; ++i)
            controller->runOnce();
        // The hook refers to locals of this function, so it must be removed before they go out of
        // scope.
        server.setMenusShownHook(nullptr);
        EXPECT_GE(shows, 4) << "the menu never stayed open";
        UDesktop* desktop = controller->getDesktop();
        for (int32_t p = 0; p < UDesktop::kPlaneCount; ++p)
            for (UWindow* w : desktop->getWindows(p)) {
                desktop->removeWindow(w);
                w->release();
            }
        UScheme::resetSchemes();
    }
    event->release();
    track->release();
    return shown;
}

TEST(PresetMenuSdlTwin, TheOpenPresetMenuShowsInTheHostWindowAsOnTheHeadlessServer)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    UserFolders folders;
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend* script) {
        if (script)
            script->script(twinInput(ui::HostInput::Kind::mouseMove, raster::pt(640, 700), 100000));
        // With a scripted backend the input is queued under its tick stamp; otherwise it is handed
        // straight to the server. This is why the scene stamps each input slightly after the
        // current tick.
        return showPresetMenu(server, screen, [&](const ui::HostInput& in) {
            if (script)
                script->script(in);
            else
                server.deliver(in);
        });
    });
    expectGolden(twin.hostCapture(), twin.headlessCapture(), "preset-menu-seen-sdl", 0);
    // What was compared is the open menu: at least 120 wide, with inked rows.
    const raster::PixelMap& menu = twin.headlessCapture();
    // A scene that captured nothing leaves a 1 by 1 map, so this stops the test before the loop
    // reads its reference pixel in row 2.
    ASSERT_GE(menu.width(), 120);
    int32_t differing = 0;
    // Each pixel is compared with the one at mid-width in row 2, and each mismatch adds 1. A plain
    // filled rectangle would count 0 and fail.
    for (int y = 0; y < menu.height(); ++y)
        for (int x = 0; x < menu.width(); ++x)
            differing += menu.color(x, y) != menu.color(menu.width() / 2, 2);
    EXPECT_GT(differing, 50);
}

}} // namespace
} // namespace lumetra::testing
