// Windows reached only through their openers, on the real application: each opened by the
// menu item or the click a user would find it by, used by clicks, and looked at.
#include "project/app/tests/AppFixture.h"

#include "platform/ui/Window.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "project/app/PApplication.h"
#include "project/app/PLoadProgressionWindow.h"
#include "ui/controls/USlider.h"
#include "ui/panels/UProgressionDisplay.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UWindow.h"
#include "zovhost/mixer/ZOVDeviceOutputs.h"

#include <gtest/gtest.h>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using AppOpeners = AppTest;

ui::Window* nativeOf(UWindow* window) { return static_cast<ui::Window*>(window->getWindowRef()); }

raster::Point centreOfRect(const raster::Rect& rect)
{
    return raster::pt(rect.left + rect.width() / 2, rect.top + rect.height() / 2);
}

template <typename View>
View* firstChildOf(UView* root)
{
    std::vector<UView*> views;
    root->getChildren(views);
    for (UView* view : views)
        if (auto* found = dynamic_cast<View*>(view))
            return found;
    return nullptr;
}

int32_t shownWindowsOfClass(const char* className)
{
    int32_t count = 0;
    for (int32_t plane : {UDesktop::kDocumentPlane, UDesktop::kFloatingPlane})
        for (UWindow* window : UDesktop::getDesktop()->getWindows(plane))
            if (window->isShown() && window->isA(className))
                ++count;
    return count;
}

// Devices > Load Progression: the CPU load sampled every 100 ms into the display while the
// load measurement is held on; the slider below zooms it (its middle is a factor of 1, its
// upper half up to 10001); chosen again the menu brings the one window to the front, and its
// close box ends the measurement.
TEST_F(AppOpeners, LoadProgressionSamplesTheCpuLoadZoomsBySliderAndClosesByItsBox)
{
    PApplication* application = startOnTheDemo();
    ASSERT_NE(application, nullptr);
    raster::PixelMap picture;
    bool measuring = false, offAfterClose = false;
    int32_t firstIndex = -1, laterIndex = -1, windowsAfterSecond = 0;
    double factorBefore = 0, factorAfterRight = 0, factorAfterLeft = 0;
    std::vector<double> samples;
    UProgressionDisplay* display = nullptr;
    USlider* slider = nullptr;
    UWindow* window = nullptr;
    runSteps(*application,
             {[&] { return host.scriptMenuChoice({"Devices", "Load Progression"}); },
              [&] {
                  window = findLoadProgression();
                  if (!scriptPlayed(host) || !window || !window->isShown())
                      return false;
                  display = firstChildOf<UProgressionDisplay>(window);
                  slider = firstChildOf<USlider>(window);
                  if (!display || !slider)
                      return false;
                  picture = host.server().captureWindow(nativeOf(window));
                  measuring = ZOVDeviceOutputs::get()->isLoadDisplayOn();
                  firstIndex = display->getWriteIndex();
                  factorBefore = display->getFactor();
                  host.hold(1050);
                  return true;
              },
              [&] {
                  if (!scriptPlayed(host))
                      return false;
                  laterIndex = display->getWriteIndex();
                  for (int32_t i = firstIndex; i != laterIndex; i = (i + 1) % UProgressionDisplay::kSampleCount)
                      samples.push_back(display->getSample(i).value);
                  // Near the slider's right end, then near its left end.
                  const URect r = onDesktop(*slider);
                  host.click(raster::pt(r.right - 3, r.top + r.getHeight() / 2));
                  return true;
              },
              [&] {
                  if (!scriptPlayed(host))
                      return false;
                  factorAfterRight = display->getFactor();
                  const URect r = onDesktop(*slider);
                  host.click(raster::pt(r.left + 3, r.top + r.getHeight() / 2));
                  return true;
              },
              [&] {
                  if (!scriptPlayed(host))
                      return false;
                  factorAfterLeft = display->getFactor();
                  return host.scriptMenuChoice({"Devices", "Load Progression"});
              },
              [&] {
                  if (!scriptPlayed(host))
                      return false;
                  windowsAfterSecond = shownWindowsOfClass("UProgressionWindow");
                  host.click(centreOfRect(nativeOf(window)->closeBoxRect()));
                  return true;
              },
              [&] {
                  if (!scriptPlayed(host) || findLoadProgression())
                      return false;
                  offAfterClose = !ZOVDeviceOutputs::get()->isLoadDisplayOn();
                  return true;
              }});
    application->release();
    EXPECT_TRUE(measuring);
    EXPECT_EQ(factorBefore, 1.0);
    // 1050 ms at one sample each 100 ms: ten samples, give or take the pass that took them.
    EXPECT_GE(samples.size(), 9u);
    EXPECT_LE(samples.size(), 11u);
    for (double sample : samples) {
        EXPECT_GE(sample, 0.0);
        EXPECT_LE(sample, 1.0);
    }
    // The slider's ends: the largest factor, and the smallest positive one.
    EXPECT_EQ(factorAfterRight, 10001.0);
    EXPECT_EQ(factorAfterLeft, double(1e-7f));
    EXPECT_EQ(windowsAfterSecond, 1);
    EXPECT_TRUE(offAfterClose);
    expectGolden(picture, LUMETRA_APP_TEST_DATA, "load-progression");
}

}} // namespace
} // namespace lumetra::testing
