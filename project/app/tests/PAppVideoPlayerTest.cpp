// The video player's window on the demo project: a movie imported by File > Import >
// "Videofile..." reaches the "Video Player" device, Devices > "Video" opens its window, the
// movie plays with the transport (Space, on the program's own audio device) and shows the
// frame at the song time where the transport stands.
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/MidiDeviceScenes.h"
#include "project/app/tests/TransportPanelScenes.h"
#include "project/app/tests/VideoImportScenes.h"
#include "project/app/tests/VideoPlayerScenes.h"

#include "devices/transport/TransportDevice.h"
#include "devices/ui/PStudioSetupDialog.h"
#include "foundation/settings/FDefaultPool.h"
#include "project/tracks/video/QTVideoSetupView.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/URadioGroup.h"
#include "ui/controls/UStringList.h"
#include "ui/controls/UValueBox.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UMenu.h"
#include "platform/dialogs/FileDialogs.h"
#include "platform/ui/KeyCodes.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "project/app/PApplication.h"
#include "project/document/PArrangement.h"
#include "project/tracks/video/QTVideoPlayer.h"
#include "project/tracks/video/QTVideoWindow.h"
#include "project/tracks/video/VideoMovie.h"
#include "transport/TGTransport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Plays an imported movie inside the whole program and checks the window, scrubbing and the setup
// page. A test hands runSteps a list of steps that work as polled conditions: one returning false
// is tried again on a later pass, and one returning true lets the next begin. The steps store what
// they see in locals, and the expectations after application->release() read those, since the
// program has been let go by then. Steps that wait for playing or locating go through stepUntil,
// which moves the virtual audio device on with the clock.
class VideoPlayerWindow : public AppTest {
protected:
    // Either path can come back empty, for instance without ffmpeg. A constructor cannot use
    // ASSERT macros, which return from the function, so the tests check both strings before they
    // start the program.
    VideoPlayerWindow()
    {
        folders.installProgramSkin();
        project = makeDemoProject(folders.root() / "demo");
        movie = makeImportMovie(folders.root());
        dialogs::setBackend(&files);
    }
    // This body runs before the members are destroyed, so the dialogs stop pointing at files while
    // it still exists.
    ~VideoPlayerWindow() override { dialogs::setBackend(nullptr); }
    // The program on the demo project.
    PApplication* startProgram()
    {
        auto* application = new PApplication();
        application->setStartupProjects({project});
        return application;
    }
    // File > Import > "Videofile..." with the movie chosen in the file dialog.
    AppStep importTheMovie()
    {
        return [this] {
            // The answer is scripted before the menu choice, because the file dialog needs it as
            // soon as the command opens it.
            files.choose({movie});
            return host.scriptMenuChoice({"File", "Import", "Videofile..."});
        };
    }
    PArrangement* document() const
    {
        // Null while the program has no active document yet, or one of another class, so the first
        // step can poll this during start-up.
        PApplication* application = PApplication::get();
        return application ? dynamic_cast<PArrangement*>(application->getActiveDocument()) : nullptr;
    }
    // Moves the audio device's frames on with the program's clock on each pass until the
    // condition holds.
    AppStep stepUntil(std::function<bool()> condition)
    {
        return stepFollowingTheDevice(host, clock, std::move(condition));
    }
    static QTVideoPlayer* player() { return QTVideoPlayer::getInstance(); }
    static QTVideoWindow* window() { return player() ? player()->getWindow() : nullptr; }
    // The window's content on the desktop.
    raster::PixelMap windowShot()
    {
        // Parking the pointer away from the window keeps hover effects out of the picture, and the
        // flush brings the drawing up to date before the composite is read.
        host.moveTo(raster::pt(1200, 780));
        host.server().flush();
        return videoWindowShot(host.server().composite(), window());
    }

    std::string project, movie;
    dialogs::ScriptedDialogs files;
    // Has to stay declared before clock, which is built from it; members are constructed in order
    // of declaration and destroyed in reverse.
    VirtualDeviceDriver audio;
    DeviceClockFollower clock{audio};
};

TEST_F(VideoPlayerWindow, DevicesVideoOpensTheWindowThatPlaysTheImportedMovieWithTheTransport)
{
    ASSERT_FALSE(project.empty());
    ASSERT_FALSE(movie.empty()) << "ffmpeg made no movie";
    PApplication* application = startProgram();
    constexpr double kShownAt = 1.2; // frame 30 of the 25 fps movie placed at 0
    bool menuOffered = false, madeHidden = false, playedWithTransport = false, shownBeforeImport = true;
    // The starting values make a skipped step fail: frameAtStop and frameDueAtStop begin at -2 and
    // -1, so they differ until the movie has been compared with the transport, and frameShown
    // cannot pass as 30.
    int32_t segments = 0, frameAtStop = -2, frameDueAtStop = -1, frameShown = -1;
    URect box;
    double stoppedAt = -1.0;
    runSteps(*application,
             {[&] { return document() != nullptr && player() != nullptr; },
              [&] {
                  menuOffered = !host.menuPoints({"Devices", "Video"}).empty();
                  shownBeforeImport = window() != nullptr;
                  return true;
              },
              importTheMovie(),
              [&] { return player()->getSegmentCount() > 0 && player()->getMovie() && player()->isAttached(); },
              [&] {
                  segments = player()->getSegmentCount();
                  // Two facts in one flag: the import has created the window, and it is not on
                  // screen until the menu asks for it. A missing window leaves the flag false too.
                  madeHidden = window() && !window()->isShown();
                  return true;
              },
              [&] { return host.scriptMenuChoice({"Devices", "Video"}); },
              [&] {
                  return window() && window()->isShown() && !window()->isShowingBackground() &&
                         player()->getMovie()->getShownFrame() == 0;
              },
              [&] {
                  expectGolden(windowShot(), LUMETRA_APP_TEST_DATA, kVideoWindowAtStartGolden);
                  host.key(ui::kKeySpace);
                  return true;
              },
              stepUntil([&] { return player()->isPlaying(); }),
              stepUntil([&] {
                  // The rate is sampled on each pass and latched, because the step ends on the
                  // position and not on the rate; one pass with a positive rate is enough.
                  playedWithTransport = playedWithTransport || player()->getMovie()->getRate() > 0.0;
                  return gTransport().getPositionSeconds() >= 1.0;
              }),
              [&] {
                  host.key(ui::kKeySpace);
                  return true;
              },
              stepUntil([&] { return gTransport().getPlayState() < TGTransport::kStarting && !player()->isPlaying(); }),
              stepUntil([&] {
                  // The located movie shows the frame at the transport's position.
                  stoppedAt = gTransport().getPositionSeconds();
                  int32_t segment = -1;
                  // Position and due frame are worked out again on each pass, so the comparison
                  // holds for wherever the transport finally rests. Seconds become movie time
                  // units by the factor kTimeScale; segment is needed just for the call and is not
                  // read afterwards.
                  frameDueAtStop = player()->getMovie()->frameAt(
                      int64_t(stoppedAt * VideoMovie::kTimeScale), segment);
                  frameAtStop = player()->getMovie()->getShownFrame();
                  return frameAtStop == frameDueAtStop;
              }),
              [&] {
                  // As a position typed into the transport panel.
                  TransportDevice::getTransportDevice()->locate(TTime(gSecondsDomain, kShownAt));
                  return true;
              },
              stepUntil([&] { return player()->getMovie()->getShownFrame() == 30; }),
              [&] {
                  frameShown = player()->getMovie()->getShownFrame();
                  player()->getMovieRect(box);
                  expectGolden(windowShot(), LUMETRA_APP_TEST_DATA, "video-player-window-at-1.2-s");
                  return true;
              }});
    application->release();

    EXPECT_TRUE(menuOffered) << "Devices offers \"Video\"";
    EXPECT_FALSE(shownBeforeImport) << "no window before there is a movie";
    EXPECT_EQ(segments, 1);
    EXPECT_TRUE(madeHidden) << "the movie's window waits for the menu";
    EXPECT_TRUE(playedWithTransport);
    EXPECT_GE(stoppedAt, 1.0);
    EXPECT_EQ(frameAtStop, frameDueAtStop);
    EXPECT_EQ(frameShown, 30);
    // 160 pixels wide at "Big Size": four times.
    EXPECT_EQ(box, URect(0, 0, 640, 480));
}

// A drag in the window scrubs the transport, ten pixels a frame; a click with the control key
// switches the window to full screen and back to where it was.
TEST_F(VideoPlayerWindow, ADragInTheWindowScrubsAndAControlClickSwitchesFullScreen)
{
    ASSERT_FALSE(project.empty());
    ASSERT_FALSE(movie.empty()) << "ffmpeg made no movie";
    PApplication* application = startProgram();
    // Worked out anew at each use, because the window's size and place differ between windowed and
    // full-screen mode. It dereferences window(), so the steps call it after waiting for the
    // window.
    const auto centre = [] {
        UPoint at(window()->getWidth() / 2, window()->getHeight() / 2);
        window()->localToGlobal(at);
        return raster::pt(at.x, at.y);
    };
    double scrubbedTo = -1.0;
    float frameRate = 0.0f;
    int32_t frameAfterScrub = -1, frameDueAfterScrub = -2;
    URect windowed, full, back;
    bool fullScreen = false, backFromFullScreen = true;
    runSteps(*application,
             {[&] { return document() != nullptr && player() != nullptr; }, importTheMovie(),
              [&] { return player()->getMovie() && player()->isAttached(); },
              [&] { return host.scriptMenuChoice({"Devices", "Video"}); },
              [&] { return window() && window()->isShown(); },
              [&] {
                  // A known starting point for the drag: at 25 frames a second 1.2 s is movie
                  // frame 30, which the later checks use as the frame to move away from.
                  TransportDevice::getTransportDevice()->locate(TTime(gSecondsDomain, 1.2));
                  return true;
              },
              stepUntil([&] {
                  // Waits for movie and transport together, since either may arrive first; a drag
                  // begun earlier could start from another position and miss the expected result.
                  return player()->getMovie()->getShownFrame() == 30 &&
                         std::abs(gTransport().getPositionSeconds() - 1.2) < 1e-6;
              }),
              [&] {
                  windowed = window()->getFrame();
                  frameRate = gTransport().getFrameRate();
                  host.press(centre());
                  // Five moves of 5 pixels add up to 25. At ten pixels a frame that is two whole
                  // frames, and the remaining 5 pixels do not count.
                  for (int i = 0; i < 5; ++i)
                      host.hold(60).moveBy(5, 0);
                  host.hold(60).release();
                  return true;
              },
              stepUntil([&] { return std::abs(gTransport().getPositionSeconds() - 1.2) > 1e-6; }),
              stepUntil([&] { return player()->getMovie()->getShownFrame() != 30; }),
              [&] {
                  scrubbedTo = gTransport().getPositionSeconds();
                  frameAfterScrub = player()->getMovie()->getShownFrame();
                  int32_t segment = -1;
                  // Rounded to the nearest unit, where the first test truncates: a scrubbed
                  // position lies on a timecode frame, and a product a hair below a whole unit
                  // would be cut to the one before, which may belong to the previous movie frame.
                  frameDueAfterScrub = player()->getMovie()->frameAt(
                      int64_t(std::llround(scrubbedTo * VideoMovie::kTimeScale)), segment);
                  host.keyDown(ui::kKeyControl).click(centre()).keyUp(ui::kKeyControl);
                  return true;
              },
              [&] { return player()->isFullScreen() && window() && window()->isShown(); },
              [&] {
                  full = window()->getFrame();
                  fullScreen = true;
                  host.keyDown(ui::kKeyControl).click(centre()).keyUp(ui::kKeyControl);
                  return true;
              },
              [&] { return !player()->isFullScreen() && window() && window()->isShown(); },
              [&] {
                  back = window()->getFrame();
                  backFromFullScreen = player()->isAttached() && !window()->isShowingBackground();
                  return true;
              }});
    application->release();

    // 25 pixels right: two frames of the transport's timecode.
    ASSERT_GT(frameRate, 0.0f);
    // Scrubbing counts in whole frames of the transport's timecode, so the start is cut to a frame
    // before two are added. At 24 frames a second, for example, 1.2 s is 28.8, cut to 28, and 30 /
    // 24 gives 1.25 s. In the 25 fps movie that is 31.25 frames, past the 30 it started from.
    EXPECT_NEAR(scrubbedTo, (std::trunc(1.2 * frameRate) + 2) / frameRate, 1e-6);
    EXPECT_EQ(frameAfterScrub, frameDueAfterScrub);
    EXPECT_GT(frameAfterScrub, 30);
    ASSERT_TRUE(fullScreen);
    const URect& screen = UDesktop::getDesktopRect();
    EXPECT_EQ(full.left, 0);
    EXPECT_EQ(full.top, 0);
    EXPECT_EQ(full.getWidth(), screen.getWidth() - 6);
    EXPECT_EQ(full.getHeight(), screen.getHeight() - 6);
    EXPECT_EQ(back, windowed) << "back where it was";
    EXPECT_TRUE(backFromFullScreen);
}

// Devices > "Device Setup...": the "Video Player" row shows the player's page; "Tiny Size"
// and Apply store the setting and show the imported movie at its own size.
TEST_F(VideoPlayerWindow, TheDeviceSetupShowsThePlayersPageWhoseApplyResizesTheMovie)
{
    ASSERT_FALSE(project.empty());
    ASSERT_FALSE(movie.empty()) << "ffmpeg made no movie";
    PApplication* application = startProgram();
    // Filled in by one step and used by later ones. After the program is released the pointers may
    // be compared with null, as done below, but not followed.
    PStudioSetupDialog* setup = nullptr;
    QTVideoSetupView* page = nullptr;
    std::vector<std::string> outputs;
    bool formatMenu = true;
    int32_t offsetMin = -1, offsetMax = -1, storedSize = -1;
    URect before, after;
    runSteps(*application,
             {[&] { return document() != nullptr && player() != nullptr; }, importTheMovie(),
              [&] { return player()->getMovie() && player()->isAttached(); },
              [&] {
                  player()->getMovieRect(before);
                  return host.scriptMenuChoice({"Devices", "Device Setup..."});
              },
              [&] {
                  setup = PStudioSetupDialog::getOpenDialog();
                  // The menu choice may return before the dialog is on screen, so this step
                  // repeats until it is found and shown.
                  if (!setup || !setup->isShown())
                      return false;
                  UStringList* devices = setup->getDeviceList();
                  const int32_t row = rowOf(*devices, QTVideoPlayer::kName);
                  if (row < 0) {
                      ADD_FAILURE() << "no \"Video Player\" among the devices";
                      host.key(ui::kKeyEscape);
                      return true;
                  }
                  host.click(centreOfRow(*devices, row));
                  return true;
              },
              [&] {
                  page = dynamic_cast<QTVideoSetupView*>(setup->getPage());
                  // The page must be in a window before it can be pictured or clicked. Returning
                  // here, ahead of the loop below, also keeps a repeated pass from collecting the
                  // output titles twice.
                  if (!page || !page->getWindow())
                      return false;
                  UMenu* menu = page->getOutputsMenu()->getMenu();
                  for (int32_t i = 0; menu && i < menu->countItems(); ++i)
                      outputs.push_back(menu->getItem(i)->getTitle());
                  formatMenu = page->getFormatMenu() != nullptr;
                  UValue* offset = page->getFrameOffsetBox()->getValue();
                  offsetMin = offset->getMin();
                  offsetMax = offset->getMax();
                  host.moveTo(raster::pt(1200, 780));
                  host.server().flush();
                  UPoint corner(0, 0);
                  page->localToGlobal(corner);
                  expectGolden(croppedPicture(host.server().composite(), corner.x, corner.y, page->getWidth(),
                                              page->getHeight()),
                               LUMETRA_APP_TEST_DATA, "video-player-setup-page");
                  host.click(centreOf(page->getSizeGroup()->getButton(2)));
                  return true;
              },
              [&] {
                  // Apply is not pressed until the radio group has taken the click; pressed
                  // earlier it would apply the old size.
                  if (page->getSizeGroup()->getSelected() != 2)
                      return false;
                  host.click(centreOf(*setup->getApplyButton()));
                  return true;
              },
              [&] {
                  // A changed rectangle is the sign that Apply has taken effect. The stored
                  // setting is read before the default button is clicked, so the value found was
                  // written by Apply and not by closing the dialog.
                  player()->getMovieRect(after);
                  if (after == before)
                      return false;
                  FDefaultPool::lookupInt(QTVideoPlayer::kSection, QTVideoPlayer::kWindowSizeKey, storedSize);
                  host.click(centreOf(*setup->getDefaultButton()));
                  return true;
              },
              [] { return UDesktop::getDesktop()->getModalDialog() == nullptr; }});
    application->release();

    ASSERT_NE(page, nullptr) << "the device's row shows the player's page";
    EXPECT_EQ(outputs, std::vector<std::string>{"Onscreen Window"});
    EXPECT_FALSE(formatMenu) << "no output offers display modes";
    EXPECT_EQ(offsetMin, 0);
    EXPECT_EQ(offsetMax, 100);
    EXPECT_EQ(before, URect(0, 0, 640, 480));
    EXPECT_EQ(after, URect(0, 0, 160, 120)) << "160 wide at tiny size";
    EXPECT_EQ(storedSize, 2);
}

} } // namespace LUMETRA_UNIT
} // namespace lumetra::testing
