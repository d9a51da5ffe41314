// The SDL2 twin of the track view list's seen tests: the five-row list with its locator
// strip and range, and the same list after a Fill Loop, on the SDL2 backend show, in the
// host window, the pixels the headless server captures.
#include "editors/timeview/PRangeSelection.h"
#include "editors/tracklist/PTrackView.h"
#include "editors/tracklist/PTrackViewList.h"
#include "editors/tracklist/tests/TrackListScene.h"
#include "foundation/messaging/FMessage.h"
#include "framework/GAction.h"
#include "project/model/PTrackList.h"
#include "transport/TGTransport.h"
#include "transport/TTime.h"
#include "platform/raster/PixelMap.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/testsupport/SdlTwin.h"
#include "ui/windows/UController.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/tests/AppTestSupport.h"
#include "ui/windows/tests/TwinCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Rows 1 and 2 from 0 s to 10 s looped over the locators at 5 s and 15 s.
void fillLoop(TrackListScene& scene)
{
    PTrackViewList* list = scene.list();
    // The list takes the range over through setSelection, so it is not released here, while the
    // action made below is.
    auto* range = new PRangeSelection(list, list->getTrackList()->getScale());
    list->setSelection(range);
    range->setRange(TTime(gSecondsDomain, 0.0), TTime(gSecondsDomain, 10.0));
    range->setTracks(1, 2);
    TGTransport::instance().setLocators(TTime(gSecondsDomain, 5.0), TTime(gSecondsDomain, 15.0));
    auto* action = new GAction("Edit", "Fill Loop");
    FMessage message(PTrackViewList::kPerform);
    message.setObject("Action", action, 2);
    offerMessage(list, &message);
    // The creator's own reference is dropped once offerMessage has returned, since the message
    // carries the action until then.
    action->release();
}

// Builds the scene inside the callback given to captureTwinWindow. With the defaults the plain
// list is shown, and a test switches on one extra. The loop, size preview and folder change the
// scene before it settles and is redrawn, while the slip label, outline and markers go on top of
// the finished picture.
raster::PixelMap showScene(ui::WindowServer& server, const std::function<raster::PixelMap()>& screen,
                           bool looped = false, bool folder = false, bool sizing = false, bool slipping = false,
                           bool dragging = false, int32_t marker = 0, bool shuffling = false)
{
    // The switches are captured by value, so the callback holds its own copies and does not depend
    // on these parameters.
    return captureTwinWindow(server, screen, [looped, folder, sizing, slipping, dragging, marker,
                                              shuffling](UController& controller) {
        auto scene = std::make_unique<TrackListScene>();
        if (looped)
            fillLoop(*scene);
        if (sizing)
            scene->showSizePreview();
        if (folder) {
            scene->addClosedFolder();
            // The folder row lies inside the 120 pixels the scroll view shows.
            PTrackViewList* list = scene->list();
            // The folder was added last, so its row is the last one: with six rows, index 5. The
            // class check below fails if the order differs.
            PTrackView* row = list->getTrackView(list->countTrackViews() - 1);
            const URect frame = row->getFrame();
            // The callback returns a scene, and GoogleTest's ASSERT macros compile only in
            // functions returning void, hence EXPECT throughout. A failure is noted and the
            // capture goes on.
            EXPECT_TRUE(row->isA("PFolderTrackView"));
            EXPECT_LE(frame.bottom, 120) << frame.top;
        }
        // The list settles with its changes first. The whole window is then invalidated and
        // settled again, so the capture rests on one full redraw and not on leftovers of partial
        // ones.
        settle(controller, 10);
        scene->window()->invalidateAll();
        settle(controller, 30);
        // Drawn straight into the window, as during a drag: nothing may redraw after it.
        if (slipping) {
            EXPECT_TRUE(scene->showSlipLabel());
        }
        if (dragging) {
            EXPECT_TRUE(scene->showDropOutline());
        }
        // The marker is both switch and width: 0 draws none, 1 to 3 are the widths the tests ask
        // for.
        if (marker > 0) {
            EXPECT_TRUE(scene->showInsertMarker(marker));
        }
        if (shuffling) {
            EXPECT_TRUE(scene->showRowMarkers());
        }
        // Ownership goes to captureTwinWindow. A scene kept local would be destroyed on leaving
        // the callback, taking its window's contents along.
        return scene;
    });
}

TEST(TrackViewListSeenSdlTwin, TheHostWindowShowsWhatTheHeadlessServerCaptures)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    UserFolders folders;
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        return showScene(server, screen);
    });
    // The host window's picture stands in the place of the seen image and the headless one in that
    // of the expected image.
    expectGolden(twin.hostCapture(), twin.headlessCapture(), "track-view-list-sdl", 0);
}

TEST(TrackViewListSeenSdlTwin, AfterAFillLoopTheHostWindowShowsWhatTheHeadlessServerCaptures)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    UserFolders folders;
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        // Looped: fillLoop runs on the scene before the first settle.
        return showScene(server, screen, true);
    });
    expectGolden(twin.hostCapture(), twin.headlessCapture(), "track-list-fill-loop-sdl", 0);
}

TEST(TrackViewListSeenSdlTwin, AClosedFoldersThreeLanesShowAsTheHeadlessServerCapturesThem)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    UserFolders folders;
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        // Only the folder is switched on, so the row and height checks in showScene run for this
        // test alone.
        return showScene(server, screen, false, true);
    });
    expectGolden(twin.hostCapture(), twin.headlessCapture(), "folder-three-lanes-sdl", 0);
}

TEST(TrackViewListSeenSdlTwin, TwentyPreviewedSizesShowAsTheHeadlessServerCapturesThem)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    UserFolders folders;
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        // The third switch is the size preview, which belongs to the scene before its full redraw.
        return showScene(server, screen, false, false, true);
    });
    expectGolden(twin.hostCapture(), twin.headlessCapture(), "size-preview-twenty-sdl", 0);
}

TEST(TrackViewListSeenSdlTwin, ASlipsOffsetLabelShowsAsTheHeadlessServerCapturesIt)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    UserFolders folders;
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        // The fourth switch is the slip label, drawn after the last settle.
        return showScene(server, screen, false, false, false, true);
    });
    expectGolden(twin.hostCapture(), twin.headlessCapture(), "slip-text-sdl", 0);
}

TEST(TrackViewListSeenSdlTwin, ADragsOutlinesShowAsTheHeadlessServerCapturesThem)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    UserFolders folders;
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        // The fifth switch is the drop outline, also drawn after the last settle.
        return showScene(server, screen, false, false, false, false, true);
    });
    expectGolden(twin.hostCapture(), twin.headlessCapture(), "drop-outline-sdl", 0);
}

TEST(TrackViewListSeenSdlTwin, InsertMarkersOfEachWidthShowAsTheHeadlessServerCapturesThem)
{
    for (int32_t width = 1; width <= 3; ++width) {
        SCOPED_TRACE(width);
        // A fresh twin and fresh folders for each width, so a marker of width 1 cannot remain in
        // the picture of width 2.
        SdlTwin twin;
        LUMETRA_NEED_SDL_DISPLAY(twin);
        UserFolders folders;
        twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
            return showScene(server, screen, false, false, false, false, false, width);
        });
        // Width 2 is compared under "insert-marker-sdl-2". The temporary string lives until the
        // call has ended, so its c_str stays valid.
        expectGolden(twin.hostCapture(), twin.headlessCapture(), ("insert-marker-sdl-" + std::to_string(width)).c_str(),
                     0);
    }
}

TEST(TrackViewListSeenSdlTwin, RowMarkersShowAsTheHeadlessServerCapturesThem)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    UserFolders folders;
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        // The marker width has to be passed as 0 to reach the last switch, the row markers.
        return showScene(server, screen, false, false, false, false, false, 0, true);
    });
    expectGolden(twin.hostCapture(), twin.headlessCapture(), "row-markers-sdl", 0);
}

}} // namespace
} // namespace lumetra::testing
