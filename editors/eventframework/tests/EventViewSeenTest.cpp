// The event view as the headless server shows it in test-font mode: a plain named event, a
// selected muted one, a locked one and a selected one with its handles.

#include <gtest/gtest.h>

#include <memory>

#include "editors/eventframework/tests/EventViewScene.h"
#include "platform/raster/PixelMap.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "ui/draw/UColor.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/UWindowManager.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class EventViewSeenTest : public WindowTest {
protected:
    void TearDown() override { UWindowManager::setLayoutInProgress(false); }
};

TEST_F(EventViewSeenTest, EventsAsSeen)
{
    auto scene = std::make_unique<EventViewScene>();
    run();
    host.server().flush();
    const raster::PixelMap shot = host.server().captureWindow(static_cast<ui::Window*>(scene->window()->getWindowRef()));
    // The colours the image draws are all there.
    auto has = [&](uint32_t colour) {
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (shot.color(x, y).packed() == colour)
                    return true;
        return false;
    };
    EXPECT_TRUE(has(0x3070B0)) << "the plain event's own colour";
    EXPECT_TRUE(has(UColor::getNamedRGB(6))) << "the muted fill";
    EXPECT_TRUE(has(UColor::getNamedRGB(13))) << "the selected muted frame";
    EXPECT_TRUE(has(UColor::getNamedRGB(12))) << "the selected frame and its handles";
    EXPECT_TRUE(has(0xFFD000)) << "the lock";
    expectGolden(shot, LUMETRA_EVENTFRAMEWORK_TEST_DATA, "eventview-seen", 0);
    scene.reset();
}

}} // namespace
} // namespace lumetra::testing
