// Option menus and option toggles: clicks on the drawn pop-up (scripted on the headless
// window server), keys, the wheel, the value menu and the geometry.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "foundation/messaging/FMessage.h"
#include "platform/ui/WindowServer.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/UOptionToggle.h"
#include "ui/controls/tests/ControlTestSupport.h"
#include "ui/windows/UMenu.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using Journal = std::vector<std::string>;

// Fixture with one open document window: place() puts a control into it and choose() plays a whole
// menu click on that control. Tests that need no drawn menu, such as the one for keys, build the
// control as a local and leave the window alone.
class OptionMenus : public WindowTest {
protected:
    OptionMenus()
    {
        window = open<UDocWindow>(URect(40, 60, 340, 260), "menus");
        run();
    }
    // Adds the control and answers it.
    template <class T>
    T* place(T* control)
    {
        window->addChild(control);
        return control;
    }
    // Scripts a press at the control's origin that lets go over entry `entry` of a menu
    // whose top lies `below` pixels under the origin; then the control takes the click.
    void choose(UView* control, int32_t entry, int32_t below = 0)
    {
        UPoint p(0, 0);
        control->localToGlobal(p);
        // The release point is worked out from the menu's top: entry 2 with `below` 0 lies two
        // item heights plus 2 pixels under the origin. The 2 pixels keep it inside the row instead
        // of on its edge.
        const int32_t y = p.y + below + entry * ui::kMenuItemHeight + 2;
        // The whole gesture is scripted before the control sees the press, because onMouseDown()
        // returns with the choice already made and a later release would come too late.
        host.press(raster::pt(p.x + 2, p.y + 2)).moveTo(raster::pt(p.x + 20, y), 100).hold(50).release();
        ui::EventRecord down;
        // Takes the press off the queue, so the move and the release are what is left for the
        // menu. A failing ASSERT leaves choose() but not the test that called it.
        ASSERT_TRUE(host.server().waitNextEvent(ui::mDownMask, down, 5));
        EXPECT_TRUE(control->onMouseDown(UPoint(2, 2)));
    }
    UDocWindow* window = nullptr;
};

// Makes one item for each tag given, so the count follows the list and not the name. Title and tag
// carry the same number, which lets a text check tell which item was taken. The caller releases
// the menu.
UMenu* threeItems(std::initializer_list<int32_t> tags)
{
    auto* menu = new UMenu("Choices");
    for (int32_t tag : tags)
        menu->addItem(("Item " + std::to_string(tag)).c_str(), tag);
    return menu;
}

TEST_F(OptionMenus, AListValueShowsItsTextsCheckedAndTakesTheChoice)
{
    // The null pointer ends the list, hence three entries and not four.
    const char* texts[] = {"One", "Two", "Three", nullptr};
    UStringListValue value(texts);
    value.setValue(1);
    UMenu* listed = UOptionMenu::buildValueMenu(&value, nullptr);
    ASSERT_EQ(listed->countItems(), 3);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(UOptionMenu::itemAt(listed, i)->getTitle(), texts[i]);
        EXPECT_EQ(UOptionMenu::itemAt(listed, i)->isChecked(), i == 1);
    }
    listed->release();
    auto* control = place(new UOptionMenu(URect(10, 10, 110, 30), 0, &value, nullptr, -1));
    // The value stands at 1 when the menu opens, yet entry 2 is found two rows under the control's
    // origin: the menu's top lies on the control whatever entry is checked.
    choose(control, 2);
    EXPECT_EQ(value.getValue(), 2);
    CmStr text;
    control->getText(text);
    EXPECT_STREQ(text.text(), "Three");
    EXPECT_FALSE(control->getOwnFlags() & UOptionMenu::kOpen);
}

TEST_F(OptionMenus, ATaggedMenuRangesOverItsTagsAndSubMenus)
{
    UMenu* menu = threeItems({1100, 1101});
    UMenu* sub = threeItems({1205});
    menu->appendSubMenu("More", sub);
    // The last argument makes the tags the values. No value is passed in, so the control makes its
    // own UMenuValue, which the cast below relies on.
    auto* control = place(new UOptionMenu(URect(10, 10, 110, 30), 0, menu, nullptr, -1, true));
    auto* value = static_cast<UMenuValue*>(control->getValue());
    EXPECT_EQ(value->getMin(), 0);
    // The largest tag sits in the sub-menu, so the range has to be searched through all levels;
    // the top level alone would give 1101.
    EXPECT_EQ(value->getMax(), 1205);
    value->setValue(1205);
    CmStr text;
    control->getText(text);
    EXPECT_STREQ(text.text(), "Item 1205");
    choose(control, 1);
    EXPECT_EQ(value->getValue(), 1101);
    EXPECT_FALSE(menu->findItemByTag(1101)->isChecked()); // the mark goes again
    menu->release();

    // Untagged: positions; "~" shows " - ".
    UMenu* plain = new UMenu("Plain");
    plain->addItem("First", 0);
    plain->addItem("~", 0);
    // Both tags are 0 and could not tell the items apart, so the value counts positions: two items
    // give 0 to 1.
    UMenuValue positions(plain, false);
    EXPECT_EQ(positions.getMax(), 1);
    positions.setValue(1);
    positions.getString(text);
    EXPECT_STREQ(text.text(), " - ");
    EXPECT_EQ(UMenuValue::getMaxTag(plain), 0);
    plain->release();
}

TEST_F(OptionMenus, ReapplyingTheChoiceTellsTheOwnerInsideABracket)
{
    Journal journal;
    JournalValue value(0, 2, &journal);
    // setValue() writes nothing into the journal, as the first expectation below shows; the
    // entries there all come from the click.
    value.setValue(1);
    auto* control = place(new UOptionMenu(URect(10, 10, 110, 30), UTextDisplay::kReapplyChoice, &value, nullptr, -1));
    choose(control, 1);
    EXPECT_EQ(journal, (Journal{"begin", "change 1", "end"}));
    journal.clear();
    choose(control, 2);
    // Value 1 is announced again inside the bracket before the new choice 2 follows outside it.
    // Picking the current entry, as above, leaves just the bracket.
    EXPECT_EQ(journal, (Journal{"begin", "change 1", "end", "change 2"}));
    journal.clear();
    control->setStyle(0);
    choose(control, 2);
    // Without the style, picking the entry that is already current still announces it once, with
    // no bracket.
    EXPECT_EQ(journal, (Journal{"change 2"}));
}

TEST_F(OptionMenus, BelowTheControlTheMenuOpensAtItsBottom)
{
    Journal journal;
    JournalValue value(0, 2, &journal);
    auto* control = place(new UOptionMenu(URect(10, 10, 110, 30), UTextDisplay::kMenuBelow, &value, nullptr, -1));
    // 20 + 2 below the origin is entry 1 of a menu over the control, entry 0 below it.
    choose(control, 0, control->getHeight());
    // The value was 0 from the start, so this too is an announcement without a change.
    EXPECT_EQ(journal, (Journal{"change 0"}));
    control->setStyle(0);
    journal.clear();
    choose(control, 0, control->getHeight());
    EXPECT_EQ(journal, (Journal{"change 1"}));
}

TEST_F(OptionMenus, KeysAndTheWheelStepWithinTheRange)
{
    Journal journal;
    JournalValue value(0, 3, &journal);
    // Not placed in the window: keys and messages are handed to the control directly.
    UOptionMenu control(URect(0, 0, 100, 20), 0, &value, nullptr, -1);
    auto key = [&](uint8_t named) { return control.onKeyDown(UKeyCode(0, named, 0)); };
    EXPECT_TRUE(key(UKeyCode::kUp)); // at the minimum: still announced
    EXPECT_TRUE(key(UKeyCode::kEnd));
    EXPECT_TRUE(key(UKeyCode::kDown));
    EXPECT_TRUE(key(37));
    EXPECT_TRUE(key(UKeyCode::kHome));
    EXPECT_FALSE(key(UKeyCode::kReturn));
    // Traced from 0: up stays at 0, end goes to 3, down stays at 3, key 37 steps back to 2 and
    // home returns to 0. Steps are held at both ends but still announced; return is not taken and
    // adds nothing.
    EXPECT_EQ(journal, (Journal{"change 0", "change 3", "change 3", "change 2", "change 0"}));
    journal.clear();
    FMessage wheel("Wheel");
    wheel.setInt("Distance", -1);
    EXPECT_TRUE(control.handleMessage(&wheel)); // d = 1: up
    // The same wheel message now steps the other way, from 1 back to 0.
    value.setType(UValue::kTypeReversedNumber);
    EXPECT_TRUE(control.handleMessage(&wheel));
    EXPECT_EQ(journal, (Journal{"change 1", "change 0"}));
    journal.clear();
    // A disabled value still lets the control consume the wheel, the key and the click, so they go
    // no further, but nothing is changed or announced. No release is scripted, so the click has to
    // return without tracking a menu.
    value.setEnabled(false);
    EXPECT_TRUE(control.handleMessage(&wheel));
    EXPECT_TRUE(key(UKeyCode::kDown));
    EXPECT_TRUE(control.onMouseDown(UPoint(1, 1)));
    EXPECT_TRUE(journal.empty());
}

TEST_F(OptionMenus, AHugeRangeListsAtMostTheLimitAndTheTopEndDoesNotOverflow)
{
    // This range has 2^31 values, one more than an int32_t can count, so the number of entries
    // must be limited without computing max - min + 1 in 32 bits.
    UIntValue huge(0, INT_MAX);
    UMenu* menu = UOptionMenu::buildValueMenu(&huge, nullptr);
    EXPECT_EQ(menu->countItems(), kMaxValueChoices);
    menu->release();
    // A 32-bit loop that runs while i <= INT_MAX would never end; exactly two entries must come
    // out.
    UIntValue top(INT_MAX - 1, INT_MAX);
    top.setValue(INT_MAX);
    menu = UOptionMenu::buildValueMenu(&top, nullptr);
    EXPECT_EQ(menu->countItems(), 2);
    EXPECT_TRUE(UOptionMenu::itemAt(menu, 1)->isChecked());
    // Building the menu leaves the value where it stood.
    EXPECT_EQ(top.getValue(), INT_MAX);
    menu->release();
}

TEST_F(OptionMenus, TheTextBoxLeavesRoomForTheArrowAndTheCommandMenuShowsItsTitle)
{
    UMenu* menu = threeItems({1, 2});
    struct Case {
        uint32_t style;
        // Expected right edge of the text box in a control 100 pixels wide: 88 plain, 83 framed
        // (the frame leaves 98, the arrow takes 15) and 94 with the LED look.
        int32_t right;
    } cases[] = {{0, 100 - 12}, {UTextDisplay::kFramed, 98 - 15}, {UTextDisplay::kLedLook, 100 - 6}};
    for (const Case& c : cases) {
        UOptionMenu control(URect(0, 0, 100, 20), c.style, menu, nullptr, -1, false);
        EXPECT_EQ(control.getBounds().right, c.right) << c.style;
    }
    UOptionMenu command(URect(0, 0, 100, 20), UTextDisplay::kCommandMenu, menu, nullptr, -1, false);
    CmStr text;
    command.getText(text);
    EXPECT_STREQ(text.text(), "Choices");
    menu->release();
}

// The option toggle steps by clicks; with style 0x1000 each click is one bracket.
TEST_F(OptionMenus, AnOptionToggleCyclesAndBrackets)
{
    Journal journal;
    JournalValue value(0, 2, &journal);
    auto* toggle = place(new UOptionToggle(URect(10, 40, 60, 60), 0, &value, nullptr, -1));
    std::vector<int32_t> seen;
    for (int i = 0; i < 3; ++i) {
        toggle->onMouseDown(UPoint(1, 1));
        seen.push_back(value.getValue());
    }
    // From 0 in a range of 0 to 2, the third click wraps back to the minimum.
    EXPECT_EQ(seen, (std::vector<int32_t>{1, 2, 0}));
    journal.clear();
    toggle->setStyle(UOptionToggle::kBracketed);
    toggle->onMouseDown(UPoint(1, 1));
    // The old value 0 is announced first inside the bracket, then the step to 1; after the end 1
    // is announced once more.
    EXPECT_EQ(journal, (Journal{"begin", "change 0", "change 1", "end", "change 1"}));
    journal.clear();
    value.setEnabled(false);
    EXPECT_TRUE(toggle->onMouseDown(UPoint(1, 1)));
    EXPECT_TRUE(journal.empty());
    // Without a value the toggle makes its own two-state one. A retain count of 1 means that the
    // toggle's reference is the sole one, so the value goes when the toggle lets go of it.
    UOptionToggle own(URect(0, 0, 50, 20), 0, nullptr, nullptr, -1);
    EXPECT_EQ(own.getValue()->getMax(), 1);
    EXPECT_EQ(own.getValue()->getRetainCount(), 1);
}

// The display's click reaches the value's owner from the controller's idle pass.
TEST_F(OptionMenus, AClickOnATextDisplayReachesTheOwnerOnALaterIdlePass)
{
    ValueOwner owner;
    UIntValue value(0, 10);
    value.setOwner(&owner, 12);
    auto* display = place(new UTextDisplay(URect(10, 40, 60, 60), 0, &value, nullptr, -1));
    EXPECT_TRUE(display->onMouseDown(UPoint(3, 3)));
    // The click is taken at once but its message is held back, so the owner has heard nothing
    // until run(). The 12 in the text heard is the tag given to setOwner().
    EXPECT_TRUE(owner.heard.empty());
    run();
    EXPECT_EQ(owner.heard, std::vector<std::string>{"TD Mouse Down 12"});
    // The display stays in the window after the test body ends, while the value is a local, so the
    // two are parted here.
    display->setValue(nullptr);
}

TEST(OptionMenuGlyph, TheDownArrowIsThreeRowsAroundTheCentre)
{
    Canvas canvas(20, 20);
    canvas.device->setPenColor(0);
    UOptionMenu::drawArrowGlyph(*canvas.device, URect(0, 0, 12, 10), UOptionMenu::kDown);
    // Centre (5, 5): rows 4, 5 and 6, each segment's end included.
    EXPECT_EQ(canvas.setInRow(4), (std::vector<int>{3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(canvas.setInRow(5), (std::vector<int>{4, 5, 6, 7}));
    EXPECT_EQ(canvas.setInRow(6), (std::vector<int>{5, 6}));
    // Right and bottom are exclusive: columns 3 to 8 and rows 4 to 6 give 9 and 7.
    EXPECT_EQ(canvas.inkBounds(), URect(3, 4, 9, 7));
}

}} // namespace
} // namespace lumetra::testing
