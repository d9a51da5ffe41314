#include "foundation/components/ComponentsRegistration.h"

#include "foundation/components/FComponentScanner.h"
#include "foundation/settings/SettingsRegistration.h"

namespace lumetra {

void registerModuleClasses();
void registerPluginComponentClasses();

namespace {
void installComponentModules() { FComponentManager::setModules(&FComponentScanner::instance()); }
} // namespace

RegistrationTable& componentsRegistrationTable()
{
    static RegistrationTable table("components", {&settingsRegistrationTable()},
                                   {
                                       &registerModuleClasses,
                                       &registerPluginComponentClasses,
                                       &installComponentModules,
                                   });
    return table;
}

void registerComponents() { componentsRegistrationTable().run(); }

} // namespace lumetra
