// The pop-up window: its frame, its scheme background and its closing when it loses
// activation, on the headless window server.
#include <gtest/gtest.h>

#include "ui/draw/UScheme.h"
#include "ui/windows/UController.h"
#include "ui/windows/UPopupWindow.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// The background is compared with the current scheme's brush, so the fixture puts one scheme in
// all three places and resets them afterwards, which keeps it from leaking into other tests.
class PopupWindows : public WindowTest {
protected:
    PopupWindows()
    {
        auto* scheme = new UScheme;
        UScheme::setSchemes(scheme, scheme, scheme);
        // The tests still reach the scheme through getCurrentScheme(), so setSchemes() must hold
        // it by itself once this reference is given up.
        scheme->release();
    }
    ~PopupWindows() override { UScheme::resetSchemes(); }
};

TEST_F(PopupWindows, AnEmptyFrameBecomesTheStandardOneAndTheBackgroundIsThePanelBrush)
{
    ASSERT_NE(UScheme::getCurrentScheme(), nullptr);
    UBrush& panel = UScheme::getCurrentScheme()->getBrush(15);
    panel.color = UColor(uint32_t(0x123456));
    struct Case {
        URect frame;
        URect expected;
    };
    // Zero width (200 to 200) or zero height alone is enough to get the standard 50,50,100,100,
    // while a frame of 1 by 1 is kept as given.
    for (const Case& c : {Case{URect(200, 200, 200, 260), URect(50, 50, 100, 100)},
                          Case{URect(200, 200, 260, 200), URect(50, 50, 100, 100)},
                          Case{URect(200, 200, 201, 201), URect(200, 200, 201, 201)}}) {
        auto* popup = new lumetra::UPopupWindow(c.frame, 0, "palette");
        EXPECT_EQ(popup->getFrame(), c.expected);
        // No show() comes first: construction alone puts the window on the desktop.
        EXPECT_TRUE(desktop->containsWindow(popup));
        EXPECT_EQ(popup->getBackgroundBrush().getColor(), UColor(uint32_t(0x123456)));
        desktop->removeWindow(popup);
        popup->release();
    }
}

TEST_F(PopupWindows, OnlyAPopUpThatAsksForItClosesWhenItLosesActivation)
{
    auto* closing = new lumetra::UPopupWindow(URect(100, 100, 200, 200), 0, "closing");
    closing->setStateBits(UWindow::kStateCloseOnDeactivate, true);
    closing->show();
    auto* staying = new lumetra::UPopupWindow(URect(300, 100, 400, 200), 0, "staying");
    staying->show();
    // Closing may drop the last other reference; this extra one keeps the pointer valid for the
    // check below and is given back by the release() after it.
    closing->retain();
    // Opening a document window deactivates the pop-ups.
    open<UDocWindow>(URect(100, 300, 300, 400), "doc");
    EXPECT_FALSE(desktop->containsWindow(closing));
    EXPECT_TRUE(desktop->containsWindow(staying));
    closing->release();

    // A second round: the one that stays hears it and stays.
    controller->deactivatePopupWindows();
    EXPECT_TRUE(desktop->containsWindow(staying));
}

}} // namespace
} // namespace lumetra::testing
