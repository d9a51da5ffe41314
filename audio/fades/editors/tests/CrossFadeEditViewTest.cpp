// The crossfade panel: the equal-gain and equal-power couplings through the link's own
// announcements, the kind switches, presets in both states, recalled pairs, the layout of
// both modes, and the length's time domain with the domain menu.
#include "audio/fades/MEqualPowerInterpolator.h"
#include "audio/fades/MInterpolator.h"
#include "audio/fades/MSpline.h"
#include "audio/fades/editors/PClipInterpolatorView.h"
#include "audio/fades/editors/PCrossFadeEditView.h"
#include "audio/fades/editors/PCurveLink.h"
#include "audio/fades/editors/PFadeCurveEditor.h"
#include "audio/fades/editors/PFadeMixView.h"
#include "audio/fades/tests/CurveTestSupport.h"
#include "audio/fades/views/MCurveView.h"
#include "audio/images/tests/ImageSupport.h"
#include "editors/eventframework/TTimeControl.h"
#include "audio/fades/MCrossFade.h"
#include "foundation/messaging/FDependencies.h"
#include "foundation/object/FClassRegistry.h"
#include "foundation/settings/FDefaultPool.h"
#include "transport/values/TDiffTimeValue.h"
#include "transport/values/TTimeDomainValue.h"
#include "transport/values/TTimeValue.h"
#include "ui/controls/UCheckBox.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/URadioGroup.h"
#include "ui/controls/USwitch.h"
#include "ui/controls/UTextButton.h"
#include "ui/controls/UTextEdit.h"
#include "ui/windows/UMenu.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using test::makeCurve;
using test::pointsOf;

// This is 100 divided by the square root of two. Two curves that meet at this height keep the
// power constant there, because 0.7071 squared is one half and the two halves add up to one.
constexpr double kLevel = 70.71067811865476;

// The link's pending announcement (and only that: other tests' leftovers stay theirs).
void flush(PCrossFadeEditView* view) { FDependencies::getTable().flushDeferred(view->getLink()); }

// Builds a three-point power curve in the percent frame, 0 to 100 on both axes; y0 and y2 choose
// between fade-out (100, 0) and fade-in (0, 100). The middle point is handed in at height 50, not
// at kLevel, so a test that finds it at kLevel knows the code under test put it there.
MInterpolator* equalPower(double y0, double y2)
{
    auto* curve = new MEqualPowerInterpolator();
    curve->addPoint(MPoint(0, y0));
    curve->addPoint(MPoint(50, 50));
    curve->addPoint(MPoint(100, y2));
    curve->storeRanges(0, 100, 0, 100);
    curve->pointsChanged();
    return curve;
}

// Makes a curve of the given kind with the same percent frame as equalPower. The caller receives
// the new curve's reference and passes it on, either to a link through linkOf or to test::hold
// when the curve serves only as an expected value.
template <class Kind> MInterpolator* curveOf(const std::vector<MPoint>& points)
{
    auto* curve = new Kind();
    for (const MPoint& p : points)
        curve->addPoint(p);
    curve->storeRanges(0, 100, 0, 100);
    curve->pointsChanged();
    return curve;
}

// The order of the parts decides the sides: the view takes the first part as its left curve, the
// fade-out, and the second as its right curve, the fade-in. The curves are not released here after
// being added.
test::Ref<PCurveLink> linkOf(MInterpolator* left, MInterpolator* right)
{
    auto* link = new PCurveLink();
    link->addPart(left);
    link->addPart(right);
    return test::Ref<PCurveLink>(link);
}

// A check box or group reports as a click would.
void click(UCheckBox* box, int32_t value) { box->getValue()->changeValue(value); }

// Replaces the whole point list and announces it once at the end, so a listener sees one finished
// edit and not a curve that is empty or half filled. The coupling to the other curve still waits
// for flush.
void setPoints(MInterpolator& curve, const std::vector<MPoint>& points)
{
    curve.removeAllPoints();
    for (const MPoint& p : points)
        curve.addPoint(p);
    curve.pointsChanged();
}

// A view reads its length domain settings when it is made and writes them when it is destroyed.
// The section is therefore cleared around each test, or one test's domain choice would decide
// which length control the next one starts with.
class CrossFadeEditViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FDefaultPool::removeSection(PCrossFadeEditView::kSettingsSection, 0);
    }
    // The views are locals of the test body and are already destroyed at this point, so whatever
    // they stored on their way out is removed too.
    void TearDown() override
    {
        FDefaultPool::removeSection(PCrossFadeEditView::kSettingsSection, 0);
    }
};

// In equal-power mode the two middle points share one x and both sit at kLevel. An edit therefore
// passes on only its horizontal part: moving the left point to (30, 12) puts both at (30, 70.71),
// and moving the right one to (80, 0) takes the left one to x = 80.
TEST_F(CrossFadeEditViewTest, EqualPowerMiddlePointsMoveTogetherAndStayAtTheMinusThreeDecibelLevel)
{
    auto link = linkOf(equalPower(100, 0), equalPower(0, 100));
    test::Ref<PCrossFadeEditView> view(new PCrossFadeEditView(link.get(), nullptr, nullptr, true));
    ASSERT_EQ(view->getEqualPowerBox()->getValue()->getValue(), view->getEqualPowerBox()->getValue()->getMax())
        << "an equal-power pair turns the box on";
    EXPECT_EQ(view->getMixView()->getPowerMode(), PFadeMixView::kEqualPower);
    // The mode depends on exactly one middle point per curve, so the editor may not go below three
    // points and a click may not create a fourth. The kind buttons are disabled because the kind
    // is fixed while the mode is on.
    EXPECT_EQ(view->getLeftEditor()->getMinimumPointCount(), 3);
    EXPECT_EQ(view->getLeftEditor()->getCurveFlags() & MCurveView::kCreateOnClick, 0);
    EXPECT_FALSE(view->getKindGroup(PCrossFadeEditView::kLeftKindTag)->getButton(0)->isEnabled());

    MInterpolator* left = view->getLeftCurve();
    left->movePoint(1, MPoint(30, 12));
    left->pointsChanged();
    // The link's announcement is deferred. Until it is flushed, the other curve has not been
    // adjusted.
    flush(view.get());
    MInterpolator* right = view->getRightCurve();
    ASSERT_EQ(right->getPointCount(), 3);
    EXPECT_DOUBLE_EQ(right->getPoint(1)->x, 30);
    EXPECT_DOUBLE_EQ(right->getPoint(1)->y, kLevel);
    EXPECT_DOUBLE_EQ(left->getPoint(1)->x, 30);
    EXPECT_DOUBLE_EQ(left->getPoint(1)->y, kLevel);
    EXPECT_EQ(view->getLastEditedSide(), PCrossFadeEditView::kLeftSide);

    // And the other way round.
    right->movePoint(1, MPoint(80, 0));
    right->pointsChanged();
    flush(view.get());
    EXPECT_DOUBLE_EQ(left->getPoint(1)->x, 80);
    EXPECT_DOUBLE_EQ(left->getPoint(1)->y, kLevel);
    EXPECT_EQ(view->getLastEditedSide(), PCrossFadeEditView::kRightSide);
}

// Equal gain makes the two heights add up to 100 at every point: x is kept and y becomes 100 - y.
// The right point (25, 10) gives the left (25, 90), and later the left (40, 80) gives the right
// (40, 20).
TEST_F(CrossFadeEditViewTest, EqualGainMirrorsTheEditedCurveIntoTheOther)
{
    auto link = linkOf(curveOf<MLinearInterpolator>({{0, 100}, {100, 0}}),
                       curveOf<MLinearInterpolator>({{0, 0}, {25, 10}, {100, 100}}));
    test::Ref<PCrossFadeEditView> view(new PCrossFadeEditView(link.get(), nullptr, nullptr, true));

    // Before any edit the right curve is the source.
    click(view->getEqualGainBox(), 1);
    flush(view.get());
    EXPECT_EQ(pointsOf(*view->getLeftCurve()), pointsOf(*test::hold(curveOf<MLinearInterpolator>(
                                                              {{0, 100}, {25, 90}, {100, 0}}))));

    setPoints(*view->getLeftCurve(), {{0, 100}, {40, 80}, {100, 0}});
    flush(view.get());
    MInterpolator* right = view->getRightCurve();
    EXPECT_STREQ(right->getClassName(), "MLinearInterpolator");
    EXPECT_EQ(pointsOf(*right), pointsOf(*test::hold(curveOf<MLinearInterpolator>({{0, 0}, {40, 20}, {100, 100}}))));
    EXPECT_EQ(view->getLastEditedSide(), PCrossFadeEditView::kLeftSide);
    // Writing the mirrored curve raises an announcement of its own. The second flush delivers
    // whatever is still pending, and the left curve has to come through it unchanged, or the two
    // sides would keep editing each other.
    flush(view.get());
    EXPECT_EQ(pointsOf(*view->getLeftCurve()),
              pointsOf(*test::hold(curveOf<MLinearInterpolator>({{0, 100}, {40, 80}, {100, 0}}))))
        << "the nested announcement couples nothing back";

    // Unchecking couples no more.
    click(view->getEqualGainBox(), 0);
    // The left curve moves on to (60, 60) while the right one keeps (40, 20) from the last coupled
    // edit, which shows that the box was read again and not just once.
    setPoints(*view->getLeftCurve(), {{0, 100}, {60, 60}, {100, 0}});
    flush(view.get());
    EXPECT_EQ(pointsOf(*view->getRightCurve()),
              pointsOf(*test::hold(curveOf<MLinearInterpolator>({{0, 0}, {40, 20}, {100, 100}}))));
}

// A spline cannot be mirrored into a linear curve by moving points alone, so the target object
// itself is exchanged. The argument of mirrorCurve names the side that is overwritten, here the
// right one, and the left curve is the source.
TEST_F(CrossFadeEditViewTest, MirroringAcrossKindsReplacesTheTargetByAMirroredClone)
{
    auto link = linkOf(curveOf<MFramedSpline>({{0, 100}, {30, 50}, {100, 0}}),
                       curveOf<MLinearInterpolator>({{0, 0}, {100, 100}}));
    test::Ref<PCrossFadeEditView> view(new PCrossFadeEditView(link.get(), nullptr, nullptr, true));
    // Kept for comparing addresses only. The link may have let go of this curve after the
    // mirroring, so it must not be read later.
    MInterpolator* oldRight = view->getRightCurve();
    view->mirrorCurve(PCrossFadeEditView::kRightSide);
    flush(view.get());
    MInterpolator* right = view->getRightCurve();
    ASSERT_NE(right, oldRight);
    ASSERT_NE(right, view->getLeftCurve());
    EXPECT_STREQ(right->getClassName(), "MFramedSpline");
    EXPECT_EQ(pointsOf(*right), pointsOf(*test::hold(curveOf<MFramedSpline>({{0, 0}, {30, 50}, {100, 100}}))));
    // The editor and the kind group both have to follow the new object. Index 0 in the group
    // stands for the spline and index 1 for the linear kind, so the right group goes from 1 to 0.
    EXPECT_EQ(view->getRightEditor()->getModel(), right) << "the editor follows the replacement";
    EXPECT_EQ(view->getKindGroup(PCrossFadeEditView::kRightKindTag)->getSelected(), 0);
}

// Turning equal power on discards the old shapes, including the left curve's four points, and
// starts both sides with a middle point at x = 50. Turning it off changes only the kind of a curve
// and leaves its points where they are.
TEST_F(CrossFadeEditViewTest, EqualPowerOnReplacesBothCurvesAndOffKeepsTheirPoints)
{
    auto link = linkOf(curveOf<MFramedSpline>({{0, 100}, {20, 10}, {70, 5}, {100, 0}}),
                       curveOf<MLinearInterpolator>({{0, 0}, {100, 100}}));
    test::Ref<PCrossFadeEditView> view(new PCrossFadeEditView(link.get(), nullptr, nullptr, true));
    // setValue changes what the box shows without reporting a click, whereas click goes through
    // changeValue. That leaves equal gain visibly on, so that the next step has something to
    // clear.
    view->getEqualGainBox()->getValue()->setValue(1); // shown, not yet coupling
    click(view->getEqualPowerBox(), 1);
    flush(view.get());
    MInterpolator* left = view->getLeftCurve();
    MInterpolator* right = view->getRightCurve();
    ASSERT_STREQ(left->getClassName(), "MEqualPowerInterpolator");
    ASSERT_STREQ(right->getClassName(), "MEqualPowerInterpolator");
    EXPECT_EQ(pointsOf(*left), "(0,100)(50,70.7107)(100,0)");
    EXPECT_EQ(pointsOf(*right), "(0,0)(50,70.7107)(100,100)");
    EXPECT_EQ(view->getEqualGainBox()->getValue()->getValue(), 0) << "equal power clears equal gain";
    EXPECT_EQ(view->getRightEditor()->getMinimumPointCount(), 3);

    // A preset button places the middle point while equal power is on.
    view->update(view->getPresetButton(PCrossFadeEditView::kRightPresetTag + 3)->getValue(), 0);
    flush(view.get());
    EXPECT_NEAR(view->getRightCurve()->getPoint(1)->x, 70.710678, 1e-5);

    // The preset counts as an edit of the right side, and this is what later makes the right curve
    // the source of the mirror. The right group still shows 1, linear, although the curve is a
    // power curve: the group holds the kind to go back to.
    EXPECT_EQ(view->getLastEditedSide(), PCrossFadeEditView::kRightSide);
    EXPECT_EQ(view->getKindGroup(PCrossFadeEditView::kRightKindTag)->getSelected(), 1);
    // Checking equal gain turns equal power off first: the kinds the groups show come back.
    click(view->getEqualGainBox(), 1);
    flush(view.get());
    EXPECT_EQ(view->getEqualPowerBox()->getValue()->getValue(), 0);
    EXPECT_STREQ(view->getRightCurve()->getClassName(), "MLinearInterpolator");
    EXPECT_EQ(view->getRightCurve()->getPointCount(), 3) << "the power curve's points kept";
    EXPECT_NEAR(view->getRightCurve()->getPoint(1)->x, 70.710678, 1e-5);
    // The right curve was edited last: the left one becomes its mirror, of its kind.
    EXPECT_STREQ(view->getLeftCurve()->getClassName(), "MLinearInterpolator");
    ASSERT_EQ(view->getLeftCurve()->getPointCount(), 3);
    // The right middle point stands at (70.71, 70.71), so its mirror is at 100 - 70.71 = 29.29.
    // The left group had shown the spline, but the mirror takes the kind of its source and ends up
    // linear.
    EXPECT_NEAR(view->getLeftCurve()->getPoint(1)->y, 100 - kLevel, 1e-9);
    EXPECT_EQ(view->getMixView()->getPowerMode(), PFadeMixView::kEqualGain);
    // Both limits of the power mode are lifted again: two points are enough, and a click may
    // create more.
    EXPECT_EQ(view->getLeftEditor()->getMinimumPointCount(), 2);
    EXPECT_NE(view->getLeftEditor()->getCurveFlags() & MCurveView::kCreateOnClick, 0);
}

// The box follows the kinds of the curves that arrive and not its own earlier state. Two power
// curves turn it on, while one power curve next to a spline turns it off and sets the mix strip
// back to equal gain.
TEST_F(CrossFadeEditViewTest, ARecalledPairTurnsTheEqualPowerBoxOnOnlyWhenBothArePowerCurves)
{
    auto link = linkOf(curveOf<MLinearInterpolator>({{0, 100}, {100, 0}}),
                       curveOf<MLinearInterpolator>({{0, 0}, {100, 100}}));
    test::Ref<PCrossFadeEditView> view(new PCrossFadeEditView(link.get(), nullptr, nullptr, true));
    EXPECT_EQ(view->getEqualPowerBox()->getValue()->getValue(), 0);

    auto pair = linkOf(equalPower(100, 0), equalPower(0, 100));
    // The copy is what goes into the view, so later edits there work on the copied link and the
    // pair built above stays out of it.
    test::Ref<PCurveLink> pairCopy(new PCurveLink(*pair));
    view->getLinkPointer().applyTo(pairCopy.get(), nullptr);
    flush(view.get());
    EXPECT_EQ(view->getEqualPowerBox()->getValue()->getValue(), view->getEqualPowerBox()->getValue()->getMax());
    EXPECT_EQ(view->getMixView()->getPowerMode(), PFadeMixView::kEqualPower);

    auto mixed = linkOf(equalPower(100, 0), curveOf<MFramedSpline>({{0, 0}, {100, 100}}));
    test::Ref<PCurveLink> mixedCopy(new PCurveLink(*mixed));
    view->getLinkPointer().applyTo(mixedCopy.get(), nullptr);
    flush(view.get());
    EXPECT_EQ(view->getEqualPowerBox()->getValue()->getValue(), 0);
    EXPECT_EQ(view->getMixView()->getPowerMode(), PFadeMixView::kEqualGain);
}

// A kind switch exchanges the curve object but carries the points over, so going to linear and
// back to spline returns the same point list. The other side must not change, since no coupling is
// on.
TEST_F(CrossFadeEditViewTest, KindGroupsAndPresetsShapeTheirOwnCurve)
{
    auto link = linkOf(curveOf<MFramedSpline>({{0, 100}, {30, 40}, {100, 0}}),
                       curveOf<MFramedSpline>({{0, 0}, {100, 100}}));
    test::Ref<PCrossFadeEditView> view(new PCrossFadeEditView(link.get(), nullptr, nullptr, true));
    URadioGroup* leftKind = view->getKindGroup(PCrossFadeEditView::kLeftKindTag);
    EXPECT_EQ(leftKind->getSelected(), 0);
    const std::string points = pointsOf(*view->getLeftCurve());
    leftKind->getGroupValue().changeValue(1);
    flush(view.get());
    EXPECT_STREQ(view->getLeftCurve()->getClassName(), "MLinearInterpolator");
    EXPECT_EQ(pointsOf(*view->getLeftCurve()), points);
    // The curve is a new object after the switch, so an editor that still held the old model would
    // draw and edit a curve the link no longer uses.
    EXPECT_EQ(view->getLeftEditor()->getModel(), view->getLeftCurve());
    EXPECT_STREQ(view->getRightCurve()->getClassName(), "MFramedSpline");
    leftKind->getGroupValue().changeValue(0);
    flush(view.get());
    EXPECT_STREQ(view->getLeftCurve()->getClassName(), "MFramedSpline");
    EXPECT_EQ(pointsOf(*view->getLeftCurve()), points);

    // Fade-out shapes on the left row, fade-in shapes on the right row.
    view->update(view->getPresetButton(PCrossFadeEditView::kLeftPresetTag + 3)->getValue(), 0);
    view->update(view->getPresetButton(PCrossFadeEditView::kRightPresetTag + 3)->getValue(), 0);
    // No flush comes before these checks: a preset writes its points during update. The same
    // preset number 3 puts the middle at (50, 50) here, but at x = 70.71 while equal power is on.
    EXPECT_EQ(pointsOf(*view->getLeftCurve()), "(0,100)(50,50)(100,0)");
    EXPECT_EQ(pointsOf(*view->getRightCurve()), "(0,0)(50,50)(100,100)");
    // Each row has eight buttons, at offsets 0 to 7 from its first tag. A tag just past the end or
    // just before the start yields null and not a button of another row.
    EXPECT_EQ(view->getPresetButton(PCrossFadeEditView::kLeftPresetTag + 8), nullptr);
    EXPECT_EQ(view->getPresetButton(PCrossFadeEditView::kRightPresetTag - 1), nullptr);
}

// The full layout stacks three strips of height 70 at tops 8, 112 and 224, with play buttons to
// the left and length controls to the right. The last strip ends at 294, and one margin of 8 below
// it gives the height of 302. The compact layout keeps the strips but drops both side columns.
TEST_F(CrossFadeEditViewTest, TheLayoutOfBothModes)
{
    auto link = linkOf(curveOf<MLinearInterpolator>({{0, 100}, {100, 0}}),
                       curveOf<MLinearInterpolator>({{0, 0}, {100, 100}}));
    // Default metrics: m 8, c 24, s 20; no push-button bitmap: w = h = 20, hh 10.
    const int32_t H = 210 + 72 + 20;
    test::Ref<PCrossFadeEditView> dialog(new PCrossFadeEditView(link.get(), nullptr, nullptr, false));
    EXPECT_EQ(dialog->getFrame(), URect(0, 0, 550, H));
    EXPECT_EQ(dialog->getLeftEditor()->getFrame(), URect(140, 8, 390, 78));
    EXPECT_EQ(dialog->getRightEditor()->getFrame(), URect(140, 112, 390, 182));
    EXPECT_EQ(dialog->getMixView()->getFrame(), URect(140, 224, 390, 294));
    EXPECT_EQ(dialog->getButton(PCrossFadeEditView::kLeftPlayTag)->getFrame(), URect(20, 8, 120, 32));
    EXPECT_EQ(dialog->getButton(PCrossFadeEditView::kRightDryTag)->getFrame(), URect(20, 144, 120, 168));
    EXPECT_EQ(dialog->getButton(PCrossFadeEditView::kCrossFadePlayTag)->getFrame(), URect(20, 224, 120, 248));
    EXPECT_EQ(dialog->getEqualPowerBox()->getFrame().top, 254);
    EXPECT_EQ(dialog->getEqualGainBox()->getFrame().top, 274);
    // Each kind group starts 4 below its curve, 78 + 4 = 82 and 182 + 4 = 186, and is two buttons
    // of 20 wide.
    EXPECT_EQ(dialog->getKindGroup(PCrossFadeEditView::kLeftKindTag)->getFrame(), URect(20, 82, 60, 102));
    EXPECT_EQ(dialog->getKindGroup(PCrossFadeEditView::kRightKindTag)->getFrame(), URect(20, 186, 60, 206));
    // Pitch w + (W - 8w) / 7 = 20 + 12: the row spans the curve.
    EXPECT_EQ(dialog->getPresetButton(PCrossFadeEditView::kLeftPresetTag)->getFrame(), URect(140, 82, 160, 102));
    // The division is a whole-number one: the 250 wide curve leaves 90 for seven gaps, and 90 / 7
    // gives 12. The last button starts at 140 + 7 * 32 = 364 and ends at 384, 6 short of the
    // curve's edge.
    EXPECT_EQ(dialog->getPresetButton(PCrossFadeEditView::kLeftPresetTag + 7)->getFrame(), URect(364, 82, 384, 102));
    EXPECT_EQ(dialog->getLengthControl()->getFrame(), URect(430, 27, 530, 47));
    EXPECT_EQ(dialog->getDomainMenu()->getFrame(), URect(430, 51, 530, 71));
    EXPECT_EQ(dialog->getButton(PCrossFadeEditView::kStoreDefaultTag)->getFrame(), URect(430, 95, 530, 119));
    EXPECT_EQ(dialog->getButton(PCrossFadeEditView::kRecallDefaultTag)->getFrame(), URect(430, 127, 530, 151));
    EXPECT_FALSE(dialog->getButton(PCrossFadeEditView::kLeftPlayTag)->isEnabled()) << "no clips";
    EXPECT_EQ(dialog->getPreviewer(), nullptr);

    test::Ref<PCrossFadeEditView> compact(new PCrossFadeEditView(link.get(), nullptr, nullptr, true));
    // X = m, W = m + w + 250 = 278.
    EXPECT_EQ(compact->getLeftEditor()->getFrame(), URect(8, 8, 286, 78));
    EXPECT_EQ(compact->getKindGroup(PCrossFadeEditView::kLeftKindTag)->getFrame().left, 8);
    // Here the eight buttons stand edge to edge and are aligned to the right: they start at 8 +
    // 278 - 160 = 126 and end at 286, level with the curve.
    EXPECT_EQ(compact->getPresetButton(PCrossFadeEditView::kLeftPresetTag)->getFrame().left, 8 + 278 - 160);
    EXPECT_EQ(compact->getPresetButton(PCrossFadeEditView::kLeftPresetTag + 7)->getFrame().right, 286);
    EXPECT_EQ(compact->getEqualGainBox()->getFrame().top, H);
    EXPECT_EQ(compact->getEqualPowerBox()->getFrame().left, 8 + 139);
    // The compact view has no play buttons, length value or domain menu, so code that serves both
    // modes has to expect null from these getters.
    EXPECT_EQ(compact->getButton(PCrossFadeEditView::kLeftPlayTag), nullptr);
    EXPECT_EQ(compact->getLengthValue(), nullptr);
    EXPECT_EQ(compact->getDomainMenu(), nullptr);
    EXPECT_GE(compact->getFrame().bottom, H + 20 + 8) << "sized to its children";
}

// Item 0 needs another class of value and control than the other domains, so a switch to or from
// it replaces both objects. The replacements must take over the duration, the frame, the parent
// and the tag.
TEST_F(CrossFadeEditViewTest, ADomainSwitchKeepsTheDurationAndSwapsTheControl)
{
    auto link = linkOf(curveOf<MLinearInterpolator>({{0, 100}, {100, 0}}),
                       curveOf<MLinearInterpolator>({{0, 0}, {100, 100}}));
    test::Ref<PCrossFadeEditView> view(new PCrossFadeEditView(link.get(), nullptr, nullptr, false));
    auto* seconds = dynamic_cast<TTimeValue*>(view->getLengthValue());
    ASSERT_NE(seconds, nullptr);
    EXPECT_NE(dynamic_cast<TTimeControl*>(view->getLengthControl()), nullptr);
    EXPECT_EQ(view->getDomainMenu()->getValue()->getValue(), 1) << "Seconds";
    seconds->setTime(TTime(gSecondsDomain, 1.5));
    // The tag marks the current value object, so the loop can tell whether each replacement has
    // inherited it.
    view->getLengthValue()->setOwner(nullptr, 1002);

    // Starting from item 1, the steps cover a change into item 0, choosing it again, leaving it,
    // returning, leaving once more, and finally 1 to 4, where the class of the value stays the
    // same.
    struct Step {
        int32_t item;
        bool barsBeats;
    } steps[] = {{0, true}, {0, true}, {8, false}, {0, true}, {1, false}, {4, false}};
    for (const Step& step : steps) {
        view->getDomainMenu()->getValue()->changeValue(step.item);
        // The value and the control are fetched anew in each step, because pointers taken before a
        // switch, such as seconds, may refer to replaced objects.
        const bool isDiff = dynamic_cast<TDiffTimeValue*>(view->getLengthValue()) != nullptr;
        EXPECT_EQ(isDiff, step.barsBeats) << step.item;
        EXPECT_EQ(dynamic_cast<UTextEdit*>(view->getLengthControl()) != nullptr, step.barsBeats) << step.item;
        EXPECT_EQ(view->getLengthControl()->getFrame(), URect(430, 27, 530, 47));
        EXPECT_EQ(view->getLengthControl()->getParent(), view.get());
        EXPECT_EQ(view->getLengthValue()->getTag(), 1002) << "owner and tag carry over";
        // The length is compared in seconds whatever the domain, with a small tolerance for the
        // rounding of the conversions.
        EXPECT_NEAR(TTime(gSecondsDomain, view->getLengthTime()).getValue(), 1.5, 1e-6) << step.item;
        EXPECT_EQ(view->getDomainMenu()->getValue()->getValue(), step.item);
        // The check mark has to move with the choice: one domain item is marked, the others are
        // not, and the menu's title repeats the marked one.
        UMenu* menu = view->getDomainMenu()->getMenu();
        for (int32_t i = 0; i <= PCrossFadeEditView::kHighestDomainId; ++i)
            EXPECT_EQ(menu->getItem(i)->isChecked(), i == step.item) << step.item << " item " << i;
        EXPECT_EQ(menu->getTitle(), menu->getItem(step.item)->getTitle());
    }
}

// The last two menu items are commands and not domains: they decide whether setLengthDomain from
// the editor is obeyed. Choosing one leaves the menu's value on the current domain, 8 for samples.
TEST_F(CrossFadeEditViewTest, TheOwnDomainIgnoresTheEditorAndIsRememberedOnDestruction)
{
    auto link = linkOf(curveOf<MLinearInterpolator>({{0, 100}, {100, 0}}),
                       curveOf<MLinearInterpolator>({{0, 0}, {100, 100}}));
    TTimeDomainValue samples;
    samples.setValue(TTimeDomainValue::kSamplesIndex);
    {
        // The inner block ends the view's life before the settings are read, since the view writes
        // them on destruction.
        test::Ref<PCrossFadeEditView> view(new PCrossFadeEditView(link.get(), nullptr, nullptr, false));
        UMenu* menu = view->getDomainMenu()->getMenu();
        ASSERT_EQ(menu->countItems(), 12);
        EXPECT_EQ(menu->getItem(9)->getTitle(), "~-~");
        EXPECT_EQ(menu->getItem(10)->getTitle(), "Follow Editor Domain");
        EXPECT_EQ(menu->getItem(11)->getTitle(), "Use Own Domain");
        EXPECT_TRUE(menu->getItem(10)->isChecked());
        EXPECT_FALSE(menu->getItem(11)->isChecked());

        view->setLengthDomain(samples.getDomain(), false);
        EXPECT_EQ(view->getDomainMenu()->getValue()->getValue(), 8) << "follows the editor";
        view->getDomainMenu()->getValue()->changeValue(PCrossFadeEditView::kOwnDomainItem);
        EXPECT_TRUE(view->hasOwnDomain());
        EXPECT_FALSE(menu->getItem(10)->isChecked());
        EXPECT_TRUE(menu->getItem(11)->isChecked());
        TTimeDomainValue bars;
        bars.setValue(0);
        view->setLengthDomain(bars.getDomain(), false);
        EXPECT_EQ(view->getDomainMenu()->getValue()->getValue(), 8) << "keeps its own";
        // Following again does not catch up with the bars domain that was ignored in between: the
        // domain stored at the end is still 8.
        view->getDomainMenu()->getValue()->changeValue(PCrossFadeEditView::kFollowItem);
        EXPECT_FALSE(view->hasOwnDomain());
        view->getDomainMenu()->getValue()->changeValue(PCrossFadeEditView::kOwnDomainItem);
    }
    // The starting values differ from the expected 1 and 8, so a lookup that left them untouched
    // would be noticed.
    int32_t own = 0, domain = -1;
    EXPECT_TRUE(FDefaultPool::lookupInt(PCrossFadeEditView::kSettingsSection, "Own Domain", own));
    EXPECT_TRUE(FDefaultPool::lookupInt(PCrossFadeEditView::kSettingsSection, "Length Domain", domain));
    EXPECT_EQ(own, 1);
    EXPECT_EQ(domain, 8);

    test::Ref<PCrossFadeEditView> again(new PCrossFadeEditView(link.get(), nullptr, nullptr, false));
    EXPECT_TRUE(again->hasOwnDomain());
    EXPECT_EQ(again->getDomainMenu()->getValue()->getValue(), 8);
    EXPECT_NE(dynamic_cast<TTimeValue*>(again->getLengthValue()), nullptr);
}

TEST_F(CrossFadeEditViewTest, TheDefaultPairIsStoredAndRecalledInThePercentFrame)
{
    auto link = linkOf(curveOf<MLinearInterpolator>({{0, 100}, {40, 30}, {100, 0}}),
                       curveOf<MFramedSpline>({{0, 0}, {70, 90}, {100, 100}}));
    test::Ref<PCrossFadeEditView> view(new PCrossFadeEditView(link.get(), nullptr, nullptr, false));
    // The cast holds only while the domain is not bars and beats. The cleared settings make the
    // view start in seconds, which guarantees this.
    static_cast<TTimeValue*>(view->getLengthValue())->setTime(TTime(gSecondsDomain, 0.25));
    const std::string left = pointsOf(*view->getLeftCurve()), right = pointsOf(*view->getRightCurve());
    view->update(view->getButton(PCrossFadeEditView::kStoreDefaultTag)->getValue(), 0);
    EXPECT_DOUBLE_EQ(MCrossFade::getDefaultLength(), 0.25);

    view->update(view->getPresetButton(PCrossFadeEditView::kLeftPresetTag + 0)->getValue(), 0);
    view->update(view->getPresetButton(PCrossFadeEditView::kRightPresetTag + 0)->getValue(), 0);
    static_cast<TTimeValue*>(view->getLengthValue())->setTime(TTime(gSecondsDomain, 2.0));
    view->update(view->getButton(PCrossFadeEditView::kRecallDefaultTag)->getValue(), 0);
    flush(view.get());
    EXPECT_EQ(pointsOf(*view->getLeftCurve()), left);
    EXPECT_EQ(pointsOf(*view->getRightCurve()), right);
    // The recalled curve has to span 0 to 100 again, because the editors and couplings here count
    // in percent.
    EXPECT_EQ(view->getLeftCurve()->getYMax(), 100);
    EXPECT_STREQ(view->getRightCurve()->getClassName(), "MFramedSpline");
    EXPECT_NEAR(TTime(gSecondsDomain, view->getLengthTime()).getValue(), 0.25, 1e-9);
    EXPECT_EQ(view->getLeftEditor()->getModel(), view->getLeftCurve());
}

// A view from the class registry has no link and so no editors. Its getters have to answer null,
// and clone has to work in that state as well.
TEST_F(CrossFadeEditViewTest, TheFactoryMakesAnEmptyView)
{
    CmObject* made = FClassRegistry::getRegistry().createObject("PCrossFadeEditView");
    ASSERT_NE(made, nullptr);
    auto* view = dynamic_cast<PCrossFadeEditView*>(made);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getLink(), nullptr);
    EXPECT_EQ(view->getLeftEditor(), nullptr);
    CmObject* copy = view->clone();
    EXPECT_STREQ(copy->getClassName(), "PCrossFadeEditView");
    copy->release();
    // The cast gave a second pointer to the same object and not a second reference, so one release
    // for the original and one for the copy are enough.
    made->release();
}

}} // namespace
} // namespace lumetra
