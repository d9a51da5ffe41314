// The combo box on the headless window server: its field and arrow button, the pop-up
// scripted through the window server's menu tracking, the text operations that reach the
// field, a move that ends an open edit, and the identity the registry gives it.
#include <gtest/gtest.h>

#include <string>

#include "foundation/object/FClassRegistry.h"
#include "platform/ui/WindowServer.h"
#include "ui/controls/UComboBox.h"
#include "ui/controls/UTextEdit.h"
#include "ui/controls/UUpDownBox.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UMenu.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class ComboBoxes : public WindowTest {
protected:
    ComboBoxes()
    {
        window = open<UDocWindow>(URect(40, 60, 400, 300), "combos");
        run();
    }
    ~ComboBoxes() override
    {
        if (menu)
            menu->release();
    }
    UComboBox* combo(const char* name = "Start")
    {
        auto* box = new UComboBox(URect(10, 10, 130, 30), name);
        box->initDefaults();
        window->addChild(box);
        return box;
    }
    static raster::Point global(const UView* view, int32_t x, int32_t y)
    {
        UPoint p(x, y);
        view->localToGlobal(p);
        return raster::pt(p.x, p.y);
    }
    static UUpDownBox* arrowOf(UComboBox* box) { return dynamic_cast<UUpDownBox*>(box->getLastChild()); }
    // Presses the arrow and lets go over entry `entry` of the menu under the field (-1: far
    // away from it).
    void pressArrow(UComboBox* box, int32_t entry)
    {
        UPoint under(0, box->getField()->getHeight());
        box->getField()->localToGlobal(under);
        const raster::Point over = entry < 0 ? raster::pt(under.x + 300, under.y + 200)
                                             : raster::pt(under.x + 20, under.y + entry * ui::kMenuItemHeight + 8);
        host.hold(1000).press(global(arrowOf(box), 5, 5)).moveTo(over, 100).hold(50).release();
        run();
    }
    static std::string text(const UTextDisplay* display)
    {
        CmStr out;
        display->getText(out);
        return out.text();
    }
    UMenu* threeItems()
    {
        menu = new UMenu("Choices");
        menu->addItem("Alpha", 1);
        menu->addItem("", 2);
        menu->addItem("Gamma", 3);
        return menu;
    }
    UDocWindow* window = nullptr;
    UMenu* menu = nullptr;
};

TEST_F(ComboBoxes, TheFieldAndTheArrowButtonTakeTheirPlaces)
{
    UComboBox* box = combo();
    ASSERT_EQ(box->getChildCount(), 2);
    UTextEdit* field = box->getField();
    ASSERT_EQ(field, box->getFirstChild());
    // W 120, H 20.
    EXPECT_EQ(field->getFrame(), URect(0, 0, 97, 20));
    EXPECT_EQ(field->getStyle(), UTextDisplay::kFramed);
    EXPECT_EQ(field->getSizeMode(), 0xF00u);
    EXPECT_EQ(field->getAlignment(), UTextDisplay::kAlignLeft);
    EXPECT_EQ(text(field), "Start");
    UUpDownBox* arrow = arrowOf(box);
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(arrow->getFrame(), URect(101, 1, 118, 18));
    EXPECT_EQ(arrow->getStyle(), UUpDownBox::kArrowDown);
    EXPECT_EQ(arrow->getSizeMode(), 0xF00u);
    EXPECT_EQ(arrow->getValue()->getOwner(), box);
    EXPECT_EQ(arrow->getValue()->getTag(), UComboBox::kArrowTag);
    EXPECT_TRUE(box->wantsFocus());
    // A second call builds nothing more.
    box->initDefaults();
    EXPECT_EQ(box->getChildCount(), 2);
}

TEST_F(ComboBoxes, TheArrowPopsTheMenuUpAndTheChoiceBecomesTheText)
{
    UComboBox* box = combo();
    // Without a menu nothing pops up.
    pressArrow(box, 0);
    EXPECT_EQ(text(box), "Start");
    EXPECT_EQ(arrowOf(box)->getValue()->getValue(), 0);

    box->setMenu(threeItems());
    pressArrow(box, 2);
    EXPECT_EQ(text(box), "Gamma");
    // Dismissed: unchanged.
    pressArrow(box, -1);
    EXPECT_EQ(text(box), "Gamma");
    // An empty title clears the field.
    pressArrow(box, 1);
    EXPECT_EQ(text(box), "");
    pressArrow(box, 0);
    EXPECT_EQ(text(box), "Alpha");
}

TEST_F(ComboBoxes, OnlyThePressOfTheArrowPopsUp)
{
    UComboBox* box = combo();
    box->setMenu(threeItems());
    UValue* arrow = arrowOf(box)->getValue();
    // A press and release over where the menu would be, played while the button's value
    // goes back to 0: no menu is up to take it.
    UPoint under(0, box->getField()->getHeight());
    box->getField()->localToGlobal(under);
    host.hold(100).press(raster::pt(under.x + 20, under.y + 8)).hold(50).release();
    arrow->setValue(0);
    box->update(arrow, UValue::kHintChanged);
    // Nor does a sender that is no value.
    box->update(window, UValue::kHintChanged);
    run();
    EXPECT_EQ(text(box), "Start");
}

TEST_F(ComboBoxes, TextGoesToTheFieldAndAMoveEndsAnOpenEdit)
{
    UComboBox* box = combo("");
    box->setMenu(threeItems());
    EXPECT_EQ(text(box), "");
    // A click in the field edits it and pops nothing up.
    host.hold(1000).click(global(box->getField(), 90, 8));
    run();
    ASSERT_TRUE(box->getField()->isEditing());
    EXPECT_EQ(text(box), "");
    host.type("typed");
    run();
    // What the field holds, not the combo box's own value.
    EXPECT_EQ(text(box), "typed");
    EXPECT_EQ(box->getValue()->getValue(), 0);
    box->setFrame(URect(20, 40, 140, 60), true);
    EXPECT_FALSE(box->getField()->isEditing());
    EXPECT_EQ(text(box->getField()), "typed");
    box->setText("set");
    EXPECT_EQ(text(box->getField()), "set");
    box->setAlignment(UTextDisplay::kAlignRight);
    EXPECT_EQ(box->getField()->getAlignment(), UTextDisplay::kAlignRight);
    box->setStyle(UTextDisplay::kFramed | UTextDisplay::kNoFocus);
    EXPECT_EQ(box->getField()->getStyle(), UTextDisplay::kFramed | UTextDisplay::kNoFocus);
}

TEST_F(ComboBoxes, TheRegistryMakesOneThatActsAsAPlainDisplayUntilItsChildrenAreBuilt)
{
    std::unique_ptr<CmObject> made(FClassRegistry::getRegistry().createObject("UComboBox"));
    auto* box = dynamic_cast<UComboBox*>(made.get());
    ASSERT_NE(box, nullptr);
    for (const char* name : {"UComboBox", "UTextDisplay", "UControl", "UView", "FShared", "CmObject"})
        EXPECT_TRUE(box->isA(name)) << name;
    EXPECT_STREQ(box->getClassName(), "UComboBox");
    EXPECT_EQ(box->getChildCount(), 0);
    EXPECT_EQ(box->getField(), nullptr);
    // The control's own integer value answers the text operations.
    EXPECT_EQ(text(box), "0");
    box->setText("1");
    EXPECT_EQ(text(box), "1");
    EXPECT_EQ(box->getValue()->getValue(), 1);
    box->setStyle(UTextDisplay::kFramed);
    EXPECT_EQ(box->getStyle(), UTextDisplay::kFramed);
    made.release()->release();
}

TEST_F(ComboBoxes, TheMenuIsHeldOnceAndACloneHoldsItAgain)
{
    UMenu* choices = threeItems();
    const int32_t before = choices->getRetainCount();
    auto* box = new UComboBox(URect(0, 0, 100, 20), "Name");
    box->setMenu(choices);
    EXPECT_EQ(choices->getRetainCount(), before + 1);
    box->setMenu(choices);
    EXPECT_EQ(choices->getRetainCount(), before + 1);
    box->setStyle(UTextDisplay::kFramed | UTextDisplay::kFixedFrame);
    auto* copy = static_cast<UComboBox*>(box->clone());
    EXPECT_EQ(choices->getRetainCount(), before + 2);
    EXPECT_EQ(copy->getMenu(), choices);
    EXPECT_EQ(copy->getFrame(), box->getFrame());
    EXPECT_STREQ(copy->getName().text(), "Name");
    EXPECT_EQ(copy->getStyle(), box->getStyle());
    EXPECT_EQ(copy->getValue(), box->getValue());
    EXPECT_EQ(copy->getChildCount(), 0);
    copy->initDefaults();
    EXPECT_EQ(text(copy), "Name");
    copy->release();
    EXPECT_EQ(choices->getRetainCount(), before + 1);
    box->setMenu(nullptr);
    EXPECT_EQ(choices->getRetainCount(), before);
    box->release();
}

}} // namespace
} // namespace lumetra::testing
