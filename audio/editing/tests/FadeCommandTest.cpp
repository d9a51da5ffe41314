#include "audio/editing/MFadeCommands.h"
#include "audio/editing/tests/EditingTestSupport.h"
#include "audio/fades/MInterpolator.h"
#include "foundation/object/FAutoRelease.h"
#include "framework/GActionProcessor.h"
#include "platform/ui/TickClock.h"
#include "project/tracks/audio/tests/AudioTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace lumetra::test {

namespace { namespace LUMETRA_UNIT {

constexpr double kRate = 44100.0;

// Three events of one clip in one track: a and b overlap by half a second, c follows b.
class FadeCommandTest : public AudioFixture {
protected:
    void SetUp() override
    {
        AudioFixture::SetUp();
        ui::setTickClock(&clock);
        clip = makeClip("Take", kRate, 441000);
        a = place(makeEvent(clip, 0.0, 0.0, kRate));
        b = place(makeEvent(clip, 0.5, 1000.0, kRate));
        c = place(makeEvent(clip, 1.5, 2000.0, kRate));
    }
    void TearDown() override
    {
        // The history's actions go before the project they changed.
        processor().clear();
        clip->release();
        AudioFixture::TearDown();
        ui::setTickClock(nullptr);
    }

    GActionProcessor& processor() { return *root->getActionProcessor(); }
    // Performed as the Audio menu does; answers whether the action was kept for undo.
    bool perform(MCommand* command)
    {
        const int32_t before = processor().countUndoActions();
        command->perform("Fade", root);
        command->release();
        return processor().countUndoActions() != before;
    }
    std::vector<Bytes> state() { return {write(a), write(b), write(c)}; }
    // A linear curve from y0 to y1 with a marker point in the middle.
    static MInterpolator* curve(double y0, double middle, double y1)
    {
        auto* line = new MLinearInterpolator;
        line->addPoint(MPoint(0.0, y0));
        line->addPoint(MPoint(0.5, middle));
        line->addPoint(MPoint(1.0, y1));
        return line;
    }
    static double middleOf(const MInterpolator* line) { return line ? line->getPoint(1)->y : -1.0; }

public:
    // The table rows' lambdas reach the fixture from outside.
    using AudioFixture::node;
    ui::VirtualTickClock clock{1000};
    PAudioClip* clip = nullptr;
    MAudioEvent* a = nullptr;
    MAudioEvent* b = nullptr;
    MAudioEvent* c = nullptr;
};

// Every command, performed, undone and redone: the events' stored bytes come back exactly
// after undo and match the first execution after redo.
TEST_F(FadeCommandTest, UndoAndRedoOfEveryCommandRestoreTheEventBytes)
{
    struct Row {
        const char* what;
        std::function<void(FadeCommandTest&)> prepare;
        std::function<MCommand*(FadeCommandTest&)> make;
        std::function<void(FadeCommandTest&)> check;
    };
    const auto withFades = [](FadeCommandTest& t) {
        t.a->setFadeInLength(100.0);
        t.a->setFadeOutLength(200.0);
        t.b->setFadeInLength(300.0);
    };
    const auto withCrossFade = [](FadeCommandTest& t) {
        auto* crossfade = new MCrossFade(t.b);
        t.a->setCrossFade(crossfade);
        crossfade->release();
    };
    const std::vector<Row> rows = {
        {"fade-in length", withFades,
         [](FadeCommandTest& t) { return new MFadeInLengthCommand(t.a, t.node, 500.0); },
         [](FadeCommandTest& t) { EXPECT_EQ(t.a->getFadeInLength(), 500.0); }},
        {"fade-out length", withFades,
         [](FadeCommandTest& t) { return new MFadeOutLengthCommand(t.a, t.node, 700.0); },
         [](FadeCommandTest& t) { EXPECT_EQ(t.a->getFadeOutLength(), 700.0); }},
        {"fade-in length made on first use", nullptr,
         [](FadeCommandTest& t) { return new MFadeInLengthCommand(t.c, t.node, 64.0); },
         [](FadeCommandTest& t) { EXPECT_EQ(t.c->getFadeInLength(), 64.0); }},
        {"fade-in curve", withFades,
         [](FadeCommandTest& t) { return new MFadeInCurveCommand(t.a, curve(0.0, 0.25, 1.0)); },
         [](FadeCommandTest& t) { EXPECT_EQ(middleOf(t.a->getFadeInCurve()), 0.25); }},
        {"fade-out curve", withFades,
         [](FadeCommandTest& t) { return new MFadeOutCurveCommand(t.a, curve(1.0, 0.75, 0.0)); },
         [](FadeCommandTest& t) { EXPECT_EQ(middleOf(t.a->getFadeOutCurve()), 0.75); }},
        {"fade-in remove", withFades, [](FadeCommandTest& t) { return new MFadeInRemoveCommand(t.a); },
         [](FadeCommandTest& t) { EXPECT_EQ(t.a->getFadeIn(), nullptr); }},
        {"fade-out remove", withFades, [](FadeCommandTest& t) { return new MFadeOutRemoveCommand(t.a); },
         [](FadeCommandTest& t) { EXPECT_EQ(t.a->getFadeOut(), nullptr); }},
        {"crossfade", withFades,
         [](FadeCommandTest& t) {
             // The command retains the curves it is given.
             FReleasedPtr<MInterpolator> left(curve(1.0, 0.6, 0.0)), right(curve(0.0, 0.4, 1.0));
             return new MCrossFadeCommand(t.a, t.b, t.node, left.get(), right.get());
         },
         [](FadeCommandTest& t) {
             ASSERT_NE(t.a->getCrossFade(), nullptr);
             EXPECT_EQ(t.a->getCrossFadeNext(), t.b);
             EXPECT_EQ(t.b->getPreviousPartner(), t.a);
             EXPECT_EQ(t.a->getFadeOut(), nullptr) << "the crossfade replaces the first event's fade-out";
             EXPECT_EQ(t.b->getFadeIn(), nullptr) << "and the second event's fade-in";
             EXPECT_EQ(middleOf(t.a->getCrossFade()->getLeftCurve()), 0.6);
             EXPECT_EQ(middleOf(t.a->getCrossFade()->getRightCurve()), 0.4);
         }},
        {"crossfade remove", withCrossFade,
         [](FadeCommandTest& t) { return new MCrossFadeRemoveCommand(t.a, t.node); },
         [](FadeCommandTest& t) {
             EXPECT_EQ(t.a->getCrossFade(), nullptr);
             EXPECT_EQ(t.b->getPreviousPartner(), nullptr);
         }},
        {"crossfade pass", withCrossFade,
         [](FadeCommandTest& t) { return new MCrossFadePassCommand(t.a, t.c, t.node); },
         [](FadeCommandTest& t) {
             EXPECT_EQ(t.a->getCrossFade(), nullptr);
             EXPECT_EQ(t.c->getCrossFadeNext(), t.b);
             EXPECT_EQ(t.b->getPreviousPartner(), t.c);
         }},
        {"crossfade link", withCrossFade,
         [](FadeCommandTest& t) { return new MCrossFadeLinkCommand(t.a, t.c, t.node); },
         [](FadeCommandTest& t) {
             EXPECT_EQ(t.a->getCrossFadeNext(), t.c);
             EXPECT_EQ(t.c->getPreviousPartner(), t.a);
             EXPECT_EQ(t.b->getPreviousPartner(), nullptr);
         }},
        {"crossfade curves", withCrossFade,
         [](FadeCommandTest& t) { return new MCrossfadeCurveCommand(t.a, curve(1.0, 0.9, 0.0), curve(0.0, 0.1, 1.0)); },
         [](FadeCommandTest& t) {
             EXPECT_EQ(middleOf(t.a->getCrossFade()->getLeftCurve()), 0.9);
             EXPECT_EQ(middleOf(t.a->getCrossFade()->getRightCurve()), 0.1);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TearDown();
        SetUp();
        if (row.prepare)
            row.prepare(*this);
        const std::vector<Bytes> before = state();
        ASSERT_TRUE(perform(row.make(*this))) << "kept for undo";
        row.check(*this);
        const std::vector<Bytes> after = state();
        EXPECT_NE(after, before);
        processor().undo();
        EXPECT_EQ(state(), before);
        processor().redo();
        EXPECT_EQ(state(), after);
        row.check(*this);
        processor().undo();
        EXPECT_EQ(state(), before) << "a second undo";
    }
}

// What finds nothing to change is not kept: no fade, no crossfade, no accessor.
TEST_F(FadeCommandTest, ACommandThatChangesNothingIsDropped)
{
    MListNode* none = nullptr;
    const std::vector<std::pair<const char*, MCommand*>> rows = {
        {"curve without a fade-in", new MFadeInCurveCommand(a, curve(0, 0.5, 1))},
        {"curve without a fade-out", new MFadeOutCurveCommand(a, curve(1, 0.5, 0))},
        {"remove without a fade-in", new MFadeInRemoveCommand(a)},
        {"remove without a fade-out", new MFadeOutRemoveCommand(a)},
        {"remove without a crossfade", new MCrossFadeRemoveCommand(a, node)},
        {"pass without a crossfade", new MCrossFadePassCommand(a, c, node)},
        {"link without a crossfade", new MCrossFadeLinkCommand(a, c, node)},
        {"crossfade curves without a crossfade", new MCrossfadeCurveCommand(a, curve(1, 0.5, 0), curve(0, 0.5, 1))},
        {"length without a node", new MFadeInLengthCommand(a, none, 10.0)},
        {"crossfade without a node", new MCrossFadeCommand(a, b, none, nullptr, nullptr)},
    };
    const std::vector<Bytes> before = state();
    for (const auto& [what, command] : rows) {
        EXPECT_FALSE(perform(command)) << what;
        EXPECT_EQ(state(), before) << what;
    }
}

// A dragged handle: lengths within 800 ms of the last one (on the driven clock) unite into
// one undo step back to the length before the drag; a pause of 800 ms starts another; a
// different event or enclosing event never unites.
TEST_F(FadeCommandTest, LengthDragsUniteWithin800Milliseconds)
{
    a->setFadeOutLength(50.0);
    // 47 ticks are 783 ms, 48 ticks 800 ms.
    EXPECT_TRUE(perform(new MFadeOutLengthCommand(a, node, 100.0)));
    clock.advance(47);
    EXPECT_FALSE(perform(new MFadeOutLengthCommand(a, node, 200.0))) << "united";
    clock.advance(47);
    EXPECT_FALSE(perform(new MFadeOutLengthCommand(a, node, 300.0))) << "the window runs from the last unite";
    EXPECT_EQ(a->getFadeOutLength(), 300.0);
    EXPECT_EQ(processor().countUndoActions(), 1);

    clock.advance(48);
    EXPECT_TRUE(perform(new MFadeOutLengthCommand(a, node, 400.0))) << "800 ms later: a new step";
    clock.advance(1);
    EXPECT_TRUE(perform(new MFadeOutLengthCommand(b, node, 10.0))) << "another event";
    clock.advance(1);
    EXPECT_TRUE(perform(new MFadeOutLengthCommand(b, node, 20.0, c))) << "another enclosing event";
    clock.advance(1);
    EXPECT_TRUE(perform(new MFadeInLengthCommand(b, node, 30.0, c))) << "another class";
    EXPECT_EQ(processor().countUndoActions(), 5);

    for (int i = 0; i < 4; ++i)
        processor().undo();
    EXPECT_EQ(a->getFadeOutLength(), 300.0);
    EXPECT_EQ(b->getFadeOutLength(), 0.0);
    processor().undo();
    EXPECT_EQ(a->getFadeOutLength(), 50.0) << "one undo returns to the length before the drag";
}

// The second event of a crossfade takes no fade-in, yet the command is kept; undo of the
// length also gives the other fade back its length.
TEST_F(FadeCommandTest, LengthOnTheCoveredSideAndTheOtherFadeOnUndo)
{
    auto* crossfade = new MCrossFade(b);
    a->setCrossFade(crossfade);
    crossfade->release();
    const std::vector<Bytes> before = state();
    EXPECT_TRUE(perform(new MFadeInLengthCommand(b, node, 500.0)));
    EXPECT_EQ(b->getFadeInLength(), 0.0);
    processor().undo();
    EXPECT_EQ(state(), before);

    c->setFadeInLength(100.0);
    c->setFadeOutLength(400.0);
    EXPECT_TRUE(perform(new MFadeInLengthCommand(c, node, 300.0)));
    c->setFadeOutLength(10.0); // as a later correction of the other fade would
    processor().undo();
    EXPECT_EQ(c->getFadeInLength(), 100.0);
    EXPECT_EQ(c->getFadeOutLength(), 400.0);
}

// Undo of a crossfade keeps the curves it had last, so redo rebuilds it edited; removing
// one and undoing brings back the very same object; passing twice returns it.
TEST_F(FadeCommandTest, CrossfadeObjectsAndCurvesSurviveUndo)
{
    a->setFadeOutLength(200.0);
    b->setFadeInLength(300.0);
    ASSERT_TRUE(perform(new MCrossFadeCommand(a, b, node, nullptr, nullptr)));
    EXPECT_TRUE(a->getCrossFade()->isDirty());
    ASSERT_TRUE(perform(new MCrossfadeCurveCommand(a, curve(1, 0.7, 0), curve(0, 0.3, 1))));
    EXPECT_EQ(middleOf(a->getCrossFade()->getLeftCurve()), 0.7);
    // Both the curve edit and the crossfade taken back: fades of the saved lengths.
    processor().undo();
    EXPECT_NE(middleOf(a->getCrossFade()->getLeftCurve()), 0.7);
    processor().undo();
    EXPECT_EQ(a->getCrossFade(), nullptr);
    EXPECT_EQ(a->getFadeOutLength(), 200.0);
    EXPECT_EQ(b->getFadeInLength(), 300.0);
    EXPECT_NE(a->getFadeOutCurve(), nullptr) << "a fresh fade with the default curve";

    // A crossfade whose curves are edited directly (as the crossfade editor's preview
    // does) and then undone keeps those curves for redo.
    processor().redo();
    a->getCrossFade()->setLeftCurve(curve(1, 0.55, 0));
    processor().undo();
    processor().redo();
    ASSERT_NE(a->getCrossFade(), nullptr);
    EXPECT_EQ(middleOf(a->getCrossFade()->getLeftCurve()), 0.55);

    MCrossFade* same = a->getCrossFade();
    ASSERT_TRUE(perform(new MCrossFadeRemoveCommand(a, node)));
    processor().undo();
    EXPECT_EQ(a->getCrossFade(), same);
    EXPECT_EQ(middleOf(same->getLeftCurve()), 0.55);

    ASSERT_TRUE(perform(new MCrossFadePassCommand(a, c, node)));
    ASSERT_TRUE(perform(new MCrossFadePassCommand(c, a, node)));
    EXPECT_EQ(a->getCrossFade(), same);
    EXPECT_EQ(c->getCrossFade(), nullptr);
    EXPECT_EQ(b->getPreviousPartner(), a);
}

// The undo history's objects of each command.
TEST_F(FadeCommandTest, CollectedObjects)
{
    auto* crossfade = new MCrossFade(b);
    a->setCrossFade(crossfade);
    crossfade->release();
    const auto collected = collectedObjects;
    using V = std::vector<CmObject*>;
    EXPECT_EQ(collected(new MFadeInLengthCommand(c, node, 1.0)), (V{node, nullptr, c}));
    EXPECT_EQ(collected(new MFadeOutLengthCommand(c, node, 1.0, b)), (V{b, nullptr, c})) << "the enclosing event";
    EXPECT_EQ(collected(new MFadeInRemoveCommand(c)), (V{node, nullptr, c}));
    EXPECT_EQ(collected(new MFadeOutCurveCommand(c, nullptr)), (V{node, nullptr, c}));
    EXPECT_EQ(collected(new MFadeOutRemoveCommand(c)), (V{node, nullptr, c}));
    EXPECT_EQ(collected(new MCrossFadeCommand(b, c, node, nullptr, nullptr)), (V{node, nullptr, b, c}));
    EXPECT_EQ(collected(new MCrossFadeRemoveCommand(a, node)), (V{node, nullptr, a, b}));
    EXPECT_EQ(collected(new MCrossFadePassCommand(a, c, node)), (V{node, nullptr, a, c}));
    EXPECT_EQ(collected(new MCrossFadeLinkCommand(a, c, node)), (V{node, nullptr, a, b, c}));
    EXPECT_EQ(collected(new MCrossfadeCurveCommand(a, nullptr, nullptr)), (V{node, nullptr, a, b}));
}

}} // namespace
} // namespace lumetra::test
