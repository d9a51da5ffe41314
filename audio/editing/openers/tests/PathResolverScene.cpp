/*
 * Builds the resolver dialog over four fixed paths and returns the picture taken during its modal
 * session. The filter list is static while the entries put into it are locals, so it is emptied on
 * entry and again before returning.
 */
#include "audio/editing/openers/tests/PathResolverScene.h"

#include "audio/editing/openers/PPathResolverDialog.h"
#include "persistence/files/FPath.h"
#include "persistence/files/FRelativePath.h"
#include "ui/controls/tests/SmallDialogScene.h"

#include <vector>

namespace lumetra::testing {

raster::PixelMap showPathResolver(const std::function<raster::PixelMap()>& screen)
{
    FRelativePath::resetFiltersForTesting();
    PPathResolverDialog::resetStoreForTesting();
    auto* up = new FNPath("/srv/Moved", kPathFolder);
    up->descend(".", kPathFolder);
    PPathFilterTable upFilter{true, "../Shared/*", up};
    PPathFilterTable off{false, "/Volumes/Old/*", nullptr};
    FRelativePath::registerFilter(&off);
    FRelativePath::registerFilter(&upFilter);
    std::vector<FRelativePath> stored(4);
    const char* texts[] = {"Audio/Kick.wav", "../Shared/Pad.wav", "../Other/Caf\x8E.wav", "/Volumes/Old/Vox.wav"};
    std::vector<FRelativePath*> paths;
    for (size_t i = 0; i < 4; ++i) {
        stored[i].parse(texts[i]);
        paths.push_back(&stored[i]);
    }
    FNPath project("/home/user/Song", kPathFolder);
    auto* dialog = new PPathResolverDialog(&paths, &project);
    raster::PixelMap shown = showInModalSession(dialog, screen);
    dialog->release();
    // The list points at the two local entries, and upFilter at `up`, so it is emptied before `up`
    // is released and the entries go out of scope.
    FRelativePath::resetFiltersForTesting();
    up->release();
    return shown;
}

} // namespace lumetra::testing
