/*
 * Turns joystick readings into control movements. Activation starts the reader and the idle
 * passes; each idle message then polls, compares the reading with the last one and sends only what
 * changed to the two faders and the button. Deactivation stops the passes before the reader, and
 * the destructor goes through it as well.
 */
#include "devices/remote/PJoystickDevice.h"

#include "foundation/messaging/FMessage.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "ui/controls/UValue.h"

namespace lumetra {

PJoystickDevice::PJoystickDevice(const char* name) : PRemote(name) {}

PJoystickDevice::~PJoystickDevice() { deactivatePorts(false); }

namespace {
void copyControl(const PRemoteControl& from, PRemoteControl& to)
{
    // Only the pointer to the target is passed on, so original and copy drive the same UValue
    // objects.
    to.setName(from.getName());
    to.setMidiMaximum(from.getMidiMaximum());
    to.bindValue(from.getValue());
    to.setMidiValue(from.getMidiValue());
}
} // namespace

CmObject* PJoystickDevice::clone() const
{
    auto* copy = new PJoystickDevice(getName().text());
    copyControl(xFader_, copy->xFader_);
    copyControl(yFader_, copy->yFader_);
    copyControl(button_, copy->button_);
    return copy;
}

void PJoystickDevice::assignTargets(UValue* x, UValue* y)
{
    xFader_.bindValue(x);
    yFader_.bindValue(y);
}

void PJoystickDevice::setStatus(const char* text) { status_ = text; }

bool PJoystickDevice::activatePorts()
{
    if (active_)
        return true;
    PRemote::activatePorts();
    last_ = {};
    if (!reader_.start()) {
        setStatus(kStatusNoSupport);
        // Still reported as success: no idle passes are started, and the status text says why.
        return true;
    }
    // poll() writes a status only when attachment changes, so the text for no joystick has to
    // stand before the first reading.
    setStatus(kStatusNoJoystick);
    startIdlePasses();
    poll();
    return true;
}

bool PJoystickDevice::deactivatePorts(bool flag)
{
    stopIdlePasses();
    reader_.stop();
    setStatus("");
    return PRemote::deactivatePorts(flag);
}

void PJoystickDevice::poll()
{
    const joystick::Reading reading = reader_.poll();
    if (reading.attached != last_.attached)
        setStatus(reading.attached ? reader_.getName().c_str() : kStatusNoJoystick);
    if (!reading.attached) {
        last_ = reading;
        return;
    }
    // A stick that has just appeared sends both axes even where they match the stored reading; the
    // button goes out only on a difference.
    const bool opened = !last_.attached;
    if (opened || reading.x != last_.x)
        xFader_.setMidiValue(joystick::JoystickReader::scale(reading.x, xFader_.getMidiMaximum()));
    if (opened || reading.y != last_.y)
        yFader_.setMidiValue(joystick::JoystickReader::scale(reading.y, yFader_.getMidiMaximum()));
    if (reading.button != last_.button)
        button_.setMidiValue(reading.button ? button_.getMidiMaximum() : 0);
    last_ = reading;
}

bool PJoystickDevice::handleMessage(FMessage* message)
{
    // The idle message is consumed even while inactive, so PRemote does not see it.
    if (message && message->isID(kIdleMessage)) {
        if (isActive())
            poll();
        return true;
    }
    return PRemote::handleMessage(message);
}

namespace {

CmObject* makeJoystick(CmObject*) { return new PJoystickDevice(PJoystickDevice::kDeviceClass); }

bool registerJoystickComponent()
{
    FComponentManager::registerComponent("Device Class", PJoystickDevice::kDeviceClass, FComponent::kAnyNumber,
                                         &makeJoystick);
    return true;
}

} // namespace

void registerJoystickDeviceClasses()
{
    registerClass<PJoystickDevice>(PRemote::classRecord(), &createDefaultInstance<PJoystickDevice>);
}

void registerJoystickDeviceHooks() { static FInitializer start(&registerJoystickComponent, "PJoystickDevice"); }

} // namespace lumetra
