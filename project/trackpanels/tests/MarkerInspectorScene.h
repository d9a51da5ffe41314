#pragma once
#include <cstdint>
// A project with the markers 3 "Intro" at 1 s and 4 "Verse" at 2 s, the cycle marker 1
// "Chorus" from 3 to 5 s and the locators at 8 and 9.5 s, and the program's own skin
// loaded: the scene of the marker track inspector's seen test and its SDL2 twin.

namespace lumetra {
class MMarkerTrackEvent;
class MRoot;
class PMarkerDevice;
class UView;
} // namespace lumetra

namespace lumetra::testing {

class MarkerInspectorScene {
public:
    static constexpr int32_t kWidth = 156;
    static constexpr int32_t kHeight = 300;
    // Where the skin puts the list.
    static constexpr int32_t kListTop = 128;

    MarkerInspectorScene();
    ~MarkerInspectorScene();
    MarkerInspectorScene(const MarkerInspectorScene&) = delete;
    MarkerInspectorScene& operator=(const MarkerInspectorScene&) = delete;

    // The marker track's inspector from the skin, on its controller (the caller releases
    // it).
    UView* makeInspector() const;

    MRoot* root = nullptr;
    PMarkerDevice* device = nullptr;
    MMarkerTrackEvent* track = nullptr;
};

} // namespace lumetra::testing
