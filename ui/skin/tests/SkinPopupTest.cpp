// Controls that build part of themselves from the skin: the popup slider takes the skin's
// "PopupSliderVertical" template when it holds the "popupSlider" slider.
#include "foundation/messaging/FMessenger.h"
#include "foundation/object/FInitializer.h"
#include "platform/ui/WindowServer.h"
#include "ui/controls/UBaseView.h"
#include "ui/controls/UDescriptionClient.h"
#include "ui/controls/UPopupSlider.h"
#include "ui/controls/USlider.h"
#include "ui/controls/UValue.h"
#include "ui/skin/UIElement.h"
#include "ui/skin/UIWizard.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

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

// A minimal client: the builder asks it for values by name.
class NoClientValues : public UDescriptionClient {
public:
    UValue* getValue(const char*) override { return nullptr; }
};

TEST_F(SkinPopup, ThePaneMenuListsTheAlternativesAndAChoiceRebuildsTheView)
{
    UIWizard& wizard = UIWizard::instance();
    wizard.addDescriptionText("<skin><templates><template name='Mix:Small' size='0,0,40,40'><label title='s'/>"
                              "</template><template name='Mix:Large' size='0,0,90,60'><label title='l1'/>"
                              "<label title='l2'/></template></templates></skin>");
    NoClientValues client;
    auto* view = static_cast<::lumetra::UBaseView*>(wizard.createView("Mix:Small", &client));
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->hasPanes());
    ASSERT_EQ(view->getAlternatives()->size(), 2u);
    const int32_t large = std::string(view->getAlternatives()->at(0)->getName().text()) == "Mix:Large" ? 0 : 1;
    // The menu opens at the point, one entry per pane in list order; "Mix:Large" is chosen.
    const UPoint where(300, 200);
    host.press(raster::pt(where.x, where.y)).moveTo(raster::pt(where.x + 20, where.y + 2 + large * ui::kMenuItemHeight), 100);
    host.hold(50).release();
    ui::EventRecord down;
    ASSERT_TRUE(host.server().waitNextEvent(ui::mDownMask, down, 5));
    EXPECT_TRUE(view->showPaneMenu(where));
    EXPECT_EQ(view->getChildCount(), 1); // the rebuild is posted
    FMessenger::getMessenger()->dispatch();
    EXPECT_EQ(view->getChildCount(), 2);
    EXPECT_STREQ(view->getCurrentTemplate()->getName().text(), "Mix:Large");
    // The current pane's entry is disabled: choosing it changes nothing.
    host.press(raster::pt(where.x, where.y)).moveTo(raster::pt(where.x + 20, where.y + 2 + large * ui::kMenuItemHeight), 100);
    host.hold(50).release();
    ASSERT_TRUE(host.server().waitNextEvent(ui::mDownMask, down, 5));
    EXPECT_TRUE(view->showPaneMenu(where));
    FMessenger::getMessenger()->dispatch();
    EXPECT_STREQ(view->getCurrentTemplate()->getName().text(), "Mix:Large");
    view->release();
}

}} // namespace
} // namespace lumetra::testing
