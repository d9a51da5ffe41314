// "Remove Fades" on two audio tracks: which fades and crossfades go for an event selection
// and for a range (the inclusive touch test, each bound met, just missed and just reached),
// a crossfade removed once whichever of its events is selected, an owner not followed back,
// events inside parts left alone, one undo step restoring every event's bytes, and when the
// command is disabled.
#include "audio/editing/MAudioPartEvent.h"
#include "audio/editing/functions/MAudioEventOperations.h"
#include "audio/editing/functions/tests/FunctionsTestSupport.h"
#include "foundation/object/FAutoRelease.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "project/tracks/audio/tests/AudioTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

constexpr double kRate = 44100.0;

class RemoveFadesTest : public AudioFixture {
protected:
    void SetUp() override
    {
        AudioFixture::SetUp();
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
    // An event from `start` to `end` seconds on the node, fades in seconds.
    MAudioEvent* put(MListNode* into, double start, double end, double fadeIn = 0.0, double fadeOut = 0.0)
    {
        MAudioEvent* event = makeEvent(clip, start, 0.0, (end - start) * kRate);
        if (fadeIn > 0.0)
            event->setFadeInLength(fadeIn * kRate);
        if (fadeOut > 0.0)
            event->setFadeOutLength(fadeOut * kRate);
        EXPECT_TRUE(into->addEvent(event));
        return event;
    }
    static void crossfade(MAudioEvent* owner, MAudioEvent* partner)
    {
        auto* made = new MCrossFade(partner);
        ASSERT_TRUE(owner->setCrossFade(made));
        made->release();
    }
    int32_t removeFades(bool checkOnly = false)
    {
        FReleasedPtr<GAction> action(new GAction("Audio", "Remove Fades"));
        return MAudioEventOperations::get().handleAction(*editor, *action, checkOnly);
    }
    GActionProcessorBase* history() const { return root->getActionProcessor(); }
    // What the user sees of an event's fades: in, out, owning a crossfade.
    static std::string fades(const MAudioEvent* event)
    {
        return std::string(event->getFadeInLength() > 0.0 ? "i" : "-") + (event->getFadeOutLength() > 0.0 ? "o" : "-") +
               (event->hasCrossFade() ? "x" : "-");
    }

    PAudioClip* clip = nullptr;
    MListNode* second = nullptr;
    TestEditor* editor = nullptr;
};

// Events on both tracks lose every fade in one "Remove Fades" step; undo brings back the
// exact bytes of each event, redo removes them again.
TEST_F(RemoveFadesTest, EveryFadeOfTheSelectedEventsGoesInOneUndoStep)
{
    MAudioEvent* a = put(node, 0.0, 4.0, 1.0, 0.5);
    MAudioEvent* b = put(node, 3.0, 8.0, 0.0, 2.0);
    MAudioEvent* c = put(second, 1.0, 3.0, 0.25, 0.0);
    MAudioEvent* untouched = put(second, 5.0, 9.0, 1.0, 1.0);
    crossfade(a, b);
    const std::vector<MAudioEvent*> events = {a, b, c, untouched};
    std::vector<Bytes> before;
    for (MAudioEvent* event : events)
        before.push_back(write(event));

    editor->select({a, b, c});
    EXPECT_EQ(removeFades(true), 1);
    EXPECT_EQ(history()->countUndoActions(), 0) << "a check records nothing";
    EXPECT_EQ(fades(a), "i-x") << "the crossfade covers its end";

    EXPECT_EQ(removeFades(), 1);
    ASSERT_EQ(history()->countUndoActions(), 1);
    EXPECT_STREQ(history()->getUndoAction()->getDescription().text(), "Remove Fades");
    EXPECT_EQ(fades(a), "---");
    EXPECT_EQ(fades(b), "---");
    EXPECT_EQ(fades(c), "---");
    EXPECT_EQ(fades(untouched), "io-") << "not selected";

    history()->undo();
    for (size_t i = 0; i < events.size(); ++i)
        EXPECT_EQ(write(events[i]), before[i]) << "event " << i;
    EXPECT_EQ(a->getCrossFadeNext(), b);
    history()->redo();
    EXPECT_EQ(fades(a), "---");
    EXPECT_EQ(fades(c), "---");
}

// Either event of a crossfade, or both in either order, takes it away once, and one undo
// brings it back; an owner that owns a crossfade itself is not followed back to the event
// whose partner it is.
TEST_F(RemoveFadesTest, ACrossfadeGoesOnceThroughEitherEventButNotBackwards)
{
    struct Row {
        const char* what;
        std::vector<int> selected; // of first, middle, last
        const char* first;         // fades(first) afterwards
        const char* middle;
    };
    const Row rows[] = {
        {"owner only", {0}, "---", "--x"},
        {"partner only", {1}, "i-x", "---"}, // the middle owns one too: not followed back
        {"owner, then partner", {0, 1}, "---", "---"},
        {"partner, then owner", {1, 0}, "---", "---"},
        {"last only", {2}, "--x", "---"},
        {"last, then middle", {2, 1}, "--x", "---"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        auto* fresh = new MListNode("Audio 1");
        fresh->setRoot(root);
        node->release();
        node = fresh;
        delete editor;
        editor = new TestEditor(root, node);

        MAudioEvent* first = put(node, 0.0, 4.0);
        MAudioEvent* middle = put(node, 3.0, 8.0);
        MAudioEvent* last = put(node, 7.0, 10.0);
        crossfade(first, middle);
        crossfade(middle, last);
        if (row.selected == std::vector<int>{1})
            first->setFadeInLength(kRate); // stays with the crossfade it owns
        const std::vector<MAudioEvent*> all = {first, middle, last};
        std::vector<Bytes> before;
        for (MAudioEvent* event : all)
            before.push_back(write(event));
        auto* selection = new GSelectionList(editor->getView());
        for (int index : row.selected)
            selection->add(all[size_t(index)]);
        editor->getView()->setSelection(selection);

        const int32_t steps = history()->countUndoActions();
        EXPECT_EQ(removeFades(), 1);
        EXPECT_EQ(history()->countUndoActions(), steps + 1);
        EXPECT_EQ(fades(first), row.first);
        EXPECT_EQ(fades(middle), row.middle);
        EXPECT_EQ(fades(last), "---");
        history()->undo();
        for (size_t i = 0; i < all.size(); ++i)
            EXPECT_EQ(write(all[i]), before[i]) << "event " << i;
        EXPECT_EQ(first->getCrossFadeNext(), middle);
        EXPECT_EQ(middle->getCrossFadeNext(), last);
    }
}

// A range selection removes only the fade regions it touches, both ends included. The event
// runs from 5 s to 11 s with a fade-in to 6 s and a fade-out from 9 s.
TEST_F(RemoveFadesTest, ARangeRemovesTheFadesItTouches)
{
    constexpr double kTiny = 1e-4;
    struct Row {
        double start, end;
        const char* after;
    };
    const Row rows[] = {
        {10.0, 12.0, "i--"},        // the fade-out (9-11 s) only
        {5.5, 8.0, "-o-"},          // into the fade-in only
        {6.0, 8.0, "-o-"},          // the fade-in ends at the range start: touching
        {6.0 + kTiny, 8.0, "io-"},  // just past it
        {6.0 - kTiny, 8.0, "-o-"},  // just before it
        {7.0, 9.0, "i--"},          // the fade-out starts at the range end: touching
        {7.0, 9.0 - kTiny, "io-"},  // just short of it
        {7.0, 9.0 + kTiny, "i--"},
        {5.5, 10.0, "---"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.start) + "-" + std::to_string(row.end));
        MAudioEvent* event = put(node, 5.0, 11.0, 1.0, 2.0);
        MAudioEvent* other = put(second, 0.0, 20.0, 1.0, 1.0);
        editor->selectRange(row.start, row.end, {event, other});
        EXPECT_EQ(removeFades(true), std::string(row.after) == "io-" ? -1 : 1);
        EXPECT_EQ(removeFades(), 1);
        EXPECT_EQ(fades(event), row.after);
        EXPECT_EQ(fades(other), "io-") << "its fades lie outside the range";
        editor->select({});
        EXPECT_TRUE(node->removeEvent(event));
        EXPECT_TRUE(second->removeEvent(other));
        event->release();
        other->release();
    }
}

// A crossfade's region runs from its partner's start to its owner's end (3-4 s here),
// reached through the owner (0-4 s) or through the partner alone (3-8 s). A range the
// selected event does not reach into collects nothing: refused.
TEST_F(RemoveFadesTest, ARangeRemovesACrossfadeItTouches)
{
    struct Row {
        double start, end;
        bool throughOwner;
        int32_t answer; // executed
        bool removed;
    };
    const Row rows[] = {
        {1.0, 2.999, true, 1, false}, {1.0, 3.0, true, 1, true},   {1.0, 3.001, true, 1, true},
        {3.5, 3.6, true, 1, true},    {3.5, 3.6, false, 1, true},  {3.999, 6.0, false, 1, true},
        {4.0, 6.0, false, 1, true},   {4.001, 6.0, false, 1, false}, {1.0, 3.0, false, -1, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.start) + "-" + std::to_string(row.end) +
                     (row.throughOwner ? " owner" : " partner"));
        MAudioEvent* owner = put(node, 0.0, 4.0);
        MAudioEvent* partner = put(node, 3.0, 8.0);
        crossfade(owner, partner);
        editor->selectRange(row.start, row.end, {row.throughOwner ? owner : partner});
        EXPECT_EQ(removeFades(true), row.removed ? 1 : -1);
        EXPECT_EQ(removeFades(), row.answer);
        EXPECT_EQ(owner->hasCrossFade(), !row.removed);
        if (row.removed) {
            history()->undo();
            EXPECT_EQ(owner->getCrossFadeNext(), partner);
        }
        editor->select({});
        for (MAudioEvent* gone : {owner, partner}) {
            EXPECT_TRUE(node->removeEvent(gone));
            gone->release();
        }
    }
}

// Events without fades, or inside a selected part: disabled, and executed anyway it answers
// true and records nothing. Nothing selected: disabled and refused.
TEST_F(RemoveFadesTest, NothingToRemoveIsDisabledButStillAnswersTrue)
{
    MAudioEvent* plain = put(node, 0.0, 2.0);
    auto* part = new MAudioPartEvent("Part", TTimeDomain(kDomainSeconds));
    part->setStart(5.0);
    part->setLength(10.0);
    ASSERT_TRUE(second->addEvent(part));
    auto* inner = makeEvent(clip, 1.0, 0.0, 2.0 * kRate);
    inner->setFadeInLength(kRate);
    ASSERT_TRUE(part->getNode()->addEvent(inner));

    editor->select({plain, part});
    EXPECT_EQ(removeFades(true), -1);
    EXPECT_EQ(removeFades(), 1);
    EXPECT_EQ(history()->countUndoActions(), 0);
    EXPECT_EQ(fades(inner), "i--") << "events inside parts are not affected";

    editor->select({});
    EXPECT_EQ(removeFades(true), -1);
    EXPECT_EQ(removeFades(), -1);
}

}} // namespace
} // namespace lumetra::test
