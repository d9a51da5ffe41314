/*
 * Finds the demo's imported MIDI part, its notes and the editors open on the desktop, works out
 * where to click on them, and takes the picture of the key editor a double-click opens. Each
 * lookup walks the model or the views afresh and keeps nothing, so its pointers hold only while
 * the document and windows stay as they are. Positions are found in a view's own coordinates and
 * then mapped to the desktop, which is where input and screen pictures are measured.
 */
#include "project/app/tests/KeyEditorScenes.h"

#include "editors/eventframework/MTimeEditController.h"
#include "editors/midi/MKeyEditController.h"
#include "editors/midi/PKeyEditViewer.h"
#include "editors/tracklist/PTrackViewList.h"
#include "framework/editors/GTool.h"
#include "framework/editors/GToolButton.h"
#include "midi/data/MMidiEvent.h"
#include "midi/data/MMidiPartEvent.h"
#include "model/MDataNode.h"
#include "model/MRoot.h"
#include "model/MTrackEvent.h"
#include "platform/raster/CopyBits.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/WindowServer.h"
#include "project/app/PApplication.h"
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/AppMenuScenes.h"
#include "project/document/PAddTracks.h"
#include "project/document/PArrangement.h"
#include "project/window/PArrangeController.h"
#include "project/window/PProjectWindowFactories.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/UWindowOwner.h"

#include <optional>

namespace lumetra::testing {

MMidiPartEvent* importedMidiPart(PArrangement* document)
{
    MRoot* root = document ? document->getRoot() : nullptr;
    MMidiPartEvent* found = nullptr;
    // Without a root the loop runs over an empty list and the answer stays null.
    for (MTrackEvent* track : root ? PAddTracks::listTracks(root) : std::vector<MTrackEvent*>()) {
        MDataNode* node = track->getNode();
        for (int32_t e = 0; node && e < node->getEventCount(); ++e) {
            auto* part = dynamic_cast<MMidiPartEvent*>(node->getEvent(e));
            // Parts without notes or other events inside are passed over. The break leaves only
            // this track's loop, so a later track replaces the find: with filled parts on tracks 1
            // and 3, the first filled one on track 3 is returned.
            if (part && part->getNode() && part->getNode()->getEventCount() > 0) {
                found = part;
                break;
            }
        }
    }
    return found;
}

URect partOnDesktop(PArrangement* document, MMidiPartEvent* part)
{
    PArrangeController* controller = PProjectWindowFactory::arrangeControllerOf(projectWindowOf(document));
    PTrackViewList* list = controller ? controller->getTrackViewList() : nullptr;
    URect r;
    // A missing window, list or part gives an empty rectangle, which callers test for instead of a
    // null.
    if (!list || !part || !list->getObjectRect(part, r))
        return URect();
    // Only the corner is mapped and the size is carried over: a part at (30, 40), 200 x 20, in a
    // list whose origin lies at (100, 150) becomes (130, 190) to (330, 210).
    UPoint origin(r.left, r.top);
    list->localToGlobal(origin);
    return URect(origin.x, origin.y, origin.x + r.getWidth(), origin.y + r.getHeight());
}

std::vector<OpenEditorUnit> openEditorUnits(const char* unitClass)
{
    std::vector<OpenEditorUnit> found;
    UDesktop* desktop = UDesktop::getDesktop();
    if (!desktop)
        return found;
    std::vector<UWindow*> windows;
    desktop->collectWindows("UWindow", windows);
    for (UWindow* window : windows) {
        UWindowOwner* owner = window->getOwner();
        // Windows whose owner is not a time edit controller are skipped by the null editor in the
        // loop below.
        auto* editor = owner ? dynamic_cast<MTimeEditController*>(owner->getOwnerObject()) : nullptr;
        // A window is listed once for each matching unit, so it can appear more than once.
        for (int32_t u = 0; editor && u < editor->countUnits(); ++u)
            if (GEditUnitController* unit = editor->getUnit(u); unit && unit->isA(unitClass))
                found.push_back({window, unit});
    }
    return found;
}

std::optional<raster::Point> importedPartCentre(PApplication& application)
{
    auto* document = dynamic_cast<PArrangement*>(application.getActiveDocument());
    const URect r = partOnDesktop(document, importedMidiPart(document));
    // Covers a document, window or part that is not there yet, so this can be polled from the
    // start of the program.
    if (r.isEmpty())
        return std::nullopt;
    return raster::pt(r.left + r.getWidth() / 2, r.top + r.getHeight() / 2);
}

std::vector<OpenKeyEditor> openKeyEditors()
{
    std::vector<OpenKeyEditor> found;
    // The class name passed here is what makes the static_cast below valid; change both together.
    for (const OpenEditorUnit& open : openEditorUnits("MKeyEditController"))
        found.push_back({open.window, static_cast<MKeyEditController*>(open.unit)});
    return found;
}

raster::PixelMap showKeyEditorOnDoubleClick(ui::WindowServer& server, const SdlTwin::Screen& screen,
                                            ui::HeadlessBackend* script, const std::string& project)
{
    // With several key editors open, the first in the desktop's window order is shown.
    return showWindowOnDoubleClick(server, screen, script, project, &importedPartCentre, []() -> UWindow* {
        const std::vector<OpenKeyEditor> editors = openKeyEditors();
        return editors.empty() ? nullptr : editors.front().window;
    });
}

GToolButton* toolButtonOf(UView* root, const char* toolClass)
{
    if (!root)
        return nullptr;
    // The view itself is tested before its children, so the search is depth first and the first
    // match in tree order wins. A button that has no tool yet is passed over.
    if (auto* button = dynamic_cast<GToolButton*>(root); button && button->getTool() && button->getTool()->isA(toolClass))
        return button;
    std::vector<UView*> children;
    root->getChildren(children);
    for (UView* child : children)
        if (GToolButton* found = toolButtonOf(child, toolClass))
            return found;
    return nullptr;
}

raster::Point noteOnDesktop(PKeyEditViewer* viewer, MMidiNote* note, MEditContext* context)
{
    URect bar;
    // ASSERT cannot be used in a function that returns a value. A note without a rectangle fails
    // the test here, but the point is still worked out and returned.
    EXPECT_TRUE(viewer->getEventRect(note, context, bar));
    // A bar from (100, 60) to (140, 68) gives (120, 64) before the mapping to the desktop.
    UPoint at((bar.left + bar.right) / 2, (bar.top + bar.bottom) / 2);
    viewer->localToGlobal(at);
    return raster::pt(at.x, at.y);
}

std::vector<MMidiNote*> notesAt(MEvent* part, double local)
{
    std::vector<MMidiNote*> found;
    MDataNode* node = part ? part->getNode() : nullptr;
    // Starts are compared exactly, with no tolerance, so pass the value as the note holds it.
    // Notes of a chord share a start and are all returned, in the node's order.
    for (int32_t e = 0; node && e < node->getEventCount(); ++e)
        if (auto* note = dynamic_cast<MMidiNote*>(node->getEvent(e)); note && note->getStart() == local)
            found.push_back(note);
    return found;
}

} // namespace lumetra::testing
