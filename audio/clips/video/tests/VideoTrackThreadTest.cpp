// The video track in a project played by the transport's own "Timer" thread: besides two
// other tracks, three video events, two of them overlapping. The device's list holds the
// segments in time order without overlap; the transport's start, stop and locate, which
// reach the video player on that thread, leave it as it is; "PlayContextChanged" rebuilds it.
#include "audio/clips/video/tests/VideoTrackFixture.h"

#include "foundation/messaging/FMessage.h"
#include "transport/TTime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using namespace video_testing;

class VideoTrackThreadTest : public VideoTrackFixture {
protected:
    void TearDown() override
    {
        gTransport().stopClock();
        VideoTrackFixture::TearDown();
    }
    // Waits on the main thread until the transport's thread made the state; false after 30 s.
    static bool reach(int32_t state)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (gTransport().getPlayState() != state && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return gTransport().getPlayState() == state;
    }
    // Another kind of track, with events the video player leaves alone.
    void addOtherTrack(const char* name)
    {
        auto* node = new MListNode(name);
        auto* connection = new MTrack(root, PortReference());
        auto* track = new MTrackEvent(node, connection);
        node->release();
        connection->release();
        for (int i = 0; i < 8; ++i)
            node->addEvent(new test::TestEvent(i * 0.5, 0.25));
        ASSERT_TRUE(root->getTrackList()->addEvent(track));
    }
    static void expectOrderedWithoutOverlap(const std::vector<Piece>& list)
    {
        for (size_t i = 1; i < list.size(); ++i) {
            EXPECT_LE(list[i - 1].time, list[i].time) << i;
            EXPECT_LE(list[i - 1].time + list[i - 1].length, list[i].time + 1e-9) << i;
        }
    }
};

TEST_F(VideoTrackThreadTest, TheListSurvivesTheRunningTransportAndFollowsThePlayContext)
{
    VideoDevice* device = addDevice();
    addOtherTrack("Audio 01");
    addOtherTrack("MIDI 01");
    MVideoTrackEvent* track = addTrack();
    addEvent(track, 0.5, 2.0, 0.0);
    addEvent(track, 1.5, 0.5, 0.25); // inside the first
    addEvent(track, 4.0, 1.0, 1.0);
    activate();
    const std::vector<Piece> cut = {{0.5, 1.0, 0.0}, {1.5, 0.5, 0.25}, {2.0, 0.5, 1.5}, {4.0, 1.0, 1.0}};
    expectPieces(device->input->list, cut);
    expectOrderedWithoutOverlap(device->input->list);
    const int refills = device->input->refills;

    // Played on the transport's thread, stopped and located: the list stays.
    ASSERT_TRUE(gTransport().startClock());
    gTransport().start();
    ASSERT_TRUE(reach(TGTransport::kRunning));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (gTransport().getPlayTimeSeconds() < 0.3 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_GE(gTransport().getPlayTimeSeconds(), 0.3) << "the transport stood still";
    gTransport().stop();
    ASSERT_TRUE(reach(TGTransport::kStopped));
    gTransport().locate(TTime(gSecondsDomain, 3.0));
    ASSERT_TRUE(reach(TGTransport::kLocated));
    gTransport().stopClock();
    EXPECT_EQ(device->input->refills, refills);
    expectPieces(device->input->list, cut);

    // The play context changes at 3 s: the week from there has the rest of nothing before
    // it but the last event.
    FMessage changed("PlayContextChanged");
    EXPECT_TRUE(root->handleMessage(&changed));
    EXPECT_EQ(device->input->refills, refills + 1);
    expectPieces(device->input->list, {{4.0, 1.0, 1.0}});
}

} } // namespace LUMETRA_UNIT
} // namespace lumetra
