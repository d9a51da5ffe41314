/*
 * Checks when an audio clip gets a peak image, whether that image lives in memory or in a file of
 * the project's Images folder, and what becomes of it when the clip is edited, renamed or cached.
 * The fixture supplies a project root and its pool, and setting the pool as a clip's owner is what
 * starts the stored image. Several tests then look at the image's data: its file path, its
 * completeness and its queue of requests. The last test lets the queued work run through the main
 * loop and the image worker and compares the resulting peaks.
 */
#include "audio/clips/PAudioClip.h"
#include "audio/clips/tests/ClipTestSupport.h"
#include "audio/files/streams/AudioCluster.h"
#include "audio/images/AudioImage.h"
#include "audio/images/tests/ImageNames.h"
#include "audio/images/tests/ImageWorkerSupport.h"
#include "model/MRoot.h"
#include "model/PPool.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using namespace lumetra::test;
using R = AudioImage::Request;

class ImagePolicyTest : public ClipFixture {
protected:
    // Creates the Project folder but not Images inside it, so that a test can see the clip make
    // that one itself.
    void SetUp() override
    {
        ClipFixture::SetUp();
        std::filesystem::create_directory(path("Project"));
        // The clips stay outside the project (a clip with a root hands its changes to
        // it); the pool is the project's, whose folder is the working directory.
        root = new MRoot(nullptr, "Song");
        Ref<FNPath> project(nativePath(path("Project"), kPathFolder));
        root->setWorkingDirectory(project.get());
        // The pool comes from the root and is not released separately in TearDown().
        pool = root->getPool();
    }
    // The order matters: the worker stops first, then the main loop runs what is still pending
    // while root and pool exist, and the root goes last.
    void TearDown() override
    {
        PImageWorkerThread::shutdown();
        runMainLoop();
        root->release();
    }

    std::string imagesFolder() const { return folder / "Project/Images"; }
    // A valid image file of the audio file, as a build of the audio saves it.
    void storeImageOf(const std::string& audio)
    {
        std::filesystem::create_directories(imagesFolder());
        Ref<FNPath> where(nativePath(audio));
        Ref<AudioFile> file(new AudioFile(where.get()));
        Ref<FNPath> images(nativePath(imagesFolder(), kPathFolder));
        // makeImagePath() chooses the file name, so the image lies where a clip over the same
        // audio will look for it.
        Ref<FNPath> image(AudioImage::makeImagePath(file.get(), images.get(), nullptr));
        Ref<AudioImage> data(new AudioImage(file.get(), image.get(), false));
        // A failed ASSERT in a helper leaves the helper but not the test that called it.
        ASSERT_TRUE(data->build(0, 0, true));
        ASSERT_TRUE(data->saveImageFile());
    }
    // An edited clip: the cluster shows two pieces of its file.
    void edit(PAudioClip* clip) { ASSERT_TRUE(clip->getAudio()->removeRange(10, 10)); }

    MRoot* root = nullptr;
    PPool* pool = nullptr;
};

TEST_F(ImagePolicyTest, AWholeFileClipWithoutFolderGetsOnlyAMemoryImage)
{
    Ref<PAudioClip> clip(clipOver(path("a.wav")));
    EXPECT_EQ(clip->createStoredImage(nullptr), nullptr) << "no pool and no root: no folder";
    EXPECT_EQ(clip->getImageFilePath(), nullptr);
    // Passing false does not start an image for a whole file; passing true does. Once it exists,
    // both calls return the same one.
    EXPECT_EQ(clip->getImage(false), nullptr) << "a whole file waits to be asked";
    PAudioImage* image = clip->getImage(true);
    ASSERT_NE(image, nullptr);
    // Having no file path is what marks a memory image.
    EXPECT_EQ(image->getData()->getFilePath(), nullptr);
    EXPECT_EQ(clip->getImage(false), image);
}

TEST_F(ImagePolicyTest, JoiningAPoolMakesAStoredImageInTheImagesFolder)
{
    Ref<PAudioClip> clip(clipOver(path("take.wav")));
    // Joining the pool is enough: getCurrentImage() finds an image although none was asked for.
    clip->setOwner(pool);
    PAudioImage* image = clip->getCurrentImage();
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(std::filesystem::is_directory(imagesFolder())) << "the folder is made";
    ASSERT_NE(image->getData()->getFilePath(), nullptr);
    EXPECT_EQ(image->getData()->getFilePath()->nativePath(), imagesFolder() + "/" + imageNameApart(path("take.wav")));
    EXPECT_TRUE(image->getData()->getFlags() & AudioImage::kInFile);
    EXPECT_TRUE(image->getData()->isIncomplete()) << "no file to take over: to be computed";
    Ref<FNPath> expected(clip->getImageFilePath());
    ASSERT_NE(expected, nullptr);
    EXPECT_EQ(expected->nativePath(), imagesFolder() + "/" + imageNameApart(path("take.wav")));
    // Setting the same owner again must not replace the image, or finished peaks would be lost.
    clip->setOwner(pool);
    EXPECT_EQ(clip->getCurrentImage(), image) << "a clip with an image keeps it";
}

TEST_F(ImagePolicyTest, AnExistingImageFileIsTakenOverUnlessRecordingOrFlattened)
{
    struct Row {
        const char* what;
        bool recording, flattened, takenOver;
    } rows[] = {{"plain", false, false, true}, {"recording", true, false, false}, {"flattened", false, true, false}};
    // The audio file, its image file and both switches have to be in place before setOwner(),
    // because the decision to take the file over is made there. In the "recording" row a valid
    // image file exists, yet the new image starts out incomplete.
    for (const Row& row : rows) {
        Ref<PAudioClip> clip(clipOver(path("take.wav")));
        storeImageOf(path("take.wav"));
        clip->setMediaFlags(PAudioClip::kFlattened, row.flattened);
        clip->getAudio()->setRecording(row.recording);
        clip->setOwner(pool);
        ASSERT_NE(clip->getCurrentImage(), nullptr) << row.what;
        EXPECT_EQ(!clip->getCurrentImage()->getData()->isIncomplete(), row.takenOver) << row.what;
        clip->getAudio()->setRecording(false);
    }
}

TEST_F(ImagePolicyTest, EachPreconditionOfAStoredImage)
{
    // No audio.
    Ref<PAudioClip> empty(new PAudioClip);
    // Even with a pool, a clip without audio gets no stored image.
    empty->setOwner(pool);
    EXPECT_EQ(empty->createStoredImage(nullptr), nullptr);
    // Files missing.
    Ref<PAudioClip> missing(new PAudioClip(Ref<FNPath>(nativePath(path("gone.wav"))).get()));
    // The path names a file that was never written, so joining the pool leaves the clip without an
    // image.
    missing->setOwner(pool);
    EXPECT_EQ(missing->getCurrentImage(), nullptr);
    // Not one whole file.
    Ref<PAudioClip> edited(clipOver(path("e.wav")));
    edit(edited.get());
    EXPECT_EQ(edited->createStoredImage(nullptr), nullptr);
    // The folder cannot be made: "Images" is a file.
    Ref<PAudioClip> blocked(clipOver(path("b.wav")));
    // A regular file takes the name Images, so no folder can be created there. It is removed
    // afterwards because the last case needs the real folder.
    std::ofstream(imagesFolder()) << "not a folder";
    blocked->setOwner(pool);
    EXPECT_EQ(blocked->getCurrentImage(), nullptr);
    EXPECT_EQ(blocked->getImageFolder(nullptr), nullptr);
    std::filesystem::remove(imagesFolder());
    // And all of them met.
    Ref<PAudioClip> fine(clipOver(path("f.wav")));
    // Whole, existing audio is not enough by itself: until the clip has a pool or root there is no
    // folder to store into.
    Ref<PAudioImage> made(fine->createStoredImage(nullptr));
    EXPECT_EQ(made, nullptr) << "no pool or root yet";
    fine->setOwner(pool);
    EXPECT_NE(fine->getCurrentImage(), nullptr);
}

TEST_F(ImagePolicyTest, TheImageFolderComesFromTheGivenFolderThePoolOrTheRoot)
{
    Ref<PAudioClip> clip(clipOver(path("a.wav")));
    Ref<FNPath> other(nativePath(path("Other"), kPathFolder));
    std::filesystem::create_directory(path("Other"));
    // A folder passed in is used even though this clip has neither pool nor root; "Images" is
    // appended to it.
    Ref<FNPath> given(clip->getImageFolder(other.get()));
    ASSERT_NE(given, nullptr);
    EXPECT_EQ(given->nativePath(), folder / "Other/Images");
    EXPECT_EQ(clip->getImageFolder(nullptr), nullptr);
    // This local root hides the fixture's member of the same name and points to the folder Other
    // instead of Project.
    Ref<MRoot> root(new MRoot(nullptr, "Song"));
    Ref<FNPath> rootFolder(nativePath(path("Other"), kPathFolder));
    root->setWorkingDirectory(rootFolder.get());
    clip->setRoot(root.get());
    Ref<FNPath> fromRoot(clip->getImageFolder(nullptr));
    ASSERT_NE(fromRoot, nullptr);
    EXPECT_EQ(fromRoot->nativePath(), folder / "Other/Images");
    // Locals are destroyed in reverse order, so the root goes before the clip. Detaching first
    // keeps the clip from referring to a root that is gone.
    clip->setRoot(nullptr);
}

TEST_F(ImagePolicyTest, EditedAvailableAudioGetsAMemoryImageUnasked)
{
    Ref<PAudioClip> clip(clipOver(path("a.wav")));
    edit(clip.get());
    // False is enough here, in contrast to a clip that shows one whole file.
    PAudioImage* image = clip->getImage(false);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getData()->getFilePath(), nullptr);

    Ref<PAudioClip> gone(clipOver(path("g.wav")));
    edit(gone.get());
    // The file goes after the edit, so the clip is edited but its audio is unavailable, which
    // separates the two conditions.
    std::filesystem::remove(path("g.wav"));
    EXPECT_EQ(gone->getImage(false), nullptr) << "not while a file is missing";
}

TEST_F(ImagePolicyTest, OnlyACompleteMemoryImageOfEditedAudioIsCached)
{
    Ref<PAudioClip> clip(clipOver(path("a.wav")));
    // Writes the cache to a fresh stream and also compares the returned flag with the stream's
    // size, so a refusal that left bytes behind would fail.
    auto written = [&](PAudioClip* c) {
        Ref<FMemoryStream> stream(new FMemoryStream);
        FBinaryArchive archive(stream.get(), true);
        const bool wrote = c->writeImageCache(archive);
        EXPECT_EQ(wrote, stream->seek(0, 2) > 0) << "written exactly when it says so";
        return wrote;
    };
    EXPECT_FALSE(written(clip.get())) << "no image";
    // From here one condition changes at a time: complete but whole is refused, complete and
    // edited is written, edited but incomplete is refused again.
    clip->getImage(true)->getData()->setComplete(true);
    EXPECT_FALSE(written(clip.get())) << "one whole file";
    edit(clip.get());
    EXPECT_TRUE(written(clip.get()));
    clip->getCurrentImage()->getData()->setComplete(false);
    EXPECT_FALSE(written(clip.get())) << "incomplete";
}

TEST_F(ImagePolicyTest, ReadingTheCacheReplacesTheImage)
{
    Ref<PAudioClip> clip(clipOver(path("a.wav")));
    edit(clip.get());
    PAudioImage* before = clip->getImage(true);
    // Marked complete by hand, since writeImageCache() refuses an incomplete image.
    before->getData()->setComplete(true);
    Ref<FMemoryStream> stream(new FMemoryStream);
    {
        FBinaryArchive out(stream.get(), true);
        ASSERT_TRUE(clip->writeImageCache(out));
    }
    // The extra reference keeps the old image alive after the clip lets go of it. It can then be
    // asked whether it stopped, and its address cannot be reused by the new image, which would
    // upset the comparison. The release at the end balances it.
    before->retain();
    stream->seek(0, 0);
    FBinaryArchive in(stream.get(), false);
    EXPECT_TRUE(clip->readImageCache(in));
    EXPECT_NE(clip->getCurrentImage(), before);
    EXPECT_TRUE(before->isStopped()) << "the replaced image is stopped";
    EXPECT_FALSE(clip->getCurrentImage()->getData()->isIncomplete());
    before->release();
}

TEST_F(ImagePolicyTest, ANewNameTakesOverTheImageFileMadeUnderTheOldOne)
{
    Ref<PAudioClip> clip(clipOver(path("old.wav")));
    clip->setOwner(pool);
    PAudioImage* first = clip->getCurrentImage();
    ASSERT_NE(first, nullptr);
    // Written after the clip has joined the pool, so the clip's own image is still incomplete. The
    // complete peaks found later must therefore come from this file.
    storeImageOf(path("old.wav"));
    // The audio is renamed on disk first; setPath() then tells the clip where it is now.
    std::filesystem::rename(path("old.wav"), path("new.wav"));
    Ref<FNPath> renamed(nativePath(path("new.wav")));
    Watch watch(clip.get());
    ASSERT_TRUE(clip->setPath(renamed.get(), 0));
    PAudioImage* second = clip->getCurrentImage();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_FALSE(second->getData()->isIncomplete()) << "the peaks are not computed again";
    // Valid for the audio under its former name: moved to the new name.
    EXPECT_EQ(second->getData()->getFilePath()->nativePath(), imagesFolder() + "/" + imageNameApart(path("new.wav")));
    // The image file was moved, not copied: nothing is left under the old name.
    EXPECT_FALSE(std::filesystem::exists(imagesFolder() + "/" + imageNameApart(path("old.wav"))));
    EXPECT_TRUE(clip->getChangeFlags() & PAudioClip::kChangedWaveform);
    EXPECT_STREQ(clip->getAudio()->getPath()->getName(), "new.wav");
}

TEST_F(ImagePolicyTest, ANameThatFollowsTheStreamOnlyDropsItsPeaks)
{
    Ref<PAudioClip> clip(clipOver(path("old.wav")));
    clip->setOwner(pool);
    PAudioImage* image = clip->getCurrentImage();
    // With kFollowsName set the clip keeps its image object on a new name, unlike in the test
    // above, and the image is asked to drop its peaks.
    image->getData()->setFlags(AudioImage::kFollowsName, true);
    // Emptied so that the comparison below sees just what setPath() queues.
    image->getData()->clearRequests();
    std::filesystem::rename(path("old.wav"), path("new.wav"));
    Ref<FNPath> renamed(nativePath(path("new.wav")));
    ASSERT_TRUE(clip->setPath(renamed.get(), 0));
    EXPECT_EQ(clip->getCurrentImage(), image);
    EXPECT_EQ(image->getData()->getRequests(), std::vector<R>{(R{R::kDropPeaks, 0, 0})});
}

TEST_F(ImagePolicyTest, TheSameNameElsewhereRenamesACompleteImageFile)
{
    Ref<PAudioClip> clip(clipOver(path("take.wav")));
    clip->setOwner(pool);
    PAudioImage* image = clip->getCurrentImage();
    // Completeness is set by hand; no peaks are computed in this test.
    image->getData()->setComplete(true);
    image->getData()->clearRequests();
    std::filesystem::create_directory(path("moved"));
    // The folder changes but the file name stays take.wav. The image object survives and receives
    // a single request to update its file name.
    std::filesystem::rename(path("take.wav"), path("moved/take.wav"));
    Ref<FNPath> moved(nativePath(path("moved/take.wav")));
    ASSERT_TRUE(clip->setPath(moved.get(), 0));
    EXPECT_EQ(clip->getCurrentImage(), image);
    EXPECT_EQ(image->getData()->getRequests(), std::vector<R>{(R{R::kUpdateFileName, 0, 0})});
}

TEST_F(ImagePolicyTest, RenamingTheFileRenamesTheImageFile)
{
    Ref<PAudioClip> clip(clipOver(path("take.wav")));
    clip->setOwner(pool);
    PAudioImage* image = clip->getCurrentImage();
    // Saving puts an image file on disk, so that there is something to rename and later to delete.
    ASSERT_TRUE(image->getData()->save());
    ASSERT_TRUE(std::filesystem::exists(imagesFolder() + "/" + imageNameApart(path("take.wav"))));
    // The test renames nothing itself here, unlike those using setPath(). The image file must have
    // its new name as soon as the call returns, with no main loop or worker run in between.
    ASSERT_TRUE(clip->renameFile("song.wav"));
    EXPECT_TRUE(std::filesystem::exists(imagesFolder() + "/" + imageNameApart(path("song.wav"))));
    EXPECT_FALSE(std::filesystem::exists(imagesFolder() + "/" + imageNameApart(path("take.wav"))));
    ASSERT_TRUE(clip->deleteFiles());
    EXPECT_FALSE(std::filesystem::exists(imagesFolder() + "/" + imageNameApart(path("song.wav")))) << "the image file goes too";
    EXPECT_FALSE(std::filesystem::exists(path("song.wav")));
}

TEST_F(ImagePolicyTest, TheImagesNoticeGrowsTheRangeAndMarksThePoolForEditedAudio)
{
    Ref<PAudioClip> clip(clipOver(path("a.wav")));
    Watch watch(clip.get());
    edit(clip.get());
    PAudioImage* image = clip->getImage(true);
    // Clears the flags left by the edit and the new image, so that the next check starts from 0.
    clip->didChange();
    clip->update(nullptr, 0);
    EXPECT_EQ(clip->getChangeFlags(), 0u) << "other senders change nothing";
    // The qualified call runs the base class version directly, so the clip gets its pool without
    // the image handling seen when setOwner() is called normally. The image stays the one in
    // memory.
    clip->PMediaDescriptor::setOwner(pool);
    // Cleared right before finishBuild(), so that a modified pool can be put down to the image's
    // notice.
    pool->clearModified();
    image->finishBuild();
    EXPECT_TRUE(pool->isModified()) << "edited audio keeps its peaks in the pool's cache";
    EXPECT_TRUE(clip->getChangeFlags() & PAudioClip::kChangedWaveform);
    EXPECT_FALSE(clip->getChangeFlags() & MDataNode::kChangedRange);
    double start = 0, end = 0;
    // The notice covers the whole clip, from 0 to its length, though the kChangedRange flag itself
    // is not set.
    ASSERT_TRUE(clip->MListNode::getChangedRange(start, end));
    EXPECT_EQ(start, 0.0);
    EXPECT_EQ(end, double(clip->getLength()));
    clip->PMediaDescriptor::setOwner(nullptr);
}

TEST_F(ImagePolicyTest, TheAudioCommandsEditsReachTheImagesThroughTheWorker)
{
    // Three clips over files of four blocks (positive peaks 2, 4, 6, 8), each image built,
    // each audio edited as an audio command leaves it and the clip told so.
    AudioShape shape;
    // Four blocks of 256 samples, each of one constant value. 0x100 gives a peak of 2 and every
    // further 0x100 adds 2, so each block can be recognised in the result.
    shape.samples.clear();
    for (int16_t value : {0x100, 0x200, 0x300, 0x400})
        shape.samples.insert(shape.samples.end(), 256, value);
    // Each edit changes the audio and then reports it in samples. Inserting passes +256 and
    // removing passes -256 as the change in length, while silencing keeps the length and so uses
    // audioChanged().
    const struct Row {
        const char* what;
        std::function<bool(PAudioClip&)> edit;
        std::vector<int32_t> peaks;
    } rows[] = {
        {"a block of silence inserted at block 1",
         [](PAudioClip& c) { return c.getAudio()->insertRange(256, 256, nullptr) && c.audioLengthChanged(256, 256); },
         {2, 0, 4, 6, 8}},
        {"block 0 removed",
         [](PAudioClip& c) { return c.getAudio()->removeRange(0, 256) && c.audioLengthChanged(0, -256); }, {4, 6, 8}},
        {"block 2 silenced",
         [](PAudioClip& c) {
             // The cut returns the audio it took out as a cluster; the Ref holds it until the
             // lambda ends.
             Ref<AudioCluster> cut(c.getAudio()->cutToSilence(512, 256));
             return cut != nullptr && c.audioChanged(512, 256);
         },
         {2, 4, 0, 8}},
    };
    // What the clip's views hear: the clip's own announcement, after the image's.
    struct Listener : CmObject {
        void update(CmObject*, int32_t) override { ++heard; }
        int heard = 0;
    };
    std::vector<Ref<PAudioClip>> clips;
    std::vector<std::unique_ptr<Listener>> listeners;
    for (const Row& row : rows) {
        // The running number gives each clip a file of its own: 0.wav, 1.wav and 2.wav.
        Ref<PAudioClip> clip(clipOver(path(std::to_string(clips.size()) + ".wav"), shape));
        PAudioImage* image = clip->getImage(true);
        // Built at once, so that the edit meets finished peaks. The requests are cleared
        // afterwards, which makes the single request counted below the edit's own.
        ASSERT_TRUE(image->getData()->build(0, 0, true)) << row.what;
        image->getData()->clearRequests();
        clip->didChange();
        ASSERT_TRUE(row.edit(*clip)) << row.what;
        EXPECT_TRUE(image->isBusy()) << row.what << ": views show the image under construction";
        EXPECT_EQ(image->getData()->getRequests().size(), 1u) << row.what;
        // Held by pointer because addDependent() is given the address, which must stay the same
        // while the vector grows.
        listeners.push_back(std::make_unique<Listener>());
        // Added after the edit, so the listener hears nothing of the edit itself, only what
        // follows.
        clip->addDependent(listeners.back().get());
        clips.push_back(std::move(clip));
    }
    // All three edits are pending by now. The main loop runs first, then the worker is drained,
    // and the images are not examined before both are done.
    runMainLoop();
    drainImageWorker();
    // Index i fits both lists, because each row added exactly one clip and one listener.
    for (size_t i = 0; i < clips.size(); ++i) {
        PAudioImage* image = clips[i]->getCurrentImage();
        ASSERT_NE(image, nullptr);
        EXPECT_TRUE(image->isValid()) << rows[i].what;
        std::vector<int32_t> peaks;
        for (int32_t v = 0; v < image->getData()->getValueCount(); ++v)
            peaks.push_back(image->getData()->valueAt(v)[0]);
        // For the first row the peaks 2, 4, 6, 8 become 2, 0, 4, 6, 8: the silent block sits at
        // index 1 and the others have moved up by one.
        EXPECT_EQ(peaks, rows[i].peaks) << rows[i].what;
        EXPECT_EQ(listeners[i]->heard, 1) << rows[i].what << ": the views redraw once";
        // The listeners are declared after the clips and so are destroyed first; each must be
        // taken off its clip before that.
        clips[i]->removeDependent(listeners[i].get());
    }
}

}} // namespace
} // namespace lumetra
