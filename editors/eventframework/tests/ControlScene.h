#pragma once
// One window of the event framework's controls in test-font mode: time fields in bars and
// beats (framed), in timecode at 25 fps with subframes (right-aligned), one in segment
// mode with its beat segment highlighted and a disabled one, and two bar range controls
// (one framed with its range menu, one disabled). The headless test and its SDL2 twin show
// the same scene.

#include "ui/draw/UGeometry.h"

#include <memory>

namespace lumetra {

class PBarRange;
class TTimeControl;
class UView;

namespace testing {

inline constexpr int kControlSceneWidth = 360;
inline constexpr int kControlSceneHeight = 130;

inline const URect kBarsFieldFrame(10, 10, 170, 28);
inline const URect kTimecodeFieldFrame(10, 40, 170, 58);
inline const URect kHighlightFieldFrame(10, 70, 170, 88);
inline const URect kDisabledFieldFrame(10, 100, 170, 118);
inline const URect kBarRangeFrame(190, 10, 350, 30);    // framed, with the menu; 480 of a bar
inline const URect kQuietBarRangeFrame(190, 40, 286, 60); // disabled, 960 of a bar

// The scene's values and maps; it lives as long as the window shows the scene.
class ControlScene {
public:
    // Builds the scene into the window; the show-subframes switch is on while it lives.
    explicit ControlScene(UView* window);
    ~ControlScene();
    ControlScene(const ControlScene&) = delete;
    ControlScene& operator=(const ControlScene&) = delete;

    // Puts the third field into segment mode on its beat segment (needs a controller).
    void highlight();

    TTimeControl* highlighted = nullptr;
    PBarRange* barRange = nullptr;
    PBarRange* quietBarRange = nullptr;

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

} // namespace testing
} // namespace lumetra
