#include "project/app/tests/DrumEditorScenes.h"

#include "editors/eventframework/MTimeEditController.h"
#include "editors/midi/MDrumEditController.h"
#include "midi/setup/PDrumMap.h"
#include "midi/setup/PDrumMapFiles.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/WindowServer.h"
#include "project/app/PApplication.h"
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/AppMenuScenes.h"
#include "project/app/tests/KeyEditorScenes.h"
#include "project/document/PArrangement.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/UWindowOwner.h"

#include <optional>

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
    UDesktop* desktop = UDesktop::getDesktop();
    if (!desktop)
        return found;
    std::vector<UWindow*> windows;
    desktop->collectWindows("UWindow", windows);
    for (UWindow* window : windows) {
        UWindowOwner* owner = window->getOwner();
        auto* editor = owner ? dynamic_cast<MTimeEditController*>(owner->getOwnerObject()) : nullptr;
        for (int32_t u = 0; editor && u < editor->countUnits(); ++u)
            if (auto* unit = dynamic_cast<MDrumEditController*>(editor->getUnit(u)))
                found.push_back({window, unit});
    }
    return found;
}

raster::PixelMap showDrumEditorOnDoubleClick(ui::WindowServer& server, const SdlTwin::Screen& screen,
                                             ui::HeadlessBackend* script, const std::string& project)
{
    return showWindowOnDoubleClick(
        server, screen, script, project,
        [](PApplication& application) -> std::optional<raster::Point> {
            auto* document = dynamic_cast<PArrangement*>(application.getActiveDocument());
            const URect r = partOnDesktop(document, importedMidiPart(document));
            if (r.isEmpty())
                return std::nullopt;
            return raster::pt(r.left + r.getWidth() / 2, r.top + r.getHeight() / 2);
        },
        []() -> UWindow* {
            const std::vector<OpenDrumEditor> editors = openDrumEditors();
            return editors.empty() ? nullptr : editors.front().window;
        });
}

} // namespace lumetra::testing
