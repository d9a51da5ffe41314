/*
 * Gathers three class registration functions, with the host's and the controls' tables listed
 * beside them, into one table that is built on the first request and shared by later ones;
 * registerPluginInfo() runs it.
 */
#include "zovhost/windows/info/PluginInfoRegistration.h"

#include "foundation/object/Registration.h"
#include "ui/controls/ControlsRegistration.h"
#include "zovhost/ZovHostRegistration.h"
#include "zovhost/windows/info/PPluginManagerEditor.h"
#include "zovhost/windows/info/PZOVPluginView.h"
#include "zovhost/windows/info/TimeDisplay.h"

namespace lumetra {

RegistrationTable& pluginInfoRegistrationTable()
{
    static RegistrationTable table(
        "zovhost_info_windows", {&zovHostRegistrationTable(), &controlsRegistrationTable()},
        {&registerPluginInfoListClasses, &registerPluginManagerEditorClasses, &registerTimeDisplayClasses});
    return table;
}

void registerPluginInfo() { pluginInfoRegistrationTable().run(); }

} // namespace lumetra
