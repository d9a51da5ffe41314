/*
 * Gathers the registration functions of the manager, the editor and the edit modifiers in one
 * table that lists the trees' table beside them.
 */
#include "framework/preferences/PreferencesRegistration.h"

#include "framework/preferences/GEditModifierView.h"
#include "framework/preferences/GEditModifiers.h"
#include "framework/preferences/GPreferenceEditor.h"
#include "framework/preferences/GPreferenceManager.h"
#include "framework/trees/TreesRegistration.h"

namespace lumetra {

RegistrationTable& preferencesRegistrationTable()
{
    // Being a function-local static, the table is built on the first call, and the trees' table is
    // obtained during that construction, whatever order the source files are initialised in.
    static RegistrationTable table("framework_preferences", {&treesRegistrationTable()},
                                   {
                                       &registerPreferenceManager,
                                       &registerPreferenceEditorClass,
                                       &registerEditModifierClasses,
                                       &registerEditModifierViewClass,
                                   });
    return table;
}

void registerPreferences() { preferencesRegistrationTable().run(); }

} // namespace lumetra
