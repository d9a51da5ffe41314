#include "score/ui/ScoreUiRegistration.h"

#include "editors/eventframework/EventFrameworkRegistration.h"
#include "framework/FrameworkRegistration.h"
#include "score/model/ScoreRegistration.h"
#include "score/ui/MScoreWindowFactory.h"
#include "score/ui/ScoreMenu.h"
#include "ui/windows/WindowsRegistration.h"

namespace lumetra {

RegistrationTable& scoreUiRegistrationTable()
{
    static RegistrationTable table("score_ui",
                                   {&scoreRegistrationTable(), &frameworkRegistrationTable(), &eventFrameworkRegistrationTable(),
                                    &windowsRegistrationTable()},
                                   {&registerScoreMenuClasses, &registerScoreWindowFactoryClasses});
    return table;
}

void registerScoreUi() { scoreUiRegistrationTable().run(); }

} // namespace lumetra
