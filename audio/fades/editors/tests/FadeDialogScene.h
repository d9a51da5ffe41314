#pragma once
// The fade-in dialog of an event over a sine clip, the unscaled waveform shown under the
// scaled one, as the window server shows it: opened, drawn, captured and closed again.

#include <functional>
#include <string>

#include "platform/raster/PixelMap.h"

namespace lumetra {
class PFadeEditor;
}

namespace lumetra::testing {

// The scene's project: one track, one event over a 1-second stereo sine in the folder, its
// fade-in a quarter of the event long. Made and released by the scene.
class FadeDialogProject {
public:
    explicit FadeDialogProject(const std::string& folder);
    ~FadeDialogProject();
    FadeDialogProject(const FadeDialogProject&) = delete;
    FadeDialogProject& operator=(const FadeDialogProject&) = delete;
    // A new fade-in dialog of the event (the window's own reference).
    PFadeEditor* openDialog();

private:
    struct Parts;
    Parts* parts_;
};

// Opens the dialog (the controller must exist), lets it draw, answers its content from
// `screen`, and closes it.
raster::PixelMap showFadeDialog(const std::string& folder, const std::function<raster::PixelMap()>& screen);

} // namespace lumetra::testing
