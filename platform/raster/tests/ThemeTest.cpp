#include "platform/raster/PngWriter.h"
#include "platform/raster/Theme.h"

#include "Pictures.h"

#include <png.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>

namespace lumetra::raster {
namespace {

using test::picture;
using test::Picture;

const std::map<uint32_t, char> kLegend{{0x00FF00, 'g'}, {0xDDDDDD, 'f'}, {0x808080, 's'}, {0xA0A0A0, 'i'},
                                       {0x999999, 'p'}, {0xEEEEEE, 'e'}, {0xBBBBBB, 'k'}};

struct ThemeCase {
    const char* name;
    int width, height;
    std::function<void(Port&)> draw;
    Picture want;
};

class ThemeElements : public ::testing::TestWithParam<ThemeCase> {};

TEST_P(ThemeElements, DrawExactlyTheirPixels) {
    const ThemeCase& c = GetParam();
    PixelMap map(c.width, c.height, 32);
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) map.setColor(x, y, Rgb::fromPacked(0x00FF00));
    Port port(map);
    const PortState before = port.state();
    c.draw(port);
    EXPECT_EQ(picture(map, kLegend), c.want);
    EXPECT_EQ(port.state().foreColor, before.foreColor); // the port's state is left alone
    EXPECT_EQ(port.state().penMode, before.penMode);
}

using S = ThemeState;

INSTANTIATE_TEST_SUITE_P(
    Raster, ThemeElements,
    ::testing::Values(
        ThemeCase{"listBoxFrameOutsideTheRect", 8, 7,
                  [](Port& p) { drawThemeListBoxFrame(p, rect(2, 2, 6, 5), S::Active); },
                  {"ssssssss", "s######.", "s#gggg#.", "s#gggg#.", "s#gggg#.", "s######.", "s......."}},
        ThemeCase{"editTextFrameInactive", 6, 5,
                  [](Port& p) { drawThemeEditTextFrame(p, rect(2, 2, 4, 3), S::Inactive); },
                  {"iiiiii", "iiiii.", "iiggi.", "iiiii.", "i....."}},
        ThemeCase{"primaryGroup", 6, 5, [](Port& p) { drawThemePrimaryGroup(p, rect(0, 0, 6, 5), S::Active); },
                  {"sssssg", "s...s.", "s.ggs.", "sssss.", "g....."}},
        ThemeCase{"bevelUp", 5, 4, [](Port& p) { drawThemeBevelButton(p, rect(0, 0, 5, 4), S::Active, false); },
                  {"#####", "#...#", "#.ss#", "#####"}},
        ThemeCase{"bevelPressed", 5, 4,
                  [](Port& p) { drawThemeBevelButton(p, rect(0, 0, 5, 4), S::Pressed, false); },
                  {"#####", "#sss#", "#spp#", "#####"}},
        ThemeCase{"bevelOn", 5, 4, [](Port& p) { drawThemeBevelButton(p, rect(0, 0, 5, 4), S::Active, true); },
                  {"#####", "#sss#", "#spp#", "#####"}},
        ThemeCase{"bevelInactive", 5, 4,
                  [](Port& p) { drawThemeBevelButton(p, rect(0, 0, 5, 4), S::Inactive, false); },
                  {"iiiii", "ieeei", "ieeei", "iiiii"}},
        ThemeCase{"tabPane", 4, 3, [](Port& p) { drawThemeTabPane(p, rect(0, 0, 4, 3), S::Active); },
                  {"ssss", "sffs", "ssss"}},
        ThemeCase{"tabNorthFront", 5, 3,
                  [](Port& p) {
                      drawThemeTab(p, rect(0, 0, 5, 3), ThemeTabStyle::Front, ThemeTabDirection::North);
                  },
                  {"gsssg", "sfffs", "sfffs"}},
        ThemeCase{"tabNorthBehind", 5, 3,
                  [](Port& p) {
                      drawThemeTab(p, rect(0, 0, 5, 3), ThemeTabStyle::NonFront, ThemeTabDirection::North);
                  },
                  {"gsssg", "skkks", "sssss"}},
        ThemeCase{"tabSouthFront", 5, 3,
                  [](Port& p) {
                      drawThemeTab(p, rect(0, 0, 5, 3), ThemeTabStyle::Front, ThemeTabDirection::South);
                  },
                  {"sfffs", "sfffs", "gsssg"}},
        ThemeCase{"tabSouthBehind", 5, 3,
                  [](Port& p) {
                      drawThemeTab(p, rect(0, 0, 5, 3), ThemeTabStyle::NonFront, ThemeTabDirection::South);
                  },
                  {"sssss", "skkks", "gsssg"}},
        ThemeCase{"separatorAcross", 4, 3, [](Port& p) { drawThemeSeparator(p, rect(0, 0, 4, 2), S::Active); },
                  {"ssss", "....", "gggg"}},
        ThemeCase{"separatorDown", 3, 3, [](Port& p) { drawThemeSeparator(p, rect(0, 0, 2, 3), S::Inactive); },
                  {"i.g", "i.g", "i.g"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Theme, BackgroundBrushStateAndHighlight) {
    PixelMap map(2, 1, 32);
    Port port(map);
    const ThemeDrawingState saved = saveThemeDrawingState(port);
    port.setBackPattern(Pattern::gray());
    setThemeBackground(port, ThemeBrush::DialogBackgroundActive);
    port.eraseRect(rect(0, 0, 2, 1));
    EXPECT_EQ(picture(map, kLegend)[0], "ff");
    EXPECT_EQ(themeBrushColor(ThemeBrush::DialogBackgroundActive), kThemeFace);
    restoreThemeDrawingState(port, saved);
    EXPECT_EQ(port.backColor(), kWhite);
    EXPECT_EQ(port.backPattern(), Pattern::white());
    EXPECT_EQ(kThemeHighlight.packed(), 0xB5D5FFu);
    EXPECT_EQ(registerAppearanceClient(), 0);
}

// --- PNG dumps

std::filesystem::path testFolder() {
    const char* base = std::getenv("LUMETRA_TEST_TMP");
    std::filesystem::path p = std::filesystem::path(base ? base : "/tmp") / "raster-png";
    std::filesystem::create_directories(p);
    return p;
}

TEST(PngWriter, WritesWhatWasDrawn) {
    for (int depth : {32, 24, 8, 4}) {
        PixelMap map(3, 2, depth);
        map.setColor(0, 0, kWhite);
        map.setColor(1, 0, Rgb::fromPacked(0xFF0000));
        map.setColor(2, 1, Rgb::fromPacked(0x0000FF));
        const std::string path = (testFolder() / ("map" + std::to_string(depth) + ".png")).string();
        std::string error;
        ASSERT_TRUE(writePng(map, path, depth == 32, &error)) << error;
        EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
        image.format = PNG_FORMAT_RGBA;
        std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
        ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
        ASSERT_EQ(image.width, 3u);
        ASSERT_EQ(image.height, 2u);
        auto at = [&](int x, int y) {
            const uint8_t* p = &pixels[size_t(y * 3 + x) * 4];
            return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
        };
        EXPECT_EQ(at(0, 0), 0xFFFFFFu) << depth;
        EXPECT_EQ(at(1, 0), map.color(1, 0).packed()) << depth;
        EXPECT_EQ(at(2, 1), map.color(2, 1).packed()) << depth;
        // Alpha on request: the untouched 32-bit pixel is transparent.
        EXPECT_EQ(pixels[size_t(3 + 0) * 4 + 3], depth == 32 ? 0 : 255) << depth;
    }
}

TEST(PngWriter, FailureLeavesTheOldFileAndSaysWhy) {
    PixelMap map(1, 1, 32);
    std::string error;
    EXPECT_FALSE(writePng(map, "/nonexistent-folder/x.png", false, &error));
    EXPECT_NE(error.find("cannot create"), std::string::npos);
    PixelMap empty(0, 0, 32);
    EXPECT_FALSE(writePng(empty, (testFolder() / "empty.png").string(), false, &error));
    EXPECT_FALSE(std::filesystem::exists(testFolder() / "empty.png"));
}

} // namespace
} // namespace lumetra::raster
