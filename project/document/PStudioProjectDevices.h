#pragma once
// The studio's project devices as the project model asks for them (MStudioHook): a thin
// adapter over the studio's calls, installed at start-up, so that every program that opens
// projects keeps the project devices' state (the mixer among them) in the "Devices" root.

namespace lumetra {

void registerStudioProjectDevicesClasses();

} // namespace lumetra
