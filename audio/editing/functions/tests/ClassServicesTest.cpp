// The small operations the audio functions' classes answer themselves: what an audio part
// takes in, the time-stretch step's undo, collection and copies, and the scope that binds
// the process dialog's "Create New Version" box.
#include "audio/clips/PAudioClip.h"
#include "audio/clips/PRegionClip.h"
#include "audio/editing/MAudioPartEvent.h"
#include "audio/editing/functions/MAudioEventOperations.h"
#include "audio/editing/functions/PTimeStretchPostCommand.h"
#include "audio/editing/tests/ClassServicesCheck.h"
#include "audio/processing/PAudioRunState.h"
#include "foundation/containers/CmLinkedList.h"
#include "model/MContext.h"
#include "model/MEventOperations.h"
#include "project/tracks/audio/MAudioEvent.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// A region clip of a class of its own: not exactly a region clip.
class NamedRegionClip : public PRegionClip {
    LUMETRA_DECLARE_CLASS(NamedRegionClip, PRegionClip)
public:
    CmObject* clone() const override { return new NamedRegionClip(*this); }
};

class AudioPartOperations : public ::testing::Test {
protected:
    AudioPartOperations() { installAudioPartOperations(); }
};

TEST_F(AudioPartOperations, AcceptClipsExactRegionClipsAndAudioEventsOnly)
{
    auto* part = new MAudioPartEvent;
    MEventOperations* operations = part->getOperations();
    ASSERT_NE(operations, nullptr);
    auto* other = new MAudioPartEvent;
    EXPECT_EQ(other->getOperations(), operations) << "one instance for every audio part";
    struct Case {
        const char* what;
        std::function<CmObject*()> make;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"audio clip", [] { return new PAudioClip; }, true},
        {"region clip", [] { return new PRegionClip; }, true},
        {"class derived from the region clip", [] { return new NamedRegionClip; }, false},
        {"audio event", [] { return new MAudioEvent; }, true},
        {"audio part event", [] { return new MAudioPartEvent; }, false},
        {"region marker", [] { return new MRegionMarker; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CmObject* object = c.make();
        EXPECT_EQ(operations->accepts(object), c.accepted);
        object->release();
    }
    EXPECT_FALSE(operations->accepts(nullptr));
    // Packing an event into a new part event: none inside a part.
    MContext context;
    EXPECT_EQ(operations->createEvent(context, 0), nullptr);
    other->release();
    part->release();
}

// The step does nothing on undo and names nothing; a copy holds the new clip itself, and
// each side releases its reference once (the sanitizer sees a double release or a leak).
TEST(TimeStretchPostCommand, UndoAndCollectionDoNothingAndCopiesHoldTheirClip)
{
    auto* clip = new PAudioClip;
    auto* command = new PTimeStretchPostCommand(nullptr, nullptr, clip, nullptr, nullptr, true, 2.5, 7);
    EXPECT_EQ(clip->getRetainCount(), 1) << "taken over";
    CmLinkedList nodes, events;
    command->collectObjects(&nodes, &events);
    command->collectObjects(nullptr, nullptr);
    EXPECT_EQ(nodes.getCount(), 0);
    EXPECT_EQ(events.getCount(), 0);
    command->undo();
    EXPECT_EQ(command->getNewClip(), clip);
    auto* copy = static_cast<PTimeStretchPostCommand*>(command->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getNewClip(), clip);
    EXPECT_EQ(copy->getStart(), 2.5);
    EXPECT_EQ(copy->getOffset(), 7);
    EXPECT_EQ(clip->getRetainCount(), 2);
    clip->retain();
    command->release();
    EXPECT_EQ(clip->getRetainCount(), 2);
    copy->release();
    EXPECT_EQ(clip->getRetainCount(), 1) << "the destructor released what the command still held";
    clip->release();
    test::expectClassServices({"PTimeStretchPostCommand", {"MCommand", "FShared", "CmObject"}});
}

// The pointer goes back to none when the scope ends, by return or by exception, and a
// scope that handed nothing clears it too.
TEST(NewVersionFlagScope, ClearsThePointerOnEveryWayOut)
{
    bool flag = true;
    {
        NewVersionFlagScope scope;
        EXPECT_FALSE(scope.wasHanded());
        scope.hand(&flag);
        EXPECT_TRUE(scope.wasHanded());
        EXPECT_EQ(PAudioRunState::instance().newVersionFlag, &flag);
    }
    EXPECT_EQ(PAudioRunState::instance().newVersionFlag, nullptr);
    EXPECT_THROW(
        {
            NewVersionFlagScope scope;
            scope.hand(&flag);
            throw std::runtime_error("process failed");
        },
        std::runtime_error);
    EXPECT_EQ(PAudioRunState::instance().newVersionFlag, nullptr);
    bool stale = false;
    PAudioRunState::instance().newVersionFlag = &stale;
    { NewVersionFlagScope untouched; }
    EXPECT_EQ(PAudioRunState::instance().newVersionFlag, nullptr);
}

}} // namespace
} // namespace lumetra
