/*
 * Links a studio device's first input and first output to ports of other devices. Activation reads
 * the names stored under the device's own name, resolves them to live ports through the studio and
 * connects them. Deactivation cuts the links but leaves the stored names alone, so the next
 * activation can restore them.
 */
#include "devices/midi/PMidiDevice.h"

#include "devices/core/PPort.h"
#include "devices/core/PStudio.h"
#include "foundation/object/FClass.h"
#include "foundation/text/CmString.h"

namespace lumetra {

PMidiDevice::PMidiDevice() : PMidiDevice("MIDI Device") {}

PMidiDevice::PMidiDevice(const char* name) : PDevice(name) {}

// As a plain device's clone: the same name and clones of the ports.
PMidiDevice::PMidiDevice(const PMidiDevice& other) : PDevice(other.FNode::getName().text()) { clonePortsFrom(other); }

namespace {
// Both makers are shared by the whole process; while one is null, createView returns null for its
// kind.
PMidiDevice::SetupViewMaker gSetupViewMaker = nullptr;
PMidiDevice::SetupViewMaker gDeviceWindowMaker = nullptr;
} // namespace

void PMidiDevice::setSetupViewMaker(SetupViewMaker maker) { gSetupViewMaker = maker; }
void PMidiDevice::setDeviceWindowMaker(SetupViewMaker maker) { gDeviceWindowMaker = maker; }

UView* PMidiDevice::createView(int32_t kind)
{
    if (kind == kSetupViewKind && gSetupViewMaker)
        return gSetupViewMaker(this);
    if (kind == 0 && gDeviceWindowMaker)
        return gDeviceWindowMaker(this);
    return nullptr;
}

PPort* PMidiDevice::findStoredPort(const char* section, const char* deviceKey, const char* portKey, bool wantOutput)
{
    PStudio* studio = PStudio::getStudio();
    if (!studio)
        return nullptr;
    CmObject* deviceName = studio->getDefaultObject(section, deviceKey);
    CmObject* portName = studio->getDefaultObject(section, portKey);
    // The type checks must come before the static_casts below, which check nothing themselves. A
    // setting of another type counts as missing.
    if (!deviceName || !portName || !deviceName->isA("CmString") || !portName->isA("CmString"))
        return nullptr;
    PDevice* device = studio->findDeviceByName(static_cast<CmString*>(deviceName)->text());
    if (!device)
        return nullptr;
    const char* name = static_cast<CmString*>(portName)->text();
    return wantOutput ? device->findOutput(name) : device->findInput(name);
}

bool PMidiDevice::activatePorts()
{
    PDevice::activatePorts();
    const CmStr section(FNode::getName());
    // The directions cross: this device's input is fed by another device's output, hence true, and
    // its output leads to another device's input, hence false. Names that resolve to nothing are
    // passed over, and the result is still true.
    if (PPort* source = findStoredPort(section.text(), kInputDeviceKey, kInputPortKey, true); source && getInput(0))
        connectFirstInput(source);
    if (PPort* target = findStoredPort(section.text(), kOutputDeviceKey, kOutputPortKey, false); target && getOutput(0))
        connectFirstOutput(target);
    return true;
}

bool PMidiDevice::deactivatePorts(bool flag)
{
    PDevice::deactivatePorts(flag);
    if (PPort* input = getInput(0))
        input->disconnectAll();
    if (PPort* output = getOutput(0))
        output->disconnectAll();
    return true;
}

void PMidiDevice::connectFirstInput(PPort* port)
{
    if (PPort* input = getInput(0)) {
        // Old links go first, so the port ends with this connection alone.
        input->disconnectAll();
        input->connect(port);
    }
}

void PMidiDevice::connectFirstOutput(PPort* port)
{
    if (PPort* output = getOutput(0)) {
        output->disconnectAll();
        output->connect(port);
    }
}

void registerMidiDeviceClasses()
{
    registerClass<PMidiDevice>(PDevice::classRecord(), &createDefaultInstance<PMidiDevice>);
}

} // namespace lumetra
