/*
 * Registers the old-import views through a table that names the old-import and controls tables as
 * its dependencies. The table is a function-local static, built on the first call and shared by
 * later ones.
 */
#include "project/oldimport/views/OldImportViewsRegistration.h"

#include "project/oldimport/OldImportRegistration.h"
#include "project/oldimport/views/LumetraArrangeSelectPanel.h"
#include "ui/controls/ControlsRegistration.h"

namespace lumetra {

RegistrationTable& oldImportViewsRegistrationTable()
{
    static RegistrationTable table("oldimport_views", {&oldImportRegistrationTable(), &controlsRegistrationTable()},
                                   {&registerArrangeSelectPanelClasses});
    return table;
}

void registerOldImportViews() { oldImportViewsRegistrationTable().run(); }

} // namespace lumetra
