#include "project/app/tests/SampleEditorScenes.h"

#include "audio/clips/PAudioClip.h"
#include "audio/sampleeditor/PSampleEditController.h"
#include "editors/eventframework/MTimeEditController.h"
#include "editors/tracklist/PTrackView.h"
#include "editors/tracklist/PTrackViewList.h"
#include "platform/raster/CopyBits.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/WindowServer.h"
#include "project/app/PApplication.h"
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/AppMenuScenes.h"
#include "project/document/PArrangement.h"
#include "project/window/PArrangeController.h"
#include "project/window/PProjectWindowFactories.h"
#include "transport/TTime.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/UWindowOwner.h"

namespace lumetra::testing {

std::vector<OpenSampleEditor> openSampleEditors()
{
    std::vector<OpenSampleEditor> found;
    UDesktop* desktop = UDesktop::getDesktop();
    if (!desktop)
        return found;
    std::vector<UWindow*> windows;
    desktop->collectWindows("UWindow", windows);
    for (UWindow* window : windows) {
        UWindowOwner* owner = window->getOwner();
        auto* frame = owner ? dynamic_cast<MTimeEditController*>(owner->getOwnerObject()) : nullptr;
        if (frame && frame->countUnits() > 0)
            if (auto* unit = dynamic_cast<PSampleEditController*>(frame->getUnit(0)))
                found.push_back({window, unit});
    }
    return found;
}

std::optional<raster::Point> sineOnDesktop(PApplication& application)
{
    UWindow* window = projectWindowOf(dynamic_cast<PArrangement*>(application.getActiveDocument()));
    PArrangeController* controller = PProjectWindowFactory::arrangeControllerOf(window);
    PTrackViewList* list = controller ? controller->getTrackViewList() : nullptr;
    PTrackView* row = list ? list->getTrackView(0) : nullptr;
    int32_t x = 0;
    if (!row || row->getHeight() <= 0 || !row->timeToPixel(TTime(gSecondsDomain, 1.25), x))
        return std::nullopt;
    UPoint at(x, row->getHeight() / 2);
    row->localToGlobal(at);
    return raster::pt(at.x, at.y);
}

raster::PixelMap showSampleEditorOnDoubleClick(ui::WindowServer& server, const SdlTwin::Screen& screen,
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
    // Open, with the clip's waveform image made: the window then draws the waveform.
    const auto editorDrawn = [] {
        const std::vector<OpenSampleEditor> editors = openSampleEditors();
        PAudioClip* clip = editors.empty() ? nullptr : editors.front().unit->getClip();
        return clip && clip->getImage(false);
    };
    // The double-click waits for the sine's row to be laid out, the next stage for the
    // editor; under load either may take a while (or never come: then the stage gives up).
    auto ready = [&] {
        if (++waited > kMostPasses)
            return true;
        return clicked ? editorDrawn() : sineOnDesktop(*application).has_value();
    };
    runStages(*application, ready,
              {[&] {
                   const std::optional<raster::Point> at = sineOnDesktop(*application);
                   if (!at)
                       return;
                   waited = 0;
                   // As a user does, after a moment's rest on the opened project: a start-up
                   // pass still running takes no click.
                   const uint32_t now = server.backend().clock().ticks() + 18;
                   feed(twinInput(ui::HostInput::Kind::mouseMove, *at, now + 1));
                   feed(twinInput(ui::HostInput::Kind::buttonDown, *at, now + 2));
                   feed(twinInput(ui::HostInput::Kind::buttonUp, *at, now + 3));
                   feed(twinInput(ui::HostInput::Kind::buttonDown, *at, now + 4));
                   feed(twinInput(ui::HostInput::Kind::buttonUp, *at, now + 5));
                   clicked = true;
               },
               [&] {
                   const std::vector<OpenSampleEditor> editors = openSampleEditors();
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
