/*
 * Builds the panels' registration table on first use and runs it on request. The table names the
 * controls' table as the one it builds on, then lists this layer's own registration functions in
 * order.
 */
#include "ui/panels/PanelsRegistration.h"

#include "ui/controls/ControlsRegistration.h"
#include "ui/panels/UAboutDialog.h"
#include "ui/panels/UDockView.h"
#include "ui/panels/UProgressionDisplay.h"
#include "ui/panels/UThreadsPanel.h"

namespace lumetra {

RegistrationTable& panelsRegistrationTable()
{
    // A local static is made on the first call, so another layer's table can refer to this one
    // whatever order the program's globals are set up in.
    static RegistrationTable table("panels", {&controlsRegistrationTable()},
                                   {
                                       &registerAboutClasses,
                                       &registerProgressionClasses,
                                       &registerThreadsPanelClasses,
                                       &registerDockClasses,
                                   });
    return table;
}

void registerPanels() { panelsRegistrationTable().run(); }

} // namespace lumetra
