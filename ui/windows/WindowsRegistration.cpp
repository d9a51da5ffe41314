#include "ui/windows/WindowsRegistration.h"

#include "foundation/FoundationRegistration.h"
#include "ui/windows/UView.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

RegistrationTable& windowsRegistrationTable()
{
    static RegistrationTable table("windows", {&foundationRegistrationTable()},
                                   {
                                       &registerViewClasses,
                                       &registerWindowClasses,
                                   });
    return table;
}

void registerWindows() { windowsRegistrationTable().run(); }

} // namespace lumetra
