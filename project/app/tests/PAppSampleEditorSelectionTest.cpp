// The sample editor's selection as a user makes it: a drag with the range tool over the demo's
// sine selects frames, shown in the selection colour under the waveform, which stays as it
// was: every waveform pixel of the selected columns is still drawn, and only the background
// around it takes the selection's colour. The Zoom menu's vertical zooms, chosen by clicks,
// magnify the waveform's levels and take them back.
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/AppMenuScenes.h"
#include "project/app/tests/SampleEditorScenes.h"

#include "audio/clips/PAudioClip.h"
#include "audio/sampleeditor/PSampleEditController.h"
#include "audio/sampleeditor/PSampleInformation.h"
#include "audio/sampleeditor/PSampleViewer.h"
#include "platform/raster/PixelMap.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "project/app/PApplication.h"
#include "ui/windows/UWindow.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using Editor = OpenSampleEditor;
using PAppSampleEditorSelection = AppTest;

constexpr uint32_t kRgbMask = 0x00FFFFFF;
// Below the event's flags (the end flag moves a row down when it would meet the start flag).
constexpr int32_t kBelowFlags = 2 * PSampleViewer::kHandleHeight;

TEST_F(PAppSampleEditorSelection, ADraggedRangeLiesUnderTheWaveformWhichStaysVisible)
{
    folders.installProgramSkin();
    const std::string project = makeDemoProject(folders.root() / "demo");
    ASSERT_FALSE(project.empty());
    auto* application = new PApplication();
    application->setStartupProjects({project});
    Editor editor;
    raster::PixelMap before;
    URect area;
    const auto viewer = [&] { return editor.unit->getViewer(); };
    const std::vector<std::function<void()>> steps = {
        [&] {
            const std::optional<raster::Point> at = sineOnDesktop(*application);
            ASSERT_TRUE(at.has_value()) << "the project window shows no sine";
            host.doubleClick(*at);
        },
        [&] {
            const std::vector<Editor> editors = openSampleEditors();
            ASSERT_EQ(editors.size(), 1u);
            editor = editors.front();
            ASSERT_TRUE(viewerToolIs(editor.unit, "PRangeSelectTool")) << "the editor opens with another tool";
            host.hold(300);
        },
        [&] {
            area = globalRectOf(viewer());
            before = cropped(host.server().composite(), area);
            const int64_t frames = editor.unit->getClip()->getLength();
            const int32_t from = viewer()->xOfFrame(frames / 4), to = viewer()->xOfFrame(frames / 2);
            ASSERT_LT(from + 20, to) << "the waveform is too narrow to drag over";
            host.drag(desktopPointOf(viewer(), from, viewer()->getHeight() / 2),
                      desktopPointOf(viewer(), to, viewer()->getHeight() / 2), 8, 200);
        },
        [&] { host.hold(300); },
        [&] {
            int64_t first = 0, count = 0;
            ASSERT_TRUE(viewer()->getSelectedFrames(first, count)) << "the drag selected nothing";
            ASSERT_GT(count, 0);
            const raster::PixelMap after = cropped(host.server().composite(), area);
            ASSERT_EQ(after.width(), before.width());
            ASSERT_EQ(after.height(), before.height());
            // The selected columns, less one at each side (the range's edges may round either
            // way), below the row of the event's flags.
            const int32_t left = viewer()->xOfFrame(first) + 1, right = viewer()->xOfFrame(first + count) - 1;
            ASSERT_LT(left + 10, right);
            const uint32_t white = before.value(left, kBelowFlags + 1) & kRgbMask;
            std::map<uint32_t, int64_t> backgroundBecame;
            int64_t wavePixels = 0, waveKept = 0;
            for (int32_t y = kBelowFlags; y < after.height(); ++y)
                for (int32_t x = left; x < right; ++x) {
                    const uint32_t was = before.value(x, y) & kRgbMask, now = after.value(x, y) & kRgbMask;
                    if (was == white) {
                        ++backgroundBecame[now];
                    } else {
                        ++wavePixels;
                        waveKept += now == was;
                    }
                }
            // The waveform (and the lanes' lines) drawn as before the selection...
            EXPECT_GT(wavePixels, int64_t(right - left) * 20) << "the sine has no waveform to see";
            EXPECT_EQ(waveKept, wavePixels) << "the selection hides waveform pixels";
            // ...and the background around it in one colour of its own: the selection's.
            ASSERT_EQ(backgroundBecame.size(), 1u) << "the selected background is not of one colour";
            const uint32_t selection = backgroundBecame.begin()->first;
            EXPECT_NE(selection, white) << "the selection is not shown";
            EXPECT_EQ(backgroundBecame.count(before.value(left, after.height() / 2) & kRgbMask), 0u)
                << "the selection has the waveform's colour";
            // Beside the selection the waveform's columns are as they were.
            for (int32_t y = kBelowFlags; y < after.height(); ++y)
                ASSERT_EQ(after.value(left - 10, y) & kRgbMask, before.value(left - 10, y) & kRgbMask) << "row " << y;
            expectGolden(cropped(host.server().composite(), globalRectOf(editor.window)), LUMETRA_APP_TEST_DATA,
                         "sample-editor-range-dragged");
            editor.window->close();
        },
    };
    EXPECT_TRUE(runApplicationWhenDrawn(*application, steps)) << "the window never settled";
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
}

bool samePixels(const raster::PixelMap& a, const raster::PixelMap& b)
{
    if (a.width() != b.width() || a.height() != b.height())
        return false;
    for (int32_t y = 0; y < a.height(); ++y)
        for (int32_t x = 0; x < a.width(); ++x)
            if ((a.value(x, y) & kRgbMask) != (b.value(x, y) & kRgbMask))
                return false;
    return true;
}

// The info line under the waveform follows a dragged selection at once: what the screen shows
// of it after the drag is what it draws when asked again, and no longer the line of no
// selection.
TEST_F(PAppSampleEditorSelection, TheInfoLineShowsTheDraggedSelection)
{
    folders.installProgramSkin();
    const std::string project = makeDemoProject(folders.root() / "demo");
    ASSERT_FALSE(project.empty());
    auto* application = new PApplication();
    application->setStartupProjects({project});
    Editor editor;
    raster::PixelMap unselected, shown;
    const auto infoLine = [&] {
        return cropped(host.server().composite(), globalRectOf(editor.unit->getInfoLine()));
    };
    const std::vector<std::function<void()>> steps = {
        [&] {
            const std::optional<raster::Point> at = sineOnDesktop(*application);
            ASSERT_TRUE(at.has_value()) << "the project window shows no sine";
            host.doubleClick(*at);
        },
        [&] {
            const std::vector<Editor> editors = openSampleEditors();
            ASSERT_EQ(editors.size(), 1u);
            editor = editors.front();
            ASSERT_NE(editor.unit->getInfoLine(), nullptr);
            ASSERT_TRUE(editor.unit->showsInfoLine());
            host.hold(300);
        },
        [&] {
            PSampleViewer* viewer = editor.unit->getViewer();
            unselected = infoLine();
            const int64_t frames = editor.unit->getClip()->getLength();
            host.drag(desktopPointOf(viewer, viewer->xOfFrame(frames / 4), viewer->getHeight() / 2),
                      desktopPointOf(viewer, viewer->xOfFrame(frames / 2), viewer->getHeight() / 2), 8, 200);
        },
        [&] { host.hold(300); },
        [&] {
            int64_t first = 0, count = 0;
            ASSERT_TRUE(editor.unit->getViewer()->getSelectedFrames(first, count)) << "the drag selected nothing";
            ASSERT_GT(count, 0);
            shown = infoLine();
            // Drawn again from what it reads now.
            editor.unit->getInfoLine()->invalidate(editor.unit->getInfoLine()->getBounds());
            host.hold(300);
        },
        [&] {
            const raster::PixelMap redrawn = infoLine();
            ASSERT_EQ(shown.width(), redrawn.width());
            ASSERT_EQ(shown.height(), redrawn.height());
            EXPECT_TRUE(samePixels(shown, redrawn)) << "the screen shows a stale info line after the drag";
            EXPECT_FALSE(samePixels(redrawn, unselected)) << "the info line reads as before the selection";
            editor.window->close();
        },
    };
    EXPECT_TRUE(runApplicationWhenDrawn(*application, steps)) << "the window never settled";
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
}

TEST_F(PAppSampleEditorSelection, TheVerticalZoomsOfTheZoomMenuMagnifyTheLevels)
{
    folders.installProgramSkin();
    const std::string project = makeDemoProject(folders.root() / "demo");
    ASSERT_FALSE(project.empty());
    auto* application = new PApplication();
    application->setStartupProjects({project});
    Editor editor;
    double opened = 0.0, zoomedIn = 0.0, zoomedOut = 0.0;
    const std::vector<std::function<void()>> steps = {
        [&] {
            const std::optional<raster::Point> at = sineOnDesktop(*application);
            ASSERT_TRUE(at.has_value()) << "the project window shows no sine";
            host.doubleClick(*at);
        },
        [&] {
            const std::vector<Editor> editors = openSampleEditors();
            ASSERT_EQ(editors.size(), 1u);
            editor = editors.front();
            opened = editor.unit->getViewer()->getVerticalScale();
            EXPECT_TRUE(clickMenuItem(host, {"Edit", "Zoom", "Zoom In Vertical"}));
        },
        [&] {
            zoomedIn = editor.unit->getViewer()->getVerticalScale();
            EXPECT_TRUE(clickMenuItem(host, {"Edit", "Zoom", "Zoom Out Vertical"}));
        },
        [&] {
            zoomedOut = editor.unit->getViewer()->getVerticalScale();
            editor.window->close();
        },
    };
    EXPECT_TRUE(runApplicationWhenDrawn(*application, steps)) << "the window never settled";
    application->release();
    EXPECT_GT(zoomedIn, opened) << "Zoom In Vertical left the levels at " << opened;
    EXPECT_LT(zoomedOut, zoomedIn) << "Zoom Out Vertical left the levels at " << zoomedIn;
}

}} // namespace LUMETRA_UNIT
} // namespace lumetra::testing
