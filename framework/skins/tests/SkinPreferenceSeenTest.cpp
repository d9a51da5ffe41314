// The skin preference page as a window shows it on the headless server: the capture must
// equal a map put together from each of the page's children drawn alone at the rect the
// test computes from the scheme's margin and field height, with the preview scaled into
// its 120 x 60 rect.
#include "foundation/object/FInitializer.h"
#include "foundation/text/UTranslator.h"
#include "framework/skins/GSkinPreference.h"
#include "framework/skins/tests/PageScene.h"
#include "platform/raster/CopyBits.h"
#include "platform/raster/Fonts.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/ULinkView.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UScheme.h"
#include "ui/skin/FSkinManager.h"
#include "ui/skin/UIWizard.h"
#include "ui/windows/UCursor.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class SkinPreferenceSeen : public WindowTest {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(FInitializer::runAll()); }
    SkinPreferenceSeen() { UTranslator::instance().resetForTesting("us"); }
    ~SkinPreferenceSeen() override
    {
        FSkinManager::deleteInstance();
        UIWizard::resetForTests();
        UCursor::releaseAll();
        UTranslator::instance().resetForTesting();
    }

    raster::PixelMap contentOf(UWindow* window)
    {
        host.server().flush();
        auto* shown = static_cast<ui::Window*>(window->getWindowRef());
        const raster::PixelMap capture = host.server().captureWindow(shown);
        const raster::Rect structure = shown->structureRect(), content = shown->contentRect();
        raster::PixelMap inside(kPageWidth, kPageHeight, 32);
        const int ox = content.left - structure.left, oy = content.top - structure.top;
        raster::copyBits(capture, inside, raster::rect(ox, oy, ox + kPageWidth, oy + kPageHeight), inside.bounds(),
                         raster::CopyMode::SrcCopy);
        return inside;
    }
    // The view alone in a window of the page's size; its frame (labels size themselves).
    raster::PixelMap alone(UView* view, URect& frame)
    {
        UDocWindow* window = open<UDocWindow>(URect(400, 60, 400 + kPageWidth, 60 + kPageHeight), "alone");
        if (view)
            window->addChild(view);
        window->invalidateAll();
        run();
        if (view)
            frame = view->getFrame();
        raster::PixelMap shown = contentOf(window);
        window->hide();
        return shown;
    }
};

TEST_F(SkinPreferenceSeen, ThePageShowsItsChildrenAtThePartsRects)
{
    ASSERT_TRUE(raster::testFontMode());
    writePageSkins(folders.root() / "data");
    if (!UScheme::getCurrentScheme()) {
        auto* scheme = new UScheme;
        UScheme::setSchemes(scheme, scheme, scheme);
        scheme->release();
        UScheme::initSchemes();
    }
    // The default margin and field height: with smaller ones the rows overlap.
    UScheme::resetMetricsForTests();
    const int32_t m = UScheme::getCurrentScheme()->getMetric(0), h = UScheme::getCurrentScheme()->getMetric(3);
    GSkinPreference preference;
    UDocWindow* window = open<UDocWindow>(URect(40, 60, 40 + kPageWidth, 60 + kPageHeight), "page");
    buildPage(window, preference, "Blau");
    window->invalidateAll();
    run();
    const raster::PixelMap shown = contentOf(window);

    URect none;
    raster::PixelMap expected = alone(nullptr, none);
    auto place = [&](UView* view) {
        URect frame;
        const raster::PixelMap drawn = alone(view, frame);
        const raster::Rect r = raster::rect(frame.left, frame.top, frame.right, frame.bottom);
        raster::copyBits(drawn, expected, r, r, raster::CopyMode::SrcCopy);
    };
    UStringListValue* list = preference.getView()->getSkinList();
    auto* copy = new UStringListValue;
    for (int32_t i = 0; i < list->countStrings(); ++i)
        copy->appendString(list->getStringAt(i));
    copy->setValue(list->getValue());
    place(new UOptionMenu(URect(m, m, m + 300, m + h), 0x2001, copy, "", 0));
    const URect box(m, 2 * m + h, m + 300, 2 * m + h + 150);
    place(new UFrame(box, 3, "About Skin"));
    place(new ULabel(URect(2 * m, 3 * m + 2 * h, 2 * m + 60, 3 * m + 3 * h), "Author", 1, 1));
    // The author's text is set after it was made, as the page sets it.
    auto* author = new ULabel(URect(3 * m + 60, 3 * m + 2 * h, 3 * m + 260, 3 * m + 3 * h), "", 1, 1);
    author->setName("Blau Autor");
    place(author);
    place(new ULabel(URect(2 * m, 5 * m + 2 * h, 2 * m + 60, 5 * m + 3 * h), "Contact", 1, 1));
    place(ULinkView::create(URect(3 * m + 60, 5 * m + 2 * h, 3 * m + 260, 5 * m + 3 * h), "blau@example.org",
                            "mailto:blau@example.org"));
    place(new ULabel(URect(2 * m, 9 * m + 2 * h, 2 * m + 60, 9 * m + 3 * h), "Preview", 1, 1));
    // The one-colour preview scaled into its rect.
    for (int y = 9 * m + 2 * h; y < 9 * m + 2 * h + 60; ++y)
        for (int x = 3 * m + 60; x < 3 * m + 180; ++x)
            expected.setColor(x, y, raster::Rgb::fromPacked(kPreviewRgb));
    place(ULinkView::create(URect(box.left, box.bottom + m, box.left + 200, box.bottom + m + h), "Get more skins!", ""));
    expectGolden(shown, expected, "skin-preference-page", 0);
    copy->release();
    preference.viewClosed();
}

}} // namespace
} // namespace lumetra::testing
