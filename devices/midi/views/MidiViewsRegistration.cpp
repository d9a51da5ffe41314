/*
 * Builds the registration table of the MIDI views and runs it on request. The table names three
 * other tables and lists this layer's own steps: some register classes, others plug view makers
 * into code that must not know the view types, as installSetupViewMaker() does for PMidiDevice.
 * After the run, such code makes its views through the stored function pointers.
 */
#include "devices/midi/views/MidiViewsRegistration.h"

#include "devices/midi/DevicesMidiRegistration.h"
#include "devices/midi/PMidiDevice.h"
#include "devices/midi/views/P2Device.h"
#include "devices/midi/views/PCommandListView.h"
#include "devices/midi/views/PMidiDeviceSetupWindow.h"
#include "devices/midi/views/PMidiDeviceWindow.h"
#include "devices/midi/views/PMidiSetupView.h"
#include "devices/midi/views/PPortMenu.h"
#include "devices/midi/views/TMetronomeDialog.h"
#include "devices/midi/views/TSyncDialog.h"
#include "ui/skin/SkinRegistration.h"
#include "ui/windows/WindowsRegistration.h"

namespace lumetra {

namespace {
UView* makeSetupView(PMidiDevice* device) { return new PMidiSetupView(device); }

// PMidiDevice keeps a plain function pointer, so the maker has to be a free function with exactly
// this signature.
void installSetupViewMaker() { PMidiDevice::setSetupViewMaker(&makeSetupView); }
} // namespace

RegistrationTable& devicesMidiViewsRegistrationTable()
{
    // The table is built once, at the first call, and not at program start. Each later call
    // returns the same object, so a reference to it stays good until the program ends.
    static RegistrationTable table("devices_midi_views", {&devicesMidiRegistrationTable(), &windowsRegistrationTable(), &skinRegistrationTable()},
                                   {
                                       &registerMidiSetupViewClasses,
                                       &installSetupViewMaker,
                                       &registerPortMenuClasses,
                                       &registerPortMenuHooks,
                                       &registerSyncDialogClasses,
                                       &installSyncDialog,
                                       &registerMetronomeDialogClasses,
                                       &installMetronomeDialog,
                                       &registerP2DeviceClasses,
                                       &registerP2DeviceHooks,
                                       &registerMidiDeviceWindowClasses,
                                       &installMidiDeviceWindowMaker,
                                       &registerMidiDeviceSetupWindowClasses,
                                       &installMidiDeviceSetupWindow,
                                       &registerCommandListClasses,
                                       &installRemotePageMakers,
                                   });
    return table;
}

void registerDevicesMidiViews() { devicesMidiViewsRegistrationTable().run(); }

} // namespace lumetra
