// The text display: its text box, label, drawing without erasing, and clicks.
#include <gtest/gtest.h>

#include <string>

#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "ui/controls/UTextDisplay.h"
#include "ui/controls/tests/ControlTestSupport.h"
#include "ui/draw/UPhysicalDrawDevice.h"
#include "ui/draw/UScheme.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Exercises the text display in two ways: standing alone, where its answers are read directly, and
// inside a pixel window, where the ink it leaves is measured. Text and enabled state live in a
// value object that the display reads and writes, so many cases change the value and then ask the
// display. A click is not reported at once: it waits in the shared messenger until a dispatch,
// which the tests trigger by hand.
class TextDisplay : public ControlTest {
protected:
    void TearDown() override
    {
        // Runs before the base teardown so that a message still queued by a click is delivered
        // here and not during a later test.
        FMessenger::getMessenger()->dispatch();
        ControlTest::TearDown();
    }
};

TEST_F(TextDisplay, TheTextBoxFollowsFrameLedLookAndInset)
{
    struct Case {
        uint32_t style;
        const char* name;
        int32_t inset;
        URect box;
        int32_t insetAfter;
    } cases[] = {
        {0, nullptr, -1, URect(0, 0, 90, 20), -1}, // no name: the whole view
        {UTextDisplay::kFramed, nullptr, -1, URect(2, 2, 88, 18), -1},
        {UTextDisplay::kFramed | UTextDisplay::kLedLook, nullptr, -1, URect(0, 0, 89, 19), -1},
        {0, "Name", -1, URect(0, 0, 70, 20), 70}, // 100 capped at 90 − 20
        {UTextDisplay::kBoxAtRight, "Name", -1, URect(20, 0, 90, 20), 70},
        {UTextDisplay::kFramed | UTextDisplay::kBoxAtRight, "Name", 30, URect(58, 2, 88, 18), 30},
    };
    for (const Case& c : cases) {
        // An inset of -1 asks for the default. A plain frame takes 2 px off each side, while the
        // LED look takes 1 px off the right and bottom only. In the last case the box ends at 90 −
        // 2 = 88 and starts at 88 − 30 = 58.
        UTextDisplay display(URect(0, 0, 90, 20), c.style, nullptr, c.name, c.inset);
        EXPECT_EQ(display.getBounds(), c.box) << c.style << " " << (c.name ? c.name : "");
        EXPECT_EQ(display.getInset(), c.insetAfter);
        // Left alignment is set only when a name comes with the default inset; an explicit inset
        // such as 30 leaves the alignment at 0.
        EXPECT_EQ(display.getAlignment(), c.name && c.inset < 0 ? UTextDisplay::kAlignLeft : 0);
        // Every case passes a null value, and the display still has a string value to answer with.
        EXPECT_TRUE(display.getValue()->isA("UStringValue"));
    }
    // A named display that is 120 wide gets the full 100.
    UTextDisplay wide(URect(0, 0, 120, 20), 0, nullptr, "Name", -1);
    EXPECT_EQ(wide.getInset(), 100);
    wide.setInset(500);
    // The setter is bounded by the view's width of 120, not by the cap of 100 that the default
    // inset has.
    EXPECT_EQ(wide.getInset(), 120);
}

TEST_F(TextDisplay, TextUnitAndDisabledState)
{
    UIntValue value(0, 2000);
    value.setValue(15);
    UTextDisplay display(URect(0, 0, 90, 20), 0, &value, nullptr, -1);
    display.setUnit("ms");
    CmStr text;
    display.getText(text);
    // The unit is not part of the text that getText answers.
    EXPECT_STREQ(text.text(), "15");
    value.setEnabled(false);
    display.getText(text);
    EXPECT_STREQ(text.text(), "");
    display.setStyle(UTextDisplay::kShowDisabled);
    display.getText(text);
    EXPECT_STREQ(text.text(), "15");
    EXPECT_EQ(display.getEffectiveFont().getColor(),
              UScheme::getCurrentScheme()->getColor(SchemeElement::kLabelColorInactive));
    // Each call answers a copy of its own.
    UFont first = display.getEffectiveFont();
    first.setSize(99);
    EXPECT_NE(display.getEffectiveFont().size, 99);
    value.setEnabled(true);
    display.setText("1200");
    // Text set on the display is parsed into the value; 1200 lies inside its range of 0 to 2000.
    EXPECT_EQ(value.getValue(), 1200);
}

TEST_F(TextDisplay, ARightAlignedTextThatShrinksLeavesNoOldPixel)
{
    PixelWindow window(100, 20);
    UIntValue value(0, 10000);
    value.setValue(1000);
    auto* display = new UTextDisplay(URect(0, 0, 100, 20), 0, &value, nullptr, -1);
    display->setAlignment(UTextDisplay::kAlignRight);
    UBrush white(UColor::kWhite);
    display->setTextBrush(white);
    window.addChild(display);
    display->drawView(URect(0, 0, 100, 20));
    // The text ends 1 px before the right edge (each glyph box is a pixel narrower).
    const UFont font = display->getEffectiveFont();
    const URect thousand = window.canvas.inkBounds();
    EXPECT_EQ(thousand.right, 98);
    EXPECT_EQ(thousand.left, 99 - measureTextWidth(font, "1000"));
    // Paint marks where the old text was, so that only a redraw can clear them.
    value.setValue(9);
    display->update(URect(0, 0, 100, 20));
    const URect nine = window.canvas.inkBounds();
    // Both texts end at the same right edge, so the shorter one must move the left edge inwards. A
    // leftover pixel of "1000" would keep the bounds at the old left edge.
    EXPECT_EQ(nine, URect(99 - measureTextWidth(font, "9"), thousand.top, 98, thousand.bottom));
}

TEST_F(TextDisplay, DrawsAtMost200Characters)
{
    PixelWindow window(500, 20);
    UStringValue value(std::string(300, 'x').c_str());
    auto* display = new UTextDisplay(URect(0, 0, 500, 20), 0, &value, nullptr, -1);
    display->setAlignment(UTextDisplay::kAlignLeft);
    display->setFont(UFont(0, 4)); // 2 px a character, a box of 1
    display->setTextBrush(UBrush(UColor::kWhite));
    window.addChild(display);
    display->drawView(URect(0, 0, 500, 20));
    const URect ink = window.canvas.inkBounds();
    EXPECT_EQ(ink.left, 1);
    // The ink ends at 400 although the view is 500 wide, so it is the character limit that stops
    // it and not the view's edge. All 300 characters would have run past 500.
    EXPECT_EQ(ink.right, 1 + 2 * 200 - 1);
}

TEST_F(TextDisplay, AClickTellsTheOwnerOnALaterIdlePass)
{
    // Declared before the value and the display, so it is destroyed after both.
    ValueOwner owner;
    UIntValue value(0, 10);
    UTextDisplay alone(URect(0, 0, 50, 20), 0, &value, nullptr, -1);
    // Without an owner there is nobody to tell, and the click is declined.
    EXPECT_FALSE(alone.onMouseDown(UPoint(5, 5)));
    value.setOwner(&owner, 77);
    EXPECT_TRUE(alone.onMouseDown(UPoint(5, 5)));
    EXPECT_TRUE(owner.heard.empty());
    FMessenger::getMessenger()->dispatch();
    // The 77 given to setOwner comes back in the message, which lets an owner tell its values
    // apart.
    EXPECT_EQ(owner.heard, std::vector<std::string>{"TD Mouse Down 77"});
    value.setEnabled(false);
    EXPECT_FALSE(alone.onMouseDown(UPoint(5, 5)));
    FMessage wheel("Wheel");
    wheel.setInt("Distance", 1);
    // Enabled again first, so that the refusal below is about the wheel message and not the
    // disabled value.
    value.setEnabled(true);
    EXPECT_FALSE(alone.handleMessage(&wheel));
}

TEST_F(TextDisplay, TheTransparentDisplayAnswersAsATextDisplay)
{
    UTransparentTextDisplay display(URect(0, 0, 50, 20), 0, nullptr, nullptr, -1);
    // The subclass keeps its parent's class name, so a check by name cannot tell the two apart;
    // the font mode can.
    EXPECT_STREQ(display.getClassName(), "UTextDisplay");
    EXPECT_TRUE(display.isA("UTextDisplay"));
    EXPECT_EQ(display.getEffectiveFont().getMode(), UFont::kTransparent);
}

TEST_F(TextDisplay, FittingToTheLabel)
{
    // Box 60 + "abc" in scheme font 1 (18) + 4; framed adds 2 × 2.
    UTextDisplay display(URect(10, 0, 100, 20), 0, nullptr, "abc", 60);
    display.sizeToChildren(0, 0);
    // The left edge stays and the width becomes 60 + 18 + 4 = 82, which puts the right edge at 92.
    EXPECT_EQ(display.getFrame(), URect(10, 0, 92, 20));
    UTextDisplay right(URect(10, 0, 100, 20), UTextDisplay::kFramed | UTextDisplay::kBoxAtRight, nullptr, "abc", 60);
    right.sizeToChildren(0, 0);
    // With the box at the right, the right edge stays at 100 and the left one moves to 14.
    EXPECT_EQ(right.getFrame(), URect(100 - 86, 0, 100, 20));
    UTextDisplay none(URect(10, 0, 100, 20), 0, nullptr, nullptr, -1);
    none.sizeToChildren(0, 0);
    // Without a name there is no label to fit, and the frame stays as it was.
    EXPECT_EQ(none.getFrame(), URect(10, 0, 100, 20));
}

}} // namespace
} // namespace lumetra::testing
