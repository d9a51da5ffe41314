// Check boxes, radio buttons, a bitmap meter and a joypad as a window shows them: a
// headless window server window in test-font mode, compared with a checked-in golden, with
// the boxes, marks, lit rows, peak mark and handle placed by the drawing rules and read
// from the capture.
#include <gtest/gtest.h>

#include "platform/raster/Fonts.h"
#include "platform/raster/Theme.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "ui/controls/ControlScheme.h"
#include "ui/controls/UColorSelector.h"
#include "ui/controls/UColorValue.h"
#include "ui/controls/tests/ChoiceControlScene.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/settings/FDefaultPool.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UController.h"
#include "ui/windows/UTimer.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

uint32_t pack(const UColor& c) { return (uint32_t(c.red >> 8) << 16) | (uint32_t(c.green >> 8) << 8) | uint32_t(c.blue >> 8); }

class ChoiceControlsSeen : public WindowTest {};

TEST_F(ChoiceControlsSeen, TheWindowShowsBoxesMeterAndJoyPadWhereTheRulesPutThem)
{
    ASSERT_TRUE(raster::testFontMode());
    UDocWindow* window =
        open<UDocWindow>(URect(40, 60, 40 + kChoiceSceneWidth, 60 + kChoiceSceneHeight), "choices");
    buildChoiceControlScene(window);
    window->invalidateAll();
    run();
    host.server().flush();
    ui::Window* shown = window->server();
    const raster::PixelMap capture = host.server().captureWindow(shown);
    const raster::Rect structure = shown->structureRect(), content = shown->contentRect();
    const int ox = content.left - structure.left, oy = content.top - structure.top;
    auto at = [&](int x, int y) { return capture.color(ox + x, oy + y).packed(); };
    const uint32_t frame = raster::kThemeFrame.packed(), inactive = raster::kThemeInactive.packed();
    const uint32_t light = raster::kThemeLight.packed(), shadow = raster::kThemeShadow.packed();
    const uint32_t pressed = raster::kThemePressedFace.packed(), inactiveFace = raster::kThemeInactiveFace.packed();
    const uint32_t behind = at(5, 5);

    // Boxes 14 x 14 at the left edge, centred in 20: rows 3 .. 16 of each frame. The sunken
    // well's top row in shadow, the 6 x 6 mark from 4 in.
    for (int row = 0; row < 2; ++row) {
        const bool radio = row == 1;
        const int top = (radio ? kRadioRowTop : kCheckRowTop) + 3;
        for (int i = 0; i < 4; ++i) {
            const int l = kBoxLefts[i];
            const bool disabled = i == 2, held = i == 3, on = i > 0;
            const uint32_t edge = disabled ? inactive : frame;
            EXPECT_EQ(at(l + 1, top), edge) << row << i;
            EXPECT_EQ(at(l + 13, top + 13), radio ? behind : edge) << row << i; // a radio's round corner
            EXPECT_EQ(at(l, top + 13), radio ? behind : edge) << row << i;
            EXPECT_EQ(at(l, top + 1), edge) << row << i;
            // The window's first box holds the focus: the theme's highlight ring one pixel
            // outside its box.
            const uint32_t around = row == 0 && i == 0 ? raster::kThemeHighlight.packed() : behind;
            EXPECT_EQ(at(l + 14, top + 5), around) << row << i;
            EXPECT_EQ(at(l + 5, top - 1), around) << row << i;
            EXPECT_EQ(at(l + 15, top + 5), behind) << row << i;
            EXPECT_EQ(at(l + 2, top + 1), disabled ? inactiveFace : held ? pressed : shadow) << row << i;
            EXPECT_EQ(at(l + 2, top + 2), disabled ? inactiveFace : held ? pressed : light) << row << i;
            const uint32_t mark = on ? (disabled ? inactive : frame) : light;
            EXPECT_EQ(at(l + 4, top + 4), mark) << row << i;
            EXPECT_EQ(at(l + 9, top + 9), mark) << row << i;
            EXPECT_EQ(at(l + 10, top + 10), disabled ? inactiveFace : held ? pressed : light) << row << i;
        }
    }
    // The meter: 80 × 0.45 = 36 rows lit from the bottom (a multiple of 4), the rest from
    // the background; the peak at 80 × 0.75 = 60, one step thick: rows 20 .. 23.
    {
        const URect& m = kMeterFrame;
        EXPECT_EQ(at(m.left, m.bottom - 1), kMeterLit);
        EXPECT_EQ(at(m.left + 9, m.bottom - 36), kMeterLit);
        EXPECT_EQ(at(m.left + 9, m.bottom - 37), kMeterBack);
        EXPECT_EQ(at(m.left, m.top + 19), kMeterBack);
        EXPECT_EQ(at(m.left, m.top + 20), kMeterLit);
        EXPECT_EQ(at(m.left, m.top + 23), kMeterLit);
        EXPECT_EQ(at(m.left, m.top + 24), kMeterBack);
    }
    // The joypad: framed (bounds inset by 2), handle 17 square at trunc(0.25 × 64) = 16 and
    // trunc(0.75 × 64) = 48 in the bounds, ringed in the frame colour; the pad in brush 13.
    {
        const URect& j = kJoyPadFrame;
        UScheme& scheme = controlScheme(*window);
        const uint32_t pad = pack(scheme.getBrush(SchemeElement::kWindowBack).color);
        const int bx = j.left + 2, by = j.top + 2;
        EXPECT_EQ(at(bx + 1, by + 1), pad);
        EXPECT_EQ(at(bx + 16, by + 48), frame);
        EXPECT_EQ(at(bx + 32, by + 64), frame);
        EXPECT_EQ(at(bx + 15, by + 48), pad);
        EXPECT_EQ(at(bx + 33, by + 64), pad);
        EXPECT_EQ(at(bx + 24, by + 65), pad);
        EXPECT_EQ(at(bx + 24, by + 56), raster::kThemeFace.packed()); // the bevel over brush 0
    }
    expectGolden(capture, LUMETRA_CONTROLS_TEST_DATA, "choice-controls-seen", 0);
}

TEST_F(ChoiceControlsSeen, TheColourSelectorShowsItsSwatchesAndPreviewWhereItsLayoutPutsThem)
{
    ASSERT_TRUE(raster::testFontMode());
    FDefaultPool::removeSection("UColorSelector", 0); // a first start
    UColorSelector::initSettings();
    UColorSelector model;
    model.setColor(UColor(uint32_t(0x336699)));
    auto* dialog = new UColorSelectorDialog(&model);
    // The dialog shows while it runs: a timer takes the picture there and closes it.
    class Snapshot : public CmObject {
    public:
        bool handleMessage(FMessage* message) override
        {
            if (!message->isID(UController::kTimerMessage) || taken)
                return true;
            taken = true;
            host->server().flush();
            capture = host->server().captureWindow(static_cast<ui::Window*>(dialog->getWindowRef()));
            dialog->close();
            return true;
        }
        ui::UiTestHost* host = nullptr;
        UColorSelectorDialog* dialog = nullptr;
        raster::PixelMap capture{1, 1, 32};
        bool taken = false;
    } snapshot;
    snapshot.host = &host;
    snapshot.dialog = dialog;
    UTimer* timer = controller->createTimer(&snapshot, 0, 300);
    EXPECT_TRUE(dialog->runModal());
    controller->releaseTimer(timer);
    ASSERT_TRUE(snapshot.taken);
    auto* shown = static_cast<ui::Window*>(dialog->getWindowRef());
    EXPECT_EQ(dialog->getPosition(), UPoint(300, 300));
    const raster::PixelMap& capture = snapshot.capture;
    const raster::Rect structure = shown->structureRect(), content = shown->contentRect();
    const int ox = content.left - structure.left, oy = content.top - structure.top;
    auto at = [&](int x, int y) { return capture.color(ox + x, oy + y).packed(); };
    // Two rows of 16 swatches of 18 pixels from (10, 24): named colours 0 .. 31 in order.
    const int cell = UColorSelectorDialog::kCellSize;
    for (int i = 0; i < 32; ++i) {
        const int x = 10 + (i % 16) * cell, y = 24 + (i / 16) * cell;
        const uint32_t rgb = UColor(int(i)).getRGB();
        EXPECT_EQ(at(x, y), rgb) << i;
        EXPECT_EQ(at(x + cell - 1, y + cell - 1), rgb) << i;
    }
    // The preview: bevelled, not selected (an outer frame in Gray 30), the colour inside
    // three pixels in.
    const URect& p = dialog->getPreview()->getFrame();
    EXPECT_EQ(at(p.left, p.top), UColor(int(UColor::kGray30)).getRGB());
    EXPECT_EQ(at(p.left + 1, p.top + 1), UColor(int(UColor::kGray70)).getRGB());
    EXPECT_EQ(at(p.right - 2, p.top + 1), UColor(int(UColor::kWhite)).getRGB());
    EXPECT_EQ(at(p.left + 2, p.top + 2), UColor(int(UColor::kGray90)).getRGB());
    EXPECT_EQ(at(p.left + 3, p.top + 3), 0x336699u);
    EXPECT_EQ(at(p.right - 4, p.bottom - 4), 0x336699u);
    expectGolden(capture, LUMETRA_CONTROLS_TEST_DATA, "color-selector-seen", 0);
    dialog->release();
    FDefaultPool::removeSection("UColorSelector", 0);
}

}} // namespace
} // namespace lumetra::testing
