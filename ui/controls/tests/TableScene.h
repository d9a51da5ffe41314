#pragma once
// One scene of tables in a window's content, shown in test-font mode: two tables of 20
// rows and two columns (60 and 120 pixels) in 150 × 84 clients with both bars, each with
// rows 2 and 3 selected and its cell cursor on row 2's second cell; the first has the
// keyboard focus and is scrolled down by 28 pixels, the second draws its frame unfocused.
// The headless test and its SDL2 twin show the same scene.

#include "ui/draw/UGeometry.h"

namespace lumetra {

class UMatrixView;
class UView;

namespace testing {

inline constexpr int kTableSceneWidth = 380;
inline constexpr int kTableSceneHeight = 130;
inline const URect kFocusedTableFrame(10, 10, 176, 110);
inline const URect kUnfocusedTableFrame(200, 10, 366, 110);
inline constexpr int kSceneRows = 20;
inline constexpr int kSceneScroll = 28;

struct TableScene {
    UMatrixView* focused = nullptr;
    UMatrixView* unfocused = nullptr;
};

// Installs a standard scheme when there is none, adds the tables to the window and gives
// the first the keyboard focus.
TableScene buildTableScene(UView* window);

} // namespace testing
} // namespace lumetra
