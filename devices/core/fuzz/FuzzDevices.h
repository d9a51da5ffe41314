#pragma once
// A studio with two devices whose ports stored connections may name, for the readers'
// fuzz targets.
#include "devices/DevicesRegistration.h"
#include "devices/core/PDevice.h"
#include "devices/core/PPort.h"
#include "devices/core/PStudio.h"

namespace lumetra::fuzz {

struct FuzzStudio {
    FuzzStudio()
    {
        registerDevices();
        auto* device = new PDevice("Synth");
        device->addInput(new PMultiInput(device, "in"), true);
        device->addOutput(new PMultiOutput(device, "out"), true);
        studio.addDevice(device, 0);
    }
    PStudio studio;
};

} // namespace lumetra::fuzz
