// The editors' standard on/off button: made by class name, its width from the skin's face
// bitmap, and the names of the standard switches.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "editors/timeview/PStdButton.h"
#include "foundation/object/FClassRegistry.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UGeometry.h"
#include "ui/skin/UIAttributes.h"
#include "ui/controls/UDescriptionClient.h"
#include "ui/controls/UValue.h"
#include "ui/skin/UIDescription.h"
#include "ui/skin/UIViewElement.h"
#include "ui/skin/UIWizard.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// Holds the one skin a test may install and takes it down again afterwards. A test that needs a
// face bitmap calls withFace, which makes the skin current, and the button code then finds the
// face through that current skin. A test that skips the call runs with a null skin pointer, which
// is how the fallback width is reached. Buttons come either from the class registry or from the
// skin's control factory, both looked up by the class name as a string.
class StdButtonTest : public ::testing::Test {
protected:
    // Call this at most once in a test, because the skin pointer is overwritten without a release.
    // The height of 120 differs from every width used, so a button that measured the wrong side
    // would show up.
    void withFace(int32_t width)
    {
        skin = new UIDescription();
        auto* face = new UBitmap(UPoint(width, 120));
        skin->addBitmap(PStdButton::kFaceBitmap, face);
        // The skin keeps its own reference, so the test gives up the one it got from new.
        face->release();
        UIDescription::setCurrent(skin);
    }
    void TearDown() override
    {
        // The current skin is cleared before the release, so that no later lookup goes through a
        // pointer to a destroyed skin.
        UIDescription::setCurrent(nullptr);
        if (skin)
            skin->release();
    }
    UIDescription* skin = nullptr;
};

TEST_F(StdButtonTest, TheWidthIsTheFaceBitmapsOrThirty)
{
    // No skin is installed yet, so this is the fallback of 30. After withFace(24) the same static
    // call gives 24, which shows that the width is looked up anew and not kept from the first
    // call.
    EXPECT_EQ(PStdButton::getButtonWidth(), 30);
    withFace(24);
    EXPECT_EQ(PStdButton::getButtonWidth(), 24);
}

TEST_F(StdButtonTest, MadeByClassNameAsAnIconSwitch)
{
    CmObject* made = FClassRegistry::getRegistry().createObject("PStdButton");
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->isA("UIconSwitch"));
    auto* button = static_cast<PStdButton*>(made);
    EXPECT_EQ(button->getSecondIcon(), nullptr);
    auto* second = new UBitmap(UPoint(8, 8));
    // What setOverlay stores is what getSecondIcon returns. The first icon is left for the face.
    button->setOverlay(second);
    EXPECT_EQ(button->getSecondIcon(), second);
    second->release();
    made->release();
}

// A skin's <control class="PStdButton">: an on/off switch at the element's place on the skin's
// face with the element's icon, over the client's value of its name (its own without one), named
// by its title.
TEST_F(StdButtonTest, ASkinControlOfTheClassIsAnOnOffSwitchOnTheFaceOverTheClientsValue)
{
    withFace(31);
    auto* icon = new UBitmap(UPoint(20, 20));
    skin->addBitmap("bmInfoIcon", icon);
    icon->release();
    struct Client : UDescriptionClient {
        UIntValue info{0, 1};
        // The buttons point straight at this member, so the client has to outlive them. Each pass
        // of the loop releases its button while the client is still in scope.
        UValue* getValue(const char* name) override { return std::string(name) == "infoButton" ? &info : nullptr; }
    } client;
    UControlFactory factory = UIWizard::findControlClass("PStdButton");
    ASSERT_NE(factory, nullptr) << "no skin control class PStdButton";
    struct Case {
        const char* name;
        const char* icon; // "" for none
        bool clientsValue;
        bool withIcon;
    };
    // The last two cases reach the same result by different ways: an empty icon name and a name
    // the skin does not hold both give a button without a second icon.
    for (const Case& c : {Case{"infoButton", "bmInfoIcon", true, true}, Case{"soloButton", "bmInfoIcon", false, true},
                          Case{"infoButton", "", true, false}, Case{"infoButton", "bmNoSuchIcon", true, false}}) {
        SCOPED_TRACE(std::string(c.name) + " " + c.icon);
        auto element = std::make_unique<UIControlElement>();
        FXmlAttributeList list;
        list.set("class", "PStdButton");
        list.set("name", c.name);
        list.set("icon", c.icon);
        list.set("title", "Show Info");
        // The four numbers are left, top, width and height: 40 + 30 gives the right edge 70, and 2
        // + 28 the bottom edge 30.
        list.set("size", "40,2,30,28");
        element->readAttributes(list);
        element->resolve();
        UView* made = factory(element.get(), &client);
        auto* button = dynamic_cast<PStdButton*>(made);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->getFrame(), URect(40, 2, 70, 30)) << "the element's place, not the face's size";
        // The face fills the first icon and the element's own bitmap the second, so a missing icon
        // still leaves a visible button.
        EXPECT_EQ(button->getIcon(), skin->findBitmap(PStdButton::kFaceBitmap));
        EXPECT_EQ(button->getSecondIcon() != nullptr, c.withIcon);
        EXPECT_EQ(button->getKind(), USwitchBase::kToggle);
        EXPECT_STREQ(button->getName().text(), "Show Info");
        ASSERT_NE(button->getValue(), nullptr);
        // With "soloButton" the client answers null, and the button must then bring a value of its
        // own, never a null one.
        EXPECT_EQ(button->getValue() == &client.info, c.clientsValue);
        made->release();
    }
}

TEST_F(StdButtonTest, TheNineSwitchNamesInOrder)
{
    const char* expected[] = {"Autoscroll",     "Show Info",       "Solo Editor",
                              "Snap to Zero Crossing", "Loop Marker", "Show Hitpoints",
                              "Pitch Detection", "Show Regions",   "Show Audio Event"};
    // The loop runs to kSwitchNameCount, so the expected list must grow together with that
    // constant.
    for (int32_t i = 0; i < PStdButton::kSwitchNameCount; ++i)
        EXPECT_STREQ(PStdButton::getSwitchName(i), expected[i]) << i;
    EXPECT_EQ(PStdButton::getSwitchName(-1), nullptr);
    EXPECT_EQ(PStdButton::getSwitchName(PStdButton::kSwitchNameCount), nullptr);
}

}} // namespace
} // namespace lumetra
