#pragma once
// A time editor window as a user sees it: one unit whose scroll view holds a time view of
// 400 pixels showing 0 .. 40 s (0.1 s a pixel), so its grid has a major tick every 100
// pixels; the scene adds the cursor at 150 and the mouse line at 250. The headless tests
// and the SDL2 twin open it on whatever window server is current.

#include <memory>

#include "framework/editors/GEditUnitController.h"
#include "ui/draw/UGeometry.h"

namespace lumetra {

class PTimeEditController;
class PTimeView;
class UScrollView;
class UWindow;

namespace testing {

constexpr int32_t kClientWidth = 400;
inline const URect kTimeEditorRect(40, 40, 40 + kClientWidth + 20, 40 + 160);
inline constexpr int32_t kSceneCursorX = 150;
inline constexpr int32_t kSceneMouseLineX = 250;

// The window content: one unit whose scroll view holds a time view.
class TimeUnit : public GEditUnitController {
public:
    UView* createView(const URect& rect) override;
    // Notes the snap switch the controller passes on.
    bool handleMessage(FMessage* message) override;
    int32_t snapStatus = -1;
    PTimeView* view = nullptr;
    lumetra::UScrollView* scroll = nullptr;
};

class TimeViewScene {
public:
    // Opens the editor's window, showing 0 .. 40 s; withMarks adds the cursor and the
    // mouse line.
    explicit TimeViewScene(bool withMarks);
    ~TimeViewScene();
    UWindow* window() const { return window_; }
    PTimeEditController* editor() const { return editor_; }
    TimeUnit* unit() const { return unit_; }

private:
    PTimeEditController* editor_ = nullptr;
    TimeUnit* unit_ = nullptr;
    UWindow* window_ = nullptr;
};

} // namespace testing
} // namespace lumetra
