#include "project/app/tests/DrumEditorScenes.h"

#include "editors/midi/MDrumEditController.h"
#include "midi/setup/PDrumMap.h"
#include "midi/setup/PDrumMapFiles.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/WindowServer.h"
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/AppMenuScenes.h"
#include "project/app/tests/KeyEditorScenes.h"
#include "ui/windows/UWindow.h"


namespace lumetra::testing {

bool assignDemoDrumMap(const std::filesystem::path& folder, const std::string& project)
{
    const std::filesystem::path file = folder / "GM.drm";
    PDrumMap* map = PDrumMap::makeGMMap();
    std::string error;
    const bool written = writeDrumMapFile(*map, file.string(), error);
    map->release();
    return written && runCommand(demoCliCommand(folder) + "drummap " + quoted(std::filesystem::path(project)) +
                                 " --track 3 --load " + quoted(file) + " >/dev/null") == 0;
}

std::vector<OpenDrumEditor> openDrumEditors()
{
    std::vector<OpenDrumEditor> found;
    for (const OpenEditorUnit& open : openEditorUnits("MDrumEditController"))
        found.push_back({open.window, static_cast<MDrumEditController*>(open.unit)});
    return found;
}

raster::PixelMap showDrumEditorOnDoubleClick(ui::WindowServer& server, const SdlTwin::Screen& screen,
                                             ui::HeadlessBackend* script, const std::string& project)
{
    return showWindowOnDoubleClick(server, screen, script, project, &importedPartCentre, []() -> UWindow* {
        const std::vector<OpenDrumEditor> editors = openDrumEditors();
        return editors.empty() ? nullptr : editors.front().window;
    });
}

} // namespace lumetra::testing
