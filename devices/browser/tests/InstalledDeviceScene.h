#pragma once
// The device browser over an installed MIDI device: the device manager's entry and the
// device's opened in the tree, the device's root node listed in the table (its channel
// nodes). The scene of the seen test and its SDL2 twin makes a studio with a manager and one
// device "Synth" of sixteen channels; the program's tests open the same rows over theirs.

#include "devices/browser/tests/BrowserScene.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lumetra {
class PDeviceTreeController;
class PMidiDeviceManager;
class UWindow;
} // namespace lumetra

namespace lumetra::testing {

// The controller of a device browser's window; none for another window or none.
PDeviceTreeController* deviceBrowserUnitOf(UWindow* window);

// Opens the manager's entry and its device's at `index` in the browser's tree and lists that
// device's root node in the browser's table; false when one of them is missing.
bool showInstalledDevice(PDeviceTreeController* unit, PMidiDeviceManager* manager, int32_t index);

// The names of the nodes the browser's table lists, row by row ("" for another object).
std::vector<std::string> deviceBrowserRows(PDeviceTreeController* unit);

class InstalledDeviceScene : public StudioBrowserScene {
public:
    InstalledDeviceScene();
};

} // namespace lumetra::testing
