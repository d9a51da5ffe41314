// The info line's controller of a video event in a context that counts in seconds: five
// fields on their values, each edit one command (or none, or pulled to its limit), the
// offset kept within the clip's pictures, and a locked track leaving only the lock open.
#include "project/trackpanels/MVideoEventController.h"
#include "project/trackpanels/tests/ControllerFixture.h"
#include "project/tracks/video/tests/VideoFakes.h"

#include "audio/clips/video/MVideoEvent.h"
#include "audio/clips/video/MVideoTrackEvent.h"
#include "audio/clips/video/PVideoClip.h"
#include "model/MDataNode.h"
#include "model/MTrack.h"
#include "model/MTrackList.h"

#include <gtest/gtest.h>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// A 10 s clip (250 frames at 25 a second); the event at 1 s, 4 s long, from its start.
class VideoEventControllerTest : public testing::ControllerFixture {
public:
    // A failed ASSERT_ returns from SetUp at once and gtest then skips the test body, so the tests
    // can use the controller and the event without checking them for null.
    void SetUp() override
    {
        openRoot();
        track = new MVideoTrackEvent();
        ASSERT_TRUE(root->getTrackList()->addEvent(track));
        track->getTrack()->setRoot(root);
        // Filled in before the fake file is built from it: 250 frames make the 10 s on which the
        // offset limit rests.
        counts.frames = 250;
        file = new testing::FakeVideoFile(counts);
        clip = new PVideoClip();
        clip->setVideoFile(file);
        event = new MVideoEvent();
        event->setNode(clip);
        event->setStart(1.0);
        event->setLength(4.0);
        ASSERT_TRUE(track->getNode()->addEvent(event));
        // Made from the track's node, not the root's; the tests later hand this same node to the
        // controller's update.
        context = MContext::createForNode(track->getNode());
        ASSERT_NE(context, nullptr);
        controller = controllerFor(event);
        ASSERT_NE(controller, nullptr);
    }
    void TearDown() override
    {
        // The root closes first, while the clip and its file still have the test's references;
        // these are then given up in reverse order of creation. The track and the event get no
        // release here.
        closeRoot();
        clip->release();
        file->release();
    }

    testing::Counts counts;
    MVideoTrackEvent* track = nullptr;
    testing::FakeVideoFile* file = nullptr;
    PVideoClip* clip = nullptr;
    MVideoEvent* event = nullptr;
};

TEST_F(VideoEventControllerTest, FiveFieldsOnTheirValues)
{
    ASSERT_NE(dynamic_cast<MVideoEventController*>(controller), nullptr);
    ASSERT_EQ(controller->getInfoCount(), 5);
    const char* titles[] = {"Start Position", "End", "Length", "Offset", "Lock"};
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_STREQ(controller->getInfoTitle(i), titles[i]);
    // Valid indexes run from 0 to 4, so 5 and -1 are the nearest misses on either side.
    EXPECT_EQ(controller->getInfoTitle(5), nullptr);
    EXPECT_EQ(controller->getInfoTitle(-1), nullptr);
    EXPECT_EQ(controller->createInfoControl(5), nullptr);
    // The end is start plus length, 1 + 4 = 5. Start and end are positions that need converting to
    // seconds; length and offset are compared as they are, since the context counts in seconds.
    EXPECT_DOUBLE_EQ(time("start")->getTime().convertInto(gSecondsDomain), 1.0);
    EXPECT_DOUBLE_EQ(time("end")->getTime().convertInto(gSecondsDomain), 5.0);
    EXPECT_DOUBLE_EQ(relative("length")->getTimeValue(), 4.0);
    EXPECT_DOUBLE_EQ(relative("offset")->getTimeValue(), 0.0);
    // A name without a field gives null, not a disabled field.
    EXPECT_EQ(value("muted"), nullptr) << "a video event cannot be muted";
    EXPECT_EQ(value("snapPoint"), nullptr);
}

TEST_F(VideoEventControllerTest, EachEditIsOneCommandOrPulledToItsLimit)
{
    using T = VideoEventControllerTest;
    // A row holds its name, the edit, the number of commands expected, the command's name and a
    // check. The expected values presume that a row starts from the SetUp state: were the length
    // still 2.5 from an earlier row, the offset limit would be 7.5 and 7.0 would pass unchanged.
    const std::vector<testing::FieldEdit<T>> edits = {
        {"a later start", [](T& t) { t.typeTime("start", 3.0); }, 1, "Move Events",
         [](T& t) {
             // The whole event moves: its end goes from 5 to 7 and the length stays.
             EXPECT_DOUBLE_EQ(t.event->getStart(), 3.0);
             EXPECT_DOUBLE_EQ(t.event->getLength(), 4.0);
         }},
        {"the same start", [](T& t) { t.typeTime("start", 1.0); }, 0, "",
         [](T& t) { EXPECT_DOUBLE_EQ(t.event->getStart(), 1.0); }},
        {"a shorter length", [](T& t) { t.relative("length")->changeValue(2.5); }, 1, "Size Events",
         [](T& t) { EXPECT_DOUBLE_EQ(t.event->getLength(), 2.5); }},
        // The clip's 10 s less the event's 4 s: 6 s at the most.
        {"an offset of 5 s", [](T& t) { t.relative("offset")->changeValue(5.0); }, 1, "Set Offset",
         [](T& t) { EXPECT_DOUBLE_EQ(t.event->getOffset(), 5.0); }},
        {"an offset of 6 s, the most", [](T& t) { t.relative("offset")->changeValue(6.0); }, 1, "Set Offset",
         [](T& t) { EXPECT_DOUBLE_EQ(t.event->getOffset(), 6.0); }},
        {"an offset past the clip's end", [](T& t) { t.relative("offset")->changeValue(7.0); }, 1, "Set Offset",
         [](T& t) { EXPECT_DOUBLE_EQ(t.event->getOffset(), 6.0); }},
        {"a negative offset", [](T& t) { t.relative("offset")->changeValue(-1.0); }, 0, "",
         [](T& t) {
             // Pulled to 0, which the event already has, so no command is left; 7.0 pulled to 6.0
             // still changes the offset and leaves one. The field must also drop the typed -1 and
             // show 0 again.
             EXPECT_DOUBLE_EQ(t.event->getOffset(), 0.0);
             EXPECT_DOUBLE_EQ(t.relative("offset")->getTimeValue(), 0.0);
         }},
        {"a lock", [](T& t) { t.value("locked")->changeValue(1); }, 1, "Lock Event",
         [](T& t) { EXPECT_TRUE(t.event->hasFlag(MEvent::kPositionLocked)); }},
        {"no lock", [](T& t) {
             // The flag is set directly on the event, so the controller needs the update before
             // its field is changed to 0; the one command expected is the unlocking.
             t.event->setFlag(MEvent::kPositionLocked, true);
             t.controller->update(t.context->getNode(), 0);
             t.value("locked")->changeValue(0);
         },
         1, "Unlock Event", [](T& t) { EXPECT_FALSE(t.event->isLocked()); }},
        {"the lock it has", [](T& t) { t.value("locked")->changeValue(0); }, 0, "",
         [](T& t) { EXPECT_FALSE(t.event->isLocked()); }},
    };
    testing::runEdits<T>(*this, edits);
}

TEST_F(VideoEventControllerTest, ALockedTrackDisablesEveryFieldButTheLock)
{
    // The lock goes on the track event, and the event's own flag stays unset.
    track->setFlag(MEvent::kPositionLocked, true);
    controller->update(context->getNode(), 0);
    for (const char* name : {"start", "end", "length", "offset"})
        EXPECT_FALSE(value(name)->isEnabled()) << name;
    EXPECT_TRUE(value("locked")->isEnabled());
}

}} // namespace
} // namespace lumetra
