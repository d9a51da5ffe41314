/*
 * Registers the list editor's classes and start hook through one table that names the tables of
 * the MIDI editors and the project browser as prerequisites.
 */
#include "editors/midieditors/list/ListEditorRegistration.h"

#include "editors/midi/MidiEditorsRegistration.h"
#include "editors/midieditors/list/PListEditController.h"
#include "editors/midieditors/list/PListFilterController.h"
#include "editors/midieditors/list/PListViewer.h"
#include "project/browser/ProjectBrowserRegistration.h"

namespace lumetra {

RegistrationTable& listEditorRegistrationTable()
{
    // After the MIDI editors: the list editor files itself behind the key editor.
    static RegistrationTable table("list_editor", {&midiEditorsRegistrationTable(), &projectBrowserRegistrationTable()},
                                   {
                                       &registerListViewerClasses,
                                       &registerListFilterClasses,
                                       &registerListEditorClasses,
                                       &registerListEditorHook,
                                   });
    // A function-local static is built at the first call, so another table can refer to this one
    // whatever order the source files are initialised in.
    return table;
}

void registerListEditor() { listEditorRegistrationTable().run(); }

} // namespace lumetra
