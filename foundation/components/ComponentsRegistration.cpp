#include "foundation/components/ComponentsRegistration.h"

#include "foundation/components/FComponentScanner.h"
#include "foundation/object/FInitializer.h"
#include "foundation/settings/SettingsRegistration.h"

namespace lumetra {

void registerModuleClasses();
void registerPluginComponentClasses();

namespace {
void installComponentModules()
{
    FComponentManager::setModules(&FComponentScanner::instance());
    // What a program's scans could not use is that program's finding: the next program
    // examines those modules again (with its own scanner and settings).
    static FTerminator forget([] { return FComponentScanner::instance().forgetDroppedModules(), true; },
                              "FComponentScanner", FHookScope::kProgram);
}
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
