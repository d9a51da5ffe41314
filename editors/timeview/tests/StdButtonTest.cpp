// The editors' standard on/off button: made by class name, its width from the skin's face
// bitmap, and the names of the standard switches.

#include <gtest/gtest.h>

#include <string>

#include "editors/timeview/PStdButton.h"
#include "foundation/object/FClassRegistry.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UGeometry.h"
#include "ui/skin/UIDescription.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

class StdButtonTest : public ::testing::Test {
protected:
    void withFace(int32_t width)
    {
        skin = new UIDescription();
        auto* face = new UBitmap(UPoint(width, 120));
        skin->addBitmap(PStdButton::kFaceBitmap, face);
        face->release();
        UIDescription::setCurrent(skin);
    }
    void TearDown() override
    {
        UIDescription::setCurrent(nullptr);
        if (skin)
            skin->release();
    }
    UIDescription* skin = nullptr;
};

TEST_F(StdButtonTest, TheWidthIsTheFaceBitmapsOrThirty)
{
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
    button->setOverlay(second);
    EXPECT_EQ(button->getSecondIcon(), second);
    second->release();
    made->release();
}

TEST_F(StdButtonTest, TheNineSwitchNamesInOrder)
{
    const char* expected[] = {"Autoscroll",     "Show Info",       "Solo Editor",
                              "Snap to Zero Crossing", "Loop Marker", "Show Hitpoints",
                              "Pitch Detection", "Show Regions",   "Show Audio Event"};
    for (int32_t i = 0; i < PStdButton::kSwitchNameCount; ++i)
        EXPECT_STREQ(PStdButton::getSwitchName(i), expected[i]) << i;
    EXPECT_EQ(PStdButton::getSwitchName(-1), nullptr);
    EXPECT_EQ(PStdButton::getSwitchName(PStdButton::kSwitchNameCount), nullptr);
}

}} // namespace
} // namespace lumetra
