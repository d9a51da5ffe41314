// The fade curve panel: the presets' points, the curve-kind switch and what follows a curve
// replaced through the panel, the panel's geometry and the controls' tags.
#include "audio/fades/MEqualPowerInterpolator.h"
#include "audio/fades/MInterpolator.h"
#include "audio/fades/MSpline.h"
#include "audio/fades/editors/PClipInterpolatorView.h"
#include "audio/fades/editors/PFadeCurveEditor.h"
#include "audio/fades/editors/PFadeEditView.h"
#include "audio/fades/tests/CurveTestSupport.h"
#include "audio/images/tests/ImageSupport.h"
#include "foundation/object/FClassRegistry.h"
#include "ui/draw/UBitmap.h"
#include "audio/fades/views/MCurveView.h"
#include "foundation/object/FClass.h"
#include "framework/presets/UPresetView.h"
#include "ui/controls/URadioGroup.h"
#include "ui/controls/USwitch.h"
#include "ui/controls/UTextButton.h"
#include "ui/controls/UValue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using test::Curve;
using test::makeCurve;
using test::pointsOf;

// Every point of a curve as (x, y) pairs.
std::vector<std::pair<double, double>> pairsOf(const MInterpolator& curve)
{
    std::vector<std::pair<double, double>> out;
    for (int32_t i = 0; i < curve.getPointCount(); ++i)
        out.emplace_back(curve.getPoint(i)->x, curve.getPoint(i)->y);
    return out;
}

// A value that reports to its owner like a pressed control.
void press(CmObject* owner, int32_t tag, int32_t value)
{
    auto* v = new UIntValue();
    v->setMax(1);
    v->setTag(tag);
    v->setValue(value);
    owner->update(v, 1);
    v->release();
}

// The sixteen presets, each with its end points, in the frame 0..100 by 0..100 whatever
// frame the curve had (the points are not rescaled into it).
TEST(FadePresets, EveryPresetGivesItsPointsInThePercentFrame)
{
    using Points = std::vector<std::pair<double, double>>;
    struct Row {
        int32_t kind;
        int32_t index;
        Points points;
    };
    const Row rows[] = {
        {1, 0, {{0, 0}, {6.5, 35}, {16.5, 63}, {39.5, 86}, {69.5, 95}, {100, 100}}},
        {1, 1, {{0, 0}, {10.5, 33}, {30.5, 66}, {67.5, 90}, {100, 100}}},
        {1, 2, {{0, 0}, {25, 38.268343236}, {50, 70.7106767811}, {75, 92.387953251}, {100, 100}}},
        {1, 3, {{0, 0}, {50, 50}, {100, 100}}},
        {1, 4, {{0, 0}, {12.5, 3.8060233}, {25, 14.6446609}, {50, 50}, {75, 85.35533905}, {87.5, 96.1939766}, {100, 100}}},
        {1, 5, {{0, 0}, {25, 7.61204674}, {50, 29.2893218}, {75, 61.7316567}, {100, 100}}},
        {1, 6, {{0, 0}, {34.5, 9}, {67.5, 30}, {90, 67.5}, {100, 100}}},
        {1, 7, {{0, 0}, {35, 5}, {63, 17}, {84.5, 40}, {94.5, 70}, {100, 100}}},
        {0, 0, {{0, 100}, {6.5, 65}, {16.5, 37}, {39.5, 14}, {69.5, 5}, {100, 0}}},
        {0, 1, {{0, 100}, {12.5, 64}, {31.5, 32}, {63.5, 10}, {100, 0}}},
        {0, 2, {{0, 100}, {25, 61.7316567}, {50, 29.2893218}, {75, 7.61204674}, {100, 0}}},
        {0, 3, {{0, 100}, {50, 50}, {100, 0}}},
        {0, 4, {{0, 100}, {12.5, 96.1939766}, {25, 85.35533905}, {50, 50}, {75, 14.6446609}, {87.5, 3.8060233}, {100, 0}}},
        {0, 5, {{0, 100}, {25, 92.387953251}, {50, 70.7106767811}, {75, 38.268343236}, {100, 0}}},
        {0, 6, {{0, 100}, {34.5, 91}, {67.5, 70}, {90, 32.5}, {100, 0}}},
        {0, 7, {{0, 100}, {37, 93}, {64, 83}, {85, 61}, {94.5, 30}, {100, 0}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("kind " + std::to_string(row.kind) + " preset " + std::to_string(row.index));
        Curve curve = makeCurve<MFramedSpline>({{0, 0.2}, {0.5, 0.9}, {1, 0.4}}, 0, 1, 0, 1);
        test::UpdateCounter heard(curve.get());
        PFadeEditView::applyPreset(curve.get(), row.kind, row.index);
        EXPECT_EQ(pairsOf(*curve), row.points);
        EXPECT_EQ(curve->getXMin(), 0);
        EXPECT_EQ(curve->getXMax(), 100);
        EXPECT_EQ(curve->getYMin(), 0);
        EXPECT_EQ(curve->getYMax(), 100);
        EXPECT_EQ(heard.hints.size(), 1u) << "one announcement";
    }
}

// An envelope, an index past the last and one before the first leave the curve alone; the
// first and last index of either row apply.
TEST(FadePresets, OnlyFadeKindsAndIndicesZeroToSevenApply)
{
    struct Row {
        int32_t kind;
        int32_t index;
        bool applies;
    };
    const Row rows[] = {{2, 0, false}, {2, 3, false}, {1, 8, false}, {0, 8, false}, {1, -1, false},
                        {3, 0, false}, {1, 7, true},  {0, 0, true},  {-1, 0, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE("kind " + std::to_string(row.kind) + " index " + std::to_string(row.index));
        Curve curve = makeCurve<MLinearInterpolator>({{0, 0.2}, {1, 0.4}}, 0, 1, 0, 1);
        const std::string before = pointsOf(*curve);
        PFadeEditView::applyPreset(curve.get(), row.kind, row.index);
        EXPECT_EQ(pointsOf(*curve) != before, row.applies);
    }
    PFadeEditView::applyPreset(nullptr, 1, 0); // no curve: nothing to do, no crash
}

// The kind group shows spline only for exactly a framed spline.
TEST(FadeEditView, OnlyAFramedSplineSelectsTheSplineSwitch)
{
    struct Row {
        const char* what;
        Curve curve;
        int32_t selected;
    };
    const std::vector<Row> rows = {
        {"framed spline", makeCurve<MFramedSpline>({{0, 0}, {100, 100}}, 0, 100, 0, 100), 0},
        {"plain spline", makeCurve<MSpline>({{0, 0}, {100, 100}}, 0, 100, 0, 100), 1},
        {"linear", makeCurve<MLinearInterpolator>({{0, 0}, {100, 100}}, 0, 100, 0, 100), 1},
        {"equal power", makeCurve<MEqualPowerInterpolator>({{0, 0}, {100, 100}}, 0, 100, 0, 100), 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        test::Ref<PFadeEditView> panel(new PFadeEditView(nullptr, row.curve.get(), PFadeEditView::kFadeIn, false));
        EXPECT_EQ(panel->getKindGroup()->getSelected(), row.selected);
    }
}

// Spline to linear and back keeps the points (in x order) and the frame, unscaled; the
// replacement reaches every view of the curve, and asking for the kind it has is nothing.
TEST(FadeEditView, TheKindSwitchRoundTripKeepsPointsAndFrameEverywhere)
{
    Curve start = makeCurve<MFramedSpline>({{0, 10}, {30, 70}, {64, 20}, {200, 90}}, 0, 200, 10, 90);
    test::Ref<PFadeEditView> panel(new PFadeEditView(nullptr, start.get(), PFadeEditView::kFadeOut, false));
    test::Ref<MCurveView> other(new MCurveView(URect(0, 0, 50, 20), start.get(), 1, 0));
    const std::string points = pointsOf(*start);

    panel->setCurveKind(false);
    EXPECT_EQ(panel->getCurve(), start.get()) << "already a framed spline";

    panel->setCurveKind(true);
    MInterpolator* linear = panel->getCurve();
    ASSERT_NE(linear, start.get());
    EXPECT_STREQ(linear->getClassName(), "MLinearInterpolator");
    EXPECT_EQ(pointsOf(*linear), points);
    EXPECT_EQ(linear->getXMin(), 0);
    EXPECT_EQ(linear->getXMax(), 200);
    EXPECT_EQ(linear->getYMin(), 10);
    EXPECT_EQ(linear->getYMax(), 90);
    EXPECT_EQ(other->getModel(), linear) << "every pointer follows";
    EXPECT_EQ(panel->getCurveEditor()->getModel(), linear);
    EXPECT_EQ(panel->getCurveEditor()->getClipView()->getCurve(), linear);
    EXPECT_EQ(panel->getKindGroup()->getSelected(), 1);
    EXPECT_EQ(linear->getRetainCount(), 4) << "held by the four pointers only";

    panel->setCurveKind(true);
    EXPECT_EQ(panel->getCurve(), linear) << "already linear";

    // The group's own report (tag 100) switches back.
    press(panel.get(), PFadeEditView::kKindGroupTag, 0);
    MInterpolator* spline = panel->getCurve();
    EXPECT_STREQ(spline->getClassName(), "MFramedSpline");
    EXPECT_EQ(pointsOf(*spline), points);
    EXPECT_EQ(spline->getXMax(), 200);
    EXPECT_EQ(spline->getYMin(), 10);
    EXPECT_EQ(other->getModel(), spline);
    EXPECT_EQ(panel->getKindGroup()->getSelected(), 0);
}

// A preset switch's report applies its preset to the panel's curve when it is pressed (a
// non-zero value) and does nothing when it goes back.
TEST(FadeEditView, APressedPresetSwitchShapesTheCurve)
{
    Curve curve = makeCurve<MFramedSpline>({{0, 0}, {100, 100}}, 0, 100, 0, 100);
    test::Ref<PFadeEditView> panel(new PFadeEditView(nullptr, curve.get(), PFadeEditView::kFadeIn, false));
    press(panel.get(), PFadeEditView::kFirstPresetTag + 3, 0);
    EXPECT_EQ(curve->getPointCount(), 2) << "released: nothing";
    press(panel.get(), PFadeEditView::kFirstPresetTag + 3, 1);
    EXPECT_EQ(pointsOf(*curve), "(0,0)(50,50)(100,100)");
    press(panel.get(), PFadeEditView::kFirstPresetTag + 8, 1);
    EXPECT_EQ(pointsOf(*curve), "(0,0)(50,50)(100,100)") << "no ninth preset";
    press(panel.get(), PFadeEditView::kFirstPresetTag + 7, 1);
    EXPECT_EQ(curve->getPointCount(), 6) << "the last preset of the row";

    // An envelope panel has no preset switches, so a report with their tag is ignored.
    Curve envelope = makeCurve<MFramedSpline>({{0, 40}, {100, 60}}, 0, 100, 0, 100);
    test::Ref<PFadeEditView> flat(new PFadeEditView(nullptr, envelope.get(), PFadeEditView::kEnvelope, false));
    press(flat.get(), PFadeEditView::kFirstPresetTag, 1);
    EXPECT_EQ(pointsOf(*envelope), "(0,40)(100,60)");
    EXPECT_EQ(flat->getPresetButton(0), nullptr);
    EXPECT_EQ(flat->getCurveEditor()->getEndPointMode(), MCurveEditor::kEndPointsMoveVertically);
}

// Where the panel puts its children, from the margin m and the button side b.
TEST(FadeEditView, TheLayoutFollowsTheMarginAndTheButtonSide)
{
    Curve curve = makeCurve<MFramedSpline>({{0, 100}, {100, 0}}, 0, 100, 0, 100);
    for (bool withPresets : {false, true}) {
        SCOPED_TRACE(withPresets ? "with presets" : "without presets");
        test::Ref<PFadeEditView> panel(new PFadeEditView(nullptr, curve.get(), PFadeEditView::kFadeOut, withPresets));
        const int32_t m = panel->getMargin(), b = panel->getButtonSide();
        EXPECT_EQ(panel->getFrame(), URect(0, 0, 2 * m + 300 + (withPresets ? 110 : 0), 2 * m + b + 134));
        EXPECT_EQ(panel->getKindGroup()->getFrame(), URect(m, m, m + 2 * b, m + b));
        PFadeCurveEditor* editor = panel->getCurveEditor();
        EXPECT_EQ(editor->getFrame(), URect(m, m + b + 5, m + 300, m + b + 105));
        EXPECT_EQ(editor->getStyle(), MCurveView::kStyleFramed);
        EXPECT_EQ(editor->getColour(), 1);
        EXPECT_TRUE(editor->getCurveFlags() & MCurveView::kCreateOnClick);
        EXPECT_EQ(editor->getMinimumPointCount(), 2);
        EXPECT_EQ(editor->getClipView()->getFrame(), URect(1, 0, 299, 99));
        const int32_t pitch = PFadeEditView::presetPitch(b);
        for (int32_t i = 0; i < PFadeEditView::kPresetCount; ++i) {
            UIconSwitch* preset = panel->getPresetButton(i);
            ASSERT_NE(preset, nullptr);
            EXPECT_EQ(preset->getFrame(), URect(m + i * pitch, m + b + 108, m + i * pitch + b, m + b + 108 + b));
            EXPECT_EQ(preset->getTag(), 1000 + i);
            EXPECT_EQ(preset->getKind(), USwitchBase::kSilentPush);
        }
        UIconSwitch* restore = panel->addRestoreButton(panel.get(), 1002);
        EXPECT_EQ(restore->getFrame(), URect(m + 300 - b, m, m + 300, m + b));
        EXPECT_EQ(restore->getTag(), 1002);
        EXPECT_STREQ(restore->getToolTip().text(), "Restore");
        UView* asDefault = panel->addDefaultButton(panel.get(), 1003);
        if (!withPresets) {
            EXPECT_EQ(asDefault, nullptr) << "no preset view";
            continue;
        }
        ASSERT_NE(asDefault, nullptr);
        EXPECT_EQ(asDefault->getFrame(), URect(m + 310, m, m + 410, m + b + 5 - m));
        EXPECT_STREQ(asDefault->getName().text(), "As Default");
    }
}

// The preset pitch, truncated, for sides around the one where the row just fits.
TEST(FadeEditView, ThePresetPitchSpansTheEditor)
{
    struct Row {
        int32_t side;
        int32_t pitch;
    };
    // (300 - 8b) / 7 + b: 20 -> 40, 24 -> 39.43, 37 -> 37.57, 38 -> 37.43, 39 -> 37.29, 0 -> 42.86.
    const Row rows[] = {{20, 40}, {24, 39}, {37, 37}, {38, 37}, {39, 37}, {0, 42}};
    for (const Row& row : rows)
        EXPECT_EQ(PFadeEditView::presetPitch(row.side), row.pitch) << row.side;
}

// The class factories make empty objects that draw and answer without a curve or a clip.
TEST(FadeEditView, TheFactoriesMakeEmptyViews)
{
    for (const char* name : {"PFadeEditView", "PFadeCurveEditor", "PClipInterpolatorView", "PFadeMixView", "PCurveLink"}) {
        SCOPED_TRACE(name);
        const FClass* record = FClassRegistry::getRegistry().findClass(name);
        ASSERT_NE(record, nullptr);
        CmObject* made = record->createInstance();
        ASSERT_NE(made, nullptr);
        EXPECT_STREQ(made->getClassName(), name);
        CmObject* copy = made->clone();
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy, made) << "a copy is an object of its own";
        EXPECT_STREQ(copy->getClassName(), name);
        copy->release();
        made->release();
    }
}

// The icon hook loads nineteen pictures by their numbers and lets them go again.
TEST(FadeEditView, TheIconHookLoadsTheNineteenPictures)
{
    const int32_t expected[PFadeEditView::kIconCount] = {19405, 19413, 19411, 19401, 19415, 19409, 19407,
                                                         19402, 19403, 19406, 19408, 19400, 19414, 19410,
                                                         19412, 19404, 19451, 19450, 19736};
    ASSERT_TRUE(PFadeEditView::loadIcons());
    for (int32_t i = 0; i < PFadeEditView::kIconCount; ++i) {
        EXPECT_EQ(PFadeEditView::iconPicture(i), expected[i]) << i;
        auto* icon = dynamic_cast<UBitmapResource*>(PFadeEditView::getIcon(i));
        ASSERT_NE(icon, nullptr) << i;
        EXPECT_EQ(icon->getResourceId(), expected[i]);
    }
    EXPECT_EQ(PFadeEditView::iconPicture(PFadeEditView::kIconCount), 0);
    EXPECT_EQ(PFadeEditView::getIcon(PFadeEditView::kIconCount), nullptr);
    EXPECT_EQ(PFadeEditView::getIcon(-1), nullptr);
    ASSERT_TRUE(PFadeEditView::freeIcons());
    EXPECT_EQ(PFadeEditView::getIcon(0), nullptr);
}

}} // namespace
} // namespace lumetra
