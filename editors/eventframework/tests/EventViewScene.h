#pragma once
// An editor window whose time view draws events through its event image, as a user sees
// it: a plain named event, a selected muted one, a locked one and a selected one with its
// sizing handles. The headless seen test and the SDL2 twin open it on whatever window
// server is current.

#include "ui/draw/UGeometry.h"

namespace lumetra {

class MEditContext;
class MListNode;
class MRoot;
class PTimeEditController;
class UIDescription;
class UWindow;

namespace testing {

class SceneUnit;

class EventViewScene {
public:
    EventViewScene();
    ~EventViewScene();
    EventViewScene(const EventViewScene&) = delete;
    EventViewScene& operator=(const EventViewScene&) = delete;
    UWindow* window() const { return window_; }

private:
    MRoot* root_ = nullptr;
    MListNode* node_ = nullptr;
    MEditContext* context_ = nullptr;
    UIDescription* skin_ = nullptr;
    PTimeEditController* editor_ = nullptr;
    SceneUnit* unit_ = nullptr;
    UWindow* window_ = nullptr;
};

} // namespace testing
} // namespace lumetra
