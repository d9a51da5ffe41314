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
#include "ui/skin/UIDescription.h"
#include "ui/windows/UWindowOwner.h"
#include "platform/ui/WindowServer.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Counts the "Set Tool" messages that reach the window's owner and answers them.
class ToolOwner : public UWindowOwner {
public:
    int32_t handleOwnerMessage(FMessage* message) override
    {
        if (message->is("Set Tool")) {
            CmObject* tool = message->getObject("Tool");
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
    int32_t configureAnswer = 1;
};

class UntitledTool : public GTool {
    LUMETRA_DECLARE_CLASS(UntitledTool, GTool)
public:
    CmObject* clone() const override { return new UntitledTool(*this); }
};

class ToolButtons : public EditorTest {
protected:
    ToolButtons() { window->setOwner(&owner); }
    ~ToolButtons() override
    {
        window->setOwner(nullptr);
        UIDescription::setCurrent(nullptr);
        if (skin)
            skin->release();
    }
    // A skin whose face bitmaps are 30 × 120 (four states of 30).
    void withSkin()
    {
        skin = new UIDescription();
        auto* face = new UBitmap(UPoint(30, 120));
        skin->addBitmap("bmOnOffButton", face);
        skin->addBitmap("bmOnOffOptionButton", face);
        face->release();
        UIDescription::setCurrent(skin);
    }
    GToolGroup* placedGroup()
    {
        auto* group = new GToolGroup(10);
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
        EXPECT_EQ(button->getFrame(), URect(29 * i, 0, 29 * i + 29, 30)) << i;
    }
    EXPECT_EQ(group->getFrame(), URect(10, 0, 10 + 87, 30));
    EXPECT_EQ(group->getControl(3), nullptr);
    EXPECT_EQ(group->countToolButtons(), 3);
}

TEST_F(ToolButtons, WithoutTheSkinTheButtonsAreThirtySquare)
{
    GToolGroup* group = placedGroup();
    group->addToolButton(new GSelectTool());
    group->addToolButton(new GDrawTool());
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
    int32_t button = 0, option = 0;
    EXPECT_EQ(group->getSelectedIndex(), -1);
    group->getState(button, option);
    EXPECT_EQ(button, -1);
    EXPECT_EQ(option, -1);
    EXPECT_TRUE(group->selectToolAt(1));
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
    EXPECT_EQ(offerMessage(group, message), 1);
    EXPECT_EQ(group->getSelectedIndex(), 1);
    message->release();
    draw->release();
}

TEST_F(ToolButtons, AMultiButtonTakesTheToolOfItsClassAndShowsToolWithoutATitle)
{
    GToolGroup* group = placedGroup();
    group->addToolButton(new GSelectTool());
    GMultiToolButton* multi = group->addMultiToolButton(new GDrawTool());
    multi->addTool(new UntitledTool());
    EXPECT_TRUE(group->hasTool("UntitledTool"));
    EXPECT_FALSE(group->hasTool("GTool"));
    EXPECT_TRUE(group->selectTool("UntitledTool"));
    EXPECT_EQ(multi->getCurrentIndex(), 1);
    EXPECT_TRUE(multi->getTool()->isA("UntitledTool"));
    EXPECT_STREQ(multi->getName().text(), "Tool");
    EXPECT_EQ(group->getSelectedIndex(), 1);
    EXPECT_EQ(owner.chosen.back(), "UntitledTool");
    int32_t button = 0, option = 0;
    group->getState(button, option);
    EXPECT_EQ(button, 1);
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
        int perRow;
    } cases[] = {{3, 1, 3}, {7, 2, 4}, {10, 2, 5}};
    for (const Case& c : cases) {
        auto* group = new GToolGroup(0);
        GMultiToolButton* multi = group->addMultiToolButton(new GSelectTool());
        for (int i = 1; i < c.tools; ++i)
            i % 2 ? multi->addTool(new GDrawTool()) : (void)group->addToolButton(new GTool());
        auto* popup = new GToolPopup(group);
        std::vector<UView*> buttons;
        popup->getChildren(buttons);
        ASSERT_EQ(int(buttons.size()), c.tools);
        int rows = 0;
        for (int i = 0; i < c.tools; ++i) {
            const URect expected(29 * (i % c.perRow), 30 * (i / c.perRow), 29 * (i % c.perRow) + 29, 30 * (i / c.perRow) + 30);
            EXPECT_EQ(buttons[size_t(i)]->getFrame(), expected) << c.tools << " " << i;
            rows = std::max(rows, i / c.perRow + 1);
        }
        EXPECT_EQ(rows, c.rows);
        EXPECT_TRUE(popup->isShown());
        controller->removeWindow(popup);
        popup->release();
        group->release();
    }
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
    const int32_t before = messenger->getPostedCount();
    EXPECT_EQ(offerMessage(popup, message), 1);
    EXPECT_EQ(messenger->getPostedCount(), before + 2);
    EXPECT_EQ(group->getSelectedIndex(), -1) << "nothing before the idle loop";
    // The popup goes first: its own post goes with it; the group's stays.
    controller->removeWindow(popup);
    popup->release();
    EXPECT_EQ(messenger->getPostedCount(), before + 1);
    messenger->dispatch();
    EXPECT_EQ(group->getSelectedIndex(), 1);
    // A group that goes first takes its waiting copy with it.
    auto* second = new GToolPopup(group);
    offerMessage(second, message);
    window->removeChild(group);
    group->release();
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
    GOptionToolButton* options = group->addOptionToolButton(new GDrawTool());
    options->addOption("Small", 10);
    run();
    // Tool buttons act on the press.
    host.click(global(10 + 45, 15)).hold(600);
    run();
    EXPECT_EQ(options->getIntValue(), options->getMax());
    EXPECT_EQ(owner.chosen, (std::vector<std::string>{"GDrawTool"}));
    EXPECT_EQ(owner.configured, (std::vector<int32_t>{10})) << "the current option applied again";
    EXPECT_EQ(group->getSelectedIndex(), 1);
}

TEST_F(ToolButtons, ThePressedOptionButtonOffersItsOptionsWithTheCurrentOneMarked)
{
    GToolGroup* group = placedGroup();
    GOptionToolButton* options = group->addOptionToolButton(new GDrawTool());
    options->addOption("Small", 10);
    options->addOption("Large", 20);
    group->selectToolAt(0);
    run();
    owner.configured.clear();
    // The menu opens with the current entry at the button's bottom-left corner.
    UPoint corner(0, options->getHeight());
    options->localToGlobal(corner);
    const raster::Point press = global(10 + 15, 15);
    host.press(press).moveTo(raster::pt(corner.x + 20, corner.y + 2), 100).hold(50).release().hold(600);
    run();
    EXPECT_TRUE(owner.configured.empty()) << "the same option changes nothing";
    EXPECT_EQ(options->getCurrentOption(), 0);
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
        if (made->isA("UWindow"))
            controller->removeWindow(static_cast<UWindow*>(made));
        made->release();
    }
    EXPECT_EQ(FClassRegistry::getRegistry().findClass("GTool"), nullptr) << "tools are made by code";
}

}} // namespace
} // namespace lumetra::testing
