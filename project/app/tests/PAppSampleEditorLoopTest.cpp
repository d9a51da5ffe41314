// A drum loop as a user brings it into the sample editor, in a program of its own (the other
// sample editor tests change settings a program keeps for its run): imported from the File
// menu, opened by a double-click, its hits found by Audio ▸ Hitpoints ▸ Calculate.
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/AppMenuScenes.h"
#include "project/app/tests/SampleEditorScenes.h"

#include "audio/clips/MHitPointEvent.h"
#include "audio/clips/PAudioClip.h"
#include "audio/images/tests/ImageSupport.h"
#include "audio/sampleeditor/PSampleEditController.h"
#include "audio/sampleeditor/PSampleViewer.h"
#include "editors/tracklist/PTrackView.h"
#include "model/MContext.h"
#include "model/MRoot.h"
#include "model/MTrackEvent.h"
#include "model/PPool.h"
#include "platform/dialogs/FileDialogs.h"
#include "platform/raster/PixelMap.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "project/app/PApplication.h"
#include "project/tracks/audio/MAudioEvent.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using Editor = OpenSampleEditor;
using PAppSampleEditorLoop = AppTest;

// One bar of a drum loop at 120 beats a minute, 44.1 kHz mono: a kick on beats 1 and 3, a
// snare on 2 and 4 and a hi-hat on every off-beat, each starting at once from silence.
struct DrumLoop {
    static constexpr double kRate = 44100.0;
    static constexpr int64_t kFrames = 88200;
    // Where each hit starts, in frames: every eighth note.
    static std::vector<int64_t> onsets()
    {
        std::vector<int64_t> at;
        for (int64_t eighth = 0; eighth < 8; ++eighth)
            at.push_back(eighth * kFrames / 8);
        return at;
    }
    static std::vector<int16_t> samples()
    {
        std::vector<double> mix(size_t(kFrames), 0.0);
        uint32_t noise = 22222;
        const auto nextNoise = [&] {
            noise = noise * 1664525u + 1013904223u;
            return double(int32_t(noise >> 8) - (1 << 23)) / double(1 << 23);
        };
        const std::vector<int64_t> at = onsets();
        for (size_t hit = 0; hit < at.size(); ++hit)
            for (int64_t f = 0; f < int64_t(0.2 * kRate) && at[hit] + f < kFrames; ++f) {
                const double t = double(f) / kRate;
                double value = 0.0;
                if (hit % 2 == 1)
                    value = 0.5 * std::exp(-t / 0.015) * nextNoise(); // hi-hat
                else if (hit % 4 == 0)
                    value = 0.9 * std::exp(-t / 0.08) * std::sin(2.0 * M_PI * 55.0 * t + 0.5 * M_PI); // kick
                else
                    value = 0.7 * std::exp(-t / 0.05) * nextNoise(); // snare
                mix[size_t(at[hit] + f)] += value;
            }
        std::vector<int16_t> out;
        for (const double value : mix)
            out.push_back(int16_t(std::lround(std::clamp(value, -1.0, 1.0) * 32767.0)));
        return out;
    }
};

// A drum loop imported by File ▸ Import ▸ Audio File... lands in the project at the cursor; a
// double-click opens it, and Audio ▸ Hitpoints ▸ Calculate finds a hitpoint at each hit after
// the first (which starts the first slice at the loop marker), drawn over the waveform, with
// the whole loop between the loop markers.
TEST_F(PAppSampleEditorLoop, HitpointsCalculatedOnAnImportedDrumLoopMarkEachHit)
{
    folders.installProgramSkin();
    const std::string project = makeDemoProject(folders.root() / "demo");
    ASSERT_FALSE(project.empty());
    const std::filesystem::path loop = folders.root() / "loops" / "Drum Loop.wav";
    test::writeAudio(loop.string(), 1, DrumLoop::samples());
    ASSERT_TRUE(std::filesystem::exists(loop));
    dialogs::ScriptedDialogs files;
    dialogs::setBackend(&files);
    // The loop is used where it lies, as the preferences' "On Import Audiofile" may say.
    const int32_t importMode = PPool::getImportMode();
    PPool::setImportMode(PPool::kImportNothing);
    auto* application = new PApplication();
    application->setStartupProjects({project});
    Editor editor;
    MRoot* root = nullptr;
    MAudioEvent* imported = nullptr;
    std::vector<MAudioEvent*> before;
    const std::vector<std::function<void()>> steps = {
        [&] {
            const std::optional<raster::Point> onSine = sineOnDesktop(*application);
            ASSERT_TRUE(onSine.has_value()) << "the project window shows no sine";
            // The sine's track chosen, to take the loop.
            host.click(*onSine).hold(300);
        },
        [&] {
            const std::vector<Editor> none = openSampleEditors();
            ASSERT_TRUE(none.empty());
            PTrackView* row = sineRow(*application);
            ASSERT_NE(row, nullptr);
            root = row->getTrackEvent()->getRoot();
            before = audioEventsOf(root);
            files.choose({loop.string()});
            ASSERT_TRUE(host.scriptMenuChoice({"File", "Import", "Audio File..."})) << "no File ▸ Import ▸ Audio File...";
        },
        [&] {
            ASSERT_FALSE(files.requests().empty()) << "the import asked for no file";
            const std::vector<MAudioEvent*> now = audioEventsOf(root);
            ASSERT_EQ(now.size(), before.size() + 1) << "the loop did not land in the project";
            imported = addedEvent(before, now);
            ASSERT_NE(imported, nullptr);
            ASSERT_NE(imported->getClip(), nullptr);
            EXPECT_EQ(imported->getClip()->getLength(), DrumLoop::kFrames);
            // At the cursor, the project's start, on the chosen track: a double-click on its
            // first half, before the sine begins, opens it.
            MEditContext* context = sineRow(*application)->findContext(imported);
            ASSERT_NE(context, nullptr) << "the loop is not on the chosen track";
            EXPECT_EQ(context->eventStartToGlobal(imported), 0.0);
            const std::optional<raster::Point> onLoop = sineRowOnDesktop(*application, 0.5);
            ASSERT_TRUE(onLoop.has_value()) << "the project window does not show the loop";
            host.doubleClick(*onLoop);
        },
        [&] {
            const std::vector<Editor> editors = openSampleEditors();
            ASSERT_EQ(editors.size(), 1u);
            editor = editors.front();
            ASSERT_EQ(editor.unit->getClip(), imported->getClip());
            host.hold(300);
        },
        [&] {
            ASSERT_NE(editor.unit, nullptr);
            const std::vector<raster::Point> points = host.menuPoints({"Audio", "Hitpoints", "Calculate"});
            ASSERT_EQ(points.size(), 3u) << "the Audio menu has no Hitpoints ▸ Calculate";
            host.press(points[0]).release().hold(300).moveTo(points[1]).hold(300).moveTo(points[2]).hold(300)
                .press(points[2]).release();
        },
        [&] {
            ASSERT_NE(editor.unit, nullptr);
            PAudioClip* clip = editor.unit->getClip();
            EXPECT_EQ(editor.unit->getHitpointModeValue()->getValue(), 1) << "the hitpoints are not shown";
            EXPECT_EQ(clip->getMarkerPosition(PAudioClip::kLoopLeft), 0);
            EXPECT_EQ(clip->getMarkerPosition(PAudioClip::kLoopRight), DrumLoop::kFrames);
            std::vector<int64_t> shown;
            for (MHitPointEvent* hitpoint : hitpointsOf(clip))
                if (editor.unit->getViewer()->isElementShown(PSampleViewer::kHitpointElement, hitpoint))
                    shown.push_back(int64_t(hitpoint->getStart()));
            // One shown hitpoint at each hit after the loop's start, within 10 ms of it, and
            // none elsewhere; the hit at the start opens the first slice at the loop marker.
            const std::vector<int64_t> onsets = DrumLoop::onsets();
            ASSERT_EQ(shown.size(), onsets.size() - 1) << ::testing::PrintToString(shown);
            for (size_t i = 1; i < onsets.size(); ++i)
                EXPECT_NEAR(double(shown[i - 1]), double(onsets[i]), 0.010 * DrumLoop::kRate) << "hit " << i;
            int64_t sliceStart = -1, sliceEnd = -1;
            editor.unit->getViewer()->getHitpointSlice(onsets[0] + 100, sliceStart, sliceEnd);
            EXPECT_EQ(sliceStart, 0);
            EXPECT_EQ(sliceEnd, shown.front());
            editor.unit->getViewer()->getHitpointSlice(DrumLoop::kFrames - 100, sliceStart, sliceEnd);
            EXPECT_EQ(sliceStart, shown.back());
            EXPECT_EQ(sliceEnd, DrumLoop::kFrames) << "the last slice ends at the loop's end";
            host.hold(200);
        },
        [&] {
            ASSERT_NE(editor.window, nullptr);
            const raster::PixelMap& desktop = host.server().composite();
            expectGolden(cropped(desktop, globalRectOf(editor.window)), LUMETRA_APP_TEST_DATA,
                         "sample-editor-drum-loop-hitpoints");
            editor.window->close();
        },
    };
    EXPECT_TRUE(runApplicationWhenDrawn(*application, steps)) << "the window never settled";
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
    PPool::setImportMode(importMode);
    dialogs::setBackend(nullptr);
}

}} // namespace LUMETRA_UNIT
} // namespace lumetra::testing
