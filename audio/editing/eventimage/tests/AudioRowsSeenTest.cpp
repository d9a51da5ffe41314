// Audio rows in the project window in test-font mode: a faded and selected event, a
// crossfaded pair, a muted event and one at half volume, as the golden shows them; and the
// window as its rows drawn alone over the list compose it.
#include "audio/editing/eventimage/tests/AudioRowsScene.h"

#include "editors/tracklist/PTrackView.h"
#include "editors/tracklist/PTrackViewList.h"
#include "project/tracks/audio/MAudioEvent.h"
#include "ui/draw/UColor.h"
#include "editors/tracklist/tests/TrackListScene.h"
#include "platform/raster/Fonts.h"
#include "platform/raster/Png.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/tests/PiecesAlone.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <cstdlib>
#include <string>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class AudioRowsSeen : public WindowTest {};

TEST_F(AudioRowsSeen, FadedCrossfadedSelectedAndMutedEventsShowAsTheGoldenShowsThem)
{
    ASSERT_TRUE(raster::testFontMode());
    AudioRowsScene scene;
    ASSERT_NE(scene.window(), nullptr);
    ASSERT_NE(scene.list(), nullptr);
    run();
    const raster::PixelMap shown = windowContentOf(host, scene.window());
    if (const char* dump = std::getenv("LUMETRA_DUMP_SEEN"))
        raster::writePng(shown, std::string(dump) + "-audio-rows.png");
    expectGolden(shown, LUMETRA_EVENT_IMAGE_TEST_DATA, "audio-rows");

    // Inside each event's content a waveform is drawn, not just its zero line: the colour
    // reaches many pixel rows; black, grey for the muted event.
    PTrackViewList* list = scene.list();
    const auto rowsWith = [&](int32_t rowIndex, MAudioEvent* event, const raster::Rgb& colour) {
        PTrackView* row = list->getTrackView(rowIndex);
        URect rect;
        EXPECT_TRUE(row->getEventRect(event, row->findContext(event), rect));
        UPoint origin(rect.left, rect.top);
        row->localToWindow(origin);
        int32_t rows = 0;
        // Clear of the frame and the name bar.
        for (int32_t y = origin.y + 10; y < origin.y + rect.getHeight() - 3; ++y) {
            int32_t found = 0;
            for (int32_t x = origin.x + 3; x < origin.x + rect.getWidth() - 3; ++x) {
                const raster::Rgb c = shown.color(x, y);
                found += (c.red >> 8) == (colour.red >> 8) && (c.green >> 8) == (colour.green >> 8) &&
                         (c.blue >> 8) == (colour.blue >> 8);
            }
            rows += found > 0;
        }
        return rows;
    };
    const raster::Rgb black;
    const UColor grey(UColor::kGray50);
    raster::Rgb mutedGrey;
    mutedGrey.red = grey.red;
    mutedGrey.green = grey.green;
    mutedGrey.blue = grey.blue;
    EXPECT_GE(rowsWith(0, scene.event(0), black), 8);
    EXPECT_GE(rowsWith(1, scene.event(4), black), 4); // at half volume
    EXPECT_EQ(rowsWith(1, scene.event(3), black), 0);
    EXPECT_GE(rowsWith(1, scene.event(3), mutedGrey), 8);

    // The rows' own drawing is what reaches the window.
    UWindow* window = scene.window();
    const raster::PixelMap composed = paintRowsAlone(scene.list(), [&] {
        window->invalidateAll();
        run();
        return captureShown(host, window);
    });
    window->invalidateAll();
    run();
    expectGolden(captureShown(host, window), composed, "audio-rows-alone");
}

}} // namespace
} // namespace lumetra::testing
