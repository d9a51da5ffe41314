// Crossfade placement and "Apply Crossfade Length" over two tracks: where a pair's overlap
// goes for a length (shrunk around its middle, grown evenly or toward the side with room,
// the tolerance met and just missed, no room), the 50-frame minimum reported back, a chain
// whose middle event moves at both ends in one action, which crossfades a selection takes,
// and one undo step restoring every event.
#include "audio/editing/functions/MAudioEventOperations.h"
#include "audio/editing/functions/tests/FunctionsTestSupport.h"
#include "foundation/object/FAutoRelease.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "project/tracks/audio/tests/AudioTestSupport.h"
#include "transport/TTime.h"
#include "transport/TTimeDomain.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

constexpr double kRate = 44100.0;

class CrossfadeLengthTest : public AudioFixture {
protected:
    void SetUp() override
    {
        AudioFixture::SetUp();
        root->setSampleRate(float(kRate));
        clip = makeClip("Take", kRate, int64_t(60 * kRate));
        second = new MListNode("Audio 2");
        second->setRoot(root);
        editor = new TestEditor(root, node);
        auto* context = new MEditContext(root, second);
        editor->addContext(context);
        context->release();
    }
    void TearDown() override
    {
        delete editor;
        second->release();
        clip->release();
        AudioFixture::TearDown();
    }
    // An event from `start` to `end` seconds, `offset` seconds into the 60 s clip.
    MAudioEvent* put(MListNode* into, double start, double end, double offset)
    {
        MAudioEvent* event = makeEvent(clip, start, offset * kRate, (end - start) * kRate);
        EXPECT_TRUE(into->addEvent(event));
        return event;
    }
    static void crossfade(MAudioEvent* owner, MAudioEvent* partner)
    {
        auto* made = new MCrossFade(partner);
        ASSERT_TRUE(owner->setCrossFade(made));
        made->release();
    }
    // The action the crossfade editor sends for the event, `seconds` long.
    static GAction* lengthAction(MAudioEvent* event, double seconds)
    {
        auto* action = new GAction("Audio", "Apply Crossfade Length");
        action->addAttribute("Event", event, true);
        action->addAttribute("Length", new TTime(gSecondsDomain, seconds), true); // the attribute owns it
        return action;
    }
    int32_t apply(GAction& action, bool checkOnly = false)
    {
        return MAudioEventOperations::get().handleAction(*editor, action, checkOnly);
    }
    static double reported(const GAction& action)
    {
        return TTime(gSecondsDomain, *dynamic_cast<TTime*>(action.getAttribute("Length"))).getValue();
    }
    double startOf(const MAudioEvent* event) const { return MContext(root, node).eventStartToGlobal(event); }
    double endOf(const MAudioEvent* event) const { return MContext(root, node).eventEndToGlobal(event); }
    GActionProcessorBase* history() const { return root->getActionProcessor(); }

    PAudioClip* clip = nullptr;
    MListNode* second = nullptr;
    TestEditor* editor = nullptr;
};

// The overlap's new place for a length, global seconds. Offsets give the second event room
// to start earlier; a first event that reaches its clip's end cannot grow.
TEST_F(CrossfadeLengthTest, PlaceCrossfadeFindsTheOverlapForALength)
{
    constexpr double kFull = 54.0; // a first event from 0 s to 6 s at this offset ends with its clip
    struct Row {
        const char* what;
        double firstEnd, firstOffset, secondStart, secondOffset, length;
        bool placed;
        double newFirstEnd, newSecondStart, newLength;
    };
    const Row rows[] = {
        {"shrinks around the middle", 6.0, 0.0, 4.0, 10.0, 1.0, true, 5.5, 4.5, 1.0},
        {"within the tolerance", 6.0, 0.0, 4.0, 10.0, 2.0 + 4.9e-05, true, 6.0, 4.0, 2.0 + 4.9e-05},
        {"just past it", 6.0, 0.0, 4.0, 10.0, 2.0 + 6e-05, true, 6.0 + 3e-05, 4.0 - 3e-05, 2.0 + 6e-05},
        {"grows evenly", 5.005, 0.0, 4.995, 10.0, 0.1, true, 5.05, 4.95, 0.1},
        {"the first cannot grow", 6.0, kFull, 5.99, 10.0, 0.1, true, 6.0, 5.9, 0.1},
        {"the second cannot start earlier", 6.0, 0.0, 5.99, 0.0, 0.1, true, 6.09, 5.99, 0.1},
        {"neither can move", 6.0, kFull, 5.99, 0.0, 0.1, true, 6.0, 5.99, 0.01},
        {"no room", 6.0, kFull, 6.5, 0.0, 0.1, false, 6.0, 6.5, 0.1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        MAudioEvent* first = put(node, 0.0, row.firstEnd, row.firstOffset);
        MAudioEvent* next = put(node, row.secondStart, 12.0, row.secondOffset);
        double length = row.length, firstEnd = 0.0, secondStart = 0.0;
        EXPECT_EQ(placeCrossfade(first, next, MContext(root, node), length, firstEnd, secondStart), row.placed);
        if (row.placed) {
            EXPECT_NEAR(firstEnd, row.newFirstEnd, 1e-9);
            EXPECT_NEAR(secondStart, row.newSecondStart, 1e-9);
            EXPECT_NEAR(length, row.newLength, 1e-9);
        }
        for (MAudioEvent* gone : {first, next}) {
            EXPECT_TRUE(node->removeEvent(gone));
            gone->release();
        }
    }
}

// Two events overlapping by 2 s given 1 s overlap by 1 s around the old overlap's middle, in
// one undo step that restores both events' bytes; a pair on the other track is left alone.
TEST_F(CrossfadeLengthTest, APairOverlapsByTheLengthAroundTheOldMiddle)
{
    MAudioEvent* first = put(node, 0.0, 6.0, 0.0);
    MAudioEvent* next = put(node, 4.0, 10.0, 10.0);
    MAudioEvent* other = put(second, 0.0, 6.0, 0.0);
    MAudioEvent* otherNext = put(second, 4.0, 10.0, 10.0);
    crossfade(first, next);
    crossfade(other, otherNext);
    const std::vector<MAudioEvent*> all = {first, next, other, otherNext};
    std::vector<Bytes> before;
    for (MAudioEvent* event : all)
        before.push_back(write(event));
    editor->select({first, next});

    FReleasedPtr<GAction> action(lengthAction(first, 1.0));
    EXPECT_EQ(apply(*action, true), 1);
    EXPECT_EQ(history()->countUndoActions(), 0);
    EXPECT_EQ(apply(*action), 1);
    EXPECT_EQ(history()->countUndoActions(), 1);
    EXPECT_NEAR(endOf(first), 5.5, 1e-9);
    EXPECT_NEAR(startOf(next), 4.5, 1e-9);
    EXPECT_NEAR(endOf(next), 10.0, 1e-9) << "the end stays";
    EXPECT_NEAR(reported(*action), 1.0, 1e-12);
    EXPECT_EQ(write(other), before[2]);
    EXPECT_EQ(write(otherNext), before[3]);

    history()->undo();
    for (size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(write(all[i]), before[i]) << "event " << i;
}

// A length under 50 frames is raised to 50 frames, and the action reports it; 50 frames
// stay, 51 stay.
TEST_F(CrossfadeLengthTest, ALengthBelowFiftyFramesIsRaised)
{
    struct Row {
        double frames, used;
    };
    const Row rows[] = {{10.0, 50.0}, {49.0, 50.0}, {50.0, 50.0}, {51.0, 51.0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.frames);
        MAudioEvent* first = put(node, 0.0, 6.0, 0.0);
        MAudioEvent* next = put(node, 4.0, 10.0, 10.0);
        crossfade(first, next);
        editor->select({first});
        FReleasedPtr<GAction> action(lengthAction(first, row.frames / kRate));
        EXPECT_EQ(apply(*action), 1);
        EXPECT_NEAR(reported(*action) * kRate, row.used, 1e-6);
        EXPECT_NEAR((endOf(first) - startOf(next)) * kRate, row.used, 1e-6);
        editor->select({});
        for (MAudioEvent* gone : {first, next}) {
            EXPECT_TRUE(node->removeEvent(gone));
            gone->release();
        }
    }
}

// E1 into E2 into E3, all selected: E2's start and end move in one action, and its length
// runs from its new start to its new end. With E3 left out, E2's own crossfade is not taken.
TEST_F(CrossfadeLengthTest, AChainMovesTheMiddleEventAtBothEnds)
{
    MAudioEvent* e1 = put(node, 0.0, 6.0, 0.0);
    MAudioEvent* e2 = put(node, 4.0, 12.0, 10.0);
    MAudioEvent* e3 = put(node, 10.0, 16.0, 20.0);
    crossfade(e1, e2);
    crossfade(e2, e3);
    const std::vector<MAudioEvent*> all = {e1, e2, e3};
    std::vector<Bytes> before;
    for (MAudioEvent* event : all)
        before.push_back(write(event));

    editor->select({e1, e2, e3});
    FReleasedPtr<GAction> action(lengthAction(e2, 1.0));
    EXPECT_EQ(apply(*action), 1);
    EXPECT_EQ(history()->countUndoActions(), 1);
    EXPECT_NEAR(endOf(e1), 5.5, 1e-9);
    EXPECT_NEAR(startOf(e2), 4.5, 1e-9);
    EXPECT_NEAR(endOf(e2), 11.5, 1e-9);
    EXPECT_NEAR(e2->getLength(), 7.0 * kRate, 1e-6);
    EXPECT_NEAR(startOf(e3), 10.5, 1e-9);
    history()->undo();
    for (size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(write(all[i]), before[i]) << "event " << i;

    editor->select({e1, e2});
    FReleasedPtr<GAction> two(lengthAction(e1, 1.0));
    EXPECT_EQ(apply(*two), 1);
    EXPECT_NEAR(endOf(e1), 5.5, 1e-9);
    EXPECT_NEAR(startOf(e2), 4.5, 1e-9);
    EXPECT_NEAR(endOf(e2), 12.0, 1e-9) << "E3 is not selected";
    EXPECT_EQ(write(e3), before[2]);
}

// The sending event not selected: only its pair changes. A pair without room changes
// nothing and records nothing; no "Event" or no "Length": refused.
TEST_F(CrossfadeLengthTest, TheSendersPairAloneAndPairsWithoutRoom)
{
    MAudioEvent* first = put(node, 0.0, 6.0, 0.0);
    MAudioEvent* next = put(node, 4.0, 10.0, 10.0);
    MAudioEvent* other = put(second, 0.0, 6.0, 0.0);
    MAudioEvent* otherNext = put(second, 4.0, 10.0, 10.0);
    crossfade(first, next);
    crossfade(other, otherNext);
    const Bytes untouched = write(other);
    editor->select({other, otherNext});
    FReleasedPtr<GAction> action(lengthAction(first, 1.0));
    EXPECT_EQ(apply(*action), 1);
    EXPECT_NEAR(endOf(first), 5.5, 1e-9);
    EXPECT_EQ(write(other), untouched);

    // An overlap that cannot grow: the first ends with its clip, the second at its start.
    MAudioEvent* stuck = put(node, 20.0, 26.0, 54.0);
    MAudioEvent* stuckNext = put(node, 25.99, 30.0, 0.0);
    crossfade(stuck, stuckNext);
    editor->select({stuck});
    const int32_t steps = history()->countUndoActions();
    FReleasedPtr<GAction> none(lengthAction(stuck, 0.5));
    EXPECT_EQ(apply(*none), -1);
    EXPECT_EQ(history()->countUndoActions(), steps);
    EXPECT_NEAR(reported(*none), 0.01, 1e-9) << "the length that fits";

    FReleasedPtr<GAction> bare(new GAction("Audio", "Apply Crossfade Length"));
    EXPECT_EQ(apply(*bare, true), -1);
    FReleasedPtr<GAction> noLength(new GAction("Audio", "Apply Crossfade Length"));
    noLength->addAttribute("Event", first, true);
    EXPECT_EQ(apply(*noLength, true), 1);
    EXPECT_EQ(apply(*noLength), -1);
}

}} // namespace
} // namespace lumetra::test
