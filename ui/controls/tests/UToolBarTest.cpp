// Tool bars torn off into floating panels on the headless window server, and tool buttons:
// a press that only turns the value on, the bevel they draw for each state, and the icon
// they keep.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/object/FClassRegistry.h"
#include "ui/controls/UDialog.h"
#include "ui/controls/UToolBar.h"
#include "ui/controls/tests/ControlTestSupport.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UDrawPort.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class ToolBars : public WindowTest {};

TEST_F(ToolBars, ATornOffBarFloatsInAPanelOfItsSizeAtThePointOnce)
{
    auto* dock = new lumetra::UPanel(URect(40, 40, 300, 140), 0, "Dock");
    dock->show();
    auto* bar = new UToolBar(URect(0, 30, 200, 54), "Tools");
    auto* button = new UToolButton;
    button->setFrame(URect(2, 2, 22, 22), false);
    bar->addChild(button);
    ASSERT_TRUE(dock->addChild(bar));
    EXPECT_FALSE(bar->isFloating());

    lumetra::UPanel* panel = bar->tearOff(UPoint(400, 300));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(bar->getFloatingPanel(), panel);
    EXPECT_EQ(bar->getParent(), panel);
    EXPECT_EQ(bar->getFrame(), URect(0, 0, 200, 24));
    EXPECT_EQ(panel->getFrame(), URect(400, 300, 600, 324));
    EXPECT_STREQ(panel->getName().text(), "Tools");
    EXPECT_EQ(panel->getStyle() & UToolBar::kFloatingStyle, UToolBar::kFloatingStyle);
    EXPECT_TRUE(panel->isShown());
    EXPECT_EQ(button->getParent(), bar); // the bar takes its children along
    std::vector<UView*> left;
    dock->getChildren(left);
    EXPECT_TRUE(left.empty());
    const std::vector<UWindow*> panels = desktop->getWindows(UDesktop::kFloatingPlane);
    EXPECT_NE(std::find(panels.begin(), panels.end(), panel), panels.end());

    // A second tear-off is refused and leaves the bar where it floats.
    EXPECT_EQ(bar->tearOff(UPoint(10, 10)), nullptr);
    EXPECT_EQ(bar->getParent(), panel);
    EXPECT_EQ(panel->getFrame(), URect(400, 300, 600, 324));
}

TEST_F(ToolBars, ABarWithoutParentOrNameTearsOffToo)
{
    auto* bar = static_cast<UToolBar*>(FClassRegistry::getRegistry().createObject("UToolBar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->getFrame(), URect());
    bar->setFrame(URect(15, 25, 95, 45), false);
    lumetra::UPanel* panel = bar->tearOff(UPoint(0, 60));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(bar->getFrame(), URect(0, 0, 80, 20));
    EXPECT_EQ(panel->getFrame(), URect(0, 60, 80, 80));
    EXPECT_STREQ(panel->getName().text(), "Panel"); // a panel's name for an empty title
    EXPECT_EQ(bar->getParent(), panel);
}

class ToolButtons : public ControlTest {};

// The first differing pixel, or "" when the canvases are equal.
std::string firstDifference(Canvas& a, Canvas& b)
{
    for (int y = 0; y < a.pixels().height(); ++y)
        for (int x = 0; x < a.pixels().width(); ++x)
            if (a.at(x, y) != b.at(x, y))
                // GCC 12 bug 105651: a false -Wrestrict on "literal" + std::string&&.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
                return "(" + std::to_string(x) + ", " + std::to_string(y) + ") " + std::to_string(a.at(x, y)) + " vs " + std::to_string(b.at(x, y));
#pragma GCC diagnostic pop
    return "";
}

// The button's look painted by hand on a plain view at the button's place: the scheme's
// brush 0, then the bevel element.
void paintBevel(PixelWindow& window, const URect& at, int32_t element)
{
    auto* plain = new UView(at, nullptr);
    window.addChild(plain);
    UScheme* scheme = UScheme::getCurrentScheme();
    UDrawPort port(plain);
    const URect r(0, 0, at.getWidth(), at.getHeight());
    port.setBrush(scheme->getBrush(0));
    port.fillRect(r);
    scheme->drawElement(&port, r, element, nullptr);
}

TEST_F(ToolButtons, APressTurnsTheValueToItsMaximumAndDrawsThePressedBevel)
{
    auto* button = static_cast<UToolButton*>(FClassRegistry::getRegistry().createObject("UToolButton"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getIcon(), nullptr);
    EXPECT_FALSE(button->wantsFocus());
    EXPECT_EQ(button->getValue()->getMax(), 100);
    button->setFrame(URect(10, 5, 34, 29), false);
    PixelWindow window(60, 40);
    window.addChild(button);

    struct Step {
        bool press;
        int32_t value;
        int32_t element;
    } steps[] = {
        {false, 0, UToolButton::kReleasedElement},
        {true, 100, UToolButton::kPressedElement},
        {true, 100, UToolButton::kPressedElement}, // pressing an on button changes nothing
    };
    for (const Step& step : steps) {
        if (step.press) {
            EXPECT_TRUE(button->onMouseDown(UPoint(3, 3)));
        }
        EXPECT_EQ(button->getValue()->getValue(), step.value);
        window.canvas.bitmap->fillColor(UColor(UColor::kWhite));
        button->drawView(URect(0, 0, 24, 24));
        PixelWindow expected(60, 40);
        paintBevel(expected, URect(10, 5, 34, 29), step.element);
        EXPECT_EQ(firstDifference(window.canvas, expected.canvas), "") << step.value;
    }
    PixelWindow released(60, 40), pressed(60, 40);
    paintBevel(released, URect(10, 5, 34, 29), UToolButton::kReleasedElement);
    paintBevel(pressed, URect(10, 5, 34, 29), UToolButton::kPressedElement);
    EXPECT_NE(firstDifference(released.canvas, pressed.canvas), ""); // the two looks differ
    // Turned off from elsewhere, it draws released again; entering and leaving change nothing.
    button->getValue()->setValue(0);
    EXPECT_TRUE(button->onMouseEnter(UPoint(1, 1)));
    EXPECT_TRUE(button->onMouseLeave(UPoint(1, 1)));
    EXPECT_EQ(button->getValue()->getValue(), 0);
}

TEST_F(ToolButtons, TheIconIsKeptByTheButtonAndDrawnAtItsCorner)
{
    auto* icon = new UBitmap(UPoint(6, 4));
    icon->fillColor(UColor(UColor::kBlack));
    const int32_t before = icon->getRetainCount();
    {
        UToolButton button;
        button.setIcon(icon);
        EXPECT_EQ(icon->getRetainCount(), before + 1);
        button.setFrame(URect(0, 0, 20, 20), false);
        PixelWindow window(20, 20);
        window.addChild(&button);
        button.retain(); // the window's child list releases it
        button.drawView(URect(0, 0, 20, 20));
        EXPECT_EQ(window.canvas.at(0, 0), 0x000000u);
        EXPECT_EQ(window.canvas.at(5, 3), 0x000000u);
        window.removeChild(&button);
    }
    EXPECT_EQ(icon->getRetainCount(), before);
    icon->release();
}

}} // namespace
} // namespace lumetra::testing
