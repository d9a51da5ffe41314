/*
 * Puts a GM drum map on the demo's imported MIDI track with the command line program, then opens
 * the drum editor in the application and takes its picture. Open editors are found by the window
 * walk shared with the key editor scenes. The clicks and waits go through showAfterClicks, whose
 * polled lookup scrolls first, then waits for drawing to finish, and only then gives a rectangle.
 */
#include "project/app/tests/DrumEditorScenes.h"

#include "editors/midi/MDrumEditController.h"
#include "editors/midi/PDrumViewer.h"
#include "ui/controls/UMatrixView.h"
#include "ui/controls/UScrollView.h"
#include "midi/setup/PDrumMap.h"
#include "midi/setup/PDrumMapFiles.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/WindowServer.h"
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/AppMenuScenes.h"
#include "project/app/tests/KeyEditorScenes.h"
#include "ui/windows/UWindow.h"


namespace lumetra::testing {

namespace {
// The demo's imported notes lie in the GM order's rows 24 to 36.
constexpr int32_t kDemoNotesMiddleRow = 30;
} // namespace

bool assignDemoDrumMap(const std::filesystem::path& folder, const std::string& project)
{
    const std::filesystem::path file = folder / "GM.drm";
    PDrumMap* map = PDrumMap::makeGMMap();
    std::string error;
    const bool written = writeDrumMapFile(*map, file.string(), error);
    map->release();
    // The command runs only if the map file was written, and its exit status of 0 is what counts
    // as success.
    return written && runCommand(demoCliCommand(folder) + "drummap " + quoted(std::filesystem::path(project)) +
                                 " --track 3 --load " + quoted(file) + " >/dev/null") == 0;
}

std::vector<OpenDrumEditor> openDrumEditors()
{
    std::vector<OpenDrumEditor> found;
    // The static_cast relies on the walk returning only units that answer to this class name.
    for (const OpenEditorUnit& open : openEditorUnits("MDrumEditController"))
        found.push_back({open.window, static_cast<MDrumEditController*>(open.unit)});
    return found;
}

URect shownPartOf(const OpenDrumEditor& editor)
{
    const URect frame = editor.window->getFrame();
    UView* header = editor.unit->getListHeader();
    // Only the top comes from the editor, from the list itself when it has no header. A frame from
    // (100, 50) to (700, 450) with a header at 110 gives a part 600 wide and 340 high.
    return URect(frame.left, onDesktop(header ? *header : *editor.unit->getList()).top, frame.right, frame.bottom);
}

raster::PixelMap showDrumEditorOnDoubleClick(ui::WindowServer& server, const SdlTwin::Screen& screen,
                                             ui::HeadlessBackend* script, const std::string& project)
{
    // Once open, the display is scrolled to show its notes in the middle (the editor itself
    // scrolls only as far as its topmost row with a note needs), then shown when drawn.
    bool scrolled = false;
    return showAfterClicks(server, screen, script, project, 2, &importedPartCentre, [&scrolled]() -> std::optional<URect> {
        const std::vector<OpenDrumEditor> editors = openDrumEditors();
        PDrumViewer* viewer = editors.empty() ? nullptr : editors.front().unit->getDrumViewer();
        if (!viewer)
            return std::nullopt;
        if (!scrolled) {
            URect visible;
            viewer->getVisibleRect(visible);
            // Row 30 is halfway between the notes' rows 24 and 36. Answering none on this pass
            // keeps the picture from being taken of pixels drawn before the scroll.
            viewer->scrollToMiddle(PDrumViewer::rowTop(kDemoNotesMiddleRow, viewer->rowHeight()), visible);
            scrolled = true;
            return std::nullopt;
        }
        UWindow* window = editors.front().window;
        // An area still waiting to be redrawn means the screen does not yet match the view, so the
        // wait goes on.
        if (!window->getInvalidArea().isEmpty())
            return std::nullopt;
        return shownPartOf(editors.front());
    });
}

} // namespace lumetra::testing
