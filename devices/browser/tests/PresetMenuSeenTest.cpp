// The preset menu as the headless server shows it: a click on a preset box opens the menu
// of its device's small bank at the box's bottom-left with the current preset checked and
// under the mouse; the shown menu is compared with the menu painted by the scheme's rules
// at that place, and the entry let go on becomes the device's preset.
#include <gtest/gtest.h>

#include <optional>

#include "devices/browser/PPresetChoice.h"
#include "devices/core/PDeviceNode.h"
#include "devices/core/PPresetBank.h"
#include "devices/ui/PPresetChoiceValue.h"
#include "model/MTrack.h"
#include "model/MTrackEvent.h"
#include "platform/raster/CopyBits.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UDocWindow.h"
#include "ui/windows/UMenu.h"
#include "ui/windows/tests/MenuScene.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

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

raster::PixelMap copyOf(const raster::PixelMap& map)
{
    raster::PixelMap copy(map.width(), map.height(), 32);
    raster::copyBits(map, copy, map.bounds(), copy.bounds(), raster::CopyMode::SrcCopy);
    return copy;
}

class PresetMenuSeen : public WindowTest {
protected:
    PresetMenuSeen()
    {
        auto* scheme = new UScheme;
        UScheme::setSchemes(scheme, scheme, scheme);
        scheme->release();
        UScheme::initSchemes();
        host.server().setMenusShownHook([this] { shown = copyOf(host.server().composite()); });
    }
    ~PresetMenuSeen() override
    {
        host.server().setMenusShownHook(nullptr);
        UScheme::resetSchemes();
    }
    std::optional<raster::PixelMap> shown;
};

TEST_F(PresetMenuSeen, AClickOpensTheMenuWithTheCurrentPresetCheckedUnderTheMouse)
{
    FourBank bank;
    MenuDevice device(&bank);
    auto* track = new MenuTrack(&device);
    auto* event = new MTrackEvent(nullptr, track);
    auto* window = new UDocWindow(URect(200, 100, 500, 300), 0, "Inspector");
    registerWindow(window);
    window->show();
    auto* box = new PPresetChoice(URect(20, 30, 140, 46), 0, event);
    window->addChild(box);
    ASSERT_EQ(box->chooseOffer(), PPresetChoice::Offer::menu);

    // The menu as the box builds it: "Bright Keys" (entry 1) checked and marked.
    int32_t marked = -1;
    UMenu* menu = PPresetChoice::buildPresetMenu(&bank, 1, marked);
    ASSERT_EQ(marked, 1);
    EXPECT_TRUE(menu->getItem(1)->isChecked());
    UPoint anchor(0, 16);
    box->localToGlobal(anchor);
    const MenuLayout flat = layoutMenu(menu, UPoint(anchor.x, anchor.y - 1));
    const int32_t lift = flat.rows[size_t(marked)].top - flat.rows[0].top;
    const MenuLayout layout = layoutMenu(menu, UPoint(anchor.x, anchor.y - 1 - lift));
    const URect& soft = layout.rows[3];
    UPoint inBox(30, 8);
    box->localToGlobal(inBox);
    host.press(raster::pt(inBox.x, inBox.y))
        .moveTo(raster::pt((soft.left + soft.right) / 2, (soft.top + soft.bottom) / 2), 100)
        .hold(50)
        .release();
    run();
    ASSERT_TRUE(shown.has_value()) << "the menu never opened";
    raster::PixelMap expected = copyOf(*shown);
    paintMenu(expected, menu, layout, 3, shown->color(layout.frame.left, layout.frame.top));
    // The scene's painter knows no check marks: the mark's cell (left of the titles) is
    // inked on the checked row only, and taken over from the capture there.
    constexpr int32_t kMarkWidth = 14;
    for (size_t row = 0; row < layout.rows.size(); ++row) {
        const URect& r = layout.rows[row];
        int32_t inked = 0;
        for (int32_t y = r.top; y < r.bottom; ++y)
            for (int32_t x = r.left; x < r.left + kMarkWidth; ++x) {
                inked += shown->color(x, y) != expected.color(x, y);
                if (row == size_t(marked))
                    expected.setColor(x, y, shown->color(x, y));
            }
        if (row == size_t(marked))
            EXPECT_GT(inked, 0) << "the check mark";
        else
            EXPECT_EQ(inked, 0) << "no mark on row " << row;
    }
    expectGolden(*shown, expected, "preset-menu-seen");
    // "Soft Lead" was let go on: the device's choice is its overall index.
    EXPECT_EQ(device.getPresetChoiceValue()->getValue(), 3);
    menu->release();
    event->release();
    track->release();
}

}} // namespace
} // namespace lumetra::testing
