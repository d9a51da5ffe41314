#include "midi/io/PSubMidiParameter.h"

#include <cmath>

#include "foundation/object/FClass.h"
#include "midi/devicemanager/MidiMessage.h"
#include "midi/devicemanager/MidiMessageFilter.h"
#include "midi/devicemanager/MidiValue.h"
#include "midi/io/PMidiParameterNode.h"
#include "ui/controls/UValue.h"

namespace lumetra {

namespace {
UIntValue* ownValueFor(MidiMessageFilter* filter)
{
    const MidiValue* slot = filter ? filter->getMainValue(0) : nullptr;
    auto* value = slot && slot->getMin() != slot->getMax() ? new UIntValue(int32_t(slot->getMin()), int32_t(slot->getMax()))
                                                           : new UIntValue(0, 1);
    auto* specific = dynamic_cast<MidiSpecificMessageFilter*>(filter);
    value->setTag(specific ? specific->getParameterId() : -1);
    return value;
}

const char* nameOf(MidiMessageFilter* filter)
{
    auto* specific = dynamic_cast<MidiSpecificMessageFilter*>(filter);
    return specific ? specific->getName().text() : "";
}
} // namespace

PSubMidiParameter::PSubMidiParameter(MidiMessageFilter* filter, PMidiParameter* target)
    : PParameter(nameOf(filter), ownValueFor(filter)), filter_(filter), own_(static_cast<UIntValue*>(getValue()))
{
    if (filter_)
        filter_->retain();
    if (target) {
        target_ = target;
        target_->retain();
        target_->addMirror(this);
        if (UValue* value = target_->getValue())
            value->addDependent(this);
    }
}

PSubMidiParameter::~PSubMidiParameter()
{
    detach();
    // Its end tells the base, which lets go of it.
    own_->release();
    if (filter_)
        filter_->release();
}

bool PSubMidiParameter::isSwitch() const
{
    const MidiValue* slot = filter_ ? filter_->getMainValue(0) : nullptr;
    return !slot || slot->getMin() == slot->getMax();
}

void PSubMidiParameter::detach()
{
    PMidiParameter* target = target_;
    if (!target)
        return;
    target_ = nullptr;
    if (UValue* value = target->getValue())
        value->removeDependent(this);
    if (target->removeMirror(this) == 0)
        if (PMidiParameterNode* node = target->getNode())
            node->dropParameter(target);
    target->release();
}

// A message of the target's filter holding the target's value, with both filters' main
// slots; nothing without a message or either slot.
template <class Body>
void PSubMidiParameter::withTargetMessage(Body body)
{
    MidiMessageFilter* targetFilter = target_ ? target_->getFilter() : nullptr;
    MidiKnownMessage* message = targetFilter ? targetFilter->createMessage() : nullptr;
    if (!message)
        return;
    const MidiValue* t = targetFilter->getMainValue(0);
    const MidiValue* o = filter_ ? filter_->getMainValue(0) : nullptr;
    if (t && o && t->writeTo(*message, target_->getValue()->getValue()))
        body(*message, *t, *o);
    message->release();
}

// The target's value read back through the own slot.
void PSubMidiParameter::followTarget()
{
    withTargetMessage([this](MidiKnownMessage& message, const MidiValue&, const MidiValue& o) {
        int32_t v = 0;
        if (!o.readFrom(message, v))
            return;
        // The own value's change that follows is this one's echo: it does not go back, so
        // a clamped value stays the mirror's and a change that arrives later (changes are
        // delivered deferred) is not overwritten by an older one.
        const int32_t before = own_->getValue();
        own_->setValue(isSwitch() ? (v == int32_t(o.getMax()) ? own_->getMax() : own_->getMin()) : v);
        echo_ = own_->getValue() != before;
    });
}

// The own value written through the own slot and read back as the target's.
void PSubMidiParameter::pushToTarget()
{
    withTargetMessage([this](MidiKnownMessage& message, const MidiValue& t, const MidiValue& o) {
        bool written = false;
        if (isSwitch()) {
            written = own_->getValue() == own_->getMax() && o.writeTo(message, int32_t(o.getMax()));
        } else {
            const float n = own_->getNormalized();
            const float om = float(o.getMin()), oM = float(o.getMax());
            written = o.writeTo(message, int32_t(std::trunc(n * (oM - om) + om)));
        }
        int32_t v = 0;
        if (!written || !t.readFrom(message, v))
            return;
        target_->getValue()->setValue(v);
        // An edit is heard at once (time -1): the hardware's message goes out with the new value.
        if (PMidiParameterNode* node = target_->getNode())
            node->sendParameterValue(-1.0, target_->getTag(), target_->getValue()->getNormalized());
    });
}

void PSubMidiParameter::update(CmObject* sender, int32_t hint)
{
    if (hint == UValue::kHintChanged && sender) {
        if (target_ && sender == static_cast<CmObject*>(target_->getValue()))
            followTarget();
        else if (sender == own_ && echo_)
            echo_ = false;
        else if (sender == own_)
            pushToTarget();
    }
    PParameter::update(sender, hint);
}

void registerSubMidiParameterClasses() { registerClass<PSubMidiParameter>(PParameter::classRecord(), nullptr); }

} // namespace lumetra
