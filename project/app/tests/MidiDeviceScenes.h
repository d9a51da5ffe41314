#pragma once
// What the program's tests of installed MIDI devices share: the file "Midi Devices" of one
// device "Synth" of sixteen channels, and the program's device browser.

#include "devices/browser/tests/InstalledDeviceScene.h"

#include <cstdint>
#include <functional>
#include <string>

namespace lumetra {
class PDeviceTreeController;
class PMidiParameterDevice;
class UValue;
class UWindow;
} // namespace lumetra

namespace lumetra::testing {

// Writes the settings folder's "Midi Devices" as a manager with the one device "Synth" of
// sixteen channels writes it, the catalogue's filters registered; `adjust` may change the
// device before. Empty when it was not written, else the file's bytes.
std::string writeSynthDevices(const std::function<void(PMidiParameterDevice&)>& adjust = nullptr);

// The menu entry (counted from 0) of a value's choice that shows the text; -1 without one.
int32_t entryShowing(UValue* value, const char* text);

// The studio's open device browser's window and controller; none when no browser is open.
UWindow* deviceBrowserWindow();
PDeviceTreeController* deviceBrowserUnit();

} // namespace lumetra::testing
