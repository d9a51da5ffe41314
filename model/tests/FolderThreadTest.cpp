// The transport punches out from its timer thread while the main thread works with the
// folder lanes that wait for the recording to end.
#include "foundation/messaging/FMessenger.h"
#include "model/tests/FolderTestSupport.h"
#include "transport/TGTransport.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

// Checks that ending a recording from another thread changes the folder lanes only on the main
// thread. Three lanes are put into their waiting state by a recording take, the takes stop, and a
// timer thread calls punchOut while the main thread keeps reading the lanes. They still count as
// recording until the main thread dispatches its messages; then they show the finished take.
class FolderThreadTest : public FolderFixture {};

TEST_F(FolderThreadTest, APunchOutFromAnotherThreadEndsTheWaitOnTheMainThread)
{
    std::vector<MFolderDataTrack*> waiting;
    std::vector<MPartEvent*> takes;
    for (const char* name : {"A", "B", "C"}) {
        MFolderTrack* folder = addFolderTrack(name);
        MTrackEvent* member = addTrack("M", folder->getMemberList());
        addPart(member, "p", 0.0, 10.0);
        MFolderDataTrack* lane = laneOf(folder);
        takes.push_back(addPart(member, "take", 20.0, 5.0));
        takes.back()->setRecording(true);
        lane->rebuild(true);
        ASSERT_TRUE(lane->isRecording());
        waiting.push_back(lane);
    }
    for (MPartEvent* take : takes)
        take->setRecording(false);
    FMessenger* messenger = FMessenger::getMessenger();
    ASSERT_NE(messenger, nullptr);
    messenger->dispatch();

    std::atomic<bool> done{false};
    std::thread timer([&] {
        gTransport().punchOut(30.0);
        done = true;
    });
    // The main thread goes on reading the lanes meanwhile.
    int reads = 0;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done.load() && std::chrono::steady_clock::now() < limit) {
        // The result does not matter; the loop only keeps the lanes in use during the punch-out.
        for (MFolderDataTrack* lane : waiting)
            reads += lane->isRecording() && lane->getNode()->getEventCount() == 1;
    }
    // The join comes before the assertion, because leaving the test with a joinable std::thread
    // would terminate the program.
    timer.join();
    ASSERT_TRUE(done.load());
    for (MFolderDataTrack* lane : waiting)
        EXPECT_TRUE(lane->isRecording()) << "the wait ends on the main thread";
    messenger->dispatch();
    for (MFolderDataTrack* lane : waiting) {
        EXPECT_FALSE(lane->isRecording());
        EXPECT_EQ(parts(lane), "0-10[1] 20-25[1]");
    }
    messenger->dispatch();
    (void)reads;
}

}} // namespace
} // namespace lumetra::test
