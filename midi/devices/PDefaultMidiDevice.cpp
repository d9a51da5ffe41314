/*
 * Keeps the studio's default MIDI ports as pairs of device and port names in the studio's
 * settings. Activation turns stored names into ports, and opening the setup view writes the
 * current ports back as names; both use the device's node name as the section. A start-up function
 * adds the device to the studio.
 */
#include "midi/devices/PDefaultMidiDevice.h"

#include "devices/core/PPort.h"
#include "devices/core/PStudio.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/text/CmString.h"
#include "midi/io/PMergedMidiInput.h"

namespace lumetra {

PDefaultMidiDevice::PDefaultMidiDevice() : PMidiDevice(kName)
{
    addInput(new PInput(this, "Input"), false);
    addOutput(new POutput(this, "Output"), false);
}

namespace {
const char* storedText(PStudio& studio, const char* section, const char* key)
{
    // The cast makes a stored value of another class count as missing, like an absent one.
    auto* text = dynamic_cast<CmString*>(studio.getDefaultObject(section, key));
    return text ? text->text() : nullptr;
}

// Null when the pair is missing; otherwise whether it resolves, through `port`.
bool resolvePair(PStudio& studio, const char* section, const char* deviceKey, const char* portKey, bool wantOutput,
                 PPort*& port)
{
    const char* deviceName = storedText(studio, section, deviceKey);
    const char* portName = storedText(studio, section, portKey);
    // Half a pair counts as missing: `port` stays untouched, and the caller leaves the studio's
    // default alone.
    if (!deviceName || !portName)
        return false;
    PDevice* device = studio.findDeviceByName(deviceName);
    // An unknown device or port gives null but still returns true, so the caller clears the
    // default.
    port = !device ? nullptr : wantOutput ? device->findOutput(portName) : device->findInput(portName);
    return true;
}

void storePort(PStudio& studio, const char* section, const char* deviceKey, const char* portKey, PPort* port)
{
    // Without a current default nothing is written, and names stored earlier stay.
    if (!port)
        return;
    PDevice* owner = port->getOwner();
    studio.setDefaultObject(section, deviceKey, new CmString(owner ? owner->FNode::getName().text() : ""));
    studio.setDefaultObject(section, portKey, new CmString(port->getName().text()));
}
} // namespace

bool PDefaultMidiDevice::activatePorts()
{
    PStudio* studio = PStudio::getStudio();
    if (!studio)
        return true;
    const CmStr section(FNode::getName());
    PPort* port = nullptr;
    // Ports are named from the device's side: the studio's default input is some device's output,
    // and its default output some device's input.
    if (resolvePair(*studio, section.text(), kInputDeviceKey, kInputPortKey, true, port))
        studio->setDefaultMidiInput(port);
    if (resolvePair(*studio, section.text(), kOutputDeviceKey, kOutputPortKey, false, port))
        studio->setDefaultMidiOutput(port);
    return true;
}

UView* PDefaultMidiDevice::createView(int32_t kind)
{
    if (kind == kSetupViewKind)
        if (PStudio* studio = PStudio::getStudio()) {
            const CmStr section(FNode::getName());
            storePort(*studio, section.text(), kOutputDeviceKey, kOutputPortKey, studio->getDefaultMidiOutput());
            storePort(*studio, section.text(), kInputDeviceKey, kInputPortKey, studio->getDefaultMidiInput());
        }
    return PMidiDevice::createView(kind);
}

bool startDefaultMidiDevices()
{
    PStudio* studio = PStudio::getStudio();
    if (!studio)
        return true;
    studio->addDevice(new PDefaultMidiDevice(), 0);
    studio->addDevice(new PMergedMidiInput(), 0);
    return true;
}

void registerDefaultMidiDeviceClasses()
{
    registerClass<PDefaultMidiDevice>(PMidiDevice::classRecord(), &createDefaultInstance<PDefaultMidiDevice>);
}

// The static object is constructed on the first call only, so calling this again adds no second
// hook.
void registerDefaultMidiDeviceHooks() { static FInitializer start(&startDefaultMidiDevices, "PDefaultMidiDevice", nullptr, FHookScope::kProgram); }

} // namespace lumetra
