// Skin resources as a window shows them: a headless window server window in test-font mode
// draws the bitmaps a skin folder's description finds by name and a value bar in the
// colours of a parsed scheme section; the capture must equal the map painted from the
// images' own source pixels.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "foundation/object/FInitializer.h"
#include "persistence/files/FFileSystem.h"
#include "platform/raster/CopyBits.h"
#include "platform/raster/Fonts.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "ui/draw/UScheme.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UDescriptionClient.h"
#include "ui/controls/UImage.h"
#include "ui/controls/UValue.h"
#include "ui/skin/UICompiledSkin.h"
#include "ui/skin/UIDescription.h"
#include "ui/skin/UIWizard.h"
#include "ui/skin/UPlugDescriptionClient.h"
#include "ui/skin/tests/FakePlugin.h"
#include "ui/controls/UPlugView.h"
#include "ui/skin/tests/SkinFolder.h"
#include "ui/skin/tests/SkinScene.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class SkinSeen : public WindowTest {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(FInitializer::runAll()); }
    void TearDown() override
    {
        if (UScheme* scheme = UScheme::getCurrentScheme())
            resetScheme(scheme);
        UScheme::resetMetricsForTests();
        UIWizard::resetForTests();
    }
};

TEST_F(SkinSeen, TheWindowShowsTheSkinsBitmapsAndSchemeColours)
{
    ASSERT_TRUE(raster::testFontMode());
    SkinFolder skin;
    FFileSystem* folder = skin.openFolder();
    UIDescription* description = SkinFolder::load(folder);
    ASSERT_NE(description, nullptr);
    UDocWindow* window = open<UDocWindow>(URect(40, 60, 40 + kSkinSceneWidth, 60 + kSkinSceneHeight), "skin");
    buildSkinScene(window, description);
    description->release();
    folder->release();
    window->invalidateAll();
    run();
    host.server().flush();
    ui::Window* shown = window->server();
    const raster::PixelMap capture = host.server().captureWindow(shown);
    const raster::Rect structure = shown->structureRect(), content = shown->contentRect();
    raster::PixelMap inside(kSkinSceneWidth, kSkinSceneHeight, 32);
    const int ox = content.left - structure.left, oy = content.top - structure.top;
    raster::copyBits(capture, inside, raster::rect(ox, oy, ox + kSkinSceneWidth, oy + kSkinSceneHeight),
                     inside.bounds(), raster::CopyMode::SrcCopy);
    expectGolden(inside, expectedSkinScene(), "skin-seen", 0);
}

// The knob's value.
class KnobClient : public UDescriptionClient {
public:
    KnobClient() { level.setValue(50); }
    UValue* getValue(const char* name) override { return std::strcmp(name, "level") == 0 ? &level : nullptr; }
    UIntValue level{0, 100};
};

// A window's content area as the headless server shows it.
raster::PixelMap contentOf(ui::UiTestHost& host, UWindow* window, int width, int height)
{
    host.server().flush();
    auto* shown = static_cast<ui::Window*>(window->getWindowRef());
    const raster::PixelMap capture = host.server().captureWindow(shown);
    const raster::Rect structure = shown->structureRect(), content = shown->contentRect();
    raster::PixelMap inside(width, height, 32);
    const int ox = content.left - structure.left, oy = content.top - structure.top;
    raster::copyBits(capture, inside, raster::rect(ox, oy, ox + width, oy + height), inside.bounds(),
                     raster::CopyMode::SrcCopy);
    return inside;
}

TEST_F(SkinSeen, ATemplateIsBuiltWithItsBackgroundKnobRowAndLabel)
{
    ASSERT_TRUE(raster::testFontMode());
    SkinFolder skin;
    UIWizard& wizard = UIWizard::instance();
    // A column with a margin of 1 holds a row (no margin, the scheme's spacing of 8) of a
    // film-strip knob and two images, and a label below.
    wizard.addDescriptionText(
        "<skin><resources><bitmap name='Back' path='images/other.png'/>"
        "<filmstrip name='Strip' path='images/strip.bmp' framecount='5'/>"
        "<bitmap name='A' path='images/s0.png'/><bitmap name='B' path='images/s1.bmp'/></resources>"
        "<templates><template name='Seen' size='0,0,40,30' background='Back'><col margin='1'><row margin='0'>"
        "<knob name='level' bitmap='Strip'/><image bitmap='A'/><image bitmap='B'/></row>"
        "<label title='Hi' size='0,0,30,10'/></col></template></templates></skin>");
    FFileSystem* folder = skin.openFolder();
    FPath path("skin.xml", "/", kPathFile);
    wizard.getDescription()->setSource(folder, &path);
    folder->release();
    // The rows' spacing is the scheme's margin metric.
    constexpr int kSpacing = 5;
    if (!UScheme::getCurrentScheme()) {
        auto* scheme = new UScheme;
        UScheme::setSchemes(scheme, scheme, scheme);
        scheme->release();
        UScheme::initSchemes();
    }
    UScheme::getCurrentScheme()->setMetric(0, kSpacing);
    KnobClient client;
    UView* built = wizard.createView("Seen", &client);
    ASSERT_NE(built, nullptr);
    constexpr int kWidth = 40, kHeight = 30;
    UDocWindow* window = open<UDocWindow>(URect(40, 60, 40 + kWidth, 60 + kHeight), "built");
    window->addChild(built);
    window->invalidateAll();
    run();
    const raster::PixelMap shown = contentOf(host, window, kWidth, kHeight);

    // The rects from the template: the column at (1, 1); the row's knob (the strip's 10 × 8
    // frame) at (0, 0) in it, the images kSpacing apart; the label kSpacing below the row.
    const UPoint knobAt(1, 1), firstAt(1 + 10 + kSpacing, 1), secondAt(1 + 10 + kSpacing + 6 + kSpacing, 1);
    const URect labelRect(1, 1 + 8 + kSpacing, 31, 1 + 8 + kSpacing + 10);
    // The label drawn alone over the same background, at its rect.
    UDocWindow* alone = open<UDocWindow>(URect(140, 60, 140 + kWidth, 60 + kHeight), "alone");
    auto* back = new UImage(URect(0, 0, kWidth, kHeight), wizard.getDescription()->findBitmap("Back", false));
    back->addChild(new ULabel(labelRect, "Hi", 0, 0));
    alone->addChild(back);
    alone->invalidateAll();
    run();
    const raster::PixelMap label = contentOf(host, alone, kWidth, kHeight);

    raster::PixelMap expected(kWidth, kHeight, 32);
    auto paint = [&](const SkinImage& image, int fromY, int width, int height, const UPoint& at) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                expected.setColor(at.x + x, at.y + y, raster::Rgb::fromPacked(imagePixel(image, x, fromY + y)));
    };
    paint(kOtherImage, 0, kWidth, kHeight, UPoint(0, 0));
    // 0.5 × (5 - 1) = frame 2, rows 16 to 24 of the strip.
    paint(kStripImage, 2 * 8, 10, 8, knobAt);
    paint(kState0Image, 0, 6, 6, firstAt);
    paint(kState1Image, 0, 6, 6, secondAt);
    raster::copyBits(label, expected, raster::rect(labelRect.left, labelRect.top, labelRect.right, labelRect.bottom),
                     raster::rect(labelRect.left, labelRect.top, labelRect.right, labelRect.bottom),
                     raster::CopyMode::SrcCopy);
    expectGolden(shown, expected, "skin-built", 0);
}


// The same window built from a skin's XML and from the compiled cache that loading it
// wrote: both captures are the same, and equal to what the template's geometry paints.
TEST_F(SkinSeen, AWindowFromTheCacheLooksLikeTheWindowFromTheXml)
{
    ASSERT_TRUE(raster::testFontMode());
    SkinFolder skin;
    const std::string xml = skin.skinPath() + "/cached.xml";
    std::ofstream(xml) << "<skin><resources><bitmap name='Back' path='images/other.png'/>"
                          "<filmstrip name='Strip' path='images/strip.bmp' framecount='5'/>"
                          "<bitmap name='A' path='images/s0.png'/><bitmap name='B' path='images/s1.bmp'/></resources>"
                          "<templates><template name='Seen' size='0,0,40,30' background='Back'><col margin='1'>"
                          "<row margin='0'><knob name='level' bitmap='Strip'/><image bitmap='A'/>"
                          "<image bitmap='B'/></row></col></template></templates></skin>";
    constexpr int kSpacing = 5, kWidth = 40, kHeight = 30;
    if (!UScheme::getCurrentScheme()) {
        auto* scheme = new UScheme;
        UScheme::setSchemes(scheme, scheme, scheme);
        scheme->release();
        UScheme::initSchemes();
    }
    UIWizard& wizard = UIWizard::instance();
    const FNPath path(xml.c_str(), kPathFile);
    ASSERT_TRUE(wizard.loadSkinFile(path));
    KnobClient client;
    auto show = [&](const char* name, int left) {
        UScheme::getCurrentScheme()->setMetric(0, kSpacing);
        UView* built = wizard.createView("Seen", &client);
        EXPECT_NE(built, nullptr);
        UDocWindow* window = open<UDocWindow>(URect(left, 60, left + kWidth, 60 + kHeight), name);
        if (built)
            window->addChild(built);
        window->invalidateAll();
        run();
        return contentOf(host, window, kWidth, kHeight);
    };
    const raster::PixelMap fromXml = show("xml", 40);

    UIDescription* cached = loadCompiledSkin(path, false);
    ASSERT_NE(cached, nullptr);
    // The cache holds no pixels of files: the skin's folder gives them, as it gave the XML's.
    FFileSystem* folder = skin.openFolder();
    FPath name("cached.xml", "/", kPathFile);
    cached->setSource(folder, &name);
    folder->release();
    wizard.setDescription(cached);
    cached->release();
    const raster::PixelMap fromCache = show("cache", 140);

    raster::PixelMap expected(kWidth, kHeight, 32);
    auto paint = [&](const SkinImage& image, int fromY, int width, int height, const UPoint& at) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                expected.setColor(at.x + x, at.y + y, raster::Rgb::fromPacked(imagePixel(image, x, fromY + y)));
    };
    paint(kOtherImage, 0, kWidth, kHeight, UPoint(0, 0));
    paint(kStripImage, 2 * 8, 10, 8, UPoint(1, 1));
    paint(kState0Image, 0, 6, 6, UPoint(1 + 10 + kSpacing, 1));
    paint(kState1Image, 0, 6, 6, UPoint(1 + 10 + kSpacing + 6 + kSpacing, 1));
    expectGolden(fromXml, expected, "skin-from-xml", 0);
    expectGolden(fromCache, expected, "skin-from-cache", 0);
    expectGolden(fromCache, fromXml, "skin-cache-against-xml", 0);
}


// A plug-in's skin built with a plain wizard for a plug-in description client: a film-strip
// knob bound to the plug-in's "Gain" and the plug-in's own view. After the plug-in sets
// "Gain" to its maximum, the knob shows the strip's last frame.
TEST_F(SkinSeen, APluginsSkinFollowsThePluginsValue)
{
    ASSERT_TRUE(raster::testFontMode());
    SkinFolder skin;
    UIWizard wizard;
    wizard.addDescriptionText("<skin><resources><bitmap name='Back' path='images/other.png'/>"
                              "<filmstrip name='Strip' path='images/strip.bmp' framecount='5'/></resources>"
                              "<templates><template name='Plug' size='0,0,40,30' background='Back'>"
                              "<knob name='Gain' size='2,2,10,8' bitmap='Strip'/>"
                              "<view name='Custom' size='16,4,20,16' title='Meter'/></template></templates></skin>");
    FFileSystem* folder = skin.openFolder();
    FPath path("skin.xml", "/", kPathFile);
    wizard.getDescription()->setSource(folder, &path);
    folder->release();
    auto* plugin = new FakeController;
    UHostValue* gain = plugin->publish("Gain", 1);
    gain->setMax(127);
    auto* client = new UPlugDescriptionClient(plugin->owner());
    UView* built = wizard.createView("Plug", client);
    ASSERT_NE(built, nullptr);
    constexpr int kWidth = 40, kHeight = 30;
    UDocWindow* window = open<UDocWindow>(URect(40, 60, 40 + kWidth, 60 + kHeight), "plug");
    window->addChild(built);
    window->invalidateAll();
    run();
    gain->setValue(127);
    // One step of the run loop delivers the deferred change notices; nothing else is due.
    controller->runOnce();
    run();
    const raster::PixelMap shown = contentOf(host, window, kWidth, kHeight);

    // The plug-in's view drawn alone at its rect over the same background.
    const URect customRect(16, 4, 36, 20);
    UDocWindow* alone = open<UDocWindow>(URect(140, 60, 140 + kWidth, 60 + kHeight), "alone");
    auto* back = new UImage(URect(0, 0, kWidth, kHeight), wizard.getDescription()->findBitmap("Back", false));
    back->addChild(new UPlugView(customRect, "Meter", (new FakePlugView)->face()));
    alone->addChild(back);
    alone->invalidateAll();
    run();
    const raster::PixelMap custom = contentOf(host, alone, kWidth, kHeight);

    raster::PixelMap expected(kWidth, kHeight, 32);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            expected.setColor(x, y, raster::Rgb::fromPacked(imagePixel(kOtherImage, x, y)));
    // The last of five 10 x 8 frames: rows 32 to 40 of the strip.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x)
            expected.setColor(2 + x, 2 + y, raster::Rgb::fromPacked(imagePixel(kStripImage, x, 32 + y)));
    const raster::Rect r = raster::rect(customRect.left, customRect.top, customRect.right, customRect.bottom);
    raster::copyBits(custom, expected, r, r, raster::CopyMode::SrcCopy);
    expectGolden(shown, expected, "skin-plugin", 0);
    window->hide();
    client->release();
    plugin->getUnknown()->release();
}

}} // namespace
} // namespace lumetra::testing
