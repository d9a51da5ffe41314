#pragma once
// An editor window whose event viewer shows the feedback of a drag over it: the live
// outline of two of its own selected events dragged 10 s right and one lane down, or the
// drop marker of a drag from elsewhere, over a lane or (without lanes) the whole height.
// The headless seen test and the SDL2 twin open it on whatever window server is current.

#include <cstdint>

#include "ui/draw/UGeometry.h"

namespace lumetra {

class UDragPack;
class UWindow;

namespace testing {

class KeyViewer;
class SceneEditor;

class DragFeedbackScene {
public:
    enum Kind { kOutline, kMarkerOnLane, kMarkerNoLanes };
    // The colour the viewer paints its events with.
    static constexpr int32_t kEventColor = 5;
    // With shown, the feedback is on the screen by the time the constructor returns.
    explicit DragFeedbackScene(Kind kind, bool shown = true);
    ~DragFeedbackScene();
    DragFeedbackScene(const DragFeedbackScene&) = delete;
    DragFeedbackScene& operator=(const DragFeedbackScene&) = delete;
    UWindow* window() const;
    KeyViewer* view() const;
    // Shows the feedback at the drag's destination; the rectangle it covers (view pixels).
    URect showFeedback();

private:
    Kind kind_;
    SceneEditor* editor_ = nullptr;
    UDragPack* drag_ = nullptr;
};

template <DragFeedbackScene::Kind K>
class DragFeedbackSceneOf : public DragFeedbackScene {
public:
    DragFeedbackSceneOf() : DragFeedbackScene(K) {}
};

} // namespace testing
} // namespace lumetra
