/*
 * Builds one proxy value and switches its target between the quantize presets and a disabled text
 * according to the ruler's time domain. get() has to come first, since follow() does nothing until
 * the proxy exists. clear() drops the proxy and both targets, and a later get() builds them anew.
 */
#include "editors/midi/MQuantizeMenu.h"

#include "editors/timeview/PTimeScale.h"
#include "foundation/messaging/FDependencies.h"
#include "foundation/text/UTranslator.h"
#include "framework/UValueProxy.h"
#include "midi/setup/MQuantizePresetValue.h"
#include "midi/setup/PMidiSetup.h"
#include "model/MRoot.h"
#include "transport/TTimeDomain.h"
#include "ui/controls/UValue.h"

namespace lumetra {

UValueProxy* MQuantizeMenu::get(CmObject* listener, PTimeScale* scale, MRoot* root)
{
    if (!proxy_) {
        value_ = MQuantizePresetValue::make(PMidiSetup::get().getQuantize(), true);
        gridText_ = new UStringValue(tr("Grid"));
        gridText_->setEnabled(false);
        proxy_ = new UValueProxy(value_);
        // Without a listener the ruler is not remembered, and isRuler() then answers false for
        // every sender.
        if (scale && listener) {
            ruler_ = scale;
            scale->addDependent(listener);
        }
        follow(scale, root);
    }
    return proxy_;
}

void MQuantizeMenu::follow(PTimeScale* scale, MRoot* root)
{
    if (!proxy_ || !root || !scale)
        return;
    // The domain is built from the project's own tempo and signature maps, so the comparison is
    // with this project's bars and beats.
    const TTimeDomain musical(root->getTempoMap(), root->getSignatureMap());
    const bool isMusical = scale->getDisplayDomain().isSameDomain(musical);
    proxy_->setTarget(isMusical ? static_cast<UValue*>(value_) : gridText_);
    // The proxy passes its enabling to the target: the preset menu is enabled again.
    if (isMusical)
        proxy_->setEnabled(true);
}

bool MQuantizeMenu::isRuler(CmObject* sender, int32_t hint)
{
    if (!sender || sender != ruler_)
        return false;
    if (hint == UValue::kHintDestroyed)
        ruler_ = nullptr;
    return true;
}

void MQuantizeMenu::clear(CmObject* listener)
{
    if (ruler_ && listener)
        FDependencies::getTable().removeDependent(ruler_, listener);
    ruler_ = nullptr;
    if (proxy_)
        proxy_->release();
    if (value_)
        value_->release();
    if (gridText_)
        gridText_->release();
    // The null pointers let the destructor call clear() again after the owner did: nothing is
    // released twice.
    proxy_ = nullptr;
    value_ = nullptr;
    gridText_ = nullptr;
}

} // namespace lumetra
