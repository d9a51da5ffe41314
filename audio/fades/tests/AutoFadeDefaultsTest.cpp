// A project without an automatic fade setting makes one on the first ask: the stored default
// when there is one, else the default fade and crossfade curves; the project stays unmodified.
#include "audio/fades/MAutoFadeSetting.h"
#include "audio/fades/MCrossFade.h"
#include "audio/fades/MFade.h"
#include "audio/fades/MInterpolator.h"
#include "foundation/settings/FDefaultPool.h"
#include "model/MProject.h"
#include "model/MRoot.h"

#include <gtest/gtest.h>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

class AutoFadeDefaults : public ::testing::Test {
protected:
    AutoFadeDefaults() { FDefaultPool::resetForTesting(); }
    ~AutoFadeDefaults() override
    {
        MProject::resetForTesting();
        FDefaultPool::resetForTesting();
    }
    static MRoot* newRoot()
    {
        auto* root = new MRoot(nullptr, "Tracks");
        root->setFlag(MRoot::kUnattached, false);
        return root;
    }
    static MInterpolator* line(double y0, double y1)
    {
        auto* curve = new MLinearInterpolator();
        curve->addPoint(MPoint(0, y0));
        curve->addPoint(MPoint(0.25, (y0 + y1) / 3));
        curve->addPoint(MPoint(1, y1));
        curve->pointsChanged();
        return curve;
    }
};

// Without a stored default: the four default curves, the crossfade's left curve as the
// crossfade-out and its right as the crossfade-in; the same object on every later ask.
TEST_F(AutoFadeDefaults, ANewProjectGetsTheDefaultCurvesWithoutBeingModified)
{
    MInterpolator* in = line(0, 1);
    MInterpolator* out = line(1, 0.1);
    MFadeIn::setDefaultCurve(*in);
    MFadeOut::setDefaultCurve(*out);
    MInterpolator* left = line(0.9, 0);
    MInterpolator* right = line(0.05, 1);
    MCrossFade::setDefaultCurves(left, right);

    MRoot* root = newRoot();
    EXPECT_EQ(root->getAutoFadeSettings(), nullptr) << "nothing before the first ask";
    const bool modified = root->isModified();
    MAutoFadeSetting* setting = root->getAutoFadeSetting();
    ASSERT_NE(setting, nullptr);
    EXPECT_EQ(root->getAutoFadeSetting(), setting);
    EXPECT_EQ(root->getAutoFadeSettings(), setting);
    EXPECT_EQ(root->isModified(), modified);
    EXPECT_EQ(setting->getFlags(), 0);
    EXPECT_EQ(setting->getFadeLength(), MAutoFadeSetting::kDefaultFadeLength);

    MInterpolator* fadeIn = MFadeIn::getDefaultCurve();
    MInterpolator* fadeOut = MFadeOut::getDefaultCurve();
    MInterpolator* crossLeft = nullptr;
    MInterpolator* crossRight = nullptr;
    MCrossFade::getDefaultCurves(crossLeft, crossRight);
    ASSERT_TRUE(setting->getFadeInCurve() && setting->getFadeOutCurve());
    ASSERT_TRUE(setting->getCrossFadeInCurve() && setting->getCrossFadeOutCurve());
    EXPECT_TRUE(setting->getFadeInCurve()->isEqual(fadeIn));
    EXPECT_TRUE(setting->getFadeOutCurve()->isEqual(fadeOut));
    EXPECT_TRUE(setting->getCrossFadeOutCurve()->isEqual(crossLeft));
    EXPECT_TRUE(setting->getCrossFadeInCurve()->isEqual(crossRight));
    EXPECT_FALSE(setting->getCrossFadeOutCurve()->isEqual(crossRight)) << "left and right not swapped";
    for (MInterpolator* c : {fadeIn, fadeOut, crossLeft, crossRight, left, right, in, out})
        c->release();
    root->release();
}

// A stored default comes back as a copy in every new project, each its own object.
TEST_F(AutoFadeDefaults, NewProjectsReadTheStoredDefaultBack)
{
    auto* stored = new MAutoFadeSetting();
    stored->setFlags(MAutoFadeSetting::kAutoFadeIn | MAutoFadeSetting::kAutoCrossfades);
    stored->setFadeLength(0.125);
    stored->setFadeInCurve(line(0, 1));
    stored->setFadeOutCurve(line(1, 0));
    stored->setCrossFadeInCurve(line(0.2, 1));
    stored->setCrossFadeOutCurve(line(1, 0.3));
    ASSERT_TRUE(stored->storeAsDefault());

    MRoot* first = newRoot();
    MRoot* second = newRoot();
    MAutoFadeSetting* a = first->getAutoFadeSetting();
    MAutoFadeSetting* b = second->getAutoFadeSetting();
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(a->isEqual(stored));
    EXPECT_TRUE(b->isEqual(stored));
    EXPECT_NE(a, b) << "each project its own copy";
    EXPECT_NE(a, FDefaultPool::getObject("Auto Fade Settings", "Set", "MAutoFadeSetting", 0));
    // A project's edits do not reach the stored default.
    a->setFadeLength(0.5);
    EXPECT_EQ(static_cast<MAutoFadeSetting*>(FDefaultPool::getObject("Auto Fade Settings", "Set", "MAutoFadeSetting", 0))
                  ->getFadeLength(),
              0.125);
    stored->release();
    first->release();
    second->release();
}

}} // namespace
} // namespace lumetra
