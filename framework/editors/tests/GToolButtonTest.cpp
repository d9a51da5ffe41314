// Tool buttons, the tool group and the tool popup: geometry from the skin's face bitmap,
// pressing anew, the group's state, multi and option buttons, and the popup's rows and
// posted messages.
#include <gtest/gtest.h>

#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/object/FClassRegistry.h"
#include "framework/editors/GTool.h"
#include "framework/editors/GToolButton.h"
#include "framework/editors/tests/EditorTestSupport.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UScheme.h"
#include "platform/raster/PixelMap.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "ui/skin/UIDescription.h"
#include "ui/windows/UWindowOwner.h"
#include "platform/ui/WindowServer.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Counts the "Set Tool" messages that reach the window's owner and answers them.
class ToolOwner : public UWindowOwner {
public:
    // The answer goes back to the sender: 1 for a tool that was taken, `configureAnswer` for an
    // option, and 0 for messages this owner does not know.
    int32_t handleOwnerMessage(FMessage* message) override
    {
        if (message->is("Set Tool")) {
            CmObject* tool = message->getObject("Tool");
            // A message without a tool is recorded as "none" rather than skipped, so it still
            // counts in the comparisons.
            chosen.push_back(tool ? tool->getClassName() : "none");
            return 1;
        }
        if (message->is("ToolConfigure")) {
            configured.push_back(message->getInt("OptionTag"));
            return configureAnswer;
        }
        return 0;
    }
    std::vector<std::string> chosen;
    std::vector<int32_t> configured;
    // Set to 0 by a test that wants the owner to refuse an option.
    int32_t configureAnswer = 1;
};

// Overrides no title, so a button showing it must fall back on a default name. It also serves as a
// third tool class, told apart from the others by class name.
class UntitledTool : public GTool {
    LUMETRA_DECLARE_CLASS(UntitledTool, GTool)
public:
    CmObject* clone() const override { return new UntitledTool(*this); }
};

// The owner is attached to the window for the whole test and records what the buttons send. The
// skin is optional: tests that do not call withSkin() see the buttons' plain geometry and drawing.
class ToolButtons : public EditorTest {
protected:
    ToolButtons() { window->setOwner(&owner); }
    ~ToolButtons() override
    {
        // `owner` is a member of this class and is destroyed before the base fixture, so the
        // window must let go of it here.
        window->setOwner(nullptr);
        // The current description is global; left set, it would carry this skin into the next
        // test.
        UIDescription::setCurrent(nullptr);
        if (skin)
            skin->release();
    }
    // A skin whose face bitmaps are 30 × 120 (four states of 30).
    void withSkin()
    {
        skin = new UIDescription();
        auto* face = new UBitmap(UPoint(30, 120));
        // The same bitmap serves both names. The test then drops its own reference, and the skin's
        // keep the bitmap alive.
        skin->addBitmap("bmOnOffButton", face);
        skin->addBitmap("bmOnOffOptionButton", face);
        face->release();
        UIDescription::setCurrent(skin);
    }
    GToolGroup* placedGroup()
    {
        // 10 is the group's left edge in the window, which is why tests add 10 to a button's x
        // when they click or read pixels.
        auto* group = new GToolGroup(10);
        // The group joins the window while it is still empty, so showing it presses nothing and a
        // test starts at index -1. The window holds the group from here on; a test that takes it
        // out with removeChild() has to release it.
        window->addChild(group);
        return group;
    }
    ToolOwner owner;
    UIDescription* skin = nullptr;
};

TEST_F(ToolButtons, ThreeButtonsOfTheSkinsFaceSitSideBySide)
{
    withSkin();
    GToolGroup* group = placedGroup();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(group->addToolButton(new GSelectTool()));
    for (int i = 0; i < 3; ++i) {
        UControl* button = group->getControl(i);
        ASSERT_NE(button, nullptr);
        // The buttons advance by 29, one less than the face's width of 30, so the third spans 58
        // to 87. The height of 30 is one of the bitmap's four states, 120 / 4.
        EXPECT_EQ(button->getFrame(), URect(29 * i, 0, 29 * i + 29, 30)) << i;
    }
    // Three buttons of 29 make the group 87 wide; adding buttons widens it, as it had none when it
    // was placed.
    EXPECT_EQ(group->getFrame(), URect(10, 0, 10 + 87, 30));
    EXPECT_EQ(group->getControl(3), nullptr);
    EXPECT_EQ(group->countToolButtons(), 3);
}

TEST_F(ToolButtons, WithoutTheSkinTheButtonsAreThirtySquare)
{
    GToolGroup* group = placedGroup();
    group->addToolButton(new GSelectTool());
    group->addToolButton(new GDrawTool());
    // With no face to measure, the advance is the full 30, so two buttons make the group 60 wide,
    // from 10 to 70.
    EXPECT_EQ(group->getControl(1)->getFrame(), URect(30, 0, 60, 30));
    EXPECT_EQ(group->getFrame(), URect(10, 0, 70, 30));
    EXPECT_STREQ(group->getControl(1)->getName().text(), "Draw");
    EXPECT_STREQ(group->getControl(1)->getToolTip().text(), "Draw");
}

TEST_F(ToolButtons, PressingAnewSendsSetToolEvenForThePressedButton)
{
    GToolGroup* group = placedGroup();
    group->addToolButton(new GSelectTool());
    group->addToolButton(new GDrawTool());
    // Both start at 0, so the -1 values below prove that getState() wrote them.
    int32_t button = 0, option = 0;
    EXPECT_EQ(group->getSelectedIndex(), -1);
    group->getState(button, option);
    EXPECT_EQ(button, -1);
    EXPECT_EQ(option, -1);
    EXPECT_TRUE(group->selectToolAt(1));
    // Choosing the button that is already down sends the message again, hence two entries in
    // `chosen` while the selected index stays 1.
    EXPECT_TRUE(group->selectToolAt(1));
    EXPECT_EQ(owner.chosen, (std::vector<std::string>{"GDrawTool", "GDrawTool"}));
    EXPECT_EQ(group->getSelectedIndex(), 1);
    EXPECT_TRUE(group->selectToolAt(0));
    EXPECT_EQ(group->getSelectedIndex(), 0) << "the radio group released the other";
    EXPECT_EQ(group->getControl(1)->getIntValue(), 0);
    EXPECT_FALSE(group->selectToolAt(5));
    // "Set Tool" to the group presses the button of the tool's class.
    auto* draw = new GDrawTool();
    auto* message = new FMessage("Set Tool");
    message->setObject("Tool", draw, 0);
    // The tool in the message is a separate object from the one behind the button, so the match
    // must go by class, not by identity.
    EXPECT_EQ(offerMessage(group, message), 1);
    EXPECT_EQ(group->getSelectedIndex(), 1);
    message->release();
    draw->release();
}

// A group shown with no button pressed presses its first, so the window opens with a tool
// active; a button pressed before it was shown stays the one.
TEST_F(ToolButtons, AGroupShownWithNoToolPressedActivatesItsFirst)
{
    struct Case {
        int32_t pressed; // -1: none
        int32_t selected;
        const char* sent;
    } cases[] = {{-1, 0, "GSelectTool"}, {1, 1, "GDrawTool"}, {2, 2, "UntitledTool"}};
    for (const Case& c : cases) {
        owner.chosen.clear();
        // Unlike placedGroup(), this fills the group before it joins the window, since the first
        // button is pressed only when a group with buttons is shown.
        auto* group = new GToolGroup(10);
        group->addToolButton(new GSelectTool());
        group->addToolButton(new GDrawTool());
        group->addToolButton(new UntitledTool());
        // Pressed means that the control's value is at its maximum. It is set directly here,
        // without selectToolAt().
        if (c.pressed >= 0)
            group->getControl(c.pressed)->setIntValue(group->getControl(c.pressed)->getMax());
        window->addChild(group);
        EXPECT_EQ(group->getSelectedIndex(), c.selected) << c.pressed;
        // Exactly one message is expected in each case, also for a button that was already down
        // before the group was shown.
        EXPECT_EQ(owner.chosen, std::vector<std::string>{c.sent}) << c.pressed;
        // The group must leave the window before the next case adds its own; the release then
        // drops the reference the test got back.
        window->removeChild(group);
        group->release();
    }
}

// Without the skin's face a button draws the scheme's bevel, sunk while it is on, with the
// tool's icon centred or else the tool's name.
class IconTool : public GTool {
    LUMETRA_DECLARE_CLASS(IconTool, GTool)
public:
    IconTool()
    {
        icon_ = new UBitmap(UPoint(kIconSide, kIconSide));
        for (int32_t y = 0; y < kIconSide; ++y)
            for (int32_t x = 0; x < kIconSide; ++x)
                icon_->getPixels()->setValue(x, y, x == 0 ? 0xFFFFFF : kIconRgb); // white: left out
    }
    // Copies share one bitmap. Each copy's destructor releases it, so each must take a reference
    // of its own or the bitmap would go while a copy still uses it.
    IconTool(const IconTool& other) : GTool(other), icon_(other.icon_) { icon_->retain(); }
    ~IconTool() override { icon_->release(); }
    CmObject* clone() const override { return new IconTool(*this); }
    UBitmap* getIcon() const override { return icon_; }
    const char* getTitle() const override { return "Icon"; }
    static constexpr int32_t kIconSide = 8;
    static constexpr uint32_t kIconRgb = 0xC02020;

private:
    UBitmap* icon_;
};

TEST_F(ToolButtons, WithoutTheSkinAButtonShowsAPlainFaceWithItsIconOrName)
{
    auto* made = new UScheme;
    UScheme::setSchemes(made, made, made);
    made->release();
    UScheme::initSchemes();
    // Restores the global schemes when the test is left, including the early return of a failed
    // ASSERT.
    struct Reset {
        ~Reset() { UScheme::resetSchemes(); }
    } reset;
    GToolGroup* group = placedGroup();
    group->addToolButton(new IconTool());
    group->addToolButton(new GDrawTool());
    group->addToolButton(new IconTool());
    EXPECT_TRUE(group->selectToolAt(2));
    // The buttons have to be drawn and the server's output flushed before the window is captured;
    // otherwise the pixels read below would be stale.
    run();
    host.server().flush();
    auto* shown = static_cast<ui::Window*>(window->getWindowRef());
    const raster::PixelMap capture = host.server().captureWindow(shown);
    const raster::Rect structure = shown->structureRect(), content = shown->contentRect();
    auto at = [&](int x, int y) {
        // The capture includes the window's frame, so a point in the group is moved by the
        // content's offset within the structure and by the group's left edge of 10.
        return capture.color(content.left - structure.left + 10 + x, content.top - structure.top + y).packed();
    };
    UScheme* scheme = group->getScheme();
    ASSERT_NE(scheme, nullptr);
    // Inside the bevel, away from the icon and the text: the two off faces alike, the on
    // face another colour.
    const uint32_t off = at(4, 4), on = at(64, 4);
    EXPECT_EQ(at(34, 4), off);
    EXPECT_NE(on, off);
    // The buttons end at y = 30, so a pixel at y = 40 shows the bare window background.
    EXPECT_NE(off, at(4, 40)) << "the face is the window's background";
    // The icon centred on both faces, its white column left out.
    const int iconLeft = (30 - IconTool::kIconSide) / 2;
    for (int left : {0, 60}) {
        EXPECT_EQ(at(left + iconLeft + 1, 15), IconTool::kIconRgb) << left;
        EXPECT_EQ(at(left + iconLeft, 15), left == 0 ? off : on) << left;
    }
    // The name where a button has no icon: text pixels across its middle row band.
    const uint32_t ink = scheme->getPen(SchemeElement::kText).color.getRGB();
    int inked = 0;
    for (int y = 8; y < 22; ++y)
        for (int x = 3; x < 27; ++x)
            inked += at(30 + x, y) == ink;
    EXPECT_GT(inked, 0) << "the name \"Draw\" is not drawn";
    expectGolden(capture, LUMETRA_EDITORS_TEST_DATA, "tool-buttons-plain", 0);
}

TEST_F(ToolButtons, AMultiButtonTakesTheToolOfItsClassAndShowsToolWithoutATitle)
{
    GToolGroup* group = placedGroup();
    group->addToolButton(new GSelectTool());
    GMultiToolButton* multi = group->addMultiToolButton(new GDrawTool());
    // The multi button keeps its tools in the order added: GDrawTool is 0 and UntitledTool is 1.
    // The group still counts it as one button.
    multi->addTool(new UntitledTool());
    EXPECT_TRUE(group->hasTool("UntitledTool"));
    // The lookup goes by the tool's own class. Each tool here derives from GTool, yet that name
    // finds nothing.
    EXPECT_FALSE(group->hasTool("GTool"));
    EXPECT_TRUE(group->selectTool("UntitledTool"));
    EXPECT_EQ(multi->getCurrentIndex(), 1);
    EXPECT_TRUE(multi->getTool()->isA("UntitledTool"));
    // The button takes its name from the current tool, and this one has no title.
    EXPECT_STREQ(multi->getName().text(), "Tool");
    EXPECT_EQ(group->getSelectedIndex(), 1);
    EXPECT_EQ(owner.chosen.back(), "UntitledTool");
    int32_t button = 0, option = 0;
    group->getState(button, option);
    EXPECT_EQ(button, 1);
    // For a multi button the option part of the state is the index of its current tool; setState()
    // takes the same pair back.
    EXPECT_EQ(option, 1);
    group->setState(0, -1);
    EXPECT_EQ(group->getSelectedIndex(), 0);
    group->setState(1, 0);
    EXPECT_TRUE(multi->getTool()->isA("GDrawTool"));
    EXPECT_FALSE(group->selectTool("GTool"));
}

TEST_F(ToolButtons, ARefusedToolConfigureKeepsTheOptionAndTheButtonsTool)
{
    GToolGroup* group = placedGroup();
    GOptionToolButton* options = group->addOptionToolButton(new GSelectTool());
    options->addOption("Small", 10);
    options->addOption("Large", 20);
    owner.configureAnswer = 0;
    // The owner answers 0 to "ToolConfigure", so the new option is not kept. The same call
    // succeeds below once the owner answers 1.
    options->selectOption(1, true);
    EXPECT_EQ(options->getCurrentOption(), 0);
    owner.configureAnswer = 1;
    options->selectOption(1, true);
    EXPECT_EQ(options->getCurrentOption(), 1);
    options->selectOption(2, true); // outside
    EXPECT_EQ(options->getCurrentOption(), 1);
    group->setState(0, 0);
    int32_t button = 0, option = 0;
    group->getState(button, option);
    EXPECT_EQ(button, 0);
    EXPECT_EQ(option, 0);
}

TEST_F(ToolButtons, APopupShowsAtLeastFourButtonsARow)
{
    withSkin();
    struct Case {
        int tools;
        int rows;
        // Three tools stay in one row; seven break into 4 + 3 because a row takes at least four;
        // ten split evenly into 5 + 5.
        int perRow;
    } cases[] = {{3, 1, 3}, {7, 2, 4}, {10, 2, 5}};
    for (const Case& c : cases) {
        auto* group = new GToolGroup(0);
        GMultiToolButton* multi = group->addMultiToolButton(new GSelectTool());
        // Odd numbers go into the multi button and even ones become buttons of the group, so the
        // popup has to gather tools from both. Seven tools are the first one plus three of each
        // kind. The cast to void gives both branches of the conditional the same type.
        for (int i = 1; i < c.tools; ++i)
            i % 2 ? multi->addTool(new GDrawTool()) : (void)group->addToolButton(new GTool());
        auto* popup = new GToolPopup(group);
        std::vector<UView*> buttons;
        popup->getChildren(buttons);
        ASSERT_EQ(int(buttons.size()), c.tools);
        int rows = 0;
        for (int i = 0; i < c.tools; ++i) {
            // With seven tools, number 5 falls in column 5 % 4 = 1 and row 5 / 4 = 1, which makes
            // its frame (29, 30, 58, 60).
            const URect expected(29 * (i % c.perRow), 30 * (i / c.perRow), 29 * (i % c.perRow) + 29, 30 * (i / c.perRow) + 30);
            EXPECT_EQ(buttons[size_t(i)]->getFrame(), expected) << c.tools << " " << i;
            rows = std::max(rows, i / c.perRow + 1);
        }
        EXPECT_EQ(rows, c.rows);
        EXPECT_TRUE(popup->isShown());
        // The controller must forget the window before the last reference goes; the popup is
        // already shown by its constructor.
        controller->removeWindow(popup);
        popup->release();
        group->release();
    }
    // Without a group the popup has nothing to collect and stays empty.
    auto* empty = new GToolPopup();
    EXPECT_EQ(empty->getChildCount(), 0);
    controller->removeWindow(empty);
    empty->release();
}

TEST_F(ToolButtons, APopupHandsSetToolOnLaterAndWhatGoesFirstCancelsItsPosts)
{
    withSkin();
    FMessenger* messenger = FMessenger::getMessenger();
    GToolGroup* group = placedGroup();
    group->addToolButton(new GSelectTool());
    group->addToolButton(new GDrawTool());
    auto* popup = new GToolPopup(group);
    auto* draw = new GDrawTool();
    auto* message = new FMessage("Set Tool");
    message->setObject("Tool", draw, 0);
    // Counts are compared with this baseline, so posts that were already waiting do not matter.
    const int32_t before = messenger->getPostedCount();
    EXPECT_EQ(offerMessage(popup, message), 1);
    // Two posts wait: one belongs to the popup itself, the other is the group's copy of "Set
    // Tool".
    EXPECT_EQ(messenger->getPostedCount(), before + 2);
    EXPECT_EQ(group->getSelectedIndex(), -1) << "nothing before the idle loop";
    // The popup goes first: its own post goes with it; the group's stays.
    controller->removeWindow(popup);
    popup->release();
    EXPECT_EQ(messenger->getPostedCount(), before + 1);
    // Runs the waiting posts by hand in place of the idle loop; only now does the group press its
    // draw button.
    messenger->dispatch();
    EXPECT_EQ(group->getSelectedIndex(), 1);
    // A group that goes first takes its waiting copy with it.
    auto* second = new GToolPopup(group);
    offerMessage(second, message);
    window->removeChild(group);
    group->release();
    // The group's post has gone with the group, and what is left is the second popup's own, which
    // goes when that popup is released.
    EXPECT_EQ(messenger->getPostedCount(), before + 1);
    controller->removeWindow(second);
    second->release();
    EXPECT_EQ(messenger->getPostedCount(), before);
    message->release();
    draw->release();
}

TEST_F(ToolButtons, ClickingAnOptionButtonPressesItAndAppliesItsOption)
{
    GToolGroup* group = placedGroup();
    group->addToolButton(new GSelectTool());
    // Second in the group, so without a skin it spans 40 to 70 in the window and the click at 55
    // hits its middle.
    GOptionToolButton* options = group->addOptionToolButton(new GDrawTool());
    options->addOption("Small", 10);
    run();
    // Tool buttons act on the press.
    host.click(global(10 + 45, 15)).hold(600);
    run();
    EXPECT_EQ(options->getIntValue(), options->getMax());
    EXPECT_EQ(owner.chosen, (std::vector<std::string>{"GDrawTool"}));
    // 10 is the option's tag, not its index. Pressing the button sends the option along with the
    // tool, although it was current already.
    EXPECT_EQ(owner.configured, (std::vector<int32_t>{10})) << "the current option applied again";
    EXPECT_EQ(group->getSelectedIndex(), 1);
}

TEST_F(ToolButtons, ThePressedOptionButtonOffersItsOptionsWithTheCurrentOneMarked)
{
    GToolGroup* group = placedGroup();
    GOptionToolButton* options = group->addOptionToolButton(new GDrawTool());
    options->addOption("Small", 10);
    options->addOption("Large", 20);
    // The button has to be down first: a press on a pressed option button offers the menu, as the
    // test goes on to use.
    group->selectToolAt(0);
    run();
    // Pressing the button has already sent the current option, so the record is emptied to leave
    // only what the menu causes.
    owner.configured.clear();
    // The menu opens with the current entry at the button's bottom-left corner.
    UPoint corner(0, options->getHeight());
    options->localToGlobal(corner);
    const raster::Point press = global(10 + 15, 15);
    // The release lands 2 pixels inside the first entry, the current one. The long hold keeps the
    // next press from counting as a double click.
    host.press(press).moveTo(raster::pt(corner.x + 20, corner.y + 2), 100).hold(50).release().hold(600);
    run();
    EXPECT_TRUE(owner.configured.empty()) << "the same option changes nothing";
    EXPECT_EQ(options->getCurrentOption(), 0);
    // One item height further down is the second entry, "Large", whose tag 20 must reach the
    // owner.
    host.press(press).moveTo(raster::pt(corner.x + 20, corner.y + ui::kMenuItemHeight + 2), 100).hold(50).release();
    run();
    EXPECT_EQ(owner.configured, (std::vector<int32_t>{20}));
    EXPECT_EQ(options->getCurrentOption(), 1);
}

TEST_F(ToolButtons, TheRegisteredClassesAreMadeByNameAndEmpty)
{
    for (const char* name : {"GToolButton", "GOptionToolButton", "GMultiToolButton", "GToolGroup", "GToolPopup",
                             "GEditController", "GEditUnitController", "GEditFrame"}) {
        CmObject* made = FClassRegistry::getRegistry().createObject(name);
        ASSERT_NE(made, nullptr) << name;
        EXPECT_STREQ(made->getClassName(), name);
        // A window made by name is known to the controller like any other, so it has to be removed
        // before its reference is dropped.
        if (made->isA("UWindow"))
            controller->removeWindow(static_cast<UWindow*>(made));
        made->release();
    }
    EXPECT_EQ(FClassRegistry::getRegistry().findClass("GTool"), nullptr) << "tools are made by code";
}

}} // namespace
} // namespace lumetra::testing
