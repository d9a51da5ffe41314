// File > Import > "Audio CD..." on the demo project, with a BIN/CUE image as the drive: the
// Grab cells of tracks 1 and 3, "Take" typed as the file name, Grab, OK; the pool then holds
// "Take 01" and "Take 03", grabbed sample for sample. Play plays a chosen track.
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/AudioCDScenes.h"
#include "project/app/tests/TransportPanelScenes.h"

#include "audio/files/cd/AudioCDGrabber.h"
#include "audio/files/cd/dialog/PAudioCDGrabbingDialog.h"
#include "audio/files/cd/dialog/PCDPlayControls.h"
#include "audio/files/cd/tests/CDImageFixture.h"
#include "model/MRoot.h"
#include "model/PPool.h"
#include "platform/ui/KeyCodes.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "project/app/PApplication.h"
#include "project/document/PArrangement.h"
#include "ui/controls/UMatrixView.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UDesktop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Gives each test a disc image in its own folder, which the program finds as a drive through an
// environment variable. The destructor clears the variable even when an ASSERT leaves the test
// early, so no later test inherits the drive.
class AudioCDImport : public AppTest {
protected:
    AudioCDImport() { folders.installProgramSkin(); }
    ~AudioCDImport() override { ::unsetenv("LUMETRA_CD_IMAGE"); }
    // The program on the demo project with the fixture's image as a drive, and a deck of its
    // own: a program after an earlier one in the process has none (its start-up hooks ran
    // once), so nothing would play.
    PApplication* startOnTheImage()
    {
        // The image is written and named before the program starts, so the drive is there whenever
        // the program looks for one.
        image = cd_testing::writeImage(folders.root());
        ::setenv("LUMETRA_CD_IMAGE", image.c_str(), 1);
        PApplication* application = startOnTheDemo();
        return application;
    }
    // Kept for the tests as well: the drive list shows exactly this path.
    std::string image;
};

// A cell without a rectangle gives (0, 0), so the steps wait until the list has rows before they
// ask for a point.
raster::Point cellCentre(UMatrixView* list, int32_t column, int32_t row)
{
    URect cell;
    if (!list->getCellRect(column, row, cell))
        return raster::pt(0, 0);
    UPoint at((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
    list->getMatrixClient()->localToGlobal(at);
    return raster::pt(at.x, at.y);
}

// The steps run inside the program's loop, and one that answers false is tried again on a later
// pass. They only collect values in these locals; the checks follow after the program is released,
// because an ASSERT cannot return from a step that answers bool.
TEST_F(AudioCDImport, TheDialogGrabsTheClickedTracksIntoThePoolUnderTheTypedName)
{
    PApplication* application = startOnTheImage();
    ASSERT_NE(application, nullptr);
    PAudioCDGrabbingDialog* dialog = nullptr;
    int32_t rows = 0;
    std::vector<std::string> selected, texts;
    raster::PixelMap picture;
    std::vector<std::string> grabbed, names;
    bool modalGone = false;
    std::string typedName;
    // These three take no part in the steps' decisions. They are printed when the dialog never
    // closed, to tell how far the grab came.
    bool busySeen = false;
    int32_t lastRows = -1;
    size_t lastFiles = 0;
    runSteps(*application,
             {[&] { return host.scriptMenuChoice({"File", "Import", "Audio CD..."}); },
              [&] {
                  dialog = dynamic_cast<PAudioCDGrabbingDialog*>(UDesktop::getDesktop()->getModalDialog());
                  // An open dialog is not enough: the rows must be there too, or the cells to
                  // click have no rectangles yet.
                  if (!dialog || !dialog->isShown() || dialog->getTrackList()->getRowCount() == 0)
                      return false;
                  rows = dialog->getTrackList()->getRowCount();
                  UMatrixView* list = dialog->getTrackList();
                  host.click(cellCentre(list, PAudioCDGrabbingDialog::kGrabColumn, 0)).hold(200);
                  host.click(cellCentre(list, PAudioCDGrabbingDialog::kGrabColumn, 2)).hold(200);
                  // The data track's cell takes no click.
                  host.click(cellCentre(list, PAudioCDGrabbingDialog::kGrabColumn, 3)).hold(200);
                  return true;
              },
              [&] {
                  UMatrixView* list = dialog->getTrackList();
                  // The clicks are handled on later passes, so the selection shows when they have
                  // arrived. Rows count from 0 and the collected texts from 1, so row 2 is noted
                  // as "3".
                  if (!list->isRowSelected(2))
                      return false;
                  for (int32_t row = 0; row < list->getRowCount(); ++row)
                      if (list->isRowSelected(row))
                          selected.push_back(std::to_string(row + 1));
                  // The file name: a click after its text, "Track" deleted, "Take" typed and
                  // the field left with Tab.
                  UControl* field = controlOf(dialog, dialog->getFileName());
                  if (!field)
                      return false;
                  const URect at = onDesktop(*field);
                  // The click lands just inside the right edge, behind the text, so that the five
                  // deletions take the five letters of "Track" from its end.
                  host.click(raster::pt(at.right - 4, (at.top + at.bottom) / 2)).hold(200);
                  for (int i = 0; i < 5; ++i)
                      host.key(ui::kKeyDelete).hold(50);
                  host.type("Take\t").hold(200);
                  return true;
              },
              [&] {
                  // The value takes the typed text only after the keys were handled and the field
                  // was left, hence the wait for the whole word.
                  typedName = dialog->getFileName()->getText().text();
                  if (typedName != "Take")
                      return false;
                  // Row 0 is the first track. Its size follows from its length: 150 sectors of
                  // 2352 bytes are 352800 bytes, which divided by 1024 is 344.53 KB.
                  for (int32_t column = 0; column < 6; ++column)
                      texts.push_back(dialog->cellText(column, 0));
                  texts.push_back(dialog->cellText(PAudioCDGrabbingDialog::kGrabColumn, 3));
                  // An area still to be redrawn would put the old name or selection into the
                  // picture, so the capture waits for an empty one.
                  if (!dialog->getInvalidArea().isEmpty())
                      return false;
                  host.server().flush();
                  picture = host.server().captureWindow(static_cast<ui::Window*>(dialog->getWindowRef()));
                  maskAudioCDPaths(picture, dialog);
                  // Clicked only after the capture, since the running grab changes the dialog's
                  // look.
                  host.click(centreOf(dialog->getGrabButton())).hold(200);
                  return true;
              },
              [&] {
                  // Gathered over all passes of this step, because the busy state may have ended
                  // by the last one.
                  busySeen = busySeen || dialog->isBusy();
                  lastRows = dialog->getGrabbedList()->getRowCount();
                  lastFiles = dialog->getGrabbedFiles().size();
                  // Directly after the click the dialog may not be busy yet, so idleness alone
                  // would pass too early. The two rows show that both tracks are done, and the
                  // grabber has to be idle as well before OK is clicked.
                  if (dialog->isBusy() || dialog->getGrabber()->isBusy() ||
                      dialog->getGrabbedList()->getRowCount() < 2)
                      return false;
                  // Only the file names are kept, as the folder differs from run to run.
                  for (const std::string& file : dialog->getGrabbedFiles())
                      grabbed.push_back(std::filesystem::path(file).filename().string());
                  host.click(centreOf(dialog->getOkButton())).hold(200);
                  return true;
              },
              [&] {
                  // OK closes the dialog on a later pass. From here on the dialog pointer is not
                  // used, since the dialog may be gone.
                  if (UDesktop::getDesktop()->getModalDialog())
                      return false;
                  modalGone = true;
                  // The pool is read after the dialog has closed and before the application is
                  // released, while the document still exists.
                  auto* document = activeProjectOf(*application);
                  PPool* pool = document ? document->getRoot()->getPool() : nullptr;
                  for (int32_t i = 0; pool && i < pool->countMedia("PAudioClip"); ++i)
                      names.push_back(pool->getMediaAt(i, "PAudioClip")->getName().text());
                  return true;
              }});
    application->release();

    EXPECT_EQ(rows, 4) << "three audio tracks and a data track";
    EXPECT_EQ(selected, (std::vector<std::string>{"1", "3"}));
    EXPECT_EQ(typedName, "Take");
    // The first track's two whole seconds: its 150 sectors, every one.
    EXPECT_EQ(texts, (std::vector<std::string>{"", "Take 01", "0:02", "344.53 KB", "0.000", "2.000",
                                               "[Data]"}));
    // The number in a name is the track's own and not a running count: track 3 gives "Take 03"
    // although it is the second file.
    EXPECT_EQ(grabbed, (std::vector<std::string>{"Take 01.wav", "Take 03.wav"}));
    EXPECT_TRUE(modalGone) << busySeen << " " << lastRows << " " << lastFiles;
    // Searched for, not compared as a whole list, because the pool may also hold the demo
    // project's clips.
    EXPECT_NE(std::find(names.begin(), names.end(), "Take 01"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "Take 03"), names.end());
    // Stops here when no picture was taken, so the golden is not compared with an empty map.
    ASSERT_GT(picture.width(), 0) << "the dialog was never drawn";
    expectGolden(picture, LUMETRA_APP_TEST_DATA, kAudioCDDialogGolden);
}

// Cancel after a grab removes what it grabbed, and the pool gains nothing; an emptied file
// name names the tracks "Track NN"; the menus list the image as the drive and the speeds.
TEST_F(AudioCDImport, CancelRemovesTheGrabbedFilesAndAnEmptyNameGivesTrack)
{
    // Both tracks are grabbed for real before Cancel, so the test can tell files that were removed
    // from files that were never written.
    PApplication* application = startOnTheImage();
    ASSERT_NE(application, nullptr);
    PAudioCDGrabbingDialog* dialog = nullptr;
    std::vector<std::string> drives, speeds, grabbed, names;
    std::string firstName;
    bool filesThere = false, modalGone = false;
    size_t clipsBefore = 0;
    runSteps(*application,
             {[&] {
                  auto* document = activeProjectOf(*application);
                  // Counted before the dialog opens, as the demo may bring clips of its own. The
                  // number after Cancel has to equal this one.
                  clipsBefore = size_t(document->getRoot()->getPool()->countMedia("PAudioClip"));
                  return host.scriptMenuChoice({"File", "Import", "Audio CD..."});
              },
              [&] {
                  dialog = dynamic_cast<PAudioCDGrabbingDialog*>(UDesktop::getDesktop()->getModalDialog());
                  if (!dialog || !dialog->isShown() || dialog->getTrackList()->getRowCount() == 0)
                      return false;
                  for (int32_t i = 0; i < dialog->getDrives()->countStrings(); ++i)
                      drives.push_back(dialog->getDrives()->getStringAt(i));
                  for (int32_t i = 0; i < dialog->getSpeeds()->countStrings(); ++i)
                      speeds.push_back(dialog->getSpeeds()->getStringAt(i));
                  UControl* field = controlOf(dialog, dialog->getFileName());
                  const URect at = onDesktop(*field);
                  host.click(raster::pt(at.right - 4, (at.top + at.bottom) / 2)).hold(200);
                  for (int i = 0; i < 5; ++i)
                      host.key(ui::kKeyDelete).hold(50);
                  // With the five letters deleted, the Tab alone leaves the field and hands over
                  // the empty text.
                  host.type("\t").hold(200);
                  UMatrixView* list = dialog->getTrackList();
                  host.click(cellCentre(list, PAudioCDGrabbingDialog::kGrabColumn, 0)).hold(200);
                  host.click(cellCentre(list, PAudioCDGrabbingDialog::kGrabColumn, 1)).hold(200);
                  return true;
              },
              [&] {
                  // The click on row 1 was the last input, so an empty name together with that row
                  // selected means that the earlier input has been handled too.
                  if (!dialog->getFileName()->getText().isEmpty() || !dialog->getTrackList()->isRowSelected(1))
                      return false;
                  // Read while the name is empty and before the grab, so it shows the name the
                  // list itself gives the track.
                  firstName = dialog->cellText(PAudioCDGrabbingDialog::kTrackColumn, 0);
                  host.click(centreOf(dialog->getGrabButton())).hold(200);
                  return true;
              },
              [&] {
                  // Two rows are needed besides the idle dialog, because the grab may not have
                  // begun on the first pass after the click.
                  if (dialog->isBusy() || dialog->getGrabbedList()->getRowCount() < 2)
                      return false;
                  grabbed = dialog->getGrabbedFiles();
                  // Has to be looked up before Cancel is clicked. For an empty list the answer
                  // would be true, which is why the number of files is checked as well.
                  filesThere = std::all_of(grabbed.begin(), grabbed.end(),
                                           [](const std::string& file) { return std::filesystem::exists(file); });
                  host.click(centreOf(dialog->getCancelButton())).hold(200);
                  return true;
              },
              [&] {
                  if (UDesktop::getDesktop()->getModalDialog())
                      return false;
                  modalGone = true;
                  // Read once the dialog has closed, when Cancel has had its whole effect on the
                  // pool.
                  PPool* pool = activeProjectOf(*application)->getRoot()->getPool();
                  for (int32_t i = 0; i < pool->countMedia("PAudioClip"); ++i)
                      names.push_back(pool->getMediaAt(i, "PAudioClip")->getName().text());
                  return true;
              }});
    application->release();

    EXPECT_EQ(drives, std::vector<std::string>{image});
    // The rates are multiples of audio speed, 44100 frames of 4 bytes a second: 176400 / 1024 is
    // 172.27 KB. Twice and four times that give the next two, and eight times is 1411200 bytes,
    // shown as 1.35 MB.
    EXPECT_EQ(speeds,
              (std::vector<std::string>{"172.27 KB/sec", "344.53 KB/sec", "689.06 KB/sec", "1.35 MB/sec", "Fastest"}));
    EXPECT_EQ(firstName, "Track 01") << "an empty file name names the tracks as the translated \"Track\"";
    // An ASSERT, because the next check reads the second entry.
    ASSERT_EQ(grabbed.size(), 2u);
    EXPECT_EQ(std::filesystem::path(grabbed[1]).filename(), "Track 02.wav");
    EXPECT_TRUE(filesThere);
    EXPECT_TRUE(modalGone);
    // The same paths existed before Cancel, so their absence now is the dialog's doing.
    for (const std::string& file : grabbed)
        EXPECT_FALSE(std::filesystem::exists(file)) << "Cancel removes " << file;
    EXPECT_EQ(names.size(), clipsBefore) << "the pool gains nothing";
}

// Play on a chosen track plays it through the program's player on the audio device: the
// button turns into Stop, Grab and Eject are off, and the bar's position line moves on with
// what the device played; Stop brings the dialog back.
TEST_F(AudioCDImport, PlayPlaysTheChosenTrackAndStopEndsIt)
{
    // Made before the program starts and, as a local, destroyed after its release, so the device
    // is there for as long as the program may play on it.
    VirtualDeviceDriver audio;
    DeviceClockFollower clock{audio};
    PApplication* application = startOnTheImage();
    ASSERT_NE(application, nullptr);
    PAudioCDGrabbingDialog* dialog = nullptr;
    bool playing = false, stopTitled = false, grabOff = false, ejectOff = false, idleAgain = false;
    std::string shownLabel;
    std::vector<float> positions;
    double deviceSecondsAtPlay = 0.0, deviceSecondsAtStop = 0.0, trackSeconds = 0.0;
    bool stoppedPlaying = false;
    runSteps(*application,
             {[&] { return host.scriptMenuChoice({"File", "Import", "Audio CD..."}); },
              [&] {
                  dialog = dynamic_cast<PAudioCDGrabbingDialog*>(UDesktop::getDesktop()->getModalDialog());
                  if (!dialog || !dialog->isShown() || dialog->getTrackList()->getRowCount() == 0)
                      return false;
                  // Row 1 is the second track. Clicking its Grab cell also makes it the track that
                  // Play uses.
                  host.click(cellCentre(dialog->getTrackList(), PAudioCDGrabbingDialog::kGrabColumn, 1)).hold(200);
                  return true;
              },
              [&] {
                  // The selected track counts from 0 while the label counts from 1, so track 1
                  // here is shown as "02".
                  if (dialog->getSelectedTrack() != 1 || !dialog->getPlayControls())
                      return false;
                  shownLabel = dialog->getPlayControls()->getTrackLabel()->getName().text();
                  host.click(centreOf(dialog->getPlayControls()->getPlayButton())).hold(100);
                  return true;
              },
              [&] {
                  // The click on Play takes effect on a later pass, and the button states below
                  // are only meaningful once the dialog is busy.
                  if (!dialog->isBusy())
                      return false;
                  // Both sides must agree: the bar follows the playback, and the grabber is busy
                  // with playing and not with a grab.
                  playing = dialog->getPlayBar()->isPlaying() && dialog->getGrabber()->hasFlag(AudioCDGrabber::kPlaying);
                  stopTitled = std::string(dialog->getPlayControls()->getPlayButton()->getName().text()) == "Stop";
                  grabOff = !dialog->getGrabButton()->isEnabled();
                  ejectOff = !dialog->getPlayControls()->getEjectButton()->isEnabled();
                  // The zero point for the device's time. Playback began slightly before this
                  // reading, which the tolerance in the last check allows for.
                  deviceSecondsAtPlay = audio.seconds();
                  // The length is in sectors, 75 to the second: a track of 225 sectors would last
                  // 3 seconds.
                  trackSeconds = double(dialog->getGrabber()->getTrackLength(1)) / AudioCDGrabber::kSectorsPerSecond;
                  return true;
              },
              // The device plays on: the idle passes move the line along the track.
              stepFollowingTheDevice(host, clock,
                                     [&] {
                                         const float at = dialog->getPlayBar()->getPosition();
                                         // Passes that find the line where it was add nothing, so
                                         // three entries mean that it moved at least twice.
                                         if (positions.empty() || positions.back() != at)
                                             positions.push_back(at);
                                         // Half a second of the frames the player holds from
                                         // the start: what the device plays of them needs no
                                         // more writes in time.
                                         return audio.seconds() - deviceSecondsAtPlay >= 0.5 && positions.size() >= 3;
                                     }),
              [&] {
                  // Read after the last position was noted, so that position cannot be later than
                  // this time.
                  deviceSecondsAtStop = audio.seconds();
                  // True when the track was still playing as Stop was about to be clicked. A track
                  // that ended by itself leaves it false.
                  stoppedPlaying = dialog->isBusy();
                  // The button carries both actions. Clicked on an idle dialog it would start the
                  // track again, and the next step would wait for an end that Stop was meant to
                  // bring.
                  if (stoppedPlaying)
                      host.click(centreOf(dialog->getPlayControls()->getPlayButton())).hold(100);
                  return true;
              },
              stepFollowingTheDevice(host, clock,
                                     [&] {
                                         // The dialog and the grabber may finish on different
                                         // passes, so the button states are read only when both
                                         // are idle.
                                         if (dialog->isBusy() || dialog->getGrabber()->isBusy())
                                             return false;
                                         idleAgain = std::string(dialog->getPlayControls()->getPlayButton()->getName().text()) ==
                                                         "Play" &&
                                                     dialog->getGrabButton()->isEnabled() &&
                                                     !dialog->getPlayBar()->isPlaying();
                                         // The dialog is modal, so it has to be closed for the
                                         // program to come to its end.
                                         host.click(centreOf(dialog->getCancelButton())).hold(200);
                                         return true;
                                     }),
              [&] { return UDesktop::getDesktop()->getModalDialog() == nullptr; }});
    application->release();

    EXPECT_EQ(shownLabel, "02");
    EXPECT_TRUE(playing) << "Play did not start the track";
    EXPECT_TRUE(stopTitled);
    EXPECT_TRUE(grabOff);
    EXPECT_TRUE(ejectOff);
    EXPECT_TRUE(idleAgain);
    EXPECT_TRUE(stoppedPlaying) << "the track stopped before Stop";
    // Track 2 lasts about 3 s: half a second of the device moves the line a sixth along the
    // bar from the track's start, and never ahead of what the device played.
    ASSERT_GT(trackSeconds, 2.0);
    // Also guards the reads of the last position below, which need a list that is not empty.
    ASSERT_GE(positions.size(), 3u) << "the bar's line stood still";
    // Neighbours in the list always differ, so sorted here means that the line moved forward at
    // each step.
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    EXPECT_GT(positions.back(), 0.0f);
    // After 0.5 s of a 3 s track the limit is 0.167 + 0.01. The added hundredth of the bar stands
    // for 0.03 s, room for the playback that came before the first time reading.
    EXPECT_LE(positions.back(), float((deviceSecondsAtStop - deviceSecondsAtPlay) / trackSeconds) + 0.01f);
}

} } // namespace
} // namespace lumetra::testing
