// The rack answers the skin builder by element name; the values it hands out belong to the slot's
// effect or to the mixer, and the rack owns only its child views and its choice value.

#include "zovhost/editors/SvFXRack.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "devices/core/PDeviceNode.h"
#include "foundation/object/FClass.h"
#include "foundation/text/UTranslator.h"
#include "mixer/ui/ZOVEffectTypeValue.h"
#include "platform/dialogs/Alerts.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/USlider.h"
#include "ui/skin/UIViewElement.h"
#include "ui/skin/UIWizard.h"
#include "ui/windows/UWindow.h"
#include "zovhost/mixer/ZOVChannel.h"
#include "zovhost/mixer/ZOVControls.h"
#include "zovhost/mixer/ZOVMixerDevice.h"
#include "zovhost/plugins/AFxManager.h"
#include "zovhost/plugins/ANEffect.h"

namespace lumetra {

namespace {

// Choice 0 stands for an empty slot, so an effect at list index 4 is choice 5. update takes the 1
// off again when it installs.
int32_t choiceOf(const ANEffect* effect) { return effect != nullptr ? effect->listIndex + 1 : 0; }

const char* translate(const char* text) { return UTranslator::instance().translate(text); }

} // namespace

SvFXRack::SvFXRack(const URect& frame, int32_t kind, PDeviceNode* owner, int32_t slot)
    : ZOVSlotRack(frame, kind, 0, slot), owner_(owner)
{
}

SvFXRack::~SvFXRack() { dropChoice(); }

// The owner is cleared before the release, so a menu that might still hold the value cannot report
// to this rack. With the pointer null afterwards, a repeated call does nothing.
void SvFXRack::dropChoice()
{
    if (choice_ == nullptr)
        return;
    choice_->setOwner(nullptr, kChoiceTag);
    choice_->release();
    choice_ = nullptr;
}

// Answers -1 when the owner is null or not a channel, which is the case for racks from makeRack.
// The manager and the mixer are given this number together with kind and slot.
int32_t SvFXRack::channelNumber() const
{
    auto* channel = dynamic_cast<ZOVChannel*>(owner_);
    return channel != nullptr ? channel->getNumber() : -1;
}

// The effect is looked up on each call and never stored, so the rack holds no pointer to one that
// has since been replaced or removed.
ANEffect* SvFXRack::getEffect() const
{
    AFxManager* manager = AFxManager::get();
    return manager != nullptr ? manager->getEffect(getKind(), channelNumber(), getSlot()) : nullptr;
}

void SvFXRack::rebuild(int32_t kind)
{
    // The kind is set first because the skin builder calls back into this rack while it creates
    // the view, and those callbacks read getKind.
    setKind(kind);
    UWindow* window = getWindow();
    // The window's earlier setting is kept and put back at the end, so a rebuild inside a caller's
    // own deferred stretch does not end that stretch early.
    const bool deferred = window != nullptr && window->isUpdateDeferred();
    if (window != nullptr)
        window->setUpdateDeferred(true);
    // The children are copied to a list first, since removeChild changes the collection being
    // emptied.
    std::vector<UView*> children;
    getChildren(children);
    for (UView* child : children) {
        removeChild(child);
        child->release();
    }
    // The choice goes after the menu that showed it. createCustomView makes a new one if the skin
    // has a "plugin" element.
    dropChoice();
    const char* element = rowElement(kind);
    UView* content = element != nullptr && *element != '\0' ? UIWizard::instance().createView(element, this) : nullptr;
    if (content != nullptr) {
        addChild(content);
        sizeToChildren(0, 0);
    } else if (element != nullptr && *element != '\0') {
        ZOVSlotRack::rebuild(kind); // a skin without the slot's view: the plain row
    }
    if (window != nullptr)
        window->setUpdateDeferred(deferred);
}

// The effect is needed for all names, also for "output" and "sendLevel", whose values come from
// the mixer. An empty slot therefore answers null to each of them.
UValue* SvFXRack::getValue(const char* name)
{
    ANEffect* effect = getEffect();
    if (name == nullptr || effect == nullptr)
        return nullptr;
    const std::string_view n(name);
    struct Entry {
        const char* name;
        int32_t tag;
    };
    // These tags are asked of the effect, for example 4099 for "programName". The 4098 of "power"
    // equals kChoiceTag but has nothing to do with choice_, which belongs to the rack.
    for (const Entry& e : {Entry{"power", 4098}, Entry{"programName", 4099}, Entry{"programChoice", 4100},
                           Entry{"edit", 4101}, Entry{"progUp", 4096}, Entry{"progDown", 4097}})
        if (n == e.name) {
            UValue* value = effect->getValueForTag(e.tag);
            // The power value is brought in line with the effect's state before it is handed out,
            // so a new switch starts in the right position.
            if (value != nullptr && e.tag == 4098)
                value->setValue(effect->isActive() ? 1 : 0);
            return value;
        }
    ZOVMixerDevice* mixer = ZOVMixerDevice::get();
    if (getKind() != kSendEffectKind || mixer == nullptr)
        return nullptr;
    if (n == "output")
        return mixer->queryParameterKind5(ZOVMixerDevice::kTagSendOutput0 + getSlot());
    // Send tags run by slot: slot 2 uses kTagSendLevel0 + 2.
    if (n == "sendLevel")
        return mixer->queryParameterKind5(ZOVMixerDevice::kTagSendLevel0 + getSlot());
    return nullptr;
}

bool SvFXRack::testCondition(const char* name)
{
    return name != nullptr && std::strcmp(name, "hasPlugin") == 0 && getEffect() != nullptr;
}

UView* SvFXRack::createCustomView(UIElement* element, UIDescription*)
{
    auto* place = dynamic_cast<UIViewElement*>(element);
    if (place == nullptr)
        return nullptr;
    const std::string_view name(element->getName().text());
    const URect rect = getSkinViewRect(place);
    if (name == "plugin") {
        AFxManager* manager = AFxManager::get();
        // An earlier choice is dropped here, so the rack holds one at most even if the skin asks
        // for this element again.
        dropChoice();
        choice_ = new ZOVEffectTypeValue();
        choice_->setSlotKind(getKind());
        choice_->setMax(manager != nullptr ? manager->getListedCount() : 0);
        choice_->setValue(choiceOf(getEffect()));
        // The owner is set last, so filling in the maximum and the current effect cannot reach
        // update as if the user had chosen.
        choice_->setOwner(this, kChoiceTag);
        return new ZOVFXTypeMenu(rect, choice_, nullptr, UPoint(0, 0), getKind(), 0);
    }
    if (name == "ZOVPluginFileMenu") {
        ANEffect* effect = getEffect();
        return effect != nullptr ? new ZOVFileMenu(rect, effect, 0) : nullptr;
    }
    if (name == "index" && getSlot() >= 0 && getSlot() <= kMostNumberedSlots) {
        char text[16];
        std::snprintf(text, sizeof text, "%d", getSlot() + 1);
        return new ULabel(rect, text, 0, 0);
    }
    return nullptr;
}

UView* SvFXRack::verifyView(UView* view, UIElement* element)
{
    if (element != nullptr && std::strcmp(element->getName().text(), "sendLevel") == 0)
        if (auto* slider = dynamic_cast<USlider*>(view))
            slider->setDefaultValue(ZOVMixerDevice::kUnity);
    return view;
}

// Handles a new plug-in choice; a hint of 2 and other senders go to the base class. It first asks
// about unsaved changes, then has the mixer install the effect, and at the end sets up the new
// effect or puts the old choice back.
void SvFXRack::update(CmObject* sender, int32_t hint)
{
    if (sender == nullptr || sender != choice_ || choice_->getTag() != kChoiceTag || hint == 2) {
        ZOVSlotRack::update(sender, hint);
        return;
    }
    ZOVMixerDevice* mixer = ZOVMixerDevice::get();
    ANEffect* held = getEffect();
    if (held != nullptr && held->modified) {
        char text[1024];
        std::snprintf(text, sizeof text, translate("Discard all changes to %s?"), held->getPluginName());
        dialogs::AlertRequest request;
        request.kind = dialogs::AlertKind::caution;
        request.message = text;
        request.buttons = {std::string(translate("Discard")), std::string(translate("Keep"))};
        // Button 2 is the second one, "Keep": the menu returns to the effect still held and
        // nothing is installed.
        if (dialogs::alertBackend().run(request).button == 2) {
            choice_->setValue(choiceOf(held));
            return;
        }
    }
    if (mixer == nullptr)
        return;
    // The choice becomes a list index again: choice 5 gives 4, and choice 0 gives -1 for no
    // effect.
    const int32_t result = mixer->installEffect(getKind(), channelNumber(), getSlot(), choice_->getValue() - 1);
    if (result > 0) {
        // The slot is asked again because the installation may have replaced the effect in held.
        // If it is empty now, there is nothing to switch on or to edit.
        ANEffect* now = getEffect();
        if (now == nullptr)
            return;
        mixer->setEffectActive(getKind(), channelNumber(), getSlot(), true);
        if (getKind() == kSendEffectKind)
            if (UValue* level = mixer->queryParameterKind5(ZOVMixerDevice::kTagSendLevel0 + getSlot()))
                level->changeValue(ZOVMixerDevice::kUnity);
        // Send and master effects open their editor at once through their edit value, while an
        // instrument slot leaves it closed.
        if (getKind() == kSendEffectKind || getKind() == kMasterEffectKind)
            if (UValue* editor = now->getValueForTag(4101))
                editor->changeValue(1);
    } else if (result == 0) {
        // Nothing was installed, so the menu goes back to the effect that is still in the slot.
        if (ANEffect* still = getEffect())
            choice_->setValue(choiceOf(still));
    }
}

namespace {

ZOVSlotRack* makeRack(const URect& frame, int32_t kind, int32_t, int32_t slot)
{
    // The third argument is ignored and no owner is passed, so these racks address the mixer's own
    // slots with channel number -1.
    auto* rack = new SvFXRack(frame, kind, nullptr, slot);
    return rack;
}

} // namespace

void registerSvFXRack()
{
    registerClass<SvFXRack>(ZOVSlotRack::classRecord(), &createDefaultInstance<SvFXRack>);
    // This has to run before the effect windows are built, because the maker decides which class
    // their racks get.
    ZOVSlotRack::setMaker(&makeRack);
}

} // namespace lumetra
