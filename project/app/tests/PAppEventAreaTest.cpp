// The demo project's event area as a musician reads it: the sine's waveform inside its
// event, the notes of the imported MIDI part at their pitch and length, over the scheme's
// work area and grid; taken once the waveform the window showed under construction is made
// and drawn, as the program does it.
#include "project/app/tests/AppFixture.h"

#include "editors/tracklist/PTrackViewList.h"
#include "platform/raster/PixelMap.h"
#include "platform/ui/Events.h"
#include "platform/ui/KeyCodes.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "project/app/PApplication.h"
#include "project/app/SorvaneScheme.h"
#include "project/document/PArrangement.h"
#include "project/window/PArrangeController.h"
#include "project/window/PProjectWindowFactories.h"
#include "ui/draw/UColor.h"
#include "ui/windows/UWindow.h"

#include <gtest/gtest.h>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

PTrackViewList* eventAreaOf(PApplication& application)
{
    UWindow* window = projectWindowOf(dynamic_cast<PArrangement*>(application.getActiveDocument()));
    PArrangeController* controller = PProjectWindowFactory::arrangeControllerOf(window);
    return controller ? controller->getTrackViewList() : nullptr;
}

// The part of the desktop the event area shows, in desktop coordinates.
URect shownRectOf(PTrackViewList* list)
{
    URect visible;
    if (!list || !list->getVisibleRect(visible))
        return URect();
    UPoint topLeft(visible.left, visible.top), bottomRight(visible.right, visible.bottom);
    list->localToGlobal(topLeft);
    list->localToGlobal(bottomRight);
    return URect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
}

raster::PixelMap cut(const raster::PixelMap& from, const URect& rect)
{
    raster::PixelMap part(rect.getWidth(), rect.getHeight(), 32);
    for (int y = 0; y < part.height(); ++y)
        for (int x = 0; x < part.width(); ++x)
            part.setColor(x, y, from.color(rect.left + x, rect.top + y));
    return part;
}

int64_t countOf(const raster::PixelMap& map, uint32_t rgb)
{
    int64_t count = 0;
    for (int y = 0; y < map.height(); ++y)
        for (int x = 0; x < map.width(); ++x)
            count += map.color(x, y).packed() == rgb ? 1 : 0;
    return count;
}

struct Shown {
    raster::PixelMap area;
    uint32_t backdrop = 0; // what the event area is filled with
};

class PAppEventAreaSeen : public AppTest {
protected:
    // The demo project opened, each step of input scripted once the window has drawn what
    // the last one changed, and the event area once the last is drawn.
    Shown shownAfter(std::vector<std::function<void()>> input)
    {
        Shown shown;
        const std::string project = makeDemoProject(folders.root() / "demo");
        EXPECT_FALSE(project.empty());
        if (project.empty())
            return shown;
        auto* application = new PApplication();
        application->setStartupProjects({project});
        const auto take = [&] {
            PTrackViewList* list = eventAreaOf(*application);
            ASSERT_NE(list, nullptr);
            shown.area = cut(host.server().composite(), shownRectOf(list));
            shown.backdrop = list->getBackdropBrush().color.getRGB();
        };
        input.push_back(take);
        EXPECT_TRUE(runApplicationWhenDrawn(*application, input)) << "the window never settled";
        EXPECT_EQ(application->exitCode(), 0);
        application->release();
        return shown;
    }
};

TEST_F(PAppEventAreaSeen, TheWaveformAndTheNotesShowOverTheSchemesWorkArea)
{
    Shown shown = shownAfter({});
    ASSERT_GT(shown.area.width(), 0);
    // The work area of the program's scheme, no blue fill anywhere.
    EXPECT_EQ(shown.backdrop, UColor(SorvaneScheme::elementColor(SchemeElement::kWorkArea)).getRGB());
    EXPECT_GT(countOf(shown.area, shown.backdrop), shown.area.width() * shown.area.height() / 2);
    EXPECT_EQ(countOf(shown.area, 0x0000FF), 0);
    expectGolden(shown.area, LUMETRA_APP_TEST_DATA, "demo-event-area");
}

// Zoomed in by the Zoom In key, six times: the waveform and the notes keep their times, twice as
// wide.
TEST_F(PAppEventAreaSeen, ZoomedInTheWaveformAndTheNotesWidenWithTheirEvents)
{
    Shown shown = shownAfter({[this] { host.type("hhhhhh"); }});
    ASSERT_GT(shown.area.width(), 0);
    EXPECT_EQ(countOf(shown.area, 0x0000FF), 0);
    expectGolden(shown.area, LUMETRA_APP_TEST_DATA, "demo-event-area-zoomed");
}

}} // namespace
} // namespace lumetra::testing
