// The completion queue: jobs complete only once the worker let go of them, old files go
// only when nothing can read them any more, and only files this program rendered.

#include <gtest/gtest.h>

#include "audio/fades/tests/FadeTestSupport.h"
#include "foundation/messaging/FMessage.h"
#include "model/MModelServices.h"
#include "persistence/files/FPath.h"
#include "persistence/files/tests/TempFolder.h"

#include <filesystem>
#include <thread>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using test::CountingIdleList;
using test::RecordingJob;

class FadeModifierTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MFadeModifier::resetForTesting();
        MFadeModifier::setClock(&test::testClock);
        test::gTestMilliseconds = 1000;
        MModelServices::instance().idle = &idle;
    }
    void TearDown() override
    {
        MFadeModifier::resetForTesting();
        MModelServices::instance().idle = nullptr;
        MFadeJob::liveCount() = 0;
        RecordingJob::disposeAll();
    }
    void pass()
    {
        FMessage idleMessage(static_cast<uint32_t>(MFadeModifier::kIdleMessage));
        EXPECT_TRUE(queue().handleMessage(&idleMessage));
    }
    // A file as a render would have created it.
    FNPath rendered(const std::string& name)
    {
        folder.touch(name);
        FNPath path((folder / name).c_str(), kPathFile);
        queue().noteCreatedFile(path);
        return path;
    }
    static MFadeModifier& queue() { return MFadeModifier::instance(); }

    testing::TempFolder folder;
    CountingIdleList idle;
    std::vector<std::string> log;
};

TEST_F(FadeModifierTest, AJobCompletesOnlyAfterTheWorkerReleasedIt)
{
    auto* job = new RecordingJob(&log);
    queue().addJob(job);
    EXPECT_TRUE(queue().isRegistered());
    EXPECT_TRUE(idle.has(&queue()));
    pass();
    EXPECT_TRUE(log.empty()) << "the worker still holds it: put back";
    EXPECT_EQ(queue().getQueuedCount(), 1);
    job->release(); // what the worker does last
    test::gTestMilliseconds = 1234;
    pass();
    EXPECT_EQ(log, (std::vector<std::string>{"release", "complete", "dispose"}));
    EXPECT_EQ(queue().getLastCompletion(), 1234);
    pass();
    EXPECT_FALSE(queue().isRegistered()) << "an empty queue leaves the idle list";
    EXPECT_FALSE(idle.has(&queue()));
}

TEST_F(FadeModifierTest, APathWaitsForLiveJobsAndFiveSecondsAfterACompletion)
{
    const FNPath path = rendered("FadeIn00001.aiff");
    const std::string file = folder / "FadeIn00001.aiff";

    MFadeJob::liveCount() = 1;
    queue().addPath(path);
    pass();
    EXPECT_TRUE(std::filesystem::exists(file)) << "a render job is alive";
    MFadeJob::liveCount() = 0;

    auto* job = new RecordingJob(&log);
    job->release();
    queue().addJob(job);
    pass(); // the path again: now allowed, since nothing completed yet
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(queue().getLastCompletion(), 0) << "a deletion pass starts the count afresh";
    pass(); // the job
    EXPECT_EQ(queue().getLastCompletion(), 1000);

    const FNPath second = rendered("FadeIn00002.aiff");
    const std::string secondFile = folder / "FadeIn00002.aiff";
    queue().addPath(second);
    for (int32_t at : {1000, 5999}) {
        test::gTestMilliseconds = at;
        pass();
        EXPECT_TRUE(std::filesystem::exists(secondFile)) << at;
    }
    test::gTestMilliseconds = 6000;
    pass();
    EXPECT_FALSE(std::filesystem::exists(secondFile)) << "five seconds after the completion";
    EXPECT_EQ(queue().getQueuedCount(), 0);
    // A path whose file is already gone counts as done.
    queue().noteCreatedFile(second);
    queue().addPath(second);
    pass();
    EXPECT_EQ(queue().getQueuedCount(), 0);
}

TEST_F(FadeModifierTest, OnlyFilesThisProgramRenderedAreEverDeleted)
{
    folder.touch("Project Fade.aiff");
    FNPath foreign((folder / "Project Fade.aiff").c_str(), kPathFile);
    queue().addPath(foreign);
    pass();
    EXPECT_TRUE(std::filesystem::exists(folder / "Project Fade.aiff"));
    EXPECT_EQ(queue().getQueuedCount(), 0) << "forgotten, not kept circulating";
}

TEST_F(FadeModifierTest, ClearingAtQuitLeavesTheFiles)
{
    const FNPath path = rendered("CFade00007.aiff");
    queue().addPath(path);
    queue().addJob(new RecordingJob(&log));
    queue().clear();
    EXPECT_EQ(queue().getQueuedCount(), 0);
    EXPECT_TRUE(std::filesystem::exists(folder / "CFade00007.aiff"));
    EXPECT_EQ(log, (std::vector<std::string>{"dispose"})) << "a queued job is not completed";
}

// A program that ends with a render still queued (the worker cancelled it) once left the
// queue marked as registered with its idle passes, which went with it: the next program's
// renders then never completed.
TEST_F(FadeModifierTest, AProgramsEndDropsItsQueueAndTheNextProgramsFirstJobRegistersWithItsOwnIdlePasses)
{
    const FNPath path = rendered("FadeIn00001.aiff");
    auto* held = new RecordingJob(&log);
    queue().addJob(held);
    ASSERT_TRUE(idle.has(&queue()));
    held->release();
    queue().endProgram();
    EXPECT_FALSE(idle.has(&queue())) << "the idle passes it was registered with go with their program";
    EXPECT_FALSE(queue().isRegistered());
    EXPECT_EQ(queue().getQueuedCount(), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"release", "dispose"})) << "a job of the program that ended completes in no other";
    log.clear();

    CountingIdleList next;
    MModelServices::instance().idle = &next;
    auto* job = new RecordingJob(&log);
    queue().addJob(job);
    EXPECT_TRUE(next.has(&queue())) << "the next program's first job registers with its idle passes";
    job->release();
    FMessage idleMessage(static_cast<uint32_t>(MFadeModifier::kIdleMessage));
    EXPECT_TRUE(queue().handleMessage(&idleMessage));
    EXPECT_EQ(log, (std::vector<std::string>{"release", "complete", "dispose"}));
    // A file the ended program rendered is not the next one's to delete.
    queue().addPath(path);
    test::gTestMilliseconds += 10000;
    EXPECT_TRUE(queue().handleMessage(&idleMessage));
    EXPECT_TRUE(std::filesystem::exists(folder / "FadeIn00001.aiff"));
    EXPECT_TRUE(queue().handleMessage(&idleMessage));
    EXPECT_FALSE(next.has(&queue()));
    MModelServices::instance().idle = &idle;
}

TEST_F(FadeModifierTest, AddsFromTwoThreadsRegisterOnce)
{
    const FNPath path = rendered("FadeOut00003.aiff");
    MFadeJob::liveCount() = 1; // nothing goes while the threads add
    std::atomic<bool> go{false};
    auto adder = [&] {
        while (!go.load())
            std::this_thread::yield();
        for (int i = 0; i < 200; ++i)
            queue().addPath(path);
    };
    std::thread a(adder), b(adder);
    go = true;
    a.join();
    b.join();
    EXPECT_EQ(idle.adds.load(), 1);
    EXPECT_EQ(queue().getQueuedCount(), 400);
}

}} // namespace
} // namespace lumetra
