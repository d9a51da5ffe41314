// Waveforms seen in a headless window, and the "Interpolate Audio Images" option, whose
// change redraws every window but the modal dialogs.
#include "project/tracks/waveform/tests/WaveformTestSupport.h"

#include "audio/images/tests/ImageWorkerSupport.h"
#include "foundation/object/FInitializer.h"
#include "framework/GPreference.h"
#include "framework/preferences/GPreferenceManager.h"
#include "persistence/files/tests/TempFolder.h"
#include "platform/raster/Fonts.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "project/tracks/waveform/WaveformRegistration.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UDrawPort.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class WaveformWindowTest : public WindowTest {
protected:
    WaveformWindowTest() { raster::setTestFontMode(true); }
    ~WaveformWindowTest() override
    {
        raster::setTestFontMode(false);
        PAudioImage::setInterpolateImages(false);
        PImageWorkerThread::shutdown();
        test::runMainLoop();
    }
};

TEST_F(WaveformWindowTest, TheWindowShowsTheWaveformAsTheRulesDrawIt)
{
    WaveformScene scene;
    UDocWindow* window = open<UDocWindow>(URect(40, 60, 40 + kSceneWidth + 20, 60 + kSceneHeight + 20), "waveform");
    run();
    ui::Window* shown = window->server();
    const raster::PixelMap before = host.server().captureWindow(shown);
    raster::PixelMap expected = host.server().captureWindow(shown);
    scene.draw(window);
    host.server().flush();
    const raster::PixelMap capture = host.server().captureWindow(shown);
    const raster::Rect structure = shown->structureRect(), content = shown->contentRect();
    scene.paintExpected(expected, content.left - structure.left, content.top - structure.top);
    expectGolden(capture, expected, "waveform-window", 0);
    EXPECT_GT(compareImages(capture, before, 0).count, 1000) << "the waveform shows";
}

// A take's waveform grows with what was recorded: after each move into the image the
// window shows the peak rule over the whole blocks fed so far and silence past them; an
// odd number of blocks leaves the last column half covered, and the incomplete block shows
// nothing yet.
TEST_F(WaveformWindowTest, ARecordingTakesWaveformGrowsWithTheBlocksMovedIntoItsImage)
{
    TakeScene take;
    UDocWindow* window = open<UDocWindow>(URect(40, 60, 40 + kSceneWidth + 20, 60 + kSceneHeight + 20), "take");
    run();
    ui::Window* shown = window->server();
    const raster::Rect structure = shown->structureRect(), content = shown->contentRect();
    const int ox = content.left - structure.left, oy = content.top - structure.top;
    const raster::PixelMap empty = host.server().captureWindow(shown);
    auto show = [&](int64_t frames) {
        take.recordUpTo(frames);
        take.draw(window);
        host.server().flush();
        return host.server().captureWindow(shown);
    };
    auto expectRule = [&](const raster::PixelMap& capture, const std::string& name) {
        raster::PixelMap expected(empty.width(), empty.height(), 32);
        for (int y = 0; y < empty.height(); ++y)
            for (int x = 0; x < empty.width(); ++x)
                expected.setValue(x, y, empty.value(x, y));
        take.paintExpected(expected, ox, oy);
        expectGolden(capture, expected, name, 0);
    };
    // 61 whole blocks and 100 frames: 30 columns, one half covered, the begun block unseen.
    const raster::PixelMap first = show(61 * 256 + 100);
    expectRule(first, "take-growing-first-rule");
    expectGolden(first, LUMETRA_DRAW_TEST_DATA, "take-growing-first", 0);
    EXPECT_GT(compareImages(first, empty, 0).count, 300) << "the take shows";
    // 150 blocks: 75 whole columns.
    const raster::PixelMap second = show(150 * 256);
    expectRule(second, "take-growing-second-rule");
    expectGolden(second, LUMETRA_DRAW_TEST_DATA, "take-growing-second", 0);
    EXPECT_GT(compareImages(second, first, 0).count, 300) << "the take grew";
    // One frame short of the next block shows nothing new; the frame that completes it does.
    EXPECT_EQ(compareImages(show(150 * 256 + 255), second, 0).count, 0);
    const raster::PixelMap completed = show(151 * 256);
    expectRule(completed, "take-growing-block-rule");
    EXPECT_GT(compareImages(completed, second, 0).count, 0);
}

// A view that shows a clip as the application's views do: it draws the scene through
// drawPeaks and redraws when the clip's image owner announces that its work is done.
class ClipView : public UView {
public:
    ClipView(const URect& frame, PAudioImage* owner, WaveformScene& scene)
        : UView(frame, "clip"), owner_(owner), scene_(scene)
    {
        owner_->retain();
        owner_->addDependent(this);
    }
    ~ClipView() override
    {
        owner_->removeDependent(this);
        owner_->release();
    }
    void draw(const URect&) override
    {
        UDrawPort port(this);
        answers.push_back(scene_.drawWith(port, owner_));
    }
    void update(CmObject* sender, int32_t hint) override
    {
        if (sender == owner_ && hint == 1)
            invalidateAll();
        UView::update(sender, hint);
    }
    std::vector<bool> answers;

private:
    PAudioImage* owner_;
    WaveformScene& scene_;
};

TEST_F(WaveformWindowTest, AClipsViewShowsTheConstructionTextUntilTheWorkerMadeTheImageThenTheWaveform)
{
    test::startFormats();
    WaveformScene scene; // the columns the waveform must show
    TempFolder folder;
    std::filesystem::create_directories(folder / "Images");
    test::writeAudio(folder / "clip.wav", 2, sceneAudio());
    Ref<FNPath> audioPath(new FNPath((folder / "clip.wav").c_str(), kPathFile));
    Ref<AudioFile> stream(new AudioFile(audioPath.get()));
    Ref<FNPath> images(new FNPath((folder / "Images").c_str(), kPathFolder));
    Ref<FNPath> imagePath(AudioImage::makeImagePath(stream.get(), images.get(), nullptr));
    Ref<PAudioImage> owner(new PAudioImage(stream.get(), new AudioImage(stream.get(), imagePath.get(), false)));
    ASSERT_FALSE(owner->isValid()) << "no image file yet";

    test::ImageWorkerGate gate;
    ASSERT_TRUE(gate.isHolding());
    UDocWindow* window = open<UDocWindow>(URect(40, 60, 40 + kSceneWidth + 20, 60 + kSceneHeight + 20), "clip");
    auto* view = new ClipView(URect(0, 0, kSceneWidth, kSceneHeight), owner.get(), scene);
    window->addChild(view);
    run();
    ASSERT_FALSE(view->answers.empty());
    EXPECT_TRUE(owner->isBusy()) << "drawing asked for the image";
    ui::Window* shown = window->server();
    const raster::Rect structure = shown->structureRect(), content = shown->contentRect();
    const int ox = content.left - structure.left, oy = content.top - structure.top;
    auto count = [&](const raster::PixelMap& map, uint32_t rgb) {
        int64_t n = 0;
        for (int y = 0; y < kSceneHeight; ++y)
            for (int x = 0; x < kSceneWidth; ++x)
                n += (map.value(ox + x, oy + y) & 0xFFFFFF) == rgb;
        return n;
    };
    const raster::PixelMap waiting = host.server().captureWindow(shown);
    EXPECT_EQ(count(waiting, 0x2040A0), 0) << "no waveform yet";
    EXPECT_GT(count(waiting, 0x000000), 20) << "the construction text";

    test::runMainLoop(); // the posted request queues the job, unless the loop did already
    const size_t draws = view->answers.size();
    gate.open();
    test::drainImageWorker(); // the job ran; its announcement reaches the view
    run();                    // which redraws
    EXPECT_GT(view->answers.size(), draws) << "the view redrew";
    EXPECT_TRUE(view->answers.back());
    EXPECT_TRUE(owner->isValid());
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder / "Images"))
        files += entry.path().extension() == ".peak";
    EXPECT_EQ(files, 1) << "the job saved the image";
    const raster::PixelMap built = host.server().captureWindow(shown);
    raster::PixelMap expected = host.server().captureWindow(shown);
    scene.paintExpected(expected, ox, oy);
    expectGolden(built, expected, "waveform-view-built", 0);
    window->removeChild(view);
    view->release();
}

// Windows that count what they are asked to redraw.
template <class Kind>
class Counting : public Kind {
public:
    using Kind::Kind;
    bool invalidate(const URect& area) override
    {
        ++invalidated;
        return Kind::invalidate(area);
    }
    int invalidated = 0;
};

// The start-up hook as registration placed it, taken before any test runs the hooks.
class HookEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        registerWaveform(); // its table runs once: here, before the program's own call
        for (int32_t i = 0; i < FInitializer::getHookCount(); ++i)
            if (std::string(FInitializer::getHook(i)->getName()) == "PAudioImage") {
                start = FInitializer::getHook(i)->getFunction();
                predecessor = FInitializer::getHook(i)->getPredecessor();
            }
    }
    static inline FInitializer::Function start = nullptr;
    static inline const char* predecessor = "none looked up";
};
[[maybe_unused]] ::testing::Environment* const hookEnvironment = ::testing::AddGlobalTestEnvironment(new HookEnvironment);

TEST_F(WaveformWindowTest, TheOptionIsAnEventDisplayPreferenceThatRedrawsAllButModalDialogs)
{
    FInitializer::Function start = HookEnvironment::start;
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(HookEnvironment::predecessor, nullptr);
    EXPECT_TRUE(start()) << "without a preference manager nothing is filed";
    GPreferenceManager* manager = GPreferenceManager::createInstance();
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(start());
    const char* path[] = {"Event Display", "Audio", "Interpolate Audio Images", nullptr};
    auto* preference = dynamic_cast<GPreferenceValue*>(manager->getPreference(path));
    ASSERT_NE(preference, nullptr);
    EXPECT_EQ(preference->getKind(), 0);
    EXPECT_STREQ(preference->getSection().text(), "PAudioImage");
    EXPECT_STREQ(preference->getKey().text(), "Interpolate Audio Images");
    EXPECT_STREQ(preference->getTopic().text(), "Audio");
    EXPECT_EQ(preference->getValue()->getValue(), 0) << "off at start";

    auto* document = new Counting<UDocWindow>(URect(10, 40, 200, 200), UWindow::kStyleCloseBox, "doc", &journal);
    registerWindow(document);
    document->show();
    auto* modal = new Counting<UModalDialog>(URect(220, 40, 400, 200), 0, "modal", &journal);
    desktop->addWindow(modal, UDesktop::kModalPlane);
    modal->show();
    std::vector<UWindow*> all;
    desktop->collectWindows(nullptr, all);
    ASSERT_EQ(all.size(), 2u) << "the modal dialog is among the desktop's windows";
    document->invalidated = modal->invalidated = 0;

    UValue* value = preference->getValue();
    value->setValue(1);
    PAudioImage::interpolatePreference(value, 1);
    EXPECT_TRUE(PAudioImage::getInterpolateImages());
    EXPECT_GT(document->invalidated, 0);
    EXPECT_EQ(modal->invalidated, 0);
    // The same value again changes nothing and redraws nothing.
    document->invalidated = 0;
    PAudioImage::interpolatePreference(value, 1);
    EXPECT_EQ(document->invalidated, 0);
    // Mode 0 copies the option into the value.
    value->setValue(0);
    PAudioImage::interpolatePreference(value, 0);
    EXPECT_EQ(value->getValue(), 1);
    value->setValue(0);
    PAudioImage::interpolatePreference(value, 2);
    EXPECT_FALSE(PAudioImage::getInterpolateImages());
    EXPECT_GT(document->invalidated, 0);
    EXPECT_EQ(modal->invalidated, 0);
    manager->release();
}

}} // namespace
} // namespace lumetra::testing
