#pragma once
// A project window with two audio tracks as a user sees it, in test-font mode: on the first
// a faded, selected event and a crossfaded pair, on the second a muted event and one at half
// volume, all over a sine clip whose image is made before the window draws. The seen test
// and its SDL2 twin open it on whatever window server is current.

#include <memory>

namespace lumetra {
class MAudioEvent;
class PTrackViewList;
class UWindow;
} // namespace lumetra

namespace lumetra::testing {

class AudioRowsScene {
public:
    AudioRowsScene();
    ~AudioRowsScene();
    AudioRowsScene(const AudioRowsScene&) = delete;
    AudioRowsScene& operator=(const AudioRowsScene&) = delete;
    UWindow* window() const;
    PTrackViewList* list() const;
    // Faded and selected; the crossfade's two events; muted; at half volume.
    MAudioEvent* event(int32_t index) const;

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

} // namespace lumetra::testing
