#pragma once
// What the program's tests of installed MIDI devices share: the file "Midi Devices" of one
// device "Synth" of sixteen channels, and the program's device browser.

#include "devices/browser/tests/InstalledDeviceScene.h"
#include "platform/raster/Geometry.h"

#include <cstdint>
#include <functional>
#include <string>

namespace lumetra {
class PDeviceTreeController;
class PMidiParameterDevice;
class UModalDialog;
class UStringList;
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

// The open MIDI device setup window; none.
UWindow* setupWindow();
// The open modal dialog and its list of rows; none while no dialog with a list is open.
UStringList* modalDialogList(UModalDialog*& dialog);
// The centre of a list's row on the desktop, the row scrolled into view; (-1, -1) for none.
raster::Point centreOfRow(UStringList& list, int32_t row);
// The list's first row that shows the text; -1 for none.
int32_t rowOf(UStringList& list, const char* text);
// Writes the patch-name script of the device "Synth 9" of the maker "acme" (two modes, three
// patches) into a sub-folder of the user's script folder, so the setup window's list shows
// its maker and asks for no name; false when it was not written.
bool writeSynthScript();

} // namespace lumetra::testing
