#pragma once
// A project window as a user sees it with automation lanes open, in test-font mode: a MIDI
// track "Keys" with a part and its volume and pan lanes under it, a group channel track
// with its volume lane open while the group's reading is off, and the master automation
// track. The headless seen test and the SDL2 twin open it on whatever window server is
// current.

#include <memory>

namespace lumetra {
class MAutomationTrackEvent;
class MDeviceTrackEvent;
class MMidiTrackEvent;
class PArrangeController;
class UWindow;
} // namespace lumetra

namespace lumetra::testing {

class ProjectLanesScene {
public:
    ProjectLanesScene();
    ~ProjectLanesScene();
    ProjectLanesScene(const ProjectLanesScene&) = delete;
    ProjectLanesScene& operator=(const ProjectLanesScene&) = delete;

    UWindow* window() const;
    PArrangeController* controller() const;

    MMidiTrackEvent* keys = nullptr;
    MAutomationTrackEvent* volume = nullptr;
    MAutomationTrackEvent* pan = nullptr;
    MDeviceTrackEvent* group = nullptr;
    MAutomationTrackEvent* groupVolume = nullptr;
    MDeviceTrackEvent* master = nullptr;

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

} // namespace lumetra::testing
