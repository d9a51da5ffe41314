#include "project/app/tests/KeyEditorScenes.h"

#include "editors/eventframework/MTimeEditController.h"
#include "editors/midi/MKeyEditController.h"
#include "editors/tracklist/PTrackViewList.h"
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
    for (MTrackEvent* track : root ? PAddTracks::listTracks(root) : std::vector<MTrackEvent*>()) {
        MDataNode* node = track->getNode();
        for (int32_t e = 0; node && e < node->getEventCount(); ++e) {
            auto* part = dynamic_cast<MMidiPartEvent*>(node->getEvent(e));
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
    if (!list || !part || !list->getObjectRect(part, r))
        return URect();
    UPoint origin(r.left, r.top);
    list->localToGlobal(origin);
    return URect(origin.x, origin.y, origin.x + r.getWidth(), origin.y + r.getHeight());
}

std::vector<OpenKeyEditor> openKeyEditors()
{
    std::vector<OpenKeyEditor> found;
    UDesktop* desktop = UDesktop::getDesktop();
    if (!desktop)
        return found;
    std::vector<UWindow*> windows;
    desktop->collectWindows("UWindow", windows);
    for (UWindow* window : windows) {
        UWindowOwner* owner = window->getOwner();
        auto* editor = owner ? dynamic_cast<MTimeEditController*>(owner->getOwnerObject()) : nullptr;
        for (int32_t u = 0; editor && u < editor->countUnits(); ++u)
            if (auto* unit = dynamic_cast<MKeyEditController*>(editor->getUnit(u)))
                found.push_back({window, unit});
    }
    return found;
}

raster::PixelMap showKeyEditorOnDoubleClick(ui::WindowServer& server, const SdlTwin::Screen& screen,
                                            ui::HeadlessBackend* script, const std::string& project)
{
    ui::WindowServer::setInstance(&server);
    startProgramState();
    const auto feed = twinFeed(server, script);
    auto* application = new PApplication();
    application->setStartupProjects({project});
    std::optional<raster::PixelMap> shown;
    bool clicked = false;
    int waited = 0;
    constexpr int kMostPasses = 4000;
    auto partShown = [&] {
        auto* document = dynamic_cast<PArrangement*>(application->getActiveDocument());
        return partOnDesktop(document, importedMidiPart(document));
    };
    // The double-click waits for the part's row to be laid out, the next stage for the
    // editor; under load either may take a while (or never come: then the stage gives up).
    auto ready = [&] {
        if (++waited > kMostPasses)
            return true;
        return clicked ? !openKeyEditors().empty() : !partShown().isEmpty();
    };
    runStages(*application, ready,
              {[&] {
                   const URect r = partShown();
                   if (r.isEmpty())
                       return;
                   waited = 0;
                   const raster::Point at = raster::pt(r.left + r.getWidth() / 2, r.top + r.getHeight() / 2);
                   // As a user does, after a moment's rest on the opened project (the app
                   // test holds 300 ms as well): a start-up pass still running takes no click.
                   const uint32_t now = server.backend().clock().ticks() + 18;
                   feed(twinInput(ui::HostInput::Kind::mouseMove, at, now + 1));
                   feed(twinInput(ui::HostInput::Kind::buttonDown, at, now + 2));
                   feed(twinInput(ui::HostInput::Kind::buttonUp, at, now + 3));
                   feed(twinInput(ui::HostInput::Kind::buttonDown, at, now + 4));
                   feed(twinInput(ui::HostInput::Kind::buttonUp, at, now + 5));
                   clicked = true;
               },
               [&] {
                   std::vector<OpenKeyEditor> editors = openKeyEditors();
                   if (editors.empty())
                       return;
                   const URect f = editors.front().window->getFrame();
                   const raster::PixelMap all = screen();
                   raster::PixelMap cut(f.getWidth(), f.getHeight(), 32);
                   raster::copyBits(all, cut, raster::rect(f.left, f.top, f.right, f.bottom), cut.bounds(),
                                    raster::CopyMode::SrcCopy);
                   shown = std::move(cut);
               }});
    application->release();
    endProgramState();
    return shown ? std::move(*shown) : raster::PixelMap(1, 1, 32);
}

} // namespace lumetra::testing
