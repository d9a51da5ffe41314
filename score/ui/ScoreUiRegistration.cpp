/*
 * Gathers the registration functions of the score's user interface into one table, together with
 * the tables it builds on, and runs it through registerScoreUi. It also gives the score model a
 * way to release objects on the run loop, so that the model need not know the window classes.
 */
#include "score/ui/ScoreUiRegistration.h"

#include "editors/eventframework/EventFrameworkRegistration.h"
#include "framework/FrameworkRegistration.h"
#include "score/model/DeferredEventRemoval.h"
#include "score/model/ScoreRegistration.h"
#include "score/ui/AutoLayoutDialog.h"
#include "score/ui/BraceGroupsDialog.h"
#include "score/ui/MScoreWindowFactory.h"
#include "score/ui/ScoreFilters.h"
#include "score/ui/ScoreMenu.h"
#include "score/ui/ScorePanels.h"
#include "ui/windows/UController.h"
#include "ui/windows/WindowsRegistration.h"

namespace lumetra {

namespace {

// Score code that knows no window removes events through the run loop's release queue.
void releaseWhenIdle(FShared* object)
{
    // The controller is looked up at each release, not at registration, so the hook can be
    // installed before a run loop exists.
    if (UController* controller = UController::getController()) {
        controller->releaseLater(object);
        return;
    }
    // Outside a run loop there is no later: it goes now.
    object->release();
}

void registerScoreIdleRelease() { DeferredEventRemoval::setIdleRelease(&releaseWhenIdle); }

} // namespace

// The table is built on the first call, and building it calls the functions of the four listed
// tables, so these exist by then. A new score dialog or panel class needs its registration
// function added to the second list.
RegistrationTable& scoreUiRegistrationTable()
{
    static RegistrationTable table("score_ui",
                                   {&scoreRegistrationTable(), &frameworkRegistrationTable(), &eventFrameworkRegistrationTable(),
                                    &windowsRegistrationTable()},
                                   {&registerScoreMenuClasses, &registerScoreFilterClasses, &registerScoreWindowFactoryClasses, &registerScoreIdleRelease,
                                    &registerAutoLayoutDialogClasses, &registerBraceGroupsDialogClasses, &registerScorePanelClasses});
    return table;
}

void registerScoreUi() { scoreUiRegistrationTable().run(); }

} // namespace lumetra
