// Devices > ZOV Performance and F12 on the real application: the performance pane opens and
// closes by either, shows the mixer device's load values through the program's skin and holds the load display
// on while it is open.
#include "project/app/tests/AppFixture.h"

#include "platform/ui/Window.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "project/app/PApplication.h"
#include "ui/controls/UControl.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UWindow.h"
#include "zovhost/deck/ZOVPerformanceWindow.h"
#include "zovhost/mixer/ZOVDeviceOutputs.h"

#include <gtest/gtest.h>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using AppPerformancePane = AppTest;

constexpr uint8_t kKeyF12 = 0x6F;

// Counts shown windows rather than asking ZOVPerformanceWindow::getOpen(), which hands out one
// pane and so could not reveal a second. Both planes are searched, and a hidden window or a
// missing desktop adds nothing.
int32_t performanceWindows()
{
    int32_t count = 0;
    if (UDesktop* desktop = UDesktop::getDesktop())
        for (int32_t plane : {UDesktop::kDocumentPlane, UDesktop::kFloatingPlane})
            for (UWindow* window : desktop->getWindows(plane))
                if (window->isShown() && dynamic_cast<ZOVPerformanceWindow*>(window->getFirstChild()))
                    ++count;
    return count;
}

TEST_F(AppPerformancePane, TheMenuAndF12OpenAndCloseThePaneThatShowsTheLoadWhileItIsOpen)
{
    PApplication* application = startOnTheDemo();
    ASSERT_NE(application, nullptr);
    bool displayOn = false, closedByF12 = false, displayOffAfter = false;
    std::vector<std::string> bound;
    int32_t afterF12 = 0;
    raster::PixelMap picture;
    auto displayIsOn = [] { return ZOVDeviceOutputs::get() && ZOVDeviceOutputs::get()->isLoadDisplayOn(); };
    // Gives the pane only when its window exists and is shown, so a step can use it both to wait
    // for the pane and to check that it has gone.
    auto shown = [] {
        ZOVPerformanceWindow* pane = ZOVPerformanceWindow::getOpen();
        return pane && pane->getWindow() && pane->getWindow()->isShown() ? pane : nullptr;
    };
    runSteps(*application,
             {[&] { return host.scriptMenuChoice({"Devices", "ZOV Performance"}); },
              [&] {
                  ZOVPerformanceWindow* pane = shown();
                  if (!pane)
                      return false;
                  displayOn = displayIsOn();
                  // Each of the device's load values has a view that shows it.
                  std::vector<UView*> views;
                  pane->getChildren(views);
                  // The match is by identity: a control counts when its value is the very object
                  // the pane returns for that name. A value shown by two controls would enter its
                  // name twice and one shown by none would be left out, and either breaks the
                  // comparison with the four names below. The check for a null value keeps a
                  // control without one from matching a name the pane does not know.
                  for (const char* name : {"cpuLoadMeter", "cpuOverload", "diskLoadMeter", "diskOverload"})
                      for (UView* view : views)
                          if (auto* control = dynamic_cast<UControl*>(view);
                              control && control->getValue() && control->getValue() == pane->getValue(name))
                              bound.push_back(name);
                  picture = host.server().captureWindow(static_cast<ui::Window*>(pane->getWindow()->getWindowRef()));
                  // F12, the panel's key, closes the open pane and opens it again.
                  host.key(kKeyF12).hold(100);
                  return true;
              },
              [&] {
                  if (!scriptPlayed(host))
                      return false;
                  // This looks once and does not wait: after the key has played, a pane still open
                  // or a display still on is recorded as a failure.
                  closedByF12 = !shown() && !displayIsOn();
                  host.key(kKeyF12).hold(100);
                  return true;
              },
              [&] {
                  if (!scriptPlayed(host) || !shown())
                      return false;
                  // A count of 1 shows that F12 brought back one pane and left no second one
                  // beside it.
                  afterF12 = performanceWindows();
                  // The menu item closes it as well.
                  return host.scriptMenuChoice({"Devices", "ZOV Performance"});
              },
              [&] {
                  // Waits until no pane is open at all, which asks more than that it is not shown.
                  if (!scriptPlayed(host) || ZOVPerformanceWindow::getOpen())
                      return false;
                  displayOffAfter = !displayIsOn();
                  return true;
              }});
    application->release();
    EXPECT_TRUE(displayOn);
    EXPECT_EQ(bound, (std::vector<std::string>{"cpuLoadMeter", "cpuOverload", "diskLoadMeter", "diskOverload"}));
    EXPECT_TRUE(closedByF12);
    EXPECT_EQ(afterF12, 1);
    EXPECT_TRUE(displayOffAfter);
    expectGolden(picture, LUMETRA_APP_TEST_DATA, "performance-pane");
}

}} // namespace
} // namespace lumetra::testing
