// A slot view follows its slot on the main thread: when the effect goes (hint 2) or the slot's
// effect type changes (hint 1 from the slot value) the proxies let go at once, and a posted
// "UpdateView" looks the new effect up from the idle loop.

#include "zovhost/editors/ZOVPluginSlotView.h"

#include <cstring>

#include "devices/core/PDeviceNode.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/object/FClass.h"
#include "framework/UValueProxy.h"
#include "ui/skin/UIWizard.h"
#include "zovhost/mixer/ZOVMixerDevice.h"
#include "zovhost/plugins/AFxManager.h"
#include "zovhost/plugins/ANEffect.h"

namespace lumetra {

namespace {

// Indexed by the header's Proxy enum, as kEffectTags below is, so name, tag and enumerator have to
// stay in step: "power" is entry 1, kPower, and takes the effect's value 4098.
constexpr const char* kProxyNames[] = {"edit", "power", "programName", "programChoice", "progUp", "progDown"};
// The effect's values the proxies take, in the order of the proxies.
constexpr int32_t kEffectTags[] = {4101, 4098, 4099, 4100, 4096, 4097};

// Zero means the kind has no slot value. The default constructor's kind of -1 ends there, and both
// the constructor and lookUpEffect then do without a slot.
int32_t slotTypeTag(int32_t kind, int32_t slot)
{
    switch (kind) {
    case kSendEffectKind:
        return ZOVMixerDevice::kTagSendType0 + slot;
    case kMasterEffectKind:
        return ZOVMixerDevice::kTagMasterType0 + slot;
    case kInstrumentKind:
        return ZOVMixerDevice::kTagInstrumentType0 + slot;
    default:
        return 0;
    }
}

void postUpdate(CmObject* receiver)
{
    if (FMessenger* messenger = FMessenger::getMessenger()) {
        // Clearing what is already posted keeps a burst of slot changes down to one pending
        // lookup.
        messenger->cancelPosted(receiver, nullptr);
        messenger->post(receiver, new FMessage("UpdateView"));
    }
}

} // namespace

ZOVPluginSlotView::ZOVPluginSlotView(PDeviceNode* owner, int32_t slot, int32_t kind, const char* templateName)
    : UView(URect(0, 0, 0, 0), "ZOVPluginSlotView"), owner_(owner), slot_(slot), kind_(kind),
      template_(templateName != nullptr ? templateName : "")
{
    const int32_t tag = slotTypeTag(kind_, slot_);
    slotValue_ = tag != 0 && owner_ != nullptr ? owner_->queryParameterKind5(tag) : nullptr;
    if (slotValue_ != nullptr)
        slotValue_->addDependent(this);
    // The proxies are made once and stay for the view's life. Controls keep the same value object
    // while effects come and go, and only the target behind it changes.
    for (UValueProxy*& proxy : proxies_)
        proxy = new UValueProxy(nullptr);
    effect_ = lookUpEffect();
    if (effect_ != nullptr)
        effect_->addDependent(this);
    bindEffectValues();
    // The template comes last because the view is its client: getValue has to find the proxies and
    // the slot value in place when the controls ask for them. Without a template the view stays 0
    // by 0.
    if (UView* content = UIWizard::instance().createView(template_.text(), this)) {
        addChild(content);
        setFrame(URect(0, 0, content->getWidth(), content->getHeight()), false);
    }
}

ZOVPluginSlotView::~ZOVPluginSlotView()
{
    // A lookup still waiting in the idle loop must not reach a destroyed view.
    if (FMessenger* messenger = FMessenger::getMessenger())
        messenger->cancelPosted(this, nullptr);
    if (slotValue_ != nullptr)
        slotValue_->removeDependent(this);
    if (effect_ != nullptr)
        effect_->removeDependent(this);
    effect_ = nullptr;
    for (UValueProxy*& proxy : proxies_) {
        // The target goes before the reference, so a proxy that is still held elsewhere no longer
        // leads to the effect's value.
        proxy->setTarget(nullptr);
        proxy->release();
        proxy = nullptr;
    }
}

CmObject* ZOVPluginSlotView::clone() const { return new ZOVPluginSlotView(owner_, slot_, kind_, template_.text()); }

ANEffect* ZOVPluginSlotView::lookUpEffect() const
{
    AFxManager* manager = AFxManager::get();
    return manager != nullptr && slotTypeTag(kind_, slot_) != 0 ? manager->getEffect(kind_, -1, slot_) : nullptr;
}

void ZOVPluginSlotView::bindEffectValues()
{
    for (size_t i = 0; i < proxies_.size(); ++i)
        proxies_[i]->setTarget(effect_ != nullptr ? effect_->getValueForTag(kEffectTags[i]) : nullptr);
    // The switch starts from the effect's own state, not from what the value last held.
    if (effect_ != nullptr && proxies_[kPower]->getTarget() != nullptr)
        proxies_[kPower]->setValue(effect_->isActive() ? 1 : 0);
}

void ZOVPluginSlotView::forgetEffect()
{
    if (effect_ != nullptr)
        effect_->removeDependent(this);
    // Cleared before bindEffectValues, which reads a null effect as the order to empty all six
    // proxies.
    effect_ = nullptr;
    bindEffectValues();
    postUpdate(this);
}

UValue* ZOVPluginSlotView::getValue(const char* name)
{
    if (name == nullptr)
        return nullptr;
    // The slot's own names come before the owner's, so "power" in the template means this slot's
    // effect even if the owner knows that name too.
    for (size_t i = 0; i < proxies_.size(); ++i)
        if (std::strcmp(name, kProxyNames[i]) == 0)
            return proxies_[i];
    if (std::strcmp(name, "insert") == 0)
        return slotValue_;
    return owner_ != nullptr ? owner_->getValue(name) : nullptr;
}

bool ZOVPluginSlotView::testCondition(const char* name) { return owner_ != nullptr && owner_->testCondition(name); }

void ZOVPluginSlotView::update(CmObject* sender, int32_t hint)
{
    if (sender != nullptr && sender == effect_ && hint == 2) {
        forgetEffect();
        return;
    }
    if (sender != nullptr && sender == slotValue_) {
        if (hint == 2) {
            // The value is going away: the pointer is dropped so that the destructor does not
            // touch it, and "insert" answers null from here on.
            slotValue_->removeDependent(this);
            slotValue_ = nullptr;
        } else if (hint == 1) {
            forgetEffect();
        }
        return;
    }
    UView::update(sender, hint);
}

bool ZOVPluginSlotView::handleMessage(FMessage* message)
{
    if (message == nullptr || !message->is("UpdateView"))
        return UView::handleMessage(message);
    effect_ = lookUpEffect();
    // An empty slot posts no further lookup; the next type change of the slot value starts one.
    if (effect_ == nullptr)
        return false;
    effect_->addDependent(this);
    bindEffectValues();
    return true;
}

void registerZOVPluginSlotView()
{
    registerClass<ZOVPluginSlotView>(UView::classRecord(), &createDefaultInstance<ZOVPluginSlotView>);
}

} // namespace lumetra
