#pragma once
// One editor window as a user sees it during edits, shown in test-font mode: the edit
// controller's window with a tool bar of three tools in their group and a viewer, over
// which the size label, a selection band, a line band and the drop label and copy sign
// are drawn. The headless test and its SDL2 twin show the same scene; the geometry the
// rules give is asserted from the capture.

#include <memory>

#include "ui/draw/UGeometry.h"

namespace lumetra {

class UWindow;

namespace testing {

// The window's frame on the desktop (the controller takes its content from it).
inline const URect kEditorWindowRect(40, 40, 40 + 420, 40 + 300);
// In the window's content: the tool group's place and the viewer's origin.
inline constexpr int kGroupX = 5;
inline constexpr int kViewerTop = 30;
// The face strip: 30 wide, four frames of 30, frame i grey 60 + 40 × i; the tools' icons
// are 10 × 10 squares of these colours (the third tool has none).
inline constexpr int kFaceWidth = 30, kFaceFrame = 30, kIconSize = 10;
inline constexpr uint32_t faceGrey(int frame) { return uint32_t(60 + 40 * frame) * 0x010101u; }
inline constexpr uint32_t kArrowIconRgb = 0xC00000, kDrawIconRgb = 0x00A000;
// The marks, in viewer coordinates.
inline const UPoint kLabelPoint(60, 40);
inline const char* const kLabelText = "1. 1. 1";
inline const URect kSelectBand(150, 20, 230, 80);
inline const UPoint kLineStart(250, 30), kLineEnd(330, 90);
inline const URect kDraggedObject(40, 150, 100, 170);
inline const UPoint kDragStart(50, 155), kDropMouse(200, 190);
inline const char* const kDropText = "2. 1. 1";

class EditorScene {
public:
    // Opens the window (the controller's) on the current window server.
    EditorScene();
    ~EditorScene();
    UWindow* window() const;
    // Draws the marks straight on the window, as the manipulators and the drag do.
    void drawMarks();
    // The label boxes the rules give for the scene's texts (window coordinates).
    URect labelBox() const;
    URect dropLabelBox() const;

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

} // namespace testing
} // namespace lumetra
