/*
 * Gathers the registration of the fade editor classes into one table, built on first use, that
 * names the five tables it depends on and its own nine functions. registerFadeEditors runs that
 * table. A new unit needs both a declaration and an entry at the right place in the list.
 */
#include "audio/fades/editors/FadeEditorsRegistration.h"

#include "audio/editing/EditingRegistration.h"
#include "audio/editing/views/EditingViewsRegistration.h"
#include "audio/fades/views/CurveViewsRegistration.h"
#include "framework/presets/PresetControlsRegistration.h"
#include "ui/controls/ControlsRegistration.h"

namespace lumetra {

// Each unit's registration function, in the order they must run.
void registerCurveLinkClasses();
void registerClipInterpolatorViewClasses();
void registerFadeCurveEditorClasses();
void registerFadeMixViewClasses();
void registerFadeEditViewClasses();
void registerFadeEditorClasses();
void registerCrossFadeEditViewClasses();
void registerCrossFadeEditorClasses();
void registerAutoFadeEditorClasses();

RegistrationTable& fadeEditorsRegistrationTable()
{
    // The five other tables are fetched while this one is being initialised, so none of those
    // functions may call back here: entering a local static's initialisation again is undefined.
    static RegistrationTable table("fades_editors",
                                   {&curveViewsRegistrationTable(), &audioEditingViewsRegistrationTable(),
                                    &presetControlsRegistrationTable(), &controlsRegistrationTable(),
                                    &audioEditingRegistrationTable()},
                                   {&registerCurveLinkClasses, &registerClipInterpolatorViewClasses,
                                    &registerFadeCurveEditorClasses, &registerFadeMixViewClasses,
                                    &registerFadeEditViewClasses, &registerFadeEditorClasses, &registerCrossFadeEditViewClasses,
                                    &registerCrossFadeEditorClasses, &registerAutoFadeEditorClasses});
    return table;
}

void registerFadeEditors() { fadeEditorsRegistrationTable().run(); }

} // namespace lumetra
