/*
 * Builds, on first call, one shared table that names the two layers this one depends on and the
 * four functions that install the editors here. registerDevicesMidiEditors() just runs that table.
 */
#include "devices/midi/editors/DevicesMidiEditorsRegistration.h"

#include "devices/browser/DevicesBrowserRegistration.h"
#include "devices/midi/editors/PAddMidiPresets.h"
#include "devices/midi/editors/PMidiPresetEditor.h"
#include "devices/midi/editors/PPresetBankEditor.h"
#include "devices/midi/views/MidiViewsRegistration.h"

namespace lumetra {

RegistrationTable& devicesMidiEditorsRegistrationTable()
{
    // Being a function-local static, the table exists before another table can take its address,
    // whatever the start-up order.
    static RegistrationTable table("devices_midi_editors",
                                   {&devicesMidiViewsRegistrationTable(), &devicesBrowserRegistrationTable()},
                                   {
                                       &registerPresetBankEditorClasses,
                                       &installPatchBankEditor,
                                       &installMidiPresetEditor,
                                       &registerAddMidiPresetsClasses,
                                   });
    return table;
}

void registerDevicesMidiEditors() { devicesMidiEditorsRegistrationTable().run(); }

} // namespace lumetra
