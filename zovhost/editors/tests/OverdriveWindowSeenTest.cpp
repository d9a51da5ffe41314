// Overdrive's editor in its window on the headless server: the plug-in's area shows exactly
// what the plug-in test host draws of the same editor alone (zovhost-test --editor), and the
// header below it is the header view drawn alone at its rect.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "effects/testhost/ZovTestHost.h"
#include "platform/raster/CopyBits.h"
#include "platform/raster/Fonts.h"
#include "platform/raster/Png.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/tests/WindowTestSupport.h"
#include "zovhost/editors/ZOVFXEditor.h"
#include "zovhost/editors/ZOVFXEditorView.h"
#include "zovhost/editors/ZOVFXHeaderView.h"
#include "zovhost/mixer/tests/SeenCapture.h"
#include "zovhost/plugins/ANEffect.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

class OverdriveWindowSeen : public testing::WindowTest {};

// What zovhost-test draws of the bundle's editor alone. The tool's own leaks are its own
// test's business: here only its picture counts.
std::optional<raster::PixelMap> drawnAlone(const std::string& png)
{
    const std::string command = std::string("ASAN_OPTIONS=detect_leaks=0 '") + ZOVHOST_TEST + "' '" + OVERDRIVE_BUNDLE + "' 64 --editor '" + png +
                                "' > /dev/null";
    if (std::system(command.c_str()) != 0)
        return std::nullopt;
    return raster::readPngFile(png);
}

TEST_F(OverdriveWindowSeen, ThePlugInAreaIsTheEditorDrawnAloneAndTheHeaderIsItsOwn)
{
    const std::string png =
        (std::filesystem::temp_directory_path() / ("overdrive-alone-" + std::to_string(::getpid()) + ".png")).string();
    const std::optional<raster::PixelMap> alone = drawnAlone(png);
    std::filesystem::remove(png);
    ASSERT_TRUE(alone) << "zovhost-test --editor failed";
    const int32_t w = alone->width(), h = alone->height();

    // The tool draws with the system's fonts, so the window does here too.
    const bool testFonts = raster::testFontMode();
    raster::setTestFontMode(false);
    struct Restore {
        bool on;
        ~Restore() { raster::setTestFontMode(on); }
    } restore{testFonts};

    ZovTestHost plugin;
    std::string error;
    ASSERT_TRUE(plugin.load(OVERDRIVE_BUNDLE, &error)) << error;
    auto* effect = new ANEffect("Overdrive");
    effect->attachEffect(plugin.effect());
    auto* pane = new ZOVFXEditor(URect(0, 0, w, h), "", effect, nullptr, 0);
    effect->setEditorPane(pane);
    ASSERT_TRUE(pane->openWindow(::lumetra::UBaseView::kDocumentWindow, true));
    run();
    UWindow* window = pane->getOwnWindow();
    ASSERT_NE(window, nullptr);
    ZOVFXEditorView* view = pane->getEditorView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->isOpened());
    const int32_t header = view->getHeaderHeight();
    ASSERT_GT(header, 0);
    ASSERT_EQ(window->getWidth(), w);
    ASSERT_EQ(window->getHeight(), h + header);
    const raster::PixelMap shown = testing::contentOf(host, window);

    // The expected window: the editor as drawn alone above, the header drawn alone below.
    raster::PixelMap expected(w, h + header, 32);
    raster::copyBits(*alone, expected, alone->bounds(), alone->bounds(), raster::CopyMode::SrcCopy);
    {
        ZOVFXHeaderView* own = view->getHeader();
        ASSERT_NE(own, nullptr);
        const URect at = own->getFrame();
        ASSERT_EQ(at.top, h);
        own->retain();
        view->removeChild(own);
        auto* scratch = new UView(URect(0, 0, w, h + header), "scratch");
        pane->addChild(scratch);
        own->setFrame(at, false);
        scratch->addChild(own);
        window->invalidateAll();
        run();
        const raster::PixelMap drawn = testing::contentOf(host, window);
        const raster::Rect r = raster::rect(0, h, w, h + header);
        raster::copyBits(drawn, expected, r, r, raster::CopyMode::SrcCopy);
        scratch->removeChild(own);
        view->addChild(own);
        own->release();
        pane->removeChild(scratch);
        scratch->release();
    }
    testing::expectGolden(shown, expected, "overdrive-window-seen");

    closeEffectEditor(effect);
    run();
    // The test host loaded the plug-in and closes it; the effect only borrowed it.
    effect->attachEffect(nullptr);
    effect->release();
}

}} // namespace
} // namespace lumetra
