#pragma once
// The pictures of the program's own skin, as functions of their pixels: the build draws them
// into the skin archive, and the tests paint what the skin must show from the same
// functions.

#include <cstdint>
#include <functional>
#include <vector>

namespace lumetra::skinart {

struct Picture {
    const char* file; // inside the skin folder
    int width;
    int height;
    std::function<uint32_t(int x, int y)> pixel; // 0xAARRGGBB
};

// The knob's film strip: frames of kKnobSize × kKnobSize, one below the other.
inline constexpr int kKnobFrames = 9;
inline constexpr int kKnobSize = 32;

// The switches of a track row (mute, solo, record, monitor, lock): four frames each.
inline constexpr int kTrackSwitchWidth = 20;
inline constexpr int kTrackSwitchHeight = 15;

// The inputs window's row: the window's width less the scroll bar's.
inline constexpr int kInputRowWidth = 414;

// The tool buttons' faces: four states of kToolFaceState rows one below the other, one
// column wider than a button; the tools' icons are kToolIconSide square.
inline constexpr int kToolFaceState = 30;
inline constexpr int kToolFaceWidth = kToolFaceState + 1;
inline constexpr int kToolIconSide = 20;

// The transport panel: its sections are one height; the widths are those of the skin's
// section templates, which take their size from these backgrounds.
inline constexpr int kTransportPanelHeight = 64;
inline constexpr int kTransportBackLeftWidth = 10;
inline constexpr int kTransportBackRightWidth = 16;
inline constexpr int kTransportRecordModeWidth = 110;
inline constexpr int kTransportLocatorsWidth = 150;
inline constexpr int kTransportRollsWidth = 110;
inline constexpr int kTransportMainWidth = 260;
inline constexpr int kTransportMasterWidth = 130;
inline constexpr int kTransportActivityWidth = 40;
inline constexpr int kTransportButtonsWidth = 216;
inline constexpr int kTransportButtonsHeight = 32;
inline constexpr int kTransportDisplayWidth = 180;
inline constexpr int kTransportDisplayHeight = 44;
// A transport button's frame (four frames a strip), the lamp switch's, the close box's
// side and an activity meter's size.
inline constexpr int kTransportButtonWidth = 30;
inline constexpr int kTransportButtonHeight = 22;
inline constexpr int kTransportLampWidth = 14;
inline constexpr int kTransportLampHeight = 10;
inline constexpr int kTransportCloseSide = 10;
inline constexpr int kTransportMeterWidth = 8;
inline constexpr int kTransportMeterHeight = 40;

// Pictures of the program's resource store (PICT/<number>.png), not of the skin.
struct NumberedPicture {
    int number;
    int width;
    int height;
    std::function<uint32_t(int x, int y)> pixel; // 0xAARRGGBB
};
inline constexpr int kEditButtonPicture = 18611;
inline constexpr int kMasterGainPicture = 18719;
inline constexpr int kEffectRowPicture = 18721;
inline constexpr int kParameterRowPicture = 18724;
inline constexpr int kSliderHandlePicture = 18725;
// The fade panel's icons: presets 19400-19415, the curve kinds and the restore arrow.
inline constexpr int kFadePresetPictureFirst = 19400;
inline constexpr int kFadePresetPictureLast = 19415;
inline constexpr int kFadeLinearPicture = 19450;
inline constexpr int kFadeSplinePicture = 19451;
inline constexpr int kRestorePicture = 19736;
// The processing history's status pictures.
inline constexpr int kHistoryNotRemovablePicture = 5003;
inline constexpr int kHistoryNotModifiablePicture = 5004;

// The score window's tool bar background height, and the icon bar's cell with its two
// numbered pictures: the note cells' four frames and the shift cells' two, one above the other.
inline constexpr int kScoreToolbarHeight = 36;
inline constexpr int kScoreIconCell = 24;
inline constexpr int kScoreNoteCellPicture = 8952;
inline constexpr int kScoreShiftCellPicture = 8953;
// Appends the icon bar's cell frames (ToolBarArt.cpp).
void appendScoreIconBarPictures(std::vector<NumberedPicture>& out);

const std::vector<Picture>& pictures();
// The picture of that file; null when the skin has none.
const Picture* findPicture(const char* file);
const std::vector<NumberedPicture>& numberedPictures();
const NumberedPicture* findNumberedPicture(int number);
// Appends the fade panel's pictures (FadeEditorArt.cpp).
void appendFadeEditorPictures(std::vector<NumberedPicture>& out);
// Appends the processing history's pictures (HistoryPanelArt.cpp).
void appendHistoryPanelPictures(std::vector<NumberedPicture>& out);
// Appends the tool bars' faces and icons (ToolBarArt.cpp).
void appendToolBarPictures(std::vector<Picture>& out);
// Appends the transport panel's pictures (TransportPanelArt.cpp).
void appendTransportPanelPictures(std::vector<Picture>& out);

} // namespace lumetra::skinart
