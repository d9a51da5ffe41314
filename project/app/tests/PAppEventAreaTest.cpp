// The demo project's event area as a musician reads it: the sine's waveform inside its
// event, the notes of the imported MIDI part at their pitch and length, over the scheme's
// work area and grid; taken once the waveform the window showed under construction is made
// and drawn, as the program does it.
#include "project/app/tests/AppFixture.h"

#include "audio/editing/eventimage/PAudioEventImage.h"
#include "audio/images/tests/ImageWorkerSupport.h"
#include "editors/eventframework/MEventImage.h"
#include "editors/tracklist/PTrackView.h"
#include "editors/tracklist/PTrackViewList.h"
#include "foundation/messaging/FMessage.h"
#include "platform/raster/PixelMap.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "project/app/PApplication.h"
#include "project/app/SorvaneScheme.h"
#include "project/cli/DemoInputs.h"
#include "project/document/PArrangement.h"
#include "project/window/PArrangeController.h"
#include "project/window/PProjectWindowFactories.h"
#include "transport/TTime.h"
#include "ui/draw/UColor.h"
#include "ui/windows/UController.h"
#include "ui/windows/UWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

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
    raster::PixelMap desktop;
    // Where a row draws a time (desktop x) and a row's own y (desktop y), as it lays out.
    std::function<int32_t(int32_t row, double seconds)> xOf;
    std::function<int32_t(int32_t row, int32_t y)> yOf;
    std::function<int32_t(int32_t row)> heightOf;
    std::vector<std::string> images; // each row's event image class
};

constexpr uint32_t kBlack = 0x000000;

// Calls its function on every idle pass of the loop.
class PassWatch : public CmObject {
public:
    explicit PassWatch(std::function<void()> onPass) : onPass_(std::move(onPass)) {}
    bool handleMessage(FMessage* message) override
    {
        if (message && message->isID(UController::kIdleMessage))
            onPass_();
        return false;
    }

private:
    std::function<void()> onPass_;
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
            const raster::PixelMap& desktop = host.server().composite();
            shown.area = cut(desktop, shownRectOf(list));
            shown.desktop = cut(desktop, URect(0, 0, desktop.width(), desktop.height()));
            shown.backdrop = list->getBackdropBrush().color.getRGB();
            // Read now: the rows go with the application.
            std::vector<std::pair<UPoint, int32_t>> origins; // a row's desktop origin, its height
            std::vector<std::vector<int32_t>> columns;        // x of every tenth of a second
            for (int32_t r = 0; PTrackView* row = list->getTrackView(r); ++r) {
                UPoint origin(0, 0);
                row->localToGlobal(origin);
                origins.emplace_back(origin, row->getHeight());
                shown.images.push_back(row->getEventImage() ? row->getEventImage()->getClassName() : "");
                columns.emplace_back();
                for (int32_t tenth = 0; tenth <= 100; ++tenth) {
                    int32_t x = 0;
                    row->timeToPixel(TTime(gSecondsDomain, tenth / 10.0), x);
                    columns.back().push_back(origin.x + x);
                }
            }
            shown.xOf = [columns](int32_t row, double seconds) {
                return columns[size_t(row)][size_t(std::lround(seconds * 10.0))];
            };
            shown.yOf = [origins](int32_t row, int32_t y) { return origins[size_t(row)].first.y + y; };
            shown.heightOf = [origins](int32_t row) { return origins[size_t(row)].second; };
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
    // The audio row draws through the audio event image, the MIDI rows through the part image.
    EXPECT_EQ(shown.images, (std::vector<std::string>{"PAudioEventImage", "PMidiPartImage", "PMidiPartImage"}));
    expectGolden(shown.area, LUMETRA_APP_TEST_DATA, "demo-event-area");
}

// The notes of the imported part (a quarter each, at 120 beats a minute) as lines at their
// pitch on the part's scale, 128 keys over its content, from their start to their end.
TEST_F(PAppEventAreaSeen, EachNoteLiesAtItsPitchFromItsStartToItsEnd)
{
    Shown shown = shownAfter({});
    ASSERT_TRUE(shown.xOf);
    constexpr int32_t kNotesRow = 2;
    // Events keep 2 pixels inside the row; their content starts one below the frame and
    // ends above the 15-pixel name bar.
    const int32_t top = 3, bottom = shown.heightOf(kNotesRow) - 2 - 15;
    auto pixel = [&](int32_t x, int32_t y) { return shown.desktop.color(x, shown.yOf(kNotesRow, y)).packed(); };
    for (int32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const int32_t pitch = cli::kDemoNotes[i];
        const int32_t y = bottom - (bottom - top) * pitch / 128;
        const int32_t start = shown.xOf(kNotesRow, 0.5 * i), end = shown.xOf(kNotesRow, 0.5 * (i + 1));
        ASSERT_GT(end - start, 2);
        for (int32_t x = start + 1; x < end; ++x)
            EXPECT_EQ(pixel(x, y), kBlack) << x;
        EXPECT_NE(pixel((start + end) / 2, y - 2), kBlack);
        EXPECT_NE(pixel((start + end) / 2, y + 2), kBlack);
    }
    // Nothing after the last note's end.
    const int32_t last = bottom - (bottom - top) * cli::kDemoNotes[3] / 128;
    EXPECT_NE(pixel(shown.xOf(kNotesRow, 2.0) + 2, last), kBlack);
}

// The stereo sine at half of full scale: in each channel's half of the event, a band around
// its middle about half as high as the half, and the event's fill above and below it.
TEST_F(PAppEventAreaSeen, TheSinesWaveformFillsHalfOfEachChannelsHeight)
{
    Shown shown = shownAfter({});
    ASSERT_TRUE(shown.xOf);
    constexpr int32_t kAudioRow = 0;
    const int32_t top = 3, bottom = shown.heightOf(kAudioRow) - 2 - 15;
    // Inside the event (1.0 s to 3.0 s), above its name bar.
    const int32_t x = shown.xOf(kAudioRow, 2.8);
    ASSERT_LT(x, shown.xOf(kAudioRow, 3.0));
    auto black = [&](int32_t y) { return shown.desktop.color(x, shown.yOf(kAudioRow, y)).packed() == kBlack; };
    const int32_t half = (bottom - top) / 2;
    for (int32_t channel = 0; channel < 2; ++channel) {
        SCOPED_TRACE(channel);
        const int32_t from = top + channel * half, to = from + half;
        int32_t band = 0;
        for (int32_t y = from + 1; y < to - 1; ++y)
            band += black(y) ? 1 : 0;
        // Above the name bar each half is 8 rows: the band of 4 leaves the edge rows clear.
        EXPECT_TRUE(black(from + half / 2));
        EXPECT_FALSE(black(from));
        EXPECT_FALSE(black(to - 1));
        EXPECT_GE(band, half / 2 - 2);
        EXPECT_LE(band, half / 2 + 2);
    }
}

// With the image worker held, the waveform is never made: the screenshot waits for it ten
// seconds, not less, and then shows the window as it is.
TEST_F(PAppEventAreaSeen, AScreenshotWaitsTenSecondsForAWaveformThatIsNeverMade)
{
    const std::string project = makeDemoProject(folders.root() / "demo");
    ASSERT_FALSE(project.empty());
    const std::filesystem::path shot = folders.root() / "shot.png";
    test::ImageWorkerGate gate;
    ASSERT_TRUE(gate.isHolding());
    auto* application = new PApplication();
    application->setStartupProjects({project});
    application->setScreenshotPath(shot.string());
    int32_t waitingSince = -1, lastPass = -1, passesPastTheLimit = 0;
    auto* watch = new PassWatch([&] {
        lastPass = UController::getMilliseconds();
        if (waitingSince < 0 && eventAreaOf(*application) && PAudioEventImage::countAllAwaitedImages() > 0)
            waitingSince = lastPass;
        if (waitingSince >= 0 && lastPass - waitingSince >= 10000)
            ++passesPastTheLimit;
    });
    application->getController()->addIdleReceiver(watch);
    runApplication(*application, 3000, [&] { ADD_FAILURE() << "no screenshot was taken"; });
    application->getController()->removeIdleReceiver(watch);
    watch->release();
    gate.open();
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
    EXPECT_TRUE(std::filesystem::exists(shot));
    ASSERT_GE(waitingSince, 0) << "the window never waited for its waveform";
    // Taken within a few passes of the limit, never before it. The passes are counted, not
    // timed: on a loaded machine one pass can come half a second late; a wait for some later
    // timer would still show as a second more.
    EXPECT_GE(lastPass - waitingSince, 10000);
    EXPECT_LE(passesPastTheLimit, 4);
    EXPECT_LT(lastPass - waitingSince, 10000 + 1000);
}

// Zoomed in by the Zoom In key, six times: the waveform and the notes keep their times and
// widen with their events.
TEST_F(PAppEventAreaSeen, ZoomedInTheWaveformAndTheNotesWidenWithTheirEvents)
{
    Shown shown = shownAfter({[this] { host.type("hhhhhh"); }});
    ASSERT_GT(shown.area.width(), 0);
    EXPECT_EQ(countOf(shown.area, 0x0000FF), 0);
    expectGolden(shown.area, LUMETRA_APP_TEST_DATA, "demo-event-area-zoomed");
}

}} // namespace
} // namespace lumetra::testing
