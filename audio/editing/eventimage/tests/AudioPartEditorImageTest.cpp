// The audio part editor draws its events with the audio rows' image once audio editing has
// installed it: fades, volume lines and sync points look as they do in the project window.

#include <gtest/gtest.h>

#include <memory>

#include "audio/editing/eventimage/PAudioEventImage.h"
#include "audio/editing/views/PAudioPartViewer.h"
#include "audio/editing/views/tests/AudioPartEditorScene.h"
#include "editors/timeview/PTimeScale.h"
#include "model/MModelServices.h"
#include "platform/raster/PixelMap.h"
#include "transport/TGTransport.h"
#include "ui/draw/UColor.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/UWindowManager.h"
#include "ui/windows/tests/PiecesAlone.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class AudioPartEditorImage : public WindowTest {
protected:
    AudioPartEditorImage() { TGTransport::resetForTesting(); }
    ~AudioPartEditorImage() override
    {
        UWindowManager::setLayoutInProgress(false);
        MModelServices::resetForTesting();
    }
};

TEST_F(AudioPartEditorImage, ThePartsEventsAreDrawnByTheAudioEventImage)
{
    auto scene = std::make_unique<AudioPartEditorScene>();
    PAudioPartViewer* viewer = scene->viewer();
    ASSERT_NE(viewer, nullptr);
    EXPECT_NE(dynamic_cast<PAudioEventImage*>(viewer->getEventImage()), nullptr);
    run();
    const raster::PixelMap shown = windowContentOf(host, scene->window());
    auto pixel = [&](int32_t x, int32_t y) {
        UPoint p(x, y);
        viewer->localToWindow(p);
        return shown.color(p.x, p.y).packed();
    };
    auto xOf = [&](double seconds) {
        int32_t x = 0;
        viewer->getTimeScale()->timeToPixel(TTime(gSecondsDomain, seconds), x);
        return x;
    };
    // Each event shows in its own 35-pixel lane, from its start to its end, and nowhere else.
    const uint32_t backdrop = viewer->getBackdropBrush().color.getRGB();
    const double starts[3] = {1.0, 3.0, 6.0};
    for (int32_t lane = 0; lane < 3; ++lane) {
        SCOPED_TRACE(lane);
        EXPECT_NE(pixel(xOf(starts[lane] + 0.5), 35 * lane + 30), backdrop);
        EXPECT_EQ(pixel(xOf(starts[lane]) - 2, 35 * lane + 30), backdrop);
        EXPECT_EQ(pixel(xOf(starts[lane] + 4.0) + 2, 35 * lane + 30), backdrop);
    }
}

}} // namespace
} // namespace lumetra::testing
