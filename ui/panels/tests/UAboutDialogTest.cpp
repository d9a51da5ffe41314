// The about box and splash on the headless server: the plain window without a picture,
// its placement on one and on two screens, the splash's status line fed by the component
// manager's listeners, the click that closes the about box and the drag that moves it, and
// the application's presenter.
#include "ui/panels/UAboutDialog.h"

#include "foundation/components/FComponentListener.h"
#include "foundation/components/FPluginFactory.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/object/FShared.h"
#include "foundation/text/CmStr.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "ui/controls/UDecor.h"
#include "platform/raster/Fonts.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UOffscreen.h"
#include "ui/draw/UResLoader.h"
#include "platform/raster/Png.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UWindowDragger.h"
#include "ui/windows/tests/AppTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class AboutTest : public AppTest {
protected:
    AboutTest()
    {
        raster::setTestFontMode(true);
        auto* made = new lumetra::UScheme;
        lumetra::UScheme::setSchemes(made, made, made);
        made->release();
        lumetra::UScheme::initSchemes();
    }
    ~AboutTest() override
    {
        lumetra::UScheme::resetSchemes();
        raster::setTestFontMode(false);
    }
    static constexpr int32_t kMissingPicture = 4242;
    TestApplication app{"Lumetra Test"};
};

ULabel* onlyLabel(UView* dialog)
{
    std::vector<UView*> children;
    dialog->getChildren(children);
    for (UView* child : children)
        if (child->isA("ULabel"))
            return static_cast<ULabel*>(child);
    return nullptr;
}

TEST_F(AboutTest, WithoutAPictureAPlainWindowShowsTheNameCentredOnTheDesktop)
{
    auto* about = new UAboutDialog(false, "About", kMissingPicture, false);
    EXPECT_EQ(about->getWidth(), 300);
    EXPECT_EQ(about->getHeight(), 200);
    // 0x10008200 loses the frameless and no-erase bits and gains 0xF0.
    EXPECT_EQ(about->getStyle() & 0x1000FFF0u, 0x80F0u);
    ULabel* name = onlyLabel(about);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name->getName().text(), "Lumetra Test");
    // Sized to its text (flags 1) inside the 300 × 200 rect.
    EXPECT_TRUE(URect(0, 0, 300, 200).contains(name->getFrame()));
    EXPECT_EQ(name->getAlignment(), 0);
    EXPECT_EQ(name->getLabelFlags(), 1);
    // One 1280 × 800 screen: (1280 − 300) / 2, (800 − 200) / 2.
    EXPECT_EQ(about->getFrame().left, 490);
    EXPECT_EQ(about->getFrame().top, 300);
    about->release();

}

TEST_F(AboutTest, GrowingKeepsTheNameInTheMiddleAndTheBoxCentred)
{
    struct Case {
        int32_t width, height;
        int32_t expectedWidth, expectedHeight;
    } cases[] = {
        {299, 199, 300, 200}, // smaller: nothing changes
        {300, 200, 300, 200}, // the same
        {301, 200, 301, 200}, // one more: the name keeps its place (half of one is none)
        {420, 260, 420, 260},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
        auto* about = new UAboutDialog(false, "About", kMissingPicture, false);
        ULabel* name = onlyLabel(about);
        ASSERT_NE(name, nullptr);
        const URect before = name->getFrame();
        about->growTo(c.width, c.height);
        EXPECT_EQ(about->getWidth(), c.expectedWidth);
        EXPECT_EQ(about->getHeight(), c.expectedHeight);
        URect moved = before;
        moved.offset((c.expectedWidth - 300) / 2, (c.expectedHeight - 200) / 2);
        EXPECT_EQ(name->getFrame(), moved);
        EXPECT_EQ(about->getFrame().left, (1280 - c.expectedWidth) / 2);
        EXPECT_EQ(about->getFrame().top, (800 - c.expectedHeight) / 2);
        about->release();
    }
}

TEST_F(AboutTest, APictureGivesTheWindowItsSizeAndAnImage)
{
    const std::filesystem::path store = folders.root() / "pictures";
    std::filesystem::create_directories(store / "PICT");
    raster::PixelMap picture(240, 160, 32);
    picture.clear(0x80);
    ASSERT_TRUE(raster::writePng(picture, store / "PICT/1000.png"));
    resources::resetForTesting();
    UResLoader::getDefault().setFile(resources::openStore(store.string()));

    auto* splash = new UAboutDialog(true, "Splash", UAboutDialog::kSplashPicture, false);
    EXPECT_EQ(splash->getWidth(), 240);
    EXPECT_EQ(splash->getHeight(), 160);
    std::vector<UView*> children;
    splash->getChildren(children);
    ASSERT_EQ(children.size(), 1u);
    EXPECT_TRUE(children[0]->isA("UImage"));
    EXPECT_EQ(children[0]->getFrame(), URect(0, 0, 240, 160));
    // With a picture the window keeps its drag-by-background style and gains nothing.
    EXPECT_EQ(splash->getStyle() & 0x80F0u, 0x8000u);
    EXPECT_EQ(splash->getFrame().left, (1280 - 240) / 2);
    EXPECT_EQ(splash->getFrame().top, (800 - 160) / 2);
    splash->close();

    UResLoader::getDefault().setFile(0);
    resources::resetForTesting();
}

TEST_F(AboutTest, OnTwoScreensTheBoxIsCentredOnScreenZero)
{
    host.backend().setScreens({raster::rect(0, 0, 1280, 800), raster::rect(1280, 0, 2560, 1024)});
    host.server().screensChanged();
    ASSERT_EQ(UDesktop::getDesktop()->countScreens(), 2);
    auto* about = new UAboutDialog(false, "About", kMissingPicture, false);
    // Screen 0 below the menu bar is (0, 22, 1280, 800); the whole desktop would give
    // (1130, 412).
    EXPECT_EQ(about->getFrame().left, 490);
    EXPECT_EQ(about->getFrame().top, 22 + (778 - 200) / 2);
    about->release();
}

// Each class the component manager's listeners hear becomes one status text.
TEST_F(AboutTest, TheSplashReportsEveryRegisteredClass)
{
    const int32_t listenersBefore = FComponentManager::getListenerCount();
    auto* splash = new UAboutDialog(true, "Splash", kMissingPicture, false);
    ASSERT_EQ(FComponentManager::getListenerCount(), listenersBefore + 1);
    // Before a status label exists, texts are dropped.
    FComponentListener* listener = FComponentManager::getListener(listenersBefore);
    FClassInfo info{};
    std::strcpy(info.name, "Early");
    listener->classScanned(nullptr, &info, 0, nullptr);

    UFont font;
    ULabel* status = splash->addLabel(URect(10, 170, 290, 190), "", font, 0);
    splash->setStatusLabel(status);
    splash->present();
    std::vector<std::string> shown;
    const char* names[] = {"Reverb", "Delay"};
    for (int i = 0; i < 2; ++i) {
        FClassInfo c{};
        std::strcpy(c.name, names[i]);
        // Both notifications say the same.
        if (i == 0)
            listener->classRestored(nullptr, &c, i, nullptr);
        else
            listener->classScanned(nullptr, &c, i, nullptr);
        shown.push_back(status->getName().text());
    }
    // A name filling all 64 bytes, with no terminator after it: read to 64 bytes only.
    FClassInfo full{};
    std::memset(full.name, 'x', sizeof full.name);
    listener->classScanned(nullptr, &full, 2, nullptr);
    shown.push_back(status->getName().text());
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0], "Adding Plug-In Reverb ...");
    EXPECT_EQ(shown[1], "Adding Plug-In Delay ...");
    EXPECT_EQ(shown[2], "Adding Plug-In " + std::string(64, 'x') + " ...");

    // Closing the splash releases the window's own reference: the dialog and its listener go.
    splash->close();
    EXPECT_EQ(FComponentManager::getListenerCount(), listenersBefore);
}

TEST_F(AboutTest, OnlyATranslationWithOneTextConversionIsUsed)
{
    struct Case {
        const char* format;
        const char* expected;
    } cases[] = {
        {"Plug-In %s wird geladen", "Plug-In Echo wird geladen"},
        {"100%% %s", "100% Echo"},
        {"%s", "Echo"},
        {"%d %s", "Adding Plug-In Echo ..."},
        {"%s %s", "Adding Plug-In Echo ..."},
        {"%n%s", "Adding Plug-In Echo ..."},
        {"kein Text", "Adding Plug-In Echo ..."},
        {"%", "Adding Plug-In Echo ..."},
        {nullptr, "Adding Plug-In Echo ..."},
    };
    for (const Case& c : cases) {
        CmStr text;
        UAboutDialog::formatAddingText(c.format, "Echo", 64, text);
        EXPECT_STREQ(text.text(), c.expected) << (c.format ? c.format : "null");
    }
    // A name given with a size shorter than its text is cut there; a "%s" in a name is
    // only text.
    CmStr text;
    UAboutDialog::formatAddingText("%s", "Echo%s", 64, text);
    EXPECT_STREQ(text.text(), "Echo%s");
    UAboutDialog::formatAddingText("%s", "Echo", 2, text);
    EXPECT_STREQ(text.text(), "Ec");
}

TEST_F(AboutTest, AClickClosesTheAboutBoxAndADragPastTwoPixelsMovesIt)
{
    auto* dragger = new UWindowDragger;
    // A 3-pixel drag moves the box and keeps it open; the click after it closes it.
    {
        auto* about = new UAboutDialog(false, "About", kMissingPicture, false);
        about->retain();
        const URect before = about->getFrame();
        const raster::Point inside = raster::pt(before.left + 40, before.top + 40);
        host.press(inside).moveTo(raster::pt(inside.h + 3, inside.v), 100).hold(100).release();
        host.hold(200).click(raster::pt(inside.h + 3, inside.v + 20));
        about->present();
        EXPECT_EQ(about->getFrame().left, before.left + 3);
        EXPECT_EQ(about->getFrame().top, before.top);
        about->release();
    }
    // A press and release without moving closes it at once.
    {
        auto* about = new UAboutDialog(false, "About", kMissingPicture, false);
        about->retain();
        const URect before = about->getFrame();
        host.click(raster::pt(before.left + 40, before.top + 40));
        about->present();
        EXPECT_EQ(about->getFrame(), before);
        about->release();
    }
    dragger->release();
}

TEST_F(AboutTest, TheApplicationShowsAndHidesItsSplash)
{
    app.setVersion("1.2.3", "build 7");
    app.showAbout(true);
    UWindow* splash = app.getSplash();
    ASSERT_NE(splash, nullptr);
    ASSERT_TRUE(splash->isA("UAboutDialog"));
    auto* dialog = static_cast<UAboutDialog*>(splash);
    EXPECT_TRUE(dialog->isSplash());
    ASSERT_NE(dialog->getStatusLabel(), nullptr);
    dialog->setStatus("Adding Plug-In Chorus ...");
    EXPECT_STREQ(dialog->getStatusLabel()->getName().text(), "Adding Plug-In Chorus ...");
    app.hideAbout();
    EXPECT_EQ(app.getSplash(), nullptr);
}

TEST_F(AboutTest, TheTipsHookReleasesTheTipsObject)
{
    auto* tips = new FShared;
    tips->retain();
    UUserTips::tipsObject() = tips;
    EXPECT_TRUE(UUserTips::release());
    EXPECT_EQ(UUserTips::tipsObject(), nullptr);
    EXPECT_EQ(tips->getRetainCount(), 1);
    tips->release();
    // Without a tips object the hook does nothing.
    EXPECT_TRUE(UUserTips::release());
    EXPECT_STREQ(UUserTips::getText(0), "Tip of the Day");
    EXPECT_STREQ(UUserTips::getText(6), "Hide Index");
    EXPECT_EQ(UUserTips::getText(7), nullptr);
    EXPECT_EQ(UUserTips::getText(-1), nullptr);
}

TEST_F(AboutTest, SeenWithoutAPicture)
{
    auto* about = new UAboutDialog(true, "Splash", kMissingPicture, false);
    about->present();
    host.server().flush();
    auto* shown = static_cast<ui::Window*>(about->getWindowRef());
    const raster::PixelMap capture = host.server().captureWindow(shown);
    const raster::Rect structure = shown->structureRect(), content = shown->contentRect();
    raster::PixelMap got(300, 200, 32);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            got.setColor(x, y, capture.color(content.left - structure.left + x, content.top - structure.top + y));
    // The name's label drawn alone on the window's background at its rect.
    auto* bitmap = new UBitmap(UPoint(300, 200));
    auto* device = new UOffscreen(bitmap);
    device->setBrush(about->getBackgroundColor());
    device->fillRect(URect(0, 0, 300, 200));
    ULabel alone(URect(0, 0, 300, 200), "Lumetra Test", 0, 1);
    device->setFont(alone.getFont());
    device->drawTextInRect("Lumetra Test", URect(0, 0, 300, 200), 0, 0);
    expectGolden(got, *bitmap->getPixels(), "about-plain-seen");
    device->release();
    bitmap->release();
    about->close();
}

}} // namespace
} // namespace lumetra::testing
