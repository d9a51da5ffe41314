/*
 * Gathers the registrations of the logical editor's user interface in one table, which names the
 * model, controls and event framework tables it depends on.
 */
#include "midi/logical/ui/LogicalUiRegistration.h"

#include "editors/eventframework/EventFrameworkRegistration.h"
#include "midi/logical/LogicalRegistration.h"
#include "midi/logical/ui/LeMenuSelector.h"
#include "midi/logical/ui/LeOperandEditors.h"
#include "midi/logical/ui/PInputTransformerWindow.h"
#include "midi/logical/ui/PLogicalEditDialog.h"
#include "midi/logical/ui/PLogicalEditLists.h"
#include "midi/logical/ui/PLogicalPresetMenu.h"
#include "ui/controls/ControlsRegistration.h"

namespace lumetra {

RegistrationTable& logicalUiRegistrationTable()
{
    // Built on the first call and shared by later ones, so a table that depends on this one refers
    // to the same object.
    static RegistrationTable table(
        "midi_logical_ui", {&logicalRegistrationTable(), &controlsRegistrationTable(), &eventFrameworkRegistrationTable()},
        {&registerLogicalUiClasses, &registerLogicalOperandEditors, &registerLogicalEditListClasses,
         &registerLogicalEditDialogClasses, &registerLogicalPresetMenuClasses,
         &registerInputTransformerWindowClasses});
    return table;
}

void registerLogicalUi() { logicalUiRegistrationTable().run(); }

} // namespace lumetra
