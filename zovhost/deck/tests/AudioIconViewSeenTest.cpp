// The audio device's icon view as a window shows it: made by its class name, it shows the
// plain icon view's raised bevel with "Audio" over it in the scheme's font 1, its baseline
// 10 pixels below the view's top and its pen 3 pixels right of its left edge. The capture
// is checked against that rule, painted from a plain icon view beside it and the test
// font's boxes, and against the checked-in golden.
#include <gtest/gtest.h>

#include <algorithm>

#include "foundation/object/FClass.h"
#include "foundation/object/FClassRegistry.h"
#include "platform/raster/Fonts.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "ui/controls/ControlScheme.h"
#include "ui/draw/UScheme.h"
#include "zovhost/deck/PAudioIconView.h"
#include "zovhost/deck/tests/AudioIconScene.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class AudioIconViewSeen : public WindowTest {};

TEST_F(AudioIconViewSeen, TheIconViewShowsTheBevelWithAudioInFontOne)
{
    ASSERT_TRUE(raster::testFontMode());
    // Only the class registry makes it.
    const FClass* record = FClassRegistry::getRegistry().findClass("PAudioIconView");
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->inheritsFrom("UIconView"));

    UDocWindow* window = open<UDocWindow>(kAudioIconWindowFrame, "audio icon");
    const AudioIconScene scene = buildAudioIconScene(window);
    ASSERT_NE(scene.audio, nullptr);
    window->invalidateAll();
    run();
    host.server().flush();
    ui::Window* shown = window->server();
    const raster::PixelMap capture = host.server().captureWindow(shown);
    const raster::Rect structure = shown->structureRect(), content = shown->contentRect();
    const int ox = content.left - structure.left, oy = content.top - structure.top;
    auto origin = [&](const UView* view) {
        UPoint p(0, 0);
        view->localToWindow(p);
        return UPoint(ox + p.x, oy + p.y);
    };

    // What the rule draws: the plain icon view's pixels, then one box per letter of the
    // test font in the font's colour, the pen starting at (3, 10).
    const UFont& font = controlScheme(*scene.audio).getFont(1);
    const raster::FontInfo info = raster::fontInfo(raster::FontSpec{font.fontNumber, int16_t(font.size), uint8_t(font.style)});
    const int advance = info.widMax; // the test font's every advance
    const uint32_t ink = font.getColor().getRGB();
    const UPoint plain = origin(scene.plain), audio = origin(scene.audio);
    const int w = kAudioIconSize.x, h = kAudioIconSize.y;
    raster::PixelMap expected(w, h, 32), seen(w, h, 32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            expected.setColor(x, y, capture.color(plain.x + x, plain.y + y));
            seen.setColor(x, y, capture.color(audio.x + x, audio.y + y));
        }
    // The bevel is there to be drawn over: not one flat colour.
    EXPECT_NE(expected.color(0, 0).packed(), expected.color(w / 2, h / 2).packed());
    const int baseline = 10;
    for (int letter = 0; letter < 5; ++letter)
        for (int y = baseline - info.ascent; y < baseline; ++y)
            for (int x = 3 + letter * advance; x < 3 + letter * advance + advance - 1; ++x)
                if (x >= 0 && x < w && y >= 0 && y < h)
                    expected.setColor(x, y, raster::Rgb::fromPacked(ink));
    expectGolden(seen, expected, "audio-icon-rule", 0);
    expectGolden(capture, LUMETRA_DECK_TEST_DATA, "audio-icon-seen", 0);
}

}} // namespace
} // namespace lumetra::testing
