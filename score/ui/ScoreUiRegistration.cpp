#include "score/ui/ScoreUiRegistration.h"

#include "framework/FrameworkRegistration.h"
#include "score/model/ScoreRegistration.h"
#include "score/ui/ScoreMenu.h"
#include "ui/windows/WindowsRegistration.h"

namespace lumetra {

RegistrationTable& scoreUiRegistrationTable()
{
    static RegistrationTable table("score_ui",
                                   {&scoreRegistrationTable(), &frameworkRegistrationTable(),
                                    &windowsRegistrationTable()},
                                   {&registerScoreMenuClasses});
    return table;
}

void registerScoreUi() { scoreUiRegistrationTable().run(); }

} // namespace lumetra
