#pragma once
// The marker window as a user sees it, in test-font mode, over a project with position
// markers 3 "Intro" at 1 s and 4 "Verse" at 2 s, cycle marker 1 "Chorus" from 3 s to 5 s
// and the locators at 6 s and 7 s, showing the markers of the given show mode. The
// headless seen test and the SDL2 twin open it on whatever window server is current.

#include <cstdint>
#include <memory>

namespace lumetra {
class MRoot;
class PMarkerWindow;
class UWindow;
} // namespace lumetra

namespace lumetra::testing {

class MarkerWindowScene {
public:
    explicit MarkerWindowScene(int32_t showMode = 0);
    ~MarkerWindowScene();
    MarkerWindowScene(const MarkerWindowScene&) = delete;
    MarkerWindowScene& operator=(const MarkerWindowScene&) = delete;

    UWindow* window() const { return window_; }
    PMarkerWindow* pane() const;
    MRoot* root() const { return root_; }

private:
    MRoot* root_ = nullptr;
    UWindow* window_ = nullptr;
};

// The same window listing only the cycle markers.
class CycleMarkerWindowScene : public MarkerWindowScene {
public:
    CycleMarkerWindowScene() : MarkerWindowScene(2) {}
};

} // namespace lumetra::testing
