/*
 * Ties the region XML filters into start-up through one table, built on the first call, which
 * names the audio editing and time view tables as its prerequisites and the filters' registration
 * as its own step.
 */
#include "audio/editing/export/ExportRegistration.h"

#include "audio/editing/EditingRegistration.h"
#include "audio/editing/export/RegionXMLFilters.h"
#include "editors/timeview/TimeViewRegistration.h"

namespace lumetra {

RegistrationTable& audioEditingExportRegistrationTable()
{
    static RegistrationTable table("audio_editing_export",
                                   {&audioEditingRegistrationTable(), &timeViewRegistrationTable()},
                                   {&registerRegionXMLFilterClasses});
    return table;
}

void registerAudioEditingExport() { audioEditingExportRegistrationTable().run(); }

} // namespace lumetra
