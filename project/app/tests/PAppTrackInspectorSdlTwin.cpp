// The MIDI track's inspector on SDL2: a click on the demo's MIDI track's name and Alt+I show
// the inspector in the host window as the headless server does.
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/AppMenuScenes.h"
#include "project/app/tests/DemoTwin.h"
#include "midi/tracks/MMidiTrack.h"

#include "editors/eventframework/MEventController.h"
#include "editors/eventframework/PInspectorInfoView.h"
#include "editors/tracklist/rows/PTrackControlList.h"
#include "editors/tracklist/rows/PTrackControls.h"
#include "midi/tracks/MMidiTrackEvent.h"
#include "platform/raster/CopyBits.h"
#include "platform/ui/KeyCodes.h"
#include "platform/ui/WindowServer.h"
#include "project/app/PApplication.h"
#include "project/document/PAddTracks.h"
#include "project/document/PArrangement.h"
#include "project/window/PArrangeController.h"
#include "project/window/PProjectWindowFactories.h"
#include "ui/controls/UControl.h"
#include "ui/windows/UView.h"
#include "ui/windows/UWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <tuple>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

raster::PixelMap showTheMidiInspector(ui::WindowServer& server, const SdlTwin::Screen& screen,
                                      ui::HeadlessBackend* script, const std::string& project)
{
    // The server is installed before the program state and the application are made, so that both
    // start up on it.
    ui::WindowServer::setInstance(&server);
    startProgramState();
    const auto feed = twinFeed(server, script);
    auto* application = new PApplication();
    application->setStartupProjects({project});
    std::optional<raster::PixelMap> picture;
    TwinWait wait;
    // Tells ready which condition to wait for. Each stage raises it after feeding its input, so
    // the next wait looks for the effect of that input.
    int stage = 0;
    // Looked up anew on each call, since the document is not there yet when the waiting begins;
    // null until then.
    auto unit = [&]() -> PArrangeController* {
        auto* document = dynamic_cast<PArrangement*>(application->getActiveDocument());
        return document ? PProjectWindowFactory::arrangeControllerOf(projectWindowOf(document)) : nullptr;
    };
    auto midiTrack = [&]() -> MMidiTrackEvent* {
        auto* document = dynamic_cast<PArrangement*>(application->getActiveDocument());
        // Without a document the loop runs over an empty list, so the answer is null, just as when
        // no MIDI track is found.
        for (MTrackEvent* track : document ? PAddTracks::listTracks(document->getRoot()) : std::vector<MTrackEvent*>{})
            if (auto* midi = dynamic_cast<MMidiTrackEvent*>(track))
                return midi;
        return nullptr;
    };
    // The MIDI track's name in its row, on the desktop.
    auto nameControl = [&]() -> std::optional<raster::Point> {
        PArrangeController* controller = unit();
        MMidiTrackEvent* track = midiTrack();
        PTrackControlList* rows = controller && track ? controller->getControlList() : nullptr;
        // A missing list, row or control leaves the position empty instead of failing, which lets
        // ready ask again until the row has been built.
        for (int32_t row = 0; rows && row < rows->countRows(); ++row)
            if (PTrackControls* controls = rows->getControls(row); controls && controls->getTrackEvent() == track)
                if (UControl* name = controlOf(controls, MEventController::of(track)->findValue("name")))
                    return centreOf(*name);
        return std::nullopt;
    };
    auto inspectorShown = [&] {
        PInspectorInfoView* inspector = unit() ? unit()->getInspector() : nullptr;
        // Showing the right track is not enough: the window must also have nothing left to redraw,
        // or the picture could catch it half painted.
        return inspector && midiTrack() && inspector->getObject() == midiTrack() && inspector->getWindow() &&
               inspector->getWindow()->getInvalidArea().isEmpty();
    };
    auto ready = [&] {
        const bool now = stage == 0 ? nameControl().has_value() : stage == 1 ? midiTrack() && midiTrack()->isSelected()
                                                                              : inspectorShown();
        // The wait is consulted only while the condition is false. Giving up lets the stage run as
        // well, so the first stage checks the position again before it clicks.
        return now || wait.gaveUp(stage == 0 ? "the MIDI track's row" : stage == 1 ? "the track selected" : "the inspector");
    };
    runStages(*application, ready,
              {[&] {
                   const std::optional<raster::Point> at = nameControl();
                   if (!at)
                       return;
                   // The track takes no input in either program: the second program of a
                   // process has no "All MIDI Inputs" (its start-up hook runs once a process),
                   // which the first one's input names.
                   midiTrack()->getMidiTrack()->setInputPort(nullptr);
                   // Each stage restarts the wait, so that time spent on one condition does not
                   // count against the next.
                   wait.restart();
                   // One base time for the whole click: move, press and release follow at 1, 2 and
                   // 3 after it, so they keep their order.
                   const uint32_t now = server.backend().clock().ticks() + 18;
                   feed(twinInput(ui::HostInput::Kind::mouseMove, *at, now + 1));
                   feed(twinInput(ui::HostInput::Kind::buttonDown, *at, now + 2));
                   feed(twinInput(ui::HostInput::Kind::buttonUp, *at, now + 3));
                   stage = 1;
               },
               [&] {
                   wait.restart();
                   uint8_t code = 0;
                   bool shift = false;
                   ASSERT_TRUE(ui::keyCodeForCharacter('i', code, shift));
                   const uint32_t now = server.backend().clock().ticks() + 18;
                   const raster::Point at = raster::pt(1200, 780);
                   // Moves the pointer to a fixed point away from the click, so that it rests at
                   // the same place whenever the picture is taken.
                   feed(twinInput(ui::HostInput::Kind::mouseMove, at, now));
                   // Option goes down first and up last, so it is held during both events of the
                   // letter; being a modifier, it carries character 0.
                   for (auto [kind, key, character, when] :
                        {std::tuple{ui::HostInput::Kind::keyDown, ui::kKeyOption, uint8_t(0), now + 1},
                         std::tuple{ui::HostInput::Kind::keyDown, code, uint8_t('i'), now + 2},
                         std::tuple{ui::HostInput::Kind::keyUp, code, uint8_t('i'), now + 3},
                         std::tuple{ui::HostInput::Kind::keyUp, ui::kKeyOption, uint8_t(0), now + 4}}) {
                       ui::HostInput in = twinInput(kind, at, when);
                       in.keyCode = key;
                       in.character = character;
                       feed(in);
                   }
                   stage = 2;
               },
               [&] {
                   PInspectorInfoView* inspector = unit()->getInspector();
                   const URect f = onDesktop(*inspector);
                   const raster::PixelMap all = screen();
                   // Caps the picture's height at 660: an inspector 900 high is cut to 660, one
                   // 400 high stays whole.
                   const int32_t height = std::min<int32_t>(f.getHeight(), 660);
                   raster::PixelMap cut(f.getWidth(), height, 32);
                   // Source and target have the same width and height, so the pixels are copied
                   // without scaling.
                   raster::copyBits(all, cut, raster::rect(f.left, f.top, f.right, f.top + height), cut.bounds(),
                                    raster::CopyMode::SrcCopy);
                   picture = std::move(cut);
               }});
    // Taken down in the reverse order of the start: the application goes before the program state
    // it was made in.
    application->release();
    endProgramState();
    // A run that never took its picture returns a 1 by 1 map, so the caller still gets something
    // to compare with the golden.
    return picture ? std::move(*picture) : raster::PixelMap(1, 1, 32);
}

TEST(PAppTrackInspectorSdlTwin, AltIShowsTheSelectedMidiTracksInspectorInTheHostWindowAsTheGolden)
{
    expectDemoTwinShowsGolden(&showTheMidiInspector, "midi-track-inspector-shown");
}

}} // namespace
} // namespace lumetra::testing
