// Controls that build part of themselves from the skin: the popup slider takes the skin's
// "PopupSliderVertical" template when it holds the "popupSlider" slider.
#include "foundation/object/FInitializer.h"
#include "ui/controls/UPopupSlider.h"
#include "ui/controls/USlider.h"
#include "ui/controls/UValue.h"
#include "ui/skin/UIWizard.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

namespace lumetra::testing {
namespace {

class SkinPopup : public WindowTest {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(FInitializer::runAll()); }
    void TearDown() override { UIWizard::resetForTests(); }
};

TEST_F(SkinPopup, ThePopupSliderTakesTheSkinsTemplateWhenItHoldsTheSlider)
{
    UIWizard::instance().addDescriptionText(
        "<skin><templates><template name='PopupSliderVertical' size='0,0,30,120'>"
        "<decor size='0,0,30,120'><slider name='popupSlider' size='8,5,14,110' style='vertical'/></decor>"
        "</template><template name='PopupSliderHorizontal' size='0,0,100,20'><label title='no slider'/></template>"
        "</templates></skin>");
    UIntValue value(0, 100);
    value.setValue(25);
    auto* vertical = new UPopupSlider(UPoint(300, 200), &value, "popup", UPopupSlider::kVerticalStyle);
    EXPECT_EQ(vertical->getFrame(), URect(300, 200, 330, 320));
    ASSERT_NE(vertical->getSlider(), nullptr);
    EXPECT_EQ(vertical->getSlider()->getValue(), &value);
    EXPECT_EQ(vertical->getSlider()->getFrame(), URect(8, 5, 22, 115));
    EXPECT_TRUE(vertical->getSlider()->getParent()->isA("UFrame"));
    EXPECT_EQ(vertical->getChildCount(), 1);
    vertical->close();
    // A template without the slider: the window's own slider in a frame.
    auto* horizontal = new UPopupSlider(UPoint(300, 200), &value, "popup", 0x28);
    ASSERT_NE(horizontal->getSlider(), nullptr);
    EXPECT_EQ(horizontal->getSlider()->getFrame(), URect(3, 3, 147, 17));
    EXPECT_EQ(horizontal->getSlider()->getParent(), horizontal);
    horizontal->close();
    run();
}

} // namespace
} // namespace lumetra::testing
