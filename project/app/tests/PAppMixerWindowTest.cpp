// The track mixer in the running program: F3 opens it over the demo project from the
// program's own skin, one strip per channel with its name, number and fader, and a drag of
// the audio channel's fader changes that channel's volume.
#include "project/app/tests/AppFixture.h"

#include "devices/core/PDeviceNode.h"
#include "foundation/containers/CmLinkedList.h"
#include "mixer/track/PTrackMixerDevice.h"
#include "mixer/track/PTrackMixerStrips.h"
#include "mixer/track/PTrackMixerWindow.h"
#include "mixer/ui/PChannelView.h"
#include "platform/raster/PixelMap.h"
#include "platform/ui/Window.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "project/app/PApplication.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/URowColumn.h"
#include "ui/controls/USlider.h"
#include "ui/controls/UTextDisplay.h"
#include "ui/controls/UValue.h"
#include "zovhost/mixer/ZOVMixerDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

constexpr uint8_t kKeyF3 = 0x63;

class AppMixerWindow : public AppTest {
protected:
    AppMixerWindow()
    {
        folders.installProgramSkin();
        project = makeDemoProject(folders.root() / "demo");
    }
    static PTrackMixerWindow* mixerWindow()
    {
        PTrackMixerDevice* device = PTrackMixerDevice::get();
        PMixerWindowLink* link = device ? device->getMixerWindow() : nullptr;
        return link ? dynamic_cast<PTrackMixerWindow*>(link->getWindowObject()) : nullptr;
    }
    std::string project;
};

// The shown strips of the window's row, in their order.
std::vector<PTrackMixerChannelStrip*> stripsOf(PTrackMixerWindow& window)
{
    std::vector<UView*> children;
    window.getStripRow()->getChildren(children);
    std::vector<PTrackMixerChannelStrip*> strips;
    for (UView* child : children)
        if (auto* strip = dynamic_cast<PTrackMixerChannelStrip*>(child))
            strips.push_back(strip);
    return strips;
}

// The strip's fader: the slider bound to the channel's volume.
USlider* faderOf(UView& strip, UValue* volume)
{
    CmLinkedList sliders;
    strip.collectViews("USlider", sliders);
    USlider* fader = nullptr;
    for (int32_t i = 0; i < sliders.getCount() && !fader; ++i) {
        auto* slider = static_cast<USlider*>(sliders.at(i));
        if (slider->getValue() == volume)
            fader = slider;
    }
    sliders.removeAll();
    return fader;
}

// The text of a channel strip's name field (the menu strip above it has none).
std::string shownName(UView& strip)
{
    CmLinkedList fields;
    strip.collectViews("UTextDisplay", fields);
    std::string text = "<no name field>";
    if (!fields.isEmpty()) {
        CmStr shown;
        if (UValue* value = static_cast<UTextDisplay*>(fields.at(0))->getValue())
            value->getString(shown);
        text = shown.text() ? shown.text() : "";
    }
    fields.removeAll();
    return text;
}

raster::Point onDesktop(const UView& view, int32_t x, int32_t y)
{
    UPoint at(x, y);
    view.localToGlobal(at);
    return raster::pt(at.x, at.y);
}

TEST_F(AppMixerWindow, F3ShowsAStripPerChannelAndDraggingTheAudioFaderTurnsItsVolumeDown)
{
    ASSERT_FALSE(project.empty());
    auto* application = new PApplication();
    application->setStartupProjects({project});
    struct Shown {
        std::string channel;
        std::string stripClass;
        URect frame;
        int32_t children = 0;
        bool fader = false;
        std::string name;   // what its name field shows
        std::string number; // what its number label shows; none without one
    };
    std::vector<Shown> shown;
    std::string title;
    int32_t volumeBefore = 0, volumeAfter = 0;
    bool dragged = false;
    raster::PixelMap picture(1, 1, 32);
    UValue* volume = nullptr;
    auto settled = [] {
        PTrackMixerWindow* window = mixerWindow();
        return window && static_cast<UWindow*>(window)->isShown() && window->getInvalidArea().isEmpty() ? window
                                                                                                         : nullptr;
    };
    runSteps(*application,
             {[this] {
                  host.key(kKeyF3);
                  return true;
              },
              [&] {
                  PTrackMixerWindow* window = settled();
                  if (!window)
                      return false;
                  const std::vector<std::string> titles = visibleWindowTitles(host);
                  title = titles.empty() ? "" : titles.front();
                  host.server().flush();
                  picture = host.server().captureWindow(static_cast<ui::Window*>(window->getWindowRef()));
                  ZOVMixerDevice* mixer = ZOVMixerDevice::get();
                  auto* audio = mixer ? dynamic_cast<PDeviceNode*>(mixer->getChannel(0)) : nullptr;
                  volume = audio ? audio->queryParameterKind5(PTrackMixerWindow::kVolumeTag) : nullptr;
                  for (PTrackMixerChannelStrip* strip : stripsOf(*window)) {
                      Shown one;
                      PDeviceNode* channel = strip->getChannel();
                      one.channel = channel ? channel->getName().text() : "<none>";
                      one.frame = strip->getFrame();
                      one.children = strip->getChildCount();
                      std::vector<UView*> parts;
                      strip->getChildren(parts);
                      one.stripClass = parts.empty() ? "<none>" : parts.back()->getClassName();
                      auto* content = parts.empty() ? nullptr : dynamic_cast<PChannelStrip*>(parts.back());
                      one.name = content ? shownName(*content) : "<no strip>";
                      if (ULabel* label = content ? content->getIndexLabel() : nullptr)
                          one.number = label->getName().text();
                      UValue* ownVolume = channel ? channel->queryParameterKind5(PTrackMixerWindow::kVolumeTag) : nullptr;
                      USlider* fader = ownVolume ? faderOf(*strip, ownVolume) : nullptr;
                      one.fader = fader && fader->getWidth() > 0 && fader->getHeight() > 0;
                      shown.push_back(one);
                      if (fader && ownVolume == volume && volume) {
                          volumeBefore = volume->getValue();
                          // The thumb's centre, then two thirds of the travel down.
                          URect thumb;
                          fader->getThumbRect(thumb, fader->getShownPosition());
                          const int32_t x = (thumb.left + thumb.right) / 2, y = (thumb.top + thumb.bottom) / 2;
                          const int32_t down = std::max<int32_t>(1, (fader->getHeight() - y) * 2 / 3);
                          host.drag(onDesktop(*fader, x, y), onDesktop(*fader, x, y + down), 8, 200).hold(100);
                          dragged = true;
                      }
                  }
                  return true;
              },
              [&] {
                  // The drag plays over later passes (the fader tracks it in a loop of its own).
                  if (host.backend().pendingInput() != 0)
                      return false;
                  volumeAfter = volume ? volume->getValue() : 0;
                  return true;
              }});
    application->release();

    EXPECT_EQ(title, "Mixer");
    ASSERT_EQ(shown.size(), 3u) << "one strip for each of the device's channels";
    // The channels' strips as the merged list orders them: the MIDI mixer's, then the audio.
    struct Expected {
        const char* channel;
        const char* stripClass;
        const char* number; // the audio strip's layout has a number label, the MIDI ones none
    };
    const Expected expected[] = {
        {"Notes", "PMidiChannelStrip", ""}, {"MIDI 01", "PMidiChannelStrip", ""}, {"Audio 01", "ZOVChannelStrip", "3"}};
    int32_t left = 0;
    for (size_t i = 0; i < shown.size(); ++i) {
        SCOPED_TRACE(shown[i].channel);
        EXPECT_EQ(shown[i].channel, expected[i].channel);
        EXPECT_EQ(shown[i].stripClass, expected[i].stripClass);
        EXPECT_EQ(shown[i].name, expected[i].channel);
        EXPECT_EQ(shown[i].number, expected[i].number);
        // The menu strip over the channel's wide strip, side by side in the row.
        EXPECT_EQ(shown[i].children, 2);
        EXPECT_EQ(shown[i].frame.left, left);
        EXPECT_EQ(shown[i].frame.getWidth(), 80);
        EXPECT_EQ(shown[i].frame.getHeight(), 18 + 300);
        EXPECT_TRUE(shown[i].fader) << "no fader of the channel's volume";
        left = shown[i].frame.right;
    }
    ASSERT_NE(volume, nullptr);
    EXPECT_TRUE(dragged) << "the audio channel's strip has no fader to drag";
    EXPECT_LT(volumeAfter, volumeBefore) << "dragging the fader down left the volume at " << volumeBefore;
    expectGolden(picture, LUMETRA_APP_TEST_DATA, "mixer-window");
}

}} // namespace
} // namespace lumetra::testing
