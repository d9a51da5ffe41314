/*
 * Gathers the framework's registration functions in one table and runs that table on request. The
 * table refers to two other tables, those of the settings and the controls, through functions that
 * return them, and lists its own entries as plain function pointers. Nothing is registered by
 * building it; that is left to run, which registerFramework calls.
 */
#include "framework/FrameworkRegistration.h"

#include "foundation/settings/SettingsRegistration.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "framework/GActionStackDialog.h"
#include "framework/GCombinedActionProcessor.h"
#include "framework/GCommand.h"
#include "framework/GCommandEditor.h"
#include "framework/GCommandEditorView.h"
#include "framework/GCommandManager.h"
#include "framework/GKeyCommandsFile.h"
#include "framework/GDocument.h"
#include "framework/GFilteredActionProcessor.h"
#include "framework/GMacroCommandView.h"
#include "framework/GModel.h"
#include "framework/GPathPreference.h"
#include "framework/GPreference.h"
#include "framework/GSelection.h"
#include "framework/UKeyListDialogs.h"
#include "framework/UValueProxy.h"
#include "ui/controls/ControlsRegistration.h"

namespace lumetra {

RegistrationTable& frameworkRegistrationTable()
{
    // A function-local static is built on the first call, so no other file's static initialisation
    // can meet it half made, and later calls get the same object. The entries are addresses, so
    // building the table calls none of them. A new framework class needs its function added to
    // this list, or registerFramework will not reach it.
    static RegistrationTable table("framework", {&settingsRegistrationTable(), &controlsRegistrationTable()},
                                   {
                                       &registerActionClasses,
                                       &registerActionProcessorClasses,
                                       &registerActionStackDialogClasses,
                                       &registerFilteredProcessorClass,
                                       &registerCombinedProcessorClass,
                                       &registerModelClasses,
                                       &registerUserCommandClasses,
                                       &registerCommandManagerClasses,
                                       &registerKeyCommandsHooks,
                                       &registerCommandEditorViewClass,
                                       &registerCommandEditorClass,
                                       &registerMacroCommandViewClasses,
                                       &registerKeyListDialogs,
                                       &registerPreferenceClasses,
                                       &registerPreferenceValueHook,
                                       &registerPathPreferenceClass,
                                       &registerDocumentClasses,
                                       &registerSelectionClasses,
                                       &registerValueProxyClass,
                                   });
    // The reference stays valid until static objects are destroyed at program exit.
    return table;
}

void registerFramework() { frameworkRegistrationTable().run(); }

} // namespace lumetra
