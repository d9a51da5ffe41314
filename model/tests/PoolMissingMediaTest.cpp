// Missing media and moved projects, on real folders: checking and re-binding files, the
// search folders, the missing-files panel hook, and the working directory of a project
// opened where it was saved, moved whole, copied, or with its folder gone; the project
// folder dialog and its free-space questions.
#include "model/tests/PoolTestSupport.h"
#include "model/tests/ProjectFixture.h"

#include "framework/trees/FNPathMapper.h"
#include "platform/dialogs/Alerts.h"
#include "platform/dialogs/FileDialogs.h"
#include "platform/dialogs/Progress.h"
#include "platform/fsmeta/FsMeta.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using test::clipAt;
using test::nativePath;
using test::PAudioClip;
using test::Ref;
using testing::TempFolder;
using testing::writeFile;
namespace fs = std::filesystem;

class PoolMissingMediaTest : public test::ProjectFixture {
protected:
    void SetUp() override
    {
        ProjectFixture::SetUp();
        test::registerClipDoubles();
        dialogs::setAlertBackend(&alerts);
        dialogs::setProgressBackend(&progress);
        dialogs::setBackend(&files);
        library = new PPool(nullptr);
    }
    void TearDown() override
    {
        library->release();
        dialogs::setAlertBackend(nullptr);
        dialogs::setProgressBackend(nullptr);
        dialogs::setBackend(nullptr);
        fsmeta::setVolumeSpaceForTesting(nullptr);
        PPool::resetForTesting();
        ProjectFixture::TearDown();
    }
    PAudioClip* addClip(const std::string& file)
    {
        Ref<PAudioClip> clip(clipAt(file, 100));
        auto* added = clip.get(); // the pool keeps a reference of its own
        library->addMedia(added);
        return added;
    }
    static std::string fileOf(const PMediaDescriptor* item) { return item->getFile(0)->fullPath().text(); }
    std::string workingDirectory() const
    {
        return library->getFolderPath() ? library->getFolderPath()->fullPath().text() : std::string("(none)");
    }
    // A saved library: "<folder>/Audio/kick.wav" and "snare.wav", the document
    // "<folder>/Song.qpl", the working directory "<folder>".
    void saveLibraryIn(const std::string& folder)
    {
        writeFile(folder + "/Audio/kick.wav", "k");
        writeFile(folder + "/Audio/snare.wav", "s");
        writeFile(folder + "/Song.qpl", "p");
        kick = addClip(folder + "/Audio/kick.wav");
        snare = addClip(folder + "/Audio/snare.wav");
        Ref<FNPath> wd(nativePath(folder, kPathFolder)), document(nativePath(folder + "/Song.qpl"));
        library->setWorkingDirectory(wd.get());
        library->setDocumentPath(document.get());
    }
    bool openFrom(const std::string& document, bool interactive)
    {
        Ref<FNPath> path(nativePath(document));
        return library->checkWorkingDirectory(path.get(), interactive);
    }

    dialogs::ScriptedAlerts alerts;
    dialogs::ScriptedProgress progress;
    dialogs::ScriptedDialogs files;
    TempFolder temp;
    PPool* library = nullptr;
    PAudioClip* kick = nullptr;
    PAudioClip* snare = nullptr;
};

TEST_F(PoolMissingMediaTest, CheckFilesReportsOnlyWhenAsked)
{
    writeFile(temp / "a.wav", "a");
    addClip(temp / "a.wav");
    EXPECT_FALSE(library->collectMissingFiles(nullptr));
    EXPECT_TRUE(library->checkFiles(false, false));
    EXPECT_TRUE(alerts.records().empty());
    EXPECT_TRUE(library->checkFiles(true, false));
    ASSERT_EQ(alerts.records().size(), 1u);
    EXPECT_EQ(alerts.records()[0].request.message, "No file is missing!");
}

TEST_F(PoolMissingMediaTest, OneRebindRepointsEveryItemOnAFile)
{
    PAudioClip* first = addClip(temp / "old/take.wav");
    Ref<PAudioClip> second(clipAt(temp / "old/take.wav", 100));
    library->assignVersion(second.get());
    library->addMedia(second.get());
    std::vector<FNPath*> missing;
    ASSERT_TRUE(library->collectMissingFiles(&missing));
    ASSERT_EQ(missing.size(), 1u) << "the path is listed once";
    for (FNPath* path : missing)
        path->release();

    writeFile(temp / "new/take.wav", "t");
    Ref<FNPath> oldPath(nativePath(temp / "OLD/TAKE.WAV")), newPath(nativePath(temp / "new/take.wav"));
    library->clearModified();
    EXPECT_TRUE(library->rebindFile(oldPath.get(), newPath.get()));
    EXPECT_EQ(fileOf(first), temp / "new/take.wav");
    EXPECT_EQ(fileOf(second.get()), temp / "new/take.wav");
    EXPECT_EQ(second->getFileStatus(), PMediaDescriptor::kStatusPresent);
    EXPECT_TRUE(library->isModified());
    EXPECT_FALSE(library->collectMissingFiles(nullptr));

    // To a file that does not exist: re-pointed all the same, and a failure.
    Ref<FNPath> gone(nativePath(temp / "gone/take.wav"));
    EXPECT_FALSE(library->rebindFile(newPath.get(), gone.get()));
    EXPECT_EQ(fileOf(first), temp / "gone/take.wav");
    EXPECT_FALSE(library->rebindFile(newPath.get(), gone.get())) << "nothing uses it any more";
}

TEST_F(PoolMissingMediaTest, SearchFoldersFindFilesFourLevelsDownNotFive)
{
    writeFile(temp / "search/a/b/c/d/deep4.wav", "4");
    writeFile(temp / "search/a/b/c/d/e/deep5.wav", "5");
    writeFile(temp / "search/a/b/c/deep3.wav", "3");
    PAudioClip* three = addClip("/lost/Audio/deep3.wav");
    PAudioClip* four = addClip("/lost/Other/deep4.wav");
    PAudioClip* five = addClip("/lost/Audio/deep5.wav");
    Ref<FNPath> search(nativePath(temp / "search", kPathFolder));
    EXPECT_TRUE(library->addSearchFolder(search.get()));
    EXPECT_FALSE(library->checkFiles(false, true)) << "one file stays missing";
    EXPECT_EQ(fileOf(three), temp / "search/a/b/c/deep3.wav");
    EXPECT_EQ(fileOf(four), temp / "search/a/b/c/d/deep4.wav") << "a missing file is found in any folder";
    EXPECT_EQ(fileOf(five), "/lost/Audio/deep5.wav");
    EXPECT_EQ(five->getFileStatus(), PMediaDescriptor::kStatusMissing);
    EXPECT_TRUE(alerts.records().empty()) << "only a report of nothing missing speaks";
}

TEST_F(PoolMissingMediaTest, WhatStaysMissingGoesToThePanel)
{
    static std::vector<std::string> handed;
    static std::string found;
    handed.clear();
    found = temp / "located.wav";
    writeFile(found, "l");
    addClip("/lost/one.wav");
    addClip("/lost/two.wav");
    PPoolHooks hooks;
    hooks.locateMissingFiles = [](PPool* pool, const std::vector<FNPath*>& missing) {
        for (FNPath* path : missing)
            handed.push_back(path->fullPath().text());
        Ref<FNPath> located(nativePath(found));
        pool->rebindFile(missing[0], located.get());
    };
    PPool::setHooks(hooks);
    EXPECT_FALSE(library->checkFiles(true, false));
    EXPECT_EQ(handed, (std::vector<std::string>{"/lost/one.wav", "/lost/two.wav"}));
    EXPECT_EQ(library->countMedia(), 2);
    EXPECT_TRUE(library->removeMissingFiles());
    EXPECT_EQ(library->countMedia(), 1);
    EXPECT_EQ(fileOf(library->getMediaAt(0)), found);
    EXPECT_FALSE(library->removeMissingFiles());
}

TEST_F(PoolMissingMediaTest, AProjectOpenedWhereItWasSavedKeepsEverything)
{
    saveLibraryIn(temp / "Song");
    EXPECT_TRUE(openFrom(temp / "Song/Song.qpl", true));
    EXPECT_EQ(workingDirectory(), temp / "Song");
    EXPECT_EQ(fileOf(kick), temp / "Song/Audio/kick.wav");
    EXPECT_EQ(library->getPathMappers().size(), 1u) << "only the search mapper";
    EXPECT_TRUE(alerts.records().empty());
    EXPECT_TRUE(progress.records().empty());
}

TEST_F(PoolMissingMediaTest, AProjectMovedWholeFollowsSilently)
{
    saveLibraryIn(temp / "Song");
    fs::rename(temp / "Song", temp / "Moved");
    EXPECT_TRUE(openFrom(temp / "Moved/Song.qpl", true));
    EXPECT_EQ(workingDirectory(), temp / "Moved");
    EXPECT_EQ(fileOf(kick), temp / "Moved/Audio/kick.wav");
    EXPECT_EQ(fileOf(snare), temp / "Moved/Audio/snare.wav");
    EXPECT_EQ(kick->getFileStatus(), PMediaDescriptor::kStatusPresent);
    EXPECT_STREQ(library->getDocumentPath()->fullPath().text(), (temp / "Moved/Song.qpl").c_str());
    EXPECT_TRUE(alerts.records().empty());
}

TEST_F(PoolMissingMediaTest, ACopiedProjectAsksForItsFolder)
{
    struct Case {
        const char* button;
        bool result;
        const char* folder;
    };
    const Case cases[] = {{"New (1)", true, "Copy"}, {"Old (2)", true, "Song"}, {"Cancel", false, "Song"}};
    // A fresh library saved in "Song" of the place, copied whole to "Copy".
    auto copiedLibrary = [this](const TempFolder& place) {
        library->release();
        library = new PPool(nullptr);
        alerts.clear();
        saveLibraryIn(place / "Song");
        fs::copy(place / "Song", place / "Copy", fs::copy_options::recursive);
    };
    for (const Case& c : cases) {
        TempFolder place;
        copiedLibrary(place);
        alerts.press(c.button);
        EXPECT_EQ(openFrom(place / "Copy/Song.qpl", true), c.result) << c.button;
        EXPECT_EQ(workingDirectory(), place / c.folder) << c.button;
        ASSERT_EQ(alerts.records().size(), 1u);
        const std::string& message = alerts.records()[0].request.message;
        EXPECT_NE(message.find("Document path is: " + place / "Copy/Song.qpl"), std::string::npos) << message;
        EXPECT_NE(message.find("New (1):\t" + place / "Copy\n"), std::string::npos) << message;
        EXPECT_NE(message.find("Old (2):\t" + place / "Song"), std::string::npos) << message;
        EXPECT_EQ(alerts.records()[0].request.buttons, (std::vector<std::string>{"New (1)", "Old (2)", "Cancel"}));
        // Present files follow the copy when a mapper finds them there.
        if (c.result) {
            EXPECT_EQ(fileOf(kick), place / "Copy/Audio/kick.wav") << c.button;
        }
    }
    // Not interactive: the moved folder is taken without a question.
    TempFolder place;
    copiedLibrary(place);
    EXPECT_TRUE(openFrom(place / "Copy/Song.qpl", false));
    EXPECT_EQ(workingDirectory(), place / "Copy");
    EXPECT_TRUE(alerts.records().empty());
}

TEST_F(PoolMissingMediaTest, AGoneFolderNamedLikeTheDocumentsFolderIsReplaced)
{
    // Stored where nothing is left, and with document paths the mapper cannot relate.
    Ref<FNPath> wd(nativePath("/nowhere/Song", kPathFolder)), document(nativePath("/nowhere/Other/Old.qpl"));
    library->setWorkingDirectory(wd.get());
    library->setDocumentPath(document.get());
    PAudioClip* item = addClip("/nowhere/Song/Audio/kick.wav");
    writeFile(temp / "Song/Audio/kick.wav", "k");
    EXPECT_TRUE(openFrom(temp / "Song/New.qpl", false));
    EXPECT_EQ(workingDirectory(), temp / "Song");
    EXPECT_EQ(fileOf(item), temp / "Song/Audio/kick.wav") << "found through the working directory's Audio";

    // Another name, not interactive: no folder is left.
    library->setWorkingDirectory(wd.get());
    EXPECT_FALSE(openFrom(temp / "Elsewhere/New.qpl", false));
    EXPECT_TRUE(alerts.records().empty());
    // Interactive: the project folder dialog; cancelled, the open gives up.
    EXPECT_FALSE(openFrom(temp / "Elsewhere/Newer.qpl", true));
    ASSERT_EQ(files.requests().size(), 1u);
    EXPECT_EQ(files.requests()[0].title, "Set Project Folder");
}

TEST_F(PoolMissingMediaTest, ManyItemsShowProgressFewTheBusyCursor)
{
    for (int32_t count : {40, 41}) {
        library->release();
        library = new PPool(nullptr);
        progress.clear();
        for (int32_t i = 0; i < count; ++i)
            addClip(temp / ("take" + std::to_string(i) + ".wav"));
        Ref<FNPath> wd(nativePath(temp.path(), kPathFolder));
        library->setWorkingDirectory(wd.get());
        EXPECT_TRUE(openFrom(temp / "Song.qpl", true));
        if (count == 40) {
            EXPECT_TRUE(progress.records().empty());
        } else {
            ASSERT_EQ(progress.records().size(), 1u);
            const dialogs::ProgressRecord& shown = progress.records()[0];
            EXPECT_EQ(shown.request.title, "Connecting Media...");
            EXPECT_EQ(shown.texts, std::vector<std::string>{"Song.qpl"});
            EXPECT_EQ(shown.updates, 41);
            EXPECT_TRUE(shown.ended);
        }
    }
    EXPECT_FALSE(library->checkWorkingDirectory(nullptr, true));
}

TEST_F(PoolMissingMediaTest, ProjectFolderDialogWeighsTheFreeSpace)
{
    const std::string chosen = temp / "Project";
    struct Case {
        uint64_t freeBytes;
        const char* press; // nullptr: no question
        bool chosenBack;
        const char* question;
    };
    const uint64_t minute = PPool::kBytesPerRecordMinute;
    const Case cases[] = {
        {10 * minute, nullptr, true, ""},
        {10 * minute - 1, "Continue", true, "There is only about 9 minute(s) of recording time left"},
        {minute, "Cancel", false, "There is only about 1 minute(s)"},
        {minute - 1, "Cancel", false, "The disk you have selected does not have enough free space!"},
    };
    for (const Case& c : cases) {
        alerts.clear();
        fsmeta::setVolumeSpaceForTesting(&c.freeBytes);
        files.choose({chosen});
        if (c.press)
            alerts.press(c.press);
        Ref<FNPath> folder(PPool::chooseProjectFolder(nullptr));
        EXPECT_EQ(folder != nullptr, c.chosenBack) << c.freeBytes;
        if (folder) {
            EXPECT_EQ(folder->fullPath().text(), chosen);
        }
        ASSERT_EQ(alerts.records().size(), c.press ? 1u : 0u) << c.freeBytes;
        if (c.press) {
            EXPECT_EQ(alerts.records()[0].request.message.rfind(c.question, 0), 0u) << alerts.records()[0].request.message;
        }
    }
    EXPECT_TRUE(fs::is_directory(chosen)) << "a new folder is made";
    // "Select Other" asks again.
    alerts.clear();
    const uint64_t nothing = 0;
    fsmeta::setVolumeSpaceForTesting(&nothing);
    files.choose({chosen});
    files.choose({chosen});
    alerts.press("Select Other");
    alerts.press("Cancel");
    EXPECT_EQ(Ref<FNPath>(PPool::chooseProjectFolder(nullptr)), nullptr);
    EXPECT_EQ(alerts.records().size(), 2u);
    EXPECT_EQ(files.pending(), 0u);
}

TEST_F(PoolMissingMediaTest, AReadOnlyProjectFolderIsRefused)
{
    const std::string locked = temp / "Locked";
    fs::create_directories(locked);
    ::chmod(locked.c_str(), 0555);
    files.choose({locked});
    EXPECT_EQ(Ref<FNPath>(PPool::chooseProjectFolder(nullptr)), nullptr) << "then cancelled";
    ASSERT_EQ(alerts.records().size(), 1u);
    EXPECT_EQ(alerts.records()[0].request.message, "The directory you specified is read only!\n\nPlease make a new selection!");
    ::chmod(locked.c_str(), 0755);
}

}} // namespace
} // namespace lumetra
