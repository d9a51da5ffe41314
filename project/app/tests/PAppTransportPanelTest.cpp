// The transport panel in the running program: F2 opens it from the program's own skin, its
// buttons play, stop and cycle the transport, its position display follows the song
// position (about ten times a second while playing) and takes a typed position, and a
// project saved with the panel open opens with it again.
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/TransportPanelScenes.h"

#include "devices/transport/TransportDevice.h"
#include "devices/transport/window/TransportWindow.h"
#include "engine/bus/BusEngine.h"
#include "foundation/object/CmObject.h"
#include "foundation/settings/FDefaultPool.h"
#include "model/MProject.h"
#include "model/MTempoTrackEvent.h"
#include "platform/raster/PixelMap.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "project/app/PApplication.h"
#include "project/app/PWindowLayoutHook.h"
#include "project/document/PArrangement.h"
#include "project/document/PProjectFiles.h"
#include "transport/TGTransport.h"
#include "transport/TSignatureMap.h"
#include "transport/TTempoMap.h"
#include "transport/TTime.h"
#include "transport/values/TTimeValue.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MTrackEvent.h"
#include "audio/clips/PAudioClip.h"
#include "platform/audio/VirtualAudio.h"
#include "project/document/PAddTracks.h"
#include "project/model/PTrackList.h"
#include "editors/eventframework/MEventController.h"
#include "editors/tracklist/rows/PTrackControlList.h"
#include "editors/tracklist/rows/PTrackControls.h"
#include "model/MRoot.h"
#include "project/tracks/audio/MAudioEvent.h"
#include "project/window/PArrangeController.h"
#include "project/window/PProjectWindowFactories.h"
#include "persistence/files/FPath.h"
#include "ui/controls/tests/BoundControl.h"
#include "zovhost/deck/ZOVDeck.h"
#include "zovhost/busses/AHostBusses.h"
#include "zovhost/mixer/ZOVChannel.h"
#include "model/MTrack.h"
#include "ui/controls/UValue.h"
#include "ui/skin/UIDescription.h"
#include "ui/skin/UIWizard.h"
#include "ui/windows/UController.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/UWindowManager.h"
#include "platform/ui/WindowServer.h"
#include "transport/TSignatureMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

constexpr uint8_t kKeyF2 = 0x78;

// Counts the changes a value tells its dependents (what its display redraws for).
class ChangeCounter : public CmObject {
public:
    void update(CmObject*, int32_t hint) override { count += hint == UValue::kHintChanged; }
    int count = 0;
};

// The first channel's frames of a 16- or 24-bit AIFF file, as integers, and its sample size;
// empty when it cannot be read.
std::vector<int32_t> aiffFirstChannel(const std::string& path, int32_t& bits)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto be = [&](size_t at, int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i)
            v = v << 8 | uint8_t(bytes[at + size_t(i)]);
        return v;
    };
    const size_t comm = bytes.find("COMM"), ssnd = bytes.find("SSND");
    if (comm == std::string::npos || ssnd == std::string::npos || comm + 16 > bytes.size())
        return {};
    const uint32_t channels = be(comm + 8, 2);
    bits = int32_t(be(comm + 14, 2));
    if ((bits != 16 && bits != 24) || channels < 1)
        return {};
    std::vector<int32_t> frames;
    const size_t first = ssnd + 16 + be(ssnd + 8, 4), width = size_t(bits / 8), stride = channels * width;
    for (size_t at = first; at + stride <= bytes.size(); at += stride)
        frames.push_back(int32_t(be(at, int(width)) << (32 - bits)) >> (32 - bits));
    return frames;
}

// What a Record on the panel left: the take's place, the transport's travel and the frames
// the device ran meanwhile.
struct PanelTake {
    bool armed = false, recorded = false, punchedOut = false;
    uint64_t framesFrom = 0, framesTo = 0;
    double start = -1.0, length = -1.0, offset = -1.0, stoppedAt = -1.0, punchedOutAt = -1.0;
    std::string file;
};

// What a Play on the panel after the project opened heard: the device's frames at the click,
// at the last step the engine was seen catching up and at the first sounding frame of its
// output (0 when none came).
struct PanelStart {
    bool catchingUpAtClick = false;
    uint64_t clickedAt = 0, lastCatchingUpAt = 0, firstSoundAt = 0;
    // The output (interleaved) from the first sounding frame on.
    std::vector<float> heard;
};

constexpr size_t kHeardFrames = 4096;

class AppTransportPanel : public AppTest {
protected:
    AppTransportPanel()
    {
        folders.installProgramSkin();
        project = makeDemoProject(folders.root() / "demo");
    }
    static TransportDevice& device() { return *TransportDevice::getTransportDevice(); }
    static TransportWindow* panel() { return findTransportWindow(); }
    // The panel open and drawn.
    static bool panelShown()
    {
        TransportWindow* open = panel();
        return open && open->isShown() && open->getInvalidArea().isEmpty();
    }
    // The steps after F2 has opened the panel and it is drawn.
    std::vector<AppStep> withPanel(std::vector<AppStep> then)
    {
        std::vector<AppStep> steps{[this] {
                                       host.key(kKeyF2);
                                       return true;
                                   },
                                   [] { return panelShown(); }};
        steps.insert(steps.end(), then.begin(), then.end());
        return steps;
    }
    // Clicks the panel's control of that value.
    AppStep click(const char* valueName)
    {
        return [this, valueName] {
            UView* control = panelControl(panel(), valueName);
            EXPECT_NE(control, nullptr) << valueName;
            if (!control)
                return true;
            const UPoint at = centreOnDesktop(control);
            host.click(raster::pt(at.x, at.y));
            return true;
        };
    }
    // Types a time into the panel's time field of that value: a double click starts the
    // field's free text, Return takes it.
    AppStep typeInto(const char* valueName, std::string text)
    {
        return [this, valueName, text] {
            UView* control = panelControl(panel(), valueName);
            EXPECT_NE(control, nullptr) << valueName;
            if (!control)
                return true;
            const UPoint at = centreOnDesktop(control);
            host.doubleClick(raster::pt(at.x, at.y)).hold(50).type(text + "\r");
            return true;
        };
    }
    // Clicks the panel's field of that value once (a value box and a fraction's text start
    // their text at a click, all of it selected) and types, Return taking it.
    AppStep clickAndType(const char* valueName, std::string text)
    {
        return [this, valueName, text] {
            UView* control = panelControl(panel(), valueName);
            EXPECT_NE(control, nullptr) << valueName;
            if (!control)
                return true;
            const UPoint at = centreOnDesktop(control);
            host.click(raster::pt(at.x, at.y)).hold(50).type(text + "\r");
            return true;
        };
    }
    // Presses the panel's option menu of that value and lets go over its entry `entry`.
    AppStep chooseFrom(const char* valueName, int32_t entry)
    {
        return [this, valueName, entry] {
            UView* control = panelControl(panel(), valueName);
            EXPECT_NE(control, nullptr) << valueName;
            if (control) {
                EXPECT_TRUE(scriptOptionMenuChoice(host, control, panel()->getValue(valueName), entry)) << valueName;
            }
            return true;
        };
    }
    void followClock() { EXPECT_TRUE(clock.follow()) << "the audio device runs no engine"; }
    // Moves both clocks on each pass until the condition holds.
    AppStep stepUntil(std::function<bool()> condition)
    {
        return [this, condition] {
            followClock();
            if (condition())
                return true;
            host.hold(int(TGTransport::kStep * 1000));
            return false;
        };
    }
    // Moves both clocks on for that long of the program's clock: each pass scripts a
    // transport step's wait, or (unscripted) the program's loop sleeps as it will.
    AppStep runFor(double seconds, std::function<void()> each = nullptr, bool scripted = true)
    {
        auto until = std::make_shared<int32_t>(-1);
        return [this, until, seconds, each, scripted] {
            followClock();
            const int32_t now = UController::getMilliseconds();
            if (*until < 0)
                *until = now + int32_t(seconds * 1000);
            if (each)
                each();
            if (now >= *until)
                return true;
            if (scripted)
                host.hold(int(TGTransport::kStep * 1000));
            return false;
        };
    }

    // A Record on the panel from the left locator (typed with the right one), punch-out
    // switched on when asked, until the device ran that many seconds of frames, then Stop.
    PanelTake recordOnThePanel(const char* left, const char* right, bool punchOut, double seconds);
    // Play on the panel from 1 s, where the demo's sine begins, as soon as the project is open
    // or once the engine's catch-up after the open is over: the device's frames at the click
    // and at the first sounding one.
    PanelStart playOnThePanelAfterTheOpen(bool afterTheCatchUp);

    VirtualDeviceDriver audio;
    DeviceClockFollower clock{audio};
    std::string project;
};

// F2 opens the panel; Play on it runs the transport while the audio device runs a second of
// its frames; Stop stops it there; the display shows where it stopped, drawn about ten times
// in that second.
TEST_F(AppTransportPanel, F2OpensThePanelWhosePlayAndStopMoveThePositionByTheSecondPlayed)
{
    ASSERT_FALSE(project.empty());
    auto* application = new PApplication();
    application->setStartupProjects({project});
    auto* redraws = new ChangeCounter;
    double playedFrom = -1.0, atStopClick = -1.0, stoppedAt = -1.0, shownAtStop = -1.0;
    double deviceFrom = 0.0, deviceTo = 0.0, lastPass = 0.0, longestPass = 0.0;
    uint64_t framesFrom = 0, framesTo = 0;
    int redrawsWhilePlaying = -1;
    raster::PixelMap shown(1, 1, 32);
    // Measured from the transport's first step: its start's lead (a running device, the
    // position still) comes before it.
    runSteps(*application, withPanel({click("start"),
              stepUntil([&] { return device().isRunning() && gTransport().getPlayState() == TGTransport::kRunning; }),
              [&] {
                  playedFrom = gTransport().getPositionSeconds();
                  deviceFrom = lastPass = audio.seconds();
                  framesFrom = audio.frames();
                  panel()->getShownPosition()->addDependent(redraws);
                  return true;
              },
              stepUntil([&] {
                  // The device's time a pass of the program's loop took (its frames are run as
                  // the loop waits, in blocks): the second is seen at the first pass past it.
                  const double now = audio.seconds();
                  longestPass = std::max(longestPass, now - lastPass);
                  lastPass = now;
                  return now - deviceFrom >= 1.0;
              }),
              [&] {
                  redrawsWhilePlaying = redraws->count;
                  deviceTo = audio.seconds();
                  framesTo = audio.frames();
                  panel()->getShownPosition()->removeDependent(redraws);
                  atStopClick = gTransport().getPositionSeconds();
                  return true;
              },
              click("stop"),
              stepUntil([&] { return !device().isRunning(); }),
              [&] {
                  if (!panelShown())
                      return false;
                  stoppedAt = gTransport().getPositionSeconds();
                  shownAtStop = panel()->getShownSeconds()->getRawValue();
                  host.server().flush();
                  const raster::PixelMap& screen = host.server().composite();
                  UPoint corner(0, 0);
                  panel()->localToGlobal(corner);
                  shown = cropped(screen, URect(corner.x, corner.y, corner.x + panel()->getWidth(),
                                                corner.y + panel()->getHeight()));
                  return true;
              }}));
    application->release();
    redraws->release();
    ASSERT_GE(playedFrom, 0.0);
    // The device ran a second of frames (to the transport step or the loop's pass that
    // reached it), and the transport moved by what it ran, to its last step.
    EXPECT_GE(deviceTo - deviceFrom, 1.0);
    EXPECT_LT(deviceTo - deviceFrom, 1.0 + std::max(2 * TGTransport::kStep, longestPass + 1e-9));
    EXPECT_GE(framesTo - framesFrom, 44100u);
    EXPECT_NEAR(atStopClick - playedFrom, deviceTo - deviceFrom, TGTransport::kStep);
    // No more than the click's own passes after it (its press and release, and the
    // transport's tick that carries it out).
    EXPECT_GE(stoppedAt, atStopClick);
    EXPECT_LE(stoppedAt - atStopClick, 0.2);
    // The display shows where it stopped.
    EXPECT_DOUBLE_EQ(shownAtStop, stoppedAt);
    EXPECT_GE(redrawsWhilePlaying, 8);
    EXPECT_LE(redrawsWhilePlaying, 11);
    expectGolden(shown, LUMETRA_APP_TEST_DATA, "transport-panel-played");
}


// Transport > Transport Panel and F2 each open the panel when it is closed and close it
// when it is open, whichever of the two opened it.
TEST_F(AppTransportPanel, TheMenuItemAndF2EachToggleThePanel)
{
    ASSERT_FALSE(project.empty());
    auto* application = new PApplication();
    application->setStartupProjects({project});
    // Open by, close by: the menu item or F2.
    const std::vector<std::pair<bool, bool>> orders{{true, true}, {false, false}, {true, false}, {false, true}};
    std::vector<std::string> seen;
    auto idle = [this] { return host.backend().pendingInput() == 0; };
    auto shownNow = [] { return panel() && panel()->isShown(); };
    auto toggle = [this](bool byMenu) -> AppStep {
        return [this, byMenu] {
            if (byMenu)
                EXPECT_TRUE(host.scriptMenuChoice({"Transport", "Transport Panel"}));
            else
                host.key(kKeyF2);
            return true;
        };
    };
    std::vector<AppStep> steps{
        [&] { return projectWindowOf(dynamic_cast<PArrangement*>(application->getActiveDocument())) != nullptr; }};
    for (const auto& [openByMenu, closeByMenu] : orders) {
        const std::string order = std::string(openByMenu ? "menu" : "F2") + ", " + (closeByMenu ? "menu" : "F2");
        steps.push_back(toggle(openByMenu));
        steps.push_back(stepUntil([idle] { return idle() && panelShown(); }));
        // Reached only once the panel showed (else the run ends short of the list below).
        steps.push_back([&seen, order] {
            seen.push_back(order + ": open");
            return true;
        });
        steps.push_back(toggle(closeByMenu));
        steps.push_back(stepUntil([idle, shownNow] { return idle() && !shownNow(); }));
        steps.push_back([&seen, order] {
            seen.push_back(order + ": closed");
            return true;
        });
    }
    runSteps(*application, steps);
    application->release();
    EXPECT_EQ(seen, (std::vector<std::string>{"menu, menu: open", "menu, menu: closed", "F2, F2: open",
                                              "F2, F2: closed", "menu, F2: open", "menu, F2: closed",
                                              "F2, menu: open", "F2, menu: closed"}));
}

// Long after the last click (the loop sleeps long once input is a second old), playing
// still keeps the display following about ten times a second; stopped, the loop makes
// about two passes a second. Nothing is scripted meanwhile, so the loop's own sleep sets
// the passes.
TEST_F(AppTransportPanel, WhilePlayingTheDisplayFollowsLongAfterTheLastInput)
{
    ASSERT_FALSE(project.empty());
    auto* application = new PApplication();
    application->setStartupProjects({project});
    auto* redraws = new ChangeCounter;
    int whilePlaying = -1, passesStopped = 0;
    auto unscripted = [this](double seconds, std::function<void()> each) { return runFor(seconds, each, false); };
    runSteps(*application, withPanel({click("start"), stepUntil([&] { return device().isRunning(); }),
              unscripted(2.0, nullptr),
              [&] {
                  panel()->getShownPosition()->addDependent(redraws);
                  return true;
              },
              unscripted(1.0, nullptr),
              [&] {
                  whilePlaying = redraws->count;
                  panel()->getShownPosition()->removeDependent(redraws);
                  return true;
              },
              click("stop"), stepUntil([&] { return !device().isRunning(); }), unscripted(2.0, nullptr),
              unscripted(2.0, [&] { ++passesStopped; })}));
    application->release();
    redraws->release();
    EXPECT_GE(whilePlaying, 8);
    EXPECT_LE(whilePlaying, 11);
    // Two seconds of half-second sleeps, and the pass that starts the count.
    EXPECT_GE(passesStopped, 4);
    EXPECT_LE(passesStopped, 6);
}

// A position typed into the panel's display locates the transport there (bar 3 of the
// demo's 4/4 at 120 BPM: 4 s), and the display shows it; so do the locators typed into
// theirs.
TEST_F(AppTransportPanel, TypedPositionsAndLocatorsMoveTheTransport)
{
    ASSERT_FALSE(project.empty());
    auto* application = new PApplication();
    application->setStartupProjects({project});
    double located = -1.0, shown = -1.0, left = -1.0, right = -1.0;
    runSteps(*application, withPanel({typeInto("time", "3.1.1.0"),
              stepUntil([&] { return host.backend().pendingInput() == 0 && gTransport().getPositionSeconds() > 0.0; }),
              [&] {
                  if (!panelShown())
                      return false;
                  located = gTransport().getPositionSeconds();
                  shown = panel()->getShownSeconds()->getRawValue();
                  return true;
              },
              typeInto("cycleRightTime", "3.1.1.0"), typeInto("cycleLeftTime", "2.1.1.0"),
              stepUntil([&] { return host.backend().pendingInput() == 0; }),
              [&] {
                  left = gTransport().getLeftLocator().getValue();
                  right = gTransport().getRightLocator().getValue();
                  return true;
              }}));
    application->release();
    EXPECT_DOUBLE_EQ(located, 4.0);
    EXPECT_DOUBLE_EQ(shown, 4.0);
    EXPECT_DOUBLE_EQ(left, 2.0);
    EXPECT_DOUBLE_EQ(right, 4.0);
}

// With the locators at 1.1.1.0 and 2.1.1.0 (0 s and 2 s) and Cycle on, Play runs the
// range over and over: past 2 s it is back near 0, and it never leaves the range.
TEST_F(AppTransportPanel, CycleOnThePanelRepeatsTheLocatorRange)
{
    ASSERT_FALSE(project.empty());
    auto* application = new PApplication();
    application->setStartupProjects({project});
    double highest = 0.0;
    int wraps = 0;
    double last = 0.0;
    bool cycleOn = false;
    runSteps(*application, withPanel({typeInto("cycleRightTime", "2.1.1.0"),
              stepUntil([&] { return host.backend().pendingInput() == 0; }), click("cycle"),
              stepUntil([&] { return gTransport().isCycleOn(); }),
              [&] {
                  cycleOn = device().isCycleOn();
                  return true;
              },
              click("start"), stepUntil([&] { return device().isRunning(); }),
              runFor(5.0,
                     [&] {
                         const double at = gTransport().getPositionSeconds();
                         highest = std::max(highest, at);
                         wraps += at < last - 1.0;
                         last = at;
                     }),
              click("stop"), stepUntil([&] { return !device().isRunning(); })}));
    application->release();
    EXPECT_TRUE(cycleOn);
    EXPECT_DOUBLE_EQ(gTransport().getRightLocator().getValue(), 2.0);
    // Five seconds of a two-second range: twice back to its start.
    EXPECT_EQ(wraps, 2);
    EXPECT_LE(highest, 2.0);
}

// Forward and Rewind on the panel wind the shown position (four seconds a second) until
// pressed again, which locates there; Record starts the transport recording and Stop
// ends it, as the Transport menu's commands do.
TEST_F(AppTransportPanel, WindAndRecordButtonsActAsTheTransportCommands)
{
    ASSERT_FALSE(project.empty());
    auto* application = new PApplication();
    application->setStartupProjects({project});
    double wound = -1.0, rewound = -1.0;
    bool forwarding = false, rewinding = false, recording = false, recordingAfterStop = true;
    auto displayed = [] { return TTime(gSecondsDomain, device().getDisplayedPositionTime()).getValue(); };
    runSteps(*application, withPanel({click("forward"),
              stepUntil([&] { return device().isForwarding(); }),
              runFor(0.5, [&] { forwarding = forwarding || device().isForwarding(); }), click("forward"),
              stepUntil([&] { return !device().isForwarding() && host.backend().pendingInput() == 0; }),
              [&] {
                  wound = gTransport().getPositionSeconds();
                  EXPECT_DOUBLE_EQ(displayed(), wound);
                  return true;
              },
              click("rewind"), stepUntil([&] { return device().isRewinding(); }),
              runFor(0.25, [&] { rewinding = rewinding || device().isRewinding(); }), click("rewind"),
              stepUntil([&] { return !device().isRewinding() && host.backend().pendingInput() == 0; }),
              [&] {
                  rewound = gTransport().getPositionSeconds();
                  return true;
              },
              click("record"), stepUntil([&] { return device().isRecording() && device().isRunning(); }),
              [&] {
                  recording = device().isRecordOn() && gTransport().isPunchedIn();
                  return true;
              },
              runFor(0.2), click("stop"), stepUntil([&] { return !device().isRunning(); }),
              [&] {
                  recordingAfterStop = device().isRecording() || gTransport().isPunchedIn();
                  return true;
              }}));
    application->release();
    EXPECT_TRUE(forwarding);
    EXPECT_TRUE(rewinding);
    // At least half a second of winding at four seconds a second.
    EXPECT_GE(wound, 2.0);
    // A quarter of a second back: a second less, the passes of the clicks aside.
    EXPECT_LT(rewound, wound - 0.9);
    EXPECT_GT(rewound, 0.0);
    EXPECT_TRUE(recording);
    EXPECT_FALSE(recordingAfterStop);
}

// The first audio track is record-enabled by its row's button, which opens the device's
// first inputs.
PanelTake AppTransportPanel::recordOnThePanel(const char* left, const char* right, bool punchOut, double seconds)
{
    PanelTake result;
    audio::VirtualAudio::instance().setGenerator(audio.device(), 0, audio::Generator::ramp(1.0f / 4096));
    audio::VirtualAudio::instance().setGenerator(audio.device(), 1, audio::Generator::ramp(1.0f / 4096));
    auto* application = new PApplication();
    application->setStartupProjects({project});
    MTrackEvent* track = nullptr;
    std::vector<MEvent*> before;
    auto takes = [&] {
        std::vector<MEvent*> found;
        MDataNode* node = track ? track->getNode() : nullptr;
        for (int32_t e = 0; node && e < node->getEventCount(); ++e)
            if (std::find(before.begin(), before.end(), node->getEvent(e)) == before.end())
                found.push_back(node->getEvent(e));
        return found;
    };
    std::vector<AppStep> steps{
        [&] {
            auto* document = dynamic_cast<PArrangement*>(application->getActiveDocument());
            PArrangeController* unit = PProjectWindowFactory::arrangeControllerOf(projectWindowOf(document));
            PTrackControls* row = unit && unit->getControlList() ? unit->getControlList()->getControls(0) : nullptr;
            MEventController* controller = row ? MEventController::of(row->getTrackEvent()) : nullptr;
            UControl* record = controller ? controlBoundTo(row, controller->findValue("recordEnable")) : nullptr;
            EXPECT_NE(record, nullptr) << "the audio track's row has no record button";
            if (!record)
                return true;
            track = row->getTrackEvent();
            if (MDataNode* node = track->getNode())
                for (int32_t e = 0; e < node->getEventCount(); ++e)
                    before.push_back(node->getEvent(e));
            const UPoint at = centreOnDesktop(record);
            host.click(raster::pt(at.x, at.y));
            return true;
        },
        // Arming opens the device's first inputs, which restarts it: armed once it plays again.
        stepUntil([&] {
            return host.backend().pendingInput() == 0 && ZOVDeck::get()->countRecordEnabledInputs() > 0;
        }),
        [&] {
            result.armed = ZOVDeck::get() && ZOVDeck::get()->countRecordEnabledInputs() > 0;
            return true;
        },
        // Record starts at the left locator.
        typeInto("cycleRightTime", right), typeInto("cycleLeftTime", left), typeInto("time", left),
        stepUntil(
            [&] { return host.backend().pendingInput() == 0 && gTransport().getPositionSeconds() > 0.0; })};
    if (punchOut)
        steps.insert(steps.end(), {click("punchOut"), stepUntil([&] {
                                       return host.backend().pendingInput() == 0 && gTransport().isPunchOutOn();
                                   })});
    steps.insert(steps.end(),
                 {click("record"),
                  stepUntil([&] { return device().isRecording() && device().isRunning(); }),
                  [&] {
                      result.recorded = true;
                      result.framesFrom = audio.frames();
                      return true;
                  },
                  stepUntil([&] {
                      if (!result.punchedOut && !gTransport().isPunchedIn()) {
                          result.punchedOut = true;
                          result.punchedOutAt = gTransport().getPositionSeconds();
                      }
                      // Starting (its lead before the first step) counts as running.
                      const int32_t state = gTransport().getPlayState();
                      return double(audio.frames() - result.framesFrom) >= seconds * 44100.0 ||
                             (state != TGTransport::kStarting && state != TGTransport::kRunning);
                  }),
                  click("stop"), stepUntil([&] { return !device().isRunning(); }),
                  [&] {
                      result.framesTo = audio.frames();
                      result.stoppedAt = gTransport().getPositionSeconds();
                      return true;
                  },
                  stepUntil([&] { return !takes().empty() && !ZOVDeck::get()->isRecording(); }), [&] {
                      MEvent* take = takes().front();
                      auto* document = dynamic_cast<PArrangement*>(application->getActiveDocument());
                      MContext top(document ? document->getRoot() : nullptr);
                      MContext frame(top, track);
                      result.start = frame.eventStartToGlobal(take);
                      result.length = frame.eventLengthToGlobal(take);
                      result.offset = take->getOffset();
                      const auto* clip =
                          dynamic_cast<MAudioEvent*>(take) ? dynamic_cast<MAudioEvent*>(take)->getClip() : nullptr;
                      if (const auto* path =
                              clip && clip->getFileCount() > 0 ? dynamic_cast<const FNPath*>(clip->getFile(0)) : nullptr)
                          result.file = path->nativePath();
                      return true;
                  }});
    runSteps(*application, withPanel(steps));
    application->release();
    return result;
}

PanelStart AppTransportPanel::playOnThePanelAfterTheOpen(bool afterTheCatchUp)
{
    PanelStart result;
    audio::VirtualAudio& va = audio::VirtualAudio::instance();
    auto* application = new PApplication();
    application->setStartupProjects({project});
    uint64_t captureFrom = 0;
    auto catchingUp = [] { return busEngine() && busEngine()->catchingUp(); };
    auto noteCatchUp = [&] {
        if (catchingUp())
            result.lastCatchingUpAt = audio.frames();
    };
    std::vector<AppStep> steps{
        // The open's new channels switched the engine off and on: its catch-up is under way.
        stepUntil([&] {
            noteCatchUp();
            return catchingUp();
        }),
        stepUntil([&] {
            noteCatchUp();
            return !afterTheCatchUp || !catchingUp();
        }),
        typeInto("time", "1.3.1.0"),
        stepUntil([&] {
            noteCatchUp();
            return host.backend().pendingInput() == 0 && std::abs(gTransport().getPositionSeconds() - 1.0) < 1e-9;
        }),
        [&] {
            va.enableCapture(audio.device(), true);
            captureFrom = audio.frames();
            result.catchingUpAtClick = catchingUp();
            result.clickedAt = audio.frames();
            return true;
        },
        click("start"),
        stepUntil([&] {
            noteCatchUp();
            const std::vector<float> out = va.captured(audio.device());
            const size_t channels = va.outputChannels(audio.device());
            const auto sounding = std::find_if(out.begin(), out.end(), [](float v) { return v != 0.0f; });
            if (sounding == out.end())
                // Given up three seconds after the click: the sine would have sounded long before.
                return audio.frames() > result.clickedAt + 3 * 44100;
            const size_t first = size_t(sounding - out.begin()) / channels;
            result.firstSoundAt = captureFrom + first;
            if (out.size() < (first + kHeardFrames) * channels)
                return false;
            result.heard.assign(out.begin() + std::ptrdiff_t(first * channels),
                                out.begin() + std::ptrdiff_t((first + kHeardFrames) * channels));
            return true;
        }),
        click("stop"), stepUntil([&] { return !device().isRunning(); })};
    runSteps(*application, withPanel(steps));
    va.enableCapture(audio.device(), false);
    application->release();
    return result;
}

// Play clicked on the panel once the engine's catch-up after the project's open is over sounds
// the transport's start lead after the click, within 0.3 s of it: nothing before the lead (less
// the transport step the start is put after), the song's first frame by 0.3 s.
TEST_F(AppTransportPanel, PlayClickedAfterTheOpensCatchUpSoundsWithinThreeTenthsOfASecond)
{
    ASSERT_FALSE(project.empty());
    const PanelStart start = playOnThePanelAfterTheOpen(true);
    ASSERT_FALSE(start.catchingUpAtClick);
    ASSERT_NE(start.firstSoundAt, 0u) << "nothing sounded";
    const double after = double(start.firstSoundAt - start.clickedAt) / 44100.0;
    EXPECT_GE(after, TGTransport::kMinimumLeadTime - TGTransport::kStep);
    EXPECT_LE(after, 0.3);
}

// Play clicked as soon as the project is open falls into the engine's catch-up, the silence
// that follows switching it on (the open's new channels switch it off and on): the song sounds
// once that has ended, at once, and from where Play was clicked: its first frames are those a
// click after the catch-up plays, none lost in the silence.
TEST_F(AppTransportPanel, PlayClickedDuringTheOpensCatchUpSoundsFromItsEndWithTheSongsFirstFrame)
{
    ASSERT_FALSE(project.empty());
    const PanelStart start = playOnThePanelAfterTheOpen(false);
    ASSERT_TRUE(start.catchingUpAtClick) << "the engine had caught up by the click";
    ASSERT_NE(start.firstSoundAt, 0u) << "nothing sounded";
    EXPECT_GT(start.firstSoundAt, start.lastCatchingUpAt);
    // Its silence outlasts the 0.3 s a click after it sounds within.
    EXPECT_GT(start.lastCatchingUpAt, start.clickedAt + uint64_t(0.3 * 44100.0));
    // Heard from its end: the catch-up was last seen a transport step or so before, the start
    // is a period after its end.
    EXPECT_LT(start.firstSoundAt, start.lastCatchingUpAt + uint64_t(0.1 * 44100.0));
    const PanelStart later = playOnThePanelAfterTheOpen(true);
    ASSERT_FALSE(later.catchingUpAtClick);
    ASSERT_EQ(start.heard.size(), later.heard.size()) << "both sounded for as long";
    ASSERT_FALSE(start.heard.empty());
    // The same frames of the song, sample for sample.
    size_t differing = 0;
    for (size_t n = 0; n < start.heard.size(); ++n)
        differing += start.heard[n] != later.heard[n];
    EXPECT_EQ(differing, 0u) << "of " << start.heard.size() << " samples from the first sounding one";
}

// The file holds the input's ramp (a step of 1/4096 of full scale a frame): the capture's
// lead before the record start, then the take's frames. The event plays it from the record
// start: its offset into the file (in the clip's frames) is that lead, the engine's start
// before the transport moved, and the take's frames follow it in the file.
void expectTheRampFor(const PanelTake& take)
{
    EXPECT_NE(take.file.find("/Audio/"), std::string::npos) << take.file;
    EXPECT_TRUE(std::filesystem::exists(take.file)) << take.file;
    int32_t bits = 0;
    const std::vector<int32_t> samples = aiffFirstChannel(take.file, bits);
    EXPECT_GT(take.offset, 0.0);
    EXPECT_LT(take.offset, 0.5 * 44100.0);
    EXPECT_GE(double(samples.size()), take.offset + take.length * 44100.0 - 1.0)
        << "offset " << take.offset << " frames, length " << take.length << " s";
    const int32_t step = bits == 24 ? 2048 : 8;
    size_t ramped = 0;
    for (size_t n = 1; n < samples.size(); ++n)
        ramped += samples[n] - samples[n - 1] == step;
    EXPECT_GE(double(ramped), 0.99 * double(samples.size())) << samples.size() << " frames";
}

// Record on the panel at 2 s records the device's input: Stop a second later leaves a take on
// that track at the record start, in the project's Audio folder, as long as the frames
// recorded.
TEST_F(AppTransportPanel, RecordOnThePanelLeavesATakeOnTheArmedAudioTrack)
{
    ASSERT_FALSE(project.empty());
    const PanelTake take = recordOnThePanel("2.1.1.0", "4.1.1.0", false, 1.0);
    EXPECT_TRUE(take.armed);
    EXPECT_TRUE(take.recorded);
    EXPECT_FALSE(take.punchedOut) << "punched out at " << take.punchedOutAt;
    EXPECT_DOUBLE_EQ(take.start, 2.0);
    // The take spans the transport's travel from the record start to the stop, to the step
    // of the transport that saw it stop; the device ran at least those frames meanwhile (and
    // the engine's start before the position moved).
    EXPECT_NEAR(take.length, take.stoppedAt - take.start, TGTransport::kStep);
    EXPECT_GT(take.length, 0.8);
    EXPECT_GE(double(take.framesTo - take.framesFrom) / 44100.0, take.length);
    expectTheRampFor(take);
}

// With punch-out on, a Record on the panel from the left locator records until the right
// one: the transport plays on past it, and the take ends there, within one of the device's
// blocks, though Stop comes later.
TEST_F(AppTransportPanel, RecordOnThePanelWithPunchOutEndsTheTakeAtTheRightLocator)
{
    ASSERT_FALSE(project.empty());
    const PanelTake take = recordOnThePanel("2.1.1.0", "3.1.1.0", true, 2.5);
    EXPECT_TRUE(take.armed);
    EXPECT_TRUE(take.recorded);
    EXPECT_TRUE(take.punchedOut);
    EXPECT_NEAR(take.punchedOutAt, 4.0, TGTransport::kStep) << "the transport punched out early";
    EXPECT_GT(take.stoppedAt, 4.4) << "the transport stopped with the punch";
    EXPECT_DOUBLE_EQ(take.start, 2.0);
    EXPECT_NEAR(take.length, 2.0, 512.0 / 44100.0);
    expectTheRampFor(take);

    // lumetra-cli records the same range of the same project on its virtual device: its take
    // lies where the panel's does (its listing gives the millisecond). Its device's inputs
    // are silent (no option of the command line gives them a signal), so only the places
    // are compared.
    const std::filesystem::path other = folders.root() / "cli";
    const std::string same = makeDemoProject(other);
    ASSERT_FALSE(same.empty());
    const std::filesystem::path listing = other / "record.txt";
    ASSERT_EQ(runCommand(demoCliCommand(other) + "--audio virtual record " + quoted(std::filesystem::path(same)) +
                         " --track 1 --from 2 --to 4 >" + quoted(listing) + " 2>/dev/null"),
              0);
    std::ifstream in(listing);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string name = "\"" + std::filesystem::path(take.file).stem().string() + "\" at ";
    const size_t at = text.find(name);
    ASSERT_NE(at, std::string::npos) << name << " in\n" << text;
    double cliStart = -1.0, cliLength = -1.0;
    ASSERT_EQ(std::sscanf(text.c_str() + at + name.size(), "%lf s, length %lf s", &cliStart, &cliLength), 2) << text;
    EXPECT_NEAR(cliStart, take.start, 0.0005) << text;
    EXPECT_NEAR(cliLength, take.length, 0.0005 + 512.0 / 44100.0) << text;
}

// Every section and compact layout of the program's skin builds at its size, with a
// control bound to each value it shows.
TEST_F(AppTransportPanel, EachSectionAndLayoutBuildsItsControlsFromTheProgramsSkin)
{
    ASSERT_FALSE(project.empty());
    struct Case {
        const char* what;
        int32_t parts;
        int32_t width, height; // with the end pieces (10 and 16 wide) for the sections
        std::vector<const char*> values;
    };
    const std::vector<Case> cases = {
        {"Record Mode", 1 << 0, 10 + 110 + 16, 64, {"recordMode", "cycleRecordMode", "close"}},
        {"Locators", 1 << 1, 10 + 150 + 16, 64, {"cycleLeftTime", "cycleRightTime", "punchIn", "punchOut"}},
        {"Pre/Postroll", 1 << 2, 10 + 110 + 16, 64, {"usePrePost", "preRoll", "postRoll"}},
        {"Main Transport", 1 << 3, 10 + 260 + 16, 64,
         {"time", TransportWindow::kSecondsName, "rewind", "forward", "cycle", "stop", "start", "record",
          "metronomeOn", "editMode"}},
        {"Master + Sync", 1 << 4, 10 + 130 + 16, 64, {"tempo", "signature", "masterOn", "syncActive"}},
        // Narrower than a panel's least width (80): the panel keeps that.
        {"Activity", 1 << 5, 80, 64, {"midiInActivity", "midiOutActivity"}},
        {"all", TransportWindow::kAllSections, 826, 64, {"time", "cycleLeftTime", "tempo", "close"}},
        {"Buttons Only", 1 << 16, 216, 32, {"rewind", "forward", "cycle", "stop", "start", "record", "close"}},
        {"Time Display Only", 2 << 16, 180, 44, {"time", TransportWindow::kSecondsName, "close"}},
    };
    auto* application = new PApplication();
    application->setStartupProjects({project});
    std::vector<AppStep> steps{[&] {
                                   host.key(kKeyF2);
                                   return true;
                               },
                               [&] { return panelShown(); }};
    for (const Case& c : cases)
        steps.push_back([&] {
            SCOPED_TRACE(c.what);
            panel()->setVisibleParts(c.parts);
            EXPECT_EQ(panel()->getWidth(), c.width);
            EXPECT_EQ(panel()->getHeight(), c.height);
            for (const char* value : c.values)
                EXPECT_NE(panelControl(panel(), value), nullptr) << value;
            return true;
        });
    // Each of the panel's views is a template of the program's skin.
    std::vector<std::string> found;
    steps.push_back([&] {
        for (const char* name : TransportWindow::skinViewNames())
            if (UIWizard::instance().getDescription()->findViewDescription(name))
                found.push_back(name);
        return true;
    });
    runSteps(*application, steps);
    application->release();
    EXPECT_EQ(found, (std::vector<std::string>{"hBackLeft", "hSection0", "hSection1", "hSection2", "hSection3",
                                               "hSection4", "hSection5", "hBackRight", "ButtonsOnly", "DispView"}));
}

// The tempo and signature fields show the tempo track's values at the song position: with
// 90 BPM and 3/4 from bar 3 on (after 120 BPM and 4/4), the last tick before bar 3 still
// shows the old values, bar 3 itself and the tick after it the new ones, and going back
// before the change shows the old ones again.
TEST_F(AppTransportPanel, TempoAndSignatureFieldsShowTheTempoTracksValuesAtTheSongPosition)
{
    ASSERT_FALSE(project.empty());
    auto* application = new PApplication();
    application->setStartupProjects({project});
    struct Row {
        const char* typed;
        const char* tempo;
        const char* signature;
    };
    const Row rows[] = {{"2.4.4.119", "120.00", "4/4"},
                        {"3.1.1.0", "90.00", "3/4"},
                        {"3.1.1.1", "90.00", "3/4"},
                        {"1.1.1.0", "120.00", "4/4"}};
    bool changed = false;
    std::vector<std::string> tempos, signatures;
    double lastTicks = 0.0;
    auto fieldText = [](const char* name) {
        CmStr text;
        if (UValue* value = panel()->getValue(name))
            value->getString(text);
        return std::string(text.text());
    };
    std::vector<AppStep> steps{[&] {
        TGTransport& transport = gTransport();
        auto* tempo = transport.getTempoMap()
                          ? dynamic_cast<MTempoTrackEvent*>(transport.getTempoMap()->getMapObject())
                          : nullptr;
        TSignatureMap* signature = transport.getSignatureMap();
        if (!tempo || !signature || tempo->getRehearsalMode())
            return true;
        // Bars and beats count from 0 here: bar 3's first tick.
        const double bar3 = double(signature->barToTicks(2, 0, 0));
        MTempoTrackAccessor writer(tempo->getTempoNode(), MAccessor::kWrite);
        auto* event = new MTempoEvent(bar3, 90.0f, MTempoEvent::kJump);
        if (!writer.insert(event)) {
            event->release();
            return true;
        }
        changed = signature->setSignature(int32_t(bar3), 3, 4);
        return true;
    },
        [] { return panelShown(); }};
    for (const Row& row : rows) {
        steps.push_back(typeInto("time", row.typed));
        // Each row's position differs from the one before it: the typed text has been taken
        // once the transport is elsewhere.
        steps.push_back(stepUntil([&] {
            return host.backend().pendingInput() == 0 && gTransport().getPositionTicks() != lastTicks;
        }));
        steps.push_back([&] {
            if (!panelShown())
                return false;
            tempos.push_back(fieldText("tempo"));
            signatures.push_back(fieldText("signature"));
            lastTicks = gTransport().getPositionTicks();
            return true;
        });
    }
    runSteps(*application, withPanel(steps));
    application->release();
    ASSERT_TRUE(changed);
    ASSERT_EQ(tempos.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].typed);
        EXPECT_EQ(tempos[i], rows[i].tempo);
        EXPECT_EQ(signatures[i], rows[i].signature);
    }
}

// With the master track off (its lamp clicked), a tempo and a signature typed into the
// panel's fields become the song's: 140 BPM and 3/4 put bar 2 three beats of 140 BPM in
// (9/7 s), and the fields show what was typed.
TEST_F(AppTransportPanel, ATempoAndASignatureTypedIntoThePanelSetTheSongsTempoAndBars)
{
    ASSERT_FALSE(project.empty());
    auto* application = new PApplication();
    application->setStartupProjects({project});
    bool fixedTempo = false;
    float tempo = -1.0f;
    TBarPosition bar;
    double located = -1.0;
    std::string tempoShown, signatureShown;
    auto idle = [this] { return host.backend().pendingInput() == 0; };
    auto fieldText = [](const char* name) {
        CmStr text;
        if (UValue* value = panel()->getValue(name))
            value->getString(text);
        return std::string(text.text());
    };
    runSteps(*application,
             withPanel({click("masterOn"), stepUntil([&] {
                            return idle() && gTransport().getTempoMap() && gTransport().getTempoMap()->getRehearsalMode();
                        }),
                        clickAndType("tempo", "140"), stepUntil(idle), clickAndType("signature", "3/4"),
                        stepUntil(idle),
                        [&] {
                            fixedTempo = gTransport().getTempoMap()->getRehearsalMode();
                            tempo = gTransport().getTempoMap()->getRehearsalTempo();
                            if (TSignatureMap* map = gTransport().getSignatureMap())
                                map->getBarPosition(0, bar);
                            tempoShown = fieldText("tempo");
                            signatureShown = fieldText("signature");
                            return true;
                        },
                        typeInto("time", "2.1.1.0"),
                        stepUntil([&] { return idle() && gTransport().getPositionSeconds() > 0.0; }),
                        [&] {
                            located = gTransport().getPositionSeconds();
                            return true;
                        }}));
    application->release();
    EXPECT_TRUE(fixedTempo);
    EXPECT_FLOAT_EQ(tempo, 140.0f);
    EXPECT_EQ(bar.numerator, 3);
    EXPECT_EQ(bar.denominator, 4);
    EXPECT_EQ(tempoShown, "140.00");
    EXPECT_EQ(signatureShown, "3/4");
    EXPECT_NEAR(located, 3 * 60.0 / 140.0, 1e-6);
}

// The record mode menus take the entry the user lets go over, which MIDI recording reads;
// the rolls typed into their fields (in the demo's display format, seconds) are the
// device's, and with Pre/Post-Roll switched on Play starts the pre-roll before the
// position.
TEST_F(AppTransportPanel, TheRecordModeMenusAndTheRollFieldsTakeTheUsersChoices)
{
    ASSERT_FALSE(project.empty());
    auto* application = new PApplication();
    application->setStartupProjects({project});
    int32_t recordMode = -1, cycleRecordMode = -1;
    std::string recordModeShown, cycleModeShown;
    double preRoll = -1.0, postRoll = -1.0, startedAt = -1.0;
    auto idle = [this] { return host.backend().pendingInput() == 0; };
    runSteps(*application,
             withPanel({chooseFrom("recordMode", 1), stepUntil(idle), chooseFrom("cycleRecordMode", 1),
                        stepUntil(idle),
                        [&] {
                            recordMode = device().getRecordMode();
                            cycleRecordMode = device().getCycleRecordMode();
                            CmStr text;
                            panel()->getValue("recordMode")->getString(text);
                            recordModeShown = text.text();
                            panel()->getValue("cycleRecordMode")->getString(text);
                            cycleModeShown = text.text();
                            return true;
                        },
                        typeInto("preRoll", "2.000"), typeInto("postRoll", "1.000"), stepUntil(idle),
                        [&] {
                            preRoll = device().getPrerollTime().getValue();
                            postRoll = device().getPostrollTime().getValue();
                            return true;
                        },
                        click("usePrePost"), stepUntil([&] { return idle() && device().isPrePostRollOn(); }),
                        typeInto("time", "3.1.1.0"),
                        stepUntil([&] { return idle() && gTransport().getPositionSeconds() > 0.0; }),
                        click("start"),
                        stepUntil([&] {
                            return device().isRunning() && gTransport().getPlayState() == TGTransport::kRunning;
                        }),
                        [&] {
                            startedAt = gTransport().getPositionSeconds();
                            return true;
                        },
                        click("stop"), stepUntil([&] { return !device().isRunning(); })}));
    application->release();
    EXPECT_EQ(recordMode, 1);
    EXPECT_EQ(recordModeShown, "Merge");
    EXPECT_EQ(cycleRecordMode, 1);
    EXPECT_EQ(cycleModeShown, "Overwrite Mode");
    EXPECT_DOUBLE_EQ(preRoll, 2.0);
    EXPECT_DOUBLE_EQ(postRoll, 1.0);
    // From 4 s less the pre-roll's 2 s. The transport steps on its own thread, so the test sees
    // it a step or more after its start (a few under load); a start without the pre-roll is at 4 s.
    EXPECT_GE(startedAt, 2.0);
    EXPECT_LT(startedAt, 3.0);
}

// A project saved with the panel open opens with the panel again, showing the sections
// it showed (here the locators alone); saved without it, it opens without.
TEST_F(AppTransportPanel, AProjectSavedWithThePanelOpenReopensIt)
{
    ASSERT_FALSE(project.empty());
    struct Case {
        bool open;
        int32_t parts;
    } cases[] = {{true, 0x2}, {false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.open ? "saved with the panel" : "saved without it");
        UWindowManager::destroyInstance();
        registerArrangeWindowFactory();
        auto* application = new PApplication();
        application->setStartupProjects({project});
        bool saved = false;
        // F2 opens the panel, or closes it where the settings of the case before reopened it.
        runSteps(*application, {[&] {
                                    if (!projectWindowOf(dynamic_cast<PArrangement*>(application->getActiveDocument())))
                                        return false;
                                    if (c.open != (panel() && panel()->isShown()))
                                        host.key(kKeyF2);
                                    return true;
                                },
                                [&] { return c.open ? panelShown() : !(panel() && panel()->isShown()); },
                                [&] {
                                    if (c.open)
                                        panel()->setVisibleParts(c.parts);
                                    auto* document = dynamic_cast<PArrangement*>(application->getActiveDocument());
                                    saved = document && application->saveProject(document, nullptr);
                                    return true;
                                }});
        application->release();
        ASSERT_TRUE(saved);
        // As a new start of the program, whose settings remember another choice of sections
        // than the layout's.
        MProject::resetForTesting();
        UWindowManager::destroyInstance();
        registerArrangeWindowFactory();
        FDefaultPool::setInt(TransportWindow::kSettingsSection, TransportWindow::kVisiblePartsKey,
                             TransportWindow::kAllSections);
        application = new PApplication();
        application->setStartupProjects({project});
        bool reopened = false;
        int32_t parts = -1;
        runApplication(*application, 5, [&] {
            reopened = panel() != nullptr && panel()->isShown();
            if (panel())
                parts = panel()->getVisibleParts();
        });
        application->release();
        EXPECT_EQ(reopened, c.open);
        if (c.open) {
            EXPECT_EQ(parts, c.parts);
        }
        MProject::resetForTesting();
    }
}

}} // namespace
} // namespace lumetra::testing
