#pragma once
// A project window as a user sees it with the marker track listed, under the program's
// own skin (its loading writes the skin's cache: the caller provides the user folders) and
// in test-font mode: position markers 3 "Intro" at 1 s and 4 "Verse" at 2 s, cycle marker 1
// "Chorus" from 3 s to 5 s, and the locators at 6 s and 7 s. The headless seen
// test and the SDL2 twin open it on whatever window server is current.

#include <memory>

namespace lumetra {
class MMarkerEvent;
class MMarkerTrackEvent;
class MRangeMarkerEvent;
class PArrangeController;
class UWindow;
} // namespace lumetra

namespace lumetra::testing {

class MarkerRowScene {
public:
    MarkerRowScene();
    ~MarkerRowScene();
    MarkerRowScene(const MarkerRowScene&) = delete;
    MarkerRowScene& operator=(const MarkerRowScene&) = delete;

    UWindow* window() const;
    PArrangeController* controller() const;

    MMarkerTrackEvent* track = nullptr;
    MMarkerEvent* intro = nullptr;
    MMarkerEvent* verse = nullptr;
    MRangeMarkerEvent* chorus = nullptr;

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

} // namespace lumetra::testing
