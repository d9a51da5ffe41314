/*
 * Draws theme elements, such as frames, buttons, tabs and separators, on a green map and compares
 * the pixels with hand-written pictures in which a letter stands for a theme colour. Green is no
 * colour of the elements, so a 'g' in a picture marks a pixel the element must leave alone. The
 * table of cases feeds one parameterised test, which also checks that drawing leaves the port's
 * fore colour and pen mode as they were. Separate tests cover the calls that answer bounds,
 * metrics and colours, and the saving and restoring of the drawing state.
 */
#include "platform/raster/Theme.h"

#include "Pictures.h"

#include <gtest/gtest.h>

#include <functional>

namespace lumetra::raster {
namespace { namespace LUMETRA_UNIT {

using test::picture;
using test::Picture;

const std::map<uint32_t, char> kLegend{{0x00FF00, 'g'}, {0xDDDDDD, 'f'}, {0x808080, 's'}, {0xA0A0A0, 'i'},
                                       {0x999999, 'p'}, {0xEEEEEE, 'e'}, {0xBBBBBB, 'k'},
                                       {0xB5D5FF, 'h'}};

using ThemeCase = test::DrawCase;

class ThemeElements : public ::testing::TestWithParam<ThemeCase> {};

TEST_P(ThemeElements, DrawExactlyTheirPixels) {
    const ThemeCase& c = GetParam();
    PixelMap map(c.width, c.height, 32);
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) map.setColor(x, y, Rgb::fromPacked(0x00FF00));
    Port port(map);
    // Taken before the drawing, so that the checks at the end compare against the port's own
    // starting values.
    const PortState before = port.state();
    c.draw(port);
    EXPECT_EQ(picture(map, kLegend), c.want);
    EXPECT_EQ(port.state().foreColor, before.foreColor); // the port's state is left alone
    EXPECT_EQ(port.state().penMode, before.penMode);
}

using S = ThemeState;

// The smallest elements show how edges meet. In bevelUp the 3 x 2 inside has room only for the
// light edge, top and left, and the dark one, bottom and right; the top right and bottom left
// corners go to the light edge. Pressed and switched on give the same picture, with the dark edge
// at top and left. The group box is a gray frame with a white one shifted by one pixel right and
// down, and gray wins where they cross. List box and edit text frames lie two pixels outside the
// rect they are given.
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
        ThemeCase{"pushButtonActive", 6, 5,
                  [](Port& p) { drawThemeButton(p, rect(0, 0, 6, 5), ThemeButtonKind::PushButton, S::Active); },
                  {"g####g", "#....#", "#.ffs#", "#.sss#", "g####g"}},
        ThemeCase{"pushButtonPressed", 6, 5,
                  [](Port& p) { drawThemeButton(p, rect(0, 0, 6, 5), ThemeButtonKind::PushButton, S::Pressed); },
                  {"g####g", "#ssss#", "#sppp#", "#sppp#", "g####g"}},
        ThemeCase{"pushButtonInactive", 5, 4,
                  [](Port& p) { drawThemeButton(p, rect(0, 0, 5, 4), ThemeButtonKind::PushButton, S::Inactive); },
                  {"giiig", "ieeei", "ieeei", "giiig"}},
        ThemeCase{"checkBoxOn", 16, 16,
                  [](Port& p) {
                      // The box is 14 x 14 and centred in the 16 rows, so it starts at row 1. The
                      // mark is a block inset by 4 on all sides, which leaves 14 - 8 = 6 pixels:
                      // columns and rows 5 to 10. The last argument, 1, is the value that switches
                      // the mark on.
                      drawThemeButton(p, rect(1, 0, 15, 16), ThemeButtonKind::CheckBox, S::Active,
                                      ThemeButtonAdornment::None, 1);
                  },
                  {"gggggggggggggggg", "g##############g", "g#ssssssssssss#g", "g#s...........#g", "g#s...........#g", "g#s..######...#g", "g#s..######...#g", "g#s..######...#g", "g#s..######...#g", "g#s..######...#g", "g#s..######...#g", "g#s...........#g", "g#s...........#g", "g#s...........#g", "g##############g", "gggggggggggggggg"}},
        ThemeCase{"checkBoxInactiveOn", 16, 16,
                  [](Port& p) {
                      // The rect is 39 wide and runs past the map, yet the box keeps its width of
                      // 14 at the left end. An inactive box has one frame colour and one face
                      // colour, without light or dark edges.
                      drawThemeButton(p, rect(1, 0, 40, 16), ThemeButtonKind::CheckBox, S::Inactive,
                                      ThemeButtonAdornment::None, 1);
                  },
                  {"gggggggggggggggg", "giiiiiiiiiiiiiig", "gieeeeeeeeeeeeig", "gieeeeeeeeeeeeig", "gieeeeeeeeeeeeig", "gieeeiiiiiieeeig", "gieeeiiiiiieeeig", "gieeeiiiiiieeeig", "gieeeiiiiiieeeig", "gieeeiiiiiieeeig", "gieeeiiiiiieeeig", "gieeeeeeeeeeeeig", "gieeeeeeeeeeeeig", "gieeeeeeeeeeeeig", "giiiiiiiiiiiiiig", "gggggggggggggggg"}},
        ThemeCase{"radioPressedOffWithFocus", 16, 16,
                  [](Port& p) {
                      // The rect is already 14 high, so centring moves nothing. The focus ring
                      // lies one pixel outside the box, corners included, while the box leaves out
                      // its own four corner pixels, which stay green between frame and ring. Value
                      // 0 draws no mark.
                      drawThemeButton(p, rect(1, 1, 15, 15), ThemeButtonKind::RadioButton, S::Pressed,
                                      ThemeButtonAdornment::Focus, 0);
                  },
                  {"hhhhhhhhhhhhhhhh", "hg############gh", "h#pppppppppppp#h", "h#pppppppppppp#h", "h#pppppppppppp#h", "h#pppppppppppp#h", "h#pppppppppppp#h", "h#pppppppppppp#h", "h#pppppppppppp#h", "h#pppppppppppp#h", "h#pppppppppppp#h", "h#pppppppppppp#h", "h#pppppppppppp#h", "h#pppppppppppp#h", "hg############gh", "hhhhhhhhhhhhhhhh"}},
        ThemeCase{"tabPane", 4, 3, [](Port& p) { drawThemeTabPane(p, rect(0, 0, 4, 3), S::Active); },
                  {"ssss", "sffs", "ssss"}},
        ThemeCase{"tabNorthFront", 5, 3,
                  [](Port& p) {
                      // A front tab has no edge on the side towards its pane, so its face reaches
                      // the last row and can run on into the pane. A tab behind is darker and has
                      // that edge closed.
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
                      // South is the north tab turned upside down: the open side is at the top and
                      // the missing corners are at the bottom.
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

TEST(Theme, PushButtonBackgroundBoundsAndTextColours) {
    const Rect r = rect(10, 20, 60, 40);
    for (ThemeState state : {S::Inactive, S::Active, S::Pressed}) {
        EXPECT_EQ(themeButtonBackgroundBounds(r, ThemeButtonKind::PushButton, state, ThemeButtonAdornment::None), r);
        // The focus ring widens the push button by 3 pixels on each side, in all three states: 10
        // - 3 = 7 and 60 + 3 = 63.
        EXPECT_EQ(themeButtonBackgroundBounds(r, ThemeButtonKind::PushButton, state, ThemeButtonAdornment::Focus),
                  rect(7, 17, 63, 43));
    }
    EXPECT_EQ(themeTextColor(ThemeTextColor::PushButtonActive), kThemeFrame);
    EXPECT_EQ(themeTextColor(ThemeTextColor::PushButtonInactive), kThemeInactive);
}

TEST(Theme, CheckBoxBoxesAndMetrics) {
    // Centred in the height, halves toward zero; the box is all a check box may paint.
    EXPECT_EQ(themeCheckBoxRect(rect(10, 20, 60, 40)), rect(10, 23, 24, 37));
    EXPECT_EQ(themeCheckBoxRect(rect(10, 20, 60, 35)), rect(10, 20, 24, 34));
    EXPECT_EQ(themeCheckBoxRect(rect(0, 0, 14, 14)), rect(0, 0, 14, 14));
    EXPECT_EQ(themeButtonBackgroundBounds(rect(0, 0, 80, 16), ThemeButtonKind::CheckBox, S::Active,
                                          ThemeButtonAdornment::None),
              rect(0, 1, 14, 15));
    // Around a radio button the focus ring adds 1 pixel on each side, not the 3 of a push button.
    EXPECT_EQ(themeButtonBackgroundBounds(rect(0, 0, 80, 16), ThemeButtonKind::RadioButton, S::Active,
                                          ThemeButtonAdornment::Focus),
              rect(-1, 0, 15, 16));
    for (ThemeMetric m : {ThemeMetric::CheckBoxHeight, ThemeMetric::CheckBoxWidth, ThemeMetric::RadioButtonWidth})
        EXPECT_EQ(themeMetric(m), 14);
}

TEST(Theme, BackgroundBrushStateAndHighlight) {
    PixelMap map(2, 1, 32);
    Port port(map);
    // This has to happen before the pattern and background change below, or the restore would
    // bring back the changed values.
    const ThemeDrawingState saved = saveThemeDrawingState(port);
    // A pattern other than solid is set on purpose: setThemeBackground must replace it as well as
    // the colour, otherwise one of the two erased pixels would take the fore colour.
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

}} // namespace
} // namespace lumetra::raster
