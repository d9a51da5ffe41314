#pragma once
// The audio part editor opened on a part of an audio track with three events on lanes 0 to 2,
// the middle one selected with its sync point a quarter in, at a lane zoom of 1 (35-pixel
// lanes). The headless seen test and the SDL2 twin open it on whatever window server is
// current.

#include "ui/draw/UGeometry.h"

namespace lumetra {

class MAudioEvent;
class MAudioPartEditController;
class MAudioPartEvent;
class MAudioTrackEvent;
class MEditContext;
class MRoot;
class PAudioClip;
class PAudioPartViewer;
class UWindow;

namespace testing {

class AudioPartEditorScene {
public:
    AudioPartEditorScene();
    ~AudioPartEditorScene();
    AudioPartEditorScene(const AudioPartEditorScene&) = delete;
    AudioPartEditorScene& operator=(const AudioPartEditorScene&) = delete;

    UWindow* window() const { return window_; }
    MAudioPartEditController* unit() const { return unit_; }
    PAudioPartViewer* viewer() const;
    MEditContext* partContext() const;
    MAudioEvent* events[3] = {};

private:
    MRoot* root_ = nullptr;
    MEditContext* rootContext_ = nullptr;
    MEditContext* trackContext_ = nullptr;
    MAudioTrackEvent* track_ = nullptr;
    MAudioPartEvent* part_ = nullptr;
    PAudioClip* clip_ = nullptr;
    UWindow* window_ = nullptr;
    MAudioPartEditController* unit_ = nullptr;
};

} // namespace testing
} // namespace lumetra
