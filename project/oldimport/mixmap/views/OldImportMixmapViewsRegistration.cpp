/*
 * Ties the panel's class registration into a table that depends on the map and controls tables;
 * being a function-local static, it is built on first request, whatever the initialisation order
 * between source files.
 */
#include "project/oldimport/mixmap/views/OldImportMixmapViewsRegistration.h"

#include "project/oldimport/mixmap/OldImportMixmapRegistration.h"
#include "project/oldimport/mixmap/views/MixmapPanel.h"
#include "ui/controls/ControlsRegistration.h"

namespace lumetra {

RegistrationTable& oldImportMixmapViewsRegistrationTable()
{
    static RegistrationTable table("oldimport_mixmap_views",
                                   {&oldImportMixmapRegistrationTable(), &controlsRegistrationTable()},
                                   {&registerMixmapViewClasses});
    return table;
}

void registerOldImportMixmapViews() { oldImportMixmapViewsRegistrationTable().run(); }

} // namespace lumetra
