/*
 * Gathers the register functions of the time view layer into one table, together with the tables
 * of the model and the editors framework that it builds on. Callers either take the table, to name
 * it as a prerequisite of their own, or run it through the plain function at the end.
 */
#include "editors/timeview/TimeViewRegistration.h"

#include "editors/timeview/MEditorConstructor.h"
#include "editors/timeview/PColorController.h"
#include "editors/timeview/PEditUnitController.h"
#include "editors/timeview/PLaneControlView.h"
#include "editors/timeview/PTimeEditController.h"
#include "editors/timeview/PTimeOverview.h"
#include "editors/timeview/PTimeScaleView.h"
#include "editors/timeview/PZoomMemory.h"
#include "editors/timeview/PTimeScale.h"
#include "editors/timeview/PTimeScaleValues.h"
#include "editors/timeview/PStdButton.h"
#include "editors/timeview/PTimeView.h"
#include "framework/editors/EditorsRegistration.h"
#include "model/ModelRegistration.h"

namespace lumetra {

RegistrationTable& timeViewRegistrationTable()
{
    // A function-local static is built on the first call, so another table may refer to this one
    // during static initialisation without depending on the order of the source files. The class
    // functions stand ahead of the hook functions; a new entry belongs in its own group.
    static RegistrationTable table("timeview", {&modelRegistrationTable(), &editorsRegistrationTable()},
                                   {
                                       &registerEditorConstructorClasses,
                                       &registerTimeScaleClasses,
                                       &registerTimeScaleValueClasses,
                                       &registerTimeViewClasses,
                                       &registerTimeEditControllerClasses,
                                       &registerEditUnitClasses,
                                       &registerLaneControlClasses,
                                       &registerTimeScaleViewClasses,
                                       &registerTimeOverviewClasses,
                                       &registerZoomMemoryClasses,
                                       &registerColorControllerClasses,
                                       &registerStdButtonClasses,
                                       &registerEditorConstructorHook,
                                       &registerTimeViewHooks,
                                       &registerTimeEditControllerHooks,
                                       &registerTimeScaleViewHooks,
                                       &registerColorControllerHooks,
                                   });
    return table;
}

// Goes through the accessor, so the table exists before it is run.
void registerTimeView() { timeViewRegistrationTable().run(); }

} // namespace lumetra
