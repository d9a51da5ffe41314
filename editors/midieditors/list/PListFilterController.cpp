/*
 * Keeps a set of on/off check values and one integer mask in step, in both directions. A check is
 * built when its name is first asked for and starts from the mask's bit; from then on both sides
 * report to update. There a change of the mask goes to the checks made so far, and a change of a
 * check to its single bit.
 */
#include "editors/midieditors/list/PListFilterController.h"

#include <cstring>

#include "foundation/object/FClass.h"
#include "ui/controls/UValue.h"

namespace lumetra {

PListFilterController::PListFilterController() : mask_(new UIntValue(0, kMaskMaximum)) { mask_->addDependent(this); }

PListFilterController::~PListFilterController()
{
    mask_->removeDependent(this);
    mask_->release();
    // Checks that nobody asked for are still null and are passed over.
    for (UValue*& check : checks_)
        if (check) {
            check->removeDependent(this);
            check->release();
            check = nullptr;
        }
}

UValue* PListFilterController::getValue(const char* name)
{
    for (int32_t i = 0; name && i < kKindCount; ++i) {
        if (std::strcmp(name, kKinds[i].name) != 0)
            continue;
        if (!checks_[i]) {
            auto* check = new UValue;
            check->setType(UValue::kTypeOnOff);
            check->setOwner(this, kKinds[i].bit);
            // With a mask of 5, "note" (1) and "controller" (4) start at 1, the others at 0. The
            // controller becomes a dependent only afterwards, so this first value does not come
            // back through update.
            check->setValue((mask_->getValue() & kKinds[i].bit) != 0 ? 1 : 0);
            check->addDependent(this);
            checks_[i] = check;
        }
        return checks_[i];
    }
    return nullptr;
}

void PListFilterController::update(CmObject* sender, int32_t hint)
{
    if (sender == mask_) {
        // Setting a check to what the mask says changes no bit, so the two settle at once.
        for (int32_t i = 0; i < kKindCount; ++i)
            if (checks_[i])
                checks_[i]->setValue((mask_->getValue() & kKinds[i].bit) != 0 ? 1 : 0);
        return;
    }
    for (int32_t i = 0; i < kKindCount; ++i)
        if (sender == checks_[i]) {
            const int32_t bit = kKinds[i].bit;
            const int32_t mask = mask_->getValue();
            const int32_t wanted = checks_[i]->getValue() != 0 ? (mask | bit) : (mask & ~bit);
            // Mask 5 with "controller" switched off gives 5 & ~4 = 1, which is stored; a bit that
            // already agrees stores nothing, which ends the exchange.
            if (wanted != mask)
                mask_->setValue(wanted);
            return;
        }
    FShared::update(sender, hint);
}

void registerListFilterClasses()
{
    registerClass<PListFilterController>(FShared::classRecord(), &createDefaultInstance<PListFilterController>);
}

} // namespace lumetra
