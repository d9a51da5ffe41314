/*
 * Ties the mixer map classes into the program's registration, with one table that names the tables
 * it depends on and the two functions that register its own classes.
 */
#include "project/oldimport/mixmap/OldImportMixmapRegistration.h"

#include "midi/io/MidiIoRegistration.h"
#include "project/oldimport/OldImportRegistration.h"
#include "project/oldimport/mixmap/PLumetraMixmap.h"
#include "project/oldimport/mixmap/PLumetraMixmapFilter.h"
#include "ui/controls/ControlValuesRegistration.h"

namespace lumetra {

RegistrationTable& oldImportMixmapRegistrationTable()
{
    // A function-local static is built on the first call, so no static initialisation order
    // matters.
    static RegistrationTable table("oldimport_mixmap",
                                   {&oldImportRegistrationTable(), &midiIoRegistrationTable(), &controlValuesRegistrationTable()},
                                   {&registerMixmapClasses, &registerMixmapFilterClasses});
    return table;
}

void registerOldImportMixmap() { oldImportMixmapRegistrationTable().run(); }

} // namespace lumetra
