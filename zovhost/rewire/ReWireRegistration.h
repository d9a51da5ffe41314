#pragma once
// The inter-application devices' registration: the device and its ports, the start-up
// scan and the shut-down, the panel window and its bitmaps.

namespace lumetra {

class RegistrationTable;

RegistrationTable& rewireRegistrationTable();
void registerReWire();

} // namespace lumetra
