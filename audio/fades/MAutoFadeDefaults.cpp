/*
 * Builds a new auto-fade setting from the stored defaults, or from the fade classes' default
 * curves when none is stored, and registers that builder with MRoot.
 */
#include "audio/fades/MAutoFadeDefaults.h"

#include "audio/fades/MAutoFadeSetting.h"
#include "audio/fades/MCrossFade.h"
#include "audio/fades/MFade.h"
#include "foundation/settings/FDefaultPool.h"
#include "model/MRoot.h"

namespace lumetra {

MAutoFadeSetting* makeProjectAutoFadeSetting()
{
    auto* stored = dynamic_cast<MAutoFadeSetting*>(FDefaultPool::getObject(
        MAutoFadeSetting::kDefaultsSection, MAutoFadeSetting::kDefaultsKey, "MAutoFadeSetting", 0));
    // A clone leaves the pool's own object untouched by later edits; a missing entry or one of
    // another type casts to null and falls through.
    if (stored)
        return static_cast<MAutoFadeSetting*>(stored->clone());
    auto* setting = new MAutoFadeSetting();
    setting->setFadeInCurve(MFadeIn::getDefaultCurve());
    setting->setFadeOutCurve(MFadeOut::getDefaultCurve());
    // The crossfade's left curve is the fade-out of the earlier event, its right the fade-in.
    MInterpolator* left = nullptr;
    MInterpolator* right = nullptr;
    MCrossFade::getDefaultCurves(left, right);
    setting->setCrossFadeOutCurve(left);
    setting->setCrossFadeInCurve(right);
    return setting;
}

// Hands over the function, not a finished setting, so each call looks up the defaults afresh.
void registerAutoFadeDefaults() { MRoot::setAutoFadeSettingMaker(&makeProjectAutoFadeSetting); }

} // namespace lumetra
