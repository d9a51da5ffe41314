// The project window with the marker track listed, as the headless server shows
// it: the row's control strip comes from the program's skin, the marker row draws
// each marker's bar where the row's time scale puts it, the selected cycle marker
// in the selection colour with its handles, and the whole window against its
// checked-in golden.

#include "project/tracks/markers/tests/MarkerRowScene.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "editors/tracklist/PTrackViewList.h"
#include "foundation/containers/CmLinkedList.h"
#include "framework/GSelection.h"
#include "model/MMarkerEvent.h"
#include "model/MMarkerTrackEvent.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "model/PMarkerDevice.h"
#include "persistence/files/FPath.h"
#include "platform/raster/Fonts.h"
#include "platform/raster/Png.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "project/tracks/markers/PMarkerTrackView.h"
#include "project/window/PArrangeController.h"
#include "ui/draw/UColor.h"
#include "ui/skin/UIWizard.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/tests/PiecesAlone.h"
#include "ui/windows/tests/AppTestSupport.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Takes the named colour through raster::Rgb, so the result has the same packing as a picture's
// pixels and the two compare as plain integers.
uint32_t packed(int32_t named) { return raster::Rgb::fromPacked(UColor::getNamedRGB(named)).packed(); }

class MarkerRowSeen : public WindowTest {};

TEST_F(MarkerRowSeen, TheMarkerRowShowsEveryMarkerWhereItsScalePutsIt)
{
    ASSERT_TRUE(raster::testFontMode());
    // Declared before the scene and therefore destroyed after it: loading the skin writes a cache
    // into these folders.
    UserFolders folders;
    MarkerRowScene scene;
    ASSERT_NE(scene.window(), nullptr);
    run();
    UWindow* window = scene.window();
    CmLinkedList found;
    window->collectViews("PMarkerTrackView", found);
    ASSERT_EQ(found.getCount(), 1) << "the marker track's row is a marker view";
    auto* row = static_cast<PMarkerTrackView*>(found.at(0));
    found.removeAll();
    window->collectViews("PTrackControls", found);
    EXPECT_EQ(found.getCount(), 1) << "the skin's \"MarkerTrackControls\" make the row's control strip";
    found.removeAll();
    GSelection* selection = row->getSelection();
    ASSERT_NE(selection, nullptr);
    // Selected through the row's own selection; the redraw and run() that follow put the selected
    // look into the picture taken next.
    selection->add(scene.chorus);
    window->invalidateAll();
    run();
    const raster::PixelMap shown = windowContentOf(host, window);
    // The variable's value is a path prefix, not a folder: "/tmp/a" gives "/tmp/a-marker-row.png".
    // Written ahead of the pixel checks, so the picture exists even when one of them fails.
    if (const char* dump = std::getenv("LUMETRA_DUMP_SEEN"))
        raster::writePng(shown, std::string(dump) + "-marker-row.png");

    // The row's origin in window coordinates, which are those of the picture; the marker positions
    // below are offsets from it.
    UPoint origin(0, 0);
    row->localToWindow(origin);
    const int32_t top = origin.y + PTrackView::kEventInset,
                  bottom = origin.y + row->getHeight() - PTrackView::kEventInset;
    // In a lower row the handle count further down would fail for lack of room and not for a
    // drawing error.
    ASSERT_GT(bottom - top, PMarkerEventImage::kHandleRoom) << "the row is high enough for handles";
    struct Bar {
        const char* what;
        double seconds;
        int32_t colour;
    };
    // Chorus is listed by its start alone and in the selection colour, because it was selected
    // above; the others keep the colour of their kind.
    const Bar bars[] = {
        {"Intro", 1.0, PMarkerEventImage::kPositionColour},
        {"Verse", 2.0, PMarkerEventImage::kPositionColour},
        {"Chorus start", 3.0, PMarkerEventImage::kSelectedColour},
        {"left locator", 6.0, PMarkerEventImage::kLocatorColour},
        {"right locator", 7.0, PMarkerEventImage::kLocatorColour},
    };
    for (const Bar& bar : bars) {
        // The loop reads columns x and x + 1, so both have to lie inside the picture before any
        // pixel is fetched.
        const int32_t x = origin.x + row->xOfGlobal(bar.seconds);
        ASSERT_LT(x + 1, shown.width()) << bar.what;
        // The first line, one a little above the middle and the last line, as bottom itself is
        // excluded. With top 2 and bottom 32 these are 2, 14 and 31. A bar that is too short or
        // broken in the middle fails at the height named in the message.
        for (const int32_t y : {top, (top + bottom) / 2 - 3, bottom - 1}) {
            EXPECT_EQ(shown.color(x, y).packed(), packed(bar.colour)) << bar.what << " at y " << y;
            EXPECT_EQ(shown.color(x + 1, y).packed(), packed(bar.colour)) << bar.what << " at y " << y;
        }
    }
    // The start handle's dot lies right of the bar in the rectangle's bottom 8
    // pixels.
    const int32_t chorus = origin.x + row->xOfGlobal(3.0);
    // Counts coloured pixels instead of matching a shape. The columns start 4 right of the bar, so
    // the bar's own two columns cannot add to the sum, and at least five hits are needed.
    int32_t handle = 0;
    for (int32_t y = bottom - PMarkerEventImage::kHandleSize; y < bottom; ++y)
        for (int32_t x = chorus + 4; x < chorus + PMarkerEventImage::kHandleSize; ++x)
            handle += shown.color(x, y).packed() == packed(PMarkerEventImage::kSelectedColour) ? 1 : 0;
    EXPECT_GT(handle, 4);
    // Last, because the checks above name the marker that is off, while this one covers the whole
    // window, including what lies outside the marker row.
    expectGolden(shown, LUMETRA_MARKERS_TEST_DATA, "marker-row-seen", 0);
}

TEST_F(MarkerRowSeen, TheControlStripIsTheSkinsTemplateOrNone)
{
    UserFolders folders;
    auto* root = new MRoot(nullptr, "Strip");
    MMarkerTrackEvent* track = root->getMarkerDevice()->getTrack();
    // A skin left loaded by an earlier test would supply a strip and spoil the first expectation.
    UIWizard::resetForTests();
    EXPECT_EQ(PMarkerTrackView::createControls(track, nullptr), nullptr) << "no skin, no strip";
    ASSERT_TRUE(UIWizard::instance().loadSkinFile(FNPath(LUMETRA_DEFAULT_SKIN_XML, kPathFile)));
    CmObject* strip = PMarkerTrackView::createControls(track, nullptr);
    ASSERT_NE(strip, nullptr);
    EXPECT_TRUE(strip->isA("PTrackControls"));
    // With the skin still loaded, the null here can only come from the object passed in, not from
    // a lacking template.
    EXPECT_EQ(PMarkerTrackView::createControls(root, nullptr), nullptr) << "only for a marker track";
    // createControls hands its caller a reference, so the strip is released here.
    strip->release();
    UIWizard::resetForTests();
    MProject::resetForTesting();
    root->release();
}

}} // namespace
} // namespace lumetra::testing
