// "Crossfade" over two tracks: how selected events pair up (overlap at the
// 50-frame minimum, adjacency under 0.1 s, each bound met, missed and passed),
// which selections do nothing, the crossfades built (over an overlap, stretched
// into one, around an inner event that splits its outer one), the question when
// some pairs fail, the crossfade editor for existing crossfades, and one undo
// step restoring every event's bytes.
#include "audio/editing/functions/MAudioEventOperations.h"
#include "audio/editing/functions/tests/FunctionsTestSupport.h"
#include "audio/editing/openers/MAudioCrossfade.h"
#include "audio/editing/openers/MAudioWindowOpeners.h"
#include "audio/fades/MCrossFade.h"
#include "audio/fades/editors/PCrossFadeEditor.h"
#include "foundation/object/FAutoRelease.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "model/MProject.h"
#include "platform/dialogs/Alerts.h"
#include "project/tracks/audio/tests/AudioTestSupport.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

constexpr double kRate = 44100.0;
constexpr double kFrame = 1.0 / kRate;

class CrossfadeTest : public lumetra::testing::WindowTest {
protected:
    CrossfadeTest()
    {
        dialogs::setAlertBackend(&alerts);
        resetAudioEditHooks();
        resetAudioFunctionsForTesting();
        installAudioEventOperations();
        installAudioWindowOpeners();
        MCrossFade::setDefaultLength(0.03);
        root = new MRoot(nullptr, "Tracks");
        root->setFlag(MRoot::kUnattached, false);
        root->setLength(600.0);
        root->setSampleRate(float(kRate));
        node = new MListNode("Audio 1");
        node->setRoot(root);
        other = new MListNode("Audio 2");
        other->setRoot(root);
        clip = makeClip("Take", kRate, int64_t(120 * kRate));
        editor = new TestEditor(root, node);
        auto* context = new MEditContext(root, other);
        editor->addContext(context);
        context->release();
    }
    ~CrossfadeTest() override
    {
        while (PCrossFadeEditor* open = PCrossFadeEditor::findOpen())
            open->close();
        run();
        delete editor;
        root->getActionProcessor()->clear();
        node->release();
        other->release();
        clip->release();
        MProject::resetForTesting();
        root->release();
        resetAudioFunctionsForTesting();
        resetAudioEditHooks();
        MCrossFade::setDefaultLength(0.03);
        dialogs::setAlertBackend(nullptr);
    }
    // An event from `start` to `end` seconds, `offset` seconds into the clip.
    MAudioEvent* put(MListNode* into, double start, double end, double offset = 10.0)
    {
        MAudioEvent* event = makeEvent(clip, start, offset * kRate, (end - start) * kRate);
        EXPECT_TRUE(into->addEvent(event));
        return event;
    }
    void clearTrack(MListNode* track)
    {
        while (track->getEventCount() > 0) {
            MEvent* event = track->getEvent(0);
            if (auto* audio = dynamic_cast<MAudioEvent*>(event))
                audio->setCrossFade(nullptr);
            EXPECT_TRUE(track->removeEvent(event));
            event->release();
        }
    }
    int32_t send(bool checkOnly = false)
    {
        FReleasedPtr<GAction> action(new GAction("Audio", "Crossfade"));
        return MAudioEventOperations::get().handleAction(*editor, *action, checkOnly);
    }
    CrossfadePairs classify(const std::vector<MAudioEvent*>& group)
    {
        CrossfadePairs lists;
        classifyCrossfadePairs(editor->findContext(group.front()), group, lists);
        return lists;
    }
    double start(const MAudioEvent* event) const { return MContext(root, node).eventStartToGlobal(event); }
    double end(const MAudioEvent* event) const { return MContext(root, node).eventEndToGlobal(event); }
    int32_t undoCount() const { return root->getActionProcessor()->countUndoActions(); }

    dialogs::ScriptedAlerts alerts;
    MRoot* root = nullptr;
    MListNode* node = nullptr;
    MListNode* other = nullptr;
    PAudioClip* clip = nullptr;
    TestEditor* editor = nullptr;
};

// Two selected events: an overlap of at least 50 frames pairs them as
// overlapping; a smaller one, or a gap under 0.1 s, as adjacent; a gap of 0.1 s
// or more not at all (both fail).
TEST_F(CrossfadeTest, TwoSelectedEventsPairByOverlapOrNearness)
{
    struct Row {
        const char* what;
        double secondStart; // the first event runs from 0 s to 2 s
        size_t overlap, adjacent;
        int32_t failures;
    };
    const Row rows[] = {
        {"overlap of 51 frames", 2.0 - 51 * kFrame, 1, 0, 0},
        {"overlap of 50 frames", 2.0 - 50 * kFrame, 1, 0, 0},
        {"overlap of 49 frames", 2.0 - 49 * kFrame, 0, 1, 0},
        {"touching", 2.0, 0, 1, 0},
        {"gap just under 0.1 s", 2.0999, 0, 1, 0},
        {"gap of 0.1 s", 2.1, 0, 0, 2},
        {"gap just over 0.1 s", 2.1001, 0, 0, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        MAudioEvent* a = put(node, 0.0, 2.0);
        MAudioEvent* b = put(node, row.secondStart, row.secondStart + 2.0, 30.0);
        const CrossfadePairs lists = classify({a, b});
        EXPECT_EQ(lists.overlap.size(), row.overlap);
        EXPECT_EQ(lists.adjacent.size(), row.adjacent);
        EXPECT_TRUE(lists.existing.empty());
        EXPECT_EQ(lists.failures, row.failures);
        for (const auto* list : {&lists.overlap, &lists.adjacent})
            for (const CrossfadePair& pair : *list) {
                EXPECT_EQ(pair.first, a);
                EXPECT_EQ(pair.second, b);
            }
        clearTrack(node);
    }
}

// A single selected event pairs with its unselected neighbours: an overlapping
// one before it and after it, else a near one; an event already crossfaded
// lists its crossfades.
TEST_F(CrossfadeTest, ASingleEventPairsWithItsNeighbours)
{
    MAudioEvent* before = put(node, 0.0, 2.5);
    MAudioEvent* middle = put(node, 2.0, 4.0, 30.0);
    MAudioEvent* after = put(node, 3.5, 6.0, 50.0);
    CrossfadePairs lists = classify({middle});
    ASSERT_EQ(lists.overlap.size(), 2u);
    EXPECT_EQ(lists.overlap[0], (CrossfadePair{editor->findContext(middle), before, middle}));
    EXPECT_EQ(lists.overlap[1], (CrossfadePair{editor->findContext(middle), middle, after}));
    EXPECT_EQ(lists.failures, 0);
    clearTrack(node);

    MAudioEvent* near = put(node, 0.0, 1.95);
    MAudioEvent* alone = put(node, 2.0, 4.0, 30.0);
    put(node, 4.2, 6.0, 50.0); // 0.2 s away: too far
    lists = classify({alone});
    ASSERT_EQ(lists.adjacent.size(), 1u);
    EXPECT_EQ(lists.adjacent[0].first, near);
    EXPECT_TRUE(lists.overlap.empty());
    clearTrack(node);

    MAudioEvent* owner = put(node, 0.0, 2.5);
    MAudioEvent* partner = put(node, 2.0, 4.0, 30.0);
    auto* made = new MCrossFade(partner);
    ASSERT_TRUE(owner->setCrossFade(made));
    made->release();
    lists = classify({partner});
    ASSERT_EQ(lists.existing.size(), 1u);
    EXPECT_EQ(lists.existing[0].first, owner);
    EXPECT_TRUE(lists.overlap.empty());
    clearTrack(node);
}

// Overlapping by 1 s: one crossfade over that second, starts and ends kept, one
// undo step restoring both events; the pair on the other track, not selected,
// stays as it was.
TEST_F(CrossfadeTest, AnOverlapIsCrossfadedInOneUndoStep)
{
    MAudioEvent* a = put(node, 0.0, 3.0);
    MAudioEvent* b = put(node, 2.0, 5.0, 30.0);
    MAudioEvent* c = put(other, 0.0, 3.0);
    MAudioEvent* d = put(other, 2.0, 5.0, 30.0);
    const std::vector<MAudioEvent*> all = {a, b, c, d};
    std::vector<Bytes> before;
    for (MAudioEvent* event : all)
        before.push_back(write(event));
    editor->select({a, b});
    EXPECT_EQ(send(true), 1);
    EXPECT_EQ(undoCount(), 0);
    EXPECT_EQ(send(), 1);
    EXPECT_EQ(undoCount(), 1);
    ASSERT_EQ(a->getCrossFadeNext(), b);
    EXPECT_NEAR(a->getCrossFadeLength(MContext(root, node)), 1.0, 1e-9);
    EXPECT_NEAR(start(a), 0.0, 1e-12);
    EXPECT_NEAR(end(a), 3.0, 1e-9);
    EXPECT_NEAR(start(b), 2.0, 1e-12);
    EXPECT_NEAR(end(b), 5.0, 1e-9);
    EXPECT_EQ(write(c), before[2]);
    EXPECT_EQ(write(d), before[3]);
    EXPECT_TRUE(alerts.records().empty());

    root->getActionProcessor()->undo();
    for (size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(write(all[i]), before[i]) << "event " << i;
}

// 50 ms apart: both grow toward the middle of the gap until they overlap by the
// default 30 ms, then are crossfaded; a second track's pair in the same
// selection too, in the same undo step.
TEST_F(CrossfadeTest, NearEventsAreStretchedIntoAnOverlap)
{
    MAudioEvent* a = put(node, 0.0, 2.0);
    MAudioEvent* b = put(node, 2.05, 4.0, 30.0);
    MAudioEvent* c = put(other, 1.0, 3.0);
    MAudioEvent* d = put(other, 3.02, 5.0, 30.0);
    const std::vector<MAudioEvent*> all = {a, b, c, d};
    std::vector<Bytes> before;
    for (MAudioEvent* event : all)
        before.push_back(write(event));
    editor->select({a, b, c, d});
    EXPECT_EQ(send(), 1);
    EXPECT_EQ(undoCount(), 1);
    ASSERT_EQ(a->getCrossFadeNext(), b);
    ASSERT_EQ(c->getCrossFadeNext(), d);
    EXPECT_NEAR(end(a), 2.025 + 0.015, 1e-9);
    EXPECT_NEAR(start(b), 2.025 - 0.015, 1e-9);
    EXPECT_NEAR(end(b), 4.0, 1e-9) << "the far end stays";
    const MContext second(root, other);
    EXPECT_NEAR(second.eventEndToGlobal(c), 3.01 + 0.015, 1e-9);
    EXPECT_NEAR(second.eventStartToGlobal(d), 3.01 - 0.015, 1e-9);

    root->getActionProcessor()->undo();
    for (size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(write(all[i]), before[i]) << "event " << i;
}

// An event inside a longer one below it splits the long one at its middle and
// is raised and crossfaded in and out: with default-length fades, or half its
// length when it is shorter than two fades. One above it (by lane, or by
// stacking order on one lane) is refused.
TEST_F(CrossfadeTest, AnInnerEventSplitsItsOuterOne)
{
    struct Row {
        const char* what;
        double innerLength;
        int32_t outerLane, innerLane, outerOrder, innerOrder;
        bool built;
        double fade;
    };
    const Row rows[] = {
        {"long enough for two fades", 1.0, 0, 0, 0, 1, true, 0.03},
        {"exactly two fades", 0.06, 0, 0, 0, 1, true, 0.03},
        {"shorter than two fades", 0.05, 0, 0, 0, 1, true, 0.025},
        {"outer on a higher lane", 1.0, 1, 0, 0, 1, false, 0.0},
        {"outer higher in the stack", 1.0, 0, 0, 2, 1, false, 0.0},
        {"same order", 1.0, 0, 0, 1, 1, true, 0.03},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        alerts.clear();
        MAudioEvent* outer = put(node, 0.0, 10.0);
        MAudioEvent* inner = put(node, 4.0, 4.0 + row.innerLength, 40.0);
        outer->setVertical(row.outerLane);
        inner->setVertical(row.innerLane);
        outer->setPriority(row.outerOrder);
        inner->setPriority(row.innerOrder);
        const Bytes outerBefore = write(outer), innerBefore = write(inner);
        editor->select({outer, inner});
        const int32_t undos = undoCount();
        EXPECT_EQ(send(), row.built ? 1 : -1);
        if (!row.built) {
            EXPECT_EQ(undoCount(), undos);
            EXPECT_EQ(node->getEventCount(), 2);
            EXPECT_EQ(write(outer), outerBefore);
            EXPECT_TRUE(alerts.records().empty()) << "nothing else was built, so nothing is asked";
            clearTrack(node);
            continue;
        }
        EXPECT_EQ(undoCount(), undos + 1);
        ASSERT_EQ(node->getEventCount(), 3);
        auto* front = dynamic_cast<MAudioEvent*>(inner->getPreviousPartner());
        auto* back = inner->getCrossFadeNext();
        ASSERT_NE(front, nullptr);
        ASSERT_NE(back, nullptr);
        EXPECT_NEAR(start(front), 0.0, 1e-9);
        EXPECT_NEAR(end(front), 4.0 + row.fade, 1e-9);
        EXPECT_NEAR(start(back), 4.0 + row.innerLength - row.fade, 1e-9);
        EXPECT_NEAR(end(back), 10.0, 1e-9);
        EXPECT_GT(inner->getPriority(), front->getPriority());
        EXPECT_GT(inner->getPriority(), back->getPriority());
        // The pieces play the outer event's audio where it was.
        const MContext at(root, node);
        EXPECT_NEAR(at.eventContentStartToGlobal(back), at.eventContentStartToGlobal(front), 1e-9);

        root->getActionProcessor()->undo();
        ASSERT_EQ(node->getEventCount(), 2);
        EXPECT_EQ(write(outer), outerBefore);
        EXPECT_EQ(write(inner), innerBefore);
        root->getActionProcessor()->clear();
        clearTrack(node);
    }
}

// Unmatched events beside new pairs: nothing happens and nothing is said; with
// nothing to pair, nothing either; beside existing crossfades only, the note.
TEST_F(CrossfadeTest, UnmatchedEventsRefuseTheCommand)
{
    MAudioEvent* a = put(node, 0.0, 2.0);
    MAudioEvent* b = put(node, 1.0, 3.0, 30.0);
    MAudioEvent* far = put(node, 20.0, 22.0, 60.0);
    const Bytes aBefore = write(a);
    editor->select({a, b, far});
    EXPECT_EQ(send(true), 1);
    EXPECT_EQ(send(), -1);
    EXPECT_EQ(write(a), aBefore);
    EXPECT_EQ(a->getCrossFadeNext(), nullptr);
    EXPECT_TRUE(alerts.records().empty());

    // Two events far apart and one alone on the other track: nothing to pair.
    MAudioEvent* lone = put(other, 0.0, 2.0);
    editor->select({far, lone});
    EXPECT_EQ(send(true), -1);
    EXPECT_EQ(send(), -1);
    EXPECT_TRUE(alerts.records().empty()) << "no pair in any list: no note";
    // A crossfaded pair with an unmatched event: the note.
    auto* made = new MCrossFade(b);
    ASSERT_TRUE(a->setCrossFade(made));
    made->release();
    editor->select({a, b, far});
    EXPECT_EQ(send(), -1);
    ASSERT_EQ(alerts.records().size(), 1u);
    EXPECT_EQ(alerts.records()[0].request.message, "You selected events that can not be crossfaded!\n\nThere is no "
                                                   "overlapping audio material.");
    EXPECT_EQ(undoCount(), 0);
}

// A default crossfade length of 0 fails every near pair: beside an overlap the
// question is asked ("No" changes nothing, "Continue" builds the overlap); near
// pairs alone answer false.
TEST_F(CrossfadeTest, AFailedNearPairAsksBeforeTheRestIsBuilt)
{
    ASSERT_TRUE(MCrossFade::setDefaultLength(0.0));
    MAudioEvent* a = put(node, 0.0, 2.0);
    MAudioEvent* b = put(node, 1.0, 3.0, 30.0);
    MAudioEvent* c = put(other, 0.0, 2.0);
    MAudioEvent* d = put(other, 2.05, 4.0, 30.0);
    const Bytes cBefore = write(c), dBefore = write(d);
    editor->select({a, b, c, d});
    alerts.press("No");
    EXPECT_EQ(send(), -1);
    ASSERT_EQ(alerts.records().size(), 1u);
    EXPECT_EQ(alerts.records()[0].request.message, "The parameters you specified do\nnot apply to all the selected "
                                                   "events!\n\nDo you want to continue?");
    EXPECT_EQ(a->getCrossFadeNext(), nullptr);
    EXPECT_EQ(undoCount(), 0);

    alerts.press("Continue");
    EXPECT_EQ(send(), 1);
    EXPECT_EQ(a->getCrossFadeNext(), b);
    EXPECT_EQ(write(c), cBefore);
    EXPECT_EQ(write(d), dBefore);
    EXPECT_EQ(undoCount(), 1);

    alerts.clear();
    editor->select({c, d});
    EXPECT_EQ(send(), -1);
    EXPECT_TRUE(alerts.records().empty());
    EXPECT_EQ(c->getCrossFadeNext(), nullptr);
}

// Only crossfaded events selected: the crossfade editor opens on the first
// crossfade, and an open one is switched to it; no undo step.
TEST_F(CrossfadeTest, ExistingCrossfadesOpenTheEditor)
{
    MAudioEvent* a = put(node, 0.0, 3.0);
    MAudioEvent* b = put(node, 2.0, 5.0, 30.0);
    MAudioEvent* c = put(other, 0.0, 3.0);
    MAudioEvent* d = put(other, 2.0, 5.0, 30.0);
    for (auto [owner, partner] : {std::pair{a, b}, std::pair{c, d}}) {
        auto* made = new MCrossFade(partner);
        ASSERT_TRUE(owner->setCrossFade(made));
        made->release();
    }
    editor->select({c, d});
    EXPECT_EQ(send(), 1);
    PCrossFadeEditor* open = PCrossFadeEditor::findOpen();
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->getLeftEvent(), c);
    EXPECT_EQ(undoCount(), 0);

    editor->select({a, b});
    EXPECT_EQ(send(), 1);
    EXPECT_EQ(PCrossFadeEditor::findOpen(), open) << "the open editor is reused";
    EXPECT_EQ(open->getLeftEvent(), a);
    EXPECT_EQ(undoCount(), 0);
}

}} // namespace
} // namespace lumetra::test
