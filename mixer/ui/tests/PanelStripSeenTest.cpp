// The "Devices" strip as its window shows it, against a map the test paints from the rules:
// the frame over the whole content, and each maker's button drawn alone, in name order, at
// (2, 2 + i × h), all as wide as the widest (at least 100) and h the scheme's button height;
// the strip as large as its column.
#include "mixer/ui/PPanelStrip.h"
#include "mixer/ui/tests/PanelStripScene.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/URowColumn.h"
#include "ui/controls/UTextButton.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class PanelStripSeen : public WindowTest {
protected:
    raster::PixelMap contentOf(UWindow* window)
    {
        host.server().flush();
        return host.server().captureContent(static_cast<ui::Window*>(window->getWindowRef()));
    }
};

TEST_F(PanelStripSeen, TheButtonsStandInNameOrderAtTheRightEdge)
{
    PanelStripScene scene;
    auto* strip = dynamic_cast<PPanelStrip*>(scene.window());
    ASSERT_NE(strip, nullptr);
    run();
    std::vector<UView*> buttons;
    strip->getColumn()->getChildren(buttons);
    ASSERT_EQ(buttons.size(), std::size(PanelStripScene::kSorted));
    const int32_t width = buttons[0]->getWidth();
    const int32_t height = UScheme::getCurrentScheme() ? UScheme::getCurrentScheme()->getMetric(1) : 20;
    ASSERT_GE(width, PPanelStrip::kButtonWidth);
    const int32_t n = int32_t(buttons.size());
    // The strip is as large as its column, which holds the buttons inside its margins.
    const URect area(0, 0, strip->getColumn()->getWidth(), strip->getColumn()->getHeight());
    ASSERT_EQ(strip->getWidth(), area.getWidth());
    ASSERT_EQ(strip->getHeight(), area.getHeight());
    ASSERT_GE(area.getWidth(), 2 + width + 2);
    ASSERT_GE(area.getHeight(), 2 + n * height + 2);
    const URect& desktop = UDesktop::getDesktopRect();
    EXPECT_EQ(strip->getPosition(), UPoint(desktop.right - area.getWidth(), desktop.top + 100));

    // The rule: a window of the same content size elsewhere, its parts placed by hand.
    UDocWindow* rule = open<UDocWindow>(URect(20, 60, 20 + area.getWidth(), 60 + area.getHeight()), "rule");
    rule->addChild(new UFrame(area, 2, nullptr));
    for (int32_t i = 0; i < n; ++i)
        rule->addChild(new UTextButton(URect(2, 2 + i * height, 2 + width, 2 + (i + 1) * height), 0, nullptr,
                                       PanelStripScene::kSorted[i]));
    strip->invalidateAll();
    rule->invalidateAll();
    run();
    const raster::PixelMap shown = contentOf(strip);
    const raster::PixelMap expected = contentOf(rule);
    // Something is drawn: the first button's middle differs from the strip's corner.
    EXPECT_NE(expected.color(2 + width / 2, 2 + height / 2).packed(), expected.color(0, 0).packed());
    expectGolden(shown, expected, "panel-strip-rule", 0);
    rule->close();
    run();
}

}} // namespace
} // namespace lumetra::testing
