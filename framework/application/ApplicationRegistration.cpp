#include "framework/application/ApplicationRegistration.h"

#include "framework/application/GApplication.h"
#include "framework/application/GMaxUndoValue.h"
#include "framework/application/GOpenDocumentOptions.h"
#include "framework/application/GRecentDocumentPaths.h"
#include "framework/preferences/PreferencesRegistration.h"
#include "ui/windows/WindowsRegistration.h"

namespace lumetra {

void registerWindowLayoutCommands();

RegistrationTable& applicationFrameworkRegistrationTable()
{
    static RegistrationTable table("framework_application", {&preferencesRegistrationTable(), &windowsRegistrationTable()},
                                   {
                                       &registerMaxUndoValueClass,
                                       &registerRecentDocumentClasses,
                                       &registerOpenDocumentOptionsClass,
                                       &registerApplicationFrameworkClasses,
                                       &registerWindowLayoutCommands,
                                   });
    return table;
}

void registerApplicationFramework() { applicationFrameworkRegistrationTable().run(); }

} // namespace lumetra
