#pragma once
// The crossfade dialog over two events of two sine clips, in equal-power mode with its mix
// strip, as the window server shows it: opened, drawn, captured and closed again.

#include <functional>
#include <string>

#include "platform/raster/PixelMap.h"

namespace lumetra {
class PCrossFadeEditor;
}

namespace lumetra::testing {

// The scene's project: two events on one track over two 1-second stereo sines in the folder,
// overlapping by a quarter second, with a crossfade. Made and released by the scene.
class CrossFadeDialogProject {
public:
    explicit CrossFadeDialogProject(const std::string& folder);
    ~CrossFadeDialogProject();
    CrossFadeDialogProject(const CrossFadeDialogProject&) = delete;
    CrossFadeDialogProject& operator=(const CrossFadeDialogProject&) = delete;
    // A new crossfade dialog of the pair (the window's own reference), equal power on.
    PCrossFadeEditor* openDialog();

private:
    struct Parts;
    Parts* parts_;
};

// Opens the dialog (the controller must exist), lets it draw, answers its content from
// `screen`, and closes it.
raster::PixelMap showCrossFadeDialog(const std::string& folder, const std::function<raster::PixelMap()>& screen);

} // namespace lumetra::testing
