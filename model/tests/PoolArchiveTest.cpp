// "Prepare Archive" on real files: what is copied where, the questions and notices, the
// trash that is skipped and names that collide.
#include "model/tests/PoolImportSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using test::FileClip;
using test::filesIn;
using test::Ref;
namespace fs = std::filesystem;

// Runs prepareArchive on pools whose clips point to real files inside and outside the project
// folder. The outcome is read from three sides: the file a clip points to afterwards, the contents
// of the folders and the texts of the recorded alerts. A button is queued with alerts.press before
// the call that will ask for it, and the records pile up over several calls until alerts.clear.
class PoolArchiveTest : public test::PoolMediaFixture {
protected:
    FileClip* add(Ref<FileClip> clip, GTreeEntry* folder = nullptr)
    {
        auto* added = clip.get(); // the pool keeps a reference of its own
        pool->addMedia(added, folder);
        return added;
    }
    std::vector<std::string> messages() const
    {
        std::vector<std::string> texts;
        for (const auto& record : alerts.records())
            texts.push_back(record.request.message);
        return texts;
    }
};

TEST_F(PoolArchiveTest, APoolInsideItsFolderIsReadyWithoutAQuestion)
{
    add(clipIn(project + "/Audio", "in.wav", 44100, 16));
    EXPECT_TRUE(pool->prepareArchive());
    EXPECT_EQ(messages(), std::vector<std::string>{"Pool is ready for archive!"});
    Ref<PPool> empty(new PPool(nullptr));
    EXPECT_FALSE(empty->prepareArchive()) << "no working directory";
}

TEST_F(PoolArchiveTest, OutsideFilesAreCopiedAndTheTrashIsSkipped)
{
    fs::create_directories(outside + "/a");
    fs::create_directories(outside + "/b");
    FileClip* first = add(clipIn(outside + "/a", "x.wav", 44100, 16));
    // Same name as the first file but 500 frames long, so the length found later in x-01.wav
    // proves that the second clip got its own audio and not a copy of the first.
    FileClip* second = add(clipIn(outside + "/b", "x.wav", 44100, 16, 500));
    FileClip* trashed = add(clipIn(outside, "t.wav", 44100, 16), pool->getTrashFolder());
    alerts.press("Proceed");
    EXPECT_TRUE(pool->prepareArchive());
    EXPECT_EQ(messages(), (std::vector<std::string>{"Extern files will be copied into the working directory!",
                                                    "Pool is ready for archive!"}));
    EXPECT_EQ(fileOf(first), project + "/Audio/x.wav");
    EXPECT_EQ(fileOf(second), project + "/Audio/x-01.wav");
    EXPECT_EQ(test::formatOf(fileOf(second)).frames, 500);
    EXPECT_TRUE(first->hasMediaFlag(PMediaDescriptor::kCreated));
    EXPECT_EQ(fileOf(trashed), outside + "/t.wav");
    // The complete listing also shows that t.wav, which sits in the trash folder, was not copied.
    EXPECT_EQ(filesIn(project + "/Audio"), (std::vector<std::string>{"x-01.wav", "x.wav"}));
    ASSERT_EQ(progress.records().size(), 1u);
    EXPECT_EQ(progress.records()[0].request.title, "Prepare Archive");
    EXPECT_EQ(progress.records()[0].texts.front(), "Assembling media...");
    EXPECT_TRUE(pool->isModified());
    // Cancelling the notice copies nothing.
    alerts.clear();
    // No button is queued for this run, and the notice then ends like a cancel.
    add(clipIn(outside, "y.wav", 44100, 16));
    EXPECT_FALSE(pool->prepareArchive());
    EXPECT_FALSE(fs::exists(project + "/Audio/y.wav"));
}

TEST_F(PoolArchiveTest, DecliningVideoCopiesTheAudioAndOtherMediaWithoutTheNotice)
{
    FileClip* audio = add(clipIn(outside, "a.wav", 44100, 16));
    testing::writeFile(outside + "/v.mov", "v");
    testing::writeFile(outside + "/n.txt", "n");
    // The temporary Ref holds the new path until the whole statement is done, so the pointer stays
    // valid while the clip is constructed.
    Ref<test::PVideoClip> video(new test::PVideoClip(Ref<FNPath>(test::nativePath(outside + "/v.mov")).get()));
    pool->addMedia(video.get());
    Ref<PMediaDescriptor> other(new PMediaDescriptor(Ref<FNPath>(test::nativePath(outside + "/n.txt")).get()));
    pool->addMedia(other.get());
    alerts.press("No");
    EXPECT_TRUE(pool->prepareArchive());
    // The notice about extern files is absent although a.wav and n.txt lie outside: the video
    // question was the one prompt before the copying.
    EXPECT_EQ(messages(), (std::vector<std::string>{"Do you want to copy video files too?", "Pool is ready for archive!"}));
    EXPECT_EQ(fileOf(audio), project + "/Audio/a.wav");
    EXPECT_EQ(fileOf(video.get()), outside + "/v.mov");
    EXPECT_EQ(fileOf(other.get()), project + "/n.txt") << "other media go into the working directory";
    EXPECT_TRUE(other->hasMediaFlag(PMediaDescriptor::kCreated));
}

TEST_F(PoolArchiveTest, EditsInsideAreFrozenOnlyAfterFreeze)
{
    FileClip* edited = add(clipIn(project + "/Audio", "e.wav", 44100, 16));
    edited->edited = true;
    alerts.press("No");
    EXPECT_TRUE(pool->prepareArchive());
    // Declining the freeze does not stop the archive: the call succeeds and the edit stays as it
    // was.
    EXPECT_EQ(edited->frozen, 0);
    EXPECT_EQ(messages().back(), "Pool is ready for archive!");
    alerts.press("Freeze");
    EXPECT_TRUE(pool->prepareArchive());
    EXPECT_EQ(edited->frozen, 1);
    // The alerts were not cleared between the runs, so entries 0 and 1 belong to the first run and
    // entry 2 is the question of the second.
    EXPECT_EQ(messages()[2], "Freeze edits for archive?");
    EXPECT_EQ(messages().back(), "Pool is ready for archive!");
}

TEST_F(PoolArchiveTest, MissingFilesStopBeforeAnyCopy)
{
    // This file exists and could be copied. It is added ahead of the missing one, so the empty
    // Audio folder at the end shows that missing files are looked for before the first copy.
    add(clipIn(outside, "a.wav", 44100, 16));
    Ref<test::PAudioClip> gone(test::clipAt(outside + "/gone.wav", 10));
    pool->addMedia(gone.get());
    alerts.press("Cancel");
    EXPECT_FALSE(pool->prepareArchive());
    EXPECT_EQ(messages(), std::vector<std::string>{"There are missing files!"});
    EXPECT_TRUE(filesIn(project + "/Audio").empty());
}

}} // namespace
} // namespace lumetra
