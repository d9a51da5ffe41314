/*
 * Converts between a control's MIDI position and its bound value, and runs commands for command
 * buttons. A control retains its value and follows it as a dependent: hardware input goes through
 * setMidiValue or press to changeValue, and changes come back through update to valueChanged.
 * Touches open and close edits on the value. Command names travel to and from the settings as
 * PCommandDesc objects.
 */
#include "devices/midi/PRemoteControl.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FClass.h"
#include "foundation/settings/FDefaultPool.h"
#include "framework/GCommand.h"
#include "framework/GCommandManager.h"
#include "ui/controls/UValue.h"

#include <algorithm>

namespace lumetra {

// During construction a virtual call does not reach derived classes, so an override of
// valueChanged does not hear of a value passed here.
PRemoteControl::PRemoteControl(const char* name, UValue* value) : name_(name ? name : "") { bindValue(value); }

PRemoteControl::~PRemoteControl()
{
    if (value_) {
        value_->removeDependent(this);
        value_->release();
    }
}

void PRemoteControl::copyControlInto(PRemoteControl& copy) const
{
    // Binding comes first because it computes a position from the copy's own maximum and clears
    // the touch flag; the lines after it replace both with the original's.
    copy.name_ = name_.text();
    copy.bindValue(value_);
    copy.midiValue_ = midiValue_;
    copy.midiMaximum_ = midiMaximum_;
    copy.flags_ = flags_ & ~kTouched;
}

void PRemoteControl::bindValue(UValue* value)
{
    if (value_) {
        value_->removeDependent(this);
        value_->release();
    }
    value_ = value;
    if (!value) {
        flags_ &= ~kTouched;
        return;
    }
    value->retain();
    value->addDependent(this);
    update(value, 1);
    const int32_t min = value->getMin();
    // With a maximum of 127 and a value of 50 in 0 to 100, 6350 / 100 is 63.5 and the position
    // becomes 63. An empty range gives 0 instead of a division by zero.
    const float range = float(value->getMax() - min);
    // Single precision, truncated after the product and again after the quotient.
    midiValue_ = range != 0.0f
                     ? int32_t(float(int32_t(float(midiMaximum_) * float(value->getValue() - min))) / range)
                     : 0;
    flags_ &= ~kTouched;
}

bool PRemoteControl::isTouched() const { return value_ && value_->isEditing(); }

void PRemoteControl::releaseTouch()
{
    if (!value_ || !value_->isEditing())
        return;
    // The edit is closed before the value is set again, the same order setTouched uses when a hold
    // ends.
    value_->endEdit();
    value_->changeValue(value_->getValue());
}

void PRemoteControl::setTouched(bool touched)
{
    if (touched)
        flags_ |= kTouched;
    else
        flags_ &= ~kTouched;
    // The value's own edit state decides, not the flag, so repeated touches neither nest edits nor
    // close one twice. Without a value only the flag changes.
    if (!value_ || value_->isEditing() == touched)
        return;
    if (touched)
        value_->beginEdit();
    else
        value_->endEdit();
    // Set again, so that automation records where the hold began or ended.
    value_->changeValue(value_->getValue());
}

void PRemoteControl::press(bool)
{
    // Anything above the minimum goes to the minimum: in 0 to 127, 40 becomes 0 and the next call
    // gives 127. The argument is not looked at, so each call toggles.
    if (value_)
        value_->changeValue(value_->getValue() > value_->getMin() ? value_->getMin() : value_->getMax());
}

void PRemoteControl::setMidiValue(int32_t midi)
{
    midiValue_ = std::clamp(midi, 0, std::max(midiMaximum_, 0));
    if (!value_)
        return;
    // Position 64 of 127 on a 0 to 100 value gives 50.39, truncated to 50. Binding that value
    // again yields 63, so a round trip can lose a step. A maximum of 0 selects the value's
    // minimum.
    const float s = midiMaximum_ != 0 ? float(midiValue_) / float(midiMaximum_) : 0.0f;
    const int32_t min = value_->getMin();
    value_->changeValue(min + int32_t(s * float(value_->getMax() - min)));
}

void PRemoteControl::update(CmObject* sender, int32_t hint)
{
    if (!value_ || sender != value_)
        return;
    if (hint == 1) {
        valueChanged();
    } else if (hint == UValue::kHintDestroyed) {
        // The value goes: the control keeps working on a private one.
        value_->removeDependent(this);
        // The creation reference of the private value becomes the control's own, so value_ stays
        // usable and the destructor releases it like a bound one.
        value_ = new UIntValue(0, 100);
        value_->addDependent(this);
        update(value_, 1);
    }
}

PRemoteCommandButton::PRemoteCommandButton(const char* name, const char* category, const char* command)
    : PRemoteControl(name), category_(category ? category : ""), command_(command ? command : "")
{
    // Two positions only, so 0 maps to a bound value's minimum and 1 to its maximum.
    midiMaximum_ = 1;
}

CmObject* PRemoteCommandButton::clone() const
{
    // Name, value and position come from copyControlInto; only the two command strings belong to
    // this class.
    auto* copy = new PRemoteCommandButton("", category_.text(), command_.text());
    copyControlInto(*copy);
    return copy;
}

void PRemoteCommandButton::setCommand(const char* category, const char* command)
{
    category_ = category ? category : "";
    command_ = command ? command : "";
}

void PRemoteCommandButton::press(bool pressed)
{
    // Releasing the button does nothing, so a press and release run the command once.
    if (!pressed)
        return;
    if (GCommand* command = GCommandManager::instance().findCommand(category_.text(), command_.text())) {
        command->execute(0);
        return;
    }
    // An unregistered command still runs, as an object that lives for this one call.
    auto* temporary = new GCommand(category_.text(), command_.text(), command_.text());
    temporary->execute(0);
    temporary->release();
}

bool PCommandDesc::write(FArchive& archive) { return archive.writeString(category) && archive.writeString(command); }

bool PCommandDesc::read(FArchive& archive)
{
    // Both strings are read into locals first, so a failed read leaves the old assignment whole
    // rather than mixing a new category with an old command.
    CmStr storedCategory;
    CmStr storedCommand;
    if (!archive.readString(storedCategory) || !archive.readString(storedCommand))
        return false;
    category = storedCategory;
    command = storedCommand;
    return true;
}

void registerRemoteControlClasses()
{
    // The base control's record must exist first, as it is the parent of the three kinds below.
    const FClass& control = registerClass<PRemoteControl>(FShared::classRecord(), &createDefaultInstance<PRemoteControl>);
    registerClass<PRemoteFader>(&control, &createDefaultInstance<PRemoteFader>);
    registerClass<PRemoteButton>(&control, &createDefaultInstance<PRemoteButton>);
    registerClass<PRemoteCommandButton>(&control, &createDefaultInstance<PRemoteCommandButton>);
    registerClass<PCommandDesc>(CmObject::classRecord(), &createDefaultInstance<PCommandDesc>);
    // Assignments are kept in the settings file.
    FDefaultPool::allowObjectClass("PCommandDesc");
}

} // namespace lumetra
