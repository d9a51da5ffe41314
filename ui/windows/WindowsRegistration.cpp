/*
 * Builds the table that ties the window layer's class registration functions to the layers they
 * depend on, and runs it on request. The table is created on the first call and shared by later
 * ones, so asking for it and running it are separate steps.
 */
#include "ui/windows/WindowsRegistration.h"

#include "foundation/messaging/MessagingRegistration.h"
#include "foundation/settings/SettingsRegistration.h"
#include "ui/draw/DrawRegistration.h"
#include "ui/windows/UApplication.h"
#include "ui/windows/UColumnList.h"
#include "ui/windows/UColumnView.h"
#include "ui/windows/UCursor.h"
#include "ui/windows/UDocWindow.h"
#include "ui/windows/UKeySelector.h"
#include "ui/windows/UPopupWindow.h"
#include "ui/windows/UScroller.h"
#include "ui/windows/UToolTipCollection.h"
#include "ui/windows/USeparatorView.h"
#include "ui/windows/USizingBorder.h"
#include "ui/windows/UView.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/UWindowManager.h"

namespace lumetra {

// Declared by hand, so the definitions must keep this namespace and signature or the program no
// longer links.
void registerSystemScrap();
void registerDragPackClasses();

RegistrationTable& windowsRegistrationTable()
{
    // A local static avoids depending on the initialization order of other source files: the three
    // tables named first are obtained through their own functions while this one is built. A new
    // group of classes needs its function in the second list; including its header does not add
    // it.
    static RegistrationTable table("windows", {&drawRegistrationTable(), &messagingRegistrationTable(), &settingsRegistrationTable()},
                                   {
                                       &registerViewClasses,
                                       &registerWindowClasses,
                                       &registerApplicationClasses,
                                       &registerCursorClasses,
                                       &registerSystemScrap,
                                       &registerDragPackClasses,
                                       &registerSeparatorClasses,
                                       &registerColumnListClasses,
                                       &registerColumnViewClasses,
                                       &registerPopupWindowClasses,
                                       &registerDocWindowClass,
                                       &registerScrollerClasses,
                                       &registerKeySelectorClasses,
                                       &registerToolTipClasses,
                                       &registerWindowManagerClasses,
                                       &registerSizingBorderClasses,
                                   });
    return table;
}

void registerWindows() { windowsRegistrationTable().run(); }

} // namespace lumetra
