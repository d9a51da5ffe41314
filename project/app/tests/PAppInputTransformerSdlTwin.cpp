// The input transformer's window on SDL2: opened for the demo's imported MIDI track as the
// MIDI menu's "Input Transformer..." opens it, it shows in the host window the pixels of the
// headless golden.
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/AppMenuScenes.h"
#include "project/app/tests/DemoTwin.h"

#include "midi/data/MMidiPartEvent.h"
#include "midi/logical/ui/PInputTransformerWindow.h"
#include "midi/tracks/MMidiTrack.h"
#include "midi/tracks/MMidiTrackEvent.h"
#include "midi/tracks/PMidiChannel.h"
#include "model/MRoot.h"
#include "model/MTrackEvent.h"
#include "platform/ui/WindowServer.h"
#include "project/app/PApplication.h"
#include "project/document/PAddTracks.h"
#include "project/document/PArrangement.h"

#include <gtest/gtest.h>

#include <optional>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// The transformer of the track that holds the demo's imported part.
InputTransformer* importedTracksTransformer(PApplication& application, std::string& name)
{
    PArrangement* document = activeProjectOf(application);
    MMidiPartEvent* part = document ? findMidiPart(document) : nullptr;
    if (!part)
        return nullptr;
    // Tracks are matched by identity of node: the imported part's parent must be the track's own
    // node. Testing getNode() first keeps a track without a node from matching a part without a
    // parent.
    for (MTrackEvent* each : PAddTracks::listTracks(document->getRoot()))
        if (auto* track = dynamic_cast<MMidiTrackEvent*>(each);
            track && track->getNode() && track->getNode() == part->getParentNode()) {
            name = track->getName();
            PMidiChannel* channel = track->getMidiTrack() ? track->getMidiTrack()->getChannel() : nullptr;
            return channel ? channel->getInputTransformer() : nullptr;
        }
    return nullptr;
}

// Runs a whole program on the given server and returns the part of the screen its transformer
// window covers. The parameters follow what expectDemoTwinShowsGolden passes to a scene; the
// headless backend is not used here.
raster::PixelMap showInputTransformer(ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*,
                                      const std::string& project)
{
    ui::WindowServer::setInstance(&server);
    startProgramState();
    auto* application = new PApplication();
    application->setStartupProjects({project});
    std::optional<raster::PixelMap> shown;
    InputTransformer* transformer = nullptr;
    bool asked = false;
    TwinWait wait;
    // One condition serves both stages, and asked selects what it tests: first an active document,
    // then an open window for the transformer. It may also come out true because the wait gave up,
    // so a stage can't take its subject for granted.
    const auto ready = [&] {
        if (shown ||
            (asked ? PInputTransformerWindow::findFor(transformer) != nullptr
                   : application->getActiveDocument() != nullptr))
            return true;
        return wait.gaveUp(asked ? "the input transformer's window to open" : "the program's project to open");
    };
    runStages(*application, ready,
              {[&] {
                   wait.restart();
                   std::string name;
                   transformer = importedTracksTransformer(*application, name);
                   // A failing ASSERT returns from this lambda only. asked then stays false, no
                   // picture is taken, and the release and endProgramState() below still have
                   // their turn.
                   ASSERT_NE(transformer, nullptr) << "the demo has no imported MIDI track";
                   // What the MIDI menu's "Input Transformer..." runs for the selected track.
                   ASSERT_NE(PInputTransformerWindow::open(transformer, name.c_str()), nullptr);
                   asked = true;
               },
               [&] {
                   // After a wait that gave up there may be no window; shown then stays empty.
                   if (PInputTransformerWindow* window = PInputTransformerWindow::findFor(transformer))
                       shown = cropped(screen(), onDesktop(*window));
               }});
    // The application is released before the program state it ran on is ended, the reverse of the
    // order at the start.
    application->release();
    endProgramState();
    // Without a picture a blank of 1 by 1 pixel goes back, so the caller gets a valid PixelMap in
    // either case.
    return shown ? std::move(*shown) : raster::PixelMap(1, 1, 32);
}

TEST(PAppInputTransformerSdlTwin, TheTransformersWindowShowsInTheHostWindowAsTheGolden)
{
    // PAppInputTransformerTest.cpp compares its headless picture with a golden of the same name,
    // so a change to the window's look concerns both tests.
    expectDemoTwinShowsGolden(&showInputTransformer, "input-transformer-window");
}

}} // namespace
} // namespace lumetra::testing
