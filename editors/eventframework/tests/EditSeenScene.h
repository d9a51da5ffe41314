#pragma once
// An editor window whose event viewer shows the result of an edit: before or after a
// Repeat x3 of one selected event, or before or after moving one event of an overlapping
// pair to the back (overlap mode, each event in its own colour). The headless seen test
// and the SDL2 twin open it on whatever window server is current.

#include <cstdint>
#include <vector>

#include "ui/draw/UGeometry.h"

namespace lumetra {

class MEvent;
class UWindow;

namespace testing {

class KeyViewer;
class SceneEditor;

class EditSeenScene {
public:
    enum Kind { kRepeat, kToBack };
    static constexpr int32_t kEventColor = 5;
    static constexpr int32_t kFrontColor = 3;
    static constexpr int32_t kBackColor = 7;
    // With edited, the edit is done and on the screen by the time the constructor returns.
    explicit EditSeenScene(Kind kind, bool edited = true);
    ~EditSeenScene();
    EditSeenScene(const EditSeenScene&) = delete;
    EditSeenScene& operator=(const EditSeenScene&) = delete;
    UWindow* window() const;
    KeyViewer* view() const;
    // Does the edit and shows it; the answer of the edit.
    int32_t edit();
    // The events of the view's node, in start order.
    std::vector<MEvent*> events() const;
    // The event that goes to the back (kToBack) or is repeated (kRepeat).
    MEvent* edited() const { return edited_; }
    MEvent* other() const { return other_; }

private:
    void redraw();

    Kind kind_;
    SceneEditor* editor_ = nullptr;
    MEvent* edited_ = nullptr;
    MEvent* other_ = nullptr;
};

template <EditSeenScene::Kind K>
class EditSeenSceneOf : public EditSeenScene {
public:
    EditSeenSceneOf() : EditSeenScene(K) {}
};

} // namespace testing
} // namespace lumetra
