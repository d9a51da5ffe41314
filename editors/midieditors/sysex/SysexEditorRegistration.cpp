/*
 * Ties the editor into program start: a table names the tables it builds on and the functions to
 * run, which register the two classes and a start-up hook.
 */
#include "editors/midieditors/sysex/SysexEditorRegistration.h"

#include "editors/midi/MidiEditorsRegistration.h"
#include "editors/midieditors/sysex/PSysexEditController.h"
#include "editors/midieditors/sysex/PSysexEditDialog.h"
#include "midi/data/SysexFile.h"
#include "foundation/object/FInitializer.h"
#include "project/browser/ProjectBrowserRegistration.h"

namespace lumetra {

namespace {

// The openers are installed only if the file type registered; a false from either is the hook's
// result.
bool startSysexEditor() { return registerSysexFileType() && PSysexEditDialog::installOpeners(); }

// Start-up: the file type, and the editor behind the controller lane's and the list's
// openers.
void registerSysexEditorHook() { static FInitializer start(&startSysexEditor, "PSysexEdit"); }

} // namespace

RegistrationTable& sysexEditorRegistrationTable()
{
    // Built on the first call and the same object afterwards, so each caller refers to one table.
    static RegistrationTable table("sysex_editor", {&midiEditorsRegistrationTable(), &projectBrowserRegistrationTable()},
                                   {
                                       &registerSysexEditControllerClasses,
                                       &registerSysexEditDialogClasses,
                                       &registerSysexEditorHook,
                                   });
    return table;
}

void registerSysexEditor() { sysexEditorRegistrationTable().run(); }

} // namespace lumetra
