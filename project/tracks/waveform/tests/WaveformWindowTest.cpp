// Waveforms seen in a headless window, and the "Interpolate Audio Images" option, whose
// change redraws every window but the modal dialogs.
#include "project/tracks/waveform/tests/WaveformTestSupport.h"

#include "foundation/object/FInitializer.h"
#include "framework/GPreference.h"
#include "framework/preferences/GPreferenceManager.h"
#include "platform/raster/Fonts.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "project/tracks/waveform/WaveformRegistration.h"
#include "ui/controls/UValue.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace lumetra::testing {
namespace {

class WaveformWindowTest : public WindowTest {
protected:
    WaveformWindowTest() { raster::setTestFontMode(true); }
    ~WaveformWindowTest() override
    {
        raster::setTestFontMode(false);
        PAudioImage::setInterpolateImages(false);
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

} // namespace
} // namespace lumetra::testing
