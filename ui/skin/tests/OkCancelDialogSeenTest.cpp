// The dialog controller's dialog as the headless window server shows it, compared with a
// picture the test paints: the dialog background, the template's content at the top left
// with the margin right and below, and the button row the template asks for (OK, the
// default, and Cancel at the right, the help button at the left), each child drawn alone
// in a scratch dialog at the rect the sizing rules give.
#include <gtest/gtest.h>

#include "platform/raster/CopyBits.h"
#include "platform/raster/Fonts.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "ui/controls/UBaseView.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UDescriptionClient.h"
#include "ui/controls/UDialog.h"
#include "ui/controls/tests/SmallDialogScene.h"
#include "ui/draw/UScheme.h"
#include "ui/skin/UIWizard.h"
#include "ui/skin/tests/OkCancelDialogScene.h"
#include "ui/windows/UController.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

constexpr int32_t m = 8, kButtonHeight = 24, kButtonWidth = 80;

class NoValues : public UDescriptionClient {
public:
    UValue* getValue(const char*) override { return nullptr; }
};

class OkCancelSeen : public WindowTest {
protected:
    OkCancelSeen()
    {
        raster::setTestFontMode(true);
        auto* made = new UScheme;
        UScheme::setSchemes(made, made, made);
        made->release();
        UScheme::initSchemes();
        addOkCancelSkin();
        screen = [this] {
            host.server().flush();
            return copyOf(host.server().composite());
        };
    }
    ~OkCancelSeen() override
    {
        UIWizard::resetForTests();
        UScheme::resetSchemes();
        raster::setTestFontMode(false);
    }
    std::function<raster::PixelMap()> screen;
};

TEST_F(OkCancelSeen, AnOkCancelDialogWithAHelpButton)
{
    const raster::PixelMap shown = runOkCancelScene(host.server(), screen);
    // The content and the margin right and below; the row of three buttons (24 + 2 x 8
    // high) at least 3 x 80 + 4 x 8 wide.
    const int32_t W = 3 * kButtonWidth + 4 * m, H = kOkCancelContent.getHeight() + m + kButtonHeight + 2 * m;
    ASSERT_EQ(shown.width(), W);
    ASSERT_EQ(shown.height(), H);

    raster::PixelMap expected = dialogBackground(W, H);
    ScratchDialog scratch(host.server(), W, H, 0, screen);
    NoValues client;
    UView* content = UIWizard::instance().createView(kOkCancelTemplate, &client);
    ASSERT_NE(content, nullptr);
    ASSERT_EQ(content->getFrame(), kOkCancelContent);
    scratch.paintAlone(content, expected);
    UScheme* scheme = UScheme::getDefaultScheme();
    const URect ok(W - m - kButtonWidth, H - m - kButtonHeight, W - m, H - m);
    scratch.paintAlone(scheme->createControl(0, ok, 0, nullptr, "OK"), expected,
                       [](lumetra::UModalDialog& dialog, UView& view) {
                           dialog.setDefaultButton(static_cast<UControl*>(&view));
                       });
    URect cancel = ok;
    cancel.offset(-(kButtonWidth + m), 0);
    scratch.paintAlone(scheme->createControl(0, cancel, 0, nullptr, "Cancel"), expected);
    // The help button as wide as the others, titled "Help".
    scratch.paintAlone(scheme->createControl(1, URect(m, H - m - kButtonHeight, m + kButtonWidth, H - m), 0, nullptr, nullptr),
                       expected);
    EXPECT_GT(compareImages(shown, dialogBackground(W, H), 0).count, 1000) << "the children show";
    expectGolden(shown, expected, "ok-cancel-help-seen");
}

}} // namespace
} // namespace lumetra::testing
