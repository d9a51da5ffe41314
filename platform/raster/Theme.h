#pragma once
// The theme: standard interface elements drawn in fixed greys, the highlight colour and
// the dialog background brush.
//
// Every element draws into the port's drawable region without changing the port's
// state. Colours (0xRRGGBB): face 0xDDDDDD, shadow 0x808080, light 0xFFFFFF, frame
// 0x000000, inactive 0xA0A0A0, pressed face 0x999999, inactive face 0xEEEEEE, tab behind
// 0xBBBBBB. Pixel rules, for a rect (l, t, r, b):
//   ring(R, c)         the one-pixel frame just inside R in colour c;
//   edges(R, c1, c2)   row t and column l of R in c1, then row b-1 and column r-1 from
//                      (l+1, t+1) on in c2.
// - list-box and edit-text frames draw outside the rect: edges(r outset by 2, shadow,
//   light) and ring(r outset by 1, frame); inactive: inactive instead of shadow and
//   frame.
// - primary group box: ring((l+1, t+1, r, b), light), then ring((l, t, r-1, b-1),
//   shadow); inactive: inactive instead of shadow.
// - small bevel button: ring(r, frame) (inactive: inactive), the inside filled with the
//   face (pressed or on: pressed face; inactive: inactive face); active and up:
//   edges(inside, light, shadow); pressed or on: edges(inside, shadow, pressed face).
// - tab pane: the inside filled with the face, ring(r, shadow) (inactive: inactive).
// - tab, north: the top row from l+1 to r-2 and the columns l and r-1 from t+1 down in
//   shadow, the inside (l+1, t+1, r-1, b) in the face (front) or tab-behind colour;
//   a tab behind also gets its bottom row l..r-1 in shadow. South is the same turned
//   upside down.
// - push button (kind 0), value 1: ring(r, frame) without its four corner pixels, which
//   stay as they were (inactive: inactive); the inside filled with the face (pressed:
//   pressed face; inactive: inactive face); active: edges(inside, light, shadow); pressed:
//   edges(inside, shadow, pressed face). Its background bounds, the area it may paint, are
//   r itself, or r outset by 3 with the focus adornment (the focus ring's room).
//   Text colours: push-button active text (12) frame, inactive text (13) inactive.
// - check box and radio button (kinds 1 and 2): a 14 x 14 box B at the rect's left edge,
//   centred in its height (top = t + (height - 14) / 2, halved toward zero). Check box:
//   ring(B, frame) (inactive: inactive); radio button: the same ring without its four
//   corner pixels, which stay as they were. The inside (B inset by 1) is filled with light
//   (pressed: pressed face; inactive: inactive face); active and not pressed:
//   edges(inside, shadow, light), a sunken well. Value 1 marks the box with B inset by 4
//   (a 6 x 6 square) in frame (inactive: inactive). The focus adornment adds ring(B outset
//   by 1, highlight). Their background bounds are B, or B outset by 1 with the focus.
// - separator: wider than high: row t in shadow and row t+1 in light; otherwise column
//   l in shadow and column l+1 in light (inactive: inactive instead of shadow).

#include "platform/raster/Port.h"

namespace lumetra::raster {

enum class ThemeState : uint8_t { Inactive = 0, Active = 1, Pressed = 2 };
enum class ThemeTabStyle : uint8_t { NonFront = 0, Front = 3 };
enum class ThemeTabDirection : uint8_t { North = 0, South = 1 };
enum class ThemeBrush : uint8_t { DialogBackgroundActive = 1 };
enum class ThemeButtonKind : uint8_t { PushButton = 0, CheckBox = 1, RadioButton = 2 };
// The metrics the theme answers: the check box's and the radio button's box.
enum class ThemeMetric : uint8_t { CheckBoxHeight = 2, CheckBoxWidth = 50, RadioButtonWidth = 52 };
inline constexpr int32_t kThemeCheckBoxSize = 14;
int32_t themeMetric(ThemeMetric metric);
enum class ThemeButtonAdornment : uint8_t { None = 0, Focus = 4 };
enum class ThemeTextColor : uint8_t { PushButtonActive = 12, PushButtonInactive = 13 };

inline constexpr Rgb kThemeFace = Rgb::fromPacked(0xDDDDDD);
inline constexpr Rgb kThemeShadow = Rgb::fromPacked(0x808080);
inline constexpr Rgb kThemeLight = Rgb::fromPacked(0xFFFFFF);
inline constexpr Rgb kThemeFrame = Rgb::fromPacked(0x000000);
inline constexpr Rgb kThemeInactive = Rgb::fromPacked(0xA0A0A0);
inline constexpr Rgb kThemePressedFace = Rgb::fromPacked(0x999999);
inline constexpr Rgb kThemeInactiveFace = Rgb::fromPacked(0xEEEEEE);
inline constexpr Rgb kThemeTabBehind = Rgb::fromPacked(0xBBBBBB);
// The text highlight colour.
inline constexpr Rgb kThemeHighlight = Rgb::fromPacked(0xB5D5FF);

void drawThemeListBoxFrame(Port& port, const Rect& r, ThemeState state);
void drawThemeEditTextFrame(Port& port, const Rect& r, ThemeState state);
void drawThemePrimaryGroup(Port& port, const Rect& r, ThemeState state);
void drawThemeBevelButton(Port& port, const Rect& r, ThemeState state, bool on);
void drawThemeTabPane(Port& port, const Rect& r, ThemeState state);
void drawThemeTab(Port& port, const Rect& r, ThemeTabStyle style, ThemeTabDirection direction);
void drawThemeSeparator(Port& port, const Rect& r, ThemeState state);
// A theme button of the kind: the push button with value 1 (it draws no adornment), a
// check box or radio button with the value (0 off, 1 on).
void drawThemeButton(Port& port, const Rect& r, ThemeButtonKind kind, ThemeState state,
                     ThemeButtonAdornment adornment = ThemeButtonAdornment::None, int32_t value = 1);
// The box a check box or radio button draws in r.
Rect themeCheckBoxRect(const Rect& r);
Rect themeButtonBackgroundBounds(const Rect& r, ThemeButtonKind kind, ThemeState state,
                                 ThemeButtonAdornment adornment);
Rgb themeTextColor(ThemeTextColor color);

// The colour of a theme brush.
Rgb themeBrushColor(ThemeBrush brush);
// The back colour becomes the brush's colour and the back pattern white, so that erases
// paint the brush.
void setThemeBackground(Port& port, ThemeBrush brush);

// What the theme calls may change, saved and put back as a whole.
struct ThemeDrawingState {
    PortState state;
};
inline ThemeDrawingState saveThemeDrawingState(const Port& port) { return {port.state()}; }
inline void restoreThemeDrawingState(Port& port, const ThemeDrawingState& saved) { port.setState(saved.state); }

// Registration of the application with the theme; nothing to do here, answers 0 (no
// error).
inline int32_t registerAppearanceClient() { return 0; }

} // namespace lumetra::raster
