#pragma once
// An editor window whose time view draws events through its event image, as a user sees
// it: a plain named event, a selected muted one, a locked one and a selected one with its
// sizing handles. The headless seen test and the SDL2 twin open it on whatever window
// server is current.

#include <functional>

#include "ui/draw/UGeometry.h"

namespace lumetra {

class MEditContext;
class MListNode;
class MRoot;
class MTimeView;
class PTimeEditController;
class UIDescription;
class UWindow;

namespace testing {

class SceneUnit;

// The window the event editors' scenes share: a project root over one node with a context
// on it, and an editor whose one unit shows the view the scene makes (400 x 100 pixels) in
// a scroll view, over 0 .. 50 s at 8 pixels a second.
class SceneEditor {
public:
    // With takesEvents the project's operations accept test events (so that pastes land).
    explicit SceneEditor(const std::function<MTimeView*(const URect&)>& makeView, bool takesEvents = false);
    ~SceneEditor();
    SceneEditor(const SceneEditor&) = delete;
    SceneEditor& operator=(const SceneEditor&) = delete;
    UWindow* window() const { return window_; }
    MTimeView* view() const;
    MListNode* node() const { return node_; }

private:
    MRoot* root_ = nullptr;
    MListNode* node_ = nullptr;
    MEditContext* context_ = nullptr;
    PTimeEditController* editor_ = nullptr;
    SceneUnit* unit_ = nullptr;
    UWindow* window_ = nullptr;
};

class EventViewScene {
public:
    EventViewScene();
    ~EventViewScene();
    EventViewScene(const EventViewScene&) = delete;
    EventViewScene& operator=(const EventViewScene&) = delete;
    UWindow* window() const { return editor_->window(); }

private:
    UIDescription* skin_ = nullptr;
    SceneEditor* editor_ = nullptr;
};

} // namespace testing
} // namespace lumetra
