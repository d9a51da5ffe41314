#pragma once
// The project window's event area as a user sees it: a track view list of five rows in an
// editor window over 0 .. 50 s, the locators at 5 s and 15 s, a range from 20 s to 30 s
// over rows 1 and 2 (which selects those rows), and events on every row. The headless seen
// test and the SDL2 twin open it on whatever window server is current.

#include <memory>
#include <vector>

#include "model/MModelServices.h"

namespace lumetra {

class MEditContext;
class MEvent;
class MRoot;
class MTrackEvent;
class PTimeEditController;
class PTrackViewList;
class UWindow;

namespace testing {

class TrackListSceneUnit;
class SceneTransport;

class TrackListScene {
public:
    TrackListScene();
    ~TrackListScene();
    UWindow* window() const { return window_; }
    PTrackViewList* list() const;
    const std::vector<MTrackEvent*>& tracks() const { return tracks_; }

private:
    std::unique_ptr<SceneTransport> transport_;
    MRoot* root_ = nullptr;
    MEditContext* context_ = nullptr;
    PTimeEditController* editor_ = nullptr;
    TrackListSceneUnit* unit_ = nullptr;
    UWindow* window_ = nullptr;
    std::vector<MTrackEvent*> tracks_; // the root holds them
};

} // namespace testing
} // namespace lumetra
