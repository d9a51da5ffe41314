#pragma once
// One scene of group borders in a window's content, shown in test-font mode: a group view
// of three docked groups with splitter bars, and borders with their title band on each
// side. The headless test and its SDL2 twin show the same scene.

#include "ui/draw/UGeometry.h"

namespace lumetra {

class UGroupView;
class UView;
class UViewFactory;

namespace testing {

inline constexpr int kGroupSceneWidth = 460;
inline constexpr int kGroupSceneHeight = 300;

// The group view: three groups of 100 × 140 with bars of 8 between them.
inline const URect kGroupViewFrame(10, 10, 326, 150);
inline constexpr int kGroupWidth = 100;
// Lone borders, one per band side (left, bottom, right, top with the buttons from the left).
inline const URect kLoneBorders[] = {URect(340, 10, 450, 110), URect(340, 120, 450, 220), URect(10, 160, 120, 290),
                                     URect(130, 160, 240, 290)};
inline const int kLoneStyles[] = {0x13, 0x23, 0x43, 0x103};

// Makes a plain view of the asked size for any name; the caller releases it.
UViewFactory* makeSceneFactory();
// Builds the scene into the window's content; answers the group view.
UGroupView* buildGroupScene(UView* content);
// A lone border of the scene: the style and a plain content of the rect's size.
UView* makeLoneBorder(int index);

} // namespace testing
} // namespace lumetra
