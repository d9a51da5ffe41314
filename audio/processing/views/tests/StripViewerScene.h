#pragma once
// The strip viewer of "Detect Silence" as its tests show it: a stereo clip with a loud
// stretch in each channel, the detection run over its whole length with open and close
// thresholds of 0.3 and 0.15, and the viewer over the clip following the work, in a
// document window. The headless seen test and the SDL2 twin build it alike.

#include <string>

namespace lumetra {
class PAudioClip;
class PEvtdetection;
class PStripAudioClipViewer;
class UFloatValue;
class UWindow;
} // namespace lumetra

namespace lumetra::testing {

class StripViewerScene {
public:
    static constexpr int32_t kFrames = 22050;
    static constexpr int32_t kWidth = 400;
    static constexpr int32_t kHeight = 120;
    static constexpr int32_t kLeft = 10;
    static constexpr int32_t kTop = 10;

    // The clip in the folder, its image made, the detection run.
    explicit StripViewerScene(const std::string& folder);
    ~StripViewerScene();
    StripViewerScene(const StripViewerScene&) = delete;
    StripViewerScene& operator=(const StripViewerScene&) = delete;

    // The viewer at (kLeft, kTop) in the window (which holds it).
    PStripAudioClipViewer* addViewer(UWindow* window);

    PAudioClip* clip = nullptr;
    PEvtdetection* work = nullptr;
    UFloatValue* open = nullptr;
    UFloatValue* close = nullptr;
};

} // namespace lumetra::testing
