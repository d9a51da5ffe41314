// The pool's own commands, the import entries with their dialogs and remembered folders,
// the import of objects, version numbers and the renaming of media files.
#include "model/tests/PoolImportSupport.h"

#include "foundation/containers/CmLinkedList.h"
#include "foundation/messaging/FMessage.h"
#include "framework/GAction.h"
#include "framework/trees/GTree.h"
#include "platform/dialogs/FileDialogs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using test::FileClip;
using test::PAudioClip;
using test::Ref;
namespace fs = std::filesystem;

// Drives the pool through action messages and direct calls, and checks its items, the files on
// disk and the recorded alerts and dialog requests. The fixture puts a scripted dialog backend in
// place, so a test queues a choice or a cancel before the call that opens the dialog and reads the
// request afterwards. The backend, the import mode, the sound exporter and the volume space are
// not set on the pool object, so a value can outlast the call or the test that set it.
class PoolCommandsTest : public test::PoolMediaFixture {
protected:
    void SetUp() override
    {
        PoolMediaFixture::SetUp();
        dialogs::setBackend(&files);
    }
    void TearDown() override
    {
        // The backend points at a member of this fixture, so it is taken away before the fixture
        // is destroyed; otherwise the next dialog would go through a dangling pointer.
        dialogs::setBackend(nullptr);
        PoolMediaFixture::TearDown();
    }
    // Wraps a category and a name in an action, offers it to the pool as the given message and
    // hands back the pool's answer. The id decides whether the pool is asked about the command or
    // told to carry it out.
    static int32_t send(PPool* target, uint32_t id, const char* category, const char* name)
    {
        FMessage message{id};
        message.setObject("Action", new GAction(category, name), 1);
        return offerMessage(target, &message);
    }
    // Writes a file only where none exists, so a second call with the same path adds another clip
    // on the same file and leaves its content alone. The version and rename tests rely on this to
    // get two users of one file.
    PAudioClip* clipOn(const std::string& file, GTreeEntry* folder = nullptr)
    {
        if (!fs::exists(file))
            testing::writeFile(file, "x");
        Ref<PAudioClip> clip(test::clipAt(file, 10));
        auto* added = clip.get(); // the pool keeps a reference of its own
        pool->addMedia(added, folder);
        return added;
    }

    dialogs::ScriptedDialogs files;
};

TEST_F(PoolCommandsTest, QueriesAnswerByTheStateOfThePool)
{
    // For a query, 1 means that the entry can run now and -1 that it cannot, which includes an
    // unknown Media name such as Other. The answer is 0 for Find with nothing to find, for another
    // category and for a message that carries no action.
    EXPECT_EQ(send(pool, kActionQuery, "Media", "Check Files"), -1);
    EXPECT_EQ(send(pool, kActionQuery, "Media", "Conform Files"), 1);
    EXPECT_EQ(send(pool, kActionQuery, "Media", "Prepare Archive"), -1) << "nothing to archive";
    EXPECT_EQ(send(pool, kActionQuery, "Media", "Empty Trash"), -1);
    EXPECT_EQ(send(pool, kActionQuery, "Media", "Find"), 0) << "nothing to find";
    EXPECT_EQ(send(pool, kActionQuery, "Media", "Other"), -1);
    EXPECT_EQ(send(pool, kActionQuery, "Edit", "Undo"), 0);
    FMessage bare{uint32_t(kActionQuery)};
    EXPECT_EQ(offerMessage(pool, &bare), 0);

    clipOn(project + "/Audio/t.wav", pool->getTrashFolder());
    EXPECT_EQ(send(pool, kActionQuery, "Media", "Prepare Archive"), -1) << "only trash";
    EXPECT_EQ(send(pool, kActionQuery, "Media", "Empty Trash"), 1);
    clipOn(project + "/Audio/a.wav");
    EXPECT_EQ(send(pool, kActionQuery, "Media", "Prepare Archive"), 1);
    // Made without clipOn, so no file is written and the clip counts as missing. That single item
    // turns Check Files on and both Conform Files and Prepare Archive off.
    Ref<PAudioClip> gone(test::clipAt(project + "/Audio/gone.wav", 10));
    pool->addMedia(gone.get());
    EXPECT_EQ(send(pool, kActionQuery, "Media", "Check Files"), 1);
    EXPECT_EQ(send(pool, kActionQuery, "Media", "Conform Files"), -1);
    EXPECT_EQ(send(pool, kActionQuery, "Media", "Prepare Archive"), -1);

    // A pool opened on its own has its own working directory and no root.
    Ref<PPool> library(new PPool(nullptr));
    Ref<FNPath> wd(test::nativePath(outside, kPathFolder));
    library->setWorkingDirectory(wd.get());
    EXPECT_EQ(send(library.get(), kActionQuery, "Media", "Conform Files"), -1);

    // "Get Media" lists every item in tree order.
    CmLinkedList list;
    // The list must not own what it receives, because the items belong to the pool and have to
    // survive the list.
    list.setOwnershipMode(CmContainer::kModeNone);
    FMessage get("Get Media");
    get.setObject("List", &list, 0);
    EXPECT_EQ(offerMessage(pool, &get), 1);
    // The three are t.wav in the trash, a.wav and the missing gone.wav, so neither trash nor
    // missing files are left out.
    EXPECT_EQ(list.getCount(), 3);
}

TEST_F(PoolCommandsTest, EmptyTrashAsksBeforeErasing)
{
    clipOn(project + "/Audio/t.wav", pool->getTrashFolder());
    alerts.press("Cancel");
    // A performed command answers -1 when the user cancels and 0 when it was carried out, so 0
    // here does not mean the same as in a query.
    EXPECT_EQ(send(pool, kActionPerform, "Media", "Empty Trash"), -1);
    EXPECT_TRUE(fs::exists(project + "/Audio/t.wav"));
    alerts.press("Erase");
    EXPECT_EQ(send(pool, kActionPerform, "Media", "Empty Trash"), 0);
    EXPECT_FALSE(fs::exists(project + "/Audio/t.wav"));
    // Entry 0 is the alert that was cancelled; the one answered with Erase follows it.
    EXPECT_EQ(alerts.records()[0].request.message, "Warning! Continuing will erase files!");
    EXPECT_EQ(alerts.records()[0].request.kind, dialogs::AlertKind::caution);
}

TEST_F(PoolCommandsTest, VersionsAndRenumbering)
{
    PAudioClip* first = clipOn(project + "/Audio/v.wav");
    PAudioClip* second = clipOn(project + "/Audio/v.wav");
    // Both clips share v.wav. This call gives the second one number 1, and newVersion then adds a
    // third item with number 2.
    pool->assignVersion(second);
    EXPECT_TRUE(pool->newVersion(first));
    std::vector<PMediaDescriptor*> items;
    // The pointers are collected before the move, so items[1] and items[2] still name the same
    // clips after the tree order has changed.
    pool->collectMedia(items);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0]->getVersion(), 0);
    EXPECT_EQ(items[1]->getVersion(), 1);
    EXPECT_EQ(items[2]->getVersion(), 2);
    EXPECT_EQ(pool->findEntry(items[2])->getParent(), pool->findEntry(first)->getParent());
    // Moved behind the third, the second takes number 2 when the numbers are given again.
    GTreeEntry* later = pool->getTree()->addEntry(pool->getTree()->getRoot(), "Later");
    ASSERT_TRUE(pool->getTree()->moveEntry(pool->findEntry(items[1]), later));
    pool->renumberVersions();
    EXPECT_EQ(items[0]->getVersion(), 0);
    EXPECT_EQ(items[2]->getVersion(), 1);
    EXPECT_EQ(items[1]->getVersion(), 2);
    // A descriptor without a path that was never added to the pool also counts as the sole user.
    EXPECT_TRUE(pool->isOnlyUserOfFile(Ref<PMediaDescriptor>(new PMediaDescriptor).get()));
}

TEST_F(PoolCommandsTest, RenamingKeepsTheExtensionAndFollowsEveryUser)
{
    PAudioClip* take = clipOn(project + "/Audio/take.wav");
    PAudioClip* version = clipOn(project + "/Audio/take.wav");
    // The new name comes without an extension, and .wav is kept from the old file. Both clips must
    // follow, or the second would point to a take.wav that is gone.
    EXPECT_TRUE(pool->renameMediaFile(take, "bass", true));
    EXPECT_EQ(fileOf(take), project + "/Audio/bass.wav");
    EXPECT_EQ(fileOf(version), project + "/Audio/bass.wav");
    EXPECT_TRUE(fs::exists(project + "/Audio/bass.wav"));
    EXPECT_FALSE(fs::exists(project + "/Audio/take.wav"));
    EXPECT_TRUE(pool->isModified());

    // The distinct content shows at the end that neither refused rename wrote over the existing
    // file.
    testing::writeFile(project + "/Audio/lead.wav", "other");
    EXPECT_FALSE(pool->renameMediaFile(take, "lead", false));
    EXPECT_TRUE(alerts.records().empty()) << "not interactive";
    EXPECT_FALSE(pool->renameMediaFile(take, "lead", true));
    ASSERT_EQ(alerts.records().size(), 1u);
    EXPECT_EQ(alerts.records()[0].request.message, "lead.wav already exists!");
    EXPECT_EQ(testing::readFile(project + "/Audio/lead.wav"), "other");
}

TEST_F(PoolCommandsTest, NamesThatAreNoPlainNamesAreRefused)
{
    PAudioClip* take = clipOn(project + "/Audio/take.wav");
    // The folder exists, so sub/x is refused for its separator and not because the target folder
    // is absent.
    fs::create_directories(project + "/Audio/sub");
    // An empty name, the two dot names and names with a separator would mean a folder or lead out
    // of the file's own one. Each is refused twice, silently and then with one alert, and the clip
    // keeps its path.
    for (const char* name : {"", ".", "..", "sub/x", "../x", "/tmp/x"}) {
        SCOPED_TRACE(name);
        alerts.clear();
        EXPECT_FALSE(pool->renameMediaFile(take, name, false));
        EXPECT_TRUE(alerts.records().empty());
        EXPECT_FALSE(pool->renameMediaFile(take, name, true));
        ASSERT_EQ(alerts.records().size(), 1u);
        EXPECT_EQ(alerts.records()[0].request.message, "Could not rename the file!");
        EXPECT_EQ(fileOf(take), project + "/Audio/take.wav");
    }
    EXPECT_FALSE(pool->renameMediaFile(take, nullptr, false));
    // A name one character long is a name.
    EXPECT_TRUE(pool->renameMediaFile(take, "x", false));
    EXPECT_EQ(fileOf(take), project + "/Audio/x.wav");
    // In the trash, or without its file, nothing is renamed.
    pool->moveToTrash(take);
    EXPECT_FALSE(pool->renameMediaFile(take, "y", false));
    Ref<PAudioClip> gone(test::clipAt(project + "/Audio/gone.wav", 10));
    pool->addMedia(gone.get());
    alerts.clear();
    alerts.press("Cancel");
    EXPECT_FALSE(pool->renameMediaFile(gone.get(), "z", true));
    EXPECT_EQ(alerts.records()[0].request.message, "The file is missing!");
}

TEST_F(PoolCommandsTest, ImportingTheSameFileTwiceReusesTheItem)
{
    // The mode is set for the class, not for one pool, so the test sets the one it needs instead
    // of relying on what ran before.
    PPool::setImportMode(0);
    ASSERT_TRUE(test::writeAudioFile(project + "/Audio/loop.wav", 44100, 16, 2, 100));
    Ref<FNPath> path(test::nativePath(project + "/Audio/loop.wav"));
    std::vector<PMediaDescriptor*> added;
    EXPECT_TRUE(pool->importMedia({path.get()}, false, &added, "PAudioClip"));
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(pool->countMedia(), 1);
    alerts.press("Reuse");
    std::vector<PMediaDescriptor*> again;
    // The result tells whether something new came in, while the list holds the items to use,
    // reused ones included. A caller that wants the clip must look at the list even after false.
    EXPECT_FALSE(pool->importMedia({path.get()}, false, &again, "PAudioClip")) << "nothing new";
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0], added[0]);
    EXPECT_EQ(pool->countMedia(), 1) << "no second entry";

    // Added directly: marked as created.
    ASSERT_TRUE(test::writeAudioFile(project + "/Audio/grab.wav", 44100, 16, 2, 100));
    Ref<FNPath> grab(test::nativePath(project + "/Audio/grab.wav"));
    std::vector<PMediaDescriptor*> direct;
    EXPECT_TRUE(pool->importMedia({grab.get()}, true, &direct, "PAudioClip"));
    ASSERT_EQ(direct.size(), 1u);
    EXPECT_TRUE(direct[0]->hasMediaFlag(PMediaDescriptor::kCreated));
}

TEST_F(PoolCommandsTest, AFullDiskStopsTheRestOfTheImport)
{
    PPool::setImportMode(2);
    ASSERT_TRUE(test::writeAudioFile(outside + "/a.wav", 44100, 16, 2, 100));
    ASSERT_TRUE(test::writeAudioFile(outside + "/b.wav", 44100, 16, 2, 100));
    Ref<FNPath> a(test::nativePath(outside + "/a.wav")), b(test::nativePath(outside + "/b.wav"));
    const uint64_t none = 0;
    // Reports zero free space until a null pointer lifts the override. The first file then fails
    // and ends the import, which is why two files lead to a single notice.
    fsmeta::setVolumeSpaceForTesting(&none);
    EXPECT_FALSE(pool->importMedia({a.get(), b.get()}, false, nullptr, "PAudioClip"));
    EXPECT_EQ(alerts.records().size(), 1u) << "one notice, not one per file";
    EXPECT_TRUE(PPool::isImportOutOfSpace());
    fsmeta::setVolumeSpaceForTesting(nullptr);
    EXPECT_TRUE(pool->importMedia({a.get()}, false, nullptr, "PAudioClip"));
    EXPECT_FALSE(PPool::isImportOutOfSpace()) << "cleared by the next import";
}

TEST_F(PoolCommandsTest, ImportEntriesUseTheirDialogsAndRememberTheFolder)
{
    PPool::setImportMode(0);
    ASSERT_TRUE(test::writeAudioFile(outside + "/a.wav", 44100, 16, 2, 100));
    ASSERT_TRUE(test::writeAudioFile(outside + "/b.wav", 44100, 16, 2, 100));
    files.cancel();
    EXPECT_FALSE(pool->importAudioFiles());
    files.choose({outside + "/a.wav", outside + "/b.wav"});
    std::vector<PMediaDescriptor*> added;
    EXPECT_TRUE(pool->importAudioFiles(&added));
    EXPECT_EQ(added.size(), 2u);
    // The cancelled dialog is recorded too, so request 0 is the cancelled one and request 1 the
    // one that chose two files.
    ASSERT_EQ(files.requests().size(), 2u);
    EXPECT_EQ(files.requests()[1].title, "Import Audio");
    EXPECT_EQ(files.requests()[1].mode, dialogs::DialogMode::openFiles);
    // The next audio dialog opens where the last one chose.
    files.cancel();
    pool->importMediumFiles();
    EXPECT_EQ(files.requests()[2].title, "Import Medium");
    EXPECT_EQ(files.requests()[2].startFolder, outside);
    files.cancel();
    pool->importVideoFiles();
    EXPECT_EQ(files.requests()[3].title, "Import Video");
    EXPECT_EQ(files.requests()[3].filters.size(), PPool::getVideoFileTypes().size());
    // The video files' four kinds, in kind order, then MPEG-4 and Matroska.
    const char* videoMimes[] = {"video/quicktime", "video/quicktime-dv", "video/x-msvideo", "video/mpeg",
                                "video/mp4",       "video/x-m4v",        "video/x-matroska"};
    // The sizes must match before the loop, which indexes both lists with the same i.
    ASSERT_EQ(PPool::getVideoFileTypes().size(), std::size(videoMimes));
    for (size_t i = 0; i < std::size(videoMimes); ++i)
        EXPECT_STREQ(PPool::getVideoFileTypes()[i].getMimeType(), videoMimes[i]) << i;
    EXPECT_STREQ(PPool::getVideoFileTypes()[3].getAltExtension(), "mpeg");
    // The media types are the audio types plus these seven, with none merged or dropped.
    EXPECT_EQ(PPool::getMediaFileTypes().size(), PPool::getAudioFileTypes().size() + std::size(videoMimes));
}

// The video layer's export as the pool sees it: a new audio file at the target, or none.
std::vector<std::string> exportedTargets;
// Records the target and writes a real audio file there, so the import that follows has something
// to read. The source is ignored, which is why the movie can be a plain text file.
bool exportSound(FNPath*, FNPath* target)
{
    exportedTargets.push_back(target->nativePath());
    return test::writeAudioFile(target->nativePath(), 44100, 16, 2, 100);
}
bool failExport(FNPath*, FNPath*) { return false; }

TEST_F(PoolCommandsTest, AudioFromVideoIsExportedIntoTheAudioFolderAndImported)
{
    const std::string movie = outside + "/clip.mov";
    std::ofstream(movie) << "movie";
    exportedTargets.clear();

    PPool::setVideoSoundExporter(nullptr);
    // The count is taken first so that the check below can show that no dialog was opened.
    const size_t asked = files.requests().size();
    EXPECT_FALSE(pool->importAudioFromVideo()) << "no video layer";
    EXPECT_EQ(files.requests().size(), asked) << "no dialog without one";

    PPool::setVideoSoundExporter(&exportSound);
    files.cancel();
    EXPECT_FALSE(pool->importAudioFromVideo());
    EXPECT_EQ(files.requests().back().title, "Import Audio from Video");
    EXPECT_EQ(files.requests().back().filters.size(), PPool::getVideoFileTypes().size());

    // The same movie goes through twice. The first round leaves clip.aif in the Audio folder, so
    // the second needs another name there; writing to the same one would replace the audio under
    // the first clip.
    for (int round = 0; round < 2; ++round) {
        files.choose({movie});
        std::vector<PMediaDescriptor*> added;
        ASSERT_TRUE(pool->importAudioFromVideo(&added)) << round;
        ASSERT_EQ(added.size(), 1u);
        EXPECT_TRUE(added[0]->isA("PAudioClip"));
    }
    ASSERT_EQ(exportedTargets.size(), 2u);
    EXPECT_EQ(exportedTargets[0], project + "/Audio/clip.aif");
    EXPECT_NE(exportedTargets[1], exportedTargets[0]) << "a second export gets a name of its own";
    EXPECT_EQ(std::filesystem::path(exportedTargets[1]).parent_path(), std::filesystem::path(project + "/Audio"));

    PPool::setVideoSoundExporter(&failExport);
    files.choose({movie});
    EXPECT_FALSE(pool->importAudioFromVideo());
    ASSERT_FALSE(alerts.records().empty());
    // The alert gives the file name with its extension but without the folder.
    EXPECT_EQ(alerts.records().back().request.message, "The audio of clip.mov could not be extracted!");
    // The exporter belongs to the class and would stay set for later tests.
    PPool::setVideoSoundExporter(nullptr);
}

}} // namespace
} // namespace lumetra
