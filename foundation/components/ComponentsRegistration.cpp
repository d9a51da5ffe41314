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
    // What a program's scans found or could not use is that program's finding: the next
    // program scans its own folders again (with its own scan program and settings).
    static FTerminator forget([] { return FComponentScanner::instance().endProgram(), true; }, "FComponentScanner",
                              FHookScope::kProgram);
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
