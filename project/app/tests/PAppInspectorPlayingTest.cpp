// The inspectors a user reaches for while working in the project window: the audio track's,
// whose meter bars follow its channel while the demo plays (from Space, on the program's own
// audio device), the MIDI and audio tracks' volume and pan, which are their channels', and an
// automation lane's, shown from the audio track's row menu, selected
// by a click on its row and shown with Alt+I, whose parameter menu switches the lane.
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/TransportPanelScenes.h"

#include "devices/core/PDeviceNode.h"
#include "editors/eventframework/MEventController.h"
#include "editors/eventframework/PInspectorInfoView.h"
#include "editors/tracklist/rows/PTrackControlList.h"
#include "editors/tracklist/rows/PTrackControls.h"
#include "model/MTrack.h"
#include "model/automation/MAutomationNode.h"
#include "model/automation/MAutomationTrackEvent.h"
#include "platform/ui/KeyCodes.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "project/app/PApplication.h"
#include "project/document/PAddTracks.h"
#include "project/document/PArrangement.h"
#include "project/trackpanels/PAutoTrackController.h"
#include "project/trackpanels/PTrackControllers.h"
#include "project/tracks/audio/MAudioTrack.h"
#include "project/tracks/audio/MAudioTrackEvent.h"
#include "project/window/PArrangeController.h"
#include "project/window/PProjectWindowFactories.h"
#include "transport/TGTransport.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UValue.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/USlider.h"
#include "zovhost/mixer/ZOVChannel.h"
#include "zovhost/mixer/ZOVChannelStrip.h"
#include "ui/windows/UMenu.h"
#include "ui/windows/UView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Runs the whole program on a demo project through lists of small steps, each a lambda that is run
// again on later passes while it returns false. Steps queue clicks, keys and drags on the host,
// wait for the effect, and copy what they see into locals of the test, which are judged after the
// application is released. The fixture's lookups go from the active document to its window, rows
// and inspector, and give null while something is not there yet, so the steps can use them as wait
// conditions. A virtual audio device and the clock that follows it carry the transport on while a
// step waits for a position.
class AppInspectorPlaying : public AppTest {
protected:
    AppInspectorPlaying()
    {
        // The skin and the project are in place before a test makes its application. A project
        // that could not be made leaves the path empty, which each test checks first.
        folders.installProgramSkin();
        project = makeDemoProject(folders.root() / "demo");
    }
    PArrangement* document() const
    {
        // Looked up afresh on each call, since the document opens only while the steps run. Null
        // without an application, or when the active document is no arrangement.
        PApplication* application = PApplication::get();
        return application ? dynamic_cast<PArrangement*>(application->getActiveDocument()) : nullptr;
    }
    // The first step of each test asks document() before this, so the window is looked up only for
    // a document that is open.
    PArrangeController* unit() const { return PProjectWindowFactory::arrangeControllerOf(projectWindowOf(document())); }
    MAudioTrackEvent* audioTrack() const
    {
        // The first audio track in list order wins. The document is dereferenced here without a
        // test, so callers must know that it is open.
        for (MTrackEvent* each : PAddTracks::listTracks(document()->getRoot()))
            if (auto* audio = dynamic_cast<MAudioTrackEvent*>(each))
                return audio;
        return nullptr;
    }
    PTrackControls* rowOf(MTrackEvent* track) const
    {
        PTrackControlList* rows = unit() ? unit()->getControlList() : nullptr;
        // A null list ends the loop at once. A track whose row is not made yet gives null as well,
        // so a step can wait on the result.
        for (int32_t row = 0; rows && row < rows->countRows(); ++row)
            if (PTrackControls* controls = rows->getControls(row); controls && controls->getTrackEvent() == track)
                return controls;
        return nullptr;
    }
    // The row's free part, right of its controls, on the desktop.
    static raster::Point freePartOf(PTrackControls* row)
    {
        // Twenty units in from the right edge, at half height: a row 300 wide and 40 high gives
        // (280, 20), which localToGlobal then turns into desktop coordinates in place.
        UPoint at(row->getWidth() - 20, row->getHeight() / 2);
        row->localToGlobal(at);
        return raster::pt(at.x, at.y);
    }
    // The inspector beside the rows, showing that track.
    PInspectorInfoView* inspectorOf(MTrackEvent* track) const
    {
        PInspectorInfoView* inspector = unit() ? unit()->getInspector() : nullptr;
        // One inspector serves whichever track is selected, so being shown is not enough: it
        // counts only once its object is this very track. Until then a step gets null and waits.
        return inspector && inspector->isShown() && inspector->getObject() == track ? inspector : nullptr;
    }
    // Moves the audio device's frames on with the program's clock on each pass until the
    // condition holds.
    AppStep stepUntil(std::function<bool()> condition)
    {
        return stepFollowingTheDevice(host, clock, std::move(condition));
    }
    raster::PixelMap inspectorAsShown(PInspectorInfoView* inspector, int32_t height)
    {
        // The pointer goes to a fixed place first, so that the picture does not depend on where
        // the last click left it.
        host.moveTo(raster::pt(1200, 780));
        host.server().flush();
        UPoint corner(0, 0);
        inspector->localToGlobal(corner);
        // The height given is a cap, not a size: with 200, an inspector 640 high is cut to its top
        // 200 rows, and one 150 high is taken whole.
        return croppedPicture(host.server().composite(), corner.x, corner.y, inspector->getWidth(),
                              std::min<int32_t>(inspector->getHeight(), height));
    }

    std::string project;
    // Must stay declared before the clock, which is built from it: members are made in the order
    // of declaration and destroyed in reverse.
    VirtualDeviceDriver audio;
    DeviceClockFollower clock{audio};
};

// Space plays the demo from its start: the audio track's inspector meter stays down until
// the tone starts at 1 s and stands up while it sounds; after the second Space it falls.
TEST_F(AppInspectorPlaying, TheAudioInspectorsMeterBarsFollowTheChannelWhileTheDemoPlays)
{
    ASSERT_FALSE(project.empty());
    auto* application = new PApplication();
    application->setStartupProjects({project});
    MAudioTrackEvent* track = nullptr;
    UControl* left = nullptr;
    UControl* right = nullptr;
    // afterStop starts at -1, so a run that never reaches the last step cannot pass for a meter
    // that fell to 0.
    int32_t beforeTone = 0, whileTone = 0, rightWhileTone = 0, afterStop = -1;
    bool boundToChannel = false;
    // A missing bar, or one without a value, reads as 0, so the steps can ask for the right bar
    // even when the track has only one.
    auto levelOf = [](UControl* bar) { return bar && bar->getValue() ? bar->getValue()->getValue() : 0; };
    runSteps(*application,
             {[&] { return document() && unit() && (track = audioTrack()) != nullptr && rowOf(track); },
              [&] {
                  host.click(centreOf(controlOf(rowOf(track), MEventController::of(track)->findValue("name"))));
                  return true;
              },
              [&] { return track->isSelected(); },
              [&] {
                  host.key(keyOf('i'), ui::kOption);
                  return true;
              },
              [&] {
                  auto* controller = dynamic_cast<PAudioTrackController*>(MEventController::of(track));
                  PInspectorInfoView* inspector = inspectorOf(track);
                  UView* meter = controller ? controller->getMeterView() : nullptr;
                  // The meter must lie inside the inspector and have its bars before it is used;
                  // until then the step is run again.
                  if (!inspector || !meter || !inspector->isAncestorOf(meter) || meter->getChildCount() == 0)
                      return false;
                  left = dynamic_cast<UControl*>(meter->getFirstChild());
                  // With a single child the first and the last are the same view, so the right bar
                  // is taken only when there are at least two.
                  right = meter->getChildCount() > 1 ? dynamic_cast<UControl*>(meter->getLastChild()) : nullptr;
                  PDeviceNode* channel = track->getTrack()->getDevice();
                  // Compares the value objects, not their levels: the bar must hold the same
                  // object that the channel hands out for its left meter, not a copy that happens
                  // to agree.
                  boundToChannel = left && channel &&
                                   left->getValue() == channel->queryParameterKind5(PAudioTrackController::kLeftMeterTag);
                  return true;
              },
              [&] {
                  host.key(ui::kKeySpace);
                  return true;
              },
              stepUntil([&] { return gTransport().getPlayState() == TGTransport::kRunning; }),
              stepUntil([&] {
                  // Read once per pass, so that both branches and the end of the step judge the
                  // same moment.
                  const double at = gTransport().getPositionSeconds();
                  // Readings from 0.95 to 1.1 s go into neither maximum, which keeps the edge of
                  // the tone out of the result: at 0.94 s a level counts as before the tone, at
                  // 1.02 s it is dropped, at 1.2 s it counts as during it.
                  if (at < 0.95)
                      beforeTone = std::max(beforeTone, levelOf(left));
                  else if (at > 1.1) {
                      // The highest level seen is kept, as the bar may move between passes and a
                      // single reading could catch it low.
                      whileTone = std::max(whileTone, levelOf(left));
                      rightWhileTone = std::max(rightWhileTone, levelOf(right));
                  }
                  return at >= 1.6;
              }),
              [&] {
                  host.key(ui::kKeySpace);
                  return true;
              },
              // A stop leaves the transport located where it stopped.
              stepUntil([&] { return gTransport().getPlayState() < TGTransport::kStarting; }),
              stepUntil([&] {
                  // Overwritten on each pass, unlike the maxima above: what counts is where the
                  // bar ends, and the step is done when that is 0.
                  afterStop = levelOf(left);
                  return afterStop == 0;
              })});
    // From here on the track and bar pointers are only compared with null; the levels were copied
    // while the objects lived.
    application->release();
    ASSERT_NE(track, nullptr);
    ASSERT_NE(left, nullptr) << "Alt+I shows the audio track's meter";
    EXPECT_TRUE(boundToChannel);
    EXPECT_EQ(beforeTone, 0) << "the meter stood up before the tone";
    EXPECT_GT(whileTone, 0) << "the meter stayed down while the tone sounded";
    // A meter with one bar leaves this null and rightWhileTone at 0, so the check applies only
    // where a second bar was found.
    if (right) {
        EXPECT_GT(rightWhileTone, 0) << "a stereo track's right bar";
    }
    EXPECT_EQ(afterStop, 0) << "the meter fell after the stop";
}

// The slider below the view bound to the value; none.
USlider* sliderOf(UView* root, const UValue* value)
{
    // A null value is never searched for, and a control of another kind bound to the value gives
    // null too.
    auto* slider = dynamic_cast<USlider*>(value ? controlOf(root, value) : nullptr);
    // A slider without width cannot be dragged, so it counts as not there.
    return slider && slider->getWidth() > 0 ? slider : nullptr;
}

// A drag of the slider's thumb to a point past one end of its travel.
void dragThumb(ui::UiTestHost& host, USlider& slider, int32_t dx, int32_t dy)
{
    URect thumb;
    // The thumb's rectangle is taken for the position shown now, so the press lands on its middle
    // wherever the value stands: edges at 10 and 30 give 20.
    slider.getThumbRect(thumb, slider.getShownPosition());
    UPoint from((thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2);
    slider.localToGlobal(from);
    host.drag(raster::pt(from.x, from.y), raster::pt(from.x + dx, from.y + dy), 8, 200).hold(100);
}

// The MIDI track's inspector has the track's volume and pan, the channel's own values: a drag
// of each to an end sets the channel's value there. The audio track's inspector holds the
// channel's mixer strip, whose fader dragged down turns the channel's volume down and whose
// pan dragged to the left sets the channel's pan at the left end.
TEST_F(AppInspectorPlaying, TheInspectorsVolumeAndPanAreTheirChannelsOwn)
{
    ASSERT_FALSE(project.empty());
    auto* application = new PApplication();
    application->setStartupProjects({project});
    MTrackEvent* midi = nullptr;
    MAudioTrackEvent* audio = nullptr;
    UValue* midiVolume = nullptr;
    UValue* midiPan = nullptr;
    UValue* audioVolume = nullptr;
    UValue* audioPan = nullptr;
    int32_t audioVolumeBefore = 0;
    bool midiSliders = false, audioSliders = false;
    // True once the host has no queued input left. Clicks and drags are only queued by a step, so
    // a later step asks this before it relies on their effect.
    const auto settled = [&] { return host.backend().pendingInput() == 0; };
    const auto nameOf = [&](MTrackEvent* track) {
        return controlOf(rowOf(track), MEventController::of(track)->findValue("name"));
    };
    runSteps(*application,
             {[&] {
                  // The audio track is stored as part of the condition, so each further pass looks
                  // it up again until its row exists too.
                  if (!document() || !unit() || !(audio = audioTrack()) || !rowOf(audio))
                      return false;
                  // A track may have no name, and a std::string must not be built from null, hence
                  // the test before the comparison.
                  for (MTrackEvent* each : PAddTracks::listTracks(document()->getRoot()))
                      if (each->getName() && std::string(each->getName()) == "MIDI 01")
                          midi = each;
                  return midi && rowOf(midi);
              },
              [&] {
                  host.click(centreOf(nameOf(midi))).hold(300).key(keyOf('i'), ui::kOption);
                  return true;
              },
              [&] {
                  PInspectorInfoView* inspector = inspectorOf(midi);
                  if (!inspector || !settled())
                      return false;
                  MEventController* controller = MEventController::of(midi);
                  midiVolume = controller->findValue("volume");
                  midiPan = controller->findValue("pan");
                  USlider* volume = sliderOf(inspector, midiVolume);
                  USlider* pan = sliderOf(inspector, midiPan);
                  midiSliders = volume && pan;
                  // Goes on instead of waiting: the inspector is already up, so a missing slider
                  // is left to fail the check of midiSliders with its own message.
                  if (!midiSliders)
                      return true;
                  // Volume is pulled 400 to the right and pan 400 to the left, far enough to pass
                  // the ends, so the exact maximum and minimum can be expected afterwards.
                  dragThumb(host, *volume, 400, 0);
                  dragThumb(host, *pan, -400, 0);
                  return true;
              },
              [&] {
                  // Both drags must be through before the audio track is selected, since that puts
                  // another track in the inspector they are made in.
                  if (!settled())
                      return false;
                  host.click(centreOf(nameOf(audio))).hold(300);
                  return true;
              },
              [&] {
                  PInspectorInfoView* inspector = inspectorOf(audio);
                  if (!inspector || !settled())
                      return false;
                  auto* channel = dynamic_cast<ZOVChannel*>(audio->getTrack()->getDevice());
                  // Any other kind of device leaves audioSliders false, which fails the test after
                  // the run.
                  if (!channel)
                      return true;
                  audioVolume = channel->queryParameterKind5(ZOVChannel::kTagVolume);
                  audioPan = channel->queryParameterKind5(ZOVChannel::kTagPan);
                  USlider* volume = sliderOf(inspector, audioVolume);
                  USlider* pan = sliderOf(inspector, audioPan);
                  audioSliders = volume && pan;
                  if (!audioSliders)
                      return true;
                  // Read before the drags are queued, as the fader is later judged only against
                  // where it stood.
                  audioVolumeBefore = audioVolume->getValue();
                  // The fader moves vertically, with y growing downwards. Its drag need not reach
                  // the bottom, so only a lower volume is expected, while the pan is pulled past
                  // its left end.
                  dragThumb(host, *volume, 0, 60);
                  dragThumb(host, *pan, -400, 0);
                  return true;
              },
              settled});
    // Values and limits are copied before the release, after which the value objects must not be
    // read. For a missing value the pair is -1 and 0, which can never look equal.
    const int32_t midiVolumeAfter = midiVolume ? midiVolume->getValue() : -1;
    const int32_t midiVolumeMax = midiVolume ? midiVolume->getMax() : 0;
    const int32_t midiPanAfter = midiPan ? midiPan->getValue() : -1;
    const int32_t midiPanMin = midiPan ? midiPan->getMin() : 0;
    const int32_t audioVolumeAfter = audioVolume ? audioVolume->getValue() : -1;
    const int32_t audioPanAfter = audioPan ? audioPan->getValue() : -1;
    application->release();
    ASSERT_NE(midi, nullptr);
    EXPECT_NE(midiVolume, nullptr) << "the MIDI track's channel has no volume";
    EXPECT_NE(midiPan, nullptr) << "the MIDI track's channel has no pan";
    ASSERT_TRUE(midiSliders) << "the MIDI inspector shows no volume or no pan";
    EXPECT_EQ(midiVolumeAfter, midiVolumeMax);
    EXPECT_EQ(midiPanAfter, midiPanMin);
    ASSERT_TRUE(audioSliders) << "the audio inspector shows no fader or no pan of its channel";
    EXPECT_LT(audioVolumeAfter, audioVolumeBefore);
    EXPECT_EQ(audioPanAfter, 0);
}

// The audio track's automation shown from its row's menu; a click on the lane's row selects
// it and Alt+I shows the lane's panel, whose parameter menu shows another parameter in the
// lane.
TEST_F(AppInspectorPlaying, ALaneSelectedInItsRowShowsTheAutomationInspectorWhoseMenuSwitchesItsParameter)
{
    ASSERT_FALSE(project.empty());
    auto* application = new PApplication();
    application->setStartupProjects({project});
    MAudioTrackEvent* track = nullptr;
    MAutomationTrackEvent* lane = nullptr;
    PAutoTrackController* controller = nullptr;
    // Here -1 means not found yet, and the steps below test for it.
    int32_t tagBefore = -1, chosenTag = -1, offeredTag = -1, offeredEntry = -1;
    std::string nameShown;
    std::optional<raster::PixelMap> shown;
    runSteps(*application,
             {[&] { return document() && unit() && (track = audioTrack()) != nullptr && rowOf(track); },
              [&] {
                  // A secondary press on the row's free part, let go on the menu's third entry
                  // ("Select All Events", "Duplicate Track", "Show Automation").
                  const raster::Point at = freePartOf(rowOf(track));
                  // Button 2 stays down while the pointer moves to the middle of the third entry,
                  // two and a half entries below the press: with entries 20 high that is 50 down,
                  // between 40 and 60. Letting go there chooses it.
                  host.press(at, 2)
                      .moveTo(raster::pt(at.h + 20, at.v + 2 * ui::kMenuItemHeight + ui::kMenuItemHeight / 2), 100)
                      .hold(50)
                      .release(2);
                  return true;
              },
              [&] {
                  // The lane's row is looked for only once the track has automation and it is
                  // unfolded.
                  if (!track->getAutomation() || !track->getAutomation()->isExpanded())
                      return false;
                  PTrackControlList* rows = unit()->getControlList();
                  // Stops at the first row whose track is an automation lane; if there is none,
                  // lane stays null and the step is run again.
                  for (int32_t row = 0; row < rows->countRows() && !lane; ++row)
                      if (PTrackControls* controls = rows->getControls(row))
                          lane = dynamic_cast<MAutomationTrackEvent*>(controls->getTrackEvent());
                  return lane != nullptr;
              },
              [&] {
                  // The free part is clicked so that the click selects the lane instead of working
                  // one of the row's controls.
                  host.click(freePartOf(rowOf(lane)));
                  return true;
              },
              [&] { return lane->isSelected(); },
              [&] {
                  host.key(keyOf('i'), ui::kOption);
                  return true;
              },
              [&] {
                  PInspectorInfoView* inspector = inspectorOf(lane);
                  controller = dynamic_cast<PAutoTrackController*>(MEventController::of(lane));
                  if (!inspector || !controller || !controlOf(inspector, controller->getValue("selectParameter")))
                      return false;
                  tagBefore = lane->getTag();
                  // Taken before the menu is used, so the golden picture shows the lane's first
                  // parameter.
                  shown = inspectorAsShown(inspector, 200);
                  return true;
              },
              [&] {
                  // The menu's first parameter (the lane's own is not offered), made as the
                  // menu opens.
                  auto* menuValue = dynamic_cast<UMenuValue*>(controller->getValue("selectParameter"));
                  EXPECT_NE(menuValue, nullptr);
                  // The expectation above only records a failure and does not leave the step, so
                  // null has to be caught here.
                  if (!menuValue)
                      return true;
                  // Has to come before the menu is read, as it makes the entries for the
                  // parameters that can be chosen now.
                  menuValue->prepareMenu();
                  UMenu* menu = menuValue->getMenu();
                  // Takes the first entry with a tag above 0. Entry and tag are different numbers:
                  // tags 0, 0, 7, 9 give offeredTag 7 and offeredEntry 2. The entry is what the
                  // click needs, the tag is what the lane is checked against.
                  for (int32_t i = 0; menu && i < menu->countItems() && offeredTag < 0; ++i)
                      if (UMenuItem* item = UOptionMenu::itemAt(menu, i); item && item->getTag() > 0) {
                          offeredTag = item->getTag();
                          offeredEntry = i;
                      }
                  EXPECT_GE(offeredEntry, 0) << "the menu offers another parameter";
                  if (offeredEntry >= 0) {
                      EXPECT_TRUE(scriptOptionMenuChoice(host, controlOf(inspectorOf(lane), menuValue), menu,
                                                         offeredEntry));
                  }
                  return true;
              },
              [&] {
                  // The chosen parameter's lane takes the row of the one shown before.
                  PTrackControlList* rows = unit()->getControlList();
                  for (int32_t row = 0; row < rows->countRows(); ++row) {
                      PTrackControls* controls = rows->getControls(row);
                      auto* shownLane = controls ? dynamic_cast<MAutomationTrackEvent*>(controls->getTrackEvent()) : nullptr;
                      // While the old lane still has a row the switch is not done, so the step
                      // waits. The switch puts another lane object in the row; it does not give
                      // this one a new tag.
                      if (shownLane == lane)
                          return false;
                      if (shownLane && shownLane->getTag() == offeredTag) {
                          chosenTag = shownLane->getTag();
                          CmStr name;
                          // The name is copied out of the local string; without a device or a name
                          // for the tag, nameShown stays empty and fails its check.
                          if (shownLane->getDevice() && shownLane->getDevice()->getParameterName(chosenTag, name))
                              nameShown = name.text();
                      }
                  }
                  return chosenTag != -1;
              }});
    application->release();
    ASSERT_NE(lane, nullptr) << "Show Automation gives the audio track a lane with a row";
    ASSERT_NE(controller, nullptr) << "Alt+I shows the lane's inspector";
    // Also fails when neither tag was ever found, as both are then -1.
    EXPECT_NE(offeredTag, tagBefore);
    EXPECT_EQ(chosenTag, offeredTag) << "the inspector's parameter menu switched the lane";
    EXPECT_FALSE(nameShown.empty());
    // Must stop the test here, since the next line dereferences the picture, which is empty if the
    // inspector never came up.
    ASSERT_TRUE(shown.has_value());
    expectGolden(*shown, LUMETRA_APP_TEST_DATA, "automation-track-inspector-shown");
}

}} // namespace
} // namespace lumetra::testing
