#include "ui/windows/WindowsRegistration.h"

#include "ui/draw/DrawRegistration.h"
#include "ui/windows/UView.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

RegistrationTable& windowsRegistrationTable()
{
    static RegistrationTable table("windows", {&drawRegistrationTable()},
                                   {
                                       &registerViewClasses,
                                       &registerWindowClasses,
                                   });
    return table;
}

void registerWindows() { windowsRegistrationTable().run(); }

} // namespace lumetra
