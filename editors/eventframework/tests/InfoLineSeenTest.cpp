// The info line in test-font mode as the headless server shows it: with one event, with
// several (in light yellow), and the event fields alone with their relative times. Each
// picture is compared with one put together from the labels and each field drawn alone
// at its rectangle.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editors/eventframework/MRelativeTimeValue.h"
#include "editors/eventframework/PEventInfoView.h"
#include "editors/eventframework/PSelectionInfoView.h"
#include "editors/eventframework/tests/InfoLineScene.h"
#include "editors/eventframework/tests/SeenCapture.h"
#include "platform/raster/CopyBits.h"
#include "platform/raster/Fonts.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "ui/controls/ControlScheme.h"
#include "ui/controls/UTextDisplay.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class InfoLineSeen : public WindowTest {
protected:
    raster::PixelMap shot(UWindow* window) { return windowRedrawn(host, window); }
    // The window with every field of the view taken out, then each field put back alone:
    // what differs from the fieldless picture is that field's, painted over it.
    raster::PixelMap composed(UWindow* window, UView* fields)
    {
        std::vector<UView*> children;
        fields->getChildren(children);
        for (UView* child : children)
            fields->removeChild(child);
        const raster::PixelMap bare = shot(window);
        raster::PixelMap expected(bare.width(), bare.height(), 32);
        raster::copyBits(bare, expected, bare.bounds(), expected.bounds(), raster::CopyMode::SrcCopy);
        for (UView* alone : children) {
            fields->addChild(alone);
            const raster::PixelMap one = shot(window);
            for (int y = 0; y < one.height(); ++y)
                for (int x = 0; x < one.width(); ++x)
                    if (one.color(x, y).packed() != bare.color(x, y).packed()) {
                        // Nothing of a field lies outside its rectangle.
                        const URect at = viewRectInWindow(fields, window, alone->getFrame());
                        EXPECT_TRUE(x >= at.left && x < at.right && y >= at.top && y < at.bottom)
                            << "(" << x << ", " << y << ") outside " << alone->getName().text();
                        expected.setColor(x, y, one.color(x, y));
                    }
            fields->removeChild(alone);
        }
        for (UView* child : children)
            fields->addChild(child);
        return expected;
    }
    // How many pixels of the colour lie in the field's rectangle.
    static int inkOf(const raster::PixelMap& pixels, UWindow* window, UView* fields, UView* field, uint32_t rgb)
    {
        const URect at = viewRectInWindow(fields, window, field->getFrame());
        int ink = 0;
        for (int y = at.top; y < at.bottom; ++y)
            for (int x = at.left; x < at.right; ++x)
                ink += (pixels.color(x, y).packed() & 0xFFFFFF) == (rgb & 0xFFFFFF);
        return ink;
    }
    static std::vector<UView*> childrenOf(UView* view)
    {
        std::vector<UView*> out;
        view->getChildren(out);
        return out;
    }
    static std::string textOf(UView* field)
    {
        CmStr text;
        static_cast<UTextDisplay*>(field)->getValue()->getString(text);
        return text.text();
    }
};

TEST_F(InfoLineSeen, OneEventShowsItsFieldsUnderTheirLabels)
{
    ASSERT_TRUE(raster::testFontMode());
    InfoLineScene scene;
    scene.show({scene.field(0)});
    run();
    scene.window()->setFocusView(nullptr);
    auto* fields = static_cast<PEventInfoView*>(scene.line()->getContent());
    ASSERT_TRUE(fields && fields->isA("PEventInfoView"));
    std::vector<UView*> shown = childrenOf(fields);
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(textOf(shown[1]), "0.1.0.0") << "a beat from the start";
    const raster::PixelMap seen = shot(scene.window());
    EXPECT_EQ(compareImages(shot(scene.window()), seen, 0).count, 0);
    expectGolden(seen, composed(scene.window(), fields), "info-line-one-seen");
}

TEST_F(InfoLineSeen, SeveralEventsShowTheirFieldsInLightYellow)
{
    ASSERT_TRUE(raster::testFontMode());
    InfoLineScene scene;
    scene.show({scene.field(0), scene.field(1), scene.field(2)});
    run();
    scene.window()->setFocusView(nullptr);
    auto* fields = static_cast<PEventInfoView*>(scene.line()->getContent());
    ASSERT_TRUE(fields && fields->isA("PEventInfoView"));
    const raster::PixelMap seen = shot(scene.window());
    std::vector<UView*> shown = childrenOf(fields);
    ASSERT_EQ(shown.size(), 4u);
    // The name field has a text of its own for several events: its ink is light yellow.
    EXPECT_EQ(textOf(shown[3]), "Several");
    EXPECT_GT(inkOf(seen, scene.window(), fields, shown[3], PSelectionInfoView::kSeveralColour), 0);
    expectGolden(seen, composed(scene.window(), fields), "info-line-several-seen");
}

TEST_F(InfoLineSeen, TheFieldsAloneShowRelativeTimes)
{
    ASSERT_TRUE(raster::testFontMode());
    InfoLineScene scene;
    PEventInfoView* fields = scene.showFieldsAlone({scene.field(1)});
    run();
    scene.window()->setFocusView(nullptr);
    std::vector<UView*> shown = childrenOf(fields);
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(textOf(shown[1]), "0.0.1.10") << "130 ticks";
    const raster::PixelMap seen = shot(scene.window());
    expectGolden(seen, composed(scene.window(), fields), "event-info-view-seen");
}

}} // namespace
} // namespace lumetra::testing
