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
#include "platform/dialogs/Progress.h"
#include "platform/raster/PixelMap.h"
#include "platform/ui/Window.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/KeyCodes.h"
#include "project/app/PApplication.h"
#include "project/document/PArrangement.h"
#include "project/tracks/audio/MAudioEvent.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using Editor = OpenSampleEditor;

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

// A take brought into the sample editor as a user does: imported by File ▸ Import ▸ Audio
// File... onto the sine's track (it lands at the cursor, the project's start), opened by a
// double-click before the sine begins, and its hits found by Audio ▸ Hitpoints ▸ Calculate;
// then `check` looks at the open editor and its clip, and `finish` runs once that is drawn.
class PAppSampleEditorLoop : public AppTest {
protected:
    void importAndCalculate(const std::string& fileName, const std::vector<int16_t>& samples,
                            const std::function<void(Editor&, PAudioClip*)>& check,
                            const std::function<void(Editor&)>& finish,
                            const std::vector<std::function<void()>>& after = {})
    {
        folders.installProgramSkin();
        project = makeDemoProject(folders.root() / "demo");
        ASSERT_FALSE(project.empty());
        const std::filesystem::path loop = folders.root() / "loops" / fileName;
        test::writeAudio(loop.string(), 1, samples);
        ASSERT_TRUE(std::filesystem::exists(loop));
        dialogs::ScriptedDialogs files;
        dialogs::setBackend(&files);
        // The take is used where it lies, as the preferences' "On Import Audiofile" may say.
        const int32_t importMode = PPool::getImportMode();
        PPool::setImportMode(PPool::kImportNothing);
        auto* application = new PApplication();
        running = application;
        application->setStartupProjects({project});
        Editor editor;
        MRoot* root = nullptr;
        MAudioEvent* imported = nullptr;
        std::vector<MAudioEvent*> before;
        std::vector<std::function<void()>> steps = {
            [&] {
                const std::optional<raster::Point> onSine = sineOnDesktop(*application);
                ASSERT_TRUE(onSine.has_value()) << "the project window shows no sine";
                // The sine's track chosen, to take the take.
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
                ASSERT_EQ(now.size(), before.size() + 1) << "the take did not land in the project";
                imported = addedEvent(before, now);
                ASSERT_NE(imported, nullptr);
                ASSERT_NE(imported->getClip(), nullptr);
                EXPECT_EQ(imported->getClip()->getLength(), int64_t(samples.size()));
                MEditContext* context = sineRow(*application)->findContext(imported);
                ASSERT_NE(context, nullptr) << "the take is not on the chosen track";
                EXPECT_EQ(context->eventStartToGlobal(imported), 0.0);
                const std::optional<raster::Point> onLoop = sineRowOnDesktop(*application, 0.5);
                ASSERT_TRUE(onLoop.has_value()) << "the project window does not show the take";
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
                EXPECT_EQ(clip->getMarkerPosition(PAudioClip::kLoopRight), int64_t(samples.size()));
                check(editor, clip);
                host.hold(200);
            },
            [&] {
                ASSERT_NE(editor.window, nullptr);
                finish(editor);
            },
        };
        steps.insert(steps.end(), after.begin(), after.end());
        EXPECT_TRUE(runApplicationWhenDrawn(*application, steps)) << "the window never settled";
        EXPECT_EQ(application->exitCode(), 0);
        application->release();
        PPool::setImportMode(importMode);
        dialogs::setBackend(nullptr);
    }

    // The frames of every hitpoint of the clip.
    static std::vector<int64_t> framesOf(PAudioClip* clip)
    {
        std::vector<int64_t> frames;
        for (MHitPointEvent* hitpoint : hitpointsOf(clip))
            frames.push_back(int64_t(hitpoint->getStart()));
        return frames;
    }

    std::string project;
    PApplication* running = nullptr;

    // The frames of the clip's hitpoints that the editor shows.
    static std::vector<int64_t> shownHitpoints(Editor& editor, PAudioClip* clip)
    {
        std::vector<int64_t> shown;
        for (MHitPointEvent* hitpoint : hitpointsOf(clip))
            if (editor.unit->getViewer()->isElementShown(PSampleViewer::kHitpointElement, hitpoint))
                shown.push_back(int64_t(hitpoint->getStart()));
        return shown;
    }
};

// One shown hitpoint at each hit of the drum loop after its start (which opens the first
// slice at the loop marker), drawn over the waveform, the whole loop between the markers.
TEST_F(PAppSampleEditorLoop, HitpointsCalculatedOnAnImportedDrumLoopMarkEachHit)
{
    importAndCalculate("Drum Loop.wav", DrumLoop::samples(), [&](Editor& editor, PAudioClip* clip) {
        const std::vector<int64_t> shown = shownHitpoints(editor, clip);
        // Within 10 ms of each hit, and none elsewhere.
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
    }, [&](Editor& editor) {
        const raster::PixelMap& desktop = host.server().composite();
        expectGolden(cropped(desktop, globalRectOf(editor.window)), LUMETRA_APP_TEST_DATA,
                     "sample-editor-drum-loop-hitpoints");
        editor.window->close();
    });
}

// The hitpoints found and the project saved by Ctrl+S, with the editor closed first or still
// open: the take and its hitpoints and loop markers are in the file, and the project opened
// again shows them. The save once wrote the clip's events in a form its own read could not
// take: the take went from its track without a word, or (the editor open) the save was refused.
class PAppSampleEditorLoopSave : public PAppSampleEditorLoop, public ::testing::WithParamInterface<bool> {};

TEST_P(PAppSampleEditorLoopSave, CalculatedHitpointsAreSavedWithTheTakeAndOpenAgain)
{
    const bool closeFirst = GetParam();
    std::vector<int64_t> found;
    PArrangement* document = nullptr;
    Editor open;
    const auto pressSave = [&] {
        ASSERT_NE(document, nullptr);
        EXPECT_TRUE(document->needsSave());
        uint8_t key = 0;
        bool shift = false;
        ASSERT_TRUE(ui::keyCodeForCharacter('s', key, shift));
        host.key(key, ui::kCommand).hold(300);
    };
    const auto closeEditor = [&] {
        ASSERT_NE(open.window, nullptr);
        const raster::Rect box = static_cast<ui::Window*>(open.window->getWindowRef())->closeBoxRect();
        host.click(raster::pt(box.left + box.width() / 2, box.top + box.height() / 2)).hold(300);
    };
    importAndCalculate("Drum Loop.wav", DrumLoop::samples(), [&](Editor&, PAudioClip* clip) {
        found = framesOf(clip);
        EXPECT_FALSE(found.empty());
    }, [&](Editor& editor) {
        document = activeProjectOf(*running);
        open = editor;
        closeFirst ? closeEditor() : pressSave();
    }, {
        [&] {
            EXPECT_EQ(openSampleEditors().empty(), closeFirst);
            closeFirst ? pressSave() : closeEditor();
        },
        [&] {
            ASSERT_NE(document, nullptr);
            EXPECT_TRUE(openSampleEditors().empty()) << "the close box left the editor open";
            EXPECT_FALSE(document->needsSave()) << "Ctrl+S did not save the project";
            for (const auto& record : host.alerts().records())
                ADD_FAILURE() << "the save said: " << record.request.message;
        },
    });
    ASSERT_FALSE(found.empty());
    const std::string info = demoProjectInfo(folders.root() / "demo", project);
    EXPECT_NE(info.find("Drum Loop"), std::string::npos) << info;

    // Opened again, as a user starts the program on the project.
    auto* again = new PApplication();
    again->setStartupProjects({project});
    runSteps(*again, {
        [&] {
            PTrackView* row = sineRow(*again);
            if (!row)
                return false;
            MAudioEvent* take = nullptr;
            for (MAudioEvent* event : audioEventsOf(row->getTrackEvent()->getRoot()))
                if (event->getClip() && std::string(event->getClip()->getName().text()) == "Drum Loop")
                    take = event;
            EXPECT_NE(take, nullptr) << "the take went from its track";
            if (take) {
                EXPECT_EQ(framesOf(take->getClip()), found);
                EXPECT_EQ(take->getClip()->getMarkerPosition(PAudioClip::kLoopLeft), 0);
                EXPECT_EQ(take->getClip()->getMarkerPosition(PAudioClip::kLoopRight), DrumLoop::kFrames);
            }
            return true;
        },
    });
    EXPECT_EQ(again->exitCode(), 0);
    again->release();
}

INSTANTIATE_TEST_SUITE_P(EditorClosedOrOpen, PAppSampleEditorLoopSave, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "EditorClosedFirst" : "EditorStillOpen";
                         });

// A long take of fast strokes (80 s, thousands of hits): the detection runs to the take's end,
// shows its progress while it puts the hitpoints in, and the editor shows them. A hitpoint
// that went in as a command of its own made the clip look through all its events each time,
// so a take of many hits waited far longer than its length asks.
TEST_F(PAppSampleEditorLoop, HitpointsCalculatedOnALongTakeOfThousandsOfStrokesMarkThemToItsEnd)
{
    constexpr int64_t kSpacing = 450, kStrokes = 8000;
    std::vector<int16_t> samples(size_t(kSpacing * kStrokes), 0);
    uint32_t noise = 4711;
    for (int64_t k = 0; k < kStrokes; ++k) {
        // Strokes of three levels in turn, each a burst of noise that dies within the stroke.
        const double level = 0.3 + 0.2 * double(k % 3);
        for (int64_t f = 0; f < kSpacing - 50; ++f) {
            noise = noise * 1664525u + 1013904223u;
            const double value = level * std::exp(-double(f) / 60.0) * (double(noise >> 8) / double(1 << 23) - 1.0);
            samples[size_t(k * kSpacing + f)] = int16_t(std::lround(value * 32767.0));
        }
    }
    importAndCalculate("Long Take.wav", samples, [&](Editor& editor, PAudioClip* clip) {
        const std::vector<int64_t> shown = shownHitpoints(editor, clip);
        // The strokes come faster than the detection parts them: it marks most of them, a
        // hitpoint a stroke at most, up to the take's last strokes.
        EXPECT_GT(shown.size(), size_t(kStrokes / 2));
        EXPECT_LE(shown.size(), size_t(kStrokes));
        ASSERT_FALSE(shown.empty());
        EXPECT_LT(shown.front(), 10 * kSpacing);
        EXPECT_GT(shown.back(), (kStrokes - 4) * kSpacing) << "the hitpoints stop before the take's end";
        for (size_t i = 1; i < shown.size(); ++i)
            EXPECT_NE(shown[i] / kSpacing, shown[i - 1] / kSpacing) << "two hitpoints in the stroke at " << shown[i];
        bool inserting = false;
        for (const dialogs::ProgressRecord& record : host.progress().records())
            if (!record.texts.empty() && record.texts[0] == " - \"Inserting hitpoints\"")
                inserting = record.ended && !record.fractions.empty() && record.fractions.back() == 1.0;
        EXPECT_TRUE(inserting) << "no progress display ran to its end while the hitpoints went in";
    }, [](Editor& editor) { editor.window->close(); });
}

}} // namespace LUMETRA_UNIT
} // namespace lumetra::testing
