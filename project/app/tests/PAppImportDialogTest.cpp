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
#include "platform/ui/KeyCodes.h"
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

// Each kind of dialog opens in the folder its last choice came from, in this program and in
// the next one: an audio file chosen in a folder opened by a double click brings the next
// Import Audio back there, a movie chosen in another folder does the same for Import
// Videofile alone, and a dialog left with Esc after a walk to a third folder changes what
// its kind remembers in nothing.
TEST_F(ImportDialog, TheNextDialogOfAKindOpensInTheFolderOfItsLastChoice)
{
    const std::filesystem::path takes = home() / "Takes", films = home() / "Films";
    for (const std::filesystem::path& folder : {takes, films, home() / "Elsewhere"})
        std::filesystem::create_directories(folder);
    test::writeAudio((takes / "Take.aif").string(), 1, std::vector<int16_t>(22050, 1000));
    ASSERT_FALSE(makeImportMovie(films).empty()) << "ffmpeg made no movie";
    const int32_t mode = PPool::getImportMode();
    PPool::setImportMode(PPool::kImportNothing);
    const std::vector<std::string> importAudio{"File", "Import", "Audio File..."};
    const std::vector<std::string> importVideo{"File", "Import", "Videofile..."};
    // Where each dialog opened, in the order they were opened.
    std::vector<std::string> opened;
    UFileDialog* dialog = nullptr;
    const auto shownDialog = [&] {
        dialog = UFileDialog::getRunning();
        return dialog && (dialog->getState() & UWindow::kStateDrawn) && scriptPlayed(host);
    };
    const auto rowOf = [&](const std::string& name) -> std::optional<raster::Point> {
        const auto& entries = dialog->getList()->getEntries();
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].name == name)
                return rowOnDesktop(*dialog->getList(), int32_t(i));
        ADD_FAILURE() << dialog->getFolder() << " shows no " << name << " but "
                      << ::testing::PrintToString(namesOf(entries));
        return std::nullopt;
    };
    const AppStep dialogGone = [&] { return !UFileDialog::getRunning() && scriptPlayed(host); };
    // The menu item, and a note of the folder its dialog opens in.
    const auto openDialog = [&](const std::vector<std::string>& item, std::vector<AppStep>& steps) {
        steps.push_back([&, item] { return scriptPlayed(host) && host.scriptMenuChoice(item); });
        steps.push_back([&] {
            if (!shownDialog())
                return false;
            opened.push_back(dialog->getFolder());
            return true;
        });
    };
    const auto clickUp = [&] {
        const URect up = dialog->getLayout().up;
        UPoint at((up.left + up.right) / 2, (up.top + up.bottom) / 2);
        dialog->localToGlobal(at);
        host.click(raster::pt(at.x, at.y)).hold(300);
    };
    // From the folder the dialog shows: "Up" when asked, a double click into the folder, then
    // a click on the file and OK, or Esc without a file.
    const auto walk = [&](bool up, const std::filesystem::path& folder, const std::string& file,
                          std::vector<AppStep>& steps) {
        if (up) {
            steps.push_back([&] {
                clickUp();
                return true;
            });
            steps.push_back([&] { return shownDialog() && dialog->getFolder() == home().string(); });
        }
        steps.push_back([&, folder] {
            if (!shownDialog())
                return false;
            if (const std::optional<raster::Point> row = rowOf(folder.filename().string()))
                host.doubleClick(*row).hold(300);
            else
                dialog->cancel();
            return true;
        });
        steps.push_back([&, folder, file] {
            if (!UFileDialog::getRunning())
                return true;
            if (!shownDialog() || dialog->getFolder() != folder.string())
                return false;
            if (file.empty())
                host.key(ui::kKeyEscape);
            else if (const std::optional<raster::Point> row = rowOf(file))
                host.click(*row).hold(300).click(centreOf(dialog->getDefaultButton())).hold(300);
            else
                dialog->cancel();
            return true;
        });
        steps.push_back(dialogGone);
    };
    const auto leave = [&](std::vector<AppStep>& steps) {
        steps.push_back([&] {
            host.key(ui::kKeyEscape);
            return true;
        });
        steps.push_back(dialogGone);
    };

    folders.installProgramSkin();
    const std::string project = makeDemoProject(folders.root() / "demo");
    ASSERT_FALSE(project.empty());
    auto* application = new PApplication();
    application->setStartupProjects({project});
    MRoot* root = nullptr;
    size_t audioBefore = 0, audioAdded = 0, videoBefore = 0, videoAdded = 0;
    std::vector<AppStep> steps{[&] {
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
                                   audioBefore = audioEventsOf(root).size();
                                   videoBefore = videoEventsIn(root);
                                   return true;
                               }};
    openDialog(importAudio, steps); // home, the first time
    walk(false, takes, "Take.aif", steps);
    openDialog(importVideo, steps); // no folder of its own yet: the last dialog's
    walk(true, films, "Clouds.mov", steps);
    openDialog(importAudio, steps); // Takes
    walk(true, home() / "Elsewhere", "", steps);
    openDialog(importAudio, steps); // still Takes
    leave(steps);
    openDialog(importVideo, steps); // Films
    leave(steps);
    steps.push_back([&] {
        audioAdded = audioEventsOf(root).size() - audioBefore;
        videoAdded = videoEventsIn(root) - videoBefore;
        return true;
    });
    runSteps(*application, steps);
    application->release();
    EXPECT_EQ(audioAdded, 1u) << "the take chosen was not imported";
    EXPECT_EQ(videoAdded, 1u) << "the movie chosen was not imported";
    EXPECT_EQ(opened, (std::vector<std::string>{home().string(), takes.string(), takes.string(), takes.string(),
                                                films.string()}))
        << "Import Audio, Import Videofile, Import Audio twice, Import Videofile";

    // The next program: each kind where it was left.
    opened.clear();
    application = new PApplication();
    application->setStartupProjects({project});
    steps.clear();
    openDialog(importVideo, steps);
    leave(steps);
    openDialog(importAudio, steps);
    leave(steps);
    runSteps(*application, steps);
    application->release();
    PPool::setImportMode(mode);
    EXPECT_EQ(opened, (std::vector<std::string>{films.string(), takes.string()}))
        << "Import Videofile, Import Audio in the next program";
}

}} // namespace
} // namespace lumetra::testing
