#pragma once
// What the ABI test hands the component it loads, and what the component reports back.
// Both sides see only the host interface header.

#include <cstdint>

#include "persistence/host/FHostInterfaces.h"

namespace lumetra {

struct HostAbiServices {
    // The host-class registry's createByUID.
    CmUnknownInterface* (*createByUID)(const uint8_t* identifier);
    // A host memory stream wrapped by the host's converter; the component owns its one
    // reference and writes an XML document into it.
    FStreamInterface* memoryStream;
    // A host path wrapped by the converter, naming an empty folder; the component owns
    // its one reference and renames it to "renamed".
    FPathInterface* hostPath;
    // The native text of an empty folder the component may fill.
    const char* folder;
};

struct HostAbiReport {
    int32_t checks;
    int32_t failures;
    char text[8192]; // one line per failed check
};

using HostAbiEntry = int32_t (*)(const HostAbiServices* services, HostAbiReport* report);

} // namespace lumetra

// The component's one exported function; answers the number of failed checks.
#define HOST_ABI_ENTRY_NAME "runHostAbiComponent"
