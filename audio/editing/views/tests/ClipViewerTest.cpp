// The clip viewer: its waveform over a sine seen in a headless window as the peak rule paints
// it, the peaks kept per width and stretch, and the changes of the clip that redraw it.
#include "audio/clips/PAudioClip.h"
#include "audio/images/tests/ImageSupport.h"
#include "persistence/files/tests/TempFolder.h"
#include "audio/editing/tests/ClassServicesCheck.h"
#include "audio/editing/views/PAudioClipViewer.h"
#include "audio/images/AudioImage.h"
#include "platform/raster/Fonts.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "project/tracks/waveform/PAudioImageStyle.h"
#include "project/tracks/waveform/tests/WaveformTestSupport.h"
#include "ui/draw/UColor.h"
#include "ui/draw/tests/DrawDeviceTestSupport.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {


constexpr int32_t kFrames = 44100;

std::vector<int16_t> sine(double cycles, double amplitude)
{
    std::vector<int16_t> samples(kFrames);
    for (int32_t i = 0; i < kFrames; ++i)
        samples[size_t(i)] = int16_t(std::lround(amplitude * 32767.0 * std::sin(2.0 * M_PI * cycles * i / kFrames)));
    return samples;
}

// Every pixel of the map, so that a later drawing can be compared with it.
std::vector<uint32_t> valuesOf(raster::PixelMap& map)
{
    std::vector<uint32_t> values;
    for (int y = 0; y < map.height(); ++y)
        for (int x = 0; x < map.width(); ++x)
            values.push_back(map.value(x, y));
    return values;
}

class ClipViewerTest : public WindowTest {
protected:
    ClipViewerTest() { raster::setTestFontMode(true); }
    ~ClipViewerTest() override { raster::setTestFontMode(false); }

    // A clip over a sine whose image is built now.
    PAudioClip* sineClip(const std::string& name, double cycles = 7.0, double amplitude = 0.9)
    {
        const std::string file = folder / name;
        test::writeAudio(file, 1, sine(cycles, amplitude));
        test::Ref<FNPath> where(new FNPath(file.c_str(), kPathFile));
        auto* clip = new PAudioClip(where.get());
        PAudioImage* image = clip->getImage(true);
        EXPECT_TRUE(image && image->getImage()->build(0, 0));
        return clip;
    }

    // The columns the view shows for its stretch at its width, painted by the peak rule.
    static raster::PixelMap expectedScene(PAudioClip* clip, int32_t width, int32_t height, int64_t start, int64_t count)
    {
        PAudioImage* image = clip->getImage(false);
        std::vector<uint8_t> columns(size_t(width + 2) * size_t(image->getColumnBytes()), 0);
        EXPECT_TRUE(image->getColumnValuesForFrames(columns.data(), start, count, width));
        raster::PixelMap scene(width, height, 32);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                scene.setValue(x, y, 0xFFFFFF);
        PAudioImageStyle style(0, 1.0);
        paintFilled(scene, URect(0, 0, width - 1, height), 1, columns, 0, style, UColor::getNamedRGB(9));
        return scene;
    }

    TempFolder folder;
};

// Where the scene has waveform, the map takes it; elsewhere it keeps what lay under the view.
void overlay(raster::PixelMap& map, const raster::PixelMap& scene, int ox, int oy)
{
    for (int y = 0; y < scene.height(); ++y)
        for (int x = 0; x < scene.width(); ++x)
            if (scene.value(x, y) != 0xFFFFFF)
                map.setValue(ox + x, oy + y, scene.value(x, y));
}

// A viewer over the middle of a sine in a window: the window shows the peak rule's columns of
// the stretch at the view's width, at the view's place, in named colour 9.
TEST_F(ClipViewerTest, TheWindowShowsTheStretchAsThePeakRulePaintsIt)
{
    test::Ref<PAudioClip> clip(sineClip("sine.wav"));
    UDocWindow* window = open<UDocWindow>(URect(40, 60, 40 + 220, 60 + 110), "viewer");
    run();
    ui::Window* shown = window->server();
    raster::PixelMap expected = host.server().captureWindow(shown);
    const raster::PixelMap before = host.server().captureWindow(shown);
    const URect frame(12, 9, 12 + 180, 9 + 64);
    auto* viewer = new PAudioClipViewer(frame, clip.get());
    EXPECT_EQ(viewer->getFrameCount(), kFrames) << "the whole clip at first";
    viewer->setStartFrame(11025);
    viewer->setFrameCount(22050);
    ASSERT_TRUE(window->addChild(viewer));
    window->invalidate(window->getBounds());
    run();
    host.server().flush();
    const raster::PixelMap capture = host.server().captureWindow(shown);
    const raster::Rect structure = shown->structureRect(), content = shown->contentRect();
    const raster::PixelMap scene = expectedScene(clip.get(), frame.getWidth(), frame.getHeight(), 11025, 22050);
    overlay(expected, scene, content.left - structure.left + frame.left, content.top - structure.top + frame.top);
    expectGolden(capture, expected, "clip-viewer-sine", 0);
    EXPECT_GT(compareImages(capture, before, 0).count, 1500) << "the waveform shows";
    EXPECT_TRUE(viewer->hasPeaks());
}

// The peaks are computed once per width and stretch: a redraw after the audio changed
// silently still shows the old peaks; a new width, start or count computes them again.
TEST_F(ClipViewerTest, PeaksAreKeptUntilTheWidthOrTheStretchChanges)
{
    test::Ref<PAudioClip> clip(sineClip("kept.wav", 3.0, 0.9));
    test::Ref<PAudioClipViewer> viewer(new PAudioClipViewer(URect(0, 0, 100, 40), clip.get()));
    Canvas canvas(120, 50);
    ASSERT_TRUE(viewer->drawWaveform(*canvas.device, URect(0, 0, 100, 40), 0));
    const std::vector<uint32_t> loud = valuesOf(canvas.pixels());
    // The file becomes a quiet sine and the image is built again, without telling the view.
    PAudioImage* image = clip->getImage(false);
    std::vector<uint8_t> before(size_t(102) * 2), after(size_t(102) * 2);
    ASSERT_TRUE(image->getColumnValuesForFrames(before.data(), 0, kFrames, 100));
    test::writeAudio(folder / "kept.wav", 1, sine(3.0, 0.1));
    ASSERT_TRUE(image->getImage()->build(0, 0));
    ASSERT_TRUE(image->getColumnValuesForFrames(after.data(), 0, kFrames, 100));
    ASSERT_NE(before, after) << "the image now holds other peaks";

    struct Row {
        const char* what;
        std::function<void()> change;
        bool recomputed;
    };
    const Row rows[] = {
        {"a redraw", [] {}, false},
        {"the same start", [&] { viewer->setStartFrame(0); }, false},
        {"the same count", [&] { viewer->setFrameCount(kFrames); }, false},
        {"a new width", [&] { viewer->setFrame(URect(0, 0, 101, 40), false); }, true},
        {"a new start", [&] { viewer->setStartFrame(1); }, true},
        {"a new count", [&] { viewer->setFrameCount(kFrames - 1); }, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        row.change();
        Canvas again(120, 50);
        ASSERT_TRUE(viewer->drawWaveform(*again.device, URect(0, 0, 100, 40), 0));
        EXPECT_EQ(valuesOf(again.pixels()) == loud, !row.recomputed);
    }
}

// A change of the clip's audio drops the peaks only when its range touches the stretch shown,
// [start, start + count], both ends included; other changes and other senders keep them.
TEST_F(ClipViewerTest, OnlyAChangeTouchingTheStretchDropsThePeaks)
{
    test::Ref<PAudioClip> clip(sineClip("change.wav"));
    test::Ref<PAudioClipViewer> viewer(new PAudioClipViewer(URect(0, 0, 80, 30), clip.get()));
    viewer->setStartFrame(1000);
    viewer->setFrameCount(500);
    struct Row {
        const char* what;
        double first, end;
        uint32_t flags;
        bool dropped;
    };
    const Row rows[] = {
        {"ends one frame before the stretch", 0.0, 999.0, PAudioClip::kChangedAudioRange, false},
        {"ends at the stretch's start", 0.0, 1000.0, PAudioClip::kChangedAudioRange, true},
        {"ends one frame into the stretch", 0.0, 1001.0, PAudioClip::kChangedAudioRange, true},
        {"starts one frame before the stretch's end", 1499.0, 2000.0, PAudioClip::kChangedAudioRange, true},
        {"starts at the stretch's end", 1500.0, 2000.0, PAudioClip::kChangedAudioRange, true},
        {"starts one frame after the stretch's end", 1501.0, 2000.0, PAudioClip::kChangedAudioRange, false},
        {"fractions truncate into the stretch", 999.0, 1000.7, PAudioClip::kChangedAudioRange, true},
        {"fractions truncate out of the stretch", 1501.9, 1600.0, PAudioClip::kChangedAudioRange, false},
        {"no audio change", 0.0, 5000.0, PAudioClip::kChangedClipEvents, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Canvas canvas(100, 40);
        ASSERT_TRUE(viewer->drawWaveform(*canvas.device, URect(0, 0, 80, 30), 0));
        ASSERT_TRUE(viewer->hasPeaks());
        clip->resetChangedRange();
        clip->clearChangeFlags(~0u);
        clip->extendChangedRange(row.first, row.end, false);
        clip->setChangeFlags(row.flags);
        viewer->update(clip.get(), 1);
        EXPECT_EQ(!viewer->hasPeaks(), row.dropped);
    }
    // Another sender is the base view's business.
    test::Ref<PAudioClip> other(sineClip("other.wav"));
    other->extendChangedRange(0.0, 5000.0, false);
    other->setChangeFlags(PAudioClip::kChangedAudioRange);
    viewer->update(other.get(), 1);
    EXPECT_TRUE(viewer->hasPeaks());
}

TEST_F(ClipViewerTest, WithoutAClipOrAnImageNothingIsDrawn)
{
    Canvas canvas(50, 20);
    test::Ref<PAudioClipViewer> none(new PAudioClipViewer(URect(0, 0, 40, 20), nullptr));
    EXPECT_EQ(none->getFrameCount(), 0);
    EXPECT_FALSE(none->drawWaveform(*canvas.device, URect(0, 0, 40, 20), 0));
    // A clip without audio has no image to draw from.
    test::Ref<PAudioClip> empty(new PAudioClip);
    none->setClip(empty.get());
    EXPECT_FALSE(none->drawWaveform(*canvas.device, URect(0, 0, 40, 20), 0));
    EXPECT_EQ(compareImages(canvas.pixels(), whiteMap(50, 20), 0).count, 0);
}

// The views' records, each made by name and cloned as its own class with one reference.
TEST_F(ClipViewerTest, TheEditingViewsClassRecordsAndClones)
{
    const test::ClassCase cases[] = {
        {"PAudioClipViewer", {"GView", "UView", "FShared", "CmObject"}},
        {"PAudioPartViewer",
         {"MEventViewer", "MTimeView", "PTimeView", "GViewer", "GView", "UView", "FShared", "CmObject"}},
        // A controller owns its viewer, previewer and tool-bar values: no copy of one is built.
        {"MAudioPartEditController",
         {"MEditUnitController", "PEditUnitController", "GEditUnitController", "FShared", "CmObject"}, false, false},
    };
    for (const test::ClassCase& entry : cases)
        test::expectClassServices(entry);
}

}} // namespace
} // namespace lumetra::testing
