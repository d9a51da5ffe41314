#pragma once
// The video track tests' project: a studio whose "Video Player" lists what it pulls, a
// project root that becomes the active play target, a video track and events of a 2 s movie.
#include "audio/clips/video/MVideoEvent.h"
#include "audio/clips/video/MVideoPlayer.h"
#include "audio/clips/video/MVideoTrack.h"
#include "audio/clips/video/MVideoTrackEvent.h"
#include "audio/clips/video/PVideoClip.h"
#include "audio/files/video/QuickTimeFileHandler.h"
#include "audio/files/video/tests/VideoTestSupport.h"

#include "devices/core/PDevice.h"
#include "devices/core/PSegmentQuery.h"
#include "devices/core/PStudio.h"
#include "model/MContext.h"
#include "model/MListNode.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "model/MTrackList.h"
#include "model/tests/TestEvents.h"
#include "transport/TGTransport.h"

#include <gtest/gtest.h>

#include <vector>

namespace lumetra::video_testing {

struct Piece {
    double time, length, offset;
    CmObject* source = nullptr;
};

// The device's input as the video device has one: at each notification it empties its
// list and pulls from the output up to a week until nothing comes.
class ListingInput : public PInput {
public:
    explicit ListingInput(PDevice* owner) : PInput(owner, "Video Player") {}
    bool notifySources(intptr_t) override
    {
        ++refills;
        list.clear();
        for (;;) {
            PSegmentQuery query;
            query.kind = PSegmentQuery::kNext;
            query.seconds = MVideoPlayer::kWindowLength;
            querySourcesWith(reinterpret_cast<intptr_t>(&query));
            if (!query.segment)
                break;
            PEvent* s = query.segment;
            list.push_back({s->getTime(), s->getLength(), s->getOffset(), s->getSource()});
            s->release();
        }
        return true;
    }
    std::vector<Piece> list;
    int refills = 0;
};

class VideoDevice : public PDevice {
public:
    explicit VideoDevice(const char* name) : PDevice(name), input(new ListingInput(this)) { addInput(input, false); }
    ListingInput* input;
};

class VideoTrackFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::registerTestEvents();
        startVideo();
        QuickTimeFileHandler::setPresentForTesting(true);
        TGTransport::resetForTesting();
        MProject::resetForTesting();
        studio = new PStudio();
        root = new MRoot(nullptr, "Song");
        root->setFlag(MRoot::kUnattached, false);
        root->setLength(600.0);
        FNPath* path = pathOf(h264Movie());
        clip = new PVideoClip(path);
        path->release();
    }
    void TearDown() override
    {
        MProject::instance().removeRoot(root);
        MProject::resetForTesting();
        clip->release();
        root->release();
        studio->deactivate();
        studio->clear();
        delete studio;
        TGTransport::resetForTesting();
    }
    VideoDevice* addDevice(const char* name = MVideoTrack::kDeviceName)
    {
        auto* device = new VideoDevice(name);
        studio->addDevice(device, 0);
        return device;
    }
    // The video track, in the project's list; the list holds it.
    MVideoTrackEvent* addTrack()
    {
        auto* track = new MVideoTrackEvent();
        EXPECT_TRUE(root->getTrackList()->addEvent(track));
        track->getTrack()->setRoot(root);
        return track;
    }
    // An event of the clip on the track, placed in seconds.
    MVideoEvent* addEvent(MVideoTrackEvent* track, double start, double length, double offset)
    {
        auto* event = new MVideoEvent();
        event->setNode(clip);
        event->setStart(start);
        event->setLength(length);
        event->setOffset(offset);
        EXPECT_TRUE(track->getNode()->addEvent(event));
        return event;
    }
    // The active project and the play target, as its window makes it.
    void activate()
    {
        auto* context = new MContext(root);
        MProject::instance().setPlayContext(context, root);
        context->release();
        MProject::instance().addRoot(root);
        ASSERT_TRUE(MProject::instance().activateRoot(root));
    }
    static void expectPieces(const std::vector<Piece>& got, const std::vector<Piece>& expected)
    {
        ASSERT_EQ(got.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(got[i].time, expected[i].time, 1e-9);
            EXPECT_NEAR(got[i].length, expected[i].length, 1e-9);
            EXPECT_NEAR(got[i].offset, expected[i].offset, 1e-9);
        }
    }

    PStudio* studio = nullptr;
    MRoot* root = nullptr;
    PVideoClip* clip = nullptr;
};

} // namespace lumetra::video_testing
