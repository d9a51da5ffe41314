// The pool's trash on real files: moving in and filing anew, emptying with and without
// the files at the progress bound, shared files that stay, unused media as one undo step,
// items leaving the project with their events, and the offer to delete new files.
#include "model/tests/PoolImportSupport.h"

#include "framework/GActionProcessor.h"
#include "framework/trees/GTree.h"
#include "model/MListNode.h"
#include "model/tests/TestEvents.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using test::PAudioClip;
using test::Ref;
namespace fs = std::filesystem;

// Works on real one-byte files, so a test can compare what the pool lists with what is left on
// disk. The project folder, the pool and the recorders for alerts and progress come from the base
// fixture.
class PoolTrashTest : public test::PoolMediaFixture {
protected:
    // A clip over a new (one-byte) file in the project's audio folder, filed in the folder.
    PAudioClip* clipFiled(const std::string& name, GTreeEntry* folder = nullptr)
    {
        testing::writeFile(project + "/Audio/" + name, "x");
        Ref<PAudioClip> clip(test::clipAt(project + "/Audio/" + name, 10));
        // The returned pointer is borrowed. The local reference ends with this method, so a test
        // must not use the clip once the pool has let go of it.
        auto* added = clip.get(); // the pool keeps a reference of its own
        pool->addMedia(added, folder);
        return added;
    }
    size_t trashCount() const
    {
        // The cast lets the count be compared with unsigned values such as 0u without a
        // signed/unsigned mismatch.
        return size_t(pool->getTrashFolder()->countDataEntries(true));
    }
};

TEST_F(PoolTrashTest, MovingInAndFilingAnew)
{
    PAudioClip* take = clipFiled("take.wav");
    EXPECT_TRUE(pool->moveToTrash(take));
    EXPECT_TRUE(pool->isInTrash(take));
    EXPECT_TRUE(pool->moveToTrash(take)) << "already there";
    GTreeEntry* takes = pool->getTree()->addEntry(pool->getTree()->getRoot(), "Takes");
    // The record folder is a folder of its own here, so that a clip filed as a recording can be
    // told from one filed in the audio folder.
    pool->setRecordFolder(takes);
    take->setMediaFlags(PMediaDescriptor::kRecorded, true);
    EXPECT_TRUE(pool->refileMedia(take));
    EXPECT_EQ(pool->findEntry(take)->getParent(), takes);
    // The clip now lies in "Takes", not in the trash. Filing anew works from there too and follows
    // the flags as they are at the time of the call.
    take->setMediaFlags(PMediaDescriptor::kRecorded, false);
    EXPECT_TRUE(pool->refileMedia(take));
    EXPECT_EQ(pool->findEntry(take)->getParent(), pool->getAudioFolder());
    // Another kind of item goes to the root and answers false.
    testing::writeFile(project + "/notes.txt", "n");
    // The temporary reference to the path lives until the end of this statement, long enough for
    // the new item to take hold of the path.
    Ref<PMediaDescriptor> other(new PMediaDescriptor(Ref<FNPath>(test::nativePath(project + "/notes.txt")).get()));
    pool->addMedia(other.get(), pool->getTrashFolder());
    EXPECT_FALSE(pool->refileMedia(other.get()));
    EXPECT_EQ(pool->findEntry(other.get())->getParent(), pool->getTree()->getRoot());
    // This clip was never added to the pool, so there is no entry to move and both calls answer
    // false.
    Ref<PAudioClip> stranger(test::clipAt(project + "/none.wav"));
    EXPECT_FALSE(pool->moveToTrash(stranger.get()));
    EXPECT_FALSE(pool->refileMedia(stranger.get()));
}

TEST_F(PoolTrashTest, EmptyingShowsProgressAboveAHundredItems)
{
    // The counts lie just below, at and just above the bound. They come from the constant, so the
    // test follows it if it changes.
    for (size_t count : {PPool::kTrashProgressThreshold - 1, PPool::kTrashProgressThreshold,
                         PPool::kTrashProgressThreshold + 1}) {
        SCOPED_TRACE(count);
        // The records would otherwise add up over the three rounds, and the check for 0 or 1 below
        // is meant for one round.
        progress.clear();
        for (size_t i = 0; i < count; ++i)
            // GCC 12 bug 105651: a false -Wrestrict on "literal" + std::string&&.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
            clipFiled("t" + std::to_string(i) + ".wav", pool->getTrashFolder());
#pragma GCC diagnostic pop
        EXPECT_TRUE(pool->emptyTrash(nullptr, true));
        EXPECT_EQ(trashCount(), 0u);
        // Every round must leave the folder empty, as the next one writes the same names again,
        // starting with t0.wav.
        EXPECT_EQ(test::filesIn(project + "/Audio").size(), 0u);
        // The comparison is strict: a trash holding exactly the threshold shows no progress, and
        // one item more shows it once.
        EXPECT_EQ(progress.records().size(), count > PPool::kTrashProgressThreshold ? 1u : 0u);
        if (!progress.records().empty()) {
            EXPECT_EQ(progress.records()[0].request.title, "Deleting Files...");
            EXPECT_TRUE(progress.records()[0].ended);
        }
    }
    EXPECT_TRUE(alerts.records().empty());
}

TEST_F(PoolTrashTest, ASharedFileIsNeverErased)
{
    PAudioClip* kept = clipFiled("pad.wav");
    // The clone has the same path as `kept`, so pad.wav belongs to an item outside the trash and
    // to one inside it.
    Ref<PAudioClip> version(static_cast<PAudioClip*>(kept->clone()));
    pool->addMedia(version.get(), pool->getTrashFolder());
    PAudioClip* alone = clipFiled("lead.wav", pool->getTrashFolder());
    (void)alone;
    // The answer is true even though a file stays behind. Only the alert tells of it.
    EXPECT_TRUE(pool->emptyTrash(nullptr, true));
    // Asserted, not expected, because the next line reads the first record and must not run on an
    // empty list.
    ASSERT_EQ(alerts.records().size(), 1u);
    EXPECT_EQ(alerts.records()[0].request.message, "Error: Some files were not deleted!");
    EXPECT_TRUE(fs::exists(project + "/Audio/pad.wav"));
    EXPECT_FALSE(fs::exists(project + "/Audio/lead.wav"));
    EXPECT_TRUE(pool->isInTrash(version.get())) << "the item stays in the trash";
    // Two items were in the trash. The one over lead.wav went with its file, the one over pad.wav
    // stayed, which leaves 1.
    EXPECT_EQ(trashCount(), 1u);
    EXPECT_TRUE(pool->isModified());
}

TEST_F(PoolTrashTest, EmptyingWithoutErasingKeepsTheFiles)
{
    clipFiled("a.wav", pool->getTrashFolder());
    GTreeEntry* sub = pool->getTree()->addEntry(pool->getTrashFolder(), "Old");
    clipFiled("b.wav", sub);
    EXPECT_TRUE(pool->emptyTrash(nullptr, false));
    EXPECT_EQ(trashCount(), 0u);
    // The count above covers data entries only. This check shows that the subfolder "Old" has gone
    // as well.
    EXPECT_FALSE(pool->getTrashFolder()->hasChildren());
    EXPECT_EQ(test::filesIn(project + "/Audio"), (std::vector<std::string>{"a.wav", "b.wav"}));
}

TEST_F(PoolTrashTest, UnusedMediaGoAsOneUndoStep)
{
    PAudioClip* a = clipFiled("a.wav");
    PAudioClip* b = clipFiled("b.wav");
    PAudioClip* trashed = clipFiled("c.wav", pool->getTrashFolder());
    // One item in use stays.
    auto* list = new MListNode("list");
    auto* event = new test::TestEvent(0, 1);
    event->setNode(b);
    list->addEvent(event); // the list takes the reference
    // The user is added by hand, and the next line makes sure that the count is exactly 1. The
    // checks on `b` below rest on it being in use.
    b->addUser(nullptr);
    ASSERT_EQ(b->getUserCount(), 1);

    GActionProcessorBase* processor = root->getActionProcessor();
    // With false the unused items leave the pool altogether, so `a` has no entry afterwards. With
    // true, further down, they go to the trash instead.
    EXPECT_TRUE(pool->removeUnusedMedia(processor, false));
    EXPECT_EQ(pool->findEntry(a), nullptr);
    EXPECT_NE(pool->findEntry(b), nullptr);
    EXPECT_TRUE(pool->isInTrash(trashed)) << "not touched";
    processor->undo();
    EXPECT_NE(pool->findEntry(a), nullptr) << "one undo brings it back";

    // This needs the undo above, which put `a` back into the pool. No processor is passed, so this
    // second round is not checked for undo.
    EXPECT_TRUE(pool->removeUnusedMedia(nullptr, true));
    EXPECT_TRUE(pool->isInTrash(a));
    EXPECT_FALSE(pool->isInTrash(b));
    list->release();
}

TEST_F(PoolTrashTest, ItemsLeaveTheProjectWithTheirEvents)
{
    PAudioClip* a = clipFiled("a.wav", pool->getTrashFolder());
    auto* list = new MListNode("list");
    list->setRoot(root);
    auto* event = new test::TestEvent(0, 1);
    event->setNode(a);
    list->addEvent(event); // the list takes the reference
    // Makes sure that the event is there beforehand, so that the 0 after emptying is the work of
    // `emptyTrash`.
    ASSERT_EQ(list->getEventCount(), 1);
    // The files are kept here, yet the event goes: it follows the item out of the project, whether
    // or not the file is erased.
    EXPECT_TRUE(pool->emptyTrash(nullptr, false));
    EXPECT_EQ(list->getEventCount(), 0);
    list->release();
}

TEST_F(PoolTrashTest, NewFilesAreOfferedForDeletion)
{
    PAudioClip* made = clipFiled("made.wav");
    made->setMediaFlags(PMediaDescriptor::kCreated, true);
    PAudioClip* take = clipFiled("take.wav");
    take->setMediaFlags(PMediaDescriptor::kRecorded, true);
    PAudioClip* kept = clipFiled("kept.wav");
    // The kept flag outweighs the created one. Without it there would still be two alerts, but
    // kept.wav could be deleted along with the other created files.
    kept->setMediaFlags(PMediaDescriptor::kCreated | PMediaDescriptor::kKept, true);
    // Unanswered: nothing is deleted.
    pool->offerDeleteNewFiles();
    // There is one alert for each kind of file, recordings first and created files second. The
    // answers given further down rely on this order.
    ASSERT_EQ(alerts.records().size(), 2u);
    EXPECT_EQ(alerts.records()[0].request.message,
              "You have recorded new files since the last time you saved the project.\nDo you want to delete these?");
    EXPECT_EQ(alerts.records()[1].request.message,
              "You have created new files since the last time you saved the project.\nDo you want to delete these?");
    EXPECT_EQ(test::filesIn(project + "/Audio").size(), 3u);
    // The recordings go, the created file stays.
    alerts.press("Delete");
    // The answers are used in the order in which they were given: "Delete" for the recordings,
    // "No" for the created files.
    alerts.press("No");
    pool->offerDeleteNewFiles();
    EXPECT_EQ(test::filesIn(project + "/Audio"), (std::vector<std::string>{"kept.wav", "made.wav"}));

    // A file another open project uses is not offered.
    alerts.clear();
    // With `take` out of the pool, made.wav is the one file that could still be offered, so an
    // empty alert list must come from the other pool's use of it.
    pool->removeMedia(take);
    Ref<PPool> other(new PPool(nullptr));
    // A different clip object over the same path: what counts is the file, not the item.
    Ref<PAudioClip> same(test::clipAt(project + "/Audio/made.wav", 10));
    other->addMedia(same.get());
    MProject::instance().addPool(other.get());
    pool->offerDeleteNewFiles();
    EXPECT_TRUE(alerts.records().empty());
    // Taken out while `other` still holds the pool, so that the shared list of pools does not
    // carry it any further.
    MProject::instance().removePool(other.get());
}

TEST_F(PoolTrashTest, ThePoolThatGoesAsksHeadlessAndKeepsTheFiles)
{
    // Declared outside the inner scope, so that the folder is still there when the file is checked
    // after the pool has gone.
    testing::TempFolder folder;
    testing::writeFile(folder / "new.wav", "x");
    {
        Ref<PPool> library(new PPool(nullptr));
        Ref<PAudioClip> clip(test::clipAt(folder / "new.wav", 10));
        clip->setMediaFlags(PMediaDescriptor::kCreated, true);
        // The scope ends after this line. `clip` goes first and `library` second, so the pool
        // still holds the item when its own end raises the question.
        library->addMedia(clip.get());
    }
    ASSERT_EQ(alerts.records().size(), 1u);
    // No answer was prepared with `press`, so the reply comes from the headless default, which is
    // the button that keeps the files.
    EXPECT_FALSE(alerts.records()[0].scripted);
    EXPECT_EQ(alerts.records()[0].answer.button, 2) << "No";
    EXPECT_TRUE(fs::exists(folder / "new.wav"));
}

}} // namespace
} // namespace lumetra
