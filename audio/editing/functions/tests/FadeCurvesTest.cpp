// "Apply Fade Curve" and "Apply Crossfade Curves" over two tracks: the editor's curve (in
// its own frame) copied to every selected event with that kind of fade in the frame of the
// curve it replaces, only to the sender when it is not selected, nothing for a curve that
// says nothing new, the crossfade curves with their length in one undo step.
#include "audio/editing/functions/MAudioEventOperations.h"
#include "audio/editing/functions/tests/FunctionsTestSupport.h"
#include "audio/fades/MCrossFade.h"
#include "audio/fades/MInterpolator.h"
#include "audio/fades/tests/CurveTestSupport.h"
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

class FadeCurvesTest : public AudioFixture {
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
    MAudioEvent* put(MListNode* into, double start, double end, double offset = 0.0)
    {
        MAudioEvent* event = makeEvent(clip, start, offset * kRate, (end - start) * kRate);
        EXPECT_TRUE(into->addEvent(event));
        return event;
    }
    // The fade editor's curve: three points in its 0..100 frame.
    static Curve editorCurve() { return makeCurve<MLinearInterpolator>({{0, 100}, {30, 20}, {100, 0}}, 0, 100, 0, 100); }
    static GAction* curveAction(MAudioEvent* event, bool fadeOut, MInterpolator* curve)
    {
        auto* action = new GAction(nullptr, "Apply Fade Curve");
        action->setDescription("Fade Curve");
        action->addAttribute("Event", event, true);
        action->addIntAttribute("Fade Out", fadeOut ? 1 : 0);
        if (curve)
            action->addAttribute("Curve", curve, true);
        return action;
    }
    int32_t apply(GAction& action, bool checkOnly = false)
    {
        return MAudioEventOperations::get().handleAction(*editor, action, checkOnly);
    }
    GActionProcessorBase* history() const { return root->getActionProcessor(); }

    PAudioClip* clip = nullptr;
    MListNode* second = nullptr;
    TestEditor* editor = nullptr;
};

// Three selected events with fade-outs, on two tracks, get the curve (in their own curve's
// frame); the fourth, without one, and the fade-ins are left; one undo step restores all.
TEST_F(FadeCurvesTest, AFadeOutCurveGoesToEverySelectedEventWithAFadeOut)
{
    MAudioEvent* a = put(node, 0.0, 4.0);
    MAudioEvent* b = put(node, 5.0, 9.0);
    MAudioEvent* c = put(second, 0.0, 4.0);
    MAudioEvent* none = put(second, 5.0, 9.0);
    for (MAudioEvent* event : {a, b, c})
        event->setFadeOutLength(kRate);
    none->setFadeInLength(kRate);
    const std::vector<MAudioEvent*> all = {a, b, c, none};
    std::vector<Bytes> before;
    for (MAudioEvent* event : all)
        before.push_back(write(event));
    const double xMax = a->getFadeOutCurve()->getXMax(), yMax = a->getFadeOutCurve()->getYMax();
    const std::string inCurve = pointsOf(*none->getFadeInCurve());

    editor->select({a, b, c, none});
    Curve sent = editorCurve();
    FReleasedPtr<GAction> action(curveAction(a, true, sent.get()));
    EXPECT_EQ(apply(*action, true), 1);
    EXPECT_EQ(apply(*action), 1);
    ASSERT_EQ(history()->countUndoActions(), 1);
    EXPECT_STREQ(history()->getUndoAction()->getDescription().text(), "Fade Curve");
    for (MAudioEvent* event : {a, b, c}) {
        MInterpolator* now = event->getFadeOutCurve();
        ASSERT_NE(now, nullptr);
        EXPECT_NE(now, sent.get()) << "a copy";
        EXPECT_EQ(now->getPointCount(), 3);
        EXPECT_DOUBLE_EQ(now->getXMax(), xMax) << "in the frame of the curve it replaces";
        EXPECT_DOUBLE_EQ(now->getYMax(), yMax);
        EXPECT_NEAR(now->getPoint(1)->x, 0.3 * xMax, 1e-9);
    }
    EXPECT_EQ(none->getFadeOut(), nullptr);
    EXPECT_EQ(pointsOf(*none->getFadeInCurve()), inCurve);
    EXPECT_EQ(pointsOf(*sent), "(0,100)(30,20)(100,0)") << "the sent curve is untouched";

    history()->undo();
    for (size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(write(all[i]), before[i]) << "event " << i;
}

// The sender not selected: only it changes. A curve equal to the current one in another
// frame changes nothing and records nothing. No curve, or no "Event": refused.
TEST_F(FadeCurvesTest, TheSenderAloneAndNothingNew)
{
    MAudioEvent* sender = put(node, 0.0, 4.0);
    MAudioEvent* selected = put(second, 0.0, 4.0);
    sender->setFadeInLength(kRate);
    selected->setFadeInLength(kRate);
    const Bytes untouched = write(selected);
    editor->select({selected});
    Curve sent = editorCurve();
    FReleasedPtr<GAction> action(curveAction(sender, false, sent.get()));
    EXPECT_EQ(apply(*action), 1);
    EXPECT_EQ(sender->getFadeInCurve()->getPointCount(), 3);
    EXPECT_EQ(write(selected), untouched);

    // The selected event's own curve, scaled into another frame: nothing new.
    auto* same = dynamic_cast<MInterpolator*>(selected->getFadeInCurve()->clone());
    same->setSize(same->getXMax() * 4.0 + 100.0, same->getYMax() * 2.0 + 50.0);
    FReleasedPtr<GAction> unchanged(curveAction(selected, false, same));
    same->release();
    const int32_t steps = history()->countUndoActions();
    EXPECT_EQ(apply(*unchanged), -1);
    EXPECT_EQ(history()->countUndoActions(), steps);
    EXPECT_EQ(write(selected), untouched);

    FReleasedPtr<GAction> noCurve(curveAction(selected, false, nullptr));
    EXPECT_EQ(apply(*noCurve, true), 1) << "enabled on the event alone";
    EXPECT_EQ(apply(*noCurve), -1);
    FReleasedPtr<GAction> noEvent(new GAction(nullptr, "Apply Fade Curve"));
    EXPECT_EQ(apply(*noEvent, true), -1);
}

// The crossfade dialog's curves and length: the pair's curves replaced and its overlap
// resized in one undo step, which restores both events.
TEST_F(FadeCurvesTest, CrossfadeCurvesAndLengthAreOneUndoStep)
{
    MAudioEvent* first = put(node, 0.0, 6.0);
    MAudioEvent* next = put(node, 4.0, 10.0, 10.0);
    auto* made = new MCrossFade(next);
    ASSERT_TRUE(first->setCrossFade(made));
    made->release();
    const Bytes firstBefore = write(first), nextBefore = write(next);
    editor->select({first, next});

    Curve leftCurve = makeCurve<MLinearInterpolator>({{0, 0}, {60, 80}, {100, 100}}, 0, 100, 0, 100);
    Curve rightCurve = makeCurve<MLinearInterpolator>({{0, 100}, {40, 80}, {100, 0}}, 0, 100, 0, 100);
    FReleasedPtr<GAction> action(new GAction(nullptr, "Apply Crossfade Curves"));
    action->addAttribute("Event", first, true);
    action->addAttribute("Left Curve", leftCurve.get(), true);
    action->addAttribute("Right Curve", rightCurve.get(), true);
    action->addAttribute("Length", new TTime(gSecondsDomain, 1.0), true);
    EXPECT_EQ(apply(*action), 1);
    EXPECT_EQ(history()->countUndoActions(), 1);
    ASSERT_NE(first->getCrossFade(), nullptr);
    EXPECT_EQ(first->getCrossFade()->getLeftCurve()->getPointCount(), 3);
    EXPECT_EQ(first->getCrossFade()->getRightCurve()->getPointCount(), 3);
    MContext frame(root, node);
    EXPECT_NEAR(frame.eventEndToGlobal(first) - frame.eventStartToGlobal(next), 1.0, 1e-9);

    history()->undo();
    EXPECT_EQ(write(first), firstBefore);
    EXPECT_EQ(write(next), nextBefore);

    FReleasedPtr<GAction> oneCurve(new GAction(nullptr, "Apply Crossfade Curves"));
    oneCurve->addAttribute("Event", first, true);
    oneCurve->addAttribute("Left Curve", leftCurve.get(), true);
    EXPECT_EQ(apply(*oneCurve), -1) << "both curves are needed";
}

}} // namespace
} // namespace lumetra::test
