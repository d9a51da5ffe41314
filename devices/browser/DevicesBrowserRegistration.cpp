/*
 * Ties the device browser's class registrations to those of the MIDI track, tree viewer and skin
 * layers it builds on, in one table that is run on request.
 */
#include "devices/browser/DevicesBrowserRegistration.h"

#include "devices/browser/PDeviceTreeController.h"
#include "devices/browser/PDeviceTreeInformer.h"
#include "devices/browser/PPresetChoice.h"
#include "devices/browser/PPresetChoiceInformer.h"
#include "devices/browser/PPresetInformerBase.h"
#include "framework/treeviewers/TreeViewersRegistration.h"
#include "midi/tracks/MidiTracksRegistration.h"
#include "ui/skin/SkinRegistration.h"

namespace lumetra {

RegistrationTable& devicesBrowserRegistrationTable()
{
    // Built on the first call, so the three lower tables are fetched at that moment and do not
    // depend on the order in which static objects of different files are set up. The last function
    // listed also installs the browser's opener and refresh hooks.
    static RegistrationTable table("devices_browser",
                                   {&midiTracksRegistrationTable(), &treeViewersRegistrationTable(),
                                    &skinRegistrationTable()},
                                   {
                                       &registerPresetInformerClasses,
                                       &registerPresetChoiceInformerClasses,
                                       &registerPresetChoiceControlClasses,
                                       &registerDeviceTreeInformerClasses,
                                       &registerDeviceTreeControllerClasses,
                                   });
    return table;
}

void registerDevicesBrowser() { devicesBrowserRegistrationTable().run(); }

} // namespace lumetra
