/*
 * Gathers the class and hook registrations of the event editor framework into one table and runs
 * them on request. The table is built on first use and names the time view and MIDI curves tables
 * as those it depends on. Nothing is registered by including the header; a program has to call
 * registerEventFramework, or reach the table through another one that names it.
 */
#include "editors/eventframework/EventFrameworkRegistration.h"

#include "editors/eventframework/MDistinctMoveCommand.h"
#include "editors/eventframework/MEditUnitController.h"
#include "editors/eventframework/MEventImage.h"
#include "editors/eventframework/MEventImageScheme.h"
#include "editors/eventframework/PLumetraEventImageScheme.h"
#include "editors/eventframework/MEventSelection.h"
#include "editors/eventframework/MEventViewer.h"
#include "editors/eventframework/MLaneControlView.h"
#include "editors/eventframework/MLockValue.h"
#include "editors/eventframework/MEventController.h"
#include "editors/eventframework/MRelativeTimeValue.h"
#include "editors/eventframework/MTimeEditController.h"
#include "editors/eventframework/MTimeEditorConstructor.h"
#include "editors/eventframework/MWindowFactory.h"
#include "editors/eventframework/MTimeView.h"
#include "editors/eventframework/PBarRange.h"
#include "editors/eventframework/PParamDialog.h"
#include "editors/eventframework/PRangeSelectionView.h"
#include "editors/eventframework/PRangeSelectionMoveCommand.h"
#include "editors/eventframework/PSnapper.h"
#include "editors/eventframework/TTimeControl.h"
#include "editors/midieditors/curves/MidiCurvesRegistration.h"
#include "editors/timeview/TimeViewRegistration.h"

namespace lumetra {

// A static inside the function is constructed on the first call, so other tables may refer to this
// one during static initialisation, whatever order the source files are initialised in.
RegistrationTable& eventFrameworkRegistrationTable()
{
    // Fetching the two other tables happens before this one is constructed. They are therefore
    // complete by then and are destroyed after it, which keeps the stored pointers valid. A new
    // class of the framework joins by adding its registration function to this list; without an
    // entry here this table does not register it.
    static RegistrationTable table("eventframework", {&timeViewRegistrationTable(), &midiCurvesRegistrationTable()},
                                   {
                                       &registerTimeViewEventClasses,
                                       &registerTimeViewHook,
                                       &registerEventImageClasses,
                                       &registerEventImageSchemeHooks,
                                       &registerLumetraEventImageSchemeHooks,
                                       &registerSnapperClasses,
                                       &registerEventSelectionClasses,
                                       &registerEventViewerClass,
                                       &registerRangeSelectionMoveCommandClass,
                                       &registerDistinctMoveCommandClass,
                                       &registerSnapperHooks,
                                       &registerBarRangeClasses,
                                       &registerParamDialogClass,
                                       &registerTimeControlClasses,
                                       &registerTimeControlSkinFactory,
                                       &registerRangeSelectionViewClasses,
                                       &registerLockValueClass,
                                       &registerRelativeTimeValueClass,
                                       &registerEventControllerClass,
                                       &registerEditUnitControllerClass,
                                       &registerLaneControlViewClass,
                                       &registerTimeEditControllerClass,
                                       &registerTimeEditControllerHook,
                                       &registerTimeEditorConstructorClasses,
                                       &registerWindowFactoryClasses,
                                   });
    return table;
}

// Hands over to the table, which knows both its own entries and the tables it depends on.
void registerEventFramework() { eventFrameworkRegistrationTable().run(); }

} // namespace lumetra
