// File > Import through the toolkit's own file dialog, as a user imports on a display: the
// menu item, a click on the file in the dialog's list (the preview takes the selection and
// makes a clip of it), OK; the file's event is then on a track of the project, and the
// program lives on past the dialog that lent its path to the preview.
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/SampleEditorScenes.h"
#include "project/app/tests/VideoImportScenes.h"

#include "project/tracks/audio/MAudioEvent.h"
#include "audio/clips/video/MVideoEvent.h"
#include "audio/images/tests/ImageSupport.h"
#include "model/MRoot.h"
#include "model/PPool.h"
#include "project/app/PApplication.h"
#include "project/document/PArrangement.h"
#include "project/document/PAddTracks.h"
#include "ui/controls/UFileDialog.h"
#include "ui/windows/UDesktop.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class ImportDialog : public AppTest {
protected:
    ImportDialog()
    {
        folders.installProgramSkin();
        // The dialog opens in the home folder the first time: the test's own.
        if (const char* home = std::getenv("HOME"))
            oldHome_ = home;
        ::setenv("HOME", home().c_str(), 1);
        std::filesystem::create_directories(home());
        installToolkitFileDialogs();
    }
    ~ImportDialog() override
    {
        dialogs::setBackend(nullptr);
        if (oldHome_)
            ::setenv("HOME", oldHome_->c_str(), 1);
        else
            ::unsetenv("HOME");
    }
    std::filesystem::path home() const { return folders.root() / "home"; }

    struct Outcome {
        bool dialogSeen = false;
        bool clicked = false;
        std::vector<std::string> selected;
        bool dialogGone = false;
        size_t audioBefore = 0, audioAfter = 0, videoBefore = 0, videoAfter = 0;
    };
    // Chooses the menu item, clicks the file's row in the dialog, then OK; for audio the
    // sine's track is clicked first, as the track that takes the file at the cursor.
    Outcome importThroughTheDialog(const std::vector<std::string>& item, const std::string& fileName,
                                   bool chooseTheSinesTrack);

private:
    std::optional<std::string> oldHome_;
};

size_t videoEventsIn(MRoot* root)
{
    size_t count = 0;
    for (MTrackEvent* track : root ? PAddTracks::listTracks(root) : std::vector<MTrackEvent*>{}) {
        MDataNode* node = track->getNode();
        for (int32_t e = 0; node && e < node->getEventCount(); ++e)
            count += dynamic_cast<MVideoEvent*>(node->getEvent(e)) != nullptr;
    }
    return count;
}

std::vector<std::string> namesOf(const std::vector<dialogs::FolderEntry>& entries)
{
    std::vector<std::string> names;
    for (const dialogs::FolderEntry& entry : entries)
        names.push_back(entry.name);
    return names;
}

raster::Point rowOnDesktop(const UFileEntryList& list, int32_t row)
{
    const URect at = onDesktop(list);
    return raster::pt(at.left + 40, at.top + (row - list.getTopRow()) * UFileEntryList::kRowHeight +
                                         UFileEntryList::kRowHeight / 2);
}

ImportDialog::Outcome ImportDialog::importThroughTheDialog(const std::vector<std::string>& item,
                                                           const std::string& fileName, bool chooseTheSinesTrack)
{
    Outcome outcome;
    PApplication* application = startOnTheDemo();
    if (!application) {
        ADD_FAILURE() << "no demo";
        return outcome;
    }
    MRoot* root = nullptr;
    UFileDialog* dialog = nullptr;
    runSteps(*application,
             {[&] {
                  if (!chooseTheSinesTrack)
                      return true;
                  const std::optional<raster::Point> onSine = sineOnDesktop(*application);
                  if (!onSine)
                      return false;
                  host.click(*onSine).hold(300);
                  return true;
              },
              [&] {
                  if (!scriptPlayed(host))
                      return false;
                  root = activeProjectOf(*application)->getRoot();
                  outcome.audioBefore = audioEventsOf(root).size();
                  outcome.videoBefore = videoEventsIn(root);
                  return host.scriptMenuChoice(item);
              },
              [&] {
                  dialog = UFileDialog::getRunning();
                  if (!dialog || !(dialog->getState() & UWindow::kStateDrawn))
                      return false;
                  outcome.dialogSeen = true;
                  const auto& entries = dialog->getList()->getEntries();
                  for (size_t i = 0; i < entries.size(); ++i)
                      if (entries[i].name == fileName) {
                          host.click(rowOnDesktop(*dialog->getList(), int32_t(i))).hold(300);
                          outcome.clicked = true;
                      }
                  if (!outcome.clicked) {
                      ADD_FAILURE() << "the dialog shows " << dialog->getFolder() << " with "
                                    << ::testing::PrintToString(namesOf(entries));
                      dialog->cancel();
                  }
                  return true;
              },
              [&] {
                  if (!outcome.clicked)
                      return true;
                  if (!scriptPlayed(host) || dialog->getList()->getSelection().empty())
                      return false;
                  for (int32_t index : dialog->getList()->getSelection())
                      outcome.selected.push_back(dialog->getList()->getEntries()[size_t(index)].name);
                  host.click(centreOf(dialog->getDefaultButton())).hold(300);
                  return true;
              },
              [&] {
                  if (UFileDialog::getRunning() || !scriptPlayed(host))
                      return false;
                  outcome.dialogGone = true;
                  outcome.audioAfter = audioEventsOf(root).size();
                  outcome.videoAfter = videoEventsIn(root);
                  return true;
              }});
    application->release();
    return outcome;
}

TEST_F(ImportDialog, AnAudioFileClickedInTheDialogLandsOnATrack)
{
    test::writeAudio((home() / "Take.aif").string(), 1, std::vector<int16_t>(22050, 1000));
    ASSERT_TRUE(std::filesystem::exists(home() / "Take.aif"));
    // The take is used where it lies, as the preferences' "On Import Audiofile" may say: the
    // copy's question is not what this test is about.
    const int32_t mode = PPool::getImportMode();
    PPool::setImportMode(PPool::kImportNothing);
    const Outcome outcome = importThroughTheDialog({"File", "Import", "Audio File..."}, "Take.aif", true);
    PPool::setImportMode(mode);
    EXPECT_TRUE(outcome.dialogSeen);
    ASSERT_TRUE(outcome.clicked) << "the dialog does not list Take.aif";
    EXPECT_EQ(outcome.selected, std::vector<std::string>{"Take.aif"});
    EXPECT_TRUE(outcome.dialogGone);
    EXPECT_EQ(outcome.audioAfter, outcome.audioBefore + 1);
}

TEST_F(ImportDialog, AMovieClickedInTheDialogLandsOnTheVideoTrack)
{
    const std::string movie = makeImportMovie(home());
    ASSERT_FALSE(movie.empty()) << "ffmpeg made no movie";
    const Outcome outcome = importThroughTheDialog({"File", "Import", "Videofile..."}, "Clouds.mov", false);
    EXPECT_TRUE(outcome.dialogSeen);
    ASSERT_TRUE(outcome.clicked) << "the dialog does not list Clouds.mov";
    EXPECT_EQ(outcome.selected, std::vector<std::string>{"Clouds.mov"});
    EXPECT_TRUE(outcome.dialogGone);
    EXPECT_EQ(outcome.videoAfter, outcome.videoBefore + 1);
}

}} // namespace
} // namespace lumetra::testing
