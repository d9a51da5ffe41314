// Skin resources as a window shows them: a headless window server window in test-font mode
// draws the bitmaps a skin folder's description finds by name and a value bar in the
// colours of a parsed scheme section; the capture must equal the map painted from the
// images' own source pixels.
#include <gtest/gtest.h>

#include "foundation/object/FInitializer.h"
#include "persistence/files/FFileSystem.h"
#include "platform/raster/CopyBits.h"
#include "platform/raster/Fonts.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "ui/draw/UScheme.h"
#include "ui/skin/UIDescription.h"
#include "ui/skin/tests/SkinFolder.h"
#include "ui/skin/tests/SkinScene.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace {

class SkinSeen : public WindowTest {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(FInitializer::runAll()); }
    void TearDown() override
    {
        if (UScheme* scheme = UScheme::getCurrentScheme())
            resetScheme(scheme);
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

} // namespace
} // namespace lumetra::testing
