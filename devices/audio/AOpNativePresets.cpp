/*
 * Presents a plug-in's programs as presets by passing count, selection and current program through
 * to the operator's effect. The program list is fetched when a name is first asked for, and from
 * then on this bank is its dependent. Changes therefore run two ways: selectPreset goes through
 * the plug-in to the base bank, while update brings the plug-in's own changes into the base bank.
 */
#include "devices/audio/AOpNativePresets.h"

#include "devices/audio/ANEffectInterface.h"
#include "devices/audio/AOperator.h"
#include "foundation/object/FClass.h"
#include "foundation/text/CmStr.h"
#include "foundation/text/UTranslator.h"
#include "ui/controls/UValue.h"

namespace lumetra {

AOpNativePresets::AOpNativePresets() : PPresetBank(nullptr) {}

AOpNativePresets::AOpNativePresets(AOperator* op)
    : PPresetBank(UTranslator::instance().translate("Programs")), operator_(op) {}

AOpNativePresets::~AOpNativePresets() {
    if (programList_ != nullptr) {
        // The list may outlive this bank, so it must stop notifying it before the reference goes.
        programList_->removeDependent(this);
        programList_->release();
        programList_ = nullptr;
    }
}

UValue* AOpNativePresets::obtainProgramList() const {
    if (programList_ == nullptr && operator_ != nullptr)
        if (ANEffectInterface* effect = operator_->getEffect())
            if (UValue* list = effect->getProgramList()) {
                // Held until the destructor, which gives the reference back; a failed fetch leaves
                // the pointer null and is tried again on the next call.
                list->retain();
                list->addDependent(const_cast<AOpNativePresets*>(this));
                programList_ = list;
            }
    return programList_;
}

int32_t AOpNativePresets::getPresetCount() const { return operator_ != nullptr ? operator_->getNumPrograms() : 0; }

const char* AOpNativePresets::getPresetName(int32_t index) const {
    static CmStr* text = new CmStr;
    *text = "";
    if (UValue* list = obtainProgramList(); list != nullptr && index >= 0 && index < getPresetCount())
        list->getStringForValue(index, *text);
    return text->text();
}

bool AOpNativePresets::selectPreset(int32_t index, PDeviceNode* target) {
    if (operator_ == nullptr || target != operator_)
        return false;
    ANEffectInterface* effect = operator_->getEffect();
    // The plug-in decides first, so a refused program leaves the base bank's selection alone.
    if (effect == nullptr || !effect->setProgram(index))
        return false;
    return PPresetBank::selectPreset(index, target);
}

int32_t AOpNativePresets::findCurrentPreset(PDeviceNode* target) {
    if (operator_ == nullptr || target != operator_)
        return -1;
    ANEffectInterface* effect = operator_->getEffect();
    return effect != nullptr ? effect->getProgram() : -1;
}

void AOpNativePresets::update(CmObject* sender, int32_t hint) {
    if (sender != nullptr && sender == programList_ && operator_ != nullptr) {
        // Calls the base version directly: the override would set the program in the plug-in
        // again.
        if (ANEffectInterface* effect = operator_->getEffect())
            PPresetBank::selectPreset(effect->getProgram(), operator_);
        return;
    }
    PPresetBank::update(sender, hint);
}

void registerNativePresetClasses() {
    registerClass<AOpNativePresets>(PPresetBank::classRecord(), &createDefaultInstance<AOpNativePresets>);
}

} // namespace lumetra
